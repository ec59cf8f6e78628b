/*
 * Gives each test a display with an in-memory renderer, the mounted content and data folders and
 * its own font factory, and takes the factory and renderer out again afterwards. MakeFont leads
 * from a FONT node through the factory to a font registered with the font manager. Settings
 * reloads the factory's options, so a test calls it before it makes the fonts that depend on them.
 */
#pragma once

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontManager.h"
#include "plugins/freetype/FontPlugin.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The engine with a renderer whose textures keep their texels in memory, the game's font file
// and faces mounted, and a FreeType factory added to the engine's font manager for each test.
class FreetypeTest : public ::testing::Test
{
protected:
    FreetypeTest()
    {
        renderer->InstallTextureManager();
        engine->GetDisplay()->InstallRenderer(renderer);
        TestSupport::MountList::MountFolder(Wide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 0, true);
        TestSupport::MountList::MountFolder(Wide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 1, true);
        // The factory joins the manager before font.fnt is loaded, because the faces named there
        // are what MakeFont later asks it for.
        fonts->AddFontFactory(factory);
        Engine::XML::Node file;
        EXPECT_TRUE(file.Load(std::wstring(L"font.fnt")));
        fonts->Load(file);
    }

    ~FreetypeTest() override
    {
        fonts->RemoveFontFactory(factory);
        factory.reset();
        // This flag is static and outlives the factory, so a test that sets it would otherwise
        // change the next one.
        Font::FreetypeFontFactory::RecreateAllGlyphs() = false;
        engine->GetDisplay()->UninstallRenderer(renderer);
    }

    // Each char becomes one wchar_t without decoding, so paths have to be ASCII.
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    // A created font of the face, registered under name.
    std::shared_ptr<Font::FTFont> MakeFont(const std::wstring& name, const std::wstring& face, uint32_t height)
    {
        auto node = TestSupport::Element(L"FONT",
                                         {{L"NAME", name}, {L"FONT_NAME", face}, {L"HEIGHT", std::to_wstring(height)}});
        std::shared_ptr<Font::FTFont> font(static_cast<Font::FTFont*>(factory->CreateFontFromNode(node)));
        fonts->Add(font);
        font->Create();
        return font;
    }

    void Settings(const TestSupport::Attributes& attributes)
    {
        factory->Load(TestSupport::Element(L"FONT_FACTORY", attributes));
    }

    size_t TexturesAlive() const { return renderer->GetTextureManager()->GetCreatedCount(); }

    TestSupport::MountList mounts;
    // Initialisers run in declaration order: fonts and renderer both use engine, so it must stay
    // above them.
    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::FontManager* fonts = engine->GetFontManager();
    std::shared_ptr<Fakes::Renderer> renderer = std::make_shared<Fakes::Renderer>(nullptr, engine);
    std::shared_ptr<Font::FreetypeFontFactory> factory = std::make_shared<Font::FreetypeFontFactory>();
};
