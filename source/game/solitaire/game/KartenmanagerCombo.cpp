/*
 * Reacts to changes of the multiplier and the combo by updating statistics and achievements,
 * starting table effects and passing the new length on to listeners. Statistics and achievements
 * are optional and are skipped when absent. A length change counts towards the totals as it
 * happens, while a broken combo settles the longest length and its reward.
 */
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Kartenset.h"

#include <string>

namespace Solitaire
{
    int32_t Kartenmanager::OnMultiplierIncreased(const float& multiplier)
    {
        if (statistik)
            statistik->ChangeValue(L"MAX_MULTIPLIKATOR", multiplier, Misc::StatistikChangeType::MAXIMIZE, true, true);
        startPlainEffect(Kartenset::ADDMULTIPLIER);
        return 0;
    }

    int32_t Kartenmanager::OnMultiplierDecreased(const float&)
    {
        startPlainEffect(Kartenset::REMOVEMULTIPLIER);
        return 0;
    }

    int32_t Kartenmanager::OnComboLengthChanged(const uint32_t& length)
    {
        if (statistik)
        {
            // Length 1 marks a new combo. Lengths reported as 1, 2 and 3 add one started combo and
            // three combo moves.
            if (length == 1)
                statistik->ChangeValue(L"COMBOS_STARTED", 1.0, Misc::StatistikChangeType::INCREMENT, true, true);
            statistik->ChangeValue(L"MAX_COMBO_LENGTH", length, Misc::StatistikChangeType::MAXIMIZE, true, true);
            statistik->ChangeValue(L"COMBO_MOVES", 1.0, Misc::StatistikChangeType::INCREMENT, true, true);
        }
        if (achivementManager)
        {
            if (length == 1)
                achivementManager->ChangeAchivement(L"COMBOS_STARTED", 1.0, Misc::AchiveChangeType::INC);
            achivementManager->ChangeAchivement(L"COMBO_MOVES", 1.0, Misc::AchiveChangeType::INC);
        }
        ComboChanged.emit(length);
        // Once the game has a result, the effect is left out, but the counts and the signal above
        // still go through.
        if (result == 0)
            startPlainEffect(Kartenset::ADDCOMBO);
        return 0;
    }

    int32_t Kartenmanager::OnComboBroken(const uint32_t& length)
    {
        if (statistik)
        {
            statistik->ChangeValue(L"MAX_COMBO_LENGTH", length, Misc::StatistikChangeType::MAXIMIZE, true, true);
            // Only the longest length a reward exists for counts.
            if (achivementManager)
                for (uint32_t k = length; k > 0; --k)
                    if (achivementManager->ChangeAchivement(L"MAX_COMBO_LENGTH_" + std::to_wstring(k) + L"_REACHED",
                                                            1.0, Misc::AchiveChangeType::INC))
                        break;
        }
        // A combo of a single move ends without an effect, though listeners are still told.
        if (length > 1 && result == 0)
            startPlainEffect(Kartenset::ENDCOMBO);
        ComboEnded.emit(length);
        return 0;
    }

    int32_t Kartenmanager::OnMaxComboChanged(const uint32_t& length)
    {
        startPlainEffect(Kartenset::MAXCOMBO);
        if (statistik)
            statistik->ChangeValue(L"MAX_COMBO_LENGTH", length, Misc::StatistikChangeType::MAXIMIZE, true, true);
        return 0;
    }
}
