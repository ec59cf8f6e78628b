/*
 * Describes how letters are drawn as a list of passes, read from XML or built in code, and mixes
 * two such lists. The passes stay sorted by slot, whichever way they are added, and passes in the
 * same slot keep the order they came in. For a letter, CombineColor first gives the pass its
 * colour, and ShouldDraw then takes that result together with the letter's own colour. Blend pairs
 * the passes of two styles by slot and leaves the mixing of each pair to Pass::Lerp.
 */
#include "engine/text/FontStyle.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        float lerp(float x, float y, float t)
        {
            return x + (y - x) * t;
        }

        ColorRGBA lerp(const ColorRGBA& x, const ColorRGBA& y, float t)
        {
            return ColorRGBA(lerp(x.r, y.r, t), lerp(x.g, y.g, t), lerp(x.b, y.b, t), lerp(x.a, y.a, t));
        }

        uint32_t lerpCount(uint32_t x, uint32_t y, float t)
        {
            // The cast drops the fraction: from 4 to 9 at t 0.5 gives 6.5 and so 6. The higher
            // count is reached only at the far end.
            return static_cast<uint32_t>(lerp(static_cast<float>(x), static_cast<float>(y), t));
        }

        // Style trouble goes to the common log.
        void warn(const std::wstring& what)
        {
            // Asked first, so an unwanted warning opens no log line.
            if (!Log::IsWanted(LogLevel::WARN, LogThreshold::L0, L"FONT"))
                return;
            Log line(LogLevel::WARN, LogThreshold::L0, L"FONT");
            line.Begin(nullptr) << L"Engine::FontStyle::Load" << what;
        }

        // A count read from the file, at most limit.
        void limitCount(uint32_t& count, uint32_t limit, const wchar_t* key)
        {
            if (count <= limit)
                return;
            warn(std::wstring(L" ") + key + L"=\"" + std::to_wstring(count) + L"\" taken as " + std::to_wstring(limit) +
                 L"!");
            count = limit;
        }
    }

    FontStyle::Pass::Pass(const XML::Node& node)
    {
        node.GetAttributeValue(draw, L"DRAW");
        node.GetAttributeValue(slot, L"SLOT");
        std::wstring text;
        if (node.GetAttributeValue(text, L"COLOR"))
            colour.FromString(text);
        if (node.GetAttributeValue(text, L"COLORMODE"))
            colourMode = FontStyleColorMode::FromString(text);
        if (node.GetAttributeValue(text, L"DRAWMODE"))
            drawMode = FontStyleDrawMode::FromString(text);
        if (node.GetAttributeValue(text, L"DRAWMODECOLOR"))
            drawModeColour.FromString(text);
        if (node.GetAttributeValue(text, L"OFFSET"))
        {
            // Missing numbers count as zero: "2 3" gives the offset (2, 3), and "2" gives (2, 0).
            const std::vector<std::wstring> values = Split(text, L' ');
            offsetX = values.empty() ? 0.0f : XML::Property(values[0]).GetValue<float>();
            offsetY = values.size() < 2 ? 0.0f : XML::Property(values[1]).GetValue<float>();
        }
        // Zero samples are raised to one, while zero rings are left as they are. Both counts are
        // then cut to their upper limits.
        if (node.GetAttributeValue(samples, L"SAMPLES") && samples == 0)
            samples = 1;
        node.GetAttributeValue(rings, L"RING");
        limitCount(samples, kMaxSamples, L"SAMPLES");
        limitCount(rings, kMaxRings, L"RING");
        node.GetAttributeValue(radius, L"RADIUS");
    }

    ColorRGBA FontStyle::Pass::CombineColor(const ColorRGBA& letterColour) const
    {
        switch (colourMode)
        {
        case FontStyleColorMode::FONT_COLOR:
            return letterColour;
        case FontStyleColorMode::STYLE_COLOR:
            return colour;
        case FontStyleColorMode::MODULATE:
            return letterColour * colour;
        default:
            // The remaining mode treats a fully opaque white letter as one without a colour of its
            // own and gives it the style's colour. A red letter stays red, and white with a lower
            // alpha also keeps its own colour.
            return letterColour.ToARGB() == 0xFFFFFFFFu ? colour : letterColour;
        }
    }

    // The two font colour modes test the letter's colour before combining, the other two the
    // result of CombineColor. In MODULATE mode, for example, the same letter can pass one test and
    // fail the other.
    bool FontStyle::Pass::ShouldDraw(const ColorRGBA& letterColour, const ColorRGBA& combined) const
    {
        switch (drawMode)
        {
        case FontStyleDrawMode::ALLWAYS:
            return true;
        case FontStyleDrawMode::IF_FONT_COLOR_IS:
            return letterColour == drawModeColour;
        case FontStyleDrawMode::IF_FONT_COLOR_IS_NOT:
            return letterColour != drawModeColour;
        case FontStyleDrawMode::IF_COLOR_IS:
            return combined == drawModeColour;
        default:
            return combined != drawModeColour;
        }
    }

    FontStyle::Pass FontStyle::Pass::Lerp(const Pass* a, const Pass* b, float t)
    {
        if (!a && !b)
            return Pass();
        // With one side missing both ends are the present one, so its values stay as they are.
        const Pass& x = a ? *a : *b;
        const Pass& y = b ? *b : *a;
        // The copy also settles the slot, which is not mixed: it comes from a when there is one.
        Pass result = x;
        // At the ends the flag is that of the side reached, and a missing side counts as not
        // drawn. In between, one drawing side is enough: with a off and b on, t 0.2 already draws.
        if (t <= 0.0f)
            result.draw = a ? a->draw : false;
        else if (t >= 1.0f)
            result.draw = b ? b->draw : false;
        else
            result.draw = (a && a->draw) || (b && b->draw);
        result.colour = lerp(x.colour, y.colour, t);
        result.drawModeColour = lerp(x.drawModeColour, y.drawModeColour, t);
        result.offsetX = lerp(x.offsetX, y.offsetX, t);
        result.offsetY = lerp(x.offsetY, y.offsetY, t);
        result.radius = lerp(x.radius, y.radius, t);
        result.samples = lerpCount(x.samples, y.samples, t);
        result.rings = lerpCount(x.rings, y.rings, t);
        // Modes have no middle value, so they switch at the halfway point; t 0.5 itself already
        // takes the second side's modes.
        result.colourMode = t < 0.5f ? x.colourMode : y.colourMode;
        result.drawMode = t < 0.5f ? x.drawMode : y.drawMode;
        return result;
    }

    bool FontStyle::Pass::operator==(const Pass& other) const
    {
        return draw == other.draw && colour == other.colour && colourMode == other.colourMode &&
               drawMode == other.drawMode && drawModeColour == other.drawModeColour && offsetX == other.offsetX &&
               offsetY == other.offsetY && samples == other.samples && rings == other.rings && radius == other.radius &&
               slot == other.slot;
    }

    FontStyle::FontStyle() = default;

    FontStyle::FontStyle(const XML::Node& node) : NamedObject(node)
    {
        if (const XML::Node* names = node.GetChild(L"NAME_ALIASES", 0, false))
            names->GetPropertyValues(aliases);
        const std::vector<const XML::Node*> styles = node.GetChildren(L"STYLE", false);
        if (styles.size() > kMaxPasses)
            warn(L" " + GetName() + L": " + std::to_wstring(styles.size()) + L" passes, the first " +
                 std::to_wstring(kMaxPasses) + L" taken!");
        // The limit applies in file order, before sorting, so a late STYLE is dropped even when
        // its slot is low.
        for (size_t i = 0; i < styles.size() && i < kMaxPasses; ++i)
            passes.emplace_back(*styles[i]);
        // Stable, so equal slots keep their file order: slots 2, 0, 2 become 0, the first 2, the
        // second 2.
        std::stable_sort(passes.begin(), passes.end(), [](const Pass& x, const Pass& y) { return x.slot < y.slot; });
    }

    FontStyle& FontStyle::operator=(const FontStyle& other)
    {
        if (this == &other)
            return *this;
        // A hand-written assignment does not assign the base class by itself, so it is done here.
        NamedObject::operator=(other);
        passes = other.passes;
        aliases = other.aliases;
        return *this;
    }

    bool FontStyle::operator==(const FontStyle& other) const
    {
        // Name and aliases do not count: two styles with different names are equal when their
        // passes match in order and values.
        return passes == other.passes;
    }

    void FontStyle::AddPass(const Pass& pass)
    {
        passes.push_back(pass);
        std::stable_sort(passes.begin(), passes.end(), [](const Pass& x, const Pass& y) { return x.slot < y.slot; });
    }

    std::shared_ptr<FontStyle> FontStyle::Blend(const FontStyle& a, const FontStyle& b, float t)
    {
        // The ends return full copies of one style. In between, the result starts from an empty
        // style, so it has passes but no aliases.
        if (t <= 0.0f)
            return std::make_shared<FontStyle>(a);
        if (t >= 1.0f)
            return std::make_shared<FontStyle>(b);
        auto blended = std::make_shared<FontStyle>();
        // Pointers into b's own list, valid because b is not changed here. Those still left after
        // the loop over a are the passes that found no partner.
        std::vector<const Pass*> candidates;
        for (const Pass& pass : b.passes)
            candidates.push_back(&pass);
        for (const Pass& pass : a.passes)
        {
            const auto match =
                std::find_if(candidates.begin(), candidates.end(), [&](const Pass* p) { return p->slot == pass.slot; });
            // A pass without a partner goes in unchanged and is not faded. With slots 0 and 1 in a
            // and 1 and 2 in b, slot 0 comes from a, slot 1 is mixed and slot 2 comes from b.
            if (match == candidates.end())
            {
                blended->AddPass(pass);
                continue;
            }
            blended->AddPass(Pass::Lerp(&pass, *match, t));
            // Each pass of b is used once. If a has two passes in slot 1 and b has one, the first
            // is mixed and the second goes in as it is.
            candidates.erase(match);
        }
        for (const Pass* pass : candidates)
            blended->AddPass(*pass);
        return blended;
    }
}
