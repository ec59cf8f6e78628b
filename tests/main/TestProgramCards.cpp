#include "ProgramPlayer.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/TempFolder.h"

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

    Click(L"CARD_GAMES_PANEL|CARD_GAME_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KARTENTISCH"; }, 2.0)) << Where();
    Step(30);
    Solitaire::Kartenmanager* const cards = game->GetCardGameScreen()->GetManager();
    ASSERT_TRUE(cards);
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
    EXPECT_EQ(Text(L"CARD_SIDE_PANEL|I_CARD_END"), L"No moves left");
    EXPECT_TRUE(end->IsVisibleInTree(false)) << "the banner shows once the table's menu stands";
}
