/*
 * Reads a level's goals from XML, judges them against the values of the current run and shows
 * their state and text in GUI windows. MahjonggLevelGoalList::Load builds the goals through
 * Create, and SetStatistik must then give them the run, without which no value counts as present.
 * UpdateGUI asks each goal whether it is met or can still be met, and has its text built by
 * buildText and shown by ShowGoalText. Each goal guards some bits of a three-bit star mask: the
 * mask starts at 7 and every unmet goal clears its own bits.
 */
#include "game/mahjongg/goals/MahjonggLevelGoal.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/CasualTime.h"
#include "game/misc/profile/Statistik.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <set>

namespace Mahjongg
{
    namespace
    {
        using Argument = Engine::LanguageText::FormatArgument;

        Argument number(double value)
        {
            return Argument(value);
        }

        // The run's value names, made once: the level's frame asks its goals every frame.
        const std::wstring kPlayedTime = L"PLAYED_TIME";
        // WIN and LOSE count by their presence alone: the goals ask has() for them and never look
        // at the number.
        const std::wstring kWin = L"WIN";
        const std::wstring kLose = L"LOSE";
        const std::wstring kPoints = L"POINTS";
        const std::wstring kPairsRemoved = L"PAIRS_REMOVED";
        const std::wstring kMaxComboLength = L"MAX_COMBO_LENGTH";
        const std::wstring kBonusUses[] = {L"BONUS_1", L"BONUS_2", L"BONUS_3", L"BONUS_4"};

        // Minutes and seconds of one whole count of seconds, rounded as the level's clock rounds:
        // split apart, 599.6 would print as "9:60" with the texts' rounding.
        double minutesOf(double seconds)
        {
            // 599.6 rounds to 600 and gives 10 here and 0 in secondsOf. Zero and negative times
            // give 0.
            return seconds > 0.0 ? std::floor(std::round(seconds) / 60.0) : 0.0;
        }
        double secondsOf(double seconds)
        {
            // Must round exactly as minutesOf does, or the two halves stop fitting together: 75.4
            // gives 1 minute and 15 seconds.
            return std::fmod(std::round(seconds), 60.0);
        }

        // Ids that had no language text, each reported once.
        void warnMissingText(const std::wstring& id)
        {
            static std::mutex lock;
            static std::set<std::wstring> reported;
            {
                // insert reports false for an id already in the set. The block ends before the log
                // is written, so the lock is not held during the output.
                const std::lock_guard<std::mutex> guard(lock);
                if (!reported.insert(id).second)
                    return;
            }
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Goal text \"", id,
                                L"\" has no language text");
        }
    }

    // ---- the base ----

    MahjonggLevelGoal::MahjonggLevelGoal(const Engine::XML::Node& node, LevelTypeParams* params,
                                         const wchar_t* defaultPreText)
        : params(params), preText(defaultPreText)
    {
        // Without a STARS attribute the member's default stays. preText starts as the subclass's
        // own prefix, and PRE_TEXT can replace it, which changes all text ids of the goal.
        std::wstring text;
        if (node.GetAttributeValue(text, L"STARS"))
            stars = ReadStars(text);
        node.GetAttributeValue(preText, L"PRE_TEXT");
    }

    MahjonggLevelGoal::~MahjonggLevelGoal() = default;

    // Applies the space-separated names from left to right to an empty mask; a leading ! takes the
    // star away again. Order matters: "A B !A" leaves only B, while "!A A" leaves A.
    int32_t MahjonggLevelGoal::ReadStars(const std::wstring& text)
    {
        int32_t mask = 0;
        size_t start = 0;
        // At start == size one last empty piece is read and skipped, and end + 1 then ends the
        // loop. Empty text therefore gives 0, and doubled spaces do no harm.
        while (start <= text.size())
        {
            size_t end = text.find(L' ', start);
            if (end == std::wstring::npos)
                end = text.size();
            const std::wstring piece = text.substr(start, end - start);
            start = end + 1;
            if (piece.empty())
                continue;
            if (piece[0] == L'!')
                mask &= ~static_cast<int32_t>(Stars::FromString(piece.substr(1)));
            else
                mask |= static_cast<int32_t>(Stars::FromString(piece));
        }
        return mask;
    }

    // Picks the goal class by TYPE and never returns null, so Load can use the result unchecked.
    std::shared_ptr<MahjonggLevelGoal> MahjonggLevelGoal::Create(const Engine::XML::Node& node, LevelTypeParams* params)
    {
        std::wstring type;
        const bool named = node.GetAttributeValue(type, L"TYPE");
        if (type == L"TIME")
            return std::make_shared<MahjonggLevelGoalInTime>(node, params);
        if (type == L"BONUS")
            return std::make_shared<MahjonggLevelBonusUse>(node, params);
        if (type == L"POINTS")
            return std::make_shared<MahjonggLevelGoalPoints>(node, params);
        if (type == L"STONES")
            return std::make_shared<MahjonggLevelGoalStones>(node, params);
        if (type == L"COMBO")
            return std::make_shared<MahjonggLevelGoalCombo>(node, params);
        if (type == L"PHARAO")
            return std::make_shared<MahjonggLevelGoalPharao>(node, params);
        if (type == L"BONUS_STONES")
            return std::make_shared<MahjonggLevelGoalBonusStones>(node, params);
        // A node without TYPE becomes a WIN goal silently; only a TYPE that is present and unknown
        // is reported.
        if (named && type != L"WIN")
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<GOAL> TYPE \"", type,
                                L"\" is no goal kind, read as WIN", Engine::XML::Location(node));
        return std::make_shared<MahjonggLevelGoalWin>(node, params);
    }

    // A null run is allowed: has() then answers false and value() answers 0.
    void MahjonggLevelGoal::SetStatistik(std::shared_ptr<Misc::BaseStatistik> run)
    {
        statistik = std::move(run);
    }

    // Does nothing without an engine or text manager. A missing text is reported but does not stop
    // the call.
    void ShowGoalText(Engine::GUIWindow& window, const GoalText& text)
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::TextManager* manager = engine ? engine->GetTextManager() : nullptr;
        if (!manager)
            return;
        if (!manager->Get(text.id))
            warnMissingText(text.id);
        Engine::GUIText& shown = window.GetTextObject();
        // A text that follows the language is handed over as its id. Otherwise the string is
        // formatted here with the present arguments, so it has to be set again whenever a value
        // changes.
        if (text.followLanguage)
        {
            shown.SetTextId(text.id, false);
            return;
        }
        std::wstring formatted;
        manager->GetText(text.id).FormatList(formatted, text.arguments);
        shown.SetText(formatted, false);
    }

    void BlendGoalWindow(const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal)
    {
        if (!window)
            return;
        // Keeps repeated calls from restarting the animation. Only a window that is at rest on the
        // goal with no delayed request is left alone, since a pending request could still lead it
        // elsewhere.
        if (!window->IsBlending() && window->GetDelayedRequests().empty() && window->GetCurrentGoalName() == goal)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
    }

    // When buildText returns false, the window keeps the text it had.
    void MahjonggLevelGoal::GetText(std::shared_ptr<Engine::GUIWindow>& window, const GoalTextMode::Enumeration& mode)
    {
        if (!window)
            return;
        GoalText text;
        if (buildText(text, mode))
            ShowGoalText(*window, text);
    }

    bool MahjonggLevelGoal::has(const std::wstring& name) const
    {
        return statistik && statistik->HasValue(name);
    }

    // A missing value reads as 0, so a caller that must tell it from a real 0 has to ask has()
    // first.
    double MahjonggLevelGoal::value(const std::wstring& name) const
    {
        return statistik && statistik->HasValue(name) ? statistik->GetValue(name) : 0.0;
    }

    // Looks up the value named after the kind with _STONES_REMOVED behind it. The names of the
    // first four kinds are made once and kept, as goals are asked every frame; any other kind has
    // its name put together on each call.
    double MahjonggLevelGoal::removed(SteinKind::Enumeration kind) const
    {
        static const std::array<std::wstring, 4> names = [] {
            std::array<std::wstring, 4> made;
            // The table index is cast to the kind, so the table relies on the numbering of the
            // enum starting at 0.
            for (size_t n = 0; n < made.size(); ++n)
                made[n] = SteinKind::ToString(static_cast<SteinKind::Enumeration>(n)) + L"_STONES_REMOVED";
            return made;
        }();
        const size_t index = static_cast<size_t>(kind);
        if (index < names.size())
            return value(names[index]);
        return value(SteinKind::ToString(kind) + L"_STONES_REMOVED");
    }

    std::wstring MahjonggLevelGoal::modeName(const GoalTextMode::Enumeration& mode)
    {
        // UpdateGUI casts a plain int to the mode, so it can lie outside the enum. The name is
        // then empty and the text id ends in its underscore.
        if (mode < GoalTextMode::INPROGRESS || mode > GoalTextMode::END)
            return std::wstring();
        return GoalTextMode::ToString(mode);
    }

    // An absent attribute leaves bound as it was, so the member's default holds.
    void MahjonggLevelGoal::readBound(const Engine::XML::Node& node, const wchar_t* name, float& bound)
    {
        float read = bound;
        if (!node.GetAttributeValue(read, name))
            return;
        // NaN fails every comparison, so the test for negative values misses it. As a bound it
        // would make a goal impossible to meet, which is why it is read as 0 too.
        if (read < 0.0f || std::isnan(read))
        {
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<GOAL> ", name,
                                L" is negative, read as 0", Engine::XML::Location(node));
            read = 0.0f;
        }
        bound = read;
    }

    void MahjonggLevelGoal::readBound(const Engine::XML::Node& node, const wchar_t* name, uint32_t& bound)
    {
        // Read wide first, so that a negative count is told apart from a large one.
        double read = 0.0;
        if (!node.GetAttributeValue(read, name))
            return;
        if (read < 0.0 || std::isnan(read))
        {
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<GOAL> ", name,
                                L" is negative, read as 0", Engine::XML::Location(node));
            bound = 0;
            return;
        }
        // Fractions are cut off, so 2.9 becomes 2. Values from 4294967295 upwards become
        // kNoUseBound, because converting a double that an unsigned 32-bit integer cannot hold is
        // undefined.
        bound = read >= 4294967295.0 ? kNoUseBound : static_cast<uint32_t>(read);
    }

    // ---- WIN ----

    MahjonggLevelGoalWin::MahjonggLevelGoalWin(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoal(node, params, L"GOAL_WIN")
    {
    }

    bool MahjonggLevelGoalWin::IsFulfilled() const
    {
        return has(kWin);
    }

    // Open until the run holds LOSE; a run with neither value is unmet but can still be met.
    bool MahjonggLevelGoalWin::IsFulfillable() const
    {
        return !has(kLose);
    }

    // Without params the text falls back to the NORMAL type with all counts at 0.
    bool MahjonggLevelGoalWin::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        const bool goalsOnly = params && params->checkGoalsOnly;
        const LevelType::Enumeration type = params ? params->type : LevelType::NORMAL;
        float toClear = 0.0f;
        float cleared = 0.0f;
        if (params)
        {
            // Under checkGoalsOnly only GOAL tiles are counted; otherwise NORMAL and BONUS tiles
            // are, and GOAL tiles are left out. Both sums must cover the same kinds, or the rest
            // would be wrong.
            if (goalsOnly)
            {
                toClear = static_cast<float>(params->kindCounts[SteinKind::GOAL]);
                cleared = static_cast<float>(removed(SteinKind::GOAL));
            }
            else
            {
                toClear =
                    static_cast<float>(params->kindCounts[SteinKind::NORMAL] + params->kindCounts[SteinKind::BONUS]);
                cleared = static_cast<float>(removed(SteinKind::NORMAL) + removed(SteinKind::BONUS));
            }
        }
        out.id = preText + L"_" + LevelType::ToString(type) + (goalsOnly ? L"_WGOAL_" : L"_WOGOAL_") + modeName(mode);
        // More tiles can be counted as removed than the layout holds (a dragon's stock): the rest
        // stays at 0 rather than going negative.
        out.arguments = {number(toClear), number(cleared), number(std::max(toClear - cleared, 0.0f))};
        return true;
    }

    // ---- TIME ----

    MahjonggLevelGoalInTime::MahjonggLevelGoalInTime(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoal(node, params, L"GOAL_TIME")
    {
        readBound(node, L"MIN_TIME", minTime);
        readBound(node, L"MAX_TIME", maxTime);
    }

    // Casual mode widens the window at both ends: with a multiplier of 2, a window of 60 to 300
    // seconds would become 30 to 600. Checks and texts all go through here, so the player reads
    // the same limits that are applied.
    void MahjonggLevelGoalInTime::GetWindow(float& lo, float& hi) const
    {
        lo = minTime;
        hi = maxTime;
        if (!MahjonggPropertys::IsCasualMode())
            return;
        const float multiplier = Misc::CasualTimeMultiplier;
        lo = minTime > 0.0f ? minTime / multiplier : 0.0f;
        // kNoBound passes through unscaled, because buildText recognises an open end by comparing
        // with it.
        hi = maxTime < kNoBound ? maxTime * multiplier : kNoBound;
    }

    // Both ends belong to the window. Without a played time the goal is unmet, even if its window
    // starts at 0.
    bool MahjonggLevelGoalInTime::IsFulfilled() const
    {
        if (!has(kPlayedTime))
            return false;
        float lo = 0.0f;
        float hi = 0.0f;
        GetWindow(lo, hi);
        const double played = value(kPlayedTime);
        return static_cast<double>(lo) <= played && played <= static_cast<double>(hi);
    }

    // Too little time does not rule the goal out, as more can still pass; only going beyond the
    // upper end does. With no played time yet everything is open.
    bool MahjonggLevelGoalInTime::IsFulfillable() const
    {
        if (!has(kPlayedTime))
            return true;
        float lo = 0.0f;
        float hi = 0.0f;
        GetWindow(lo, hi);
        return value(kPlayedTime) <= static_cast<double>(hi);
    }

    // The bounds that are set choose the text: PASS for a lower one, FASTER for an upper one,
    // BETWEEN for both. With neither there is nothing to say and the result is false.
    bool MahjonggLevelGoalInTime::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        float lo = 0.0f;
        float hi = 0.0f;
        GetWindow(lo, hi);
        const double played = value(kPlayedTime);
        const bool hasLow = lo > 0.0f;
        const bool hasHigh = hi < kNoBound;
        if (hasLow && !hasHigh)
        {
            const double rest = std::max(static_cast<double>(lo) - played, 0.0);
            out.id = preText + L"_PASS_" + modeName(mode);
            // Both times are given in whole and split up. For a bound of 90 with 30 played, the
            // arguments are 90, 60, 1, 30, 1, 0.
            out.arguments = {number(lo),
                             number(rest),
                             number(minutesOf(lo)),
                             number(secondsOf(lo)),
                             number(minutesOf(rest)),
                             number(secondsOf(rest))};
            return true;
        }
        if (!hasLow && hasHigh)
        {
            const double rest = std::max(static_cast<double>(hi) - played, 0.0);
            out.id = preText + L"_FASTER_" + modeName(mode);
            out.arguments = {number(hi),
                             number(rest),
                             number(minutesOf(hi)),
                             number(secondsOf(hi)),
                             number(minutesOf(rest)),
                             number(secondsOf(rest))};
            return true;
        }
        if (hasLow && hasHigh)
        {
            out.id = preText + L"_BETWEEN_" + modeName(mode);
            // No remaining time here: both bounds come first, then minutes and seconds of each.
            // The positions differ in meaning from those of the two texts above.
            out.arguments = {
                number(lo),           number(hi), number(minutesOf(lo)), number(secondsOf(lo)), number(minutesOf(hi)),
                number(secondsOf(hi))};
            return true;
        }
        return false;
    }

    // ---- BONUS ----

    MahjonggLevelBonusUse::MahjonggLevelBonusUse(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoal(node, params, L"GOAL_BONUS")
    {
        // The array counts from 0, the attributes from 1: BONUS_1 fills bonus[0]. kBonusUses
        // follows the same order.
        for (int n = 0; n < 4; ++n)
            node.GetAttributeValue(bonus[n], L"BONUS_" + std::to_wstring(n + 1));
        readBound(node, L"MIN_USE", minUse);
        readBound(node, L"MAX_USE", maxUse);
    }

    // Adds up the uses of the chosen bonuses only. One that the run has no value for counts as
    // unused, and fractions are cut before adding: 2.7 and 1 give 3.
    uint32_t MahjonggLevelBonusUse::GetUsed() const
    {
        uint32_t used = 0;
        for (int n = 0; n < 4; ++n)
        {
            const std::wstring& name = kBonusUses[n];
            if (!bonus[n] || !statistik || !statistik->HasValue(name))
                continue;
            const double uses = statistik->GetValue(name);
            // Truncated as a count; what a count cannot hold reads as none or as the most.
            used += uses <= 0.0 ? 0u : uses >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(uses);
        }
        return used;
    }

    // Both bounds are included. Having no uses recorded counts as 0 rather than as unknown, so a
    // goal with only an upper bound is met from the start.
    bool MahjonggLevelBonusUse::IsFulfilled() const
    {
        const uint32_t used = GetUsed();
        return minUse <= used && used <= maxUse;
    }

    // Too few uses can still be made up; only exceeding the maximum settles the matter.
    bool MahjonggLevelBonusUse::IsFulfillable() const
    {
        return GetUsed() <= maxUse;
    }

    bool MahjonggLevelBonusUse::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        if (!statistik)
            return false;
        std::vector<Argument> names;
        Engine::TextManager* manager = Engine::MyEngine::GetInstance()->GetTextManager();
        for (int n = 0; n < 4; ++n)
        {
            if (!bonus[n])
                continue;
            const std::wstring id = L"BONUS_" + std::to_wstring(n + 1);
            // Without a text manager the plain id stands in for the bonus's name.
            names.emplace_back(manager ? manager->GetText(id).GetString() : id);
        }
        // A goal that names no bonus has no text.
        if (names.empty())
            return false;
        const bool hasLow = minUse > 0;
        const bool hasHigh = maxUse != kNoUseBound;
        const uint32_t used = GetUsed();
        // The number of named bonuses is part of the id, because each number of names needs a
        // sentence of its own. With the default prefix, two bonuses and a lower bound give
        // GOAL_BONUS_MORE_2_ followed by the mode.
        const std::wstring count = L"_" + std::to_wstring(names.size()) + L"_";
        if (hasLow && !hasHigh)
        {
            out.id = preText + L"_MORE" + count + modeName(mode);
            // Compared before subtracting, since the counts are unsigned: 3 wanted and 5 used
            // would wrap round to a huge number instead of 0.
            out.arguments = {number(static_cast<float>(minUse)),
                             number(static_cast<float>(minUse > used ? minUse - used : 0u))};
        }
        else if (!hasLow && hasHigh)
        {
            out.id = preText + L"_LOWER" + count + modeName(mode);
            out.arguments = {number(static_cast<float>(maxUse)),
                             number(static_cast<float>(maxUse > used ? maxUse - used : 0u))};
        }
        else if (hasLow && hasHigh)
        {
            out.id = preText + L"_BETWEEN" + count + modeName(mode);
            out.arguments = {number(static_cast<float>(minUse)), number(static_cast<float>(maxUse))};
        }
        else
        {
            return false;
        }
        // Each branch above sets exactly two numbers, so the names start at the third position in
        // every text.
        out.arguments.insert(out.arguments.end(), names.begin(), names.end());
        return true;
    }

    // ---- POINTS, BONUS_STONES, COMBO ----

    MahjonggLevelGoalRange::MahjonggLevelGoalRange(const Engine::XML::Node& node, LevelTypeParams* params,
                                                   const wchar_t* defaultPreText, const wchar_t* valueName,
                                                   const wchar_t* minName, const wchar_t* maxName, bool countBounds)
        : MahjonggLevelGoal(node, params, defaultPreText), valueName(valueName)
    {
        // Count bounds go through readBound, which turns negative ones into 0. The others are read
        // as they stand and may be negative.
        if (countBounds)
        {
            readBound(node, minName, minimum);
            readBound(node, maxName, maximum);
        }
        else
        {
            node.GetAttributeValue(minimum, minName);
            node.GetAttributeValue(maximum, maxName);
        }
    }

    bool MahjonggLevelGoalRange::IsFulfilled() const
    {
        // A value the run does not hold leaves the goal unmet, even where the minimum is 0.
        if (!statistik || !statistik->HasValue(valueName))
            return false;
        const double v = statistik->GetValue(valueName);
        return static_cast<double>(minimum) <= v && v <= static_cast<double>(maximum);
    }

    // Only a value above the maximum rules the goal out. One below the minimum is taken as still
    // able to grow.
    bool MahjonggLevelGoalRange::IsFulfillable() const
    {
        if (!statistik || !statistik->HasValue(valueName))
            return true;
        return statistik->GetValue(valueName) <= static_cast<double>(maximum);
    }

    // Names the bound and what is left to it: a minimum of 500 with a value of 350 gives 500 and
    // 150. A minimum of 0 or below counts as no lower bound for the text, though IsFulfilled still
    // tests it.
    bool MahjonggLevelGoalRange::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        const double v = value(valueName);
        const bool hasLow = minimum > 0.0f;
        const bool hasHigh = maximum < kNoBound;
        if (hasLow && !hasHigh)
        {
            out.id = preText + L"_MORE_" + modeName(mode);
            out.arguments = {number(minimum), number(std::max(static_cast<double>(minimum) - v, 0.0))};
            return true;
        }
        if (!hasLow && hasHigh)
        {
            out.id = preText + L"_LOWER_" + modeName(mode);
            out.arguments = {number(maximum), number(std::max(static_cast<double>(maximum) - v, 0.0))};
            return true;
        }
        if (hasLow && hasHigh)
        {
            out.id = preText + L"_BETWEEN_" + modeName(mode);
            out.arguments = {number(minimum), number(maximum)};
            return true;
        }
        return false;
    }

    // Passes false for countBounds, so a negative number of points is kept as a bound.
    MahjonggLevelGoalPoints::MahjonggLevelGoalPoints(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoalRange(node, params, L"GOAL_POINTS", L"POINTS", L"MIN_POINTS", L"MAX_POINTS", false)
    {
    }

    MahjonggLevelGoalBonusStones::MahjonggLevelGoalBonusStones(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoalRange(node, params, L"GOAL_BONUS_STONES", L"BONUS_STONES_REMOVED", L"MIN_STONES",
                                 L"MAX_STONES", true)
    {
    }

    MahjonggLevelGoalCombo::MahjonggLevelGoalCombo(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoalRange(node, params, L"GOAL_COMBO", L"MAX_COMBO_LENGTH", L"MIN_COMBO", L"MAX_COMBO", true)
    {
    }

    // Goes further than the shared check: besides the maximum it asks whether enough tiles are
    // left to reach the minimum.
    bool MahjonggLevelGoalCombo::IsFulfillable() const
    {
        if (!statistik)
            return true;
        const double longest = value(kMaxComboLength);
        if (longest > static_cast<double>(maximum))
            return false;
        // The longest combo has already reached the minimum, so the tiles left no longer matter.
        if (longest >= static_cast<double>(minimum))
            return true;
        // Without params there are no tile counts, and a minimum not yet reached is taken as out
        // of reach.
        if (!params)
            return false;
        const float tiles = static_cast<float>(params->kindCounts[SteinKind::NORMAL]) +
                            static_cast<float>(params->kindCounts[SteinKind::BONUS]) +
                            static_cast<float>(params->kindCounts[SteinKind::GOAL]);
        const double gone = removed(SteinKind::NORMAL) + removed(SteinKind::BONUS) + removed(SteinKind::GOAL);
        // More tiles can be counted as removed than the layout holds (a dragon's stock); none are
        // left then, rather than a count wrapped round.
        const double rest = std::max(static_cast<double>(tiles) - gone, 0.0);
        // Converting a double beyond the range of a 64-bit integer is undefined, so the check
        // comes just below that limit of about 1.845e19.
        const uint64_t left = rest >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(rest);
        // The best case: every two tiles left add one to comboLength. With 7 tiles left and a
        // comboLength of 2, 7 / 2 gives 3 and the sum is 5, so a minimum of 5 is possible and one
        // of 6 is not.
        return static_cast<double>(left / 2 + params->comboLength) >= static_cast<double>(minimum);
    }

    // ---- STONES ----

    MahjonggLevelGoalStones::MahjonggLevelGoalStones(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoal(node, params, L"GOAL_REMOVE_PAIRS")
    {
        readBound(node, L"MIN_STONE_PAIRS", minPairs);
    }

    // Asking has() first matters when minPairs is 0: value() would give 0 for a missing entry and
    // the goal would count as met before the run recorded a pair.
    bool MahjonggLevelGoalStones::IsFulfilled() const
    {
        return has(kPairsRemoved) && value(kPairsRemoved) >= static_cast<double>(minPairs);
    }

    // There is one bound only, so the id needs no part for the kind of bound. With 10 pairs wanted
    // and 4 removed, the arguments are 10 and 6.
    bool MahjonggLevelGoalStones::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        out.id = preText + L"_" + modeName(mode);
        out.arguments = {number(minPairs), number(std::max(static_cast<double>(minPairs) - value(kPairsRemoved), 0.0))};
        return true;
    }

    // ---- PHARAO ----

    MahjonggLevelGoalPharao::MahjonggLevelGoalPharao(const Engine::XML::Node& node, LevelTypeParams* params)
        : MahjonggLevelGoal(node, params, L"GOAL_PHARAO")
    {
    }

    bool MahjonggLevelGoalPharao::IsFulfilled() const
    {
        // A missing POINTS would read as 0 and pass the comparison, so its presence is checked
        // first. Winning with a negative score does not meet the goal.
        return has(kPoints) && value(kPoints) >= 0.0 && has(kWin);
    }

    bool MahjonggLevelGoalPharao::IsFulfillable() const
    {
        return !has(kLose);
    }

    bool MahjonggLevelGoalPharao::buildText(GoalText& out, const GoalTextMode::Enumeration& mode) const
    {
        out.id = preText + L"_" + modeName(mode);
        out.arguments.clear();
        // There are no arguments to format in, so ShowGoalText can hand the window the id itself.
        out.followLanguage = true;
        return true;
    }

    // ---- the list ----

    void MahjonggLevelGoalList::Load(const Engine::XML::Node& node, LevelTypeParams* params, bool addDefaultWin)
    {
        // Appends to the goals already held; the loop below then goes over the whole list, not
        // just the new ones.
        for (const Engine::XML::Node* child : node.GetChildren(L"GOAL", false))
            goals.push_back(MahjonggLevelGoal::Create(*child, params));
        bool winSeen = false;
        bool anyHard = false;
        for (auto goal = goals.begin(); goal != goals.end();)
        {
            // Only the first WIN goal stays, and the stars of later ones go with them. Nodes with
            // a missing or unknown TYPE count here too, because Create turns them into WIN goals.
            if (dynamic_cast<MahjonggLevelGoalWin*>(goal->get()))
            {
                if (winSeen)
                {
                    // erase returns the following element, so the iterator must not be advanced
                    // again on this path.
                    goal = goals.erase(goal);
                    continue;
                }
                winSeen = true;
            }
            anyHard = anyHard || (*goal)->IsHard();
            ++goal;
        }
        // A list without a hard goal gets a WIN goal that guards all three stars, so an unwon run
        // earns none.
        if (!anyHard && addDefaultWin)
        {
            auto win = std::make_shared<MahjonggLevelGoalWin>(Engine::XML::Node(L"GOAL"), params);
            win->SetStars(Stars::STAR1 | Stars::STAR2 | Stars::STAR3);
            goals.push_back(std::move(win));
        }
    }

    // Shows every goal in its pair of windows and returns the stars earned. An override of 0
    // judges the goals, 1 treats them all as met, and any other number treats them all as unmet.
    int MahjonggLevelGoalList::UpdateGUI(std::vector<GoalWindowPair> windows, int mode, int override)
    {
        const auto setGoal = BlendGoalWindow;
        const GoalTextMode::Enumeration textMode = static_cast<GoalTextMode::Enumeration>(mode);
        int mask = 7;
        // Runs over the longer list: windows without a goal are switched off, and goals without a
        // window still count in the mask.
        const size_t count = std::max(goals.size(), windows.size());
        for (size_t i = 0; i < count; ++i)
        {
            std::shared_ptr<Engine::GUIWindow> stateWindow;
            std::shared_ptr<Engine::GUIWindow> textWindow;
            if (i < windows.size())
            {
                stateWindow = windows[i].first;
                textWindow = windows[i].second;
            }
            if (i >= goals.size())
            {
                setGoal(stateWindow, L"ANI_OFF");
                setGoal(textWindow, L"ANI_OFF");
                continue;
            }
            MahjonggLevelGoal& goal = *goals[i];
            const bool met = override == 0 ? goal.IsFulfilled() : override == 1;
            // An unmet goal clears the bits it guards: with stars 4, 7 & ~4 leaves 3. A star
            // guarded by several goals needs all of them.
            mask &= met ? 7 : ~goal.GetStars();
            if (stateWindow)
            {
                // Only a run in progress shows the finer states, met but not hard and no longer
                // possible. In the other modes a goal is simply met or not.
                const bool inProgress = mode == GoalTextMode::INPROGRESS;
                if (met)
                    setGoal(stateWindow, goal.IsHard() || !inProgress ? L"ANI_FULLFILLED" : L"ANI_FULLFILLED_NOT_HARD");
                else
                    setGoal(stateWindow,
                            goal.IsFulfillable() || !inProgress ? L"ANI_NOTFULLFILLED" : L"ANI_NOTFULLFILLABLE");
            }
            if (textWindow)
            {
                setGoal(textWindow, L"ANI_ON");
                goal.GetText(textWindow, textMode);
            }
        }
        return mask;
    }

    // The same mask as UpdateGUI with override 0, but without touching a window. An empty list
    // earns all three stars.
    int MahjonggLevelGoalList::GetStars() const
    {
        int earned = 7;
        for (const auto& goal : goals)
            earned &= goal->IsFulfilled() ? 7 : ~goal->GetStars();
        return earned;
    }

    // True once no open goal can still add a star. With one unmet goal guarding bit 1, earned is
    // 6; possible is 7 while the goal can be met, giving false, and 6 once it cannot, giving true.
    // An open goal also stops mattering when its stars are already lost through another one.
    bool MahjonggLevelGoalList::IsComplete() const
    {
        int earned = 7;
        int possible = 7;
        for (const auto& goal : goals)
        {
            if (goal->IsFulfilled())
                continue;
            earned &= ~goal->GetStars();
            possible &= goal->IsFulfillable() ? 7 : ~goal->GetStars();
        }
        return earned == possible;
    }

    // Reaches only the goals present now, so it has to follow Load and be repeated after goals are
    // added.
    void MahjonggLevelGoalList::SetStatistik(const std::shared_ptr<Misc::BaseStatistik>& run)
    {
        for (const auto& goal : goals)
            goal->SetStatistik(run);
    }
}
