#include "ProgramPlayer.h"

#include "game/app/TutorialsAside.h"

#include "engine/input/IInput.h"
#include "engine/input/InputStates.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"
#include "engine/input/InputFakes.h"

using ProgramStory = ProgramPlayer;

// A new player made on the player screen by a typed name, then the story: the main menu's "Story"
// opens the chapter map, a locked lantern does nothing, the first starts its level with its goals;
// the pause's restart shows the goals again. A finished chapter's evaluation stands before the map
// once.
TEST_F(ProgramStory, ANewPlayerPlaysTheFirstChapterFromTheMap)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
    MahjonggTest::SetTutorialsAside(*game);
    Step(30);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");

    // The player screen's "New player": the name typed, then OK.
    Click(L"MAIN_MENU_ROW|MAIN_PLAYERS");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"PROFIL"; }, 1.0));
    Step(30);
    Click(L"PROFILE_NEW_ROW|PROFILE_NEW");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"PROFILANLEGEN"; }, 1.0));
    Step(30);
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetName(), L"TEMPORARY");
    Engine::IKeyInput* const keys = engine->GetKeyInput();
    ASSERT_NE(keys, nullptr);
    InputFakes::FakeKeyState state;
    Engine::ProcessedList processed(L"TEST");
    for (const wchar_t ch : std::wstring(L"Anna"))
        keys->signals[0].KeyTyped.emit(state, ch, processed);
    Step(2);
    Click(L"PROFILANLEGEN_PANEL|NP_OK");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"PROFIL"; }, 1.0));
    ASSERT_TRUE(game->GetProfilManager()->GetActiveProfil());
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetName(), L"Anna");
    EXPECT_EQ(game->GetProfilManager()->GetProfils().size(), 2u);
    MahjonggTest::SetTutorialsAside(*game);
    Click(L"PROFILE_PANEL|PROFILE_BACK");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"HAUPTMENU"; }, 1.0));
    Step(40);

    Click(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"SPIELAUSWAHL"; }, 1.0));
    Step(30);
    EXPECT_EQ(Window(L"MAP_MEDAL_2")->GetCurrentGoalName(), L"MEDAL_LOCKED");
    Click(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_2");
    Step(10);
    EXPECT_EQ(ActiveMenu(), L"SPIELAUSWAHL") << "the second level waits for the first";
    Click(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"ZIELE"; }, 3.0));
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L1");
    Step(30);
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"INGAME"; }, 1.0));
    Step(30);

    // The pause's restart: the same level anew, its goals first.
    Click(L"PAUSE_BUTTON_PANEL|PAUSE_OPEN");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"PAUSE"; }, 1.0));
    Step(30);
    const auto before = Level();
    Click(L"PAUSE_PANEL|PAUSE_RESTART");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"ZIELE"; }, 3.0))
        << std::string(ActiveMenu().begin(), ActiveMenu().end());
    EXPECT_NE(Level(), before);

    // The chapter finished: its evaluation comes before the map, once.
    game->GetUnlockManager()->SetUnlocked(L"KAPITEL_1_FINISHED", true, false, false);
    Step(30);
    game->GetGameMenus()->GetManager()->SetActiveMenu(L"HAUPTMENU", -1.0);
    Step(40);
    Click(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"KAPITEL_AUSWERTUNG"; }, 1.0));
    Step(60);
    Click(L"KAPITEL_AUSWERTUNG_PANEL|KA_CONTINUE");
    ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"SPIELAUSWAHL"; }, 1.0));
}
