/*
 * Sends mouse messages to the mouse input and checks the signals, positions, deltas and button
 * states that result. Positions arrive in window pixels and are multiplied by the factors of the
 * last mode change, so tests that look at coordinates call SetFactors first. A movement opens with
 * a start signal and lasts until a button message ends it or, with signalOnMessage on, until the
 * next Update. With it off, messages are queued for Update and an empty step leaves the movement
 * running. Game and console are recorded separately, as console mode switches between them.
 */
#include "DesktopFixture.h"

#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinMouseInput.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Engine::AxisMode;
using Engine::AxisName;
using Engine::MouseButton;

namespace
{
    // What the mouse signals of one set said, in order: "start", "axis 0 1", "move", "stop",
    // "down 0", "up 0", "dbl 0".
    class MouseRecorder : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        void Listen(Engine::MouseInputSignals& set)
        {
            set.MouseAxis.connect(this, &MouseRecorder::onAxis);
            set.MouseMove.connect(this, &MouseRecorder::onMove);
            set.MouseMoveStop.connect(this, &MouseRecorder::onStop);
            set.MouseMoveStart.connect(this, &MouseRecorder::onStart);
            set.MouseDown.connect(this, &MouseRecorder::onDown);
            set.MouseUp.connect(this, &MouseRecorder::onUp);
            set.MouseDblClick.connect(this, &MouseRecorder::onDouble);
        }

        // Logs axis and mode as numbers. In the expected lists axis 0 is X, 1 is Y and 2 the
        // wheel; mode 1 stands for a rising value, 2 for a falling one and 3 for either, so one
        // moved axis gives two entries.
        int32_t onAxis(Engine::MouseState&, AxisName::Enumeration axis, AxisMode::Enumeration mode,
                       Engine::ProcessedList&)
        {
            return note(L"axis " + std::to_wstring(axis) + L" " + std::to_wstring(mode));
        }
        int32_t onMove(Engine::MouseState&, Engine::ProcessedList&) { return note(L"move"); }
        // Stop is the one signal here whose label is kept, so stopLabels has an entry for each
        // "stop" in events.
        int32_t onStop(Engine::MouseState&, Engine::ProcessedList& processed)
        {
            stopLabels.push_back(processed.GetLabel());
            return note(L"stop");
        }
        int32_t onStart(Engine::MouseState&, Engine::ProcessedList&) { return note(L"start"); }
        int32_t onDown(Engine::MouseState&, MouseButton::Enumeration button, Engine::ProcessedList&)
        {
            return note(L"down " + std::to_wstring(button));
        }
        int32_t onUp(Engine::MouseState&, MouseButton::Enumeration button, Engine::ProcessedList&)
        {
            return note(L"up " + std::to_wstring(button));
        }
        int32_t onDouble(Engine::MouseState&, MouseButton::Enumeration button, Engine::ProcessedList&)
        {
            return note(L"dbl " + std::to_wstring(button));
        }

        // The counter is atomic because Update may emit on a worker thread. The vectors have no
        // such protection and are to be read only when no emit can be running.
        int32_t note(const std::wstring& what)
        {
            events.push_back(what);
            ++count;
            return 0;
        }

        std::vector<std::wstring> events;
        std::vector<std::wstring> stopLabels;
        std::atomic<int> count{0};
    };

    class WinMouseInputTest : public InputFixture<Input::WinMouseInput, MouseRecorder>
    {
    protected:
        Input::WinMouseState& State(bool inConsole = false)
        {
            return static_cast<Input::WinMouseState&>(*input->GetState(inConsole));
        }

        // Each coordinate is cut to 16 bits, so -7 travels as 0xFFF9 and the receiver has to
        // extend the sign. The 0 says that no button is held.
        void Move(int x, int y) { Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

        void SetFactors(float x, float y)
        {
            // Works on a copy, so the factors reach the listeners of modeChangedSignal without
            // altering the display's current mode. The fixed physical size gives relative
            // positions a known divisor.
            Engine::DisplayModeFullscreen mode = display->GetParams().currentMode;
            mode.physicalWidth = 640;
            mode.physicalHeight = 480;
            mode.renderPhysicalFactorX = x;
            mode.renderPhysicalFactorY = y;
            display->modeChangedSignal.emit(mode);
        }
    };
}

// From 0, 0 to 10, 20 both axes rise, giving modes 1 and 3 for each. The relative position is 10 /
// 640 = 0.015625. Repeating the position logs nothing, since both deltas are 0.
TEST_F(WinMouseInputTest, AMoveStartsMovesAlongEachAxisAndRepeatsNothing)
{
    SetFactors(1.0f, 1.0f);
    Move(10, 20);
    EXPECT_EQ(game.events,
              (std::vector<std::wstring>{L"start", L"axis 0 1", L"axis 0 3", L"axis 1 1", L"axis 1 3", L"move"}));
    EXPECT_EQ(State().x, 10);
    EXPECT_EQ(State().y, 20);
    EXPECT_FLOAT_EQ(State().relativeX, 10.0f / 640.0f);
    game.events.clear();
    Move(10, 20);
    EXPECT_TRUE(game.events.empty());

    // X falls by 5 and Y stands still, so only axis 0 is reported, with modes 2 and 3. No second
    // "start" appears because the movement is still running.
    Move(5, 20);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"axis 0 2", L"axis 0 3", L"move"}));
    EXPECT_EQ(State().deltaX, -5);
    EXPECT_EQ(State().deltaY, 0);
}

// 3 times 1.5 is 4.5 and becomes 5, 3 times 0.5 is 1.5 and becomes 2. Rounding halves to even
// would give 4 for the first, and truncation would give 0 for the later 1 times 0.5. The client
// coordinates keep the unscaled 3.
TEST_F(WinMouseInputTest, WindowPixelsAreScaledToRenderCoordinatesRoundingHalfUp)
{
    SetFactors(1.5f, 0.5f);
    Move(3, 3);
    EXPECT_EQ(State().x, 5);
    EXPECT_EQ(State().y, 2);
    EXPECT_EQ(State().clientX, 3);
    Move(1, 1);
    EXPECT_EQ(State().x, 2);
    EXPECT_EQ(State().y, 1);
}

// Negative positions occur while the mouse is captured outside the window. Read as an unsigned
// word, -7 would turn up as 65529.
TEST_F(WinMouseInputTest, NegativeClientCoordinatesStayNegative)
{
    SetFactors(1.0f, 1.0f);
    Move(-7, 30);
    EXPECT_EQ(State().x, -7);
    EXPECT_EQ(State().clientX, -7);
}

// Windows sends WM_LBUTTONDBLCLK in place of the second press. With double clicks off it is turned
// into "up 0" and "down 0", so a fast second click is not lost, at the price of an extra release
// after the real one.
TEST_F(WinMouseInputTest, WithoutDoubleClicksTheSecondPressIsUpAndDown)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Send(WM_LBUTTONUP, 0, 0);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 0", L"up 0", L"up 0", L"down 0"}));
    EXPECT_TRUE(State().IsButtonDown(MouseButton::LEFT));
}

// A double click sets the button down without marking it as pressed. Code that polls for presses
// therefore misses it and has to listen for the double click instead.
TEST_F(WinMouseInputTest, WithDoubleClicksTheSecondPressIsOneAndLeavesTheButtonDown)
{
    baseParams.scanDblClicks = true;
    Send(WM_RBUTTONDBLCLK, MK_RBUTTON, 0);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"dbl 1"}));
    EXPECT_TRUE(State().IsButtonDown(MouseButton::RIGHT));
    EXPECT_FALSE(State().IsButtonPressed(MouseButton::RIGHT));
}

TEST_F(WinMouseInputTest, ARealDoubleClickComesThroughTheWindow)
{
    for (Uint8 clicks : {Uint8{1}, Uint8{2}})
    {
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, clicks, 4, 4));
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, clicks, 4, 4));
    }
    // The events are only queued so far. The setting is looked at when a message is handled, so it
    // is enough to change it before Pump.
    baseParams.scanDblClicks = true;
    Pump();
    // The events carry the position 4, 4, but button messages do not report a move: the log holds
    // buttons only.
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 0", L"up 0", L"dbl 0", L"up 0"}));
}

// 3 times 1.5 rounds up to 5 and 7 times 2 is 14. SDL counts the wheel in notches, Windows in
// units of 120, so one notch of -1 arrives as -120.
TEST_F(WinMouseInputTest, RealMotionAndWheelComeThroughTheWindowScaledAndIn120PerNotch)
{
    SetFactors(1.5f, 2.0f);
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 3, 7));
    Pump();
    EXPECT_EQ(State().clientX, 3);
    EXPECT_EQ(State().x, 5);
    EXPECT_EQ(State().y, 14);

    ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, -1));
    Pump();
    EXPECT_EQ(State().deltaWheel, -120);
    EXPECT_EQ(game.events.back(), L"move");
}

TEST_F(WinMouseInputTest, AWheelNotchDownIsMinus120)
{
    // The high word is signed, which is why the negative delta survives the packing. The wheel
    // logs its axis and a "move" but no "start".
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"axis 2 2", L"axis 2 3", L"move"}));
    float smallest = 0.0f;
    float largest = 0.0f;
    float smallestMagnitude = 1000.0f;
    float largestMagnitude = 0.0f;
    float position = 99.0f;
    // The values passed in take part in the result: smallestMagnitude drops from 1000 to 120. The
    // variable largest goes from 0 to -120, so it is not a plain maximum. The wheel has no
    // position, which is why the 99 stays.
    EXPECT_TRUE(State().GetAxisValue({{AxisName::WHEEL, AxisMode::MINUS}}, smallest, largest, smallestMagnitude,
                                     largestMagnitude, position));
    EXPECT_EQ(largest, -120.0f);
    EXPECT_EQ(largestMagnitude, 120.0f);
    EXPECT_EQ(smallestMagnitude, 120.0f);
    EXPECT_EQ(position, 99.0f);
    EXPECT_FALSE(State().IsAxisMoved({{AxisName::WHEEL, AxisMode::PLUS}}));
    EXPECT_TRUE(State().IsAxisMoved({{AxisName::WHEEL, AxisMode::PLUS_MINUS}}));

    game.events.clear();
    // A wheel message with a delta of 0 counts as no movement, just like a move to the same place.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 0);
    EXPECT_TRUE(game.events.empty());
}

// PLUS_R turns the rise of 8 into -8, for the delta as well as for the position. Y did not move
// and adds nothing, so smallest and largest agree, and one moved axis in the list is enough for
// true.
TEST_F(WinMouseInputTest, AReversedAxisNegatesMovementAndPosition)
{
    SetFactors(1.0f, 1.0f);
    Move(8, 0);
    float smallest = 100.0f;
    float largest = 0.0f;
    float smallestMagnitude = 100.0f;
    float largestMagnitude = 0.0f;
    float position = 0.0f;
    EXPECT_TRUE(State().GetAxisValue({{AxisName::X, AxisMode::PLUS_R}, {AxisName::Y, AxisMode::PLUS}}, smallest,
                                     largest, smallestMagnitude, largestMagnitude, position));
    EXPECT_EQ(smallest, -8.0f);
    EXPECT_EQ(largest, -8.0f);
    EXPECT_EQ(position, -8.0f);
}

// Left goes down one message before right, so both are down but only right counts as pressed. With
// exclusive set, left alone fails because right is down too.
TEST_F(WinMouseInputTest, ButtonListsAskedWithAndWithoutExclusive)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0);
    EXPECT_FALSE(State().AreButtonsDown({MouseButton::LEFT}, true));
    EXPECT_TRUE(State().AreButtonsDown({MouseButton::LEFT}, false));
    EXPECT_TRUE(State().AreButtonsDown({MouseButton::LEFT, MouseButton::RIGHT}, true));
    EXPECT_TRUE(State().AreButtonsPressed({MouseButton::RIGHT}, false));
    EXPECT_FALSE(State().AreButtonsPressed({MouseButton::LEFT}, false));
    EXPECT_TRUE(State().AreButtonsUp({MouseButton::MIDDLE}, false));
    EXPECT_FALSE(State().AreButtonsUp({MouseButton::MIDDLE}, true));
    // 40 lies outside the known buttons; the answer has to be false and not a read past the stored
    // states.
    EXPECT_FALSE(State().IsButtonDown(static_cast<MouseButton::Enumeration>(40)));
}

// The movement is closed before the button is reported, so "stop" stands directly before "down 0"
// and a listener sees no click inside a running movement.
TEST_F(WinMouseInputTest, ButtonsEndAMovementAndTheInputStepEndsItToo)
{
    SetFactors(1.0f, 1.0f);
    Move(1, 1);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(game.events.back(), L"down 0");
    EXPECT_EQ(game.events[game.events.size() - 2], L"stop");
    EXPECT_FALSE(input->IsMoving());

    Move(2, 2);
    game.events.clear();
    // The stop caused by the button went to the game alone, while the one from Update goes to both
    // sets: the console's only entry comes from here. Update also clears the deltas and the
    // pressed state, but the button stays down.
    input->Update(0.0f);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"stop"}));
    EXPECT_EQ(console.events, (std::vector<std::wstring>{L"stop"}));
    EXPECT_EQ(game.stopLabels.back(), L"MOUSEMOVESTOP");
    EXPECT_EQ(State().deltaX, 0);
    EXPECT_EQ(State().sumX, 0);
    EXPECT_FALSE(State().IsButtonPressed(MouseButton::LEFT));
    EXPECT_TRUE(State().IsButtonDown(MouseButton::LEFT));
}

TEST_F(WinMouseInputTest, SettingTheCursorMovesTheStateWithoutSignals)
{
    SetFactors(2.0f, 2.0f);
    Move(10, 10);
    game.events.clear();
    // -1 leaves a coordinate as it is, so x stays at 20. The 100 is a render coordinate: divided
    // by the factor 2 it gives client y 50, which is where the system cursor has to be.
    input->SetCursorPosition(-1, 100);
    EXPECT_EQ(State().x, 20);
    EXPECT_EQ(State().y, 100);
    EXPECT_EQ(State().clientY, 50);
    EXPECT_TRUE(game.events.empty());
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(window->GetWindowHandle(), &cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 50);
    // The move the system reports for it lands where the state is already.
    Pump();
    EXPECT_TRUE(game.events.empty());
}

// The press changes the console's state only. After switching back, the game does not take the
// middle button for held.
TEST_F(WinMouseInputTest, ConsoleModeLeavesTheGameAlone)
{
    input->SetConsoleMode(true);
    Send(WM_MBUTTONDOWN, MK_MBUTTON, 0);
    EXPECT_TRUE(game.events.empty());
    EXPECT_FALSE(State(false).IsButtonDown(MouseButton::MIDDLE));
    EXPECT_TRUE(State(true).IsButtonDown(MouseButton::MIDDLE));
    EXPECT_EQ(console.events, (std::vector<std::wstring>{L"down 2"}));
}

TEST_F(WinMouseInputTest, QueuedMessagesWaitForTheInputStepAndMovesLastUntilAnotherRecord)
{
    SetFactors(1.0f, 1.0f);
    input->GetInputParams()->signalOnMessage = false;
    Move(4, 4);
    EXPECT_TRUE(game.events.empty());
    input->Update(0.0f);
    EXPECT_EQ(game.events.front(), L"start");
    EXPECT_EQ(game.events.back(), L"move");
    // The second Update has no records to handle and therefore ends nothing. The movement stays
    // open until the release arrives, whose handling logs "stop" before "up 0". The release is
    // reported although no press came before it.
    game.events.clear();
    input->Update(0.0f);
    EXPECT_TRUE(game.events.empty());
    EXPECT_TRUE(input->IsMoving());
    Send(WM_LBUTTONUP, 0, 0);
    input->Update(0.0f);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"stop", L"up 0"}));
}

TEST_F(WinMouseInputTest, QueuedMessagesSurviveAnInputStepOnAWorker)
{
    input->GetInputParams()->signalOnMessage = false;
    constexpr int kClicks = 2000;
    std::atomic<bool> done{false};
    // The worker alone calls Update while the test's thread adds records. Its last Update comes
    // after the flag was seen and so finds whatever the loop had left in the queue.
    std::thread worker([&] {
        while (!done)
            input->Update(0.0f);
        input->Update(0.0f);
    });
    for (int i = 0; i < kClicks; ++i)
    {
        input->onWindowsMessage(window->GetWindowHandle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        input->onWindowsMessage(window->GetWindowHandle(), WM_LBUTTONUP, 0, 0);
    }
    done = true;
    worker.join();
    // A click gives a press and a release and no hold, so 2000 clicks make 4000. There is no
    // movement in this test, hence no "stop" that would raise the count.
    EXPECT_EQ(game.count.load(), 2 * kClicks);
}

// 500 milliseconds is the Windows default. The setting is looked up on each call, so changing it
// needs no new Init.
TEST_F(WinMouseInputTest, TheDoubleClickTimeIsTheSystemsOrTheConfigured)
{
    EXPECT_EQ(input->GetDoubleClickTime(), 500u);
    baseParams.useSystemDblClickTime = false;
    baseParams.dblClickTime = 400;
    EXPECT_EQ(input->GetDoubleClickTime(), 400u);
}

// The states exist before Init and can be read, but a cursor position set this early is ignored
// and does not wait for Init. The params are declared first so that they outlive the input.
TEST_F(DesktopFixture, MouseCursorIsNotSetBeforeInit)
{
    Engine::InputBaseParams params;
    Input::WinMouseInput input(engine, &params);
    input.SetCursorPosition(30, 40);
    EXPECT_EQ(input.GetState(false)->x, 0);
    EXPECT_EQ(input.GetState(false)->y, 0);
    EXPECT_EQ(input.GetInputParams()->GetName(), L"WinMouseInputParams");
}
