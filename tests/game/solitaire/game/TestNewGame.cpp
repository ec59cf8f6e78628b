/*
 * Checks what a new game must leave behind: the deal for a game number, the reset play state and
 * the statistics written at the start. NewGameDealt loads a small level text and calls NewGame on
 * it, so the deal tests compare rows of card names from separate managers. The statistics tests
 * skip the deal, place cards by hand and call InitStartStatistik directly. Recording and Locks
 * catch what the manager sends out, as statistic changes and as a signal, and keep it in arrival
 * order for the checks.
 */
#include "../piles/PileFixture.h"

#include "game/misc/profile/Statistik.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/GameStyle.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // Every change as it arrives: name, value, type, forwarded, saved.
    struct Recording : Misc::BaseStatistik
    {
        void ApplyChange(const Misc::StatistikChange& change) override
        {
            // The copy is taken before the base class sees the change, so the list holds it
            // exactly as the manager sent it.
            changes.push_back(change);
            BaseStatistik::ApplyChange(change);
        }
        std::vector<Misc::StatistikChange> changes;
    };

    // Receiver for the lock signal. The has_slots base is what lets connect accept it, and its
    // destructor drops the connection.
    struct Locks : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t heard(const Kartenmanager::Vector4& kinds)
        {
            told.push_back(kinds);
            return 0;
        }
        std::vector<Kartenmanager::Vector4> told;
    };

    // A asks for 3 cards face down and 1 face up, B for 20 face up and GOAL for none, so 24 cards
    // get a place by these keys. B is long so that two different shuffles practically cannot give
    // the same row.
    const std::wstring kColumns = L"<LEVEL>"
                                  L"<STAPEL NAME=\"A\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_VERDECKT=\"3\" "
                                  L"INIT_KARTEN_SICHTBAR=\"1\"><ANORDNUNG NAME=\"L\"/></STAPEL>"
                                  L"<STAPEL NAME=\"B\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_SICHTBAR=\"20\">"
                                  L"<ANORDNUNG NAME=\"L\"/></STAPEL>"
                                  L"<STAPEL NAME=\"GOAL\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"L\">"
                                  L"<ANORDNUNG NAME=\"L\"/></STAPEL></LEVEL>";

    // A game read from the level text, dealt through NewGame.
    struct NewGameDealt
    {
        explicit NewGameDealt(const std::wstring& level = kColumns)
        {
            game.manager.LoadLevel(CardTest::Node(level), L"");
        }
        // The body runs before the members are destroyed, so the manager still holds its cards
        // while their links and piles are cleared.
        ~NewGameDealt()
        {
            for (const auto& card : game.manager.karten)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
        }
        // Fixes the arguments that these tests do not vary. The camera stays shared with the
        // fixture, so a test can look at it after the call.
        void New(const std::wstring& number, float startScore = 0.0f,
                 std::shared_ptr<Misc::BaseStatistik> statistik = nullptr)
        {
            game.manager.NewGame(number, true, {}, {}, startScore, camera, std::move(statistik), nullptr, nullptr, {});
        }
        std::wstring Names(const wchar_t* pile)
        {
            std::vector<std::shared_ptr<Karte>> cards;
            // The first flag asks for face-down cards and the second for face-up ones, so the
            // three hidden cards of A are compared too.
            game.Pile(pile)->GetKarten(cards, true, true);
            std::wstring names;
            for (const auto& card : cards)
                names += card->GetName() + L" ";
            return names;
        }

        Game game;
        std::shared_ptr<Camera> camera = std::make_shared<Camera>(10.0f, 1.0f);
    };
}

TEST(NewGame, AGameNumberReadsAsItsNumberOrAsItsWeightedCharacters)
{
    // Text that starts with a number gives that number. Otherwise each character code counts times
    // its place from 1: "abc" is 97 + 98 * 2 + 99 * 3 = 590. A lone "0" is the number 0, while
    // "00" is weighed as characters and gives 144.
    const std::pair<const wchar_t*, int32_t> cases[] = {
        {L"12345", 12345}, {L"0", 0},   {L"abc", 590}, {L"42abc", 42},
        {L"  7", 7},       {L"-5", -5}, {L"", 0},      {L"00", 48 + 48 * 2},
    };
    for (const auto& [text, seed] : cases)
        EXPECT_EQ(Kartenmanager::SpielNummerToSeed(text), seed) << std::string(text, text + wcslen(text));
    // A tick count read back gives the same 32 bits, also past 2^31.
    for (const unsigned seed : {0u, 1u, 4711u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(static_cast<unsigned>(Kartenmanager::SpielNummerToSeed(Kartenmanager::SeedToSpielNummer(seed))),
                  seed);
    // The text is the signed reading of the 32 bits, which is why a leading minus has to be read
    // back as a number.
    EXPECT_EQ(Kartenmanager::SeedToSpielNummer(0xFFFFFFFFu), L"-1");
}

TEST(NewGame, TheSameNumberDealsTheSameCardsAndTheClockGivesANumberThatDealsItAgain)
{
    NewGameDealt first;
    first.New(L"4711");
    // This deal runs after the first has already drawn its random numbers, so equal rows mean that
    // the number alone decides the cards.
    NewGameDealt second;
    second.New(L"4711");
    EXPECT_EQ(first.game.manager.spielNummer, L"4711");
    EXPECT_EQ(first.Names(L"B"), second.Names(L"B"));
    EXPECT_EQ(first.Names(L"A"), second.Names(L"A"));
    NewGameDealt other;
    other.New(L"4712");
    EXPECT_NE(first.Names(L"B"), other.Names(L"B"));

    NewGameDealt clock;
    // With no number given the manager picks one, different from run to run. Only the round trip
    // through spielNummer can be checked, not fixed cards.
    clock.New(L"");
    // Stops here on an empty number, because the next deal would then pick its own as well and the
    // comparison would mean nothing.
    ASSERT_FALSE(clock.game.manager.spielNummer.empty());
    NewGameDealt again;
    again.New(clock.game.manager.spielNummer);
    EXPECT_EQ(clock.Names(L"B"), again.Names(L"B"));
    EXPECT_EQ(clock.Names(L"A"), again.Names(L"A"));
}

TEST(NewGame, TheGameStartsAfreshWithItsStartScoreAndTheCameraOnTheCards)
{
    NewGameDealt dealt;
    auto style = std::make_shared<GameStyle>(L"G");
    dealt.game.manager.gameStyle = style;
    // The multiplier, result, end flag and camera are put into a used state first, so the checks
    // below fail if NewGame leaves one of them alone.
    style->IncreaseMultiplier();
    dealt.game.manager.result = -1;
    dealt.game.manager.endSignalled = true;
    dealt.camera->active = false;
    // Set on the manager but checked on the camera, as alignTop: NewGame has to carry it over.
    dealt.game.manager.cameraAlignCardsTop = true;
    // The first check runs with the first history step; this table has no move, which must not
    // end it here.
    dealt.game.manager.params.autoCheckEnd = false;
    dealt.New(L"1", 120.0f);
    const Kartenmanager& manager = dealt.game.manager;
    EXPECT_EQ(manager.result, 0);
    EXPECT_FALSE(manager.endSignalled);
    EXPECT_EQ(manager.scores[ScoreEvent::ACCUM], 120.0f);
    EXPECT_EQ(manager.displayScores[ScoreEvent::ACCUM], 120.0f) << "the start score shows at once";
    EXPECT_EQ(style->GetMultiplierCount(), 0u);
    EXPECT_EQ(manager.camera, dealt.camera);
    // Without a window the camera is fitted but not framed.
    EXPECT_TRUE(dealt.camera->active);
    EXPECT_TRUE(dealt.camera->alignTop);
    EXPECT_TRUE(manager.refitPending);
    // The deck is whole although the INIT_ keys of the level place only 24 cards.
    EXPECT_EQ(manager.karten.size(), 52u);
    EXPECT_EQ(dealt.Names(L"A").size() > 0, true);
}

TEST(StartStatistik, TheThreeGroupsAreWrittenInOrderWithTheirFlags)
{
    Game game;
    game.manager.LoadLevel(
        CardTest::Node(
            L"<LEVEL ANZ_NOT_IN_GOAL=\"5\">"
            L"<STAPEL NAME=\"GOAL\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/></STAPEL>"
            L"<STAPEL NAME=\"OFF\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/></STAPEL>"
            L"<STAPEL NAME=\"EMPTY\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/></STAPEL>"
            L"<STAPEL NAME=\"STOCK\" IS_ZIELSTAPEL=\"END\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/>"
            L"</STAPEL></LEVEL>"),
        L"");
    // Places known cards by hand instead of dealing, so every count below can be worked out. The
    // value is i % 13, which keeps it in range for longer runs.
    const auto put = [&](const wchar_t* pile, int colour, int count) {
        for (int i = 0; i < count; ++i)
            game.manager.GetStapel(pile)->GetRootAnordnung()->AddKarteToChain(game.Card(i % 13, colour));
    };
    put(L"GOAL", KartenFarbe::HERZ, 3);
    put(L"OFF", KartenFarbe::EXTRA, 2);
    put(L"STOCK", KartenFarbe::PIK, 5);
    game.manager.extraKartenFound = 1;
    auto recording = std::make_shared<Recording>();
    game.manager.statistik = recording;
    game.manager.SetScore(ScoreEvent::BASE_SCORE, 40.0f);
    // Drops whatever the setup recorded, since the positions in order are checked from 0.
    recording->changes.clear();
    game.manager.InitStartStatistik();

    // A repeated name would overwrite its entry here but still lengthen order, so the size check
    // catches it.
    std::map<std::wstring, Misc::StatistikChange> byName;
    std::vector<std::wstring> order;
    for (const auto& change : recording->changes)
    {
        byName[change.name] = change;
        order.push_back(change.name);
    }
    // The groups start at 0, 17 and 39 and the last entry is 54. The indexed checks after this
    // rely on the size.
    ASSERT_EQ(order.size(), 17u + 22u + 16u);
    EXPECT_EQ(order[0], L"CARDS_NOT_ON_GOAL_NORMAL");
    EXPECT_EQ(order[17], L"CARDS_NOT_ON_GOAL_NORMAL_START");
    EXPECT_EQ(order[39], L"TIME");
    EXPECT_EQ(order.back(), L"COMBOS_STARTED");

    struct Expected
    {
        const wchar_t* name;
        double value;
        Misc::StatistikChangeType::Enumeration type;
        bool forward;
        bool save;
    };
    using Type = Misc::StatistikChangeType;
    // Of the piles only OFF and EMPTY enter the STAPEL_EMPTY counts: both lack bonus cards, giving
    // 2, where GOAL would make it 3. ANZ_NOT_IN_GOAL is taken off the cards still to move: 0
    // normal cards off the goal give -5, and with the two extra cards of OFF it is -3.
    const Expected expected[] = {
        // The END pile's five cards count nowhere; the pile of only extra cards is empty of normal
        // and bonus cards but not empty.
        {L"CARDS_NOT_ON_GOAL_NORMAL", 0, Type::SET, true, false},
        {L"CARDS_ON_GOAL_NORMAL", 3, Type::SET, true, false},
        {L"CARDS_TO_MOVE_TO_GOAL_NORMAL", -5, Type::SET, false, false},
        {L"STAPEL_EMPTY_NORMAL", 2, Type::SET, true, false},
        {L"STAPEL_EMPTY_EXTRA", 1, Type::SET, true, false},
        {L"STAPEL_EMPTY_BONUS", 2, Type::SET, true, false},
        {L"STAPEL_EMPTY_EXTRA_BONUS", 1, Type::SET, true, false},
        {L"STAPEL_EMPTY", 1, Type::SET, true, false},
        {L"CARDS_TO_MOVE_TO_GOAL", -3, Type::SET, false, false},
        {L"CARDS_NORMAL_START", 3, Type::SET, true, false},
        {L"CARDS_EXTRA_START", 2, Type::SET, true, false},
        {L"CARDS_TO_MOVE_TO_GOAL_START", -3, Type::SET, false, false},
        {L"CARDS_START", 5, Type::SET, true, false},
        {L"TIME", 0, Type::INCREMENT, true, true},
        {L"POINTS", 40, Type::INCREMENT, false, true},
        {L"EXTRACARDS_FOUND", 1, Type::SET, true, true},
        {L"EXTRACARDS_GES", 2, Type::SET, true, true},
        {L"MAX_COMBO_LENGTH", 0, Type::MAXIMIZE, true, true},
    };
    for (const Expected& e : expected)
    {
        const std::string what(e.name, e.name + wcslen(e.name));
        // Checked before the lookup, because operator[] would insert an empty change for a missing
        // name.
        ASSERT_TRUE(byName.count(e.name)) << what;
        const Misc::StatistikChange& change = byName[e.name];
        EXPECT_EQ(change.value, e.value) << what;
        EXPECT_EQ(change.changeType, e.type) << what;
        EXPECT_EQ(change.forward, e.forward) << what;
        EXPECT_EQ(change.save, e.save) << what;
    }
}

TEST(StartStatistik, TheLockKindsAreToldAlsoWithoutStatistics)
{
    Game game;
    // No statistics object is set in this test, so the signal must not depend on one.
    game.manager.LoadLevel(CardTest::Node(L"<LEVEL/>"), L"");
    Locks ear;
    game.manager.LockKindsInGame.connect(&ear, &Locks::heard);
    game.Card();
    game.manager.InitStartStatistik();
    EXPECT_TRUE(ear.told.empty()) << "no card has locks";

    game.Card()->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    // A lock change that waits decides over the current one.
    game.Card()->SetLock(cml::vector4f(0.0f, 0.0f, 3.0f, 0.0f), 0.0f, 1.0f);
    game.manager.InitStartStatistik();
    ASSERT_EQ(ear.told.size(), 1u);
    // The kinds of both cards arrive joined in one vector: 1 from the first card and the waiting 3
    // from the second.
    EXPECT_EQ(ear.told[0], Kartenmanager::Vector4(1.0f, 0.0f, 3.0f, 0.0f));
}
