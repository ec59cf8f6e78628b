/*
 * Runs the OpenAL sound through its public calls and checks the result on its objects and on the
 * OpenAL sources themselves. Most tests build a small definitions document from the Bank, Wave and
 * Cue helpers, initialise the sound on it and then create waves or cues by name; a few use the
 * game's own definitions. A start time of 0 plays at once, while -1 only creates the object.
 * Nothing advances on its own: finished playables are dropped in Update, so tests call it directly
 * or through UpdateUntil. The sound hands out weak handles, and their expiry shows that it has let
 * go.
 */
#include "OpenALFixture.h"

#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "WavFile.h"

#include <AL/alc.h>

#include <gtest/gtest.h>

using namespace OpenAL;

namespace
{
    // 20 ms of a quiet tone at 22.05 kHz.
    std::string ShortWav()
    {
        std::string samples;
        // A sawtooth that climbs from 0 to 4900 and repeats every 50 samples, which is 441 Hz at
        // this rate.
        for (int i = 0; i < 441; ++i)
            WavFile::PutU16(samples, static_cast<uint16_t>((i % 50) * 100));
        return WavFile::Mono16(samples);
    }

    // The attributes go into the opening tag as given, for settings such as AUTO_CREATE_CUES.
    std::string Bank(const std::string& name, const std::string& body, const std::string& attributes = "")
    {
        return "<WAVE_BANK NAME=\"" + name + "\" " + attributes + ">" + body + "</WAVE_BANK>";
    }

    std::string Wave(const std::string& name, const std::string& file = "short.wav")
    {
        return "<WAVE_ENTRY NAME=\"" + name + "\" FILE_NAME=\"" + file + "\"/>";
    }

    // An empty bank leaves the WAVEBANK attribute out altogether instead of writing it empty,
    // which gives a list entry that names no bank.
    std::string Cue(const std::string& name, const std::string& wave, const std::string& bank,
                    const std::string& attributes = "")
    {
        const std::string bankAttribute = bank.empty() ? "" : " WAVEBANK=\"" + bank + "\"";
        return "<CUE_ENTRY NAME=\"" + name + "\" " + attributes + "><WAVES_TO_PLAY><WAVE WAVE=\"" + wave + "\"" +
               bankAttribute + "/></WAVES_TO_PLAY></CUE_ENTRY>";
    }

    // An expired handle gives null, so callers check the result before using it. The returned
    // pointer also keeps the cue alive for as long as the test holds it.
    std::shared_ptr<OALSoundCue> AsCue(const std::weak_ptr<Engine::ISoundCue>& cue)
    {
        return std::static_pointer_cast<OALSoundCue>(cue.lock());
    }
}

class OALSoundTest : public OpenALTest
{
protected:
    // The base constructor has mounted the folder by now, and the file must be there before a test
    // initialises the sound, because the banks load their waves then.
    OALSoundTest() { folder.Write("short.wav", ShortWav()); }
};

TEST_F(OALSoundTest, InitialisingTwiceOpensNothingNew)
{
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS>" + Bank("ONE", Wave("w")) + "</OPENAL_PARAMS>"));
    ALCcontext* const context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    const auto bank = sound->GetWavebank(L"ONE");
    // The second call succeeds without opening another context or reading the banks again: the
    // same bank object is still found, and there is still one.
    EXPECT_TRUE(sound->Init());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_EQ(sound->GetWavebank(L"ONE"), bank);
    EXPECT_EQ(sound->GetWavebanks().size(), 1u);
}

TEST_F(OALSoundTest, WithoutItsSectionTheSoundWorksWithNoBanks)
{
    // The document reads but has no OPENAL_PARAMS section. Initialising still succeeds, and asking
    // for a cue or wave gives an expired handle instead of an error.
    ASSERT_TRUE(InitWithDefinitions("<OTHER/>"));
    EXPECT_TRUE(sound->GetWavebanks().empty());
    EXPECT_TRUE(sound->CreateCue(L"MATCH", 0.0f).expired());
    EXPECT_TRUE(sound->CreateWave(L"w", 0.0f).expired());
}

TEST_F(OALSoundTest, BanksAreAskedDefaultFirstThenInNameOrder)
{
    folder.Write("other.wav", ShortWav());
    // The order of asking is ZZZ as the default, then BBB, then MMM. SHARED is in MMM and ZZZ, so
    // ZZZ answers; TWO is in MMM and BBB, so BBB answers although MMM comes first in the document.
    ASSERT_TRUE(InitWithDefinitions(
        "<OPENAL_PARAMS DEFAULT_WAVEBANK=\"ZZZ\">" +
        Bank("MMM", Wave("m") + Cue("SHARED", "m", "MMM") + Cue("TWO", "m", "MMM")) +
        Bank("ZZZ", Wave("z") + Cue("SHARED", "z", "ZZZ")) + Bank("BBB", Wave("b") + Cue("TWO", "b", "BBB")) +
        Bank("MMM", Wave("dup") + Cue("DUPLICATE_ONLY", "dup", "MMM")) + "</OPENAL_PARAMS>"));

    // Four banks are written but two are called MMM, so three remain.
    EXPECT_EQ(sound->GetWavebanks().size(), 3u);
    EXPECT_FALSE(sound->GetWavebank(L"MMM")->HasCuePrefab(L"DUPLICATE_ONLY")) << "the first bank of a name stays";
    EXPECT_EQ(sound->GetDefaultWavebank(), sound->GetWavebank(L"ZZZ"));

    struct Case
    {
        const wchar_t* cue;
        const wchar_t* bank;
        const wchar_t* wave;
    };
    const Case cases[] = {{L"SHARED", L"ZZZ", L"z"}, {L"TWO", L"BBB", L"b"}};
    for (const Case& c : cases)
    {
        const auto cue = AsCue(sound->CreateCue(c.cue, -1.0f));
        ASSERT_NE(cue, nullptr) << c.cue;
        EXPECT_EQ(cue->GetBank()->GetName(), c.bank);
        ASSERT_NE(cue->currentWave, nullptr);
        EXPECT_EQ(cue->currentWave->GetName(), c.wave);
    }
    EXPECT_TRUE(sound->CreateCue(L"NOWHERE", 0.0f).expired());
}

TEST_F(OALSoundTest, AnUnknownDefaultBankLeavesTheFirstLoaded)
{
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS DEFAULT_WAVEBANK=\"NONE\">" + Bank("SECOND", Wave("w")) +
                                    Bank("FIRST", Wave("w")) + "</OPENAL_PARAMS>"));
    // SECOND comes first in the document but last by name, so this tells load order from name
    // order.
    EXPECT_EQ(sound->GetDefaultWavebank(), sound->GetWavebank(L"SECOND"));
}

TEST_F(OALSoundTest, MP3AnywhereInTheLowerCasedNameStreams)
{
    const std::string mp3 = ReadFile(TestSupport::BesideTestExecutable(MAHJONGG_TEST_SOUNDS "blip.mp3"));
    folder.Write("Upper.MP3", mp3);
    folder.Write("blip.mp3.bak", mp3);
    // MP3 data under a name without "mp3". As a STREAM_WAVE_ENTRY it streams whatever its name; as
    // a plain WAVE_ENTRY it is read as a WAV file and refused.
    folder.Write("forced.bin", mp3);
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS>" +
                                    Bank("B", Wave("upper", "Upper.MP3") + Wave("bak", "blip.mp3.bak") +
                                                  Wave("plain", "short.wav") +
                                                  "<STREAM_WAVE_ENTRY NAME=\"forced\" FILE_NAME=\"forced.bin\"/>" +
                                                  Wave("missing", "none.wav") + Wave("refused", "forced.bin")) +
                                    "</OPENAL_PARAMS>"));

    struct Case
    {
        const wchar_t* wave;
        bool exists;
        bool streams;
    };
    const Case cases[] = {{L"upper", true, true},  {L"bak", true, true},       {L"forced", true, true},
                          {L"plain", true, false}, {L"missing", false, false}, {L"refused", false, false}};
    for (const Case& c : cases)
    {
        const auto wave = sound->CreateWave(c.wave, -1.0f).lock();
        EXPECT_EQ(wave != nullptr, c.exists) << c.wave;
        // Casting a null wave gives null, so the rows for waves that do not exist expect no
        // streaming.
        EXPECT_EQ(std::dynamic_pointer_cast<OALStreamWave>(wave) != nullptr, c.streams) << c.wave;
    }
}

TEST_F(OALSoundTest, FilesThatDoNotPlayAreSkippedWithALineNamingThem)
{
    folder.Write("garbage.wav", "no RIFF here, just text");
    // The data chunk claims far more than the file holds.
    folder.Write("oversized.wav", WavFile::Riff(WavFile::Chunk("fmt ", WavFile::Format(1, 1, 22050, 16)) +
                                                WavFile::Chunk("data", "abcd", 0x7FFFFFF0u)));
    // 24-bit samples, which OpenAL has no format for.
    folder.Write("deep.wav", WavFile::Riff(WavFile::Chunk("fmt ", WavFile::Format(1, 1, 22050, 24)) +
                                           WavFile::Chunk("data", std::string(30, '\1'))));
    // An MP3 frame starts with eleven set bits, which a run of 0x55 bytes never contains, so the
    // decoder finds no frame.
    folder.Write("garbage.mp3", std::string(3000, '\x55'));
    // Has to exist before the sound is initialised, because the lines are written while the bank
    // loads.
    const TestSupport::DebugLines lines;
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS>" +
                                    Bank("B", Wave("garbage", "garbage.wav") + Wave("oversized", "oversized.wav") +
                                                  Wave("deep", "deep.wav") + Wave("noise", "garbage.mp3") +
                                                  Wave("missing", "none.wav") + Wave("fine")) +
                                    "</OPENAL_PARAMS>"));
    for (const char* line :
         {"OpenAL::OALWavebank::Load B: garbage.wav skipped: it is no WAV file this sound can read (BAD_WAVEFILE)!",
          "OpenAL::OALWavebank::Load B: oversized.wav skipped: it is no WAV file this sound can read (BAD_WAVEFILE)!",
          "OpenAL::OALWavebank::Load B: deep.wav skipped: OpenAL plays no samples of its layout!",
          "OpenAL::OALWavebank::Load B: garbage.mp3 skipped: it holds no MP3 frame!",
          "OpenAL::OALWavebank::Load B: none.wav skipped: not found!"})
        EXPECT_EQ(lines.Count(line), 1u) << line << "\n" << lines.text;
    for (const wchar_t* wave : {L"garbage", L"oversized", L"deep", L"noise", L"missing"})
        EXPECT_FALSE(sound->CreateWave(wave, -1.0f).lock()) << wave;
    // The good entry comes last in the bank, so this also shows that a skipped file does not stop
    // the entries after it from loading.
    EXPECT_TRUE(sound->CreateWave(L"fine", -1.0f).lock());
}

TEST_F(OALSoundTest, ACueEntryReplacesTheAutomaticCueOfItsName)
{
    folder.Write("b.wav", ShortWav());
    // AUTO_CREATE_CUES gives each wave a cue of its own name. The explicit entry "a" plays wave
    // "b", so its wave tells it from the automatic cue "a", which would play "a".
    ASSERT_TRUE(InitWithDefinitions(
        "<OPENAL_PARAMS>" +
        Bank("AUTO",
             "<DEFAULT_CUE NAME=\"TEMPLATE\"><WAVES_TO_PLAY><WAVE WAVE=\"x\"/></WAVES_TO_PLAY></DEFAULT_CUE>" +
                 Wave("a") + Wave("b", "b.wav") + Cue("a", "b", "AUTO"),
             "AUTO_CREATE_CUES=\"1\"") +
        "</OPENAL_PARAMS>"));
    const auto replaced = AsCue(sound->CreateCue(L"a", -1.0f));
    const auto automatic = AsCue(sound->CreateCue(L"b", -1.0f));
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(replaced->currentWave->GetName(), L"b");
    // The template lists a wave "x" that the bank does not have; the automatic cue plays the wave
    // it was made for instead.
    EXPECT_EQ(automatic->currentWave->GetName(), L"b");
    EXPECT_EQ(automatic->GetName(), L"b");
}

TEST_F(OALSoundTest, AWaveListEntryWithoutABankFinishesAtOnce)
{
    // Endless, so that choosing a wave could go round for ever.
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS>" + Bank("B", Wave("w") + Cue("LOST", "w", "", "LOOP=\"-1\"")) +
                                    "</OPENAL_PARAMS>"));
    const std::weak_ptr<Engine::ISoundCue> cue = sound->CreateCue(L"LOST", 0.0f);
    ASSERT_FALSE(cue.expired());
    // The cue is marked as stopped while it is being created, yet the handle stays valid until the
    // next Update removes it.
    EXPECT_TRUE(cue.lock()->stopped);
    sound->Update(0.01f);
    EXPECT_TRUE(cue.expired());
}

TEST_F(OALSoundTest, UnstartedPlayablesStayInTheirBank)
{
    ASSERT_TRUE(
        InitWithDefinitions("<OPENAL_PARAMS>" + Bank("B", Wave("w") + Cue("C", "w", "B")) + "</OPENAL_PARAMS>"));
    const std::weak_ptr<Engine::IWave> wave = sound->CreateWave(L"w", -1.0f);
    const std::weak_ptr<Engine::ISoundCue> cue = sound->CreateCue(L"C", -1.0f);
    // Several updates, because an object that is merely idle must not be taken for a finished one
    // and removed.
    for (int i = 0; i < 3; ++i)
        sound->Update(0.01f);
    ASSERT_FALSE(wave.expired());
    ASSERT_FALSE(cue.expired());
    EXPECT_FALSE(wave.lock()->stopped);
    EXPECT_FALSE(cue.lock()->started);

    // Started late through the handle, both play to their end and go.
    cue.lock()->Play(0.0f);
    wave.lock()->Play(0.0f);
    // The condition looks at weak handles only; a shared pointer held here would keep them from
    // expiring.
    EXPECT_TRUE(UpdateUntil([&] { return wave.expired() && cue.expired(); }));
}

TEST_F(OALSoundTest, TheMatchCuePlaysItsChimeAndIsDropped)
{
    ASSERT_TRUE(InitWithGameSounds());
    const std::weak_ptr<Engine::ISoundCue> cue = sound->CreateCue(L"MATCH", 0.0f);
    ASSERT_FALSE(cue.expired());
    // Held weakly, so that the test does not keep the wave alive and the expiry check at the end
    // means something.
    const std::weak_ptr<Engine::IWave> wave = cue.lock()->currentWave;
    SignalCount stops;
    cue.lock()->stoppedSignal.connect(&stops, &SignalCount::onSignal);
    EXPECT_TRUE(cue.lock()->IsPlaying());
    EXPECT_EQ(SourceInt(wave.lock(), AL_SOURCE_STATE), AL_PLAYING);
    const std::wstring waveName = wave.lock()->GetName();
    // The cue may choose either of two waves, so both names are accepted.
    EXPECT_TRUE(waveName == L"match_a" || waveName == L"match_b");

    EXPECT_TRUE(UpdateUntil([&] { return stops.count > 0; }));
    EXPECT_EQ(stops.count, 1);
    // UpdateUntil tests its condition before it updates, so it returns without another Update once
    // the signal has been counted. The one here lets the sound drop the stopped cue and its wave.
    sound->Update(0.01f);
    EXPECT_TRUE(cue.expired());
    EXPECT_TRUE(wave.expired());
}

TEST_F(OALSoundTest, TheMusicStreamKeepsTwoBuffersQueued)
{
    ASSERT_TRUE(InitWithGameSounds());
    const auto cue = AsCue(sound->CreateCue(L"MUSIC", 0.0f));
    ASSERT_NE(cue, nullptr);
    const auto stream = std::dynamic_pointer_cast<OALStreamWave>(cue->currentWave);
    ASSERT_NE(stream, nullptr);
    // Each round gives the stream time to use up data and then refill. The queue must be back at
    // two after every Update, since a source that runs out of buffers stops.
    for (int i = 0; i < 5; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sound->Update(0.01f);
        EXPECT_EQ(SourceInt(stream, AL_BUFFERS_QUEUED), 2);
        EXPECT_EQ(SourceInt(stream, AL_SOURCE_STATE), AL_PLAYING);
    }
}

TEST_F(OALSoundTest, GainsFollowTheVolumesAndTheFocusThroughTheMixers)
{
    ASSERT_TRUE(InitWithGameSounds());
    // Created without being started, so neither can finish and lose its source while the cases
    // run.
    const auto match = AsCue(sound->CreateCue(L"MATCH", -1.0f));
    const auto music = AsCue(sound->CreateCue(L"MUSIC", -1.0f));
    ASSERT_NE(match, nullptr);
    ASSERT_NE(music, nullptr);
    const auto level = sound->GetCueVariable(L"MUSIC_LEVEL").lock();
    ASSERT_NE(level, nullptr);

    struct Case
    {
        float soundVolume;
        float musicVolume;
        bool focus;
        float musicLevel;
        float matchGain;
        float musicGain;
    };
    // Music gain is volume times level, both as percentages: 20 and 50 give 0.2 x 0.5 = 0.1. The
    // level leaves the match sound at its own volume. Without focus both gains are 0, and the last
    // row shows that they come back with it.
    const Case cases[] = {
        {50.0f, 50.0f, true, 100.0f, 0.5f, 0.5f}, {100.0f, 20.0f, true, 100.0f, 1.0f, 0.2f},
        {100.0f, 20.0f, true, 50.0f, 1.0f, 0.1f}, {80.0f, 80.0f, false, 100.0f, 0.0f, 0.0f},
        {80.0f, 80.0f, true, 100.0f, 0.8f, 0.8f},
    };
    for (const Case& c : cases)
    {
        sound->SetSoundVolume(c.soundVolume);
        sound->SetMusicVolume(c.musicVolume);
        sound->SetFocus(c.focus);
        level->SetValue(c.musicLevel, music);
        // Read without an Update in between, so the setters must pass the new gain on to the
        // sources at once.
        EXPECT_NEAR(SourceFloat(match->currentWave, AL_GAIN), c.matchGain, 1e-4) << c.soundVolume;
        EXPECT_NEAR(SourceFloat(music->currentWave, AL_GAIN), c.musicGain, 1e-4) << c.musicVolume;
    }
    EXPECT_FLOAT_EQ(params.soundVolume, 80.0f);
    EXPECT_FLOAT_EQ(params.musicVolume, 80.0f);
}

TEST_F(OALSoundTest, LosingTheFocusPausesNothingButPauseAllPausesEveryWave)
{
    ASSERT_TRUE(InitWithGameSounds());
    const auto music = AsCue(sound->CreateCue(L"MUSIC", 0.0f));
    // This wave belongs to no cue, so PauseAll has to reach waves played on their own as well as
    // those inside cues.
    const std::weak_ptr<Engine::IWave> wave = sound->CreateWave(L"click", -1.0f);
    ASSERT_NE(music, nullptr);
    ASSERT_FALSE(wave.expired());
    // The click is short: looping, it is still there when the test pauses it however slow the run.
    alSourcei(std::static_pointer_cast<OALWave>(wave.lock())->GetSource(), AL_LOOPING, AL_TRUE);
    wave.lock()->Play(0.0f);

    sound->SetFocus(false);
    // Focus is a global variable that silences the sound through the mixers, which is why the
    // sources go on playing below.
    EXPECT_FLOAT_EQ(sound->GetGlobalVariable(L"SOUND_FOCUS").lock()->GetValue(), 0.0f);
    sound->Update(0.01f);
    EXPECT_EQ(SourceInt(music->currentWave, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(music->IsPlaying());

    sound->PauseAll();
    EXPECT_EQ(SourceInt(music->currentWave, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(SourceInt(wave.lock(), AL_SOURCE_STATE), AL_PAUSED);
    sound->ResumeAll();
    EXPECT_EQ(SourceInt(music->currentWave, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(OALSoundTest, TheListenerFacesThePointItIsGiven)
{
    // An empty description skips the parsing and leaves an empty node; the listener needs no
    // banks.
    ASSERT_TRUE(InitWith(L""));
    Engine::SoundListener listener;
    listener.positionX = 1.0f;
    listener.forwardX = 1.0f;
    listener.forwardZ = -4.0f;
    sound->SetListener(listener);
    const float* cache = sound->GetListenerCache();
    // Position, then forward, then up, three floats each, followed by three that stay 0 here. The
    // forward fields name a point, not a direction: (1, 0, -4) minus the position (1, 0, 0) is (0,
    // 0, -4), which has the unit direction (0, 0, -1).
    const float expected[12] = {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(cache[i], expected[i]) << i;

    // A point on the listener itself gives no direction: it keeps facing the same way.
    listener.positionX = 3.0f;
    listener.forwardX = 3.0f;
    listener.forwardZ = 0.0f;
    sound->SetListener(listener);
    // The pointer taken before the second call is read again, so the cache must be updated in
    // place. The position moves, while a zero-length difference leaves forward and up as they
    // were.
    EXPECT_FLOAT_EQ(cache[0], 3.0f);
    EXPECT_FLOAT_EQ(cache[5], -1.0f);
    EXPECT_FLOAT_EQ(cache[7], 1.0f);
}

TEST_F(OALSoundTest, ACuePlacesItsWavesSource)
{
    // The loop count gives the cue another round, so NextWave below has a wave to move on to.
    ASSERT_TRUE(InitWithDefinitions("<OPENAL_PARAMS>" + Bank("B", Wave("w") + Cue("C", "w", "B", "LOOP=\"2\"")) +
                                    "</OPENAL_PARAMS>"));
    const auto cue = AsCue(sound->CreateCue(L"C", -1.0f));
    ASSERT_NE(cue, nullptr);
    const float position[3] = {1.0f, 2.0f, -3.0f};
    cue->SetPosition(position);
    float x = 0, y = 0, z = 0;
    alGetSource3f(std::static_pointer_cast<OALWave>(cue->currentWave)->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
    EXPECT_FLOAT_EQ(z, -3.0f);

    // The next wave of the cue starts where the cue stands.
    ASSERT_TRUE(cue->NextWave());
    // The source is fetched again through currentWave, because the next wave may be a different
    // object with a source of its own.
    alGetSource3f(std::static_pointer_cast<OALWave>(cue->currentWave)->GetSource(), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(z, -3.0f);
}
