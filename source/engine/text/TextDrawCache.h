#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/text/FontStyle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class IFont;
    class Texture2D;

    // The glyph draws of one laid-out text in one font style, rebuilt only when the layout, the
    // font or the style changed, and handed to the sprite drawer every frame.
    class TextDrawCache
    {
    public:
        // Which letter a draw shows; all indexes -1 and no text for the cursor.
        struct LetterInfo
        {
            int32_t wordIndex = -1;
            int32_t indexInWord = -1;
            int32_t letterNumber = -1;
            int32_t rawIndex = -1;
            uint16_t character = 0;
            // The word's text, one copy shared by all its letters; null for the cursor.
            std::shared_ptr<const std::wstring> word;

            const std::wstring& WordText() const;
        };

        TextDrawCache();
        // Font, markers and style; the lists start empty.
        TextDrawCache(const TextDrawCache& other);
        TextDrawCache& operator=(const TextDrawCache&) = delete;

        // Another font than the one held makes the next update rebuild.
        void SetFont(const std::weak_ptr<IFont>& newFont);
        const std::weak_ptr<IFont>& GetFont() const { return font; }
        // An equal style (same passes, whatever its name) keeps the cache; an empty pointer
        // stands for a style without passes.
        void SetFontStyle(const std::shared_ptr<FontStyle>& newStyle);
        const FontStyle& GetFontStyle() const { return style; }

        // What the owner hands to the sprite drawer (drawImpl), in order.
        const std::vector<SpriteDraw>& GetDraws() const { return draws; }
        const std::vector<LetterInfo>& GetLetterInfos() const { return letterInfos; }
        // The owner's own records beside the draws; emptied at every rebuild.
        std::vector<int32_t>& GetOwnerRecords() { return ownerRecords; }

    private:
        friend class FormattedText;

        std::vector<SpriteDraw> draws;
        std::vector<int32_t> ownerRecords;
        std::vector<LetterInfo> letterInfos;
        std::weak_ptr<IFont> font;
        int32_t layoutCountSeen = -1;
        int32_t styleMarker = -1;
        FontStyle style;
    };
}
