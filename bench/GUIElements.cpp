// The GUI elements a window blends in every update step. Each benchmark times the element's work
// and a plain reference in the same run, and reports their ratio:
// - ratio_vs_copy: GUIOptions::Blend of two option records against copy-assigning one, which
//   touches the same fields once: what the switch rules and the virtual reads add.
// - ratio_vs_subquad: GUIShape::ComputeQuad with aspect constraint, size limits and rotation
//   against the plain sub-quad of the parent (QUAD::GetSubQuad): what the constraints add.
// - ratio_vs_interpolation: Update plus ApplyToQuadAll of 1,000 window animators of the eight kinds
//   against Update of 1,000 four-component linear interpolations.
// - ratio_vs_copy_construct: GUIAnim::Interpolate towards an anim goal with two waypoints (one
//   arriving, one on the start state's way out) against copy-constructing that goal, which clones
//   the same waypoints: what the segment search and the part blends add to the waypoint copies.
// - ratio_vs_plain_goal: GUIOptions::Blend towards an options goal whose options all follow the
//   window's current options against a blend towards a plain options record.
#include "TimeAgainst.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptions.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/animators/GUIWindowAnimator.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using Bench::TimeAgainst;
    using Bench::ParseElement;
    constexpr int kRounds = 1000;

    // The blend position of a sweep from 0 to 1 and round again.
    float NextStep(float& t)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        return t;
    }

    void BM_OptionsBlend(benchmark::State& state)
    {
        Engine::GUIOptions from, to, target;
        to.SetColor(Engine::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f));
        to.SetEbene(4.0f);
        to.SetVisible(false);
        to.SetTime(L"MENU");
        float t = 0.0f;
        TimeAgainst(
            state, "ratio_vs_copy", kRounds,
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    target.Blend(from, to, NextStep(t), nullptr);
                    benchmark::DoNotOptimize(&target);
                }
            },
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    target = (i & 1) ? from : to;
                    benchmark::DoNotOptimize(&target);
                }
            });
    }

    void BM_AnimInterpolate(benchmark::State& state)
    {
        Engine::GUIWindow window;
        const Engine::GUIAnimGoal from(
            ParseElement(L"<ANIM_GOAL NAME=\"F\"><ANIM_GOAL_FROM_THIS VERH_POS=\"0.25\"/></ANIM_GOAL>"), &window);
        const Engine::GUIAnimGoal to(
            ParseElement(L"<ANIM_GOAL NAME=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.75\"/></ANIM_GOAL>"), &window);
        Engine::GUIAnim target;
        float t = 0.0f;
        TimeAgainst(
            state, "ratio_vs_copy_construct", kRounds,
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    target.Interpolate(from, NextStep(t), to, nullptr);
                    benchmark::DoNotOptimize(&target);
                }
            },
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    const Engine::GUIAnimGoal copy(to);
                    benchmark::DoNotOptimize(&copy);
                }
            });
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
        TimeAgainst(
            state, "ratio_vs_subquad", kRounds,
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    shape.ComputeQuad(out, parent);
                    benchmark::DoNotOptimize(&out);
                }
            },
            [&] {
                for (int i = 0; i < kRounds; ++i)
                {
                    out = parent.GetSubQuad(relativ);
                    benchmark::DoNotOptimize(&out);
                }
            });
    }

    void BM_AnimatorsUpdateAndApply(benchmark::State& state)
    {
        const wchar_t* kinds[] = {
            L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"5\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"MOVER_CATMULL\" DISTANCE_REL=\"0.01\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-5 5\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"ROTATOR_CATMULL\" ROTATION=\"-5 5\" TIME=\"0.5\" ANIMATE_VERTEX=\"T\"/>",
            L"<ANIMATOR TYPE=\"SCALER_LINEAR\" SCALE_REL=\"0.9 1.1\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"SCALER_CATMULL\" SCALE_REL=\"0.9 1.1\" SCALE_LOCAL_AXIS=\"1\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"COLOR_LINEAR\" COLOR=\"0 0 0 1 1 1 1 1\" TIME=\"0.5\"/>",
            L"<ANIMATOR TYPE=\"COLOR_CATMULL\" COLOR=\"0 0 0 1 1 1 1 1\" TIME=\"0.5\"/>",
        };
        std::vector<std::shared_ptr<Engine::GUIWindowAnimator>> animators;
        for (int i = 0; i < kRounds; ++i)
            animators.push_back(Engine::GUIWindowAnimator::Create(ParseElement(kinds[i % 8])));
        std::vector<Engine::LinearInterpolation<Engine::Vector4, float>> plain(kRounds);
        for (auto& interpolation : plain)
        {
            interpolation.running = true;
            interpolation.to = Engine::Vector4(1.0f, 2.0f, 3.0f, 4.0f);
        }
        Engine::GUIWindow window;
        const Engine::QUAD<float> parent(Engine::RECTANGLE<float>(0.0f, 0.0f, 800.0f, 600.0f));
        TimeAgainst(
            state, "ratio_vs_interpolation", kRounds,
            [&] {
                Engine::QUAD<float> quad(Engine::RECTANGLE<float>(100.0f, 100.0f, 200.0f, 150.0f));
                for (const auto& animator : animators)
                {
                    animator->Update(0.016f);
                    animator->ApplyToQuadAll(quad, parent, window, 1.0f);
                }
                benchmark::DoNotOptimize(&quad);
            },
            [&] {
                for (auto& interpolation : plain)
                {
                    if (interpolation.Update(0.016f) & 4)
                        interpolation.SetPosition(0.0f);
                    benchmark::DoNotOptimize(&interpolation.value);
                }
            });
    }

    void BM_BlendTowardsInheritingGoal(benchmark::State& state)
    {
        Engine::GUIWindow window;
        const Engine::GUIOptionsGoal inheriting(ParseElement(L"<G><DEFAULT_INHERT USE=\"ACTUAL\"/></G>"), &window);
        Engine::GUIOptions from, plain, target;
        plain.SetColor(Engine::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f));
        window.GetCurrentState().options = plain;
        float t = 0.0f;
        const auto blendTowards = [&](const Engine::GUIOptions& goal) {
            for (int i = 0; i < kRounds; ++i)
            {
                target.Blend(from, goal, NextStep(t), nullptr);
                benchmark::DoNotOptimize(&target);
            }
        };
        TimeAgainst(
            state, "ratio_vs_plain_goal", kRounds, [&] { blendTowards(inheriting); }, [&] { blendTowards(plain); });
    }
}

BENCHMARK(BM_AnimInterpolate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatorsUpdateAndApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendTowardsInheritingGoal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptionsBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeComputeQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
