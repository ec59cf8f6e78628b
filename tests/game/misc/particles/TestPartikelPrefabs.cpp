/*
 * Checks how a Partikel gets its settings: the constructor's defaults, loading from a node,
 * extending an earlier prefab, copying, and the warnings for names that lead nowhere. Describe
 * turns the settings of a particle into one text, so that loading, extending and cloning can be
 * compared as a whole, and kEveryKey is the node that fills them in. Tests that load names of
 * spawn parameters need a manager that knows them, since an unknown name adds a warning. What a
 * copy shares and what it must own is checked by comparing pointers, which Describe does not write
 * out.
 */
#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnParams.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/window/GUIWindow.h"

#include "ParticleFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Misc::Partikel;
using Misc::PartikelManager;
using ParticleTests::Parse;

namespace
{
    // Every setting of a particle as text, so that two particles compare at once.
    std::wstring Describe(const Partikel& p)
    {
        // A setting that is not written here escapes each comparison made with this text, so a new
        // one has to be added. The stream writes floats with six significant digits; smaller
        // differences do not show.
        std::wostringstream out;
        const auto vec = [&out](const auto& v) {
            for (int i = 0; i < v.size(); ++i)
                out << v[i] << L',';
            out << L' ';
        };
        const auto range = [&out](const Misc::RandomRange& r) { out << r.min << L".." << r.max << L' '; };
        const auto vector = [&](const Misc::RandomVector& v) {
            vec(v.first);
            vec(v.second);
            vec(v.offset);
            vec(v.rotationDelta);
            vec(v.lengthDelta);
            out << v.separate << v.boxMode << v.useRotationDelta << v.useLengthDelta << v.pulsateRotation
                << v.pulsateLength << L' ';
        };
        const auto colour = [&](const Misc::RandomColor& c) {
            vec(c.min);
            vec(c.max);
            out << c.separate << L' ';
        };
        // The caller passes the writer that fits the kind of source, so one lambda serves changes
        // of vectors, colours and plain ranges.
        const auto change = [&](const auto& c, const auto& source) {
            source(c.source);
            out << c.minTimeFactor << L' ' << c.maxTimeFactor << L' ' << c.changeTimeFactor << c.linear << L' ';
        };
        for (const std::wstring& name : p.animationNames)
            out << name << L'/';
        out << p.isCharacter << int(p.character) << p.fontName << L'/' << p.fontStyleName << L'/'
            << int(p.relativeCoords);
        for (const std::wstring& name : p.windowNames)
            out << name << L'/';
        out << p.spawnRate << L' ';
        for (const Misc::RandomVector* v : {&p.forceSource, &p.accelerationSource, &p.speedSource, &p.sizeSource,
                                            &p.positionSource, &p.rotationCenterSource})
            vector(*v);
        // The braces need pointers of one type, which the five vector changes have. Colour and
        // rotation have sources of other kinds and are written one by one below.
        for (const auto* c : {&p.forceChange, &p.accelerationChange, &p.speedChange, &p.sizeChange, &p.positionChange})
            change(*c, vector);
        change(p.colorChange, colour);
        change(p.rotationChange, range);
        change(p.rotationSpeedChange, range);
        for (const Misc::RandomRange* r :
             {&p.rotationSource, &p.rotationSpeedSource, &p.maxSpeedSource, &p.lifetimeSource, &p.ppsSource,
              &p.childrenSource, &p.massSource, &p.restitutionSource, &p.dampingSource, &p.splineForceSource})
            range(*r);
        colour(p.colorSource);
        // A particle without a field gives the same 0 as one whose field has setTo 0; tests that
        // care about the field check the pointer as well.
        out << (p.forceField ? p.forceField->setTo : 0u) << L' ';
        // 99 stands for a missing sound object, which keeps it apart from one that is there but
        // has no names and gives 0. The spline to follow uses the same mark.
        for (const auto& sound : p.sounds)
            out << (sound ? sound->soundNames.size() : 99u) << L' ';
        out << p.syncAnimation << p.moveDirectionAsRotation << p.syncStartSpeedWithPosition << p.canSpawn << L' '
            << p.layer << L' ' << p.acceptedForceFields << L' ';
        for (const uint32_t mask : p.sameRandomMasks)
            out << mask << L'/';
        vec(p.drawParams.userParams);
        // Of the curves only the number of control points goes into the text, so two curves of
        // equal size but other values look alike here.
        out << p.scaleAtLifeTime.controlPoints.size() << p.colorAtLifeTime.controlPoints.size() << L' '
            << (p.splineToFollow ? p.splineToFollow->controlPoints.size() : 99u) << L' ';
        for (const std::wstring& name : p.spawnParamNames)
            out << name << L'/';
        return out.str();
    }

    // A node that gives every key of a particle prefab a value other than its default.
    const wchar_t* const kEveryKey =
        L"<PARTIKEL NAME=\"FULL\" ANIMATION=\"A1\" USE_RELATIV_COORDS=\"T_TRUE\" WINDOW=\"W1\" SPAWN_RATE=\"0.5\" "
        L"SYNC_ANIMATION=\"1\" EBENE=\"3\" MOVE_DIR_AS_ROT=\"1\" SYNC_INIT_SPEED_WITH_POS=\"1\" ACCEPT_FORCEFIELD=\"6\" "
        L"CAN_SPAWN=\"0\" USE_SAME_RANDOM_VALUE=\"1\">"
        L"<ANIMATION X=\"A2\" Y=\"A3\"/>"
        L"<CHAR IS_CHAR=\"1\" CHAR=\"  \x2605x\" FONT=\"BIG\" FONTSTYLE=\"OUTLINE\"/>"
        L"<WINDOWS A=\"W2\" B=\"W1\"/>"
        L"<FORCE LENGTH=\"1\"/><ACCELERATION LENGTH=\"2\"/><SPEED LENGTH=\"3\" ROTATION=\"0 360\"/>"
        L"<SIZE MIN=\"4 5\" MAX=\"6 7\"/><POSITION OFFSET=\"8 9\"/>"
        L"<FORCE_CHANGE LENGTH=\"1\" MAX_TIME_FAKTOR=\"1\"/><ACCELERATION_CHANGE LENGTH=\"2\" LINEAR=\"1\"/>"
        L"<SPEED_CHANGE LENGTH=\"3\" MIN_TIME_FAKTOR=\"0.5\"/><SIZE_CHANGE MIN=\"1\"/><POSITION_CHANGE PULSATE_LENGTH=\"1\"/>"
        L"<COLOR_CHANGE MIN=\"0.5\" SEPERATE=\"0\"/><ROTATION_CENTER_REL MIN=\"0 1\" MAX=\"0 1\"/>"
        L"<ROTATION_DEG MIN=\"-10\" MAX=\"10\"/><ROTATION_SPEED MIN=\"30\" MAX=\"60\"/>"
        L"<ROTATION_DEG_CHANGE MAX=\"5\" CHANGE_TIME_FAKTOR=\"1\"/><ROTATION_SPEED_CHANGE MIN=\"-1\"/>"
        L"<MAX_SPEED MIN=\"9\"/><LIFETIME MIN=\"1\" MAX=\"2\"/><PPS MIN=\"10\" MAX=\"20\"/><MAX_PARTIKELS MIN=\"5\" MAX=\"5\"/>"
        L"<COLOR MIN=\"1 0 0 1\" MAX=\"1 1 0 1\"/><MASS MIN=\"2\"/><RESTITUTION MAX=\"0.9\"/><DAMPING MIN=\"0.2\"/>"
        L"<SPLINE_SET_FORCE MIN=\"3\" MAX=\"3\"/>"
        L"<FORCEFIELD SETTO=\"3\"/>"
        L"<SOUNDS><ON_INIT A=\"a\"/><ON_SPAWN A=\"b\" B=\"c\"/><ON_KILL/></SOUNDS>"
        L"<SAME_RANDOM_VALUE PROPERTYS=\"SIZE LIFETIME\"/>"
        L"<DRAW_OPTION USERPARAMS=\"1 2 3 4\"/>"
        L"<SCALE_AT_LIFE_TIME><CONTROLPOINT DATA=\"1 1\"/><CONTROLPOINT DATA=\"2 2\" POSITION=\"0.5\"/>"
        L"<CONTROLPOINT DATA=\"0 0\" POSITION=\"1\"/></SCALE_AT_LIFE_TIME>"
        L"<COLOR_AT_LIFE_TIME><CONTROLPOINT DATA=\"1 1 1 0\"/></COLOR_AT_LIFE_TIME>"
        L"<SPLINE_TO_FOLLOW><CONTROLPOINT DATA=\"0 0\"/><CONTROLPOINT DATA=\"1 0\" POSITION=\"1\"/></SPLINE_TO_FOLLOW>"
        L"<PARTIKEL_SPAWNS A=\"TRAIL\" B=\"TRAIL\"/>"
        L"</PARTIKEL>";

    // A manager that knows the spawn parameters "TRAIL".
    void LoadTrail(PartikelManager& manager)
    {
        // Without this the name TRAIL in kEveryKey would be unknown and add a warning, and the
        // test that expects none would fail.
        manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"TRAIL\"/>"
                           L"</PARTIKELSPAWNPARAMS_PREFABS></PREFABS></R>"));
    }
}

TEST(PartikelPrefab, ConstructorValues)
{
    // A particle can be made without a manager. Several settings exist twice, as the current value
    // and as the source it is drawn from, and the defaults of both must agree: lifetime and its
    // source are -1, the rotation centre and its source 0.5, restitution and its source 0.1.
    const Partikel p(nullptr);
    EXPECT_EQ(cml::vector2f(0.5f, 0.5f), p.rotationCenter);
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f), p.color);
    EXPECT_EQ(1.0f, p.mass);
    EXPECT_EQ(0.1f, p.restitution);
    EXPECT_EQ(-1.0f, p.lifetime);
    EXPECT_EQ(-1.0f, p.splineForce);
    EXPECT_EQ(-1.0f, p.childrenLeft);
    // All 32 bits are set, so by default no force field is masked out.
    EXPECT_EQ(0xFFFFFFFFu, p.acceptedForceFields);
    EXPECT_TRUE(p.sizeSource.boxMode && p.sizeSource.separate);
    EXPECT_EQ(cml::vector2f(1.0f, 1.0f), p.sizeSource.first);
    EXPECT_EQ(cml::vector2f(0.5f, 0.5f), p.rotationCenterSource.second);
    EXPECT_EQ(-1.0f, p.lifetimeSource.max);
    EXPECT_EQ(0.1f, p.restitutionSource.min);
    EXPECT_EQ(1.0f, p.rotationChange.maxTimeFactor);
    EXPECT_TRUE(p.colorChange.source.separate);
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f), p.colorChange.source.min);
    // The life curves hold 1 from start to end.
    EXPECT_EQ(cml::vector2f(1.0f, 1.0f), p.scaleAtLifeTime.GetValue(0.7f).data);
    // The times 0.7 and 0.2 are arbitrary points within the life; a curve that is 1 throughout
    // leaves size and colour as they were drawn.
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f), p.colorAtLifeTime.GetValue(0.2f).data);
    EXPECT_EQ(Engine::TriState::T_NONE, p.relativeCoords);
    EXPECT_TRUE(p.canSpawn);
}

TEST(PartikelPrefab, ReadsEveryKeyAndAnEmptyNodeChangesNothing)
{
    PartikelManager manager;
    LoadTrail(manager);
    // Made before Load, whose warnings it has to count. A key that Load did not understand or a
    // name it could not find would show here.
    ParticleTests::Warnings warnings;
    Partikel p(&manager);
    // Taken before Load, as the state to compare the filled particle with.
    const std::wstring defaults = Describe(p);
    p.Load(Parse(kEveryKey));
    EXPECT_EQ(0u, warnings.Count());

    EXPECT_EQ(L"FULL", p.GetName());
    // The attribute's name first, then the child's in attribute order.
    EXPECT_EQ((std::vector<std::wstring>{L"A1", L"A2", L"A3"}), p.animationNames);
    EXPECT_TRUE(p.isCharacter);
    // The attribute holds two blanks, a star and an x: leading blanks are skipped and the first
    // character after them is taken.
    EXPECT_EQ(L'\x2605', p.character);
    EXPECT_EQ(L"BIG", p.fontName);
    EXPECT_EQ(L"OUTLINE", p.fontStyleName);
    EXPECT_EQ(Engine::TriState::T_TRUE, p.relativeCoords);
    // A set: the repeated name is one entry.
    EXPECT_EQ((std::set<std::wstring>{L"W1", L"W2"}), p.windowNames);
    EXPECT_EQ(0.5f, p.spawnRate);
    EXPECT_EQ(cml::vector2f(1.0f, 1.0f), p.forceSource.first);
    // SPEED is given by LENGTH and ROTATION, which is not box mode. SIZE_CHANGE is given by MIN, a
    // corner of the box, and has it switched on.
    EXPECT_FALSE(p.speedSource.boxMode);
    EXPECT_EQ(cml::vector2f(6.0f, 7.0f), p.sizeSource.second);
    EXPECT_EQ(cml::vector2f(8.0f, 9.0f), p.positionSource.offset);
    EXPECT_EQ(1.0f, p.forceChange.maxTimeFactor);
    EXPECT_TRUE(p.accelerationChange.linear);
    EXPECT_EQ(0.5f, p.speedChange.minTimeFactor);
    EXPECT_TRUE(p.sizeChange.source.boxMode);
    EXPECT_TRUE(p.positionChange.source.pulsateLength);
    EXPECT_FALSE(p.colorChange.source.separate);
    EXPECT_EQ(cml::vector2f(0.0f, 1.0f), p.rotationCenterSource.first);
    EXPECT_EQ(-10.0f, p.rotationSource.min);
    EXPECT_EQ(60.0f, p.rotationSpeedSource.max);
    EXPECT_TRUE(p.rotationChange.changeTimeFactor);
    EXPECT_EQ(-1.0f, p.rotationSpeedChange.source.min);
    EXPECT_EQ(9.0f, p.maxSpeedSource.min);
    EXPECT_EQ(2.0f, p.lifetimeSource.max);
    EXPECT_EQ(20.0f, p.ppsSource.max);
    EXPECT_EQ(5.0f, p.childrenSource.min);
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 0.0f, 1.0f), p.colorSource.max);
    EXPECT_EQ(2.0f, p.massSource.min);
    EXPECT_EQ(0.9f, p.restitutionSource.max);
    EXPECT_EQ(0.2f, p.dampingSource.min);
    EXPECT_EQ(3.0f, p.splineForceSource.max);
    ASSERT_NE(nullptr, p.forceField);
    EXPECT_EQ(3u, p.forceField->setTo);
    // The owner must be the particle that was loaded, as the field acts around it.
    EXPECT_EQ(&p, p.forceField->owner);
    // The slots follow the events: 0 is ON_INIT, 1 ON_SPAWN and 2 ON_KILL. The empty ON_KILL node
    // still makes a sound object, just one without names.
    ASSERT_TRUE(p.sounds[0] && p.sounds[1] && p.sounds[2]);
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"c"}), p.sounds[1]->soundNames);
    EXPECT_TRUE(p.sounds[2]->soundNames.empty());
    EXPECT_TRUE(p.syncAnimation && p.moveDirectionAsRotation && p.syncStartSpeedWithPosition);
    EXPECT_FALSE(p.canSpawn);
    EXPECT_EQ(3.0f, p.layer);
    EXPECT_EQ(6u, p.acceptedForceFields);
    // USE_SAME_RANDOM_VALUE puts in a mask with all channels, and the SAME_RANDOM_VALUE node adds
    // its own after it, with the named channels joined by OR.
    EXPECT_EQ(
        (std::vector<uint32_t>{0xFFFFFFFFu, uint32_t(Misc::PartikelChannel::SIZE | Misc::PartikelChannel::LIFETIME)}),
        p.sameRandomMasks);
    EXPECT_EQ(cml::vector4f(1.0f, 2.0f, 3.0f, 4.0f), p.drawParams.userParams);
    // The middle control point lies exactly at 0.5, so its value comes back without any blending.
    EXPECT_EQ(cml::vector2f(2.0f, 2.0f), p.scaleAtLifeTime.GetValue(0.5f).data);
    EXPECT_EQ(1u, p.colorAtLifeTime.controlPoints.size());
    ASSERT_NE(nullptr, p.splineToFollow);
    // The length is ready after Load; nothing here has to call Recompute as is done for splines
    // built by hand.
    EXPECT_EQ(1.0f, p.splineToFollow->length);
    // Unlike the window names this is a list, and the repeated name stays in it twice.
    EXPECT_EQ((std::vector<std::wstring>{L"TRAIL", L"TRAIL"}), p.spawnParamNames);

    // Every setting differs from its default, and an empty node changes none of them.
    const std::wstring full = Describe(p);
    EXPECT_NE(defaults, full);
    // Loading into a particle that is already filled must leave alone what the node does not
    // mention. Falling back to defaults, or emptying the lists of names, would change the text.
    p.Load(Parse(L"<PARTIKEL/>"));
    EXPECT_EQ(full, Describe(p));
}

TEST(PartikelPrefab, ExtendsAnEarlierPrefab)
{
    PartikelManager manager;
    // FULL has to stand before LONG, as a prefab can extend only what is already registered when
    // it is read.
    manager.Load(Parse(std::wstring(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"TRAIL\"/>"
                                    L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS>") +
                       kEveryKey +
                       L"<PARTIKEL NAME=\"LONG\" PREFAB=\"FULL\"><LIFETIME MIN=\"7\" MAX=\"8\"/></PARTIKEL>"
                       L"</PARTIKEL_PREFABS></PREFABS></R>"));
    const std::shared_ptr<Partikel> full = manager.Get(L"FULL");
    const std::shared_ptr<Partikel> extended = manager.Get(L"LONG");
    ASSERT_TRUE(full && extended);
    EXPECT_EQ(8.0f, extended->lifetimeSource.max);
    // The lifetime is the one setting that LONG overrides. Once it is made equal, the two texts
    // must match in full, which covers the inherited settings in one comparison.
    extended->lifetimeSource = full->lifetimeSource;
    EXPECT_EQ(Describe(*full), Describe(*extended));
    // The field is a clone of its own, around the new prefab; sounds are shared.
    ASSERT_NE(nullptr, extended->forceField);
    EXPECT_NE(full->forceField, extended->forceField);
    // If the cloned field still pointed to FULL, it would act around the prefab instead of the
    // particle that carries it.
    EXPECT_EQ(extended.get(), extended->forceField->owner);
    EXPECT_EQ(full->sounds[1], extended->sounds[1]);
}

TEST(PartikelPrefab, SameRandomMasksAreClearedBeforeNewOnesAreAdded)
{
    Partikel p(nullptr);
    // These two masks stand for ones already there, for example from an extended prefab. Both must
    // be gone after the load.
    p.sameRandomMasks = {1u, 2u};
    p.Load(Parse(
        L"<PARTIKEL CLEAR_SAME_RANDOM_VALUE=\"1\" USE_SAME_RANDOM_VALUE=\"1\">"
        L"<SAME_RANDOM_VALUE PROPERTYS=\"FORCE SPEED !FORCE\"/><SAME_RANDOM_VALUE PROPERTYS=\"MASS\"/></PARTIKEL>"));
    // The full mask comes first, then one entry for each node in order. In "FORCE SPEED !FORCE"
    // the exclamation mark takes FORCE out again, which leaves SPEED alone.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFFu, uint32_t(Misc::PartikelChannel::SPEED),
                                     uint32_t(Misc::PartikelChannel::MASS)}),
              p.sameRandomMasks);
}

TEST(PartikelPrefab, CopiesCloneTheAnimationAndTheFieldAndShareTheRest)
{
    PartikelManager manager;
    Partikel source(&manager);
    source.SetName(L"SOURCE");
    // The animation is set by hand and has a name, so that the clone can be recognised as the same
    // animation in another object.
    source.animation = std::make_shared<Engine::Animation2D>(L"GLOW", nullptr);
    source.Load(
        Parse(L"<PARTIKEL><FORCEFIELD TYPE=\"POLY\" FILLED=\"1\"/><SOUNDS><ON_KILL A=\"pop\"/></SOUNDS></PARTIKEL>"));
    source.SetSplineToFollow(std::make_shared<Partikel::Spline>());
    source.SetSpawnWindow(std::make_shared<Engine::GUIWindow>());
    // Active spawn parameters belong to a running emitter. They are put in here to show that a
    // copy does not take them over.
    source.activeSpawnParams.push_back(std::make_shared<Misc::PartikelSpawnParams>());
    source.age = 1.5f;
    source.speed = cml::vector2f(3.0f, 4.0f);

    const std::unique_ptr<Partikel> copy(source.Clone());
    EXPECT_EQ(L"SOURCE", copy->GetName());
    // The id tells objects apart and so must not be copied, while the name and the manager are.
    EXPECT_NE(source.GetObjectId(), copy->GetObjectId());
    EXPECT_EQ(&manager, copy->GetManager());
    ASSERT_NE(nullptr, copy->animation);
    EXPECT_NE(source.animation, copy->animation);
    EXPECT_EQ(L"GLOW", copy->animation->GetName());
    ASSERT_NE(nullptr, copy->forceField);
    EXPECT_NE(source.forceField, copy->forceField);
    EXPECT_EQ(copy.get(), copy->forceField->owner);
    // The cast to a reference throws if the copy has another type, so this also proves that
    // cloning through the base keeps the polygon field and its own setting.
    EXPECT_TRUE(dynamic_cast<Misc::PartikelForceFieldPolygon&>(*copy->forceField).filled);
    EXPECT_EQ(source.splineToFollow, copy->splineToFollow);
    EXPECT_EQ(source.spawnWindow, copy->spawnWindow);
    EXPECT_EQ(source.sounds[2], copy->sounds[2]);
    // Age and speed are plain values and go along with the copy, even though they change while the
    // particle lives.
    EXPECT_EQ(1.5f, copy->age);
    EXPECT_EQ(cml::vector2f(3.0f, 4.0f), copy->speed);
    // The copy begins with no active parameters, and -1 means that none is chosen yet.
    EXPECT_TRUE(copy->activeSpawnParams.empty());
    EXPECT_EQ(-1, copy->currentSpawnParam);
    // The text covers the settings that the checks above do not name one by one.
    EXPECT_EQ(Describe(source), Describe(*copy));
}

TEST(PartikelPrefab, NamesThatFindNothingAreIgnoredWithOneWarningEach)
{
    PartikelManager manager;
    ParticleTests::Warnings warnings;
    // NONE and HUSH are each asked for twice, yet warn once, so warnings go by name and not by
    // use. The total of four also shows that neither the unknown attribute PPS_IS_NOT_A_KEY nor
    // the second prefab called LATE adds one.
    manager.Load(Parse(
        L"<R><PREFABS><PARTIKEL_PREFABS>"
        L"<PARTIKEL NAME=\"EARLY\" PREFAB=\"LATE\" PPS_IS_NOT_A_KEY=\"1\"><PARTIKEL_SPAWNS A=\"NONE\" B=\"NONE\"/>"
        L"<SOUNDS><ON_INIT PREFAB=\"HUSH\"/><ON_KILL PREFAB=\"HUSH\"/></SOUNDS>"
        L"<FORCEFIELD PREFAB=\"GONE\"/></PARTIKEL>"
        L"<PARTIKEL NAME=\"LATE\"><LIFETIME MIN=\"9\" MAX=\"9\"/></PARTIKEL>"
        L"<PARTIKEL NAME=\"LATE\"><LIFETIME MIN=\"1\" MAX=\"1\"/></PARTIKEL>"
        L"</PARTIKEL_PREFABS></PREFABS></R>"));
    // A later prefab is not there yet to extend; the first prefab of a name stays.
    EXPECT_EQ(-1.0f, manager.Get(L"EARLY")->lifetimeSource.max);
    // The second LATE would have given 1; the value 9 shows that it did not replace the first.
    EXPECT_EQ(9.0f, manager.Get(L"LATE")->lifetimeSource.max);
    // LATE, NONE, HUSH, GONE: each once.
    EXPECT_EQ(4u, warnings.Count());

    // A negative bound of the emission rate is worth a word too.
    Partikel p(&manager);
    // The count goes on from the four above, so the negative MIN adds exactly one.
    p.Load(Parse(L"<PARTIKEL><PPS MIN=\"-2\" MAX=\"4\"/></PARTIKEL>"));
    EXPECT_EQ(5u, warnings.Count());
}
