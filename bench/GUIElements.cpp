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
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/GUIAnim.h"
#include "engine/gui/GUIOptions.h"
#include "engine/gui/GUIOptionsGoal.h"
#include "engine/gui/GUIShape.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui/GUIWindowAnimator.h"

#include <memory>
#include <string>
#include <vector>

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

    void BM_AnimInterpolate(benchmark::State& state)
    {
        Engine::GUIWindow window;
        const auto parse = [](const std::wstring& text)
        {
            Engine::XML::Node node;
            node.Deserialize(text, false, true);
            return node;
        };
        const Engine::GUIAnimGoal from(
            parse(L"<ANIM_GOAL NAME=\"F\"><ANIM_GOAL_FROM_THIS VERH_POS=\"0.25\"/></ANIM_GOAL>"), &window);
        const Engine::GUIAnimGoal to(parse(L"<ANIM_GOAL NAME=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.75\"/></ANIM_GOAL>"),
                                     &window);
        Engine::GUIAnim target;
        double interpolating = 0.0;
        double copying = 0.0;
        float t = 0.0f;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                t = t >= 1.0f ? 0.0f : t + 0.001f;
                target.Interpolate(from, t, to, nullptr);
                benchmark::DoNotOptimize(&target);
            }
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                const Engine::GUIAnimGoal copy(to);
                benchmark::DoNotOptimize(&copy);
            }
            const Clock::time_point end = Clock::now();
            interpolating += std::chrono::duration<double>(middle - start).count();
            copying += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kRounds);
        state.counters["ratio_vs_copy_construct"] = copying > 0.0 ? interpolating / copying : 0.0;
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

    Engine::XML::Node ParseElement(const std::wstring& text)
    {
        Engine::XML::Node root;
        root.Deserialize(text, false, true);
        return root;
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
        double animating = 0.0;
        double interpolating = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            Engine::QUAD<float> quad(Engine::RECTANGLE<float>(100.0f, 100.0f, 200.0f, 150.0f));
            for (const auto& animator : animators)
            {
                animator->Update(0.016f);
                animator->ApplyToQuadAll(quad, parent, window, 1.0f);
            }
            benchmark::DoNotOptimize(&quad);
            const Clock::time_point middle = Clock::now();
            for (auto& interpolation : plain)
            {
                if (interpolation.Update(0.016f) & 4)
                    interpolation.SetPosition(0.0f);
                benchmark::DoNotOptimize(&interpolation.value);
            }
            const Clock::time_point end = Clock::now();
            animating += std::chrono::duration<double>(middle - start).count();
            interpolating += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kRounds);
        state.counters["ratio_vs_interpolation"] = interpolating > 0.0 ? animating / interpolating : 0.0;
    }

    void BM_BlendTowardsInheritingGoal(benchmark::State& state)
    {
        Engine::GUIWindow window;
        const Engine::GUIOptionsGoal inheriting(ParseElement(L"<G><DEFAULT_INHERT USE=\"ACTUAL\"/></G>"), &window);
        Engine::GUIOptions from, plain, target;
        plain.SetColor(Engine::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f));
        window.GetCurrentState().options = plain;
        double towardsGoal = 0.0;
        double towardsPlain = 0.0;
        float t = 0.0f;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                t = t >= 1.0f ? 0.0f : t + 0.001f;
                target.Blend(from, inheriting, t, nullptr);
                benchmark::DoNotOptimize(&target);
            }
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kRounds; ++i)
            {
                t = t >= 1.0f ? 0.0f : t + 0.001f;
                target.Blend(from, plain, t, nullptr);
                benchmark::DoNotOptimize(&target);
            }
            const Clock::time_point end = Clock::now();
            towardsGoal += std::chrono::duration<double>(middle - start).count();
            towardsPlain += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kRounds);
        state.counters["ratio_vs_plain_goal"] = towardsPlain > 0.0 ? towardsGoal / towardsPlain : 0.0;
    }
}

BENCHMARK(BM_AnimInterpolate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatorsUpdateAndApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendTowardsInheritingGoal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptionsBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeComputeQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
