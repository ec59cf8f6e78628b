/*
 * Drives the engine's text console through its key slots and checks the edited line, the cursor,
 * the replies, the history and the Tab completion. A typed character goes into the current line,
 * Return runs that line, and run() then reads the reply from the history entry it left behind. The
 * engine is one instance shared by the whole process, so the fixture opens the console before a
 * test and closes it afterwards. Tests that change frame rates, log thresholds or texture settings
 * put these back at their own end.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/TypedConsoleCommand.h"
#include "engine/anim/ffd/FFD.h"
#include "engine/render/texture/TextureSettings.h"

#include "engine/input/InputFakes.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using Engine::MyEngine;
using Engine::VirtualKeyCode;

namespace
{
    // Cuts each wide character down to one char, which keeps ASCII text intact and mangles the
    // rest. That is enough here, because the result goes into failure messages and is never
    // compared.
    std::string narrow(const std::wstring& text)
    {
        return std::string(text.begin(), text.end());
    }

    // The engine's console, opened in debug mode, driven by hand through its key slots.
    class Console : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine->ConnectConsole(engine->GetConsoleCommandManager());
            // Debug mode has to be on before the toggle, because the key opens the console in
            // debug mode only. The check below matters as well: on a console that is already open,
            // the toggle would close it.
            engine->SetDebugMode(true);
            if (!engine->IsConsoleOpen())
                toggle();
            ASSERT_TRUE(engine->IsConsoleOpen());
        }

        void TearDown() override
        {
            // Lifts the limit a test may have set: -1 ends up as 4294967295, the largest unsigned
            // 32-bit value, which EngineCommandsReplyAndTakeEffect expects to read. This has to
            // come before the closing toggle, since a closed console takes no typing.
            run(L"E_MaxConsoleHistory -1");
            if (engine->IsConsoleOpen())
                toggle();
            engine->SetDebugMode(false);
        }

        // A press of the toggle key: its key-down, then the character it types.
        void toggle()
        {
            engine->onKeyDown(keys, VirtualKeyCode::VKC_OEM_5, processed);
            // The engine has to swallow this character. If it reached the line, each freshly
            // opened console would start with a backslash and the first command typed would not be
            // found.
            engine->onKeyTyped(keys, L'\\', processed);
        }

        // Sends a key through the hold slot. Control counts as down for this one event; the erase
        // runs in either case and does nothing when Control was not inserted.
        void press(VirtualKeyCode::Enumeration key, bool control = false)
        {
            if (control)
                keys.down.insert(VirtualKeyCode::VKC_CONTROL);
            engine->onKeyHold(keys, key, processed);
            keys.down.erase(VirtualKeyCode::VKC_CONTROL);
        }

        void type(const std::wstring& text)
        {
            for (const wchar_t character : text)
                engine->onKeyTyped(keys, character, processed);
        }

        // Asks the engine on each call instead of keeping a reference, because Return starts a
        // fresh line and a kept one could then be the wrong line.
        Engine::TypedConsoleCommand& current() { return *engine->GetConsoleCurrent(); }

        // Types the line and runs it; the reply of the line just run.
        std::wstring run(const std::wstring& text)
        {
            type(text);
            press(VirtualKeyCode::VKC_RETURN);
            // After Return the last history entry is the new empty line, so the line just run is
            // the one before it: with two entries, index 0. The text passed in must not be empty,
            // since Return on an empty line adds no entry and an older reply would be read.
            const auto& history = engine->GetConsoleHistory();
            return history[history.size() - 2]->GetResult();
        }

        MyEngine* engine = MyEngine::GetInstance();
        InputFakes::FakeKeyState keys;
        Engine::ProcessedList processed{L"Console"};
    };
}

TEST_F(Console, TheToggleKeyOpensOnlyInDebugModeAndAlwaysCloses)
{
    // SetUp left the console open. With debug mode off, the first toggle must still close it and
    // the second must not open it again.
    engine->SetDebugMode(false);
    toggle();
    EXPECT_FALSE(engine->IsConsoleOpen());
    toggle();
    EXPECT_FALSE(engine->IsConsoleOpen());
    // Typing goes nowhere while the console is closed.
    type(L"x");
    EXPECT_EQ(current().GetText(), L"");

    engine->SetDebugMode(true);
    toggle();
    EXPECT_TRUE(engine->IsConsoleOpen());
    // The x typed while the console was closed left no trace, so the cursor stands at the start of
    // an empty line.
    EXPECT_EQ(current().GetCursor(), 0);
}

TEST_F(Console, TheToggleKeysOwnCharacterIsNotTyped)
{
    toggle();
    ASSERT_FALSE(engine->IsConsoleOpen());
    toggle();
    EXPECT_EQ(current().GetText(), L"");
    // E_SetMaxFPS can change the render, update and input rates together, so the three periods are
    // kept here and put back below.
    const double periods[] = {engine->GetRenderPeriod(), engine->GetUpdatePeriod(), engine->GetInputPeriod()};
    const std::wstring reply = run(L"E_SetMaxFPS 2");
    const auto& history = engine->GetConsoleHistory();
    // The line is stored exactly as typed, with no backslash from the toggle in front of it.
    EXPECT_EQ(history[history.size() - 2]->GetText(), L"E_SetMaxFPS 2");
    EXPECT_EQ(reply.find(L"not found"), std::wstring::npos) << narrow(reply);
    // The command takes frames per second and the engine keeps seconds per frame: 2 per second
    // gives 1 / 2 = 0.5.
    EXPECT_DOUBLE_EQ(engine->GetRenderPeriod(), 0.5);
    engine->SetRenderPeriod(periods[0]);
    engine->SetUpdatePeriod(periods[1]);
    engine->SetInputPeriod(periods[2]);

    // A toggle key that types nothing (a dead key) leaves the next key's character alone.
    toggle();
    // Only the key-down is sent, without the typed character that toggle() adds, so the engine is
    // still waiting to swallow one.
    engine->onKeyDown(keys, VirtualKeyCode::VKC_OEM_5, processed);
    ASSERT_TRUE(engine->IsConsoleOpen());
    // The key-down of a different key ends that wait. Without it the engine could take the a below
    // for the toggle key's own character and drop it.
    engine->onKeyDown(keys, VirtualKeyCode::VKC_A, processed);
    type(L"a");
    EXPECT_EQ(current().GetText(), L"a");
}

TEST_F(Console, KeysEditTheLineAtTheCursor)
{
    // One action of a case: either text to type, or a key to press with or without Control. A null
    // text marks a key press, which is what the loop below tests for.
    struct Step
    {
        const wchar_t* typed;
        VirtualKeyCode::Enumeration key;
        bool control;
    };
    const auto key = [](VirtualKeyCode::Enumeration code, bool control = false) {
        return Step{nullptr, code, control};
    };
    const auto typed = [](const wchar_t* text) { return Step{text, VirtualKeyCode::VKC_NULLPTR, false}; };
    // The cursor is the number of characters to its left, so abc def ends at 7 and Backspace
    // leaves it at 6. Ctrl+Left stops in front of the blank: from 11 in abc def ghi to 7, then to
    // 3. Ctrl+Right stops behind the blank, so from 0 in abc def it lands on 4. Ctrl+Delete at 3
    // in ab cd ef removes the word and the blank after it, giving ab ef with the cursor still at
    // 3.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        const wchar_t* line;
        int cursor;
    } cases[] = {
        {"backspace", {typed(L"abc def"), key(VirtualKeyCode::VKC_BACK)}, L"abc de", 6},
        {"backspace at the start",
         {typed(L"ab"), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT),
          key(VirtualKeyCode::VKC_BACK)},
         L"ab",
         0},
        {"ctrl+backspace takes the word and its blank",
         {typed(L"abc  def"), key(VirtualKeyCode::VKC_BACK, true)},
         L"abc",
         3},
        {"delete",
         {typed(L"abc"), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_DELETE)},
         L"ac",
         1},
        {"delete at the end", {typed(L"abc"), key(VirtualKeyCode::VKC_DELETE)}, L"abc", 3},
        {"ctrl+delete takes the word and its blank",
         {typed(L"ab cd ef"), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT),
          key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT), key(VirtualKeyCode::VKC_LEFT),
          key(VirtualKeyCode::VKC_DELETE, true)},
         L"ab ef",
         3},
        {"ctrl+left stops at blanks", {typed(L"abc def ghi"), key(VirtualKeyCode::VKC_LEFT, true)}, L"abc def ghi", 7},
        {"ctrl+left twice",
         {typed(L"abc def ghi"), key(VirtualKeyCode::VKC_LEFT, true), key(VirtualKeyCode::VKC_LEFT, true)},
         L"abc def ghi",
         3},
        {"ctrl+right to the next word",
         {typed(L"abc def"), key(VirtualKeyCode::VKC_LEFT, true), key(VirtualKeyCode::VKC_LEFT, true),
          key(VirtualKeyCode::VKC_RIGHT, true)},
         L"abc def",
         4},
        {"typing at the cursor",
         {typed(L"ac"), key(VirtualKeyCode::VKC_LEFT), typed(L"b"), key(VirtualKeyCode::VKC_RIGHT),
          key(VirtualKeyCode::VKC_RIGHT)},
         L"abc",
         3},
    };
    for (const auto& entry : cases)
    {
        for (const Step& step : entry.steps)
        {
            if (step.typed)
                type(step.typed);
            else
                press(step.key, step.control);
        }
        EXPECT_EQ(current().GetText(), entry.line) << entry.what;
        EXPECT_EQ(current().GetCursor(), entry.cursor) << entry.what;
        // The next case starts on an empty line.
        press(VirtualKeyCode::VKC_DOWN);
    }
}

TEST_F(Console, ReturnRunsTheLineAndTheHistoryBrowsesAndKeepsItsLimit)
{
    // Return on an empty line neither runs anything nor adds an entry.
    const size_t before = engine->GetConsoleHistory().size();
    press(VirtualKeyCode::VKC_RETURN);
    EXPECT_EQ(engine->GetConsoleHistory().size(), before);

    EXPECT_EQ(run(L"E_MaxConsoleHistory 1"), L"Set!");
    // A limit of 1 is raised to 2, because the history also holds the line being edited: one place
    // for it and one for the last line run. run() relies on both being there.
    EXPECT_EQ(engine->GetMaxConsoleHistory(), 2u);
    EXPECT_EQ(run(L"gibtsnicht 1"), L"Befehl nicht gefunden!");
    EXPECT_EQ(run(L"E_DebugMode"), L"Debug: 1");
    // Three lines were run, but two entries remain: E_DebugMode at index 0 and the empty current
    // line at index 1. The older ones were dropped from the front.
    ASSERT_EQ(engine->GetConsoleHistory().size(), 2u);
    // A line that has been run has no cursor any more, which is marked by -1.
    EXPECT_EQ(engine->GetConsoleHistory()[0]->GetCursor(), -1);

    press(VirtualKeyCode::VKC_UP);
    EXPECT_EQ(current().GetText(), L"E_DebugMode");
    // Recalling a line puts the cursor at its end; E_DebugMode has 11 characters.
    EXPECT_EQ(current().GetCursor(), 11);
    // There is nothing older than E_DebugMode, so a second Up changes nothing. The browse index
    // counts backwards from the current line, which is 0, and stops at 1 here.
    press(VirtualKeyCode::VKC_UP);
    EXPECT_EQ(current().GetText(), L"E_DebugMode");
    EXPECT_EQ(engine->GetConsoleHistoryIndex(), 1);
    press(VirtualKeyCode::VKC_DOWN);
    EXPECT_EQ(current().GetText(), L"");
    EXPECT_EQ(engine->GetConsoleHistoryIndex(), 0);
}

TEST_F(Console, TabListsTheCandidatesAndCompletesTheirCommonBeginning)
{
    // E_SaveConfig and E_SetMaxFPS share no more than E_S, so Tab lists the five candidates but
    // cannot extend the text.
    type(L"E_S");
    press(VirtualKeyCode::VKC_TAB);
    EXPECT_EQ(current().GetCompletion(),
              L"E_SaveConfig\nE_SetMaxFPS\nE_SetMaxFPSInput\nE_SetMaxFPSRender\nE_SetMaxFPSUpdate");
    EXPECT_EQ(current().GetText(), L"E_S");

    press(VirtualKeyCode::VKC_DOWN);
    // Matching ignores case, and the completion takes over the commands' own spelling. The four
    // remaining names have E_SetMaxFPS in common, itself a full command, so the text grows to
    // these 11 characters.
    type(L"e_se");
    press(VirtualKeyCode::VKC_TAB);
    EXPECT_EQ(current().GetText(), L"E_SetMaxFPS");
    EXPECT_EQ(current().GetCursor(), 11);

    press(VirtualKeyCode::VKC_DOWN);
    type(L"qqq");
    press(VirtualKeyCode::VKC_TAB);
    EXPECT_EQ(current().GetText(), L"qqq");
    EXPECT_EQ(current().GetCompletion(), L"");
}

TEST_F(Console, EngineCommandsReplyAndTakeEffect)
{
    const double render = engine->GetRenderPeriod();
    const double update = engine->GetUpdatePeriod();
    const double input = engine->GetInputPeriod();
    const bool ffd = Engine::FFD::UseFFD;
    // ReportingLevel gives access to the threshold itself, as the assignment at the end of this
    // test shows, so the value is copied into an int before the commands change it.
    const int infoThreshold = Engine::Log::ReportingLevel(Engine::LogLevel::INFO);

    // The order of the rows matters, because a row without arguments reads back what an earlier
    // row has set. E_SetMaxFPS 30 60 uses its second number for both update and input, hence 60
    // twice in the next reply.
    const struct
    {
        const wchar_t* line;
        std::wstring reply;
    } cases[] = {
        {L"E_Exit", L"E_Exit 1; um Anwendung zu beenden\nRunning"},
        {L"E_Exit 2", L"Still running!"},
        {L"E_MaxConsoleHistory", L"E_MaxConsoleHistory anz; um Länge der Consolenhistory zu setzen\nanz = 4294967295"},
        {L"E_SetMaxFPSRender 120", L"Set!"},
        {L"E_SetMaxFPSRender", L"FPS: 120"},
        {L"E_SetMaxFPS 30 60", L"Set!"},
        {L"E_SetMaxFPS", L"FPS Render: 30FPS Update: 60FPS Input: 60"},
        // A rate that is no positive number changes nothing and reports the rates.
        {L"E_SetMaxFPS 0", L"FPS Render: 30FPS Update: 60FPS Input: 60"},
        {L"E_SetMaxFPSInput -5", L"FPS: 60"},
        {L"E_SetMaxFPSUpdate 50", L"Set!"},
        {L"E_DebugStep 0.5", L"Set!"},
        {L"E_DebugStep", L"Debug Step Length: 0.5"},
        {L"LOG_ReportingLevel 2 3", L"Set!"},
        {L"LOG_ReportingLevel 2", L"Info: 3"},
        {L"LOG_ReportingLevel 7", L""},
        {L"LOG_TO_CONSOLE_CAT",
         L"LOG_TO_CONSOLE_CAT Category, [0,1]; Logconsolenausgabe für Kategorie aktivieren/deaktivieren"},
        {L"LOG_TO_CONSOLE_CAT TESTCAT 1", L"Set!"},
        {L"LOG_TO_CONSOLE_CAT TESTCAT", L"LOG_TO_CONSOLE_CAT: 1"},
        {L"F_CanUseFFD 0", L"Set!"},
        {L"F_CanUseFFD", L"CanUseFFD: 0"},
        {L"T_SUSPEND_ON_TEX_LOAD 1", L"Set!"},
        {L"T_SUSPEND_ON_TEX_LOAD", L"SUSPEND_ON_TEX_LOAD: 1"},
        {L"T_DEFAULT_AUTO_SUSPEND_TIME 777", L"Set!"},
        {L"T_DEFAULT_AUTO_SUSPEND_TIME", L"DEFAULT_AUTO_SUSPEND_TIME: 777"},
        {L"T_MODIFY_INTERNAL_TIMER_ON_RESUME", L"MODIFY_INTERNAL_TIMER_ON_RESUME: 1"},
        {L"T_SUSPEND_ON_TEX_CREATE", L"SUSPEND_ON_TEX_CREATE: 0"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(run(entry.line), entry.reply) << narrow(entry.line);
    // Render keeps the 30 of the pair, as the later 0 was refused. Update took the 50 set after
    // it, and input kept 60 because -5 was refused.
    EXPECT_DOUBLE_EQ(engine->GetRenderPeriod(), 1.0 / 30.0);
    EXPECT_DOUBLE_EQ(engine->GetUpdatePeriod(), 1.0 / 50.0);
    EXPECT_DOUBLE_EQ(engine->GetInputPeriod(), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(engine->GetDebugStepLength(), 0.5);
    EXPECT_FALSE(Engine::FFD::UseFFD);
    EXPECT_TRUE(Engine::Log::IsToConsole(L"TESTCAT"));

    engine->SetRenderPeriod(render);
    engine->SetUpdatePeriod(update);
    engine->SetInputPeriod(input);
    Engine::FFD::UseFFD = ffd;
    Engine::Log::ReportingLevel(Engine::LogLevel::INFO) = infoThreshold;
    // These two go to fixed values instead of the ones they had before the test, unlike the
    // settings above.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
    Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = 5000;
}

TEST_F(Console, ShowConsoleShowsTheProcessConsole)
{
    Engine::ConsoleWindow& window = Engine::ConsoleWindow::Get();
    // The window belongs to the process and not to the fixture, so its state is remembered and put
    // back at the end.
    const bool visible = window.IsVisible();
    EXPECT_EQ(run(L"SHOW_CONSOLE 1"), L"Set!");
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(run(L"SHOW_CONSOLE"), L"SHOW_CONSOLE: 1");
    window.SetVisible(visible);
}

TEST_F(Console, ExitStopsTheEngineWithCodeZero)
{
    // The command stops the engine for good, so it runs in a child process and the parent's
    // instance stays usable for other tests. The command has to run before Start is called, since
    // a stopped engine is what makes Start return. Exit code 7 reports that both checks held, and
    // 1 that one failed.
    EXPECT_EXIT(
        {
            const bool replied = run(L"E_Exit 1") == L"Exiting...";
            std::exit(TestSupport::AllHold({{"the console replies Exiting...", replied},
                                            {"the stopped engine's Start returns 0", engine->Start() == 0}})
                          ? 7
                          : 1);
        },
        ::testing::ExitedWithCode(7), "");
}
