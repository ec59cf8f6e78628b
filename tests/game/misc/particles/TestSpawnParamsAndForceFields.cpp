/*
 * Checks how a particle chooses what to spawn over its life and how force fields act on a list of
 * live particles. The picking tests fill activeSpawnParams by hand and call PickSpawnParams, which
 * also edits that list and currentSpawnParam, so the picks within a test build on each other and
 * must keep their order. Most field tests parse a node into a field, attach it to an owner at the
 * origin, run Apply once and read the outcome off the particles. The last two tests look at the
 * field's own state instead: its scaled shape, its inherited values and its changing distance.
 */
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnParams.h"

#include "engine/engine/time/Timer.h"

#include "ParticleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using Misc::Partikel;
using Misc::PartikelForceField;
using Misc::PartikelSpawnParams;
using ParticleTests::Parse;

namespace
{
    // Sets the working values directly instead of drawing them from ranges, so a test knows the
    // exact window and counts. The default maximum of 0xFFFFFFFF is the largest 32-bit count,
    // which in practice means no limit.
    std::shared_ptr<PartikelSpawnParams> Params(const std::wstring& name, float startAt, float endAt,
                                                uint32_t maxCount = 0xFFFFFFFFu, bool cancelRest = false,
                                                uint32_t spawnCount = 1)
    {
        auto params = std::make_shared<PartikelSpawnParams>();
        params->SetName(name);
        params->startAt = startAt;
        params->endAt = endAt;
        params->maxCount = maxCount;
        params->cancelRest = cancelRest;
        params->spawnCount = spawnCount;
        return params;
    }

    // A live particle at a draw position, accepting every field kind.
    std::shared_ptr<Partikel> At(float x, float y, uint32_t accepted = 0xFFFFFFFFu)
    {
        auto particle = std::make_shared<Partikel>(nullptr);
        particle->drawPosition = cml::vector2f(x, y);
        particle->acceptedForceFields = accepted;
        return particle;
    }

    // A field of that node on an owner at the origin, reset as a start does.
    struct FieldScene
    {
        explicit FieldScene(const std::wstring& node)
        {
            // Create is given no second argument to work with, so the link back to the owner is
            // made by hand. That link is a plain pointer: the scene's shared pointer keeps the
            // owner alive, and the field must not be used after it.
            owner->forceField = PartikelForceField::Create(Parse(node), nullptr);
            owner->forceField->owner = owner.get();
            owner->forceField->Reset();
            // The owner goes into the list its own field is applied to, so the tests can also see
            // that a field leaves its owner alone.
            live.push_back(owner);
        }

        std::shared_ptr<Partikel> Add(float x, float y, uint32_t accepted = 0xFFFFFFFFu)
        {
            live.push_back(At(x, y, accepted));
            return live.back();
        }

        void Apply() { owner->forceField->Apply(live); }

        // This initializer runs before the constructor body, which relies on the owner already
        // being there.
        std::shared_ptr<Partikel> owner = At(0.0f, 0.0f);
        std::vector<std::shared_ptr<Partikel>> live;
    };
}

TEST(PartikelSpawnParams, ReadsEveryAttributeValueAsANameAndItsSettings)
{
    const PartikelSpawnParams params(Parse(L"<PARTIKELSPAWNPARAM NAME=\"P\" A=\"SPARK\" START_AT=\"0.5\" MAX_ANZ=\"5\" "
                                           L"SPAWN_COUNT=\"3\" CIRCLE=\"1\" SET_SPEED=\"0\" CANCEL_REST=\"1\" "
                                           L"CAN_SPAWN=\"0\" KILL_SPAWNER_ON_MAX_ANZ=\"1\">"
                                           L"<SPEED MIN=\"1\" MAX=\"2\"/><END_AT MIN=\"0.75\"/></PARTIKELSPAWNPARAM>"));
    EXPECT_EQ(L"P", params.GetName());
    // The attribute's key plays no part here: the name, the numbers and the switches all land in
    // the list in document order, and only "SPARK" under A is there purely as a name.
    EXPECT_EQ((std::vector<std::wstring>{L"P", L"SPARK", L"0.5", L"5", L"3", L"1", L"0", L"1", L"0", L"1"}),
              params.prefabNames);
    EXPECT_EQ(0.5f, params.startAt);
    // A plain attribute closes the range to a single value, which is why the Reset further down
    // still gives exactly 0.5.
    EXPECT_EQ(0.5f, params.startAtRange.max);
    EXPECT_EQ(5u, params.maxCount);
    EXPECT_FALSE(params.maxCountDrawn);
    EXPECT_EQ(3u, params.spawnCount);
    EXPECT_TRUE(params.circle && params.cancelRest && params.killSpawnerOnMaxCount);
    EXPECT_FALSE(params.setSpeed || params.canSpawn);

    PartikelSpawnParams drawn(params);
    // A count other than zero shows that Reset redraws the settings but does not forget what was
    // already spawned.
    drawn.spawnedCount = 2;
    drawn.Reset();
    EXPECT_EQ(0.5f, drawn.startAt);
    // END_AT gives only MIN, so the upper end stays at 1, the end of the particle's life.
    EXPECT_TRUE(drawn.endAt >= 0.75f && drawn.endAt <= 1.0f);
    EXPECT_TRUE(drawn.speed >= 1.0f && drawn.speed <= 2.0f);
    EXPECT_EQ(3u, drawn.spawnCount);
    EXPECT_EQ(5u, drawn.maxCount);
    EXPECT_EQ(2u, drawn.spawnedCount);

    // A MAX_ANZ child makes the maximum a draw of its own.
    const PartikelSpawnParams ranged(
        Parse(L"<PARTIKELSPAWNPARAM MAX_ANZ=\"9\"><MAX_ANZ MIN=\"3\" MAX=\"3\"/></PARTIKELSPAWNPARAM>"));
    EXPECT_TRUE(ranged.maxCountDrawn);
    PartikelSpawnParams clone(ranged);
    clone.Reset();
    // The child's range of 3 to 3 wins over the attribute's 9 once Reset has drawn.
    EXPECT_EQ(3u, clone.maxCount);
}

TEST(PartikelSpawnParams, DrawnCountsStayWithinThirtyTwoBits)
{
    // MIN alone keeps the default maximum of 2^32: every draw lies between 5 and 2^32.
    const PartikelSpawnParams params(
        Parse(L"<PARTIKELSPAWNPARAM><MAX_ANZ MIN=\"5\"/><SPAWN_COUNT MIN=\"-4\" MAX=\"1e30\"/></PARTIKELSPAWNPARAM>"));
    PartikelSpawnParams drawn(params);
    for (int i = 0; i < 200; ++i)
    {
        drawn.Reset();
        // The upper end, 2^32, is one more than 32 bits can hold. A draw there that wrapped to 0
        // would fall below 5 and fail, and many draws give the range a chance to show it.
        EXPECT_GE(drawn.maxCount, 5u);
    }

    struct Case
    {
        float drawn;
        uint32_t count;
    };
    // Fractions are cut off, not rounded: 7.9 gives 7. 4294967040 is 2^32 - 256, the largest float
    // below 2^32, so it must pass unchanged while the next float is clamped. Converting a
    // negative, too large or NaN float straight to an unsigned integer is undefined in C++, so
    // those need an answer before the cast.
    const Case cases[] = {{-3.0f, 0u},
                          {0.0f, 0u},
                          {7.9f, 7u},
                          {4294967040.0f, 4294967040u},
                          {4294967296.0f, 0xFFFFFFFFu},
                          {1e30f, 0xFFFFFFFFu},
                          {std::numeric_limits<float>::quiet_NaN(), 0u}};
    for (const Case& c : cases)
        EXPECT_EQ(c.count, PartikelSpawnParams::ClampCount(c.drawn)) << c.drawn;
}

TEST(PartikelSpawnParams, PickedByLifeFractionWindowsAndCounts)
{
    Partikel particle(nullptr);

    // Nothing before the window opens; then the entry, which stays current.
    auto late = Params(L"LATE", 0.5f, 1.0f);
    particle.activeSpawnParams = {late};
    // At 0.2 the window from 0.5 to 1 is still closed, and the entry must stay in the list for
    // later.
    EXPECT_EQ(nullptr, particle.PickSpawnParams(0.2f));
    EXPECT_EQ(late, particle.PickSpawnParams(0.6f));
    EXPECT_EQ(0, particle.currentSpawnParam);
    EXPECT_EQ(late, particle.PickSpawnParams(0.7f));
    // Reaching its end retires it, for this emission still.
    EXPECT_EQ(late, particle.PickSpawnParams(1.0f));
    // -1 stands for no current entry. The index has to be cleared along with the removal, or it
    // would point past the end of the now empty list.
    EXPECT_EQ(-1, particle.currentSpawnParam);
    EXPECT_TRUE(particle.activeSpawnParams.empty());
    EXPECT_EQ(nullptr, particle.PickSpawnParams(1.0f));

    // A maximum of 1 is reached by the first pick: used once, then gone.
    auto once = Params(L"ONCE", 0.0f, 1.0f, 1);
    // With a spawn count of 1, the first emission already makes 0 + 1 = 1, the maximum.
    particle.activeSpawnParams = {once};
    EXPECT_EQ(once, particle.PickSpawnParams(0.0f));
    EXPECT_TRUE(particle.activeSpawnParams.empty());

    // The current entry retires once its spawned count and one more emission reach the maximum.
    auto counted = Params(L"COUNTED", 0.0f, 1.0f, 10, false, 4);
    particle.activeSpawnParams = {counted};
    particle.PickSpawnParams(0.0f);
    // The maximum is 10 and each emission spawns 4. At 5 spawned, 5 + 4 = 9 leaves the entry in
    // place; at 6, 6 + 4 = 10 retires it, though that pick still returns it.
    counted->spawnedCount = 5;
    EXPECT_EQ(counted, particle.PickSpawnParams(0.1f));
    EXPECT_EQ(1u, particle.activeSpawnParams.size());
    counted->spawnedCount = 6;
    EXPECT_EQ(counted, particle.PickSpawnParams(0.1f));
    EXPECT_TRUE(particle.activeSpawnParams.empty());

    // Spent parameters are passed over.
    auto spent = Params(L"SPENT", 0.0f, 1.0f, 3);
    spent->spawnedCount = 3;
    particle.activeSpawnParams = {spent};
    EXPECT_EQ(nullptr, particle.PickSpawnParams(0.5f));

    // Counts near the top of 32 bits do not wrap around.
    auto huge = Params(L"HUGE", 0.0f, 1.0f, 0xFFFFFFFFu, false, 0xFFFFFFF0u);
    // 0x20 + 0xFFFFFFF0 is 2^32 + 16. In 32 bits that would wrap to 16, far below the maximum, and
    // the entry would never retire.
    huge->spawnedCount = 0x20;
    particle.activeSpawnParams = {huge};
    // Makes the entry current by hand, so the pick goes through the check for a current entry and
    // not through a new choice.
    particle.currentSpawnParam = 0;
    EXPECT_EQ(huge, particle.PickSpawnParams(0.5f));
    EXPECT_TRUE(particle.activeSpawnParams.empty());
}

TEST(PartikelSpawnParams, OverlappingWindowsAreTakenInRandomOrderAndCancelRestEndsTheOthers)
{
    // The fixed seed makes the sequence of std::rand repeat from run to run. With an even choice
    // between two entries, forty runs would miss one of them with a chance of only 2^-39.
    std::srand(7);
    std::set<std::wstring> first;
    for (int run = 0; run < 40; ++run)
    {
        // Each run needs a new particle, because a picked entry stays current and would simply be
        // returned again.
        Partikel particle(nullptr);
        particle.activeSpawnParams = {Params(L"A", 0.0f, 1.0f), Params(L"B", 0.0f, 1.0f)};
        first.insert(particle.PickSpawnParams(0.5f)->GetName());
    }
    EXPECT_EQ((std::set<std::wstring>{L"A", L"B"}), first);

    Partikel particle(nullptr);
    // Both entries cancel the rest, so the outcome is the same whichever comes first.
    particle.activeSpawnParams = {Params(L"A", 0.0f, 1.0f, 0xFFFFFFFFu, true),
                                  Params(L"B", 0.0f, 1.0f, 0xFFFFFFFFu, true)};
    const std::shared_ptr<PartikelSpawnParams> picked = particle.PickSpawnParams(0.5f);
    ASSERT_EQ(1u, particle.activeSpawnParams.size());
    EXPECT_EQ(picked, particle.activeSpawnParams[0]);
    // If the second entry was picked, removing the first moves it from index 1 to 0, and the index
    // has to follow.
    EXPECT_EQ(0, particle.currentSpawnParam);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(picked, particle.PickSpawnParams(0.5f));
}

TEST(PartikelForceField, TheFactoryMakesCirclesUnlessAskedForAPolygon)
{
    const auto kind = [](const std::wstring& type) {
        const std::shared_ptr<PartikelForceField> field =
            PartikelForceField::Create(Parse(L"<FORCEFIELD TYPE=\"" + type + L"\"/>"), nullptr);
        // The cast gives null for anything that is not a polygon, so 'C' covers every other
        // outcome. The match is case-sensitive: "poly" ends up there too.
        return dynamic_cast<Misc::PartikelForceFieldPolygon*>(field.get()) ? 'P' : 'C';
    };
    EXPECT_EQ('P', kind(L"POLY"));
    EXPECT_EQ('C', kind(L"CIRCLE"));
    EXPECT_EQ('C', kind(L"poly"));
    EXPECT_EQ('C', kind(L"SQUARE"));
}

TEST(PartikelForceField, TheSetToMaskChoosesTheParticlesItTouches)
{
    // The mask and the particle's accepted bits must share a bit: 2 & 2 does, while 5 is binary
    // 101 and has no bit in common with 2. The owner accepts every bit and sits at distance 0, yet
    // survives.
    FieldScene scene(L"<FORCEFIELD SETTO=\"2\" KILLER=\"1\"><DISTANCE MIN=\"10\" MAX=\"10\"/></FORCEFIELD>");
    const auto accepting = scene.Add(1.0f, 0.0f, 2);
    const auto others = scene.Add(1.0f, 0.0f, 5);
    const auto none = scene.Add(1.0f, 0.0f, 0);
    scene.Apply();
    EXPECT_TRUE(accepting->dead);
    EXPECT_FALSE(others->dead);
    EXPECT_FALSE(none->dead);
    EXPECT_FALSE(scene.owner->dead);
}

TEST(PartikelForceField, AKillerCircleKillsStrictlyInsideItsReach)
{
    FieldScene scene(L"<FORCEFIELD KILLER=\"1\"><DISTANCE MIN=\"10\" MAX=\"10\"/></FORCEFIELD>");
    // The distance is sqrt(36 + 63.84), about 9.99. The next particle forms a 6-8-10 triangle, so
    // it lies exactly on the reach and is spared.
    const auto inside = scene.Add(6.0f, 7.99f);
    const auto edge = scene.Add(6.0f, 8.0f);
    scene.Apply();
    EXPECT_TRUE(inside->dead);
    EXPECT_FALSE(edge->dead);

    // A field whose owner died does nothing, though the owner is still in the list.
    FieldScene dying(L"<FORCEFIELD KILLER=\"1\"><DISTANCE MIN=\"10\" MAX=\"10\"/></FORCEFIELD>");
    const auto near = dying.Add(1.0f, 1.0f);
    // An age that has reached the lifetime counts as death here; the dead flag itself is not set.
    dying.owner->lifetime = 1.0f;
    dying.owner->age = 1.0f;
    dying.Apply();
    EXPECT_FALSE(near->dead);
}

TEST(PartikelForceField, PushesFallFromTheCentreToTheReach)
{
    FieldScene scene(L"<FORCEFIELD><DISTANCE MIN=\"10\" MAX=\"10\"/><FORCE MIN=\"4\" MAX=\"4\"/></FORCEFIELD>");
    const auto near = scene.Add(0.0f, 2.5f);
    const auto far = scene.Add(-7.5f, 0.0f);
    const auto outside = scene.Add(0.0f, 11.0f);
    scene.Apply();
    EXPECT_NEAR(0.0f, near->externalForce[0], 1e-6f);
    // The push falls linearly with distance: 4 * (1 - 2.5 / 10) = 3, pointing away from the
    // centre. At 7.5 it is 4 * 0.25 = 1, along negative x.
    EXPECT_NEAR(3.0f, near->externalForce[1], 1e-6f);
    EXPECT_NEAR(-1.0f, far->externalForce[0], 1e-6f);
    EXPECT_EQ(cml::vector2f(), outside->externalForce);
    EXPECT_EQ(cml::vector2f(), scene.owner->externalForce);
}

TEST(PartikelForceField, PhysicsBouncesApproachingParticlesOnly)
{
    const wchar_t* const node = L"<FORCEFIELD USE_PHYSIC=\"1\"><DISTANCE MIN=\"2\" MAX=\"2\"/></FORCEFIELD>";

    // Equal masses, restitution 0.1: the impulse is 1.1 * the approach speed / 2.
    FieldScene approaching(node);
    const auto target = approaching.Add(1.0f, 0.0f);
    target->speed = cml::vector2f(-2.0f, 0.0f);
    approaching.Apply();
    // The approach speed is 2, so the impulse is 1.1: -2 + 1.1 = -0.9 for the target and 0 - 1.1 =
    // -1.1 for the owner. The total stays -2, and they part at 0.2, a tenth of the approach speed.
    EXPECT_NEAR(-0.9f, target->speed[0], 1e-5f);
    EXPECT_NEAR(-1.1f, approaching.owner->speed[0], 1e-5f);

    FieldScene leaving(node);
    const auto away = leaving.Add(1.0f, 0.0f);
    // Being within reach is not enough: this particle already moves away, and an impulse would
    // disturb a pair that is separating by itself.
    away->speed = cml::vector2f(2.0f, 0.0f);
    leaving.Apply();
    EXPECT_EQ(cml::vector2f(2.0f, 0.0f), away->speed);

    FieldScene weightless(node);
    // With both masses at zero there is no finite impulse to divide between them, so the speed
    // must come through unchanged instead of turning into infinity or NaN.
    weightless.owner->mass = 0.0f;
    const auto light = weightless.Add(1.0f, 0.0f);
    light->mass = 0.0f;
    light->speed = cml::vector2f(-2.0f, 0.0f);
    weightless.Apply();
    EXPECT_EQ(cml::vector2f(-2.0f, 0.0f), light->speed);
}

TEST(PartikelForceField, AFilledPolygonHoldsWhatIsInsideAtDistanceZero)
{
    const std::wstring polygon = L"<POLYGON><CONTOUR>\"|-1 -1|\" \"|1 -1|\" \"|1 1|\" \"|-1 1|\"</CONTOUR></POLYGON>";
    const auto scene = [&](const std::wstring& switches) {
        auto made = std::make_unique<FieldScene>(L"<FORCEFIELD TYPE=\"POLY\" FILLED=\"1\" " + switches +
                                                 L"><DISTANCE MIN=\"1\" MAX=\"1\"/><FORCE MIN=\"5\" MAX=\"5\"/>" +
                                                 polygon + L"</FORCEFIELD>");
        // The square is 2 by 2, so this size gives a scale of 1 and the edges stay at -1 and 1.
        made->owner->size = cml::vector2f(2.0f, 2.0f);
        return made;
    };

    // Never pushed inside; pushed outside, away from the nearest edge.
    auto pushing = scene(L"");
    const auto inside = pushing->Add(0.2f, 0.3f);
    const auto outside = pushing->Add(1.5f, 0.0f);
    pushing->Apply();
    // Distance zero would mean full force by the falloff, but there is no direction away from an
    // edge to push along.
    EXPECT_EQ(cml::vector2f(), inside->externalForce);
    // The nearest edge is at x = 1, half a unit away with a reach of 1: 5 * (1 - 0.5) = 2.5.
    EXPECT_NEAR(2.5f, outside->externalForce[0], 1e-5f);
    EXPECT_NEAR(0.0f, outside->externalForce[1], 1e-5f);

    auto killing = scene(L"KILLER=\"1\"");
    const auto caught = killing->Add(0.2f, 0.3f);
    killing->Apply();
    EXPECT_TRUE(caught->dead);

    auto bouncing = scene(L"USE_PHYSIC=\"1\"");
    const auto bounced = bouncing->Add(0.5f, 0.0f);
    bounced->speed = cml::vector2f(-1.0f, 0.0f);
    bouncing->Apply();
    // Only the direction of the change is checked: the bounce must take away some of the speed
    // towards the centre.
    EXPECT_GT(bounced->speed[0], -1.0f);
}

TEST(PartikelForceField, APolygonFollowsItsOwnersSizeAndTurnAndAFlatOneStaysFinite)
{
    FieldScene scene(
        L"<FORCEFIELD TYPE=\"POLY\"><POLYGON><CONTOUR>\"|0 0|\" \"|2 0|\" \"|2 1|\"</CONTOUR></POLYGON></FORCEFIELD>");
    // The contour is 2 wide and 1 high, so a size of 4 by 3 gives the factors 4 / 2 = 2 and 3 / 1
    // = 3.
    scene.owner->size = cml::vector2f(4.0f, 3.0f);
    scene.owner->drawRotation = 90.0f;
    auto& field = dynamic_cast<Misc::PartikelForceFieldPolygon&>(*scene.owner->forceField);
    field.UpdateShape();
    ASSERT_EQ(3u, field.workingPolygon.contour.size());
    // (2, 1) scaled by (2, 3) to (4, 3), turned by 90 degrees to (-3, 4).
    EXPECT_NEAR(-3.0f, field.workingPolygon.contour[2][0], 1e-5f);
    EXPECT_NEAR(4.0f, field.workingPolygon.contour[2][1], 1e-5f);

    // A polygon without height is scaled along x only.
    FieldScene flat(
        L"<FORCEFIELD TYPE=\"POLY\"><POLYGON><CONTOUR>\"|0 0|\" \"|2 0|\" \"|1 0|\"</CONTOUR></POLYGON></FORCEFIELD>");
    // The height is 0, so a factor of 3 / 0 would be infinite, and multiplying it by a y of 0
    // would give NaN.
    flat.owner->size = cml::vector2f(4.0f, 3.0f);
    auto& line = dynamic_cast<Misc::PartikelForceFieldPolygon&>(*flat.owner->forceField);
    line.UpdateShape();
    for (const cml::vector2f& point : line.workingPolygon.contour)
        EXPECT_TRUE(std::isfinite(point[0]) && std::isfinite(point[1]));
    EXPECT_FLOAT_EQ(4.0f, line.workingPolygon.contour[1][0]);
    EXPECT_FLOAT_EQ(0.0f, line.workingPolygon.contour[1][1]);
}

TEST(PartikelForceField, PrefabsAndChangingCurves)
{
    Misc::PartikelManager manager;
    // SHAPED is a polygon that names the circle RING as its prefab, so inheritance has to work
    // across the two kinds. RING stands before it in the list.
    manager.Load(Parse(
        L"<ROOT><PREFABS><FORCEFIELD_PREFABS>"
        L"<FORCEFIELD NAME=\"RING\" SETTO=\"4\" KILLER=\"1\" USE_PARTIKEL_SIZE=\"1\"><FORCE MIN=\"3\" MAX=\"3\"/></FORCEFIELD>"
        L"<FORCEFIELD NAME=\"WOBBLE\"><DISTANCE MIN=\"1\" MAX=\"5\" MIN_TIME_FAKTOR=\"1\" MAX_TIME_FAKTOR=\"1\"/></FORCEFIELD>"
        L"<FORCEFIELD NAME=\"SHAPED\" TYPE=\"POLY\" PREFAB=\"RING\" KILLER=\"0\"/>"
        L"</FORCEFIELD_PREFABS></PREFABS></ROOT>"));
    ASSERT_EQ(3u, manager.GetForceFieldPrefabs().size());
    const auto shaped = std::dynamic_pointer_cast<Misc::PartikelForceFieldPolygon>(manager.GetForceField(L"SHAPED"));
    ASSERT_NE(nullptr, shaped);
    // The base values and the circle values of a circle prefab; its own keys over them.
    EXPECT_EQ(4u, shaped->setTo);
    EXPECT_FALSE(shaped->killer);
    EXPECT_TRUE(shaped->useParticleSize);
    EXPECT_EQ(3.0f, shaped->forceCurve.source.max);

    // A distance that changes follows its curve as the owner's steps advance it.
    const auto wobble = std::dynamic_pointer_cast<Misc::PartikelForceFieldCircle>(manager.GetForceField(L"WOBBLE"));
    ASSERT_NE(nullptr, wobble);
    wobble->Reset();
    // A quarter step at time factor 1 reads each curve segment at several points before moving to
    // the next key.
    Engine::TimeMeasure step(0.25, 0.0);
    std::set<float> distances;
    for (int i = 0; i < 12; ++i)
    {
        wobble->Update(step);
        distances.insert(wobble->currentDistance);
        // The comparison is exact: Update must take over the curve's value as it is. A distance
        // that stood still would leave a single entry in the set.
        EXPECT_EQ(wobble->distanceCurve.GetValue(), wobble->currentDistance);
    }
    EXPECT_GT(distances.size(), 6u);
}
