/*
 * Loads small GUI documents into a GUISystem and checks what they leave behind: shared goals and
 * prefabs, settings, the window tree, included files, textures and managers. Inline documents go
 * through Parse; the tests with includes or textures write files to a temporary folder and mount
 * it first, so that the file names inside the documents resolve too. Systems are made per test,
 * but the display and the engine's managers are shared through MyEngine, so some tests first check
 * the state they rely on. Where a load is meant to leave something out, the captured log lines
 * show why.
 */
#include "engine/gui/DrawFixture.h"
#include "engine/gui/WindowTestSupport.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/render/texture/TextureManager.h"
#include "support/ImageFixtures.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // The list is there to satisfy the call; the tests compare the returned count, so a window
    // that was loaded twice shows up as 2 instead of 1.
    size_t CountNamed(GUISystem& system, const std::wstring& name)
    {
        std::vector<std::shared_ptr<GUIWindow>> found;
        return system.FindWindows(found, SearchWindowParams(name, true, true));
    }

    // Counts the invalidations that reach a window as Changed signals.
    struct ChangeCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onChanged(GUIWindow&)
        {
            ++count;
            return 0;
        }
        // Counts from the moment of connecting, so connect after the setup whose signals should
        // not be included.
        int count = 0;
    };
}

// The name O stands in both sets, with alpha 0.5 in the persistent one and 0.25 in the temporary
// one. The lookup gives 0.25 while the temporary set exists and falls back to 0.5 once the next
// load has dropped it.
TEST(GUISystemLoad, SharedSetsBuildOnEachOtherAndTemporaryOnesWin)
{
    GUISystem system;
    system.Load(Parse(
        L"<GUI><PREFAB><TEXTURE_GOALS>"
        L"<TEXTURE_GOAL NAME=\"A\" SUBDIVIDE=\"2\"><DRAW_QUAD_REL L=\"0.5\" T=\"0\" R=\"1\" B=\"1\"/></TEXTURE_GOAL>"
        L"<TEXTURE_GOAL NAME=\"B\" PREFAB=\"A\" SUBDIVIDE=\"3\"/><TEXTURE_GOAL SUBDIVIDE=\"1\"/>"
        L"</TEXTURE_GOALS><OPTION_GOALS><OPTION_GOAL NAME=\"O\" ALPHA=\"0.5\"/></OPTION_GOALS></PREFAB>"
        L"<TEMPORARY_PREFAB><OPTION_GOALS><OPTION_GOAL NAME=\"O\" ALPHA=\"0.25\"/></OPTION_GOALS>"
        L"<WINDOW NAME=\"TMP\"/></TEMPORARY_PREFAB></GUI>"));
    const auto b = system.GetTextureGoal(L"B");
    ASSERT_NE(b, nullptr);
    // B names A as its prefab and has a SUBDIVIDE of its own, so 3 replaces A's 2 while the draw
    // quad is inherited.
    EXPECT_EQ(b->GetSubdivide(0), 3u);
    EXPECT_EQ(b->GetDrawQuad(0), GUITest::Rect(0.5f, 0.0f, 1.0f, 1.0f)) << "A's keys under B's";
    // Building B on A must work on a copy of A's values: A still has its own 2.
    EXPECT_EQ(system.GetTextureGoal(L"A")->GetSubdivide(0), 2u);
    EXPECT_FLOAT_EQ(system.GetOptionGoal(L"O")->GetAlpha(0), 0.25f) << "the temporary entry first";
    std::shared_ptr<GUIWindow> prefab;
    EXPECT_NE(system.GetPrefab(prefab, L"TMP"), nullptr);

    // A second file drops the temporary sets and keeps the persistent ones, which it may name.
    system.Load(
        Parse(L"<GUI><PREFAB><OPTION_GOALS><OPTION_GOAL NAME=\"P\" PREFAB=\"O\"/></OPTION_GOALS></PREFAB></GUI>"));
    // The returned pointer is what tells a missing prefab, not the variable passed in.
    EXPECT_EQ(system.GetPrefab(prefab, L"TMP"), nullptr);
    EXPECT_FLOAT_EQ(system.GetOptionGoal(L"O")->GetAlpha(0), 0.5f);
    // P sets no alpha, so 0.5 can only come from the persistent O. A value of 0.25 would mean that
    // the temporary entry was still there when P was built.
    EXPECT_FLOAT_EQ(system.GetOptionGoal(L"P")->GetAlpha(0), 0.5f);
    EXPECT_EQ(system.GetAnimator(L"NONE"), nullptr);
}

TEST(GUISystemLoad, Settings)
{
    struct Case
    {
        // Pasted as it stands into the GUISYSTEMPROPERTY element, so it must be complete attribute
        // text.
        const wchar_t* attributes;
        float clickTime;
        GUICachingMode::Enumeration caching;
    };
    // In the first row both click attributes are given and the ticks win: 200 milliseconds are 0.2
    // seconds, not 0.3. USE_CACHING=1 without a mode chooses CACHE_DRAW_CALLS.
    const Case cases[] = {
        {L"CLICK_TIMER=\"0.3\" CLICK_TICKS=\"200\"", 0.2f, GUICachingMode::OFF},
        {L"CLICK_TIMER=\"0.3\"", 0.3f, GUICachingMode::OFF},
        {L"USE_CACHING=\"1\" CACHING_MODE=\"CACHE_TEXTURE\"", 0.5f, GUICachingMode::CACHE_TEXTURE},
        {L"USE_CACHING=\"1\"", 0.5f, GUICachingMode::CACHE_DRAW_CALLS},
        {L"USE_CACHING=\"0\"", 0.5f, GUICachingMode::OFF},
    };
    for (const Case& c : cases)
    {
        GUISystem system;
        system.Load(Parse(std::wstring(L"<GUI><GUISYSTEMPROPERTY ") + c.attributes +
                          L" LAZY_UPDATES=\"ONLY_IF_NEEDED\"/></GUI>"));
        EXPECT_FLOAT_EQ(system.GetClickTime(), c.clickTime) << c.attributes;
        EXPECT_EQ(system.GetProperties().cachingMode, c.caching) << c.attributes;
        EXPECT_EQ(system.GetLazyUpdates(), GUILazyUpdateMode::ONLY_IF_NEEDED);
    }
}

// KID goes below MID and therefore is missing from the top-level list. The path of LOST breaks off
// at NOWHERE, so that window stays at the top level instead of being dropped.
TEST(GUISystemLoad, AddThisToPlacesWindowsAndTheirOrderFollowsTheLayer)
{
    GUISystem system;
    system.Load(
        Parse(L"<GUI><WINDOW NAME=\"TOP\"><WINDOW NAME=\"MID\"/></WINDOW>"
              L"<WINDOW NAME=\"KID\" ADD_THIS_TO=\"TOP|MID\"/>"
              L"<WINDOW NAME=\"LOST\" ADD_THIS_TO=\"TOP|NOWHERE\"/>"
              L"<WINDOW NAME=\"LOW\"><WINDOW_PARAMS><OPTION_GOALS><OPTION_GOAL NAME=\"O\" EBENE=\"-1\"/></OPTION_GOALS>"
              L"<ANIM_GOALS><ANIM_GOAL NAME=\"ON\" OPTIONS=\"O\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW></GUI>"));
    // LOW comes last in the document but gets EBENE -1 through its goal, so it moves to the front.
    // TOP and LOST share the default layer and must keep their document order.
    std::vector<std::wstring> names;
    for (const auto& window : system.GetTopLevelWindows())
        names.push_back(window->GetName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"LOW", L"TOP", L"LOST"})) << "sorted by EBENE, stably";
    std::shared_ptr<GUIWindow> kid;
    ASSERT_NE(system.GetWindow(kid, L"TOP|MID|KID"), nullptr);
    EXPECT_EQ(kid->GetParent()->GetName(), L"MID");
}

TEST(GUISystemLoad, IncludedFilesMissingDamagedAndCircular)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    // Without the mount neither the documents loaded by name below nor the GUI_FILE entries in
    // them would be found.
    TestSupport::MountList::MountFolder(folder.Path().wstring(), 0, true);
    // The shortest circle: the file includes itself, and its window must still be made exactly
    // once.
    folder.Write("self.gui", "<GUI><GUI_FILE FILE_NAME=\"self.gui\"/><WINDOW NAME=\"SELF\"/></GUI>");
    folder.Write("a.gui", "<GUI><GUI_FILE FILE_NAME=\"b.gui\"/><WINDOW NAME=\"WA\"/></GUI>");
    folder.Write("b.gui", "<GUI><GUI_FILE FILE_NAME=\"a.gui\"/><WINDOW NAME=\"WB\"/>"
                          "<TEMPORARY_PREFAB><WINDOW NAME=\"BTMP\"/></TEMPORARY_PREFAB>"
                          "<PREFAB><OPTION_GOALS><OPTION_GOAL NAME=\"FROM_B\"/></OPTION_GOALS></PREFAB></GUI>");
    // The reader mends what it can; a file without any element is refused.
    folder.Write("broken.gui", "BROKEN, no element <!-- <GUI><WINDOW NAME=\"BROKEN\"/></GUI> -->");
    // The two bad includes stand before the good one, so a load that gave up at the first failure
    // would lose WA, WB and MAIN.
    folder.Write("main.gui", "<GUI><GUI_FILE FILE_NAME=\"missing.gui\"/><GUI_FILE FILE_NAME=\"broken.gui\"/>"
                             "<GUI_FILE FILE_NAME=\"a.gui\"/><WINDOW NAME=\"MAIN\"/></GUI>");

    GUISystem system;
    XML::Node self;
    ASSERT_TRUE(self.Load(std::wstring(L"self.gui")));
    system.Load(self);
    EXPECT_EQ(CountNamed(system, L"SELF"), 1u);

    XML::Node main;
    ASSERT_TRUE(main.Load(std::wstring(L"main.gui")));
    system.Load(main);
    EXPECT_EQ(CountNamed(system, L"MAIN"), 1u) << "missing and damaged includes leave the rest";
    EXPECT_EQ(CountNamed(system, L"BROKEN"), 0u);
    EXPECT_EQ(CountNamed(system, L"WA"), 1u) << "a and b include each other: each is read once";
    EXPECT_EQ(CountNamed(system, L"WB"), 1u);
    std::shared_ptr<GUIWindow> prefab;
    EXPECT_EQ(system.GetPrefab(prefab, L"BTMP"), nullptr) << "gone once the including file reached its prefabs";
    // The persistent goal comes from the same file as BTMP but outlives the step that drops the
    // temporary sets.
    EXPECT_NE(system.GetOptionGoal(L"FROM_B"), nullptr);
}

// Texture files need the renderer's texture managers.
class GUISystemLoadTextures : public GUITest::GUIDrawFixture
{
};

TEST_F(GUISystemLoadTextures, AFileWhoseTexturesTheManagerHoldsIsNotLoadedAgain)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Path().wstring(), 0, true);
    folder.Write("marks.png", TestSupport::EncodeGrey(8, 8));
    folder.Write("other.png", TestSupport::EncodeGrey(4, 4));
    // Both definition files use the same texture and part names and differ in the image alone.
    // That makes other.tex a different file with clashing names.
    const auto definitions = [](const char* image) {
        return std::string("<TEXTURES><TEXTUR2D NAME=\"LOAD_TEST_MARKS\" FILE_NAME=\"") + image +
               "\"><TEX_PART NAME=\"LOAD_TEST_MARK\" L=\"0\" T=\"0\" R=\"4\" B=\"4\"/></TEXTUR2D></TEXTURES>";
    };
    folder.Write("marks.tex", definitions("marks.png"));
    folder.Write("other.tex", definitions("other.png"));
    // The way the level screen and two minigames, each with a GUI system of its own, include the
    // goal rows with their marks into the one texture manager.
    folder.Write("rows.gui", "<GUI><TEXTURE_FILE FILE_NAME=\"marks.tex\"/></GUI>");
    folder.Write("first.gui", "<GUI><GUI_FILE FILE_NAME=\"rows.gui\"/><WINDOW NAME=\"FIRST\"/></GUI>");
    // Asks for marks.tex twice in one document, once through rows.gui and once directly.
    folder.Write("second.gui", "<GUI><GUI_FILE FILE_NAME=\"rows.gui\"/><TEXTURE_FILE FILE_NAME=\"marks.tex\"/>"
                               "<WINDOW NAME=\"SECOND\"/></GUI>");
    folder.Write("clash.gui", "<GUI><TEXTURE_FILE FILE_NAME=\"other.tex\"/></GUI>");
    // A failed ASSERT_TRUE leaves just this lambda, not the test; the checks after the calls then
    // show what was not loaded.
    const auto load = [](GUISystem& system, const wchar_t* name) {
        XML::Node document;
        ASSERT_TRUE(document.Load(std::wstring(name)));
        system.Load(document);
    };

    const TestSupport::LogLines log;
    GUISystem other;
    // These three loads ask for marks.tex five times: once in first.gui and twice in each load of
    // second.gui. The first request fills the shared manager, and the other four must pass without
    // a clash line.
    load(*gui, L"first.gui");
    load(*gui, L"second.gui");
    load(other, L"second.gui");
    EXPECT_EQ(CountNamed(other, L"SECOND"), 1u);
    // The whole test rests on both systems using one manager, so it stops here if they do not.
    ASSERT_EQ(other.GetTextureManager(), gui->GetTextureManager());
    EXPECT_FALSE(gui->GetTextureManager()->GetTexture2D(L"LOAD_TEST_MARK").expired());
    EXPECT_EQ(log.Count("already used"), 0u) << log.text;

    // Textures of the same names from another image are still a clash worth a line.
    load(other, L"clash.gui");
    EXPECT_EQ(log.Count("'LOAD_TEST_MARKS' Name already used"), 1u) << log.text;

    // A manager of the system's own has not seen the file: it gets its textures too.
    gui->Load(Parse(L"<GUI><GUISYSTEMPROPERTY CREATE_NEW_TEXTURE_MANAGER=\"1\"/></GUI>"));
    // The new manager starts without the textures. If the record of loaded files were kept per
    // file name alone, the next load would skip marks.tex and leave this manager empty.
    ASSERT_NE(other.GetTextureManager(), gui->GetTextureManager());
    load(*gui, L"first.gui");
    EXPECT_FALSE(gui->GetTextureManager()->GetTexture2D(L"LOAD_TEST_MARK").expired());
}

// A headless program (a tool, a benchmark) loads screens without a renderer: the textures are left
// out with a line each, and no fatal error is made (each wrote its message at every load).
TEST(GUISystemLoad, WithoutARendererTexturesAreLeftOutWithoutAnError)
{
    // A renderer left behind by another test would make the counts below meaningless, so the test
    // ends at once if there is one.
    ASSERT_FALSE(MyEngine::GetInstance()->GetDisplay()->HasRenderer());
    TestSupport::TempFolder folder;
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Path().wstring(), 0, true);
    // No marks.png is written to the folder: the lines counted below are about the missing
    // renderer, not about a missing image.
    folder.Write("marks.tex", "<TEXTURES><TEXTUR2D NAME=\"HEADLESS_MARKS\" FILE_NAME=\"marks.png\"/></TEXTURES>");
    folder.Write("marks.anim", "<ANIMATIONS><TEXTURES><TEXTUR2D NAME=\"HEADLESS_SHEET\" FILE_NAME=\"marks.png\"/>"
                               "</TEXTURES><ANIMATION_2D NAME=\"HEADLESS_BLINK\"><FRAMES TEXTUR=\"HEADLESS_SHEET\">"
                               "<FRAME_PARAMS ANZ_FRAMES=\"4\" SPALTEN=\"1\"/></FRAMES></ANIMATION_2D></ANIMATIONS>");
    folder.Write("screen.gui", "<GUI><GUISYSTEMPROPERTY CREATE_NEW_TEXTURE_MANAGER=\"1\"/>"
                               "<TEXTURE_FILE FILE_NAME=\"marks.tex\"/><ANIMATION_FILE FILE_NAME=\"marks.anim\"/>"
                               "<WINDOW NAME=\"HEADLESS\"/></GUI>");
    XML::Node document;
    ASSERT_TRUE(document.Load(std::wstring(L"screen.gui")));

    const TestSupport::LogLines log;
    GUISystem system;
    system.Load(document);
    EXPECT_EQ(CountNamed(system, L"HEADLESS"), 1u);
    // No manager was made, so the system must not claim one as its own creation.
    EXPECT_FALSE(system.GetProperties().textureManagerCreated);
    // The screen wants textures in three ways: by asking for a manager, by a texture file and by
    // an animation file. Three different lines are expected, one time each.
    EXPECT_EQ(log.Count("no renderer to create a texture manager"), 1u) << log.text;
    EXPECT_EQ(log.Count("no texture manager for"), 1u) << log.text;
    EXPECT_EQ(log.Count("no renderer for the textures"), 1u) << log.text;
    EXPECT_EQ(log.Count("No Renderer assigned"), 0u) << log.text;
}

TEST(GUISystemLoad, OwnManagersAreHandedBackOnlyWhenMadeHere)
{
    AnimationManager* const engineAnimations = MyEngine::GetInstance()->GetAnimationManager();
    // Weak pointers watch the managers without keeping them alive, so expiry shows that the last
    // owner has let go.
    std::weak_ptr<AnimationManager> made;
    {
        GUISystem system;
        system.Load(Parse(L"<GUI><GUISYSTEMPROPERTY CREATE_NEW_ANIMATIONS_MANAGER=\"1\"/></GUI>"));
        EXPECT_NE(system.GetAnimationManager(), engineAnimations);
        EXPECT_TRUE(system.GetProperties().animationManagerCreated);
        made = system.GetProperties().animationManager;
        ASSERT_FALSE(made.expired());
        // A second one is used from then on; both go back at the end.
        std::weak_ptr<AnimationManager> first = made;
        system.Load(Parse(L"<GUI><GUISYSTEMPROPERTY CREATE_NEW_ANIMATIONS_MANAGER=\"1\"/></GUI>"));
        made = system.GetProperties().animationManager;
        EXPECT_NE(first.lock(), made.lock());
        // The replaced manager is not given up at once: it lives until the system itself ends.
        EXPECT_FALSE(first.expired());
    }
    EXPECT_TRUE(made.expired()) << "handed back to the engine";

    const auto mine = std::make_shared<AnimationManager>();
    {
        GUISystem system;
        system.SetAnimationManager(mine);
        EXPECT_EQ(system.GetAnimationManager(), mine.get());
    }
    // A count of 1 means that the ended system released its reference and left none behind
    // elsewhere.
    EXPECT_EQ(mine.use_count(), 1) << "a manager set from outside is the owner's";
    GUISystem system;
    EXPECT_EQ(system.GetAnimationManager(), engineAnimations);
}

TEST(GUISystemLoad, DisplayModeChangeInvalidatesEveryWindow)
{
    GUISystem system;
    system.Load(Parse(L"<GUI><WINDOW NAME=\"A\"><WINDOW NAME=\"B\"/></WINDOW></GUI>"));
    // The second, empty load keeps the windows. It is here because a system that connected to the
    // display at every load would now be connected twice.
    system.Load(Parse(L"<GUI/>"));
    std::shared_ptr<GUIWindow> b;
    system.GetWindow(b, L"B");
    ASSERT_NE(b, nullptr);
    // Reading the quad cleans it. A window that is still dirty sends no new Changed signal, and
    // the counter would stay at 0.
    b->GetQuad();
    ChangeCounter counter;
    b->Changed.connect(&counter, &ChangeCounter::onChanged);
    // Cleared beforehand, so that a redraw request seen at the end must come from the mode change.
    system.SetRedraw(false);
    MyEngine::GetInstance()->GetDisplay()->modeChangedSignal.emit(DisplayModeFullscreen());
    EXPECT_EQ(counter.count, 1) << "connected once";
    EXPECT_TRUE(system.GetRedraw());
}
