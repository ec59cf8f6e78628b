#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // Turn-up, turn-up on a tableau, to a goal pile, from one, goal to goal, other, gains nothing.
        constexpr float kWeights[7] = {25.0f, 100.0f, 100.0f, 5.0f, 10.0f, 50.0f, 1.0f};

        // The kinds that hold cards for the player to fetch: targets of moves, never sources.
        bool IsSpecialKind(const StapelTyp::Enumeration kind)
        {
            return kind == StapelTyp::WILDCARD || kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER ||
                   kind == StapelTyp::BONUS;
        }
    }

    uint32_t Kartenmanager::FindMoves()
    {
        const size_t old = zuege.size();
        zuege.clear();
        tippIndex = 0;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (!IsSpecialKind(pile->kind))
                pile->CollectMoves(stapel, zuege, kWeights[0], kWeights[1], kWeights[2], kWeights[3], kWeights[4],
                                   kWeights[5], kWeights[6]);
        std::stable_sort(zuege.begin(), zuege.end());
        const unsigned long count = zuege.size();
        MoveCountChanged.emit(count);
        if (old != 0 && count == 0)
            MovesLeftChanged.emit(false);
        else if (old == 0 && count != 0)
            MovesLeftChanged.emit(true);
        return static_cast<uint32_t>(count);
    }

    int32_t Kartenmanager::GetMoveMarkFlags(std::shared_ptr<Karte> card) const
    {
        int32_t flags = MarkFlags::MOVEABLE;
        for (const Zug& move : zuege)
            if (move.karte == card)
            {
                flags = std::max<int32_t>(flags, MarkFlags::HAS_LEGAL_MOVE);
                if (move.direction > 0)
                    flags = std::max<int32_t>(flags, MarkFlags::HAS_GOAL_MOVE);
            }
        return flags;
    }
}
