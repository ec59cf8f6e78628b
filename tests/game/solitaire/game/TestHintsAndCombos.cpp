#include "GoalsFixture.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using namespace GoalsTest;

namespace
{
    // Three piles with one click move each, the middle one towards a goal.
    struct Hints : Goals
    {
        Hints() : Goals({{L"A", L""}, {L"B", L""}, {L"C", L""}})
        {
            Kartenmanager& manager = Manager();
            manager.statistik = statistik;
            manager.zuege.emplace_back(nullptr, table.Pile(L"A"), 30.0f, 0, table.game.table.manager);
            manager.zuege.emplace_back(nullptr, table.Pile(L"B"), 20.0f, 1, table.game.table.manager);
            manager.zuege.emplace_back(nullptr, table.Pile(L"C"), 10.0f, 0, table.game.table.manager);
        }
        // The piles marked TIPP1 since the last call.
        std::wstring Marked()
        {
            std::wstring text;
            for (const auto& pile : Manager().stapel)
            {
                if (pile->GetMark() == MarkFlags::TIPP1)
                    text += pile->GetName();
                pile->SetMark(MarkFlags::NONE, 0.0f);
            }
            return text;
        }
        std::shared_ptr<RecordingStatistik> statistik = std::make_shared<RecordingStatistik>();
    };
}

// The hint cycle walks the moves and wraps, costs its points and counts; a goal hint is free.
TEST(Hints, TheCycleWalksTheMovesAndWrapsWhileTheGoalHintShowsTheFirstGoalMove)
{
    Hints hints;
    Kartenmanager& manager = hints.Manager();
    std::wstring shown;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(manager.ShowTipp(false, false));
        shown += hints.Marked();
    }
    EXPECT_EQ(shown, L"ABCA");
    EXPECT_FLOAT_EQ(hints.Points(ScoreEvent::TIPP), -40.0f);
    EXPECT_EQ(hints.statistik->Of(L"TIPP").size(), 4u);

    // A free hint counts but costs nothing; the goal hint neither counts nor moves the cycle.
    EXPECT_TRUE(manager.ShowTipp(false, true));
    EXPECT_EQ(hints.Marked(), L"B");
    EXPECT_TRUE(manager.ShowTipp(true, false));
    EXPECT_EQ(hints.Marked(), L"B");
    EXPECT_TRUE(manager.ShowTipp(false, false));
    EXPECT_EQ(hints.Marked(), L"C");
    EXPECT_FLOAT_EQ(hints.Points(ScoreEvent::TIPP), -50.0f);
    EXPECT_EQ(hints.statistik->Of(L"TIPP").size(), 6u);

    // A new search starts the cycle at the best move again.
    manager.FindMoves();
    manager.zuege.emplace_back(nullptr, hints.table.Pile(L"C"), 10.0f, 0, hints.table.game.table.manager);
    manager.zuege.emplace_back(nullptr, hints.table.Pile(L"A"), 10.0f, 0, hints.table.game.table.manager);
    EXPECT_TRUE(manager.ShowTipp(false, false));
    EXPECT_EQ(hints.Marked(), L"C");

    // No move towards a goal: the goal hint shows nothing and changes nothing.
    EXPECT_FALSE(manager.ShowTipp(true, false));
    EXPECT_EQ(hints.Marked(), L"");
    EXPECT_FLOAT_EQ(hints.Points(ScoreEvent::TIPP), -60.0f);
}

TEST(Hints, NoHintAfterTheEndOrWithoutMoves)
{
    Hints hints;
    Kartenmanager& manager = hints.Manager();
    manager.result = 1;
    EXPECT_FALSE(manager.ShowTipp(false, false));
    EXPECT_FALSE(manager.ShowTipp(true, false));
    manager.result = 0;
    manager.zuege.clear();
    EXPECT_FALSE(manager.ShowTipp(false, false));
    EXPECT_EQ(hints.Marked(), L"");
    EXPECT_FLOAT_EQ(hints.Points(ScoreEvent::TIPP), 0.0f);
    EXPECT_TRUE(hints.statistik->changes.empty());
}

// A hint resets the multiplier: the next card onto a goal scores at the plain factor again.
TEST(Hints, AHintCostsItsPointsAndEndsTheCombo)
{
    Goals goals({{L"A", L""}, {L"G", L"IS_ZIELSTAPEL=\"ZIEL\""}});
    Kartenmanager& manager = goals.Manager();
    const std::vector<CardPtr> run =
        goals.table.Run(L"A", {KartenWert::VIER, KartenWert::DREI, KartenWert::ZWEI, KartenWert::ASS}, 0);
    manager.UpdateZielKarten(false);
    float scored = 0.0f;
    std::vector<float> steps;
    for (int i = 3; i >= 1; --i)
    {
        goals.Move(run[static_cast<size_t>(i)], L"G");
        manager.UpdateZielKarten(true);
        steps.push_back(goals.Points(ScoreEvent::MOVE_ON_ZIEL) - scored);
        scored = goals.Points(ScoreEvent::MOVE_ON_ZIEL);
    }
    EXPECT_EQ(steps, (std::vector<float>{10.0f, 10.0f, 12.0f}));
    manager.zuege.emplace_back(nullptr, goals.table.Pile(L"A"), 10.0f, 0, goals.table.game.table.manager);
    goals.heard.text.clear();
    EXPECT_TRUE(manager.ShowTipp(false, false));
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::TIPP), -10.0f);
    EXPECT_EQ(goals.heard.text, L"ended 3; ");
    goals.Move(run[0], L"G");
    manager.UpdateZielKarten(true);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL) - scored, 10.0f);
}

// An undo takes the last booking back with its card and costs the undo points; the booking
// before it stays, and a step forward books the card again.
TEST(Hints, AnUndoTakesTheLastBookingBackAndCostsItsPoints)
{
    Goals goals({{L"A", L""}, {L"G", L"IS_ZIELSTAPEL=\"ZIEL\""}});
    Kartenmanager& manager = goals.Manager();
    const std::vector<CardPtr> run = goals.table.Run(L"A", {KartenWert::DREI, KartenWert::ZWEI, KartenWert::ASS}, 0);
    manager.UpdateZielKarten(false);
    manager.TakeSnapshot();
    for (int i = 2; i >= 0; --i)
    {
        goals.Move(run[static_cast<size_t>(i)], L"G");
        manager.UpdateZielKarten(true);
        manager.TakeSnapshot();
    }
    ASSERT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), 32.0f);

    EXPECT_EQ(manager.Undo(-1, false, false), -1);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), 20.0f);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::UNDO), -5.0f);
    EXPECT_EQ(run[0]->GetStapel(), goals.table.Pile(L"A"));
    EXPECT_EQ(manager.zielCount, 2u);

    EXPECT_EQ(manager.Undo(1, false, false), 1);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), 32.0f);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::UNDO), -5.0f) << "a step forward costs nothing";
    EXPECT_EQ(run[0]->GetStapel(), goals.table.Pile(L"G"));
}

// The combo slots keep the statistics and achievements and start their effects.
TEST(Combos, StatisticsAchievementsAndEffectsFollowTheCombo)
{
    Goals goals({{L"A", L""}});
    Kartenmanager& manager = goals.Manager();
    auto statistik = std::make_shared<RecordingStatistik>();
    auto achievements = std::make_shared<Misc::AchivementManager>(true);
    achievements->Load(CardTest::Node(
        L"<A><ACHIVEMENT NAME=\"COMBOS_STARTED\"/><ACHIVEMENT NAME=\"COMBO_MOVES\"/>"
        L"<ACHIVEMENT NAME=\"MAX_COMBO_LENGTH_5_REACHED\"/><ACHIVEMENT NAME=\"MAX_COMBO_LENGTH_3_REACHED\"/>"
        L"<ACHIVEMENT NAME=\"MAX_COMBO_LENGTH_1_REACHED\"/></A>"));
    const auto value = [&](const wchar_t* name) { return achievements->Get(name)->GetValue(); };
    const std::shared_ptr<Misc::PartikelManager> particles = Particles();
    manager.statistik = statistik;
    manager.achivementManager = achievements;
    manager.partikelManager = particles;

    // One booking that raises the multiplier: record, length, then the factor.
    for (int i = 0; i < 3; ++i)
        goals.style->GetScore(ScoreEvent::MOVE_ON_ZIEL, true);
    EXPECT_EQ(statistik->changes,
              (std::vector<std::wstring>{
                  L"MAX_COMBO_LENGTH MAXIMIZE 1", L"COMBOS_STARTED INCREMENT 1", L"MAX_COMBO_LENGTH MAXIMIZE 1",
                  L"COMBO_MOVES INCREMENT 1", L"MAX_COMBO_LENGTH MAXIMIZE 2", L"MAX_COMBO_LENGTH MAXIMIZE 2",
                  L"COMBO_MOVES INCREMENT 1", L"MAX_MULTIPLIKATOR MAXIMIZE 1", L"MAX_COMBO_LENGTH MAXIMIZE 3",
                  L"MAX_COMBO_LENGTH MAXIMIZE 3", L"COMBO_MOVES INCREMENT 1", L"MAX_MULTIPLIKATOR MAXIMIZE 1"}));
    EXPECT_EQ(value(L"COMBOS_STARTED"), 1.0);
    EXPECT_EQ(value(L"COMBO_MOVES"), 3.0);
    // Three records, three lengths and two factor rises (the factor grows from the second move).
    EXPECT_EQ(particles->GetPendingCount(), 8u);

    // A combo of 7 broken: only the longest length that has an achievement counts.
    statistik->changes.clear();
    manager.OnComboBroken(7);
    EXPECT_EQ(statistik->changes, std::vector<std::wstring>{L"MAX_COMBO_LENGTH MAXIMIZE 7"});
    EXPECT_EQ(value(L"MAX_COMBO_LENGTH_5_REACHED"), 1.0);
    EXPECT_EQ(value(L"MAX_COMBO_LENGTH_3_REACHED"), 0.0);
    EXPECT_EQ(particles->GetPendingCount(), 9u);
    // A combo of 1 ends without an effect but is told; a game's end with no combo changes nothing.
    manager.OnComboBroken(1);
    EXPECT_EQ(value(L"MAX_COMBO_LENGTH_1_REACHED"), 1.0);
    manager.OnComboBroken(0);
    EXPECT_EQ(value(L"MAX_COMBO_LENGTH_1_REACHED"), 1.0);
    EXPECT_EQ(particles->GetPendingCount(), 9u);
    EXPECT_NE(goals.heard.text.find(L"ended 7; ended 1; ended 0; "), std::wstring::npos);

    // Once the game is decided growth and ends start nothing; records and factors still do.
    manager.result = 1;
    manager.OnComboLengthChanged(4);
    manager.OnComboBroken(4);
    EXPECT_EQ(particles->GetPendingCount(), 9u);
    manager.OnMaxComboChanged(9);
    manager.OnMultiplierIncreased(2.0f);
    manager.OnMultiplierDecreased(1.0f);
    EXPECT_EQ(particles->GetPendingCount(), 12u);

    // Without statistics the broken combos change no achievement; growing ones still count.
    manager.statistik.reset();
    manager.OnComboBroken(5);
    EXPECT_EQ(value(L"MAX_COMBO_LENGTH_5_REACHED"), 1.0);
    manager.OnComboLengthChanged(1);
    EXPECT_EQ(value(L"COMBOS_STARTED"), 2.0);
}
