/*
 * Runs a playable through play, delay, pause and stop and compares the signals it sends and the
 * flags it ends with. Most of this is one table: each case lists its steps, Perform turns a step
 * into a call on a fake wave, and SignalLog collects the events. Delayed starts hang on the
 * engine's shared update timer, which FireUpdateTimer moves on by hand, so no test waits for real
 * time. Further tests look at the device hooks, a wave destroyed while waiting, and the silent
 * wave.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/sound/NULLSound.h"

#include "FakeSound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;
using SoundFakes::SignalLog;
using SoundFakes::Wave;

namespace
{
    // Moves the engine's update timer on by hand, past any delay the cases use.
    void FireUpdateTimer()
    {
        // The step of 0.6 has to stay above the longest delay in use, 0.5. A case with a longer
        // delay would need more than one call.
        MyEngine::GetInstance()->GetUpdateTimer().Update(0.6, true);
    }

    enum class Action
    {
        Play,      // Play(0)
        PlayLater, // Play(0.5)
        PauseOn,
        PauseOff,
        Stop,
        Fire, // the update timer passes the delay
    };

    // Expected answers are 0 or 1, so -1 can mark both a step without an answer and one that the
    // table does not check.
    constexpr int kNoResult = -1;

    struct Step
    {
        Action action;
        int result = kNoResult; // Play and Stop: the expected answer
    };

    struct State
    {
        int paused;
        bool stopped;
        bool started;
    };

    // Events and state are compared after the last step, while results are checked step by step.
    // playImplSucceeds comes last so that a case can leave it out and get a working device.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
        State state;
        bool playImplSucceeds = true;
    };

    int Perform(Wave& wave, const Action action)
    {
        switch (action)
        {
        case Action::Play:
            return wave.Play(0.0f);
        case Action::PlayLater:
            return wave.Play(0.5f);
        case Action::PauseOn:
            wave.Pause(true);
            return kNoResult;
        case Action::PauseOff:
            wave.Pause(false);
            return kNoResult;
        case Action::Stop:
            return wave.Stop();
        case Action::Fire:
            FireUpdateTimer();
            return kNoResult;
        }
        return kNoResult;
    }

    // A new playable already counts as paused, so the started flag is what tells new from paused.
    const State kIsNew{1, false, false};
    const State kPlaying{0, false, true};
    const State kPausedState{1, false, true};

    // Stop clears started. The paused flag ends as 0 after a real start, but stays 1 when a
    // delayed start is cancelled, as nothing ever played.
    const std::vector<Case> kStateTable = {
        {"PlayStartsOnceAndASecondPlayIsRefused", {{Action::Play, 1}, {Action::Play, 0}}, {"started"}, kPlaying},
        {"DelayedPlayStartsWhenTheUpdateTimerFires", {{Action::PlayLater, 0}, {Action::Fire}}, {"started"}, kPlaying},
        {"StopCancelsADelayedStartAndCountsAsStopped",
         {{Action::PlayLater, 0}, {Action::Stop, 1}, {Action::Fire}},
         {"stopped"},
         {1, true, false}},
        {"APlayAtOnceReplacesAPendingDelayedOne",
         {{Action::PlayLater, 0}, {Action::Play, 1}, {Action::Fire}},
         {"started"},
         kPlaying},
        {"PausingANewPlayableDoesNothing", {{Action::PauseOn}}, {}, kIsNew},
        {"ContinuingANewPlayableStartsIt", {{Action::PauseOff}}, {"started"}, kPlaying},
        {"PausingTwiceSignalsOnce",
         {{Action::Play, 1}, {Action::PauseOn}, {Action::PauseOn}},
         {"started", "paused"},
         kPausedState},
        {"ContinuingAPausedPlayableResumesIt",
         {{Action::Play, 1}, {Action::PauseOn}, {Action::PauseOff}},
         {"started", "paused", "resumed"},
         kPlaying},
        {"ContinuingAPlayingPlayableDoesNothing", {{Action::Play, 1}, {Action::PauseOff}}, {"started"}, kPlaying},
        {"StoppingTwiceSignalsOnce",
         {{Action::Play, 1}, {Action::Stop, 1}, {Action::Stop, 1}},
         {"started", "stopped"},
         {0, true, false}},
        {"StoppingANewPlayableChangesNothing", {{Action::Stop, 1}}, {}, kIsNew},
        {"AFailedDeviceStartLeavesItNew", {{Action::Play, 0}}, {}, kIsNew, false},
        {"PausingAStoppedPlayableDoesNothing",
         {{Action::Play, 1}, {Action::Stop, 1}, {Action::PauseOn}, {Action::PauseOff}},
         {"started", "stopped"},
         {0, true, false}},
    };
}

TEST(SoundPlayAble, StateTable)
{
    for (const Case& c : kStateTable)
    {
        SCOPED_TRACE(c.name);
        Wave wave(L"A");
        wave.playResult = c.playImplSucceeds;
        // Attached before the first step, so that an immediate start is recorded too. Declared
        // after the wave, it is also destroyed before it.
        SignalLog log(wave);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const int result = Perform(wave, c.steps[i].action);
            if (c.steps[i].result != kNoResult)
            {
                EXPECT_EQ(c.steps[i].result, result) << "step " << i;
            }
        }
        EXPECT_EQ(c.events, log.events);
        EXPECT_EQ(c.state.paused, wave.paused);
        EXPECT_EQ(c.state.stopped, wave.stopped);
        EXPECT_EQ(c.state.started, wave.started);
        // Holds for the whole table: a delayed start has by now fired, been cancelled by Stop or
        // been replaced by a direct Play.
        EXPECT_FALSE(wave.HasPendingStart());
    }
}

TEST(SoundPlayAble, DeviceHooksFollowTheStateMachine)
{
    Wave wave(L"A");
    wave.Play(0.5f);
    wave.Stop();
    // A cancelled start still tells the device to stop, and never starts it.
    EXPECT_EQ(0, wave.playCalls);
    EXPECT_EQ(1, wave.stopCalls);

    Wave paused(L"B");
    paused.Play(0.0f);
    paused.Pause(true);
    paused.Pause(true);
    paused.Pause(false);
    // Three Pause calls reach the device as two, because pausing what is already paused stops at
    // the state machine.
    EXPECT_EQ((std::vector<bool>{true, false}), paused.pauseCalls);
}

TEST(SoundPlayAble, ADelayedStartOfADestroyedPlayableComesToNothing)
{
    {
        // The inner block ends the wave's life while its start is still pending. Nothing is
        // compared afterwards: the test passes if the timer can run without reaching the dead
        // wave.
        Wave wave(L"A");
        wave.Play(0.5f);
    }
    FireUpdateTimer();
}

TEST(SoundPlayAble, TheSilentWaveStartsOnce)
{
    NullS::NULLWave wave;
    SignalLog log(wave);
    EXPECT_EQ(L"NULLWave", wave.GetName());
    EXPECT_EQ(WAVE, wave.GetPlayableType());
    EXPECT_TRUE(wave.Play(0.0f));
    EXPECT_FALSE(wave.Play(0.0f));
    EXPECT_EQ((std::vector<std::string>{"started"}), log.events);
}
