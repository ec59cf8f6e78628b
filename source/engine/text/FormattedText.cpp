/*
 * Turns a tagged string into positioned glyph draws. The setters only store values and raise dirty
 * flags; Layout does the work when bounds or a draw are asked for. It parses the raw text into
 * words and letters if needed, then runs Measure, BreakLines, TrimLines and Place in that order,
 * because each step uses what the one before left in the words or lines. Lines hold pointers into
 * the word list, so that list must not change until Place is done. Letter boxes start relative to
 * the pen, are moved into the target rectangle by Place, and are then read by walkGlyphDraws,
 * which hands finished sprite draws to a sink.
 */
#include "engine/text/FormattedText.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/text/FontManager.h"
#include "engine/text/FontStyle.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        // The flags a natural extent is measured without.
        constexpr int32_t kNotNatural = TextFlags::RIGHT | TextFlags::BOTTOM | TextFlags::HCENTER | TextFlags::VCENTER |
                                        TextFlags::HBLOCK | TextFlags::VBLOCK | TextFlags::TRIM_SPACE | TextFlags::CLIP;

        // Rounds the top to a whole pixel and keeps the height.
        void snapTop(RECTANGLE<float>& box)
        {
            // A box from 10.6 to 20.6 becomes 11 to 21. The bottom is moved first because the
            // shift is computed from the old top.
            const float rounded = std::trunc(box.top + 0.5f);
            box.bottom += rounded - box.top;
            box.top = rounded;
        }

        // The tag settings that hold for every word after them.
        struct TagState
        {
            // A value counts only while its has-flag is set; otherwise Measure fills in the
            // setting of the whole text. Apart from hasFont, the flags are never cleared again
            // during a parse, so a later tag can replace a setting but not return to the text's
            // default.
            ColorRGBA colour{0.0f, 0.0f, 0.0f, 1.0f};
            bool hasColour = false;
            float size = 1.0f;
            bool hasSize = false;
            int32_t flags = 0;
            bool hasFlags = false;
            std::weak_ptr<IFont> font;
            bool hasFont = false;
            bool draw = true;
            bool hasDraw = false;
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            bool hasOffset = false;
            // While this is true, Read stops right after this attribute and the tag's other
            // settings are skipped. ParseTags still cuts such a tag out of the plain text.
            bool ignoreTags = false;

            void Read(const std::wstring& tag)
            {
                // A tag that does not parse changes no setting, yet it has already been removed
                // from the visible text by the caller.
                XML::Node node;
                if (!node.Deserialize(tag, false, true))
                    return;
                node.GetAttributeValue(ignoreTags, L"IGNORE_TAGS");
                if (ignoreTags)
                    return;
                std::wstring text;
                if (node.GetAttributeValue(text, L"COLOR"))
                {
                    colour.FromString(text);
                    hasColour = true;
                }
                if (node.GetAttributeValue(size, L"SIZE"))
                    hasSize = true;
                if (node.GetAttributeValue(text, L"FLAGS"))
                {
                    // The list replaces the whole flag set rather than adding to it. BreakLines
                    // starts a new line wherever two neighbouring words differ in flags, so this
                    // tag can also break a line.
                    flags = TextFlags::FlagsFromList(Split(text, L' '));
                    hasFlags = true;
                }
                if (node.GetAttributeValue(text, L"FONT"))
                {
                    font = MyEngine::GetInstance()->GetFontManager()->GetFont(text);
                    // A font that is not found clears the flag, so the words that follow use the
                    // text's own font again instead of the one from an earlier tag.
                    hasFont = !font.expired();
                }
                if (node.GetAttributeValue(draw, L"DRAW"))
                    hasDraw = true;
                if (node.GetAttributeValue(text, L"OFFSET"))
                {
                    // "3 -2" gives x 3 and y -2, "3" alone gives y 0, and an empty list gives 0
                    // for both.
                    const std::vector<std::wstring> values = Split(text, L' ');
                    offsetX = values.empty() ? 0.0f : XML::Property(values[0]).GetValue<float>();
                    offsetY = values.size() < 2 ? 0.0f : XML::Property(values[1]).GetValue<float>();
                    hasOffset = true;
                }
            }

            void ApplyTo(FormattedText::Word& word) const
            {
                // Values are copied even when their flag is off; Measure overwrites those, or
                // ignores them in the case of the offset.
                word.hasColour = hasColour;
                word.colour = colour;
                word.hasSize = hasSize;
                word.size = size;
                word.hasFlags = hasFlags;
                word.flags = flags;
                word.hasOffset = hasOffset;
                word.offsetX = offsetX;
                word.offsetY = offsetY;
                if (hasFont)
                {
                    word.font = font;
                    word.hasFont = true;
                }
                // Spaces and line breaks do not take DRAW and keep the drawDefault of false that
                // MakeWord gives them.
                if (hasDraw && word.kind == 0)
                {
                    word.drawOverride = true;
                    word.drawValue = draw;
                }
            }
        };
    }

    // Builds a word from characters that must be contiguous in the raw text, since each letter's
    // raw index is simply start plus its position. The kinds are 0 for written text, 1 for a line
    // break and 2 for a space or tab; the cursor letter uses 3.
    FormattedText::Word FormattedText::Word::MakeWord(const std::wstring& text, int32_t kind, int32_t start,
                                                      int32_t& letterNumber)
    {
        Word word;
        word.text = text;
        word.kind = kind;
        word.start = start;
        // The end is inclusive: "abc" starting at 5 ends at 7.
        word.end = start + static_cast<int32_t>(text.size()) - 1;
        word.drawDefault = kind == 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            Letter letter;
            letter.character = static_cast<uint16_t>(text[i]);
            letter.kind = kind;
            letter.visibleDefault = kind == 0;
            letter.rawIndex = start + static_cast<int32_t>(i);
            letter.indexInWord = static_cast<int32_t>(i);
            // This number runs on through all words of a parse and skips tags, while rawIndex
            // counts tag characters too.
            letter.letterNumber = letterNumber++;
            word.letters.push_back(letter);
        }
        return word;
    }

    // Shrinks every letter but the first, and a leading digit as well, to three quarters of the
    // tag size: SIZE 2 gives 1.5, and no SIZE gives 0.75. It reads the word's size, so the tag
    // state has to be applied before. Since ParseTags ends a word at a hyphen, the letter after
    // one keeps its full size.
    void FormattedText::Word::ApplyCapitals()
    {
        const float small = 0.75f * (hasSize ? size : 1.0f);
        for (Letter& letter : letters)
        {
            const bool digitFirst = letter.indexInWord == 0 && letter.character >= L'0' && letter.character <= L'9';
            if (letter.indexInWord == 0 && !digitFirst)
                continue;
            // Tells Measure to leave this scale alone; without it the word's size would overwrite
            // it on the next layout.
            letter.smallCapital = true;
            letter.scale = small;
        }
    }

    FormattedText::FormattedText(const std::wstring& text, const RECTANGLE<float>& rectangle, const int32_t& flags)
        : flags(flags), target(rectangle), bounds(rectangle)
    {
        // The cursor is an ordinary letter kept outside the words. It stays hidden until SetCursor
        // overrides its visibility.
        cursor.character = L'|';
        cursor.kind = 3;
        cursor.visibleDefault = false;
        SetText(text);
        // An empty first text equals the empty raw text; it still has to be parsed once.
        parseDirty = true;
    }

    void FormattedText::SetText(const std::wstring& text)
    {
        if (text == rawText)
            return;
        std::wstring converted = text;
        if (flags & TextFlags::ALL_CHARS_TO_LOWERCASE)
            converted = ToLower(text);
        else if (flags & TextFlags::ALL_CHARS_TO_UPPERCASE)
            converted = ToUpper(text);
        // Letter and cursor positions index this stored text. The plain text still contains the
        // tags until Parse replaces it.
        rawText = converted;
        plainText = converted;
        {
            // Readers walk the words under the shared lock, so emptying the list needs the
            // exclusive one. The words stay empty until the next Layout parses again.
            ReadWriteLock::ExclusiveScope guard(lock);
            words.clear();
        }
        layoutDirty = true;
        parseDirty = true;
    }

    void FormattedText::SetFont(const std::shared_ptr<IFont>& newFont)
    {
        // A null font is ignored and the current one stays in use.
        if (!newFont)
            return;
        // The same font object can change its contents. A moved change count therefore also forces
        // a layout, because the letters keep glyph pointers and sizes taken from the font.
        if (newFont != font.lock() || newFont->GetChangeCount() != fontChangeCount)
            layoutDirty = true;
        fontChangeCount = newFont->GetChangeCount();
        font = newFont;
    }

    void FormattedText::SetRectangle(const RECTANGLE<float>& rectangle)
    {
        // An unchanged rectangle keeps the finished layout, so calling this repeatedly costs
        // nothing.
        if (rectangle.left == target.left && rectangle.right == target.right && rectangle.top == target.top &&
            rectangle.bottom == target.bottom)
            return;
        target = rectangle;
        // The bounds stand in as the whole target until Place rebuilds them from the words.
        bounds = rectangle;
        layoutDirty = true;
    }

    void FormattedText::SetCursor(const bool& visible, const int32_t& position, const uint16_t& character)
    {
        // The position is a raw text index, tags counted, and the cursor stands in front of the
        // letter with that index. It is not limited to the text's length here.
        cursor.rawIndex = position;
        // Character 0 means keep the present one, with the bar used if there is none.
        if (character != 0)
            cursor.character = character;
        else if (visible && cursor.character == 0)
            cursor.character = L'|';
        cursor.visibleOverride = true;
        cursor.visibleValue = visible && cursor.character != 0;
        layoutDirty = true;
    }

    void FormattedText::Parse()
    {
        // Parse takes the lock exclusively itself, so callers must not already hold it; Layout
        // calls it before opening its own shared scope.
        ReadWriteLock::ExclusiveScope guard(lock);
        words.clear();
        plainText = ParseTags(rawText);
        parseDirty = false;
    }

    // Walks the raw text once, cutting it into words and returning it without tags. For "a<x>b c"
    // the result is "ab c", with the words "a", "b", a space and "c" at raw indices 0, 4, 5 and 6.
    // A tag inside a word therefore splits it in two, and a line may wrap there.
    std::wstring FormattedText::ParseTags(const std::wstring& raw)
    {
        std::wstring plain;
        TagState state;
        std::wstring collected;
        int32_t collectedStart = 0;
        std::wstring tag;
        bool inTag = false;
        int32_t wordIndex = 0;
        int32_t letterNumber = 0;
        int32_t sourceLine = 0;

        // Each word gets a copy of the tag state as it is at this moment. Capitals come after
        // ApplyTo because they scale from the size it sets.
        auto add = [&](Word&& word) {
            word.wordIndex = wordIndex++;
            word.sourceLine = sourceLine;
            state.ApplyTo(word);
            if (word.kind == 0 && (flags & TextFlags::CAPITALS))
                word.ApplyCapitals();
            words.push_back(std::move(word));
        };
        auto finishWord = [&]() {
            // Two separators in a row, or one at the start, would otherwise produce a word without
            // letters.
            if (collected.empty())
                return;
            add(Word::MakeWord(collected, 0, collectedStart, letterNumber));
            plain += collected;
            collected.clear();
        };

        for (size_t i = 0; i < raw.size(); ++i)
        {
            const wchar_t c = raw[i];
            // A '<' without any '>' after it is plain text, as in "a < b". One right after a quote
            // does not open a tag, so an attribute value may begin with it. Inside a tag another
            // '<' starts over, and what was collected of the first tag is dropped.
            if (c == L'<' && (i == 0 || raw[i - 1] != L'"') && raw.find(L'>', i) != std::wstring::npos)
            {
                // The word in progress must be stored before the tag is read, or it would take
                // settings that only hold for the words after the tag.
                finishWord();
                tag = L"<";
                inTag = true;
                continue;
            }
            if (inTag)
            {
                tag += c;
                // The first '>' closes the tag, even one inside a quoted value.
                if (c == L'>')
                {
                    inTag = false;
                    state.Read(tag);
                }
                continue;
            }
            if (c == L' ' || c == L'\t')
            {
                finishWord();
                // Every space is a word of its own, which lets TrimLines drop it and Place widen
                // it.
                add(Word::MakeWord(std::wstring(1, c), 2, static_cast<int32_t>(i), letterNumber));
                plain += c;
            }
            else if (c == L'\r' || c == L'\n')
            {
                finishWord();
                // CR LF is one line break, written as the CR.
                if (c == L'\n' && i > 0 && raw[i - 1] == L'\r')
                    continue;
                add(Word::MakeWord(std::wstring(1, c), 1, static_cast<int32_t>(i), letterNumber));
                plain += c;
                ++sourceLine;
            }
            else
            {
                if (collected.empty())
                    collectedStart = static_cast<int32_t>(i);
                collected += c;
                // The hyphen stays with the part before it and allows a wrap behind it:
                // "well-known" becomes "well-" and "known".
                if (c == L'-')
                    finishWord();
            }
        }
        // The last word has no separator behind it to finish it.
        finishWord();
        return plain;
    }

    // Sets the box relative to the pen, from scratch on each call. Place adds the position on top,
    // so every Place needs a fresh measurement or the letters would be moved twice.
    void FormattedText::MeasureLetter(Letter& letter) const
    {
        const std::shared_ptr<IFont> letterFont = letter.font.lock();
        letter.glyph = letterFont ? letterFont->GetGlyph(letter.character) : nullptr;
        // Stored without the letter's scale; the users of this height multiply it themselves.
        letter.lineHeight = letterFont ? letterFont->GetFontHeight() : 0.0f;
        const float s = letter.scale;
        if (!letter.glyph)
        {
            // A font that serves no glyph (not created yet) places an empty letter.
            letter.textureRect = RECTANGLE<float>();
            letter.box = RECTANGLE<float>();
            return;
        }
        const IFontGlyphEntry& glyph = *letter.glyph;
        letter.textureRect = glyph.textureRect;
        // An offset of 1 and a width of 8 at scale 0.5 give a box from 0.5 to 4.5.
        letter.box.left = glyph.offsetX * s;
        letter.box.top = glyph.offsetY * s;
        letter.box.right = letter.box.left + static_cast<float>(glyph.width) * s;
        letter.box.bottom = letter.box.top + static_cast<float>(glyph.height) * s;
    }

    // Passes settings down from the text to the words and from the words to the letters, wherever
    // the lower level has none of its own. The has-flags stay off for inherited values, so the
    // next layout picks up a changed text setting.
    void FormattedText::Measure()
    {
        for (Word& word : words)
        {
            if (!word.hasFont)
                word.font = font;
            if (!word.hasSize)
                word.size = scale;
            if (!word.hasFlags)
                word.flags = flags;
            if (!word.hasColour)
                word.colour = textColour;
            float width = 0.0f;
            for (Letter& letter : word.letters)
            {
                if (!letter.hasFont)
                    letter.font = word.font;
                if (!letter.smallCapital)
                    letter.scale = word.size;
                if (!letter.hasFlags)
                    letter.flags = word.flags;
                if (!letter.hasColour)
                    letter.colour = word.colour;
                if (!letter.hasOffset)
                {
                    letter.offsetX = word.hasOffset ? word.offsetX : 0.0f;
                    letter.offsetY = word.hasOffset ? word.offsetY : 0.0f;
                }
                MeasureLetter(letter);
                // The width is the sum of the advances, not of the boxes, so a glyph may reach
                // past its word's width. A letter without a glyph adds nothing.
                if (letter.glyph)
                    width += letter.glyph->advance * letter.scale;
            }
            word.width = width;
            word.bounds = RECTANGLE<float>(0.0f, 0.0f, width, 0.0f);
        }

        if (!cursor.IsVisible())
            return;
        const Letter* model = nullptr;
        const Letter* last = nullptr;
        for (const Word& word : words)
            for (const Letter& letter : word.letters)
            {
                // The cursor takes its looks from the letter just before it: at index 3 that is
                // letter 2, at index 0 it is letter 0. If a tag lies there, the next letter after
                // it serves.
                if (!model && letter.rawIndex >= cursor.rawIndex - 1)
                    model = &letter;
                last = &letter;
            }
        // With every letter well before the cursor, for instance when a tag ends the text, the
        // last letter is the model. A text without letters falls through to the text-wide
        // settings.
        if (!model && last && last->rawIndex < cursor.rawIndex)
            model = last;
        if (model)
        {
            cursor.font = model->font;
            cursor.scale = model->scale;
            cursor.flags = model->flags;
            cursor.colour = model->colour;
            cursor.offsetX = model->offsetX;
            cursor.offsetY = model->offsetY;
        }
        else
        {
            cursor.font = font;
            cursor.scale = scale;
            cursor.flags = flags;
            cursor.colour = textColour;
            cursor.offsetX = 0.0f;
            cursor.offsetY = 0.0f;
        }
        MeasureLetter(cursor);
    }

    // Fills lines greedily, with no look ahead. The returned lines point into the word list and
    // are valid only as long as it is not changed.
    std::vector<FormattedText::Line> FormattedText::BreakLines()
    {
        std::vector<Line> lines;
        const float maxWidth = target.GetWidth();
        auto lineHeightOf = [](const Word& word) {
            const std::shared_ptr<IFont> wordFont = word.font.lock();
            return (wordFont ? wordFont->GetFontHeight() : 0.0f) * word.size;
        };
        const Word* previous = nullptr;
        for (Word& word : words)
        {
            if (lines.empty())
            {
                lines.emplace_back();
                lines.back().height = lineHeightOf(word);
                lines.back().flags = word.flags;
            }
            else
            {
                Line& current = lines.back();
                // With a limit of 100 and 80 used, a word of 20 still fits and one of 30 moves on.
                // The check for a used width keeps a word wider than the target from leaving an
                // empty line before it. A line break starts the new line as its first word.
                const bool breaks =
                    word.kind == 1 || word.flags != previous->flags ||
                    ((flags & TextFlags::WORDBREAK) && current.width > 0.0f && current.width + word.width > maxWidth);
                if (breaks)
                {
                    // Kind 2 marks a line cut by wrapping or by a change of flags. Place spreads
                    // such lines under HBLOCK, but leaves one that ends at a line break or at the
                    // end of the text unless HBLOCK_IGNORE_NEWLINE is set.
                    if (word.kind != 1)
                        current.endKind = 2;
                    lines.emplace_back();
                    lines.back().height = lineHeightOf(word);
                    lines.back().flags = word.flags;
                }
            }
            Line& line = lines.back();
            line.words.push_back(&word);
            line.width += word.width;
            // One larger letter raises the whole line, so the height is that of its tallest
            // letter.
            for (const Letter& letter : word.letters)
                line.height = std::max(line.height, letter.lineHeight * letter.scale);
            if (word.kind == 2)
                ++line.spaces;
            previous = &word;
        }
        return lines;
    }

    // Drops spaces at both ends of each line and returns the summed line heights, without any gaps
    // VBLOCK adds later. Spaces after a line break survive at the front, because the break itself
    // is the line's first word and is not removable.
    float FormattedText::TrimLines(std::vector<Line>& lines) const
    {
        if (flags & TextFlags::TRIM_SPACE)
        {
            for (size_t i = 0; i < lines.size(); ++i)
            {
                Line& line = lines[i];
                const bool last = i + 1 == lines.size();
                // On the last line a space right before a visible cursor stays.
                auto removable = [&](const Word* word) {
                    // In "ab " with the cursor at 3, the space at 2 stays, so the cursor moves on
                    // as spaces are typed.
                    return word->kind == 2 && !(last && cursor.IsVisible() && word->start + 1 == cursor.rawIndex);
                };
                auto drop = [&](const Word* word) {
                    // Width and space count must follow, since Place aligns by the one and divides
                    // by the other. The word itself stays in the word list and is merely not
                    // placed.
                    line.width -= word->width;
                    --line.spaces;
                };
                while (!line.words.empty() && removable(line.words.front()))
                {
                    drop(line.words.front());
                    line.words.erase(line.words.begin());
                }
                while (!line.words.empty() && removable(line.words.back()))
                {
                    drop(line.words.back());
                    line.words.pop_back();
                }
            }
            // Every line had words when it was made: the empty ones lost them all.
            lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line& line) { return line.words.empty(); }),
                        lines.end());
        }
        float total = 0.0f;
        for (const Line& line : lines)
            total += line.height;
        return total;
    }

    // Gives every letter its final position, rebuilds the bounds and puts the cursor beside its
    // letter. It adds to the boxes Measure made, so it runs once per measurement.
    void FormattedText::Place(std::vector<Line>& lines, float totalHeight)
    {
        const float W = target.GetWidth();
        const float H = target.GetHeight();
        // CAPITALS switches pixel rounding off as well, so letters of different scale on one line
        // are not rounded one by one.
        const int32_t F = (flags & TextFlags::CAPITALS) ? (flags | TextFlags::NO_PIXEL_ACC) : flags;
        const bool pixelAccurate = !(F & TextFlags::NO_PIXEL_ACC);

        float extra = 0.0f;
        float contentHeight = totalHeight;
        if ((F & TextFlags::VBLOCK) && lines.size() >= 2)
        {
            // Three lines of 60 in total in a height of 100 get gaps of 20. Lines too tall for the
            // target get none. The content then counts as full height, which makes VCENTER and
            // BOTTOM start at the target's top.
            extra = std::max((H - totalHeight) / static_cast<float>(lines.size() - 1), 0.0f);
            contentHeight = H;
        }
        float y = target.top;
        if (F & TextFlags::VCENTER)
            y = target.top + H / 2.0f - contentHeight / 2.0f;
        else if (F & TextFlags::BOTTOM)
            y = target.top + H - contentHeight;
        if (pixelAccurate)
            y = std::trunc(y);

        // The first word replaces the old bounds instead of being united with them; otherwise the
        // target rectangle left by SetRectangle would remain part of the result.
        bool boundsStarted = false;
        bool cursorPlaced = false;
        const bool cursorShown = cursor.IsVisible();
        for (Line& line : lines)
        {
            float x = target.left;
            float spaceExtra = 0.0f;
            float lineWidth = line.width;
            if ((line.flags & TextFlags::HBLOCK) &&
                (line.endKind == 2 || (line.flags & TextFlags::HBLOCK_IGNORE_NEWLINE)))
            {
                // A line without spaces has nothing to spread the width over.
                spaceExtra = line.spaces > 0 ? (W - line.width) / static_cast<float>(line.spaces) : 0.0f;
                lineWidth = W;
            }
            if (line.flags & TextFlags::HCENTER)
                x = target.left + W / 2.0f - lineWidth / 2.0f;
            else if (line.flags & TextFlags::RIGHT)
                x = target.left + W - lineWidth;

            float pen = x;
            for (Word* word : line.words)
            {
                word->bounds = RECTANGLE<float>(pen, y, pen + word->width, y);
                for (Letter& letter : word->letters)
                {
                    // Letters share the bottom of the line: in a line of 20, a letter whose scaled
                    // height is 12 moves down by 8.
                    const float down = line.height - letter.lineHeight * letter.scale + y;
                    letter.box += RECTANGLE<float>::point(pen, down);
                    if (pixelAccurate)
                        snapTop(letter.box);
                    const float advance = letter.glyph ? letter.glyph->advance * letter.scale : 0.0f;
                    // The first letter reaching this index decides the cursor's place; the flag
                    // keeps later letters from moving it again.
                    if (cursorShown && !cursorPlaced && letter.rawIndex >= cursor.rawIndex - 1)
                    {
                        cursorPlaced = true;
                        const float cursorWidth = cursor.box.GetWidth();
                        cursor.box += RECTANGLE<float>::point(0.0f, line.height - cursor.lineHeight * cursor.scale + y);
                        if (pixelAccurate)
                            snapTop(cursor.box);
                        // The cursor stands at the right edge of the letter before it. If the
                        // found letter is already behind the cursor, as at index 0, it is centred
                        // on that letter's left edge.
                        float left = letter.rawIndex >= cursor.rawIndex ? letter.box.left - cursorWidth / 2.0f
                                                                        : letter.box.right;
                        // Behind a space the cursor has to clear the full advance and the space's
                        // share of the spread width, which the glyph box does not include.
                        if (letter.rawIndex < cursor.rawIndex && letter.kind == 2)
                            left += advance + spaceExtra;
                        cursor.box.left = left;
                        cursor.box.right = left + cursorWidth;
                    }
                    // A line break does not move the pen, so the text after it begins at the
                    // line's start.
                    if (word->kind != 1)
                        pen += advance + (letter.kind == 2 ? spaceExtra : 0.0f);
                    word->bounds.Unite(letter.box);
                }
                if (!boundsStarted)
                {
                    bounds = word->bounds;
                    boundsStarted = true;
                }
                else
                {
                    bounds.Unite(word->bounds);
                }
            }
            y += line.height + extra;
            if (pixelAccurate)
                y = std::trunc(y);
        }
        // Reached when no placed letter is at or next to the cursor: an empty text, a tag at the
        // end, or trimmed spaces.
        if (cursorShown && !cursorPlaced)
            PlaceCursorAtEnd(lines, y, totalHeight);
    }

    void FormattedText::PlaceCursorAtEnd(const std::vector<Line>& lines, float endY, float)
    {
        const float W = target.GetWidth();
        const float H = target.GetHeight();
        const Letter* last = nullptr;
        for (const Word& word : words)
            if (!word.letters.empty())
                last = &word.letters.back();
        float top = endY;
        // If the last letter lies before the cursor, the height reached after the last line is
        // used. Otherwise the cursor is aligned as if it were a single line of its own, by the
        // same vertical flags as in Place.
        if (!(last && last->rawIndex < cursor.rawIndex))
        {
            const bool spread = (flags & TextFlags::VBLOCK) && lines.size() > 1;
            const float height = spread ? H : cursor.lineHeight * cursor.scale;
            top = target.top;
            if (flags & TextFlags::VCENTER)
                top = target.top + H / 2.0f - height / 2.0f;
            else if (flags & TextFlags::BOTTOM)
                top = target.top + H - height;
            if (!(flags & (TextFlags::NO_PIXEL_ACC | TextFlags::CAPITALS)))
                top = std::trunc(top);
        }
        const float cursorWidth = cursor.box.GetWidth();
        // The horizontal side uses the cursor's own flags, which Measure took from its model
        // letter, so a FLAGS tag there counts.
        float left = target.left;
        if (cursor.flags & TextFlags::HCENTER)
            left = target.left + W / 2.0f - cursorWidth / 2.0f;
        else if (cursor.flags & TextFlags::RIGHT)
            left = target.left + W - cursorWidth;
        cursor.box += RECTANGLE<float>::point(left, top);
    }

    void FormattedText::Layout()
    {
        // Parsing needs no font, so the plain text becomes available even when the layout has to
        // wait.
        if (parseDirty)
            Parse();
        // Without a living font the layout stays dirty, and a later call tries again once one is
        // set.
        if (!layoutDirty || font.expired())
            return;
        ++layoutCount;
        std::vector<Line> lines;
        float totalHeight = 0.0f;
        {
            ReadWriteLock::SharedScope guard(lock);
            Measure();
            lines = BreakLines();
            totalHeight = TrimLines(lines);
        }
        Place(lines, totalHeight);
        layoutDirty = false;
    }

    // The natural extent comes from a real layout with alignment, spreading, trimming, clipping
    // and pixel rounding switched off. Word wrapping stays on, so the target's width still
    // matters, and flags set by a FLAGS tag are not removed.
    RECTANGLE<float> FormattedText::GetBounds(const bool& natural)
    {
        if (!natural)
        {
            if (layoutDirty)
                Layout();
            return bounds;
        }
        const int32_t saved = flags;
        flags = (flags & ~kNotNatural) | TextFlags::NO_PIXEL_ACC;
        layoutDirty = true;
        Layout();
        flags = saved;
        // The letters now stand where the temporary flags put them, so the next use must lay them
        // out again.
        layoutDirty = true;
        return bounds;
    }

    // Expects a finished layout and a caller that holds the lock, as Draw does. Passes form the
    // outer loop and letters the inner one, so a whole pass is emitted before the next begins and
    // the glow of one letter never covers the later pass of its neighbour.
    void FormattedText::walkGlyphDraws(const FontStyle& style, const GlyphDrawSink& sink) const
    {
        size_t emitted = 0;
        bool full = false;
        auto emit = [&](const Letter& letter, const Word* word, float x, float y, const ColorRGBA& colour) {
            // Draws are counted before clipping, so those that end up outside the target use up
            // the limit too. Once it is reached, the flag stops all loops.
            if (emitted == kMaxGlyphDraws)
            {
                full = true;
                if (!drawsCutLogged && Log::IsWanted(LogLevel::WARN, LogThreshold::L0, L"FONT"))
                {
                    Log line(LogLevel::WARN, LogThreshold::L0, L"FONT");
                    line.Begin(nullptr) << L"Engine::FormattedText::Draw" << L" a text of " << plainText.size()
                                        << L" characters drawn with its first " << kMaxGlyphDraws << L" glyph draws!";
                }
                // Set even when the log level is off, so the text reports the cut once rather than
                // on every draw.
                drawsCutLogged = true;
                return;
            }
            ++emitted;
            RECTANGLE<float> box = letter.box + RECTANGLE<float>::point(x, y);
            RECTANGLE<float> source = letter.textureRect;
            // This is the size of one texel on screen; ClipLetter divides by it to turn a cut in
            // pixels into texels.
            const float scaleX = letter.glyph->texelScaleX * letter.scale;
            const float scaleY = letter.glyph->texelScaleY * letter.scale;
            if ((flags & TextFlags::CLIP) && !ClipLetter(box, source, scaleX, scaleY))
                return;
            SpriteDraw draw(letter.glyph->texture, colour);
            draw.position = cml::vector2f(box.left, box.top);
            draw.scale = cml::vector2f(scaleX, scaleY);
            draw.source = source;
            sink(draw, letter, word);
        };
        // The emitter reads the glyph without checking it, so every letter has to pass this test
        // first.
        auto drawable = [](const Letter& letter) {
            return letter.IsVisible() && letter.glyph && letter.glyph->hasBitmap && letter.glyph->texture;
        };
        auto forEachLetter = [&](auto&& visit) {
            for (const Word& word : words)
            {
                if (!word.IsDrawn())
                    continue;
                for (const Letter& letter : word.letters)
                {
                    if (full)
                        return;
                    if (drawable(letter))
                        visit(letter, &word);
                }
            }
            // The cursor comes last in each pass and has no word, so a sink must accept a null
            // word.
            if (drawable(cursor) && !full)
                visit(cursor, nullptr);
        };

        const std::vector<FontStyle::Pass>& passes = style.GetPasses();
        if (passes.empty())
            forEachLetter([&](const Letter& letter, const Word* word) {
                emit(letter, word, letter.offsetX, letter.offsetY, letter.colour);
            });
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
                // A pass made in code may hold any count; the loops run to the same limits a file has.
                const uint32_t rings = std::min(pass.rings, FontStyle::Pass::kMaxRings);
                const uint32_t samples = std::min(pass.samples, FontStyle::Pass::kMaxSamples);
                // With rings the radius grows from the centre outwards: 2 rings and radius 4 give
                // 0, 2 and 4. Without rings there is one circle at full radius. A letter costs
                // (rings + 1) * samples draws, at most 17 * 64 = 1088, and zero samples draw
                // nothing.
                for (uint32_t ring = 0; ring < rings + 1 && !full; ++ring)
                {
                    const float radius =
                        rings == 0 ? pass.radius : pass.radius * static_cast<float>(ring) / static_cast<float>(rings);
                    for (uint32_t sample = 1; sample < samples + 1 && !full; ++sample)
                    {
                        // Samples count from 1 and end on the full turn: four of them stand at 90,
                        // 180, 270 and 360 degrees.
                        const float angle =
                            static_cast<float>(sample) / static_cast<float>(samples) * 360.0f * 0.017453292f;
                        emit(letter, word, baseX + std::sin(angle) * radius, baseY + std::cos(angle) * radius,
                             combined);
                    }
                }
            });
        }
    }

    void FormattedText::Draw(ISprite& sprite)
    {
        // Layout takes the lock itself, exclusively when a parse is due, so it has to finish
        // before the shared scope opens.
        Layout();
        ReadWriteLock::SharedScope guard(lock);
        static const FontStyle kOnce;
        walkGlyphDraws(kOnce, [&](const SpriteDraw& draw, const Letter&, const Word*) { sprite.drawImpl(draw); });
    }

    // Cuts the box to the target and the texture rectangle by the matching amount, so the visible
    // part is not squeezed. At a scale of 2, a box reaching 10 pixels past the left edge loses 5
    // texels there. The scales must not be zero.
    bool FormattedText::ClipLetter(RECTANGLE<float>& box, RECTANGLE<float>& textureRect, float scaleX,
                                   float scaleY) const
    {
        // A box that only touches the edge counts as outside; both rectangles are then left
        // unchanged.
        if (!(box.left < target.right && box.right > target.left && box.top < target.bottom && box.bottom > target.top))
            return false;
        if (box.top < target.top)
        {
            // The texture edge is moved first in each of these steps, because the amount is
            // measured from the box edge before it is cut.
            textureRect.top += (target.top - box.top) / scaleY;
            box.top = target.top;
        }
        if (box.bottom > target.bottom)
        {
            textureRect.bottom -= (box.bottom - target.bottom) / scaleY;
            box.bottom = target.bottom;
        }
        if (box.left < target.left)
        {
            textureRect.left += (target.left - box.left) / scaleX;
            box.left = target.left;
        }
        if (box.right > target.right)
        {
            textureRect.right -= (box.right - target.right) / scaleX;
            box.right = target.right;
        }
        return true;
    }
}
