// 10,000 alpha-blended 32 x 32 sprites over eight textures per frame through the engine's sprite
// drawer (ISprite::Draw and Flush, shader kind NORMAL_TEX_1to8) on the Direct3D 9 stand-in (Mesa
// llvmpipe headless), beside a hand-written OpenGL batch that draws the same vertices with the
// same program: one buffer upload per batch, the same eight texture binds, glDrawArrays. Both
// wait for the frame to finish. The drawer reports sprites per second and its time against the
// hand-written batch (ratio_vs_gl, aim: at most 1.5); a second run counts the draw calls of a
// frame of 1,000 sprites over eight textures (aim: one, a single batch).
#include "SpriteScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace
{
    using namespace SpriteBench;

    void BM_SpriteDrawer(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        const int count = static_cast<int>(state.range(0));
        scene.DrawFrame(count);
        scene.Finish();

        // The hand-written batch, gone again before the drawer draws.
        double direct = 0.0;
        {
            const std::vector<D3D9::D3DSprite::BatchVertex> vertices = FrameVertices(count);
            PlainGL gl(scene);
            const auto handWritten = [&] {
                gl.Bind();
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])),
                             vertices.data(), GL_STREAM_DRAW);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
                glFinish();
            };
            handWritten();
            const int rounds = 10;
            const auto start = std::chrono::steady_clock::now();
            for (int round = 0; round < rounds; ++round)
                handWritten();
            direct = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
        }

        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            scene.DrawFrame(count);
            scene.Finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        const double perFrame = seconds / static_cast<double>(state.iterations());
        state.counters["sprites_per_s"] = count / perFrame;
        state.counters["gl_sprites_per_s"] = count / direct;
        state.counters["ratio_vs_gl"] = perFrame / direct;

        Engine::FrameStatistics::ResetRender();
        scene.DrawFrame(1000);
        state.counters["draw_calls_1000"] = Engine::FrameStatistics::drawCalls.load();
    }

    // The ring's small no-overwrite locks on their own: one per six vertices, a discard when it wraps.
    void BM_RingLocks(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        IDirect3DVertexBuffer9* ring = scene.sprite->GetVertexBuffer();
        const UINT chunk = 6 * D3D9::D3DSprite::kVertexSize;
        std::vector<D3D9::D3DSprite::BatchVertex> six(6);
        UINT position = 0;
        DWORD mode = D3DLOCK_NOOVERWRITE;
        int64_t locks = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < 10000; ++i)
            {
                void* data = nullptr;
                if (ring->Lock(position * D3D9::D3DSprite::kVertexSize, chunk, &data, mode) == D3D_OK)
                {
                    std::memcpy(data, six.data(), chunk);
                    ring->Unlock();
                }
                position += 6;
                mode = position < D3D9::D3DSprite::kRingVertices ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
                position %= D3D9::D3DSprite::kRingVertices;
                ++locks;
            }
        }
        state.counters["locks_per_s"] = benchmark::Counter(static_cast<double>(locks), benchmark::Counter::kIsRate);
    }

    // Every sprite its own draw call: the single-texture shader with the texture changing each time.
    void BM_SpriteDrawerOneTexturePerCall(benchmark::State& state)
    {
        Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        scene.sprite->SetShader(Engine::SpriteShader::NORMAL_TEX_1);
        const int count = static_cast<int>(state.range(0));
        for (auto _ : state)
        {
            scene.DrawFrame(count);
            scene.Finish();
        }
        state.counters["sprites_per_s"] = benchmark::Counter(
            static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
}

BENCHMARK(BM_SpriteDrawer)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RingLocks)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SpriteDrawerOneTexturePerCall)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
