#include "MinigameFixture.h"

#include "game/minigames/SolitaireMinigame.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include "engine/render/display/Display.h"

#include "support/FakeRenderer.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <chrono>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    // A folder with a card style of one plain card set and the card game's test tables: "nomove.xml"
    // deals one column that gives no card anywhere (lost at its first check), "open.xml" one
    // column and a goal pile that takes any card (a move stands ready). The card minigame "CARDS"
    // plays on the table window "TABLE" of the game window "FELT", whose height each test sets.
    class SolitaireMinigame : public MinigameFixture
    {
    protected:
        SolitaireMinigame()
        {
            Platform::SetManualClock(true);
            renderer = std::make_shared<Fakes::Renderer>(&displayParams, engine);
            installed = engine->GetDisplay()->InstallRenderer(renderer);
            TestSupport::MountList::MountFolder(folder.Root(), 1, true);
            folder.Write("style.xml", "<SOLITAIRE_STYLES><KARTENSET FILE=\"set.xml\"/></SOLITAIRE_STYLES>");
            folder.Write("set.xml", "<KARTENSET NAME=\"PLAIN\" DEFAULT_SIZE=\"88 128 132 192\"/>");
            folder.Write("nomove.xml", "<LEVEL><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"L\" INIT_KARTEN_SICHTBAR=\"52\">"
                                       "<ANORDNUNG NAME=\"L\"/></STAPEL></LEVEL>");
            folder.Write(
                "open.xml",
                "<LEVEL SCALE_PARAM=\"0.25\"><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"L\" "
                "INIT_KARTEN_SICHTBAR=\"52\"><ZIELSTAPEL>\"|GOAL|\"</ZIELSTAPEL><ANORDNUNG NAME=\"L\"/>"
                "</STAPEL><STAPEL NAME=\"GOAL\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"L\" "
                "ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"ALLES\" ACCEPT_KARTEN_FARBE_LEER=\"ALLES\" "
                "ACCEPT_KARTEN_WERT_LEER=\"ALLES\"><QUELLSTAPEL>\"|P|\"</QUELLSTAPEL><ANORDNUNG NAME=\"L\"/>"
                "</STAPEL></LEVEL>");
        }

        ~SolitaireMinigame() override
        {
            // The card sets' textures go before the renderer they were made on.
            manager.reset();
            if (installed)
                engine->GetDisplay()->UninstallRenderer(renderer);
            Platform::SetManualClock(false);
        }

        // The card minigame on the table of that height, with the goals and files given.
        void LoadCards(const std::wstring& level, const std::wstring& goals = L"", const int tableHeight = 768,
                       const std::wstring& style = L"style.xml")
        {
            Load(L"<MINIGAME NAME=\"CARDS\" TYPE=\"SOLITAIRE\" GAME_WINDOW=\"FELT\" GUI_WINDOW=\"OVERLAY\" "
                 L"START_TIMER=\"1\" END_TIMER=\"1\" RESTART_ON_FAIL=\"1\"><GAME_PARAMS STYLE_FILE=\"" +
                 style + L"\" LEVEL_FILE=\"" + level + L"\" ROOT_WINDOW=\"TABLE\">" + goals +
                 L"</GAME_PARAMS></MINIGAME>");
            const std::wstring height = std::to_wstring(tableHeight);
            const std::wstring absolute = L"<SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"0\" "
                                          L"B=\"0\"/><ABSOLUT L=\"0\" T=\"0\" R=\"1000\" B=\"" +
                                          height +
                                          L"\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" "
                                          L"SHAPE=\"P\"/></ANIM_GOALS>";
            std::wstring rows;
            for (int n = 0; n < 10; ++n)
                rows += Window(L"GOAL_INPROGRESS_HAKEN_" + std::to_wstring(n)) +
                        Window(L"GOAL_INPROGRESS_TEXT_" + std::to_wstring(n));
            Get(L"CARDS")->guiSystem->Load(Parse(L"<GUI><PREFAB><WINDOW NAME=\"FELT\"><WINDOW_PARAMS>" + absolute +
                                                 L"</WINDOW_PARAMS><WINDOW NAME=\"TABLE\"><WINDOW_PARAMS>" + absolute +
                                                 L"</WINDOW_PARAMS></WINDOW></WINDOW>" + Window(L"OVERLAY", {}, rows) +
                                                 L"</PREFAB></GUI>"));
        }

        Minigames::SolitaireMinigame& Kind() { return dynamic_cast<Minigames::SolitaireMinigame&>(*Get(L"CARDS")); }

        size_t CardsOn(const wchar_t* pile)
        {
            std::vector<std::shared_ptr<Solitaire::Karte>> held;
            Kind().cardManager->GetStapel(pile)->GetKarten(held, true, true);
            return held.size();
        }

        // Whether any card of the table flies.
        bool AnyCardFlies() const
        {
            const auto& cards = const_cast<SolitaireMinigame*>(this)->Kind().cardManager->karten;
            return std::any_of(cards.begin(), cards.end(), [](const auto& card) { return card->GetFlyPath(); });
        }

        // A flight that takes every card off the table, under the name only.
        static void RegisterOnly(const std::wstring& name)
        {
            for (const wchar_t* flight :
                 {L"KARTEN_FLY_LOSE", L"KARTEN_FLY_STAR1", L"KARTEN_FLY_STAR2", L"KARTEN_FLY_STAR3"})
                Solitaire::FlyAnimation::Unregister(flight);
            auto path = std::make_shared<Solitaire::FlyAnimation::Path>();
            path->points = {{0.5f, 0.5f, 0.0f, 1.0f}, {0.5f, -0.5f, 0.0f, 1.0f}};
            auto flight = std::make_shared<Solitaire::FlyAnimation>();
            flight->paths = {path};
            flight->layoutSpeed = -1.0f;
            Solitaire::FlyAnimation::Register(name, flight);
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        Engine::DisplayBaseParams displayParams;
        std::shared_ptr<Fakes::Renderer> renderer;
        bool installed = false;
    };
}

TEST_F(SolitaireMinigame, TheTableHeightSetsTheGlobalScaleAndTheDefinitionItsScaleParameter)
{
    struct Case
    {
        int height;
        float scale;
    };
    for (const Case c : {Case{768, 0.75f}, Case{1024, 1.0f}})
    {
        SCOPED_TRACE(c.height);
        LoadCards(L"open.xml", L"", c.height);
        ASSERT_TRUE(manager->StartMinigame(L"CARDS"));
        auto& kind = Kind();
        ASSERT_TRUE(kind.cardManager && kind.drawer && kind.camera);
        EXPECT_FLOAT_EQ(kind.styleManager->globalScale, c.scale);
        EXPECT_FLOAT_EQ(kind.styleManager->scaleParam, 0.25f) << "SCALE_PARAM of the game definition";
        EXPECT_EQ(kind.drawer->GetWindow(), Below(Get(L"CARDS")->gameWindow, L"TABLE"));
        EXPECT_EQ(kind.camera->GetWindow(), kind.drawer->GetWindow());
        EXPECT_EQ(kind.cardManager->statistik, kind.statistik);
        EXPECT_EQ(kind.goalWindows.size(), 10u);
        EXPECT_TRUE(kind.goalWindows[9].first && kind.goalWindows[9].second);
        EXPECT_EQ(CardsOn(L"P"), 52u) << "dealt at once";
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
}

// Goals met with cards still on the table end the game at once by the card game's verdict (the
// goals done count as won): the fourth flight and SUCCESS. A lost game flies the first and fails.
TEST_F(SolitaireMinigame, MetGoalsWinWithTheFourthFlightAndALostGameFailsWithTheFirst)
{
    RegisterOnly(L"KARTEN_FLY_STAR3");
    LoadCards(L"open.xml", L"<GOAL TYPE=\"CARDS_ON_GOAL\" MIN_CARDS=\"1\" STARS=\"STAR1 STAR2 STAR3\"/>");
    Play(L"CARDS");
    auto& kind = Kind();
    Step(0.1);
    EXPECT_EQ(kind.state, MinigameState::PLAYING) << "no card on the goal yet";
    EXPECT_FALSE(kind.goals->AreAllFulfilled());
    kind.statistik->ChangeValue(L"CARDS_ON_GOAL_NORMAL", 1.0, Misc::StatistikChangeType::SET, false, false);
    Step(0.1);
    EXPECT_EQ(kind.state, MinigameState::ENDED);
    EXPECT_EQ(kind.result, GameResult::SUCCESS);
    EXPECT_EQ(kind.cardManager->result, 1) << "the card manager's verdict";
    EXPECT_EQ(kind.cardManager->zielCount, 0u) << "no card reached the goal pile";
    EXPECT_TRUE(AnyCardFlies());
    manager->EndMinigame(GameResult::SUCCESS);
    manager.reset();

    RegisterOnly(L"KARTEN_FLY_LOSE");
    LoadCards(L"open.xml");
    Play(L"CARDS");
    Kind().cardManager->CheckGameEnd(-1);
    EXPECT_EQ(Kind().state, MinigameState::ENDED);
    EXPECT_EQ(Kind().result, GameResult::FAIL);
    EXPECT_TRUE(AnyCardFlies());
}

// A deal that offers no move is lost at the card game's first check, still in the start
// animation: the minigame follows once it plays, and a restart deals anew from the clock.
TEST_F(SolitaireMinigame, ADealLostDuringTheStartFailsOncePlayingAndARestartDealsAnother)
{
    LoadCards(L"nomove.xml");
    ASSERT_TRUE(manager->StartMinigame(L"CARDS"));
    auto& kind = Kind();
    const std::wstring first = kind.cardManager->spielNummer;
    std::vector<int> order;
    for (const auto& card : kind.cardManager->karten)
        order.push_back(card->GetId());
    Step(0.5);
    EXPECT_EQ(kind.cardManager->result, -1) << "the deal is lost at once";
    EXPECT_EQ(kind.state, MinigameState::STARTING);
    Step(1.0);
    Step(0.1);
    EXPECT_EQ(kind.state, MinigameState::ENDED) << "followed once playing";
    EXPECT_EQ(kind.result, GameResult::FAIL);

    Platform::AdvanceManualClock(std::chrono::milliseconds(37));
    const auto old = kind.cardManager;
    EXPECT_TRUE(manager->EndMinigame(GameResult::FAIL)) << "RESTART_ON_FAIL";
    ASSERT_NE(kind.cardManager, old);
    EXPECT_NE(kind.cardManager->spielNummer, first);
    // The old game's end no longer reaches the minigame.
    old->GameEnded.emit(true, 0.0f, 0.0f, 0, 0, 0.0f);
    EXPECT_NE(kind.result, GameResult::SUCCESS);
}

// After the end the card game runs on (its flights move) but the goals are no longer tested.
TEST_F(SolitaireMinigame, AfterTheEndTheCardGameIsUpdatedButTheGoalsAreNotTested)
{
    RegisterOnly(L"KARTEN_FLY_LOSE");
    LoadCards(L"open.xml", L"<GOAL TYPE=\"CARDS_ON_GOAL\" MIN_CARDS=\"1\" STARS=\"STAR1 STAR2 STAR3\"/>");
    Play(L"CARDS");
    auto& kind = Kind();
    kind.cardManager->CheckGameEnd(-1);
    ASSERT_EQ(kind.state, MinigameState::ENDED);
    const float playTime = kind.cardManager->playTime;
    Engine::RECTANGLE<float> before;
    kind.cardManager->karten.front()->GetRect(before, true, nullptr);
    const std::wstring shown = kind.goalWindows[0].second->GetTextObject().GetStoredText();
    kind.statistik->ChangeValue(L"CARDS_ON_GOAL_NORMAL", 1.0, Misc::StatistikChangeType::SET, false, false);
    Step(0.2);
    Engine::RECTANGLE<float> after;
    kind.cardManager->karten.front()->GetRect(after, true, nullptr);
    EXPECT_NE(before.top, after.top) << "the flight goes on";
    EXPECT_EQ(kind.cardManager->playTime, playTime) << "a decided game's clock stands";
    EXPECT_EQ(kind.goalWindows[0].second->GetTextObject().GetStoredText(), shown) << "the goals are not shown again";
    EXPECT_EQ(kind.result, GameResult::FAIL);
}

// Files that do not load: one ERR line naming both; the minigame neither crashes nor hangs, and
// skip and cancel end it.
TEST_F(SolitaireMinigame, FilesThatDoNotLoadAreNamedAndSkipOrCancelEndTheMinigame)
{
    struct Case
    {
        const wchar_t* style;
        const wchar_t* level;
        const wchar_t* event;
        GameResult::Enumeration result;
    };
    const Case cases[] = {
        {L"style.xml", L"missing.xml", L"SKIP", GameResult::SKIP},
        {L"nostyle.xml", L"open.xml", L"CANCEL", GameResult::CANCEL},
        {L"nostyle.xml", L"missing.xml", L"CANCEL", GameResult::CANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.level, c.level + std::wcslen(c.level)));
        TestSupport::LogLines log;
        LoadCards(c.level, L"", 768, c.style);
        ASSERT_TRUE(manager->StartMinigame(L"CARDS"));
        EXPECT_EQ(log.Count("did not load (STYLE_FILE"), 1u) << log.text;
        EXPECT_TRUE(log.Has("missing.xml") || log.Has("nostyle.xml")) << log.text;
        for (int frame = 0; frame < 40; ++frame)
            Step(0.1);
        menus->MenuEvent.emit(c.event);
        for (int frame = 0; frame < 40 && manager->GetCurrent(); ++frame)
            Step(0.1);
        EXPECT_FALSE(manager->GetCurrent()) << "ended";
        EXPECT_TRUE(Unlocked(L"CARDS_END"));
        manager.reset();
    }
}

// Without a renderer the table cannot be drawn: one ERR line, and the minigame gives up with
// CANCEL once it plays, never throwing out of its start.
TEST_F(SolitaireMinigame, WithoutARendererTheMinigameIsCancelledOncePlaying)
{
    engine->GetDisplay()->UninstallRenderer(renderer);
    installed = false;
    TestSupport::LogLines log;
    LoadCards(L"open.xml");
    ASSERT_TRUE(manager->StartMinigame(L"CARDS"));
    EXPECT_FALSE(Kind().cardManager);
    EXPECT_TRUE(log.Has("\"CARDS\": no card game")) << log.text;
    Step(1.5);
    Step(0.1);
    EXPECT_EQ(Kind().state, MinigameState::ENDED);
    EXPECT_EQ(Kind().result, GameResult::CANCEL);
}
