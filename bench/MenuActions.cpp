// The per-frame update of 12 menus holding 200 menu actions, 50 of them active, each with a
// standard trigger on one window and two children. Against it, in the same iterations, a plain
// loop over the same menus and actions that visits each active action's trigger state and its
// two children's (a stamp compared, the state set, the click stamp cleared).
// update_vs_plain: an update after an input event (the menus are walked), aim at most 3.
// rest_vs_plain: an update in which no input event and no wait came, with rest_visits the
// trigger checks it made (0: the menus at rest are left alone).
#include "TimeAgainst.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/input/InputControllerManager.h"
#include "game/menues/IMenuActionChild.h"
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
    // File() does not read this number: its counts per menu have to add up to it. The active menus
    // give 17 + 17 + 16 = 50 and the others 6 * 17 + 3 * 16 = 150.
    constexpr int kActions = 200;
    constexpr int kActiveMenus = 3;
    constexpr int kWindows = 20;

    std::wstring File()
    {
        // The action number runs on across the menus, so names stay unique and the triggers spread
        // evenly over the windows: action 23 becomes A23 on window W3, and each of the 20 windows
        // is named by ten actions.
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
            // The list takes in the actions of inactive menus too, but not the triggers of their
            // children, so Evaluations() leaves the children out.
            for (const auto& menu : manager->GetAll())
                for (const auto& action : menu->GetMenuActions())
                    triggers.push_back(action->GetTrigger());
        }

        // A running total since the scene was built; a caller reads it before and after and uses
        // the difference.
        uint64_t Evaluations() const
        {
            uint64_t sum = 0;
            for (const auto& trigger : triggers)
                sum += trigger->GetEvaluationCount();
            return sum;
        }

        // Members are destroyed in reverse order, so this scene lets go of the manager before the
        // system whose address the manager was given.
        Engine::GUISystem system;
        std::shared_ptr<Menues::MenuManager> manager;
        std::vector<std::shared_ptr<Menues::MenuTriggerConstraint>> triggers;
    };

    // What a plain menu system keeps per action: its trigger's state and its children's.
    struct PlainTrigger
    {
        // Nothing in the benchmark stamps a click, so for an action's own trigger PlainCheck
        // compares 0 > 0 and the state stays false.
        uint64_t activation = 0;
        uint64_t evaluated = 0;
        uint64_t clicked = 0;
        bool state = false;
        bool always = false;
    };
    struct PlainChild
    {
        bool active = true;
        PlainTrigger trigger;
    };
    struct PlainAction
    {
        int state = -1;
        std::unique_ptr<PlainTrigger> trigger = std::make_unique<PlainTrigger>();
        std::vector<std::unique_ptr<PlainChild>> children;
    };
    using PlainMenu = std::vector<std::shared_ptr<PlainAction>>;

    // Works the state out at most once per counter value. With activation 3 and clicked 5, the
    // first check at counter 7 stores true and clears the click; a second check at 7 returns the
    // stored true, and at 8 the state becomes 0 > 3, false. A trigger marked always skips the
    // stamp.
    bool PlainCheck(PlainTrigger& trigger, uint64_t counter)
    {
        if (trigger.always)
            trigger.state = true;
        else if (trigger.evaluated != counter)
        {
            trigger.evaluated = counter;
            trigger.state = trigger.clicked > trigger.activation;
        }
        trigger.clicked = 0;
        return trigger.state;
    }

    // Takes a snapshot with the same menus, actions and numbers of children. States are copied
    // once, so a later change in the real menus does not reach the plain loop.
    std::vector<PlainMenu> PlainMenus(const Scene& scene)
    {
        std::vector<PlainMenu> menus;
        for (const auto& menu : scene.manager->GetAll())
        {
            PlainMenu& plain = menus.emplace_back();
            for (const auto& action : menu->GetMenuActions())
            {
                auto copy = std::make_shared<PlainAction>();
                copy->state = action->GetState();
                for (size_t i = 0; i < action->GetChildren().size(); ++i)
                {
                    copy->children.push_back(std::make_unique<PlainChild>());
                    copy->children.back()->trigger.always = true;
                }
                plain.push_back(std::move(copy));
            }
        }
        return menus;
    }

    // With n actions in state 1 the sum is 2n, since the two children of each hold always and its
    // own trigger never does. It is returned so that the caller can keep the compiler from
    // dropping the loop.
    int PlainUpdate(std::vector<PlainMenu>& menus)
    {
        const uint64_t counter = Engine::InputControllerManager::EventCounter;
        int satisfied = 0;
        for (PlainMenu& menu : menus)
            for (const std::shared_ptr<PlainAction>& action : menu)
            {
                if (action->state != 1)
                    continue;
                satisfied += PlainCheck(*action->trigger, counter) ? 1 : 0;
                for (const std::unique_ptr<PlainChild>& child : action->children)
                    if (child->active)
                        satisfied += PlainCheck(child->trigger, counter) ? 1 : 0;
            }
        return satisfied;
    }

    // Unlike Evaluations() this takes in the children, 200 * (1 + 2) = 600 triggers, and it counts
    // visits rather than evaluations.
    uint64_t Visits(const Scene& scene)
    {
        uint64_t sum = 0;
        for (const auto& menu : scene.manager->GetAll())
            for (const auto& action : menu->GetMenuActions())
            {
                sum += action->GetTrigger()->GetVisitCount();
                for (const auto& child : action->GetChildren())
                    sum += child->GetTrigger()->GetVisitCount();
            }
        return sum;
    }

    void MenuActionsUpdate(benchmark::State& state)
    {
        Scene scene;
        std::vector<PlainMenu> plain = PlainMenus(scene);
        Bench::TimeAgainst(
            state, "update_vs_plain", kActions,
            [&] {
                // Both counters move here, while MenuActionsRest moves the event counter alone;
                // that is the difference between the two measurements. The plain side needs a new
                // event count as well, or PlainCheck would return its stored states.
                ++Engine::InputControllerManager::EventCounter;
                ++Engine::InputControllerManager::InputCounter;
                scene.manager->Update(1.0 / 120.0);
            },
            [&] {
                ++Engine::InputControllerManager::EventCounter;
                benchmark::DoNotOptimize(PlainUpdate(plain));
            });
        // One more update with neither counter moved: the difference is the number of evaluations
        // the actions' triggers make when no new input step has come.
        const uint64_t before = scene.Evaluations();
        scene.manager->Update(1.0 / 120.0);
        state.counters["second_step_evaluations"] = double(scene.Evaluations() - before);
    }

    void MenuActionsRest(benchmark::State& state)
    {
        Scene scene;
        std::vector<PlainMenu> plain = PlainMenus(scene);
        // These updates run before the first reading, so visits that still follow from activating
        // the menus stay out of rest_visits.
        for (int i = 0; i < 3; ++i)
            scene.manager->Update(1.0 / 120.0);
        const uint64_t before = Visits(scene);
        // The input step moves the event counter every frame; no device event comes.
        Bench::TimeAgainst(
            state, "rest_vs_plain", kActions,
            [&] {
                ++Engine::InputControllerManager::EventCounter;
                scene.manager->Update(1.0 / 120.0);
            },
            [&] {
                ++Engine::InputControllerManager::EventCounter;
                benchmark::DoNotOptimize(PlainUpdate(plain));
            });
        // The sum over the whole measurement, not divided by the iterations, so even a single
        // visit shows.
        state.counters["rest_visits"] = double(Visits(scene) - before);
    }
}

BENCHMARK(MenuActionsUpdate);
BENCHMARK(MenuActionsRest);
BENCHMARK_MAIN();
