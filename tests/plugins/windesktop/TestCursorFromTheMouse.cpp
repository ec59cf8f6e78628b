/*
 * Pushes SDL mouse events at the desktop window and checks the cursor positions, movements and
 * actions that come of them. The fixture installs a real mouse input, loads the game's control and
 * cursor files, and renders at 1.5 times the window size, so that window and render coordinates
 * differ. Pump delivers the events, which already moves the cursor; InputStep then updates the
 * input manager, the controls and the cursor. The signal handlers add to one list of texts, so the
 * tests can compare the order of actions too.
 */
#include "DesktopFixture.h"

#include "support/BuildPaths.h"

#include "engine/render/display/DisplayParams.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinMouseInput.h"

#include "platform/win32/system/Clock.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Engine::CursorAction;

namespace
{
    // The game's content file, read as the game reads it.
    Engine::XML::Node ReadDataFile(const char* name)
    {
        std::ifstream file(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR) + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Engine::XML::Node root;
        // A file that cannot be opened gives no bytes, so it is reported here by name.
        EXPECT_FALSE(bytes.empty()) << name;
        // Each byte becomes one wide character without any decoding, which is right for ASCII
        // text.
        EXPECT_TRUE(root.Deserialize(std::wstring(bytes.begin(), bytes.end()), false, true)) << name;
        return root;
    }

    // The mouse of the desktop window drives the controls of "input.put" and the cursor of
    // "cursor.cur", as in the running game.
    class CursorFromTheMouse : public DesktopFixture, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    protected:
        void SetUp() override
        {
            DesktopFixture::SetUp();
            // Time is set by hand so that the gaps between clicks are exactly those the test asks
            // for, however slow the machine is.
            Platform::SetManualClock(true);
            Platform::SetTickCount(100000);

            Engine::InputManager* inputs = engine->GetInputManager();
            mouse = std::make_shared<Input::WinMouseInput>(engine, inputs->GetParams());
            inputs->AddMouseInput(mouse);
            inputs->SetMouseInput(mouse->GetName(), false);
            ASSERT_TRUE(mouse->Init());

            // Rendering at 1.5 times the window's 640 x 480.
            Engine::DisplayModeFullscreen mode = display->GetParams().currentMode;
            // The factors must agree with the sizes: 960 / 640 and 720 / 480 are both 1.5. A
            // window point of (100, 50) is then (150, 75) in render coordinates.
            mode.width = 960;
            mode.height = 720;
            mode.physicalWidth = 640;
            mode.physicalHeight = 480;
            mode.renderPhysicalFactorX = 1.5f;
            mode.renderPhysicalFactorY = 1.5f;
            display->GetParams().currentMode = mode;

            controls = engine->GetInputControllerManager();
            // The controls belong to the engine, which outlives a single test, so whatever they
            // held before is dropped first.
            controls->Clear();
            controls->Load(ReadDataFile("input.put"));
            ASSERT_TRUE(controls->Init());
            cursor = engine->GetCursor();
            cursor->Load(ReadDataFile("cursor.cur"));
            ASSERT_TRUE(cursor->Init());
            display->modeChangedSignal.emit(mode);

            // Connected last, so that nothing raised during the set-up gets into the list of
            // events.
            cursor->StartDBLSignal.connect(this, &CursorFromTheMouse::onDbl);
            cursor->StartSignal.connect(this, &CursorFromTheMouse::onStart);
            cursor->StopSignal.connect(this, &CursorFromTheMouse::onStop);
        }

        void TearDown() override
        {
            // The cursor and the controls are the engine's and stay after the test, so they are
            // detached here rather than destroyed.
            controls->RemoveControlElement(cursor);
            controls->Clear();
            Engine::InputManager* inputs = engine->GetInputManager();
            // The manager gives up the mouse and selects another input by name before the fixture
            // drops its own pointer, and all of this comes before the base class takes the window
            // down.
            inputs->RemoveMouseInput(mouse);
            inputs->SetMouseInput(L"NULLMouseInput", false);
            mouse.reset();
            Platform::SetManualClock(false);
            DesktopFixture::TearDown();
        }

        // The engine's input step.
        void InputStep()
        {
            // A fixed step of 1/120 s. It does not advance the manual clock; a test does that
            // itself.
            const float step = 1.0f / 120.0f;
            engine->GetInputManager()->Update(step);
            controls->Update(step);
            cursor->SetTimeDelta(step);
        }

        // The count is the one SDL reports with a button event: 2 marks the second click of a
        // double click. Press and release go through the same pump, so a single input step has to
        // deal with both.
        void Click(Uint8 clicks, int x, int y)
        {
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, clicks, x, y));
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, clicks, x, y));
            Pump();
            InputStep();
        }

    public:
        int32_t onDbl(Engine::Cursor&, const CursorAction::Enumeration& a, Engine::ProcessedList&)
        {
            return note(L"dbl", a);
        }
        int32_t onStart(Engine::Cursor&, const CursorAction::Enumeration& a, Engine::ProcessedList&)
        {
            return note(L"start", a);
        }
        int32_t onStop(Engine::Cursor&, const CursorAction::Enumeration& a, Engine::ProcessedList&)
        {
            return note(L"stop", a);
        }

    protected:
        int32_t note(const std::wstring& what, CursorAction::Enumeration action)
        {
            // For example, "start" with ACTION1 is kept as "start ACTION1".
            events.push_back(what + L" " + CursorAction::ToString(action));
            return 0;
        }

        std::shared_ptr<Input::WinMouseInput> mouse;
        Engine::InputControllerManager* controls = nullptr;
        Engine::Cursor* cursor = nullptr;
        std::vector<std::wstring> events;
    };
}

TEST_F(CursorFromTheMouse, FollowsTheMouseInRenderCoordinatesAndTurnsClicksIntoActions)
{
    // Half of the render width of 960: the cursor begins in the middle.
    EXPECT_FLOAT_EQ(cursor->GetPosition()[0], 480.0f);
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 100, 50));
    Pump();
    // 100 * 1.5 = 150 and 50 * 1.5 = 75, reached by the pump alone, before any input step.
    EXPECT_FLOAT_EQ(cursor->GetPosition()[0], 150.0f);
    EXPECT_FLOAT_EQ(cursor->GetPosition()[1], 75.0f);
    InputStep();
    EXPECT_FALSE(controls->Get(L"CURSOR_ABS_X")->IsActive());

    // The cursor places the system pointer where it stands; the mouse state follows at once.
    cursor->SetPosition(cml::vector2f(300.0f, 330.0f));
    // In the mouse state, x is in render coordinates and clientX in window coordinates: 300 / 1.5
    // = 200. No pump comes between, so the state cannot be waiting for a motion event.
    EXPECT_EQ(mouse->GetState(false)->x, 300);
    EXPECT_EQ(mouse->GetState(false)->clientX, 200);
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 201, 220));
    Pump();
    // 201 * 1.5 = 301.5 arrives as the whole number 302, which is 2 further than the 300 set
    // above.
    EXPECT_FLOAT_EQ(cursor->GetPosition()[0], 302.0f);
    EXPECT_FLOAT_EQ(cursor->GetDelta()[0], 2.0f);
    InputStep();

    // Left of the window the cursor stops at its edge and takes the system pointer along.
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, -10, 220));
    Pump();
    // -10 * 1.5 would be -15; both the cursor and the mouse state are held at 0.
    EXPECT_FLOAT_EQ(cursor->GetPosition()[0], 0.0f);
    EXPECT_EQ(mouse->GetState(false)->x, 0);
    EXPECT_EQ(mouse->GetState(false)->clientX, 0);
    InputStep();

    Click(1, 201, 220);
    Platform::AdvanceManualClock(std::chrono::milliseconds(120));
    // The system's second click of a double click, within its double-click time.
    Click(2, 201, 220);
    Platform::AdvanceManualClock(std::chrono::milliseconds(2000));
    Click(1, 201, 220);
    // The second click, 120 ms after the first, gives "dbl" ahead of its own start and stop. The
    // third comes 2000 ms later with a count of 1 and gives only the plain pair.
    EXPECT_EQ(events, (std::vector<std::wstring>{L"start ACTION1", L"stop ACTION1", L"dbl ACTION1", L"start ACTION1",
                                                 L"stop ACTION1", L"start ACTION1", L"stop ACTION1"}));
}

TEST_F(CursorFromTheMouse, TheWheelGivesUpAndDown)
{
    ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, 1));
    Pump();
    // One notch counts as 120, as in Windows wheel messages, and turning down keeps the minus
    // sign. The value is read before the input step.
    EXPECT_FLOAT_EQ(cursor->GetActionValue(CursorAction::ACTIONUP), 120.0f);
    InputStep();
    ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, -1));
    Pump();
    EXPECT_FLOAT_EQ(cursor->GetActionValue(CursorAction::ACTIONDOWN), -120.0f);
    InputStep();
    // No event marks the end of a wheel turn, yet each notch gives a start and a stop, and both
    // pairs are complete after the second input step.
    EXPECT_EQ(events, (std::vector<std::wstring>{L"start ACTIONUP", L"stop ACTIONUP", L"start ACTIONDOWN",
                                                 L"stop ACTIONDOWN"}));
}
