#include "RulesFixture.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/Statistik.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using namespace RulesTest;

namespace
{
    struct Moved : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t heard(Karte& card, std::shared_ptr<Kartenstapel> from, std::shared_ptr<Kartenstapel> to)
        {
            text += std::to_wstring(static_cast<int>(card.GetWert())) + L":" + (from ? from->GetName() : L"-") + L">" +
                    to->GetName() + L" ";
            return 0;
        }
        std::wstring text;
    };

    // Four foundations building up by suit from the ASS, fed by the columns.
    const std::wstring kFoundation =
        L"IS_ZIELSTAPEL=\"ZIEL\" QUELLSTAPEL=\"A B F1 F2\" ACCEPT_KARTEN_WERT_LEER=\"ASS\" "
        L"ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\" ACCEPT_KARTEN_FARBE=\"FARBE_TOP\" ";
    const std::wstring kColumn = L"ZIELSTAPEL=\"A B F1 F2 W\" QUELLSTAPEL=\"A B\" ";
}

TEST(AutoMoves, ASingleMoveTakesTheFirstAcceptingPileInPileOrderAndOnlyWhatItsPileLetsGo)
{
    Table table(
        {{L"A", kColumn}, {L"B", kColumn}, {L"F1", kFoundation}, {L"W", L"STAPELTYP=\"WILDCARD\" QUELLSTAPEL=\"A\""}});
    Moved moved;
    table.game.manager.KartenMoved.connect(&moved, &Moved::heard);
    Kartenmanager& manager = table.game.manager;

    // B comes before the foundation, so a double click sends the ASS to B.
    const CardPtr ace = table.Put(L"A", KartenWert::ASS, KartenFarbe::HERZ);
    EXPECT_TRUE(manager.MoveToAcceptingStapel(Table::Taken(ace), ace, table.Pile(L"A")));
    EXPECT_EQ(moved.text, L"0:A>B ");
    EXPECT_EQ(table.Chain(L"B"), L"0 ");
    EXPECT_EQ(table.Chain(L"A"), L"");
    // Only goal piles: the foundation.
    EXPECT_TRUE(manager.MoveToZielStapel(Table::Taken(ace), 0, true, ace, table.Pile(L"B")));
    EXPECT_EQ(table.Chain(L"F1"), L"0 ");

    // A card its pile does not let go stays, though a pile would take it.
    const CardPtr two = table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
    table.Pile(L"A")->canMoveStack = false;
    EXPECT_FALSE(manager.MoveToZielStapel(Table::Taken(two), 0, true, two, table.Pile(L"A")));
    table.Pile(L"A")->canMoveStack = true;
    // Nothing takes a spade ZWEI: it stays and nothing is told.
    const CardPtr spade = table.Put(L"B", KartenWert::ZWEI, KartenFarbe::PIK);
    table.Pile(L"A")->sourcePiles.clear();
    table.Pile(L"W")->sourcePiles.clear();
    EXPECT_FALSE(manager.MoveToAcceptingStapel(Table::Taken(spade), spade, table.Pile(L"B")));
    EXPECT_EQ(table.Chain(L"B"), L"1 ");
    EXPECT_EQ(moved.text, L"0:A>B 0:B>F1 ");

    // A wildcard flag follows the target's kind: lost on B, taken on the wildcard pile.
    table.Pile(L"W")->sourcePiles = {L"A"};
    two->wildcard = true;
    EXPECT_TRUE(manager.MoveToAcceptingStapel(Table::Taken(two), two, table.Pile(L"A")));
    EXPECT_EQ(two->GetStapel(), table.Pile(L"B"));
    EXPECT_FALSE(two->wildcard);
    const CardPtr three = table.Put(L"A", KartenWert::DREI, KartenFarbe::KREUZ);
    table.Pile(L"B")->sourcePiles.clear();
    EXPECT_TRUE(manager.MoveToAcceptingStapel(Table::Taken(three), three, table.Pile(L"A")));
    EXPECT_EQ(three->GetStapel(), table.Pile(L"W"));
    EXPECT_TRUE(three->wildcard);
}

TEST(AutoMoves, TheFinishSendsEveryFreeCardHomeOneMoveAPassAndCountsThem)
{
    Table table({{L"A", kColumn},
                 {L"B", kColumn},
                 {L"F1", kFoundation},
                 {L"F2", kFoundation},
                 {L"W", L"STAPELTYP=\"WILDCARD\""}});
    Kartenmanager& manager = table.game.manager;
    manager.statistik = std::make_shared<Misc::BaseStatistik>();
    Moved moved;
    manager.KartenMoved.connect(&moved, &Moved::heard);
    table.Run(L"A", {2, 1, 0}, KartenFarbe::HERZ);
    table.Run(L"B", {2, 1, 0}, KartenFarbe::PIK);
    const CardPtr hidden = table.Put(L"B", KartenWert::DREI, KartenFarbe::PIK, false);
    // The wildcard pile is no source, and a locked card stays.
    table.Put(L"W", KartenWert::ASS, KartenFarbe::KARO);
    table.Pile(L"W")->targetPiles = {L"F1", L"F2"};

    EXPECT_TRUE(manager.MoveAllToZiel(nullptr));
    EXPECT_EQ(table.Chain(L"F1"), L"0 1 2 ");
    EXPECT_EQ(table.Chain(L"F2"), L"");
    EXPECT_EQ(table.Chain(L"B"), L"2 1 0 2 ") << "a face-down card on top keeps the spades";
    EXPECT_EQ(manager.autoMoveCount, -1);
    EXPECT_EQ(manager.statistik->GetValue(L"CARDS_MOVED"), 3.0);

    hidden->SetVisible(true, 0.0f, 0.0f);
    hidden->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_FALSE(manager.MoveAllToZiel(nullptr));
    table.Pile(L"B")->RemoveKarte(true, hidden);
    EXPECT_TRUE(manager.MoveAllToZiel(table.Pile(L"B")));
    EXPECT_EQ(table.Chain(L"F2"), L"0 1 2 ");
    EXPECT_EQ(moved.text, L"0:A>F1 1:A>F1 2:A>F1 0:B>F2 1:B>F2 2:B>F2 ");
    EXPECT_EQ(table.Chain(L"W"), L"0 ");
}

TEST(AutoMoves, TheFinishEndsWhenPilesTakeEachOthersCards)
{
    // Two foundations listing each other, and two pairs piles that take anything from each other:
    // each card moves once, and a call ends.
    const std::wstring goal = L"IS_ZIELSTAPEL=\"ZIEL\" QUELLSTAPEL=\"G1 G2 A\" ZIELSTAPEL=\"G1 G2\" ";
    const std::wstring pairs = L"PAIRS=\"1\" QUELLSTAPEL=\"X Y\" ZIELSTAPEL=\"X Y\" ";
    Table table({{L"A", L"ZIELSTAPEL=\"G1 G2\""}, {L"G1", goal}, {L"G2", goal}, {L"X", pairs}, {L"Y", pairs}});
    Kartenmanager& manager = table.game.manager;
    Moved moved;
    manager.KartenMoved.connect(&moved, &Moved::heard);
    table.Put(L"A", KartenWert::ASS, KartenFarbe::HERZ);
    table.Put(L"X", KartenWert::FUENF, KartenFarbe::HERZ);
    EXPECT_TRUE(manager.MoveAllToZiel(nullptr));
    EXPECT_EQ(moved.text, L"0:A>G1 4:X>Y ");
    EXPECT_FALSE(manager.MoveAllToZiel(table.Pile(L"G1")));
}

TEST(AutoMoves, AStackWhosePutFailsGoesBackOntoItsSource)
{
    TestSupport::DebugLines lines;
    // The pairs goal takes a SIEBEN onto its SECHS though it has no room: the pair would go to the
    // discard, which has no layout and so takes nothing.
    Table table({{L"S", L"ZIELSTAPEL=\"T\""},
                 {L"T", L"IS_ZIELSTAPEL=\"ZIEL\" QUELLSTAPEL=\"S\" PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"KOENIG\" "
                        L"PAIR_GOAL=\"DISCARD\""}},
                L"<STAPEL NAME=\"DISCARD\"/>");
    Kartenmanager& manager = table.game.manager;
    Moved moved;
    manager.KartenMoved.connect(&moved, &Moved::heard);
    table.Pile(L"T")->GetRootAnordnung()->maxCards = 1;
    table.Put(L"T", KartenWert::SECHS, KartenFarbe::PIK);
    const CardPtr king = table.Put(L"S", KartenWert::KOENIG, KartenFarbe::HERZ);
    const CardPtr seven = table.Put(L"S", KartenWert::SIEBEN, KartenFarbe::HERZ);
    ASSERT_TRUE(table.Pile(L"T")->Accepts(Table::Taken(seven), nullptr));

    EXPECT_FALSE(manager.MoveToZielStapel(Table::Taken(seven), 0, false, seven, table.Pile(L"S")));
    EXPECT_EQ(moved.text, L"");
    EXPECT_EQ(table.Chain(L"S"), L"12 6 ");
    EXPECT_EQ(seven->GetStapel(), table.Pile(L"S"));
    EXPECT_EQ(seven->GetKarteBelow(0), king);
    EXPECT_EQ(table.Chain(L"T"), L"5 ");
    EXPECT_EQ(lines.Count("refused the stack"), 1u) << lines.text;
}

TEST(MoveRecord, AHintMarksItsCardsAndPilesAndStartsEffectsOnlyWhereEffectsAreOn)
{
    Table table({{L"A", L"ZIELSTAPEL=\"B E\""}, {L"B", L"QUELLSTAPEL=\"A\""}, {L"E", L"QUELLSTAPEL=\"A\""}});
    const std::shared_ptr<StyleManager> styles = table.game.table.manager;
    const CardPtr base = table.Put(L"A", 9, 0);
    const CardPtr mover = table.Put(L"A", 8, 1);
    const CardPtr top = table.Put(L"A", 7, 0);
    const CardPtr target = table.Put(L"B", 9, 1);

    auto particles = std::make_shared<Misc::PartikelManager>();
    Engine::XML::Node file;
    ASSERT_TRUE(file.Deserialize(L"<R><PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"TIPP_EMITTER\"/>"
                                 L"</PARTIKEL_PREFABS></PREFABS></R>",
                                 false, false));
    particles->Load(file);
    const Stack stack = Table::Taken(mover);
    struct Case
    {
        const char* what;
        std::shared_ptr<Misc::PartikelManager> particles;
        float rate;
        size_t effects;
    };
    for (const Case& c : {Case{"effects on", particles, 1.0f, 4u}, Case{"spawn rate 0", particles, 0.0f, 0u},
                          Case{"no particle manager", nullptr, 1.0f, 0u}})
    {
        particles->GetSpawnRate() = c.rate;
        const size_t before = particles->GetPendingCount();
        for (const CardPtr& card : table.game.manager.karten)
            card->SetMark(MarkFlags::NONE, 0.0f);
        Zug(c.particles, table.Pile(L"A"), table.Pile(L"B"), mover, target, stack, 50.0f, 0, styles).Show();
        EXPECT_EQ(mover->GetMark(), MarkFlags::TIPP1) << c.what;
        EXPECT_EQ(top->GetMark(), MarkFlags::TIPP1) << c.what;
        EXPECT_EQ(target->GetMark(), MarkFlags::TIPP2) << c.what;
        EXPECT_EQ(base->GetMark(), MarkFlags::NONE) << c.what;
        // Onto an empty pile: the pile is marked and the effect starts there.
        Zug(c.particles, table.Pile(L"A"), table.Pile(L"E"), mover, nullptr, stack, 50.0f, 0, styles).Show();
        EXPECT_EQ(table.Pile(L"E")->GetMark(), MarkFlags::TIPP2) << c.what;
        Zug(c.particles, table.Pile(L"E"), 10.0f, 0, styles).Show();
        EXPECT_EQ(table.Pile(L"E")->GetMark(), MarkFlags::TIPP1) << c.what;
        EXPECT_EQ(particles->GetPendingCount() - before, c.effects + (c.effects ? 1u : 0u)) << c.what;
    }
    // A turn-up marks its card.
    Zug(nullptr, table.Pile(L"A"), base, 25.0f, 0, styles).Show();
    EXPECT_EQ(base->GetMark(), MarkFlags::TIPP2);
}
