/*
 * Drives a Kartenmanager through the pile tests' Game fixture, which supplies the manager and the
 * table objects around it. Tests that need piles feed it small level texts, change cards, styles
 * or parameters by hand, and then compare the manager's state with the expected one. What the
 * manager announces is checked through listener objects: their slots append a word per signal to a
 * record, so one comparison proves the content, the number and the order of the signals. A
 * listener hears only what is emitted after it was connected, so it is connected right before the
 * calls under test.
 */
#include "../piles/PileFixture.h"

#include "game/solitaire/table/GameStyle.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // What the manager's signals told.
    struct KartenmanagerHeard : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        explicit KartenmanagerHeard(Kartenmanager& manager)
        {
            manager.HistoryTruncated.connect(this, &KartenmanagerHeard::truncated);
            manager.TooltipChanged.connect(this, &KartenmanagerHeard::tooltip);
            manager.ComboChanged.connect(this, &KartenmanagerHeard::combo);
        }
        int32_t truncated(int from)
        {
            said.push_back(L"truncated " + std::to_wstring(from));
            return 0;
        }
        int32_t tooltip(const std::wstring& text, const bool& shown)
        {
            // The quotes keep an empty tooltip text visible in the record.
            said.push_back(L"tooltip \"" + text + L"\" " + (shown ? L"shown" : L"hidden"));
            return 0;
        }
        int32_t combo(const unsigned long& length)
        {
            said.push_back(L"combo " + std::to_wstring(length));
            return 0;
        }
        std::vector<std::wstring> said;
    };
}

// Ownership is checked through weak pointers: once Clear has dropped the manager's references,
// neither the pile nor a card may survive through links among themselves.
TEST(Kartenmanager, ClearEmptiesTheTableAnnouncesItAndFreesLinkedCards)
{
    Game game;
    Kartenmanager& manager = game.manager;
    EXPECT_TRUE(manager.stapel.empty() && manager.karten.empty() && manager.stapelVorlagen.empty());
    EXPECT_EQ(manager.GetIndex(), -1);
    KartenmanagerHeard heard(manager);
    manager.Clear();
    // Clearing a table that holds nothing still sends both signals, the history cut from entry 0
    // first.
    EXPECT_EQ(heard.said, (std::vector<std::wstring>{L"truncated 0", L"tooltip \"\" hidden"}));

    // Two decks laid out as one chain: every card lies on the one before and names its pile.
    game.Read(L"<LEVEL><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/></STAPEL></LEVEL>");
    auto pile = game.Pile(L"P");
    std::vector<std::weak_ptr<Karte>> cards;
    // Value and suit are derived so that each pair occurs twice: card 30 gets value 30 % 13 = 4
    // and suit 30 / 26 = 1, and card 43 gets the same two. Only the running number i tells such
    // twins apart.
    for (int i = 0; i < 104; ++i)
    {
        auto card = std::make_shared<Karte>(i % 13, i / 26, 0, i, game.table.manager);
        // Init takes the card's own shared pointer, which does not exist until make_shared has
        // returned.
        card->Init(card);
        manager.karten.push_back(card);
        ASSERT_TRUE(pile->GetRootAnordnung()->AddKarteToChain(card));
        cards.push_back(card);
    }
    // Linking comes after the loop, so the links span the whole chain of 104 cards.
    pile->GetRootAnordnung()->LinkKarten();
    manager.scores[ScoreEvent::BASE_SCORE] = 5.0f;
    manager.includedFiles.push_back(L"kept.xml");
    const std::weak_ptr<Kartenstapel> pileAlive = pile;
    // The test's own reference has to go before Clear, or pileAlive could not expire. The cards
    // need no such step, as the loop keeps only weak pointers to them.
    pile.reset();
    manager.Clear();
    EXPECT_TRUE(pileAlive.expired());
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](const auto& card) { return !card.expired(); }), 0);
    EXPECT_EQ(manager.scores[ScoreEvent::BASE_SCORE], 0.0f);
    // The list of included files outlives Clear, unlike the scores.
    EXPECT_EQ(manager.includedFiles, std::vector<std::wstring>{L"kept.xml"});
}

TEST(Kartenmanager, LookupsFindTheFirstPileOfANameAfterTheOrderSort)
{
    Game game;
    game.Read(L"<LEVEL><STAPEL_VORLAGE NAME=\"T\"><ANORDNUNG NAME=\"A\"/></STAPEL_VORLAGE>"
              L"<STAPEL NAME=\"X\" USERNAME=\"late\" REIHENFOLGE=\"2\"/>"
              L"<STAPEL NAME=\"X\" USERNAME=\"early\" REIHENFOLGE=\"1\"/>"
              L"<STAPEL NAME=\"\" USERNAME=\"blank\" REIHENFOLGE=\"3\"/>"
              L"<STAPEL NAME=\"WISH\" ROOT_ANORDNUNG=\"A\" AUTO_CREATE_EXTRACARD_WISH=\"1\"><ANORDNUNG NAME=\"A\"/>"
              L"</STAPEL><STAPEL NAME=\"NOROOT\" AUTO_CREATE_EXTRACARD_WISH=\"1\"/></LEVEL>");
    const Kartenmanager& manager = game.manager;
    ASSERT_TRUE(manager.GetStapel(L"X"));
    // "late" stands first in the level text, but its REIHENFOLGE of 2 sorts it behind "early" with
    // 1, and the lookup returns the first match.
    EXPECT_EQ(manager.GetStapel(L"X")->userName, L"early");
    ASSERT_TRUE(manager.GetStapel(L""));
    EXPECT_EQ(manager.GetStapel(L"")->userName, L"blank");
    // Names are compared with their case. The next checks show that piles and templates are looked
    // up separately, so neither lookup finds the other kind.
    EXPECT_FALSE(manager.GetStapel(L"x"));
    EXPECT_FALSE(manager.GetStapel(L"T"));
    EXPECT_TRUE(manager.GetStapelVorlage(L"T"));
    EXPECT_FALSE(manager.GetStapelVorlage(L"X"));
    // Only a pile with a root layout can ask for an extra card.
    EXPECT_EQ(manager.CountAutoExtraCardWishStapel(), 1u);
    // No sound plug-in here: a cue plays nothing.
    EXPECT_FALSE(manager.CreateCue(L"CARD_DROP"));
}

TEST(Kartenmanager, TheStyleManagersSignalsReachTheCardsAndTheCurrentGameStyle)
{
    Game game;
    Kartenmanager& manager = game.manager;
    const auto card = game.Card();
    card->background = 2;
    // The order false, true matters: the card keeps its 2 in the first round and takes the 7 in
    // the second. The other way round it would enter the false round with 7 already set.
    for (const bool useStyleBackground : {false, true})
    {
        game.table.style->useStyleBackground = useStyleBackground;
        game.table.manager->BackgroundChanged.emit(7);
        EXPECT_EQ(card->background, useStyleBackground ? 7 : 2);
    }

    // The combo signals of the current game style only reach the manager.
    KartenmanagerHeard heard(manager);
    const auto first = std::make_shared<GameStyle>(std::wstring(L"FIRST"));
    const auto second = std::make_shared<GameStyle>(std::wstring(L"SECOND"));
    game.table.manager->AddGameStyle(first);
    game.table.manager->AddGameStyle(second);
    game.table.manager->SetActualGameStyle(first);
    EXPECT_EQ(manager.gameStyle, first);
    // Switching the style must also move the manager's connection: the 3 emitted by the first
    // style afterwards goes unheard, and only the 4 of the second is passed on.
    game.table.manager->SetActualGameStyle(second);
    first->ComboLengthChanged.emit(3u);
    second->ComboLengthChanged.emit(4u);
    EXPECT_EQ(heard.said, std::vector<std::wstring>{L"combo 4"});
}

TEST(Kartenmanager, TheSpecialPileIsReportedWhenItRunsEmptyOrFillsAndPileListsKeepTheirOrder)
{
    // Hides the listener of the same name above within this test. The object is declared before
    // the game, so it is destroyed after the manager whose signals it is connected to.
    struct KartenmanagerHeard : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t missing()
        {
            said += L"missing ";
            return 0;
        }
        int32_t empty(Kartenstapel& pile)
        {
            said += L"empty " + pile.GetName() + L" ";
            return 0;
        }
        int32_t filled(Kartenstapel& pile)
        {
            said += L"filled " + pile.GetName() + L" ";
            return 0;
        }
        std::wstring said;
    } heard;
    Game game;
    Kartenmanager& manager = game.manager;
    manager.NoSpecialStapel.connect(&heard, &KartenmanagerHeard::missing);
    manager.SpecialStapelEmpty.connect(&heard, &KartenmanagerHeard::empty);
    manager.SpecialStapelFilled.connect(&heard, &KartenmanagerHeard::filled);
    manager.LoadLevel(CardTest::Node(L"<LEVEL><STAPEL NAME=\"S\" STAPELTYP=\"BASIS\" ROOT_ANORDNUNG=\"A\">"
                                     L"<ANORDNUNG NAME=\"A\"/></STAPEL><STAPEL NAME=\"T\" USERNAME=\"1\"/>"
                                     L"<STAPEL NAME=\"T\" USERNAME=\"2\"/></LEVEL>"),
                      L"");
    // With no special pile name set, both values of the flag report the pile as missing, and a
    // repeated call reports it again.
    manager.CheckSpecialStapel(false);
    manager.CheckSpecialStapel(true);
    EXPECT_EQ(heard.said, L"missing missing ");

    heard.said.clear();
    manager.params.specialStapelName = L"S";
    const auto pile = manager.GetStapel(L"S");
    // Unlike a missing pile, a found one is reported only when its state changes. The empty pile
    // gives nothing at first, the added card gives one "filled" over two calls, and its removal
    // gives one "empty".
    manager.CheckSpecialStapel(false);
    manager.CheckSpecialStapel(true);
    const auto card = game.Card();
    pile->GetRootAnordnung()->AddKarteToChain(card);
    manager.CheckSpecialStapel(true);
    manager.CheckSpecialStapel(true);
    pile->GetRootAnordnung()->RemoveKarte(card);
    manager.CheckSpecialStapel(true);
    EXPECT_EQ(heard.said, L"filled S empty S ");

    EXPECT_TRUE(manager.GetStapelByTyp(StapelTyp::BONUS).empty());
    EXPECT_EQ(manager.GetStapelByTyp(StapelTyp::BASIS), std::vector<std::shared_ptr<Kartenstapel>>{pile});
    const auto both = manager.GetStapelList(L"T");
    // Stops the test before the two elements are indexed below.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->userName + both[1]->userName, L"12");
    // A name shared by several piles yields all of them: two for T and one for S make 3.
    EXPECT_EQ(manager.GetStapelListByNames({L"T", L"S"}).size(), 3u);
    EXPECT_EQ(manager.PlayFlyAnimation(L"ANY"), 0.0f);
}
