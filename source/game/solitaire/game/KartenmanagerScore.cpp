#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/game/Kartenmanager.h"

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
}
