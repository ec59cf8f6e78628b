/*
 * Presses named windows in the options and pause menus and compares what follows with the game's
 * own state. Both tests first add a profile and set the tutorials aside, then pump before they
 * touch the main menu. Where a later press needs a new menu, the test waits for it with
 * PumpUntilMenu and stops if it does not come.
 */
#include "ProgramDesktop.h"

#include "game/app/TutorialsAside.h"

#include "engine/gui/controls/GUIChoosePanel.h"
#include "game/mahjongg/select/Background.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

// The options and the pause's ways out, clicked as a player does.
class ProgramOptions : public ProgramDesktop
{
};

// The options' background arrow makes the next background the player's, and Apply keeps the
// player on the options.
TEST_F(ProgramOptions, TheBackgroundArrowChoosesThePlayersBackground)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0));
    Pump(40);
    const auto panel = engine->GetGUISystem()->GetWindow<Engine::GUIChoosePanel>(L"O_HGS");
    ASSERT_TRUE(panel);
    // With a single entry the arrow would have no other background to move to, and the comparison
    // with the old name could not hold.
    ASSERT_GE(panel->GetEntries().size(), 2u);
    const std::wstring own = game->GetBackgroundManager()->GetValueName();
    Press(L"OPTIONS_CHOICES|O_HGS|NEXT");
    Pump(20);
    std::shared_ptr<Engine::GUIWindow> shown;
    panel->GetCurrentWindow(shown);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->GetName(), own);
    EXPECT_EQ(game->GetBackgroundManager()->GetValueName(), shown->GetName());
    Press(L"OPTIONS_CHOICES|O_APPLY");
    Pump(10);
    EXPECT_EQ(ActiveMenu(), L"OPTIONEN");
}

// In the pause, "Main menu" leaves the level, and "Help" shows the level's help.
TEST_F(ProgramOptions, ThePauseLeadsToTheMainMenuAndToTheHelp)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(30);
    // A failed ASSERT in here returns only from the lambda, so the test checks HasFatalFailure
    // after each call.
    const auto playAndPause = [this] {
        PlayFreeLevel();
        if (HasFatalFailure())
            return;
        Press(L"PAUSE_BUTTON_PANEL|PAUSE_OPEN");
        ASSERT_TRUE(PumpUntilMenu(L"PAUSE", 1.0)) << Menu();
        Pump(30);
    };

    playAndPause();
    if (HasFatalFailure())
        return;
    // A level must be running first, or finding none after the press would prove nothing.
    ASSERT_TRUE(game->GetRunningLevel());
    Press(L"PAUSE_MORE|PAUSE_MAIN_MENU");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 1.0)) << Menu();
    EXPECT_FALSE(game->GetRunningLevel());
    EXPECT_FALSE(Level());
    Pump(40);

    // Leaving ended the first level, so the help needs another one started and paused.
    playAndPause();
    if (HasFatalFailure())
        return;
    Press(L"PAUSE_MORE|PAUSE_HELP");
    EXPECT_TRUE(PumpUntilMenu(L"TUTORIAL", 1.0)) << Menu();
    EXPECT_TRUE(Level()) << "the help comes over the level";
}
