/*
 * Feeds key and character messages to the keyboard input and compares an ordered text log of its
 * signals, along with the key state, against what is expected. Messages come from SDL events
 * through Pump, from Send, or from direct calls to onWindowsMessage. With signalOnMessage on they
 * are handled as they arrive; with it off they wait in a queue that Update empties, on whichever
 * thread calls it. Game and console have a recorder and a key state each, and console mode decides
 * which pair a message reaches.
 */
#include "DesktopFixture.h"

#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinKeyInput.h"

#include "platform/win32/system/Clock.h"
#include "platform/win32/window/VirtualKeys.h"

#include "support/ErrorMessage.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Engine::VirtualKeyCode;

namespace
{
    // What the key signals of one set said, in order: "down 65", "hold 65", "up 65", "typed 97",
    // "virtual 1".
    class KeyRecorder : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Several signals feed one list, so a test can check the order between different kinds,
        // such as a hold coming after its press.
        void Listen(Engine::KeyInputSignals& set)
        {
            set.KeyDown.connect(this, &KeyRecorder::onDown);
            set.KeyUp.connect(this, &KeyRecorder::onUp);
            set.KeyHold.connect(this, &KeyRecorder::onHold);
            set.KeyTyped.connect(this, &KeyRecorder::onTyped);
            set.VirtualKeyboardChanged.connect(this, &KeyRecorder::onVirtual);
        }

        int32_t onDown(Engine::KeyState&, VirtualKeyCode::Enumeration key, Engine::ProcessedList& processed)
        {
            labels.push_back(processed.GetLabel());
            // Leaves a mark on the list that travels with the press. onHold counts it: 1 means
            // that the hold was given the same list as the press, 0 that it got a fresh one.
            processed.Process(L"recorder");
            return note(L"down", key);
        }

        int32_t onUp(Engine::KeyState&, VirtualKeyCode::Enumeration key, Engine::ProcessedList& processed)
        {
            labels.push_back(processed.GetLabel());
            return note(L"up", key);
        }

        int32_t onHold(Engine::KeyState&, VirtualKeyCode::Enumeration key, Engine::ProcessedList& processed)
        {
            labels.push_back(processed.GetLabel());
            holdsSeenProcessed.push_back(processed.GetCount(L"recorder"));
            return note(L"hold", key);
        }

        int32_t onTyped(Engine::KeyState&, const wchar_t& character, Engine::ProcessedList&)
        {
            // Typed characters add no label, so labels can be shorter than events and the two must
            // not be matched by index once characters are involved.
            return note(L"typed", character);
        }

        int32_t onVirtual(bool on) { return note(L"virtual", on ? 1 : 0); }

        // Only count may be read while another thread is still emitting. The vectors are
        // unguarded, so a test with a worker has to join it before looking at them.
        int32_t note(const wchar_t* what, int value)
        {
            events.push_back(std::wstring(what) + L" " + std::to_wstring(value));
            ++count;
            return 0;
        }

        std::vector<std::wstring> events;
        std::vector<std::wstring> labels;
        std::vector<uint32_t> holdsSeenProcessed;
        std::atomic<int> count{0};
    };

    class WinKeyInputTest : public InputFixture<Input::WinKeyInput, KeyRecorder>
    {
    protected:
        // The cast is unchecked and relies on the input creating its states as WinKeyState.
        // Without an argument it gives the game's state.
        Input::WinKeyState& State(bool inConsole = false)
        {
            return static_cast<Input::WinKeyState&>(*input->GetState(inConsole));
        }

        // The value 1 is a repeat count of one with bit 30, the previous key state, clear. It
        // stays clear even when a test sends the same press again, so a repeat can be recognised
        // only by the key already being down.
        void Down(UINT key) { Send(WM_KEYDOWN, key, 1); }
        // Bits 31 and 30 are set, as Windows does for a release: the key is going up and was down
        // before. The low word is again a repeat count of one.
        void Up(UINT key) { Send(WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u)); }
        // A character with the scan code of the key that typed it.
        void Char(WPARAM character, UINT key)
        {
            // WM_CHAR carries a character in place of a key code, so the key can be identified
            // only by the scan code in bits 16 to 23 of lParam. A key of 0 gives scan code 0, as
            // for text that no single key produced.
            Send(WM_CHAR, character, static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16));
        }
    };
}

// Pumped once per event because the pressed state has to be looked at between press and release. A
// single press logs both "down 65" and "hold 65".
TEST_F(WinKeyInputTest, ARealKeyGoesDownAndUpThroughTheWindow)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    Pump();
    EXPECT_TRUE(State().IsDown('A'));
    EXPECT_TRUE(State().IsKeyPressed(VirtualKeyCode::VKC_A));
    EXPECT_EQ(State().lastKey, 'A');
    PushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    Pump();
    EXPECT_FALSE(State().IsDown('A'));
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 65", L"hold 65", L"up 65"}));
}

// Three identical messages give one press and three holds, the first hold belonging to the press
// itself. The last message was a repeat, so the key is down but no longer counts as pressed.
TEST_F(WinKeyInputTest, AutoRepeatHoldsWithoutPressingAgain)
{
    Down('X');
    Down('X');
    Down('X');
    EXPECT_FALSE(State().IsKeyPressed(VirtualKeyCode::VKC_X));
    EXPECT_TRUE(State().IsDown('X'));
    Up('X');
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 88", L"hold 88", L"hold 88", L"hold 88", L"up 88"}));
    EXPECT_EQ(game.labels, (std::vector<std::wstring>{L"KEYDOWN", L"KEYHOLD", L"KEYHOLD", L"KEYHOLD", L"KEYUP"}));
    // The hold after the press still knows who took the press.
    EXPECT_EQ(game.holdsSeenProcessed, (std::vector<uint32_t>{1, 0, 0}));
}

TEST_F(WinKeyInputTest, ReleasingAKeyThatIsNotDownOnlyResets)
{
    Char('a', 'A');
    EXPECT_EQ(State().typedCharacter, L'a');
    Down('B');
    // C was not down, so no "up 67" appears and the last event is still B's hold. The release
    // nevertheless sets lastKey to 255 and clears the typed character, while B stays down.
    Up('C');
    EXPECT_EQ(State().typedCharacter, 0);
    EXPECT_EQ(State().lastKey, 255);
    EXPECT_TRUE(State().IsDown('B'));
    EXPECT_EQ(game.events.back(), L"hold 66");
}

// Windows reports AltGr as Ctrl and Alt together. Releasing Alt (18) takes Ctrl (17) out of the
// state, but only Alt's release is signalled, so a listener that pairs presses with releases sees
// none for Ctrl.
TEST_F(WinKeyInputTest, ReleasingAltClearsCtrlWithoutASignal)
{
    Down(VK_CONTROL);
    Down(VK_MENU);
    game.events.clear();
    Up(VK_MENU);
    EXPECT_FALSE(State().IsDown(VK_CONTROL));
    EXPECT_FALSE(State().IsDown(VK_MENU));
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"up 18"}));
    // Ctrl's release finds it up already.
    Up(VK_CONTROL);
    EXPECT_EQ(game.events.size(), 1u);
}

// The window passes on each Alt event in a system and an ordinary form, yet the log holds one
// press, one hold and one release. Handling both forms would add a second hold.
TEST_F(WinKeyInputTest, AltArrivesThroughTheSystemKeyMessages)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    Pump();
    EXPECT_TRUE(State().IsDown(VK_MENU));
    PushKey(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT);
    Pump();
    EXPECT_FALSE(State().IsDown(VK_MENU));
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 18", L"hold 18", L"up 18"}));
}

TEST_F(WinKeyInputTest, OnlyTextCharactersAreTyped)
{
    // Control characters such as 13, 8, 9, 27 and the 1 of Ctrl+A are dropped, while the space
    // passes. 0xD83D is half of a surrogate pair and passes by itself, since characters are
    // handled one UTF-16 unit at a time.
    struct Case
    {
        WPARAM character;
        UINT key;
        bool typed;
    };
    const Case cases[] = {
        {13, VK_RETURN, false}, {8, VK_BACK, false}, {9, VK_TAB, false}, {32, VK_SPACE, true},   {1, 'A', false},
        {0x00E4, 'Q', true},    {'a', 'A', true},    {0xD83D, 0, true},  {27, VK_ESCAPE, false}, {'!', '1', true},
    };
    for (const Case& c : cases)
    {
        game.events.clear();
        Char(c.character, c.key);
        const std::vector<std::wstring> expected =
            c.typed ? std::vector<std::wstring>{L"typed " + std::to_wstring(c.character)} : std::vector<std::wstring>{};
        EXPECT_EQ(game.events, expected) << c.character;
    }
    // A dead key is not text yet. The count of 1 is what the last case, the typed exclamation
    // mark, left in the list.
    Send(WM_DEADCHAR, '^', 0);
    EXPECT_EQ(game.events.size(), 1u);
}

// The four bytes are the UTF-8 form of U+1F004. Less 0x10000 that is 0xF004, which splits into
// 0xD83C (55356) and 0xDC04 (56324), so one character gives two typed signals after the space.
TEST_F(WinKeyInputTest, TypedTextFromSdlArrivesAsUtf16Units)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
    ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, " \xf0\x9f\x80\x84"));
    Pump();
    EXPECT_EQ(game.events,
              (std::vector<std::wstring>{L"down 32", L"hold 32", L"typed 32", L"typed 55356", L"typed 56324"}));
}

// K goes down at 1000 and up at 1250. At 1250 it has been down for 250, at 1300 up for 50, and the
// time for the opposite state reads 0 in both cases.
TEST_F(WinKeyInputTest, DownAndUpTimesCountFromTheLastChange)
{
    Platform::SetManualClock(true);
    Platform::SetTickCount(1000);
    Down('K');
    Platform::SetTickCount(1250);
    EXPECT_EQ(State().GetKeyDownTime(VirtualKeyCode::VKC_K), 250u);
    EXPECT_EQ(State().GetKeyUpTime(VirtualKeyCode::VKC_K), 0u);
    Up('K');
    Platform::SetTickCount(1300);
    EXPECT_EQ(State().GetKeyDownTime(VirtualKeyCode::VKC_K), 0u);
    EXPECT_EQ(State().GetKeyUpTime(VirtualKeyCode::VKC_K), 50u);
    // The manual clock does not belong to the fixture object, so it has to be switched off here or
    // later tests would run on a standing clock.
    Platform::SetManualClock(false);
}

TEST_F(WinKeyInputTest, KeyListsAskedWithAndWithoutExclusive)
{
    Down(VK_CONTROL);
    Down('S');
    const std::vector<VirtualKeyCode::Enumeration> both{VirtualKeyCode::VKC_CONTROL, VirtualKeyCode::VKC_S};
    const std::vector<VirtualKeyCode::Enumeration> ctrl{VirtualKeyCode::VKC_CONTROL};
    // With exclusive set, no other key may be down: Ctrl alone fails because S is down too. The
    // pair still counts as pressed although Ctrl went down one message earlier, so completing a
    // combination is enough.
    EXPECT_TRUE(State().AreKeysDown(both, true));
    EXPECT_TRUE(State().AreKeysPressed(both, true));
    EXPECT_FALSE(State().AreKeysDown(ctrl, true));
    EXPECT_TRUE(State().AreKeysDown(ctrl, false));
    // Each message is its own pass: only S went down in the last one.
    EXPECT_FALSE(State().AreKeysPressed(ctrl, false));
    EXPECT_EQ(State().CountKeysDown(both), 2u);
    EXPECT_EQ(State().CountKeysPressed(both), 1u);
    EXPECT_EQ(State().CountKeysUp(both), 0u);
    EXPECT_FALSE(State().AreKeysUp({VirtualKeyCode::VKC_S}, false));
    EXPECT_TRUE(State().AreKeysUp({VirtualKeyCode::VKC_A}, false));
    EXPECT_FALSE(State().AreKeysUp({VirtualKeyCode::VKC_A}, true));
    EXPECT_TRUE(State().IsAnyKeyDown());
    EXPECT_FALSE(State().AreAllKeysUp());
}

TEST_F(WinKeyInputTest, TheVirtualKeyboardSignalsOnlyChanges)
{
    input->SetVirtualKeyboard(true);
    input->SetVirtualKeyboard(true);
    EXPECT_TRUE(input->IsVirtualKeyboard());
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"virtual 1"}));
}

// Both signals and state are kept apart: Z is down for the console only. A game that polls its
// state sees as little of the console's typing as one that listens.
TEST_F(WinKeyInputTest, ConsoleModeLeavesTheGameAlone)
{
    input->SetConsoleMode(true);
    Down('Z');
    Char('z', 'Z');
    EXPECT_TRUE(game.events.empty());
    EXPECT_FALSE(State(false).IsDown('Z'));
    EXPECT_TRUE(State(true).IsDown('Z'));
    EXPECT_EQ(console.events, (std::vector<std::wstring>{L"down 90", L"hold 90", L"typed 122"}));
}

// Nothing is signalled until Update, which then replays the records in order. The typed character
// stays readable until the next Update clears it, whereas the key remains down until it is
// released.
TEST_F(WinKeyInputTest, QueuedMessagesWaitForTheInputStep)
{
    input->GetInputParams()->signalOnMessage = false;
    Down('Q');
    Char('q', 'Q');
    EXPECT_TRUE(game.events.empty());
    input->Update(0.0f);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"down 81", L"hold 81", L"typed 113"}));
    EXPECT_EQ(State().typedCharacter, L'q');
    // The next step starts without the character.
    input->Update(0.0f);
    EXPECT_EQ(State().typedCharacter, 0);
    EXPECT_TRUE(State().IsDown('Q'));
}

TEST_F(WinKeyInputTest, QueuedMessagesSurviveAnInputStepOnAWorker)
{
    input->GetInputParams()->signalOnMessage = false;
    constexpr int kPresses = 2000;
    std::atomic<bool> done{false};
    // The flag may be raised while an Update is running, or just after the queue was found empty.
    // The one more Update after the loop picks up records added since then.
    std::thread worker([&] {
        while (!done)
            input->Update(0.0f);
        input->Update(0.0f);
    });
    for (int i = 0; i < kPresses; ++i)
    {
        input->onWindowsMessage(window->GetWindowHandle(), WM_KEYDOWN, 'W', 1);
        input->onWindowsMessage(window->GetWindowHandle(), WM_KEYUP, 'W', static_cast<int32_t>(0xC0000001u));
    }
    done = true;
    worker.join();
    // Each press is worth three signals, down, hold and up, so 2000 presses make 6000. A lost
    // record or a swapped pair would change the sum, and the join before it makes the count final.
    EXPECT_EQ(game.count.load(), 3 * kPresses);
}

TEST_F(WinKeyInputTest, SettingsAreReadFromTheInputSection)
{
    Engine::XML::Node saved(L"WinKeyInputParams");
    input->GetInputParams()->signalOnMessage = false;
    input->GetInputParams()->Save(saved);
    // Starts as true, the opposite of what was saved, so that a read which leaves the variable
    // alone is noticed.
    bool stored = true;
    ASSERT_TRUE(saved.GetAttributeValue(stored, L"SIGNAL_ON_MSG"));
    EXPECT_FALSE(stored);
    EXPECT_EQ(input->GetInputParams()->GetName(), L"WinKeyInputParams");
    ASSERT_EQ(baseParams.inputParams.size(), 1u);
    // The input enters its params into the shared list and takes them out again when it is
    // destroyed, so the list must outlive it.
    input.reset();
    EXPECT_TRUE(baseParams.inputParams.empty());
}

TEST_F(DesktopFixture, KeyInputRefusesAnyOtherWindowPlugin)
{
    display->UninstallWindow(window);
    // Does the bare minimum of the interface. What matters is only that it is a different type
    // from the window the keyboard input expects.
    class OtherWindow : public Engine::IWindow
    {
    public:
        OtherWindow() : IWindow(L"OtherWindow", nullptr) {}
        bool Init() override { return true; }
        bool UpdateMode() override { return true; }
        void Show(bool) override {}
        void SetTitle(const std::wstring&) override {}
        cml::vector2i GetClientSize() override { return {}; }
        void* GetHandle() override { return nullptr; }
        bool ProcessMessages(int&) override { return true; }
    };
    auto other = std::make_shared<OtherWindow>();
    display->InstallWindow(other);
    // Declared before the input so that it is destroyed after it: the input still uses the list
    // when it goes.
    Engine::InputBaseParams params;
    Input::WinKeyInput input(engine, &params);
    EXPECT_EQ(TestSupport::ErrorMessageOf([&] { input.Init(); }), L"Incompatible Window Plugin Used!");
    EXPECT_FALSE(input.IsInitialised());
    // The fixture's own window is put back in the reverse order, so that the display ends the test
    // with the window it started with.
    display->UninstallWindow(other);
    display->InstallWindow(window);
}
