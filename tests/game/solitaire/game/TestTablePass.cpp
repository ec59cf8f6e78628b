#include "game/solitaire/piles/PileFixture.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/RenderQueue.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // Piles "A" at (0, 0) and "B" at (200, 0), and "C" pinned to the window by a dynamic position;
    // piles of the plain set's 88 x 128, cards without pictures square, 88 x 88.
    struct PassTable
    {
        PassTable()
        {
            game.Read(L"<LEVEL><STAPEL NAME=\"A\" ROOT_ANORDNUNG=\"L\"><ANORDNUNG NAME=\"L\"/></STAPEL>"
                      L"<STAPEL NAME=\"B\" ROOT_ANORDNUNG=\"L\"><ANORDNUNG NAME=\"L\"/></STAPEL>"
                      L"<STAPEL NAME=\"C\" ROOT_ANORDNUNG=\"L\"><ANORDNUNG NAME=\"L\"/></STAPEL></LEVEL>");
            game.Pile(L"A")->position = cml::vector2f(0.0f, 0.0f);
            game.Pile(L"B")->position = cml::vector2f(200.0f, 0.0f);
            game.Pile(L"C")->position = cml::vector2f(400.0f, 0.0f);
            DynamicStapelPos pinned;
            pinned.name = L"C";
            pinned.drawIfLeer = false;
            game.manager.dynamicStapelPoses.push_back(pinned);
        }

        std::shared_ptr<Karte> Loose(const cml::vector2f& at, int depth)
        {
            auto card = game.Card();
            card->SetPosition(at, 0.0f, 0.0f);
            card->looseDepth = depth;
            return card;
        }

        std::shared_ptr<Karte> OnPile(const std::wstring& name, const cml::vector2f& at)
        {
            auto card = game.Card();
            game.Pile(name)->GetRootAnordnung()->AddKarte(card);
            card->SetStapel(game.Pile(name));
            card->SetPosition(at, 0.0f, 0.0f);
            return card;
        }

        int Pick(const cml::vector2f& at, std::shared_ptr<Karte>& card, std::shared_ptr<Kartenstapel>& pile,
                 const std::vector<StackEntry>& exclude = {})
        {
            return game.manager.PickObjekt(HitTestParams(at, nullptr), card, pile, exclude);
        }

        std::vector<RenderObjekt*> Queued(int flags)
        {
            DrawParams params(nullptr);
            params.drawFlags = flags;
            RenderQueue queue;
            game.manager.QueueRender(params, queue);
            std::vector<RenderObjekt*> objects;
            for (const RenderEntry* entry : queue.entries)
                objects.push_back(entry->object.get());
            return objects;
        }

        static bool Holds(const std::vector<RenderObjekt*>& objects, const RenderObjekt* object)
        {
            return std::find(objects.begin(), objects.end(), object) != objects.end();
        }

        Game game;
    };
}

TEST(TablePass, ThePickTakesTheTopCardThenTheLastPileInQueueOrder)
{
    PassTable table;
    std::shared_ptr<Karte> card;
    std::shared_ptr<Kartenstapel> pile;
    const auto low = table.Loose(cml::vector2f(600.0f, 0.0f), 1);
    const auto high = table.Loose(cml::vector2f(610.0f, 0.0f), 5);
    EXPECT_EQ(table.Pick(cml::vector2f(605.0f, 0.0f), card, pile), 1);
    EXPECT_EQ(card, high);
    EXPECT_EQ(pile, nullptr);
    // Equal depths: the card queued later.
    low->looseDepth = 5;
    const auto later = table.Loose(cml::vector2f(600.0f, 0.0f), 5);
    EXPECT_EQ(table.Pick(cml::vector2f(605.0f, 0.0f), card, pile), 1);
    EXPECT_EQ(card, later);
    // An excluded card lets the one below it be picked.
    EXPECT_EQ(table.Pick(cml::vector2f(605.0f, 0.0f), card, pile, {StackEntry(later, 0), StackEntry(high, 1)}), 1);
    EXPECT_EQ(card, low);

    // A card on a pile names the pile too; the free part of a pile gives the pile alone.
    const auto onA = table.OnPile(L"A", cml::vector2f(0.0f, 30.0f));
    EXPECT_EQ(table.Pick(cml::vector2f(0.0f, 60.0f), card, pile), 3);
    EXPECT_EQ(card, onA);
    EXPECT_EQ(pile, table.game.Pile(L"A"));
    EXPECT_EQ(table.Pick(cml::vector2f(0.0f, -60.0f), card, pile), 2);
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(pile, table.game.Pile(L"A"));

    // Overlapping piles: the later one in the pile list, whatever their depths.
    table.game.Pile(L"B")->position = cml::vector2f(10.0f, -40.0f);
    table.game.Pile(L"A")->renderIndex = 100.0f;
    EXPECT_EQ(table.Pick(cml::vector2f(5.0f, -60.0f), card, pile), 2);
    EXPECT_EQ(pile, table.game.Pile(L"B"));

    // Nothing: the outputs stay.
    EXPECT_EQ(table.Pick(cml::vector2f(5000.0f, 0.0f), card, pile), 0);
    EXPECT_EQ(pile, table.game.Pile(L"B"));
    table.game.Pile(L"A")->GetRootAnordnung()->RemoveKarte(onA);
    onA->SetStapel(nullptr);
}

TEST(TablePass, ThePickAnswersByDepthThenByListOrderOverAHeapOfCards)
{
    // Nine loose 88 x 88 cards in a heap, each given as (x - 600, depth): several share a depth,
    // one is transparent and one disabled, so ties, skipped cards and exclusions all decide.
    struct Loose
    {
        float x;
        int depth;
    };
    const Loose heap[] = {{0, 3}, {20, 3}, {40, 7}, {60, 3}, {80, 7}, {100, 1}, {120, 9}, {140, 9}, {160, 2}};
    PassTable table;
    std::vector<std::shared_ptr<Karte>> cards;
    for (const Loose& loose : heap)
        cards.push_back(table.Loose(cml::vector2f(600.0f + loose.x, 0.0f), loose.depth));
    cards[6]->SetAlpha(0.0f, 0.0f, 0.0f);
    cards[7]->SetEnabled(false, 0.0f);
    struct Case
    {
        float x;
        std::vector<int> excluded;
        int expected;
    };
    // The x of the press, the cards left out and the card found (-1: none).
    const Case cases[] = {
        {580, {}, 1},        // 0 and 1 tie at 3: the later one
        {645, {}, 4},        // 2 and 4 tie at 7 over 1 and 3 at 3: the later one
        {645, {4}, 2},       // ... and the earlier without it
        {645, {4, 2}, 3},    // then the later of the two at 3
        {645, {4, 2, 3}, 1}, // and the one before it
        {705, {}, 4},        // 4 at 7 over 5 at 1: 6 draws nothing and 7 is disabled
        {705, {4}, 5},       //
        {745, {}, 8},        // 6 and 7 over 8: neither takes a press
        {805, {}, -1},       // past the heap
    };
    for (const Case& test : cases)
    {
        std::vector<StackEntry> exclude;
        for (const int index : test.excluded)
            exclude.emplace_back(cards[static_cast<size_t>(index)], 0);
        std::shared_ptr<Karte> card;
        std::shared_ptr<Kartenstapel> pile;
        const int found = table.Pick(cml::vector2f(test.x, 0.0f), card, pile, exclude);
        const auto at = std::find(cards.begin(), cards.end(), card);
        const int index = card ? static_cast<int>(at - cards.begin()) : -1;
        EXPECT_EQ(index, test.expected) << "at x " << test.x << " with " << test.excluded.size() << " left out";
        EXPECT_EQ(found, test.expected < 0 ? 0 : 1);
    }
}

TEST(TablePass, ThePickSeesEveryChangeOfACardAtOnceAndAMovedCardWhereItsFrameLeftIt)
{
    // Two loose 88 x 88 cards, the deeper one 10 to the right; each change comes with no frame
    // between it and the press.
    PassTable table;
    const auto low = table.Loose(cml::vector2f(600.0f, 0.0f), 1);
    const auto high = table.Loose(cml::vector2f(610.0f, 0.0f), 5);
    struct Case
    {
        const char* change;
        std::function<void()> make;
        float x;
        std::shared_ptr<Karte> expected;
    };
    const Case cases[] = {
        {"as laid", [] {}, 605.0f, high},
        {"the deeper card jumped away", [&] { high->SetPosition(cml::vector2f(900.0f, 0.0f), 0.0f, 0.0f); }, 605.0f,
         low},
        {"... and is found there", [] {}, 940.0f, high},
        {"grown to three times its size", [&] { high->SetScale(3.0f, 0.0f, 0.0f); }, 1020.0f, high},
        {"made transparent", [&] { high->SetAlpha(0.0f, 0.0f, 0.0f); }, 940.0f, nullptr},
        {"the other disabled", [&] { low->SetEnabled(false, 0.0f); }, 605.0f, nullptr},
        {"and enabled again", [&] { low->SetEnabled(true, 0.0f); }, 605.0f, low},
    };
    std::shared_ptr<Karte> card;
    std::shared_ptr<Kartenstapel> pile;
    for (const Case& test : cases)
    {
        test.make();
        table.Pick(cml::vector2f(test.x, 0.0f), card, pile);
        EXPECT_EQ(card, test.expected) << test.change;
        card.reset();
    }

    // On its way the card is where its last frame put it, and at rest where it stopped.
    low->SetPosition(cml::vector2f(300.0f, 0.0f), 1.0f, 0.0f);
    table.game.manager.UpdateTable(1.0f / 60.0f);
    const float between = low->GetPosition(true)[0];
    ASSERT_LT(between, 600.0f);
    ASSERT_GT(between, 300.0f);
    table.Pick(cml::vector2f(between - 40.0f, 0.0f), card, pile);
    EXPECT_EQ(card, low) << "mid-way";
    for (int frame = 0; frame < 600; ++frame)
        table.game.manager.UpdateTable(1.0f / 60.0f);
    card.reset();
    table.Pick(cml::vector2f(260.0f, 0.0f), card, pile);
    EXPECT_EQ(card, low) << "arrived";
    card.reset();
    table.Pick(cml::vector2f(600.0f, 0.0f), card, pile);
    EXPECT_EQ(card, nullptr) << "gone from where it lay";
}

TEST(TablePass, APinnedPileIsLeftOutOfTheStaticPassAndDrawnEmptyOnlyWithAnEmptyClick)
{
    PassTable table;
    const auto a = table.game.Pile(L"A");
    const auto c = table.game.Pile(L"C");
    std::vector<RenderObjekt*> full = table.Queued(7);
    EXPECT_TRUE(PassTable::Holds(full, a.get()));
    EXPECT_FALSE(PassTable::Holds(full, c.get())) << "empty, DRAW_IF_LEER off";
    c->clickOnEmpty = RestHolen::STAPEL_MISCHEN;
    EXPECT_TRUE(PassTable::Holds(table.Queued(7), c.get()));
    c->clickOnEmpty = RestHolen::NICHTS;
    const auto card = table.OnPile(L"C", cml::vector2f(400.0f, 0.0f));
    full = table.Queued(7);
    EXPECT_TRUE(PassTable::Holds(full, c.get())) << "drawn again once it holds a card";
    EXPECT_TRUE(PassTable::Holds(full, card.get()));

    const std::vector<RenderObjekt*> still = table.Queued(3);
    EXPECT_TRUE(PassTable::Holds(still, a.get()));
    EXPECT_FALSE(PassTable::Holds(still, c.get()));
    EXPECT_FALSE(PassTable::Holds(still, card.get()));
    EXPECT_EQ(table.Queued(5).size(), 1u) << "cards alone";

    c->GetRootAnordnung()->RemoveKarte(card);
    card->SetStapel(nullptr);
}

TEST(TablePass, TheTableRectangleSpansThePilesWithoutADynamicPositionAndTheirCards)
{
    PassTable table;
    Engine::RECTANGLE<float> rect;
    table.game.manager.GetTableRect(rect);
    EXPECT_FLOAT_EQ(rect.left, -44.0f);
    EXPECT_FLOAT_EQ(rect.right, 244.0f);
    EXPECT_FLOAT_EQ(rect.top, -64.0f);
    EXPECT_FLOAT_EQ(rect.bottom, 64.0f);

    // A card's target, not where it is now.
    const auto card = table.OnPile(L"B", cml::vector2f(200.0f, 0.0f));
    card->SetPosition(cml::vector2f(200.0f, 500.0f), 1.0f, 0.0f);
    table.game.manager.GetTableRect(rect);
    EXPECT_FLOAT_EQ(rect.bottom, 544.0f) << "a card without pictures is square";

    for (const wchar_t* name : {L"A", L"B"})
    {
        DynamicStapelPos pinned;
        pinned.name = name;
        table.game.manager.dynamicStapelPoses.push_back(pinned);
    }
    table.game.manager.GetTableRect(rect);
    EXPECT_EQ(rect.left, 0.0f);
    EXPECT_EQ(rect.right, 0.0f);
    EXPECT_EQ(rect.top, 0.0f);
    EXPECT_EQ(rect.bottom, 0.0f);
    table.game.Pile(L"B")->GetRootAnordnung()->RemoveKarte(card);
    card->SetStapel(nullptr);
}

TEST(TablePass, PinnedPilesTakeTheirScaleAndTheirPlaceInTheWindow)
{
    PassTable table;
    auto& poses = table.game.manager.dynamicStapelPoses;
    poses.clear();
    DynamicStapelPos plain;
    plain.name = L"A";
    plain.scale = 2.0f;
    plain.renderIndex = 7.0f;
    plain.position = cml::vector2f(100.0f, 200.0f);
    DynamicStapelPos missing;
    missing.name = L"NOWHERE";
    DynamicStapelPos endSize;
    endSize.name = L"B";
    endSize.isEndSize = true;
    endSize.scale = 0.5f;
    poses = {plain, missing, endSize};

    // Without a camera nothing is placed, not even the render index.
    table.game.manager.ApplyDynamicStapelPoses();
    EXPECT_FLOAT_EQ(table.game.Pile(L"A")->scale, 1.0f);
    EXPECT_FLOAT_EQ(table.game.Pile(L"A")->renderIndex, 0.5f);

    auto camera = std::make_shared<Camera>(10.0f, 1.0f);
    camera->zoom.value = 0.5f;
    table.game.manager.camera = camera;
    Kartenset& set = *table.game.table.cardSet;
    set.smallSize = cml::vector2f(88.0f, 128.0f);
    set.largeSize = cml::vector2f(132.0f, 192.0f);
    set.currentSize = cml::vector2f(110.0f, 160.0f);
    table.game.manager.ApplyDynamicStapelPoses();
    const auto a = table.game.Pile(L"A");
    EXPECT_FLOAT_EQ(a->scale, 2.0f);
    EXPECT_FLOAT_EQ(a->offsetFactor, 0.5f);
    EXPECT_FLOAT_EQ(a->renderIndex, 7.0f);
    // Without a window the position is in pixels: (100, 200) / zoom, less half the pile's height as
    // the camera shows it.
    Engine::RECTANGLE<float> shown;
    a->GetRect(shown, camera);
    EXPECT_FLOAT_EQ(a->position[0], 200.0f);
    EXPECT_FLOAT_EQ(a->position[1], 400.0f - shown.GetHeight() * 0.5f);

    // 160 pixels high on the 1024 x 768 screen at any zoom: scale 160 / 160 / 0.5.
    const auto b = table.game.Pile(L"B");
    ASSERT_EQ(camera->GetScreenWidth(), 1024u);
    EXPECT_FLOAT_EQ(b->scale, 2.0f);
    EXPECT_FLOAT_EQ(b->offsetFactor, 1.0f);
}
