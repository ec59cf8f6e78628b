// Font files as the FreeType plug-in opens them: the input is the file a font description names
// (TrueType, OpenType, BDF, PCF, Type 1 ... whatever FreeType takes). A font of two sizes renders
// a few characters into the atlas textures of a renderer that keeps them in memory; the first
// byte picks the sizes, so that bitmap fonts are met at their own size too.
#include "FuzzSupport.h"

#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontManager.h"
#include "plugins/freetype/FontPlugin.h"
#include "support/FakeRenderer.h"

namespace
{
    // One instance serves the whole run, so whatever an input adds to its font manager and factory
    // has to be taken out again before that input ends.
    struct FreeTypeSurroundings
    {
        FreeTypeSurroundings()
        {
            renderer->InstallTextureManager();
            engine->GetDisplay()->InstallRenderer(renderer);
            engine->GetFontManager()->AddFontFactory(factory);
            Engine::XML::Node settings(L"FONT_FACTORY");
            settings.AddAttribute(Engine::XML::Attribute(L"TEXTURE_SIZE", L"256"));
            factory->Load(settings);
        }

        // Members are initialised in the order they stand here, before the constructor body runs.
        // The renderer takes both the address of params and the engine pointer, so those two must
        // stay above it.
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer = std::make_shared<Fakes::Renderer>(&params, engine);
        std::shared_ptr<Font::FreetypeFontFactory> factory = std::make_shared<Font::FreetypeFontFactory>();
    };

    Engine::XML::Node element(const std::wstring& name,
                              const std::vector<std::pair<std::wstring, std::wstring>>& attributes)
    {
        Engine::XML::Node node(name);
        for (const auto& [key, value] : attributes)
            node.AddAttribute(Engine::XML::Attribute(key, value));
        return node;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    // The managers have to be installed before the static below is first built, since its
    // constructor goes through the engine's display and font manager.
    FuzzSupport::InstallManagers<Engine::LanguageManager, Engine::TextManager, Engine::FontManager, Engine::Display>();
    FuzzSupport::ScratchFolder::Get();
    static FreeTypeSurroundings surroundings;
    if (size < 1)
        return 0;
    // The remainder keeps the height between 6 and 25: a first byte of 19 gives 25, and 20 gives 6
    // again. The second size, 2 * height + 1, thus runs from 13 to 51.
    const uint32_t height = 6u + data[0] % 20u;
    FuzzSupport::ScratchFolder::Get().Write("input.font", FuzzSupport::Bytes(data + 1, size - 1));

    Engine::FontManager& fonts = *surroundings.engine->GetFontManager();
    Engine::XML::Node description(L"FONTFILE");
    Engine::XML::Node resources(L"RESOURCES");
    // The resource ties the name "Fuzz Face" to the file just written; the FONT element below asks
    // for its face by that same name, so the two must agree.
    Engine::XML::Node resource = element(L"FONT_RESOURCE", {{L"NAME", L"Fuzz Face"}});
    resource.AddChild(element(L"FILE", {{L"FILE_NAME", L"input.font"}}));
    resources.AddChild(resource);
    description.AddChild(resources);
    fonts.Load(description);

    // The factory hands back a raw pointer, which the shared pointer takes over at once.
    const std::shared_ptr<Engine::IFont> font(surroundings.factory->CreateFontFromNode(
        element(L"FONT", {{L"NAME", L"FUZZ"}, {L"FONT_NAME", L"Fuzz Face"}, {L"HEIGHT", std::to_wstring(height)}})));
    fonts.Add(font);
    font->Create();
    for (const uint32_t pixels : {height, 2 * height + 1})
    {
        font->SetHeight(pixels);
        // Each character fits in 16 bits, so the cast to uint16_t below loses nothing.
        for (const wchar_t character : std::wstring(L"Ag0 .|\u00e9\u20ac\u4e2d\xE000"))
        {
            const std::shared_ptr<Engine::IFontGlyphEntry> glyph = font->GetGlyph(static_cast<uint16_t>(character));
            FuzzSupport::Check(!glyph || !glyph->hasBitmap || glyph->texture,
                               "a glyph with a bitmap lies on a texture");
        }
    }
    // The manager and factory outlive this call, so the font, its resource and the atlas textures
    // are given up here and the next input can use the same names again.
    fonts.RemoveFont(font);
    fonts.RemoveFontResource(L"Fuzz Face");
    surroundings.factory->ReleaseTextures(surroundings.factory->GetAtlasTextures());
    return 0;
}
