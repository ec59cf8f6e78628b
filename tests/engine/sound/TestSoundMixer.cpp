/*
 * Checks how sound definitions in XML become mixers, variables and cues, and how a change of a
 * variable ends up in a wave's volume and pitch. A global variable is set at once or faded by
 * Update; the mixers that read it are evaluated again, and the result is written to the current
 * wave of the affected live cues. Cue variables take the same path for one target cue. The last
 * tests look at the silent plug-in's handles, at the choice between cue and wave, and at curve
 * evaluation by itself.
 */
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/NULLSound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundMixer.h"

#include "FakeSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
    // A failed parse is reported but does not stop the test, so the node is returned either way.
    // The message narrows the text character by character, which suits the plain ASCII definitions
    // used here.
    XML::Node Parse(const std::wstring& text)
    {
        XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, true)) << std::string(text.begin(), text.end());
        return node;
    }

    // The volume mixer of the worked example: SOUND_VOLUME 0 ... 100 scales the volume 0 ... 1.
    const std::wstring kVolumeMixer = LR"(
        <MIXER NAME="MASTER" MAX_VOLUME="1">
          <VARIABLES VARIABLE="SOUND_VOLUME" CONTROLS="VOLUME" OPERATION="DEFAULT" CALC_LENGTH_BY_POSITION="1">
            <CONTROLPOINT DATA="0" POSITION="0"/>
            <CONTROLPOINT DATA="1" POSITION="100"/>
          </VARIABLES>
        </MIXER>
        <CUE NAME="MATCH"><WAVES_TO_PLAY><WAVE WAVE="match"/></WAVES_TO_PLAY><MIXER>"|MASTER|"</MIXER></CUE>
        <CUE NAME="QUIET"><WAVES_TO_PLAY><WAVE WAVE="quiet"/></WAVES_TO_PLAY></CUE>
        <GLOBAL_VARIABLE NAME="SOUND_VOLUME" VAR_VALUE="50"/>
        <GLOBAL_VARIABLE NAME="UNUSED" VAR_VALUE="1"/>)";

    class SoundMixerTest : public ::testing::Test
    {
    protected:
        // Puts the fragments under one SOUNDS root, so a test can list mixers, cues and variables
        // side by side.
        void Load(const std::wstring& definitions) { sound.LoadDefinitions(L"<SOUNDS>" + definitions + L"</SOUNDS>"); }

        // Gives null for a name that is not defined. The tests use the result without a check, so
        // the variable has to be in the loaded definitions.
        std::shared_ptr<IGlobalSoundVariable> Global(const std::wstring& name)
        {
            return sound.GetGlobalVariable(name).lock();
        }

        // Has to stay above sound, which is given its address: members are constructed in order of
        // declaration and destroyed in reverse.
        SoundBaseParams params;
        SoundFakes::Sound sound{&params};
    };

    // Notes every value it is told about.
    class RecordingVariable : public IGlobalSoundVariable
    {
    public:
        using IGlobalSoundVariable::IGlobalSoundVariable;

        // Records the value and does not call the base class. The table test compares this list to
        // see how often, and with what, the variable was told.
        bool OnValueChanged(const float& value) override
        {
            told.push_back(value);
            return true;
        }

        std::vector<float> told;
    };
}

TEST_F(SoundMixerTest, AVolumeMixerFollowsItsGlobalVariableTickByTick)
{
    Load(kVolumeMixer);
    const auto cue = sound.MakeCue(L"MATCH");
    SoundFakes::Wave& wave = cue->CurrentWave();
    // SOUND_VOLUME 50 lies halfway along the curve from 0 to 100 and gives 0.5, which DEFAULT
    // multiplies into the starting volume of 1. The pitch has no control and stays 0.
    EXPECT_FLOAT_EQ(0.5f, wave.volume);
    EXPECT_FLOAT_EQ(0.0f, wave.pitch);

    // The rate is the share of the whole change made per second, not units per second. A tick of
    // 0.25 s at rate 2 covers half of the way from 50 to 100, so the variable reads 75 and the
    // wave 0.75.
    const float rate = 2.0f; // a change of 50 over 0.5 s
    const float delay = 0.0f;
    Global(L"SOUND_VOLUME")->SetValue(100.0f, rate, delay);
    EXPECT_FLOAT_EQ(0.5f, wave.volume);
    sound.Update(0.25f);
    EXPECT_FLOAT_EQ(0.75f, wave.volume);
    sound.Update(0.25f);
    EXPECT_FLOAT_EQ(1.0f, wave.volume);
    // One tick more than the fade needs: the value must stay on its target and not run past it.
    sound.Update(0.25f);
    EXPECT_FLOAT_EQ(1.0f, wave.volume);

    // A cue whose prefab names no mixer keeps its level.
    EXPECT_FLOAT_EQ(1.0f, sound.MakeCue(L"QUIET")->CurrentWave().volume);
}

TEST_F(SoundMixerTest, GlobalVariableChangesAndFades)
{
    struct Tick
    {
        float seconds;
        float value;
        int reapplied; // mixer re-applications so far; -1 when the case does not count them
    };
    // One change of a variable that starts at 50: the arguments of SetValue, what must hold right
    // after the call, and then the ticks in order. The ticks build on each other, as the variable
    // keeps its state between them.
    struct Case
    {
        const char* name;
        float value, rate, delay;
        float valueAfterSet;
        int reappliedBySet;
        std::vector<Tick> ticks;
    };
    // Fade goes from 50 to 80 at rate 2, so 0.25 s adds 30 x 0.5 = 15 and gives 65. Delayed waits
    // 1 s: 0.5 + 0.49 = 0.99 is still too early, and the next 0.02 passes the mark. In DelayedFade
    // the first tick uses up the delay exactly, and the fade starts with the second.
    const std::vector<Case> cases = {
        // Setting the position marks the chain dirty: one more re-application on the next tick.
        {"AtOnce", 80, 0, 0, 80, 1, {{0.1f, 80, 2}, {0.1f, 80, 2}}},
        {"Fade", 80, 2, 0, 50, 0, {{0.25f, 65, 1}, {0.25f, 80, 2}, {0.25f, 80, 2}}},
        {"Delayed", 80, 0, 1, 50, 0, {{0.5f, 50, -1}, {0.49f, 50, -1}, {0.02f, 80, -1}}},
        {"DelayedFade", 80, 2, 1, 50, 0, {{1.0f, 50, -1}, {0.25f, 65, -1}, {0.25f, 80, -1}}},
        {"SameValue", 50, 0, 0, 50, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh objects per case, so that a fade or a counter from one case cannot reach the next.
        // The parameters come first because the sound keeps to their address.
        SoundBaseParams ownParams;
        SoundFakes::Sound own(&ownParams);
        const auto variable = std::make_shared<RecordingVariable>(&own);
        variable->SetName(L"FADER");
        variable->SetValue(50.0f, 0.0f, 0.0f);
        ASSERT_TRUE(own.AddGlobalVariable(variable));
        // A mixer on the variable, so that re-applications show as queries for the live cues.
        own.LoadDefinitions(LR"(<SOUNDS><MIXER NAME="FADING"><VARIABLES VARIABLE="FADER"/></MIXER></SOUNDS>)");
        // Setting the start value and loading the mixer may already have left traces, so both
        // records are cleared before the change under test.
        variable->told.clear();
        own.playAbleQueries = 0;

        variable->SetValue(c.value, c.rate, c.delay);
        EXPECT_FLOAT_EQ(c.valueAfterSet, variable->GetValue());
        // A change at once re-applies the mixers inside SetValue. A fade or a delay leaves that to
        // the ticks, and setting the same value causes none at all.
        EXPECT_EQ(c.reappliedBySet, own.playAbleQueries);
        // Told even when nothing changed.
        EXPECT_EQ(std::vector<float>{c.valueAfterSet}, variable->told);
        for (size_t i = 0; i < c.ticks.size(); ++i)
        {
            own.Update(c.ticks[i].seconds);
            EXPECT_FLOAT_EQ(c.ticks[i].value, variable->GetValue()) << "tick " << i;
            // The delayed cases carry -1 and skip this check, so their ticks are judged by value
            // alone.
            if (c.ticks[i].reapplied >= 0)
            {
                EXPECT_EQ(c.ticks[i].reapplied, own.playAbleQueries) << "tick " << i;
            }
        }
    }
}

TEST_F(SoundMixerTest, ReapplyingReachesEachAffectedCueOnce)
{
    Load(LR"(
        <MIXER NAME="FIRST"><VARIABLES VARIABLE="X" OPERATION="SET"><CONTROLPOINT DATA="0" POSITION="0"/>
          <CONTROLPOINT DATA="10" POSITION="10"/></VARIABLES></MIXER>
        <MIXER NAME="SECOND"><VARIABLES VARIABLE="X" OPERATION="MULTIPLY"><CONTROLPOINT DATA="0.5"/></VARIABLES>
          <VARIABLES VARIABLE="X" OPERATION="ADD"><CONTROLPOINT DATA="0"/></VARIABLES></MIXER>
        <MIXER NAME="OTHER"><VARIABLES VARIABLE="Y"><CONTROLPOINT DATA="1"/></VARIABLES></MIXER>
        <CUE NAME="BOTH"><WAVES_TO_PLAY><WAVE WAVE="a"/></WAVES_TO_PLAY><MIXER>"|FIRST|""|SECOND|"</MIXER></CUE>
        <CUE NAME="NEITHER"><WAVES_TO_PLAY><WAVE WAVE="b"/></WAVES_TO_PLAY><MIXER>"|OTHER|"</MIXER></CUE>
        <GLOBAL_VARIABLE NAME="X" VAR_VALUE="4"/>
        <GLOBAL_VARIABLE NAME="Z" VAR_VALUE="0"/>)");
    // An assertion that ends the test, since the expected volumes below depend on both names being
    // read, and in this order.
    ASSERT_EQ((std::vector<std::wstring>{L"FIRST", L"SECOND"}), sound.prefabs.at(L"BOTH")->mixerNames);
    const auto both = sound.MakeCue(L"BOTH");
    const auto neither = sound.MakeCue(L"NEITHER");
    // Mixers in the prefab's order, each on the result of the one before: 4, then x 0.5.
    EXPECT_FLOAT_EQ(2.0f, both->CurrentWave().volume);
    // The fake wave keeps a list of the volumes it was given, so the length of the list counts the
    // applications. Comparing lengths shows a repeated write even when the value would be the
    // same.
    const size_t bothApplied = both->CurrentWave().volumes.size();
    const size_t neitherApplied = neither->CurrentWave().volumes.size();

    Global(L"X")->SetValue(6.0f, 0.0f, 0.0f);
    // X is read by two mixers and three controls of this cue, yet the wave gets one new volume:
    // FIRST sets 6, SECOND halves it to 3 and adds 0. The cue that names OTHER is left alone.
    EXPECT_EQ(bothApplied + 1, both->CurrentWave().volumes.size());
    EXPECT_EQ(neitherApplied, neither->CurrentWave().volumes.size());
    EXPECT_FLOAT_EQ(3.0f, both->CurrentWave().volume);

    sound.playAbleQueries = 0;
    // No mixer reads Z, so the change does not even ask for the live cues.
    Global(L"Z")->SetValue(6.0f, 0.0f, 0.0f);
    EXPECT_EQ(0, sound.playAbleQueries);
    EXPECT_EQ(bothApplied + 1, both->CurrentWave().volumes.size());
}

TEST_F(SoundMixerTest, ControlOperations)
{
    // One control applied to a given volume and pitch. Both results are compared, which also shows
    // that the value not aimed at stays as it was.
    struct Case
    {
        const wchar_t* controls;
        const wchar_t* operation;
        float data;
        float volume, pitch;
        float expectedVolume, expectedPitch;
    };
    // DEFAULT depends on its target: it multiplies a volume, 0.5 x 0.3 = 0.15, but adds to a
    // pitch, 0.1 + 0.3 = 0.4. MINIMIZE keeps the smaller of value and data, MAXIMIZE the larger.
    const std::vector<Case> cases = {
        {L"VOLUME", L"MINIMIZE", 0.3f, 0.8f, 0.0f, 0.3f, 0.0f},
        {L"VOLUME", L"MINIMIZE", 0.3f, 0.2f, 0.0f, 0.2f, 0.0f},
        {L"VOLUME", L"MAXIMIZE", 0.3f, 0.2f, 0.0f, 0.3f, 0.0f},
        {L"VOLUME", L"MAXIMIZE", 0.3f, 0.8f, 0.0f, 0.8f, 0.0f},
        {L"VOLUME", L"DEFAULT", 0.3f, 0.5f, 0.1f, 0.15f, 0.1f},
        {L"PITCH", L"DEFAULT", 0.3f, 0.5f, 0.1f, 0.5f, 0.4f},
        {L"VOLUME", L"ADD", 0.3f, 0.5f, 0.0f, 0.8f, 0.0f},
        {L"PITCH", L"MULTIPLY", 0.3f, 1.0f, 0.5f, 1.0f, 0.15f},
        {L"PITCH", L"SET", 0.3f, 1.0f, 0.5f, 1.0f, 0.3f},
        {L"VOLUME", L"5", 0.3f, 1.0f, 0.0f, 0.3f, 0.0f}, // a number names its value
        // Unknown words: the operation reads as DEFAULT, the target as VOLUME.
        {L"VOLUME", L"LOUDER", 0.3f, 0.5f, 0.0f, 0.15f, 0.0f},
        {L"BOTH", L"ADD", 0.3f, 0.5f, 0.0f, 0.8f, 0.0f},
        // Without limits in the file: the volume is free, the pitch stays within -1 ... 1.
        {L"VOLUME", L"SET", 7.0f, 1.0f, 0.0f, 7.0f, 0.0f},
        {L"PITCH", L"ADD", 3.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {L"PITCH", L"ADD", -3.0f, 1.0f, 0.0f, 1.0f, -1.0f},
    };
    // The variable has to exist, as a control on an unknown one contributes nothing. Its value
    // does not matter here, because a curve with a single point gives that point's data for any
    // input.
    Load(LR"(<GLOBAL_VARIABLE NAME="X"/>)");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.controls) + L" " + c.operation + L" " + std::to_wstring(c.data));
        const ISoundMixer mixer(Parse(std::wstring(L"<MIXER NAME=\"M\"><VARIABLES VARIABLE=\"X\" CONTROLS=\"") +
                                      c.controls + L"\" OPERATION=\"" + c.operation + L"\"><CONTROLPOINT DATA=\"" +
                                      std::to_wstring(c.data) + L"\"/></VARIABLES></MIXER>"),
                                &sound);
        float volume = c.volume;
        float pitch = c.pitch;
        // The mixer is evaluated directly on two local values, with no cue, so no wave or earlier
        // mixer plays a part.
        mixer.Evaluate(volume, pitch, nullptr);
        EXPECT_FLOAT_EQ(c.expectedVolume, volume);
        EXPECT_FLOAT_EQ(c.expectedPitch, pitch);
    }
}

TEST_F(SoundMixerTest, ControlsWithoutAValueContributeNothing)
{
    Load(LR"(<GLOBAL_VARIABLE NAME="X" VAR_VALUE="1"/>)");
    // The first control has no points and the second names an unknown variable, so neither SET
    // happens. The volume stays at 0.1 and is then raised to MIN_VOLUME 0.25. The pitch control
    // works, and the file's wider limits let 2.5 through where the default range would cut it to
    // 1.
    const ISoundMixer mixer(Parse(LR"(
        <MIXER NAME="M" MIN_VOLUME="0.25" MAX_VOLUME="2" MIN_PITCH="-3" MAX_PITCH="3">
          <VARIABLES VARIABLE="X" OPERATION="SET"/>
          <VARIABLES VARIABLE="NOWHERE" OPERATION="SET"><CONTROLPOINT DATA="9"/></VARIABLES>
          <VARIABLES VARIABLE="X" CONTROLS="PITCH" OPERATION="ADD"><CONTROLPOINT DATA="2.5"/></VARIABLES>
        </MIXER>)"),
                            &sound);
    float volume = 0.1f;
    float pitch = 0.0f;
    mixer.Evaluate(volume, pitch, nullptr);
    EXPECT_FLOAT_EQ(0.25f, volume);
    EXPECT_FLOAT_EQ(2.5f, pitch);
}

TEST_F(SoundMixerTest, CueVariables)
{
    Load(LR"(
        <MIXER NAME="DISTANCE"><VARIABLES VARIABLE="DIST" OPERATION="SET">
          <CONTROLPOINT DATA="0" POSITION="0"/><CONTROLPOINT DATA="10" POSITION="10"/></VARIABLES></MIXER>
        <CUE NAME="FAR"><WAVES_TO_PLAY><WAVE WAVE="a"/></WAVES_TO_PLAY><MIXER>"|DISTANCE|"</MIXER></CUE>
        <CUE_VARIABLE NAME="DIST" VAR_VALUE="2" INIT_VALUE="5"/>
        <CUE_VARIABLE NAME="DIST" VAR_VALUE="9"/>
        <CUE_VARIABLE NAME="PLAIN" VAR_VALUE="2"/>)");
    const auto variable = sound.GetCueVariable(L"DIST").lock();
    ASSERT_TRUE(variable);
    EXPECT_EQ(5.0f, variable->value); // INIT_VALUE wins, and the first definition stays
    EXPECT_EQ(2.0f, sound.GetCueVariable(L"PLAIN").lock()->value);

    // Two live cues from one prefab: both start from the variable's 5, and setting it for one must
    // leave the other alone.
    const auto near = sound.MakeCue(L"FAR");
    const auto far = sound.MakeCue(L"FAR");
    EXPECT_FLOAT_EQ(5.0f, far->CurrentWave().volume);

    EXPECT_TRUE(variable->SetValue(7.0f, far));
    EXPECT_FLOAT_EQ(7.0f, far->CurrentWave().volume);
    EXPECT_FLOAT_EQ(5.0f, near->CurrentWave().volume);
    EXPECT_EQ(7.0f, variable->GetValue(far));
    EXPECT_EQ(5.0f, variable->GetValue(near));
    // The cue itself is told the name and the new value, once, besides having its mixers applied
    // again.
    EXPECT_EQ((std::vector<std::pair<std::wstring, float>>{{L"DIST", 7.0f}}), far->told);
    // The target is held only for the call.
    EXPECT_EQ(nullptr, std::static_pointer_cast<ICueSoundVariableDefault>(variable)->target);

    // A cue that answers by setting the value again stores it once and stops there.
    near->echoVariables = true;
    // Here the target is given as a plain pointer, where the call above passed a shared one. The
    // single entry in told shows that the echo did not start another round.
    EXPECT_TRUE(variable->SetValue(3.0f, near.get()));
    EXPECT_EQ(1u, near->told.size());
    EXPECT_FLOAT_EQ(3.0f, near->CurrentWave().volume);
}

TEST_F(SoundMixerTest, AGlobalVariableOutranksACueValueOfTheSameName)
{
    Load(LR"(
        <MIXER NAME="DISTANCE"><VARIABLES VARIABLE="DIST" OPERATION="SET">
          <CONTROLPOINT DATA="0" POSITION="0"/><CONTROLPOINT DATA="10" POSITION="10"/></VARIABLES></MIXER>
        <CUE NAME="FAR"><WAVES_TO_PLAY><WAVE WAVE="a"/></WAVES_TO_PLAY><MIXER>"|DISTANCE|"</MIXER></CUE>
        <CUE_VARIABLE NAME="DIST" VAR_VALUE="5"/>
        <GLOBAL_VARIABLE NAME="DIST" VAR_VALUE="3"/>)");
    const auto cue = sound.MakeCue(L"FAR");
    // The cue takes the 7, but the mixer looks at the global DIST first and goes on reading 3.
    sound.GetCueVariable(L"DIST").lock()->SetValue(7.0f, cue);
    EXPECT_FLOAT_EQ(3.0f, cue->CurrentWave().volume);
}

TEST_F(SoundMixerTest, RepeatedDefinitions)
{
    Load(LR"(
        <MIXER NAME="M" MAX_VOLUME="1"/>
        <MIXER NAME="M" MAX_VOLUME="2"/>
        <GLOBAL_VARIABLE NAME="G" VAR_VALUE="1"/>
        <GLOBAL_VARIABLE NAME="G" VAR_VALUE="2"/>
        <GLOBAL_VARIABLE NAME="EMPTY"/>)");
    EXPECT_EQ(2.0f, sound.GetMixer(L"M")->maxVolume); // the last mixer wins
    EXPECT_FLOAT_EQ(1.0f, Global(L"G")->GetValue());  // the first variable wins
    // Without a VAR_VALUE the variable is still registered and reads 0.
    EXPECT_FLOAT_EQ(0.0f, Global(L"EMPTY")->GetValue());
    EXPECT_FALSE(sound.GetMixer(L"MISSING"));
    EXPECT_TRUE(sound.GetGlobalVariable(L"MISSING").expired());
    // Global and cue variables are looked up separately, so a global G is not found as a cue
    // variable.
    EXPECT_TRUE(sound.GetCueVariable(L"G").expired());
}

TEST_F(SoundMixerTest, APrefabIsRegisteredWithTheMixersItNames)
{
    Load(LR"(
        <MIXER NAME="A"/><MIXER NAME="B"/>
        <CUE NAME="ONE"><MIXER>"|A|""|MISSING|"</MIXER></CUE>
        <CUE NAME="TWO"><MIXER>"|A|"</MIXER><MIXER>"|B|"</MIXER></CUE>)");
    // Mixer A lists both prefabs. The unknown name next to it in ONE is passed over and does not
    // keep that prefab from being registered.
    EXPECT_EQ((std::set<std::wstring>{L"ONE", L"TWO"}), sound.GetMixer(L"A")->prefabNames);
    // Only the first MIXER element names mixers.
    EXPECT_TRUE(sound.GetMixer(L"B")->prefabNames.empty());
}

TEST(SoundPlugin, TheSilentPluginHandsOutExpiredHandles)
{
    SoundManager manager;
    ISound* const sound = manager.GetSound();
    EXPECT_TRUE(sound->Init());
    // Expired handles mean that a caller has to check the result of lock() before using it, since
    // there may be no sound behind it.
    EXPECT_TRUE(sound->CreatePlayAble(L"MATCH", 0.0f).expired());
    EXPECT_TRUE(sound->CreateCue(L"MATCH", 0.0f).expired());
    EXPECT_TRUE(sound->CreateWave(L"MATCH", 0.0f).expired());
    EXPECT_TRUE(sound->GetAllPlayAbles().empty());
}

TEST(SoundPlugin, APlayableIsACueFirstAndAWaveOtherwise)
{
    SoundBaseParams params;
    SoundFakes::Sound sound(&params);
    sound.LoadDefinitions(
        LR"(<SOUNDS><CUE NAME="MATCH"><WAVES_TO_PLAY><WAVE WAVE="x"/></WAVES_TO_PLAY></CUE></SOUNDS>)");
    // A defined cue wins over a wave. The name click has no definition and is therefore taken as a
    // wave, which is already playing when it is handed out with a delay of 0.
    EXPECT_EQ(CUE, sound.CreatePlayAble(L"MATCH", -1.0f).lock()->GetPlayableType());
    const auto wave = sound.CreatePlayAble(L"click", 0.0f).lock();
    ASSERT_TRUE(wave);
    EXPECT_EQ(WAVE, wave->GetPlayableType());
    EXPECT_TRUE(wave->IsPlaying());
}

TEST(SoundCurve, EvaluatedAsAMixerReadsIt)
{
    const std::wstring ramp = LR"(<CONTROLPOINT DATA="0" POSITION="0"/><CONTROLPOINT DATA="1" POSITION="100"/>)";
    struct Case
    {
        std::wstring attributes;
        std::wstring points;
        float input;
        std::optional<float> output;
    };
    // Without LOOP, input beyond the ends is held at the nearest point. With LOOP the way back
    // from 1 to 0 adds another 100, so -150 wraps to 50 and gives 0.5. With INTERPOL_TYPE NONE the
    // first point's data holds until the next one, hence 0 at 99. With CALC_LENGTH_BY_POSITION 0
    // an input of 0.5 gives 0.5, where a position of 0.5 would give 0.005.
    const std::vector<Case> cases = {
        {L"", ramp, 25.0f, 0.25f},
        {L"", ramp, 150.0f, 1.0f},
        {L"", ramp, -10.0f, 0.0f},
        // The closing segment counts: 200 long, 150 is halfway back, 250 wraps to 50.
        {L"LOOP=\"1\"", ramp, 150.0f, 0.5f},
        {L"LOOP=\"1\"", ramp, 250.0f, 0.5f},
        {L"LOOP=\"1\"", ramp, -150.0f, 0.5f},
        {L"", LR"(<CONTROLPOINT DATA="0" POSITION="0" INTERPOL_TYPE="NONE"/><CONTROLPOINT DATA="1" POSITION="100"/>)",
         99.0f, 0.0f},
        {L"CALC_LENGTH_BY_POSITION=\"0\"", ramp, 0.5f, 0.5f},
        {L"", LR"(<CONTROLPOINT DATA="7" POSITION="3"/>)", -5.0f, 7.0f},
        {L"", LR"(<CONTROLPOINT DATA="7" POSITION="3"/>)", 1000.0f, 7.0f},
        // A closed curve without length has only its start to give.
        {L"LOOP=\"1\"", LR"(<CONTROLPOINT DATA="3" POSITION="5"/><CONTROLPOINT DATA="9" POSITION="5"/>)", 12.0f, 3.0f},
        {L"LOOP=\"1\"", LR"(<CONTROLPOINT DATA="3" POSITION="5"/><CONTROLPOINT DATA="9" POSITION="5"/>)", -12.0f, 3.0f},
        {L"", L"", 1.0f, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes + L" " + c.points + L" at " + std::to_wstring(c.input));
        const Interpol<1, float> curve(Parse(L"<VARIABLES " + c.attributes + L">" + c.points + L"</VARIABLES>"));
        const std::optional<float> output = EvaluateCurve(curve, c.input);
        // Ends the test on a mismatch, because the comparison below dereferences both values.
        ASSERT_EQ(c.output.has_value(), output.has_value());
        if (c.output)
        {
            EXPECT_FLOAT_EQ(*c.output, *output);
        }
    }
}
