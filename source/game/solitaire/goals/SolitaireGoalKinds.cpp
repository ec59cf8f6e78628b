/*
 * Implements the kinds of level goal, each of which reads its limits from an XML node and judges
 * them against values looked up by name in the shared statistic. IsFulfilled tells whether the
 * limits are met now, IsFulfillable whether they can still be met, and buildText picks a text id
 * and its arguments for the goal's row. Most simple kinds share the range goal and just hand it
 * their names. The statistic has to be set before any of these answers means much, since missing
 * values read as 0 or as absent.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/TextManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"

#include <cmath>

namespace Solitaire
{
    namespace
    {
        using Argument = Engine::LanguageText::FormatArgument;

        // A year in seconds: a time limit beyond it is no limit, and minutes of it fit 32 bits.
        constexpr float kLongestTime = 365.0f * 24.0f * 3600.0f;

        Argument asFloat(const float& x)
        {
            return Argument(static_cast<double>(x));
        }
        Argument asDouble(const double& x)
        {
            return Argument(x);
        }
        // What is left up to the limit, held at 0 once it is passed: a limit of 50 leaves 20 at 30
        // and 0 at 70.
        double restTo(const double& limit, const double& v)
        {
            return limit - v > 0.0 ? limit - v : 0.0;
        }
    }

    // ---- WIN ----

    SolitaireLevelGoalWin::SolitaireLevelGoalWin() : SolitaireLevelGoal(Engine::XML::Node(L"GOAL"), L"GOAL_WIN")
    {
    }

    SolitaireLevelGoalWin::SolitaireLevelGoalWin(const Engine::XML::Node& node) : SolitaireLevelGoal(node, L"GOAL_WIN")
    {
    }

    // The presence of WIN decides, not its number. In the same way LOSE makes the goal unreachable
    // as soon as it exists, whatever its value.
    bool SolitaireLevelGoalWin::IsFulfilled() const
    {
        return has(L"WIN");
    }

    bool SolitaireLevelGoalWin::IsFulfillable() const
    {
        return !has(L"LOSE");
    }

    bool SolitaireLevelGoalWin::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        out.id = text + L"_" + modeName(mode);
        // The order of the names is the order of the text's arguments, so a new value belongs at
        // the end. A value the statistic lacks goes in as 0.
        for (const wchar_t* name :
             {L"CARDS_ON_GOAL_NORMAL", L"CARDS_NOT_ON_GOAL_NORMAL", L"CARDS_TO_MOVE_TO_GOAL_NORMAL",
              L"CARDS_ON_GOAL_NORMAL_START", L"CARDS_NOT_ON_GOAL_NORMAL_START", L"CARDS_TO_MOVE_TO_GOAL_NORMAL_START"})
            out.arguments.push_back(asFloat(static_cast<float>(value(name))));
        return true;
    }

    // ---- TIME ----

    SolitaireLevelGoalInTime::SolitaireLevelGoalInTime(const Engine::XML::Node& node)
        : SolitaireLevelGoal(node, L"GOAL_TIME")
    {
        // A missing attribute leaves the member at its default. A MAX_TIME beyond kLongestTime
        // becomes kNoMax, which buildText takes as no upper limit.
        readLimit(node, L"MAX_TIME", maximum, kLongestTime);
        readLimit(node, L"MIN_TIME", minimum, kLongestTime);
    }

    bool SolitaireLevelGoalInTime::IsFulfilled() const
    {
        // Without a TIME value the goal is not met, even when no limit is set. Both limits count
        // as inside the range.
        if (!has(L"TIME"))
            return false;
        const double t = value(L"TIME");
        return t >= static_cast<double>(minimum) && t <= static_cast<double>(maximum);
    }

    bool SolitaireLevelGoalInTime::IsFulfillable() const
    {
        // Being under the minimum does not rule the goal out, as the time may still reach it;
        // being past the maximum does.
        return !has(L"TIME") || value(L"TIME") <= static_cast<double>(maximum);
    }

    bool SolitaireLevelGoalInTime::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        const double t = value(L"TIME");
        const bool hasMin = minimum > 0.0f;
        const bool hasMax = maximum < kNoMax;
        // The cast drops the started minute, and seconds gives what it dropped: 150 becomes 2 and
        // 30. A limit of a whole year is 525600 minutes, well inside the range of the cast.
        const auto minutes = [](const float& x) { return static_cast<float>(static_cast<uint32_t>(x / 60.0f)); };
        const auto seconds = [](const float& x) { return std::fmod(x, 60.0f); };
        // True when exactly one of the two limits is set; just this case shows the time left.
        if (hasMin != hasMax)
        {
            const float limit = hasMin ? minimum : maximum;
            // The clock shows whole seconds: counted up to the next one, the row's text changes once
            // a second rather than every frame.
            const double r = std::ceil(restTo(limit, t));
            out.id = text + (hasMin ? L"_PASS_" : L"_FASTER_") + modeName(mode);
            // The limit and the time left, first in seconds and then both split into minutes and
            // seconds. With a limit of 90 at 20.3 seconds the rest of 69.7 is counted up to 70, so
            // the arguments are 90, 70, 1, 30, 1 and 10.
            out.arguments = {asFloat(limit),
                             asDouble(r),
                             asFloat(minutes(limit)),
                             asFloat(seconds(limit)),
                             asFloat(static_cast<float>(static_cast<uint32_t>(r / 60.0))),
                             asDouble(std::fmod(r, 60.0))};
            return true;
        }
        if (hasMin && hasMax)
        {
            out.id = text + L"_BETWEEN_" + modeName(mode);
            out.arguments = {asFloat(minimum),          asFloat(maximum),          asFloat(minutes(minimum)),
                             asFloat(seconds(minimum)), asFloat(minutes(maximum)), asFloat(seconds(maximum))};
            return true;
        }
        // With no limit there is nothing to tell, and false makes GetText leave the window as it
        // is.
        return false;
    }

    // ---- BONUS ----

    SolitaireLevelBonusUse::SolitaireLevelBonusUse(const Engine::XML::Node& node)
        : SolitaireLevelGoal(node, L"GOAL_BONUS")
    {
        // Each attribute name is paired with the member it fills, so both limits go through the
        // same checks.
        for (const auto& [name, limit] : {std::pair{L"MAX_USE", &maxUse}, std::pair{L"MIN_USE", &minUse}})
        {
            std::wstring written;
            // Read as a double so that negative and oversized numbers can be recognised before the
            // cast to 32 bits, which is undefined for values out of range. The fraction is
            // dropped: 2.7 becomes 2.
            double read = 0.0;
            if (!node.GetAttributeValue(written, name) || !node.GetAttributeValue(read, name))
                continue;
            if (read < 0.0 || std::isnan(read))
            {
                ValueWarning(node, name, written, L"is below 0, read as 0");
                read = 0.0;
            }
            *limit = read >= 4294967295.0 ? kNoUseMax : static_cast<uint32_t>(read);
        }
        // BONUS_1 to BONUS_4 in the node choose which bonuses count; the same names are looked up
        // in the statistic by GetUsed and in the text manager by buildText.
        for (int i = 0; i < 4; ++i)
            node.GetAttributeValue(bonus[i], L"BONUS_" + std::to_wstring(i + 1));
    }

    // Adds up the uses of the chosen bonuses. One that is not chosen, or that the statistic has no
    // value for, adds nothing, so without a statistic the sum is 0.
    uint32_t SolitaireLevelBonusUse::GetUsed() const
    {
        uint32_t used = 0;
        for (int i = 0; i < 4; ++i)
        {
            const std::wstring name = L"BONUS_" + std::to_wstring(i + 1);
            if (!bonus[i] || !statistik || !statistik->HasValue(name))
                continue;
            const double uses = statistik->GetValue(name);
            // Values outside the 32 bit range are replaced before the cast, as with the limits in
            // the constructor.
            used += uses <= 0.0 ? 0u : uses >= 4294967295.0 ? kNoUseMax : static_cast<uint32_t>(uses);
        }
        return used;
    }

    bool SolitaireLevelBonusUse::IsFulfilled() const
    {
        const uint32_t used = GetUsed();
        return minUse <= used && used <= maxUse;
    }

    bool SolitaireLevelBonusUse::IsFulfillable() const
    {
        // Too few uses can still be made up for, so just going over the maximum counts as lost.
        return GetUsed() <= maxUse;
    }

    bool SolitaireLevelBonusUse::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        if (!statistik)
            return false;
        std::vector<Argument> names;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::TextManager* manager = engine ? engine->GetTextManager() : nullptr;
        for (int i = 0; i < 4; ++i)
        {
            if (!bonus[i])
                continue;
            const std::wstring id = L"BONUS_" + std::to_wstring(i + 1);
            // Without an engine or text manager the id itself stands in for the translated name.
            names.emplace_back(manager ? manager->GetText(id).GetString() : id);
        }
        if (names.empty())
            return false;
        const bool hasMin = minUse != 0;
        const bool hasMax = maxUse != kNoUseMax;
        const uint32_t used = GetUsed();
        // The number of chosen bonuses is part of the id, because each name takes an argument
        // place of its own. Two bonuses with just a minimum ask for the base text followed by
        // _MORE_2_ and the mode name.
        const std::wstring count = L"_" + std::to_wstring(names.size()) + L"_";
        if (hasMin && !hasMax)
        {
            // The comparison comes before the subtraction because the counts are unsigned: 2 of 5
            // uses leaves 3, while 7 of 5 would wrap round to a huge number instead of giving 0.
            out.id = text + L"_MORE" + count + modeName(mode);
            out.arguments = {asFloat(float(minUse)), asFloat(float(minUse > used ? minUse - used : 0u))};
        }
        else if (!hasMin && hasMax)
        {
            out.id = text + L"_LOWER" + count + modeName(mode);
            out.arguments = {asFloat(float(maxUse)), asFloat(float(maxUse > used ? maxUse - used : 0u))};
        }
        else if (hasMin && hasMax)
        {
            out.id = text + L"_BETWEEN" + count + modeName(mode);
            out.arguments = {asFloat(float(minUse)), asFloat(float(maxUse))};
        }
        else
        {
            return false;
        }
        // Each branch above sets two numbers, so the names start at the third argument whichever
        // text was chosen.
        out.arguments.insert(out.arguments.end(), names.begin(), names.end());
        return true;
    }

    // ---- the range kinds ----

    SolitaireLevelGoalRange::SolitaireLevelGoalRange(const Engine::XML::Node& node, const wchar_t* text,
                                                     const wchar_t* valueName, const wchar_t* minName,
                                                     const wchar_t* maxName)
        : SolitaireLevelGoal(node, text), valueName(valueName)
    {
        // Points may go below 0; every other value is a count, whose limits are not.
        if (std::wstring(valueName) == L"POINTS")
        {
            // Read directly, without the check in readLimit that would raise a negative limit to
            // 0.
            node.GetAttributeValue(minimum, minName);
            node.GetAttributeValue(maximum, maxName);
            return;
        }
        readLimit(node, minName, minimum);
        readLimit(node, maxName, maximum);
    }

    bool SolitaireLevelGoalRange::IsFulfilled() const
    {
        // An absent value fails even an open range, while IsFulfillable takes it as still
        // reachable.
        if (!has(valueName))
            return false;
        const double v = current();
        return v >= static_cast<double>(minimum) && v <= static_cast<double>(maximum);
    }

    bool SolitaireLevelGoalRange::IsFulfillable() const
    {
        // Just the upper limit can put the goal out of reach; a value below the minimum is taken
        // as one that may still grow.
        return !has(valueName) || current() <= static_cast<double>(maximum);
    }

    bool SolitaireLevelGoalRange::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        return rangeText(out, mode, current(), minimum, maximum, minimum > 0.0f, maximum < kNoMax);
    }

    // Limits and flags come in as parameters rather than from the members, so that the share goal
    // can pass the card counts it worked out. With a lower limit alone, 100 at a value of 60 gives
    // the arguments 100 and 40. With an upper limit alone, 100 at 130 gives 100 and 0. With both,
    // the text gets the limits and no rest, and with neither there is no text.
    bool SolitaireLevelGoalRange::rangeText(Mahjongg::GoalText& out, const int& mode, const double& v, const float& low,
                                            const float& high, const bool& hasLow, const bool& hasHigh) const
    {
        if (hasLow && !hasHigh)
        {
            out.id = text + L"_MORE_" + modeName(mode);
            out.arguments = {asFloat(low), asDouble(restTo(low, v))};
        }
        else if (!hasLow && hasHigh)
        {
            out.id = text + L"_LOWER_" + modeName(mode);
            out.arguments = {asFloat(high), asDouble(restTo(high, v))};
        }
        else if (hasLow && hasHigh)
        {
            out.id = text + L"_BETWEEN_" + modeName(mode);
            out.arguments = {asFloat(low), asFloat(high)};
        }
        else
        {
            return false;
        }
        return true;
    }

    // This and the following range kinds differ in what they pass up: the default text id, the
    // value to judge and the two attribute names. The value name POINTS is also what lets the base
    // constructor accept negative limits.
    SolitaireLevelGoalPoints::SolitaireLevelGoalPoints(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_POINTS", L"POINTS", L"MIN_POINTS", L"MAX_POINTS")
    {
    }

    SolitaireLevelGoalCombo::SolitaireLevelGoalCombo(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_COMBO", L"MAX_COMBO_LENGTH", L"MIN_COMBO", L"MAX_COMBO")
    {
    }

    bool SolitaireLevelGoalCombo::IsFulfillable() const
    {
        // A missing length reads as 0 here, which fits whatever maximum readLimit stored, since
        // that is at least 0.
        return !statistik || value(valueName) <= static_cast<double>(maximum);
    }

    SolitaireLevelGoalRemovedStapel::SolitaireLevelGoalRemovedStapel(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_STAPEL", L"STAPEL_EMPTY", L"MIN_STAPEL", L"MAX_STAPEL")
    {
    }

    SolitaireLevelGoalExtraCards::SolitaireLevelGoalExtraCards(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_EXTRACARDS", L"EXTRACARDS_FOUND", L"MIN_EXTRACARDS", L"MAX_EXTRACARDS")
    {
    }

    // Writes a limit into the statistic under the given name, so the goal changes the very values
    // it is judged by. A limit that is already there is not applied again; otherwise each building
    // of the text would cause another change.
    void SolitaireLevelGoalExtraCards::publish(const bool& set, const wchar_t* name, const double& limit) const
    {
        if (!set || !statistik || (statistik->HasValue(name) && statistik->GetValue(name) == limit))
            return;
        statistik->ApplyChange(Misc::StatistikChange(name, limit, Misc::StatistikChangeType::SET, true, true));
    }

    bool SolitaireLevelGoalExtraCards::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        // Publishing happens on the way to the text. The list does not ask hidden goals for their
        // text, so its Update publishes nothing for them.
        publish(minimum > 0.0f, L"EXTRACARDS_TO_FIND_MIN", minimum);
        publish(maximum < kNoMax, L"EXTRACARDS_TO_FIND_MAX", maximum);
        return SolitaireLevelGoalRange::buildText(out, mode);
    }

    SolitaireLevelGoalExtraCardsVerh::SolitaireLevelGoalExtraCardsVerh(const Engine::XML::Node& node)
        : SolitaireLevelGoalExtraCards(node)
    {
    }

    // The limits are shares of EXTRACARDS_GES here, turned into card counts by rounding down. With
    // 7 cards in all and a minimum of 0.5, 3.5 becomes 3, so 3 found cards are enough.
    bool SolitaireLevelGoalExtraCardsVerh::IsFulfilled() const
    {
        if (!has(L"EXTRACARDS_FOUND") || !has(L"EXTRACARDS_GES"))
            return false;
        const double found = value(L"EXTRACARDS_FOUND");
        const double total = value(L"EXTRACARDS_GES");
        const double low = std::trunc(total * minimum);
        const double high = std::trunc(total * maximum);
        const bool hasLow = minimum > 0.0f;
        const bool hasHigh = maximum < kNoMax;
        if (hasLow && !hasHigh)
            return found >= low;
        if (!hasLow && hasHigh)
            return found <= high;
        return hasLow && hasHigh && found >= low && found <= high;
    }

    bool SolitaireLevelGoalExtraCardsVerh::IsFulfillable() const
    {
        if (!has(L"EXTRACARDS_FOUND") || !has(L"EXTRACARDS_GES"))
            return true;
        // No extra card at all gives no share: 0 / 0 compares false.
        return value(L"EXTRACARDS_FOUND") / value(L"EXTRACARDS_GES") <= static_cast<double>(maximum);
    }

    bool SolitaireLevelGoalExtraCardsVerh::buildText(Mahjongg::GoalText& out, const int& mode) const
    {
        const double found = value(L"EXTRACARDS_FOUND");
        // Without a total the shares are multiplied by 1, so the text can still be built.
        const double total = has(L"EXTRACARDS_GES") ? value(L"EXTRACARDS_GES") : 1.0;
        const float low = static_cast<float>(std::trunc(total * minimum));
        const float high = static_cast<float>(std::trunc(total * maximum));
        const bool hasLow = minimum > 0.0f;
        const bool hasHigh = maximum < kNoMax;
        // The rounded counts are published rather than the shares, and the same counts go into the
        // text. Whether a limit is set is still decided by the share.
        publish(hasLow, L"EXTRACARDS_TO_FIND_MIN", low);
        publish(hasHigh, L"EXTRACARDS_TO_FIND_MAX", high);
        return rangeText(out, mode, found, low, high, hasLow, hasHigh);
    }

    SolitaireLevelGoalCardsOnGoal::SolitaireLevelGoalCardsOnGoal(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_CARDS", L"CARDS_ON_GOAL_NORMAL", L"MIN_CARDS", L"MAX_CARDS")
    {
    }

    double SolitaireLevelGoalCardsOnGoal::current() const
    {
        // Counts from the start value rather than from 0: with 8 at the start and 20 now, the goal
        // stands at 12.
        return value(L"CARDS_ON_GOAL_NORMAL") - value(L"CARDS_ON_GOAL_NORMAL_START");
    }

    SolitaireLevelGoalStars::SolitaireLevelGoalStars(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_STARS", L"STARS_EARNED", L"MIN_STARS", L"MAX_STARS")
    {
    }

    SolitaireLevelGoalLevelsWon::SolitaireLevelGoalLevelsWon(const Engine::XML::Node& node)
        : SolitaireLevelGoalRange(node, L"GOAL_WON_LEVELS", L"DIFFERENT_LEVELS_WON", L"MIN_WON", L"MAX_WON")
    {
    }
}
