#pragma once

#include "engine/text/FontManager.h"

#include <map>
#include <memory>

// A font of fixed glyphs, so that layouts come out in round numbers: letters advance 10 pixels
// and draw an 8 x 10 bitmap 1 pixel right of the pen and 5 below the line's top; blanks advance
// 5 and draw nothing; the cursor '|' is 2 x 16, 2 below the top; line breaks take no room. Lines
// are 20 pixels high.
class GlyphFont : public Engine::IFont
{
public:
    explicit GlyphFont(const std::wstring& name, std::shared_ptr<Engine::Texture2D> texture = nullptr)
        : IFont(nullptr, name), texture(std::move(texture))
    {
    }

    std::shared_ptr<Engine::IFontGlyphEntry> GetGlyph(const uint16_t& character) override
    {
        auto& entry = glyphs[character];
        if (entry)
            return entry;
        entry = std::make_shared<Engine::IFontGlyphEntry>();
        entry->character = character;
        entry->lineHeight = 20.0f;
        if (character == L' ' || character == L'\t')
        {
            entry->advance = 5.0f;
            entry->hasBitmap = false;
        }
        else if (character == L'\r' || character == L'\n')
        {
            entry->hasBitmap = false;
        }
        else if (character == L'|')
        {
            entry->advance = 4.0f;
            entry->width = 2;
            entry->height = 16;
            entry->offsetY = 2.0f;
        }
        else
        {
            entry->advance = 10.0f;
            entry->width = 8;
            entry->height = 10;
            entry->offsetX = 1.0f;
            entry->offsetY = 5.0f;
        }
        if (entry->hasBitmap)
        {
            entry->texture = texture;
            // Each character has its own 16 texel column, so draws tell which glyph they show.
            const float left = static_cast<float>((character % 32) * 16);
            entry->textureRect = Engine::RECTANGLE<float>(left, 0.0f, left + static_cast<float>(entry->width),
                                                          static_cast<float>(entry->height));
        }
        return entry;
    }

private:
    std::shared_ptr<Engine::Texture2D> texture;
    std::map<uint16_t, std::shared_ptr<Engine::IFontGlyphEntry>> glyphs;
};
