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

    namespace
    {
        struct Kinds
        {
            uint32_t normal = 0;
            uint32_t extra = 0;
            uint32_t bonus = 0;
        };
    }

    bool Kartenmanager::UpdateStatistik()
    {
        if (result != 0)
            return true;
        using Engine::TriState;
        Kinds on, off, emptyOff;
        uint32_t emptyExtraBonus = 0, emptyAll = 0;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            if (pile->goalMode != ZielStapel::NEIN && pile->goalMode != ZielStapel::ZIEL)
                continue;
            Kinds count;
            if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung())
            {
                count.normal = static_cast<uint32_t>(root->CountKarten(TriState::T_FALSE, TriState::T_FALSE));
                count.extra = static_cast<uint32_t>(root->CountKarten(TriState::T_TRUE, TriState::T_FALSE));
                count.bonus = static_cast<uint32_t>(root->CountKarten(TriState::T_FALSE, TriState::T_TRUE));
            }
            Kinds& sum = pile->goalMode == ZielStapel::ZIEL ? on : off;
            sum.normal += count.normal;
            sum.extra += count.extra;
            sum.bonus += count.bonus;
            if (pile->goalMode == ZielStapel::NEIN)
            {
                emptyOff.normal += count.normal == 0;
                emptyOff.extra += count.extra == 0;
                emptyOff.bonus += count.bonus == 0;
                emptyExtraBonus += count.extra == 0 && count.bonus == 0;
                emptyAll += count.normal == 0 && count.extra == 0 && count.bonus == 0;
            }
        }
        if (statistik)
        {
            const double toMoveNormal = double(off.normal) - params.anzNotInGoal;
            const double toMove = double(off.normal + off.extra + off.bonus) - params.anzNotInGoal;
            const std::pair<const wchar_t*, double> values[] = {
                {L"CARDS_NOT_ON_GOAL_NORMAL", off.normal},
                {L"CARDS_ON_GOAL_NORMAL", on.normal},
                {L"CARDS_TO_MOVE_TO_GOAL_NORMAL", toMoveNormal},
                {L"STAPEL_EMPTY_NORMAL", emptyOff.normal},
                {L"CARDS_NOT_ON_GOAL_EXTRA", off.extra},
                {L"CARDS_ON_GOAL_EXTRA", on.extra},
                {L"STAPEL_EMPTY_EXTRA", emptyOff.extra},
                {L"CARDS_NOT_ON_GOAL_BONUS", off.bonus},
                {L"CARDS_ON_GOAL_BONUS", on.bonus},
                {L"STAPEL_EMPTY_BONUS", emptyOff.bonus},
                {L"CARDS_NOT_ON_GOAL_EXTRA_BONUS", off.extra + off.bonus},
                {L"CARDS_ON_GOAL_EXTRA_BONUS", on.extra + on.bonus},
                {L"STAPEL_EMPTY_EXTRA_BONUS", emptyExtraBonus},
                {L"CARDS_NOT_ON_GOAL", off.normal + off.extra + off.bonus},
                {L"CARDS_ON_GOAL", on.normal + on.extra + on.bonus},
                {L"CARDS_TO_MOVE_TO_GOAL", toMove},
                {L"STAPEL_EMPTY", emptyAll},
            };
            for (const auto& [name, value] : values)
            {
                const bool forward = name != std::wstring(L"CARDS_TO_MOVE_TO_GOAL_NORMAL") &&
                                     name != std::wstring(L"CARDS_TO_MOVE_TO_GOAL");
                statistik->ChangeValue(name, value, Misc::StatistikChangeType::SET, forward, false);
            }
        }
        // Extra cards may lie anywhere.
        const int64_t offGoal = int64_t(off.normal) + off.bonus;
        if (offGoal == params.anzNotInGoal || (offGoal <= params.anzNotInGoal2 && zuege.empty()))
        {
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
            left = params.anzahlKarten > zielCount ? params.anzahlKarten - zielCount : 0;
            share =
                params.anzahlKarten == 0 ? 0.0f : std::clamp(float(zielCount) / float(params.anzahlKarten), 0.0f, 1.0f);
        }
        const float total = GetTotalScore();
        const unsigned long extra = extraKartenFound;
        GameEnded.emit(won, total, playTime, extra, left, share);
    }
}
