/*
 * Checks how level goals become the text a player reads. A goal is built from one line of XML and
 * given run statistics; BuildText then yields a text id with arguments, while GetText carries the
 * result on into a window. The first test compares ids and arguments directly, the others look at
 * the window. Texts and the active language live in the one engine instance, so a test that needs
 * real wording loads it first, and a test that switches to German switches back at its end.
 */
#include "GoalFixture.h"

#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace Mahjongg;
    using MahjonggTest::Goal;
    using MahjonggTest::GoalWindow;
    using MahjonggTest::Parse;
    using MahjonggTest::Statistik;
    using Argument = Engine::LanguageText::FormatArgument;
    using Values = std::vector<std::pair<std::wstring, double>>;

    Engine::TextManager& Texts()
    {
        return *Engine::MyEngine::GetInstance()->GetTextManager();
    }

    // Texts in both languages, English active, for the cases that show what a window gets.
    void LoadGoalTexts()
    {
        // The placeholders pick arguments by position: {4} and {5} are the minutes and seconds
        // left, and 02.0f pads the seconds to two digits. With 50 seconds left they are 0 and 50,
        // which reads "0:50 left". The order of arguments in the goal code is therefore fixed by
        // texts like these.
        Texts().Load(Parse(
            L"<TEXTE>"
            L"<TEXT NAME=\"BONUS_2\" LANG=\"ENG\">\"|Hint|\"</TEXT><TEXT NAME=\"BONUS_2\" LANG=\"GER\">\"|Tipp|\"</TEXT>"
            L"<TEXT NAME=\"BONUS_4\" LANG=\"ENG\">\"|Mix|\"</TEXT><TEXT NAME=\"BONUS_4\" LANG=\"GER\">\"|Mischen|\"</TEXT>"
            L"<TEXT NAME=\"GOAL_TIME_FASTER_INPROGRESS\" LANG=\"ENG\">\"|{4}:{5:02.0f} left|\"</TEXT>"
            L"<TEXT NAME=\"GOAL_TIME_FASTER_INPROGRESS\" LANG=\"GER\">\"|noch {4}:{5:02.0f}|\"</TEXT>"
            L"<TEXT NAME=\"GOAL_PHARAO_ZIELE\" LANG=\"ENG\">\"|Beat the pharaoh|\"</TEXT>"
            L"<TEXT NAME=\"GOAL_PHARAO_ZIELE\" LANG=\"GER\">\"|Schlage den Pharao|\"</TEXT>"
            L"</TEXTE>"));
        // ASSERT_TRUE needs a function that returns void, so this helper cannot hand back a
        // result.
        ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"ENG"));
    }

    // One row of the table: the goal's XML, the statistics by name, the mode that ends the id, and
    // the id and arguments expected from them.
    struct TextCase
    {
        std::wstring goal;
        Values values;
        GoalTextMode::Enumeration mode;
        std::wstring id;
        std::vector<Argument> arguments;
    };

    // Turns plain numbers into arguments that hold a double, so that whole numbers in the table
    // compare equal to the double values a goal produces.
    std::vector<Argument> Numbers(std::initializer_list<double> values)
    {
        std::vector<Argument> out;
        for (double value : values)
            out.emplace_back(value);
        return out;
    }
}

TEST(GoalTexts, EachKindBuildsItsIdAndArguments)
{
    // Needed although no window is shown here: bonus goals put the bonus names into their
    // arguments, and the rows expect the English "Hint" and "Mix".
    LoadGoalTexts();
    LevelTypeParams params;
    // Without goal tiles the first two counts make the total, 100 + 8 = 108. With 20 and 2
    // removed, 22 are gone and 86 are left. The 4 matters only in the goal tile case at the end.
    params.kindCounts = {100, 8, 4, 0};
    params.checkGoalsOnly = false;
    // With a single bound the arguments are the bound and what is left to it, never below 0. Time
    // goals add both again as minutes and seconds: 100 of 150 seconds played gives 150, 50, then
    // 2:30 and 0:50. With two bounds the arguments are the bounds themselves and no rest, so 60 to
    // 125 seconds gives 60, 125, then 1:00 and 2:05. Bonus goals append the names of the bonuses
    // that count, and the number in their id is how many there are.
    const std::vector<TextCase> cases = {
        {L"<GOAL/>",
         {{L"NORMAL_STONES_REMOVED", 20}, {L"BONUS_STONES_REMOVED", 2}},
         GoalTextMode::ZIELE,
         L"GOAL_WIN_NORMAL_WOGOAL_ZIELE",
         Numbers({108, 22, 86})},
        // More removed than counted: the rest stays at 0.
        {L"<GOAL/>",
         {{L"NORMAL_STONES_REMOVED", 120}},
         GoalTextMode::INPROGRESS,
         L"GOAL_WIN_NORMAL_WOGOAL_INPROGRESS",
         Numbers({108, 120, 0})},
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"150\"/>",
         {{L"PLAYED_TIME", 100}},
         GoalTextMode::INPROGRESS,
         L"GOAL_TIME_FASTER_INPROGRESS",
         Numbers({150, 50, 2, 30, 0, 50})},
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"150\"/>",
         {{L"PLAYED_TIME", 170}},
         GoalTextMode::INPROGRESS,
         L"GOAL_TIME_FASTER_INPROGRESS",
         Numbers({150, 0, 2, 30, 0, 0})},
        // A rest just short of a whole minute shows that minute, as the clock rounds, not "9:60".
        {L"<GOAL TYPE=\"TIME\" MAX_TIME=\"600\"/>",
         {{L"PLAYED_TIME", 0.4}},
         GoalTextMode::INPROGRESS,
         L"GOAL_TIME_FASTER_INPROGRESS",
         Numbers({600, 599.6, 10, 0, 10, 0})},
        {L"<GOAL TYPE=\"TIME\" MIN_TIME=\"90\"/>",
         {{L"PLAYED_TIME", 15}},
         GoalTextMode::AUSWERTUNG,
         L"GOAL_TIME_PASS_AUSWERTUNG",
         Numbers({90, 75, 1, 30, 1, 15})},
        {L"<GOAL TYPE=\"TIME\" MIN_TIME=\"60\" MAX_TIME=\"125\"/>",
         {},
         GoalTextMode::ZIELE,
         L"GOAL_TIME_BETWEEN_ZIELE",
         Numbers({60, 125, 1, 0, 2, 5})},
        {L"<GOAL TYPE=\"BONUS\" BONUS_2=\"1\" BONUS_4=\"1\" MIN_USE=\"3\"/>",
         {{L"BONUS_2", 1}},
         GoalTextMode::ZIELE,
         L"GOAL_BONUS_MORE_2_ZIELE",
         {Argument(3.0), Argument(2.0), Argument(L"Hint"), Argument(L"Mix")}},
        {L"<GOAL TYPE=\"BONUS\" BONUS_4=\"1\" MAX_USE=\"1\"/>",
         {{L"BONUS_4", 3}},
         GoalTextMode::INPROGRESS,
         L"GOAL_BONUS_LOWER_1_INPROGRESS",
         {Argument(1.0), Argument(0.0), Argument(L"Mix")}},
        {L"<GOAL TYPE=\"BONUS\" BONUS_2=\"1\" MIN_USE=\"1\" MAX_USE=\"2\"/>",
         {},
         GoalTextMode::INPROGRESS,
         L"GOAL_BONUS_BETWEEN_1_INPROGRESS",
         {Argument(1.0), Argument(2.0), Argument(L"Hint")}},
        {L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"1000\"/>",
         {{L"POINTS", 400}},
         GoalTextMode::INPROGRESS,
         L"GOAL_POINTS_MORE_INPROGRESS",
         Numbers({1000, 600})},
        {L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"1000\"/>",
         {{L"POINTS", 1400}},
         GoalTextMode::INPROGRESS,
         L"GOAL_POINTS_LOWER_INPROGRESS",
         Numbers({1000, 0})},
        {L"<GOAL TYPE=\"BONUS_STONES\" MIN_STONES=\"2\" MAX_STONES=\"6\"/>",
         {},
         GoalTextMode::ZIELE,
         L"GOAL_BONUS_STONES_BETWEEN_ZIELE",
         Numbers({2, 6})},
        {L"<GOAL TYPE=\"COMBO\" MIN_COMBO=\"5\"/>",
         {{L"MAX_COMBO_LENGTH", 3}},
         GoalTextMode::INPROGRESS,
         L"GOAL_COMBO_MORE_INPROGRESS",
         Numbers({5, 2})},
        {L"<GOAL TYPE=\"STONES\" MIN_STONE_PAIRS=\"10\" PRE_TEXT=\"MY_GOAL\"/>",
         {{L"PAIRS_REMOVED", 4}},
         GoalTextMode::AUSWERTUNG,
         L"MY_GOAL_AUSWERTUNG",
         Numbers({10, 6})},
    };
    for (const TextCase& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.goal.begin(), entry.goal.end()));
        const auto goal = Goal(entry.goal, &params);
        // The statistics have to be in place before BuildText, which works out the removed and
        // remaining amounts from them.
        goal->SetStatistik(Statistik(entry.values));
        GoalText text;
        ASSERT_TRUE(goal->BuildText(text, entry.mode));
        EXPECT_EQ(text.id, entry.id);
        EXPECT_EQ(text.arguments, entry.arguments);
        // False means the text is written once as it stands; the pharaoh goal further down shows
        // the other behaviour.
        EXPECT_FALSE(text.followLanguage);
    }

    // With goal tiles only the goal tiles count; the level type names the text.
    params.checkGoalsOnly = true;
    params.type = LevelType::DRAGON;
    const auto win = Goal(L"<GOAL/>", &params);
    // The 10 normal tiles must not show up in the result: of 4 goal tiles 2 are removed, which
    // leaves 2.
    win->SetStatistik(Statistik({{L"GOAL_STONES_REMOVED", 2}, {L"NORMAL_STONES_REMOVED", 10}}));
    GoalText text;
    ASSERT_TRUE(win->BuildText(text, GoalTextMode::END));
    EXPECT_EQ(text.id, L"GOAL_WIN_DRAGON_WGOAL_END");
    EXPECT_EQ(text.arguments, Numbers({4, 2, 2}));
    // 9 is no known mode. The text is still built, but the id ends after the underscore with no
    // mode name.
    ASSERT_TRUE(win->BuildText(text, static_cast<GoalTextMode::Enumeration>(9)));
    EXPECT_EQ(text.id, L"GOAL_WIN_DRAGON_WGOAL_");
}

TEST(GoalTexts, GoalsWithoutAnythingToSaySetNoText)
{
    LevelTypeParams params;
    // The flag tells whether the goal gets statistics. The first four rows lack a bound, the fifth
    // has a bound but names no bonus to count.
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"<GOAL TYPE=\"POINTS\"/>", true},
        {L"<GOAL TYPE=\"TIME\"/>", true},
        {L"<GOAL TYPE=\"COMBO\"/>", true},
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\"/>", true},
        {L"<GOAL TYPE=\"BONUS\" MIN_USE=\"2\"/>", true},
        // A bonus goal says nothing before the run has statistics.
        {L"<GOAL TYPE=\"BONUS\" BONUS_1=\"1\" MIN_USE=\"2\"/>", false},
    };
    for (const auto& [xml, withStatistik] : cases)
    {
        const auto goal = Goal(xml, &params);
        // An empty statistics object is not the same as none: it reads as a run in which nothing
        // has happened yet.
        if (withStatistik)
            goal->SetStatistik(Statistik({}));
        auto window = GoalWindow(L"TEXT");
        // The marker text shows that GetText leaves the window alone, rather than clearing it.
        window->GetTextObject().SetText(L"before", false);
        goal->GetText(window, GoalTextMode::INPROGRESS);
        std::wstring shown;
        EXPECT_EQ(window->GetText(shown), L"before") << std::string(xml.begin(), xml.end());
    }
}

TEST(GoalTexts, TheWindowShowsTheFormattedTextAndTheErrorTextForAMissingId)
{
    LoadGoalTexts();
    LevelTypeParams params;
    const auto time = Goal(L"<GOAL TYPE=\"TIME\" MAX_TIME=\"150\"/>", &params);
    time->SetStatistik(Statistik({{L"PLAYED_TIME", 100}}));
    auto window = GoalWindow(L"TEXT");
    std::wstring shown;
    time->GetText(window, GoalTextMode::INPROGRESS);
    EXPECT_EQ(window->GetText(shown), L"0:50 left");
    // A plain text: a language switch does not rewrite it, the next display does.
    ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"GER"));
    EXPECT_EQ(window->GetText(shown), L"0:50 left");
    time->GetText(window, GoalTextMode::INPROGRESS);
    EXPECT_EQ(window->GetText(shown), L"noch 0:50");

    // Has to exist before the first display, so that the messages of both calls are counted.
    MahjonggTest::LogLines log;
    // The id is PRE_TEXT plus the mode, NO_SUCH_GOAL_TEXT_ZIELE, and no such text is loaded.
    const auto untold = Goal(L"<GOAL TYPE=\"STONES\" MIN_STONE_PAIRS=\"3\" PRE_TEXT=\"NO_SUCH_GOAL_TEXT\"/>", &params);
    untold->GetText(window, GoalTextMode::ZIELE);
    // The second display repeats the miss, yet the log may name the id just once; a goal shown
    // again and again must not flood it.
    untold->GetText(window, GoalTextMode::ZIELE);
    std::wstring error;
    // The error text is formatted with the goal's own arguments: 3 pairs wanted and, with no
    // statistics set, 3 still to go.
    Texts().GetErrorText().FormatList(error, Numbers({3, 3}));
    EXPECT_EQ(window->GetText(shown), error);
    EXPECT_EQ(log.Count("NO_SUCH_GOAL_TEXT_ZIELE"), 1u) << log.text;
    // The language belongs to the shared engine instance, so it goes back to English for the tests
    // that follow.
    ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"ENG"));
}

TEST(GoalTexts, ThePharaohGoalFollowsALanguageSwitchByItself)
{
    LoadGoalTexts();
    LevelTypeParams params;
    const auto goal = Goal(L"<GOAL TYPE=\"PHARAO\"/>", &params);
    auto window = GoalWindow(L"TEXT");
    goal->GetText(window, GoalTextMode::ZIELE);
    std::wstring shown;
    EXPECT_EQ(window->GetText(shown), L"Beat the pharaoh");
    ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"GER"));
    // There is no second GetText before this check: the window itself has to pick up the new
    // language, unlike the time goal above.
    EXPECT_EQ(window->GetText(shown), L"Schlage den Pharao");
    ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"ENG"));
}
