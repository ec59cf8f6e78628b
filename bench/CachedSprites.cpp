// Replaying a recorded list of 10,000 alpha-blended 32 x 32 sprites over eight textures
// (CachedSprites::Draw) on the Direct3D 9 stand-in (Mesa llvmpipe headless), beside plain OpenGL
// drawing the same vertices from a buffer filled once, with the same program and texture binds
// and one glDrawArrays per batch. Both wait for the frame to finish. Reports the replay's time
// against plain OpenGL (ratio_vs_gl, aim: at most 1.2) and, for scale, the time of queuing and
// flushing the same sprites through the drawer (queue_flush_ms).
#include "SpriteScene.h"

#include "plugins/d3d9/D3DCachedSprites.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    using namespace SpriteBench;

    constexpr int kRounds = 20;

    template <typename Frame>
    double SecondsPerFrame(Frame&& frame)
    {
        frame();
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < kRounds; ++round)
            frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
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
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])), vertices.data(),
                         GL_STATIC_DRAW);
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

        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            list->Draw();
            scene.Finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        const double replay = seconds / static_cast<double>(state.iterations());
        const double drawer = SecondsPerFrame([&] {
            scene.DrawFrame(count);
            scene.Finish();
        });
        state.counters["replay_ms"] = replay * 1000.0;
        state.counters["gl_ms"] = plain * 1000.0;
        state.counters["ratio_vs_gl"] = replay / plain;
        state.counters["queue_flush_ms"] = drawer * 1000.0;
        state.counters["draw_calls"] = static_cast<double>(batches.size());
    }
}

BENCHMARK(BM_CachedSpritesReplay)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

BENCHMARK_MAIN();
