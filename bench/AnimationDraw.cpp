// 1,000 sprite animations whose frames have three parts each: one step of Update and GetDrawParts
// per animation, against building the sprite draws of the same boxes directly (BuildSpriteQuads,
// one whole-box sprite per animation), timed in the same run. ratio_vs_sprites is the
// animations' time over the direct one: what clipping a frame into its parts adds to drawing it.
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/sprite/Transform2D.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    constexpr int kAnimations = 1000;
    constexpr int kFrames = 8;

    using Clock = std::chrono::steady_clock;

    // Every frame a 96 x 32 box of three 32 x 32 parts side by side; the animations loop at
    // different speeds so that their frames change at different steps.
    std::vector<std::unique_ptr<Engine::Animation2D>> MakeAnimations()
    {
        std::vector<std::unique_ptr<Engine::Animation2D>> animations;
        for (int i = 0; i < kAnimations; ++i)
        {
            auto animation = std::make_unique<Engine::Animation2D>(L"bench", nullptr);
            for (int f = 0; f < kFrames; ++f)
            {
                Engine::Animation2D::Frame frame;
                frame.width = 96;
                frame.height = 32;
                for (int p = 0; p < 3; ++p)
                {
                    const float left = static_cast<float>(32 * f);
                    frame.parts.emplace_back(Engine::RECTANGLE<float>(left, 32.0f * p, left + 32.0f, 32.0f * p + 32.0f),
                                             cml::vector2f(32.0f * p, 0.0f), cml::vector2f(-32.0f * (2 - p), 0.0f),
                                             std::weak_ptr<Engine::Texture2D>());
                }
                animation->frames.push_back(frame);
                animation->order.push_back(static_cast<uint32_t>(f));
            }
            animation->playType = Engine::AnimPlayMode::LOOP;
            animation->speed = 10.0f + static_cast<float>(i % 17);
            animation->playing = true;
            animations.push_back(std::move(animation));
        }
        return animations;
    }

    void BM_AnimationUpdateAndDrawParts(benchmark::State& state)
    {
        const std::vector<std::unique_ptr<Engine::Animation2D>> animations = MakeAnimations();
        const Engine::Transform2D place(cml::vector2f(100.0f, 50.0f), cml::vector2f(192.0f, 64.0f), 15.0f,
                                        cml::vector2f(96.0f, 32.0f));
        const Engine::SpriteDrawParams params;
        const Engine::RECTANGLE<float> box(0.0f, 0.0f, 96.0f, 32.0f);
        std::vector<Engine::SpriteDraw> draws;
        double animated = 0.0;
        double direct = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (const auto& animation : animations)
            {
                animation->Update(1.0 / 60.0);
                animation->GetDrawParts(draws, place, params, Engine::Animation2D::kCurrentStep);
                benchmark::DoNotOptimize(draws.data());
            }
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kAnimations; ++i)
            {
                draws.clear();
                Engine::BuildSpriteQuads(draws, place, params, box, nullptr);
                benchmark::DoNotOptimize(draws.data());
            }
            const Clock::time_point end = Clock::now();
            animated += std::chrono::duration<double>(middle - start).count();
            direct += std::chrono::duration<double>(end - middle).count();
        }
        state.SetItemsProcessed(state.iterations() * kAnimations);
        state.counters["ratio_vs_sprites"] = direct > 0.0 ? animated / direct : 0.0;
    }
}

BENCHMARK(BM_AnimationUpdateAndDrawParts)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
