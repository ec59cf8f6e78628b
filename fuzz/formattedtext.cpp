// Texts with inline markup as a text element shows them: laid out in a rectangle with the flags
// the first bytes give, then drawn through a draw cache in a font style. The input is the text
// (UTF-8) up to the first zero byte; after it, a FONTSTYLE document for the cache. The font is a
// stand-in of fixed glyphs, so that only the layout and the drawing are under test.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontStyle.h"
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "engine/text/GlyphFont.h"
#include "support/FakeRenderer.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    static Engine::DisplayBaseParams params;
    static Fakes::Renderer renderer{&params};
    static const std::shared_ptr<GlyphFont> font =
        std::make_shared<GlyphFont>(L"FUZZ", std::make_shared<Fakes::MemoryTexture2D>(&renderer));
    if (size < 4)
        return 0;
    int32_t flags = 0;
    std::memcpy(&flags, data, sizeof(flags));
    data += 4;
    size -= 4;
    const uint8_t* const zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = zero ? static_cast<size_t>(zero - data) : size;

    std::shared_ptr<Engine::FontStyle> style;
    if (zero)
    {
        Engine::XML::Node node;
        if (FuzzSupport::ReadDocument(zero + 1, size - textSize - 1, node))
            style = std::make_shared<Engine::FontStyle>(node);
    }

    Engine::FormattedText text(FuzzSupport::Text(data, textSize), Engine::RECTANGLE<float>(10, 20, 310, 220), flags);
    text.SetFont(font);
    text.SetCursor(true, static_cast<int32_t>(textSize / 2), 0);
    text.GetBounds(true);
    text.GetBounds(false);
    Engine::TextDrawCache cache;
    cache.SetFont(font);
    cache.SetFontStyle(style);
    text.UpdateDrawCache(cache);
    FuzzSupport::Check(cache.GetDraws().size() == cache.GetLetterInfos().size(), "one letter record per draw");
    FuzzSupport::Check(cache.GetDraws().size() <= Engine::FormattedText::kMaxGlyphDraws, "the draws are bounded");
    // Narrower, the text breaks into more lines and is cached again.
    text.SetRectangle(Engine::RECTANGLE<float>(0, 0, 40, 400));
    text.UpdateDrawCache(cache);
    return 0;
}
