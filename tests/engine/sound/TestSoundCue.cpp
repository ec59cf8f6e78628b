/*
 * Tests how cue prefabs are read, how a sequence of waves is drawn from them, and how a cue plays
 * that sequence. The fixture builds small XML documents and loads them into the fake back end.
 * Drawing tests work on ISoundCueWaveListToPlay directly, while playing tests make a cue and end
 * its waves by hand to move it on. Picks come from one shared random generator, so a test that
 * expects fixed names resets it first.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundManager.h"

#include "FakeSound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;
using SoundFakes::SignalLog;

namespace
{
    // A plug-in that has read one document of prefabs.
    class SoundCueTest : public ::testing::Test
    {
    protected:
        // Wraps the cues in a root element. It may be called again within a test, which adds to
        // the prefabs.
        void Load(const std::wstring& cues) { sound.LoadDefinitions(L"<SOUNDS>" + cues + L"</SOUNDS>"); }

        // A name that was not loaded throws from at() and fails the test, so a misspelt one cannot
        // pass as an empty prefab.
        const ISoundCuePrefab& Prefab(const std::wstring& name) { return *sound.prefabs.at(name); }

        // The wave names of the drawn sequence.
        std::wstring Sequence(const std::wstring& name)
        {
            std::wstring names;
            // Each call draws a new sequence and so may differ from the last. The loop runs over a
            // member of a temporary, whose life the range-for extends to the end of the loop.
            for (const WaveListEntryPtr& entry : ISoundCueWaveListToPlay(Prefab(name)).entries)
                names += entry->waveName;
            return names;
        }

        // Declared before the sound, which is given its address, so it is built first and
        // destroyed last.
        SoundBaseParams params;
        SoundFakes::Sound sound{&params};
    };

    // A prefab of the given lists, each a string of one-letter wave names.
    std::wstring PrefabXML(const std::wstring& name, const std::wstring& attributes,
                           const std::vector<std::wstring>& lists)
    {
        std::wstring xml = L"<CUE NAME=\"" + name + L"\" " + attributes + L">";
        // An empty string still writes a WAVES_TO_PLAY element, so {"AB", "", "C"} gives three
        // lists, the middle one without waves.
        for (const std::wstring& list : lists)
        {
            xml += L"<WAVES_TO_PLAY>";
            for (const wchar_t wave : list)
                xml += L"<WAVE WAVE=\"" + std::wstring(1, wave) + L"\"/>";
            xml += L"</WAVES_TO_PLAY>";
        }
        return xml + L"</CUE>";
    }

    bool RepeatsAWaveInARow(const std::wstring& sequence)
    {
        // Starting at 1 gives each letter a predecessor and makes empty or one-letter sequences
        // return false. "ABBA" is caught at i = 2.
        for (size_t i = 1; i < sequence.size(); ++i)
            if (sequence[i] == sequence[i - 1])
                return true;
        return false;
    }
}

TEST_F(SoundCueTest, PrefabReadsItsParts)
{
    Load(PrefabXML(L"MATCH", L"LOOP=\"-1\" NEW_WAVE_EVERY_LOOP=\"1\" VOLUME_OFFSET=\"0.5\" PITCH_MULTIPLIER=\"3\"",
                   {L"AB", L"", L"C"}));
    const ISoundCuePrefab& prefab = Prefab(L"MATCH");
    EXPECT_EQ(ISoundCuePrefab::loopForever, prefab.loop);
    EXPECT_TRUE(prefab.newWaveEveryLoop);
    EXPECT_EQ(0.5f, prefab.soundParams.volumeOffset);
    // Neither this multiplier nor the pitch offset below is in the document, so they show the
    // neutral defaults of 1 and 0.
    EXPECT_EQ(1.0f, prefab.soundParams.volumeMultiplier);
    EXPECT_EQ(0.0f, prefab.soundParams.pitchOffset);
    EXPECT_EQ(3.0f, prefab.soundParams.pitchMultiplier);
    ASSERT_EQ(3u, prefab.waveLists.size());
    EXPECT_EQ(2u, prefab.waveLists[0].size());
    // The empty list keeps its place, so the index of the list after it does not shift.
    EXPECT_TRUE(prefab.waveLists[1].empty());
    EXPECT_EQ(L"C", prefab.waveLists[2][0]->waveName);
}

TEST_F(SoundCueTest, WaveSequences)
{
    Load(PrefabXML(L"THREE", L"LOOP=\"3\"", {L"A", L"B"}) + PrefabXML(L"NONE", L"LOOP=\"0\"", {L"A"}) +
         PrefabXML(L"EMPTY_LIST", L"LOOP=\"2\"", {L"", L"A"}) + PrefabXML(L"NO_LISTS", L"LOOP=\"2\"", {}));
    // One wave comes from each list per pass, and LOOP counts the passes: A then B, three times
    // over.
    EXPECT_EQ(L"ABABAB", Sequence(L"THREE"));
    EXPECT_EQ(L"", Sequence(L"NONE"));
    // An empty list adds nothing but does not end the pass, so two passes still yield A twice.
    EXPECT_EQ(L"AA", Sequence(L"EMPTY_LIST"));
    EXPECT_EQ(L"", Sequence(L"NO_LISTS"));
}

TEST_F(SoundCueTest, AnEndlessCueDrawsTheMostPassesAndReplaysThem)
{
    Load(PrefabXML(L"ENDLESS", L"LOOP=\"-1\"", {L"A"}) + PrefabXML(L"LONG", L"LOOP=\"1000\"", {L"A"}));
    ISoundCueWaveListToPlay endless(Prefab(L"ENDLESS"));
    EXPECT_EQ(256u, endless.entries.size());
    EXPECT_TRUE(endless.loopForever);
    WaveListEntryPtr entry;
    // 600 calls go past the 256 drawn entries twice (2 * 256 = 512), so the sequence must have
    // started over more than once.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(endless.Next(entry)) << i;

    // 1000 passes are cut to the same 256, but a finite cue is not replayed: after 256 calls the
    // next one fails.
    ISoundCueWaveListToPlay capped(Prefab(L"LONG"));
    EXPECT_EQ(256u, capped.entries.size());
    EXPECT_FALSE(capped.loopForever);
    for (int i = 0; i < 256; ++i)
        capped.Next(entry);
    EXPECT_FALSE(capped.Next(entry));

    // Endless but empty: nothing to replay.
    Load(PrefabXML(L"ENDLESS_EMPTY", L"LOOP=\"-1\"", {L""}));
    ISoundCueWaveListToPlay empty(Prefab(L"ENDLESS_EMPTY"));
    EXPECT_FALSE(empty.Next(entry));
}

TEST_F(SoundCueTest, PicksFollowTheUnseededGenerator)
{
    Load(PrefabXML(L"ANY", L"LOOP=\"8\"", {L"ABC"}) +
         PrefabXML(L"NEW", L"LOOP=\"8\" NEW_WAVE_EVERY_LOOP=\"1\"", {L"ABC"}) +
         PrefabXML(L"PAIR", L"LOOP=\"40\" NEW_WAVE_EVERY_LOOP=\"1\"", {L"AB"}) +
         PrefabXML(L"FREE", L"LOOP=\"40\"", {L"AB"}));

    // Every run of the program starts from the same generator state, so these are fixed.
    ISoundCueWaveListToPlay::GetRandomizer() = MyMath::RandomizerKISS();
    EXPECT_EQ(L"AAAACAAB", Sequence(L"ANY"));
    ISoundCueWaveListToPlay::GetRandomizer() = MyMath::RandomizerKISS();
    // NEW_WAVE_EVERY_LOOP forbids the same wave twice in a row, whereas the sequence for ANY opens
    // with four A.
    EXPECT_EQ(L"ACABCBCB", Sequence(L"NEW"));

    // With two waves and no repeats allowed, the picks can only alternate. The generator runs on
    // from the reset above, so the result for FREE below is fixed as well.
    const std::wstring alternating = Sequence(L"PAIR");
    EXPECT_FALSE(RepeatsAWaveInARow(alternating)) << alternating;
    EXPECT_TRUE(RepeatsAWaveInARow(Sequence(L"FREE")));
}

TEST_F(SoundCueTest, TemplateCopyHoldsTheOneEntryEverywhere)
{
    Load(PrefabXML(L"TEMPLATE", L"LOOP=\"2\" VOLUME_MULTIPLIER=\"0.5\"", {L"AB", L"CD", L"EF"}));
    auto entry = std::make_shared<ISoundCueWaveListToPlayEntry>();
    entry->waveName = L"X";
    // This constructor keeps the name, loop and levels of the template but puts the given entry in
    // place of each wave.
    const ISoundCuePrefab copy(Prefab(L"TEMPLATE"), entry);
    EXPECT_EQ(L"TEMPLATE", copy.GetName());
    EXPECT_EQ(2u, copy.loop);
    EXPECT_EQ(0.5f, copy.soundParams.volumeMultiplier);
    int copies = 0;
    // Compares pointers, not names: three lists of two waves must all hold the one shared entry,
    // hence six.
    for (const auto& list : copy.waveLists)
        for (const WaveListEntryPtr& held : list)
            copies += held == entry ? 1 : 0;
    EXPECT_EQ(6, copies);
    // The template keeps its own entries.
    EXPECT_EQ(L"A", Prefab(L"TEMPLATE").waveLists[0][0]->waveName);
}

TEST_F(SoundCueTest, ACueWalksItsWavesAndStopsAtTheEnd)
{
    Load(PrefabXML(L"WALK", L"LOOP=\"2\"", {L"A", L"B"}));
    // The negative delay keeps the cue from starting inside MakeCue, so the log is connected in
    // time to note "started".
    const auto cue = sound.MakeCue(L"WALK", -1.0f);
    SignalLog log(*cue);
    EXPECT_EQ(L"WALK", cue->GetName());
    EXPECT_EQ(CUE, cue->GetPlayableType());
    EXPECT_TRUE(cue->Play(0.0f));

    std::wstring played;
    for (int i = 0; i < 4; ++i)
    {
        // Fetched anew in each round, because stopping a wave makes the cue move to its next one.
        // Two passes over two lists make the four rounds.
        SoundFakes::Wave& wave = cue->CurrentWave();
        played += wave.GetName();
        EXPECT_TRUE(wave.IsPlaying()) << i;
        EXPECT_TRUE(cue->IsPlaying()) << i;
        wave.Stop(); // the sample has ended
    }
    EXPECT_EQ(L"ABAB", played);
    EXPECT_FALSE(cue->IsPlaying());
    EXPECT_TRUE(cue->stopped);
    // The waves' own starts and stops stay inside the cue.
    EXPECT_EQ((std::vector<std::string>{"started", "stopped"}), log.events);
}

TEST_F(SoundCueTest, ACueMirrorsItsWaveOnceEach)
{
    Load(PrefabXML(L"ONE", L"", {L"A"}));
    // Already playing before the log is connected, so the expected events begin with the first
    // pause.
    const auto cue = sound.MakeCue(L"ONE");
    SignalLog log(*cue);
    SoundFakes::Wave& wave = cue->CurrentWave();

    // The cue passes each call to its wave. The wave then signals too, and the cue must not
    // announce that a second time.
    cue->Pause(true);
    cue->Pause(false);
    EXPECT_EQ((std::vector<bool>{true, false}), wave.pauseCalls);
    // Paused and resumed from the device side.
    wave.Pause(true);
    wave.Pause(false);
    EXPECT_EQ((std::vector<std::string>{"paused", "resumed", "paused", "resumed"}), log.events);

    EXPECT_TRUE(cue->Stop());
    EXPECT_EQ(1, wave.stopCalls);
    EXPECT_EQ("stopped", log.events.back());
    // Four events from pausing and one stop: the wave's own stop adds no second "stopped".
    EXPECT_EQ(5u, log.events.size());
}

TEST_F(SoundCueTest, ACueWithoutWavesStopsAtOnce)
{
    // LOOP 0 draws no entries, so CreateCue finds no first wave and marks the cue stopped, yet
    // still returns it.
    Load(PrefabXML(L"NONE", L"LOOP=\"0\"", {L"A"}));
    const auto cue = sound.MakeCue(L"NONE");
    ASSERT_TRUE(cue);
    EXPECT_FALSE(cue->currentWave);
    EXPECT_TRUE(cue->stopped);
    EXPECT_FALSE(cue->Play(0.0f));
    EXPECT_FALSE(cue->IsPlaying());
}

TEST_F(SoundCueTest, ACueStartsAfterItsDelayFromTheUpdateTimer)
{
    Load(PrefabXML(L"LATER", L"", {L"A"}));
    const auto cue = sound.MakeCue(L"LATER", 0.5f);
    EXPECT_FALSE(cue->started);
    EXPECT_EQ(0, cue->CurrentWave().playCalls);
    // 0.6 seconds pass the delay of 0.5. The step goes to the engine's shared update timer;
    // Sound::Update is not involved.
    MyEngine::GetInstance()->GetUpdateTimer().Update(0.6, true);
    EXPECT_TRUE(cue->IsPlaying());
    EXPECT_TRUE(cue->CurrentWave().IsPlaying());
}

TEST_F(SoundCueTest, WithoutMixersEveryWavePlaysAtThePrefabsLevel)
{
    Load(PrefabXML(
        L"LEVEL",
        L"LOOP=\"2\" VOLUME_OFFSET=\"0.5\" VOLUME_MULTIPLIER=\"2\" PITCH_OFFSET=\"0.25\" PITCH_MULTIPLIER=\"4\"",
        {L"A"}));
    const auto cue = sound.MakeCue(L"LEVEL");
    // Ending the first wave makes the cue create the second, so the loop checks a later wave as
    // well as the one chosen at creation.
    cue->CurrentWave().Stop();
    ASSERT_EQ(2u, cue->waves.size());
    for (const auto& wave : cue->waves)
    {
        EXPECT_FLOAT_EQ(3.0f, wave->volume); // (1 + 0.5) x 2
        EXPECT_FLOAT_EQ(1.0f, wave->pitch);  // 0.25 x 4
    }
}

TEST_F(SoundCueTest, DestroyingACueStopsItsWave)
{
    Load(PrefabXML(L"ONE", L"", {L"A"}));
    auto cue = sound.MakeCue(L"ONE");
    // An owning copy keeps the wave readable after the cue and its list are gone.
    const std::shared_ptr<SoundFakes::Wave> wave = cue->waves.front();
    // The cue has two owners, the back end's list and the local pointer; both must let go before
    // its destructor runs.
    sound.cues.clear();
    cue.reset();
    EXPECT_EQ(1, wave->stopCalls);
    EXPECT_FALSE(wave->IsPlaying());
}
