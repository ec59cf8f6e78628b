// Particles in flight. Each benchmark times the particle manager's work and a bare form of it in
// the same run, and reports their ratio:
// - ratio_vs_plain_loop: one fixed step of 5,000 live particles (each with a wandering size, a tenth
//   of them emitting short-lived children, one carrying a circle force field) against a plain loop
//   doing the same per-particle work on values in one array: age, the size channel's curve, the
//   field's push, damping and movement, emission of children into the array and removal of the
//   dead (aim: at most 4).
// - ratio_vs_draw_quad: drawing 2,000 glyph particles in a window's draw step through the sprite
//   drawer, against handing the same quads to ISprite::DrawQuad directly (aim: at most 1.3). It
//   draws on the Direct3D 9 renderer of the sprite benchmarks; run it under a display (Xvfb is
//   fine).
#include "SpriteScene.h"
#include "TimeAgainst.h"

#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/engine/math/CurveMath.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using Bench::ParseElement;
    using Bench::TimeAgainst;

    constexpr int kLive = 5000;
    constexpr int kDrawn = 2000;
    constexpr float kChildLifetime = 0.2f;
    constexpr float kFieldReach = 0.1f;
    constexpr float kFieldForce = 1.0f;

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
            // The one change channel the game's particles use: a slowly wandering size.
            particle->sizeChange =
                Misc::RandomChange<Misc::RandomVector>(Box(-0.004f, -0.005f, 0.004f, 0.005f), 6.0f, 9.0f);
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

        // The same particles as plain values in one array, stepped by the same rules.
        struct Bare
        {
            cml::vector2f position;
            cml::vector2f speed;
            cml::vector2f externalForce;
            float age;
            float lifetime;
            float damping;
            float mass;
            float particlesPerSecond;
            float emissionTimer;
            cml::vector2f sizeKeys[4];
            float sizeT;
            float sizeRate;
            cml::vector2f size;
        };
        std::vector<Bare> bare;
        for (const std::shared_ptr<Misc::Partikel>& particle : manager.GetLiveParticles())
        {
            const auto& channel = particle->sizeChange;
            bare.push_back({particle->position,
                            particle->speed,
                            cml::vector2f(),
                            particle->age,
                            particle->lifetime,
                            particle->damping,
                            particle->mass,
                            particle->particlesPerSecond,
                            particle->emissionTimer,
                            {channel.p[0], channel.p[1], channel.p[2], channel.p[3]},
                            channel.t,
                            channel.timeFactor,
                            particle->size});
        }
        const Misc::RandomVector sizeSource = Box(-0.004f, -0.005f, 0.004f, 0.005f);
        const float dt = static_cast<float>(manager.GetTimeStep());
        const auto bareStep = [&] {
            const cml::vector2f centre = bare.front().position;
            for (size_t i = 1; i < bare.size(); ++i)
            {
                const cml::vector2f v = bare[i].position - centre;
                const float squared = v[0] * v[0] + v[1] * v[1];
                if (!(squared < kFieldReach * kFieldReach) || squared == 0.0f)
                    continue;
                const float d = std::sqrt(squared);
                bare[i].externalForce += (1.0f / d) * v * (kFieldForce * (1.0f - d / kFieldReach));
            }
            const size_t count = bare.size();
            for (size_t i = 0; i < count; ++i)
            {
                Bare& b = bare[i];
                if (b.sizeRate != 0.0f)
                {
                    b.sizeT += dt * b.sizeRate;
                    if (b.sizeT >= 1.0f)
                    {
                        b.sizeT = 0.0f;
                        b.sizeKeys[0] = b.sizeKeys[1];
                        b.sizeKeys[1] = b.sizeKeys[2];
                        b.sizeKeys[2] = b.sizeKeys[3];
                        b.sizeKeys[3] = cml::vector2f(
                            Misc::Lerp(sizeSource.first[0], sizeSource.second[0], Misc::PartikelUnitDraw()),
                            Misc::Lerp(sizeSource.first[1], sizeSource.second[1], Misc::PartikelUnitDraw()));
                    }
                    b.size = Engine::CurveMath::CatmullRom(b.sizeKeys[0], b.sizeKeys[1], b.sizeKeys[2], b.sizeKeys[3],
                                                           b.sizeT);
                }
                b.speed += b.externalForce * (dt / b.mass) * dt;
                b.externalForce = cml::vector2f();
                b.speed *= std::clamp(1.0f - b.damping * dt, 0.0f, 1.0f);
                b.position += b.speed * dt;
                b.age += dt;
                if (b.particlesPerSecond > 0.0f)
                {
                    b.emissionTimer += dt;
                    const float interval = 1.0f / b.particlesPerSecond;
                    // A child added below may move the array, and b with it: the parent is
                    // reached by its index from here on.
                    while (bare[i].emissionTimer > interval)
                    {
                        bare[i].emissionTimer -= interval;
                        const cml::vector2f at = bare[i].position;
                        bare.push_back({at,
                                        cml::vector2f(),
                                        cml::vector2f(),
                                        0.0f,
                                        kChildLifetime,
                                        1.0f,
                                        1.0f,
                                        0.0f,
                                        0.0f,
                                        {},
                                        0.0f,
                                        0.0f,
                                        cml::vector2f(1.0f, 1.0f)});
                    }
                }
            }
            std::erase_if(bare, [](const Bare& b) { return b.lifetime > 0.0f && b.age >= b.lifetime; });
            benchmark::DoNotOptimize(bare.data());
        };

        TimeAgainst(
            state, "ratio_vs_plain_loop", static_cast<int64_t>(bare.size()), [&] { manager.Update(step); }, bareStep);
        state.counters["live"] = static_cast<double>(manager.GetLiveParticles().size());
        state.counters["plain_live"] = static_cast<double>(bare.size());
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

BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
