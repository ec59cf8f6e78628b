/*
 * Checks playback from a single instance's clock up to the positions of skinned vertices. An
 * instance advances its time and counts whole periods as carry, GetEffectiveState turns that into
 * a position within the animation, and a track makes a matrix from it by interpolating its keys.
 * ComputePose combines these matrices along the bone hierarchy and blends vertices by weight. The
 * last test drives a mesh from the engine's update signal and checks when it is connected. Most
 * tests set the time directly and do without a running clock.
 */
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/engine/time/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine::AnimatedMesh2D;
using Engine::MyMath::Matrix33;
using MeshFixtures::Current;
using MeshFixtures::Near;
using MeshFixtures::ReadMesh;

namespace
{
    // The list of file systems outlives the engine, whose release empties it.
    const bool kMeshPlaybackFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // With no mesh transform in the way, the checked positions show the effect of bones and
    // animations alone.
    const Transform kMeshPlaybackIdentity;

    // What an instance announces, in order.
    class Recorder : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Connects all four signals, since the tests check their order relative to each other. The
        // slots base disconnects on destruction, so a recorder declared after its instance is gone
        // before the instance is.
        explicit Recorder(AnimationInstance& instance)
        {
            instance.signalLooped.connect(this, &Recorder::onLooped);
            instance.signalStopped.connect(this, &Recorder::onStopped);
            instance.signalStarted.connect(this, &Recorder::onStarted);
            instance.signalPlayStateChanged.connect(this, &Recorder::onPlayState);
        }
        int32_t onLooped(AnimationInstance&) { return note(L"looped "); }
        int32_t onStopped(AnimationInstance&) { return note(L"stopped "); }
        int32_t onStarted(AnimationInstance&) { return note(L"started "); }
        int32_t onPlayState(AnimationInstance&, bool const& playing)
        {
            return note(playing ? L"playing " : L"halted ");
        }

        // Each event adds a word and a space, so one string comparison covers the order, repeated
        // events and missing ones.
        std::wstring events;

    private:
        int32_t note(const wchar_t* event)
        {
            events += event;
            return 0;
        }
    };

    // By default this maps the origin, which reads the translation out of a matrix.
    cml::vector2f Moved(const Matrix33& m, float x = 0.0f, float y = 0.0f)
    {
        return Engine::MyMath::TransformPoint(m, cml::vector2f(x, y));
    }

    // Loads a track on its own, without a bone or a mesh, so its matrix can be tested apart from
    // skinning.
    std::shared_ptr<AnimatedBone> Track(const std::wstring& keys)
    {
        auto track = std::make_shared<AnimatedBone>();
        track->Load(MeshFixtures::Parse(L"<ANIMATED_BONE>" + keys + L"</ANIMATED_BONE>"));
        return track;
    }

    // One bone at the origin and one vertex on it, with the given animations.
    std::shared_ptr<AnimatedMesh> OneBoneMesh(const std::wstring& animations, const std::wstring& attributes = L"")
    {
        // The vertex lies one unit from the bone, because a rotation wouldn't move a vertex that
        // sits on the bone itself.
        return ReadMesh(L"<VERTICES><VERTEX ID=\"1\" POSITION=\"1 0\"/></VERTICES>"
                        L"<BONES><BONE ID=\"1\"><VERTEXWEIGHT VERTEX=\"1\"/></BONE></BONES>"
                        L"<ANIMATIONS>" +
                            animations + L"</ANIMATIONS>",
                        attributes);
    }
}

// Covers how a step past either end is wrapped or clamped. Looping from 0.4 by 2.1 gives 2.5,
// which is time 0.5 and carry 2. Going back from 0.3 by 2.5 gives -2.2, which is time 0.8 and
// carry -3. Landing exactly on -1.0 gives time 0 and carry -1. An animation of length 0 still
// reports a loop but collects no carry, and forward-and-back uses twice the length as its period.
TEST(AnimationInstance, UpdateWrapsEndsAndCountsThePeriods)
{
    struct Case
    {
        const char* what;
        int32_t playType;
        float length, speed, time, elapsed;
        float expectedTime;
        int32_t expectedCarry;
        bool expectedPlaying;
        const wchar_t* expectedEvents;
    } cases[] = {
        {"loop forwards", PlayType::LOOP, 1, 1, 0.4f, 2.1f, 0.5f, 2, true, L"looped "},
        {"once to the end", PlayType::ONCE, 1, 1, 0.9f, 0.2f, 1.0f, 0, false, L"looped stopped halted "},
        {"once back to the start", PlayType::ONCE, 1, -1, 0.1f, 0.2f, 0.0f, 0, false, L"looped stopped halted "},
        {"at the end exactly", PlayType::ONCE, 1, 1, 0.5f, 0.5f, 1.0f, 0, true, L""},
        {"loop backwards", PlayType::LOOP, 1, -1, 0.3f, 0.5f, 0.8f, -1, true, L"looped "},
        {"loop backwards over periods", PlayType::LOOP, 1, -1, 0.3f, 2.5f, 0.8f, -3, true, L"looped "},
        {"loop backwards onto a start", PlayType::LOOP, 1, -1, 0.5f, 1.5f, 0.0f, -1, true, L"looped "},
        {"loop of an empty animation", PlayType::LOOP, 0, 1, 0.0f, 0.7f, 0.0f, 0, true, L"looped "},
        {"forward and back doubles the period", PlayType::FORWARD_BACKWARD, 2, 1, 3.0f, 0.5f, 3.5f, 0, true, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationInstance instance;
        instance.animation = std::make_shared<Animation>();
        instance.animation->length = c.length;
        instance.playType = c.playType;
        instance.speed = c.speed;
        instance.time = c.time;
        // Set directly and not through Play(), so that no start is announced and the recorded
        // events come from Update alone.
        instance.playing = true;
        Recorder recorder(instance);

        instance.Update(c.elapsed);
        EXPECT_NEAR(instance.time, c.expectedTime, 1e-5f);
        EXPECT_EQ(instance.carry, c.expectedCarry);
        EXPECT_EQ(instance.playing, c.expectedPlaying);
        // An instance that plays once and passes its end stops within the same update and is
        // flagged as stopped. Reaching the end exactly, as 0.5 + 0.5 does, isn't past it.
        EXPECT_EQ(instance.stopped, !c.expectedPlaying);
        EXPECT_EQ(recorder.events, c.expectedEvents);
        const bool crossed = std::wstring(c.expectedEvents).find(L"looped") != std::wstring::npos;
        EXPECT_EQ(instance.looped, crossed);
        // Counts updates that crossed a boundary, not periods: the step over two periods adds 2 to
        // the carry but 1 here, and emits one looped event.
        EXPECT_EQ(instance.loopCount, crossed ? 1u : 0u);
    }
}

TEST(AnimationInstance, PlayStopAndRewindChangeOnlyWhatTheySay)
{
    AnimationInstance instance;
    Recorder recorder(instance);
    instance.time = 0.5f;
    instance.carry = 2;
    instance.Play();
    // The second call changes nothing and must announce nothing, which the event string at the end
    // of the test confirms; the same goes for the second Stop().
    instance.Play();
    EXPECT_TRUE(instance.started);
    // Rewinding resets both the time and the carry, but the instance goes on playing and no event
    // is emitted.
    instance.Rewind();
    EXPECT_EQ(instance.time, 0.0f);
    EXPECT_EQ(instance.carry, 0);
    EXPECT_TRUE(instance.playing);
    instance.Update(1.0f);
    EXPECT_FALSE(instance.started) << "cleared by the next update";
    EXPECT_EQ(instance.time, 0.0f) << "an instance without an animation does not advance";
    instance.Stop();
    instance.Stop();
    EXPECT_EQ(recorder.events, L"started playing stopped halted ");
}

TEST(AnimationInstance, ElementReadsFlagsAndWritesAllSevenAttributes)
{
    AnimationInstance instance;
    // The play type is a list of flag names: the doubled space is skipped, and the leading "!"
    // takes back the flag set just before it.
    instance.Load(MeshFixtures::Parse(
        LR"(<INSTANCE NAME="walker" PLAY="1" PLAY_TYPE="LOOP  WITH_CARRY_OVER FORWARD_BACKWARD !FORWARD_BACKWARD" ANIMSPEED="-0.5" TIME="0.25" TIME_CARRY="-2" ANIMATION="walk"/>)"));
    EXPECT_TRUE(instance.playing);
    EXPECT_EQ(instance.playType, PlayType::LOOP | PlayType::WITH_CARRY_OVER);
    EXPECT_EQ(instance.carry, -2);
    EXPECT_EQ(instance.animationName, L"walk");

    Engine::XML::Node written(L"INSTANCE");
    instance.Save(written);
    // ONCE is written along with the other flags, and each name is followed by a space, including
    // the last.
    EXPECT_EQ(
        MeshFixtures::Text(written),
        LR"(<INSTANCE NAME="walker" PLAY="1" PLAY_TYPE="ONCE LOOP WITH_CARRY_OVER " ANIMSPEED="-0.5" TIME="0.25" TIME_CARRY="-2" ANIMATION="walk"/>)");

    // An unknown name sets no flag, which leaves ONCE. A number selects a single flag and isn't
    // read as a combination of bits, so 3 gives WITH_CARRY_OVER alone.
    const std::pair<const wchar_t*, int32_t> misread[] = {
        {L"LOOPED", PlayType::ONCE}, {L"3", PlayType::WITH_CARRY_OVER}, {L"2", PlayType::FORWARD_BACKWARD}};
    for (const auto& [text, expected] : misread)
    {
        // The same instance is loaded again and again, so each play type must replace the previous
        // one and not add to it.
        instance.Load(MeshFixtures::Parse(std::wstring(L"<I PLAY_TYPE=\"") + text + L"\"/>"));
        EXPECT_EQ(instance.playType, expected) << text;
    }
}

TEST(AnimationInstance, ForwardBackwardRunsTheSecondHalfBackwards)
{
    AnimationInstance instance;
    instance.animation = std::make_shared<Animation>();
    instance.animation->length = 2.0f;
    instance.playType = PlayType::FORWARD_BACKWARD | PlayType::LOOP;
    instance.time = 3.0f;
    instance.carry = 5;
    // The length is 2 and the period 4, so a time of 3 is one unit into the way back: 4 - 3 = 1.
    // The carry is left out there.
    EXPECT_FLOAT_EQ(instance.GetEffectiveState().time, 1.0f);
    EXPECT_EQ(instance.GetEffectiveState().carry, 0);
    instance.time = 1.5f;
    EXPECT_EQ(instance.GetEffectiveState().carry, 5) << "the first half keeps the carry";
    // A length of 0 leaves no half to mirror; the state must come out as time 0.
    instance.animation->length = 0.0f;
    EXPECT_FLOAT_EQ(instance.GetEffectiveState().time, 0.0f);
}

// Covers the time before, between and after the keys, and the movement that whole periods add. The
// moving track gains 10 per period, so three carried periods and a time at its end give 3 * 10 +
// 10 = 40, and one carried backwards gives 10 - 10 = 0.
TEST(AnimatedBoneTrack, InterpolatesKeysAndAccumulatesWholePeriods)
{
    const auto moving = Track(LR"(<KEY TIME="0"/><KEY TIME="2" POSITION="10 0"/>)");
    const auto late = Track(LR"(<KEY TIME="1" POSITION="3 0"/><KEY TIME="2" POSITION="6 0"/>)");
    const auto vanishing = Track(LR"(<KEY TIME="0"/><KEY TIME="1" SCALE="0" POSITION="5 0"/>)");
    struct Case
    {
        const char* what;
        // Plain pointers suffice here, because the shared pointers above keep the tracks alive for
        // the whole test.
        const AnimatedBone* track;
        InstanceState state;
        bool accumulate, identity;
        float x, y;
    } cases[] = {
        {"between keys", moving.get(), {0.5f, 0}, false, false, 2.5f, 0.0f},
        {"after the last key", moving.get(), {3.0f, 0}, false, false, 10.0f, 0.0f},
        {"before the first key", late.get(), {0.5f, 0}, false, false, 3.0f, 0.0f},
        {"before the first key as identity", late.get(), {0.5f, 0}, false, true, 0.0f, 0.0f},
        {"after the last key as identity", late.get(), {2.5f, 0}, false, true, 0.0f, 0.0f},
        {"three periods carried", moving.get(), {2.0f, 3}, true, false, 40.0f, 0.0f},
        {"one period carried backwards", moving.get(), {2.0f, -1}, true, false, 0.0f, 0.0f},
        {"carry without accumulation", moving.get(), {2.0f, 3}, false, false, 10.0f, 0.0f},
        {"backwards over a last key that scales by 0", vanishing.get(), {0.0f, -1}, true, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const Matrix33 m = c.track->GetTransform(c.state, cml::vector2f(), c.accumulate, c.identity);
        EXPECT_TRUE(Near(Moved(m), c.x, c.y)) << c.what;
        // Moving the origin reads just part of the matrix. Going backwards has to undo the last
        // key, and one that scales by 0 has no inverse, so all nine elements are checked for
        // infinity and NaN.
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(std::isfinite(m.data()[i])) << c.what;
    }
}

TEST(AnimatedBoneTrack, KeysScaleAndRotateAboutTheGivenCentre)
{
    const auto turning = Track(LR"(<KEY TIME="0" ROTATION="90" SCALE="2" CENTER="100 100"/>)");
    // The centre passed in is used, not the key's own CENTER of (100, 100). Scaling comes before
    // turning.
    const Matrix33 m = turning->GetTransform({}, cml::vector2f(1.0f, 1.0f), false, false);
    EXPECT_TRUE(Near(Moved(m, 2.0f, 1.0f), 1.0f, 3.0f)) << "(2, 1) scaled about (1, 1) to (3, 1), turned to (1, 3)";
}

// Positions are a weighted mean, divided by the sum of the weights. Vertex 1 has equal weights on
// a bone moved by 4 and one at rest, so it moves by 2, while a single weight of 0.5 divides out to
// a full 4. For vertex 4 the weights 1 and -1 add up to 0, where a division isn't possible.
TEST(AnimatedMeshSkinning, VerticesBlendTheirBonesByWeight)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="0 0"/><VERTEX ID="2" POSITION="0 0"/><VERTEX ID="3" POSITION="7 7"/><VERTEX ID="4" POSITION="5 5"/></VERTICES>
        <BONES>
          <BONE ID="1" POSITION="0 0"><VERTEXWEIGHT VERTEX="1" WEIGHT="2"/><VERTEXWEIGHT VERTEX="2" WEIGHT="0.5"/><VERTEXWEIGHT VERTEX="4" WEIGHT="1"/></BONE>
          <BONE ID="2" POSITION="0 0"><VERTEXWEIGHT VERTEX="1" WEIGHT="2"/><VERTEXWEIGHT VERTEX="4" WEIGHT="-1"/></BONE>
        </BONES>
        <ANIMATIONS><ANIMATION NAME="push"><ANIMATED_BONE BONE="1"><KEY POSITION="4 0"/></ANIMATED_BONE></ANIMATION></ANIMATIONS>)");
    ASSERT_TRUE(mesh->AddInstance(L"push"));
    Transform shifted;
    shifted.position.set(100.0f, 0.0f);

    // The mesh transform applies to each vertex, including those without usable weights, hence the
    // 100 in all four expected positions.
    mesh->ComputePose(shifted, true, true);
    EXPECT_TRUE(Near(Current(*mesh, 1), 102.0f, 0.0f)) << "weights 2 and 2 on a moved and an unmoved bone";
    EXPECT_TRUE(Near(Current(*mesh, 2), 104.0f, 0.0f)) << "a weight of 0.5 alone moves fully";
    EXPECT_TRUE(Near(Current(*mesh, 3), 107.0f, 7.0f)) << "a vertex that no bone weighs keeps its bind position";
    EXPECT_TRUE(Near(Current(*mesh, 4), 105.0f, 5.0f)) << "weights that cancel out leave the bind position";

    mesh->ComputePose(shifted, false, true);
    EXPECT_TRUE(Near(Current(*mesh, 1), 100.0f, 0.0f))
        << "without animation, the bind position under the mesh transform";
    EXPECT_TRUE(Near(Current(*mesh, 2), 100.0f, 0.0f));
}

// The child is listed before its parent, so the parent has to be resolved after reading, and the
// pose can't rely on document order. The vertex is (10, 0) away from the parent; a turn of 90
// degrees makes that (0, 10), which puts it at (10, 20).
TEST(AnimatedMeshSkinning, ChildBonesFollowTheirParentsTurn)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="20 10"/></VERTICES>
        <BONES>
          <BONE ID="2" PARENT_BONE="1" POSITION="20 10"><VERTEXWEIGHT VERTEX="1"/></BONE>
          <BONE ID="1" POSITION="10 10"/>
        </BONES>
        <ANIMATIONS><ANIMATION NAME="turn"><ANIMATED_BONE BONE="1"><KEY ROTATION="90"/></ANIMATED_BONE></ANIMATION></ANIMATIONS>)");
    ASSERT_TRUE(mesh->AddInstance(L"turn"));
    mesh->ComputePose(kMeshPlaybackIdentity, true, true);
    EXPECT_TRUE(Near(Current(*mesh, 1), 10.0f, 20.0f));
    // The bones' own positions follow the pose too: the child moves with its vertex, and the
    // parent stays at its pivot.
    EXPECT_TRUE(Near(mesh->GetBoneById(2)->current, 10.0f, 20.0f));
    EXPECT_TRUE(Near(mesh->GetBoneById(1)->current, 10.0f, 10.0f));
}

// The vertex at (1, 0) tells the two orders apart: shifting first ends at (0, 6), while turning
// first would end at (5, 1).
TEST(AnimatedMeshSkinning, TheInstanceAddedLastAppliesFirst)
{
    const auto mesh = OneBoneMesh(LR"(
        <ANIMATION NAME="turn"><ANIMATED_BONE BONE="1"><KEY ROTATION="90"/></ANIMATED_BONE></ANIMATION>
        <ANIMATION NAME="shift"><ANIMATED_BONE BONE="1"><KEY POSITION="5 0"/></ANIMATED_BONE></ANIMATION>)");
    // An unknown animation name gives no instance and adds nothing to the mesh.
    EXPECT_FALSE(mesh->AddInstance(L"missing"));
    ASSERT_TRUE(mesh->AddInstance(L"turn"));
    const auto shift = mesh->AddInstance(L"shift");
    ASSERT_TRUE(shift);
    mesh->ComputePose(kMeshPlaybackIdentity, true, true);
    EXPECT_TRUE(Near(Current(*mesh, 1), 0.0f, 6.0f)) << "shifted to (6, 0), then turned about the origin";

    mesh->RemoveInstance(shift);
    EXPECT_EQ(mesh->GetInstances().size(), 1u);
    // With the shift gone, the turn alone takes (1, 0) to (0, 1).
    mesh->ComputePose(kMeshPlaybackIdentity, true, true);
    EXPECT_TRUE(Near(Current(*mesh, 1), 0.0f, 1.0f));
}

TEST(AnimatedMeshSkinning, OnlyCornersOfCompleteFacesMoveUnlessAllVerticesAreAsked)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="0 0"/><VERTEX ID="2" POSITION="1 0"/><VERTEX ID="3" POSITION="0 1"/><VERTEX ID="4" POSITION="9 9"/></VERTICES>
        <FACES><FACE VERTEX_0="1" VERTEX_1="2" VERTEX_2="3"/><FACE VERTEX_0="4" VERTEX_1="2" VERTEX_2="66"/></FACES>)");
    // Places all vertices once, so that vertex 4 has a known position to keep when the next pose
    // skips it.
    mesh->ComputePose(kMeshPlaybackIdentity, false, true);
    Transform shifted;
    shifted.position.set(10.0f, 0.0f);
    // The last argument limits the work to corners of complete faces. Vertex 2 belongs to both
    // faces and moves, because one complete face is enough.
    mesh->ComputePose(shifted, false, false);
    EXPECT_TRUE(Near(Current(*mesh, 2), 11.0f, 0.0f));
    EXPECT_TRUE(Near(Current(*mesh, 4), 9.0f, 9.0f)) << "a vertex of no complete face keeps its previous position";
}

TEST(AnimatedMeshSkinning, ExampleSwingTurnsTheUpperBodyAboutTheMiddleBone)
{
    AnimatedMesh mesh(nullptr);
    mesh.Load(MeshFixtures::ExampleMeshElement());
    const auto swing = mesh.AddInstance(L"swing");
    ASSERT_TRUE(swing);
    // Setting the time picks a moment of the animation without playing it, since the pose reads
    // the instance's current state.
    swing->time = 0.5f;
    mesh.ComputePose(kMeshPlaybackIdentity, true, true);
    EXPECT_TRUE(Near(Current(mesh, 19), 60.0f, 10.0f)) << "rotation 0 halfway through";
    swing->time = 1.0f;
    mesh.ComputePose(kMeshPlaybackIdentity, true, true);
    // The top corner (60, 10) turns 30 degrees about the middle bone at (50, 70).
    const float c = std::cos(Engine::MyMath::DegToRad(30.0f));
    const float s = std::sin(Engine::MyMath::DegToRad(30.0f));
    // The offset from the middle bone is (10, -60). Turned, it is (10c + 60s, 10s - 60c), which
    // puts the corner at about (88.66, 23.04).
    EXPECT_TRUE(Near(Current(mesh, 19), 50.0f + 10.0f * c + 60.0f * s, 70.0f + 10.0f * s - 60.0f * c));
    EXPECT_TRUE(Near(Current(mesh, 0), 40.0f, 100.0f)) << "the root's vertices stay";
}

// The mesh is connected to the engine's update signal while at least one instance plays. The
// listener counts the updates that reach the mesh, so a missing, doubled or leftover connection
// shows up as a wrong number of steps.
TEST(AnimatedMeshAutoUpdate, MeshListensToTheEngineExactlyWhileAnInstancePlays)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    const auto mesh =
        OneBoneMesh(LR"(<ANIMATION NAME="a"><ANIMATED_BONE BONE="1"><KEY TIME="1"/></ANIMATED_BONE></ANIMATION>)",
                    L"AUTO_UPDATE_ON_PLAY=\"1\"");
    struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onUpdated(AnimatedMesh&, float const& elapsed)
        {
            steps.push_back(elapsed);
            return 0;
        }
        std::vector<float> steps;
    } listener;
    mesh->signalUpdated.connect(&listener, &Listener::onUpdated);

    Engine::Timer timer(L"mesh test", false);
    // Fixes the elapsed time at a quarter of a second, so four steps make up exactly the
    // animation's length of 1.
    timer.Update(0.25, true);
    // Stands in for one engine frame; the mesh isn't updated by the test directly.
    const auto step = [&] { engine->updateSignal.emit(timer); };

    // Both instances play the same animation but keep their own time, play type and playing state.
    const auto first = mesh->AddInstance(L"a");
    const auto second = mesh->AddInstance(L"a");
    step();
    EXPECT_TRUE(listener.steps.empty()) << "nothing plays yet";

    first->Play();
    // The loop keeps the second instance going after the first has ended, so the mesh stays
    // connected through that moment.
    second->playType = PlayType::LOOP;
    second->Play();
    step();
    ASSERT_EQ(listener.steps.size(), 1u) << "one connection for two playing instances";
    EXPECT_FLOAT_EQ(listener.steps[0], 0.25f);
    EXPECT_FLOAT_EQ(first->time, 0.25f);
    EXPECT_FLOAT_EQ(second->time, 0.25f);

    // These bring the first instance to 4 * 0.25 = 1.0, its full length. It takes the fifth step,
    // to 1.25, to pass the end and stop it.
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_TRUE(first->playing) << "a time at the end of the period does not end it";
    step();
    EXPECT_FALSE(first->playing) << "ended by the update signal";
    EXPECT_EQ(listener.steps.size(), 5u);
    second->Stop();
    step();
    EXPECT_EQ(listener.steps.size(), 5u) << "the last instance that stops disconnects the mesh";

    // Playing again reconnects the mesh. Removing the instance while it plays has to count as a
    // stop, although Stop() isn't called.
    second->Play();
    mesh->RemoveInstance(second);
    step();
    EXPECT_EQ(listener.steps.size(), 5u) << "a removed instance no longer keeps the mesh connected";
}
