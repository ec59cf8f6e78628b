/*
 * Supplies what tests of the tutorial manager share: menus and a listener that write down what the
 * manager does, and a fixture that builds a small GUI, a player and the unlocks around it. The
 * fixture's constructor creates the manager but neither loads tutorials nor binds it, so a test
 * composes XML with Strip and Page, hands it to Load, and calls Bind itself. Results are then read
 * from the menus' calls, the recorder's lines, the text window and the unlock values. The GUI
 * system is installed in the process-wide engine, so the destructor has to put the former one
 * back.
 */
#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPage.h"
#include "game/tutorial/TutorialStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace TutorialTest
{
    inline Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        // A failed parse is a non-fatal expectation: the test is marked failed with the text as
        // message, yet the node is still returned and the caller runs on.
        EXPECT_TRUE(root.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return root;
    }

    // Menus that remember their switches: the active one, the history and every call in order.
    class RecordingMenus : public Misc::BaseMenuManager
    {
    public:
        bool HasMenu(const std::wstring&) override { return true; }
        // The name enters the history after MenuChanged has been emitted, so a slot running during
        // the switch sees the new active menu but a history without it.
        void SetActiveMenu(const std::wstring& name, const double&) override
        {
            calls.push_back(L"SET " + name);
            switchTo(name);
            history.push_back(name);
        }
        std::wstring GetActiveMenuName() const override { return active; }
        // Switching a menu on or off is logged and nothing more; the active menu and the history
        // stay as they are.
        void ActivateMenu(const std::wstring& name, const double&) override { calls.push_back(L"ON " + name); }
        void DeactivateMenu(const std::wstring& name, const double&) override { calls.push_back(L"OFF " + name); }
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring> ignore, const double&) override
        {
            calls.push_back(L"UNDO");
            // Drops entries from the end while they name the active menu or an ignored one. With
            // history HAUPTMENU, TUTORIAL and TUTORIAL active, TUTORIAL is popped and HAUPTMENU
            // becomes active while staying in the history. A second undo pops that too.
            while (!history.empty() && (history.back() == active ||
                                        std::find(ignore.begin(), ignore.end(), history.back()) != ignore.end()))
                history.pop_back();
            // Nothing is left to go back to: the current menu stays and no MenuChanged is emitted,
            // though the UNDO is already logged.
            if (history.empty())
                return active;
            switchTo(history.back());
            return active;
        }

        std::wstring active;
        std::vector<std::wstring> history;
        std::vector<std::wstring> calls;

    private:
        void switchTo(const std::wstring& name)
        {
            // Copied before the assignment below overwrites it, because the signal carries both
            // names. The new name is set before the emit, so slots that ask for the active menu
            // get the new one.
            const std::wstring old = active;
            active = name;
            MenuChanged.emit(name, old);
        }
    };

    // What the manager announces, in order.
    class Recorder : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        void Listen(Misc::BaseTutorialManager& manager)
        {
            manager.TutorialStarted.connect(this, &Recorder::onStarted);
            manager.TutorialEnded.connect(this, &Recorder::onEnded);
            manager.TutorialFinished.connect(this, &Recorder::onFinished);
            manager.TutorialsBegan.connect(this, &Recorder::onBegan);
            manager.TutorialsEnded.connect(this, &Recorder::onAllEnded);
        }
        int32_t onStarted(const std::wstring& name) { return note(L"started " + name); }
        int32_t onEnded(const std::wstring& name) { return note(L"ended " + name); }
        int32_t onFinished(const std::wstring& name) { return note(L"finished " + name); }
        int32_t onBegan() { return note(L"began"); }
        int32_t onAllEnded() { return note(L"all ended"); }
        // All the slots end here, so one list keeps the order across different signals, for
        // example "began" before or after "started X".
        int32_t note(const std::wstring& line)
        {
            lines.push_back(line);
            return 0;
        }
        std::vector<std::wstring> lines;
    };

    // A page whose show conditions never hold.
    class HiddenPage : public Tutorial::TutorialPage
    {
    public:
        using TutorialPage::TutorialPage;
        bool CanShow() const override { return false; }
    };

    // A GUI system of its own in the engine with the tutorial box "TUT_BOX" (goals ANI_ON and
    // ANI_OFF) holding "TUT_TEXT", and the windows "NEXT_WIN" and "PREV_WIN"; the player "A" with
    // a menu manager that starts in "HAUPTMENU", unlocks, and a tutorial manager on them.
    class TutorialFixture : public ::testing::Test
    {
    protected:
        TutorialFixture()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            // Holding a shared pointer keeps the former GUI system alive while the fixture's own
            // takes its place.
            previousGUI = engine->GetGUISystemPtr().lock();
            engine->Install(gui);
            // The three goals share the one shape P, which spans the whole relative range 0 to 1,
            // so blending between them does not change the box's shape.
            const std::wstring goals =
                L"<WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
                L"</SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/>"
                L"<ANIM_GOAL NAME=\"ANI_ON\" SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"P\"/></ANIM_GOALS>"
                L"</WINDOW_PARAMS>";
            gui->Load(Parse(L"<GUI><WINDOW NAME=\"TUT_BOX\">" + goals + L"<WINDOW NAME=\"TUT_TEXT\"/></WINDOW>" +
                            L"<WINDOW NAME=\"NEXT_WIN\"/><WINDOW NAME=\"PREV_WIN\"/></GUI>"));
            unlocks->Load(Parse(L"<U><UNLOCK NAME=\"KEY\" UNLOCK_AT=\"1\"/></U>"));
            player = std::make_shared<Misc::BaseProfil>(L"A");
            profils->AddProfil(true, player);
            menus->SetActiveMenu(L"HAUPTMENU", -1.0);
            // The set-up's own "SET HAUPTMENU" is removed from the log, so tests see just what
            // follows. The history keeps HAUPTMENU, which gives a later undo a menu to return to.
            menus->calls.clear();
            manager = std::make_unique<Tutorial::TutorialManager>(L"SHOW_TUTORIALS", L"SHOWN_TUTORIALSTRIPS", unlocks);
            // Connected before a test can load or bind, so no announcement from those steps is
            // missed.
            recorder.Listen(*manager);
        }

        ~TutorialFixture() override
        {
            // The manager goes first, while the menus, the recorder and the installed GUI system
            // still exist; the members themselves are destroyed after this body.
            manager.reset();
            Engine::MyEngine::GetInstance()->Install(previousGUI);
        }

        // A tutorial file with the game's options around the given elements.
        void Load(const std::wstring& elements)
        {
            manager->Load(Parse(L"<TUTORIAL TUTORIALMENU=\"TUTORIAL\" NEXTPAGE_EVENT=\"TUT_NEXT\" "
                                L"PREVPAGE_EVENT=\"TUT_PREV\" STOP_TUTORIAL_EVENT=\"TUT_STOP\" "
                                L"STOP_ALL_TUTORIALS_EVENT=\"TUT_STOP_ALL\" SKIP_TUTORIAL_EVENT=\"TUT_SKIP\" "
                                L"SKIP_ALL_TUTORIALS_EVENT=\"TUT_SKIP_ALL\">" +
                                elements + L"</TUTORIAL>"));
        }

        void Bind() { manager->Bind(menus, profils); }

        // A page showing the text id in the box.
        static std::wstring Page(const std::wstring& textId, const std::wstring& inner = L"",
                                 const std::wstring& attributes = L"")
        {
            // The strings are joined without escaping, so they must already be valid XML. The
            // attributes land in the PAGE tag, and inner follows CONTENT as its sibling.
            return L"<PAGE TEXT_ID=\"" + textId + L"\" " + attributes +
                   L"><CONTENT GUIWINDOW_TEXT=\"TUT_TEXT\" GUIWINDOW_TUTORIAL=\"TUT_BOX\" "
                   L"BLEND_TO_ANIMGOAL=\"ANI_ON\" BLEND_TO_ANIMGOAL_OFF=\"ANI_OFF\"/>" +
                   inner + L"</PAGE>";
        }

        // A strip of the pages, shown in no menu by itself.
        static std::wstring Strip(const std::wstring& name, const std::wstring& pages,
                                  const std::wstring& attributes = L"", const std::wstring& inner = L"")
        {
            // The pages come first, then inner, then the empty SHOW_IN_MENUES element.
            return L"<STRIP NAME=\"" + name + L"\" " + attributes + L">" + pages + inner + L"<SHOW_IN_MENUES/></STRIP>";
        }

        static Misc::StartTutorialParams Request(const std::wstring& name, const int& priority = 0,
                                                 const bool& pause = false, const bool& overrideShown = false,
                                                 const bool& overrideCanShow = false)
        {
            return Misc::StartTutorialParams(name, priority, pause, overrideShown, overrideCanShow);
        }

        std::shared_ptr<Engine::GUIWindow> Win(const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> window;
            return gui->GetWindow(window, name);
        }

        // The text id the text window shows; "" for a plain empty text.
        std::wstring ShownTextId()
        {
            const Engine::GUITextTooltipBase& text = Win(L"TUT_TEXT")->GetTextObject();
            // Only in TEXT_ID mode is the id returned; in other modes the stored text is, so a
            // test can tell a cleared box from one still showing a page.
            return text.GetMode() == Engine::GUITextTooltipBase::TEXT_ID ? text.GetTextId() : text.GetStoredText();
        }

        std::wstring Active() const { return manager->GetActiveTutorialName(); }

        int UnlockValue(const std::wstring& name)
        {
            const std::shared_ptr<Misc::Unlock> unlock = unlocks->Get(name);
            // An unknown name gives -1, which keeps it apart from an unlock that exists with value
            // 0.
            return unlock ? unlock->GetValue() : -1;
        }

        std::shared_ptr<Engine::GUISystem> previousGUI;
        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<RecordingMenus> menus = std::make_shared<RecordingMenus>();
        std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> profils =
            std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10u, 0u, L"", true);
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
        std::shared_ptr<Misc::BaseProfil> player;
        std::unique_ptr<Tutorial::TutorialManager> manager;
        Recorder recorder;
    };
}
