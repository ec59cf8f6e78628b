#pragma once

#include <cstdint>
#include <string>

namespace Engine
{
    // The engine's colour: four floats, 0 = none and 1 = full. Values outside 0..1 are kept as
    // they are and only clamped when packed into a 32-bit device colour.
    class ColorRGBA
    {
    public:
        ColorRGBA() = default;
        ColorRGBA(float r, float g, float b, float a);
        ColorRGBA(std::uint32_t argb);

        // From 0xAARRGGBB.
        ColorRGBA& SetARGB(const std::uint32_t& argb);
        std::uint32_t ToARGB() const;
        // To 0xAABBGGRR.
        std::uint32_t ToABGR() const;

        // A colour text of the data files: hexadecimal ARGB ("0xFF8040C0") or channel groups
        // ("R255G128B0A255", "RGB128", "Af0.5"). Channels the text does not name keep their values.
        void FromString(const std::wstring& text);

        void CopyTo(ColorRGBA& other) const;

        static ColorRGBA Lerp(const ColorRGBA& from, const ColorRGBA& to, float t);

        friend ColorRGBA operator*(const ColorRGBA& a, const ColorRGBA& b);
        // Exact float comparison, no tolerance.
        friend bool operator==(const ColorRGBA& a, const ColorRGBA& b);
        friend bool operator!=(const ColorRGBA& a, const ColorRGBA& b);

        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
    };
}
