/*
 * Turns the end of a level into a stored result first and a show later. Both level end slots lead
 * to endLevel, which settles stars, score and statistics, saves them and leaves flags behind.
 * onEvaluationFlow starts the show when its menu comes up, and countPoints then moves the number
 * on step by step. The stars travel as a mask with the values 1, 2 and 4 for the first, second and
 * third. Those of a story level also wait, apart from the rest, until commitPendingMapStars passes
 * them to the unlocks.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/gui/window/GUIWindow.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/Highscore.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"

#include <algorithm>
#include <bitset>
#include <cmath>

// The game object's part for a level's end: its stars and medal, the evaluation's stars flying
// in with the points counting up, and a chapter's rating.
namespace Mahjongg
{
    namespace
    {
        using ShellWindows::Blend;
        using ShellWindows::Play;
        using ShellWindows::SetAtOnce;

    }

    // The windows are named by the prefix and a number from 1 to 3. A mask of 5 prepares A_STAR1
    // and A_STAR3 as won and A_STAR2 as lost.
    void StoryMahjonggGame::prepareStars(const wchar_t* prefix, const unsigned stars)
    {
        for (int n = 1; n <= 3; ++n)
        {
            const std::shared_ptr<Engine::GUIWindow> star = FindWindow(prefix + std::to_wstring(n));
            SetAtOnce(star, L"ANI_OFF");
            SetAtOnce(star, (stars & (1u << (n - 1))) != 0 ? L"ANI_OFF_WIN" : L"ANI_OFF_LOSE", true);
        }
    }

    void StoryMahjonggGame::flyStarsIn(const wchar_t* prefix, const unsigned stars)
    {
        // The stars won fly in one a second, each with its sound; the others show at once.
        for (int n = 1; n <= 3; ++n)
        {
            const std::shared_ptr<Engine::GUIWindow> star = FindWindow(prefix + std::to_wstring(n));
            if (!star)
                continue;
            if ((stars & (1u << (n - 1))) == 0)
            {
                SetAtOnce(star, L"ANI_LOSE", true);
                continue;
            }
            // The delay is the star's own number, not its place among those won: a mask of 5 lets
            // stars fly in after 1 and 3 seconds and leaves the second between them without one.
            const float delay = static_cast<float>(n);
            Blend(star, L"ANI_WIN", 1.0f, delay, true);
            Play(L"STAR", delay);
        }
    }

    const wchar_t* StoryMahjonggGame::MedalCue(unsigned stars)
    {
        // One star is silver and two are bronze: the medals rank the other way round.
        static const wchar_t* const kMedals[] = {L"LOSE", L"SILBER", L"BRONZE", L"GOLD"};
        // Only the number of stars counts, not which ones: 5 has two bits and gives BRONZE.
        // Cutting the mask to three bits keeps the index within the four entries.
        return kMedals[std::bitset<3>(stars & 7u).count()];
    }

    // The limits are shares of the possible stars and are tried from the highest down. Of 30
    // stars, 28 rate 3, 20 rate 2, 10 rate 1 and 5 rate 0. With 0 possible the first limit is 0,
    // so the rating is 3.
    int StoryMahjonggGame::RateChapter(unsigned earned, unsigned possible)
    {
        const double stars = earned;
        if (stars >= 0.9 * possible)
            return 3;
        if (stars >= 0.6 * possible)
            return 2;
        if (stars >= 0.3 * possible)
            return 1;
        return 0;
    }

    int32_t StoryMahjonggGame::onFreeLevelEnd(const double& points, const bool& won, const unsigned long&)
    {
        // resultPending keeps a second end signal from recording the same run twice.
        if (runningLevel && !resultPending)
            endLevel(points, won, false);
        return 0;
    }

    int32_t StoryMahjonggGame::onLevelEnd(const double& points, const bool& won, const unsigned long&)
    {
        // A level end without its story entry records nothing.
        if (runningLevel && levelEntry && !resultPending)
            endLevel(points, won, true);
        return 0;
    }

    // Needs a running level, and for a story one its entry as well; the two slots above check this
    // before they call.
    void StoryMahjonggGame::endLevel(const double& points, const bool& won, const bool story)
    {
        // Completed goals count as a win even when the level reports none. The override of 0 or -1
        // carries this verdict to the goal displays.
        const bool success = won || runningLevel->GetGoals().IsComplete();
        resultOverride = success ? 0 : -1;
        showInProgressGoals(*runningLevel, resultOverride);
        const int met =
            writeGoalRows(*runningLevel, GoalTextMode::AUSWERTUNG, GoalTextMode::AUSWERTUNG, resultOverride);
        // The goals met serve as the star mask. A lost level gets 0 whatever goals were met, which
        // makes its cue LOSE.
        starsEarned = success ? static_cast<unsigned>(met) & 7u : 0u;
        Play(MedalCue(starsEarned));
        for (const std::shared_ptr<Engine::GUIWindow>& goal : evaluationGoalWindows)
            SetAtOnce(goal, L"ANI_OFF");
        prepareStars(L"A_STAR", starsEarned);
        if (success)
        {
            auto score = std::make_shared<Misc::BaseHighscore>();
            if (const std::shared_ptr<Misc::BaseProfil> player =
                    profilManager ? profilManager->GetActiveProfil() : nullptr)
                score->SetPlayerName(player->GetName());
            score->SetScore(points);
            runningLevel->GetHighscores().AddHighscore(score);
        }
        // Has to come after starsEarned is set and before the save below, so that the star
        // statistic is part of what is written.
        if (story)
            recordStoryStars();
        pointsTarget = static_cast<float>(points);
        pointsCountTime = 0.0f;
        // An empty memory makes the first step of countPoints set the text, whatever number it
        // comes to.
        shownCountText.clear();
        if (const std::shared_ptr<Engine::GUIWindow> shown = FindWindow(L"A_POINTS"))
        {
            std::wstring text;
            shown->GetTextObject().FormatText(text, 0.0f);
        }
        // The run's statistics reach the player's only now, so that the save below holds them and
        // a level left before its end leaves none behind.
        if (const std::shared_ptr<Misc::BaseStatistik>& run = runningLevel->GetStatistik())
            run->FlushChanges();
        if (profilManager && !profilManager->GetPath().empty())
            profilManager->SaveToDisc(profilManager->GetPath());
        // From here further end signals are ignored, and the stars wait for the evaluation menu to
        // open.
        resultPending = true;
        resultDelay = kResultDelay;
        evaluationStarsPending = true;
    }

    void StoryMahjonggGame::recordStoryStars()
    {
        // The same level again before its stars reach the map keeps the stars of both results.
        const std::shared_ptr<Misc::MapItem<6>> item = chapterMap ? chapterMap->Get(levelEntry->GetName()) : nullptr;
        // With 1 from the first result and 4 from the second, the mask becomes 5. For another
        // item, or when none is found, the new stars replace the old mask.
        if (item && item == pendingMapItem)
            pendingMapStars |= starsEarned;
        else
            pendingMapStars = starsEarned;
        pendingMapItem = item;
        if (const std::shared_ptr<Misc::BaseStatistik>& statistik = runningLevel->GetEntryStatistik())
            statistik->ChangeValue(L"STARS_EARNED", static_cast<double>(std::bitset<3>(starsEarned).count()),
                                   Misc::StatistikChangeType::SET_INC_PARENT, true, true);
    }

    // A mask of 5 changes the unlocks for states 3 and 5 and leaves out 4. Without an item or an
    // unlock manager the waiting stars are dropped.
    void StoryMahjonggGame::commitPendingMapStars()
    {
        // The members are emptied before any unlock changes, so a further call finds nothing and
        // cannot apply the same stars twice.
        const std::shared_ptr<Misc::MapItem<6>> item = std::move(pendingMapItem);
        const unsigned stars = pendingMapStars;
        pendingMapItem.reset();
        pendingMapStars = 0;
        if (!item || !unlockManager)
            return;
        // Star bit 1 raises the item to state 3, bit 2 to state 4, bit 4 to state 5.
        for (unsigned long bit = 0; bit < 3; ++bit)
            if ((stars & (1u << bit)) != 0)
                unlockManager->ChangeUnlocks(item->GetChangeUnlocks(3 + bit));
    }

    int32_t StoryMahjonggGame::onEvaluationFlow(const std::wstring& menu)
    {
        // The chapter's evaluation is handled on its own and does not reach onLevelFlow.
        if (menu == kChapterEvaluationMenu)
        {
            showChapterStars();
            return 0;
        }
        if (menu == L"SPIELAUSWAHL")
            startOutroFireworks();
        onLevelFlow(menu);
        if (menu == L"AUSWERTUNG" && evaluationStarsPending)
        {
            // Cleared before the show starts, so that coming back to this menu does not play it
            // again for the same result.
            evaluationStarsPending = false;
            showEvaluationStars();
        }
        return 0;
    }

    void StoryMahjonggGame::showEvaluationStars()
    {
        flyStarsIn(L"A_STAR", starsEarned);
        float delay = 0.0f;
        for (const std::shared_ptr<Engine::GUIWindow>& goal : evaluationGoalWindows)
            if (goal)
            {
                // The goals appear a second apart, the first at once. An empty entry takes up no
                // second, as the delay grows only after a blend.
                Blend(goal, L"ANI_ON", 1.0f, delay);
                delay += 1.0f;
            }
        if (FindWindow(L"A_POINTS"))
            Play(L"COUNT_POINTS");
        pointsCountTime = 0.0f;
        pointsCounting = true;
    }

    // Does nothing until showEvaluationStars starts the count, so it can be called on every step.
    void StoryMahjonggGame::countPoints(const float& dt)
    {
        if (!pointsCounting)
            return;
        // The time is capped at the full length, so the last step shows the target itself, rounded
        // down. For 1000 points, a quarter of the time shows 250.
        pointsCountTime = std::min(pointsCountTime + dt, kPointsCountSeconds);
        const float shown = std::floor(pointsTarget * (pointsCountTime / kPointsCountSeconds));
        // The text is set only when the shown number changes.
        if (shownCountText.empty() || shownCountText.front() != shown)
            if (const std::shared_ptr<Engine::GUIWindow> window = FindWindow(L"A_POINTS"))
            {
                // Remembered only when the window was found, so a missing window is looked for
                // again at the next step.
                shownCountText = {shown};
                std::wstring text;
                window->GetTextObject().FormatText(text, shown);
            }
        if (pointsCountTime >= kPointsCountSeconds)
            pointsCounting = false;
    }
}
