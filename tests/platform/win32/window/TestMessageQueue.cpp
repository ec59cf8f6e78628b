/*
 * Pushes SDL events and checks the Win32 messages they turn into. An event goes to the SDL window
 * named by sdlId, Pump moves what is waiting through the message queue to the window, and Received
 * and Only give the messages that arrived. Nothing arrives before Pump, so a test can queue
 * several events first and check how they act together. Some tests take messages themselves with
 * GetMessageW or PeekMessageW, mainly to see the quit message.
 */
#include "support/WindowTest.h"

#include "platform/win32/window/VirtualKeys.h"

#include <csignal>

using TestSupport::Only;
using TestSupport::Pump;
using TestSupport::Received;

namespace
{
    // The push helpers address whatever window sdlId names at the time; two tests change it to
    // reach another window.
    class MessageQueue : public TestSupport::WindowFixture
    {
    protected:
        void PushButton(Uint32 type, Uint8 button, Uint8 clicks, int x, int y)
        {
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, type, button, clicks, x, y));
        }

        void PushMotion(int x, int y) { ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, x, y)); }

        void PushWheel(int notches, bool flipped)
        {
            ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, notches, flipped));
        }

        void PushText(const char* utf8) { ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, utf8)); }

        // The range from WM_KEYDOWN to WM_SYSKEYUP also contains WM_CHAR, so comparing the whole
        // list shows as well that no character message slipped in.
        std::vector<UINT> KeyMessages()
        {
            std::vector<UINT> numbers;
            for (const MSG& message : Received())
                if (message.message >= WM_KEYDOWN && message.message <= WM_SYSKEYUP)
                    numbers.push_back(message.message);
            return numbers;
        }
    };
}

TEST_F(MessageQueue, KeysBecomeVirtualKeyMessagesWithTheirScanCodes)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    // The last argument marks a press repeated by holding the key, which sets KF_REPEAT_BIT in the
    // second message.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, true);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    Pump();

    const std::vector<MSG> downs = Only(WM_KEYDOWN);
    const std::vector<MSG> ups = Only(WM_KEYUP);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
    // The low 16 bits hold the repeat count 1 and the next eight the scan code 0x1E, together
    // 0x001E0001.
    EXPECT_EQ(downs[0].lParam, 1 | (0x1E << 16));
    EXPECT_EQ(downs[1].lParam, 1 | (0x1E << 16) | KF_REPEAT_BIT);
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>('A'));
    // A release also sets bit 30, the key was down before, and bit 31, it is going up: 0xC01E0001.
    // The cast drops any sign extension of lParam.
    EXPECT_EQ(static_cast<uint32_t>(ups[0].lParam), 1u | (0x1Eu << 16) | 0xC0000000u);
    // The scan code taken back out of the message must lead to the same virtual key.
    EXPECT_EQ(MapVirtualKeyW((static_cast<uint32_t>(downs[0].lParam) >> 16) & 0xFF, MAPVK_VSC_TO_VK), 'A');
}

TEST_F(MessageQueue, VirtualKeysFollowTheTableAndTheLayout)
{
    struct Case
    {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint8_t code;
        bool extended;
    };
    // Letters follow the keycode, so the layout decides: the key at Z that types y gives 'Y'. The
    // digit row follows the position, so the key at 1 gives '1' although it types an ampersand.
    // The extended flag separates keys that share a code, such as the two Enter keys, both 0x0D.
    const Case cases[] = {
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 0x20, false},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D, true},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0x10, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11, true},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25, true},
        {SDL_SCANCODE_F12, SDLK_F12, 0x7B, false},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, 0x61, false},
        {SDL_SCANCODE_Z, SDLK_y, 'Y', false},         // the German layout swaps Y and Z
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1', false}, // a French digit key
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0xC0, false},
    };
    for (const Case& c : cases)
    {
        const Platform::VirtualKey key = Platform::VirtualKeyFromSdl(c.scancode, c.keycode);
        EXPECT_EQ(key.code, c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(key.extended, c.extended) << SDL_GetScancodeName(c.scancode);
    }
    // A key without a virtual key gives code 0.
    EXPECT_EQ(Platform::VirtualKeyFromSdl(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY).code, 0);
    EXPECT_EQ(MapVirtualKeyW(0x39, MAPVK_VSC_TO_VK), VK_SPACE);
    EXPECT_EQ(MapVirtualKeyW(0x1C, MAPVK_VSC_TO_VK), VK_RETURN);
    // 0x36 is the scan code of the right Shift key, yet the answer is the common VK_SHIFT.
    EXPECT_EQ(MapVirtualKeyW(0x36, MAPVK_VSC_TO_VK), VK_SHIFT);
}

TEST_F(MessageQueue, AltMakesSystemKeysButNotWithCtrl)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x);
    PushKey(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x);
    // The release of Alt itself still counts as a system key.
    PushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
    // From here on Ctrl is held when Alt goes down, the combination that AltGr produces, and all
    // four messages must be plain key messages.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RALT, SDLK_RALT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    Pump();

    EXPECT_EQ(KeyMessages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP, WM_KEYDOWN,
                                                WM_KEYDOWN, WM_KEYUP, WM_KEYUP}));
    const std::vector<MSG> system = Only(WM_SYSKEYDOWN);
    EXPECT_EQ(system[0].wParam, VK_MENU);
    // The Alt press carries the Alt bit in its own message.
    EXPECT_TRUE(system[0].lParam & KF_ALTDOWN_BIT);
    EXPECT_EQ(system[1].wParam, static_cast<WPARAM>('X'));
}

TEST_F(MessageQueue, AltF4ClosesTheWindowAndEndsInTheQuitMessage)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4);
    // One pump goes the whole way: the system key F4 leads to WM_CLOSE, and its default handling
    // destroys the window.
    Pump();
    ASSERT_EQ(Only(WM_CLOSE).size(), 1u);
    ASSERT_EQ(Only(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window));

    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and still fills in the message.
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(MessageQueue, ClosingTheWindowDestroysItThroughTheDefaultHandling)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
    EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
    MSG message{};
    // Unlike GetMessageW, PeekMessageW returns true for WM_QUIT, so only the message number tells
    // it apart.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
}

TEST_F(MessageQueue, TextBecomesOneCharacterMessagePerUtf16Unit)
{
    // Pressed before the text comes, so that the character messages have a key whose scan code
    // they can carry.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    // Four characters of one, two, three and four bytes. The last, U+1F600, lies beyond 16 bits
    // and needs the pair 0xD83D and 0xDE00, which makes five messages.
    PushText("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    Pump();
    const std::vector<MSG> chars = Only(WM_CHAR);
    ASSERT_EQ(chars.size(), 5u);
    const WPARAM expected[] = {'a', 0xE4, 0x20AC, 0xD83D, 0xDE00};
    for (size_t i = 0; i < chars.size(); ++i)
    {
        EXPECT_EQ(chars[i].wParam, expected[i]);
        // The scan code of the key that typed it.
        EXPECT_EQ((static_cast<uint32_t>(chars[i].lParam) >> 16) & 0xFF, 0x1Eu);
    }
}

TEST_F(MessageQueue, ControlKeysTypeTheirCharacterRightAfterTheKey)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Pump();
    // No text event was pushed, so the WM_CHAR with 13 comes from the key press itself and has to
    // sit between press and release.
    ASSERT_EQ(Received().size(), 3u);
    EXPECT_EQ(Received()[0].message, WM_KEYDOWN);
    EXPECT_EQ(Received()[1].message, WM_CHAR);
    EXPECT_EQ(Received()[1].wParam, 13u);
    EXPECT_EQ(Received()[2].message, WM_KEYUP);
}

TEST_F(MessageQueue, MouseMessagesCarrySignedClientCoordinatesAndHeldButtons)
{
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 3, 4);
    PushMotion(-5, 10);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, -5, 10);
    // A press of this extra button gives no message, which is why three are expected for four
    // events.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 0, 0);
    Pump();

    ASSERT_EQ(Received().size(), 3u);
    EXPECT_EQ(Received()[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(Received()[0].wParam, MK_LBUTTON);
    EXPECT_EQ(Received()[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(Received()[1].wParam, MK_LBUTTON);
    // As 16 bits, -5 is 0xFFFB; read without its sign it would be 65531. Positions left of or
    // above the client area depend on the signed reading.
    EXPECT_EQ(GET_X_LPARAM(Received()[1].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(Received()[1].lParam), 10);
    EXPECT_EQ(Received()[2].message, WM_LBUTTONUP);
    // The button state is the one after the event, so the released button is no longer in it.
    EXPECT_EQ(Received()[2].wParam, 0u);
}

TEST_F(MessageQueue, EverySecondPressIsADoubleClickInADoubleClickClass)
{
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 1, 1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 1, 1);
    // The even click counts, 2 and 4, become double clicks and the odd ones, 1 and 3, plain
    // presses, whichever button it is.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 4, 1, 1);
    Pump();
    std::vector<UINT> numbers;
    for (const MSG& message : Received())
        numbers.push_back(message.message);
    EXPECT_EQ(numbers, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MBUTTONDBLCLK}));

    // Registered with style 0, thus without double clicks: the press with count 2 below arrives as
    // a plain WM_LBUTTONDOWN.
    ASSERT_TRUE(TestSupport::Register(L"Plain", 0));
    const HWND plain = CreateWindowExW(0, L"Plain", L"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    sdlId = SDL_GetWindowID(Platform::GetSdlWindow(plain));
    // Drops the earlier clicks and whatever creating the second window sent.
    Received().clear();
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 1, 1);
    Pump();
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].message, WM_LBUTTONDOWN);
}

TEST_F(MessageQueue, TheWheelTurns120PerNotch)
{
    PushWheel(-1, false);
    PushWheel(2, false);
    // The flipped flag reverses the direction, so +1 gives -120.
    PushWheel(1, true);
    Pump();
    const std::vector<MSG> wheels = Only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -120);
    // Two notches in one event stay one message with 2 * 120.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), 240);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[2].wParam), -120);
}

TEST_F(MessageQueue, MinimisingReportsZeroSizeAndRestoringTheRealOne)
{
    RECT before{};
    GetClientRect(window, &before);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    RECT minimised{};
    // While minimised the client area itself reads as empty, in line with the zero size in the
    // WM_SIZE message.
    GetClientRect(window, &minimised);
    EXPECT_EQ(minimised.right, 0);
    EXPECT_EQ(minimised.bottom, 0);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();

    const std::vector<MSG> sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
    // The width is in the low word and the height in the high word, and both are the values from
    // before minimising.
    EXPECT_EQ(sizes[1].lParam, MAKELPARAM(before.right, before.bottom));
}

TEST_F(MessageQueue, OutsideResizesReportOnlyTheSizeTheWindowHasNow)
{
    // The user drags the frame through one size to the next.
    SDL_SetWindowSize(Platform::GetSdlWindow(window), 480, 300);
    // Still waiting when the window changes again below, so by the time of the pump this size is
    // out of date.
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 480, 300);
    SDL_SetWindowSize(Platform::GetSdlWindow(window), 500, 400);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 500, 400);
    Pump();
    const std::vector<MSG> sizes = Only(WM_SIZE);
    // Reporting 480 by 300 as well would make the program adapt to a size the window no longer
    // has.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(500, 400));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 500);
}

TEST_F(MessageQueue, FocusChangesActivate)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    const std::vector<MSG> activations = Only(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    // Only the low word tells the kind of activation; in Win32 the high word holds the minimised
    // state.
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
}

TEST_F(MessageQueue, PeekingKeepsTheMessageAndQuitComesLast)
{
    // Posted first on purpose: the ordinary message posted after it must still be delivered before
    // the quit.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageW(window, WM_NULL, 7, 8));
    MSG message{};
    // PM_NOREMOVE leaves the message in the queue, so the GetMessageW below gets the same one,
    // with wParam 7.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_NULL);
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
    // The exit code given to PostQuitMessage arrives as wParam.
    EXPECT_EQ(message.wParam, 3u);
    // The quit message is delivered once; afterwards the queue is empty.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));

    // This value belongs to no window, so the post fails at once and sets the last error.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t{0x99}), WM_NULL, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, KeyStateFollowsTheTakenMessagesAsyncStateTheEvents)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Bit 0x8000 means that the key is down. GetAsyncKeyState sees the press as soon as the event
    // is there, while GetKeyState changes only when the key message is taken by the pump.
    EXPECT_TRUE(GetAsyncKeyState(VK_ESCAPE) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_ESCAPE) & 0x8000);
    Pump();
    EXPECT_TRUE(GetKeyState(VK_ESCAPE) & 0x8000);
    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Pump();
    EXPECT_FALSE(GetKeyState(VK_ESCAPE) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_ESCAPE) & 0x8000);
}

TEST_F(MessageQueue, EventsOfUnknownWindowsAreDropped)
{
    // Made through SDL alone, so no window handle belongs to it.
    SDL_Window* foreign = SDL_CreateWindow("foreign", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
    ASSERT_NE(foreign, nullptr);
    sdlId = SDL_GetWindowID(foreign);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    Pump();
    EXPECT_TRUE(Received().empty());
    // The window system does not know this window, so the test has to destroy it itself.
    SDL_DestroyWindow(foreign);
}

TEST(MessageQueueTermination, ASignalBeforeAnyWindowClosesTheFirstWindowThatComes)
{
    // This test runs without the fixture and therefore resets the window system, clears the list
    // and registers the class itself.
    Platform::ResetWindowSystem();
    TestSupport::Received().clear();
    ASSERT_TRUE(TestSupport::Register(L"TestWindowClass", 0));
    const auto make = [] {
        return CreateWindowExW(0, L"TestWindowClass", L"Test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    };
    const HWND first = make();
    ASSERT_NE(first, nullptr);
    DestroyWindow(first);
    // Takes what destroying the first window left in the queue, so that it cannot be mistaken for
    // the effect of the signal.
    Pump();

    // A program still starting: the signal is a quit request, not the end of the process.
    Platform::TurnTerminationIntoQuit();
    ASSERT_EQ(raise(SIGTERM), 0);
    // There is no window to close yet; the request has to survive this pump until one is created.
    Pump();
    TestSupport::Received().clear();
    const HWND window = make();
    ASSERT_NE(window, nullptr);
    Pump();
    // The signal reaches the new window as an ordinary WM_CLOSE, so the program ends the same way
    // as when the user closes it.
    EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
    // Leaves no window or pending quit behind for the next test.
    Platform::ResetWindowSystem();
}
