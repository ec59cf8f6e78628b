// Compiled effects as the effect cache holds them ("FXCache\*.fx9c"): the input is checked as the
// compiled form (mark, version, length, checksum, field bounds); then a copy with its length and
// checksum made to match is checked too, so that the fields behind the checksum are reached. A
// file that passes is parsed as the effect it carries and written out again, which must give the
// same bytes.
#include "FuzzSupport.h"

#include "platform/d3dx/EffectBinary.h"
#include "platform/d3dx/EffectSource.h"

#include <cstring>
#include <vector>

namespace
{
    void read(const uint8_t* data, size_t size)
    {
        Platform::CompiledEffect effect;
        if (!Platform::ReadCompiledEffect(data, size, effect))
            return;
        FuzzSupport::Check(Platform::LooksCompiled(data, size), "what passes the check has the mark");
        const std::vector<uint8_t> again = Platform::WriteCompiledEffect(effect);
        FuzzSupport::Check(again.size() == size && std::memcmp(again.data(), data, size) == 0,
                           "a compiled effect is written back to the same bytes");
        Platform::EffectSource source;
        std::string errors;
        Platform::ParseEffectSource(effect.text, source, errors);
    }

    void put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    read(data, size);
    constexpr size_t kHeader = 16;
    if (size < kHeader)
        return 0;
    std::vector<uint8_t> repaired(data, data + size);
    uint32_t hash = 2166136261u;
    for (size_t i = kHeader; i < size; ++i)
        hash = (hash ^ repaired[i]) * 16777619u;
    put(repaired, 8, static_cast<uint32_t>(size - kHeader));
    put(repaired, 12, hash);
    read(repaired.data(), repaired.size());
    return 0;
}
