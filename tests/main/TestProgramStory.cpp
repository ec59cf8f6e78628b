#include "ProgramDesktop.h"

#include "game/app/MinimapView.h"
#include "game/app/TutorialsAside.h"

#include "engine/gui/controls/GUIChoosePanel.h"

#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/Story.h"
#include "game/stories/StoryManager.h"

class ProgramStory : public ProgramDesktop
{
};

// A new player made on the player screen by a typed name, then the story: the main menu's "Story"
// opens the chapter map, a locked lantern does nothing, the first starts its level with its goals;
// the pause's restart shows the goals again. A finished chapter's evaluation stands before the map
// once.
TEST_F(ProgramStory, ANewPlayerPlaysTheFirstChapterFromTheMap)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");

    // The player screen's "New player": the name typed, then OK.
    Press(L"MAIN_MENU_ROW|MAIN_PLAYERS");
    ASSERT_TRUE(PumpUntilMenu(L"PROFIL", 1.0));
    Pump(30);
    Press(L"PROFIL_SCREEN|New");
    ASSERT_TRUE(PumpUntilMenu(L"PROFILANLEGEN", 1.0));
    Pump(30);
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetName(), L"TEMPORARY");
    for (const char* letter : {"A", "n", "n", "a"})
    {
        ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, letter));
        Pump(1);
    }
    std::wstring typed;
    Window(L"PROFILANLEGEN_PANEL|NP_NAMENSEINGABE")->GetText(typed);
    EXPECT_EQ(typed, L"Anna");
    Press(L"PROFILANLEGEN_PANEL|NP_OK");
    ASSERT_TRUE(PumpUntilMenu(L"PROFIL", 1.0));
    ASSERT_TRUE(game->GetProfilManager()->GetActiveProfil());
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetName(), L"Anna");
    EXPECT_EQ(game->GetProfilManager()->GetProfils().size(), 3u) << "Player 1, Walker and Anna";
    MahjonggTest::SetTutorialsAside(*game);
    MahjonggTest::SetStoriesAside(*game);
    Pump(30);
    Press(L"PROFIL_SCREEN|Back");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 1.0)) << Menu();
    Pump(40);

    Press(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 1.0));
    Pump(30);
    EXPECT_EQ(Window(L"MAP_MEDAL_2")->GetCurrentGoalName(), L"MEDAL_LOCKED");
    Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_2");
    Pump(10);
    EXPECT_EQ(ActiveMenu(), L"SPIELAUSWAHL") << "the second level waits for the first";
    Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0));
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L1");
    Pump(30);
    Press(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0));
    Pump(30);

    // The pause's restart: the same level anew, its goals first.
    Press(L"PAUSE_BUTTON_PANEL|PAUSE_OPEN");
    ASSERT_TRUE(PumpUntilMenu(L"PAUSE", 1.0));
    Pump(30);
    const auto before = Level();
    Press(L"PAUSE_PANEL|PAUSE_RESTART");
    ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
    EXPECT_NE(Level(), before);

    // The chapter finished: its evaluation comes before the map, once.
    game->GetUnlockManager()->SetUnlocked(L"KAPITEL_1_FINISHED", true, false, false);
    Pump(30);
    game->GetGameMenus()->GetManager()->SetActiveMenu(L"HAUPTMENU", -1.0);
    Pump(40);
    Press(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(PumpUntilMenu(L"KAPITEL_AUSWERTUNG", 1.0));
    Pump(60);
    Press(L"KAPITEL_AUSWERTUNG_PANEL|KA_CONTINUE");
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 1.0));
}

// Free play's type buttons: "Dragon" lists only dragon levels in their own lettering, and Start
// plays the listed one; "Pharaoh" then lists the pharaoh levels.
TEST_F(ProgramStory, ATypeButtonListsItsLevelsAndStartPlaysOne)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    Press(L"START_PANEL|PLAY");
    ASSERT_TRUE(PumpUntilMenu(L"FREIESSPIEL", 1.0));
    Pump(40);

    const auto listed = [this] {
        std::vector<int> types;
        for (const auto& level : game->GetChooserEntries())
            types.push_back(level->GetParams().type);
        return types;
    };
    const auto shownStyle = [this] {
        const auto panel =
            std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
        std::shared_ptr<Engine::GUIWindow> shown;
        if (panel)
            panel->GetCurrentWindow(shown);
        return shown ? shown->GetTextObject().GetNormalStyle().GetName() : std::wstring(L"(none)");
    };
    Press(L"FREE_PLAY_TYPES|FREE_PLAY_PHARAO");
    Pump(10);
    EXPECT_EQ(game->GetFreeLevelType(), int(Mahjongg::LevelType::PHARAO));
    ASSERT_FALSE(listed().empty());
    EXPECT_EQ(listed(), std::vector<int>(listed().size(), int(Mahjongg::LevelType::PHARAO)));
    EXPECT_EQ(shownStyle(), L"LEVEL_A_NORMAL");

    Press(L"FREE_PLAY_TYPES|FREE_PLAY_DRAGON");
    Pump(10);
    EXPECT_EQ(game->GetFreeLevelType(), int(Mahjongg::LevelType::DRAGON));
    ASSERT_FALSE(listed().empty());
    EXPECT_EQ(listed(), std::vector<int>(listed().size(), int(Mahjongg::LevelType::DRAGON)));
    EXPECT_EQ(shownStyle(), L"LEVEL_A_NORMAL");
    const std::wstring chosen = game->GetChosenFreeLevel()->GetName();

    Press(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    ASSERT_TRUE(PumpUntilMenu(L"INGAME", 3.0) || ActiveMenu() == L"ZIELE");
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), chosen);
    EXPECT_EQ(game->GetRunningLevel()->GetParams().type, Mahjongg::LevelType::DRAGON);
}

// The first chapter as a player plays it, through the mouse: "Story" plays the opening scene,
// then the map opens on the first lantern (in the middle of the map's panel, which scrolls sideways); a lantern shows
// its level's goals and "Play" starts it; a pair is taken, then the level ends as won; "Continue" leads to the map,
// where the minigame the level offers comes first and, finished, returns to the map with the level's medal and the next
// lantern open. The fourth level goes on to the fifth; the fifth brings the chapter's evaluation, then the Harbour's
// scene, and the map then opens on the Harbour.
TEST_F(ProgramStory, TheFirstChapterPlaysThroughItsMinigamesToTheHarbour)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    const auto opensOn = [this](const std::wstring& lantern) {
        return MahjonggTest::MapShows(Window(L"MINIMAP"), Window(lantern));
    };
    const auto medal = [this](int n) { return Window(L"MAP_MEDAL_" + std::to_wstring(n))->GetCurrentGoalName(); };
    // The opening scene comes first: "Next" turns its panels, "Skip" ends it on the map.
    Press(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
    ASSERT_TRUE(game->GetStoryManager()->IsStoryCurrent());
    EXPECT_EQ(game->GetStoryManager()->GetCurrent()->GetName(), L"STORY_INTRO");
    Pump(30);
    Press(L"STORY_BAR|STORY_NEXT");
    Pump(20);
    EXPECT_TRUE(game->GetStoryManager()->IsStoryCurrent());
    Press(L"STORY_BAR|STORY_SKIP");
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 3.0)) << Menu();
    EXPECT_FALSE(game->GetStoryManager()->IsStoryCurrent());
    Pump(30);
    const wchar_t* const minigames[] = {L"WIMMEL_STUDY", L"MEMORY_LANTERNS", L"UNTERSCHIEDE_MARKET"};
    for (int n = 1; n <= 5; ++n)
    {
        SCOPED_TRACE(n);
        if (n != 5)
        {
            EXPECT_TRUE(opensOn(L"MAP_LEVEL_" + std::to_wstring(n))) << "the map opens on the next level";
            Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_" + std::to_wstring(n));
        }
        ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
        ASSERT_TRUE(game->GetRunningLevel());
        EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L" + std::to_wstring(n));
        Pump(15);
        Press(L"ZIELE_PANEL|ZIELE_PLAY");
        ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0));
        Pump(15);
        cml::vector2f first;
        cml::vector2f second;
        ASSERT_TRUE(game->GetTestPair(first, second));
        const double before = Level()->GetPoints();
        PressAt(first);
        PressAt(second);
        Pump(10);
        EXPECT_GT(Level()->GetPoints(), before) << "the two clicks took the pair";
        // The test's hook: the level ends as won.
        Level()->EndLevel(true);
        ASSERT_TRUE(PumpUntilMenu(L"AUSWERTUNG", 5.0));
        Pump(30);
        Press(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
        if (n == 4)
            continue;
        if (n == 5)
        {
            ASSERT_TRUE(PumpUntilMenu(L"KAPITEL_AUSWERTUNG", 3.0)) << Menu();
            Pump(60);
            Press(L"KAPITEL_AUSWERTUNG_PANEL|KA_CONTINUE");
            ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
            EXPECT_EQ(game->GetStoryManager()->GetCurrent()->GetName(), L"STORY_HARBOUR");
            Pump(30);
            Press(L"STORY_BAR|STORY_SKIP");
            ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 3.0)) << Menu();
            Pump(30);
            EXPECT_NE(medal(5), L"MEDAL_NONE");
            EXPECT_EQ(medal(6), L"MEDAL_NONE") << "the Harbour's first lantern is open";
            EXPECT_TRUE(opensOn(L"MAP_LEVEL_6")) << "the map has moved on to the Harbour";
            break;
        }
        ASSERT_TRUE(PumpUntilMenu(L"MINIGAME", 3.0)) << Menu();
        ASSERT_TRUE(game->GetMinigameManager()->GetCurrent());
        EXPECT_EQ(game->GetMinigameManager()->GetCurrent()->GetName(), minigames[n - 1]);
        Pump(5);
        // The test's hook: the minigame ends with success.
        game->GetMinigameManager()->EndMinigame(Minigames::GameResult::SUCCESS);
        ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 3.0)) << Menu();
        Pump(30);
        EXPECT_TRUE(medal(n).starts_with(L"MEDAL_") && medal(n) != L"MEDAL_NONE" && medal(n) != L"MEDAL_LOCKED")
            << "the level's medal";
        EXPECT_EQ(medal(n + 1), L"MEDAL_NONE") << "the next lantern is open";
    }
}

// A loaded machine: the frame after the one that builds the first story level takes four seconds,
// and the goals come after it. The player's time still begins only with "Play" on the goals: they
// come with the clock at 0:00, the board standing behind them, and the clock runs after "Play".
TEST_F(ProgramStory, ThePlayersTimeBeginsWithPlayEvenWhenTheGoalsComeLate)
{
    PressFirstStoryLantern();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->GetRunningLevel() && game->GetRunningLevel()->GetStatistik());
    auto* const level = dynamic_cast<Mahjongg::Level*>(Level());
    ASSERT_NE(level, nullptr);
    Pump(1, 4.0);
    ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
    Pump(30);
    const auto played = [this] { return game->GetRunningLevel()->GetStatistik()->GetValue(L"PLAYED_TIME"); };
    EXPECT_EQ(played(), 0.0);
    EXPECT_FALSE(level->IsStarted());
    std::wstring clock;
    Window(L"DRAW_LEVEL_HG|SIDE_PANEL|I_TIME")->GetTextObject().GetText(clock);
    EXPECT_NE(clock.find(L"0:00"), std::wstring::npos) << std::string(clock.begin(), clock.end());

    Press(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0)) << Menu();
    Pump(40);
    EXPECT_TRUE(level->IsStarted());
    EXPECT_GT(played(), 1.0);
    EXPECT_LE(played(), 2.5);
}
