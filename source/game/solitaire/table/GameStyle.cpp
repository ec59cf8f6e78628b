/*
 * Keeps a game's scoring rules and the running multiplier and combo. Rules start from defaults and
 * are then overwritten by whatever the XML element provides. Scoring goes through GetScore, which
 * multiplies an event's points by the current factor and, when asked to apply the event, raises or
 * resets the multiplier. Those changes update the multiplier count and the combo length together
 * and are reported through signals, so listeners run in the middle of a scoring call.
 */
#include "game/solitaire/table/GameStyle.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/TableFileValues.h"

#include <algorithm>

namespace Solitaire
{
    GameStyle::GameStyle(const Engine::XML::Node& element) : NamedObject(element)
    {
        // Defaults have to come first, since Load leaves a value alone when its key is missing.
        SetDefaults();
        Load(element);
    }

    GameStyle::GameStyle(const std::wstring& name) : NamedObject(name)
    {
        SetDefaults();
    }

    GameStyle::~GameStyle() = default;

    void GameStyle::SetDefaults()
    {
        // Without a SOUNDS entry an event's first cue is the event's own name, and the second is
        // empty.
        for (int event = 0; event < kSoundEvents; ++event)
            soundCues[event] = {SoundEvent::ToString(SoundEvent::Enumeration(event)), std::wstring()};
        // Load appends to this list, so it is emptied here.
        startPositions.clear();
        bonusResetsMultiplier = false;
        topCardsOnly = false;
        points.fill(0.0f);
        autoMultiplier = true;
        multiplierBonus = 0.1f;
        // The running multiplier and the combo records go back to zero as well, without a signal.
        multiplierCount = 0;
        minMultipliersForBonus = 0;
        maxMultipliersForBonus = 10;
        maxWildcards = maxJokers = maxWildcardsJokers = 0xFFFFFFFFu;
        comboLength = 0;
        longestCombo = 0;
        comboSoundsStart = 1;
    }

    void GameStyle::Load(const Engine::XML::Node& element)
    {
        NamedObject::Load(element);
        // Each score event's attribute is named by the event's text form.
        for (int event = 0; event < kScoreEvents; ++event)
            TableFile::ReadFloat(element, ScoreEvent::ToString(ScoreEvent::Enumeration(event)).c_str(), points[event]);
        TableFile::ReadFloat(element, L"MULTIPLIER_BONUS", multiplierBonus);
        TableFile::ReadUnsigned(element, L"MIN_MULTIPLIERS_FOR_BONUS", minMultipliersForBonus);
        TableFile::ReadUnsigned(element, L"MAX_MULTIPLIERS_FOR_BONUS", maxMultipliersForBonus);
        TableFile::ReadBool(element, L"AUTO_MULTIPLIER", autoMultiplier);
        TableFile::ReadBool(element, L"BONI_RESETS_MULTIPLIER", bonusResetsMultiplier);
        TableFile::ReadBool(element, L"CAN_REMOVE_TOP_CARDS_ONLY", topCardsOnly);
        TableFile::ReadUnsigned(element, L"MAX_WILDCARDS", maxWildcards);
        TableFile::ReadUnsigned(element, L"MAX_JOKERS", maxJokers);
        TableFile::ReadUnsigned(element, L"MAX_WILDCARDS_JOKERS", maxWildcardsJokers);
        TableFile::ReadUnsigned(element, L"START_COMBO_SOUNDS_AT", comboSoundsStart);

        const Engine::XML::Node* sounds = element.FindChild(L"SOUNDS");
        const Engine::XML::Node* sounds2 = element.FindChild(L"SOUNDS2");
        for (int event = 0; event < kSoundEvents; ++event)
        {
            const std::wstring name = SoundEvent::ToString(SoundEvent::Enumeration(event));
            if (sounds)
                sounds->GetAttributeValue(soundCues[event].first, name);
            if (sounds2)
                sounds2->GetAttributeValue(soundCues[event].second, name);
        }

        for (const Engine::XML::Node* start : element.GetChildren(L"STARTPOSITION", false))
        {
            // An element without the attribute adds no position, while one whose list has no
            // numbers still adds the default below.
            if (!start->GetAttribute(L"POSITION_REL"))
                continue;
            // The first number places both axes, the third both of the last pair; later numbers
            // refine the second of each.
            const std::vector<float> numbers = TableFile::ReadFloatList(*start, L"POSITION_REL");
            // The number 0.3 alone gives (0.3, 0.3, 0, 0); 0.3, 0.7 and 0.1 give (0.3, 0.7, 0.1,
            // 0.1).
            cml::vector4f position(0.5f, 0.5f, 0.0f, 0.0f);
            if (numbers.size() > 0)
                position[0] = position[1] = numbers[0];
            if (numbers.size() > 1)
                position[1] = numbers[1];
            if (numbers.size() > 2)
                position[2] = position[3] = numbers[2];
            if (numbers.size() > 3)
                position[3] = numbers[3];
            startPositions.push_back(position);
        }
    }

    // Below the minimum nothing is earned; from there on the whole count pays, not just the part
    // above the minimum. With a bonus of 0.1, a minimum of 3 and a maximum of 10, counts 2, 3 and
    // 15 give 1, 1.3 and 2.
    float GameStyle::factorOf(uint32_t count) const
    {
        if (count < minMultipliersForBonus)
            return 1.0f;
        return 1.0f + static_cast<float>(std::min(count, maxMultipliersForBonus)) * multiplierBonus;
    }

    float GameStyle::GetFactor() const
    {
        return factorOf(multiplierCount);
    }

    float GameStyle::GetScore(const int& event, const bool& apply)
    {
        if (event < 0 || event >= kScoreEvents)
            return 0.0f;
        // Taken before the multiplier moves: 100 points at a factor of 1.2 score 120, and only the
        // next event profits from the raise.
        const float scored = GetFactor() * points[event];
        if (!autoMultiplier || !apply)
            return scored;
        if (event >= ScoreEvent::B_S && event <= ScoreEvent::B_E)
        {
            IncreaseMultiplier();
            return scored;
        }
        if (event >= ScoreEvent::P_S && event <= ScoreEvent::P_E)
        {
            ResetMultiplier();
            // The bare points are returned only when the reset is applied; a query without apply
            // gets them times the factor.
            return points[event];
        }
        return scored;
    }

    // Callers make sure the factors differ, so the else branch means a real drop. The direction is
    // signalled before the general change.
    void GameStyle::announceFactor(float oldFactor, float newFactor)
    {
        if (newFactor > oldFactor)
            MultiplierIncreased.emit(newFactor);
        else
            MultiplierDecreased.emit(newFactor);
        MultiplierChanged.emit(oldFactor, newFactor);
    }

    void GameStyle::IncreaseMultiplier()
    {
        const float oldFactor = GetFactor();
        // The count runs on past the maximum; the factor then stays put and its signals cease,
        // while the combo signals continue.
        ++multiplierCount;
        const float newFactor = GetFactor();
        ++comboLength;
        // A new record is announced before the length that set it.
        if (comboLength > longestCombo)
        {
            longestCombo = comboLength;
            MaxComboChanged.emit(longestCombo);
        }
        ComboLengthChanged.emit(comboLength);
        if (newFactor != oldFactor)
            announceFactor(oldFactor, newFactor);
    }

    void GameStyle::ResetMultiplier()
    {
        const float oldFactor = GetFactor();
        multiplierCount = 0;
        const float newFactor = GetFactor();
        // Only a reset that changes the factor is announced. With a minimum of 3, a combo of 2
        // still has factor 1 and ends without a signal.
        if (newFactor != oldFactor)
        {
            announceFactor(oldFactor, newFactor);
            ComboBroken.emit(comboLength);
        }
        // Zeroed after the signals, so ComboBroken carries the length of the combo that ended. The
        // longest combo is kept.
        comboLength = 0;
    }

    // Leaves the multiplier count, and with it the factor, as it is and emits nothing.
    void GameStyle::ClearCombos()
    {
        comboLength = 0;
        longestCombo = 0;
    }

    // The plain points without the factor; 0 for an event out of range.
    float GameStyle::GetPoints(int event) const
    {
        return event >= 0 && event < kScoreEvents ? points[event] : 0.0f;
    }

    const SoundCues& GameStyle::GetSoundCues(int event) const
    {
        // Static so that the returned reference stays valid. SoundEvent::NONE equals the number of
        // events and therefore gets this empty pair.
        static const SoundCues kSilent;
        return event >= 0 && event < kSoundEvents ? soundCues[event] : kSilent;
    }
}
