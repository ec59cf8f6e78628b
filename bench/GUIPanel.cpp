// A scrolling list of 1,000 items (100 by 30 pixels under each other) in a viewport of 150 by 300
// pixels with a vertical scroll bar. Each benchmark times the panel and a plain reference in the
// same run and reports their ratio:
// - ratio_vs_move: ScrollTo between two positions against moving the same 1,000 shapes of a list
//   of their own by the same distance with GUIShape::Move and invalidating them. Aim: at most 1.5.
// - ratio_vs_extent: UpdateSliders against computing the items' extent from the same quads
//   directly. Aim: at most 2.
// - ratio_vs_scroll: a drag of 100 cursor moves over the content window (OnCursorMove through
//   ScrollTo) against the same 100 ScrollTo calls. Aim: at most 1.2.
#include "TimeAgainst.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputManager.h"
#include "engine/input/InputStates.h"
#include "engine/render/display/Display.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
    using Bench::ParseElement;
    using Bench::TimeAgainst;
    using Engine::GUIPanel;
    using Engine::GUIWindow;
    using Engine::QUAD;
    using Engine::RECTANGLE;

    constexpr int kItems = 1000;
    constexpr int kMoves = 100;

    QUAD<float> Rect(float left, float top, float right, float bottom)
    {
        return QUAD<float>(RECTANGLE<float>(left, top, right, bottom));
    }

    void Place(GUIWindow& window, float left, float top, float right, float bottom)
    {
        Engine::GUIShape& shape = window.GetCurrentState().shape;
        shape.SetRelativ(Rect(0.0f, 0.0f, 0.0f, 0.0f));
        shape.SetAbsolut(Rect(left, top, right, bottom));
        window.InvalidateFromState();
    }

    std::shared_ptr<GUIWindow> Item(int i)
    {
        auto item = std::make_shared<GUIWindow>();
        item->SetSharedPtr(item);
        Place(*item, 0.0f, 30.0f * float(i), 100.0f, 30.0f * float(i + 1));
        return item;
    }

    void EnsureEngineParts()
    {
        static const bool kDone = [] {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            try
            {
                engine->GetDisplay();
            }
            catch (const Engine::error&)
            {
                engine->Install(std::make_shared<Engine::Display>());
            }
            try
            {
                engine->GetInputManager();
            }
            catch (const Engine::error&)
            {
                engine->Install(std::make_shared<Engine::InputManager>());
            }
            return true;
        }();
        (void)kDone;
    }

    // The panel with its items, and a plain parent with a list of the same items beside it.
    struct List
    {
        List()
        {
            EnsureEngineParts();
            panel = std::make_shared<GUIPanel>();
            panel->SetSharedPtr(panel);
            panel->Load(
                ParseElement(L"<WINDOW NAME=\"P\"><WINDOW NAME=\"C\"/><WINDOW NAME=\"V\" TYPE=\"SLIDER\">"
                             L"<SLIDER_PARAMS VERTICAL=\"1\" GRANULARITY=\"0\"/></WINDOW>"
                             L"<PANEL_PARAMS SCROLL_HORIZONTAL=\"0\"><SLIDERS_VERTICAL SET_GRANULARITY=\"1 10\">"
                             L"\"|V|\"</SLIDERS_VERTICAL><PANEL PANEL=\"C\"/></PANEL_PARAMS></WINDOW>"),
                false, nullptr);
            Place(*panel, 0.0f, 0.0f, 200.0f, 300.0f);
            content = panel->GetContentWindow();
            Place(*content, 0.0f, 0.0f, 150.0f, 300.0f);
            reference = std::make_shared<GUIWindow>();
            reference->SetSharedPtr(reference);
            Place(*reference, 0.0f, 0.0f, 150.0f, 300.0f);
            for (int i = 0; i < kItems; ++i)
            {
                panel->AddSubWindow(Item(i));
                reference->AddSubWindow(Item(i));
            }
            panel->ScrollTo(0.0f, 0.5f);
        }

        std::shared_ptr<GUIPanel> panel;
        std::shared_ptr<GUIWindow> content;
        std::shared_ptr<GUIWindow> reference;
    };

    void BM_ScrollTo(benchmark::State& state)
    {
        List list;
        const std::vector<std::shared_ptr<GUIWindow>> items = list.reference->GetSubWindows();
        // 0.1 of the 29,700 pixels of travel, back and forth.
        const float distance = 0.1f * (30.0f * kItems - 300.0f);
        bool down = true;
        bool referenceDown = true;
        TimeAgainst(
            state, "ratio_vs_move", kItems,
            [&] {
                list.panel->ScrollTo(0.0f, down ? 0.6f : 0.5f);
                down = !down;
            },
            [&] {
                const QUAD<float> view = list.reference->GetQuad();
                list.reference->GetColor();
                list.reference->GetAlpha();
                list.reference->IsEnabled();
                const cml::vector2f delta(0.0f, referenceDown ? -distance : distance);
                for (const std::shared_ptr<GUIWindow>& item : items)
                {
                    item->GetCurrentState().shape.Move(view, delta);
                    item->Invalidate(true, true, true, true, false);
                }
                referenceDown = !referenceDown;
            });
    }

    void BM_UpdateSliders(benchmark::State& state)
    {
        List list;
        const std::vector<std::shared_ptr<GUIWindow>> items = list.content->GetSubWindows();
        TimeAgainst(
            state, "ratio_vs_extent", kItems, [&] { list.panel->UpdateSliders(); },
            [&] {
                RECTANGLE<float> extent;
                bool first = true;
                for (const std::shared_ptr<GUIWindow>& item : items)
                {
                    QUAD<float> quad;
                    item->ComputeQuadUncached(quad, false);
                    const RECTANGLE<float> box = quad.GetBoundingRect();
                    if (first)
                        extent = box;
                    first = false;
                    extent.left = std::min(extent.left, box.left);
                    extent.right = std::max(extent.right, box.right);
                    extent.top = std::min(extent.top, box.top);
                    extent.bottom = std::max(extent.bottom, box.bottom);
                }
                benchmark::DoNotOptimize(&extent);
            });
    }

    void BM_Drag(benchmark::State& state)
    {
        List list;
        Engine::Cursor cursor;
        Engine::InputControl action(nullptr);
        action.SetName(L"CURSOR_ACTION_1");
        action.GetState().active = true;
        action.GetState().value = 1.0f;
        Engine::ProcessedList started(L"BENCH");
        cursor.onControlStart(action, started);
        cursor.SetPosition(cml::vector2f(50.0f, 150.0f));
        int step = 0;
        float fraction = list.panel->GetVerticalFraction();
        TimeAgainst(
            state, "ratio_vs_scroll", kMoves,
            [&] {
                for (int i = 0; i < kMoves; ++i, ++step)
                {
                    // Three pixels up and down in turn, so that the list stays inside its travel.
                    cursor.SetPosition(cml::vector2f(50.0f, step % 2 == 0 ? 147.0f : 150.0f));
                    Engine::GUICursorEventProcessed processed;
                    processed.Add(list.content, false);
                    list.panel->OnCursorMove(cursor, cursor.GetPosition(), processed);
                }
            },
            [&] {
                for (int i = 0; i < kMoves; ++i)
                {
                    fraction += i % 2 == 0 ? 0.0001f : -0.0001f;
                    list.panel->ScrollTo(0.0f, fraction);
                }
            });
    }
}

BENCHMARK(BM_ScrollTo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateSliders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Drag)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
