#include "GoalsFixture.h"

#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/table/Style.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

using namespace Solitaire;
using namespace GoalsTest;

// A freed EXTRA card waits, then flies off the table fading; other cards a pile reports stay.
TEST(ExtraCards, AFoundExtraCardWaitsThenFadesOffAndIsCounted)
{
    Goals goals({{L"A", L""}, {L"B", L""}});
    Table& table = goals.table;
    Kartenmanager& manager = goals.Manager();
    table.game.table.style->extraCardsAwayTimer = 1.0f;
    auto statistik = std::make_shared<RecordingStatistik>();
    manager.statistik = statistik;
    const CardPtr plain = table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
    manager.OnExtraKarteFound(table.Pile(L"A"), plain);
    EXPECT_EQ(plain->GetStapel(), table.Pile(L"A"));
    EXPECT_EQ(manager.extraKartenFound, 0u);

    // Two extra cards freed at once are found in pile order, counted 1 and 2.
    const CardPtr first = table.Put(L"A", 1, KartenFarbe::EXTRA);
    const CardPtr second = table.Put(L"B", 1, KartenFarbe::EXTRA);
    table.game.manager.UpdateTable(10.0f);
    const cml::vector2f at = first->GetPosition(true);
    EXPECT_EQ(manager.CheckSpecialKarten(), 2u);
    EXPECT_EQ(goals.heard.text, L"extra 1; extra 2; ");
    EXPECT_FALSE(first->GetStapel());
    EXPECT_EQ(first->looseDepth, 100000);
    EXPECT_EQ(statistik->Of(L"EXTRACARDS_FOUND").back(), L"EXTRACARDS_FOUND MAXIMIZE 2");
    // Still in the card list, where it lay for the wait, then on its way out.
    EXPECT_EQ(manager.GetKarteById(first->GetId()), first);
    manager.UpdateTable(0.9f);
    EXPECT_EQ(first->GetPosition(true), at);
    EXPECT_FLOAT_EQ(first->GetAlpha(true), 1.0f);
    for (int frame = 0; frame < 10; ++frame)
        manager.UpdateTable(0.05f);
    EXPECT_LT(first->GetPosition(true)[0], at[0]);
    EXPECT_LT(first->GetAlpha(true), 1.0f);
    EXPECT_EQ(first->GetPosition(false), cml::vector2f(-1000.0f, -1000.0f));
    // Gone from the piles, it is never found again.
    EXPECT_EQ(manager.CheckSpecialKarten(), 1u);
    EXPECT_EQ(manager.extraKartenFound, 2u);
}

// A start wildcard lies face up on its pile; without one none is made, yet the deck counts it.
TEST(StartCards, AStartWildcardLiesFaceUpOnItsPileWithANewId)
{
    {
        Goals goals({{L"A", L""}, {L"W", L"STAPELTYP=\"WILDCARD\""}});
        Kartenmanager& manager = goals.Manager();
        goals.table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
        const uint32_t deck = manager.params.anzahlKarten;
        const CardPtr card = manager.CreateWildcardKarte(KartenFarbe::HERZ, KartenWert::DAME);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->GetStapel(), goals.table.Pile(L"W"));
        EXPECT_TRUE(card->wildcard);
        EXPECT_FALSE(card->joker);
        EXPECT_TRUE(card->IsVisible());
        EXPECT_EQ(card->GetFarbe(), KartenFarbe::HERZ);
        EXPECT_EQ(card->GetWert(), KartenWert::DAME);
        EXPECT_EQ(card->GetId(), 1);
        EXPECT_EQ(manager.params.anzahlKarten, deck + 1);
        EXPECT_FALSE(manager.CreateJokerKarte(KartenFarbe::PIK, KartenWert::ASS));
        EXPECT_EQ(manager.params.anzahlKarten, deck + 2);
    }
    {
        TestSupport::DebugLines lines;
        Goals goals({{L"A", L""}, {L"J", L"STAPELTYP=\"WILDCARD_JOKER\""}});
        Kartenmanager& manager = goals.Manager();
        // After a twin numbered past the count, a start card still gets an id no card has.
        goals.table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
        auto twin = std::make_shared<Karte>(KartenWert::DREI, KartenFarbe::HERZ, 0, 2, goals.table.game.table.manager);
        twin->Init(twin);
        manager.karten.push_back(twin);
        const CardPtr joker = manager.CreateJokerKarte(KartenFarbe::KARO, KartenWert::BUBE);
        ASSERT_TRUE(joker);
        EXPECT_TRUE(joker->joker);
        EXPECT_EQ(joker->GetId(), 3);
        std::set<int> ids;
        for (const CardPtr& card : manager.karten)
            EXPECT_TRUE(ids.insert(card->GetId()).second);
        EXPECT_EQ(manager.GetKarteById(3), joker);
        EXPECT_EQ(lines.text, "");
    }
}

namespace
{
    // The fixture rule file, read as it lies beside the sources.
    Engine::XML::Node FixtureLevel()
    {
        std::ifstream file(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR) +
                           "../tests/fixtures/solitaire/special_cards.xml");
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t start = bytes.find("<LEVEL");
        EXPECT_NE(start, std::string::npos);
        return CardTest::Node(std::wstring(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()));
    }

    struct SpecialCardsDealt
    {
        explicit SpecialCardsDealt(const float& wildcardChance = 0.5f, const wchar_t* gameStyle = kStandard)
            : goals({}, L"", gameStyle)
        {
            Manager().LoadLevel(FixtureLevel(), L"");
            Manager().OnGameStyleChanged(goals.style);
            Manager().params.globalMakeWildcardVerh = wildcardChance;
        }
        Kartenmanager& Manager() { return goals.Manager(); }
        void Deal(const unsigned& wildcards, const bool& instant, const uint32_t& seed)
        {
            Solitaire::DealRandom::Get().Seed(seed);
            Manager().CreateKarten();
            Manager().DealKarten(wildcards, 0, instant);
        }
        Goals goals;
    };

    bool isSpecial(const Karte& card)
    {
        return card.wildcard || card.joker || card.GetFarbe() == KartenFarbe::EXTRA ||
               card.GetFarbe() == KartenFarbe::BONUS;
    }
}

// Covered cards become wildcards and jokers by chance, never next to another special card; a
// pairs game gets a twin of each on its special pile, which arrives though that pile deals nothing.
TEST(SpecialDeal, CoveredCardsBecomeWildcardsAndJokersAndTheirTwinsArrive)
{
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        SpecialCardsDealt dealt;
        dealt.Deal(0, false, seed * 7919u);
        Kartenmanager& manager = dealt.Manager();
        std::vector<CardPtr> specials;
        for (const CardPtr& card : manager.karten)
        {
            if (!card->wildcard && !card->joker)
                continue;
            specials.push_back(card);
            EXPECT_FALSE(card->GetAbove().empty()) << seed;
            for (const auto* links : {&card->GetAbove(), &card->GetBelow()})
                if (!links->empty())
                {
                    EXPECT_FALSE(isSpecial(*links->front())) << seed;
                }
        }
        ASSERT_FALSE(specials.empty()) << seed;
        std::vector<CardPtr> twins;
        manager.GetStapel(L"SPECIAL")->GetKarten(twins, true, true);
        ASSERT_EQ(twins.size(), specials.size()) << seed;
        // The same colours and values, in the order the piles noted them.
        std::multiset<std::pair<int, int>> made, wanted;
        for (size_t i = 0; i < twins.size(); ++i)
        {
            made.insert({twins[i]->GetFarbe(), twins[i]->GetWert()});
            wanted.insert({specials[i]->GetFarbe(), specials[i]->GetWert()});
            EXPECT_FALSE(twins[i]->wildcard || twins[i]->joker) << seed;
        }
        EXPECT_EQ(made, wanted) << seed;
        // Twins are numbered past the count; every id stays one card's.
        std::set<int> ids;
        for (const CardPtr& card : manager.karten)
            EXPECT_TRUE(ids.insert(card->GetId()).second) << seed;
        for (int frame = 0; frame < 600; ++frame)
            manager.UpdateTable(1.0f / 30.0f);
        for (const CardPtr& twin : twins)
        {
            EXPECT_TRUE(std::isfinite(twin->GetPosition(true)[0])) << seed;
            EXPECT_EQ(twin->GetPosition(true), twin->GetPosition(false)) << seed;
        }
    }
}

// The limits hold: a game style that allows one special card, handed one, changes no card; and
// without a pile of the SPECIAL_STAPEL name there are no twins.
TEST(SpecialDeal, TheLimitsHoldAndTwinsNeedTheirPile)
{
    {
        SpecialCardsDealt dealt(0.5f, L"<GAMESTYLE NAME=\"ONE\" MAX_WILDCARDS_JOKERS=\"1\"/>");
        dealt.Deal(1, true, 11u);
        for (const CardPtr& card : dealt.Manager().karten)
            EXPECT_FALSE(card->wildcard || card->joker);
    }
    {
        // Chances above 1 always hit, as the comparison with the drawn number makes them.
        SpecialCardsDealt dealt(7.0f);
        dealt.Manager().params.specialStapelName = L"NONE";
        dealt.Deal(0, true, 11u);
        size_t specials = 0;
        for (const CardPtr& card : dealt.Manager().karten)
            specials += card->wildcard ? 1 : 0;
        EXPECT_GT(specials, 0u);
        std::vector<CardPtr> twins;
        dealt.Manager().GetStapel(L"SPECIAL")->GetKarten(twins, true, true);
        EXPECT_TRUE(twins.empty());
    }
    {
        // Negative chances never hit.
        SpecialCardsDealt dealt(-1.0f);
        dealt.Manager().params.globalMakeJokerVerh = -1.0f;
        dealt.Deal(0, true, 11u);
        for (const CardPtr& card : dealt.Manager().karten)
            EXPECT_FALSE(card->wildcard || card->joker);
    }
}
