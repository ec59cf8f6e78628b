// The minigame manager beside the work it stands on, both in the same run (headless: no
// renderer, so the frames compare the update side only):
// - a frame of a running hidden-object picture of eight objects (the manager's Update with its
//   timer and skip display, the minigame's menus and own GUI system, the game's GUI update)
//   beside the game's GUI update of the same cloned windows alone (aim: at most 1.15);
// - a start (deep clones, connections, counters, start animation) beside CloneShared of the two
//   prefabs alone (aim: at most 1.5);
// - the manager's Update with nothing running beside an empty function (aim: at most 2).
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    class BenchMenus : public Misc::BaseMenuManager
    {
    public:
        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override { active = name; }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            return active;
        }
        std::wstring active;
    };

    std::wstring Window(const std::wstring& name, const std::wstring& goals, const std::wstring& inner = L"")
    {
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0.1\" T=\"0.1\" R=\"0.3\" "
               L"B=\"0.3\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/>" +
               goals + L"</ANIM_GOALS></WINDOW_PARAMS>" + inner + L"</WINDOW>";
    }

    const std::wstring kObjectGoals = L"<ANIM_GOAL NAME=\"ANI_AN\" SHAPE=\"P\" SPEED=\"4\"/>"
                                      L"<ANIM_GOAL NAME=\"ANI_AUS\" SHAPE=\"P\" SPEED=\"4\"/>";

    struct Scene
    {
        Scene()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Install(std::make_shared<Engine::LanguageManager>());
            engine->Install(std::make_shared<Engine::TextManager>());
            engine->Install(gui);
            gui->Load(Bench::ParseElement(L"<GUI>" + Window(L"MG_GAME_ROOT", L"") + Window(L"MG_GUI_ROOT", L"") +
                                          Window(L"MG_TIMER", L"") + Window(L"MG_SKIP", L"") + L"</GUI>"));
            std::wstring objects;
            std::wstring game;
            std::wstring overlay;
            for (int i = 0; i < 8; ++i)
            {
                const std::wstring n = std::to_wstring(i);
                objects += L"<WIMMEL_OBJECT NAME=\"O" + n + L"\" GUI_GOAL=\"W" + n + L"\" GUI_PREVIEW=\"P" + n +
                           L"\" COUNTER=\"C\"/>";
                game += Window(L"W" + n, kObjectGoals);
                overlay += Window(L"P" + n, kObjectGoals);
            }
            manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, nullptr, nullptr, nullptr);
            manager->Load(Bench::ParseElement(
                L"<MINIGAMES><MINIGAME_OPTIONS GAME_ROOT_GUI=\"MG_GAME_ROOT\" GUI_ROOT_GUI=\"MG_GUI_ROOT\" "
                L"GUI_TIMER=\"MG_TIMER\"><SKIP_OPTIONS GUI_SKIP_BUTTON=\"MG_SKIP\"/></MINIGAME_OPTIONS>"
                L"<MINIGAME NAME=\"STUDY\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"LIST\" START_TIMER=\"0\">"
                L"<ANIMATION_START DAUER=\"1\">\"|PICTURE|\"<BLENDGOAL GOAL=\"ANI_AN\"/></ANIMATION_START>"
                L"<USER_COUNTER NAME=\"C\"><WINDOWS>\"|COUNT|\"</WINDOWS></USER_COUNTER><GAME_PARAMS>" +
                objects + L"<COUNTER NAME=\"C\" GUI_TEXT=\"COUNT\"/></GAME_PARAMS></MINIGAME></MINIGAMES>"));
            study = manager->Get(L"STUDY");
            study->guiSystem->Load(
                Bench::ParseElement(L"<GUI><PREFAB>" + Window(L"GAME", L"", Window(L"PICTURE", kObjectGoals) + game) +
                                    Window(L"LIST", L"", overlay + Window(L"COUNT", L"")) + L"</PREFAB></GUI>"));
            study->guiSystem->GetPrefab(gamePrefab, L"GAME");
            study->guiSystem->GetPrefab(listPrefab, L"LIST");
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<BenchMenus> menus = std::make_shared<BenchMenus>();
        std::unique_ptr<Minigames::Minigamemanager> manager;
        std::shared_ptr<Minigames::Minigame> study;
        std::shared_ptr<Engine::GUIWindow> gamePrefab;
        std::shared_ptr<Engine::GUIWindow> listPrefab;
        Engine::TimeMeasure time{1.0 / 120.0, 0.0};
    };

    Scene& TheScene()
    {
        static Scene scene;
        return scene;
    }

    // Ends whatever runs, at once; without unlocks it stays on offer.
    void Stop(Scene& scene)
    {
        scene.manager->EndMinigame(Minigames::GameResult::CANCEL);
    }

    void RunningFrame(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Stop(scene);
        scene.manager->StartMinigame(L"STUDY");
        for (int frame = 0; frame < 240; ++frame)
            scene.manager->Update(scene.time);
        Bench::TimeAgainst(
            state, "frame_vs_gui_update", 1,
            [&] {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            },
            [&] { scene.gui->Update(scene.time); });
        Stop(scene);
    }

    void StartAgainstClones(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Bench::TimeAgainst(
            state, "start_vs_clones", 1,
            [&] {
                scene.manager->StartMinigame(L"STUDY");
                Stop(scene);
            },
            [&] {
                benchmark::DoNotOptimize(Engine::GUIWindow::CloneShared(scene.gamePrefab, true));
                benchmark::DoNotOptimize(Engine::GUIWindow::CloneShared(scene.listPrefab, true));
            });
    }

    [[gnu::noinline]] void Nothing(Engine::TimeMeasure& time)
    {
        benchmark::DoNotOptimize(time);
    }

    void UpdateIdle(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Stop(scene);
        Bench::TimeAgainst(
            state, "idle_update_vs_empty", 1, [&] { scene.manager->Update(scene.time); }, [&] { Nothing(scene.time); });
    }
}

BENCHMARK(RunningFrame);
BENCHMARK(StartAgainstClones);
BENCHMARK(UpdateIdle);
BENCHMARK_MAIN();
