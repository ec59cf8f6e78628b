#pragma once

#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
}

namespace Misc
{
    // What a caller adds to a particle's drawn start values, and what it overrides of its look:
    // built on the stack and handed to Partikel::Start.
    struct PartikelSpawnInfo
    {
        PartikelSpawnInfo() = default;
        PartikelSpawnInfo(const cml::vector2f& positionOffset, const cml::vector2f& speedOffset,
                          const cml::vector2f& sizeOffset, const float& rotationOffset)
            : positionOffset(positionOffset), sizeOffset(sizeOffset), speedOffset(speedOffset),
              rotationOffset(rotationOffset)
        {
        }

        cml::vector2f positionOffset;
        cml::vector2f sizeOffset;
        cml::vector2f speedOffset;
        // Degrees.
        float rotationOffset = 0.0f;
        // When set, the particle shows this animation (shared with the caller).
        std::shared_ptr<Engine::Animation2D> animation;
        // With useCharacter, the particle draws this glyph; the names replace the prefab's
        // font and font style when they are not empty.
        uint16_t character = 0;
        bool useCharacter = false;
        std::wstring fontName;
        std::wstring fontStyleName;
        bool muteStartSound = false;
        bool muteSpawnSound = false;
        bool muteKillSound = false;
    };
}
