/*
 * Checks the undo history, the render queue, the hit-test area and the colour conditions without
 * drawing anything. Numbered makes the history visible by logging which records are restored, and
 * Plain gives the queue objects that have no look of their own. Where real cards and piles are
 * needed, the tests take them from CardTest::Table.
 */
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/UndoObjekt.h"

#include "CardFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Solitaire;

namespace
{
    // A history whose records write their number into a log when restored.
    class Numbered : public UndoObjekt
    {
    public:
        struct Record : UndoData
        {
            // The log is held by reference and belongs to the Numbered that made the record, so a
            // record may only be restored while that history exists.
            Record(int number, std::vector<int>& log) : number(number), log(log) {}
            void Restore() override { log.push_back(number); }
            int number;
            std::vector<int>& log;
        };

        // The two calls make one step: together they drop what lay ahead, add the record and make
        // it the current one.
        void Snapshot(int number)
        {
            TakeSnapshot();
            Append(std::make_unique<Record>(number, restored));
        }
        // Neither the cast nor the index is checked. It holds because Numbered stores nothing but
        // Records, and the caller must keep the place within 0 to GetCount() - 1.
        int NumberAt(int at) const { return static_cast<const Record&>(*entries[static_cast<size_t>(at)]).number; }

        std::vector<int> restored;
    };

    // Draws nothing; stands for any object in the queue.
    class Plain : public RenderObjekt
    {
    public:
        void QueueRender(const DrawParams&, RenderQueue&) override {}
        void Render(const DrawParams&, std::vector<Engine::SpriteQuad>&) override {}
        Engine::Transform2D GetShape() override { return Engine::Transform2D(); }
    };
}

TEST(UndoObjekt, StepsStayInsideTheHistoryAndRestoreWhereTheyLand)
{
    Numbered history;
    for (int n : {10, 11, 12})
        history.Snapshot(n);
    ASSERT_EQ(history.GetIndex(), 2);
    // From index 2 only two steps back are possible, so -5 is cut to -2 and lands on 10. The step
    // forward then lands on 11. The log shows landings only: 11 is not restored while it is passed
    // on the way back.
    EXPECT_EQ(history.Step(-5), -2);
    EXPECT_EQ(history.Step(1), 1);
    EXPECT_EQ(history.restored, (std::vector<int>{10, 11}));
    EXPECT_EQ(history.GetIndex(), 1);
}

TEST(UndoObjekt, ASnapshotAfterSteppingBackDropsWhatLayAhead)
{
    Numbered history;
    for (int n : {10, 11, 12})
        history.Snapshot(n);
    history.Step(-2);
    // Index 0 is current here, so 11 and 12 are dropped and the history becomes 10, 20.
    history.Snapshot(20);
    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetIndex(), 1);
    EXPECT_EQ(history.NumberAt(1), 20);

    // Keeps the first record only. The current index was 1, which no longer exists, so it moves
    // down to 0.
    history.Truncate(1);
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetIndex(), 0);
}

TEST(UndoObjekt, AnEmptyHistoryTakesNoStepAndItsFirstSnapshotIsCurrent)
{
    Numbered history;
    EXPECT_EQ(history.Step(-1), 0);
    EXPECT_EQ(history.Step(3), 0);
    EXPECT_EQ(history.GetIndex(), -1);
    history.Snapshot(10);
    EXPECT_EQ(history.GetIndex(), 0);
    // The index points at the record, so that replacing it stores the new one.
    history.ReplaceCurrent(std::make_unique<Numbered::Record>(11, history.restored));
    EXPECT_EQ(history.NumberAt(0), 11);
}

TEST(UndoObjekt, ReplaceCurrentOutsideTheHistoryStoresNothing)
{
    Numbered history;
    // With no record the index is -1, and the new record must be discarded instead of stored at
    // that place.
    history.ReplaceCurrent(std::make_unique<Numbered::Record>(1, history.restored));
    EXPECT_EQ(history.GetCount(), 0);
}

TEST(RenderObjekt, ThePlainDepthIsTheLargestFloatBelowTwoToThe126)
{
    const Plain plain;
    // A float has 24 significant bits, so just below 2^126 neighbouring values lie 2^102 apart.
    // The difference is thus the next float down, and it is exact.
    EXPECT_EQ(plain.GetDepth(), std::ldexp(1.0f, 126) - std::ldexp(1.0f, 102));
    EXPECT_LT(plain.GetDepth(), std::ldexp(1.0f, 126));
}

TEST(KartenObjekt, OnlyTheExactHintMarksTakeAColour)
{
    CardTest::Table table;
    table.cardSet->tipColor1 = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    table.cardSet->tipColor2 = Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    const auto card = table.Card();
    card->SetMark(MarkFlags::TIPP2, 1.0f);
    EXPECT_EQ(card->GetMarkColour(), table.cardSet->tipColor2);
    // SetMark replaces the flags instead of adding to them. Both hints at once equal neither
    // single flag, so the colour is all zero; setting TIPP1 alone afterwards gives its colour
    // again, and the -10 has no effect on it.
    card->SetMark(MarkFlags::TIPP1 | MarkFlags::TIPP2, 1.0f);
    EXPECT_EQ(card->GetMarkColour(), Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    card->SetMark(MarkFlags::TIPP1, -10.0f);
    EXPECT_EQ(card->GetMarkColour(), table.cardSet->tipColor1);
}

TEST(RenderQueue, SortsStablyByAscendingDepth)
{
    const struct
    {
        // The order lists the original places after sorting. In the last case both -1 entries (1
        // and 4) come first, then 0.5 (3), then both 3 entries (0 and 2), equal depths keeping
        // their order.
        std::vector<float> depths;
        std::vector<int> order;
    } cases[] = {
        {{2.0f, 1.0f, 2.0f}, {1, 0, 2}},
        {{5.0f, 5.0f, 5.0f, 5.0f}, {0, 1, 2, 3}},
        {{3.0f, -1.0f, 3.0f, 0.5f, -1.0f}, {1, 4, 3, 0, 2}},
    };
    for (const auto& c : cases)
    {
        RenderQueue queue;
        std::vector<std::shared_ptr<RenderObjekt>> objects;
        for (float depth : c.depths)
        {
            objects.push_back(std::make_shared<Plain>());
            queue.entries.push_back(new RenderEntry(objects.back(), depth));
        }
        SortRenderQueue(queue.entries.begin(), queue.entries.end());
        std::vector<int> order;
        // The Plain objects are all alike, so each is recognised by its pointer and turned back
        // into the place it was pushed at.
        for (const RenderEntry* entry : queue.entries)
            order.push_back(
                static_cast<int>(std::find(objects.begin(), objects.end(), entry->object) - objects.begin()));
        EXPECT_EQ(order, c.order);
    }
}

TEST(RenderQueue, ClearingFreesEntriesAndNullSlotsAndKeepsTheStamp)
{
    RenderQueue queue;
    queue.stamp = 77;
    const auto object = std::make_shared<Plain>();
    // Entries are made with new because clearing deletes them; the null slots must be passed over
    // without harm.
    queue.entries = {nullptr, new RenderEntry(object, 1.0f), nullptr};
    ClearRenderQueue(queue);
    EXPECT_TRUE(queue.entries.empty());
    // An emptied vector may keep its memory, so a capacity of 0 shows that the storage was given
    // back too.
    EXPECT_EQ(queue.entries.capacity(), 0u);
    EXPECT_EQ(queue.stamp, 77u);
    // The entry let its object go.
    EXPECT_EQ(object.use_count(), 1);
}

TEST(HitTestParams, TheAreaIsAUnitSquareBelowAndRightOfThePoint)
{
    const HitTestParams params(cml::vector2f(10.0f, 20.0f), nullptr);
    EXPECT_EQ(params.area.left, 10.0f);
    EXPECT_EQ(params.area.right, 11.0f);
    EXPECT_EQ(params.area.top, 20.0f);
    EXPECT_EQ(params.area.bottom, 21.0f);
    EXPECT_TRUE(params.byCentre);
}

TEST(ColorCondition, WithoutAConditionEverythingIsWhite)
{
    const DrawParams params(nullptr);
    const Engine::ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    // The typed null pointers pick the overload for piles or for cards, and each must accept null.
    EXPECT_EQ(params.GetColor(std::shared_ptr<Kartenstapel>()), white);
    EXPECT_EQ(params.GetColor(std::shared_ptr<Karte>()), white);
}

TEST(ColorCondition, PilesMatchTheirOwnPileOrWithInvertEveryOther)
{
    CardTest::Table table;
    const auto own = std::make_shared<Kartenstapel>(1, table.manager);
    const auto other = std::make_shared<Kartenstapel>(2, table.manager);
    ColorCondition condition;
    condition.pile = own;
    condition.colorTrue = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    condition.colorFalse = Engine::ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(condition.Matches(own));
    EXPECT_FALSE(condition.Matches(other));
    EXPECT_FALSE(condition.Matches(std::shared_ptr<Kartenstapel>()));
    EXPECT_EQ(condition.GetColor(other), condition.colorFalse);
    condition.invert = true;
    EXPECT_FALSE(condition.Matches(own));
    EXPECT_TRUE(condition.Matches(other));
    // Null is not the condition's pile, so it fails the plain test and passes the inverted one,
    // like any other pile.
    EXPECT_TRUE(condition.Matches(std::shared_ptr<Kartenstapel>()));
}

TEST(ColorCondition, ACardCombinesItsOwnTestWithItsPileAndItsChildren)
{
    CardTest::Table table;
    const auto pile = std::make_shared<Kartenstapel>(1, table.manager);
    const auto card = table.Card();
    const auto stranger = table.Card(KartenWert::ZWEI);
    // Both cards lie on the same pile, so only the card test can tell them apart.
    card->SetStapel(pile);
    stranger->SetStapel(pile);

    const struct
    {
        bool ownCard, ownPile, andWithOwner, childMatches, andChildren;
        bool expected;
    } cases[] = {
        // own card, own pile, combination: the plain tests.
        {true, true, true, false, false, true},
        {true, false, true, false, false, false},
        {true, false, false, false, false, true},
        {false, true, false, false, false, true},
        {false, false, false, false, false, false},
        // children: OR lets a child decide, AND lets it veto.
        {false, false, false, true, false, true},
        {true, true, true, false, true, false},
        {true, true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        ColorCondition condition;
        condition.card = c.ownCard ? card : stranger;
        condition.pile = c.ownPile ? pile : nullptr;
        condition.andWithOwner = c.andWithOwner;
        condition.andChildren = c.andChildren;
        auto child = std::make_shared<ColorCondition>();
        // A child without card and pile matches nothing. It is added in every case, so with OR it
        // leaves the result alone and with AND it turns a match into false.
        child->card = c.childMatches ? card : nullptr;
        condition.children.push_back(child);
        EXPECT_EQ(condition.Matches(card), c.expected)
            << c.ownCard << c.ownPile << c.andWithOwner << c.childMatches << c.andChildren;
    }
}
