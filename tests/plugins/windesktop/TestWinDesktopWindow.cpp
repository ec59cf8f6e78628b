/*
 * Checks the desktop window from outside: a test feeds it SDL events that wait for Pump, messages
 * that Send delivers at once, or direct calls, and then compares what its signals reported with
 * what Platform::ReadWindow and the display's params show. A Listener, connected after the base
 * fixture's SetUp, collects messages, client sizes and activations in order of arrival. A second
 * fixture keeps the window object but no native window, for the behaviour before Init. Much of the
 * checking is about which size and activation changes get through to the signals and which are
 * held back.
 */
#include "DesktopFixture.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"

#include "platform/win32/window/VirtualKeys.h"

#include "support/ErrorMessage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
    // Deriving from has_slots is what makes the connect calls possible, and its destructor drops
    // the connections. As a member of the derived fixture the listener is destroyed before the
    // base fixture's own members.
    class Listener : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onMessage(const HWND&, const uint32_t& message, const uint32_t&, const int32_t&)
        {
            messages.push_back(message);
            return 0;
        }

        int32_t onSize(const cml::vector2i& size)
        {
            sizes.push_back(size);
            return 0;
        }

        int32_t onActive(const bool& active)
        {
            activations.push_back(active);
            return 0;
        }

        // Keeps the order of arrival. The range runs from 0x100 to 0x105, so character messages
        // such as WM_CHAR (0x102) would pass as well as the four key messages.
        std::vector<uint32_t> KeyMessages() const
        {
            std::vector<uint32_t> keys;
            for (const uint32_t message : messages)
                if (message >= WM_KEYDOWN && message <= WM_SYSKEYUP)
                    keys.push_back(message);
            return keys;
        }

        std::vector<uint32_t> messages;
        std::vector<cml::vector2i> sizes;
        std::vector<bool> activations;
    };

    class WinDesktopWindowTest : public DesktopFixture
    {
    protected:
        // The base SetUp has to run first because it provides the window object. Connecting after
        // it also keeps whatever the window signals while it is created out of the lists, so tests
        // can compare against them from empty.
        void SetUp() override
        {
            DesktopFixture::SetUp();
            window->messageSignal.connect(&listener, &Listener::onMessage);
            window->sizeSignal.connect(&listener, &Listener::onSize);
            window->activeSignal.connect(&listener, &Listener::onActive);
        }

        Listener listener;
    };

    class WinDesktopWindowBeforeInit : public WinDesktopWindowTest
    {
    protected:
        void SetUp() override
        {
            // Has to be cleared before the base SetUp runs, since that is where the flag takes
            // effect; set afterwards, the native window would exist already.
            createWindow = false;
            WinDesktopWindowTest::SetUp();
        }
    };
}

TEST_F(WinDesktopWindowTest, InitCreatesTheClassWindowWithTheModesClientSize)
{
    EXPECT_EQ(window->GetName(), L"WinDesktopWindow");
    const Platform::WindowView view = Platform::ReadWindow(window->GetWindowHandle());
    ASSERT_TRUE(view.exists);
    EXPECT_EQ(view.className, L"MYWINDOWCLASS");
    EXPECT_EQ(view.style, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(window->GetClientSize(), cml::vector2i(640, 480));
    EXPECT_EQ(display->GetParams().currentMode.physicalWidth, 640);
    EXPECT_EQ(display->GetParams().currentMode.physicalHeight, 480);
    EXPECT_EQ(window->GetHandle(), window->GetWindowHandle());
    // A second Init leaves the window as it is.
    EXPECT_TRUE(window->Init());
    EXPECT_EQ(Platform::ReadWindow(window->GetWindowHandle()).className, L"MYWINDOWCLASS");
}

// Centring uses the outer rectangle, frame included. With a work area 1920 wide and an outer width
// of 656, left would be (1920 - 656) / 2 = 632.
TEST_F(WinDesktopWindowTest, AWindowedModeIsCentredInTheWorkAreaButNeverOffItsEdge)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer = Platform::ReadWindow(window->GetWindowHandle()).outer;
    EXPECT_EQ(outer.left, (work.right - work.left - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (work.bottom - work.top - (outer.bottom - outer.top)) / 2);

    // A client area 100 wider than the work area would centre at -50 or further left, so 0 shows
    // the clamp. The small height keeps the top edge positive, which shows that the two axes are
    // limited separately.
    display->GetParams().currentMode.windowWidth = work.right - work.left + 100;
    display->GetParams().currentMode.windowHeight = 200;
    ASSERT_TRUE(window->UpdateMode());
    outer = Platform::ReadWindow(window->GetWindowHandle()).outer;
    EXPECT_EQ(outer.left, 0);
    EXPECT_GT(outer.top, 0);
}

// The 800 by 600 window size is set together with the fullscreen flag but must not influence the
// client size, which follows the screen. It only takes effect once the flag is cleared again.
TEST_F(WinDesktopWindowTest, FullScreenIsFramelessAndCoversTheScreen)
{
    display->GetParams().currentMode.fullscreen = true;
    display->GetParams().currentMode.windowWidth = 800;
    display->GetParams().currentMode.windowHeight = 600;
    ASSERT_TRUE(window->UpdateMode());
    const Platform::WindowView view = Platform::ReadWindow(window->GetWindowHandle());
    EXPECT_EQ(view.style, 0u);
    EXPECT_TRUE(view.fullscreen);
    const cml::vector2i screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(window->GetClientSize(), screen);
    EXPECT_EQ(display->GetParams().currentMode.physicalWidth, screen[0]);
    // The window's own resize is no size event of the user's.
    EXPECT_TRUE(listener.sizes.empty());

    // Going back needs no new size: windowWidth and windowHeight outlived the fullscreen phase,
    // and the client area returns to 800 by 600.
    display->GetParams().currentMode.fullscreen = false;
    ASSERT_TRUE(window->UpdateMode());
    EXPECT_FALSE(Platform::ReadWindow(window->GetWindowHandle()).fullscreen);
    EXPECT_EQ(window->GetClientSize(), cml::vector2i(800, 600));
}

// One SDL event becomes two messages, the system form first: 0x104 and 0x100 for the press, then
// 0x105 and 0x101 for the release. A slot on messageSignal that handles both forms alike would
// therefore count Alt twice.
TEST_F(WinDesktopWindowTest, AltReachesTheMessageSignalAsSystemAndAsOrdinaryKey)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
    EXPECT_TRUE(Pump());
    EXPECT_EQ(listener.KeyMessages(), (std::vector<uint32_t>{0x104, 0x100, 0x105, 0x101}));
}

// Closing shows in three places: Pump returns false, the exit code is 0 and the engine's state
// drops to -1.
TEST_F(WinDesktopWindowTest, ClosingTheWindowEndsTheLoopWithExitCodeZero)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(Pump());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(engine->GetState(), -1);
}

// Alt has to be pressed first, because F4 closes the window only in combination with it. No
// release is sent, so the press of F4 alone is enough to end the loop.
TEST_F(WinDesktopWindowTest, AltF4ClosesTheWindowToo)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4);
    EXPECT_FALSE(Pump());
    EXPECT_EQ(exitCode, 0);
}

// A code other than 0 tells the value that was posted from the one an ordinary close leaves
// behind.
TEST_F(WinDesktopWindowTest, TheQuitMessageCarriesItsExitCode)
{
    PostQuitMessage(7);
    EXPECT_FALSE(Pump());
    EXPECT_EQ(exitCode, 7);
}

// The resize goes straight to the SDL window instead of through UpdateMode, so it counts as coming
// from outside and is reported. Minimising reports 0 by 0, and restoring reports 500 by 400 again
// although the window was not resized a second time.
TEST_F(WinDesktopWindowTest, OutsideResizesAndMinimisingReachTheSizeSignal)
{
    SDL_SetWindowSize(Platform::GetSdlWindow(window->GetWindowHandle()), 500, 400);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();
    ASSERT_EQ(listener.sizes.size(), 3u);
    EXPECT_EQ(listener.sizes[0], cml::vector2i(500, 400));
    EXPECT_EQ(listener.sizes[1], cml::vector2i(0, 0));
    EXPECT_EQ(listener.sizes[2], cml::vector2i(500, 400));
}

// Settled while the window system has said nothing about the size since the window's own change;
// a size it gave the window on its own is read at once and keeps the window unsettled until the
// program has taken its message.
TEST_F(WinDesktopWindowTest, ItHasSettledUntilTheWindowSystemResizesItAndAgainOnceTheSizeIsTaken)
{
    EXPECT_TRUE(window->IsSettled());
    SDL_SetWindowSize(Platform::GetSdlWindow(window->GetWindowHandle()), 500, 400);
    EXPECT_FALSE(window->IsSettled());
    // Asking for the size does not wait for Pump, while the signal does: the list is still empty
    // at this point. Code that mixes the two can see the new size before the slot is called.
    EXPECT_EQ(window->GetClientSize(), cml::vector2i(500, 400));
    EXPECT_TRUE(listener.sizes.empty());

    Pump();
    EXPECT_EQ(listener.sizes, std::vector<cml::vector2i>{cml::vector2i(500, 400)});
    EXPECT_TRUE(window->IsSettled());
}

// Both messages arrive while the flag is up, and the lists are checked after it is cleared, so the
// blocked size and activation are dropped and not delivered late. The count of 2 shows that
// messageSignal is emitted regardless of the flag.
TEST_F(WinDesktopWindowTest, NothingButTheMessageSignalWhileTheDisplayChangesMode)
{
    display->GetParams().changingMode = true;
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    display->GetParams().changingMode = false;
    EXPECT_TRUE(listener.sizes.empty());
    EXPECT_TRUE(listener.activations.empty());
    EXPECT_EQ(listener.messages.size(), 2u);
}

// Sizes between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE are only remembered. Of 700 by 500 and 720 by
// 520 the later one is reported, and not before the drag ends.
TEST_F(WinDesktopWindowTest, DraggingTheFrameReportsOneSizeAtTheEnd)
{
    Send(WM_ENTERSIZEMOVE, 0, 0);
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 500));
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(720, 520));
    EXPECT_TRUE(listener.sizes.empty());
    Send(WM_EXITSIZEMOVE, 0, 0);
    ASSERT_EQ(listener.sizes.size(), 1u);
    EXPECT_EQ(listener.sizes[0], cml::vector2i(720, 520));

    // Ending on the size reported last reports nothing.
    Send(WM_ENTERSIZEMOVE, 0, 0);
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(720, 520));
    Send(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(listener.sizes.size(), 1u);
}

// Six messages give five reports, so one of them stays silent. The release that follows
// WA_INACTIVE does not wake the window: the list ends in false, whereas the earlier release came
// while the window was active.
TEST_F(WinDesktopWindowTest, HoldingTheTitleBarDeactivatesUntilTheMouseMovesOn)
{
    Send(WM_NCLBUTTONDOWN, 0, 0);
    Send(WM_NCMOUSEMOVE, 0, 0);
    Send(WM_NCMOUSEMOVE, 0, 0);
    Send(WM_NCLBUTTONUP, 0, 0);
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    Send(WM_NCLBUTTONUP, 0, 0);
    EXPECT_EQ(listener.activations, (std::vector<bool>{false, true, true, false, false}));
}

TEST_F(WinDesktopWindowTest, FocusFromSdlActivates)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(listener.activations, (std::vector<bool>{false, true}));
}

// The character outside ASCII checks the conversion on the way to SDL, which takes titles as
// UTF-8, and back again when the window is read.
TEST_F(WinDesktopWindowTest, TitlesAreResolvedAndPassedToTheWindow)
{
    window->SetTitle(L"Mahjongg \u00e4");
    EXPECT_EQ(display->GetParams().title, L"Mahjongg \u00e4");
    EXPECT_EQ(Platform::ReadWindow(window->GetWindowHandle()).title, L"Mahjongg \u00e4");
}

TEST_F(WinDesktopWindowTest, ShowAndHideLeaveTheSizeAlone)
{
    window->Show(false);
    EXPECT_FALSE(Platform::ReadWindow(window->GetWindowHandle()).visible);
    window->Show(true);
    EXPECT_TRUE(Platform::ReadWindow(window->GetWindowHandle()).visible);
    EXPECT_TRUE(listener.sizes.empty());
}

// The first argument receives the smaller area and the second the whole screen. The net size is
// that of a maximised window's client area, so it excludes the title bar too.
TEST_F(WinDesktopWindowTest, DesktopResolutionIsTheWorkAreaAndTheScreen)
{
    cml::vector2i net;
    cml::vector2i gross;
    ASSERT_TRUE(window->GetDesktopResolution(net, gross));
    EXPECT_EQ(gross, cml::vector2i(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_EQ(net, cml::vector2i(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)));
}

// Without a native window UpdateMode reports failure, while a title is still kept in the display's
// params. GetClientSize has no window to ask and yet answers 640 by 480; only the null handle
// tells a caller that nothing has been created.
TEST_F(WinDesktopWindowBeforeInit, CallsBeforeInitAreHarmless)
{
    EXPECT_FALSE(window->UpdateMode());
    window->Show(true);
    window->SetTitle(L"Later");
    EXPECT_EQ(display->GetParams().title, L"Later");
    EXPECT_EQ(window->GetClientSize(), cml::vector2i(640, 480));
    EXPECT_EQ(window->GetHandle(), nullptr);
}

TEST_F(WinDesktopWindowBeforeInit, ASecondRegistrationOfTheClassFails)
{
    // Taking the class name first makes the registration inside Init fail. 1410 is the Windows
    // code for a class that already exists, and the failed Init has to leave the window
    // uninitialised.
    WNDCLASSEXW taken{};
    taken.cbSize = sizeof(taken);
    taken.lpfnWndProc = DefWindowProcW;
    taken.lpszClassName = L"MYWINDOWCLASS";
    ASSERT_NE(RegisterClassExW(&taken), 0);
    EXPECT_EQ(TestSupport::ErrorMessageOf([this] { window->Init(); }), L"RegisterClassEx failed! Error: 1410");
    EXPECT_FALSE(window->IsInitialised());
}

// 0x00C00000 is 12 times 1048576, hence the text 12582912. Loading it into fresh params checks
// that the reader also takes the attribute as decimal, since the same digits read as hexadecimal
// would give another style.
TEST_F(WinDesktopWindowBeforeInit, TheStyleIsADecimalAttribute)
{
    window->GetParams()->style = 0x00C00000;
    Engine::XML::Node saved(L"WinDesktopParams");
    window->GetParams()->Save(saved);
    std::wstring text;
    ASSERT_TRUE(saved.GetAttributeValue(text, L"STYLE"));
    EXPECT_EQ(text, L"12582912");

    WinDesktop::WinDesktopParams loaded;
    loaded.Load(saved);
    EXPECT_EQ(loaded.style, 0x00C00000u);
    EXPECT_EQ(loaded.GetName(), L"WinDesktopParams");
}
