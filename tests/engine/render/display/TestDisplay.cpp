/*
 * Drives the display through a fake window and a fake renderer and checks how it chooses, applies,
 * confirms and reverts display modes. A fixture installs both fakes and connects a listener that
 * records the display's signals; most tests then set parameters, call Init and compare what the
 * fakes and the listener saw. Parameters that affect the list of offered modes have to be set
 * before Init, because that is when the list is built. Time comes from a manual clock or from the
 * seconds passed to Update, so no test really waits.
 */
#include "engine/render/display/Display.h"

#include "engine/engine/app/MyEngine.h"

#include "platform/win32/system/Clock.h"

#include "support/ErrorMessage.h"
#include "support/FakeRenderer.h"
#include "support/FakeWindow.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using Engine::DisplayFormat;
using Engine::DisplayMode;
using Engine::DisplayModeFullscreen;
using Engine::RendererWindowDependency;

using TestSupport::ErrorMessageOf;

namespace
{
    // The defaults let a test name only the size when format and refresh rate play no part.
    DisplayMode Mode(int32_t width, int32_t height, DisplayFormat::Enumeration format = DisplayFormat::ARGB8_U,
                     double refreshRate = 60.0)
    {
        return DisplayMode(width, height, format, refreshRate);
    }

    // Records what the display announces.
    struct Listener : SigSlot::has_slots<>
    {
        // The answer travels back through the reference: setting it to true makes Init stop before
        // the renderer starts.
        int32_t onStart(bool& cancel)
        {
            ++starts;
            cancel = cancelStart;
            return 0;
        }
        int32_t onModeChanged(const DisplayModeFullscreen& mode)
        {
            // Keeps a copy, so a test can still read the announced mode after the display has
            // moved on to another.
            changedModes.push_back(mode);
            return 0;
        }
        int32_t onCountdown(float secondsLeft)
        {
            countdowns.push_back(secondsLeft);
            return 0;
        }
        int32_t onConfirmRequest()
        {
            ++confirmRequests;
            return 0;
        }
        int32_t onConfirmation(bool kept)
        {
            confirmations.push_back(kept);
            return 0;
        }
        int32_t onRendererInitialised()
        {
            ++rendererInitialisations;
            return 0;
        }

        bool cancelStart = false;
        int starts = 0;
        std::vector<DisplayModeFullscreen> changedModes;
        std::vector<float> countdowns;
        int confirmRequests = 0;
        std::vector<bool> confirmations;
        int rendererInitialisations = 0;
    };

    // Installs the fakes but does not call Init, so that each test can first adjust parameters,
    // modes or failures.
    class DisplayTest : public ::testing::Test
    {
    protected:
        DisplayTest()
        {
            // The display waits for the window to settle; the manual clock lets Sleep return at once.
            Platform::SetManualClock(true);
            // Both fakes point at the display's own parameters, so a change made through GetParams
            // is seen by all three.
            window = std::make_shared<Fakes::Window>(&display.GetParams());
            renderer = std::make_shared<Fakes::Renderer>(&display.GetParams());
            renderer->display = &display;
            // The 1280 x 700 mode fits even into the desktop area of 1920 x 1050 that remains
            // without the system's bars, while 1920 x 1080 fits only the whole desktop.
            renderer->modes = {Mode(800, 600), Mode(1024, 768), Mode(1280, 700), Mode(1600, 900), Mode(1920, 1080)};
            display.InstallWindow(window);
            display.InstallRenderer(renderer);
            display.startSignal.connect(&listener, &Listener::onStart);
            display.modeChangedSignal.connect(&listener, &Listener::onModeChanged);
            display.countdownSignal.connect(&listener, &Listener::onCountdown);
            display.confirmRequestSignal.connect(&listener, &Listener::onConfirmRequest);
            display.confirmationSignal.connect(&listener, &Listener::onConfirmation);
            renderer->initialisedSignal.connect(&listener, &Listener::onRendererInitialised);
        }

        // The clock setting belongs to the process, not to the fixture; left on, it would freeze
        // time for the tests that follow.
        ~DisplayTest() override { Platform::SetManualClock(false); }

        // Every resolution the hardware lists is offered.
        void OfferEverything()
        {
            // Lifts two separate limits: the list of permitted resolutions, and the rule against
            // modes larger than the desktop in both directions.
            display.GetParams().useResolutionsToUse = false;
            display.GetParams().greaterThanDesktop = true;
        }

        DisplayModeFullscreen Fullscreen(int32_t width, int32_t height)
        {
            DisplayModeFullscreen mode;
            mode.format = DisplayFormat::ARGB8_U;
            mode.refreshRate = 60.0;
            mode.SetRenderResolution(width, height);
            return mode;
        }

        // Differs from Fullscreen() in the flag alone, so a pair of tests with equal sizes shows
        // the effect of windowed mode.
        DisplayModeFullscreen Windowed(int32_t width, int32_t height)
        {
            DisplayModeFullscreen mode = Fullscreen(width, height);
            mode.fullscreen = false;
            return mode;
        }

        // Declared first and so destroyed last: the parameters the fakes point to outlive the
        // fixture's own references to them.
        Engine::Display display;
        std::shared_ptr<Fakes::Window> window;
        std::shared_ptr<Fakes::Renderer> renderer;
        Listener listener;
    };
}

TEST(Display, InitNeedsBothPlugins)
{
    Engine::Display display;
    // The window is checked before the renderer, so with neither installed the message names the
    // window; the renderer's message appears only once a window is there.
    EXPECT_EQ(ErrorMessageOf([&] { display.Init(); }), L"No Window Plugin attached!");
    EXPECT_EQ(ErrorMessageOf([&] { display.GetWindow(); }), L"No Window assigned");
    EXPECT_EQ(ErrorMessageOf([&] { display.GetRenderer(); }), L"No Renderer assigned");

    auto window = std::make_shared<Fakes::Window>(&display.GetParams());
    EXPECT_TRUE(display.InstallWindow(window));
    // A second window is refused while one is installed, and the first stays in place, as
    // GetWindow shows below. To exchange it, the old one has to be uninstalled first.
    EXPECT_FALSE(display.InstallWindow(std::make_shared<Fakes::Window>(&display.GetParams())));
    EXPECT_FALSE(display.InstallRenderer(nullptr));
    EXPECT_EQ(ErrorMessageOf([&] { display.Init(); }), L"No Render Plugin attached!");
    EXPECT_EQ(display.GetWindow(), window.get());

    // Only the very object that was installed can be removed; another window of the same kind
    // changes nothing.
    EXPECT_FALSE(display.UninstallWindow(std::make_shared<Fakes::Window>(&display.GetParams())));
    EXPECT_TRUE(display.UninstallWindow(window));
    EXPECT_FALSE(display.HasWindow());
}

TEST_F(DisplayTest, InitChoosesAModeCreatesTheWindowAndInitialisesTheRenderer)
{
    display.GetParams().currentMode = Fullscreen(1280, 700);
    ASSERT_TRUE(display.Init());

    EXPECT_TRUE(display.IsInitialised());
    // The flag is raised while a mode is being applied and has to be down again after Init, or
    // later sizes from the window would be ignored.
    EXPECT_FALSE(display.GetParams().changingMode);
    EXPECT_EQ(window->inits, 1);
    EXPECT_EQ(renderer->inits, 1);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.rendererInitialisations, 1);
    // The renderer is asked for its modes once per configured format, in the configured order.
    EXPECT_EQ(renderer->askedFormats, display.GetParams().formatOrder);

    const DisplayModeFullscreen& mode = display.GetCurrentMode();
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 700);
    EXPECT_EQ(mode.physicalWidth, 1280);
    // The net size leaves out what the system's bars take, here 30 rows of the 1080; the gross
    // size is the whole screen.
    EXPECT_EQ(display.GetNetDesktopSize(), cml::vector2i(1920, 1050));
    EXPECT_EQ(display.GetGrossDesktopSize(), cml::vector2i(1920, 1080));

    DisplayMode current;
    // Starts out of range on purpose: if GetMode left the index alone, at() below would throw
    // instead of reading some mode.
    int index = -1;
    EXPECT_TRUE(display.GetMode(current, index));
    EXPECT_EQ(display.GetDisplayModes().at(index), current);
    const Engine::RECTANGLE<uint32_t> rectangle = display.GetRenderRectangle();
    EXPECT_EQ(rectangle.right, 1280u);
    EXPECT_EQ(rectangle.bottom, 700u);
}

// The pause after the renderer's start ends as soon as the window has settled, and the size read
// then is the one the window system gave; a window that cannot tell waits the whole pause.
TEST_F(DisplayTest, InitReadsTheClientSizeOnceTheWindowHasSettledWithoutWaitingTheWholePause)
{
    display.GetParams().currentMode = Fullscreen(1280, 700);
    int looks = 0;
    // The first two looks answer no. The third changes the client size to 1200 x 650 and answers
    // yes, so a size read too early would still be the old one and the checks below would fail.
    window->settledWhen = [&] {
        if (++looks < 3)
            return false;
        window->clientSize = cml::vector2i(1200, 650);
        return true;
    };
    const DWORD start = GetTickCount();
    ASSERT_TRUE(display.Init());

    EXPECT_EQ(looks, 3);
    // Counted on the manual clock, which advances when the display sleeps: the whole pause is at
    // least 100 ms, so less than that proves the early end. The unsigned subtraction stays right
    // even if the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 100u);
    EXPECT_EQ(display.GetCurrentMode().physicalWidth, 1200);
    EXPECT_EQ(display.GetCurrentMode().physicalHeight, 650);
}

TEST_F(DisplayTest, InitWaitsTheWholePauseForAWindowThatCannotTellWhetherItSettled)
{
    const DWORD start = GetTickCount();
    // The fixture sets no settledWhen, so the display gets no answer and has to fall back to the
    // full pause.
    ASSERT_TRUE(display.Init());
    EXPECT_GE(GetTickCount() - start, 100u);
}

TEST_F(DisplayTest, ACancelledStartLeavesTheRendererAlone)
{
    listener.cancelStart = true;
    EXPECT_FALSE(display.Init());
    EXPECT_EQ(renderer->inits, 0);
    EXPECT_FALSE(display.IsInitialised());
    // Leaving early must lower the flag too, not just a successful start.
    EXPECT_FALSE(display.GetParams().changingMode);
}

TEST_F(DisplayTest, AFailingRendererLeavesTheDisplayUninitialised)
{
    renderer->initSucceeds = false;
    EXPECT_FALSE(display.Init());
    EXPECT_FALSE(display.IsInitialised());
    EXPECT_EQ(listener.rendererInitialisations, 0);

    // Update on a display that did not start must reach neither plugin, so the main loop may keep
    // calling it after a failure.
    display.Update(0.1f);
    EXPECT_EQ(window->updates, 0);
    EXPECT_EQ(renderer->updates, 0);
}

TEST_F(DisplayTest, NoModeAtAllFailsTheStart)
{
    renderer->modes.clear();
    // This case throws instead of returning false, and the flag still has to be lowered on the way
    // out.
    EXPECT_EQ(ErrorMessageOf([&] { display.Init(); }), L"No DisplayMode available!");
    EXPECT_FALSE(display.GetParams().changingMode);
}

TEST_F(DisplayTest, DesktopSizesFallBackToTheRendererAndThenTo1024x768)
{
    // Sources are asked in order: the window, then the renderer, then a fixed size. With the
    // window silent, the renderer's 1280 x 1024 is taken.
    window->hasDesktop = false;
    renderer->hasDesktop = true;
    renderer->desktopNet = cml::vector2i(1280, 1000);
    renderer->desktopGross = cml::vector2i(1280, 1024);
    display.Init();
    EXPECT_EQ(display.GetGrossDesktopSize(), cml::vector2i(1280, 1024));

    Engine::Display other;
    auto silentWindow = std::make_shared<Fakes::Window>(&other.GetParams());
    silentWindow->hasDesktop = false;
    // A driver without a screen answers 0 x 0, which tells nothing either.
    auto emptyRenderer = std::make_shared<Fakes::Renderer>(&other.GetParams());
    // hasDesktop is true but the sizes stay unset, so this renderer does answer, only with nothing
    // usable; checking the flag alone would yield a 0 x 0 desktop.
    emptyRenderer->hasDesktop = true;
    emptyRenderer->modes = {Mode(1024, 768)};
    other.InstallWindow(silentWindow);
    other.InstallRenderer(emptyRenderer);
    other.Init();
    EXPECT_EQ(other.GetNetDesktopSize(), cml::vector2i(1024, 768));
    EXPECT_EQ(other.GetGrossDesktopSize(), cml::vector2i(1024, 768));
}

TEST_F(DisplayTest, CanUseResolutionFollowsTheListsAndTheDesktop)
{
    // The smaller desktop puts 1600 x 900 and 1920 x 1080 beyond it in both directions. Of the
    // rest, 800 x 600 is dropped because it is not in the list of resolutions to use.
    window->desktopGross = cml::vector2i(1366, 768);
    renderer->modes = {Mode(800, 600),  Mode(1024, 768), Mode(1280, 700),
                       Mode(1366, 768), Mode(1600, 900), Mode(1920, 1080)};
    display.GetParams().currentMode = Fullscreen(1366, 768);
    display.Init();

    std::vector<cml::vector2i> offered;
    for (const DisplayMode& mode : display.GetDisplayModes())
        offered.emplace_back(mode.width, mode.height);
    EXPECT_EQ(offered, (std::vector<cml::vector2i>{{1024, 768}, {1280, 700}, {1366, 768}}));

    // The desktop resolution passes every list.
    auto& params = display.GetParams();
    // The desktop's own size is put into the list to avoid on purpose: it still passes, while 1024
    // x 768 from the same list is now refused.
    params.resolutionsToAvoid = {{1366, 768}, {1024, 768}};
    params.useResolutionsToAvoid = true;
    EXPECT_TRUE(display.CanUseResolution({1366, 768}));
    EXPECT_FALSE(display.CanUseResolution({1024, 768}));
    // An empty list that is in use permits nothing, apart from the desktop resolution.
    params.resolutionsToUse.clear();
    EXPECT_TRUE(display.CanUseResolution({1366, 768}));
    EXPECT_FALSE(display.CanUseResolution({1280, 700}));

    // Larger than the desktop in both directions only when allowed, and then by the lists.
    params.useResolutionsToUse = false;
    // On the 1366 x 768 desktop, 1600 x 900 is larger in width and height and is refused; 1600 x
    // 700 is only wider and is accepted.
    EXPECT_FALSE(display.CanUseResolution({1600, 900}));
    EXPECT_TRUE(display.CanUseResolution({1600, 700}));
    params.greaterThanDesktop = true;
    EXPECT_TRUE(display.CanUseResolution({1600, 900}));
}

TEST_F(DisplayTest, ModesSortByFormatDescendingThenBySizeAndRate)
{
    std::vector<DisplayMode> modes = {Mode(1024, 768, DisplayFormat::ARGB8_U, 75),
                                      Mode(800, 600, DisplayFormat::ARGB8_U), Mode(1024, 768, DisplayFormat::R5G6B5_U),
                                      Mode(1024, 768, DisplayFormat::ARGB8_U, 60),
                                      Mode(1024, 600, DisplayFormat::ARGB8_U)};
    // Sorts in place. The keys are format from high to low, then size, then refresh rate from low
    // to high: R5G6B5_U moves to the front from third place, and 1024 x 768 at 60 Hz ends up
    // before the one at 75 Hz.
    display.SortDisplayModes(modes);
    EXPECT_EQ(modes, (std::vector<DisplayMode>{
                         Mode(1024, 768, DisplayFormat::R5G6B5_U), Mode(800, 600, DisplayFormat::ARGB8_U),
                         Mode(1024, 600, DisplayFormat::ARGB8_U), Mode(1024, 768, DisplayFormat::ARGB8_U, 60),
                         Mode(1024, 768, DisplayFormat::ARGB8_U, 75)}));
}

TEST_F(DisplayTest, AFullScreenModePicksTheNearestModeNoLargerThanAsked)
{
    OfferEverything();
    // Given unsorted and with one mode in another format, so that neither the order of the input
    // nor the size alone can produce the expected choice.
    renderer->modes = {Mode(1024, 768), Mode(800, 600), Mode(960, 720),
                       Mode(1000, 600), Mode(640, 480), Mode(1000, 700, DisplayFormat::A8_U)};
    display.Init();

    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t chosenWidth;
        int32_t chosenHeight;
    };
    const Case cases[] = {
        // 960 x 720 is too tall; 1000 x 700 is 12 formats away (20 each): 1000 x 600 is nearest.
        {1000, 700, 1000, 600},
        {1024, 768, 1024, 768},
        {820, 620, 800, 600},
        // Smaller than every mode, and no mode of exactly that size: the first of the sorted list,
        // the highest format first.
        {320, 200, 1000, 700},
    };
    for (const Case& c : cases)
    {
        // The second argument restricts the choice to listed modes. For 820 x 620 that leaves 800
        // x 600 and 640 x 480, as the others are larger, and the nearer one wins.
        const DisplayModeFullscreen chosen = display.ChooseMode(Fullscreen(c.width, c.height), true);
        EXPECT_EQ(chosen.width, c.chosenWidth) << c.width << "x" << c.height;
        EXPECT_EQ(chosen.height, c.chosenHeight) << c.width << "x" << c.height;
        EXPECT_EQ(chosen.windowWidth, c.chosenWidth) << "the window follows the chosen mode";
    }
    // Confirms what the 320 x 200 case rests on: the fallback is the front of the sorted list, not
    // the smallest mode.
    EXPECT_EQ(display.GetDisplayModes().front(), Mode(1000, 700, DisplayFormat::A8_U));
}

TEST_F(DisplayTest, AWindowIsClampedToTheDesktopAndKeepsItsSize)
{
    OfferEverything();
    display.Init();

    // A window is limited by the net desktop, not the gross one: 3000 x 2000 becomes 1920 x 1050,
    // so it does not reach under the system's bars.
    const DisplayModeFullscreen huge = display.ChooseMode(Windowed(3000, 2000), false);
    EXPECT_FALSE(huge.fullscreen);
    EXPECT_EQ(huge.windowWidth, 1920);
    EXPECT_EQ(huge.windowHeight, 1050);
    EXPECT_EQ(huge.physicalHeight, 1050);

    DisplayModeFullscreen odd = Windowed(900, 650);
    // DEFAULT is no concrete format, so the display has to put one in; it takes the format of the
    // first listed mode.
    odd.format = DisplayFormat::DEFAULT;
    const DisplayModeFullscreen chosen = display.ChooseMode(odd, false);
    EXPECT_EQ(chosen.width, 900);
    EXPECT_EQ(chosen.height, 650);
    EXPECT_EQ(chosen.format, display.GetDisplayModes().front().format);

    // Only known resolutions snap the window to a listed mode.
    const DisplayModeFullscreen snapped = display.ChooseMode(odd, true);
    // Of the listed modes only 800 x 600 is no larger than 900 x 650, so the same request that
    // kept its size above now snaps to it.
    EXPECT_EQ(snapped.width, 800);
    EXPECT_EQ(snapped.height, 600);
}

TEST_F(DisplayTest, SetModeAppliesTheModeThroughTheRendererAndAnnouncesIt)
{
    OfferEverything();
    display.Init();
    // Has to be a copy: GetCurrentMode returns the display's live mode, which the next call
    // replaces.
    const DisplayModeFullscreen before = display.GetCurrentMode();

    display.SetMode(Windowed(1600, 900), false, false);
    // Exactly one entry also shows that Init set its mode through the renderer's start and not as
    // a mode change.
    ASSERT_EQ(renderer->appliedModes.size(), 1u);
    EXPECT_EQ(renderer->appliedModes[0].width, 1600);
    ASSERT_EQ(listener.changedModes.size(), 1u);
    EXPECT_EQ(listener.changedModes[0].windowWidth, 1600);
    EXPECT_EQ(display.GetCurrentMode().physicalWidth, 1600);
    // The casts limit the comparison to the DisplayMode part; the window and physical sizes are
    // left out of it.
    EXPECT_EQ(static_cast<const DisplayMode&>(display.GetParams().previousMode),
              static_cast<const DisplayMode&>(before));
    EXPECT_EQ(listener.confirmRequests, 0);
    EXPECT_FALSE(display.IsConfirmationPending());

    display.SetMode(Fullscreen(1920, 1080), false, true);
    // Going to full screen stores the mode being left, so the way back to a window can restore its
    // 1600 pixels of width.
    EXPECT_EQ(display.GetParams().lastWindowedMode.windowWidth, 1600);
}

TEST_F(DisplayTest, AnUnconfirmedModeIsRevertedWhenTheCountdownEnds)
{
    OfferEverything();
    display.GetParams().currentMode = Fullscreen(1024, 768);
    display.Init();

    // The second argument asks for a confirmation. The new mode is applied at once and only kept
    // or reverted later.
    display.SetMode(Fullscreen(1920, 1080), true, true);
    EXPECT_TRUE(display.IsConfirmationPending());
    EXPECT_EQ(listener.confirmRequests, 1);
    EXPECT_EQ(display.GetCurrentMode().width, 1920);

    // The countdown runs for 15 seconds: 14 steps of one second leave 1.0 and the question is
    // still open. The fifteenth step below ends it, reports false and goes back to 1024 x 768.
    for (int step = 0; step < 14; ++step)
        display.Update(1.0f);
    EXPECT_TRUE(display.IsConfirmationPending());
    EXPECT_EQ(listener.countdowns.size(), 14u);
    EXPECT_FLOAT_EQ(listener.countdowns.back(), 1.0f);
    EXPECT_TRUE(listener.confirmations.empty());

    display.Update(1.0f);
    EXPECT_FALSE(display.IsConfirmationPending());
    EXPECT_EQ(listener.confirmations, std::vector<bool>{false});
    EXPECT_EQ(display.GetCurrentMode().width, 1024);
    EXPECT_EQ(renderer->appliedModes.back().width, 1024);
    // Going back is a mode change too, but it must not ask again, or an unanswered question would
    // lead to the next one.
    EXPECT_EQ(listener.confirmRequests, 1);

    // Kept in time: nothing is reverted.
    display.SetMode(Fullscreen(1920, 1080), true, true);
    display.Update(5.0f);
    display.EndModeConfirmation(true);
    // 5 and 20 seconds together exceed the 15-second countdown, so a countdown still running after
    // the answer would revert the mode here.
    display.Update(20.0f);
    EXPECT_EQ(listener.confirmations, (std::vector<bool>{false, true}));
    EXPECT_EQ(display.GetCurrentMode().width, 1920);
}

TEST_F(DisplayTest, NoConfirmationWhenTheConfigurationSwitchesItOff)
{
    OfferEverything();
    display.Init();
    // The setting overrides the argument: the mode is still asked for with a confirmation, yet no
    // request is announced.
    display.GetParams().confirmModeChange = false;
    display.SetMode(Fullscreen(1920, 1080), true, true);
    EXPECT_FALSE(display.IsConfirmationPending());
    EXPECT_EQ(listener.confirmRequests, 0);
}

TEST_F(DisplayTest, UpdateTicksTheWindowAndTheRenderer)
{
    display.Init();
    display.Update(0.25f);
    EXPECT_EQ(window->updates, 1);
    EXPECT_EQ(renderer->updates, 1);
    // The elapsed time is handed on unchanged.
    EXPECT_FLOAT_EQ(renderer->lastElapsed, 0.25f);
}

TEST_F(DisplayTest, TheWindowsSizeBecomesAModeButMinimisingDoesNot)
{
    OfferEverything();
    display.GetParams().currentMode = Windowed(1024, 768);
    display.Init();
    // Later checks count from this number, so they do not depend on how many modes Init applied.
    const size_t applied = renderer->appliedModes.size();
    const DisplayModeFullscreen before = display.GetCurrentMode();

    // Minimising also reports a size, but taking it as a mode would shrink the render surface and
    // lose the size to return to.
    window->Minimise();
    EXPECT_EQ(renderer->appliedModes.size(), applied);
    EXPECT_TRUE(listener.changedModes.empty());
    EXPECT_EQ(display.GetCurrentMode().windowWidth, before.windowWidth);

    window->Resize(1280, 700);
    // One resize gives exactly one applied mode and one announcement, and the render size follows
    // the window.
    ASSERT_EQ(renderer->appliedModes.size(), applied + 1);
    EXPECT_EQ(display.GetCurrentMode().windowWidth, 1280);
    EXPECT_EQ(display.GetCurrentMode().width, 1280);
    EXPECT_EQ(listener.changedModes.size(), 1u);

    // A size that arrives while a mode is being applied is the mode change's own.
    display.GetParams().changingMode = true;
    window->Resize(800, 600);
    display.GetParams().changingMode = false;
    EXPECT_EQ(renderer->appliedModes.size(), applied + 1);
}

TEST_F(DisplayTest, OrientationIsStoredAndAnnounced)
{
    struct Orientation : SigSlot::has_slots<>
    {
        int32_t onOrientation(const Engine::DisplayOrientation::Enumeration& value)
        {
            seen = value;
            return 0;
        }
        // Starts with a value other than the one set below, so the check can pass only if the slot
        // really ran.
        Engine::DisplayOrientation::Enumeration seen = Engine::DisplayOrientation::DO_0DEG;
    } orientation;
    display.orientationSignal.connect(&orientation, &Orientation::onOrientation);
    display.SetOrientation(Engine::DisplayOrientation::DO_270DEG);
    EXPECT_EQ(display.GetOrientation(), Engine::DisplayOrientation::DO_270DEG);
    EXPECT_EQ(orientation.seen, Engine::DisplayOrientation::DO_270DEG);
}

namespace
{
    // The reply of a console line run on the display.
    std::wstring RunOn(Engine::Display& display, const std::wstring& text)
    {
        Engine::TypedConsoleCommand line(text);
        bool handled = false;
        // Calls the handler directly, without a console in between, and expects it to claim the
        // line. The narrow copy of the text serves just the failure message.
        display.onExecute(line, handled);
        EXPECT_TRUE(handled) << std::string(text.begin(), text.end());
        return line.GetResult();
    }
}

TEST_F(DisplayTest, ConsoleCommandsChangeTheModeAndDescribeIt)
{
    OfferEverything();
    display.GetParams().currentMode = Windowed(1024, 768);
    // Couples the render size and the window size. It is set before Init so that the check below
    // can show that a command which changes the size leaves the coupling in place.
    display.GetParams().currentMode.dependency = RendererWindowDependency::R_TAKE_W;
    display.Init();

    // Written in lower case on purpose: command names are matched without regard to case, while
    // the replies below use the registered spelling.
    EXPECT_EQ(RunOn(display, L"d_setdisplaymode 800 600"), L"Set!");
    const DisplayModeFullscreen& mode = display.GetCurrentMode();
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.height, 600);
    EXPECT_EQ(mode.windowWidth, 800);
    EXPECT_EQ(mode.windowHeight, 600);
    EXPECT_EQ(mode.dependency, RendererWindowDependency::R_TAKE_W);

    // Without arguments a command changes nothing and answers with its usage and the current
    // values.
    EXPECT_EQ(RunOn(display, L"D_SetWindowSize"), L"D_SetWindowSize x y; Windowsize auf x/y setzen\n"
                                                  L" WindowSize = 800 x 600 WindowSizePhyical = 800 x 600");
    // One number is not enough for a size, so this is treated like a call without arguments and
    // the mode stays at 800 x 600.
    EXPECT_EQ(RunOn(display, L"D_SetDisplayMode 7"),
              L"D_SetDisplayMode x y [fullscreen(0|1)]; Rendererauflösung und Windowsize auf x/y setzen\n"
              L"RenderResolution = 800 x 600 WindowSize = 800 x 600");

    // Switching the coupling off is no mode change.
    const size_t applied = renderer->appliedModes.size();
    EXPECT_EQ(RunOn(display, L"D_UseRenderWindowSizeSync 0"), L"Set!");
    // The coupling is stored in the current mode without a trip to the renderer, which would reset
    // the device for nothing.
    EXPECT_EQ(renderer->appliedModes.size(), applied);
    EXPECT_EQ(display.GetCurrentMode().dependency, RendererWindowDependency::NONE);
    // Compares just the end of the reply, the current value, so the wording of the help text may
    // change freely.
    EXPECT_TRUE(RunOn(display, L"D_UseRenderWindowSizeSync").ends_with(L"\nRenderWindowSizeSync = 0"));

    // Sets the parameter that decides whether a window may keep its own size or has to snap to a
    // listed mode.
    EXPECT_EQ(RunOn(display, L"D_OnlyKnownResolutions 1"), L"Set!");
    EXPECT_TRUE(display.GetParams().onlyKnownResolutions);
    EXPECT_EQ(RunOn(display, L"D_SetFullscreen 1"), L"Set!");
    EXPECT_TRUE(display.GetCurrentMode().fullscreen);
    EXPECT_TRUE(RunOn(display, L"D_SetFullscreen").ends_with(L"\nFullscreen = 1"));
}
