/*
 * Checks level goals from their XML to the stars they earn. Single goals are built, given run
 * statistics and asked whether they are fulfilled, can still be fulfilled and are hard; the list
 * tests then combine such goals into window states, a star mask and the question whether play can
 * end. A goal answers from its current statistics, the level parameters it was given by pointer
 * and the global casual settings, so the tests change these between questions without building the
 * goal again. The casual mode guard of the shared fixture is also defined here.
 */
#include "GoalFixture.h"

#include "game/mahjongg/MahjonggPropertys.h"
#include "game/misc/CasualTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace MahjonggTest
{
    // Both old values are read in the initialiser list, before the body overwrites them. The
    // settings are global, so without this the change would leak into later tests.
    CasualMode::CasualMode(float multiplier)
        : saved(Misc::CasualTimeMultiplier), savedSwitch(Mahjongg::MahjonggPropertys::IsCasualMode())
    {
        Misc::CasualTimeMultiplier = multiplier;
        Mahjongg::MahjonggPropertys::SetCasualMode(true);
    }

    // Runs at the end of the scope, also when a failed assertion leaves the test early, and puts
    // back what was there before, not simply "off". Nested objects therefore unwind correctly.
    CasualMode::~CasualMode()
    {
        Mahjongg::MahjonggPropertys::SetCasualMode(savedSwitch);
        Misc::CasualTimeMultiplier = saved;
    }
}

namespace
{
    using namespace Mahjongg;
    using MahjonggTest::Goal;
    using MahjonggTest::GoalWindow;
    using MahjonggTest::Parse;
    using MahjonggTest::Statistik;
    using Values = std::vector<std::pair<std::wstring, double>>;

    // Tells whether the goal is a T or derived from it. An empty pointer gives false, as
    // dynamic_cast on null yields null.
    template <class T>
    bool Is(const std::shared_ptr<MahjonggLevelGoal>& goal)
    {
        return dynamic_cast<T*>(goal.get()) != nullptr;
    }
}

TEST(MahjonggLevelGoal, TypeChoosesTheKindAndAnythingElseIsAWinGoal)
{
    LevelTypeParams params;
    EXPECT_TRUE(Is<MahjonggLevelGoalWin>(Goal(L"<GOAL/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalWin>(Goal(L"<GOAL TYPE=\"WIN\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalInTime>(Goal(L"<GOAL TYPE=\"TIME\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelBonusUse>(Goal(L"<GOAL TYPE=\"BONUS\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalPoints>(Goal(L"<GOAL TYPE=\"POINTS\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalStones>(Goal(L"<GOAL TYPE=\"STONES\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalCombo>(Goal(L"<GOAL TYPE=\"COMBO\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalPharao>(Goal(L"<GOAL TYPE=\"PHARAO\"/>", &params)));
    EXPECT_TRUE(Is<MahjonggLevelGoalBonusStones>(Goal(L"<GOAL TYPE=\"BONUS_STONES\"/>", &params)));

    MahjonggTest::LogLines log;
    // Type names are case sensitive: the lower-case spelling falls back to a win goal and leaves
    // one message with the name and the line in the XML.
    EXPECT_TRUE(Is<MahjonggLevelGoalWin>(Goal(L"<GOAL TYPE=\"bonus_stones\"/>", &params)));
    EXPECT_EQ(log.Count("bonus_stones"), 1u) << log.text;
    EXPECT_EQ(log.Count("line 1"), 1u) << log.text;
    // The start of the text id comes from the kind of goal unless PRE_TEXT replaces it.
    EXPECT_EQ(Goal(L"<GOAL/>", &params)->GetPreText(), L"GOAL_WIN");
    EXPECT_EQ(Goal(L"<GOAL TYPE=\"STONES\"/>", &params)->GetPreText(), L"GOAL_REMOVE_PAIRS");
    EXPECT_EQ(Goal(L"<GOAL TYPE=\"STONES\" PRE_TEXT=\"MY_GOAL\"/>", &params)->GetPreText(), L"MY_GOAL");
}

TEST(MahjonggLevelGoal, StarsApplyTheirPiecesFromLeftToRight)
{
    // The mask has bit 1 for STAR1, 2 for STAR2 and 4 for STAR3. A name sets its bit and a leading
    // "!" clears it, in reading order: "!STAR1 STAR1" clears nothing and then sets 1, while "STAR2
    // !STAR2" ends at 0. A bare digit is the number of a star, not a mask, so "3" gives 4. The
    // empty piece between two spaces is ignored.
    const std::vector<std::pair<std::wstring, int>> cases = {{L"STAR1 STAR3", 5},
                                                             {L"!STAR1 STAR1", 1},
                                                             {L"STAR1  STAR2", 3},
                                                             {L"STAR2 !STAR2", 0},
                                                             {L"2", 2},
                                                             {L"3", 4},
                                                             {L"GOLD", 4},
                                                             {L"", 0},
                                                             {L"STAR1 STAR2 STAR3 !STAR2", 5}};
    for (const auto& [text, mask] : cases)
        EXPECT_EQ(MahjonggLevelGoal::ReadStars(text), mask) << std::string(text.begin(), text.end());
    LevelTypeParams params;
    EXPECT_EQ(Goal(L"<GOAL/>", &params)->GetStars(), 0);
    EXPECT_EQ(Goal(L"<GOAL STARS=\"STAR2 STAR3\"/>", &params)->GetStars(), 6);
}

TEST(MahjonggLevelGoal, EveryKindWithoutStatistics)
{
    LevelTypeParams params;
    // Twenty tiles are only 10 pairs, yet the combo goal of 50 below counts as fulfillable:
    // without statistics the pairs left are not held against it. A goal is hard when it has to be
    // worked for, as with a win or a lower bound; an upper bound alone does not make it hard. Of
    // the goals with just an upper bound, the bonus goal is already fulfilled without statistics,
    // the time and points goals are not.
    params.kindCounts = {20, 0, 0, 0};
    // (goal, fulfilled, fulfillable, hard)
    const std::vector<std::tuple<std::wstring, bool, bool, bool>> cases = {
        {L"<GOAL/>", false, true, true},
        {L"<GOAL TYPE=\"PHARAO\"/>", false, true, true},
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"60\"/>", false, true, false},
        {L"<GOAL TYPE=\"TIME\" MIN_TIME=\"60\"/>", false, true, true},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MAX_USE=\"2\"/>", true, true, false},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\"/>", false, true, true},
        {L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"10\"/>", false, true, true},
        {L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\"/>", false, true, false},
        {L"<GOAL TYPE=\"BONUS_STONES\" MIN_STONES=\"2\"/>", false, true, true},
        {L"<GOAL TYPE=\"STONES\" MIN_STONE_PAIRS=\"5\"/>", false, true, true},
        {L"<GOAL TYPE=\"STONES\"/>", false, true, false},
        {L"<GOAL TYPE=\"COMBO\" MIN_COMBO=\"50\"/>", false, true, true},
    };
    for (const auto& [xml, fulfilled, fulfillable, hard] : cases)
    {
        const auto goal = Goal(xml, &params);
        SCOPED_TRACE(std::string(xml.begin(), xml.end()));
        EXPECT_EQ(goal->IsFulfilled(), fulfilled);
        EXPECT_EQ(goal->IsFulfillable(), fulfillable);
        EXPECT_EQ(goal->IsHard(), hard);
    }
}

TEST(MahjonggLevelGoal, FulfilmentFollowsTheRunStatistics)
{
    // Falling short of a lower bound leaves a goal open, while passing an upper bound ends it: 3
    // uses with both bounds at 2 are neither fulfilled nor fulfillable. The pharaoh goal needs a
    // win and a POINTS entry of at least 0; if the entry is missing, the goal is not fulfilled, so
    // a missing entry differs from 0 here.
    LevelTypeParams params;
    // (goal, statistics, fulfilled, fulfillable)
    const std::vector<std::tuple<std::wstring, Values, bool, bool>> cases = {
        {L"<GOAL/>", {{L"WIN", 1}}, true, true},
        {L"<GOAL/>", {{L"LOSE", 1}}, false, false},
        {L"<GOAL TYPE=\"PHARAO\"/>", {{L"WIN", 1}, {L"POINTS", 0}}, true, true},
        {L"<GOAL TYPE=\"PHARAO\"/>", {{L"WIN", 1}, {L"POINTS", -1}}, false, true},
        {L"<GOAL TYPE=\"PHARAO\"/>", {{L"WIN", 1}}, false, true},
        {L"<GOAL TYPE=\"PHARAO\"/>", {{L"LOSE", 1}}, false, false},
        // Bonus 1 counts, bonus 2 does not; the bounds are inclusive.
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\"/>", {{L"BONUS_1", 3}}, true, true},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\"/>", {{L"BONUS_2", 3}}, false, true},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\" MAX_USE=\"2\"/>", {{L"BONUS_1", 3}}, false, false},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" BONUS_3=\"1\" MAX_USE=\"2\"/>",
         {{L"BONUS_1", 1}, {L"BONUS_3", 1}},
         true,
         true},
        {L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"1000\"/>", {{L"POINTS", 1000}}, true, true},
        {L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"1000\"/>", {{L"POINTS", 999.5}}, false, true},
        {L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"100\"/>", {{L"POINTS", 101}}, false, false},
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"120\"/>", {{L"PLAYED_TIME", 120}}, true, true},
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"120\"/>", {{L"PLAYED_TIME", 200}}, false, false},
        {L"<GOAL TYPE=\"TIME\" MIN_TIME=\"60\"/>", {{L"PLAYED_TIME", 30}}, false, true},
        {L"<GOAL TYPE=\"STONES\" MIN_STONE_PAIRS=\"5\"/>", {{L"PAIRS_REMOVED", 5}}, true, true},
        {L"<GOAL TYPE=\"BONUS_STONES\" MIN_STONES=\"2\" MAX_STONES=\"4\"/>",
         {{L"BONUS_STONES_REMOVED", 4}},
         true,
         true},
        {L"<GOAL TYPE=\"BONUS_STONES\" MIN_STONES=\"2\" MAX_STONES=\"4\"/>",
         {{L"BONUS_STONES_REMOVED", 6}},
         false,
         false},
        {L"<GOAL TYPE=\"COMBO\" MIN_COMBO=\"4\"/>", {{L"MAX_COMBO_LENGTH", 4}}, true, true},
        {L"<GOAL TYPE=\"COMBO\" MAX_COMBO=\"3\"/>", {{L"MAX_COMBO_LENGTH", 4}}, false, false},
    };
    for (const auto& [xml, values, fulfilled, fulfillable] : cases)
    {
        const auto goal = Goal(xml, &params);
        goal->SetStatistik(Statistik(values));
        SCOPED_TRACE(std::string(xml.begin(), xml.end()));
        EXPECT_EQ(goal->IsFulfilled(), fulfilled);
        EXPECT_EQ(goal->IsFulfillable(), fulfillable);
    }
}

TEST(MahjonggLevelGoal, CasualModeStretchesTheTimeWindowByItsMultiplier)
{
    LevelTypeParams params;
    const auto faster = Goal(L"<GOAL TYPE=\"TIME\" MAX_TIME=\"120\"/>", &params);
    const auto slower = Goal(L"<GOAL TYPE=\"TIME\" MIN_TIME=\"120\"/>", &params);
    // Each goal misses its bound at normal speed: 200 seconds is over the 120 allowed, and 60 is
    // under the 120 required.
    faster->SetStatistik(Statistik({{L"PLAYED_TIME", 200}}));
    slower->SetStatistik(Statistik({{L"PLAYED_TIME", 60}}));
    // The checks below rely on casual mode being off at the start, so a setting left on by another
    // test shows up here.
    EXPECT_FALSE(MahjonggPropertys::IsCasualMode());
    EXPECT_FALSE(faster->IsFulfilled());
    EXPECT_FALSE(slower->IsFulfilled());
    {
        // The object needs a name: an unnamed one would be destroyed at the end of this line and
        // the mode would be off again for the checks.
        const MahjonggTest::CasualMode casual(2.0f);
        // The multiplier eases both bounds in the player's favour: the upper one grows to 120 * 2
        // = 240, which admits 200, and the lower one shrinks to 120 / 2 = 60, which 60 just meets.
        EXPECT_TRUE(faster->IsFulfilled());
        EXPECT_TRUE(slower->IsFulfilled());
        // Hardness is the goal's own bound, not the eased one.
        EXPECT_TRUE(slower->IsHard());
        float lo = 0.0f;
        float hi = 0.0f;
        // Goal returns the base type, and GetWindow belongs to the time goal. The cast is valid
        // because TYPE="TIME" creates exactly this kind.
        static_cast<MahjonggLevelGoalInTime&>(*faster).GetWindow(lo, hi);
        EXPECT_FLOAT_EQ(hi, 240.0f);
        static_cast<MahjonggLevelGoalInTime&>(*slower).GetWindow(lo, hi);
        EXPECT_FLOAT_EQ(lo, 60.0f);
        // The marker for a missing bound has to come through unscaled, hence the exact comparison.
        EXPECT_EQ(hi, MahjonggLevelGoal::kNoBound);
    }
    // The same goal fails again once the mode is off, so the eased bounds are worked out when
    // asked and not stored in the goal.
    EXPECT_FALSE(faster->IsFulfilled());
}

TEST(MahjonggLevelGoal, AComboGoalCountsThePairsLeftWithTheRunningCombo)
{
    LevelTypeParams params;
    params.kindCounts = {10, 2, 0, 0};
    const auto goal = Goal(L"<GOAL TYPE=\"COMBO\" MIN_COMBO=\"10\"/>", &params);
    // 12 tiles, 4 removed: 8 left, 4 pairs.
    goal->SetStatistik(Statistik({{L"MAX_COMBO_LENGTH", 6}, {L"NORMAL_STONES_REMOVED", 4}}));
    // The goal reads the running combo through the params pointer at each question, so setting it
    // after creation is enough. 6 running plus 4 pairs left reaches 10.
    params.comboLength = 6;
    EXPECT_TRUE(goal->IsFulfillable());
    // 5 + 4 = 9 falls short. The best combo so far is still 6, and 6 + 4 would pass, so this shows
    // that the running combo is what counts.
    params.comboLength = 5;
    EXPECT_FALSE(goal->IsFulfillable());

    // More tiles removed than the layout counts (a dragon's stock): none are left, and the
    // answer rests on the running combo alone.
    goal->SetStatistik(Statistik({{L"NORMAL_STONES_REMOVED", 30}, {L"BONUS_STONES_REMOVED", 2}}));
    params.comboLength = 9;
    EXPECT_FALSE(goal->IsFulfillable());
    params.comboLength = 10;
    EXPECT_TRUE(goal->IsFulfillable());
}

TEST(MahjonggLevelGoal, NegativeTimeAndCountBoundsReadAsZeroWithAWarning)
{
    LevelTypeParams params;
    // Created before the goals, since the warnings come up while their XML is read.
    MahjonggTest::LogLines log;
    const auto time = Goal(L"<GOAL TYPE=\"TIME\" MIN_TIME=\"-30\" MAX_TIME=\"-5\"/>", &params);
    const auto bonus = Goal(L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"-2\"/>", &params);
    // A lower bound of 0 demands nothing, so the goal is no longer hard.
    EXPECT_FALSE(time->IsHard());
    // Starting at 1 proves that GetWindow really writes the zeros.
    float lo = 1.0f;
    float hi = 1.0f;
    static_cast<MahjonggLevelGoalInTime&>(*time).GetWindow(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    // The negative maximum becomes a real bound of 0 and does not turn into "no bound".
    EXPECT_EQ(hi, 0.0f);
    EXPECT_FALSE(bonus->IsHard());
    // One warning for each negative value: -30, -5 and -2.
    EXPECT_EQ(log.Count("negative"), 3u) << log.text;
    // Points may be negative.
    const auto points = Goal(L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"-5\"/>", &params);
    EXPECT_EQ(static_cast<MahjonggLevelGoalRange&>(*points).GetMin(), -5.0f);
}

TEST(MahjonggLevelGoalList, LoadKeepsTheFirstWinAndAddsOneWhenNothingIsHard)
{
    LevelTypeParams params;
    MahjonggLevelGoalList soft;
    // The last argument asks for a default win goal. A time limit is not hard, so the win is
    // appended behind it, with all three stars: 1 + 2 + 4 = 7.
    soft.Load(Parse(L"<L><GOAL TYPE=\"TIME\" MAX_TIME=\"300\" STARS=\"STAR2\"/></L>"), &params, true);
    // An assertion that stops the test, because the next lines index the second goal.
    ASSERT_EQ(soft.GetGoals().size(), 2u);
    EXPECT_TRUE(Is<MahjonggLevelGoalWin>(soft.GetGoals()[1]));
    EXPECT_EQ(soft.GetGoals()[1]->GetStars(), 7);
    EXPECT_EQ(soft.GetGoals()[1]->GetPreText(), L"GOAL_WIN");

    MahjonggLevelGoalList noDefault;
    noDefault.Load(Parse(L"<L><GOAL TYPE=\"TIME\" MAX_TIME=\"300\"/></L>"), &params, false);
    EXPECT_EQ(noDefault.GetGoals().size(), 1u);

    // The second win is dropped and the points goal between them stays. The mask of 1 on the first
    // entry shows which win was kept.
    MahjonggLevelGoalList twoWins;
    twoWins.Load(
        Parse(L"<L><GOAL STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"5\"/><GOAL STARS=\"STAR3\"/></L>"),
        &params, true);
    ASSERT_EQ(twoWins.GetGoals().size(), 2u);
    EXPECT_EQ(twoWins.GetGoals()[0]->GetStars(), 1);
    EXPECT_TRUE(Is<MahjonggLevelGoalPoints>(twoWins.GetGoals()[1]));

    MahjonggLevelGoalList hard;
    // A minimum of points is hard already, so no win is added although the default is allowed.
    hard.Load(Parse(L"<L><GOAL TYPE=\"POINTS\" MIN_POINTS=\"5\"/></L>"), &params, true);
    EXPECT_EQ(hard.GetGoals().size(), 1u);
}

TEST(MahjonggLevelGoalList, UpdateGUIShowsEachGoalsStateAndReturnsTheStars)
{
    LevelTypeParams params;
    MahjonggLevelGoalList list;
    // Met and hard; met and not hard; not met and no longer fulfillable.
    list.Load(Parse(L"<L><GOAL STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MAX_POINTS=\"500\" STARS=\"STAR1 STAR2\"/>"
                    L"<GOAL TYPE=\"TIME\" MAX_TIME=\"10\" STARS=\"STAR3\"/></L>"),
              &params, true);
    // The win goal is hard, so nothing is appended and the windows below line up with the goals by
    // index.
    ASSERT_EQ(list.GetGoals().size(), 3u);
    list.SetStatistik(Statistik({{L"WIN", 1}, {L"POINTS", 100}, {L"PLAYED_TIME", 20}}));

    // Each pair holds the state window first and the text window second. There are five pairs for
    // three goals, so that the two left over can be seen switched off.
    std::vector<MahjonggLevelGoalList::GoalWindowPair> pairs;
    for (int i = 0; i < 5; ++i)
        pairs.emplace_back(GoalWindow(L"STATE" + std::to_wstring(i)), GoalWindow(L"TEXT" + std::to_wstring(i)));
    // Captures the pairs by reference, so each call reads the states as the latest UpdateGUI left
    // them.
    const auto states = [&pairs] {
        std::vector<std::wstring> names;
        for (const auto& pair : pairs)
            names.push_back(pair.first->GetCurrentGoalName());
        return names;
    };

    // The win and the points goal are met, which earns STAR1 and STAR2, 1 + 2 = 3. STAR3 hangs on
    // the time goal, which fails with 20 seconds against 10.
    EXPECT_EQ(list.UpdateGUI(pairs, GoalTextMode::INPROGRESS, 0), 3);
    EXPECT_EQ(states(), (std::vector<std::wstring>{L"ANI_FULLFILLED", L"ANI_FULLFILLED_NOT_HARD",
                                                   L"ANI_NOTFULLFILLABLE", L"ANI_OFF", L"ANI_OFF"}));
    EXPECT_EQ(pairs[0].second->GetCurrentGoalName(), L"ANI_ON");
    EXPECT_EQ(pairs[4].second->GetCurrentGoalName(), L"ANI_OFF");

    // This mode shows just met or not met: the marks for "not hard" and "not fulfillable" give way
    // to the plain ones. The stars are the same as before.
    EXPECT_EQ(list.UpdateGUI(pairs, GoalTextMode::ZIELE, 0), 3);
    EXPECT_EQ(states(), (std::vector<std::wstring>{L"ANI_FULLFILLED", L"ANI_FULLFILLED", L"ANI_NOTFULLFILLED",
                                                   L"ANI_OFF", L"ANI_OFF"}));

    // The last argument overrides the statistics: 1 shows the goals as met and gives all stars, -1
    // shows them as not met and gives none, and 0 leaves the answer to the goals.
    EXPECT_EQ(list.UpdateGUI(pairs, GoalTextMode::AUSWERTUNG, 1), 7);
    EXPECT_EQ(states()[2], L"ANI_FULLFILLED");
    EXPECT_EQ(list.UpdateGUI(pairs, GoalTextMode::AUSWERTUNG, -1), 0);
    EXPECT_EQ(states()[0], L"ANI_NOTFULLFILLED");

    // Goals without windows still count; empty windows of a pair are skipped.
    EXPECT_EQ(list.UpdateGUI({}, GoalTextMode::INPROGRESS, 0), 3);
    EXPECT_EQ(list.UpdateGUI({{nullptr, pairs[0].second}}, GoalTextMode::INPROGRESS, 0), 3);
}

TEST(MahjonggLevelGoalList, AStarNeedsEveryGoalThatBelongsToIt)
{
    LevelTypeParams params;
    // Builds a fresh list on each call and varies just the stars of the third goal, which is not
    // met with 3 of 50 pairs. The win and the points goal are met.
    const auto stars = [&params](const std::wstring& third) {
        MahjonggLevelGoalList list;
        list.Load(Parse(L"<L><GOAL STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"5\" STARS=\"STAR1 STAR2\"/>"
                        L"<GOAL TYPE=\"STONES\" MIN_STONE_PAIRS=\"50\" STARS=\"" +
                        third + L"\"/></L>"),
                  &params, true);
        list.SetStatistik(Statistik({{L"WIN", 1}, {L"POINTS", 10}, {L"PAIRS_REMOVED", 3}}));
        return list.UpdateGUI({}, GoalTextMode::AUSWERTUNG, 0);
    };
    // STAR1 has two met goals and STAR2 one, so 1 + 2 = 3 remain, and the failed goal costs only
    // STAR3.
    EXPECT_EQ(stars(L"STAR3"), 3);
    // Now the failed goal belongs to all three stars and takes each of them away, although the
    // other goals are met.
    EXPECT_EQ(stars(L"STAR1 STAR2 STAR3"), 0);
}

TEST(MahjonggLevelGoalList, CompleteWhenNoStarCanChangeAnyMore)
{
    // A star is settled once its goals are met or one of them can no longer be met; play is
    // complete when this holds for each star that has goals. In the last row 50 points break the
    // limit of 10 on all three stars, so the open win cannot change anything. A star without goals
    // holds nothing up, which is why an empty list is complete.
    LevelTypeParams params;
    // (goals, statistics, complete)
    const std::vector<std::tuple<std::wstring, Values, bool>> cases = {
        {L"", {}, true},
        {L"<GOAL STARS=\"STAR1 STAR2 STAR3\"/>", {}, false},
        {L"<GOAL STARS=\"STAR1 STAR2 STAR3\"/>", {{L"WIN", 1}}, true},
        {L"<GOAL STARS=\"STAR1 STAR2 STAR3\"/>", {{L"LOSE", 1}}, true},
        // The time goal is failed for good, but the win is still open; once won, nothing can change.
        {L"<GOAL STARS=\"STAR1\"/><GOAL TYPE=\"TIME\" MAX_TIME=\"10\" STARS=\"STAR3\"/>",
         {{L"PLAYED_TIME", 20}},
         false},
        {L"<GOAL STARS=\"STAR1\"/><GOAL TYPE=\"TIME\" MAX_TIME=\"10\" STARS=\"STAR3\"/>",
         {{L"PLAYED_TIME", 20}, {L"WIN", 1}},
         true},
        // A goal that can still be met keeps the play going.
        {L"<GOAL STARS=\"STAR1\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"100\" STARS=\"STAR2\"/>",
         {{L"WIN", 1}, {L"POINTS", 50}},
         false},
        // A failed goal of every star ends the play before the win.
        {L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"10\" STARS=\"STAR1 STAR2 STAR3\"/><GOAL STARS=\"STAR1\"/>",
         {{L"POINTS", 50}},
         true},
    };
    for (const auto& [goals, values, complete] : cases)
    {
        MahjonggLevelGoalList list;
        // No default win is asked for, since it would put an open goal into the empty list of the
        // first row.
        list.Load(Parse(L"<L>" + goals + L"</L>"), &params, false);
        list.SetStatistik(Statistik(values));
        EXPECT_EQ(list.IsComplete(), complete) << std::string(goals.begin(), goals.end());
    }
}
