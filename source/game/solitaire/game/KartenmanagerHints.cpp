/*
 * Shows the player one of the moves that FindMoves left in zuege. A goal-only call shows the first
 * move with a positive direction and costs nothing, while a full call steps through the list and
 * may change the score.
 */
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Kartenset.h"

namespace Solitaire
{
    bool Kartenmanager::ShowTipp(const bool& goalOnly, const bool& free)
    {
        if (result != 0 || zuege.empty())
            return false;
        if (goalOnly)
        {
            for (Zug& move : zuege)
                if (move.direction > 0)
                {
                    PlaySoundEvent(SoundEvent::TIPP);
                    move.Show();
                    return true;
                }
            return false;
        }
        const uint32_t count = static_cast<uint32_t>(zuege.size());
        const uint32_t shown = tippIndex % count;
        PlaySoundEvent(SoundEvent::TIPP);
        zuege[shown].Show();
        // The next call goes on from here and wraps at the end: with three moves, showing index 2
        // stores (2 + 1) % 3 = 0.
        tippIndex = (shown + 1) % count;
        if (statistik)
            statistik->ChangeValue(L"TIPP", 1.0, Misc::StatistikChangeType::INCREMENT, true, true);
        if (!free && gameStyle)
        {
            const float points = gameStyle->GetScore(ScoreEvent::TIPP, true);
            if (points != 0.0f)
            {
                AddScore(ScoreEvent::TIPP, points);
                startPlainEffect(Kartenset::REMOVEPOINTS);
            }
        }
        return true;
    }
}
