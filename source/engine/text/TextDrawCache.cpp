/*
 * Turns a laid-out text into a flat list of sprite draws and keeps it until something it depends
 * on changes. Setting another font or style on the cache only writes -1 into one of its two
 * markers; the rebuild happens in UpdateDrawCache, which compares the markers with the text's own,
 * lays the text out and collects the draws through walkGlyphDraws.
 */
#include "engine/text/TextDrawCache.h"

#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"

namespace Engine
{
    const std::wstring& TextDrawCache::LetterInfo::WordText() const
    {
        static const std::wstring kNoWord;
        return word ? *word : kNoWord;
    }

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
            // The style already has no passes, so a repeated empty pointer causes no rebuild.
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
        // The text takes the cache's font first, so that the dirty check below already takes a
        // font change into account.
        SetFont(cache.font.lock());
        if (cache.styleMarker == styleMarker && cache.layoutCountSeen == static_cast<int32_t>(layoutCount) &&
            !layoutDirty)
            return false;
        cache.draws.clear();
        cache.ownerRecords.clear();
        cache.letterInfos.clear();
        Layout();
        ReadWriteLock::SharedScope guard(lock);
        // Must come before layoutCountSeen is stored below: taking over the text's font can reset
        // that count to -1.
        cache.SetFont(font);

        // A copy of each word for all its letters and passes: a copy per letter grows with the
        // square of the word's length.
        std::vector<std::shared_ptr<const std::wstring>> wordTexts(words.size());
        walkGlyphDraws(cache.style, [&](const SpriteDraw& draw, const Letter& letter, const Word* word) {
            cache.draws.push_back(draw);
            TextDrawCache::LetterInfo info;
            info.character = letter.character;
            if (word)
            {
                info.wordIndex = word->wordIndex;
                info.indexInWord = letter.indexInWord;
                info.letterNumber = letter.letterNumber;
                info.rawIndex = letter.rawIndex;
                // The pointer difference is the word's index, so the walk has to pass elements of
                // words itself, not copies.
                std::shared_ptr<const std::wstring>& shared = wordTexts[static_cast<size_t>(word - words.data())];
                if (!shared)
                    shared = std::make_shared<const std::wstring>(word->text);
                info.word = shared;
            }
            // One info is pushed per draw, so both lists share their indexes.
            cache.letterInfos.push_back(std::move(info));
        });
        cache.styleMarker = styleMarker;
        cache.layoutCountSeen = static_cast<int32_t>(layoutCount);
        return true;
    }
}
