#pragma once

#include "engine/engine/enums/TextEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/time/ReadWriteLock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class FontStyle;
    class IFont;
    class IFontGlyphEntry;
    class ISprite;
    class TextDrawCache;
    struct SpriteDraw;

    // One text with inline markup, laid out into positioned letters inside a rectangle. Layout is
    // lazy: setters mark the text dirty and the next layout (by drawing, GetBounds or a draw
    // cache) parses and places it.
    //
    // Markup: a tag "<NAME ATTRIBUTE="value" ...>" sets COLOR, SIZE, FLAGS, FONT, DRAW, OFFSET or
    // IGNORE_TAGS for everything after it; there are no closing tags. A '<' right after a double
    // quote, or without a later '>', is text.
    class FormattedText
    {
    public:
        class Letter
        {
        public:
            bool IsVisible() const { return visibleOverride ? visibleValue : visibleDefault; }

            uint16_t character = 0;
            bool hasColour = false;
            ColorRGBA colour;
            bool hasOffset = false;
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            // Where the glyph is drawn, before the offset.
            RECTANGLE<float> box;
            bool visibleOverride = false;
            bool visibleValue = false;
            bool visibleDefault = true;
            // 0 character, 1 line break, 2 space, 3 cursor.
            int32_t kind = 0;
            std::shared_ptr<IFontGlyphEntry> glyph;
            RECTANGLE<float> textureRect;
            int32_t rawIndex = 0;
            int32_t indexInWord = 0;
            int32_t letterNumber = 0;
            float scale = 1.0f;
            bool smallCapital = false;
            int32_t flags = 0;
            bool hasFlags = false;
            std::weak_ptr<IFont> font;
            bool hasFont = false;
            float lineHeight = 0.0f;
        };

        class Word
        {
        public:
            // kind 0 word, 1 line break, 2 space; one letter per character.
            static Word MakeWord(const std::wstring& text, int32_t kind, int32_t start, int32_t& letterNumber);
            // Small capitals at 0.75 of the word's size: every letter but the first, the first too
            // when it is a digit.
            void ApplyCapitals();
            bool IsDrawn() const { return drawOverride ? drawValue : drawDefault; }
            float GetWidth() const { return width; }

            std::wstring text;
            std::vector<Letter> letters;
            bool hasColour = false;
            ColorRGBA colour;
            bool hasOffset = false;
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            RECTANGLE<float> bounds;
            bool drawOverride = false;
            bool drawValue = false;
            bool drawDefault = true;
            int32_t sourceLine = 0;
            int32_t kind = 0;
            int32_t start = 0;
            int32_t end = 0;
            int32_t wordIndex = 0;
            float size = 1.0f;
            bool hasSize = false;
            int32_t flags = 0;
            bool hasFlags = false;
            std::weak_ptr<IFont> font;
            bool hasFont = false;
            // The sum of the letters' advances, set by the measuring.
            float width = 0.0f;
        };

        // Built during the layout only.
        class Line
        {
        public:
            std::vector<Word*> words;
            float width = 0.0f;
            float height = 0.0f;
            // 1 ends at a line break or the end of the text, 2 broken by wrapping or a flag change.
            int32_t endKind = 1;
            uint32_t spaces = 0;
            int32_t flags = 0;
        };

        FormattedText(const std::wstring& text, const RECTANGLE<float>& rectangle, const int32_t& flags);
        FormattedText(const FormattedText&) = delete;
        FormattedText& operator=(const FormattedText&) = delete;

        void SetText(const std::wstring& text);
        // An empty pointer changes nothing.
        void SetFont(const std::shared_ptr<IFont>& font);
        void SetRectangle(const RECTANGLE<float>& rectangle);
        // The cursor stands before the raw text's character at position; a character of 0 keeps
        // the cursor's own, or '|'.
        void SetCursor(const bool& visible, const int32_t& position, const uint16_t& character);

        // Parses and lays out as far as needed; without a live font the text stays dirty.
        void Layout();
        // natural: the extent of the text itself, laid out without alignment, spreading,
        // trimming or clipping; the text stays dirty for its next real layout.
        RECTANGLE<float> GetBounds(const bool& natural);
        // Lays out, then hands one sprite draw per visible letter, and the visible cursor last, to
        // the drawer.
        void Draw(ISprite& sprite);
        // Rebuilds the cache when the layout, its font or its style changed; true when it did.
        bool UpdateDrawCache(TextDrawCache& cache);

        // Moves box onto the target rectangle and the texture rectangle with it (scaled by the
        // draw scale of each axis); false when box lies outside.
        bool ClipLetter(RECTANGLE<float>& box, RECTANGLE<float>& textureRect, float scaleX, float scaleY) const;

        void SetLayoutDirty() { layoutDirty = true; }
        bool IsLayoutDirty() const { return layoutDirty; }
        uint32_t GetLayoutCount() const { return layoutCount; }
        int32_t GetStyleMarker() const { return styleMarker; }
        const std::wstring& GetRawText() const { return rawText; }
        const std::wstring& GetPlainText() const { return plainText; }
        const std::vector<Word>& GetWords() const { return words; }
        const Letter& GetCursor() const { return cursor; }
        const RECTANGLE<float>& GetRectangle() const { return target; }
        std::weak_ptr<IFont> GetFont() const { return font; }
        ReadWriteLock& GetLock() { return lock; }

        // The most glyph draws one text makes in one style; the rest is not drawn (one line).
        static constexpr size_t kMaxGlyphDraws = size_t(1) << 18;

        // The owner may change these directly and then sets the layout dirty.
        ColorRGBA textColour{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t flags = 0;
        float scale = 1.0f;

    private:
        void Parse();
        std::wstring ParseTags(const std::wstring& raw);
        void Measure();
        void MeasureLetter(Letter& letter) const;
        std::vector<Line> BreakLines();
        float TrimLines(std::vector<Line>& lines) const;
        void Place(std::vector<Line>& lines, float totalHeight);
        void PlaceCursorAtEnd(const std::vector<Line>& lines, float endY, float totalHeight);
        // The glyph draws of the laid-out text in a style: each pass in order, then its rings and
        // samples; without passes each letter once in its own colour. The cursor has no word.
        using GlyphDrawSink = std::function<void(const SpriteDraw&, const Letter&, const Word*)>;
        void walkGlyphDraws(const FontStyle& style, const GlyphDrawSink& sink) const;

        std::vector<Word> words;
        std::wstring rawText;
        std::wstring plainText;
        RECTANGLE<float> target;
        RECTANGLE<float> bounds;
        std::weak_ptr<IFont> font;
        uint32_t fontChangeCount = 0;
        bool layoutDirty = true;
        bool parseDirty = true;
        uint32_t layoutCount = 0;
        int32_t styleMarker = 0;
        Letter cursor;
        ReadWriteLock lock;
        mutable bool drawsCutLogged = false;
    };
}
