#include "game/solitaire/piles/PileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    constexpr float kFrame = 1.0f / 60.0f;

    void Settle(Kartenmanager& manager)
    {
        for (int frame = 0; frame < 600; ++frame)
            manager.UpdateTable(kFrame);
    }

    // Sent on its way at a speed that takes several frames.
    void Send(Karte& card, float x)
    {
        card.SetPosition(cml::vector2f(x, 0.0f), 1.0f, 0.0f);
    }

    // A card on the table held by nothing else: dropping it from the list frees it.
    std::shared_ptr<Karte> Own(Game& game)
    {
        auto card = std::make_shared<Karte>(KartenWert::ASS, KartenFarbe::HERZ, 0,
                                            static_cast<int>(game.manager.karten.size()), game.table.manager);
        card->Init(card);
        game.manager.karten.push_back(card);
        return card;
    }

    void Drop(Kartenmanager& manager, const std::shared_ptr<Karte>& card)
    {
        std::erase(manager.karten, card);
    }
}

TEST(BusyCards, TheFrameStepsTheTablesCardsThatHaveWorkAndNoneItReleased)
{
    Game game;
    Kartenmanager& manager = game.manager;
    auto moving = game.Card();
    auto released = game.Card();
    auto destroyed = Own(game);
    Settle(manager);
    ASSERT_TRUE(moving->IsAtRest() && released->IsAtRest() && destroyed->IsAtRest());

    // Woken at rest: all three join, step and take the frame.
    for (const auto& card : {moving, released, destroyed})
        Send(*card, 500.0f);
    EXPECT_TRUE(manager.UpdateTable(kFrame));
    for (const auto& card : {moving, released, destroyed})
        EXPECT_GT(card->GetPosition(true)[0], 0.0f);

    // One leaves the table while on its way, one is destroyed while on the list.
    const float releasedAt = released->GetPosition(true)[0];
    Drop(manager, released);
    const std::weak_ptr<Karte> gone = destroyed;
    Drop(manager, destroyed);
    destroyed.reset();
    ASSERT_TRUE(gone.expired());
    const float movingAt = moving->GetPosition(true)[0];
    EXPECT_TRUE(manager.UpdateTable(kFrame));
    EXPECT_GT(moving->GetPosition(true)[0], movingAt);
    EXPECT_EQ(released->GetPosition(true)[0], releasedAt) << "a card the table released is not stepped";
    // Work given to the released card does not bring it back either.
    Send(*released, -500.0f);
    manager.UpdateTable(kFrame);
    EXPECT_EQ(released->GetPosition(true)[0], releasedAt);

    // Back on the table it steps again; settled, nothing is left to step.
    manager.karten.push_back(released);
    manager.UpdateTable(kFrame);
    EXPECT_LT(released->GetPosition(true)[0], releasedAt);
    Settle(manager);
    EXPECT_TRUE(moving->IsAtRest() && released->IsAtRest());
    EXPECT_FALSE(manager.UpdateTable(kFrame));
    EXPECT_EQ(moving->GetPosition(true)[0], 500.0f);
}

TEST(BusyCards, ANewDealOfAsManyCardsAndAnUndoneCardOrderStepTheCardsNowOnTheTable)
{
    Game game;
    Kartenmanager& manager = game.manager;
    std::vector<std::weak_ptr<Karte>> old;
    for (int i = 0; i < 3; ++i)
        old.push_back(Own(game));
    Settle(manager);
    Send(*manager.karten[1], 300.0f);
    manager.UpdateTable(kFrame);
    // Cleared with a card on its way, and dealt again with as many: the new cards step, the old
    // ones are gone from the list with their memory.
    manager.Clear();
    EXPECT_TRUE(std::all_of(old.begin(), old.end(), [](const auto& card) { return card.expired(); }));
    std::vector<std::shared_ptr<Karte>> dealt;
    for (int i = 0; i < 3; ++i)
        dealt.push_back(Own(game));
    Settle(manager);
    for (const auto& card : dealt)
        Send(*card, 200.0f);
    manager.UpdateTable(kFrame);
    for (const auto& card : dealt)
        EXPECT_GT(card->GetPosition(true)[0], 0.0f);
    Settle(manager);

    // A snapshot, a card left out of the list, and an undo that puts the list back as it was:
    // the card is on the table again and steps.
    manager.TakeSnapshot();
    manager.TakeSnapshot();
    Drop(manager, dealt[2]);
    manager.karten.insert(manager.karten.begin() + 2, game.table.Card(KartenWert::ZWEI, KartenFarbe::PIK));
    ASSERT_EQ(manager.Undo(-1, false, false), -1);
    ASSERT_EQ(manager.karten, dealt);
    Send(*dealt[2], 100.0f);
    manager.UpdateTable(kFrame);
    EXPECT_LT(dealt[2]->GetPosition(true)[0], 200.0f);
}
