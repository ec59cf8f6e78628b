/*
 * Checks how a FontManager reads fonts, factories, styles and font files from XML and finds them
 * again by name or alias. Fake factories count the fonts they make and note those that are really
 * created, which tells a duplicate that was read from one that was registered. The default font
 * and default style are static and shared by all managers, so the fixture resets them around each
 * test. Height scaling reads the engine's display, and the resource test uses real files in a
 * temporary folder.
 */
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontManager.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

using namespace Engine;

namespace
{
    class FakeFont : public IFont
    {
    public:
        using IFont::IFont;
        // Defined further down, because its body needs the complete FakeFactory.
        void Create() override;
    };

    class FakeFactory : public IFontFactory
    {
    public:
        explicit FakeFactory(const std::wstring& name) : IFontFactory(name) {}
        IFont* CreateFont(const std::wstring& name) override { return new FakeFont(this, name); }
        IFont* CreateFontFromNode(const XML::Node& node) override
        {
            // Made without a name: Load takes it from the node. The count goes up even if the
            // manager later drops the font as a duplicate, unlike the list in created.
            FakeFont* font = new FakeFont(this);
            font->Load(node);
            ++made;
            return font;
        }
        void Load(const XML::Node& node) override { node.GetAttributeValue(setting, L"SETTING"); }

        int made = 0;
        std::vector<std::wstring> created;
        std::wstring setting;
    };

    void FakeFont::Create()
    {
        // The cast relies on the font having come from a FakeFactory. A font built with a null
        // factory, as in the height test, must not be created.
        static_cast<FakeFactory*>(GetFactory())->created.push_back(GetName());
    }

    XML::Node Read(const std::wstring& text)
    {
        XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, true));
        return node;
    }

    // The manager's defaults are process-wide: each test starts without a default font and with
    // a fresh default style, and leaves them so.
    class FontManagerTest : public ::testing::Test
    {
    protected:
        // The manager member is constructed before this body runs, so the reset also replaces
        // whatever default style its constructor left behind. On the way out the reset runs while
        // the manager still exists.
        FontManagerTest() { reset(); }
        ~FontManagerTest() override { reset(); }

        static void reset()
        {
            FontManager::GetDefaultFont().reset();
            FontManager::GetDefaultFontStyle() = std::make_shared<FontStyle>();
        }

        std::shared_ptr<FakeFactory> AddFactory(const std::wstring& name)
        {
            auto factory = std::make_shared<FakeFactory>(name);
            manager.AddFontFactory(factory);
            return factory;
        }

        FontManager manager;
    };
}

TEST_F(FontManagerTest, TheFirstFactoryIsTheDefaultAndTakesItsFontsAlongWhenRemoved)
{
    auto first = AddFactory(L"FIRST");
    auto second = AddFactory(L"SECOND");
    EXPECT_FALSE(manager.AddFontFactory(nullptr));
    EXPECT_EQ(manager.GetDefaultFontFactory(), first);
    // A null factory is refused with false, but a second one of the same name is an error that
    // throws.
    EXPECT_THROW(manager.AddFontFactory(std::make_shared<FakeFactory>(L"FIRST")), error);
    EXPECT_FALSE(manager.SetDefaultFontFactory(L"NONE"));

    std::shared_ptr<IFont> own(first->CreateFont(L"Arial"));
    std::shared_ptr<IFont> other(second->CreateFont(L"Times"));
    manager.Add(own);
    manager.Add(other);
    FontManager::GetDefaultFont() = own;

    EXPECT_TRUE(manager.RemoveFontFactory(first));
    // The second factory is still registered, yet it does not move up to be the default.
    EXPECT_FALSE(manager.GetDefaultFontFactory());
    EXPECT_FALSE(manager.GetFontFactory(L"FIRST"));
    EXPECT_FALSE(manager.Get(L"Arial"));
    EXPECT_TRUE(manager.Get(L"Times"));
    // The local pointer own still keeps the font alive, so an expired default shows that the
    // removal cleared it, not that the font died.
    EXPECT_TRUE(FontManager::GetDefaultFont().expired());
}

TEST_F(FontManagerTest, LoadsFontsWithTheirFactoriesOnlyOncePerName)
{
    auto first = AddFactory(L"FIRST");
    auto second = AddFactory(L"SECOND");
    const bool result = manager.Load(Read(LR"(<FONTFILE DEFAULT_FACTORY="SECOND">
        <FACTORYS><FONT_FACTORY NAME="SECOND" SETTING="on"/><FONT_FACTORY NAME="MISSING" SETTING="x"/></FACTORYS>
        <FONTS>
          <FONT NAME="Z" FONT_NAME="Face" HEIGHT="20" WIDTH="7" ITALIC="1" SIZE="700" LINE_SPACING="1.5" SCALE_WITH_SCREEN="0"><NAME_ALIASES>"|SMALL|"</NAME_ALIASES></FONT>
          <FONT NAME="Z" HEIGHT="30"/>
          <FONT NAME="B" TYPE="SECOND"><NAME_ALIASES>"|SMALL|""|B2|"</NAME_ALIASES></FONT>
          <FONT NAME="C" TYPE="UNKNOWN"/>
        </FONTS></FONTFILE>)"));
    // Neither the settings for a missing factory, nor the repeated Z, nor the unknown type of C
    // makes the load fail, since each font still finds a factory.
    EXPECT_TRUE(result);
    EXPECT_EQ(second->setting, L"on");

    // The default factory of the file's own fonts is the one set before it.
    EXPECT_EQ(first->made, 3);
    EXPECT_EQ(second->made, 1);
    EXPECT_EQ(manager.GetDefaultFontFactory(), second);
    // The second Z was never registered, so never created.
    EXPECT_EQ(first->created, (std::vector<std::wstring>{L"Z", L"C"}));
    EXPECT_EQ(manager.Get(L"C")->GetFactory(), first.get());

    const std::shared_ptr<IFont> z = manager.Get(L"Z");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->GetFontName(), L"Face");
    EXPECT_EQ(z->GetHeight(false), 20.0f);
    EXPECT_EQ(z->GetWidth(false), 7.0f);
    EXPECT_TRUE(z->IsItalic());
    EXPECT_EQ(z->GetSize(), 700);
    EXPECT_EQ(z->GetLineSpacing(), 1.5f);
    // However many attributes the load has set, the change counter stands at 1.
    EXPECT_EQ(z->GetChangeCount(), 1u);

    // An alias finds the first font in name order; unknown names give the default font.
    EXPECT_EQ(manager.GetFont(L"SMALL").lock(), manager.Get(L"B"));
    // No default font is set yet, so an unknown name gives an expired handle. The next load sets
    // one through the alias B2, and the load after that names an unknown font and leaves it in
    // place.
    EXPECT_TRUE(manager.GetFont(L"NOTHING").expired());
    manager.Load(Read(LR"(<FONTFILE DEFAULT_FONT="B2"/>)"));
    EXPECT_EQ(manager.GetFont(L"NOTHING").lock(), manager.Get(L"B"));
    manager.Load(Read(LR"(<FONTFILE DEFAULT_FONT="NOTHING"/>)"));
    EXPECT_EQ(FontManager::GetDefaultFont().lock(), manager.Get(L"B"));
}

TEST_F(FontManagerTest, WithoutDefaultFactoryFontsWithoutAValidTypeAreSkipped)
{
    auto only = AddFactory(L"ONLY");
    auto kept = AddFactory(L"KEPT");
    manager.RemoveFontFactory(only);
    EXPECT_FALSE(manager.GetDefaultFontFactory());
    // A has no type and B names the removed factory, so both are skipped and the result is false.
    // C is still loaded: a false result does not mean that nothing was registered.
    EXPECT_FALSE(manager.Load(Read(
        LR"(<FONTFILE><FONTS><FONT NAME="A"/><FONT NAME="B" TYPE="ONLY"/><FONT NAME="C" TYPE="KEPT"/></FONTS></FONTFILE>)")));
    EXPECT_FALSE(manager.Get(L"A"));
    EXPECT_FALSE(manager.Get(L"B"));
    EXPECT_TRUE(manager.Get(L"C"));
}

TEST_F(FontManagerTest, StylesByNameOrAliasWithTheDefaultStyleBehind)
{
    // The fixture swapped the default style after building its own manager, so another manager is
    // built here before the passes of the default are counted.
    FontManager withPass;
    EXPECT_EQ(FontManager::GetDefaultFontStyle()->GetPassCount(), 1u);
    manager.Load(Read(LR"(<FONTFILE DEFAULT_FONTSYTLE="GLOW">
        <FONTSTYLES>
          <FONTSTYLE NAME="PLAIN"/>
          <FONTSTYLE NAME="GLOW"><NAME_ALIASES>"|SHINE|"</NAME_ALIASES><STYLE RADIUS="3"/><STYLE SLOT="1"/></FONTSTYLE>
          <FONTSTYLE NAME="PLAIN"><STYLE/></FONTSTYLE>
        </FONTSTYLES></FONTFILE>)"));
    // The first PLAIN stays. The later one would have brought a pass.
    EXPECT_EQ(manager.GetFontStyle(L"PLAIN")->GetPassCount(), 0u);
    EXPECT_EQ(manager.GetFontStyle(L"SHINE"), manager.GetFontStyle(L"GLOW"));

    // The default style is a copy: holders of the style keep theirs.
    const std::shared_ptr<FontStyle> defaultStyle = FontManager::GetDefaultFontStyle();
    EXPECT_NE(defaultStyle, manager.GetFontStyle(L"GLOW"));
    EXPECT_TRUE(*defaultStyle == *manager.GetFontStyle(L"GLOW"));
    EXPECT_EQ(manager.GetFontStyle(L"UNKNOWN"), defaultStyle);

    FontStyle target;
    EXPECT_TRUE(manager.CopyFontStyle(target, L"SHINE"));
    EXPECT_EQ(target.GetName(), L"GLOW");
    FontStyle fallback;
    // The result says that the name was not found, but the target is filled all the same: it gets
    // the default style with the two passes of GLOW.
    EXPECT_FALSE(manager.CopyFontStyle(fallback, L"UNKNOWN"));
    EXPECT_EQ(fallback.GetPassCount(), 2u);
}

TEST_F(FontManagerTest, HeightScalesWithTheWindowInWholePixels)
{
    Display& display = *MyEngine::GetInstance()->GetDisplay();
    // The display belongs to the whole process, so its mode is put back at the end. The checks in
    // between do not end the test early, which lets it reach that line.
    const DisplayModeFullscreen saved = display.GetParams().currentMode;
    FakeFont font(nullptr, L"F");
    font.SetHeight(15);
    font.SetWidth(10);
    struct Case
    {
        int32_t renderWidth, renderHeight, windowWidth, windowHeight;
        bool scaleWithScreen;
        float height, width;
    };
    // The scale is the window height over 768: 1080 / 768 = 1.40625, so a width of 10 becomes
    // 14.06 and is cut to 14. In the small window 15 x 0.5 = 7.5 is cut to 7 before it is doubled
    // to 14, which is why the result is not 15.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, true, 21.0f, 14.0f}, // 15 x 1.40625 = 21.09
        {1920, 1080, 1920, 1080, false, 15.0f, 10.0f},
        {1024, 768, 1024, 768, true, 15.0f, 10.0f},
        {1024, 768, 512, 384, true, 14.0f, 10.0f}, // 7 window pixels, two render pixels each
    };
    for (const Case& c : cases)
    {
        DisplayModeFullscreen& mode = display.GetParams().currentMode;
        mode.width = c.renderWidth;
        mode.height = c.renderHeight;
        mode.windowWidth = c.windowWidth;
        mode.windowHeight = c.windowHeight;
        XML::Node node(L"FONT");
        node.AddAttribute(XML::Attribute(L"SCALE_WITH_SCREEN", c.scaleWithScreen ? L"1" : L"0"));
        // The node holds nothing but the scaling switch, so height and width keep the 15 and 10
        // set above.
        font.Load(node);
        EXPECT_EQ(font.GetHeight(true), c.height) << c.windowWidth;
        EXPECT_EQ(font.GetWidth(true), c.width) << c.windowWidth;
    }
    // Still under the last mode of the table: 15 unscaled window pixels at two render pixels each.
    // The check has to come before the mode is restored.
    EXPECT_EQ(font.GetHeight(false), 30.0f);
    display.GetParams().currentMode = saved;
}

TEST_F(FontManagerTest, ResourcesKeepTheFirstOfANameAndRegisterMissingFilesWithoutHandle)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Path().wstring(), 0, true);
    // Enough of a TrueType header for the system to count one face.
    std::ofstream(folder.Path() / "face.ttf", std::ios::binary).write("\x00\x01\x00\x00\x00\x00", 6);

    manager.Load(Read(LR"(<FONTFILE><RESOURCES>
        <FONT_RESOURCE NAME="Face"><FILE FILE_NAME="face.ttf"/></FONT_RESOURCE>
        <FONT_RESOURCE NAME="Face"><FILE FILE_NAME="missing.ttf"/></FONT_RESOURCE>
        <FONT_RESOURCE NAME="Gone"><FILE FILE_NAME="missing.ttf"/></FONT_RESOURCE>
        <FONT_RESOURCE NAME="NoFile"/>
        </RESOURCES></FONTFILE>)"));
    const std::shared_ptr<IFontResourceHandle> face = manager.GetFontResource(L"Face");
    ASSERT_TRUE(face);
    // A valid handle shows that the second Face, whose file is missing, did not replace the first.
    EXPECT_NE(face->GetHandle(), nullptr);
    EXPECT_EQ(face->GetFontCount(), 1u);
    ASSERT_TRUE(face->GetBuffer());
    EXPECT_EQ(face->GetBuffer()->GetSize(), 6u);
    for (const wchar_t* name : {L"Gone", L"NoFile"})
    {
        ASSERT_TRUE(manager.GetFontResource(name)) << name;
        // The entry exists but its handle is null, so callers have to check the handle as well. A
        // name that was never listed gives no entry at all.
        EXPECT_EQ(manager.GetFontResource(name)->GetHandle(), nullptr);
    }
    EXPECT_FALSE(manager.GetFontResource(L"Other"));
}
