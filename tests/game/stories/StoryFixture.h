/*
 * Provides the shared ground for the story tests: builders that assemble story and window XML from
 * short strings, a menu manager that records its calls, and a fixture that runs a StoryManager
 * against a real GUI and a fake sound back end. A test joins Part and Switch into a story, passes
 * it to Load, starts it, and moves it on with Step or menu events. It then reads the outcome from
 * window goals, unlocks, recorded sounds and the current switch. The constructor replaces the
 * engine's GUI and sound, and the destructor puts them back.
 */
#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace StoryTest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        // An EXPECT is used because ASSERT cannot return from a function with a result. Broken
        // text fails the test with the text shown, yet the node is still returned.
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }

    // Menus that remember the active one, their history and every switch.
    class RecordingMenus : public Misc::BaseMenuManager
    {
    public:
        // Every name counts as an existing menu, so no test has to register any.
        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override
        {
            calls.push_back(L"SET " + name);
            // The old menu goes into the history before it is replaced, even when the same name is
            // set again.
            history.push_back(active);
            active = name;
        }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        // Returns to the newest history entry that is not ignored. With the history HAUPTMENU,
        // BOOK and BOOK in the ignore list, BOOK is dropped and HAUPTMENU becomes active. The
        // number of steps and the delay are not used.
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring> ignore, const double&) override
        {
            calls.push_back(L"UNDO");
            // Only ignored names at the end of the history are removed; one further down stays
            // until it reaches the end.
            while (!history.empty() && std::find(ignore.begin(), ignore.end(), history.back()) != ignore.end())
                history.pop_back();
            // If nothing is left, the active menu stays as it is and its name is returned.
            if (!history.empty())
            {
                active = history.back();
                history.pop_back();
            }
            return active;
        }

        std::wstring active = L"HAUPTMENU";
        std::vector<std::wstring> history;
        std::vector<std::wstring> calls;
    };

    // A window filling its parent with the goals named (ANI_ON shows, ANI_OFF hides).
    inline std::wstring Window(const std::wstring& name, const std::wstring& inner = L"")
    {
        // The goals share one shape and one option set, so showing and hiding differ only by goal
        // name, which is what the tests compare. Inner windows are placed inside and become
        // sub-windows.
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
               L"</SHAPE_GOAL></SHAPE_GOALS><OPTION_GOALS><OPTION_GOAL NAME=\"O\"/></OPTION_GOALS><ANIM_GOALS>"
               L"<ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\" OPTIONS=\"O\"/><ANIM_GOAL NAME=\"ANI_ON\" SHAPE=\"P\" "
               L"OPTIONS=\"O\"/><ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"P\" OPTIONS=\"O\"/></ANIM_GOALS></WINDOW_PARAMS>" +
               inner + L"</WINDOW>";
    }

    // A part of one window that blends in to ANI_ON (its request delayed by requestDelay) and out
    // to ANI_OFF, with a sound on activation.
    inline std::wstring Part(const std::wstring& window, const std::wstring& attributes = L"",
                             const std::wstring& requestDelay = L"0")
    {
        // The attributes go into the PART tag as they are, so they must be complete NAME="value"
        // pairs. The delay applies to the activation only.
        return L"<PART WINDOW=\"" + window + L"\" " + attributes + L"><ACTIVATE GOAL=\"ANI_ON\" DELAY=\"" +
               requestDelay + L"\" DELAY_DEL_TYPE=\"NONE\"/><DEACTIVATE GOAL=\"ANI_OFF\"/></PART>";
    }

    // A switch with one change of the parts named (names between spaces).
    inline std::wstring Switch(const std::wstring& parts, const std::wstring& attributes = L"",
                               const std::wstring& changeAttributes = L"")
    {
        // Each name ends up quoted between bars, so "P1 P2" becomes "|P1|""|P2|".
        std::wstring names;
        size_t start = 0;
        while (start < parts.size())
        {
            // For the last name find returns npos, which min turns into the length of the text.
            // The start then moves past the end and stops the loop. Names must be parted by one
            // space, since two in a row would give an empty name.
            const size_t end = std::min(parts.find(L' ', start), parts.size());
            names += L"\"|" + parts.substr(start, end - start) + L"|\"";
            start = end + 1;
        }
        return L"<SWITCH " + attributes + L"><PART_TO_CHANGE " + changeAttributes + L">" + names +
               L"</PART_TO_CHANGE></SWITCH>";
    }

    // The game's GUI with the root window, menus, unlocks and a recording sound back end; the
    // stories' own GUI gets the scene "SCENE" with the panels P1 to P3 before a file loads.
    class StoryFixture : public ::testing::Test
    {
    protected:
        // The GUI is installed and holds STORY_FENSTER before any StoryManager exists, because
        // stories hang their windows there. The previous GUI is kept so that the destructor can
        // restore it for other tests.
        StoryFixture()
        {
            engine = Engine::MyEngine::GetInstance();
            previousGUI = engine->GetGUISystemPtr().lock();
            engine->Install(gui);
            sound = std::make_shared<SoundFakes::Sound>(engine->GetSoundManager()->GetParams());
            // Defines the music variable at 100, so a test can watch a part lower it and bring it
            // back.
            sound->LoadDefinitions(L"<SOUNDS><GLOBAL_VARIABLE NAME=\"MUSIC_STORY\" VAR_VALUE=\"100\"/></SOUNDS>");
            engine->GetSoundManager()->InstallSound(sound);
            gui->Load(Parse(L"<GUI>" + Window(L"STORY_FENSTER") + L"</GUI>"));
        }

        ~StoryFixture() override
        {
            // The manager goes first, while the GUI and sound it works with are still installed.
            manager.reset();
            engine->GetSoundManager()->UninstallSound(sound);
            engine->Install(previousGUI);
        }

        // Creates the manager once and does nothing on later calls. A test that wants a fresh one
        // resets manager first, and it must replace unlocks before this call, since they are
        // handed over here.
        void Make()
        {
            if (manager)
                return;
            manager = std::make_unique<Stories::StoryManager>(gui.get(), menus, unlocks);
            // The scene has to be there before a story file is loaded: a story that finds no
            // window under its WINDOW name leaves out the windows of its parts.
            manager->GetGUISystem()->Load(
                Parse(L"<GUI>" + Window(L"SCENE", Window(L"P1") + Window(L"P2") + Window(L"P3")) + L"</GUI>"));
        }

        // One story file of the elements.
        void Load(const std::wstring& elements)
        {
            Make();
            manager->Load(Parse(L"<STORIES>" + elements + L"</STORIES>"));
        }

        // A story on the scene with the three panels as parts.
        static std::wstring Story(const std::wstring& name, const std::wstring& switches,
                                  const std::wstring& attributes = L"", const std::wstring& inner = L"")
        {
            return L"<STORY NAME=\"" + name + L"\" WINDOW=\"SCENE\" " + attributes + L">" + Part(L"P1") + Part(L"P2") +
                   Part(L"P3") + inner + switches + L"</STORY>";
        }

        // One frame of dt seconds through the manager.
        void Step(const double& dt)
        {
            // Both deltas are set, so game time and unpaused time advance together.
            time.delta = dt;
            time.delta_unpaused = dt;
            manager->Update(time);
        }

        std::shared_ptr<Engine::GUIWindow> Win(const std::wstring& path)
        {
            // Searches the game's GUI, not the stories' own, so it finds STORY_FENSTER and what
            // hangs below it.
            std::shared_ptr<Engine::GUIWindow> found;
            return gui->GetWindow(found, path);
        }

        // The scene's panel, wherever the scene hangs.
        std::shared_ptr<Engine::GUIWindow> Panel(const std::wstring& name)
        {
            // Looks only at the first loaded story and goes through its window rather than a GUI
            // path. The result is null when there is no story, no window or no such panel.
            const std::shared_ptr<Stories::Story> story =
                manager->GetAll().empty() ? nullptr : manager->GetAll().front();
            std::shared_ptr<Engine::GUIWindow> found;
            if (story && story->GetWindow())
                story->GetWindow()->GetSubWindow(found, name);
            return found;
        }

        // The goal a window blends to or has reached, else the goal of its last delayed request.
        static std::wstring GoalOf(const std::shared_ptr<Engine::GUIWindow>& window)
        {
            if (!window)
                return L"(none)";
            // A waiting request is reported before a running or finished one and marked with "
            // later", so a test can tell a delayed blend from one that has begun.
            if (!window->GetDelayedRequests().empty())
                return window->GetDelayedRequests().back().goalName + L" later";
            const std::wstring& running = window->GetRunningRequest().goalName;
            return running.empty() ? window->GetCurrentGoalName() : running;
        }

        std::vector<std::wstring> Sounds() const
        {
            // Lists every wave the fake back end has made, in order; one that was stopped is still
            // included.
            std::vector<std::wstring> names;
            for (const auto& wave : sound->waves)
                names.push_back(wave->GetName());
            return names;
        }

        bool Unlocked(const std::wstring& name) const { return unlocks->IsUnlocked(name); }

        Engine::MyEngine* engine = nullptr;
        std::shared_ptr<Engine::GUISystem> previousGUI;
        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<SoundFakes::Sound> sound;
        std::shared_ptr<RecordingMenus> menus = std::make_shared<RecordingMenus>();
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
        std::unique_ptr<Stories::StoryManager> manager;
        Engine::TimeMeasure time{0.0, 0.0};
    };
}
