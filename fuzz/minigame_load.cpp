// Minigame files ("minigames*.mini"): manager options, shared particles and minigames, read by a
// minigame manager on a GUI system holding the minigame screen's windows, with menus, unlocks
// and a tutorial stand-in. Every minigame is started and played for 200 frames with clicks on
// its windows, then skipped, cancelled and ended; its help is asked for on the way.
#include "FuzzMenus.h"
#include "FuzzSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/Minigamemanager.h"
#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"
#include "game/minigames/SolitaireMinigame.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/tutorial/BaseTutorialManager.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    using FuzzSupport::FuzzMenus;

    // Strips that start and run until told to end.
    class FuzzTutorials : public Misc::BaseTutorialManager
    {
    public:
        void ResetShownTutorials() override {}
        bool IsTutorialRunning() const override { return running; }
        std::wstring GetActiveTutorialName() const override { return L""; }
        // The length of the name decides, so both answers occur and the same input always gets the
        // same one: "AB" starts, while "ABC" and an empty name are turned down with MAY_NOT_SHOW.
        int StartTutorial(const Misc::StartTutorialParams& params) override
        {
            running = !params.Name.empty() && params.Name.size() % 2 == 0;
            return running ? STARTED : MAY_NOT_SHOW;
        }
        // Goes through End, so listeners hear of a stopped strip just as they do of one that ran
        // out.
        void StopTutorial(const bool&) override { End(); }
        bool PauseTutorial() override { return false; }
        bool ResumeTutorial() override { return false; }
        bool NextPage() override { return false; }
        bool PrevPage() override { return false; }
        void SetProfil(std::shared_ptr<Misc::BaseProfil>) override {}
        bool CanShowTutorials() override { return true; }
        void SetTutorialCanShow(const std::wstring&, const bool&) override {}
        bool CanShowTutorial(const std::wstring&) override { return true; }
        // Emits TutorialsEnded once per running strip, and does nothing when none runs, so the
        // frame loop may call it freely. The flag is cleared before the signal: a listener that
        // asks finds no strip running, and one that starts the next strip from inside the signal
        // does not have its flag wiped afterwards.
        void End()
        {
            if (!running)
                return;
            running = false;
            TutorialsEnded.emit();
        }
        bool running = false;
    };

    const wchar_t* const kMinigameWindows =
        L"<GUI><WINDOW NAME=\"MG_GAME_ROOT\"/><WINDOW NAME=\"MG_GUI_ROOT\"/><WINDOW NAME=\"MG_TIMER\"/>"
        L"<WINDOW NAME=\"MG_SKIP\"/><WINDOW NAME=\"MG_SKIP_PROGRESS\"/></GUI>";

    // The windows the shipped study names, under the prefab names the minigame asks for: the
    // files its MENU_FILE names are not there.
    std::wstring Prefabs(const Minigames::Minigame& minigame)
    {
        // Each window gets one shape goal over its whole parent area and three animation goals
        // leading to it. The type argument is pasted straight after the closing quote of the name,
        // so it must be a complete attribute with a leading space.
        const auto window = [](const std::wstring& name, const std::wstring& inner = L"",
                               const std::wstring& type = L"") {
            return L"<WINDOW NAME=\"" + name + L"\"" + type +
                   L"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" "
                   L"B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_AN\" SHAPE=\"P\"/>"
                   L"<ANIM_GOAL NAME=\"ANI_AUS\" SHAPE=\"P\" SPEED=\"3\"/><ANIM_GOAL NAME=\"ANI_SHOW\" "
                   L"SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS>" +
                   inner + L"</WINDOW>";
        };
        std::wstring objects;
        for (const wchar_t* name : {L"W_KEY", L"W_QUILL", L"W_CAT", L"WIMMEL_PICTURE", L"W_BANNER", L"A", L"B"})
            objects += window(name);
        std::wstring list;
        for (const wchar_t* name : {L"P_KEY", L"P_QUILL", L"W_COUNT_TEXT", L"PA"})
            list += window(name);
        list += window(L"W_COUNT_BAR", L"", L" TYPE=\"PROGRESSBAR\"");
        // Both outer names come from the minigame and are pasted in unescaped. One that breaks the
        // markup makes Deserialize fail in the caller, which then leaves the prefabs out.
        return L"<GUI><PREFAB>" + window(minigame.gameWindowName, objects) + window(minigame.guiWindowName, list) +
               L"</PREFAB></GUI>";
    }

    // Lists a window before its children and accepts a null window. The size is tested before the
    // push, so a list of 256 still takes one more and growth stops at 257. Both calls per frame
    // fill the same list, so the limit covers the two trees together and also bounds the depth of
    // the recursion.
    void Collect(const std::shared_ptr<Engine::GUIWindow>& window, std::vector<std::shared_ptr<Engine::GUIWindow>>& out)
    {
        if (!window || out.size() > 256)
            return;
        out.push_back(window);
        for (const std::shared_ptr<Engine::GUIWindow>& child : window->GetSubWindows())
            Collect(child, out);
    }
}

namespace
{
    // The card games read the shipped card styles and rules and the card tests' tables, and draw
    // their table through a renderer (a stand-in).
    void MountCardContent()
    {
        // The initialiser of a static runs once per process. Run for each input, it would add the
        // same two folders again every time.
        static const bool mounted = [] {
            // Both are static because the display goes on using the renderer in later inputs, long
            // after this lambda has returned.
            static Engine::DisplayBaseParams params;
            static const auto renderer = std::make_shared<Fakes::Renderer>(&params, Engine::MyEngine::GetInstance());
            Engine::MyEngine::GetInstance()->GetDisplay()->InstallRenderer(renderer);
            for (const std::string& folder : {TestSupport::BesideTestExecutable(MAHJONGG_SOLITAIRE_DIR),
                                              TestSupport::BesideTestExecutable(MAHJONGG_CARD_FIXTURES)})
                Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                    Engine::FileSystemType::NATIVE, 5, std::wstring(folder.begin(), folder.end()), true)));
            return true;
        }();
        (void)mounted;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    MountCardContent();
    FuzzSupport::GlobalSettingsGuard settings;
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root, true))
        return 0;

    // Random state left by the previous input would otherwise carry over, and a failure might not
    // repeat when its input is run alone.
    Minigames::ResetMinigameRandom();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    // Locking the weak pointer keeps the earlier GUI system alive while this run's own is
    // installed, so that it can be put back at the end.
    const std::shared_ptr<Engine::GUISystem> previous = engine->GetGUISystemPtr().lock();
    auto gui = std::make_shared<Engine::GUISystem>();
    engine->Install(gui);
    {
        Engine::XML::Node windows;
        windows.Deserialize(kMinigameWindows, false, true);
        gui->Load(windows);
        auto menus = std::make_shared<FuzzMenus>();
        auto unlocks = std::make_shared<Misc::UnlockManager>(true);
        auto tutorials = std::make_shared<FuzzTutorials>();
        // The manager gets a bare pointer to the GUI system. The inner block destroys the manager
        // before the earlier system is installed again, while gui still owns the one it points to.
        Minigames::Minigamemanager manager(gui.get(), menus, unlocks, tutorials, nullptr);
        manager.Load(root);
        // This has to follow Load, because the window names wrapped around the prefabs are known
        // only once the minigames are read, and precede StartMinigame, which may ask for them.
        for (const std::shared_ptr<Minigames::Minigame>& minigame : manager.GetAll())
        {
            Engine::XML::Node prefabs;
            if (prefabs.Deserialize(Prefabs(*minigame), false, true))
                minigame->guiSystem->Load(prefabs);
        }
        Engine::TimeMeasure time(0.05, 0.0);
        time.max_step = 0.25;
        // The sequence depends on the input's size alone and wraps modulo 2^32, so a replay makes
        // the same choices. It is not restarted per minigame; each one continues where the last
        // stopped.
        uint32_t pick = static_cast<uint32_t>(size) * 2654435761u;
        for (const std::shared_ptr<Minigames::Minigame>& minigame : manager.GetAll())
        {
            manager.StartMinigame(minigame->GetName());
            for (int frame = 0; frame < 200; ++frame)
            {
                // Frames 49, 99, 149 and 199 take a whole second, four times max_step, to exercise
                // the long-frame case; the others take 0.05.
                time.delta = frame % 50 == 49 ? 1.0 : 0.05;
                manager.Update(time);
                // Ends a running strip at frames 20, 60, 100, 140 and 180, so a minigame that
                // waits for one gets to go on.
                if (frame % 40 == 20)
                    tutorials->End();
                // The update or the end of a strip may have finished the minigame, and the lines
                // below dereference it.
                if (!manager.GetCurrent())
                    break;
                // Collected anew each frame since clicks and updates may change the trees. The
                // shared pointers keep the chosen window alive while its own signal runs.
                std::vector<std::shared_ptr<Engine::GUIWindow>> all;
                Collect(manager.GetCurrent()->gameWindow, all);
                Collect(manager.GetCurrent()->guiWindow, all);
                if (all.empty())
                    continue;
                // The low bits of such a generator repeat after a few steps, so every choice below
                // shifts them away first.
                pick = pick * 1664525u + 1013904223u;
                const std::shared_ptr<Engine::GUIWindow> window = all[(pick >> 8) % all.size()];
                const Engine::CursorAction::Enumeration action =
                    (pick >> 4) % 3 == 0 ? Engine::CursorAction::ACTION2 : Engine::CursorAction::ACTION1;
                window->Clicked.emit(*window, action);
                // Presses, drags and releases at screen points in and around the window.
                const cml::vector2f point(static_cast<float>((pick >> 3) % 1400) - 200.0f,
                                          static_cast<float>((pick >> 13) % 1000) - 200.0f);
                // The click may have ended the minigame; dynamic_cast of a null pointer gives
                // null, so this block and the two like it are then skipped. The point's x runs
                // from -200 to 1199 and its y from -200 to 799.
                if (auto* puzzle = dynamic_cast<Minigames::PuzzleMinigame*>(manager.GetCurrent().get()))
                {
                    // The three steps come in no fixed order, so drags and drops with nothing held
                    // occur as well.
                    const uint32_t step = (pick >> 20) % 3;
                    if (step == 0)
                        puzzle->PickUp(point);
                    else if (step == 1)
                        puzzle->Drag(point);
                    else
                        puzzle->Drop();
                    // A random point may seldom hit a piece, so one is put in the hand for the
                    // next frames to drag or drop. The shift leaves eight bits, so only the first
                    // 256 pieces can be chosen.
                    if (!puzzle->grabbedPiece && !puzzle->pieces.empty())
                        puzzle->grabbedPiece = puzzle->pieces[(pick >> 24) % puzzle->pieces.size()];
                }
                if (auto* discs = dynamic_cast<Minigames::ScheibenPuzzleMinigame*>(manager.GetCurrent().get()))
                {
                    const uint32_t step = (pick >> 20) % 3;
                    if (step == 0)
                        discs->Grab(point);
                    else if (step == 1)
                        discs->Turn(point);
                    else
                        discs->Release();
                    // As with the puzzle pieces, a disc is handed over when none is held, so later
                    // turns have something to act on.
                    if (!discs->grabbedDisc && !discs->discs.empty())
                        discs->grabbedDisc = discs->discs[(pick >> 24) % discs->discs.size()];
                }
                // The card table's own presses, drags and releases at the point.
                if (auto* cards = dynamic_cast<Minigames::SolitaireMinigame*>(manager.GetCurrent().get()))
                    if (const std::shared_ptr<Solitaire::Kartenmanager> table = cards->cardManager)
                    {
                        // Moves are offsets, not positions, hence the scaling: the point (1000,
                        // 600) becomes a move by (50, 30).
                        const uint32_t step = (pick >> 20) % 3;
                        if (step == 0)
                            table->PressAt(point, static_cast<int>((pick >> 22) % 2), 500u);
                        else if (step == 1)
                            table->MoveBy(cml::vector2f(point[0] * 0.05f, point[1] * 0.05f), true);
                        else
                            table->ReleaseAt(point, 0);
                    }
                // Strips were ended earlier in this same frame, as 100 % 40 is 20, so a help strip
                // finds none running and may last until frame 140. A frame without windows never
                // gets here.
                if (frame == 100)
                    menus->MenuEvent.emit(manager.helpEvent);
            }
            // Both are sent even if the minigame is already over, so the manager also meets them
            // with nothing running.
            for (const std::wstring* event : {&manager.skipEvent, &manager.cancelEvent})
                menus->MenuEvent.emit(*event);
            tutorials->End();
            // Whatever survived skip and cancel is finished as failed and then ended by the
            // manager.
            if (manager.GetCurrent())
            {
                manager.GetCurrent()->result = Minigames::GameResult::FAIL;
                manager.GetCurrent()->finish();
                manager.EndMinigame(Minigames::GameResult::CANCEL);
            }
            // Ending the minigame may have started another strip, which must not hold up the
            // frames below.
            tutorials->End();
            // Gives the manager time to wind down before the next start. The step is whatever the
            // last played frame left: 1.0 after all 200 frames, 0.05 after a break at frame 10.
            for (int frame = 0; frame < 20; ++frame)
                manager.Update(time);
        }
        FuzzSupport::Check(!manager.GetCurrent() || manager.GetCurrent()->state != Minigames::MinigameState::OFF,
                           "a running minigame is never off");
    }
    engine->Install(previous);
    return 0;
}
