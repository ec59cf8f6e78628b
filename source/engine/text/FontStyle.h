#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/TextEnums.h"
#include "engine/engine/math/ColorRGBA.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // How the glyphs of a text are drawn: an ordered list of passes, each drawing every letter
    // once or scattered on rings around it (outlines, glows, shadows).
    class FontStyle : public NamedObject
    {
    public:
        // One draw pass, read from a STYLE element.
        class Pass
        {
        public:
            Pass() = default;
            explicit Pass(const XML::Node& node);

            // The colour a letter of colour letterColour is drawn with.
            ColorRGBA CombineColor(const ColorRGBA& letterColour) const;
            // Whether the pass draws a letter of that colour, whose combined colour is combined.
            bool ShouldDraw(const ColorRGBA& letterColour, const ColorRGBA& combined) const;

            // Either side may be missing; both missing gives the default pass.
            static Pass Lerp(const Pass* a, const Pass* b, float t);

            bool operator==(const Pass& other) const;

            bool draw = true;
            ColorRGBA colour{1.0f, 1.0f, 1.0f, 1.0f};
            int32_t colourMode = FontStyleColorMode::MODULATE;
            int32_t drawMode = FontStyleDrawMode::ALLWAYS;
            ColorRGBA drawModeColour{1.0f, 1.0f, 1.0f, 1.0f};
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            uint32_t samples = 1;
            uint32_t rings = 0;
            float radius = 0.0f;
            int32_t slot = 0;

            // A glow of more samples or rings than these draws each letter thousands of times
            // over; a file asking for more gets these (one line).
            static constexpr uint32_t kMaxSamples = 64;
            static constexpr uint32_t kMaxRings = 16;
        };

        // Passes of a STYLE beyond these are dropped (one line).
        static constexpr size_t kMaxPasses = 16;

        FontStyle();
        // NAME, NAME_ALIASES and one pass per STYLE child, up to kMaxPasses.
        explicit FontStyle(const XML::Node& node);
        FontStyle(const FontStyle& other) = default;
        // Name, passes and aliases.
        FontStyle& operator=(const FontStyle& other);

        // Same passes in the same order; names and aliases do not count.
        bool operator==(const FontStyle& other) const;

        const Pass* GetPass(size_t index) const { return index < passes.size() ? &passes[index] : nullptr; }
        size_t GetPassCount() const { return passes.size(); }
        const std::vector<Pass>& GetPasses() const { return passes; }
        // Keeps the passes sorted by slot; passes of one slot stay in the order they came.
        void AddPass(const Pass& pass);

        const std::set<std::wstring>& GetAliases() const { return aliases; }
        std::set<std::wstring>& GetAliases() { return aliases; }

        // A new style between a (t <= 0) and b (t >= 1): passes of one slot are interpolated,
        // the others kept as they are.
        static std::shared_ptr<FontStyle> Blend(const FontStyle& a, const FontStyle& b, float t);

    private:
        std::vector<Pass> passes;
        std::set<std::wstring> aliases;
    };
}
