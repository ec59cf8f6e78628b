#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/rules/RulesFixture.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/GameStyle.h"

#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace Solitaire;
using namespace RulesTest;

namespace
{
    uint32_t handTicks = 100000;
    uint32_t HandTicks()
    {
        return handTicks;
    }

    // Columns A and B building down in alternating colours, a foundation F, and a stock S dealing
    // three at a time to the waste W and fetching the waste back face down twice. Piles lie 200
    // apart in a row, the camera shows the table one to one, and the tick count is the test's.
    struct Play
    {
        static constexpr unsigned long kDoubleClick = 500;

        Play()
            : table({{L"A", kColumn},
                     {L"B", kColumn},
                     {L"F", L"IS_ZIELSTAPEL=\"ZIEL\" QUELLSTAPEL=\"A B W\" ACCEPT_KARTEN_WERT_LEER=\"ASS\" "
                            L"ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\" ACCEPT_KARTEN_FARBE=\"FARBE_TOP\""},
                     {L"S",
                      L"STAPELTYP=\"VORRAT\" VERKNÜPFT=\"W\" CLICK_ON_VERDECKT=\"AUFDECKEN MOVE_VERKN_STAPEL xMULT\" "
                      L"ANZAHL_AUFDECKEN=\"3\" REST_COUNT_HOLEN=\"2\" CLICK_ON_LEER=\"VERKN_STAPEL_KARTEN_HOLEN_ALLE "
                      L"STAPEL_VERDECKEN VERKN_HOLEN_xMULT\" CAN_MOVE_STAPEL=\"0\" "
                      L"ACCEPT_KARTEN_FARBE=\"NICHTS\" ACCEPT_KARTEN_FARBE_LEER=\"NICHTS\""},
                     {L"W", L"STAPELTYP=\"MUELL\" ZIELSTAPEL=\"A B F\" ACCEPT_KARTEN_FARBE=\"NICHTS\" "
                            L"ACCEPT_KARTEN_FARBE_LEER=\"NICHTS\""}})
        {
            const wchar_t* names[] = {L"A", L"B", L"F", L"S", L"W"};
            for (int i = 0; i < 5; ++i)
                table.Pile(names[i])->position = cml::vector2f(100.0f + 200.0f * float(i), 100.0f);
            camera->active = false;
            manager().camera = camera;
            // A table of a few cards soon has no move left; the game goes on all the same.
            manager().params.autoCheckEnd = false;
            Kartenmanager::tickCount = HandTicks;
            handTicks = 100000;
            Kartenmanager::lastInputTime = 0;
        }
        ~Play() { Kartenmanager::tickCount = previousTicks; }
        Play(const Play&) = delete;
        Play& operator=(const Play&) = delete;

        Kartenmanager& manager() { return table.game.manager; }
        void Settle()
        {
            for (const PilePtr& pile : manager().stapel)
                pile->Anordnen(0.0f, {}, 0.0f);
            for (int i = 0; i < 200; ++i)
                manager().Update(0.05, 0.05, cml::vector2f(-500.0f, -500.0f), false);
        }
        // Where the card shows: the part above the card lying on it.
        cml::vector2f At(const CardPtr& card) const
        {
            Engine::RECTANGLE<float> rect;
            card->GetRect(rect, true, camera);
            float free = rect.bottom;
            for (const CardPtr& above : card->GetAbove())
            {
                Engine::RECTANGLE<float> over;
                above->GetRect(over, true, camera);
                free = std::min(free, over.top);
            }
            return cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + free) / 2.0f);
        }
        cml::vector2f At(const wchar_t* pile) const
        {
            Engine::RECTANGLE<float> rect;
            table.Pile(pile)->GetRect(rect, camera);
            return cml::vector2f((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f);
        }
        void Press(const cml::vector2f& at, int action = 0)
        {
            manager().PressAt(at, action, kDoubleClick);
            handTicks += 150;
        }
        // Pressed at from, moved in steps to to, released there.
        void Drag(const cml::vector2f& from, const cml::vector2f& to)
        {
            Press(from);
            const cml::vector2f step = (to - from) / 4.0f;
            for (int i = 0; i < 4; ++i)
            {
                manager().MoveBy(step, true);
                manager().Update(0.02, 0.02, from + step * float(i + 1), false);
            }
            manager().ReleaseAt(to, 0);
            handTicks += 600;
            Settle();
        }
        // Every history stands at the same step.
        void ExpectIndicesEqual()
        {
            const int index = manager().GetIndex();
            for (const CardPtr& card : manager().karten)
                EXPECT_EQ(card->GetIndex(), index);
            for (const PilePtr& pile : manager().stapel)
            {
                EXPECT_EQ(pile->GetIndex(), index) << std::string(pile->GetName().begin(), pile->GetName().end());
                for (const auto& [name, layout] : pile->GetAnordnungen())
                    EXPECT_EQ(layout->GetIndex(), index);
            }
        }
        // Each pile's cards by value and face, bottom first.
        std::wstring Tableau()
        {
            std::wstring text;
            for (const PilePtr& pile : manager().stapel)
            {
                text += pile->GetName() + L":";
                std::vector<CardPtr> cards;
                pile->GetKarten(cards, true, true);
                for (const CardPtr& card : cards)
                    text += std::to_wstring(int(card->GetWert())) + (card->IsVisible() ? L"u " : L"d ");
                text += L"| ";
            }
            return text;
        }

        static inline const std::wstring kColumn =
            L"ZIELSTAPEL=\"A B F\" QUELLSTAPEL=\"A B W\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" "
            L"ACCEPT_KARTEN_FARBE=\"ALLE_WECHSEL_FARBE\" ACCEPT_KARTEN_WERT_LEER=\"KOENIG\" ";
        Table table;
        std::shared_ptr<Camera> camera = std::make_shared<Camera>(10.0f, 1.0f);
        uint32_t (*previousTicks)() = Kartenmanager::tickCount;
    };
}

// A player drags a red seven onto a black eight, drops a card where no rule lets it lie and onto
// the bare felt, and takes each move back: the table comes back exactly and every history stays
// at one step.
TEST(PlayByMouse, ADragMovesTheStackARefusedDropReturnsAndUndoPutsTheTableBack)
{
    Play play;
    Table& table = play.table;
    const CardPtr eight = table.Put(L"A", KartenWert::ACHT, KartenFarbe::PIK);
    table.Put(L"B", KartenWert::KOENIG, KartenFarbe::KREUZ, false);
    const CardPtr seven = table.Put(L"B", KartenWert::SIEBEN, KartenFarbe::HERZ);
    const CardPtr six = table.Put(L"B", KartenWert::SECHS, KartenFarbe::PIK);
    play.Settle();
    play.manager().TakeSnapshot();
    play.Settle();
    const std::wstring dealt = play.Tableau();

    // The seven goes with the six lying on it: a drag never pulls a card from under another.
    play.Drag(play.At(seven), play.At(eight));
    EXPECT_EQ(table.Chain(L"A"), L"7 6 5 ");
    EXPECT_EQ(table.Chain(L"B"), L"12 ");
    EXPECT_EQ(play.manager().GetIndex(), 1);
    play.ExpectIndicesEqual();

    // A six on a six is refused and flies back; so does a drop on nothing.
    TestSupport::DebugLines lines;
    const CardPtr lone = table.Put(L"F", KartenWert::SECHS, KartenFarbe::KARO);
    table.Pile(L"F")->sourcePiles.push_back(L"F");
    play.Settle();
    const std::wstring before = play.Tableau();
    play.Drag(play.At(six), play.At(L"F"));
    EXPECT_EQ(play.Tableau(), before);
    play.Drag(play.At(six), cml::vector2f(150.0f, 700.0f));
    EXPECT_EQ(play.Tableau(), before);
    EXPECT_EQ(play.manager().GetIndex(), 1) << "a refused drop takes no step";
    table.Pile(L"F")->GetRootAnordnung()->RemoveKarte(lone);
    lone->SetStapel(nullptr);
    play.manager().karten.pop_back();
    table.Pile(L"F")->GetRootAnordnung()->LinkKarten();

    // One step back puts the seven and six home, face and order as dealt.
    EXPECT_EQ(play.manager().Undo(-1, false, false), -1);
    play.Settle();
    EXPECT_EQ(play.Tableau(), dealt);
    play.ExpectIndicesEqual();
    // Forward again, and back to the deal once more.
    EXPECT_EQ(play.manager().Undo(1, false, false), 1);
    EXPECT_EQ(table.Chain(L"A"), L"7 6 5 ");
    EXPECT_EQ(play.manager().Undo(-5, false, false), -1) << "clamped at the first step";
    play.Settle();
    EXPECT_EQ(play.Tableau(), dealt);

    // A decided game takes no step.
    play.manager().result = 1;
    EXPECT_EQ(play.manager().Undo(1, false, false), 0);
    EXPECT_EQ(play.manager().GetIndex(), 0);
}

// The stock deals three face up to the waste per click, fetches the waste back face down and in
// reverse twice and then never again; an undone fetch gives the fetch back.
TEST(PlayByMouse, TheStockDealsThreeFetchesTheWasteTwiceAndAnUndoneFetchIsNotSpent)
{
    Play play;
    Table& table = play.table;
    table.Run(L"S", {KartenWert::ZWEI, KartenWert::DREI, KartenWert::VIER, KartenWert::FUENF}, KartenFarbe::KREUZ,
              false);
    play.Settle();
    play.manager().TakeSnapshot();

    play.Press(play.At(table.Pile(L"S")->GetFirstKarte()));
    play.Settle();
    EXPECT_EQ(table.Chain(L"W"), L"4 3 2 ");
    EXPECT_EQ(table.Chain(L"S"), L"1 ");
    play.Press(play.At(table.Pile(L"S")->GetFirstKarte()));
    play.Settle();
    EXPECT_EQ(table.Chain(L"W"), L"4 3 2 1 ");
    EXPECT_EQ(play.manager().GetIndex(), 2);

    // The empty stock fetches the waste: the waste's top card lies at the stock's bottom.
    play.Press(play.At(L"S"));
    play.Settle();
    EXPECT_EQ(table.Chain(L"S"), L"1 2 3 4 ");
    EXPECT_EQ(table.Pile(L"S")->restCount, 1u);
    for (const CardPtr& card : play.manager().karten)
        EXPECT_FALSE(card->IsVisible());

    // Undone, the fetch is there again.
    play.manager().Undo(-1, false, false);
    play.Settle();
    EXPECT_EQ(table.Chain(L"W"), L"4 3 2 1 ");
    EXPECT_EQ(table.Pile(L"S")->restCount, 2u);
    play.ExpectIndicesEqual();

    for (int round = 0; round < 2; ++round)
    {
        play.Press(play.At(L"S"));
        play.Settle();
        EXPECT_EQ(table.Chain(L"S"), L"1 2 3 4 ") << round;
        for (int click = 0; click < 2; ++click)
        {
            play.Press(play.At(table.Pile(L"S")->GetFirstKarte()));
            play.Settle();
        }
        EXPECT_EQ(table.Chain(L"S"), L"") << round;
    }
    const int steps = play.manager().GetIndex();
    play.Press(play.At(L"S"));
    play.Settle();
    EXPECT_EQ(table.Chain(L"S"), L"") << "both fetches spent";
    EXPECT_EQ(play.manager().GetIndex(), steps);
}

// A click count from the file bounds nothing: "-1" deals what the stock holds and stops.
TEST(PlayByMouse, AClickCountOfMinusOneDealsWhatThePileHoldsAndEnds)
{
    Play play;
    Table& table = play.table;
    table.Pile(L"S")->turnCount = 0xFFFFFFFFu;
    table.Run(L"S", {KartenWert::ZWEI, KartenWert::DREI}, KartenFarbe::KREUZ, false);
    play.Settle();
    EXPECT_TRUE(table.Pile(L"S")->DoClickAction(table.Pile(L"S")->GetFirstKarte()));
    EXPECT_EQ(table.Chain(L"W"), L"2 1 ");
    // A face-up card does nothing.
    EXPECT_FALSE(table.Pile(L"W")->DoClickAction(table.Pile(L"W")->GetFirstKarte()));
}

// A second press on the card inside the double-click time sends its stack to the first pile that
// takes it, also when the tick count wrapped between; a miss picks the card up again.
TEST(PlayByMouse, ADoubleClickSendsTheCardHomeAndAMissMarksIt)
{
    struct Case
    {
        const char* what;
        uint32_t gap;
        bool wrap;
        bool sent;
    };
    const Case cases[] = {
        {"inside the time", 300, false, true},
        {"after the time", 900, false, false},
        {"with the tick count wrapped", 300, true, true},
    };
    for (const Case& c : cases)
    {
        Play play;
        Table& table = play.table;
        const CardPtr ace = table.Put(L"A", KartenWert::ASS, KartenFarbe::HERZ);
        play.Settle();
        play.manager().TakeSnapshot();
        const cml::vector2f at = play.At(ace);
        play.manager().PressAt(at, 0, Play::kDoubleClick);
        play.manager().ReleaseAt(at, 0);
        handTicks = c.wrap ? 100 : handTicks + c.gap;
        if (c.wrap)
            play.manager().lastClickTime = 0xFFFFFF00u;
        play.manager().PressAt(at, 0, Play::kDoubleClick);
        play.manager().ReleaseAt(at, 0);
        play.Settle();
        EXPECT_EQ(ace->GetStapel() == table.Pile(L"F"), c.sent) << c.what;
    }
    // A double click on a card nothing takes stays and takes no step.
    Play play;
    Table& table = play.table;
    const CardPtr five = table.Put(L"A", KartenWert::FUENF, KartenFarbe::HERZ);
    play.Settle();
    play.manager().TakeSnapshot();
    const cml::vector2f at = play.At(five);
    play.manager().PressAt(at, 0, Play::kDoubleClick);
    play.manager().ReleaseAt(at, 0);
    handTicks += 100;
    play.manager().PressAt(at, 0, Play::kDoubleClick);
    EXPECT_EQ(five->GetStapel(), table.Pile(L"A"));
    EXPECT_EQ(play.manager().dragKarte, five) << "a miss picks the card up again";
    play.manager().ReleaseAt(at, 0);
    EXPECT_EQ(play.manager().GetIndex(), 0);
    // A right press on nothing does nothing; a right double click sends every free card home.
    const CardPtr ace = table.Put(L"B", KartenWert::ASS, KartenFarbe::PIK);
    play.Settle();
    play.manager().PressAt(cml::vector2f(-300.0f, -300.0f), 1, Play::kDoubleClick);
    EXPECT_EQ(ace->GetStapel(), table.Pile(L"B"));
    handTicks += 100;
    play.manager().PressAt(cml::vector2f(-300.0f, -300.0f), 1, Play::kDoubleClick);
    EXPECT_EQ(ace->GetStapel(), table.Pile(L"F"));
    EXPECT_EQ(play.manager().GetIndex(), 1);
}

// The hover pass marks the card under the cursor by what it can do, at most every 100 ms and
// never with zero time; the tooltip follows the object under the cursor.
TEST(PlayByMouse, TheHoverPassRunsEveryHundredMillisecondsAndMarksWhatTheCardCanDo)
{
    Play play;
    Table& table = play.table;
    const CardPtr eight = table.Put(L"A", KartenWert::ACHT, KartenFarbe::PIK);
    table.Pile(L"B")->turnUpTopCard = false;
    const CardPtr hidden = table.Put(L"B", KartenWert::SIEBEN, KartenFarbe::HERZ, false);
    play.Settle();
    std::vector<std::wstring> tips;
    struct Tips : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t heard(const std::wstring& text, const bool& shown)
        {
            (*into).push_back(shown ? L"+" + text : L"-");
            return 0;
        }
        std::vector<std::wstring>* into;
    } listener;
    listener.into = &tips;
    play.manager().TooltipChanged.connect(&listener, &Tips::heard);

    Kartenmanager::lastInputTime = handTicks;
    play.manager().Update(0.02, 0.02, play.At(eight), false);
    EXPECT_EQ(eight->GetMark(), MarkFlags::NONE) << "not within 100 ms of the last input";
    handTicks += 101;
    play.manager().Update(0.0, 0.0, play.At(eight), false);
    EXPECT_EQ(eight->GetMark(), MarkFlags::NONE) << "not with zero time";
    play.manager().Update(0.02, 0.02, play.At(eight), false);
    EXPECT_EQ(eight->GetMark(), MarkFlags::MOVEABLE);
    EXPECT_EQ(play.manager().hoverKarte, eight);
    EXPECT_EQ(tips.size(), 1u);
    // A face-down card takes the old mark away and gets none.
    handTicks += 101;
    play.manager().Update(0.02, 0.02, play.At(hidden), false);
    EXPECT_EQ(eight->GetMark(), MarkFlags::NONE);
    EXPECT_EQ(hidden->GetMark(), MarkFlags::NONE);
    EXPECT_FALSE(play.manager().hoverKarte);
    // Nothing under the cursor: the tooltip goes.
    handTicks += 101;
    play.manager().Update(0.02, 0.02, cml::vector2f(-400.0f, -400.0f), false);
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(), L"-");
    EXPECT_FALSE(play.manager().tooltipObjekt);
}

// The frame update plays a delayed sound only once its delay fell below 0 and runs an armed
// check on the next update, even with zero time.
TEST(PlayByMouse, TheFrameUpdateRunsADueCheckWithZeroTimeAndWidensTheViewOnly)
{
    Play play;
    Table& table = play.table;
    table.Put(L"A", KartenWert::ACHT, KartenFarbe::PIK);
    play.Settle();
    play.manager().delayedSounds.push_back({0.0f, L"NO_SUCH_CUE"});
    play.manager().Update(0.0, 0.0, cml::vector2f(0.0f, 0.0f), false);
    EXPECT_EQ(play.manager().delayedSounds.size(), 1u) << "0 is not below 0";
    play.manager().Update(0.01, 0.01, cml::vector2f(0.0f, 0.0f), false);
    EXPECT_TRUE(play.manager().delayedSounds.empty());

    play.manager().checkPending = true;
    play.manager().checkTimer = -1.0f;
    play.manager().zuege.clear();
    play.manager().Update(0.0, 0.0, cml::vector2f(0.0f, 0.0f), false);
    EXPECT_FALSE(play.manager().checkPending);

    // The view only grows: a table rectangle larger than the cards stays.
    play.manager().tableRect = Engine::RECTANGLE<float>(-5000.0f, -5000.0f, 5000.0f, 5000.0f);
    play.manager().FitTable();
    EXPECT_EQ(play.manager().tableRect.left, -5000.0f);
}

namespace
{
    std::wstring PlayByMouseWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }
}

// Klondike played by presses and releases at the points of the best move for ten game numbers,
// until won or 300 moves: no card leaves the piles and every history stays at one step.
TEST(PlayByMouse, KlondikePlayedAtTheBestMovesPointsKeepsEveryCardOnAPile)
{
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(PlayByMouseWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2, true);
    Engine::XML::Node styleFile;
    ASSERT_TRUE(styleFile.Load(std::wstring(L"Solitaire\\style.xml")));
    Engine::XML::Node level;
    ASSERT_TRUE(level.Load(std::wstring(L"Solitaire\\Games\\klondike.xml")));
    CardTest::Table table;
    for (const Engine::XML::Node* element : styleFile.GetChildren(L"GAMESTYLE", false))
        table.manager->AddGameStyle(std::make_shared<GameStyle>(*element));
    uint32_t (*const previousTicks)() = Kartenmanager::tickCount;
    Kartenmanager::tickCount = HandTicks;
    int won = 0;
    for (uint32_t number = 1; number <= 10; ++number)
    {
        Kartenmanager manager(table.manager);
        manager.LoadLevel(level, L"");
        DealRandom::Get().Seed(number * 7919u);
        manager.CreateKarten();
        manager.DealKarten(0, 0, true);
        const auto camera = std::make_shared<Camera>(10.0f, 1.0f);
        camera->active = false;
        manager.camera = camera;
        manager.TakeSnapshot();
        for (int move = 0; move < 300 && manager.result == 0; ++move)
        {
            cml::vector2f from;
            cml::vector2f to;
            if (!manager.GetTestMovePoints(from, to))
                break;
            handTicks += 1000;
            manager.PressAt(from, 0, Play::kDoubleClick);
            manager.MoveBy(to - from, true);
            manager.ReleaseAt(to, 0);
            for (int frame = 0; frame < 4; ++frame)
                manager.Update(0.5, 0.5, to, false);
        }
        won += manager.result > 0 ? 1 : 0;
        for (const CardPtr& card : manager.karten)
        {
            ASSERT_TRUE(card->GetStapel()) << number;
            EXPECT_EQ(card->GetIndex(), manager.GetIndex()) << number;
        }
        for (const PilePtr& pile : manager.stapel)
            EXPECT_EQ(pile->GetIndex(), manager.GetIndex()) << number;
    }
    Kartenmanager::tickCount = previousTicks;
    std::cout << "Klondike played at the best move's points: " << won << " of 10 won\n";
}

// An armed turn-up acts on the next press on a face-down card of its pile kind, and a press
// elsewhere leaves it armed; an armed removal takes the pressed card to its pile; a right press
// disarms a tool. Each use is one step of the history.
TEST(PlayByMouse, AnArmedBonusToolActsOnTheNextPressAndARightPressDisarmsIt)
{
    Play play;
    Table& table = play.table;
    Kartenmanager& manager = play.manager();
    manager.params.showStapelTyp = table.Pile(L"A")->kind;
    manager.params.removeQuellStapelTyp = table.Pile(L"A")->kind;
    manager.params.removeZielStapelName = L"W";
    // Covered, so that the column does not turn it up by itself.
    const CardPtr hidden = table.Put(L"B", KartenWert::DAME, KartenFarbe::HERZ, false);
    table.Put(L"B", KartenWert::BUBE, KartenFarbe::PIK);
    play.Settle();
    manager.TakeSnapshot();
    play.Settle();

    ASSERT_TRUE(manager.SetClickMode(ClickMode::AUFDECKEN));
    play.Press(play.At(L"F"));
    EXPECT_EQ(manager.GetClickMode(), ClickMode::AUFDECKEN) << "no card there: the tool stays armed";
    play.Press(play.At(hidden));
    play.Settle();
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_EQ(manager.GetClickMode(), ClickMode::NORMAL);
    EXPECT_EQ(manager.GetIndex(), 1);

    ASSERT_TRUE(manager.SetClickMode(ClickMode::REMOVE));
    play.Press(play.At(hidden), 1);
    EXPECT_EQ(manager.GetClickMode(), ClickMode::NORMAL) << "a right press disarms";
    EXPECT_EQ(table.Chain(L"B"), L"11 10 ");
    ASSERT_TRUE(manager.SetClickMode(ClickMode::REMOVE));
    play.Press(play.At(hidden));
    play.Settle();
    EXPECT_EQ(table.Chain(L"W"), L"11 ");
    EXPECT_EQ(table.Chain(L"B"), L"10 ");
    EXPECT_EQ(manager.GetIndex(), 2);
    play.ExpectIndicesEqual();

    EXPECT_EQ(manager.Undo(-1, false, false), -1);
    play.Settle();
    EXPECT_EQ(table.Chain(L"B"), L"11 10 ") << "one step back returns the removed card";
}
