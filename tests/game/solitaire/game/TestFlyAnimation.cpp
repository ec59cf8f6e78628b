/*
 * Lays cards on named piles, sends them along hand-made paths and checks the start delay, speed
 * and end that the flight gives them. A positive layout speed lays cards in and leaves them on
 * their piles; a negative one flies them away and takes them off. The tests work mostly on the
 * schedule that FlyKarten writes into the cards before anything moves, and two of them step the
 * time on to see the landing. Registered animations are found by name in a registry shared by the
 * whole program, so a test that adds one removes it again.
 */
#include "../rules/RulesFixture.h"

#include "engine/engine/math/Spline.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/StyleManager.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Solitaire;

namespace
{
    // The speed is the share of the path flown per second, so 0.5 means a flight of 2 s. The
    // spread is the time in seconds over which the starts are distributed. The x offset shifts the
    // path and also serves as a mark: a test reads the first channel of the first point to see
    // which path a card was given.
    std::shared_ptr<FlyAnimation::Path> MakePath(float speed, float spread, bool together = false, float x = 0.0f)
    {
        auto path = std::make_shared<FlyAnimation::Path>();
        path->speed = speed;
        path->spread = spread;
        path->arriveTogether = together;
        path->points = {{x, 0.0f, 0.0f, 1.0f}, {x + 100.0f, -500.0f, 90.0f, 1.0f}};
        return path;
    }

    // The sign of layoutSpeed picks the direction: the default 1 lays in, -1 flies away.
    FlyAnimation Flight(std::initializer_list<std::shared_ptr<FlyAnimation::Path>> paths, bool parallel = false,
                        float layoutSpeed = 1.0f)
    {
        FlyAnimation flight;
        flight.paths = paths;
        flight.parallel = parallel;
        flight.layoutSpeed = layoutSpeed;
        return flight;
    }

    // A table with its own game style and the list that collects the flight sounds. The sounds are
    // not cleared between flights, so a second call to Fly adds to those of the first.
    struct Flying
    {
        explicit Flying(std::initializer_list<RulesTest::Table::PileText> piles, const std::wstring& more = L"")
            : table(piles, more)
        {
            gameStyle = std::make_shared<GameStyle>(L"FLY");
            table.game.table.manager->AddGameStyle(gameStyle);
            table.game.table.manager->SetActualGameStyle(gameStyle);
        }

        // Returns the duration that FlyKarten reports, in seconds. The names are turned into piles
        // in the given order, which is also the order in which the piles take turns.
        float Fly(const FlyAnimation& flight, std::vector<std::wstring> names, std::vector<std::wstring> bonus = {})
        {
            std::vector<std::shared_ptr<Kartenstapel>> piles;
            std::vector<std::shared_ptr<Kartenstapel>> bonusPiles;
            for (const std::wstring& name : names)
                piles.push_back(table.Pile(name.c_str()));
            for (const std::wstring& name : bonus)
                bonusPiles.push_back(table.Pile(name.c_str()));
            return flight.FlyKarten(piles, sounds, bonusPiles, nullptr, table.game.table.manager);
        }

        // The cards come back in the order they were put down, so index 0 is the bottom card.
        // Values wrap after 13, which allows more cards than one suit has.
        std::vector<RulesTest::CardPtr> Cards(int count, const wchar_t* pile)
        {
            std::vector<RulesTest::CardPtr> cards;
            for (int i = 0; i < count; ++i)
                cards.push_back(table.Put(pile, i % 13, KartenFarbe::PIK));
            return cards;
        }

        RulesTest::Table table;
        std::shared_ptr<GameStyle> gameStyle;
        std::vector<Kartenmanager::DelayedSound> sounds;
    };

    float DelayOf(const RulesTest::CardPtr& card)
    {
        // Real delays start at 0, so -1 marks a card without a flight and sorts before the others.
        return card->GetFlyPath() ? card->GetFlyPath()->delay : -1.0f;
    }
}

// One flight sound per seven cards, spread evenly over the whole animation; none below seven.
TEST(FlyAnimation, FlightSoundsComeOnePerSevenCardsSpreadOverTheAnimation)
{
    struct Case
    {
        int cards;
        std::vector<float> delays;
    };
    // With no spread the animation lasts 1 / 0.5 = 2 s. Fourteen cards give 14 / 7 = 2 sounds, 1 s
    // apart; 21 give three, 2/3 s apart; six give none.
    for (const Case& c : {Case{6, {}}, Case{14, {0.0f, 1.0f}}, Case{21, {0.0f, 2.0f / 3.0f, 4.0f / 3.0f}}})
    {
        Flying table({{L"A", L""}});
        table.Cards(c.cards, L"A");
        EXPECT_FLOAT_EQ(table.Fly(Flight({MakePath(0.5f, 0.0f)}), {L"A"}), 2.0f);
        ASSERT_EQ(table.sounds.size(), c.delays.size()) << c.cards;
        for (size_t i = 0; i < c.delays.size(); ++i)
            EXPECT_NEAR(table.sounds[i].delay, c.delays[i], 1e-5f) << c.cards;
    }
}

// Two piles of three on one path: the piles take turns from the bottom, the starts are spread
// by the share, and every pile settles 0.3 s after the last flight.
TEST(FlyAnimation, ALayingInFlightTakesThePilesInTurnFromTheBottomAndSettlesThemAfterwards)
{
    Flying table({{L"A", L""}, {L"B", L""}, {L"EMPTY", L""}});
    const std::vector<RulesTest::CardPtr> a = table.Cards(3, L"A");
    const std::vector<RulesTest::CardPtr> b = table.Cards(3, L"B");
    const float total = table.Fly(Flight({MakePath(0.5f, 1.0f)}), {L"A", L"B", L"EMPTY"});
    // The flight takes 1 / 0.5 = 2 s and the spread adds 1 s.
    EXPECT_FLOAT_EQ(total, 3.0f);
    const std::vector<RulesTest::CardPtr> order = {a[0], b[0], a[1], b[1], a[2], b[2]};
    for (size_t i = 0; i < order.size(); ++i)
    {
        ASSERT_TRUE(order[i]->GetFlyPath()) << i;
        // Six cards share a spread of 1 s in steps of 1 / (6 + 0.5), so the last one starts at 5 /
        // 6.5 = 0.77 s and lands before the reported 3 s are over.
        EXPECT_NEAR(DelayOf(order[i]), static_cast<float>(i) / 6.5f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(order[i]->GetFlyPath()->speed, 0.5f);
        EXPECT_EQ(order[i]->GetStapel(), i % 2 == 0 ? table.table.Pile(L"A") : table.table.Pile(L"B"));
    }
    // The empty pile gets the same settling time as the others: 3.0 + 0.3 = 3.3 s.
    for (const wchar_t* name : {L"A", L"B", L"EMPTY"})
    {
        EXPECT_NEAR(table.table.Pile(name)->pendingLayoutDelay, 3.3f, 1e-5f) << name;
        EXPECT_FLOAT_EQ(table.table.Pile(name)->pendingLayoutSpeed, 1.0f);
    }
    EXPECT_TRUE(table.sounds.empty());
}

// Arriving together: each card's speed makes up for its late start; a card that would start
// after the flight time flies at the path's own speed instead of none.
TEST(FlyAnimation, CardsArrivingTogetherGetSpeedsThatMakeUpForTheirStarts)
{
    Flying table({{L"A", L""}, {L"B", L""}});
    const std::vector<RulesTest::CardPtr> a = table.Cards(3, L"A");
    const std::vector<RulesTest::CardPtr> b = table.Cards(3, L"B");
    // Arriving together, the spread adds nothing to the total, which stays at the flight time of 2
    // s.
    EXPECT_FLOAT_EQ(table.Fly(Flight({MakePath(0.5f, 1.0f, true)}), {L"A", L"B"}), 2.0f);
    for (const RulesTest::CardPtr& card : {a[0], a[1], a[2], b[0], b[1], b[2]})
    {
        const Karte::FlyPath* path = card->GetFlyPath();
        ASSERT_TRUE(path);
        // Start plus flight time must give 2 s for each card. The second card starts at 1 / 6.5 =
        // 0.154 s, has 1.846 s left and so flies at about 0.54 instead of 0.5.
        EXPECT_NEAR(path->delay + 1.0f / path->speed, 2.0f, 1e-4f);
    }

    Flying late({{L"A", L""}});
    const std::vector<RulesTest::CardPtr> cards = late.Cards(6, L"A");
    // With a spread of 3 s the six starts lie 3 / 6.5 = 0.46 s apart. The fifth card starts at
    // 1.85 s and can still make up for it; the sixth starts at 2.31 s, past the flight time of 2
    // s, where the time left would give a negative speed.
    late.Fly(Flight({MakePath(0.5f, 3.0f, true)}), {L"A"});
    const Karte::FlyPath* last = cards.back()->GetFlyPath();
    ASSERT_TRUE(last);
    EXPECT_GT(last->delay, 2.0f);
    EXPECT_FLOAT_EQ(last->speed, 0.5f) << "the path's own speed, arriving late";
    // The late card lands 2 s after its start, at about 4.31 s, and the pile must not be laid out
    // before that.
    EXPECT_GT(late.table.Pile(L"A")->pendingLayoutDelay, last->delay + 2.0f);
}

// Parallel paths take the cards in turn and share the time; sequential ones take blocks, the
// second starting after the first.
TEST(FlyAnimation, ParallelPathsAlternateAndSequentialPathsTakeBlocks)
{
    Flying parallel({{L"A", L""}});
    const std::vector<RulesTest::CardPtr> four = parallel.Cards(4, L"A");
    const float total =
        parallel.Fly(Flight({MakePath(0.5f, 1.0f, false, 0.0f), MakePath(1.0f, 0.0f, false, 7.0f)}, true), {L"A"});
    // The first path alone would need 2 + 1 = 3 s and the second 1 s; the expected total is the
    // longer time divided by the two paths.
    EXPECT_FLOAT_EQ(total, 3.0f / 2.0f);
    for (size_t i = 0; i < four.size(); ++i)
    {
        const Karte::FlyPath* path = four[i]->GetFlyPath();
        ASSERT_TRUE(path);
        EXPECT_FLOAT_EQ(path->path->GetSpline().points.front().channels[0], i % 2 == 0 ? 0.0f : 7.0f) << i;
        // Even cards fly on the first path, whose two cards start 1 / (2 + 0.5) = 0.4 s apart:
        // card 0 at 0 and card 2 at 0.4 s. The second path has no spread, so cards 1 and 3 start
        // at once.
        EXPECT_NEAR(path->delay, i % 2 == 0 ? static_cast<float>(i / 2) / 2.5f : 0.0f, 1e-5f) << i;
    }

    Flying blocks({{L"A", L""}});
    const std::vector<RulesTest::CardPtr> ten = blocks.Cards(10, L"A");
    // One after the other the times add up: 2 + 1 s for the first path and 1 s for the second. Ten
    // cards make two blocks of five.
    EXPECT_FLOAT_EQ(blocks.Fly(Flight({MakePath(0.5f, 1.0f, false, 0.0f), MakePath(1.0f, 0.0f, false, 7.0f)}), {L"A"}),
                    4.0f);
    for (size_t i = 0; i < ten.size(); ++i)
    {
        const Karte::FlyPath* path = ten[i]->GetFlyPath();
        ASSERT_TRUE(path);
        EXPECT_FLOAT_EQ(path->path->GetSpline().points.front().channels[0], i < 5 ? 0.0f : 7.0f) << i;
        if (i >= 5)
        {
            EXPECT_FLOAT_EQ(path->delay, 3.0f) << "after the first path's time";
        }
    }
}

// Each card of a laying-in flight flies the path on to where the card belongs.
TEST(FlyAnimation, EveryLaidInCardEndsItsFlightOnItsOwnPlace)
{
    Flying table({{L"A", L""}, {L"B", L"POSITION=\"300 0\""}});
    std::vector<RulesTest::CardPtr> cards = table.Cards(3, L"A");
    for (const RulesTest::CardPtr& card : table.Cards(3, L"B"))
        cards.push_back(card);
    // The piles are laid out first so that the cards' places are known before the flight; the
    // landing is compared with these places. Pile B stands 300 to the side, which makes a card
    // landing on the wrong pile show up.
    table.table.Pile(L"A")->Anordnen(0.0f, {}, 0.0f);
    table.table.Pile(L"B")->Anordnen(0.0f, {}, 0.0f);
    std::vector<cml::vector2f> places;
    for (const RulesTest::CardPtr& card : cards)
        places.push_back(card->GetPosition(false));
    EXPECT_NE(places.front(), places.back());
    table.Fly(Flight({MakePath(1.0f, 0.5f)}), {L"A", L"B"});
    // One path, shared: each card keeps only its own end.
    for (size_t i = 0; i < cards.size(); ++i)
    {
        ASSERT_TRUE(cards[i]->GetFlyPath());
        EXPECT_EQ(cards[i]->GetFlyPath()->path, cards.front()->GetFlyPath()->path);
        EXPECT_TRUE(cards[i]->GetFlyPath()->end.set);
    }
    for (size_t i = 0; i < cards.size(); ++i)
    {
        // At speed 1 with a spread of 0.5 the flight lasts at most 1.5 s. The 200 frames of 0.01 s
        // cover 2 s, and the bound ends the loop even if a card never lands.
        for (int frame = 0; frame < 200 && cards[i]->GetFlyPath(); ++frame)
            cards[i]->Update(0.01f);
        EXPECT_FALSE(cards[i]->GetFlyPath());
        EXPECT_NEAR(cards[i]->GetPosition(true)[0], places[i][0], 1e-3f) << i;
        EXPECT_NEAR(cards[i]->GetPosition(true)[1], places[i][1], 1e-3f) << i;
    }
}

// The fly-away takes a pile's free cards turn by turn, layer by layer, off the pile; bonus piles
// are emptied by it without flight and left alone by a laying-in flight.
TEST(FlyAnimation, AFlyAwayTakesTheFreeCardsLayerByLayerAndEmptiesTheBonusPiles)
{
    Flying table({{L"BONUS", L""}}, PileTest::Pyramid(L"P"));
    const std::shared_ptr<Kartenstapel> pyramid = table.table.Pile(L"P");
    std::vector<RulesTest::CardPtr> cards;
    // A pyramid of seven rows holds 1 + 2 + ... + 7 = 28 cards, and the seven of the last row are
    // free.
    for (int i = 0; i < 28; ++i)
    {
        RulesTest::CardPtr card = table.table.game.Card(i % 13, KartenFarbe::KARO);
        ASSERT_TRUE(pyramid->AddKarte(true, true, true, card, nullptr));
        cards.push_back(card);
    }
    const RulesTest::CardPtr bonus = table.table.Put(L"BONUS", KartenWert::ASS, KartenFarbe::HERZ);

    table.Fly(Flight({MakePath(0.5f, 1.0f)}, false, 1.0f), {L"P"}, {L"BONUS"});
    EXPECT_EQ(bonus->GetStapel(), table.table.Pile(L"BONUS")) << "a laying-in flight leaves the bonus pile";
    // The first flight's paths are removed, so the delays read below can only come from the
    // fly-away.
    for (const RulesTest::CardPtr& card : cards)
        card->SetFlyPath(nullptr);

    std::vector<RulesTest::CardPtr> freeBefore;
    // The free cards must be noted before the flight, because afterwards the pile is empty.
    pyramid->GetFreeKarten(freeBefore);
    ASSERT_EQ(freeBefore.size(), 7u);
    table.Fly(Flight({MakePath(0.5f, 1.0f)}, false, -1.0f), {L"P"}, {L"BONUS"});
    // Finds the latest start among the seven free cards; a covered card may not start until after
    // it.
    float lastOfLayer = -1.0f;
    for (const RulesTest::CardPtr& card : freeBefore)
        lastOfLayer = std::max(lastOfLayer, DelayOf(card));
    for (const RulesTest::CardPtr& card : cards)
    {
        EXPECT_FALSE(card->GetStapel());
        ASSERT_TRUE(card->GetFlyPath());
        if (std::find(freeBefore.begin(), freeBefore.end(), card) == freeBefore.end())
        {
            EXPECT_GT(DelayOf(card), lastOfLayer) << "the covered cards fly at later turns";
        }
    }
    std::vector<RulesTest::CardPtr> left;
    pyramid->GetKarten(left, true, true);
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(bonus->GetStapel());
    EXPECT_FALSE(bonus->GetFlyPath());
    // Both flights wrote into the same list: 28 / 7 = 4 sounds, twice.
    EXPECT_EQ(table.sounds.size(), 8u) << "4 for each flight of 28 cards";
}

// A flight the program registered plays at the end of a game and takes every card off its pile;
// a name nobody registered plays nothing.
TEST(FlyAnimation, TheRegisteredEndFlightTakesEveryCardOffTheTable)
{
    Flying table({{L"A", L""}, {L"B", L""}, {L"C", L"STAPELTYP=\"BONUS\""}});
    std::vector<RulesTest::CardPtr> cards = table.Cards(5, L"A");
    for (const RulesTest::CardPtr& card : table.Cards(4, L"B"))
        cards.push_back(card);
    cards.push_back(table.table.Put(L"C", KartenWert::ASS, KartenFarbe::HERZ));
    Kartenmanager& manager = table.table.game.manager;
    // A duration of 0 tells the caller that nothing plays. The cards must still be on their piles
    // for the real flight below.
    EXPECT_EQ(manager.PlayFlyAnimation(L"TEST_WIN"), 0.0f);
    auto win = std::make_shared<FlyAnimation>(Flight({MakePath(1.0f, 1.0f)}, false, -1.0f));
    ASSERT_TRUE(FlyAnimation::Register(L"TEST_WIN", win));
    EXPECT_EQ(FlyAnimation::Find(L"TEST_WIN"), win);
    // Flight time 1 / 1 plus spread 1 gives 2 s.
    EXPECT_FLOAT_EQ(manager.PlayFlyAnimation(L"TEST_WIN"), 2.0f);
    // The registry outlives the test, so the name is taken out again. The flight under way needs
    // no entry: the cards land below all the same.
    FlyAnimation::Unregister(L"TEST_WIN");
    EXPECT_FALSE(FlyAnimation::Find(L"TEST_WIN"));
    for (const RulesTest::CardPtr& card : cards)
        EXPECT_FALSE(card->GetStapel());
    // 400 frames of 0.01 s are 4 s, twice the length of the flight.
    for (int frame = 0; frame < 400; ++frame)
        manager.UpdateTable(0.01f);
    for (const RulesTest::CardPtr& card : cards)
    {
        EXPECT_FALSE(card->GetFlyPath());
        EXPECT_TRUE(card->IsAtRest()) << "a landed card does no more work";
    }
}

// Animations that cannot play are refused with one line each.
TEST(FlyAnimation, RegisterRefusesAnimationsThatCannotPlay)
{
    // Pairs one kind of damage with the words that the refusal must print.
    struct Case
    {
        const char* line;
        std::function<void(FlyAnimation&)> damage;
    };
    const Case cases[] = {
        {"it has no path", [](FlyAnimation& f) { f.paths.clear(); }},
        {"a path has no point", [](FlyAnimation& f) { f.paths[0]->points.clear(); }},
        {"speed is not above 0", [](FlyAnimation& f) { f.paths[0]->speed = 0.0f; }},
        {"spread is below 0", [](FlyAnimation& f) { f.paths[0]->spread = -1.0f; }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh flight that could play and breaks one thing, so the
        // refusal has a single cause. MakePath gives new paths each time, which keeps the damage
        // out of the next case.
        auto flight = std::make_shared<FlyAnimation>(Flight({MakePath(1.0f, 1.0f)}));
        c.damage(*flight);
        TestSupport::DebugLines lines;
        EXPECT_FALSE(FlyAnimation::Register(L"BAD", flight)) << c.line;
        EXPECT_TRUE(lines.Has(c.line)) << lines.text;
        EXPECT_FALSE(FlyAnimation::Find(L"BAD"));
    }
}
