// Free-form deformation. MapPoint, the CPU mapping a deformed window uses for its corners, in its
// bilinear and its Catmull-Rom form, each against QUAD::GetPoint in the same run (ratios
// linear_over_quad and catmull_over_quad: how many times slower than the plain quad). Then 100
// deformed sprites of 8 x 8 subdivisions, each through its own 4 x 4 grid in the shared matrix
// texture, drawn with the FFD shader kind on the Direct3D 9 stand-in (Mesa llvmpipe headless),
// against the same vertices drawn with NORMAL_TEX_1to8 (ratio ffd_over_normal).
#include "engine/anim/ffd/FFD.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/SharedTexture.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3DSprite.h"

#include "EffectBench.h"
#include "SmallDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    using Engine::FFD;

    // The points (1, 1), (2, 2) and (1, 2) are inner ones of the 4 x 4 grid, so the outline stays
    // at its rest position while the inside bends. For size 300 the shifts are +15 in x, -12 in y
    // and -9 in x.
    std::unique_ptr<FFD> BentGrid(float left, float top, float size)
    {
        Engine::XML::Node node;
        const std::wstring text = L"<FFD CONTROL_PTS=\"4\"><INIT_QUAD L=\"" + std::to_wstring(left) + L"\" T=\"" +
                                  std::to_wstring(top) + L"\" R=\"" + std::to_wstring(left + size) + L"\" B=\"" +
                                  std::to_wstring(top + size) + L"\"/></FFD>";
        node.Deserialize(text, false, true);
        auto grid = std::make_unique<FFD>(node);
        grid->GetPoint(1, 1).x += size * 0.05f;
        grid->GetPoint(2, 2).y -= size * 0.04f;
        grid->GetPoint(1, 2).x -= size * 0.03f;
        return grid;
    }

    // A template rather than a std::function, so the mapping can be inlined and the loop measures
    // little beside it. Each result goes into the caller's sink, which must be used afterwards or
    // the compiler may drop the work.
    template <typename Map>
    double PointsPerSecond(const Map& map, int count, float& sink)
    {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            // Both coordinates run from 0 to 1 inclusive. 97 and 89 share no factor, so a (u, v)
            // pair only comes back after 97 * 89 = 8633 points; i = 96 gives u = 1 and v = 7 / 88.
            const float u = static_cast<float>(i % 97) / 96.0f;
            const float v = static_cast<float>(i % 89) / 88.0f;
            const cml::vector2f p = map(cml::vector2f(u, v));
            sink += p[0] + p[1];
        }
        return count / std::chrono::duration<double>(Clock::now() - start).count();
    }

    void BM_MapPoint(benchmark::State& state)
    {
        const auto grid = BentGrid(10.0f, 20.0f, 300.0f);
        // The same rectangle as the grid at rest: 10 + 300 = 310 and 20 + 300 = 320.
        const Engine::QUAD<float> quad(Engine::RECTANGLE<float>(10.0f, 20.0f, 310.0f, 320.0f));
        const int count = static_cast<int>(state.range(0));
        float sink = 0.0f;
        double linear = 0.0, catmull = 0.0, plain = 0.0;
        for (auto _ : state)
        {
            // The three mappings take turns within each iteration, so a change in the machine's
            // load touches them alike.
            linear += PointsPerSecond(
                [&](const cml::vector2f& uv) { return grid->MapPoint(uv, FFD::InterpolMode::LINEAR); }, count, sink);
            catmull += PointsPerSecond(
                [&](const cml::vector2f& uv) { return grid->MapPoint(uv, FFD::InterpolMode::CATMULL); }, count, sink);
            plain += PointsPerSecond([&](const cml::vector2f& uv) { return quad.GetPoint(uv); }, count, sink);
        }
        benchmark::DoNotOptimize(sink);
        const double n = static_cast<double>(state.iterations());
        state.counters["linear_per_s"] = linear / n;
        state.counters["catmull_per_s"] = catmull / n;
        state.counters["quad_per_s"] = plain / n;
        // These are rates, so the plain quad's goes on top: 200 million points a second against 50
        // million gives 4, four times slower. The iteration count cancels out.
        state.counters["linear_over_quad"] = plain / linear;
        state.counters["catmull_over_quad"] = plain / catmull;
    }

    // The data folder with the effects, a save folder for the compiled effects, the 64 x 64
    // display and the matrix texture with one bent grid per sprite.
    class DeformedScene
    {
    public:
        static constexpr int kSprites = 100;
        static constexpr unsigned kSubdivision = 3; // 8 x 8 pieces per sprite

        // Returns early when the display or the matrix texture fails, leaving sprite null; Ready()
        // must be asked before DrawFrame.
        DeformedScene()
        {
            small = std::make_unique<Bench::SmallDisplay>();
            if (!small->Started() || !FFD::CreateSharedMatrixTexture(256, 256))
                return;
            renderer = small->Renderer().get();
            sprite = dynamic_cast<D3D9::D3DSprite*>(renderer->GetSprite());
            for (int i = 0; i < kSprites; ++i)
            {
                // Spreads the sprites over offsets 0 to 47: i = 10 gives left 70 % 48 = 22 and top
                // 130 % 48 = 34.
                grids.push_back(BentGrid(static_cast<float>((i * 7) % 48), static_cast<float>((i * 13) % 48), 24.0f));
                grids.back()->SetMatrixTexture(FFD::GetSharedMatrixTexture());
                // Written once, after BentGrid has moved the points. A point changed later would
                // need another write before the shader could see it.
                grids.back()->WriteMatrixTexture();
            }
        }

        ~DeformedScene()
        {
            // The grids go while the display is still up, then the display; mounts, the first
            // member, is destroyed after this body and takes the save folder away last.
            grids.clear();
            small.reset();
            // The next run registers its window class again.
            Platform::ResetWindowSystem();
        }

        DeformedScene(const DeformedScene&) = delete;
        DeformedScene& operator=(const DeformedScene&) = delete;

        bool Ready() const { return sprite && sprite->GetCurrentEffect() && FFD::HasSharedMatrixTexture(); }

        // Sends identical vertices whichever shader is given, so two calls differ in the shader's
        // work alone.
        void DrawFrame(int shader)
        {
            Engine::SpriteParam previous;
            sprite->SetSpriteParam(previous, Engine::SpriteParam(Engine::SpriteFlags::FORCE_BATCHING,
                                                                 static_cast<Engine::SpriteShader::Enumeration>(shader),
                                                                 Engine::ColorRGBA(1, 1, 1, 1)));
            const Engine::ColorRGBA white(1, 1, 1, 1);
            for (const auto& grid : grids)
            {
                const auto part = grid->GetMatrixPart();
                // The rest position, not the current one: the quad is sent undeformed.
                const cml::vector2f origin(grid->GetPoint(0, 0).restX, grid->GetPoint(0, 0).restY);
                const cml::vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                Engine::SpriteVertex v[4];
                // The extra four values are the corner of this grid's part in the matrix texture
                // and the position within the sprite. The factor 24 must match the size given to
                // BentGrid; with origin (22, 34) the far corner is (46, 58).
                for (int k = 0; k < 4; ++k)
                    v[k] = Engine::SpriteVertex(origin + uv[k] * 24.0f, white, uv[k],
                                                cml::vector4f(static_cast<float>(part->rect.left),
                                                              static_cast<float>(part->rect.top), uv[k][0], uv[k][1]));
                sprite->DrawTriangle(v[0], v[1], v[2], sprite->GetWhiteTexture(), kSubdivision);
                sprite->DrawTriangle(v[0], v[2], v[3], sprite->GetWhiteTexture(), kSubdivision);
            }
            // Flush hands over what was batched, and glFinish waits until it is drawn; without
            // them the caller's clock would miss rendering or charge it to the next frame.
            // MakeCurrent comes first because glFinish acts on the current context.
            sprite->Flush();
            renderer->GetDevice()->MakeCurrent();
            glFinish();
        }

    private:
        // Declared before small so that the folders are mounted before the display starts and stay
        // so until it is gone.
        Bench::MountedData mounts{"mahjongg_ffd_bench"};
        std::unique_ptr<Bench::SmallDisplay> small;
        // Both raw pointers belong to what small keeps alive and are invalid after its reset.
        D3D9::D3D9Renderer* renderer = nullptr;
        D3D9::D3DSprite* sprite = nullptr;
        std::vector<std::unique_ptr<FFD>> grids;
    };

    void BM_DeformedSprites(benchmark::State& state)
    {
        DeformedScene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device, no sprite effect or no matrix texture");
            return;
        }
        // One untimed frame with each shader keeps first-use costs out of the figures.
        scene.DrawFrame(Engine::SpriteShader::FFD_TEX_1to8);
        scene.DrawFrame(Engine::SpriteShader::NORMAL_TEX_1to8);
        double deformed = 0.0, normal = 0.0;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            scene.DrawFrame(Engine::SpriteShader::FFD_TEX_1to8);
            const auto middle = Clock::now();
            scene.DrawFrame(Engine::SpriteShader::NORMAL_TEX_1to8);
            deformed += std::chrono::duration<double>(middle - start).count();
            normal += std::chrono::duration<double>(Clock::now() - middle).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["ffd_ms"] = deformed / n * 1000.0;
        state.counters["normal_ms"] = normal / n * 1000.0;
        state.counters["ffd_over_normal"] = deformed / normal;
    }
}

// Each iteration maps 100,000 points three times, so the benchmark's own time covers all three
// mappings; the counters tell them apart.
BENCHMARK(BM_MapPoint)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeformedSprites)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
