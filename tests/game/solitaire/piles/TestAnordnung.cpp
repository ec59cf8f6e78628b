/*
 * Checks how the layouts of a card pile take, hold, link, save and restore cards. Each test builds
 * a level as XML text, reads it through Game, fetches piles by name and works on their layouts,
 * often through Fill, which deals cards from the root layout down its chain. The chain is the
 * graph spanned by the NEXT entries, so the later tests use pyramids, circles and dense crossings
 * to show that walks over it end. Links between cards are a second structure: the chain tests deal
 * first, then call LinkKarten, and only then ask which card lies on which.
 */
#include "PileFixture.h"
#include "game/solitaire/table/RenderQueue.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // The names of the layouts holding the cards, in the order the cards were added.
    std::vector<std::wstring> Fill(Game& game, Kartenstapel& pile, int count)
    {
        std::vector<std::wstring> where;
        for (int i = 0; i < count; ++i)
        {
            // The value wraps after 13 cards, so a deal of 29 or 52 stays within 0 to 12. The card
            // joins the manager's list before the pile is asked, so a refused card stays
            // registered there.
            const auto card = game.Card(i % 13);
            if (!pile.GetRootAnordnung()->AddKarteToChain(card))
            {
                where.push_back(L"-");
                // A refused card still gets an entry, so where[i] belongs to card i: 29 cards for
                // 28 places give 29 entries, the last one a dash.
                continue;
            }
            where.push_back(pile.FindAnordnung(card)->GetName());
        }
        return where;
    }

    // Gives the text a single root element, so that one level can hold several piles and templates
    // side by side.
    std::wstring AnordnungLevel(const std::wstring& body)
    {
        return L"<LEVEL>" + body + L"</LEVEL>";
    }

    std::wstring Pyramid(bool closeCircle)
    {
        return PileTest::Pyramid(L"P", L"", closeCircle);
    }
}

TEST(Anordnung, CardsFillTheChainInOrderAndOnlyWhenWhatTheyContinueIsFull)
{
    Game game;
    game.Read(AnordnungLevel(
        L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"3\"><NEXT>\"|C|\" \"|B|\"</NEXT>"
        L"</ANORDNUNG><ANORDNUNG NAME=\"B\" MAX_CARDS=\"-1\"/><ANORDNUNG NAME=\"C\" MAX_CARDS=\"-1\"/></STAPEL>"
        L"<STAPEL NAME=\"U\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"-1\"><NEXT>\"|B|\"</NEXT>"
        L"</ANORDNUNG><ANORDNUNG NAME=\"B\" MAX_CARDS=\"2\"/></STAPEL>"));
    const auto pile = game.Pile(L"P");
    const auto b = pile->GetAnordnung(L"B");
    // Still room in A: B takes nothing, and its chain does not either.
    EXPECT_FALSE(b->AddKarteToChain(game.Card()));
    // NEXT names C before B, yet the fourth card is expected in B, the fifth in C and the sixth in
    // B again: the two open layouts take turns, and the order written in NEXT is not the dealing
    // order.
    EXPECT_EQ(Fill(game, *pile, 6), (std::vector<std::wstring>{L"A", L"A", L"A", L"B", L"C", L"B"}));
    EXPECT_EQ(pile->GetRootAnordnung()->CountChainKarten(), 6u);
    // A itself holds three, but the layouts behind it have no limit, so the chain counted from A
    // has none either.
    EXPECT_EQ(pile->GetRootAnordnung()->GetCapacity(false), Anordnung::kNoLimit);

    // Behind a layout without a limit nothing ever arrives.
    const auto unlimited = game.Pile(L"U");
    EXPECT_EQ(Fill(game, *unlimited, 4), (std::vector<std::wstring>(4, L"A")));
    EXPECT_EQ(unlimited->GetRootAnordnung()->GetCapacity(true), Anordnung::kNoLimit);
    // Asked for itself, B still reports its own 2 places, although the unlimited A in front keeps
    // cards from reaching it.
    EXPECT_EQ(unlimited->GetAnordnung(L"B")->GetCapacity(true), 2u);
}

TEST(Anordnung, TheLayoutNodeReadsListsModesAndWishesAsWritten)
{
    Game game;
    game.Read(AnordnungLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\" POSITION=\"2\" CENTER_MODE=\"MEDIAN\"/>"
                             L"<ANORDNUNG NAME=\"B\" POSITION=\"1 2 30\" ROTATION=\"45\" DELTA_VISIBLE=\"0 0 0\" "
                             L"DELTA_INVISIBLE=\"0\" DELTA_SELECT=\"0 0 0\" CENTER_MODE=\"MAX VERH\"/></STAPEL>"));
    const auto a = game.Pile(L"P")->GetAnordnung(L"A");
    const auto b = game.Pile(L"P")->GetAnordnung(L"B");
    // A single number in POSITION stands for both x and y, and the third component stays 0 when no
    // rotation is given.
    EXPECT_EQ(a->position, cml::vector3f(2.0f, 2.0f, 0.0f));
    // The third component is the rotation. The ROTATION attribute wins over the third number of
    // POSITION, so 45 replaces 30.
    EXPECT_EQ(b->position, cml::vector3f(1.0f, 2.0f, 45.0f));
    // One word in CENTER_MODE sets x alone: MEDIAN gives 1, while y keeps 2, the number MAX gives
    // for x in b. Two words set x and y in that order.
    EXPECT_EQ(a->centerModeX, 1);
    EXPECT_EQ(a->centerModeY, 2);
    EXPECT_EQ(b->centerModeX, 2);
    EXPECT_EQ(b->centerModeY, 3);
    // Weights: 0.1, 0.1, 0.2 of 0.4; all steps zero gives a third each.
    EXPECT_NEAR(a->weights[0], 0.25f, 1e-6f);
    EXPECT_NEAR(a->weights[2], 0.5f, 1e-6f);
    // With all steps zero their sum is zero as well, so the weights cannot come from dividing by
    // it and are shared out evenly instead.
    EXPECT_EQ(b->weights, cml::vector3f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));

    // Written against a template equal to it, a layout writes only its name.
    Engine::XML::Node node(L"ANORDNUNG");
    // The layout serves as its own template, so no value differs and nothing but the name is left
    // to write.
    b->Save(node, b.get());
    EXPECT_EQ(node.GetAttributes().size(), 1u) << Game::Text(node);
    EXPECT_EQ(node.GetChildCount(L"NEXT", true) + node.GetChildCount(L"WUENSCHE", true), 0u);
    // Written without one, it reads back equal.
    Engine::XML::Node alone(L"ANORDNUNG");
    b->Save(alone, nullptr);
    Anordnung copy(alone, nullptr, nullptr, 0u, nullptr);
    EXPECT_TRUE(copy == *b) << Game::Text(alone);
}

TEST(Anordnung, APlaceKeepsItsRandomValuesAndCountsWhenItsCardLeaves)
{
    Game game;
    game.Read(AnordnungLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"/></STAPEL>"));
    const auto a = game.Pile(L"P")->GetRootAnordnung();
    std::vector<std::shared_ptr<Karte>> cards{game.Card(), game.Card(), game.Card()};
    for (const auto& card : cards)
        a->AddKarte(card);
    // The random offset and rotation belong to the index in the layout, not to the card, so they
    // are noted here to compare after another card has moved into index 2.
    const auto third = a->slotOffsets[2];
    const float thirdRotation = a->slotRotations[2];
    EXPECT_NE(a->slotOffsets[1], third);
    // Directly after AddKarte the third card reads 3, whereas LinkKarten, as the next test shows,
    // numbers a chain from 0 and gives its third card 2.
    EXPECT_EQ(cards[2]->looseDepth, 3);
    EXPECT_EQ(cards[2]->GetStapel(), game.Pile(L"P"));
    ASSERT_TRUE(a->RemoveKarte(cards[1]));
    // Two cards are left, but the count stays at 3 because it does not go down when a card leaves.
    EXPECT_EQ(a->CountKartenBefore(false), 3u) << "places ever filled";
    const auto late = game.Card();
    a->AddKarte(late);
    // Removing the middle card moved the last one up to index 1, so the new card lands at index 2
    // and must find the offset and rotation already drawn for that index.
    EXPECT_EQ(a->GetKartenList()[2], late);
    ASSERT_EQ(a->slotOffsets.size(), 3u);
    EXPECT_EQ(a->slotOffsets[2], third);
    EXPECT_EQ(a->slotRotations[2], thirdRotation);
    EXPECT_FALSE(a->RemoveKarte(cards[1]));
}

// Six cards over A, B and C with two places in each of the first two put cards 0 and 1 in A, 2 and
// 3 in B, and 4 and 5 in C. Card 2 must therefore lie on card 1 although they are in different
// layouts.
TEST(Anordnung, LinkKartenLaysEachCardOnTheOneBeforeAcrossTheChain)
{
    Game game;
    game.Read(AnordnungLevel(
        L"<STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"2\"><NEXT>\"|B|\"</NEXT></ANORDNUNG>"
        L"<ANORDNUNG NAME=\"B\" MAX_CARDS=\"2\"><NEXT>\"|C|\"</NEXT></ANORDNUNG><ANORDNUNG NAME=\"C\"/></STAPEL>"));
    const auto pile = game.Pile(L"P");
    std::vector<std::shared_ptr<Karte>> cards;
    for (int i = 0; i < 6; ++i)
    {
        cards.push_back(game.Card(i));
        ASSERT_TRUE(pile->GetRootAnordnung()->AddKarteToChain(cards.back()));
    }
    // A stale link that the relink must drop.
    cards[0]->AddAboveLink(cards[5]);
    // A link has two ends that are set separately. Both are planted here, so a relink that cleared
    // just one side would still fail the checks on cards 0 and 5.
    cards[5]->AddBelowLink(cards[0]);
    pile->GetRootAnordnung()->LinkKarten();
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(cards[i]->looseDepth, i) << i;
        EXPECT_EQ(cards[i]->GetBelow(),
                  i == 0 ? std::vector<std::shared_ptr<Karte>>{} : std::vector<std::shared_ptr<Karte>>{cards[i - 1]})
            << i;
        EXPECT_EQ(cards[i]->GetAbove(),
                  i == 5 ? std::vector<std::shared_ptr<Karte>>{} : std::vector<std::shared_ptr<Karte>>{cards[i + 1]})
            << i;
    }
    std::vector<std::shared_ptr<Karte>> free;
    pile->GetRootAnordnung()->GetFreeKarten(free);
    // A card is free when nothing lies on it. Through the whole chain that leaves the last card
    // alone, not one card for each layout.
    EXPECT_EQ(free, std::vector<std::shared_ptr<Karte>>{cards[5]});
    std::shared_ptr<Karte> top;
    pile->GetAnordnung(L"C")->GetTopKarte(top);
    EXPECT_EQ(top, cards[5]);
}

TEST(Anordnung, UndoSwapMarksAndSavedStateWorkThroughTheLayouts)
{
    Game game;
    game.Read(AnordnungLevel(
        L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"/></STAPEL><STAPEL NAME=\"Q\"><ANORDNUNG NAME=\"A\"/></STAPEL>"));
    const auto p = game.Pile(L"P");
    const auto q = game.Pile(L"Q");
    const auto a = p->GetRootAnordnung();
    std::vector<std::shared_ptr<Karte>> cards{game.Card(0), game.Card(1), game.Card(2)};
    for (const auto& card : cards)
        a->AddKarte(card);
    a->fillRatio = 0.25f;
    a->TakeSnapshot();
    a->RemoveKarte(cards[0]);
    // Taking card 0 out and adding it again puts it last, so the second snapshot differs from the
    // first in order (1, 2, 0) as well as in fillRatio.
    a->AddKarte(cards[0]);
    a->fillRatio = 0.75f;
    a->TakeSnapshot();
    // Two snapshots exist, so one step back is possible and the result equals the step asked for.
    // It must restore the card order and fillRatio together.
    EXPECT_EQ(a->Step(-1), -1);
    EXPECT_EQ(a->GetKartenList(), cards);
    EXPECT_EQ(a->fillRatio, 0.25f);

    // Saved state: the ids in order; read back through the manager's cards.
    Engine::XML::Node state(L"ANORDNUNG");
    a->SaveState(state);
    std::vector<std::wstring> ids;
    state.GetPropertyValues(ids);
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"0", L"1", L"2"}));
    Engine::XML::Node reversed(L"ANORDNUNG");
    reversed.AddProperty(Engine::XML::Property(L"2"));
    // No card has the id 77. Loading skips it and keeps the order of the rest, and card 1, which
    // the state does not list, drops out of the layout.
    reversed.AddProperty(Engine::XML::Property(L"77"));
    reversed.AddProperty(Engine::XML::Property(L"0"));
    a->LoadState(reversed);
    EXPECT_EQ(a->GetKartenList(), (std::vector<std::shared_ptr<Karte>>{cards[2], cards[0]}));
    Engine::XML::Node empty(L"ANORDNUNG");
    q->GetRootAnordnung()->SaveState(empty);
    // An empty layout still writes its name but no ids, and loading such a state must give an
    // empty list.
    EXPECT_EQ(empty.GetPropertyCount(), 0u);
    EXPECT_EQ(Game::Text(empty).find(L"NAME=\"A\"") != std::wstring::npos, true);
    q->GetRootAnordnung()->LoadState(empty);
    EXPECT_TRUE(q->GetRootAnordnung()->GetKartenList().empty());

    // Swap across piles: places, piles and links follow.
    const auto other = game.Card(9);
    q->GetRootAnordnung()->AddKarte(other);
    ASSERT_TRUE(Kartenstapel::SwapKarten(cards[0], other));
    EXPECT_EQ(p->FindAnordnung(other), a);
    EXPECT_EQ(q->FindAnordnung(cards[0]), q->GetRootAnordnung());
    EXPECT_EQ(other->GetStapel(), p);
    EXPECT_EQ(cards[0]->GetStapel(), q);
    // After the load, layout A holds cards 2 and 0. The swap puts the new card in the place of
    // card 0, so it has to lie on card 2 without a separate call to LinkKarten.
    EXPECT_EQ(other->GetBelow(), std::vector<std::shared_ptr<Karte>>{cards[2]});
    EXPECT_FALSE(p->FindAnordnung(cards[0]));
    // An EXTRA card refuses the exchange and nothing moves.
    const auto extra = game.Card(3, KartenFarbe::EXTRA);
    q->GetRootAnordnung()->AddKarte(extra);
    EXPECT_FALSE(Kartenstapel::SwapKarten(other, extra));
    EXPECT_EQ(p->FindAnordnung(other), a);

    // The pile's mark reaches every card of its chain.
    p->SetMark(MarkFlags::TIPP1, -11.0f);
    EXPECT_EQ(p->GetMark(), MarkFlags::TIPP1);
    for (const auto& card : a->GetKartenList())
        EXPECT_EQ(card->GetMark(), MarkFlags::TIPP1);
    // The refused card sits in pile Q, so it shows that the mark stays within the pile it was set
    // on.
    EXPECT_EQ(extra->GetMark(), MarkFlags::NONE);
}

TEST(Anordnung, AnUndoStepLeavesOutACardThatNoLongerExists)
{
    Game game;
    game.Read(AnordnungLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"/></STAPEL>"));
    const auto a = game.Pile(L"P")->GetRootAnordnung();
    const auto kept = game.Card();
    // Built by hand, because a card from Game::Card is also held by the manager's list and would
    // outlive the reset below.
    auto gone = std::make_shared<Karte>(1, KartenFarbe::KARO, 0, 99, game.table.manager);
    gone->Init(gone);
    a->AddKarte(kept);
    a->AddKarte(gone);
    a->TakeSnapshot();
    a->RemoveKarte(gone);
    gone->SetStapel(nullptr);
    const std::weak_ptr<Karte> watch = gone;
    gone.reset();
    // The first snapshot still lists this card, so the check also proves that neither the snapshot
    // nor the layout keeps a card alive.
    ASSERT_TRUE(watch.expired());
    a->TakeSnapshot();
    // Goes back to the snapshot that held both cards. The expired one must be left out, not come
    // back as a null entry.
    a->Step(-1);
    EXPECT_EQ(a->GetKartenList(), std::vector<std::shared_ptr<Karte>>{kept});
}

TEST(Anordnung, APyramidFillsRowByRowAndLaysEachCardOnTheRowAbove)
{
    Game game;
    game.Read(AnordnungLevel(Pyramid(false)));
    const auto pile = game.Pile(L"P");
    // Seven rows have 1 + 2 + ... + 7 = 28 places, so the 29th card must be refused.
    const std::vector<std::wstring> where = Fill(game, *pile, 29);
    // k runs on across the rows while i restarts in each. Only the row part of the name is
    // compared, so the order within a row is left open.
    for (size_t k = 0, row = 1; row <= 7; ++row)
        for (size_t i = 0; i < row; ++i, ++k)
            EXPECT_EQ(where[k].substr(0, 3), L"R" + std::to_wstring(row) + L"_") << k;
    EXPECT_EQ(where[28], L"-") << "full";
    pile->GetRootAnordnung()->LinkKarten();
    const auto cardAt = [&](int row, int i) {
        return pile->GetAnordnung(L"R" + std::to_wstring(row) + L"_" + std::to_wstring(i))->GetKartenList()[0];
    };
    EXPECT_TRUE(cardAt(1, 0)->GetBelow().empty());
    // A place at the edge of a row has one layout above it, a place inside has two, and its card
    // lies on the cards of both.
    EXPECT_EQ(cardAt(3, 0)->GetBelow(), std::vector<std::shared_ptr<Karte>>{cardAt(2, 0)});
    EXPECT_EQ(cardAt(3, 1)->GetBelow(), (std::vector<std::shared_ptr<Karte>>{cardAt(2, 0), cardAt(2, 1)}));
    EXPECT_EQ(cardAt(7, 3)->looseDepth, 6);
    std::vector<std::shared_ptr<Karte>> free;
    pile->GetRootAnordnung()->GetFreeKarten(free);
    // Many paths lead to the same place, for example 20 to R7_3, yet each free card may be listed
    // only once.
    ASSERT_EQ(free.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(std::find(free.begin(), free.end(), cardAt(7, i)), free.end());
    // A place in row r is counted once for each path from the top, and row r has 2^(r-1) paths: 1
    // + 2 + 4 + 8 + 16 + 32 + 64 = 127 for 28 cards.
    EXPECT_EQ(pile->GetRootAnordnung()->CountChainKarten(), 127u) << "a place reached by two ways counts twice";
}

TEST(Anordnung, ANextCircleIsRefusedWithOneLineAndThePileStillTakesCards)
{
    // Has to exist before the level is read, because the refusals counted below are reported while
    // the piles are being linked.
    TestSupport::DebugLines lines;
    Game game;
    game.Read(AnordnungLevel(Pyramid(true) +
                             L"<STAPEL NAME=\"S\"><ANORDNUNG NAME=\"A\"><NEXT>\"|A|\" \"|B|\"</NEXT></ANORDNUNG>"
                             L"<ANORDNUNG NAME=\"B\"><NEXT>\"|A|\"</NEXT></ANORDNUNG></STAPEL>"));
    const auto pile = game.Pile(L"P");
    // Six of the last row's links back to the top would close a circle; so would all of row 7's.
    EXPECT_EQ(lines.Count("would close a circle"), 7u + 2u) << lines.text;
    EXPECT_EQ(pile->GetAnordnung(L"R2_1")->GetNext().size(), 2u);
    EXPECT_TRUE(pile->GetAnordnung(L"R7_0")->GetNext().empty());
    const std::vector<std::wstring> where = Fill(game, *pile, 29);
    EXPECT_EQ(where[27], L"R7_6");
    EXPECT_EQ(where[28], L"-");
    // Nothing is checked afterwards: the call only has to return, which a walk along a closed
    // circle would not do.
    pile->GetRootAnordnung()->LinkKarten();

    const auto self = game.Pile(L"S");
    EXPECT_EQ(self->GetAnordnung(L"A")->GetNext().size(), 1u);
    EXPECT_TRUE(self->GetAnordnung(L"B")->GetNext().empty());
    EXPECT_EQ(Fill(game, *self, 3), (std::vector<std::wstring>{L"A", L"A", L"A"}));
    self->GetRootAnordnung()->LinkKarten();
}

// A layout is tinted like a card: its own test, combined with the test of the pile that owns it.
TEST(Anordnung, ALayoutIsTintedByItsOwnTestCombinedWithItsPile)
{
    Game game;
    game.Read(AnordnungLevel(L"<STAPEL NAME=\"P\"><ANORDNUNG NAME=\"A\"/><ANORDNUNG NAME=\"B\"/></STAPEL>"
                             L"<STAPEL NAME=\"Q\"><ANORDNUNG NAME=\"A\"/></STAPEL>"));
    const auto a = game.Pile(L"P")->GetAnordnung(L"A");
    const auto b = game.Pile(L"P")->GetAnordnung(L"B");
    // Has the same name as the layout under test but sits in another pile, so a comparison by name
    // alone would wrongly match it.
    const auto elsewhere = game.Pile(L"Q")->GetAnordnung(L"A");
    ASSERT_TRUE(a && b && elsewhere);
    const struct
    {
        std::shared_ptr<Solitaire::Anordnung> target;
        // With a pile set, andWithOwner decides how the two tests combine. Layout b fails the
        // layout test but belongs to P, so it matches when either test is enough and fails when
        // both are required.
        bool withPile, andWithOwner, expected;
    } cases[] = {
        {a, false, false, true}, {b, false, false, false},        {b, true, false, true},         {a, true, true, true},
        {b, true, true, false},  {elsewhere, true, false, false}, {nullptr, false, false, false},
    };
    for (const auto& c : cases)
    {
        Solitaire::ColorCondition condition;
        condition.layout = a;
        condition.pile = c.withPile ? game.Pile(L"P") : nullptr;
        condition.andWithOwner = c.andWithOwner;
        condition.colorTrue = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(condition.Matches(c.target), c.expected) << int(&c - cases);
        Solitaire::DrawParams params(nullptr);
        // Without a layoutColor the tint is plain white, whatever the target is, null included.
        EXPECT_EQ(params.GetColor(c.target), Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        params.layoutColor = std::make_shared<Solitaire::ColorCondition>(condition);
        EXPECT_EQ(params.GetColor(c.target), c.expected ? condition.colorTrue : condition.colorFalse);
    }
}

namespace
{
    // Layouts L00 .. each continuing every later one: the paths from the first double with each layout.
    std::wstring Crossing(const std::wstring& element, const std::wstring& name, int count, const std::wstring& tail)
    {
        // Pads to two digits, so the names keep one length up to the 30 layouts used here.
        auto layoutName = [](int i) { return (i < 10 ? L"L0" : L"L") + std::to_wstring(i); };
        std::wstring text = L"<" + element + L" NAME=\"" + name + L"\" ROOT_ANORDNUNG=\"L00\">";
        for (int i = 0; i < count; ++i)
        {
            text += L"<ANORDNUNG NAME=\"" + layoutName(i) + L"\" MAX_CARDS=\"1\"><NEXT>";
            for (int j = i + 1; j < count; ++j)
                text += L"\"|" + layoutName(j) + L"|\" ";
            // The tail hangs on the last layout alone, so it adds exactly as many paths as lead to
            // that layout.
            if (i + 1 == count && !tail.empty())
                text += L"\"|" + tail + L"|\"";
            text += L"</NEXT></ANORDNUNG>";
        }
        if (!tail.empty())
            text += L"<ANORDNUNG NAME=\"" + tail + L"\" MAX_CARDS=\"1\"/>";
        return text + L"</" + element + L">";
    }

    // Counts each link once, at the layout it starts from. Fully crossed layouts have n * (n - 1)
    // / 2 of them, which is 78 for 13.
    size_t Links(const Kartenstapel& pile)
    {
        size_t links = 0;
        for (const auto& [name, layout] : pile.GetAnordnungen())
            links += layout->GetNext().size();
        return links;
    }
}

// Layout k > 0 is reached from the first by 2^(k-1) paths, so thirteen layouts give 1 + 1 + 2 +
// ... + 2048 = 4096, just the bound. The tail would add the 2048 paths of L12 and make 6144, so
// that one link is refused.
TEST(Anordnung, ANextLinkThatWouldGiveALayoutTooManyPathsIsRefusedAndEveryWalkEnds)
{
    TestSupport::DebugLines lines;
    Game game;
    // Thirteen crossing layouts have exactly the bound of paths from the first and back from the last;
    // one more layout after the last would add half as many again.
    game.Read(AnordnungLevel(Crossing(L"STAPEL", L"EDGE", 13, L"TAIL") +
                             Crossing(L"STAPEL_VORLAGE", L"DENSE", 30, L"") +
                             L"<STAPEL NAME=\"COPY\" VORLAGE=\"DENSE\"/>"));
    EXPECT_EQ(lines.Count("\"EDGE\":"), 1u) << lines.text;
    EXPECT_EQ(lines.Count("<STAPEL> \"EDGE\": layout \"L12\" NEXT \"TAIL\" would lead to more than 4096 paths of "
                          "layouts, not linked (line 1)"),
              1u)
        << lines.text;
    const auto edge = game.Pile(L"EDGE");
    EXPECT_EQ(Links(*edge), 13u * 12u / 2u);
    EXPECT_TRUE(edge->GetAnordnung(L"TAIL")->GetPrevious().empty());

    // Thirty crossing layouts would have 2^29 paths; the links kept stay within the bound, and each
    // refused one has its line.
    lines.text.clear();
    const auto copy = game.Pile(L"COPY");
    // Linking again with the text cleared leaves only the refusals of this run. Together with the
    // links kept they must add up to all 30 * 29 / 2 = 435.
    copy->LinkAnordnungen();
    const size_t refused = 30u * 29u / 2u - Links(*copy);
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(lines.Count("paths of layouts, not linked"), refused);
    const std::vector<std::wstring> where = Fill(game, *copy, 52);
    // All 30 one-card layouts get a card, so refusing links has not cut any of them off from the
    // root, and the other 22 cards find no room.
    EXPECT_EQ(std::count(where.begin(), where.end(), L"-"), 52 - 30);
    copy->GetRootAnordnung()->LinkKarten();
    // Writing compares the layouts with the template's along every path.
    EXPECT_NE(Game::Saved(*copy).find(L"VORLAGE=\"DENSE\""), std::wstring::npos);
}
