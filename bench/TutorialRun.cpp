// The tutorial manager's run control beside the work it stands on, both in the same run:
// - a menu change with 200 registered strips, ten of them listing that menu with a condition on
//   unlocks that does not hold, beside evaluating the same 200 conditions directly (aim: at most 1.5);
// - starting and stopping a strip whose first page shows, beside that page's Show and Hide alone
//   (aim: at most 1.3);
// - the manager's per-frame Update with a running strip, beside the page's Update (aim: at most 1.1);
// - the manager's Update with no strip running, beside an empty function (aim: at most 2).
#include "BenchMenus.h"
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPage.h"
#include "game/tutorial/TutorialStrip.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // File() gives menu M to each strip whose index divides by 200 / 10 = 20, that is S0, S20 and
    // so on up to S180. kStrips must stay a multiple of kInMenu for that to make exactly ten, and
    // above 3 because the benchmarks use S1, S2 and S3 by name.
    constexpr int kStrips = 200;
    constexpr int kInMenu = 10;

    // All strips get this same page text, so one strip's page costs as much to show as another's.
    // The window and goal names must match those in the GUI that Scene loads.
    std::wstring Page()
    {
        return L"<PAGE TEXT_ID=\"T\"><CONTENT GUIWINDOW_TEXT=\"TUT_TEXT\" GUIWINDOW_TUTORIAL=\"TUT_BOX\" "
               L"BLEND_TO_ANIMGOAL=\"ANI_ON\" BLEND_TO_ANIMGOAL_OFF=\"ANI_OFF\"/><NEXT_PAGE><ON_CLICK "
               L"GUIWINDOW=\"TUT_BOX\"/></NEXT_PAGE></PAGE>";
    }

    std::wstring File()
    {
        std::wstring text = L"<TUTORIAL>";
        for (int i = 0; i < kStrips; ++i)
        {
            const std::wstring menu = i % (kStrips / kInMenu) == 0 ? L"M" : L"OTHER";
            text += L"<STRIP NAME=\"S" + std::to_wstring(i) + L"\">" + Page() + L"<NEEDED_UNLOCKS><UNLOCKED NAME=\"K" +
                    std::to_wstring(i) + L"\"/></NEEDED_UNLOCKS>" + L"<SHOW_IN_MENUES>\"|" + menu +
                    L"|\"</SHOW_IN_MENUES></STRIP>";
        }
        return text + L"</TUTORIAL>";
    }

    // The constructor body runs after the member initialisers, so gui, menus and unlocks already
    // exist there. The unlocks are loaded before the strips whose conditions name them. manager is
    // declared after the objects it is given, so it is destroyed before the scene lets go of them.
    struct Scene
    {
        Scene()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Install(std::make_shared<Engine::LanguageManager>());
            engine->Install(std::make_shared<Engine::TextManager>());
            engine->Install(gui);
            gui->Load(Bench::ParseElement(
                L"<GUI><WINDOW NAME=\"TUT_BOX\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" "
                L"T=\"0\" R=\"1\" B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ANI_ON\" "
                L"SHAPE=\"P\"/><ANIM_GOAL NAME=\"ANI_OFF\" SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS>"
                L"<WINDOW NAME=\"TUT_TEXT\"/></WINDOW></GUI>"));
            std::wstring locks = L"<U>";
            for (int i = 0; i < kStrips; ++i)
                locks += L"<UNLOCK NAME=\"K" + std::to_wstring(i) + L"\" UNLOCK_AT=\"1\"/>";
            unlocks->Load(Bench::ParseElement(locks + L"</U>"));
            manager = std::make_unique<Tutorial::TutorialManager>(L"SHOW_TUTORIALS", L"SHOWN_TUTORIALSTRIPS", unlocks);
            manager->Load(Bench::ParseElement(File()));
            manager->Bind(menus, nullptr);
            for (const auto& strip : manager->GetAll())
                conditions.push_back(strip->NeededUnlocks);
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<BenchSupport::BenchMenus> menus = std::make_shared<BenchSupport::BenchMenus>(true);
        std::shared_ptr<Misc::UnlockManager> unlocks = std::make_shared<Misc::UnlockManager>(true);
        std::unique_ptr<Tutorial::TutorialManager> manager;
        std::vector<Misc::NeededUnlocks> conditions;
    };

    // Built on the first call, outside the timed loops, and then shared by all four benchmarks.
    // Each must leave no strip running, since UpdateIdle measures the manager in that state.
    Scene& TheScene()
    {
        static Scene scene;
        return scene;
    }

    void AutoStartOnMenuChange(benchmark::State& state)
    {
        Scene& scene = TheScene();
        // With kStrips as the item count the item rate is strips per second. A menu change of 6 µs
        // against 5 µs for the direct checks would report 1.2.
        Bench::TimeAgainst(
            state, "autostart_vs_conditions", kStrips, [&] { scene.menus->MenuChanged.emit(L"M", L"OTHER"); },
            [&] {
                int holding = 0;
                for (const Misc::NeededUnlocks& condition : scene.conditions)
                    holding += scene.unlocks->CheckNeededUnlocks(condition) ? 1 : 0;
                benchmark::DoNotOptimize(holding);
            });
    }

    void StartAgainstShow(benchmark::State& state)
    {
        Scene& scene = TheScene();
        const Misc::StartTutorialParams request(L"S1", 0, false, true, true);
        // S2 has the same page text as S1 but its own page object, so the reference side does not
        // touch the page the manager starts.
        const std::shared_ptr<Tutorial::TutorialPage> page = scene.manager->FindStrip(L"S2")->GetPages().front();
        Bench::TimeAgainst(
            state, "start_vs_show", 1,
            [&] {
                // Each start is paired with a stop, so every iteration pays for a full start.
                scene.manager->StartTutorial(request);
                scene.manager->StopTutorial(true);
            },
            [&] {
                page->Show();
                page->Hide();
            });
    }

    void UpdateRunning(benchmark::State& state)
    {
        Scene& scene = TheScene();
        // Started once before the timing, so only updates are measured. This has to precede
        // GetActiveStrip, whose result is dereferenced at once.
        scene.manager->StartTutorial(Misc::StartTutorialParams(L"S3", 0, false, true, true));
        const std::shared_ptr<Tutorial::TutorialPage> page = scene.manager->GetActiveStrip()->GetCurrentPage();
        Bench::TimeAgainst(
            state, "update_vs_page_update", 1, [&] { scene.manager->Update(1.0f / 120.0f); },
            [&] { page->Update(1.0f / 120.0f); });
        // Leaves the shared scene idle again for the benchmarks that follow.
        scene.manager->StopTutorial(true);
    }

    // Kept out of line so that the reference is a real call. Inlined, it could shrink to almost
    // nothing, and TimeAgainst reports 0 when the reference time left after subtracting the clock
    // reads is not above zero.
    [[gnu::noinline]] void Nothing(const float& dt)
    {
        benchmark::DoNotOptimize(dt);
    }

    void UpdateIdle(benchmark::State& state)
    {
        Scene& scene = TheScene();
        const float dt = 1.0f / 120.0f;
        Bench::TimeAgainst(
            state, "idle_update_vs_empty", 1, [&] { scene.manager->Update(dt); }, [&] { Nothing(dt); });
    }
}

BENCHMARK(AutoStartOnMenuChange);
BENCHMARK(StartAgainstShow);
BENCHMARK(UpdateRunning);
BENCHMARK(UpdateIdle);
BENCHMARK_MAIN();
