/*
 * Checks how card wishes are resolved and matched, and how a layout stores, shifts and writes
 * them. Two tables feed a rule, a card below and a wrap setting straight into ResolveWert and
 * MatchesRule, with no pile involved. The other tests read a small level from text into a Game of
 * their own and ask a pile's layout for its wishes, so reading and resolving are checked together.
 * In the last test the order of steps counts, because the answer to a wish depends on the cards
 * laid before it.
 */
#include "PileFixture.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Attribute;
using PileTest::Game;

namespace
{
    std::wstring KartenWunschLevel(const std::wstring& body)
    {
        return L"<LEVEL>" + body + L"</LEVEL>";
    }

    // Keeps the order of the layout's list and does not sort, so a check also shows where a wish
    // was put in: {1, 3, 6, 2} means the wish for place 2 was appended last.
    std::vector<uint32_t> Positions(const Anordnung& layout)
    {
        std::vector<uint32_t> positions;
        for (const auto& wish : layout.GetWuensche())
            positions.push_back(wish->position);
        return positions;
    }

    const WrapAround kNoWrap{};
    // With wrap the two ends are neighbours, so one below ASS is KOENIG and one above KOENIG is
    // ASS. Without it both steps resolve to NICHTS.
    const WrapAround kWrap{WrapWert::ASS, WrapWert::KOENIG, true};
}

TEST(KartenWunsch, ResolveWertGivesTheValuesARuleAsksForOverTheCardBelow)
{
    // The length of results doubles as the expected return value, so an empty list means 0. The
    // entries are int because a result can be a KartenWert or an AcceptWert.
    struct Case
    {
        AcceptWert::Enumeration rule;
        KartenWert::Enumeration below;
        bool wrap;
        bool pairs;
        std::vector<int> results;
    };
    // For WERT_TOP_PLUS_MINUS the order of the two results is fixed: SECHS gives the lower FUENF
    // first, but a neighbour reached by wrapping comes last, so ASS gives ZWEI and then KOENIG.
    // Without wrap an end leaves one result, with no NICHTS beside it. In the pair rows VIER under
    // the rule KOENIG needs NEUN, since 4 + 9 = 13, and under GROESSER_ZEHN it needs SECHS, since
    // 4 + 6 = 10.
    const Case cases[] = {
        {AcceptWert::WERT_TOP, KartenWert::SIEBEN, false, false, {KartenWert::SIEBEN}},
        {AcceptWert::WERT_TOP_MINUS, KartenWert::ASS, false, false, {AcceptWert::NICHTS}},
        {AcceptWert::WERT_TOP_MINUS, KartenWert::ASS, true, false, {KartenWert::KOENIG}},
        {AcceptWert::WERT_TOP_MINUS, KartenWert::DREI, true, false, {KartenWert::ZWEI}},
        {AcceptWert::WERT_TOP_PLUS, KartenWert::KOENIG, false, false, {AcceptWert::NICHTS}},
        {AcceptWert::WERT_TOP_PLUS, KartenWert::KOENIG, true, false, {KartenWert::ASS}},
        {AcceptWert::WERT_TOP_PLUS_MINUS, KartenWert::SECHS, false, false, {KartenWert::FUENF, KartenWert::SIEBEN}},
        {AcceptWert::WERT_TOP_PLUS_MINUS, KartenWert::KOENIG, false, false, {KartenWert::DAME}},
        {AcceptWert::WERT_TOP_PLUS_MINUS, KartenWert::KOENIG, true, false, {KartenWert::DAME, KartenWert::ASS}},
        {AcceptWert::WERT_TOP_PLUS_MINUS, KartenWert::ASS, true, false, {KartenWert::ZWEI, KartenWert::KOENIG}},
        {AcceptWert::KLEINER_ZEHN, KartenWert::VIER, false, false, {}},
        {AcceptWert::GROESSER_ASS, KartenWert::VIER, false, false, {}},
        {AcceptWert::AW_NULL, KartenWert::VIER, false, false, {}},
        {AcceptWert::DAME, KartenWert::VIER, false, false, {AcceptWert::DAME}},
        {AcceptWert::FIGUREN, KartenWert::VIER, false, false, {AcceptWert::FIGUREN}},
        // Pairs: the face values add up to the rule's face value plus one.
        {AcceptWert::KOENIG, KartenWert::VIER, false, true, {KartenWert::NEUN}},
        {AcceptWert::KOENIG, KartenWert::KOENIG, false, true, {AcceptWert::NICHTS}},
        {AcceptWert::ALLES, KartenWert::VIER, false, true, {AcceptWert::ALLES}},
        {AcceptWert::WERT_TOP, KartenWert::VIER, false, true, {KartenWert::VIER}},
        {AcceptWert::GROESSER_ASS, KartenWert::VIER, false, true, {AcceptWert::KLEINER_KOENIG}},
        {AcceptWert::GROESSER_ZEHN, KartenWert::VIER, false, true, {KartenWert::SECHS}},
        {AcceptWert::GROESSER_ZEHN, KartenWert::DAME, false, true, {AcceptWert::GROESSER_NEUN}},
        {AcceptWert::WERT_TOP_MINUS, KartenWert::VIER, false, true, {AcceptWert::NICHTS}},
    };
    for (const Case& c : cases)
    {
        // Both slots start at -1, so a slot that is counted but never written shows up as a wrong
        // value. Only counted slots are compared, and count must not exceed 2.
        int out[2] = {-1, -1};
        const int count = ResolveWert(c.rule, c.below, c.wrap ? kWrap : kNoWrap, c.pairs, out[0], out[1]);
        EXPECT_EQ(std::vector<int>(out, out + count), c.results)
            << AcceptWert::ToString(c.rule) << " over " << KartenWert::ToString(c.below) << " wrap " << c.wrap
            << " pairs " << c.pairs;
    }
    EXPECT_EQ(ResolveFarbe(AcceptFarbe::ALLE_WECHSEL_FARBE, KartenFarbe::HERZ), AcceptFarbe::SCHWARZ);
    EXPECT_EQ(ResolveFarbe(AcceptFarbe::ROT_SCHWARZ, KartenFarbe::EXTRA), AcceptFarbe::ROT);
    // FARBE_VORHERIGE_TOP keeps only the colour group, so KARO becomes ROT, while FARBE_TOP in the
    // next line keeps the suit itself.
    EXPECT_EQ(ResolveFarbe(AcceptFarbe::FARBE_VORHERIGE_TOP, KartenFarbe::KARO), AcceptFarbe::ROT);
    EXPECT_EQ(ResolveFarbe(AcceptFarbe::FARBE_TOP, KartenFarbe::PIK), KartenFarbe::PIK);
    EXPECT_EQ(ResolveFarbe(AcceptFarbe::KARO, KartenFarbe::PIK), AcceptFarbe::KARO);
}

TEST(KartenWunsch, MatchesRuleJudgesColourThenValueOverTheCardBelow)
{
    Game game;
    const auto herz = game.Card(KartenWert::SECHS, KartenFarbe::HERZ);
    const auto koenig = game.Card(KartenWert::KOENIG, KartenFarbe::PIK);
    struct Case
    {
        int colourRule;
        // Under the colour rule EXTRA this holds the wanted extra number and not an AcceptWert: 3
        // takes card 3 and refuses card 4.
        int valueRule;
        int colour;
        int value;
        // Null stands for a place with nothing below. The rows with HERZ and with ACHT over null
        // show that ALLE_WECHSEL_FARBE and WERT_TOP then accept.
        std::shared_ptr<Karte> below;
        bool wrap;
        bool result;
    };
    // Apart from the EXTRA and BONUS rows, one side is left at ALLES with 0 as filler while the
    // other is tested. ALLES on both sides still refuses an EXTRA card, which needs the rule EXTRA
    // and an equal number. Bounds count as inside, so ZEHN passes both KLEINER_ZEHN and
    // GROESSER_ZEHN. ASS belongs to FIGUREN and not to ZAHLEN.
    const Case cases[] = {
        {AcceptFarbe::ALLE_WECHSEL_FARBE, AcceptWert::ALLES, KartenFarbe::KREUZ, 0, herz, false, true},
        {AcceptFarbe::ALLE_WECHSEL_FARBE, AcceptWert::ALLES, KartenFarbe::PIK, 0, herz, false, true},
        {AcceptFarbe::ALLE_WECHSEL_FARBE, AcceptWert::ALLES, KartenFarbe::KARO, 0, herz, false, false},
        {AcceptFarbe::ALLE_WECHSEL_FARBE, AcceptWert::ALLES, KartenFarbe::HERZ, 0, herz, false, false},
        {AcceptFarbe::ALLE_WECHSEL_FARBE, AcceptWert::ALLES, KartenFarbe::HERZ, 0, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::ALLES, KartenFarbe::EXTRA, 3, nullptr, false, false},
        {AcceptFarbe::EXTRA, 3, KartenFarbe::EXTRA, 3, nullptr, false, true},
        {AcceptFarbe::EXTRA, 3, KartenFarbe::EXTRA, 4, nullptr, false, false},
        {AcceptFarbe::BONUS, 1, KartenFarbe::EXTRA, 1, nullptr, false, false},
        {AcceptFarbe::ROT_SCHWARZ, AcceptWert::ALLES, KartenFarbe::KARO, 0, koenig, false, true},
        {AcceptFarbe::ROT_SCHWARZ, AcceptWert::ALLES, KartenFarbe::PIK, 0, herz, false, true},
        {AcceptFarbe::FARBE_TOP, AcceptWert::ALLES, KartenFarbe::HERZ, 0, herz, false, true},
        {AcceptFarbe::FARBE_TOP, AcceptWert::ALLES, KartenFarbe::KARO, 0, herz, false, false},
        {AcceptFarbe::NICHTS, AcceptWert::ALLES, KartenFarbe::KARO, 0, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::ZAHLEN, 0, KartenWert::ZWEI, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::ZAHLEN, 0, KartenWert::ASS, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::FIGUREN, 0, KartenWert::ASS, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::FIGUREN, 0, KartenWert::ZEHN, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_MINUS, 0, KartenWert::FUENF, herz, false, true},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_MINUS, 0, KartenWert::SIEBEN, herz, false, false},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_PLUS, 0, KartenWert::ASS, koenig, false, false},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_PLUS, 0, KartenWert::ASS, koenig, true, true},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_PLUS_MINUS, 0, KartenWert::SIEBEN, herz, false, true},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_PLUS_MINUS, 0, KartenWert::ASS, koenig, true, true},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP_PLUS_MINUS, 0, KartenWert::ACHT, herz, false, false},
        {AcceptFarbe::ALLES, AcceptWert::WERT_TOP, 0, KartenWert::ACHT, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::KLEINER_ZEHN, 0, KartenWert::ZEHN, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::KLEINER_ZEHN, 0, KartenWert::BUBE, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::GROESSER_ZEHN, 0, KartenWert::ZEHN, nullptr, false, true},
        {AcceptFarbe::ALLES, AcceptWert::GROESSER_ZEHN, 0, KartenWert::NEUN, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::NICHTS, 0, KartenWert::NEUN, nullptr, false, false},
        {AcceptFarbe::ALLES, AcceptWert::STAPEL_GEORDNET_PLUS, 0, KartenWert::NEUN, herz, false, true},
    };
    int row = 0;
    for (const Case& c : cases)
        EXPECT_EQ(MatchesRule(c.colourRule, c.valueRule, c.colour, c.value, c.below, c.wrap ? kWrap : kNoWrap),
                  c.result)
            << "row " << row++;
    // A wish of EXTRA compares its extra number with the card's number.
    KartenWunsch wish;
    wish.colour = AcceptFarbe::EXTRA;
    wish.extraNumber = 5;
    EXPECT_TRUE(KartenWunsch::Matches(wish, game.Card(5, KartenFarbe::EXTRA), nullptr, kNoWrap));
    EXPECT_FALSE(KartenWunsch::Matches(wish, game.Card(4, KartenFarbe::EXTRA), nullptr, kNoWrap));
}

TEST(KartenWunsch, TheLayoutKeepsTheLastWishOfAPlaceAndWritesItBack)
{
    Game game;
    game.Read(KartenWunschLevel(
        L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"><WUENSCHE>"
        L"<WUNSCH NAME=\"first\" POSITION=\"2\" WERT=\"DAME\"/>"
        L"<WUNSCH NAME=\"second\" POSITION=\"2\" FARBE=\"ROT\" LOCK=\"1\" VISIBLE=\"1\" USERNAME=\"u\"/>"
        L"</WUENSCHE></ANORDNUNG></STAPEL>"));
    const auto layout = game.Pile(L"P")->GetRootAnordnung();
    // Both wishes name place 2, and the later one replaces the earlier one as a whole. That is why
    // WERT is missing from the written node, although the first wish had DAME.
    ASSERT_EQ(layout->GetWuensche().size(), 1u);
    const auto& wish = *layout->GetWuensche()[0];
    EXPECT_EQ(wish.GetName(), L"second");
    EXPECT_EQ(wish.lock, cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    Engine::XML::Node written(L"WUNSCH");
    wish.Save(written, false);
    EXPECT_EQ(Attribute(written, L"LOCK"), L"1 0 0 0 ");
    EXPECT_EQ(Attribute(written, L"KEY"), L"<none>");
    EXPECT_EQ(Attribute(written, L"FARBE"), L"ROT");
    EXPECT_EQ(Attribute(written, L"WERT"), L"<none>");
    EXPECT_EQ(Attribute(written, L"POSITION"), L"2");
    EXPECT_EQ(Attribute(written, L"VISIBLE"), L"1");
    // Numbers come from one counter: a later wish has a later number, a copy keeps its own.
    KartenWunschVorlage later(nullptr);
    EXPECT_GT(later.number, wish.number);
    EXPECT_EQ(KartenWunschVorlage(wish, nullptr).number, wish.number);
}

TEST(KartenWunsch, TheAutomaticExtraCardWishMakesRoomAndGivesItBack)
{
    Game game;
    game.Read(KartenWunschLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"7\"><WUENSCHE>"
                                L"<WUNSCH POSITION=\"1\"/><WUNSCH POSITION=\"2\"/><WUNSCH POSITION=\"5\"/>"
                                L"</WUENSCHE></ANORDNUNG></STAPEL>"));
    const auto pile = game.Pile(L"P");
    const auto layout = pile->GetRootAnordnung();
    pile->extraCardWishPosition = 2;
    // The new wish takes place 2 with extra number 4. Wishes from place 2 on move up by one, so 2
    // and 5 become 3 and 6 while 1 stays. The new wish goes to the end of the list, and the limit
    // grows from 7 to 8.
    layout->AddAutoExtraCardWish(2, 4);
    EXPECT_EQ(Positions(*layout), (std::vector<uint32_t>{1, 3, 6, 2}));
    EXPECT_EQ(layout->maxCards, 8u);
    EXPECT_TRUE(layout->HasAutoExtraCardWish());
    EXPECT_EQ(layout->GetWuensche()[3]->extraNumber, 4u);
    // The writer leaves the automatic wish out and lowers what it pushed up.
    Engine::XML::Node written(L"ANORDNUNG");
    layout->Save(written, nullptr);
    EXPECT_EQ(Attribute(written, L"MAX_CARDS"), L"7");
    std::vector<std::wstring> positions;
    for (const auto* child : written.GetChild(L"WUENSCHE", 0, true)->GetChildren(L"WUNSCH", true))
        positions.push_back(Attribute(*child, L"POSITION"));
    EXPECT_EQ(positions, (std::vector<std::wstring>{L"1", L"2", L"5"}));

    EXPECT_TRUE(layout->RemoveAutoExtraCardWish());
    EXPECT_EQ(Positions(*layout), (std::vector<uint32_t>{1, 2, 5}));
    EXPECT_EQ(layout->maxCards, 7u);
    EXPECT_FALSE(layout->RemoveAutoExtraCardWish());
}

TEST(KartenWunsch, WishesResolveAgainstTheCardBelowTheirPlace)
{
    Game game;
    // Layout A holds one card and then passes on to B through NEXT, so the chain's second card
    // lands on B's place 0 and the third on B's place 1.
    game.Read(KartenWunschLevel(
        L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"1\"><NEXT>\"|B|\"</NEXT>"
        L"</ANORDNUNG><ANORDNUNG NAME=\"B\"><WUENSCHE>"
        L"<WUNSCH POSITION=\"0\" FARBE=\"ALLE_WECHSEL_FARBE\" WERT=\"WERT_TOP_PLUS_MINUS\"/>"
        L"<WUNSCH POSITION=\"1\" FARBE=\"FARBE_TOP\" WERT=\"WERT_TOP_MINUS\"/>"
        L"</WUENSCHE></ANORDNUNG></STAPEL>"));
    const auto pile = game.Pile(L"P");
    const auto root = pile->GetRootAnordnung();
    const auto b = pile->GetAnordnung(L"B");
    KartenWunsch first, second;
    // Nothing wished for the root's place.
    EXPECT_EQ(root->GetNextKartenWunsch(first, second), 0);
    std::vector<KartenWunsch> all;
    b->GetKartenWuensche(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].colour, AcceptFarbe::ALLE_WECHSEL_FARBE) << "at place 0 nothing lies below";
    EXPECT_EQ(all[0].value, AcceptWert::WERT_TOP_PLUS_MINUS);

    root->AddKarteToChain(game.Card(KartenWert::SECHS, KartenFarbe::HERZ));
    // The next card goes to B's place 0 and lies on the root's SECHS.
    ASSERT_EQ(root->GetNextKartenWunsch(first, second), 2);
    EXPECT_EQ(first.colour, AcceptFarbe::SCHWARZ);
    EXPECT_EQ(second.colour, AcceptFarbe::SCHWARZ);
    EXPECT_EQ(first.value, KartenWert::FUENF);
    EXPECT_EQ(second.value, KartenWert::SIEBEN);
    EXPECT_FALSE(first.card);

    // Laying a card into the chain does not test it against the wish: ASS is neither FUENF nor
    // SIEBEN and is taken all the same. It becomes the card below B's place 1.
    root->AddKarteToChain(game.Card(KartenWert::ASS, KartenFarbe::PIK));
    ASSERT_EQ(root->GetNextKartenWunsch(first, second), 1);
    EXPECT_EQ(first.colour, KartenFarbe::PIK);
    // One below ASS does not exist without wrap, yet the wish still counts as one and carries
    // NICHTS as its value.
    EXPECT_EQ(first.value, AcceptWert::NICHTS);
    // Wrap belongs to the pile and is looked up when a wish is resolved, so the change acts at
    // once on layouts that were read earlier.
    pile->wrapAround = WrapAround{WrapWert::ASS, WrapWert::KOENIG, true};
    ASSERT_EQ(root->GetNextKartenWunsch(first, second), 1);
    EXPECT_EQ(first.value, KartenWert::KOENIG);

    // All wishes of B, now with cards: place 1 resolves over B's own card at place 0.
    root->AddKarteToChain(game.Card(KartenWert::DREI, KartenFarbe::KARO));
    all.clear();
    b->GetKartenWuensche(all);
    ASSERT_EQ(all.size(), 2u);
    // The card below is the PIK ASS at B's place 0, not the KARO DREI lying at place 1 itself;
    // with wrap, one below ASS is KOENIG.
    EXPECT_EQ(all[1].colour, KartenFarbe::PIK);
    EXPECT_EQ(all[1].value, KartenWert::KOENIG);
}
