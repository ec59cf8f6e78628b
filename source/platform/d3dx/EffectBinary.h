#pragma once

#include "platform/d3dx/D3DX9Effect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The compiled-effect format the effect compiler writes and D3DXCreateEffect reads. Every field
// is little-endian:
//   "MJFX", version (u32), payload length (u32), FNV-1a checksum of the payload (u32), payload:
//   text length (u32), resolved effect text, driver identity length (u32), identity,
//   binary count (u32), then per pass: binary format (u32), length (u32), bytes.
// The identity is the driver's renderer and version strings; binaries are only used where it
// matches, since a driver refuses (or worse) programs of another one.
namespace Platform
{
    constexpr uint32_t CompiledEffectVersion = 1;

    struct CompiledEffect
    {
        std::string text;
        std::string renderer;
        std::vector<ID3DXEffect::ProgramBinary> binaries;
    };

    // The bytes start with the format's magic number.
    bool LooksCompiled(const uint8_t* bytes, size_t size);
    // False for anything that fails the check: magic, version, length, checksum, field bounds.
    bool ReadCompiledEffect(const uint8_t* bytes, size_t size, CompiledEffect& out);
    std::vector<uint8_t> WriteCompiledEffect(const CompiledEffect& effect);
    // The current context's renderer and version strings.
    std::string DriverIdentity();
}
