/*
 * Runs rule sets on an example mesh and checks what they leave behind. SetMesh starts a run: the
 * start effect acts, the rules are tried in a start pass, signalStarted goes out, and an update
 * with step 0 tries the rules again, all before SetMesh returns. From then on a rule set moves
 * when its mesh reports an update, which Advance does after updating the instances. Rules reach
 * instances by name, and the tests observe them by counting instances, reading the play state or
 * listening to signals.
 */
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedAnimations.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine::AnimatedMesh2D;
using MeshFixtures::Parse;
using MeshFixtures::Instance;

namespace
{
    // Builds the mesh anew on each call, so instances that one rule set adds or removes do not
    // show up in the next case.
    std::shared_ptr<AnimatedMesh> ExampleMesh()
    {
        auto mesh = std::make_shared<AnimatedMesh>(nullptr);
        mesh->Load(MeshFixtures::ExampleMeshElement());
        return mesh;
    }

    // The content becomes the children of the rule set's element. Rules are tried in the order
    // written, which some cases need: an earlier rule changes the time or the loops and a later
    // one sees it in the same pass.
    std::shared_ptr<AnimatedAnimations> RuleSet(const std::wstring& content, const std::wstring& attributes = L"")
    {
        return std::make_shared<AnimatedAnimations>(
            Parse(L"<ANIMATED_ANIMATION NAME=\"rules\" " + attributes + L">" + content + L"</ANIMATED_ANIMATION>"));
    }

    // What a GUI window does each frame: advance the instances, then tell the rule sets.
    void Advance(AnimatedMesh& mesh, const float& step)
    {
        // This is a copy of the list, so the loop stays valid even if an update leads to instances
        // being added to the mesh or removed from it.
        const std::vector<std::shared_ptr<AnimationInstance>> instances = mesh.GetInstances();
        for (const auto& instance : instances)
            instance->Update(step);
        // Sent last, so the rules see the times and flags of this frame. An instance that a rule
        // adds here gets its first update in the next frame.
        mesh.signalUpdated.emit(mesh, step);
    }

    // A rule that adds an instance of "swing" each time it fires, so the mesh counts its firings.
    std::wstring Counting(const std::wstring& condition, const std::wstring& maxDoIt = L"9")
    {
        // The default of 9 is above what the cases here reach, so the condition alone decides how
        // often the rule fires. With an empty condition it fires each time it is tried, until
        // MAX_DOIT is used up.
        return L"<CONDITION_EFFECT MAX_DOIT=\"" + maxDoIt + L"\">" + condition +
               L"<EFFECT EFFECT=\"ADD_INST\" INSTANCE_PREFAB=\"swing\"/></CONDITION_EFFECT>";
    }

    // Starts "a" playing in a loop and adds "b", which stays still.
    const std::wstring kStartAB =
        LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST SET_PARAMS_INST" PLAY_MODE="LOOP" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"<EFFECT EFFECT="ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="b"/></EFFECT_PLAY>)";

    // One row of the table. The length of counts also sets the number of steps: the first entry
    // belongs to the binding, each further one to an Advance.
    struct RuleCase
    {
        const char* what;
        std::wstring content;
        // Used for every Advance of the case, so with 0.4 the run passes the times 0, 0.4, 0.8,
        // 1.2 and 1.6.
        float step;
        // Instances on the mesh after binding and after each step.
        std::vector<size_t> counts;
    };
}

TEST(AnimatedAnimations, RulesFireWhenTheirConditionsHold)
{
    // With kStartAB the count begins at 2, for a and b. ON_TIME holds from its value on,
    // ON_TIME_REACHED when the value is crossed between two evaluations: 1.0 lies between 0.8 and
    // 1.2. In the SET_TIME case the first rule is due at 0.8 and moves the time to 0, and the
    // later rule fires in that same update. ON_INST_PLAY on a holds in the start pass and in the
    // update with step 0, which gives 2 + 2 = 4, but not after an Advance.
    const std::vector<RuleCase> cases = {
        {"without condition MAX_DOIT 2 fires in the start pass and in the update with step 0",
         Counting(L"", L"2"),
         0.4f,
         {2, 2}},
        {"ON_TIME_REACHED 0 never holds after a start",
         Counting(LR"(<CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0"/>)"),
         0.4f,
         {0, 0, 0}},
        {"ON_TIME_REACHED 0 holds for a later rule after SET_TIME moved the time back to 0",
         LR"(<CONDITION_EFFECT><CONDITION CONDITION="ON_TIME" TIME_PARAM="0.5"/><EFFECT EFFECT="SET_TIME" TIME_PARAM="0"/></CONDITION_EFFECT>)" +
             Counting(LR"(<CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0"/>)"),
         0.4f,
         {0, 0, 1, 1}},
        {"ON_TIME_REACHED 1 holds once, from 0.8 to 1.2",
         Counting(LR"(<CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="1.0"/>)"),
         0.4f,
         {0, 0, 0, 1, 1}},
        {"ON_TIME 1 holds from 1.2 on",
         Counting(LR"(<CONDITION CONDITION="ON_TIME" TIME_PARAM="1.0"/>)"),
         0.4f,
         {0, 0, 0, 1, 2}},
        {"ON_LOOP_REACHED 2 holds once",
         LR"(<CONDITION_EFFECT MAX_DOIT="99"><EFFECT EFFECT="INC_LOOP" LOOP_PARAM="1"/></CONDITION_EFFECT>)" +
             Counting(LR"(<CONDITION CONDITION="ON_LOOP_REACHED" LOOP_PARAM="2"/>)"),
         0.4f,
         {1, 1, 1}},
        {"ON_LOOP 2 holds from then on",
         LR"(<CONDITION_EFFECT MAX_DOIT="99"><EFFECT EFFECT="INC_LOOP" LOOP_PARAM="1"/></CONDITION_EFFECT>)" +
             Counting(LR"(<CONDITION CONDITION="ON_LOOP" LOOP_PARAM="2"/>)"),
         0.4f,
         {1, 2, 3}},
        {"an instance test without names holds",
         Counting(LR"(<CONDITION CONDITION="ON_INST_PLAY"/>)", L"1"),
         0.4f,
         {1}},
        {"names that match nothing fail",
         Counting(LR"(<CONDITION CONDITION="ON_INST_PLAY">"|nobody|"</CONDITION>)"),
         0.4f,
         {0}},
        {"AND_INSTANCE: every named instance must pass",
         kStartAB + Counting(LR"(<CONDITION CONDITION="ON_INST_PLAY">"|a|" "|b|"</CONDITION>)"),
         0.4f,
         {2, 2}},
        {"AND_INSTANCE 0: one passing instance is enough",
         kStartAB + Counting(LR"(<CONDITION CONDITION="ON_INST_PLAY" AND_INSTANCE="0">"|a|" "|b|"</CONDITION>)"),
         0.4f,
         {4, 4}},
        {"AND_INSTANCE_CONDITIONS: stopped and at its loop count",
         kStartAB +
             Counting(
                 LR"(<CONDITION CONDITION="ON_INST_STOP ON_INST_LOOP_REACHED" INST_LOOP_PARAM="1">"|a|"</CONDITION>)"),
         0.6f,
         {2, 2, 2, 2}},
        {"AND_INSTANCE_CONDITIONS 0: stopped or at its loop count",
         kStartAB +
             Counting(
                 LR"(<CONDITION CONDITION="ON_INST_STOP ON_INST_LOOP_REACHED" INST_LOOP_PARAM="1" AND_INSTANCE_CONDITIONS="0">"|a|"</CONDITION>)"),
         0.6f,
         {2, 2, 3, 3}},
        {"ON_INST_TIME_REACHED tests the time like ON_INST_TIME, with no crossing",
         kStartAB + Counting(LR"(<CONDITION CONDITION="ON_INST_TIME_REACHED" INST_TIME_PARAM="0.1">"|a|"</CONDITION>)"),
         0.4f,
         {2, 3, 4}},
        {"a failing sub-condition fails its parent",
         Counting(LR"(<CONDITION><CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0"/></CONDITION>)"),
         0.4f,
         {0, 0}},
        {"INVERT negates the sub-conditions too",
         Counting(LR"(<CONDITION INVERT="1"><CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0"/></CONDITION>)",
                  L"1"),
         0.4f,
         {1, 1}},
        {"AND_SUBS 0: one holding sub-condition is enough",
         Counting(
             LR"(<CONDITION AND_SUBS="0"><CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0"/><CONDITION CONDITION="ON_TIME"/></CONDITION>)",
             L"1"),
         0.4f,
         {1}},
        {"a sub-condition's ON_TIME_REACHED compares with its own last evaluation",
         Counting(
             LR"(<CONDITION CONDITION="ON_TIME" TIME_PARAM="1.0"><CONDITION CONDITION="ON_TIME_REACHED" TIME_PARAM="0.5"/></CONDITION>)"),
         0.4f,
         {0, 0, 0, 1, 1}},
    };
    // Some rows need tracing. INC_LOOP makes the loops 1 in the start pass and 2 in the update
    // with step 0, so loop value 2 is reached while still binding. At step 0.6, a completes its
    // first loop between 0.6 and 1.2, which adds the third instance after the second Advance. In
    // the last row the sub-condition is not evaluated until its parent holds at 1.2; its previous
    // evaluation still lies before 0.5, so it sees a crossing then, and none at 1.6.
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto mesh = ExampleMesh();
        const auto rules = RuleSet(c.content);
        rules->SetMesh(mesh);
        // Binding has already run the start pass and the update with step 0, so this first count
        // includes what they added.
        std::vector<size_t> counts{mesh->GetInstances().size()};
        while (counts.size() < c.counts.size())
        {
            Advance(*mesh, c.step);
            counts.push_back(mesh->GetInstances().size());
        }
        // Comparing the whole series also catches a rule that fires the right number of times but
        // a step early or late.
        EXPECT_EQ(counts, c.counts);
    }
}

// The start effect sets the started flag of a, and the rule adds one loop each time it sees the
// flag: once in the start pass and once in the update with step 0. In the Advance the instance is
// updated before the rules are tried, so the flag is gone and the loops stay at 2.
TEST(AnimatedAnimations, StartPassAndFirstUpdateSeeWhatTheStartEffectStarted)
{
    const auto mesh = ExampleMesh();
    const auto rules =
        RuleSet(LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"</EFFECT_PLAY>
            <CONDITION_EFFECT MAX_DOIT="9"><CONDITION CONDITION="ON_INST_PLAY">"|a|"</CONDITION><EFFECT EFFECT="INC_LOOP" LOOP_PARAM="1"/></CONDITION_EFFECT>)");
    int started = 0;
    struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int* started;
        // Called from inside SetMesh, between the two passes, which is the moment when the loops
        // are at 1.
        int32_t onStarted(AnimatedAnimations& set)
        {
            ++*started;
            EXPECT_EQ(set.GetPlayState().loops, 1u) << "after the start pass, before the first update";
            return 0;
        }
    } listener;
    listener.started = &started;
    // Has to be connected before SetMesh, which sends the signal before it returns.
    rules->signalStarted.connect(&listener, &Listener::onStarted);

    rules->SetMesh(mesh);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(rules->GetPlayState().loops, 2u);
    Advance(*mesh, 0.1f);
    EXPECT_EQ(rules->GetPlayState().loops, 2u) << "the mesh update cleared the started flag";
    // The update with step 0 added no time, so the 0.1 of this Advance is all there is.
    EXPECT_FLOAT_EQ(rules->GetPlayState().time, 0.1f);
}

// PLAY_ADD_INST adds its instance whatever names the effect lists, but plays it only if the
// instance's final name is among them. In the first set the instance is renamed to a while the
// list holds b, so it stays still.
TEST(AnimatedAnimations, EffectsActOnTheNamedInstances)
{
    const auto mesh = ExampleMesh();
    const auto rules = RuleSet(
        LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|b|"</EFFECT_PLAY>)");
    rules->SetMesh(mesh);
    ASSERT_EQ(mesh->GetInstances().size(), 1u);
    EXPECT_EQ(mesh->GetInstances()[0]->GetName(), L"a");
    EXPECT_FALSE(mesh->GetInstances()[0]->playing) << "plays only when its new name is among the names";

    const auto unnamed = ExampleMesh();
    // Without INSTANCE_RENAME the instance is named after its object id, which the listed a does
    // not match. The rule set is held for this statement only, which is enough because the start
    // effect acts inside SetMesh.
    RuleSet(LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="walk">"|a|"</EFFECT_PLAY>)")->SetMesh(unnamed);
    ASSERT_EQ(unnamed->GetInstances().size(), 1u);
    EXPECT_EQ(unnamed->GetInstances()[0]->GetName(), std::to_wstring(unnamed->GetInstances()[0]->GetObjectId()));
    EXPECT_FALSE(unnamed->GetInstances()[0]->playing);

    const auto nothing = ExampleMesh();
    // With no prefab to be found there is nothing to add, and the mesh has to stay empty.
    RuleSet(
        LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST SET_TIME" INSTANCE_PREFAB="none" INSTANCE_RENAME="a" TIME_PARAM="5">"|a|"</EFFECT_PLAY>)")
        ->SetMesh(nothing);
    EXPECT_TRUE(nothing->GetInstances().empty()) << "no animation of that name";

    // Speed, play type and rewind reach the named instance; STOP_REMOVE_INST stops it with its
    // signals before it goes.
    const auto played = ExampleMesh();
    // The first rule comes due when the time reaches 0.6 and the second at 1.2, one in each
    // Advance below, so their effects can be checked separately.
    const auto directed =
        RuleSet(LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"</EFFECT_PLAY>
            <CONDITION_EFFECT><CONDITION CONDITION="ON_TIME" TIME_PARAM="0.5"/>
              <EFFECT EFFECT="SET_SPEED_INST SET_PARAMS_INST REWIND_INST" SPEED_PARAM="2" PLAY_MODE="LOOP FORWARD_BACKWARD">"|a|"</EFFECT></CONDITION_EFFECT>
            <CONDITION_EFFECT><CONDITION CONDITION="ON_TIME" TIME_PARAM="1"/><EFFECT EFFECT="STOP_REMOVE_INST">"|a|"</EFFECT></CONDITION_EFFECT>)");
    directed->SetMesh(played);
    const auto a = Instance(*played, L"a");
    ASSERT_TRUE(a);
    std::vector<std::string> signals;
    struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        std::vector<std::string>* signals;
        int32_t onStopped(AnimationInstance&)
        {
            signals->push_back("stopped");
            return 0;
        }
        // playing is already false when this signal goes out, so a listener may read the instance
        // instead of relying on the argument.
        int32_t onPlayState(AnimationInstance& instance, bool const& playing)
        {
            signals->push_back(playing ? "playing" : "not playing");
            EXPECT_FALSE(instance.playing);
            return 0;
        }
    } listener;
    listener.signals = &signals;
    // Connected after binding, so the list does not contain what a sent when the start effect
    // played it.
    a->signalStopped.connect(&listener, &Listener::onStopped);
    a->signalPlayStateChanged.connect(&listener, &Listener::onPlayState);

    Advance(*played, 0.6f);
    EXPECT_FLOAT_EQ(a->speed, 2.0f);
    EXPECT_EQ(a->playType, PlayType::LOOP | PlayType::FORWARD_BACKWARD);
    // Rewinding puts the time back to 0 without interrupting playback, as the next line checks.
    EXPECT_FLOAT_EQ(a->time, 0.0f);
    EXPECT_TRUE(a->playing);
    Advance(*played, 0.6f);
    // Comparing the full list shows two things: stopped comes before the change of play state, and
    // the first Advance, with its new speed, new play type and rewind, sent neither signal.
    EXPECT_EQ(signals, (std::vector<std::string>{"stopped", "not playing"}));
    EXPECT_FALSE(a->playing);
    EXPECT_FALSE(Instance(*played, L"a")) << "removed after stopping";
}

// The stop rule has no condition, so it ends the run the first time it is tried. If the set has
// other rules, it waits until one of them has fired, unless WAIT_FOR_FIRST_EFFECT is 0. Its
// SET_TIME effect names no TIME_PARAM and so puts the time to 0.
TEST(AnimatedAnimations, StopRuleEndsTheRun)
{
    const std::wstring stop = LR"(<CONDITION_STOP><EFFECT EFFECT="SET_TIME"/></CONDITION_STOP>)";
    {
        const auto rules = RuleSet(stop);
        rules->SetMesh(ExampleMesh());
        EXPECT_FALSE(rules->IsRunning()) << "without rules the stop rule is tried in the update with step 0";
    }
    {
        // At 0.6 the counting rule is not due yet and the stop rule waits. At 1.2 the counting
        // rule fires and the stop rule ends the run in the same update. The third step meets a set
        // that has stopped.
        const auto rules = RuleSet(stop + Counting(LR"(<CONDITION CONDITION="ON_TIME" TIME_PARAM="1"/>)"));
        const auto mesh = ExampleMesh();
        struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
            int stopped = 0;
            int32_t onStopped(AnimatedAnimations& set)
            {
                ++stopped;
                // The run is already marked as ended when listeners are told.
                EXPECT_FALSE(set.IsRunning());
                return 0;
            }
        } listener;
        rules->signalStopped.connect(&listener, &Listener::onStopped);
        rules->SetMesh(mesh);
        Advance(*mesh, 0.6f);
        EXPECT_TRUE(rules->IsRunning()) << "no rule has fired yet";
        Advance(*mesh, 0.6f);
        EXPECT_FALSE(rules->IsRunning());
        Advance(*mesh, 0.6f);
        EXPECT_EQ(listener.stopped, 1);
        EXPECT_EQ(mesh->GetInstances().size(), 1u) << "a stopped rule set stays still";
        // The stop rule's effect moved the time from 1.2 to 0, and the third Advance added nothing
        // to it.
        EXPECT_FLOAT_EQ(rules->GetPlayState().time, 0.0f);

        // Binding includes an update with step 0. That the set still runs afterwards means the
        // stop rule did not act in it: it waits for a rule to fire once more.
        rules->SetMesh(mesh);
        EXPECT_TRUE(rules->IsRunning()) << "binding again starts it again";
    }
    {
        const auto rules = RuleSet(stop + Counting(LR"(<CONDITION CONDITION="ON_TIME" TIME_PARAM="1"/>)"),
                                   L"WAIT_FOR_FIRST_EFFECT=\"0\"");
        // The counting rule cannot have fired, as the time is still 0, yet the run is over by the
        // end of the binding.
        rules->SetMesh(ExampleMesh());
        EXPECT_FALSE(rules->IsRunning());
    }
}

// A copy takes the name and the rules, but neither the mesh nor the running state. Binding it
// starts a run of its own, and from then on the two sets must not influence each other.
TEST(AnimatedAnimations, ACopyStartsUnboundAndBindingStartsIt)
{
    const auto prototype =
        RuleSet(LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"</EFFECT_PLAY>
            <CONDITION_EFFECT><CONDITION CONDITION="ON_TIME" TIME_PARAM="1"/><EFFECT EFFECT="STOP_INST">"|a|"</EFFECT></CONDITION_EFFECT>)");
    const auto first = ExampleMesh();
    // The source is bound and running first; copying an idle set would not show that the binding
    // stays behind.
    prototype->SetMesh(first);
    ASSERT_TRUE(prototype->IsRunning());

    // A copy of a running rule set, as a window's texture set makes when it copies itself.
    const std::shared_ptr<AnimatedAnimations> copy(prototype->Clone());
    EXPECT_FALSE(copy->IsRunning());
    EXPECT_FALSE(copy->GetMesh());
    EXPECT_EQ(copy->GetName(), L"rules");
    const auto second = ExampleMesh();
    copy->SetMesh(second);
    EXPECT_TRUE(copy->IsRunning());
    ASSERT_TRUE(Instance(*second, L"a"));
    EXPECT_TRUE(Instance(*second, L"a")->playing) << "the start effect acted on the copy's mesh";

    // 1.2 is past the rule's time of 1, so the copy stops a on its own mesh. The first mesh is not
    // advanced, so a change there or in the source's play state could only come from something
    // shared.
    Advance(*second, 1.2f);
    EXPECT_FALSE(Instance(*second, L"a")->playing) << "the copy follows its rules";
    EXPECT_TRUE(Instance(*first, L"a")->playing) << "the source's mesh is not the copy's";
    EXPECT_FLOAT_EQ(prototype->GetPlayState().time, 0.0f);
    // The copy's rule has fired by now. If both sets held the same rule object, its count would
    // show here.
    EXPECT_EQ(prototype->GetRules()[0]->count, 0u) << "rules are copied deeply";
}

// Both sets start the same way and both instances play; the meshes differ only in the auto update
// setting. One engine signal then shows which of them moves without a call to Advance.
TEST(AnimatedAnimations, MeshNobodyAdvancesLeavesTheRunStill)
{
    const std::wstring playA =
        LR"(<EFFECT_PLAY EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a">"|a|"</EFFECT_PLAY>)";
    const auto still = ExampleMesh();
    const auto following = ExampleMesh();
    // Set before SetMesh, because the start effect plays an instance while binding.
    following->SetAutoUpdateOnPlay(true);
    const auto stillRules = RuleSet(playA);
    const auto followingRules = RuleSet(playA);
    stillRules->SetMesh(still);
    followingRules->SetMesh(following);

    Engine::Timer timer(L"rule test", false);
    timer.Update(0.25, true);
    // Sends a single frame of 0.25 to whatever listens to the engine, with no engine loop running.
    Engine::MyEngine::GetInstance()->updateSignal.emit(timer);
    EXPECT_FLOAT_EQ(stillRules->GetPlayState().time, 0.0f) << "its instance plays, but nobody advances the mesh";
    EXPECT_FLOAT_EQ(followingRules->GetPlayState().time, 0.25f)
        << "a mesh that follows the engine carries its rule set along";
}

// The words of a flag text build on each other from left to right: PLAY_INST STOP_INST gives 1 and
// then 3, and !PLAY_INST takes the 1 out again, which leaves 2. In the second row Play brings bits
// of its own, so the result is 1 | 20, whereas the word loop leaves PLAY_MODE at the 1 of LOOP.
TEST(AnimatedAnimations, FlagTextsFollowTheEnumerationRule)
{
    struct FlagCase
    {
        std::wstring element;
        uint32_t conditionFlags;
        uint32_t effectFlags;
        int32_t playMode;
    };
    const std::vector<FlagCase> cases = {
        {LR"(<CONDITION CONDITION="ON_INST !ON_INST_PLAY"/><EFFECT EFFECT="PLAY_INST STOP_INST !PLAY_INST" PLAY_MODE="3"/>)",
         62, 2, 4},
        {LR"(<CONDITION CONDITION="ON_TIME on_time"/><EFFECT EFFECT="PLAY_INST Play" PLAY_MODE="LOOP loop"/>)",
         256 | 512, 1 | 20, 1},
    };
    for (const FlagCase& c : cases)
    {
        const auto rules = RuleSet(L"<CONDITION_EFFECT>" + c.element + L"</CONDITION_EFFECT>");
        // An assertion rather than an expectation, since the next line reads rule 0 and must not
        // do so on an empty list.
        ASSERT_EQ(rules->GetRules().size(), 1u);
        const auto& rule = *rules->GetRules()[0];
        EXPECT_EQ(rule.condition->flags, c.conditionFlags);
        EXPECT_EQ(rule.effect->flags, c.effectFlags);
        EXPECT_EQ(rule.effect->playMode, c.playMode);
    }
}

// Two kinds of check complement each other. Equal texts after a second save show that loading
// reads back what was saved, but an attribute that Save left out would be absent from both texts.
// The expected elements are therefore also searched for one by one.
TEST(AnimatedAnimations, SaveWritesWhatLoadReadsBack)
{
    const auto rules = RuleSet(
        LR"(<CONDITION_EFFECT MAX_DOIT="3"><CONDITION CONDITION="ON_INST_PLAY ON_TIME" AND_INSTANCE="0" TIME_PARAM="1.5" INST_LOOP_PARAM="2">"|b|" "|a|"<CONDITION INVERT="1" CONDITION="ON_LOOP"/></CONDITION>
              <EFFECT EFFECT="PLAY_ADD_INST" INSTANCE_PREFAB="swing" INSTANCE_RENAME="a" SPEED_PARAM="0.5">"|a|"<EFFECT EFFECT="INC_LOOP" LOOP_PARAM="4"/></EFFECT></CONDITION_EFFECT>
            <CONDITION_STOP MAX_DOIT="1"><EFFECT EFFECT="SET_TIME"/></CONDITION_STOP>
            <EFFECT_PLAY EFFECT="PLAY_INST">"|a|"</EFFECT_PLAY>)",
        L"WAIT_FOR_FIRST_EFFECT=\"0\"");
    // Save fills a node made by the caller, so the element's name has to be given here.
    Engine::XML::Node saved(L"ANIMATED_ANIMATION");
    rules->Save(saved);
    const std::wstring text = MeshFixtures::Text(saved);
    // The flags of PLAY_ADD_INST include those of PLAY_INST and ADD_INST, so all three names are
    // written. Read back, they combine to 33 again, as checked at the end.
    EXPECT_NE(text.find(L"EFFECT=\"PLAY_INST ADD_INST PLAY_ADD_INST \""), std::wstring::npos)
        << std::string(text.begin(), text.end());
    // The source gives no PLAY_MODE; the default is written out all the same.
    EXPECT_NE(text.find(L"PLAY_MODE=\"ONCE \""), std::wstring::npos);
    // Every attribute in its fixed order, always.
    for (
        const wchar_t* line :
        {LR"(<ANIMATED_ANIMATION NAME="rules" WAIT_FOR_FIRST_EFFECT="0">)",
         LR"(<CONDITION CONDITION="ON_INST_PLAY ON_TIME " AND_INSTANCE="0" AND_INSTANCE_CONDITIONS="1" TIME_PARAM="1.5" LOOP_PARAM="0" INST_TIME_PARAM="0" INST_LOOP_PARAM="2" INVERT="0" AND_SUBS="1">)",
         LR"(<EFFECT EFFECT="INC_LOOP " PLAY_MODE="ONCE " INSTANCE_PREFAB="" INSTANCE_RENAME="" SPEED_PARAM="1" TIME_PARAM="0" LOOP_PARAM="4"/>)"})
        EXPECT_NE(text.find(line), std::wstring::npos) << std::string(text.begin(), text.end());

    const AnimatedAnimations reread(saved);
    Engine::XML::Node again(L"ANIMATED_ANIMATION");
    reread.Save(again);
    EXPECT_EQ(MeshFixtures::Text(again), text);
    EXPECT_EQ(reread.GetRules()[0]->effect->flags, 33u);
    // Names are kept in a sorted set, so the order b, a of the source is lost, and saving writes
    // the same text whatever order they came in.
    EXPECT_EQ(reread.GetRules()[0]->condition->names, (std::set<std::wstring>{L"a", L"b"}));
}
