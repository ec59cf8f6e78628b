// Switching between two menus of 60 windows each (nested GUIs, delays, windows going to sleep) at
// speed 1 and running the queued blends to their end, beside sending the same windows to the same
// goals straight through BlendToAnimGoal; and the update of menus where nothing happens, as a
// share of a frame at 120 frames a second.
#include "TimeAgainst.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Has to equal kGroups * 10, because Menu() numbers its windows in fixed tens: six groups name
    // the windows 0 to 59.
    constexpr int kWindowsPerMenu = 60;
    constexpr int kGroups = 6;

    std::wstring Name(const wchar_t* menu, int i)
    {
        return std::wstring(menu) + std::to_wstring(i);
    }

    // ON and OFF share the shape P and the speed, so a switch costs the same in either direction
    // and the windows keep their rectangle.
    std::wstring Windows(const wchar_t* menu)
    {
        std::wstring text;
        for (int i = 0; i < kWindowsPerMenu; ++i)
            text += L"<WINDOW NAME=\"" + Name(menu, i) +
                    L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"0.5\" "
                    L"B=\"0.5\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ON\" SHAPE=\"P\" "
                    L"SPEED=\"4\"/><ANIM_GOAL NAME=\"OFF\" SHAPE=\"P\" SPEED=\"4\"/></ANIM_GOALS></WINDOW_PARAMS>"
                    L"</WINDOW>";
        return text;
    }

    // Groups of ten windows: a GUI of five with a sub-GUI of five, staggered.
    std::wstring Menu(const wchar_t* menu)
    {
        std::wstring text = std::wstring(L"<MENU NAME=\"") + menu + L"\">";
        for (int group = 0; group < kGroups; ++group)
        {
            // For menu A, group 2 lists A20 to A24 in the outer GUI and A25 to A29 in the inner
            // one, with an outer delay of 0.05 * 2 = 0.1.
            std::wstring outer, inner;
            for (int i = 0; i < 5; ++i)
            {
                outer += L"\"|" + Name(menu, group * 10 + i) + L"|\"";
                inner += L"\"|" + Name(menu, group * 10 + 5 + i) + L"|\"";
            }
            text += L"<GUI PREFAB=\"SCREEN\"><GUIWINDOWS>" + outer + L"</GUIWINDOWS><GUI_GOAL PREFAB=\"IN\" DELAY=\"" +
                    std::to_wstring(0.05 * group) + L"\"/><GUI PREFAB=\"SCREEN\"><GUIWINDOWS>" + inner +
                    L"</GUIWINDOWS><GUI_GOAL PREFAB=\"IN\" DELAY=\"0.05\" DELAY_TYPE=\"PARENT_STARTED\"/></GUI></GUI>";
        }
        return text + L"</MENU>";
    }

    struct Scene
    {
        Scene()
        {
            // The windows are loaded before the menus that name them, and within the menu text the
            // prefabs IN, OUT and SCREEN stand ahead of the two menus that use them.
            system.Load(Bench::ParseElement(L"<GUI>" + Windows(L"A") + Windows(L"B") + L"</GUI>"));
            manager = std::make_shared<Menues::MenuManager>(&system);
            manager->Load(Bench::ParseElement(
                L"<M><PREFAB><GUI_GOALS><GUI_GOAL NAME=\"IN\" ALIAS=\"in\" ANIM_GOAL=\"ON\"/>"
                L"<GUI_GOAL NAME=\"OUT\" ALIAS=\"out\" ANIM_GOAL=\"OFF\"/></GUI_GOALS><GUIS>"
                L"<GUI NAME=\"SCREEN\" DEFAULT_GOAL_ACTIVATE=\"in\" DEFAULT_GOAL_DEACTIVATE=\"out\" SET_TO_SLEEP=\"1\">"
                L"<GUI_GOAL PREFAB=\"IN\"/><GUI_GOAL PREFAB=\"OUT\"/></GUI></GUIS></PREFAB>" +
                Menu(L"A") + Menu(L"B") + L"</M>"));
            // The order matters: A's windows take the indices 0 to 59 and B's 60 to 119, and
            // MenuSwitchAgainstBlends tells the menus apart by index alone.
            for (const wchar_t* menu : {L"A", L"B"})
                for (int i = 0; i < kWindowsPerMenu; ++i)
                {
                    std::shared_ptr<Engine::GUIWindow> window;
                    windows.push_back(system.GetWindow(window, Name(menu, i)));
                }
        }

        Engine::GUISystem system;
        std::shared_ptr<Menues::MenuManager> manager;
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
    };

    void MenuSwitchAgainstBlends(benchmark::State& state)
    {
        Scene scene;
        // Shared by both sides of the comparison, but flipped by the menu side alone, after its
        // updates; the direct side reads whatever value it finds.
        bool toA = true;
        Bench::TimeAgainst(
            state, "menu_per_direct", 2 * kWindowsPerMenu,
            [&] {
                scene.manager->SetActiveMenu(toA ? L"A" : L"B", 1.0);
                // Ten steps of 0.1 advance the menus by 1.0, well past the latest delays in the
                // text, 0.25 for the last group and 0.05 for its nested GUI.
                for (int step = 0; step < 10; ++step)
                    scene.manager->Update(0.1);
                toA = !toA;
            },
            [&] {
                for (size_t i = 0; i < scene.windows.size(); ++i)
                {
                    // True when the window belongs to the menu being shown. With toA set, window 3
                    // gets ON and window 70 gets OFF; with toA cleared it is the other way round.
                    const bool on = (i < size_t(kWindowsPerMenu)) == toA;
                    Engine::GUIWindow::BlendToAnimGoalParams request(on ? L"ON" : L"OFF", 1.0f, 0.0f,
                                                                     Engine::GUIDelayDelType::DEL_ALL, false);
                    scene.windows[i]->BlendToAnimGoal(request);
                }
            });
    }
    BENCHMARK(MenuSwitchAgainstBlends);

    void IdleMenuUpdate(benchmark::State& state)
    {
        Scene scene;
        scene.manager->SetActiveMenu(L"A", 0.0);
        double spent = 0.0;
        for (auto _ : state)
        {
            // The clock is read right around the update, so the sum leaves out the loop's own work
            // but includes the small cost of reading the clock.
            const auto start = std::chrono::steady_clock::now();
            scene.manager->Update(1.0 / 120.0);
            spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Mean seconds per update divided by the 1/120 s of a frame: an update of 10 microseconds
        // gives 0.00001 * 120 = 0.0012, or 0.12 percent.
        state.counters["share_of_120hz_frame"] = spent / double(state.iterations()) * 120.0;
    }
    BENCHMARK(IdleMenuUpdate);
}

BENCHMARK_MAIN();
