/*
 * Checks how cards are linked above and below one another and what is built on those links: walks
 * through a stack, lifting, layout and swapping. A link shows on both cards, so the tests look at
 * both sides after a change. Walks fill a list of cards with their distance from the starting
 * card, and the same kind of list is passed back in to name the cards a call should touch. Cards
 * without a pile are laid out from stored link offsets, while a card on a pile leaves the layout
 * to the pile.
 */
#include "game/solitaire/table/Karte.h"

#include "CardFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace Solitaire;
using CardTest::Table;

namespace
{
    using CardPtr = std::shared_ptr<Karte>;

    // The cards of a walk with their levels, keyed by the card's id.
    std::map<int, int> Levels(const StackList& stack)
    {
        // The map drops the order of the walk, so the tests compare only which cards were reached
        // and at what level.
        std::map<int, int> levels;
        for (const StackEntry& entry : stack)
            levels[entry.card->GetId()] = entry.level;
        return levels;
    }

    // Counts instead of searching, so a link stored twice shows up as 2.
    int Count(const std::vector<CardPtr>& list, const CardPtr& card)
    {
        return static_cast<int>(std::count(list.begin(), list.end(), card));
    }
}

TEST(KarteLinks, ALinkIsAddedOnceOnEachSideAndNeverToItself)
{
    Table table;
    const auto a = table.Card();
    const auto b = table.Card();
    a->AddBelowLink(b);
    a->AddBelowLink(b);
    // The same link made from the other side; it must find the entry the first call already left
    // on both cards.
    b->AddAboveLink(a);
    EXPECT_EQ(Count(a->GetBelow(), b), 1);
    EXPECT_EQ(Count(b->GetAbove(), a), 1);
    EXPECT_TRUE(a->GetAbove().empty());
    a->AddBelowLink(a);
    a->AddAboveLink(a);
    EXPECT_EQ(Count(a->GetBelow(), a) + Count(a->GetAbove(), a), 0);
    EXPECT_EQ(a->GetKarteBelow(0), b);
    // An index past the last card below gives an empty pointer.
    EXPECT_FALSE(a->GetKarteBelow(1));
}

TEST(KarteLinks, TakingTheMiddleOfAChainBridgesItsNeighbours)
{
    Table table;
    const auto a = table.Card();
    const auto b = table.Card();
    const auto c = table.Card();
    a->AddBelowLink(b);
    b->AddBelowLink(c);
    // Before the call a lies on b and b on c; afterwards a lies directly on c, and the new link
    // shows on both.
    b->RemoveAllLinks(true, true, true);
    EXPECT_TRUE(b->GetBelow().empty() && b->GetAbove().empty());
    EXPECT_EQ(a->GetBelow(), std::vector<CardPtr>{c});
    EXPECT_EQ(c->GetAbove(), std::vector<CardPtr>{a});

    // Without bridging below, only the links above go.
    const auto d = table.Card();
    c->AddAboveLink(d);
    // Both a and d lie on c, which has nothing below it to hand them to, so they end up on no
    // card.
    c->RemoveAllLinks(true, false, true);
    EXPECT_TRUE(c->GetAbove().empty());
    EXPECT_TRUE(a->GetBelow().empty() && d->GetBelow().empty());
}

TEST(KarteLinks, RemoveLinksKeepsOrDropsTheListedCards)
{
    Table table;
    const auto middle = table.Card();
    const auto low = table.Card();
    const auto high1 = table.Card();
    const auto high2 = table.Card();
    middle->AddBelowLink(low);
    middle->AddAboveLink(high1);
    middle->AddAboveLink(high2);
    // With true the list names the links to keep. The link below goes too, since low is not in the
    // list.
    middle->RemoveLinks({StackEntry(high1, 0)}, true);
    EXPECT_TRUE(middle->GetBelow().empty());
    EXPECT_EQ(middle->GetAbove(), std::vector<CardPtr>{high1});
    // With false the same list names the links to drop, and the other card loses its side of the
    // link as well.
    middle->RemoveLinks({StackEntry(high1, 0)}, false);
    EXPECT_TRUE(middle->GetAbove().empty() && high1->GetBelow().empty());
}

TEST(KarteStacks, WalksFollowTheirDirectionsAndLimits)
{
    // Two cards below the centre (each on one more), two above it (one on the other).
    Table table;
    // The expected maps use ids, which follow the order of creation: centre 0, below1 1, below2 2,
    // under1 3, above1 4, above2 5, side 6.
    const auto centre = table.Card();
    const auto below1 = table.Card();
    const auto below2 = table.Card();
    const auto under1 = table.Card();
    const auto above1 = table.Card();
    const auto above2 = table.Card();
    centre->AddBelowLink(below1);
    centre->AddBelowLink(below2);
    below1->AddBelowLink(under1);
    // A card above the lowest one but not on the centre: reached only by a walk in both directions.
    const auto side = table.Card();
    under1->AddAboveLink(side);
    centre->AddAboveLink(above1);
    above1->AddAboveLink(above2);

    StackList stack;
    // -1 sets no limit. The walk in both directions reaches side at level 3: down over below1 and
    // under1, then up.
    centre->GetStack(stack, true, -1, -1);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 3}}));
    // The list is reused without clearing, so each walk has to replace what the last one left.
    centre->GetStack(stack, false, -1, -1);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 1}, {5, 2}}));

    centre->GetStack(stack, false, 0, 0);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{0, 0}}));
    centre->GetStack(stack, false, 0, 1);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{0, 0}, {4, 1}}));
    // The limit of 2 is used up by below1 and below2; under1 stays out although its level is 2.
    centre->GetStack(stack, false, 2, 0);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{0, 0}, {1, 1}, {2, 1}}));

    // Base cards are those with nothing below them: below2 one step down and under1 two.
    centre->GetBaseCards(stack);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{2, 1}, {3, 2}}));
    // A card with nothing below is its own base, at level 0.
    under1->GetBaseCards(stack);
    EXPECT_EQ(Levels(stack), (std::map<int, int>{{3, 0}}));
}

TEST(KarteStacks, LiftingNumbersTheStackFromTheHeldCard)
{
    Table table;
    const auto base = table.Card();
    const auto held = table.Card();
    const auto top = table.Card();
    held->AddBelowLink(base);
    top->AddBelowLink(held);
    // The 5 is not kept as the level: the held card becomes 1 and its direct neighbours on either
    // side 2.
    held->SetOnTop(5, true);
    EXPECT_EQ(held->GetLiftedLevel(), 1);
    EXPECT_EQ(base->GetLiftedLevel(), 2);
    EXPECT_EQ(top->GetLiftedLevel(), 2);
    held->SetOnTop(0, true);
    EXPECT_EQ(base->GetLiftedLevel() + held->GetLiftedLevel() + top->GetLiftedLevel(), 0);

    // Counting starts at the card the call is made on, not at the entry with level 0. Card base is
    // linked but not listed and stays down.
    top->SetOnTopStack(1, {StackEntry(held, 0), StackEntry(top, 1)});
    EXPECT_EQ(top->GetLiftedLevel(), 1);
    EXPECT_EQ(held->GetLiftedLevel(), 2);
    EXPECT_EQ(base->GetLiftedLevel(), 0);
}

TEST(KarteStacks, ALooseStackIsLaidOutAtItsOffsetsAndAPileLaysOutItsOwn)
{
    Table table;
    const auto base = table.Card();
    const auto middle = table.Card();
    const auto top = table.Card();
    base->SetPosition(cml::vector2f(0.0f, 0.0f), 0.0f, 0.0f);
    middle->SetPosition(cml::vector2f(0.0f, 20.0f), 0.0f, 0.0f);
    top->SetPosition(cml::vector2f(0.0f, 40.0f), 0.0f, 0.0f);
    middle->AddBelowLink(base);
    top->AddBelowLink(middle);
    // Offsets are taken from the current positions, so they must be stored after the cards are
    // placed and linked and before base moves away.
    middle->StoreLinkOffsets();
    base->StoreLinkOffsets();

    base->SetPosition(cml::vector2f(100.0f, 0.0f), 0.0f, 0.0f);
    // Only listed cards move: top keeps its old place although it lies on middle.
    Karte::AnordnenStack(0.0f, {StackEntry(base, 0), StackEntry(middle, 1)});
    EXPECT_EQ(middle->GetPosition(true), cml::vector2f(100.0f, 20.0f));
    EXPECT_EQ(top->GetPosition(true), cml::vector2f(0.0f, 40.0f));

    // Without a pile the whole loose stack follows: 100 across from base, 20 + 20 down.
    top->Anordnen(0.0f);
    EXPECT_EQ(top->GetPosition(true), cml::vector2f(100.0f, 40.0f));

    const auto pile = std::make_shared<CardTest::CountingPile>(table.manager);
    top->SetStapel(pile);
    // The card now hands the layout to its pile once and passes its speed on.
    top->Anordnen(3.0f);
    EXPECT_EQ(pile->layouts, 1);
    EXPECT_EQ(pile->lastSpeed, 3.0f);
}

TEST(KarteStacks, SwappingExchangesPlacesButNotLinksOrSuits)
{
    Table table;
    const auto a = table.Card(KartenWert::ZWEI, KartenFarbe::PIK);
    const auto b = table.Card(KartenWert::DAME, KartenFarbe::HERZ);
    const auto under = table.Card();
    const auto pile = std::make_shared<CardTest::CountingPile>(table.manager);
    a->AddBelowLink(under);
    a->SetStapel(pile);
    a->looseDepth = 3;
    a->SetVisible(true, 0.0f, 0.0f);
    a->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    a->SetScale(2.0f, 0.0f, 0.0f);
    // Pile, loose depth, face, lock and scale change owners; the link to under and the card's
    // value stay with a.
    ASSERT_TRUE(Karte::SwapCards(a, b));
    EXPECT_EQ(b->GetStapel(), pile);
    EXPECT_FALSE(a->GetStapel());
    EXPECT_EQ(b->looseDepth, 3);
    EXPECT_TRUE(b->IsVisible() && b->IsLocked());
    EXPECT_FALSE(a->IsVisible() || a->IsLocked());
    EXPECT_EQ(b->GetScale(true), 2.0f);
    EXPECT_EQ(a->GetBelow(), std::vector<CardPtr>{under});
    EXPECT_EQ(a->GetWert(), KartenWert::ZWEI);

    const auto extra = table.Card(1, KartenFarbe::EXTRA);
    EXPECT_EQ(extra->GetName(), L"EXTRA_1");
    EXPECT_FALSE(Karte::SwapCards(a, extra));
    // A refused swap must leave both cards as they were; a still has no pile from the first swap.
    EXPECT_FALSE(a->GetStapel());
    // A joker and an ordinary card do not swap.
    b->joker = true;
    EXPECT_FALSE(Karte::SwapCards(a, b));
}

TEST(KarteStacks, ATenCardStackUnlinkedAndDroppedLeavesNothing)
{
    // Linked cards know each other in both directions. If both directions owned the other card,
    // the pair would never be freed, and this weak pointer would still find the bottom card after
    // the table and the list are gone.
    std::weak_ptr<Karte> first;
    {
        Table table;
        std::vector<CardPtr> cards;
        for (int i = 0; i < 10; ++i)
        {
            cards.push_back(table.Card(i));
            if (i > 0)
                cards[static_cast<size_t>(i)]->AddBelowLink(cards[static_cast<size_t>(i - 1)]);
        }
        first = cards.front();
    }
    EXPECT_TRUE(first.expired());
}
