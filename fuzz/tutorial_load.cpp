// Tutorial files ("tutorial*.tut"): options, templates and strips of pages, read by a tutorial
// manager over a GUI system holding the tutorial box, then bound to a menu manager of a few menus
// and a player. Every strip is started, paged forward and back, paused, resumed, interrupted,
// skipped and stopped, its pages are clicked and updated, and the menus change under it. Then every
// page of every strip is shown on its own over a 1024 x 768 screen: laid out, its arrows and its
// darkening drawn once into a drawer that refuses numbers that are not finite, its text composed.
#include "FuzzSupport.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/render/display/Display.h"
#include "engine/render/sprite/SpriteDraw.h"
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
#include "support/NullSprite.h"

#include <cmath>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // Menus by name only; the switches are announced as a menu manager does.
    class TutorialMenus : public Misc::BaseMenuManager
    {
    public:
        // Any name counts as a menu, so the run can later make a strip's own name the active menu.
        bool HasMenu(const std::wstring&) override { return true; }
        // The old name is copied before it is overwritten, and the new one is in place before the
        // signal goes out, so a listener that asks for the active menu already gets the new name.
        // The history ends with the active menu and keeps at most 64 entries: the 65th push drops
        // the oldest.
        void SetActiveMenu(const std::wstring& name, const double&) override
        {
            const std::wstring old = active;
            active = name;
            history.push_back(name);
            if (history.size() > 64)
                history.erase(history.begin());
            MenuChanged.emit(name, old);
        }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        // Goes back one menu and announces it like any other switch. With the history A, B it
        // removes B, copies A, removes A too, and lets SetActiveMenu push A again, so A is left
        // once and not twice. With fewer than two entries there is nothing to go back to: the
        // active name is returned and no signal is sent. The arguments are not used.
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            if (history.size() < 2)
                return active;
            history.pop_back();
            // This has to be a copy, since the next line destroys the history's own string.
            const std::wstring back = history.back();
            history.pop_back();
            SetActiveMenu(back, -1.0);
            return active;
        }

    private:
        std::wstring active;
        std::vector<std::wstring> history;
    };

    // TUT_TEXT lies inside TUT_BOX, while HAUPTMENU stands beside it. ShowEveryPage and
    // ClickAllWindows look these three windows up by name, so a name changed here must change
    // there as well; a window not found is skipped without a failure. The on and off animations
    // both lead to the one shape P.
    const wchar_t* const kTutorialWindows =
        L"<GUI><WINDOW NAME=\"TUT_BOX\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" "
        L"R=\"1\" B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_ON\" SHAPE=\"P\" SPEED=\"2\"/>"
        L"<ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"P\" SPEED=\"2\"/></ANIM_GOALS></WINDOW_PARAMS>"
        L"<WINDOW NAME=\"TUT_TEXT\"/></WINDOW><WINDOW NAME=\"HAUPTMENU\"/></GUI>";

    // Draws nothing; every corner it is handed must be a finite number.
    class CheckingSprite : public Fakes::NullSprite
    {
    public:
        // Both coordinates of all four corners are tested, so an infinity fails just as a NaN
        // does. The result is true, as for a sprite that was drawn.
        bool drawImpl(const Engine::SpriteDraw& draw) override
        {
            const Engine::QUAD<float> quad = draw.GetPositionQuad();
            for (const cml::vector2f& p : {quad.P0, quad.P1, quad.P2, quad.P3})
                FuzzSupport::Check(std::isfinite(p[0]) && std::isfinite(p[1]), "the drawer gets finite corners");
            return true;
        }
    };

    // The shipped pages' arrow and darkening, as one-frame pictures.
    void AddPictures()
    {
        // The two textures are made once and shared by later runs, whereas their animations are
        // handed to the animation manager on each run.
        static const std::shared_ptr<Engine::Texture2D> arrow = std::make_shared<Fakes::SizedTexture>(128, 32);
        static const std::shared_ptr<Engine::Texture2D> dark = std::make_shared<Fakes::SizedTexture>(8, 8);
        Engine::AnimationManager* const animations = Engine::MyEngine::GetInstance()->GetAnimationManager();
        animations->AddDefaultAnimationFromTexture(L"TUT_ARROW", arrow);
        animations->AddDefaultAnimationFromTexture(L"TUT_DARK", dark);
    }

    // Each page alone: shown (laid out, its text composed), updated, drawn in every window's
    // draw steps, hidden.
    void ShowEveryPage(const std::vector<std::shared_ptr<Tutorial::TutorialStrip>>& strips, Engine::GUISystem& gui)
    {
        for (const auto& strip : strips)
            for (const std::shared_ptr<Tutorial::TutorialPage>& page : strip->GetPages())
            {
                page->Show();
                page->Update(0.25f);
                page->Update(3.0f);
                // The draw steps are emitted by hand, in the order from before the window to after
                // its subwindows, so whatever a page has hooked to them runs without a frame being
                // rendered. This must happen between Show and Hide, while the page is on screen.
                for (const wchar_t* name : {L"TUT_BOX", L"TUT_TEXT", L"HAUPTMENU"})
                {
                    std::shared_ptr<Engine::GUIWindow> window;
                    if (!gui.GetWindow(window, name))
                        continue;
                    for (const Engine::GUIDrawStep::Enumeration step :
                         {Engine::GUIDrawStep::PRE_WINDOW, Engine::GUIDrawStep::PRE_BACKGROUND,
                          Engine::GUIDrawStep::PRE_SUBWINDOWS, Engine::GUIDrawStep::POST_SUBWINDOWS})
                        window->EmitDrawStep(step);
                }
                page->Hide();
            }
    }

    void ClickAllWindows(Engine::GUISystem& gui)
    {
        for (const wchar_t* name : {L"TUT_BOX", L"TUT_TEXT", L"HAUPTMENU"})
        {
            // The local pointer shares ownership, so the window lives through all four emits even
            // if a click handler makes the GUI system drop it.
            std::shared_ptr<Engine::GUIWindow> window;
            if (!gui.GetWindow(window, name))
                continue;
            for (const Engine::CursorAction::Enumeration action :
                 {Engine::CursorAction::ACTION1, Engine::CursorAction::ACTION2})
            {
                window->Clicked.emit(*window, action);
                window->DoubleClicked.emit(*window, action);
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Display, Engine::AnimationManager>();
    FuzzSupport::GlobalSettingsGuard settings;
    AddPictures();
    // This is a reference into the display's own parameters, so the size set here is the one pages
    // are laid out over. It has to be set before any page is shown.
    Engine::DisplayModeFullscreen& mode = Engine::MyEngine::GetInstance()->GetDisplay()->GetParams().currentMode;
    mode.width = 1024;
    mode.height = 768;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root, true))
        return 0;

    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    // The engine's GUI system is held here while another takes its place, so that it can be put
    // back at the end. The return for an unreadable document comes earlier, when nothing has been
    // replaced yet.
    const std::shared_ptr<Engine::GUISystem> previous = engine->GetGUISystemPtr().lock();
    auto gui = std::make_shared<Engine::GUISystem>();
    engine->Install(gui);
    {
        Engine::XML::Node windows;
        windows.Deserialize(kTutorialWindows, false, true);
        gui->Load(windows);
        CheckingSprite sprite;
        gui->SetSprite(&sprite);
        auto menus = std::make_shared<TutorialMenus>();
        // The first menu is set before Bind, so the manager is not yet listening when this switch
        // is announced.
        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        auto profils = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10u, 0u, L"", true);
        profils->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"A"));
        auto second = std::make_shared<Misc::BaseProfil>(L"B");
        profils->AddProfil(false, second);
        auto unlocks = std::make_shared<Misc::UnlockManager>(true);
        unlocks->SetProfilManager(profils);
        Tutorial::TutorialManager manager(L"SHOW_TUTORIALS", L"SHOWN_TUTORIALSTRIPS", unlocks);
        manager.Load(root);
        manager.Bind(menus, profils);
        // The list is a local copy, so the loops below keep their strips whatever the manager does
        // to its own list meanwhile.
        const std::vector<std::shared_ptr<Tutorial::TutorialStrip>> strips = manager.GetAll();
        ShowEveryPage(strips, *gui);
        // No strip is stopped before the next one starts, so a start may meet a strip that is
        // still running. The second pause comes on top of the first and is followed by a single
        // resume.
        for (const auto& strip : strips)
        {
            manager.StartTutorial(Misc::StartTutorialParams(strip->GetName(), 0, false, true, true));
            manager.Update(0.5f);
            ClickAllWindows(*gui);
            manager.NextPage();
            manager.PrevPage();
            manager.Update(3.0f);
            manager.PauseTutorial();
            manager.PauseTutorial();
            manager.ResumeTutorial();
            for (const wchar_t* event : {L"TUT_NEXT", L"TUT_PREV", L"NEXT", L"PREV"})
                menus->MenuEvent.emit(event);
            menus->SetActiveMenu(strip->GetName(), -1.0);
        }
        // All strips are started in a row with no update between them, so the pause and the change
        // of player that follow meet whatever has piled up.
        for (const auto& strip : strips)
            manager.StartTutorial(Misc::StartTutorialParams(strip->GetName(), 1, true, true, true));
        manager.PauseTutorial();
        profils->SetActiveProfil(second);
        // The active strip is asked for its state only when a tutorial runs; with none running the
        // check holds at once. State 2 is the paused one.
        FuzzSupport::Check(!manager.IsTutorialRunning() || manager.GetActiveStrip()->State != 2,
                           "a change of player leaves no strip paused");
        manager.ResetShownTutorials();
        for (const auto& strip : strips)
            manager.StartTutorial(Misc::StartTutorialParams(strip->GetName(), 0, false, true, true));
        // The events that skip and stop go through the menus first. The direct stop after them
        // then has to end whatever they left, and both the count and the running flag must agree
        // on it.
        for (const wchar_t* event : {L"TUT_SKIP", L"TUT_STOP", L"TUT_SKIP_ALL"})
            menus->MenuEvent.emit(event);
        manager.StopTutorial(true);
        FuzzSupport::Check(manager.GetRunningCount() == 0 && !manager.IsTutorialRunning(),
                           "after a stop of everything no strip runs");
        // The sprite lives on this block's stack and the GUI system, declared outside it, was
        // given its bare address. It must be taken out before the block ends, or the GUI system
        // would keep a dangling pointer.
        gui->SetSprite(nullptr);
    }
    engine->Install(previous);
    return 0;
}
