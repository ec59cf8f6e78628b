#include "engine/text/TextDrawCache.h"

#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"

#include <cmath>

namespace Engine
{
    TextDrawCache::TextDrawCache() = default;

    TextDrawCache::TextDrawCache(const TextDrawCache& other)
        : font(other.font), layoutCountSeen(other.layoutCountSeen), styleMarker(other.styleMarker), style(other.style)
    {
    }

    void TextDrawCache::SetFont(const std::weak_ptr<IFont>& newFont)
    {
        if (newFont.lock() != font.lock())
            layoutCountSeen = -1;
        font = newFont;
    }

    void TextDrawCache::SetFontStyle(const std::shared_ptr<FontStyle>& newStyle)
    {
        if (!newStyle)
        {
            if (style.GetPassCount() == 0)
                return;
            style = FontStyle();
            styleMarker = -1;
            return;
        }
        if (*newStyle == style)
            return;
        style = *newStyle;
        styleMarker = -1;
    }

    bool FormattedText::UpdateDrawCache(TextDrawCache& cache)
    {
        SetFont(cache.font.lock());
        if (cache.styleMarker == styleMarker && cache.layoutCountSeen == static_cast<int32_t>(layoutCount) && !layoutDirty)
            return false;
        cache.draws.clear();
        cache.ownerRecords.clear();
        cache.letterInfos.clear();
        Layout();
        ReadWriteLock::SharedScope guard(lock);
        cache.SetFont(font);

        auto append = [&](const Letter& letter, const Word* word, float x, float y, const ColorRGBA& colour) {
            RECTANGLE<float> box = letter.box + RECTANGLE<float>::point(x, y);
            RECTANGLE<float> source = letter.textureRect;
            const float scaleX = letter.glyph->texelScaleX * letter.scale;
            const float scaleY = letter.glyph->texelScaleY * letter.scale;
            if ((flags & TextFlags::CLIP) && !ClipLetter(box, source, scaleX, scaleY))
                return;
            TextDrawCache::GlyphDraw draw;
            draw.texture = letter.glyph->texture;
            draw.source = source;
            draw.x = box.left;
            draw.y = box.top;
            draw.scaleX = scaleX;
            draw.scaleY = scaleY;
            draw.colour = colour;
            cache.draws.push_back(draw);
            TextDrawCache::LetterInfo info;
            info.character = letter.character;
            if (word)
            {
                info.wordIndex = word->wordIndex;
                info.indexInWord = letter.indexInWord;
                info.letterNumber = letter.letterNumber;
                info.rawIndex = letter.rawIndex;
                info.wordText = word->text;
            }
            cache.letterInfos.push_back(std::move(info));
        };
        auto drawable = [](const Letter& letter) { return letter.IsVisible() && letter.glyph && letter.glyph->hasBitmap && letter.glyph->texture; };
        // Every visible letter of every drawn word, then the visible cursor (without word).
        auto forEachLetter = [&](auto&& visit) {
            for (const Word& word : words)
            {
                if (!word.IsDrawn())
                    continue;
                for (const Letter& letter : word.letters)
                    if (drawable(letter))
                        visit(letter, &word);
            }
            if (drawable(cursor))
                visit(cursor, nullptr);
        };

        const std::vector<FontStyle::Pass>& passes = cache.style.GetPasses();
        if (passes.empty())
        {
            forEachLetter([&](const Letter& letter, const Word* word) { append(letter, word, letter.offsetX, letter.offsetY, letter.colour); });
        }
        for (const FontStyle::Pass& pass : passes)
        {
            if (!pass.draw)
                continue;
            forEachLetter([&](const Letter& letter, const Word* word) {
                const ColorRGBA combined = pass.CombineColor(letter.colour);
                if (!pass.ShouldDraw(letter.colour, combined))
                    return;
                const float baseX = pass.offsetX + letter.offsetX;
                const float baseY = pass.offsetY + letter.offsetY;
                for (uint32_t ring = 0; ring <= pass.rings; ++ring)
                {
                    const float radius =
                        pass.rings == 0 ? pass.radius : pass.radius * static_cast<float>(ring) / static_cast<float>(pass.rings);
                    for (uint32_t sample = 1; sample <= pass.samples; ++sample)
                    {
                        const float angle = static_cast<float>(sample) / static_cast<float>(pass.samples) * 360.0f * 0.017453292f;
                        append(letter, word, baseX + std::sin(angle) * radius, baseY + std::cos(angle) * radius, combined);
                    }
                }
            });
        }
        cache.styleMarker = styleMarker;
        cache.layoutCountSeen = static_cast<int32_t>(layoutCount);
        return true;
    }
}
