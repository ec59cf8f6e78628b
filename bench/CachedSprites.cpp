// Replaying a recorded list of 10,000 alpha-blended 32 x 32 sprites over eight textures
// (CachedSprites::Draw) on the Direct3D 9 stand-in (Mesa llvmpipe headless), beside plain OpenGL
// drawing the same vertices from a buffer filled once, with the same program and texture binds
// and one glDrawArrays per batch. Both wait for the frame to finish. Reports the replay's time
// against plain OpenGL (ratio_vs_gl, aim: at most 1.2) and, for scale, the time of queuing and
// flushing the same sprites through the drawer (queue_flush_ms). llvmpipe's rasterising fills
// most of every frame, so the time until the calls are handed over is reported too (*_submit_ms):
// what the replay saves the calling thread.
#include "SpriteScene.h"

#include "plugins/d3d9/D3DCachedSprites.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <tuple>
#include <utility>

namespace
{
    using namespace SpriteBench;

    constexpr int kRounds = 20;

    double Since(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    template <typename Frame>
    double SecondsPerFrame(Frame&& frame)
    {
        frame();
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < kRounds; ++round)
            frame();
        return Since(start) / kRounds;
    }

    // Seconds per frame until submit() returned and until the frame was finished.
    template <typename Submit>
    std::pair<double, double> SubmitAndFrame(Scene& scene, Submit&& submit)
    {
        submit();
        scene.Finish();
        double submitted = 0.0;
        double finished = 0.0;
        for (int round = 0; round < kRounds; ++round)
        {
            const auto begin = std::chrono::steady_clock::now();
            submit();
            submitted += Since(begin);
            scene.Finish();
            finished += Since(begin);
        }
        return {submitted / kRounds, finished / kRounds};
    }

    void BM_CachedSpritesReplay(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        const int count = static_cast<int>(state.range(0));
        scene.Queue(count);
        std::shared_ptr<Engine::CachedSprites> list;
        if (!scene.sprite->CreateCachedSprites(list))
        {
            state.SkipWithError("nothing recorded");
            return;
        }
        scene.sprite->ClearQueue();
        std::vector<GLsizei> batches;
        for (const auto& call : dynamic_cast<const D3D9::D3DCachedSprites&>(*list).GetDrawCalls())
            batches.push_back(static_cast<GLsizei>(call->vertexCount));

        // Plain OpenGL, gone again before the list draws.
        double plain = 0.0;
        {
            const std::vector<D3D9::D3DSprite::BatchVertex> vertices = FrameVertices(count);
            PlainGL gl(scene);
            gl.Bind();
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])),
                         vertices.data(), GL_STATIC_DRAW);
            plain = SecondsPerFrame([&] {
                gl.Bind();
                GLint first = 0;
                for (const GLsizei size : batches)
                {
                    glDrawArrays(GL_TRIANGLES, first, size);
                    first += size;
                }
                glFinish();
            });
        }

        double replaySubmit = 0.0;
        double replay = 0.0;
        for (auto _ : state)
            std::tie(replaySubmit, replay) = SubmitAndFrame(scene, [&] { list->Draw(); });
        const auto [drawerSubmit, drawer] = SubmitAndFrame(scene, [&] { scene.DrawFrame(count); });
        state.counters["replay_ms"] = replay * 1000.0;
        state.counters["gl_ms"] = plain * 1000.0;
        state.counters["ratio_vs_gl"] = replay / plain;
        state.counters["queue_flush_ms"] = drawer * 1000.0;
        state.counters["replay_submit_ms"] = replaySubmit * 1000.0;
        state.counters["queue_flush_submit_ms"] = drawerSubmit * 1000.0;
        state.counters["draw_calls"] = static_cast<double>(batches.size());
    }
}

BENCHMARK(BM_CachedSpritesReplay)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
