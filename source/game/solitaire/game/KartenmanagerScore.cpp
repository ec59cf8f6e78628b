/*
 * Keeps the score by event and decides when a game is over. AddScore and SetScore change one event
 * and renew the total in ACCUM. A game ends by its rules through UpdateStatistik or CheckLost, or
 * by a given outcome through CheckGameEnd; result is 0 while it runs, 1 when won and -1 when lost.
 * All three share endSignalled, so that the end is announced once.
 */
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>

namespace Solitaire
{
    float Kartenmanager::GetTotalScore() const
    {
        float total = 0.0f;
        // The sum starts after ACCUM, which holds the total itself. Only the total is held at
        // zero, not the events: 30 and -50 show 0, and another 40 points show 20.
        for (int event = ScoreEvent::ACCUM + 1; event < kScores; ++event)
            total += scores[event];
        return total < 0.0f ? 0.0f : total;
    }

    void Kartenmanager::AddScore(const int& event, const float& points)
    {
        if (points == 0.0f || event <= ScoreEvent::ACCUM || event >= kScores)
            return;
        scores[event] += points;
        scoreChanged(scores[ScoreEvent::ACCUM]);
    }

    // Replaces the points of an event, and unlike AddScore accepts 0, so it can clear one.
    void Kartenmanager::SetScore(const int& event, const float& points)
    {
        if (event <= ScoreEvent::ACCUM || event >= kScores)
            return;
        scores[event] = points;
        scoreChanged(scores[ScoreEvent::ACCUM]);
    }

    void Kartenmanager::scoreChanged(const float& before)
    {
        const float total = GetTotalScore();
        scores[ScoreEvent::ACCUM] = total;
        if (achivementManager)
            achivementManager->ChangeAchivement(L"SCORE_CHANGED", total - before, Misc::AchiveChangeType::INC);
        if (statistik)
            statistik->ChangeValue(L"POINTS", total, Misc::StatistikChangeType::SET, false, true);
    }

    bool Kartenmanager::UpdateStatistik()
    {
        if (result != 0)
            return true;
        const TableCounts counts = CountTable();
        const TableCounts::Kinds& off = counts.off;
        WriteTableStatistik(counts);
        // Extra cards may lie anywhere.
        const int64_t offGoal = int64_t(off.normal) + off.bonus;
        // The first limit must be met exactly, the second is an upper bound that counts only with
        // zuege empty. With limits 2 and 6, two cards left win at once, while five, or just one,
        // win only when zuege is empty.
        if (offGoal == params.anzNotInGoal || (offGoal <= params.anzNotInGoal2 && zuege.empty()))
        {
            // Credited before announceEnd reads the total, so arrivals still pending count in the
            // final score.
            if (zielPending > 0 && gameStyle)
                AddScore(ScoreEvent::MOVE_ON_ZIEL, gameStyle->GetScore(ScoreEvent::MOVE_ON_ZIEL, true) * zielPending);
            if (gameStyle)
                AddScore(ScoreEvent::WIN, gameStyle->GetScore(ScoreEvent::WIN, true));
            result = 1;
            if (!endSignalled)
            {
                OnComboBroken(gameStyle ? gameStyle->GetComboLength() : 0u);
                announceEnd(true, true);
            }
            endSignalled = true;
        }
        return result != 0;
    }

    bool Kartenmanager::CheckLost()
    {
        if (result != 0)
            return true;
        // The win is tested first, because an empty zuege can also mean a win under anzNotInGoal2.
        UpdateStatistik();
        if (result == 0 && zuege.empty())
        {
            result = -1;
            if (!endSignalled)
            {
                OnComboBroken(gameStyle ? gameStyle->GetComboLength() : 0u);
                announceEnd(false, false);
            }
            endSignalled = true;
        }
        return result != 0;
    }

    void Kartenmanager::CheckGameEnd(const int& outcome)
    {
        // A given outcome goes before the stored result, and 0 leaves the decision to the rules.
        // Below, 1 counts as won and any other value as lost.
        const int decided = outcome != 0 ? outcome : result;
        if (decided == 0)
        {
            if (CheckLost() || endSignalled)
                return;
        }
        if (endSignalled)
            return;
        // The table stops as when its rules end the game.
        result = decided == 1 ? 1 : -1;
        announceEnd(result == 1, false);
        endSignalled = true;
    }

    void Kartenmanager::announceEnd(const bool& won, const bool& allOnGoal)
    {
        if (statistik)
            statistik->ChangeValue(won ? L"WIN" : L"LOSE", 1.0, Misc::StatistikChangeType::INCREMENT, true, true);
        // Twins and bonus cards can bring more cards onto the goal than the deck counts.
        unsigned long left = 0;
        float share = 1.0f;
        if (!allOnGoal)
        {
            // Both counts are guarded against overshoot: 39 of 52 cards give 13 left and a share
            // of 0.75, while 54 of 52 give 0 and 1.0 instead of a wrapped difference. A deck of 0
            // gives a share of 0 without dividing.
            left = params.anzahlKarten > zielCount ? params.anzahlKarten - zielCount : 0;
            share =
                params.anzahlKarten == 0 ? 0.0f : std::clamp(float(zielCount) / float(params.anzahlKarten), 0.0f, 1.0f);
        }
        const float total = GetTotalScore();
        const unsigned long extra = extraKartenFound;
        GameEnded.emit(won, total, playTime, extra, left, share);
    }
}
