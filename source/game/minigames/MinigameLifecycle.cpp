/*
 * Runs a minigame through its states: start leads from OFF to STARTING, Update to PLAYING once
 * startDelay has run out, finish to ENDED, and end back to OFF. restart goes back to STARTING from
 * any state but OFF and changes no unlocks or achievements. Draw hooks are connected from the
 * start, input hooks only when play begins. After finish, Update counts endDelay down and then
 * hands the result to the manager through EndMinigame. The rewards of the result come from
 * doPreEnd, which has to be called before end because it refuses to work in OFF.
 */
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/sound/SoundPlayAble.h"
#include "game/menues/MenuManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include "engine/engine/app/StepDue.h"
#include <algorithm>

namespace Minigames
{
    namespace
    {
        constexpr unsigned long kDraw = ConnectTo::DRAW;
        // Every ConnectTo bit except DRAW: 2 + 4 + 8 + 16 + 32 + 64 + 128 = 254.
        constexpr unsigned long kInput = 0xFE;
        constexpr unsigned long kAll = 0xFF;

        void LogStep(const wchar_t* operation)
        {
            MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, operation);
        }

        // A fresh deep copy of the prefab, or none.
        std::shared_ptr<Engine::GUIWindow> ClonePrefab(const std::shared_ptr<Engine::GUISystem>& system,
                                                       const std::wstring& name)
        {
            std::shared_ptr<Engine::GUIWindow> prefab;
            if (!system || name.empty() || !system->GetPrefab(prefab, name))
                return nullptr;
            return Engine::GUIWindow::CloneShared(prefab, true);
        }

        // The longest duration among the entries that found a window.
        float PlayAll(const std::vector<AnimationToPlay>& animations, const std::shared_ptr<Engine::GUIWindow>& root)
        {
            // Entries of 1.0 and 2.5 give 2.5, because they start together; with nothing played it
            // stays 0 and adds no waiting time.
            float longest = 0.0f;
            for (const AnimationToPlay& animation : animations)
                animation.Play(root, longest);
            return longest;
        }
    }

    void Minigame::killSpawned()
    {
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : partikelsToSpawn)
            recipe->KillSpawned();
    }

    void Minigame::setDefaultUnlock(Misc::UnlockManager& unlocks, const std::wstring& suffix) const
    {
        // A minigame named "Puzzle" sets "Puzzle_STARTED" here. IsPlayable builds its names the
        // same way, so both must change together.
        unlocks.SetUnlocked(GetName() + suffix, true, false, false);
    }

    bool Minigame::start(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui)
    {
        if (state != MinigameState::OFF)
            return false;
        LogStep(L"Minigames::Minigame::start");
        killSpawned();
        // Update has counted the delay down in an earlier run, so it is refilled here before
        // startWindows adds the animation time.
        startDelay = startTimer;
        state = MinigameState::STARTING;
        // FAIL holds until something sets another result before finish.
        result = GameResult::FAIL;
        if (const std::shared_ptr<Misc::UnlockManager> unlocks = owner->GetUnlockManager())
        {
            if (useDefaultUnlock)
                setDefaultUnlock(*unlocks, L"_STARTED");
            unlocks->ChangeUnlocks(unlocksOnStart);
        }
        if (const std::shared_ptr<Misc::AchivementManager> achievements = owner->GetAchivementManager())
            achievements->ChangeAchivements(achievementsOnStart);
        return startWindows(game, gui);
    }

    bool Minigame::restart(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui)
    {
        if (state == MinigameState::OFF)
            return false;
        LogStep(L"Minigames::Minigame::restart");
        killSpawned();
        startDelay = startTimer;
        state = MinigameState::STARTING;
        result = GameResult::FAIL;
        // Has to happen while gameWindow and guiWindow still hold the old clones; startWindows
        // overwrites both.
        DisconnectWindows(kAll);
        endDelay = endTimer;
        return startWindows(game, gui);
    }

    bool Minigame::startWindows(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui)
    {
        // An empty name or an unknown prefab leaves the window null, and the start still succeeds,
        // so callers must expect null outputs.
        gameWindow = ClonePrefab(guiSystem, gameWindowName);
        guiWindow = ClonePrefab(guiSystem, guiWindowName);
        game = gameWindow;
        gui = guiWindow;
        playTime = 0.0f;
        // Binding also shows each counter's start value. It comes before startImpl, so that values
        // the kind sets there land in the new windows and are not overwritten.
        for (const std::shared_ptr<UserCounter>& counter : userCounters)
            counter->BindWindows(gameWindow, guiWindow);
        startImpl();
        ConnectWindows(kDraw);
        // With a startTimer of 1.0 and a longest start animation of 2.5, play begins after 3.5.
        startDelay += PlayAll(animationsOnStart, gameWindow);
        return true;
    }

    void Minigame::Update(Engine::TimeMeasure& time)
    {
        const float dt = time.GetDeltaF(false);
        if (menuManager)
            menuManager->Update(dt);
        if (updateGuiSystem && guiSystem)
            guiSystem->Update(time);
        // One case runs per update, so the update that switches to PLAYING adds nothing to
        // playTime.
        switch (state)
        {
        case MinigameState::PLAYING:
            playTime += dt;
            break;
        case MinigameState::ENDED:
            endDelay -= dt;
            if (endDelay <= 0.0f)
                owner->EndMinigame(result);
            else
                Engine::StepDue::Within(endDelay);
            break;
        case MinigameState::STARTING:
            // A delay of 1.0 with steps of 0.4 leaves 0.6, 0.2 and then -0.2, so the third update
            // opens the input.
            startDelay -= dt;
            if (startDelay <= 0.0f)
            {
                state = MinigameState::PLAYING;
                ConnectWindows(kInput);
            }
            else
                Engine::StepDue::Within(startDelay);
            break;
        default:
            break;
        }
        // Runs in every state, OFF included, and after the switch, so the kind already sees a
        // state changed in this update.
        updateImpl(time);
    }

    void Minigame::finish()
    {
        // Makes repeated calls harmless: the result animations and sounds start once per play.
        if (state != MinigameState::PLAYING)
            return;
        state = MinigameState::ENDED;
        DisconnectWindows(kInput);
        endDelay = endTimer;
        const size_t index = static_cast<size_t>(result);
        // A result outside the four slots has no animations or sounds and waits for endTimer
        // alone.
        if (index >= animationsOnResult.size())
            return;
        // An endTimer of 3.0 and a longest result animation of 2.0 keep the windows up for 5.0.
        endDelay += PlayAll(animationsOnResult[index], gameWindow);
        // The returned handles are dropped instead of joining runningSounds, so end does not stop
        // these sounds.
        for (const std::shared_ptr<SoundToPlay>& sound : GetSoundsToPlay(soundsOnResult[index]))
            sound->Play(0.0f);
    }

    bool Minigame::doPreEnd()
    {
        // The state is left as it is, so a second call before end would apply the rewards again.
        if (state == MinigameState::OFF)
            return false;
        LogStep(L"Minigames::Minigame::doPreEnd");
        const size_t index = static_cast<size_t>(result);
        const bool known = index < unlocksOnResult.size();
        if (const std::shared_ptr<Misc::UnlockManager> unlocks = owner->GetUnlockManager())
        {
            if (useDefaultUnlock)
            {
                // Every result sets "_END", followed by its own name: a won "Puzzle" gets
                // "Puzzle_END" and "Puzzle_SUCCESS".
                setDefaultUnlock(*unlocks, L"_END");
                setDefaultUnlock(*unlocks, L"_" + GameResult::ToString(result));
            }
            if (known)
                unlocks->ChangeUnlocks(unlocksOnResult[index]);
        }
        if (const std::shared_ptr<Misc::AchivementManager> achievements = owner->GetAchivementManager())
            if (known)
                achievements->ChangeAchivements(achievementsOnResult[index]);
        return true;
    }

    bool Minigame::end()
    {
        if (state == MinigameState::OFF)
            return false;
        LogStep(L"Minigames::Minigame::end");
        // Set before endImpl, so a nested call to end returns false at once.
        state = MinigameState::OFF;
        endImpl();
        // The handles are weak: a sound that is already gone fails to lock and is skipped.
        for (const std::weak_ptr<Engine::ISoundPlayAble>& handle : runningSounds)
            if (const std::shared_ptr<Engine::ISoundPlayAble> sound = handle.lock())
                sound->Stop();
        runningSounds.clear();
        DisconnectWindows(kDraw);
        killSpawned();
        return true;
    }

    bool Minigame::IsPlayable() const
    {
        const std::shared_ptr<Misc::UnlockManager> unlocks = owner->GetUnlockManager();
        if (!unlocks)
            return true;
        // "_CANCEL" need not be listed, because doPreEnd sets "_END" for a cancelled minigame too.
        if (useDefaultUnlock)
            for (const wchar_t* suffix : {L"_END", L"_SUCCESS", L"_FAIL", L"_SKIP"})
                if (unlocks->IsUnlocked(GetName() + suffix))
                    return false;
        return unlocks->CheckNeededUnlocks(neededUnlocks);
    }

    int32_t Minigame::onMenuEvent(const std::wstring& event)
    {
        if (state != MinigameState::PLAYING)
            return 0;
        // An empty skipEvent or cancelEvent switches that way out off; without the check an empty
        // event text would match it.
        if (!skipEvent.empty() && skipEvent == event)
        {
            // Must be set before finish, which picks the animations and sounds by it.
            result = GameResult::SKIP;
            finish();
        }
        if (!cancelEvent.empty() && cancelEvent == event)
        {
            result = GameResult::CANCEL;
            finish();
        }
        return 0;
    }
}
