#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace D3D9
{
    // One texel of a Direct3D format, read from or written to its bytes as Direct3D lays them
    // out. Both return false for a format they do not know.
    bool ReadTexel(D3DFORMAT format, const uint8_t* texel, Engine::ColorRGBA& colour);
    bool WriteTexel(D3DFORMAT format, uint8_t* texel, const Engine::ColorRGBA& colour);

    // IEEE 754 binary16.
    float HalfToFloat(uint16_t half);
    uint16_t FloatToHalf(float value);
}
