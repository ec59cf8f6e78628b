/*
 * Deals cards from short level texts and checks the deck that is made, which cards reach which
 * pile, where they start and how the table comes to rest. Each test builds one or more fixtures
 * that read a level, create the deck and deal it, either travelling or laid out at once. The
 * random generator is shared by all fixtures, so a deal can be repeated only when it is seeded
 * again beforehand. Results are compared by card name, because every fixture makes its own card
 * objects.
 */
#include "game/solitaire/piles/PileFixture.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/table/GameStyle.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // A game read from the level text, with a game style whose MOVE_START cue is "DEAL" and that
    // lists start positions when asked.
    struct Deal
    {
        explicit Deal(const std::wstring& level, bool startPositions = false)
        {
            // The STARTPOSITION element is the only thing the flag changes, so two fixtures with
            // the same level text differ in nothing but how the style starts its cards.
            game.table.manager->AddGameStyle(std::make_shared<GameStyle>(CardTest::Node(
                std::wstring(L"<GAMESTYLE NAME=\"G\" MAX_WILDCARDS=\"2\" MAX_JOKERS=\"2\" MAX_WILDCARDS_JOKERS=\"4\">"
                             L"<SOUNDS MOVE_START=\"DEAL\"/>") +
                (startPositions ? L"<STARTPOSITION POSITION_REL=\"0.5\"/>" : L"") + L"</GAMESTYLE>")));
            game.table.manager->SetActualGameStyleByName(L"G");
            // The level text is used twice: its parsed node fills the manager's parameters, such
            // as the card count and value filters, and the text itself is read for the piles.
            const Engine::XML::Node node = CardTest::Node(level);
            game.manager.params.Load(node);
            game.Read(level);
        }
        ~Deal()
        {
            // The body of a destructor runs before the members are destroyed, so the manager, its
            // cards and the piles still exist while cards are detached from each other and from
            // their piles.
            for (const auto& card : game.manager.karten)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
        }

        // Seeding comes first because an earlier deal, even one in another fixture, has moved the
        // shared generator on. With instant false the cards are left travelling and need updates
        // to arrive.
        void Run(uint32_t seed, bool instant)
        {
            DealRandom::Get().Seed(seed);
            game.manager.CreateKarten();
            game.manager.DealKarten(0, 0, instant);
        }

        // Returns a copy of the pile's content, bottom card first, so back() is the top card and
        // the list stays as it was when cards move later. The name must belong to a pile of the
        // level, since the result is dereferenced.
        std::vector<std::shared_ptr<Karte>> On(const std::wstring& pile)
        {
            std::vector<std::shared_ptr<Karte>> cards;
            game.Pile(pile)->GetKarten(cards, true, true);
            return cards;
        }

        // The names of the cards of the pile, bottom first.
        std::vector<std::wstring> Names(const std::wstring& pile)
        {
            std::vector<std::wstring> names;
            for (const auto& card : On(pile))
                names.push_back(card->GetName());
            return names;
        }

        Game game;
    };

    // Builds one pile whose root arrangement is its own child "L". The extra text lands inside the
    // opening tag, so it may hold attributes only. Column(L"A", 3, 1) asks for four cards, three
    // face down and one open.
    std::wstring Column(const std::wstring& name, int down, int up, const std::wstring& extra = L"")
    {
        return L"<STAPEL NAME=\"" + name + L"\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_VERDECKT=\"" + std::to_wstring(down) +
               L"\" INIT_KARTEN_SICHTBAR=\"" + std::to_wstring(up) + L"\" " + extra +
               L"><ANORDNUNG NAME=\"L\"/></STAPEL>";
    }
}

TEST(Deal, TheDeckIsMadeInEitherOrderWithABackPerPassAndExtraCardsForTheWishes)
{
    // The attributes go into the LEVEL tag; the names are samples, each a deck index with the card
    // expected there.
    struct Case
    {
        const wchar_t* attributes;
        size_t count;
        std::vector<std::pair<size_t, std::wstring>> names;
    };
    // By default the values run through one suit before the next: index 13 is the ace of the
    // second suit and 51 = 3 * 13 + 12 the king of the fourth. Alternating runs through the four
    // suits first, so index 4 is already a two. With 60 cards a second pass starts at 52, and 59
    // is its eighth card.
    const Case cases[] = {
        {L"", 52, {{0, L"KREUZ_ASS"}, {12, L"KREUZ_KOENIG"}, {13, L"KARO_ASS"}, {51, L"HERZ_KOENIG"}}},
        {L"ALTERNATE_CARD_CREATION=\"1\"",
         52,
         {{0, L"KREUZ_ASS"}, {1, L"KARO_ASS"}, {3, L"HERZ_ASS"}, {4, L"KREUZ_ZWEI"}}},
        {L"ANZAHL_KARTEN=\"60\"", 60, {{52, L"KREUZ_ASS"}, {59, L"KREUZ_ACHT"}}},
    };
    for (const Case& c : cases)
    {
        Deal deal(std::wstring(L"<LEVEL ") + c.attributes + L"/>");
        deal.game.manager.CreateKarten();
        const auto& cards = deal.game.manager.karten;
        ASSERT_EQ(cards.size(), c.count);
        for (const auto& [index, name] : c.names)
            EXPECT_EQ(cards[index]->GetName(), name) << index;
        EXPECT_EQ(cards.front()->background, 0);
        // The back counts the passes: the last of 60 cards belongs to the second pass and has back
        // 1, while 52 cards need only back 0.
        EXPECT_EQ(cards.back()->background, c.count > 52 ? 1 : 0);
        EXPECT_EQ(cards[7]->GetId(), 7);
    }

    // Both piles ask for an extra card, so two are appended behind the 52 ordinary ones. They take
    // their number from STERNETYP, here 3.
    Deal extra(L"<LEVEL STERNETYP=\"3\">" + Column(L"A", 1, 0, L"AUTO_CREATE_EXTRACARD_WISH=\"1\"") +
               Column(L"B", 1, 0, L"AUTO_CREATE_EXTRACARD_WISH=\"1\"") + L"</LEVEL>");
    extra.game.manager.CreateKarten();
    const auto& cards = extra.game.manager.karten;
    ASSERT_EQ(cards.size(), 54u);
    EXPECT_EQ(cards[52]->GetFarbe(), KartenFarbe::EXTRA);
    EXPECT_EQ(cards[52]->GetNumber(), 3);
    EXPECT_EQ(cards[52]->background, 0);
    // The extra cards have different backs, 0 and 1, although both follow one single pass of
    // ordinary cards.
    EXPECT_EQ(cards[53]->background, 1);
}

TEST(Deal, FiltersThatAdmitNoCardEndTheDeckAndAHugeCountIsHeldWithOneLineEach)
{
    // Declared before the decks are made so that it catches their output. The text gathers over
    // both halves of the test, which is why each count looks for a different word.
    TestSupport::DebugLines lines;
    // No value lies below the ace or above the king, so a full pass adds no card and creation has
    // to stop short of its count.
    Deal deal(L"<LEVEL NAME=\"NOTHING\" KARTEN_WERT=\"KLEINER_ASS GROESSER_KOENIG\"/>");
    deal.game.manager.levelFile = L"nothing.xml";
    deal.game.manager.CreateKarten();
    EXPECT_TRUE(deal.game.manager.karten.empty());
    EXPECT_EQ(lines.Count("nothing.xml"), 1u) << lines.text;

    // A damaged count is held at twenty decks.
    Deal huge(L"<LEVEL ANZAHL_KARTEN=\"4000000000\"/>");
    huge.game.manager.CreateKarten();
    // Twenty decks of 52 cards are 1040.
    EXPECT_EQ(huge.game.manager.karten.size(), 1040u);
    EXPECT_EQ(lines.Count("ANZAHL_KARTEN"), 1u) << lines.text;
}

TEST(Deal, PilesGetTheirCountsFaceDownFirstAndTheSameNumberDealsTheSameCards)
{
    const std::wstring level = L"<LEVEL>" + Column(L"A", 3, 1) + Column(L"B", 2, 1) + Column(L"C", 0, 5) + L"</LEVEL>";
    Deal deal(level);
    deal.Run(4711, false);
    const auto a = deal.On(L"A");
    ASSERT_EQ(a.size(), 4u);
    // Face-down cards are dealt first and lie lowest, so of the indices 0 to 3 only the top one is
    // open.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(a[i]->IsVisible(), i == 3) << i;
    EXPECT_EQ(deal.On(L"B").size(), 3u);
    EXPECT_EQ(deal.On(L"C").size(), 5u);
    // The cue for the piles of four cards or more, 0.2 s apart by the piles' places.
    const auto& sounds = deal.game.manager.delayedSounds;
    // A with four cards and C with five get a cue, B with three does not. B still takes up its
    // place in the timing: C is the third pile, so its cue waits 2 * 0.2 = 0.4 s.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].cue, L"DEAL");
    EXPECT_FLOAT_EQ(sounds[0].delay, 0.0f);
    EXPECT_FLOAT_EQ(sounds[1].delay, 0.4f);
    // The cards start far above the table, wait their turn and are in their places after 2 s.
    EXPECT_EQ(deal.game.manager.GetFilledStapelCount(), 3u);
    const auto last = deal.On(L"C").back();
    EXPECT_GT(cml::length(last->GetPosition(true)), 500.0f);
    for (float t = 0.0f; t < 0.5f; t += 0.05f)
        for (const auto& card : deal.game.manager.karten)
            card->Update(0.05f);
    EXPECT_GT(cml::length(last->GetPosition(true)), 500.0f) << "still waiting for its pile";
    for (float t = 0.0f; t < 2.5f; t += 0.05f)
        for (const auto& card : deal.game.manager.karten)
            card->Update(0.05f);
    // The piles take 12 of the 52 cards; the others have no pile and so no place to be compared
    // with.
    for (const auto& card : deal.game.manager.karten)
        if (card->GetStapel())
        {
            EXPECT_LT(cml::length(card->GetPosition(true)), 100.0f);
            // GetPosition(true) is where the card is now, GetPosition(false) where it is heading,
            // so a small difference means it has arrived.
            EXPECT_LT(cml::length(card->GetPosition(true) - card->GetPosition(false)), 0.5f);
        }

    Deal again(level);
    // This deal is instant and the first was not: equal names show that the animation has no
    // influence on the draws.
    again.Run(4711, true);
    for (const wchar_t* pile : {L"A", L"B", L"C"})
        EXPECT_EQ(again.Names(pile), deal.Names(pile)) << "the same number, the same cards";
    EXPECT_TRUE(again.game.manager.delayedSounds.empty()) << "instant";
    for (const auto& card : again.game.manager.karten)
        if (card->GetStapel())
        {
            EXPECT_LT(cml::length(card->GetPosition(true) - card->GetPosition(false)), 0.5f) << "laid out at once";
        }

    Deal other(level);
    other.Run(4712, true);
    EXPECT_NE(other.Names(L"C"), deal.Names(L"C"));
}

TEST(Deal, AGameNumberShufflesTheDeckAndDealsItsFirstCardsAlwaysAlike)
{
    // Players share game numbers: a change to the shuffle or the draws would deal them other games.
    struct Case
    {
        uint32_t seed;
        std::vector<std::wstring> shuffled;
        std::vector<std::wstring> dealt;
    };
    const Case cases[] = {
        {0,
         {L"PIK_ASS", L"KARO_ACHT", L"PIK_NEUN", L"KREUZ_ZWEI", L"KREUZ_VIER"},
         {L"PIK_ACHT", L"KARO_DAME", L"PIK_VIER", L"HERZ_KOENIG", L"KARO_KOENIG"}},
        {1,
         {L"KREUZ_KOENIG", L"KREUZ_ZWEI", L"KREUZ_ZEHN", L"HERZ_BUBE", L"KREUZ_ASS"},
         {L"HERZ_VIER", L"KARO_ZEHN", L"PIK_SECHS", L"KARO_ACHT", L"PIK_DREI"}},
        {4711,
         {L"HERZ_DAME", L"PIK_FUENF", L"PIK_DREI", L"KREUZ_SECHS", L"PIK_ZEHN"},
         {L"HERZ_DREI", L"HERZ_NEUN", L"KREUZ_ZWEI", L"HERZ_SECHS", L"PIK_SIEBEN"}},
        {0xFFFFFFFFu,
         {L"KREUZ_SECHS", L"PIK_ASS", L"PIK_DREI", L"KARO_VIER", L"KARO_ACHT"},
         {L"PIK_NEUN", L"KREUZ_SIEBEN", L"HERZ_ACHT", L"KARO_NEUN", L"PIK_ACHT"}},
    };
    for (const Case& c : cases)
    {
        Deal deal(L"<LEVEL>" + Column(L"C", 0, 5) + L"</LEVEL>");
        deal.game.manager.CreateKarten();
        // A copy, so that the shuffle leaves the manager's own list in creation order for the deal
        // below.
        std::vector<std::shared_ptr<Karte>> deck = deal.game.manager.karten;
        DealRandom::Get().Seed(c.seed);
        DealRandom::Get().Shuffle(deck);
        std::vector<std::wstring> shuffled;
        for (size_t i = 0; i < 5; ++i)
            shuffled.push_back(deck[i]->GetName());
        EXPECT_EQ(shuffled, c.shuffled) << c.seed;
        // The shuffle has used up random numbers, so the seed is set again. The two lists differ
        // for the same seed: with 0 the shuffled deck begins with PIK_ASS, but the first card
        // dealt is PIK_ACHT.
        DealRandom::Get().Seed(c.seed);
        deal.game.manager.DealKarten(0, 0, true);
        EXPECT_EQ(deal.Names(L"C"), c.dealt) << c.seed;
    }
}

TEST(Deal, DealRulesAndWishesChooseTheCards)
{
    // A pile that takes only kings in a deck without kings gets none; the next pile is dealt.
    Deal noKings(L"<LEVEL KARTEN_WERT=\"KLEINER_DAME ALLES\">" + Column(L"K", 0, 2, L"INIT_KARTEN_WERT=\"KOENIG\"") +
                 Column(L"N", 0, 2) + L"</LEVEL>");
    noKings.Run(1, true);
    EXPECT_TRUE(noKings.On(L"K").empty());
    EXPECT_EQ(noKings.On(L"N").size(), 2u);

    // Wishes: a named ace of hearts, a second one that no card is left for (its place is dealt
    // without it), and a wish of two values met by a card of either.
    Deal wishes(L"<LEVEL>"
                L"<STAPEL NAME=\"W\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_SICHTBAR=\"3\"><ANORDNUNG NAME=\"L\"><WUENSCHE>"
                L"<WUNSCH POSITION=\"0\" FARBE=\"HERZ\" WERT=\"ASS\" USERNAME=\"heart\"/>"
                L"<WUNSCH POSITION=\"1\" FARBE=\"HERZ\" WERT=\"ASS\" USERNAME=\"second\"/>"
                L"</WUENSCHE></ANORDNUNG></STAPEL>"
                L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_SICHTBAR=\"2\"><ANORDNUNG NAME=\"L\"><WUENSCHE>"
                L"<WUNSCH POSITION=\"1\" WERT=\"PLUS_MINUS\"/>"
                L"</WUENSCHE></ANORDNUNG></STAPEL></LEVEL>");
    wishes.Run(7, true);
    const auto w = wishes.On(L"W");
    ASSERT_EQ(w.size(), 3u) << "the unmet wish's place is dealt an ordinary card";
    EXPECT_EQ(w[0]->GetName(), L"HERZ_ASS");
    EXPECT_EQ(w[0]->userName, L"heart");
    EXPECT_TRUE(w[0]->dealtForWish);
    // The ordinary card dealt in place of the unmet wish must not inherit the wish's name
    // "second".
    EXPECT_TRUE(w[1]->userName.empty());
    const auto p = wishes.On(L"P");
    ASSERT_EQ(p.size(), 2u);
    // The wish at position 1 refers to the card at position 0, so that card has to be dealt first.
    // On a six, either a five or a seven meets it, hence the absolute difference.
    const int step = std::abs(int(p[1]->GetWert()) - int(p[0]->GetWert()));
    EXPECT_EQ(step, 1) << "one value above or below the card below";
}

TEST(Deal, CardsStartOutsideTheScreenTowardsTheirPileOrFromAbove)
{
    const std::wstring level = L"<LEVEL>" + Column(L"L", 0, 1, L"POSITION=\"-500 0\"") +
                               Column(L"R", 0, 1, L"POSITION=\"500 0\"") + Column(L"M", 0, 1) + L"</LEVEL>";
    Deal towards(level, true);
    Engine::RECTANGLE<float> table;
    towards.game.manager.GetTableRect(table);
    // One card serves all placements, as each call overwrites the position set by the one before.
    const auto card = towards.game.Card();
    towards.game.manager.PlaceAtDealStart(table, card, towards.game.Pile(L"L"));
    EXPECT_LT(card->GetPosition(false)[0], -1000.0f) << "from the left, 1.25 screens away";
    EXPECT_NEAR(card->GetPosition(false)[1], 0.0f, 1e-3f) << "level with the centre: no vertical part";
    towards.game.manager.PlaceAtDealStart(table, card, towards.game.Pile(L"R"));
    EXPECT_GT(card->GetPosition(false)[0], 1000.0f);
    towards.game.manager.PlaceAtDealStart(table, card, towards.game.Pile(L"M"));
    EXPECT_NEAR(card->GetPosition(false)[0], 0.0f, 1e-3f);
    EXPECT_LT(card->GetPosition(false)[1], -500.0f) << "a pile on the centre: from above";
    // Every placement counts, including the one that fell back to starting from above.
    EXPECT_EQ(towards.game.manager.dealCounter, 3u);

    Deal above(level);
    // Without start positions in the style the pile's side does not matter: R lies to the right,
    // yet the card starts on the centre line.
    above.game.manager.PlaceAtDealStart(table, card, above.game.Pile(L"R"));
    EXPECT_NEAR(card->GetPosition(false)[0], 0.0f, 1e-3f);
    // Smaller y is higher up. The start lies 1000 plus one table height above the top edge: a
    // table from -400 to 400 would give -400 - 1000 - 800 = -2200.
    EXPECT_NEAR(card->GetPosition(false)[1], table.top - 1000.0f - (table.bottom - table.top), 1e-2f);
}

TEST(Deal, ADealtTableComesToRestAndACardGivenWorkLeavesTheRestUntilItArrives)
{
    Deal deal(L"<LEVEL>" + Column(L"A", 3, 1) + Column(L"B", 0, 4) + L"</LEVEL>");
    deal.Run(3, false);
    auto& manager = deal.game.manager;
    ASSERT_EQ(manager.delayedSounds.size(), 2u);
    // Waiting cards change nothing in most frames; after 5 s everything has arrived.
    for (int frame = 0; frame < 100; ++frame)
        manager.UpdateTable(0.05f);
    EXPECT_TRUE(manager.delayedSounds.empty()) << "the deal's cues are due and gone";
    for (const auto& card : manager.karten)
        EXPECT_TRUE(card->IsAtRest()) << std::string(card->GetName().begin(), card->GetName().end());
    EXPECT_FALSE(manager.UpdateTable(0.05f));

    const auto card = deal.On(L"B").back();
    // The new target wakes the card at once, before any frame has run.
    card->SetPosition(card->GetPosition(false) + cml::vector2f(300.0f, 0.0f), 1.0f, 0.0f);
    EXPECT_FALSE(card->IsAtRest());
    EXPECT_TRUE(manager.UpdateTable(0.05f));
    // Stops in the very frame the card arrives, so the checks below see the frames right after it.
    // The limit of 60 frames, 3 s, keeps a card that never settles from hanging the test.
    for (int i = 0; i < 60 && !card->IsAtRest(); ++i)
        manager.UpdateTable(0.05f);
    EXPECT_TRUE(card->IsAtRest());
    EXPECT_FALSE(manager.UpdateTable(0.05f));
    // The piles look once more in the frame after the last card came to rest, then no more.
    EXPECT_FALSE(manager.UpdateTable(0.05f));
    for (const auto& pile : manager.stapel)
        EXPECT_TRUE(pile->freeCardsSettled) << "a table at rest spares the piles their look at the free cards";

    // Taking A's open card away uncovers a face-down one, which the piles turn up once they look.
    const auto open = deal.On(L"A").back();
    ASSERT_TRUE(deal.game.Pile(L"A")->MoveKarte(open, *deal.game.Pile(L"B")));
    deal.game.Pile(L"B")->Anordnen(1.0f, {}, 0.0f);
    const auto uncovered = deal.On(L"A").back();
    // The move itself does not turn the card; that happens in the frames below, which also shows
    // that settled piles look again after a move.
    ASSERT_FALSE(uncovered->IsVisible());
    for (int i = 0; i < 3; ++i)
        manager.UpdateTable(0.05f);
    EXPECT_TRUE(uncovered->IsVisible());
}
