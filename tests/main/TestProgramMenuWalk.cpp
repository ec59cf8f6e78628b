#include "ProgramPlayer.h"

#include "game/app/TutorialsAside.h"

#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

using MenuWalk = ProgramPlayer;

// A level won, a dragon level lost by its clock, a third level left by its "Back": the chooser's
// "Back" then leads to the main menu, never to a result of a level that has ended.
TEST_F(MenuWalk, AfterTwoEndedLevelsTheChoosersBackReachesTheMainMenu)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    // The walk is about the menus after ended levels, not about the tutorial's strips over them.
    MahjonggTest::SetTutorialsAside(*game);
    Step(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    Click(L"START_PANEL|PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
    Step(30);

    StartLevel(L"bridge");
    ASSERT_TRUE(Level());
    for (int move = 0; move < 400 && !Level()->IsFinished(); ++move)
        PlayOneMove();
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"AUSWERTUNG"; }, 3.0)) << Where();
    EXPECT_GT(game->GetLastStars(), 0) << "Bridge is won";
    Step(30);
    Click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
    Step(30);

    // The dragon level is left alone until its dragon has walked off the board.
    StartLevel(L"DRAGON_MEADOW");
    ASSERT_TRUE(Level());
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"AUSWERTUNG"; }, 600.0));
    EXPECT_EQ(game->GetLastStars(), 0);
    Step(30);
    Click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
    Step(30);

    StartLevel(L"PHARAO_COURTYARD");
    Click(L"DRAW_LEVEL_HG|SIDE_PANEL|Back");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"FREIESSPIEL"; }, 1.0));
    EXPECT_FALSE(Level());
    Step(30);
    Click(L"FREE_PLAY_PANEL|FREE_PLAY_BACK");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"HAUPTMENU"; }, 1.0)) << "not stranded";
    Step(40);
    EXPECT_EQ(Window(L"START_PANEL")->GetCurrentGoalName(), L"ANI_ON");
    EXPECT_NE(Window(L"AUSWERTUNG_PANEL")->GetCurrentGoalName(), L"ANI_ON");
}
