// Font descriptions ("font*.fnt"): resources, factory settings, fonts with their aliases and font
// styles with their passes, read into a font manager of their own whose one factory makes plain
// fonts (no font file is opened); then every style is looked up, copied and blended.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontManager.h"
#include "engine/text/FontStyle.h"

namespace
{
    class PlainFactory : public Engine::IFontFactory
    {
    public:
        PlainFactory() : IFontFactory(L"FT_FONT_FACTORY") {}
        Engine::IFont* CreateFont(const std::wstring& name) override { return new Engine::IFont(this, name); }
        Engine::IFont* CreateFontFromNode(const Engine::XML::Node& node) override
        {
            auto* font = new Engine::IFont(this);
            font->Load(node);
            return font;
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::ScratchFolder::Get();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    // The process-wide defaults a description sets are put back after each input.
    const std::shared_ptr<Engine::FontStyle> defaultStyle = Engine::FontManager::GetDefaultFontStyle();
    {
        Engine::FontManager fonts;
        fonts.AddFontFactory(std::make_shared<PlainFactory>());
        fonts.Load(root);
        std::vector<std::shared_ptr<Engine::FontStyle>> styles = fonts.GetFontStyles().GetAll();
        for (const auto& style : styles)
        {
            FuzzSupport::Check(style->GetPassCount() <= Engine::FontStyle::kMaxPasses,
                               "a style has at most the most passes");
            for (const Engine::FontStyle::Pass& pass : style->GetPasses())
                FuzzSupport::Check(pass.rings <= Engine::FontStyle::Pass::kMaxRings &&
                                       pass.samples <= Engine::FontStyle::Pass::kMaxSamples,
                                   "a pass read from a file keeps the limits");
            Engine::FontStyle copy;
            fonts.CopyFontStyle(copy, style->GetName());
            for (const std::wstring& alias : style->GetAliases())
                fonts.GetFontStyle(alias);
        }
        if (styles.size() >= 2)
            Engine::FontStyle::Blend(*styles[0], *styles[1], 0.5f);
        for (const auto& font : fonts.GetAll())
            fonts.GetFont(font->GetName());
    }
    Engine::FontManager::GetDefaultFontStyle() = defaultStyle;
    Engine::FontManager::GetDefaultFont().reset();
    return 0;
}
