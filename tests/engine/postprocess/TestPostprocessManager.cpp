/*
 * Tests the post-process manager end to end: XML definitions go into it, a test drives it, and the
 * outcome is read either as recorded profiler events or as pixels read back from the Direct3D 9
 * device. Post-processes are run in three ways: the active list through Process, names given
 * directly to ProcessNamed, and hooks set off by the draw steps a window emits. The fixtures build
 * on one another, so the renderer comes up first, then the GUI system, and a test loads its
 * manager last; teardown goes the other way. The pattern tests compare whole frames, taking
 * post-processes run one by one as the reference for the same ones run as a chain.
 */
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/postprocess/PostProcessGuiHooks.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "plugins/d3d9/D3DPostProcessRenderer.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "PostProcessFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using Engine::GUIDrawStep;
using Engine::GUIWindow;
using Engine::PostprocessManager;

namespace
{
    // Windows by exact path.
    class TestGUISystem : public Engine::GUISystem
    {
    public:
        // The result goes into out, and the same reference is returned. A path that was not added
        // gives null instead of failing, which is how a definition can name a window that does not
        // exist.
        std::shared_ptr<GUIWindow>& GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& path) override
        {
            // find is used rather than operator[], which would insert an empty entry for every
            // unknown path.
            const auto found = windows.find(path);
            out = found == windows.end() ? nullptr : found->second;
            return out;
        }

        // Adding a path a second time replaces the earlier window in the map. The tests add their
        // windows before they load the definitions that name them.
        std::shared_ptr<GUIWindow> Add(const std::wstring& path)
        {
            // The windows cover the display, so what they place on their quad stays where it is.
            auto window = std::make_shared<GUIWindow>(this);
            // The shape is relative, so 0 to 1 spans the full width and height whatever the size
            // of the display.
            window->GetCurrentState().shape.SetRelativ(
                Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f)));
            // The shape was written straight into the state, so the window is told of the change
            // first and its draw state is brought up to date after that.
            window->InvalidateFromState();
            window->UpdateDrawState();
            // The map keeps one owner and the caller gets another, so a window stays alive until
            // the GUI system goes even if a test drops its pointer.
            return windows[path] = window;
        }

        std::map<std::wstring, std::shared_ptr<GUIWindow>> windows;
    };

    // Adds a GUI system and a manager to the renderer fixture. The manager is null until a test
    // calls Load, so ActiveNames must not be called before that.
    class PostprocessManagerTest : public PostProcessFixture
    {
    protected:
        void SetUp() override
        {
            // The base fixture has to run first: the sprite handed to the GUI system below comes
            // from its renderer.
            PostProcessFixture::SetUp();
            gui = std::make_shared<TestGUISystem>();
            gui->SetSprite(renderer->GetSprite());
        }

        void TearDown() override
        {
            // The manager goes before the GUI system it was given, and both go before the base
            // fixture takes down the renderer they work with.
            manager.reset();
            gui.reset();
            PostProcessFixture::TearDown();
        }

        // Each call starts over with a new manager, so definitions and hooks from an earlier Load
        // are gone and references to the earlier manager are dangling. With withGui false the
        // manager gets an empty weak pointer, as if there were no GUI system.
        PostprocessManager& Load(const std::wstring& text, bool withGui = true)
        {
            // The new manager is constructed before the assignment destroys the old one, but the
            // old one is gone by the time the definitions are loaded below.
            manager = std::make_unique<PostprocessManager>(withGui ? std::weak_ptr<Engine::GUISystem>(gui)
                                                                   : std::weak_ptr<Engine::GUISystem>());
            manager->Load(Parse(text));
            return *manager;
        }

        // Keeps the order of the active list, so tests can check the sorting as well as the
        // content.
        std::vector<std::wstring> ActiveNames() const
        {
            std::vector<std::wstring> names;
            for (const auto& postProcess : manager->GetActive())
                names.push_back(postProcess->GetName());
            return names;
        }

        // The post-processes whose events began, in order.
        std::vector<std::wstring> Ran() const
        {
            std::vector<std::wstring> names;
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. The prefix has 13 characters, so "+POSTPROCESS B" yields "B". Events with
            // another prefix are skipped.
            for (const std::wstring& event : profiler.events)
                if (event.rfind(L"+POSTPROCESS ", 0) == 0)
                    names.push_back(event.substr(13));
            return names;
        }

        uint32_t PresentedPixel(int x, int y) const
        {
            // Every call presents again, so a test that checks two pixels in a row relies on the
            // second Present showing the same frame.
            renderer->Present();
            return Platform::ReadBackBuffer(Device()).PixelARGB(x, y);
        }

        std::shared_ptr<TestGUISystem> gui;
        std::unique_ptr<PostprocessManager> manager;
    };

    bool Near(uint32_t a, uint32_t b)
    {
        // Compares the four 8-bit channels one by one, alpha included, and lets each be off by two
        // levels: 0xFF808080 is near 0xFF828080 but not 0xFF838080. The casts to int keep the
        // difference from wrapping around when b is the larger.
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    }
}

TEST_F(PostprocessManagerTest, ActiveListKeepsPriorityOrderAsItGrowsAndRunsIt)
{
    // The active list names A twice and also a post-process that is not defined; neither may leave
    // an extra entry.
    Load(LR"x(<PP>
        <POSTPROCESS NAME="A" PRIORITY="5"/>
        <POSTPROCESS NAME="B" PRIORITY="1"/>
        <POSTPROCESS NAME="C" PRIORITY="3"/>
        <POSTPROCESS NAME="B" PRIORITY="-9"/>
        <POSTPROCESS NAME="LOW" MAX_QUALITY="10"/>
        <ACTIVE>"|A|""|B|""|A|""|MISSING|"</ACTIVE>
        </PP>)x");
    // The list as loaded keeps the order of its text: A with priority 5 stands before B with
    // priority 1. Sorting shows only once Activate is called.
    EXPECT_EQ(ActiveNames(), (std::vector<std::wstring>{L"A", L"B"}));
    // The second B is refused; the first stays.
    EXPECT_EQ(manager->Get(L"B")->priority, 1);
    manager->Activate(L"C");
    manager->Activate(L"LOW");
    // Now by priority: B with 1, C with 3, A with 5. LOW gives no priority and comes out behind A.
    EXPECT_EQ(ActiveNames(), (std::vector<std::wstring>{L"B", L"C", L"A", L"LOW"}));

    RecordEvents();
    manager->Process(Engine::PostProcessParams{});
    // LOW's range ends below the quality every caller asks for.
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"B", L"C", L"A"}));
}

TEST_F(PostprocessManagerTest, SharedDefinitionsServePrefabsAndRuns)
{
    // COPY and W define nothing themselves and take everything from their prefab. HALF stands
    // before COPY in the text, and the shared input V is found from inside a post-process.
    Load(LR"x(<PP>
        <OUTPUTS><OUTPUT NAME="HALF"><RENDER_TARGET_INFO SIZE_REL="0.5"/></OUTPUT><OUTPUT NAME="COPY" PREFAB="HALF"/></OUTPUTS>
        <INPUTS><INPUT NAME="V" RESOURCE_NAME="v" FLOAT="3"/></INPUTS>
        <POSTPROCESS NAME="P"><INPUTS><INPUT NAME="W" PREFAB="V"/></INPUTS></POSTPROCESS>
        </PP>)x");
    ASSERT_NE(manager->GetOutput(L"COPY"), nullptr);
    // The single number in SIZE_REL counts for both width and height.
    EXPECT_EQ(manager->GetOutput(L"COPY")->relativeSize, cml::vector2f(0.5f, 0.5f));
    // An unknown name is answered with null, so callers have to check before they use the result.
    EXPECT_EQ(manager->GetInput(L"NONE"), nullptr);
    const auto inherited = manager->Get(L"P")->inputs.at(L"W");
    EXPECT_EQ(inherited->resourceName, L"v");
    EXPECT_EQ(inherited->floatValue, 3.0f);
}

TEST_F(PostprocessManagerTest, OnGuiHooksRunAtTheirStep)
{
    const auto window = gui->Add(L"MENU");
    // Four hooks: one without a step, one at PRE_TEXTS, one with a step text that does not exist,
    // and one on a window that was not added. The first also lists a post-process that is not
    // defined.
    Load(LR"x(<PP>
        <POSTPROCESS NAME="DEFAULT"/><POSTPROCESS NAME="TEXTS"/><POSTPROCESS NAME="UNKNOWN"/>
        <PROCESS_ON_GUI GUI="MENU"><POST_PROCESSES>"|DEFAULT|""|NONE|"</POST_PROCESSES></PROCESS_ON_GUI>
        <PROCESS_ON_GUI GUI="MENU" ON_DRAW_STEP="PRE_TEXTS"><POST_PROCESSES>"|TEXTS|"</POST_PROCESSES></PROCESS_ON_GUI>
        <PROCESS_ON_GUI GUI="MENU" ON_DRAW_STEP="NO_SUCH_STEP"><POST_PROCESSES>"|UNKNOWN|"</POST_PROCESSES></PROCESS_ON_GUI>
        <PROCESS_ON_GUI GUI="ELSEWHERE"><POST_PROCESSES>"|DEFAULT|"</POST_PROCESSES></PROCESS_ON_GUI>
        </PP>)x");
    // The hook for the missing window counts too: a hook is made whether or not its window can be
    // found.
    ASSERT_EQ(manager->GetOnGuiHooks().size(), 4u);
    RecordEvents();
    // The steps are emitted in a fixed order, so the order of the recorded runs tells which step
    // set off which hook. UNKNOWN comes first, at WINDOW, then TEXTS at PRE_TEXTS; DEFAULT follows
    // at one of the two steps after that.
    for (const GUIDrawStep::Enumeration step : {GUIDrawStep::PRE_WINDOW, GUIDrawStep::WINDOW, GUIDrawStep::PRE_TEXTS,
                                                GUIDrawStep::POST_WINDOW, GUIDrawStep::ALL_WINDOW})
        EXPECT_FALSE(window->EmitDrawStep(step));
    // An unknown step text reads as WINDOW.
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"UNKNOWN", L"TEXTS", L"DEFAULT"}));
}

TEST_F(PostprocessManagerTest, WithoutAGuiSystemHooksAreMadeButNeverConnected)
{
    // The window does exist in the GUI system, so hooks that stay silent below do so because the
    // manager was given no GUI system, not because the path is wrong.
    const auto window = gui->Add(L"MENU");
    Load(LR"x(<PP><POSTPROCESS NAME="X"/>
        <PROCESS_ON_GUI GUI="MENU"><POST_PROCESSES>"|X|"</POST_PROCESSES></PROCESS_ON_GUI>
        <PROCESS_BETWEEN_GUI GUI_START="MENU" GUI_END="MENU" DISPLAY_FORMAT="NO_SUCH_FORMAT"><POST_PROCESSES>"|X|"</POST_PROCESSES></PROCESS_BETWEEN_GUI>
        </PP>)x",
         false);
    ASSERT_EQ(manager->GetOnGuiHooks().size(), 1u);
    ASSERT_EQ(manager->GetBetweenGuiHooks().size(), 1u);
    const auto between = manager->GetBetweenGuiHooks().front();
    // A format text that is not known falls back to ARGB32_D instead of making the hook fail.
    EXPECT_EQ(between->displayFormat, Engine::DisplayFormat::ARGB32_D);
    EXPECT_TRUE(between->startWindow.expired());
    RecordEvents();
    window->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    window->EmitDrawStep(GUIDrawStep::POST_WINDOW);
    EXPECT_TRUE(Ran().empty());
    // The capture object exists from loading on, but its targets are made only when the start step
    // arrives, which cannot happen here.
    EXPECT_FALSE(between->renderToTexture.lock()->IsCreated());
}

TEST_F(PostprocessManagerTest, BetweenGuiHookPostProcessesWhatOneWindowDraws)
{
    const auto window = gui->Add(L"MENU");
    // The post-process reads its scene as ORG_BACKBUFFER. During the hook that stands for the
    // capture, so the grade works on what the window drew and not on the display.
    Load(LR"x(<PP>
        <POSTPROCESS NAME="GRADE" COPY_TO_ORG_BACKBUFFER="1">
          <OUTPUTS><OUTPUT NAME="OUT"><RENDER_TARGET_INFO SIZE_REL="1"/></OUTPUT></OUTPUTS>
          <INPUTS>
            <INPUT NAME="SCENE" RESOURCE_NAME="g_Texture0" TYPE="ORG_BACKBUFFER"/>
            <INPUT NAME="SAT" RESOURCE_NAME="g_Saturation" FLOAT="1"/>
            <INPUT NAME="TINT" RESOURCE_NAME="g_Tint" VEC4="0.5 1 0.5 1"/>
            <INPUT NAME="LIFT" RESOURCE_NAME="g_Lift" VEC4="0 0 0 0"/>
          </INPUTS>
          <PASSES><PASS SHADER="COLOR_GRADE"><INPUTS>"|SCENE|""|SAT|""|TINT|""|LIFT|"</INPUTS><OUTPUTS>"|OUT|""|0|"</OUTPUTS></PASS></PASSES>
        </POSTPROCESS>
        <PROCESS_BETWEEN_GUI GUI_START="MENU" GUI_END="MENU" SET_PASS_NAME="CAPTURE">
          <POST_PROCESSES>"|GRADE|"</POST_PROCESSES>
          <CLEAR COLOR="FF000000"/>
        </PROCESS_BETWEEN_GUI>
        </PP>)x");
    const auto hook = manager->GetBetweenGuiHooks().front();
    auto* const pp = renderer->GetPostProcessRenderer();
    Engine::RTClearParams blue;
    // The display is cleared to blue, so a capture that missed part of it, or drawing that went to
    // the display by mistake, would show in the pixels checked later.
    blue.color = Engine::ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f);
    renderer->GetOriginalRenderTarget();
    renderer->Clear(blue);

    // What the window draws between its steps lands in the capture, not on the display.
    window->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    // The hook hands out only a weak pointer; holding the locked one lets the test look at the
    // capture after the end step too.
    const auto capture = hook->renderToTexture.lock();
    ASSERT_TRUE(capture && capture->IsBegun());
    EXPECT_EQ(renderer->GetSprite()->GetPassName(), L"CAPTURE");
    // Plays the part of the window's own drawing: one flat colour over the whole target that is
    // set at this moment.
    pp->SetEffect(L"FILL");
    pp->SetVector4(L"g_Colour", cml::vector4f(0.8f, 0.4f, 1.0f, 1.0f));
    pp->Draw(Engine::UnitQuad(), Engine::UnitQuad(), Engine::ZeroQuad());
    window->EmitDrawStep(GUIDrawStep::POST_WINDOW);
    EXPECT_FALSE(capture->IsBegun());
    EXPECT_TRUE(renderer->GetSprite()->GetPassName().empty());
    // The finished capture reaches the display through the sprite, so what the sprite has gathered
    // must be drawn before the frame is presented.
    renderer->GetSprite()->Flush();

    // Graded in the capture, then drawn over the whole display.
    const uint32_t graded = 0xFF000000u | 0x66u << 16 | 0x66u << 8 | 0x80u;
    // The fill of 0.8, 0.4, 1.0 times the tint of 0.5, 1, 0.5 gives 0.4, 0.4, 0.5, which is 0x66,
    // 0x66, 0x80. Saturation 1 and lift 0 change nothing. Two opposite corners show that the
    // result covers the display.
    EXPECT_PRED2(Near, PresentedPixel(0, 0), graded);
    EXPECT_PRED2(Near, PresentedPixel(kWidth - 1, kHeight - 1), graded);

    // A mode change lets the capture targets go; the next start step makes them again.
    display->modeChangedSignal.emit(display->GetCurrentMode());
    // The signal carries the mode that is already set, so the signal alone makes the targets go,
    // not a change of size.
    EXPECT_FALSE(capture->IsCreated());
    window->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    EXPECT_TRUE(capture->IsCreated());
    // Closes the capture again, so that the test does not end with one still begun.
    window->EmitDrawStep(GUIDrawStep::POST_WINDOW);
}

TEST_F(PostprocessManagerTest, ShippedBlurAndVignetteOnATestPattern)
{
    Engine::XML::Node definitions;
    ASSERT_TRUE(definitions.Load(std::wstring(L"postprocess.pp")));
    // Load takes text, so an empty document serves to create the manager, and the definitions from
    // the file are loaded into it next.
    Load(L"<PP/>");
    manager->Load(definitions);
    EXPECT_EQ(ActiveNames(), (std::vector<std::wstring>{L"GRADE_AND_VIGNETTE"}));
    ASSERT_EQ(manager->GetBetweenGuiHooks().size(), 1u);

    // White on the left half of the frame, black on the right.
    auto* const pp = renderer->GetPostProcessRenderer();
    // Clears first because the fill covers only the left half; the right half would otherwise keep
    // its earlier content.
    const auto paint = [&] {
        Engine::RTClearParams black;
        black.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->Clear(black);
        pp->SetEffect(L"FILL");
        pp->SetVector4(L"g_Colour", cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        pp->SetScreenSize(cml::vector2i(kWidth, kHeight));
        pp->Draw(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.5f, 1.0f)), Engine::UnitQuad(),
                 Engine::ZeroQuad());
    };
    // The context carries the original colour and depth targets, and both named runs below share
    // it.
    Engine::PostProcessContext context =
        manager->MakeContext({}, renderer->GetOriginalRenderTarget(), renderer->GetOriginalDepthStencil());
    paint();
    // Run by name: BLUR is not in the active list checked above, and ProcessNamed does not need it
    // to be.
    manager->ProcessNamed({L"BLUR"}, context);

    // Half size; the five taps, each between two texels of the frame, soften the edge at 40.
    const auto half = std::static_pointer_cast<D3D9::D3DTexture2D>(manager->GetOutput(L"HALF_B")->GetTexture());
    ASSERT_NE(half, nullptr);
    const Platform::TexelImage blurred = Platform::ReadTexture(half->GetD3DTexture(), 0);
    ASSERT_EQ(blurred.width, kWidth / 2);
    ASSERT_EQ(blurred.height, kHeight / 2);
    // Reads the first of the four bytes of a texel. The picture is only black, white and grey, so
    // one channel stands for all three colours.
    const auto red = [&](int x, int y) { return blurred.rgba[static_cast<size_t>((x + y * blurred.width) * 4)]; };
    // Columns 39 and 40 lie on either side of the edge and mirror each other: 0.8125 and 0.1875
    // add up to 1. Columns 38 and 41 are already plain white and black, which bounds how far the
    // blur reaches.
    for (const auto& [x, expected] : std::vector<std::pair<int, float>>{
             {0, 1.0f}, {37, 1.0f}, {38, 1.0f}, {39, 0.8125f}, {40, 0.1875f}, {41, 0.0f}, {79, 0.0f}})
    {
        SCOPED_TRACE(x);
        // The first and last rows must agree: the pattern does not change downwards, so the
        // vertical part of the blur may bring in nothing from beyond the frame.
        EXPECT_NEAR(red(x, 0), expected, 2.0f / 255.0f);
        EXPECT_NEAR(red(x, 59), expected, 2.0f / 255.0f);
    }
    // Stretched back over the frame.
    EXPECT_PRED2(Near, PresentedPixel(10, 60), 0xFFFFFFFFu);
    EXPECT_PRED2(Near, PresentedPixel(150, 60), 0xFF000000u);

    // The vignette leaves the middle and darkens the corners to 1 - 0.35 * smoothstep(0.6, 1, d).
    Engine::RTClearParams white;
    white.color = Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    renderer->Clear(white);
    manager->ProcessNamed({L"VIGNETTE"}, context);
    EXPECT_PRED2(Near, PresentedPixel(kWidth / 2, kHeight / 2), 0xFFFFFFFFu);
    // At a corner d is almost 1, so the smoothstep is almost 1 and the shade is 0.65: 255 * 0.65 =
    // 165.75, which is 0xA6. In the middle d is near 0, below 0.6, and white stays white.
    EXPECT_PRED2(Near, PresentedPixel(0, 0), 0xFFA6A6A6u);
    EXPECT_PRED2(Near, PresentedPixel(kWidth - 1, kHeight - 1), 0xFFA6A6A6u);
}

namespace
{
    // The frame of a frame-sized pattern: colours changing across, down and diagonally, so that
    // every step of a post-process shows in it.
    class PatternedFrameTest : public PostprocessManagerTest
    {
    protected:
        void SetUp() override
        {
            // The pattern texture is made with the renderer, so the fixture below has to be up
            // before it.
            PostprocessManagerTest::SetUp();
            Engine::Texture2DInfo info;
            info.width = kWidth;
            info.height = kHeight;
            info.requestedFormat = Engine::DisplayFormat::ARGB8_U;
            pattern = std::make_shared<D3D9::D3DTexture2D>(renderer.get());
            // A failed assertion only leaves this function, which has to return void for that. The
            // test body is then skipped by the framework.
            ASSERT_TRUE(pattern->CreateFromUserEingabe(info).ok);
            std::vector<uint8_t> texels(static_cast<size_t>(kWidth) * kHeight * 4);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    uint8_t* texel = &texels[static_cast<size_t>((x + y * kWidth) * 4)];
                    // Runs from 0 in the first column to exactly 255 in the last; the next line
                    // does the same from the top row to the bottom one.
                    texel[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
                    texel[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
                    // The remainder wraps, so neighbouring pixels differ clearly: at (10, 5) it is
                    // 70 + 65 = 135, and at (40, 0) it is 280 - 256 = 24. A shift by one pixel
                    // cannot hide in a smooth ramp.
                    texel[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
                    // Alpha varies too but stays between 128 and 255: at (100, 50) it is 128 + 150
                    // % 128 = 150. A step that overwrites alpha is thereby noticed.
                    texel[3] = static_cast<uint8_t>(128 + (x + y) % 128);
                }
            ASSERT_TRUE(pattern->SetTexels(pattern->GetImageRect(), texels.data(), static_cast<size_t>(kWidth) * 4, 0));
        }

        void TearDown() override
        {
            // The texture must be released while the renderer it was made with still exists.
            pattern.reset();
            PostprocessManagerTest::TearDown();
        }

        // The pattern over the whole frame, as the scene the post-processes start from.
        void Paint()
        {
            Engine::IPostProcessRenderer* const pp = renderer->GetPostProcessRenderer();
            renderer->GetOriginalRenderTarget();
            pp->SetEffect(L"COPY");
            pp->SetTexture(L"g_Texture0", pattern, true);
            pp->SetScreenSize(cml::vector2i(kWidth, kHeight));
            pp->Draw(Engine::UnitQuad(), Engine::UnitQuad(), Engine::ZeroQuad());
            // Takes the pattern off the sampler again, so that later passes do not find it still
            // bound.
            pp->SetTexture(L"g_Texture0", nullptr, true);
            // Without a menu window the scene is complete here, and the tests that add none get
            // the plain pattern.
            if (!menu)
                return;
            // The menu draws the pattern's left part into its capture, whose blurred result goes
            // over the whole frame.
            menu->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
            // The effect and texture are set anew after the start step, since the draw now goes
            // into the capture and the texture was taken off above.
            pp->SetEffect(L"COPY");
            pp->SetTexture(L"g_Texture0", pattern, true);
            // Covers only the left six tenths of the capture, so this draw leaves the rest of it
            // as it was.
            pp->Draw(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.6f, 1.0f)), Engine::UnitQuad(),
                     Engine::ZeroQuad());
            pp->SetTexture(L"g_Texture0", nullptr, true);
            menu->EmitDrawStep(GUIDrawStep::POST_WINDOW);
            // Draws what the hook left with the sprite, so that it is part of the scene before any
            // post-process starts.
            renderer->GetSprite()->Flush();
        }

        // The frame presented, as the window shows it.
        Platform::Image Presented()
        {
            renderer->Present();
            return Platform::ReadBackBuffer(Device());
        }

        // The shipped definitions with the given active list.
        PostprocessManager& LoadShipped(const std::vector<std::wstring>& activeNames)
        {
            Engine::XML::Node definitions;
            // EXPECT and not ASSERT, because ASSERT can only be used in functions that return
            // void.
            EXPECT_TRUE(definitions.Load(std::wstring(L"postprocess.pp")));
            // Drops the shipped active list, so that exactly the names passed in are active. An
            // empty list gives a manager with all definitions and nothing running, which suits
            // runs by name.
            definitions.RemoveChildren(L"ACTIVE", false);
            Load(L"<PP/>");
            manager->Load(definitions);
            for (const std::wstring& name : activeNames)
                manager->Activate(name);
            return *manager;
        }

        // Each post-process on its own, copying its result over the frame: the frame as every
        // chain of post-processes gave it before they handed the frame on.
        Platform::Image OneByOne(const std::vector<std::wstring>& names)
        {
            Paint();
            // Paints first, then runs the names in the order given, whatever their priorities and
            // whether or not they are active.
            Engine::PostProcessContext context =
                manager->MakeContext({}, renderer->GetOriginalRenderTarget(), renderer->GetOriginalDepthStencil());
            manager->ProcessNamed(names, context);
            return Presented();
        }

        Platform::Image Chained()
        {
            // Repaints the scene for every frame, so calling this twice compares two frames with
            // the same start; only what the manager and its targets carry over can make them
            // differ.
            Paint();
            manager->Process({});
            return Presented();
        }

        static int Differing(const Platform::Image& a, const Platform::Image& b)
        {
            // Different sizes give -1, which fails a check for 0 as well as one for more than some
            // count.
            if (a.width != b.width || a.height != b.height)
                return -1;
            int differing = 0;
            // Steps by whole pixels of four bytes, so a pixel counts once however many of its
            // channels differ, and a difference in alpha alone counts too.
            for (size_t i = 0; i < a.rgba.size(); i += 4)
                differing += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
            return differing;
        }

        std::shared_ptr<D3D9::D3DTexture2D> pattern;
        // The window of the shipped between-GUI hook, once added.
        std::shared_ptr<GUIWindow> menu;
    };
}

TEST_F(PatternedFrameTest, TheGamesOnePassLookGivesTheFrameOfTheGradeAndTheVignetteOneAfterTheOther)
{
    // Only the merged look is active. The reference runs its two parts by name, which leaves the
    // active list alone, so one manager serves both.
    LoadShipped({L"GRADE_AND_VIGNETTE"});
    const Platform::Image steps = OneByOne({L"COLOR_GRADE", L"VIGNETTE"});
    const Platform::Image merged = Chained();
    EXPECT_EQ(Differing(steps, merged), 0);
    // Not the pattern itself: the look changed it.
    Paint();
    // Guards against an empty success: if neither way did anything, the frames would be equal as
    // well. More than half of the pixels have to change.
    EXPECT_GT(Differing(Presented(), merged), kWidth * kHeight / 2);
    // Frame after frame the same, though the look's target took the frame's place.
    EXPECT_EQ(Differing(Chained(), merged), 0);
}

TEST_F(PatternedFrameTest, TheGamesLookIsTheGradeAndVignetteOfEachPixelWorkedOutHere)
{
    // The shipped look over the pattern against its formula, pixel by pixel from the frame as it
    // was drawn: a pass that sampled between texels, scaled, shifted a row or put the vignette
    // elsewhere shows here. The formula in floating point rounds where the device may round the
    // other way: one level apart is allowed.
    LoadShipped({L"GRADE_AND_VIGNETTE"});
    Paint();
    // The scene is read before any post-process has run and is the input of the formula. Chained
    // paints the same scene again for the look.
    const Platform::Image scene = Presented();
    const Platform::Image look = Chained();
    ASSERT_EQ(look.width, scene.width);
    ASSERT_EQ(look.height, scene.height);
    // These repeat the settings of the look in the shipped definitions; if the look is tuned
    // there, they have to follow.
    const double saturation = 1.05, tint[3] = {1.02, 1.0, 0.97}, strength = 0.35, radius = 0.6;
    int largest = 0, differing = 0;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
        {
            const size_t at = static_cast<size_t>((x + y * scene.width) * 4);
            double c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = scene.rgba[at + static_cast<size_t>(i)] / 255.0;
            // The usual luma weights, which add up to 1, so a grey pixel keeps its level through
            // the saturation step.
            const double grey = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            // The half moves to the centre of the pixel, and u and v then run from just above -0.5
            // to just below 0.5 around the middle of the frame.
            const double u = (x + 0.5) / scene.width - 0.5, v = (y + 0.5) / scene.height - 0.5;
            // 0.70710678 is the distance from the middle to a corner in these units, so the
            // distance is 1 at the corner. At a distance of 0.8, t is 0.5 and the shade below is 1
            // - 0.35 * 0.5 = 0.825.
            const double t = std::clamp((std::sqrt(u * u + v * v) / 0.70710678 - radius) / (1.0 - radius), 0.0, 1.0);
            const double shade = 1.0 - strength * t * t * (3.0 - 2.0 * t);
            for (int i = 0; i < 3; ++i)
            {
                // The grade is clamped and rounded to a whole level before the shade is applied,
                // as it would be if it were stored in eight bits between two passes. A channel
                // that grades to 1.04 becomes 255, and with a shade of 0.825 that gives 210.
                const double graded =
                    std::nearbyint(std::clamp((grey + saturation * (c[i] - grey)) * tint[i], 0.0, 1.0) * 255.0);
                const int expected = static_cast<int>(std::lround(graded * shade));
                const int difference = std::abs(look.rgba[at + static_cast<size_t>(i)] - expected);
                largest = std::max(largest, difference);
                differing += difference != 0;
            }
            // The look may change colours only; alpha has to come through exactly, without the one
            // level of tolerance.
            EXPECT_EQ(look.rgba[at + 3], scene.rgba[at + 3]) << x << ", " << y;
        }
    EXPECT_LE(largest, 1);
    // Rounding apart, the same: a few pixels in a hundred at most.
    EXPECT_LT(differing, scene.width * scene.height * 3 / 50);
}

TEST_F(PatternedFrameTest, AChainHandsTheFrameOnAndShowsWhatCopyingAfterEachStepShowed)
{
    struct Case
    {
        const char* what;
        std::vector<std::wstring> names;
    } cases[] = {
        {"grade, then vignette", {L"COLOR_GRADE", L"VIGNETTE"}},
        // The blur writes the frame itself: the frame comes back before it and goes on after it.
        {"grade, blur, vignette", {L"COLOR_GRADE", L"BLUR", L"VIGNETTE"}},
        {"blur, then the look", {L"BLUR", L"GRADE_AND_VIGNETTE"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Nothing is active while the reference is made; the names are run directly. The second
        // load builds a new manager with the same names active.
        LoadShipped({});
        const Platform::Image reference = OneByOne(c.names);
        // The active list keeps the priorities: give them in their order.
        LoadShipped(c.names);
        std::vector<std::wstring> running;
        for (const auto& postProcess : manager->GetActive())
            running.push_back(postProcess->GetName());
        // Activation sorts by priority, so a case listed in another order would compare two
        // different sequences. Stopping here makes that plain instead of showing it as a
        // difference in pixels.
        ASSERT_EQ(running, c.names);
        EXPECT_EQ(Differing(reference, Chained()), 0);
        // A second frame catches state left over from the first, such as targets that changed
        // places while the frame was handed on.
        EXPECT_EQ(Differing(reference, Chained()), 0) << "the second frame";
    }
}

TEST_F(PatternedFrameTest, ABetweenGuiHookBeforeTheChainShowsWhatItShowedBeforeTheFrameWasHandedOn)
{
    // The hook blurs through the shared half-size targets, which a chain with the blur uses too;
    // the look's own target takes the frame's place frame after frame. The capture keeps what the
    // hook left in it, so the second frame differs from the first: frames are compared in turn.
    menu = gui->Add(L"MAIN_MENU");
    for (const std::vector<std::wstring>& names :
         {std::vector<std::wstring>{L"GRADE_AND_VIGNETTE"}, std::vector<std::wstring>{L"BLUR", L"GRADE_AND_VIGNETTE"},
          std::vector<std::wstring>{L"COLOR_GRADE", L"VIGNETTE"}})
    {
        SCOPED_TRACE(testing::PrintToString(names));
        LoadShipped({});
        ASSERT_EQ(manager->GetBetweenGuiHooks().size(), 1u);
        // Two reference frames in a row from one manager, since what the capture keeps makes the
        // second one different from the first.
        const Platform::Image first = OneByOne(names);
        const Platform::Image second = OneByOne(names);
        Paint();
        EXPECT_GT(Differing(second, Presented()), kWidth * kHeight / 2) << "the chain changed the frame";
        // A new manager comes with a new hook and a new capture, so the count of frames starts
        // over and the first chained frame meets the first reference frame.
        LoadShipped(names);
        EXPECT_EQ(Differing(first, Chained()), 0);
        EXPECT_EQ(Differing(second, Chained()), 0) << "the second frame";
    }
}

TEST_F(PostprocessManagerTest, TheCaptureTargetsAreExtraTargetsOfTheRunByName)
{
    const auto window = gui->Add(L"MENU");
    // Render targets are called "RT" unless named otherwise; the unused slots of the capture have
    // the same name but no surface.
    Load(LR"x(<PP>
        <POSTPROCESS NAME="PAINT">
          <OUTPUTS><OUTPUT NAME="CAPTURED" RENDER_TARGET_NAME="RT"/></OUTPUTS>
          <INPUTS><INPUT NAME="COLOUR" RESOURCE_NAME="g_Colour" VEC4="1 0.5 0 1"/></INPUTS>
          <PASSES><PASS SHADER="FILL"><INPUTS>"|COLOUR|"</INPUTS><OUTPUTS>"|CAPTURED|""|0|"</OUTPUTS>
            <DRAW_PARAMS><POSITION L="0" T="0" R="0.5" B="1"/></DRAW_PARAMS></PASS></PASSES>
        </POSTPROCESS>
        <PROCESS_BETWEEN_GUI GUI_START="MENU" GUI_END="MENU"><POST_PROCESSES>"|PAINT|"</POST_PROCESSES><CLEAR COLOR="FF0000FF"/></PROCESS_BETWEEN_GUI>
        </PP>)x");
    // The window draws nothing between the two steps, so the capture holds only its clear colour
    // when PAINT runs.
    window->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    window->EmitDrawStep(GUIDrawStep::POST_WINDOW);
    renderer->GetSprite()->Flush();
    // PAINT fills the left half of the target it finds by name with 1, 0.5, 0, which is 0xFF8000.
    // The right half keeps the blue of the clear, which shows that the capture itself was painted
    // and not a target of PAINT's own.
    EXPECT_PRED2(Near, PresentedPixel(10, 60), 0xFFFF8000u);
    EXPECT_PRED2(Near, PresentedPixel(150, 60), 0xFF0000FFu);
}

TEST_F(PostprocessManagerTest, WindowsTakeTheColourOfTheDrawersPass)
{
    const auto window = gui->Add(L"MENU");
    // The hook lists no post-processes; it is there only to give the sprite the pass name GLOW
    // between the two steps.
    Load(LR"x(<PP><PROCESS_BETWEEN_GUI GUI_START="MENU" GUI_END="MENU" SET_PASS_NAME="GLOW"/></PP>)x");
    Engine::ISprite& sprite = *renderer->GetSprite();
    const Engine::ColorRGBA before = sprite.GetEffectiveSpriteParam().extraColor;
    const Engine::ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    // A reference into the live state, so the changes here and further down take effect at the
    // window's next Begin or End.
    Engine::GUIOptions& options = window->GetCurrentState().options;
    options.SetSetExtraPassColor(true);
    options.SetResetExtraPassColor(true);
    options.SetExtraPassColor(Engine::GUIOptions::PassColors{{L"GLOW", red}});

    // Outside the capture the pass has no name the window knows.
    window->BeginExtraPassColor(sprite);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().extraColor, before);
    window->EndExtraPassColor(sprite);

    window->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    // The sprite now carries the pass name GLOW, which is a key in the window's colours, so the
    // red is put in place; End then brings back the colour from before.
    window->BeginExtraPassColor(sprite);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().extraColor, red);
    window->EndExtraPassColor(sprite);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().extraColor, before);

    // Without the reset the colour stays for what follows.
    options.SetResetExtraPassColor(false);
    window->BeginExtraPassColor(sprite);
    window->EndExtraPassColor(sprite);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().extraColor, red);
    window->EmitDrawStep(GUIDrawStep::POST_WINDOW);
    EXPECT_TRUE(sprite.GetPassName().empty());
}

TEST_F(PostprocessManagerTest, CapturesDrawWithTheirOwnDefaultSpriteParametersAndGiveThemBack)
{
    const auto start = gui->Add(L"FIRST");
    const auto end = gui->Add(L"LAST");
    Load(
        LR"x(<PP><PROCESS_BETWEEN_GUI GUI_START="FIRST" GUI_END="LAST" ON_DRAW_STEP_START="PRE_TEXTS" ON_DRAW_STEP_END="POST_SUBWINDOWS">
        <DEFAULT_SPRITE_PARAMS EXTRA_COLOR="FF00FF00"/></PROCESS_BETWEEN_GUI></PP>)x");
    Engine::ISprite& sprite = *renderer->GetSprite();
    // Taken before the capture starts, as the values that have to be back after it ends.
    const Engine::SpriteParam before = sprite.GetDefaultSpriteParam();
    const auto capture = manager->GetBetweenGuiHooks().front()->renderToTexture.lock();
    ASSERT_NE(capture, nullptr);

    // Other steps and the other window's steps start nothing.
    start->EmitDrawStep(GUIDrawStep::PRE_WINDOW);
    // The right step, but from the window that only ends the capture. A hook must match window and
    // step together.
    end->EmitDrawStep(GUIDrawStep::PRE_TEXTS);
    EXPECT_FALSE(capture->IsBegun());
    start->EmitDrawStep(GUIDrawStep::PRE_TEXTS);
    ASSERT_TRUE(capture->IsBegun());
    EXPECT_EQ(sprite.GetDefaultSpriteParam().extraColor, Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    // The reverse case: the end step from the window that started the capture leaves it running
    // until the other window emits it.
    start->EmitDrawStep(GUIDrawStep::POST_SUBWINDOWS);
    EXPECT_TRUE(capture->IsBegun());
    end->EmitDrawStep(GUIDrawStep::POST_SUBWINDOWS);
    EXPECT_FALSE(capture->IsBegun());
    EXPECT_EQ(sprite.GetDefaultSpriteParam().extraColor, before.extraColor);
    EXPECT_EQ(sprite.GetDefaultSpriteParam().flags, before.flags);
}

namespace
{
    // A Direct3D 9 renderer left with the base post-process renderer, which is never ready.
    class BaseOnlyRenderer : public D3D9::D3D9Renderer
    {
    public:
        BaseOnlyRenderer(Engine::MyEngine* engine, Engine::DisplayBaseParams* params)
            : D3D9::D3D9Renderer(engine, params)
        {
            // The base constructor has already run, so this replaces whatever post-process
            // renderer it may have set up.
            postProcessRenderer = std::make_shared<Engine::IPostProcessRenderer>(L"BASE");
        }
    };

    class NotReadyTest : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            // The fixture's renderer is taken out first, and the replacement is built on the same
            // engine and display parameters before it is installed.
            display->UninstallRenderer(renderer);
            renderer = std::make_shared<BaseOnlyRenderer>(engine, &display->GetParams());
            ASSERT_TRUE(display->InstallRenderer(renderer));
        }
    };
}

TEST_F(NotReadyTest, ABackEndThatIsNotReadyLoadsAndRunsNothing)
{
    PostprocessManager manager{std::weak_ptr<Engine::GUISystem>()};
    Engine::XML::Node broken;
    // The text is well formed, so reading it succeeds, but its values are wrong: a missing prefab,
    // an unknown type, a quality that is no number. Results that stay empty below are then the
    // manager's doing and not that of a failed read.
    ASSERT_TRUE(broken.Deserialize(LR"x(<PP><OUTPUTS><OUTPUT NAME="A" PREFAB="?" TYPE="WRONG"/></OUTPUTS>
        <POSTPROCESS NAME="X" MIN_QUALITY="many"><PASSES><PASS SHADER="NONE"><OUTPUTS>"|A|"</OUTPUTS></PASS></PASSES></POSTPROCESS>
        <ACTIVE>"|X|"</ACTIVE><PROCESS_BETWEEN_GUI GUI_START="?"/></PP>)x",
                                   false, true));
    manager.Load(broken);
    EXPECT_TRUE(manager.GetAll().empty());
    EXPECT_TRUE(manager.GetActive().empty());
    // Even output A, which is named in the text, is not kept, so loading stops before the shared
    // definitions.
    EXPECT_EQ(manager.GetOutput(L"A"), nullptr);
    EXPECT_TRUE(manager.GetBetweenGuiHooks().empty());
    // Running with nothing loaded has to come back without touching the back end; reaching the end
    // of the test is the check.
    manager.Process(Engine::PostProcessParams{});
}
