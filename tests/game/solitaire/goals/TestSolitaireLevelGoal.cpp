/*
 * Checks the goals of a solitaire level one by one, as a list, and as shipped. A goal is built
 * from an XML node and reads named numbers from the statistics object handed to it, so the tests
 * drive it by changing those values. The list joins its goals into three stars, each earned when
 * all the goals carrying its bit are met; it reports changes through a signal and shows them in
 * mark and text windows. The last test reads the shipped games and language files, which need the
 * data folder mounted first.
 */
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/goals/GoalFixture.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/cards/CardFixture.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <variant>

using namespace Solitaire;

namespace
{
    using GoalValues = std::vector<std::pair<const wchar_t*, double>>;

    // A name left out of the list is never set. The rows with an empty list show how a goal takes
    // that: a MIN_COMBO of 6 still lacks 6, so the missing value counts as 0.
    std::shared_ptr<Misc::BaseStatistik> Statistics(const GoalValues& values)
    {
        auto statistik = std::make_shared<Misc::BaseStatistik>();
        for (const auto& [name, value] : values)
            statistik->ChangeValue(name, value, Misc::StatistikChangeType::SET, false, false);
        return statistik;
    }

    // The attributes go into a single GOAL element, and Create picks the class by TYPE. Without a
    // TYPE, or with one it does not know, the result is a win goal.
    std::shared_ptr<SolitaireLevelGoal> Goal(const std::wstring& attributes)
    {
        return SolitaireLevelGoal::Create(CardTest::Node(L"<GOAL " + attributes + L"/>"));
    }

    // "id: a b c" with the values as the text manager would get them.
    std::wstring Described(const SolitaireLevelGoal& goal)
    {
        Mahjongg::GoalText text;
        // BuildText returns false when a goal has nothing to tell, for example a points goal
        // without limits. The dash cannot be mistaken for a built text, which has a colon after
        // its id.
        if (!goal.BuildText(text, Mahjongg::GoalTextMode::INPROGRESS))
            return L"-";
        std::wstring out = text.id + L":";
        for (const auto& argument : text.arguments)
        {
            // Each argument adds its own space, and a name is wrapped in brackets, so that even an
            // empty name leaves a visible mark and the number of arguments can be checked.
            out += L" ";
            if (const double* number = std::get_if<double>(&argument))
            {
                std::wstring shown = std::to_wstring(*number);
                // std::to_wstring writes six decimals, so 600 arrives as 600.000000. Cutting the
                // trailing zeros stops at the point, which protects the zeros of 600 itself, and
                // the point is removed afterwards; 0.5 stays 0.5.
                shown.erase(shown.find_last_not_of(L'0') + 1);
                if (!shown.empty() && shown.back() == L'.')
                    shown.pop_back();
                out += shown;
            }
            else if (const std::wstring* name = std::get_if<std::wstring>(&argument))
                out += L"<" + *name + L">";
        }
        return out;
    }

    struct LevelGoalWindow
    {
        // Created anew for each object, so every element of an array of these has a separate
        // window with its own state.
        std::shared_ptr<Engine::GUIWindow> window = MahjonggTest::GoalWindow(L"ROW");
    };
}

// One row per case: the goal node and the statistics, and what the goal answers: fulfilled,
// fulfillable, hard and its description.
TEST(SolitaireGoalKinds, EachKindJudgesItsValueAndDescribesItself)
{
    struct Case
    {
        // PRE_TEXT replaces the front of the text id: with GOLD, an extra card goal answers
        // GOLD_MORE_INPROGRESS instead of GOAL_EXTRACARDS_MORE_INPROGRESS.
        const wchar_t* goal;
        // Some kinds combine several values. Cards lying on the goal from the start are taken off,
        // so 30 with 4 at the start count as 26, and none with 4 at the start leave 27 + 4 = 31 to
        // go. Bonus uses are added over the bonuses the goal names: 1 of BONUS_2 and 3 of BONUS_4
        // make 4, above a MAX_USE of 3, while the 9 of BONUS_1 is ignored.
        GoalValues values;
        // False means that SetStatistik is not called at all, which differs from an empty
        // statistics object. Such a goal must still answer: in these rows it is not fulfilled but
        // stays fulfillable, and the bonus goal then builds no text.
        bool withStatistics;
        // Limits include their own value: 90 seconds meet a MIN_TIME of 90. A share is first
        // turned into a whole number of cards: 0.5 of 7 is 3.5, cut to 3, so 3 found cards are
        // enough.
        bool fulfilled;
        // A minimum not reached yet can still come, so it leaves the goal fulfillable. A maximum
        // is lost for good once passed, as with 61 seconds against 60, and a win goal is lost when
        // LOSE is set.
        bool fulfillable;
        // In these rows a goal is hard when it asks for a win or has a minimum above 0. A maximum
        // alone is met from the start and only has to be kept, so it is not hard; with both limits
        // the minimum decides.
        bool hard;
        // With one limit the text gives that limit and the distance to it, never below 0: 500
        // points wanted and 320 made leave 180, and 150 points against a maximum of 100 leave 0.
        // With both limits it gives just the two. A bonus text also carries the number of bonuses
        // named, such as LOWER_2 for two of them.
        const wchar_t* text;
    };
    // A TIME text gives the limit and the rest in seconds, then both again as minutes and seconds:
    // 150 with 100 gone reads 150 50, then 2 30 and 0 50. With 28.4 of 600 seconds gone the rest
    // is 572, which is 9 minutes and 32 seconds.
    const Case cases[] = {
        {L"TYPE=\"POINTS\" MIN_POINTS=\"500\"",
         {{L"POINTS", 320}},
         true,
         false,
         true,
         true,
         L"GOAL_POINTS_MORE_INPROGRESS: 500 180"},
        {L"TYPE=\"POINTS\" MAX_POINTS=\"100\"",
         {{L"POINTS", 150}},
         true,
         false,
         false,
         false,
         L"GOAL_POINTS_LOWER_INPROGRESS: 100 0"},
        {L"TYPE=\"POINTS\" MAX_POINTS=\"100\"",
         {{L"POINTS", 50}},
         true,
         true,
         true,
         false,
         L"GOAL_POINTS_LOWER_INPROGRESS: 100 50"},
        {L"TYPE=\"POINTS\" MIN_POINTS=\"10\" MAX_POINTS=\"20\"",
         {{L"POINTS", 15}},
         true,
         true,
         true,
         true,
         L"GOAL_POINTS_BETWEEN_INPROGRESS: 10 20"},
        {L"TYPE=\"POINTS\"", {{L"POINTS", 0}}, true, true, true, false, L"-"},
        {L"TYPE=\"POINTS\" MAX_POINTS=\"-1\"", {}, true, false, true, false, L"GOAL_POINTS_LOWER_INPROGRESS: -1 0"},
        {L"TYPE=\"POINTS\" MIN_POINTS=\"5\"", {}, false, false, true, true, L"GOAL_POINTS_MORE_INPROGRESS: 5 5"},
        // A combo not made yet counts as 0 long against the maximum.
        {L"TYPE=\"COMBO\" MAX_COMBO=\"0\"",
         {{L"MAX_COMBO_LENGTH", 1}},
         true,
         false,
         false,
         false,
         L"GOAL_COMBO_LOWER_INPROGRESS: 0 0"},
        {L"TYPE=\"COMBO\" MIN_COMBO=\"6\"", {}, true, false, true, true, L"GOAL_COMBO_MORE_INPROGRESS: 6 6"},
        {L"TYPE=\"CARDS_ON_GOAL\" MIN_CARDS=\"26\"",
         {{L"CARDS_ON_GOAL_NORMAL", 30}, {L"CARDS_ON_GOAL_NORMAL_START", 4}},
         true,
         true,
         true,
         true,
         L"GOAL_CARDS_MORE_INPROGRESS: 26 0"},
        {L"TYPE=\"CARDS_ON_GOAL\" MIN_CARDS=\"27\"",
         {{L"CARDS_ON_GOAL_NORMAL_START", 4}},
         true,
         false,
         true,
         true,
         L"GOAL_CARDS_MORE_INPROGRESS: 27 31"},
        {L"TYPE=\"STAPEL_EMPTY\" MIN_STAPEL=\"2\"",
         {{L"STAPEL_EMPTY", 2}},
         true,
         true,
         true,
         true,
         L"GOAL_STAPEL_MORE_INPROGRESS: 2 0"},
        {L"TYPE=\"STARS\" MIN_STARS=\"3\"",
         {{L"STARS_EARNED", 1}},
         true,
         false,
         true,
         true,
         L"GOAL_STARS_MORE_INPROGRESS: 3 2"},
        {L"TYPE=\"LEVELS_WON\" MAX_WON=\"2\"",
         {{L"DIFFERENT_LEVELS_WON", 3}},
         true,
         false,
         false,
         false,
         L"GOAL_WON_LEVELS_LOWER_INPROGRESS: 2 0"},
        {L"TYPE=\"EXTRACARDS\" MIN_EXTRACARDS=\"1\" PRE_TEXT=\"GOLD\"",
         {{L"EXTRACARDS_FOUND", 0}},
         true,
         false,
         true,
         true,
         L"GOLD_MORE_INPROGRESS: 1 1"},
        {L"TYPE=\"EXTRACARDS_VERH\" MIN_EXTRACARDS=\"0.5\"",
         {{L"EXTRACARDS_FOUND", 3}, {L"EXTRACARDS_GES", 7}},
         true,
         true,
         true,
         true,
         L"GOAL_EXTRACARDS_MORE_INPROGRESS: 3 0"},
        {L"TYPE=\"EXTRACARDS_VERH\" MAX_EXTRACARDS=\"0.5\"",
         {{L"EXTRACARDS_FOUND", 0}, {L"EXTRACARDS_GES", 0}},
         true,
         true,
         false,
         false,
         L"GOAL_EXTRACARDS_LOWER_INPROGRESS: 0 0"},
        {L"TYPE=\"EXTRACARDS_VERH\"",
         {{L"EXTRACARDS_FOUND", 1}, {L"EXTRACARDS_GES", 2}},
         true,
         false,
         true,
         false,
         L"-"},
        {L"TYPE=\"TIME\" MAX_TIME=\"150\"",
         {{L"TIME", 100}},
         true,
         true,
         true,
         false,
         L"GOAL_TIME_FASTER_INPROGRESS: 150 50 2 30 0 50"},
        // The clock counts down in whole seconds.
        {L"TYPE=\"TIME\" MAX_TIME=\"600\"",
         {{L"TIME", 28.4}},
         true,
         true,
         true,
         false,
         L"GOAL_TIME_FASTER_INPROGRESS: 600 572 10 0 9 32"},
        {L"TYPE=\"TIME\" MAX_TIME=\"60\"",
         {{L"TIME", 61}},
         true,
         false,
         false,
         false,
         L"GOAL_TIME_FASTER_INPROGRESS: 60 0 1 0 0 0"},
        {L"TYPE=\"TIME\" MIN_TIME=\"90\"",
         {{L"TIME", 90}},
         true,
         true,
         true,
         true,
         L"GOAL_TIME_PASS_INPROGRESS: 90 0 1 30 0 0"},
        {L"TYPE=\"TIME\" MIN_TIME=\"90\"",
         {{L"TIME", 89}},
         true,
         false,
         true,
         true,
         L"GOAL_TIME_PASS_INPROGRESS: 90 1 1 30 0 1"},
        {L"TYPE=\"TIME\" MIN_TIME=\"60\" MAX_TIME=\"150\"",
         {},
         false,
         false,
         true,
         true,
         L"GOAL_TIME_BETWEEN_INPROGRESS: 60 150 1 0 2 30"},
        {L"TYPE=\"WIN\"",
         {{L"CARDS_ON_GOAL_NORMAL", 10}, {L"CARDS_TO_MOVE_TO_GOAL_NORMAL", 42}},
         true,
         false,
         true,
         true,
         L"GOAL_WIN_INPROGRESS: 10 0 42 0 0 0"},
        {L"TYPE=\"WIN\"", {{L"WIN", 1}}, true, true, true, true, L"GOAL_WIN_INPROGRESS: 0 0 0 0 0 0"},
        {L"", {{L"LOSE", 1}}, true, false, false, true, L"GOAL_WIN_INPROGRESS: 0 0 0 0 0 0"},
        {L"TYPE=\"WIN\"", {}, false, false, true, true, L"GOAL_WIN_INPROGRESS: 0 0 0 0 0 0"},
        // The bonus names come from the text manager, which holds no texts here: its fallback.
        {L"TYPE=\"BONUS\" BONUS_2=\"1\" BONUS_4=\"1\" MAX_USE=\"3\"",
         {{L"BONUS_2", 1}, {L"BONUS_4", 3}, {L"BONUS_1", 9}},
         true,
         false,
         false,
         false,
         L"GOAL_BONUS_LOWER_2_INPROGRESS: 3 0 <> <>"},
        {L"TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\"",
         {{L"BONUS_1", 1}},
         true,
         false,
         true,
         true,
         L"GOAL_BONUS_MORE_1_INPROGRESS: 2 1 <>"},
        {L"TYPE=\"BONUS\" MIN_USE=\"0\"", {{L"BONUS_1", 5}}, true, true, true, false, L"-"},
        {L"TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"1\"", {}, false, false, true, true, L"-"},
    };
    for (const Case& c : cases)
    {
        const std::shared_ptr<SolitaireLevelGoal> goal = Goal(c.goal);
        if (c.withStatistics)
            goal->SetStatistik(Statistics(c.values));
        // The message needs narrow text; copying character by character is enough because the
        // attributes are ASCII.
        const std::string what(c.goal, c.goal + wcslen(c.goal));
        EXPECT_EQ(goal->IsFulfilled(), c.fulfilled) << what;
        EXPECT_EQ(goal->IsFulfillable(), c.fulfillable) << what;
        EXPECT_EQ(goal->IsHard(), c.hard) << what;
        EXPECT_EQ(Described(*goal), c.text) << what;
    }
}

TEST(SolitaireGoalKinds, ExtraCardGoalsPublishTheCountsTheGameLooksFor)
{
    const auto statistik = Statistics({{L"EXTRACARDS_FOUND", 3}, {L"EXTRACARDS_GES", 7}});
    // With 7 extra cards in the game the shares become 0.5 * 7 = 3.5, cut to 3, and 0.9 * 7 = 6.3,
    // cut to 6. The 3 cards found lie inside that range.
    const auto share = Goal(L"TYPE=\"EXTRACARDS_VERH\" MIN_EXTRACARDS=\"0.5\" MAX_EXTRACARDS=\"0.9\"");
    share->SetStatistik(statistik);
    EXPECT_TRUE(share->IsFulfilled());
    // The returned text is not looked at. The call has to come before the two counts are read
    // back, since it stands for the step in which the game describes the goal.
    Described(*share);
    EXPECT_EQ(statistik->GetValue(L"EXTRACARDS_TO_FIND_MIN"), 3.0);
    EXPECT_EQ(statistik->GetValue(L"EXTRACARDS_TO_FIND_MAX"), 6.0);

    // Uses the same statistics object as the goal before it, so the minimum of 3 is overwritten
    // with 2. This goal has no maximum, and the 6 left by the other one must survive.
    const auto count = Goal(L"TYPE=\"EXTRACARDS\" MIN_EXTRACARDS=\"2\"");
    count->SetStatistik(statistik);
    Described(*count);
    EXPECT_EQ(statistik->GetValue(L"EXTRACARDS_TO_FIND_MIN"), 2.0);
    EXPECT_EQ(statistik->GetValue(L"EXTRACARDS_TO_FIND_MAX"), 6.0) << "a limit not set is not published";
}

TEST(SolitaireGoalKinds, DamagedLimitsAndUnknownKindsAreReadWithOneLineEach)
{
    // Has to exist before the first goal is read, because the complaints counted at the end are
    // written while the attributes are parsed.
    TestSupport::DebugLines lines;
    const auto negative = Goal(L"TYPE=\"TIME\" MAX_TIME=\"-5\"");
    negative->SetStatistik(Statistics({{L"TIME", 0}}));
    EXPECT_TRUE(negative->IsFulfilled()) << "a limit below 0 reads as 0";
    EXPECT_EQ(Described(*negative), L"GOAL_TIME_FASTER_INPROGRESS: 0 0 0 0 0 0");
    const auto huge = Goal(L"TYPE=\"TIME\" MAX_TIME=\"1e12\"");
    // 1e9 seconds are more than 31 years, so the goal could not be fulfillable if any limit of
    // about a year were in force. With the limit dropped there is nothing to describe either.
    huge->SetStatistik(Statistics({{L"TIME", 1e9}}));
    EXPECT_TRUE(huge->IsFulfillable()) << "beyond a year is no limit";
    EXPECT_EQ(Described(*huge), L"-");
    const auto uses = Goal(L"TYPE=\"BONUS\" BONUS_1=\"1\" MAX_USE=\"-2\"");
    EXPECT_FALSE(uses->IsHard());
    uses->SetStatistik(Statistics({{L"BONUS_1", 1}}));
    // A single use is already too much for the damaged maximum, so it still works as a limit and
    // is not dropped as the huge time was.
    EXPECT_FALSE(uses->IsFulfillable());
    const auto unknown = Goal(L"TYPE=\"FLY\"");
    EXPECT_TRUE(dynamic_cast<SolitaireLevelGoalWin*>(unknown.get()));
    // One line comes from the -5 and one from the 1e12, so neither value is corrected silently and
    // neither is reported twice.
    EXPECT_EQ(lines.Count("MAX_TIME"), 2u) << lines.text;
    EXPECT_EQ(lines.Count("MAX_USE"), 1u) << lines.text;
    EXPECT_EQ(lines.Count("\"FLY\" is no goal kind"), 1u) << lines.text;
}

TEST(SolitaireGoalList, StarsAreReadAsFlagsAndEveryLevelHasGoals)
{
    TestSupport::DebugLines lines;
    // Star n has the bit 1, 2 or 4, so STAR1 STAR3 is 1 + 4 = 5. Words are applied from left to
    // right and an exclamation mark clears a bit: STAR1 STAR2 !STAR1 goes 1, 3, 2. A bare number
    // is taken as the mask itself, and a star number that is too high ends at the third star with
    // a line.
    for (const auto& [text, mask] : {std::pair{L"STAR1 STAR3", 5}, std::pair{L"!STAR1", 0}, std::pair{L"2", 2},
                                     std::pair{L"STAR9", 4}, std::pair{L"", 0}, std::pair{L"STAR1  STAR2 !STAR1", 2}})
        EXPECT_EQ(Goal(std::wstring(L"STARS=\"") + text + L"\"")->GetStars(), mask)
            << std::string(text, text + wcslen(text));
    // A goal that does not mention STARS counts for all three: 1 + 2 + 4 = 7.
    EXPECT_EQ(Goal(L"")->GetStars(), 7);
    EXPECT_EQ(lines.Count("STAR9"), 1u) << lines.text;

    struct Case
    {
        const wchar_t* goals;
        // The masks after loading, which can differ from those written. In the last case no goal
        // names star 3, so both receive its bit: 1 becomes 5 and 3 becomes 7. Without that, a star
        // would depend on no goal.
        std::vector<int> stars;
        // The front parts of the text ids, in list order, tell which goals are left. A second win
        // goal is dropped, so PRE_TEXT X does not appear. A win goal is appended when the list is
        // empty or holds just a maximum, which would otherwise be met without playing; a minimum
        // of time or points makes it unnecessary.
        std::vector<std::wstring> texts;
    };
    const Case cases[] = {
        {L"", {7}, {L"GOAL_WIN"}},
        {L"<GOAL TYPE=\"WIN\" STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"5\"/><GOAL PRE_TEXT=\"X\"/>",
         {1, 7},
         {L"GOAL_WIN", L"GOAL_POINTS"}},
        {L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\" STARS=\"STAR1\"/>", {1, 7}, {L"GOAL_POINTS", L"GOAL_WIN"}},
        {L"<GOAL TYPE=\"TIME\" MIN_TIME=\"1\" STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"1\" STARS=\"STAR1 "
         L"STAR2\"/>",
         {5, 7},
         {L"GOAL_TIME", L"GOAL_POINTS"}},
    };
    for (const Case& c : cases)
    {
        SolitaireLevelGoalList list;
        list.Load(CardTest::Node(std::wstring(L"<GAME_PARAMS>") + c.goals + L"</GAME_PARAMS>"), true);
        std::vector<int> stars;
        std::vector<std::wstring> texts;
        for (const auto& goal : list.GetGoals())
        {
            stars.push_back(goal->GetStars());
            texts.push_back(goal->GetPreText());
        }
        EXPECT_EQ(stars, c.stars) << std::string(c.goals, c.goals + wcslen(c.goals));
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(SolitaireGoalList, TheOutcomeIsDecidedWhenEveryStarIsEarnedOrLost)
{
    SolitaireLevelGoalList list;
    // The win goal carries every star, points only star 3, time stars 2 and 3. Star 1 therefore
    // needs the win, star 2 the win and the time, and star 3 all three goals.
    list.Load(CardTest::Node(L"<GAME_PARAMS><GOAL/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"5\" STARS=\"STAR3\"/>"
                             L"<GOAL TYPE=\"TIME\" MAX_TIME=\"10\" STARS=\"STAR2 STAR3\"/></GAME_PARAMS>"),
              true);
    const auto statistik = Statistics({{L"TIME", 0}, {L"POINTS", 0}});
    list.SetStatistik(statistik);
    std::vector<std::pair<std::wstring, bool>> heard;
    struct Ear : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // A pointer, because a local struct cannot use the automatic variables of the function
        // around it. It must be set before the signal is connected.
        std::vector<std::pair<std::wstring, bool>>* heard;
        int32_t on(SolitaireLevelGoal& goal, const bool& state)
        {
            heard->emplace_back(goal.GetPreText(), state);
            return 0;
        }
    } ear;
    ear.heard = &heard;
    // Connected after SetStatistik, so whatever is heard first comes from the IsDecided call
    // below.
    list.GoalChanged.connect(&ear, &Ear::on);

    EXPECT_FALSE(list.IsDecided());
    // At 0 seconds the maximum of 10 is already met, while win and points are not. The time goal
    // is thus the first to report a change, although the win goal stands before it in the list.
    EXPECT_EQ(heard.front(), (std::pair<std::wstring, bool>(L"GOAL_TIME", true)));
    statistik->ChangeValue(L"POINTS", 5, Misc::StatistikChangeType::SET, false, false);
    // 11 seconds pass the maximum of 10, which can never be made good. That loses stars 2 and 3,
    // even though the points for star 3 have just been reached.
    statistik->ChangeValue(L"TIME", 11, Misc::StatistikChangeType::SET, false, false);
    EXPECT_FALSE(list.IsDecided()) << "star 1 waits for the win";
    EXPECT_FALSE(list.AreAllFulfilled());
    // Makes the win goal impossible and so takes star 1, the last one open. Decided only means
    // that nothing can change any more, not that anything was earned.
    statistik->ChangeValue(L"LOSE", 1, Misc::StatistikChangeType::SET, false, false);
    EXPECT_TRUE(list.IsDecided()) << "every star is lost";
    EXPECT_FALSE(list.AreAllFulfilled());

    // Starts a second round on the same list: the lost goals become possible again, so the list
    // must not hold on to its earlier verdict. WIN and TIME then earn stars 1 and 2, and star 3
    // stays open until the points arrive.
    statistik->Clear();
    statistik->ChangeValue(L"WIN", 1, Misc::StatistikChangeType::SET, false, false);
    statistik->ChangeValue(L"TIME", 3, Misc::StatistikChangeType::SET, false, false);
    EXPECT_FALSE(list.IsDecided()) << "the points can still come";
    statistik->ChangeValue(L"POINTS", 9, Misc::StatistikChangeType::SET, false, false);
    EXPECT_TRUE(list.IsDecided());
    EXPECT_TRUE(list.AreAllFulfilled());
    EXPECT_EQ(heard.back(), (std::pair<std::wstring, bool>(L"GOAL_POINTS", true)));
}

TEST(SolitaireGoalList, RowsShowStatesAndHiddenGoalsUseNoRow)
{
    const auto look = [](const LevelGoalWindow& w) { return w.window->GetCurrentGoalName(); };
    struct Case
    {
        const wchar_t* goals;
        // The third argument of Update: 0 judges by the statistics, 1 shows the goals as met and
        // gives all stars even with no values, 2 shows them as unmet and gives none even after a
        // win.
        int forced;
        GoalValues values;
        // The expected state of each row's mark. A maximum that holds before the win shows as
        // ANI_FULLFILLED_NOT_HARD, and as ANI_FULLFILLED once the win goal is met as well. A goal
        // that can no longer be met keeps its own state even under an unmet master goal.
        std::vector<std::wstring> marks;
        // The mask of earned stars. These win goals carry all three, so one unmet win keeps the
        // result at 0 although the points goal is met.
        int stars;
    };
    const Case cases[] = {
        // A: hidden; B fills the first row.
        {L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"1\" DONT_SHOW=\"1\" STARS=\"STAR3\"/><GOAL/>",
         0,
         {{L"POINTS", 0}},
         {L"ANI_NOTFULLFILLED", L"ANI_OFF", L"ANI_OFF"},
         0},
        {L"<GOAL/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/>",
         0,
         {{L"POINTS", 5}},
         {L"ANI_NOTFULLFILLED", L"ANI_FULLFILLED_NOT_HARD", L"ANI_OFF"},
         0},
        {L"<GOAL/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/>",
         0,
         {{L"POINTS", 5}, {L"WIN", 1}},
         {L"ANI_FULLFILLED", L"ANI_FULLFILLED", L"ANI_OFF"},
         7},
        // An unmet master goal shows no goal as met.
        {L"<GOAL MASTER_GOAL=\"1\"/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/><GOAL TYPE=\"TIME\" MAX_TIME=\"1\"/>",
         0,
         {{L"POINTS", 5}, {L"TIME", 2}},
         {L"ANI_NOTFULLFILLED", L"ANI_NOTFULLFILLED", L"ANI_NOTFULLFILLABLE"},
         0},
        {L"<GOAL/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/>",
         1,
         {},
         {L"ANI_FULLFILLED", L"ANI_FULLFILLED_NOT_HARD", L"ANI_OFF"},
         7},
        {L"<GOAL/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/>",
         2,
         {{L"POINTS", 5}, {L"WIN", 1}},
         {L"ANI_NOTFULLFILLED", L"ANI_NOTFULLFILLED", L"ANI_OFF"},
         0},
    };
    for (const Case& c : cases)
    {
        SolitaireLevelGoalList list;
        list.Load(CardTest::Node(std::wstring(L"<GAME_PARAMS>") + c.goals + L"</GAME_PARAMS>"), true);
        list.SetStatistik(Statistics(c.values));
        LevelGoalWindow marks[3];
        LevelGoalWindow texts[3];
        std::vector<SolitaireLevelGoalList::WindowPair> rows;
        // Three rows for two or three shown goals: a row left over must be switched off, not left
        // as it was.
        for (int i = 0; i < 3; ++i)
            rows.emplace_back(marks[i].window, texts[i].window);
        EXPECT_EQ(list.Update(rows, 0, c.forced, false), c.stars) << std::string(c.goals, c.goals + wcslen(c.goals));
        std::vector<std::wstring> shown;
        for (const LevelGoalWindow& mark : marks)
            shown.push_back(look(mark));
        EXPECT_EQ(shown, c.marks) << std::string(c.goals, c.goals + wcslen(c.goals));
        // The text window only follows whether its row is used. It stays on for an unmet or lost
        // goal, where just the mark differs.
        EXPECT_EQ(look(texts[2]), c.marks[2] == L"ANI_OFF" ? L"ANI_OFF" : L"ANI_ON");
        EXPECT_EQ(look(texts[0]), L"ANI_ON");
    }
}

// The rows are redrawn only when a goal's statistics changed; every change that can alter a goal
// reaches them, also one made by another statistics object handed over, a cleared one or a loaded one.
TEST(SolitaireGoalList, RowsFollowEveryChangeOfTheStatisticsAndRestOtherwise)
{
    SolitaireLevelGoalList list;
    list.Load(CardTest::Node(L"<GAME_PARAMS><GOAL/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"10\" STARS=\"STAR3\"/>"
                             L"</GAME_PARAMS>"),
              true);
    auto statistik = Statistics({{L"POINTS", 0}});
    list.SetStatistik(statistik);
    LevelGoalWindow marks[2];
    LevelGoalWindow texts[2];
    const std::vector<SolitaireLevelGoalList::WindowPair> rows{{marks[0].window, texts[0].window},
                                                               {marks[1].window, texts[1].window}};
    EXPECT_EQ(list.Update(rows, 0, 0, false), 0);

    // The counter is what tells a list that nothing happened, so writing the same value again must
    // not move it.
    const uint64_t count = statistik->GetChangeCount();
    statistik->ChangeValue(L"POINTS", 0.0, Misc::StatistikChangeType::SET, false, false);
    EXPECT_EQ(statistik->GetChangeCount(), count) << "the same value again is no change";
    // Puts the mark by hand into a state that this goal, which has a row, would not get from
    // Update. If the state survives the next call, the row was not redrawn.
    Mahjongg::BlendGoalWindow(marks[1].window, L"ANI_OFF");
    EXPECT_EQ(list.Update(rows, 0, 0, false), 0);
    EXPECT_EQ(marks[1].window->GetCurrentGoalName(), L"ANI_OFF") << "nothing changed: the row is left alone";

    // 12 points meet the minimum of 10 and the mark changes, but star 3 also hangs on the win
    // goal, so the mask stays 0.
    statistik->ChangeValue(L"POINTS", 12.0, Misc::StatistikChangeType::SET, false, false);
    EXPECT_EQ(list.Update(rows, 0, 0, false), 0) << "the game is not won yet";
    EXPECT_EQ(marks[1].window->GetCurrentGoalName(), L"ANI_FULLFILLED");

    // WIN was never set, so the increment takes it from 0 to 1. Now both goals are met and all
    // three stars count.
    statistik->ChangeValue(L"WIN", 1.0, Misc::StatistikChangeType::INCREMENT, false, false);
    EXPECT_EQ(list.Update(rows, 0, 0, false), 7);
    EXPECT_EQ(marks[0].window->GetCurrentGoalName(), L"ANI_FULLFILLED");

    // Removes WIN and POINTS together. The list has to notice this as a change, or the rows would
    // go on showing a won game.
    statistik->Clear();
    EXPECT_EQ(list.Update(rows, 0, 0, false), 0);
    EXPECT_EQ(marks[0].window->GetCurrentGoalName(), L"ANI_NOTFULLFILLED");

    // Loading fills the values from the attributes without a ChangeValue call by the test, and
    // must reach the rows all the same.
    statistik->Load(CardTest::Node(L"<S WIN=\"1\" POINTS=\"20\"/>"));
    EXPECT_EQ(list.Update(rows, 0, 0, false), 7);

    // A new object has its own change counter, which could happen to equal the old one, so the
    // list must also notice that the object itself was exchanged.
    list.SetStatistik(Statistics({{L"POINTS", 0}}));
    EXPECT_EQ(list.Update(rows, 0, 0, false), 0) << "another statistics object";
    // The statistics are untouched since the last call; the changed force value alone has to alter
    // the answer.
    EXPECT_EQ(list.Update(rows, 0, 1, false), 7) << "forced";
}

// Every goal of the shipped card games builds descriptions that both language files hold.
TEST(SolitaireGoalList, EveryShippedGoalHasItsTextInBothLanguages)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 2, true);
    // One set for each language, so that an id missing from just one of the files is found.
    std::set<std::wstring> ids[2];
    const wchar_t* files[2] = {L"texte_karten_de.lng", L"texte_karten_en.lng"};
    for (int i = 0; i < 2; ++i)
    {
        Engine::XML::Node texts;
        ASSERT_TRUE(texts.Load(std::wstring(files[i])));
        for (const Engine::XML::Node* text : texts.GetChildren(L"TEXT", false))
        {
            std::wstring name;
            text->GetAttributeValue(name, L"NAME");
            ids[i].insert(name);
        }
    }
    Engine::XML::Node games;
    ASSERT_TRUE(games.Load(std::wstring(L"minigames_cards.mini")));
    size_t checked = 0;
    for (const Engine::XML::Node* game : games.GetChildren(L"MINIGAME", false))
    {
        const Engine::XML::Node* params = game->FindChild(L"GAME_PARAMS");
        ASSERT_TRUE(params);
        SolitaireLevelGoalList list;
        list.Load(*params, true);
        EXPECT_GE(list.GetGoals().size(), 3u);
        // Empty, but it has to be set: a bonus goal without any statistics object builds no text,
        // and the check below would fail for it.
        const auto statistik = Statistics({});
        list.SetStatistik(statistik);
        for (const auto& goal : list.GetGoals())
        {
            Mahjongg::GoalText text;
            ASSERT_TRUE(goal->BuildText(text, Mahjongg::GoalTextMode::INPROGRESS));
            for (const auto& known : ids)
                EXPECT_TRUE(known.count(text.id)) << std::string(text.id.begin(), text.id.end());
            ++checked;
        }
    }
    // Guards against a loop that ran over too few games or none and so passed without checking.
    // The number has to be adjusted when goals are added to the shipped games or removed from
    // them.
    EXPECT_EQ(checked, 23u);
}
