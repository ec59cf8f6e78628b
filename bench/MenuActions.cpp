// The per-frame update of 12 menus holding 200 menu actions, 50 of them active, each with a
// standard trigger on one window and two children, beside the same number of plain stamp
// comparisons and flag tests. A second update within one step of the input event counter must
// evaluate no trigger again; the count of such evaluations is reported too.
#include "TimeAgainst.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/input/InputControllerManager.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int kMenus = 12;
    constexpr int kActions = 200;
    constexpr int kActiveMenus = 3;
    constexpr int kWindows = 20;

    std::wstring File()
    {
        std::wstring text = L"<MENU_FILE>";
        int action = 0;
        for (int menu = 0; menu < kMenus; ++menu)
        {
            // The first three menus hold 50 actions, the other nine the remaining 150.
            const int count = menu < kActiveMenus ? (menu == 2 ? 16 : 17) : (menu < 9 ? 17 : 16);
            text += L"<MENU NAME=\"M" + std::to_wstring(menu) + L"\"><ON_ACTIVATE ACTIVATE=\"T_NONE\"/>";
            for (int i = 0; i < count; ++i, ++action)
                text += L"<MENU_ACTION NAME=\"A" + std::to_wstring(action) +
                        L"\"><TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W" + std::to_wstring(action % kWindows) +
                        L"|\"</GUIWINDOWS></TRIGGER><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"E\"/>"
                        L"<ACTION_CHILD TYPE=\"PLAY_SOUND\" SOUND=\"S\"/></MENU_ACTION>";
            text += L"</MENU>";
        }
        return text + L"</MENU_FILE>";
    }

    struct Scene
    {
        Scene()
        {
            std::wstring windows = L"<GUI>";
            for (int i = 0; i < kWindows; ++i)
                windows += L"<WINDOW NAME=\"W" + std::to_wstring(i) + L"\"/>";
            system.Load(Bench::ParseElement(windows + L"</GUI>"));
            manager = std::make_shared<Menues::MenuManager>(&system);
            manager->services.playSound = [](const std::wstring&) {};
            manager->Load(Bench::ParseElement(File()));
            for (int menu = 0; menu < kActiveMenus; ++menu)
                manager->ActivateMenu(L"M" + std::to_wstring(menu), 0.0);
            for (const auto& menu : manager->GetAll())
                for (const auto& action : menu->GetMenuActions())
                    triggers.push_back(action->GetTrigger());
        }

        uint64_t Evaluations() const
        {
            uint64_t sum = 0;
            for (const auto& trigger : triggers)
                sum += trigger->GetEvaluationCount();
            return sum;
        }

        Engine::GUISystem system;
        std::shared_ptr<Menues::MenuManager> manager;
        std::vector<std::shared_ptr<Menues::MenuTriggerConstraint>> triggers;
    };

    struct PlainAction
    {
        uint64_t stamp = 0;
        int32_t flags = 1;
    };

    void MenuActionsUpdate(benchmark::State& state)
    {
        Scene scene;
        std::vector<PlainAction> plain(kActions);
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i].stamp = i;
        uint64_t secondStepEvaluations = 0;
        Bench::TimeAgainst(
            state, "update_vs_plain", kActions,
            [&] {
                ++Engine::InputControllerManager::EventCounter;
                scene.manager->Update(1.0 / 120.0);
            },
            [&] {
                const uint64_t reference = Engine::InputControllerManager::EventCounter;
                int satisfied = 0;
                for (const PlainAction& action : plain)
                    satisfied += (action.stamp > reference && (action.flags & 1)) ? 1 : 0;
                benchmark::DoNotOptimize(satisfied);
            });
        const uint64_t before = scene.Evaluations();
        scene.manager->Update(1.0 / 120.0);
        secondStepEvaluations = scene.Evaluations() - before;
        state.counters["second_step_evaluations"] = double(secondStepEvaluations);
    }
}

BENCHMARK(MenuActionsUpdate);
BENCHMARK_MAIN();
