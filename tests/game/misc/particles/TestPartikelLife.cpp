/*
 * Drives particles by hand and checks how they live, move, emit, sound and draw. Started fills the
 * value sources and then calls Start, which draws the start values from them; sources with equal
 * ends make the results exact. Step moves one particle without a manager's frame, so tests of
 * motion use it. Tests of emission go through the manager's Frame, where new children may first be
 * pending and are counted or brought in by a further frame of zero seconds.
 */
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/display/DisplayParams.h"

#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"

#include "ParticleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Misc::Partikel;
using Misc::PartikelManager;
using ParticleTests::Constant;
using ParticleTests::Parse;
using ParticleTests::Started;
using ParticleTests::Step;

namespace
{
    // The comma operator drops what Get returns and keeps true. Only the call matters: it makes
    // the list during static initialisation, before a test of this file can ask for the engine.
    const bool kPartikelLifeFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // Gives the direction of a vector in the range 0 to 360, so that it can be compared with plain
    // numbers. The divisor is pi / 180; atan2 gives negative angles for a negative y, so (0, -1)
    // comes out as -90 and is returned as 270.
    float Degrees(const cml::vector2f& v)
    {
        float d = std::atan2(v[1], v[0]) / 0.017453292f;
        return d < 0.0f ? d + 360.0f : d;
    }

    // A texture object for glyph quads; nothing is read from it.
    struct GlyphTexture
    {
        // The order of the members counts: the renderer takes the address of the parameters and
        // the texture that of the renderer, and members are made from top to bottom.
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params, Engine::MyEngine::GetInstance()};
        std::shared_ptr<Fakes::MemoryTexture2D> texture = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    };

    // Taken between the first two corners, which lie on one horizontal edge of an unturned quad.
    float Width(const Engine::SpriteQuad& quad)
    {
        return quad.vertices[1].position[0] - quad.vertices[0].position[0];
    }

    // The manager's file: spawn parameters making the child prefab C. Their names and settings'
    // texts are among their prefab names, so particles of those names are there too.
    const wchar_t* const kEmitterFile =
        L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS>"
        L"<PARTIKELSPAWNPARAM NAME=\"C\" A=\"C\"/>"
        L"<PARTIKELSPAWNPARAM NAME=\"ONE\" A=\"C\"><MAX_ANZ MIN=\"1\" MAX=\"1\"/></PARTIKELSPAWNPARAM>"
        L"<PARTIKELSPAWNPARAM NAME=\"RING\" A=\"C\" CIRCLE=\"1\"><MAX_ANZ MIN=\"5\" MAX=\"5\"/>"
        L"<SPAWN_COUNT MIN=\"5\" MAX=\"5\"/></PARTIKELSPAWNPARAM>"
        L"</PARTIKELSPAWNPARAMS_PREFABS>"
        L"<PARTIKEL_PREFABS><PARTIKEL NAME=\"C\"/><PARTIKEL NAME=\"ONE\"/><PARTIKEL NAME=\"RING\"/>"
        L"<PARTIKEL NAME=\"1\"/></PARTIKEL_PREFABS></PREFABS></R>";
}

TEST(PartikelLife, WithoutLifetimeOrRateItLivesUntilKilledEmitsNothingAndDrawsAtHalfLife)
{
    GlyphTexture glyph;
    PartikelManager manager;
    manager.Load(Parse(kEmitterFile));
    const auto particle = Started(manager, [](Partikel& p) {
        p.spawnParamNames = {L"C"};
        p.sizeSource = Constant(10.0f, 10.0f);
        // The scale runs from 0 at the start of life to 2 at its end. Without a lifetime there is
        // no share of life to look up, and the middle is used: scale 1, so the size of 10 stays
        // 10. The start would give 0 and the end 20.
        p.scaleAtLifeTime.controlPoints = {{cml::vector2f(0.0f, 0.0f), 0.0f}, {cml::vector2f(2.0f, 2.0f), 1.0f}};
        p.scaleAtLifeTime.Recompute();
    });
    ASSERT_TRUE(manager.AddPartikel(particle));
    for (int i = 0; i < 100; ++i)
        ParticleTests::Frame(manager, 0.1);
    EXPECT_FALSE(particle->IsDead());
    EXPECT_EQ(1u, manager.GetLiveParticles().size());
    // Ten seconds have passed. The particle names spawn parameters but was given no rate, so no
    // child is live or waiting.
    EXPECT_EQ(0u, manager.GetPendingCount());

    // Set by hand after the start, so that the quad can be drawn without any font.
    particle->isCharacter = true;
    particle->glyphTexture = glyph.texture;
    std::vector<Engine::SpriteQuad> quads;
    particle->Draw(quads, Engine::ColorRGBA(1, 1, 1, 1), L"W", Engine::QUAD<float>());
    ASSERT_EQ(1u, quads.size());
    EXPECT_NEAR(10.0f, Width(quads[0]), 1e-4f);

    // Death set from outside is enough to stop the drawing, with no step in between.
    particle->dead = true;
    quads.clear();
    particle->Draw(quads, Engine::ColorRGBA(1, 1, 1, 1), L"W", Engine::QUAD<float>());
    EXPECT_TRUE(quads.empty());
}

TEST(PartikelLife, ForcesNeedMassAccelerationDoesNotAndDampingStopsAtZero)
{
    struct Case
    {
        // Zero mass leaves the force term out instead of dividing by it: x stays at its start
        // speed of 1 in the first case, while the acceleration still brings y to 2.
        float mass;
        // Takes off a share of damping * dt after the forces have acted. With damping 1 and half a
        // second, (1.5, 2) becomes (0.75, 1); with 2 the whole speed is gone. A negative value
        // counts as no damping.
        float damping;
        double dt;
        cml::vector2f speed;
    };
    // Force (4, 0) and an external force (-2, 0), acceleration (0, 2), start speed (1, 1). The
    // force term enters twice by dt.
    const Case cases[] = {
        {0.0f, -1.0f, 0.5, {1.0f, 2.0f}}, {2.0f, -1.0f, 0.5, {1.25f, 2.0f}}, {1.0f, 2.0f, 0.5, {0.0f, 0.0f}},
        {1.0f, 1.0f, 0.5, {0.75f, 1.0f}}, {1.0f, -5.0f, 0.5, {1.5f, 2.0f}},
    };
    // Worked for mass 2: the forces add up to 2, divided by the mass 1, times 0.5 twice 0.25, so x
    // goes from 1 to 1.25. The acceleration enters once by dt: 2 * 0.5 = 1, so y goes from 1 to 2.
    PartikelManager manager;
    for (const Case& c : cases)
    {
        const auto particle = Started(manager, [&c](Partikel& p) {
            p.massSource = Misc::RandomRange(c.mass, c.mass);
            p.dampingSource = Misc::RandomRange(c.damping, c.damping);
            p.forceSource = Constant(4.0f, 0.0f);
            p.accelerationSource = Constant(0.0f, 2.0f);
            p.speedSource = Constant(1.0f, 1.0f);
        });
        particle->externalForce = cml::vector2f(-2.0f, 0.0f);
        Step(*particle, c.dt);
        EXPECT_NEAR(c.speed[0], particle->speed[0], 1e-5f) << c.mass << ' ' << c.damping;
        EXPECT_NEAR(c.speed[1], particle->speed[1], 1e-5f) << c.mass << ' ' << c.damping;
        // A step uses the external force up, so whatever pushes a particle must set it again for
        // the next step.
        EXPECT_EQ(cml::vector2f(0.0f, 0.0f), particle->externalForce);
    }
}

TEST(PartikelLife, ARiddenSplineEndsAtItsEndWhenTheLifetimeIsUsedUp)
{
    PartikelManager manager;
    auto path = std::make_shared<Partikel::Spline>();
    path->controlPoints = {{cml::vector2f(0.0f, 0.0f), 0.0f}, {cml::vector2f(10.0f, 0.0f), 1.0f}};
    path->Recompute();
    const auto particle = Started(manager, [&path](Partikel& p) {
        p.lifetimeSource = Misc::RandomRange(2.0f, 2.0f);
        // With a negative value the ride is spread over the lifetime: 10 units in 2 seconds, 2.5
        // for each step below.
        p.splineForceSource = Misc::RandomRange(-1.0f, -1.0f);
        p.positionSource = Constant(5.0f, 5.0f);
        p.splineToFollow = path;
    });
    // The spline's start replaces the drawn position.
    EXPECT_EQ(cml::vector2f(0.0f, 0.0f), particle->position);
    // Four steps of half a second make exactly the lifetime, so the particle must die on the last
    // one and still be moved to the end of the path.
    for (int i = 0; i < 4; ++i)
        Step(*particle, 0.5);
    EXPECT_TRUE(particle->IsDead());
    EXPECT_NEAR(10.0f, particle->position[0], 1e-4f);
    EXPECT_NEAR(0.0f, particle->position[1], 1e-4f);
    // The last step moved 2.5 in 0.5 seconds.
    EXPECT_NEAR(5.0f, particle->speed[0], 1e-3f);
}

TEST(PartikelLife, HalfTheManagersRateEmitsHalfTheChildrenOnTheSameGrid)
{
    PartikelManager manager;
    manager.Load(Parse(kEmitterFile));
    // The getter hands out a reference, and the rate is set through it.
    manager.GetSpawnRate() = 0.5f;
    const auto parent = Started(manager, [](Partikel& p) {
        p.ppsSource = Misc::RandomRange(10.0f, 10.0f);
        p.spawnParamNames = {L"C"};
    });
    ASSERT_TRUE(manager.AddPartikel(parent));
    std::vector<float> times;
    size_t children = 0;
    for (int i = 0; i < 60; ++i)
    {
        ParticleTests::Frame(manager, 1.0 / 60.0);
        // Children count whether live or still pending; the one taken off is the parent. C has no
        // lifetime, so the number does not fall and a rise marks an emission.
        const size_t now = manager.GetLiveParticles().size() + manager.GetPendingCount() - 1;
        if (now > children)
            times.push_back(parent->age);
        children = now;
    }
    // In one second a rate of 10 gives 10 places on the grid, and half of them are used. Rounding
    // of the summed steps may push the last one out of the second, hence 4 or 5.
    EXPECT_GE(children, 4u);
    EXPECT_LE(children, 5u);
    // Emissions fall on the 0.1 second grid (one step late at most), every second one made.
    for (const float t : times)
        EXPECT_LT(std::fmod(t + 0.001f, 0.1f), 1.5f / 60.0f) << t;
}

TEST(PartikelLife, MaxCountNMakesNMinusOneChildrenAndACircleSpreadsThem)
{
    PartikelManager manager;
    manager.Load(Parse(kEmitterFile));
    // Lets one parent emit with the named parameters and returns its children. At a rate of 100 an
    // emission is due within the first sixtieth of a second; the frame of zero seconds then makes
    // the pending children live.
    const auto emitWith = [&manager](const wchar_t* params) {
        const auto parent = Started(manager, [params](Partikel& p) {
            p.ppsSource = Misc::RandomRange(100.0f, 100.0f);
            p.spawnParamNames = {params};
            p.speedSource = Constant(2.0f, 0.0f);
        });
        manager.AddPartikel(parent);
        ParticleTests::Frame(manager, 1.0 / 60.0);
        ParticleTests::Frame(manager, 0.0);
        std::vector<std::shared_ptr<Partikel>> children = manager.GetLiveParticles();
        std::erase(children, parent);
        // Parent and children are marked dead and one more frame run, so that the next call does
        // not find them among its own children. The returned pointers keep the children readable.
        parent->dead = true;
        for (const auto& child : children)
            child->dead = true;
        ParticleTests::Frame(manager, 1.0 / 60.0);
        return children;
    };
    // A maximum of 1 leaves 1 - 1 = 0 children.
    EXPECT_TRUE(emitWith(L"ONE").empty());

    const auto ring = emitWith(L"RING");
    ASSERT_EQ(4u, ring.size());
    // Five places on the circle are 360 / 5 = 72 degrees apart. The four children take the places
    // after 0, turned from the parent's speed of (2, 0) and keeping its length.
    const float expected[] = {72.0f, 144.0f, 216.0f, 288.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i], Degrees(ring[i]->speed), 0.01f);
        EXPECT_NEAR(2.0f, std::hypot(ring[i]->speed[0], ring[i]->speed[1]), 1e-4f);
    }
}

TEST(PartikelLife, ASharedRandomValueTiesTheNamedValuesButDampingDrawsItsOwn)
{
    PartikelManager manager;
    std::vector<std::shared_ptr<Partikel>> tied;
    for (int i = 0; i < 40; ++i)
        tied.push_back(Started(manager, [](Partikel& p) {
            p.sizeSource = Misc::RandomVector::Box({1.0f, 1.0f}, {5.0f, 5.0f}, false);
            p.lifetimeSource = Misc::RandomRange(1.0f, 9.0f);
            p.dampingSource = Misc::RandomRange(0.0f, 4.0f);
            p.sameRandomMasks = {uint32_t(Misc::PartikelChannel::SIZE | Misc::PartikelChannel::LIFETIME |
                                          Misc::PartikelChannel::DAMPING)};
        }));
    // Cleared by the first pair in which the longer lived particle has the smaller damping. Forty
    // separate draws falling in the same order as the lifetimes is as good as impossible.
    bool dampingFollows = true;
    for (const auto& a : tied)
        for (const auto& b : tied)
        {
            // Big particles live long: size and lifetime rise together.
            if (a->size[0] < b->size[0])
            {
                EXPECT_LE(a->lifetime, b->lifetime);
            }
            // Both values must lie at the same share of their ranges. A shared draw of 0.25 gives
            // size 1 + 4 * 0.25 = 2 and lifetime 1 + 8 * 0.25 = 3.
            EXPECT_NEAR((a->size[0] - 1.0f) / 4.0f, (a->lifetime - 1.0f) / 8.0f, 1e-4f);
            if (a->lifetime < b->lifetime && a->damping > b->damping)
                dampingFollows = false;
        }
    EXPECT_FALSE(dampingFollows);
}

TEST(PartikelLife, StartSpeedCanFollowTheStartPositionAndTheRecordAddsItsOffsets)
{
    PartikelManager manager;
    const auto particle = Started(
        manager,
        [](Partikel& p) {
            p.syncStartSpeedWithPosition = true;
            p.speedSource = Constant(3.0f, 4.0f);
            p.positionSource = Constant(0.0f, 2.0f);
        },
        Misc::PartikelSpawnInfo({1.0f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, 30.0f));
    // The drawn speed (3, 4) gives only its length, 5. The drawn position (0, 2) gives the
    // direction, (0, 1), before the record's offset is added to it. That makes (0, 5), and the
    // record's (0.5, 0) comes on top.
    EXPECT_NEAR(0.5f, particle->speed[0], 1e-5f);
    EXPECT_NEAR(5.0f, particle->speed[1], 1e-5f);
    EXPECT_EQ(cml::vector2f(1.0f, 3.0f), particle->position);
    EXPECT_EQ(cml::vector2f(1.0f, 3.0f), particle->drawPosition);
    EXPECT_EQ(30.0f, particle->rotation);
}

TEST(PartikelLife, TheMovementAngleFollowsTheDirectionOfTheMove)
{
    struct Case
    {
        cml::vector2f delta;
        // The angle handed in, 33 here, comes back when there is no move. The range is not
        // uniform: straight along negative y gives 270, but the slanted move (1, -1) gives -45 and
        // not 315.
        float angle;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, 33.0f},   {{-1.0f, 0.0f}, 180.0f}, {{2.0f, 0.0f}, 0.0f},
        {{0.0f, -1.0f}, 270.0f}, {{0.0f, 1.0f}, 90.0f},   {{1.0f, -1.0f}, -45.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.angle, Partikel::MovementAngle(c.delta, 33.0f), 1e-3f) << c.delta[0] << ' ' << c.delta[1];

    PartikelManager manager;
    const auto particle = Started(manager, [](Partikel& p) {
        p.moveDirectionAsRotation = true;
        p.speedSource = Constant(0.0f, -3.0f);
        p.rotationSource = Misc::RandomRange(10.0f, 10.0f);
    });
    Step(*particle, 0.1);
    // The move along negative y gives 270, and the particle's own rotation of 10 is added.
    EXPECT_NEAR(280.0f, particle->drawRotation, 1e-3f);
}

TEST(PartikelLife, OnlyAParticleThatDiesByItsOwnStepPlaysItsKillSound)
{
    PartikelManager manager;
    const auto withKillSound = [&manager](float lifetime) {
        return Started(manager, [lifetime](Partikel& p) {
            p.lifetimeSource = Misc::RandomRange(lifetime, lifetime);
            auto sound = std::make_shared<Misc::PartikelSounds>(nullptr);
            sound->soundNames = {L"POP"};
            p.sounds[Misc::PartikelSoundEvent::ON_KILL] = sound;
        });
    };
    // Lives through the first step of 0.3 and dies in the second, at 0.6. The third step finds it
    // dead and must not play the sound again.
    const auto expiring = withKillSound(0.5f);
    const auto killed = withKillSound(-1.0f);
    Step(*expiring, 0.3);
    EXPECT_EQ(0u, expiring->sounds[Misc::PartikelSoundEvent::ON_KILL]->playedCount);
    Step(*expiring, 0.3);
    Step(*expiring, 0.3);
    EXPECT_EQ(1u, expiring->sounds[Misc::PartikelSoundEvent::ON_KILL]->playedCount);

    // Dead before its step and without a lifetime to run out, so the step has no death of its own
    // to sound.
    killed->dead = true;
    Step(*killed, 0.3);
    EXPECT_EQ(0u, killed->sounds[Misc::PartikelSoundEvent::ON_KILL]->playedCount);
}

TEST(PartikelLife, ACharacterWithoutAGlyphMovesAndSoundsButDrawsNothing)
{
    PartikelManager manager;
    const auto particle = Started(
        manager,
        [](Partikel& p) {
            auto sound = std::make_shared<Misc::PartikelSounds>(nullptr);
            sound->soundNames = {L"HUM"};
            p.sounds[Misc::PartikelSoundEvent::ON_INIT] = sound;
            p.speedSource = Constant(1.0f, 0.0f);
        },
        [] {
            Misc::PartikelSpawnInfo info;
            info.useCharacter = true;
            info.character = 0x2605;
            // A font that is not found leaves the glyph texture null. The particle still starts as
            // a character, sounds and moves; only the drawing is left out.
            info.fontName = L"NO_SUCH_FONT";
            return info;
        }());
    EXPECT_TRUE(particle->isCharacter);
    EXPECT_EQ(nullptr, particle->glyphTexture);
    EXPECT_EQ(1u, particle->sounds[Misc::PartikelSoundEvent::ON_INIT]->playedCount);
    Step(*particle, 0.5);
    EXPECT_NEAR(0.5f, particle->position[0], 1e-5f);
    std::vector<Engine::SpriteQuad> quads;
    particle->Draw(quads, Engine::ColorRGBA(1, 1, 1, 1), L"W", Engine::QUAD<float>());
    EXPECT_TRUE(quads.empty());
}

TEST(PartikelLife, ANegativeRateEmitsNothing)
{
    PartikelManager manager;
    manager.Load(Parse(kEmitterFile));
    const auto parent = Started(manager, [](Partikel& p) {
        p.ppsSource = Misc::RandomRange(-10.0f, -10.0f);
        p.spawnParamNames = {L"C"};
    });
    manager.AddPartikel(parent);
    // A full second, long enough for ten children if the sign were dropped. The second frame would
    // bring pending ones into the live list.
    ParticleTests::Frame(manager, 1.0);
    ParticleTests::Frame(manager, 0.0);
    EXPECT_EQ(1u, manager.GetLiveParticles().size());
}

TEST(PartikelLife, ChangeRecordsThatMoveMoveAndTheOthersKeepTheirStartValueForTheWholeLife)
{
    PartikelManager manager;
    const auto particle = Started(manager, [](Partikel& p) {
        // Wanders between random speeds, four segments a second.
        p.speedChange = Misc::RandomChange<Misc::RandomVector>(
            Misc::RandomVector::Box({-1.0f, -1.0f}, {1.0f, 1.0f}, true), 4.0f, 4.0f);
        // A drawn offset without a time factor: it never moves on.
        p.positionChange = Misc::RandomChange<Misc::RandomVector>(
            Misc::RandomVector::Box({1.0f, 1.0f}, {2.0f, 2.0f}, true), 0.0f, 0.0f);
    });
    // The spawn position is the position plus the change, so the difference is the change alone.
    const cml::vector2f startOffset = particle->GetSpawnPosition() - particle->position;
    // The drawn offset lies between 1 and 2. Without this check an offset that was never applied
    // would pass the loop below as unchanged.
    EXPECT_GE(startOffset[0], 1.0f);
    std::vector<cml::vector2f> changes;
    for (int step = 0; step < 60; ++step)
    {
        Step(*particle, 1.0 / 60.0);
        changes.push_back(particle->GetVelocity() - particle->speed);
        const cml::vector2f offset = particle->GetSpawnPosition() - particle->position;
        EXPECT_NEAR(startOffset[0], offset[0], 1e-4f);
        EXPECT_NEAR(startOffset[1], offset[1], 1e-4f);
    }
    // A quarter second apart the wandering speed change is elsewhere.
    EXPECT_NE(changes[10], changes[25]);
    // Fifteen steps of a sixtieth are the quarter second that one segment takes, so each compared
    // pair lies a whole segment apart.
    EXPECT_NE(changes[25], changes[40]);
}
