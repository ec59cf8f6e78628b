#include "ProgramPlayer.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "support/DebugLines.h"
#include "support/TempFolder.h"

#include <algorithm>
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
// foundation, "Shuffle" puts another card on top of it, "Remove" is armed for the next press and
// "Turn up" finds no face-down column card. The style's win flight then takes every card off the
// table, and the table comes to rest.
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

    const std::shared_ptr<Solitaire::Karte> top = foundation.back();
    Click(L"CARD_SIDE_PANEL|CARD_BONUS_3");
    EXPECT_EQ(CardsOf(*cards, L"STAPEL_ABLAGE").size(), 3u);
    EXPECT_NE(CardsOf(*cards, L"STAPEL_ABLAGE").back(), top) << "another card on top";
    EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::NORMAL);

    Click(L"CARD_SIDE_PANEL|CARD_BONUS_2");
    EXPECT_EQ(cards->GetClickMode(), Solitaire::ClickMode::REMOVE) << "armed for the next press";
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
