// The GUI elements a window blends in every update step. Each benchmark times the element's work
// and a plain reference in the same run, and reports their ratio:
// - ratio_vs_copy: GUIOptions::Blend of two option records against copy-assigning one, which
//   touches the same fields once: what the switch rules and the virtual reads add.
// - ratio_vs_subquad: GUIShape::ComputeQuad with aspect constraint, size limits and rotation
//   against the plain sub-quad of the parent (QUAD::GetSubQuad): what the constraints add.
#include "engine/gui/GUIOptions.h"
#include "engine/gui/GUIShape.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 1000;

    void BM_OptionsBlend(benchmark::State& state)
    {
        Engine::GUIOptions from, to, target;
        to.SetColor(Engine::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f));
        to.SetEbene(4.0f);
        to.SetVisible(false);
        to.SetTime(L"MENU");
        double blending = 0.0;
        double copying = 0.0;
        float t = 0.0f;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                t = t >= 1.0f ? 0.0f : t + 0.001f;
                target.Blend(from, to, t, nullptr);
                benchmark::DoNotOptimize(&target);
            }
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                target = (i & 1) ? from : to;
                benchmark::DoNotOptimize(&target);
            }
            const Clock::time_point end = Clock::now();
            blending += std::chrono::duration<double>(middle - start).count();
            copying += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kRounds);
        state.counters["ratio_vs_copy"] = copying > 0.0 ? blending / copying : 0.0;
    }

    void BM_ShapeComputeQuad(benchmark::State& state)
    {
        const Engine::QUAD<float> parent(Engine::RECTANGLE<float>(100.0f, 50.0f, 900.0f, 650.0f));
        const Engine::QUAD<float> relativ(Engine::RECTANGLE<float>(0.1f, 0.1f, 0.6f, 0.9f));
        Engine::GUIShape shape;
        shape.SetRelativ(relativ);
        shape.SetVerhParam(cml::vector2f(4.0f / 3.0f, 0.75f));
        shape.SetMinSizeRelativ(cml::vector2f(0.7f, 0.2f));
        shape.SetMaxSizeRelativ(cml::vector2f(0.9f, 0.5f));
        shape.SetRotation(12.5f);
        Engine::QUAD<float> out;
        double computing = 0.0;
        double plain = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                shape.ComputeQuad(out, parent);
                benchmark::DoNotOptimize(&out);
            }
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                out = parent.GetSubQuad(relativ);
                benchmark::DoNotOptimize(&out);
            }
            const Clock::time_point end = Clock::now();
            computing += std::chrono::duration<double>(middle - start).count();
            plain += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kRounds);
        state.counters["ratio_vs_subquad"] = plain > 0.0 ? computing / plain : 0.0;
    }
}

BENCHMARK(BM_OptionsBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeComputeQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
