#include "ProgramPlayer.h"

#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
    class ProgramCards : public ProgramPlayer
    {
    protected:
        std::wstring Text(const std::wstring& path) const
        {
            const std::shared_ptr<Engine::GUIWindow> shown = Window(path);
            std::wstring text;
            if (shown)
                shown->GetText(text);
            return text;
        }

        std::wstring Chosen() const
        {
            const Solitaire::CardGameScreen::Entry* entry = game->GetCardGameScreen()->GetChosen();
            return entry ? entry->name : L"";
        }

        // From the main menu to the chooser of the card games, by the main menu's button.
        void OpenCardGames()
        {
            Step(40);
            Click(L"MAIN_MENU_ROW|MAIN_CARDS");
            ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENSPIELE"; }, 2.0)) << Where();
            Step(30);
        }

        // "Play" on the chooser: the chosen game's table once it stands; null when none came.
        Solitaire::Kartenmanager* Play()
        {
            Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
            if (!StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0))
                return nullptr;
            Step(30);
            return game->GetCardGameScreen()->GetManager();
        }
    };
}

// A player's mouse: the main menu's "Card games", the chooser stepped to Klondike, "Play", the
// table screen with the game's name and points, and "Back".
TEST_F(ProgramCards, ThePlayerChoosesKlondikeSeesItsTableAndGoesBack)
{
    ASSERT_TRUE(game->GetCardGameScreen());
    EXPECT_EQ(game->GetCardGameScreen()->GetEntries().size(), 7u);
    OpenCardGames();
    EXPECT_EQ(Chosen(), L"SOLITAIRE_KLONDIKE");
    Click(L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER|NEXT");
    Step(25);
    EXPECT_EQ(Chosen(), L"SOLITAIRE_FREECELL");
    Click(L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER|PREVIOUS");
    Step(25);
    ASSERT_EQ(Chosen(), L"SOLITAIRE_KLONDIKE");

    Solitaire::Kartenmanager* const cards = Play();
    ASSERT_TRUE(cards) << Where();
    EXPECT_EQ(cards->stapel.size(), 13u);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_GAME"), L"Klondike");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_POINTS"), L"Points: 0");
    // The panel counts the moves the dealt table offers; a fresh Klondike always offers some.
    EXPECT_FALSE(cards->zuege.empty());
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_MOVES"), L"Moves: " + std::to_wstring(cards->zuege.size()));
    EXPECT_EQ(cards->result, 0) << "a deal with moves goes on";

    // The table takes the cursor where the cards will lie.
    const std::shared_ptr<Engine::GUIWindow> table = Window(L"SOLITAIRE_TABLE");
    ASSERT_TRUE(table);
    const cml::vector2f centre = table->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    std::shared_ptr<Engine::GUIWindow> under;
    gui->FindWindowAt(under, int(centre[0]), int(centre[1]), true);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->GetName(), L"SOLITAIRE_TABLE");

    Click(L"CARD_SIDE_PANEL|CARD_TABLE_BACK");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENSPIELE"; }, 2.0)) << Where();
    EXPECT_FALSE(game->GetCardGameScreen()->GetManager()) << "leaving the table drops the game";
}

// The player asks for a hint with the panel's button: the best move's cards are marked and the
// hint costs its points; cards reaching a foundation score and the panel shows the combo.
TEST_F(ProgramCards, TheHintButtonMarksTheBestMoveAndTheComboShowsOnThePanel)
{
    OpenCardGames();
    ASSERT_EQ(Chosen(), L"SOLITAIRE_KLONDIKE");
    Solitaire::Kartenmanager* const cards = Play();
    ASSERT_TRUE(cards) << Where();
    ASSERT_FALSE(cards->zuege.empty());
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_COMBO"), L"");
    // Every dealt card knows where it lies, so that the deal itself scores nothing.
    for (const auto& card : cards->karten)
        if (card->GetStapel())
        {
            EXPECT_EQ(card->zielStatus, card->GetStapel()->goalMode);
        }
    const Solitaire::Zug best = cards->zuege.front();
    Click(L"CARD_SIDE_PANEL|CARD_HINT");
    Step(2);
    const auto marked = [](const Solitaire::KartenObjekt* object) {
        return object && (object->GetMark() & (Solitaire::MarkFlags::TIPP1 | Solitaire::MarkFlags::TIPP2)) != 0;
    };
    EXPECT_TRUE(marked(best.karte.get()) || marked(best.quellStapel.get()));
    EXPECT_FLOAT_EQ(cards->scores[Solitaire::ScoreEvent::TIPP], -10.0f);
    // The points never show below 0.
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_POINTS"), L"Points: 0");
    EXPECT_EQ(cards->tippIndex, 1u % cards->zuege.size());

    // Until the table takes cards by the mouse, two aces go home through their piles; the
    // bookkeeping scores them and the panel follows.
    std::vector<std::shared_ptr<Solitaire::Kartenstapel>> homes;
    for (const auto& pile : cards->stapel)
        if (pile->goalMode == Solitaire::ZielStapel::ZIEL)
            homes.push_back(pile);
    ASSERT_GE(homes.size(), 2u);
    unsigned sent = 0;
    for (const auto& card : cards->karten)
        if (sent < 2 && card->GetWert() == Solitaire::KartenWert::ASS && card->GetStapel() &&
            card->GetStapel()->MoveKarte(card, *homes[sent]))
        {
            card->SetVisible(true, 0.0f, 0.0f);
            ++sent;
        }
    ASSERT_EQ(sent, 2u);
    cards->FindMoves();
    cards->UpdateZielKarten(true);
    Step(5);
    EXPECT_FLOAT_EQ(cards->scores[Solitaire::ScoreEvent::MOVE_ON_ZIEL], 20.0f);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_POINTS"), L"Points: 10");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_COMBO"), L"Combo 2  x1.2");
    // A hint ends the combo: the line clears.
    cards->ShowTipp(false, false);
    Step(2);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_COMBO"), L"");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_POINTS"), L"Points: 0");
}

// Games that cannot be played are refused with their line, and the player stays at the chooser.
TEST_F(ProgramCards, AGameWithoutRulesOrWithoutCardsIsRefusedAndTheChooserStays)
{
    TestSupport::TempFolder folder;
    TestSupport::MountList::MountFolder(folder.Root(), 300, true);
    folder.Write("nocards.xml", "<SOLITAIRE_STYLES/>");
    folder.Write("nodeal.xml",
                 "<LEVEL><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"L\"><ANORDNUNG NAME=\"L\"/></STAPEL></LEVEL>");
    folder.Write(
        "broken.mini",
        "<MINIGAMES><MINIGAME NAME=\"NO_RULES\" TYPE=\"SOLITAIRE\"><GAME_PARAMS STYLE_FILE=\"Solitaire\\style.xml\" "
        "LEVEL_FILE=\"Solitaire\\Games\\missing.xml\"/></MINIGAME>"
        "<MINIGAME NAME=\"NO_CARDS\" TYPE=\"SOLITAIRE\"><GAME_PARAMS STYLE_FILE=\"nocards.xml\" "
        "LEVEL_FILE=\"Solitaire\\Games\\klondike.xml\"/></MINIGAME>"
        "<MINIGAME NAME=\"NO_DEAL\" TYPE=\"SOLITAIRE\"><GAME_PARAMS STYLE_FILE=\"Solitaire\\style.xml\" "
        "LEVEL_FILE=\"nodeal.xml\"/></MINIGAME></MINIGAMES>");
    Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
    screen.LoadGames(L"broken.mini");
    ASSERT_EQ(screen.GetEntries().size(), 10u);
    OpenCardGames();
    for (const auto& [name, line] : {std::pair{L"NO_RULES", "missing.xml: the game has no pile"},
                                     std::pair{L"NO_CARDS", "nocards.xml: the style file gives no card set"},
                                     std::pair{L"NO_DEAL", "nodeal.xml: the deal places no card"}})
    {
        TestSupport::DebugLines lines;
        ASSERT_TRUE(screen.Choose(name));
        EXPECT_FALSE(screen.StartChosen());
        EXPECT_TRUE(lines.Has(line)) << lines.text;
        Step(10);
        EXPECT_EQ(ActiveMenu(), L"KARTENSPIELE");
        EXPECT_FALSE(screen.GetManager());
    }
}

namespace
{
    // Fixture games on the shipped style: one whose deal lays every card on its goal pile, so the
    // rules end it won at once, and Klondike with a goal of half a second of play only, which the
    // goals end before any card moves.
    class ProgramCardGoals : public ProgramCards
    {
    protected:
        void BeforeGame() override
        {
            TestSupport::MountList::MountFolder(folder.Root(), 300, true);
            folder.Write("ongoal.xml", "<LEVEL><STAPEL NAME=\"G\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"L\" "
                                       "INIT_KARTEN_SICHTBAR=\"52\"><ANORDNUNG NAME=\"L\"/></STAPEL></LEVEL>");
            folder.Write("goals.mini",
                         "<MINIGAMES><MINIGAME NAME=\"ON_GOAL\" TYPE=\"SOLITAIRE\"><GAME_PARAMS "
                         "STYLE_FILE=\"Solitaire\\style.xml\" LEVEL_FILE=\"ongoal.xml\"><GOAL TYPE=\"WIN\"/><GOAL "
                         "TYPE=\"TIME\" PRE_TEXT=\"CARD_GOAL_TIME\" MAX_TIME=\"600\" STARS=\"STAR2 STAR3\"/>"
                         "</GAME_PARAMS></MINIGAME>"
                         "<MINIGAME NAME=\"HALF_SECOND\" TYPE=\"SOLITAIRE\"><GAME_PARAMS "
                         "STYLE_FILE=\"Solitaire\\style.xml\" LEVEL_FILE=\"Solitaire\\Games\\klondike.xml\">"
                         "<GOAL TYPE=\"TIME\" MIN_TIME=\"0.5\"/></GAME_PARAMS></MINIGAME>"
                         "<MINIGAME NAME=\"ONE_MOVE\" TYPE=\"SOLITAIRE\"><GAME_PARAMS "
                         "STYLE_FILE=\"Solitaire\\style.xml\" LEVEL_FILE=\"onemove.xml\"><GOAL TYPE=\"WIN\"/><GOAL "
                         "TYPE=\"POINTS\" PRE_TEXT=\"CARD_GOAL_POINTS\" MIN_POINTS=\"100000\" STARS=\"STAR3\"/>"
                         "</GAME_PARAMS></MINIGAME></MINIGAMES>");
            // Every card but one on a goal pile that takes anything; the last lies on a column beside.
            folder.Write("onemove.xml",
                         "<LEVEL><STAPEL NAME=\"G\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"L\" "
                         "INIT_KARTEN_SICHTBAR=\"51\" ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"ALLES\">"
                         "<ANORDNUNG NAME=\"L\"/><QUELLSTAPEL>\"|C|\"</QUELLSTAPEL></STAPEL>"
                         "<STAPEL NAME=\"C\" ROOT_ANORDNUNG=\"L\" POSITION_REL=\"2 0\" INIT_KARTEN_SICHTBAR=\"1\">"
                         "<ANORDNUNG NAME=\"L\"/><ZIELSTAPEL>\"|G|\"</ZIELSTAPEL></STAPEL></LEVEL>");
        }

        // The game of that name, started by the chooser's "Play".
        void Play(const std::wstring& name)
        {
            Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
            screen.LoadGames(L"goals.mini");
            OpenCardGames();
            ASSERT_TRUE(screen.Choose(name));
            Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
            ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
            Step(30);
        }

        std::wstring Look(const std::wstring& path) const
        {
            const std::shared_ptr<Engine::GUIWindow> shown = Window(path);
            return shown ? shown->GetCurrentGoalName() : L"<none>";
        }

        TestSupport::TempFolder folder;
    };
}

// A won game shows its banner with the points and the stars of the goals met and the win row's
// tick; "New game" deals another game under a new number.
TEST_F(ProgramCardGoals, AWonGameShowsItsStarsAndNewGameDealsAnotherNumber)
{
    Play(L"ON_GOAL");
    Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
    ASSERT_TRUE(screen.GetManager());
    EXPECT_EQ(screen.GetManager()->result, 1);
    EXPECT_EQ(screen.GetStars(), 7);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_END").rfind(L"Won!", 0), 0u) << Text(L"CARD_SIDE_PANEL|I_CARD_END");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|I_CARD_END"), L"ANI_SHOW");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_0"), L"ANI_FULLFILLED");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_1"), L"ANI_FULLFILLED");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_2"), L"ANI_OFF");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_TEXT_0"), L"Put every card on the foundations (0 to go)");
    for (const wchar_t* star :
         {L"CARD_SIDE_PANEL|I_CARD_STAR_1", L"CARD_SIDE_PANEL|I_CARD_STAR_2", L"CARD_SIDE_PANEL|I_CARD_STAR_3"})
        EXPECT_EQ(Look(star), L"ANI_FULLFILLED");

    const std::wstring number = screen.GetGameNumber();
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_NUMBER"), L"Game no. " + number);
    Click(L"CARD_SIDE_PANEL|CARD_NEW");
    Step(10);
    ASSERT_TRUE(screen.GetManager());
    EXPECT_EQ(ActiveMenu(), L"KARTENTISCH");
    EXPECT_NE(screen.GetGameNumber(), number);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_NUMBER"), L"Game no. " + screen.GetGameNumber());
}

// The player's mouse wins a game one move from its end: the last card dragged onto the goal pile
// ends it won, with the banner, the stars of the goals met and the win row's tick.
TEST_F(ProgramCardGoals, ThePlayersLastDragWinsTheGame)
{
    Play(L"ONE_MOVE");
    Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
    Solitaire::Kartenmanager* const cards = screen.GetManager();
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->result, 0);
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_0"), L"ANI_NOTFULLFILLED");
    cml::vector2f from;
    cml::vector2f to;
    ASSERT_TRUE(cards->GetTestMovePoints(from, to));
    Drag(from, to);
    ASSERT_TRUE(StepUntil([&] { return Look(L"CARD_SIDE_PANEL|I_CARD_END") == L"ANI_SHOW"; }, 5.0)) << Where();
    EXPECT_EQ(cards->result, 1);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_END").rfind(L"Won!", 0), 0u) << Text(L"CARD_SIDE_PANEL|I_CARD_END");
    EXPECT_EQ(screen.GetStars(), 3) << "the points goal is not met";
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_0"), L"ANI_FULLFILLED");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|I_CARD_STAR_2"), L"ANI_FULLFILLED");
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|I_CARD_STAR_3"), L"ANI_NOTFULLFILLED");
}

namespace
{
    // The player's save folder is a writable folder of the test's own.
    class ProgramCardQuit : public ProgramCards
    {
    protected:
        void BeforeGame() override { TestSupport::MountList::MountFolder(save.Root(), 400, false); }

        TestSupport::TempFolder save;
    };
}

// Quitting in the middle of a card game (the program's end takes its game object down) writes the
// players' file, and the next start reads it back without an error.
TEST_F(ProgramCardQuit, QuittingInTheMiddleOfAGameLeavesAProfileTheNextStartReads)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Player"));
    OpenCardGames();
    Solitaire::Kartenmanager* const cards = Play();
    ASSERT_TRUE(cards) << Where();
    cml::vector2f from;
    cml::vector2f to;
    ASSERT_TRUE(cards->GetTestMovePoints(from, to));
    Drag(from, to);
    ASSERT_EQ(cards->GetIndex(), 1) << "a move made";
    const std::filesystem::path file = save.Path() / "profile.prf";
    std::filesystem::remove(file);
    {
        TestSupport::DebugLines lines;
        game.reset();
        EXPECT_FALSE(lines.Has(" ERR ")) << lines.text;
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    TestSupport::DebugLines lines;
    Misc::ProfilManager<Misc::BaseProfil> next(10, 0, L"profile.prf", true);
    EXPECT_FALSE(lines.Has(" ERR ")) << lines.text;
    // The first start's own player, made as the game began, and this one.
    ASSERT_EQ(next.GetCount(), 2u);
    EXPECT_EQ(next.GetProfils().back()->GetName(), L"Player");
}

// Goals all met before the cards are cleared end the game as won, from the screen's frame.
TEST_F(ProgramCardGoals, AGameWhoseGoalsAreAllMetEndsWon)
{
    Play(L"HALF_SECOND");
    Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
    ASSERT_TRUE(screen.GetManager());
    ASSERT_TRUE(screen.GetGoals());
    EXPECT_TRUE(screen.GetGoals()->AreAllFulfilled());
    EXPECT_EQ(screen.GetManager()->result, 1);
    EXPECT_EQ(screen.GetStars(), 7);
    EXPECT_EQ(Look(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_0"), L"ANI_FULLFILLED");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_END").rfind(L"Won!", 0), 0u);
    // Three stars: the style's end flight takes every card off its pile and over the top of the
    // window.
    Solitaire::Kartenmanager& cards = *screen.GetManager();
    ASSERT_TRUE(StepUntil(
        [&cards] {
            return std::all_of(cards.karten.begin(), cards.karten.end(),
                               [](const auto& card) { return !card->GetStapel() && !card->GetFlyPath(); });
        },
        20.0));
    for (const auto& card : cards.karten)
    {
        Engine::RECTANGLE<float> rect;
        card->GetRect(rect, true, nullptr);
        const cml::vector2f centre = cards.camera->WorldToScreen(
            cml::vector2f((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f), true);
        EXPECT_LT(centre[1], 0.0f) << "a card that did not leave over the top";
    }
}

// The shipped Klondike shows its three goals in the side panel while it is played.
TEST_F(ProgramCards, KlondikeShowsItsWinTimeAndPointsRows)
{
    OpenCardGames();
    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    Step(30);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_TEXT_0").rfind(L"Put every card on the foundations (", 0), 0u);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_TEXT_1").rfind(L"Within 10:00 min (9:", 0), 0u)
        << Text(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_TEXT_1");
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_TEXT_2"), L"Score 700 points (700 to go)");
    const std::shared_ptr<Engine::GUIWindow> mark = Window(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_1");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->GetCurrentGoalName(), L"ANI_FULLFILLED_NOT_HARD");
    EXPECT_EQ(Window(L"CARD_SIDE_PANEL|GOAL_INPROGRESS_HAKEN_3")->GetCurrentGoalName(), L"ANI_OFF");
}

namespace
{
    std::vector<std::shared_ptr<Solitaire::Karte>> CardsOf(const Solitaire::Kartenmanager& cards, const wchar_t* pile)
    {
        std::vector<std::shared_ptr<Solitaire::Karte>> out;
        if (const std::shared_ptr<Solitaire::Kartenstapel> found = cards.GetStapel(pile))
            found->GetKarten(out, true, true);
        return out;
    }
}

// Golf's bonus buttons by the player's mouse: "Add cards" brings two new cards onto the
// foundation, "Shuffle" puts another card on top of it, "Remove" takes the free column card pressed
// next to the foundation and "Turn up" finds no face-down column card. The style's win flight
// then takes every card off the table, and the table comes to rest.
TEST_F(ProgramCards, GolfsBonusButtonsActAndTheWinFlightClearsTheTable)
{
    OpenCardGames();
    for (int clicks = 0; clicks < 7 && Chosen() != L"SOLITAIRE_GOLF"; ++clicks)
    {
        Click(L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER|NEXT");
        Step(25);
    }
    ASSERT_EQ(Chosen(), L"SOLITAIRE_GOLF");
    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    Step(30);
    Solitaire::Kartenmanager* const cards = game->GetCardGameScreen()->GetManager();
    ASSERT_TRUE(cards);
    ASSERT_EQ(CardsOf(*cards, L"STAPEL_ABLAGE").size(), 1u);
    const size_t dealt = cards->karten.size();

    Click(L"CARD_SIDE_PANEL|CARD_BONUS_4");
    const auto foundation = CardsOf(*cards, L"STAPEL_ABLAGE");
    ASSERT_EQ(foundation.size(), 3u) << "two new cards on the foundation";
    EXPECT_EQ(cards->karten.size(), dealt + 2);
    std::set<int> ids;
    for (const auto& card : cards->karten)
        ids.insert(card->GetId());
    EXPECT_EQ(ids.size(), cards->karten.size());
    ASSERT_TRUE(StepUntil(
        [cards] {
            return std::all_of(cards->karten.begin(), cards->karten.end(),
                               [](const auto& card) { return card->IsAtRest(); });
        },
        5.0));

    const int shuffledFrom = cards->GetIndex();
    Click(L"CARD_SIDE_PANEL|CARD_BONUS_3");
    // A later pass may bring the first top card back, so only the shuffle's step is certain.
    EXPECT_EQ(CardsOf(*cards, L"STAPEL_ABLAGE").size(), 3u);
    EXPECT_EQ(cards->GetIndex(), shuffledFrom + 1) << "the shuffle is one step of the history";
    EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::NORMAL);

    Click(L"CARD_SIDE_PANEL|CARD_BONUS_2");
    EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::REMOVE) << "armed for the next press";
    // The next press on a free column card takes it to the foundation.
    {
        std::vector<std::shared_ptr<Solitaire::Karte>> free;
        const std::shared_ptr<Solitaire::Kartenstapel> columns = cards->GetStapel(L"STAPEL_ARBEIT");
        ASSERT_TRUE(columns);
        columns->GetFreeKarten(free);
        ASSERT_FALSE(free.empty());
        const std::shared_ptr<Solitaire::Karte> taken = free.front();
        Engine::RECTANGLE<float> rect;
        taken->GetRect(rect, true, nullptr);
        ClickAt(cards->camera->WorldToScreen(
            cml::vector2f((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f), true));
        ASSERT_TRUE(taken->GetStapel());
        EXPECT_EQ(taken->GetStapel()->GetName(), L"STAPEL_ABLAGE");
        EXPECT_EQ(CardsOf(*cards, L"STAPEL_ABLAGE").size(), 4u);
        EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::NORMAL);
    }
    Click(L"CARD_SIDE_PANEL|CARD_BONUS_1");
    EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::NORMAL) << "Golf's columns lie face up";

    // The end of a won game plays the style's flight of three stars.
    const std::shared_ptr<Solitaire::Style> style = cards->styleManager->GetActualStyle();
    ASSERT_TRUE(style);
    EXPECT_GT(cards->PlayFlyAnimation(style->endFlyAnimations[3]), 0.0f);
    EXPECT_FALSE(cards->delayedSounds.empty()) << "the flight sounds";
    ASSERT_TRUE(StepUntil(
        [cards] {
            return std::all_of(cards->karten.begin(), cards->karten.end(),
                               [](const auto& card) { return !card->GetStapel() && card->IsAtRest(); });
        },
        20.0));
    for (const std::shared_ptr<Solitaire::Kartenstapel>& pile : cards->stapel)
        EXPECT_TRUE(CardsOf(*cards, pile->GetName().c_str()).empty());
}

// A deal that offers no move: the fixture game, chosen and started by the mouse, is announced lost
// on the table's panel once the table stands.
TEST_F(ProgramCards, ADealThatOffersNoMoveIsAnnouncedLost)
{
    const std::string fixtures = TestSupport::BesideTestExecutable(std::string(TEST_FIXTURES) + "/cards/");
    TestSupport::MountList::MountFolder(std::wstring(fixtures.begin(), fixtures.end()), 300, true);
    Solitaire::CardGameScreen& screen = *game->GetCardGameScreen();
    screen.LoadGames(L"nomove.mini");
    ASSERT_EQ(screen.GetEntries().size(), 8u);
    OpenCardGames();
    for (int step = 0; step < 8 && Chosen() != L"NO_MOVE"; ++step)
    {
        Click(L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER|NEXT");
        Step(25);
    }
    ASSERT_EQ(Chosen(), L"NO_MOVE");
    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    Step(40);
    Solitaire::Kartenmanager* const cards = screen.GetManager();
    ASSERT_TRUE(cards);
    EXPECT_TRUE(cards->zuege.empty());
    EXPECT_EQ(cards->result, -1);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_MOVES"), L"Moves: 0");
    const std::shared_ptr<Engine::GUIWindow> end = Window(L"CARD_SIDE_PANEL|I_CARD_END");
    ASSERT_TRUE(end);
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_END").rfind(L"No moves left", 0), 0u)
        << Text(L"CARD_SIDE_PANEL|I_CARD_END");
    EXPECT_TRUE(end->IsVisibleInTree(false)) << "the banner shows once the table's menu stands";
}
