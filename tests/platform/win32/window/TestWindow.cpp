/*
 * Runs the Win32 window calls against the SDL windows that back them, from class registration over
 * sizes, coordinates and titles to destruction. Messages that reach a window's procedure are
 * collected in the list Received() returns; Only() picks one kind from it, and Pump() lets pending
 * SDL events come through. A test that counts messages clears the list first when earlier ones
 * could mix in. Many checks look from both sides, comparing what the Win32 call reports with the
 * state of the SDL window.
 */
#include "support/WindowTest.h"

#include "platform/win32/system/Console.h"

using TestSupport::Only;
using TestSupport::Pump;
using TestSupport::Received;

namespace
{
    class Window : public TestSupport::WindowFixture
    {
    };

    // Returning -1 for WM_CREATE is the Win32 way for a procedure to refuse its window, and
    // CreateWindowExW then returns null.
    LRESULT refusingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return message == WM_CREATE ? -1 : DefWindowProcW(window, message, wParam, lParam);
    }
}

TEST_F(Window, ClassNamesAreRegisteredOnceWhateverTheirCase)
{
    // The class is already registered here as TestWindowClass, so a name that differs only in case
    // has to be refused.
    EXPECT_FALSE(TestSupport::Register(L"testwindowCLASS", 0));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    EXPECT_TRUE(UnregisterClassW(L"TESTWINDOWCLASS", nullptr));
    // Registering succeeds again only because the call before found and removed the class by its
    // upper-case name.
    EXPECT_TRUE(TestSupport::Register(L"TestWindowClass", 0));
}

TEST_F(Window, CreationSendsCreateAndKeepsTheWindowHidden)
{
    // The checks on front() need the second window's first message at the head of the list, so
    // older messages must go.
    Received().clear();
    const HWND second = CreateWindowExW(0, L"TestWindowClass", L"Second", WS_OVERLAPPEDWINDOW, 0, 0, 256, 256, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().front().message, WM_CREATE);
    EXPECT_EQ(Received().front().hwnd, second);

    const Platform::WindowView view = Platform::ReadWindow(second);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.className, L"TestWindowClass");
    // The outer 256 x 256 holds the frame and the caption.
    RECT client{};
    ASSERT_TRUE(GetClientRect(second, &client));
    // The frame takes 8 pixels on the left, right and bottom, and frame and caption take 31 on
    // top, so 256 x 256 leaves 240 x 217.
    EXPECT_EQ(client.right, 256 - 16);
    EXPECT_EQ(client.bottom, 256 - 39);
}

TEST_F(Window, AProcedureThatRefusesCreationLeavesNoWindow)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = refusingProcedure;
    windowClass.lpszClassName = L"Refusing";
    // Checked on its own, because an unregistered class would also make CreateWindowExW return
    // null and hide the refusal.
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    EXPECT_EQ(CreateWindowExW(0, L"Refusing", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Window, FrameSizesFollowTheStyle)
{
    RECT rect{0, 0, 800, 600};
    // The rectangle goes in as the wanted client area and comes out as the outer window: 800 x 600
    // grows to 816 x 639.
    ASSERT_TRUE(AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, 0));
    EXPECT_EQ(rect.left, -8);
    EXPECT_EQ(rect.top, -31);
    EXPECT_EQ(rect.right, 808);
    EXPECT_EQ(rect.bottom, 608);

    // Style 0 has neither frame nor caption, so outer and client rectangle are the same.
    RECT bare{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&bare, 0, 0));
    EXPECT_EQ(bare.left, 0);
    EXPECT_EQ(bare.top, 0);
    EXPECT_EQ(bare.right, 800);
    EXPECT_EQ(bare.bottom, 600);
}

TEST_F(Window, OwnResizeSendsSizeAtOnceAndSdlsEchoIsDropped)
{
    // Gives the outer size for a 640 x 480 client area, which is 656 x 519.
    RECT outer{0, 0, 640, 480};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, 0);
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, outer.right - outer.left, outer.bottom - outer.top,
                             SWP_SHOWWINDOW | SWP_FRAMECHANGED));
    // Nothing has been pumped since the call, so this one message was sent from inside
    // SetWindowPos. It carries the client size, width in the low word and height in the high word,
    // not the outer size.
    const std::vector<MSG> sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(LOWORD(static_cast<uint32_t>(sizes[0].lParam)), 640);
    EXPECT_EQ(HIWORD(static_cast<uint32_t>(sizes[0].lParam)), 480);
    EXPECT_TRUE(Platform::ReadWindow(window).visible);

    // SDL's report of the same resize comes with the pumping. It names a size that was already
    // announced, so a second WM_SIZE would be a duplicate.
    Received().clear();
    Pump();
    EXPECT_TRUE(Only(WM_SIZE).empty());

    // Moving without resizing sends nothing.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE));
    // SWP_NOSIZE makes the zero width and height in the call meaningless, so the size stays as it
    // was.
    EXPECT_TRUE(Only(WM_SIZE).empty());
}

TEST_F(Window, AFramelessWindowAtTheOriginIsDesktopFullScreen)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    // Changing the style only stores it; the window becomes full screen with the SetWindowPos that
    // follows.
    SetWindowLongW(window, GWL_STYLE, 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), 0u);
    // A smaller size asked for still gives the whole screen.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 800, 600, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
    Platform::WindowView view = Platform::ReadWindow(window);
    EXPECT_TRUE(view.fullscreen);
    EXPECT_EQ(view.clientWidth, width);
    EXPECT_EQ(view.clientHeight, height);
    // The constant consists of more than one bit and shares one with SDL_WINDOW_FULLSCREEN, so the
    // masked flags are compared with the whole constant and not just with zero.
    EXPECT_EQ(SDL_GetWindowFlags(Platform::GetSdlWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));

    // With the frame back, the window leaves full screen although it stays at the origin, and the
    // size asked for counts again: 400 x 300 outside, 384 x 261 inside.
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
    view = Platform::ReadWindow(window);
    EXPECT_FALSE(view.fullscreen);
    EXPECT_EQ(view.clientWidth, 400 - 16);
    EXPECT_EQ(view.clientHeight, 300 - 39);
    // One message for entering full screen and one for leaving it, both without pumping.
    ASSERT_EQ(Only(WM_SIZE).size(), 2u);

    // What SDL reports of the sizes on the way comes too late to be news.
    Received().clear();
    Pump();
    EXPECT_TRUE(Only(WM_SIZE).empty());

    // Frameless elsewhere is an ordinary window.
    SetWindowLongW(window, GWL_STYLE, 0);
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 10, 300, 200, SWP_FRAMECHANGED));
    EXPECT_FALSE(Platform::ReadWindow(window).fullscreen);
    // Without a frame nothing is taken off the width asked for.
    EXPECT_EQ(Platform::ReadWindow(window).clientWidth, 300);
}

TEST_F(Window, ScreenMetricsComeFromTheDisplay)
{
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.h);

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // These two metrics describe the client area of a maximized window: the full width of the work
    // area, and its height less one caption.
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), work.right - work.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), work.bottom - work.top - GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Window, ClientAndScreenCoordinatesConvertBothWays)
{
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 100, 50, 256, 256, 0));
    POINT point{5, 6};
    ASSERT_TRUE(ClientToScreen(window, &point));
    // Window position, frame and client point add up, giving 100 + 8 + 5 = 113 across and 50 + 31
    // + 6 = 87 down.
    EXPECT_EQ(point.x, 100 + 8 + 5);
    EXPECT_EQ(point.y, 50 + 31 + 6);
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
}

TEST_F(Window, SettingTheCursorOverTheClientAreaReportsAMove)
{
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 256, 256, SWP_SHOWWINDOW));
    POINT target{30, 40};
    // With the window at the origin the client point (30, 40) is (38, 71) on the screen.
    // SetCursorPos takes screen coordinates, while WM_MOUSEMOVE carries client ones, so the
    // message must show 30 and 40 again.
    ClientToScreen(window, &target);
    ASSERT_TRUE(SetCursorPos(target.x, target.y));
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, target.x);
    EXPECT_EQ(cursor.y, target.y);

    Pump();
    const std::vector<MSG> moves = Only(WM_MOUSEMOVE);
    // More than one move may arrive; the last one tells where the cursor ended.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(moves.back().lParam), 40);
}

TEST_F(Window, ShowingReportsTheFormerVisibility)
{
    // The result is whether the window was visible before the call, not whether the call worked,
    // so showing a hidden window gives false.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT));
    EXPECT_TRUE(Platform::ReadWindow(window).visible);
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(Platform::ReadWindow(window).visible);
    // An unknown handle also gives false.
    EXPECT_FALSE(ShowWindow(reinterpret_cast<HWND>(uintptr_t{0x1234}), SW_SHOW));
}

TEST_F(Window, TitlesReachSdlAsUtf8)
{
    ASSERT_TRUE(SetWindowTextW(window, L"Mahjongg \u00e4\u20ac"));
    EXPECT_EQ(Platform::ReadWindow(window).title, L"Mahjongg \u00e4\u20ac");
    // The two characters outside ASCII take two and three bytes in UTF-8: c3 a4 and e2 82 ac.
    EXPECT_STREQ(SDL_GetWindowTitle(Platform::GetSdlWindow(window)), "Mahjongg \xc3\xa4\xe2\x82\xac");
}

TEST_F(Window, DestroyingSendsDestroyAndForgetsTheWindow)
{
    ASSERT_TRUE(DestroyWindow(window));
    ASSERT_EQ(Only(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    // The handle is unknown after the first call, so the second fails and says why through
    // GetLastError.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The lookup goes by id, since a pointer to a destroyed SDL window could not be used.
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
}

TEST_F(Window, ARetainedSdlWindowOutlivesItsWindowUntilTheLastRelease)
{
    SDL_Window* const sdl = Platform::RetainSdlWindow(window);
    ASSERT_EQ(sdl, Platform::GetSdlWindow(window));
    // A second hold on the same SDL window, so two releases are needed below.
    ASSERT_EQ(Platform::RetainSdlWindow(window), sdl);
    ShowWindow(window, SW_SHOW);

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Platform::GetSdlWindow(window), nullptr);
    EXPECT_EQ(Platform::RetainSdlWindow(window), nullptr);
    // The handle leads nowhere any more, yet SDL still finds the window by its id. It was shown
    // before, so being hidden now is the work of DestroyWindow.
    ASSERT_EQ(SDL_GetWindowFromID(sdlId), sdl);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);

    Platform::ReleaseSdlWindow(sdl);
    // One of the two holds is left, which is enough to keep the SDL window.
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), sdl);
    Platform::ReleaseSdlWindow(sdl);
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
    Platform::ReleaseSdlWindow(sdl); // no longer known: nothing happens
}

TEST_F(Window, ReleasingKeepsALiveWindowAndResettingEndsRetainedOnes)
{
    SDL_Window* const sdl = Platform::RetainSdlWindow(window);
    // The count of holds drops to zero here, but the Win32 window still exists and keeps its SDL
    // window.
    Platform::ReleaseSdlWindow(sdl);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), sdl);

    Platform::RetainSdlWindow(window);
    ASSERT_TRUE(DestroyWindow(window));
    // The hold taken above is still open, and the reset ends the SDL window regardless.
    Platform::ResetWindowSystem();
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
    // A release that comes after the reset finds a pointer that is no longer known and must do
    // nothing with it.
    Platform::ReleaseSdlWindow(sdl);
}
