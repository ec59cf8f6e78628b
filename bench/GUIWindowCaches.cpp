// The lazy draw-state caches of a window tree of 1,000 windows (five levels; docking and an
// animator on every tenth window). Each benchmark times the engine's way and a plain reference
// in the same run, and reports their ratio:
// - ratio_vs_direct: one shape change at the root, then UpdateDrawState of every window, against
//   computing the same quads with GUIShape::ComputeQuad (and the animators) and the same colours
//   and alphas directly from the options. Aim: at most 2.
// - ratio_vs_leaf: Invalidate on the root of a tree that is already dirty against Invalidate of
//   one dirty window without children: a dirty subtree is not walked again. Aim: at most 1.5.
#include "TimeAgainst.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
    using Bench::TimeAgainst;
    using Bench::ParseElement;
    using Engine::GUIWindow;
    using Engine::QUAD;
    using Engine::RECTANGLE;

    constexpr int kWindows = 1000;
    constexpr int kChildren = 6;
    constexpr int kInvalidations = 1000;

    QUAD<float> Rect(float left, float top, float right, float bottom)
    {
        return QUAD<float>(RECTANGLE<float>(left, top, right, bottom));
    }

    // Windows in breadth-first order with their parent's index (-1 for the root).
    struct Tree
    {
        Tree()
        {
            // Top-level windows resolve against the display's render size.
            static const bool kDisplay = [] {
                try
                {
                    Engine::MyEngine::GetInstance()->GetDisplay();
                }
                catch (const Engine::error&)
                {
                    Engine::MyEngine::GetInstance()->Install(std::make_shared<Engine::Display>());
                }
                return true;
            }();
            (void)kDisplay;
            for (int i = 0; i < kWindows; ++i)
            {
                auto window = std::make_shared<GUIWindow>();
                window->SetSharedPtr(window);
                const int parent = i == 0 ? -1 : (i - 1) / kChildren;
                Engine::GUIOptions& options = window->GetCurrentState().options;
                options.SetAlpha(0.9f);
                options.SetColor(Engine::ColorRGBA(0.9f, 0.8f, 0.7f, 1.0f));
                options.SetModulateColorFromParent(true);
                window->GetCurrentState().shape.SetRelativ(Rect(0.05f, 0.05f, 0.95f, 0.95f));
                if (i % 10 == 5)
                {
                    options.SetDockType(Engine::GUIDockType::LEFT);
                    window->GetCurrentState().shape.SetRelativ(Rect(0.0f, 0.0f, 0.1f, 1.0f));
                    window->GetAnimators().push_back(Engine::GUIWindowAnimator::Create(
                        ParseElement(L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"3\"/>")));
                    window->GetAnimators().back()->Update(0.25f);
                }
                if (parent >= 0)
                    windows[size_t(parent)]->AddSubWindow(window);
                windows.push_back(window);
                parents.push_back(parent);
                states.push_back(&window->GetCurrentState());
            }
            for (const auto& window : windows)
                window->UpdateDrawState();
        }

        std::vector<std::shared_ptr<GUIWindow>> windows;
        std::vector<int> parents;
        // Taken once: the window's getter first raises the flags of frame caches that an
        // invalidation left stale, which is the engine's work, not the reference's.
        std::vector<Engine::GUIAnim*> states;
    };

    void BM_ShapeChangeThenUpdate(benchmark::State& state)
    {
        Tree tree;
        GUIWindow& root = *tree.windows[0];
        std::vector<QUAD<float>> quads(kWindows);
        std::vector<Engine::ColorRGBA> colors(kWindows);
        std::vector<float> alphas(kWindows);
        const QUAD<float> screen = Rect(0.0f, 0.0f, 1024.0f, 768.0f);
        float step = 0.0f;
        const auto nextRoot = [&step] {
            step = step > 0.1f ? 0.0f : step + 0.01f;
            return Rect(step, 0.0f, 1.0f - step, 1.0f);
        };
        TimeAgainst(
            state, "ratio_vs_direct", kWindows,
            [&] {
                root.GetCurrentState().shape.SetRelativ(nextRoot());
                root.InvalidateFromState();
                for (const auto& window : tree.windows)
                    benchmark::DoNotOptimize(&window->UpdateDrawState());
            },
            [&] {
                tree.states[0]->shape.SetRelativ(nextRoot());
                for (int i = 0; i < kWindows; ++i)
                {
                    GUIWindow& window = *tree.windows[size_t(i)];
                    const int parent = tree.parents[size_t(i)];
                    const QUAD<float>& parentQuad = parent < 0 ? screen : quads[size_t(parent)];
                    const Engine::GUIAnim& current = *tree.states[size_t(i)];
                    current.shape.ComputeQuad(quads[size_t(i)], parentQuad);
                    if (!window.GetAnimators().empty())
                        window.ApplyAnimatorsToQuad(quads[size_t(i)], parentQuad);
                    const Engine::GUIOptions& options = current.options;
                    Engine::ColorRGBA color = options.GetColor(0);
                    float alpha = options.GetAlpha(0);
                    if (parent >= 0)
                    {
                        const Engine::ColorRGBA& above = colors[size_t(parent)];
                        color = Engine::ColorRGBA(color.r * above.r, color.g * above.g, color.b * above.b,
                                                  color.a * above.a);
                        alpha *= alphas[size_t(parent)];
                    }
                    colors[size_t(i)] = color;
                    alphas[size_t(i)] = alpha;
                    benchmark::DoNotOptimize(&quads[size_t(i)]);
                }
            });
    }

    void BM_InvalidateDirtyTree(benchmark::State& state)
    {
        Tree tree;
        GUIWindow& root = *tree.windows[0];
        GUIWindow& leaf = *tree.windows.back();
        root.Invalidate(true, true, true, true, false);
        TimeAgainst(
            state, "ratio_vs_leaf", kInvalidations,
            [&] {
                for (int i = 0; i < kInvalidations; ++i)
                    root.Invalidate(true, true, true, true, false);
            },
            [&] {
                for (int i = 0; i < kInvalidations; ++i)
                    leaf.Invalidate(true, true, true, true, false);
            });
    }
}

BENCHMARK(BM_ShapeChangeThenUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvalidateDirtyTree)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
