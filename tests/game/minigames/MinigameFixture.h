/*
 * Builds a complete surrounding for minigame tests: its own GUI, a recording sound back end,
 * texts, menus, unlocks and tutorials, plus helpers that write the XML for windows and minigames.
 * A test passes definitions from Game or GameOfType to Load, brings one to the playing state with
 * Play, then moves time with Step and emits clicks on its windows. Shown, GoalOf, Sounds and
 * Unlocked read the results. The manager does not exist before Load, so the calls that use it have
 * to come later. The engine is shared between tests, so the fixture installs its GUI and sound at
 * construction and takes them out at the end.
 */
#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/TextManager.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/Minigamemanager.h"
#include "game/minigames/WimmelMinigame.h"
#include "game/misc/BaseMenuManager.h"
#include "support/RecordingMenus.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/tutorial/BaseTutorialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace MinigameTest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        // A failed parse marks the test as failed but does not stop it, and the root is returned
        // anyway. The message narrows each character, so it is exact only for plain ASCII text.
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }

    using TestSupport::RecordingMenus;

    // A tutorial manager that answers every start with the code given and runs a strip only
    // when told to.
    class RecordingTutorials : public Misc::BaseTutorialManager
    {
    public:
        void ResetShownTutorials() override {}
        bool IsTutorialRunning() const override { return running; }
        // The last entry is read only while a strip runs. StartTutorial stores the parameters
        // before it sets the flag; a test that sets running by hand must provide an entry itself.
        std::wstring GetActiveTutorialName() const override { return running ? started.back().Name : L""; }
        int StartTutorial(const Misc::StartTutorialParams& params) override
        {
            started.push_back(params);
            // A start can switch running on but not off: with runsWhenStarted false, a strip that
            // already runs goes on. The parameters are recorded and the answer returned in either
            // case.
            running = running || runsWhenStarted;
            return answer;
        }
        void StopTutorial(const bool&) override {}
        bool PauseTutorial() override { return false; }
        bool ResumeTutorial() override { return false; }
        bool NextPage() override { return false; }
        bool PrevPage() override { return false; }
        void SetProfil(std::shared_ptr<Misc::BaseProfil>) override {}
        bool CanShowTutorials() override { return true; }
        void SetTutorialCanShow(const std::wstring&, const bool&) override {}
        bool CanShowTutorial(const std::wstring&) override { return true; }

        // The running strip stops: the tutorials have ended.
        void EndAll()
        {
            // Cleared before the signal goes out, so that a listener asking IsTutorialRunning from
            // its handler already gets false.
            running = false;
            TutorialsEnded.emit();
        }

        int answer = STARTED;
        bool runsWhenStarted = true;
        bool running = false;
        std::vector<Misc::StartTutorialParams> started;
    };

    // Anim goals for a window: a full-size shape and the given goal names.
    inline std::wstring Goals(const std::vector<std::wstring>& names, const std::wstring& more = L"")
    {
        // DEFAULT is present even when the list of names is empty. All goals share the shape P and
        // the options O defined below, so they differ by name only.
        std::wstring goals = L"<ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\" OPTIONS=\"O\"/>";
        for (const std::wstring& name : names)
            goals += L"<ANIM_GOAL NAME=\"" + name + L"\" SHAPE=\"P\" OPTIONS=\"O\"/>";
        return L"<WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
               L"</SHAPE_GOAL></SHAPE_GOALS><OPTION_GOALS><OPTION_GOAL NAME=\"O\" CAN_CHANGE_TEXT=\"1\"/>"
               L"</OPTION_GOALS><ANIM_GOALS>" +
               goals + L"</ANIM_GOALS>" + more + L"</WINDOW_PARAMS>";
    }

    // The three extra texts go to different places: attributes into the opening tag, more into the
    // window parameters, and inner behind them, where child windows belong. They are inserted
    // without escaping, so names and values must already be valid XML.
    inline std::wstring Window(const std::wstring& name, const std::vector<std::wstring>& goals = {},
                               const std::wstring& inner = L"", const std::wstring& more = L"",
                               const std::wstring& attributes = L"")
    {
        return L"<WINDOW NAME=\"" + name + L"\" " + attributes + L">" + Goals(goals, more) + inner + L"</WINDOW>";
    }

    inline std::wstring TextWindow(const std::wstring& name, const std::wstring& textId)
    {
        return Window(name, {}, L"", L"<TEXT_PARAM TEXT_ID=\"" + textId + L"\"/>");
    }

    // The game's GUI with the minigame screen's windows, the menus, unlocks, a tutorial stand-in
    // and a recording sound back end; a manager on them. Each minigame gets the prefabs "GAME"
    // (objects A, B, C and the picture "PIC" with goals ANI_AN, ANI_AUS, ANI_X) and "OVERLAY"
    // (previews PA, PB, the counter text "COUNT_TEXT", "COUNT_PREVIEW" and the bar "BAR").
    class MinigameFixture : public ::testing::Test
    {
    protected:
        MinigameFixture()
        {
            // The test framework makes a new fixture object for each test, so this reset runs
            // before each of them and no test depends on the random draws of the one before.
            Minigames::ResetMinigameRandom();
            engine = Engine::MyEngine::GetInstance();
            // Has to be fetched before Install replaces it, or the destructor would have nothing
            // to put back. It may be null if no GUI was installed.
            previousGUI = engine->GetGUISystemPtr().lock();
            engine->Install(gui);
            sound = std::make_shared<SoundFakes::Sound>(engine->GetSoundManager()->GetParams());
            engine->GetSoundManager()->InstallSound(sound);
            // Both languages get the same text, so expected strings do not depend on which one is
            // active. For example, T_COUNT filled with 2 and 5 reads 2/5, and T_VALUE filled with
            // 3 reads =3.
            engine->GetTextManager()->Load(Parse(L"<TEXTE><TEXT NAME=\"T_TIMER\" LANG=\"GER\">\"|{0}|{1}|\"</TEXT>"
                                                 L"<TEXT NAME=\"T_TIMER\" LANG=\"ENG\">\"|{0}|{1}|\"</TEXT>"
                                                 L"<TEXT NAME=\"T_COUNT\" LANG=\"GER\">\"|{0}/{1}|\"</TEXT>"
                                                 L"<TEXT NAME=\"T_COUNT\" LANG=\"ENG\">\"|{0}/{1}|\"</TEXT>"
                                                 L"<TEXT NAME=\"T_VALUE\" LANG=\"GER\">\"|={0}|\"</TEXT>"
                                                 L"<TEXT NAME=\"T_VALUE\" LANG=\"ENG\">\"|={0}|\"</TEXT></TEXTE>"));
            // These window names are the ones Options refers to, and the goals NO and YES are its
            // skip button goals. A name changed here has to be changed there too.
            gui->Load(Parse(L"<GUI>" + Window(L"MG_GAME_ROOT") + Window(L"MG_GUI_ROOT") +
                            TextWindow(L"MG_TIMER", L"T_TIMER") + Window(L"MG_SKIP", {L"NO", L"YES"}) +
                            Window(L"MG_SKIP_PROGRESS", {L"NO", L"YES"}) + L"</GUI>"));
        }

        ~MinigameFixture() override
        {
            // The manager goes first, while the GUI and sound it was running with are still
            // installed. Left to the members' own destruction, it would go only after the previous
            // GUI is back.
            manager.reset();
            engine->GetSoundManager()->UninstallSound(sound);
            engine->Install(previousGUI);
        }

        static std::wstring Options(const std::wstring& attributes = L"")
        {
            // The caller's attributes land in the opening tag behind the fixed ones. XML forbids
            // the same attribute twice, so they can add to the fixed ones but not override them.
            return L"<MINIGAME_OPTIONS GAME_ROOT_GUI=\"MG_GAME_ROOT\" GUI_ROOT_GUI=\"MG_GUI_ROOT\" "
                   L"GUI_TIMER=\"MG_TIMER\" SKIP_EVENT=\"SKIP\" CANCEL_EVENT=\"CANCEL\" HELP_EVENT=\"HELP\" " +
                   attributes +
                   L"><SKIP_OPTIONS GUI_SKIP_BUTTON=\"MG_SKIP\" SKIP_BUTTON_GOAL_NO_SKIP=\"NO\" "
                   L"SKIP_BUTTON_GOAL_SKIP=\"YES\" SKIP_TIMER=\"60\"/>"
                   L"<MENU_OPTIONS SET_MENUES=\"1\" MENU_TO_SET=\"MINIGAME\"/></MINIGAME_OPTIONS>";
        }

        // A hidden-object minigame on the fixture's prefabs.
        static std::wstring Game(const std::wstring& name, const std::wstring& attributes = L"",
                                 const std::wstring& inner = L"")
        {
            return GameOfType(L"WIMMELBILD", name, attributes, inner);
        }

        // A minigame of the kind named on the fixture's prefabs.
        static std::wstring GameOfType(const std::wstring& type, const std::wstring& name,
                                       const std::wstring& attributes = L"", const std::wstring& inner = L"")
        {
            // Both timers are 1, and Play relies on the start timer being shorter than its single
            // frame. Since they are fixed here, a test cannot pass other values through the
            // attributes.
            return L"<MINIGAME NAME=\"" + name + L"\" TYPE=\"" + type +
                   L"\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"OVERLAY\" START_TIMER=\"1\" END_TIMER=\"1\" " + attributes +
                   L">" + inner + L"</MINIGAME>";
        }

        // Makes the manager on the fixture's managers and loads the file made of the options and
        // the elements; every minigame gets the fixture's prefabs.
        void Load(const std::wstring& elements, const std::wstring& options = Options())
        {
            // A second Load in the same test keeps the manager and loads into it. The manager
            // receives the GUI as a raw pointer, so the fixture's shared pointer has to outlive
            // it.
            if (!manager)
                manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, unlocks, tutorials, nullptr);
            manager->Load(Parse(L"<MINIGAMES>" + options + elements + L"</MINIGAMES>"));
            const std::wstring object = L"ANI_AN ANI_AUS ANI_X";
            const std::wstring prefabs =
                L"<GUI><PREFAB>" +
                Window(L"GAME", {},
                       Window(L"A", {L"ANI_AN", L"ANI_AUS", L"ANI_X"}) +
                           Window(L"B", {L"ANI_AN", L"ANI_AUS", L"ANI_X"}) +
                           Window(L"C", {L"ANI_AN", L"ANI_AUS", L"ANI_X"}) + Window(L"PIC", {L"FADE"})) +
                Window(L"OVERLAY", {},
                       Window(L"PA", {L"ANI_AN", L"ANI_AUS", L"ANI_X"}) + Window(L"PB", {L"ANI_AN", L"ANI_AUS"}) +
                           TextWindow(L"COUNT_TEXT", L"T_COUNT") + Window(L"COUNT_PREVIEW", {L"NONE", L"ONE", L"ALL"}) +
                           Window(L"VALUE", {L"ZERO", L"THREE"}, L"", L"<TEXT_PARAM TEXT_ID=\"T_VALUE\"/>")) +
                L"</PREFAB></GUI>";
            // Runs after the manager has loaded, because the minigames and their GUI systems come
            // from that step. Each minigame has its own GUI system, so each needs the prefabs
            // loaded separately.
            for (const std::shared_ptr<Minigames::Minigame>& minigame : manager->GetAll())
                minigame->guiSystem->Load(Parse(prefabs));
        }

        std::shared_ptr<Minigames::Minigame> Get(const std::wstring& name) { return manager->Get(name); }

        // One frame of dt seconds through the manager.
        void Step(const double& dt, const double& maxStep = -1.0)
        {
            // Both deltas get the same value, so paused and unpaused time run alike in these
            // tests.
            time.delta = dt;
            time.delta_unpaused = dt;
            time.max_step = maxStep;
            manager->Update(time);
        }

        // Frames until the running minigame plays.
        void Play(const std::wstring& name)
        {
            // The assertions here leave only this helper, not the calling test, which goes on
            // after a failure unless it checks for one.
            ASSERT_TRUE(manager->StartMinigame(name));
            // One frame of 1.5 seconds passes the start timer of 1 set by GameOfType. A definition
            // with a start timer above 1.5 would still be starting, and the next assertion would
            // fail.
            Step(1.5);
            ASSERT_EQ(Get(name)->state, Minigames::MinigameState::PLAYING);
        }

        static std::shared_ptr<Engine::GUIWindow> Below(const std::shared_ptr<Engine::GUIWindow>& root,
                                                        const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            // The result comes back through the reference parameter. With a null root the search
            // is skipped and the caller gets null, so lookups can be chained without a check in
            // between.
            if (root)
                root->GetSubWindow(found, name);
            return found;
        }

        std::shared_ptr<Engine::GUIWindow> Win(const std::wstring& path)
        {
            std::shared_ptr<Engine::GUIWindow> found;
            return gui->GetWindow(found, path);
        }

        // A click of the game window's object as the window's own signal sends it.
        void Click(const std::wstring& name, bool right = false)
        {
            // Needs a current minigame, as the result of GetCurrent is used unchecked. Only the
            // window itself is tested, and a missing one ends the helper before anything is
            // emitted.
            const std::shared_ptr<Engine::GUIWindow> window = Below(manager->GetCurrent()->gameWindow, name);
            ASSERT_TRUE(window) << std::string(name.begin(), name.end());
            window->Clicked.emit(*window, right ? Engine::CursorAction::ACTION2 : Engine::CursorAction::ACTION1);
        }

        static std::wstring Shown(const std::shared_ptr<Engine::GUIWindow>& window)
        {
            // The marker keeps a missing window apart from one with an empty text, so a failed
            // comparison shows which of the two happened.
            return window ? window->GetTextObject().GetStoredText() : L"(none)";
        }

        static std::wstring GoalOf(const std::shared_ptr<Engine::GUIWindow>& window)
        {
            if (!window)
                return L"(none)";
            // The goal a blend runs to, else the one reached.
            const std::wstring& running = window->GetRunningRequest().goalName;
            return running.empty() ? window->GetCurrentGoalName() : running;
        }

        bool Unlocked(const std::wstring& name) const { return unlocks->IsUnlocked(name); }

        std::vector<std::wstring> Sounds() const
        {
            std::vector<std::wstring> names;
            // The names come in the order in which the sound back end holds its waves, so a test
            // can compare sequence as well as content.
            for (const auto& wave : sound->waves)
                names.push_back(wave->GetName());
            return names;
        }

        Engine::MyEngine* engine = nullptr;
        std::shared_ptr<Engine::GUISystem> previousGUI;
        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<SoundFakes::Sound> sound;
        std::shared_ptr<RecordingMenus> menus = std::make_shared<RecordingMenus>();
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
        std::shared_ptr<RecordingTutorials> tutorials = std::make_shared<RecordingTutorials>();
        // Declared after the GUI, menus, unlocks and tutorials. Members are destroyed in reverse
        // order, so the manager would go before them even without the explicit reset.
        std::unique_ptr<Minigames::Minigamemanager> manager;
        Engine::TimeMeasure time{0.0, 0.0};
    };
}
