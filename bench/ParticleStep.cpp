// Particles in flight. Each benchmark times the particle manager's work and a bare form of it in
// the same run, and reports their ratio:
// - ratio_vs_plain_loop: one fixed step of 5,000 live particles (a tenth of them emitting short-
//   lived children, one carrying a circle force field) against a plain loop that integrates the
//   same number of positions and speeds with damping (aim: at most 4).
// - ratio_vs_draw_quad: drawing 2,000 glyph particles in a window's draw step through the sprite
//   drawer, against handing the same quads to ISprite::DrawQuad directly (aim: at most 1.3). It
//   draws on the Direct3D 9 renderer of the sprite benchmarks; run it under a display (Xvfb is
//   fine).
#include "SpriteScene.h"
#include "TimeAgainst.h"

#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    using Bench::ParseElement;
    using Bench::TimeAgainst;

    constexpr int kLive = 5000;
    constexpr int kDrawn = 2000;

    Misc::RandomVector Box(float x0, float y0, float x1, float y1)
    {
        return Misc::RandomVector::Box({x0, y0}, {x1, y1}, true);
    }

    // Plain movers, emitters whose children live a fifth of a second, and one field.
    void Populate(Misc::PartikelManager& manager)
    {
        manager.Load(
            ParseElement(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"CHILD\" A=\"CHILD\"/>"
                         L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"CHILD\">"
                         L"<LIFETIME MIN=\"0.2\" MAX=\"0.2\"/><DAMPING MIN=\"1\" MAX=\"1\"/></PARTIKEL>"
                         L"</PARTIKEL_PREFABS></PREFABS></R>"));
        for (int i = 0; i < kLive; ++i)
        {
            auto particle = std::make_shared<Misc::Partikel>(&manager);
            particle->positionSource = Box(0.0f, 0.0f, 1.0f, 1.0f);
            particle->speedSource = Box(-0.1f, -0.1f, 0.1f, 0.1f);
            particle->dampingSource = Misc::RandomRange(0.5f, 1.0f);
            if (i % 10 == 0)
            {
                particle->ppsSource = Misc::RandomRange(5.0f, 5.0f);
                particle->spawnParamNames = {L"CHILD"};
            }
            if (i == 0)
            {
                particle->forceField = Misc::PartikelForceField::Create(
                    ParseElement(L"<FORCEFIELD TYPE=\"CIRCLE\"><DISTANCE MIN=\"0.1\" MAX=\"0.1\"/>"
                                 L"<FORCE MIN=\"1\" MAX=\"1\"/></FORCEFIELD>"),
                    &manager);
                particle->forceField->owner = particle.get();
            }
            particle->Start(Misc::PartikelSpawnInfo());
            manager.AddPartikel(particle);
        }
    }

    void BM_ParticleStep(benchmark::State& state)
    {
        Misc::PartikelManager manager(std::make_shared<Engine::GUISystem>());
        Populate(manager);
        const Engine::TimeMeasure step(manager.GetTimeStep(), 0.0);
        // A steady state: the first children born and dying.
        for (int i = 0; i < 30; ++i)
            manager.Update(step);

        struct Bare
        {
            cml::vector2f position;
            cml::vector2f speed;
            float damping;
        };
        std::vector<Bare> bare(manager.GetLiveParticles().size());
        for (size_t i = 0; i < bare.size(); ++i)
            bare[i] = {cml::vector2f(float(i % 100) * 0.01f, 0.5f), cml::vector2f(0.01f, -0.01f), 0.5f};
        const float dt = static_cast<float>(manager.GetTimeStep());

        TimeAgainst(
            state, "ratio_vs_plain_loop", static_cast<int64_t>(bare.size()), [&] { manager.Update(step); },
            [&] {
                for (Bare& b : bare)
                {
                    b.speed *= std::max(0.0f, 1.0f - b.damping * dt);
                    b.position += b.speed * dt;
                }
                benchmark::DoNotOptimize(bare.data());
            });
        state.counters["live"] = static_cast<double>(manager.GetLiveParticles().size());
    }

    void BM_ParticleDraw(benchmark::State& state)
    {
        SpriteBench::Scene scene;
        if (!scene.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        auto gui = std::make_shared<Engine::GUISystem>();
        gui->SetSprite(scene.sprite);
        auto window = std::make_shared<Engine::GUIWindow>(gui.get());
        Misc::PartikelManager manager(gui);
        manager.AddWindow(window);
        for (int i = 0; i < kDrawn; ++i)
        {
            auto particle = std::make_shared<Misc::Partikel>(&manager);
            particle->positionSource = Box(0.0f, 0.0f, 64.0f, 64.0f);
            particle->sizeSource = Box(8.0f, 8.0f, 16.0f, 16.0f);
            particle->Start(Misc::PartikelSpawnInfo());
            particle->isCharacter = true;
            particle->glyphTexture = scene.textures[static_cast<size_t>(i % SpriteBench::kTextures)];
            particle->glyphRect = Engine::RECTANGLE<float>(0.0f, 0.0f, 32.0f, 32.0f);
            manager.AddPartikel(particle);
        }
        manager.Update(Engine::TimeMeasure(0.0, 0.0));
        std::vector<Engine::SpriteQuad> quads;
        for (const auto& particle : manager.GetLiveParticles())
            particle->Draw(quads, Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), L"", Engine::QUAD<float>());

        TimeAgainst(
            state, "ratio_vs_draw_quad", kDrawn,
            [&] {
                window->EmitDrawStep(manager.GetDrawStep());
                scene.sprite->Flush();
                scene.Finish();
            },
            [&] {
                for (const Engine::SpriteQuad& quad : quads)
                    scene.sprite->DrawQuad(quad, 0);
                scene.sprite->Flush();
                scene.Finish();
            });
        gui->SetSprite(nullptr);
    }
}

BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
