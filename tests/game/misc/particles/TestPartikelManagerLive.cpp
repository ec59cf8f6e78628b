/*
 * Drives a PartikelManager frame by frame and checks fixed steps, merging by layer, drawing,
 * limits on numbers, spline fitting, reuse of dead particles and force fields. Most tests take one
 * path: Started prepares a particle, AddPartikel puts it among the pending ones, and the next
 * Frame merges these into the live list before it runs the steps of 1/60 second that the gathered
 * time holds. A frame of 0.0 seconds thus merges newcomers without needing a step, which is how
 * children made in the step before become visible. The drawing tests share the DrawRig fixture,
 * which counts the quads added by a window's draw step.
 */
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnParams.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/DisplayParams.h"

#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"

#include "ParticleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using Misc::Partikel;
using Misc::PartikelManager;
using ParticleTests::Constant;
using ParticleTests::Frame;
using ParticleTests::Parse;
using ParticleTests::Started;

namespace
{
    // A started particle of that layer at the origin, carrying the field of that node, added to
    // manager.
    std::shared_ptr<Partikel> AddedFieldOwner(PartikelManager& manager, float layer, const std::wstring& field)
    {
        // The field is made in the callback because its owner is a pointer to the particle that
        // carries it, and that particle is first at hand there. Parse turns the text of the node
        // into what Create reads.
        const auto owner = Started(manager, [&](Partikel& p) {
            p.layer = layer;
            p.forceField = Misc::PartikelForceField::Create(Parse(field), &manager);
            p.forceField->owner = &p;
        });
        manager.AddPartikel(owner);
        return owner;
    }

    // The comma expression is there for its call: FileSystems::Get() runs while this file's
    // statics are initialised, ahead of MyEngine::GetInstance() in the fixture. The stored value
    // is simply true.
    const bool kPartikelLiveFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // A manager drawing in one window of its own GUI system; its particles draw a glyph quad.
    class DrawRig : public ::testing::Test
    {
    protected:
        std::shared_ptr<Partikel> Glyph(float layer = 0.0f)
        {
            // The particle is started but not added, so a test can still change it and must pass
            // it to AddPartikel itself. The glyph texture is shared by the particles of one
            // fixture.
            const auto particle = Started(manager, [layer](Partikel& p) { p.layer = layer; });
            particle->isCharacter = true;
            particle->glyphTexture = texture;
            return particle;
        }

        uint64_t DrawnBy(const Engine::GUIDrawStep::Enumeration& step)
        {
            // GetDrawnQuadCount is a running total, so the quads of one draw step are the
            // difference between the counts before and after it.
            const uint64_t before = manager.GetDrawnQuadCount();
            window->EmitDrawStep(step);
            return manager.GetDrawnQuadCount() - before;
        }

        // The order of these members matters: window and manager are built from system, renderer
        // from params, and texture from renderer. Destruction goes the other way, so the texture
        // goes before the renderer it points to.
        std::shared_ptr<Engine::GUISystem> system = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<Engine::GUIWindow> window = std::make_shared<Engine::GUIWindow>(system.get());
        PartikelManager manager{system};
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params, Engine::MyEngine::GetInstance()};
        std::shared_ptr<Fakes::MemoryTexture2D> texture = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    };
}

TEST(PartikelManagerLive, AFrameRunsTheWholeStepsItHoldsAndKeepsTheRest)
{
    // 0.06 s holds three whole steps, 0.05 s together, and leaves 0.01 s in the manager for the
    // next frame.
    PartikelManager manager;
    const auto particle = Started(manager, [](Partikel& p) { p.speedSource = Constant(60.0f, 0.0f); });
    manager.AddPartikel(particle);
    Frame(manager, 0.06);
    // Three steps of 1/60 second at 60 units a second.
    EXPECT_NEAR(3.0f, particle->position[0], 1e-3f);
    EXPECT_NEAR(0.06 - 3.0 / 60.0, manager.GetAccumulatedTime(), 1e-9);
    // 0.01 s alone is shorter than a step, but with the 0.01 s kept from before it makes 0.02 s,
    // enough for a fourth step and one more unit of way.
    Frame(manager, 0.01);
    EXPECT_NEAR(4.0f, particle->position[0], 1e-3f);
}

TEST(PartikelManagerLive, AddedParticlesWaitForTheNextFrame)
{
    PartikelManager manager;
    manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"C\" A=\"C\"/>"
                       L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"C\"/></PARTIKEL_PREFABS>"
                       L"</PREFABS></R>"));
    // At 100 emissions a second, one step of 1/60 second is due 1.67 of them, so one whole child
    // comes out.
    const auto particle = Started(manager, [](Partikel& p) {
        p.speedSource = Constant(1.0f, 0.0f);
        p.ppsSource = Misc::RandomRange(100.0f, 100.0f);
        p.spawnParamNames = {L"C"};
        p.childrenSource = Misc::RandomRange(1.0f, 1.0f);
    });
    manager.AddPartikel(particle);
    EXPECT_TRUE(manager.GetLiveParticles().empty());
    EXPECT_EQ(1u, manager.GetPendingCount());
    EXPECT_EQ(0.0f, particle->position[0]);

    // The extra microsecond makes sure that rounding cannot leave the gathered time just short of
    // one step.
    Frame(manager, 1.0 / 60.0 + 1e-6);
    // The child made during the step waits, unmoved.
    EXPECT_EQ(1u, manager.GetLiveParticles().size());
    EXPECT_EQ(1u, manager.GetPendingCount());
    // No step is due in this frame, yet the pending child is merged: merging does not depend on a
    // step being run.
    Frame(manager, 0.0);
    EXPECT_EQ(2u, manager.GetLiveParticles().size());
}

TEST(PartikelManagerLive, LiveParticlesStaySortedByLayerOldestFirst)
{
    // The first frame sorts a and b into b, a. The second must merge two newcomers into a list
    // that is already sorted: d goes behind b on layer 1, c behind a on layer 2. Within a layer
    // the older particle keeps its place in front.
    PartikelManager manager;
    const auto a = Started(manager, [](Partikel& p) { p.layer = 2.0f; });
    const auto b = Started(manager, [](Partikel& p) { p.layer = 1.0f; });
    const auto c = Started(manager, [](Partikel& p) { p.layer = 2.0f; });
    manager.AddPartikel(a);
    manager.AddPartikel(b);
    Frame(manager, 0.0);
    manager.AddPartikel(c);
    const auto d = Started(manager, [](Partikel& p) { p.layer = 1.0f; });
    manager.AddPartikel(d);
    Frame(manager, 0.0);
    EXPECT_EQ((std::vector<std::shared_ptr<Partikel>>{b, d, a, c}), manager.GetLiveParticles());
}

TEST_F(DrawRig, AWindowNamedTwiceDrawsEveryParticleOnce)
{
    // The same window is given as an extra window and as the main one. If the manager hooked
    // itself up twice, the two glyphs would count as four quads.
    manager.AddWindow(window);
    manager.SetMainWindow(window);
    EXPECT_EQ(window, manager.GetMainWindow());
    manager.AddPartikel(Glyph());
    manager.AddPartikel(Glyph());
    Frame(manager, 0.0);
    EXPECT_EQ(2u, DrawnBy(Engine::GUIDrawStep::POST_WINDOW));
}

TEST_F(DrawRig, OnlyTheExactDrawStepDrawsAndDrawOffDrawsNothingButParticlesLive)
{
    // After this load the quad appears at ALL_WINDOW alone; the more specific steps WINDOW and
    // POST_WINDOW do not count as part of it.
    manager.Load(Parse(L"<R><PROPERTYS DRAW_ON_STEP=\"ALL_WINDOW\"/></R>"));
    manager.AddWindow(window);
    const auto particle = Glyph();
    particle->speed = cml::vector2f(1.0f, 0.0f);
    manager.AddPartikel(particle);
    Frame(manager, 0.0);
    EXPECT_EQ(0u, DrawnBy(Engine::GUIDrawStep::POST_WINDOW));
    EXPECT_EQ(0u, DrawnBy(Engine::GUIDrawStep::WINDOW));
    EXPECT_EQ(1u, DrawnBy(Engine::GUIDrawStep::ALL_WINDOW));

    manager.Load(Parse(L"<R><PROPERTYS DRAW=\"0\"/></R>"));
    // Turning drawing off must not stop the simulation: half a second at 1 unit a second still
    // moves the particle by about 0.5. The tolerance of 0.02 is a little more than the way of one
    // step, 0.0167, so a last step lost to rounding does no harm.
    Frame(manager, 0.5);
    EXPECT_EQ(0u, DrawnBy(Engine::GUIDrawStep::ALL_WINDOW));
    EXPECT_NEAR(0.5f, particle->position[0], 0.02f);
}

TEST_F(DrawRig, WindowsAreRedrawnWhileParticlesLive)
{
    manager.AddWindow(window);
    const auto particle = Glyph();
    particle->lifetime = 0.1f;
    manager.AddPartikel(particle);
    // This frame merges the particle, so that the flag cleared next can be set again only by a
    // frame with a live particle in it.
    Frame(manager, 0.0);
    system->SetRedraw(false);
    Frame(manager, 0.05);
    EXPECT_TRUE(system->GetRedraw());
    system->SetRedraw(false);
    // The particle has now been given 0.25 s, well past its lifetime of 0.1 s. The flag is cleared
    // once more afterwards, because the frame in which a particle dies is not what is tested; the
    // frame after it, with an empty list, must leave the flag alone.
    Frame(manager, 0.2);
    EXPECT_TRUE(manager.GetLiveParticles().empty());
    system->SetRedraw(false);
    Frame(manager, 0.05);
    EXPECT_FALSE(system->GetRedraw());
}

TEST_F(DrawRig, ParticlesFadeWithTheWindowsAlphaButTakeNoTint)
{
    manager.AddWindow(window);
    const auto particle = Glyph();
    particle->color = cml::vector4f(0.5f, 1.0f, 1.0f, 1.0f);
    window->GetDrawState().color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    manager.AddPartikel(particle);
    Frame(manager, 0.0);
    std::vector<Engine::SpriteQuad> quads;
    // Draw is called directly to get at the vertices. The alpha passed in is multiplied with the
    // particle's own, 1.0 * 0.5 = 0.5, while its red of 0.5 comes through unchanged.
    particle->Draw(quads, Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 0.5f), L"", Engine::QUAD<float>());
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(Engine::ColorRGBA(0.5f, 1.0f, 1.0f, 0.5f), quads[0].vertices[0].color);
}

TEST(PartikelManagerLive, TheNumberOfParticlesIsBounded)
{
    PartikelManager manager;
    const auto prefab = Started(manager);
    // The limit covers pending and live particles together. Here it is reached with pending ones
    // only, and after the frame of 0.0 seconds the same number is live and the next one is still
    // refused.
    for (size_t i = 0; i < PartikelManager::kMaxParticles; ++i)
        ASSERT_TRUE(manager.AddPartikel(std::make_shared<Partikel>(*prefab)));
    EXPECT_FALSE(manager.AddPartikel(std::make_shared<Partikel>(*prefab)));
    Frame(manager, 0.0);
    EXPECT_FALSE(manager.AddPartikel(std::make_shared<Partikel>(*prefab)));
    // Room again once particles die.
    manager.GetLiveParticles().front()->dead = true;
    // A dead particle gives up its place when a step runs; that leaves kMaxParticles - 1 and room
    // for one more.
    Frame(manager, 1.0 / 60.0);
    EXPECT_TRUE(manager.AddPartikel(std::make_shared<Partikel>(*prefab)));
}

TEST(PartikelManagerLive, ARunawayEmitterMakesAtMostItsBoundInOneStep)
{
    PartikelManager manager;
    manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"C\" A=\"C\"/>"
                       L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"C\"/></PARTIKEL_PREFABS>"
                       L"</PREFABS></R>"));
    // A million emissions a second would mean about 16,667 in a single step, which the manager
    // must cut off at kMaxEmissionsPerStep.
    const auto particle = Started(manager, [](Partikel& p) {
        p.ppsSource = Misc::RandomRange(1e6f, 1e6f);
        p.spawnParamNames = {L"C"};
    });
    manager.AddPartikel(particle);
    Frame(manager, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(Partikel::kMaxEmissionsPerStep, manager.GetPendingCount());
    // What exceeds the bound is dropped, not saved up. A timer that kept the rest would run into
    // the bound again in the following steps.
    EXPECT_EQ(0.0f, particle->emissionTimer);

    // A spawn count of billions, as a damaged file may give, ends at the bound of the step.
    manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"MANY\" "
                       L"A=\"C\"/></PARTIKELSPAWNPARAMS_PREFABS></PREFABS></R>"));
    const auto flood = Started(manager, [](Partikel& p) {
        p.ppsSource = Misc::RandomRange(100.0f, 100.0f);
        p.spawnParamNames = {L"MANY"};
    });
    // The count is set on the active parameters, which exist only once Started has resolved the
    // name MANY.
    flood->activeSpawnParams.front()->spawnCount = 0xFFFFFFFFu;
    particle->dead = true;
    manager.AddPartikel(flood);
    // The microsecond left over from the first frame is still in the manager, so exactly 1/60
    // second is enough here for a step.
    Frame(manager, 1.0 / 60.0);
    Frame(manager, 0.0);
    // The sum covers the children of flood, flood itself, and the children that the first emitter
    // made before it was marked dead.
    EXPECT_LE(manager.GetLiveParticles().size(),
              size_t(Partikel::kMaxChildrenPerStep) + 1 + Partikel::kMaxEmissionsPerStep);
}

TEST(PartikelManagerLive, AFittedSplineRunsFromStartToGoal)
{
    // The arc runs from (0, 0) to (1, 0) and bends through (0.5, -0.5); the closed spline ends
    // where it starts and so has no direction or length between its ends to scale by.
    PartikelManager::Spline arc;
    arc.controlPoints = {
        {cml::vector2f(0.0f, 0.0f), 0.0f}, {cml::vector2f(0.5f, -0.5f), 0.5f}, {cml::vector2f(1.0f, 0.0f), 1.0f}};
    arc.Recompute();
    PartikelManager::Spline closed;
    closed.controlPoints = {
        {cml::vector2f(0.0f, 0.0f), 0.0f}, {cml::vector2f(1.0f, 0.0f), 0.5f}, {cml::vector2f(0.0f, 0.0f), 1.0f}};
    closed.Recompute();

    const cml::vector2f start(10.0f, 10.0f);
    const cml::vector2f goal(10.0f, 30.0f);
    // The way from start to goal is (0, 20). The middle point is scaled to (10, -10), turned to
    // (10, 10) and moved by start to (20, 20).
    const auto fitted = PartikelManager::FitSpline(arc, start, goal);
    EXPECT_NEAR(0.0f, (fitted->GetValue(0.0f).data - start).length(), 1e-4f);
    EXPECT_NEAR(0.0f, (fitted->GetValue(fitted->length).data - goal).length(), 1e-3f);
    // Turned by 90 degrees and scaled by 20: the bend goes to the right of the way down.
    EXPECT_NEAR(20.0f, fitted->controlPoints[1].data[0], 1e-3f);

    // A scale taken from the distance between the ends would divide by zero here, hence the check
    // for finite values. The middle point (1, 0) is only turned, to (0, 1), and lands on (10, 11).
    const auto ring = PartikelManager::FitSpline(closed, start, goal);
    for (const auto& key : ring->controlPoints)
        EXPECT_TRUE(std::isfinite(key.data[0]) && std::isfinite(key.data[1]));
    EXPECT_NEAR(0.0f, (ring->GetValue(0.0f).data - start).length(), 1e-4f);
    // Unscaled, turned towards the goal.
    EXPECT_NEAR(11.0f, ring->controlPoints[1].data[1], 1e-3f);

    // With start equal to goal the scale is zero, so the whole arc shrinks onto the one point.
    const auto still = PartikelManager::FitSpline(arc, start, start);
    for (const auto& key : still->controlPoints)
        EXPECT_EQ(start, key.data);
}

TEST(PartikelManagerLive, ADeadParticleNobodyHoldsComesBackAsAFreshCloneAndAHeldOneNever)
{
    PartikelManager manager;
    manager.Load(Parse(L"<R><PREFABS><PARTIKEL_PREFABS>"
                       L"<PARTIKEL NAME=\"SHORT\"><LIFETIME MIN=\"0.01\" MAX=\"0.01\"/>"
                       L"<FORCEFIELD><DISTANCE MIN=\"1\" MAX=\"1\"/></FORCEFIELD></PARTIKEL>"
                       L"<PARTIKEL NAME=\"LONG\" EBENE=\"3\"><LIFETIME MIN=\"5\" MAX=\"5\"/></PARTIKEL>"
                       L"</PARTIKEL_PREFABS></PREFABS></R>"));
    // One particle stays referenced by the test, the other is handed over with std::move so that
    // the manager holds the last reference. The raw pointer dropped is kept to compare addresses.
    const auto held = manager.ClonePrefab(L"SHORT");
    held->Start(Misc::PartikelSpawnInfo());
    manager.AddPartikel(held);
    const Partikel* dropped = nullptr;
    {
        auto particle = manager.ClonePrefab(L"SHORT");
        particle->Start(Misc::PartikelSpawnInfo());
        dropped = particle.get();
        manager.AddPartikel(std::move(particle));
    }
    // A lifetime of 0.01 s is shorter than a step, so both particles die and leave the live list
    // in this frame.
    Frame(manager, 2.0 / 60.0);
    ASSERT_TRUE(manager.GetLiveParticles().empty());
    ASSERT_TRUE(held->IsDead());

    // The object that was a SHORT comes back as a LONG, so reuse does not go by name. Nothing of
    // its former life may remain: age, dead flag and force field are those of the new prefab.
    const auto reused = manager.ClonePrefab(L"LONG");
    ASSERT_EQ(dropped, reused.get());
    EXPECT_EQ(L"LONG", reused->GetName());
    EXPECT_FALSE(reused->dead);
    EXPECT_EQ(0.0f, reused->age);
    EXPECT_EQ(3.0f, reused->layer);
    EXPECT_EQ(nullptr, reused->forceField);
    reused->Start(Misc::PartikelSpawnInfo());
    EXPECT_EQ(5.0f, reused->lifetime);
    EXPECT_FALSE(reused->IsDead());
    // The particle the game still holds is never handed out again.
    EXPECT_NE(held.get(), manager.ClonePrefab(L"SHORT").get());
}

namespace
{
    // The layer serves as a mark of the prefab a child was cloned from. Comparing floats exactly
    // works since the layers are small whole numbers.
    size_t PartikelLiveOnLayer(PartikelManager& manager, float layer)
    {
        size_t count = 0;
        for (const std::shared_ptr<Partikel>& particle : manager.GetLiveParticles())
            count += particle->layer == layer ? 1u : 0u;
        return count;
    }
}

TEST(PartikelManagerLive, AnEmitterMakesWhatItsChildNameStandsForAfterTheRegistryChanged)
{
    struct Case
    {
        const char* what;
        std::function<void(PartikelManager&)> change;
        // The layer of the children made after the change; -1: none are made.
        float layer;
    };
    // Each change hits the registry while the emitter is live, so an emitter that went on using
    // the prefab it found first would show children on layer 1 again.
    const Case cases[] = {
        {"replaced",
         [](PartikelManager& manager) {
             manager.Remove(L"KID");
             auto kid = std::make_shared<Partikel>(&manager);
             kid->SetName(L"KID");
             kid->layer = 2.0f;
             manager.Add(kid);
         },
         2.0f},
        {"another renamed into the name",
         [](PartikelManager& manager) {
             manager.Remove(L"KID");
             manager.Get(L"SPARE")->SetName(L"KID");
         },
         3.0f},
        {"renamed away", [](PartikelManager& manager) { manager.Get(L"KID")->SetName(L"GONE"); }, -1.0f},
        {"cleared", [](PartikelManager& manager) { manager.Clear(); }, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PartikelManager manager;
        manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"KID\" A=\"KID\"/>"
                           L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"KID\" EBENE=\"1\"/>"
                           L"<PARTIKEL NAME=\"SPARE\" EBENE=\"3\"/></PARTIKEL_PREFABS></PREFABS></R>"));
        manager.AddPartikel(Started(manager, [](Partikel& p) {
            p.ppsSource = Misc::RandomRange(100.0f, 100.0f);
            p.spawnParamNames = {L"KID"};
        }));
        // The first step emits one child of the 1.67 due and keeps 0.67. The step after the change
        // has 0.67 + 1.67 = 2.33 and emits two, which is where the counts below come from.
        Frame(manager, 1.0 / 60.0 + 1e-6);
        Frame(manager, 0.0);
        ASSERT_EQ(1u, PartikelLiveOnLayer(manager, 1.0f));

        c.change(manager);
        Frame(manager, 1.0 / 60.0);
        Frame(manager, 0.0);
        // The child made before the change lives on as it was; only what is emitted later follows
        // the registry. Where the name leads nowhere, just the emitter and this child are live.
        EXPECT_EQ(1u, PartikelLiveOnLayer(manager, 1.0f));
        if (c.layer >= 0.0f)
            EXPECT_EQ(2u, PartikelLiveOnLayer(manager, c.layer));
        else
            EXPECT_EQ(2u, manager.GetLiveParticles().size());
    }
}

TEST(PartikelManagerLive, AFieldThatJoinsBelowTheLiveParticlesActsFromItsFirstStep)
{
    PartikelManager manager;
    const auto target = Started(manager, [](Partikel& p) {
        p.layer = 2.0f;
        p.positionSource = Constant(1.0f, 0.0f);
    });
    manager.AddPartikel(target);
    // The target has to be live first, so that the field's later arrival shifts it from the first
    // place to the second.
    Frame(manager, 0.0);
    // Merged in front of the live particle by its layer.
    const auto killer =
        AddedFieldOwner(manager, 1.0f, L"<FORCEFIELD KILLER=\"1\"><DISTANCE MIN=\"5\" MAX=\"5\"/></FORCEFIELD>");
    // The target is 1 unit from the field, within its reach of 5, and must be killed and gone from
    // the list in this very step. The field spares its own carrier.
    Frame(manager, 1.0 / 60.0 + 1e-6);
    EXPECT_TRUE(target->IsDead());
    EXPECT_EQ((std::vector<std::shared_ptr<Partikel>>{killer}), manager.GetLiveParticles());
}

// The fields read the live particles from arrays of their own: when the dead leave and newcomers
// merge in below, the particles the game holds move to other places, and each must still feel
// the push of where it is now.
TEST(PartikelManagerLive, FieldsPushTheParticlesAtTheirOwnPlacesWhileTheListMoves)
{
    PartikelManager manager;
    const auto at = [&manager](float x, float y, float layer, float lifetime = -1.0f, float speed = 0.0f) {
        const auto particle = Started(manager, [=](Partikel& p) {
            p.layer = layer;
            p.positionSource = Constant(x, y);
            p.speedSource = Constant(speed, 0.0f);
            p.lifetimeSource = Misc::RandomRange(lifetime, lifetime);
        });
        manager.AddPartikel(particle);
        return particle;
    };
    // The field sits at the origin and reaches 2 units, so it touches the particles at distance 1
    // but not those at 3, 5 or 8.
    const auto owner = AddedFieldOwner(
        manager, 1.0f, L"<FORCEFIELD><DISTANCE MIN=\"2\" MAX=\"2\"/><FORCE MIN=\"60\" MAX=\"60\"/></FORCEFIELD>");
    // Dies in its first step, so that the ones behind it move up.
    const auto dying = at(-1.0f, 0.0f, 1.0f, 0.01f);
    const auto near = at(1.0f, 0.0f, 1.0f);
    const auto far = at(5.0f, 0.0f, 1.0f);
    // Comes within reach in its first step.
    const auto coming = at(3.0f, 0.0f, 1.0f, -1.0f, -90.0f);
    const double step = 1.0 / 60.0 + 1e-6;
    Frame(manager, step);
    ASSERT_EQ((std::vector<std::shared_ptr<Partikel>>{owner, near, far, coming}), manager.GetLiveParticles());
    EXPECT_LT(dying->speed[0], 0.0f);
    EXPECT_GT(near->speed[0], 0.0f);
    // One step moves it from 3 to 1.5, inside the reach, but its speed is still untouched: the
    // field judged it by its place before the move. The push follows in the next step.
    EXPECT_EQ(-90.0f, coming->speed[0]);

    const cml::vector2f nearBefore = near->speed;
    Frame(manager, step);
    EXPECT_GT(near->speed[0], nearBefore[0]);
    EXPECT_GT(coming->speed[0], -90.0f);
    EXPECT_EQ(cml::vector2f(), far->speed);

    // A newcomer below every live particle moves them all one place back; one above stays last.
    const auto low = at(0.0f, 1.0f, 0.0f);
    const auto high = at(0.0f, 8.0f, 2.0f);
    const cml::vector2f nearBeforeMerge = near->speed;
    Frame(manager, step);
    // The pushes must have followed the particles to their new places. near is pushed along x and
    // low along y, so a push given to the wrong neighbour would show up as a speed on the other
    // axis.
    ASSERT_EQ((std::vector<std::shared_ptr<Partikel>>{low, owner, near, far, coming, high}),
              manager.GetLiveParticles());
    EXPECT_GT(near->speed[0], nearBeforeMerge[0]);
    EXPECT_EQ(0.0f, near->speed[1]);
    EXPECT_GT(low->speed[1], 0.0f);
    EXPECT_EQ(0.0f, low->speed[0]);
    for (const auto& untouched : {owner, far, high})
        EXPECT_EQ(cml::vector2f(), untouched->speed);
}
