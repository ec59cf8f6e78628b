#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControllerManager.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/TextManager.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/elements/GUITextures.h"
#include "game/mahjongg/MahjonggSettings.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"

#include "game/app/TutorialsAside.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Mahjongg::StoryMahjonggGame;

    // The shipped game with its first chapter, a renderer that only keeps account, no particles,
    // and a writable save folder.
    class GameMenus : public ::testing::Test
    {
    protected:
        GameMenus()
        {
            std::filesystem::create_directories(own.Path() / "partikel");
            own.Write("partikel/partikel.par", "<PARTIKELSYSTEM/>");
            TestSupport::MountList::MountFolder(own.Root(), 0, false);
            const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
            const std::string content = TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR);
            TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 1, true);
            TestSupport::MountList::MountFolder(std::wstring(content.begin(), content.end()), 2, true);
            sound = std::make_shared<SoundFakes::Sound>(engine->GetSoundManager()->GetParams());
            engine->GetSoundManager()->InstallSound(sound);
            renderer = std::make_shared<Fakes::Renderer>(&params, engine);
            engine->GetDisplay()->InstallRenderer(renderer);
        }
        ~GameMenus() override
        {
            game.reset();
            engine->GetDisplay()->UninstallRenderer(renderer);
            engine->GetSoundManager()->UninstallSound(sound);
        }

        void SetUp() override
        {
            game = std::make_unique<StoryMahjonggGame>();
            menus = game->GetGameMenus()->GetManager();
        }

        // A player who knows the game.
        void AddPlayer(const std::wstring& name, bool activate = true)
        {
            game->GetProfilManager()->AddProfil(activate, std::make_shared<Misc::BaseProfil>(name));
            MahjonggTest::SetTutorialsAside(*game);
            MahjonggTest::SetStoriesAside(*game);
        }

        void Frames(int count = 20)
        {
            Engine::Timer& timer = engine->GetUpdateTimer();
            for (int step = 0; step < count; ++step)
            {
                ++Engine::InputControllerManager::EventCounter;
                timer.Update(0.1, true);
                engine->updateSignal.emit(timer);
            }
        }

        std::wstring Active() const
        {
            const std::shared_ptr<Menues::Menu> menu = menus->GetActiveMenu();
            return menu ? menu->GetName() : L"";
        }

        bool Check(const std::wstring& name)
        {
            bool allowed = true;
            game->onDialogResult(name, allowed);
            return allowed;
        }

        std::shared_ptr<Mahjongg::MahjonggLevelCategories> Story(const std::wstring& level) const
        {
            const std::shared_ptr<Misc::Category> tree = game->GetStoryLevels(L"KAPITEL_1");
            const std::shared_ptr<Misc::Category> found = tree ? tree->FindCategory(level, true) : nullptr;
            return found ? found->GetItem<Mahjongg::MahjonggLevelCategories>() : nullptr;
        }

        // The story level started from the map, its goals screen passed: it is being played.
        void PlayStory(const std::wstring& level)
        {
            menus->SetActiveMenu(L"SPIELAUSWAHL", -1.0);
            Frames();
            ASSERT_TRUE(game->startLevel(Story(level)));
            Frames();
            ASSERT_EQ(Active(), L"ZIELE");
            menus->SetActiveMenu(L"INGAME", -1.0);
            Frames();
        }

        // The running level ends, and its result screen comes.
        void EndRunning(bool won)
        {
            game->GetLevel()->EndLevel(won);
            Frames(40);
            ASSERT_EQ(Active(), L"AUSWERTUNG");
        }

        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        TestSupport::MountList mounts;
        TestSupport::TempFolder own;
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer;
        std::shared_ptr<SoundFakes::Sound> sound;
        std::unique_ptr<StoryMahjonggGame> game;
        std::shared_ptr<Menues::MenuManager> menus;
    };
}

// Where the start menus lead: the main menu with a player, the player list with players but none
// active, and the first player's creation without any.
TEST_F(GameMenus, TheStartMenusEndWhereThePlayersStand)
{
    struct Case
    {
        int players;
        bool active;
        const wchar_t* menu;
        bool first;
    };
    const Case cases[] = {
        {0, false, L"PROFILANLEGEN", true}, {2, false, L"PROFIL", false}, {2, true, L"HAUPTMENU", false}};
    for (const Case& c : cases)
    {
        const auto profils = game->GetProfilManager();
        while (!profils->GetProfils().empty())
            profils->DeleteProfil(profils->GetProfils().front());
        for (int n = 0; n < c.players; ++n)
            AddPlayer(L"P" + std::to_wstring(n), false);
        if (c.active)
            profils->SetActiveProfil(profils->GetProfils().back());
        else
            profils->SetActiveProfil(nullptr);
        MahjonggTest::SetTutorialsAside(*game);
        menus->SetActiveMenu(L"OPTIONEN", -1.0);
        game->onMenuAction(L"START_MENU_END");
        EXPECT_EQ(Active(), c.menu) << c.players << c.active;
        EXPECT_EQ(game->IsFirstProfile(), c.first) << c.players << c.active;
        // The creation's temporary player is dropped again.
        Check(L"CREATE_NEW_PROFIL_CANCELED");
        EXPECT_FALSE(game->IsFirstProfile());
    }
}

// The player checks: a full list refuses a new player; leaving the list needs an active player; a
// name not typed is the first free "Player n"; a taken name refuses and keeps the temporary player.
TEST_F(GameMenus, PlayersAreMadeWithFreeNamesAndTheChecksRefuseWhatCannotBe)
{
    Engine::TextManager& texts = *engine->GetTextManager();
    std::wstring two;
    std::wstring three;
    std::wstring four;
    texts.GetText(L"PLAYERNAME").Format(two, 2);
    texts.GetText(L"PLAYERNAME").Format(three, 3);
    texts.GetText(L"PLAYERNAME").Format(four, 4);
    ASSERT_NE(two, three);
    AddPlayer(two);
    AddPlayer(three);
    const auto profils = game->GetProfilManager();

    // The name field of the creation screen, showing its preset.
    const std::shared_ptr<Engine::GUIWindow> input =
        engine->GetGUISystem()->GetWindow<Engine::GUIWindow>(L"PROFILANLEGEN_PANEL|NP_NAMENSEINGABE");
    ASSERT_TRUE(input);

    // The preset text counts as no name: with two players the first candidate is 3, which is taken.
    game->onMenuChanged(L"PROFILANLEGEN", L"PROFIL");
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"TEMPORARY");
    EXPECT_TRUE(Check(L"CREATE_NEW_PROFIL"));
    ASSERT_TRUE(profils->GetActiveProfil());
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), four);
    EXPECT_EQ(profils->GetProfils().size(), 3u);

    game->onMenuChanged(L"PROFILANLEGEN", L"PROFIL");
    input->GetTextObject().SetText(two, false);
    EXPECT_FALSE(Check(L"CREATE_NEW_PROFIL")) << "the name is taken";
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"TEMPORARY");
    input->GetTextObject().SetText(L"Anna", false);
    EXPECT_TRUE(Check(L"CREATE_NEW_PROFIL"));
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"Anna");

    // Cancelling the creation gives the player who was active back.
    game->onMenuChanged(L"PROFILANLEGEN", L"PROFIL");
    Check(L"CREATE_NEW_PROFIL_CANCELED");
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"Anna");

    EXPECT_TRUE(Check(L"TO_CREATE_NEW_PROFIL"));
    for (int n = 0; profils->GetProfils().size() < StoryMahjonggGame::kMaxProfils; ++n)
        AddPlayer(L"Extra" + std::to_wstring(n));
    EXPECT_FALSE(Check(L"TO_CREATE_NEW_PROFIL"));

    EXPECT_TRUE(Check(L"PROFIL_BACK_TO_MAINMENU"));
    game->onMenuAction(L"DELETE_ACTIVE_PROFIL");
    EXPECT_FALSE(profils->Get(L"Extra0") && profils->GetActiveProfil() == profils->Get(L"Extra0"));
    EXPECT_FALSE(profils->GetActiveProfil());
    EXPECT_FALSE(Check(L"PROFIL_BACK_TO_MAINMENU"));
    EXPECT_EQ(profils->GetProfils().size(), StoryMahjonggGame::kMaxProfils - 1);
}

// A level type's button lists that type's levels; Start plays the chosen one; two turns of the
// view make a quarter turn, from (1, 0) when the camera had no direction.
TEST_F(GameMenus, TheTypeButtonsListTheirLevelsAndTheViewTurnsByEighths)
{
    AddPlayer(L"Tester");
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Frames();
    game->onMenuAction(L"START_DRAGON");
    EXPECT_EQ(game->GetFreeLevelType(), 1);
    std::vector<std::wstring> listed;
    for (const auto& level : game->GetChooserEntries())
        listed.push_back(level->GetName());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"DRAGON_MEADOW", L"DRAGON_STEPS"}));
    game->onMenuAction(L"START_NORMAL");
    ASSERT_TRUE(game->ChooseFreeLevel(L"bridge"));
    game->onMenuAction(L"START_FREE_GAME");
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"bridge");

    Mahjongg::BaseLevel* const level = game->GetLevel();
    ASSERT_TRUE(level);
    const auto cameras = level->GetCameras();
    ASSERT_FALSE(cameras.empty());
    cameras.front()->SetShiftDirection(Mahjongg::CameraGUISlot::Vector(0.0f, 0.0f), 0.0f);
    game->onMenuAction(L"CHANGE_VIEW");
    game->onMenuAction(L"CHANGE_VIEW");
    Mahjongg::CameraGUISlot::Vector turned;
    cameras.front()->GetShiftDirection(turned, true);
    EXPECT_NEAR(turned[0], 0.0f, 0.5f);
    EXPECT_NEAR(turned[1], StoryMahjonggGame::kViewDistance, 0.5f);
    game->onMenuAction(L"CHANGE_VIEW_CCW");
    cameras.front()->GetShiftDirection(turned, true);
    EXPECT_NEAR(turned[0], StoryMahjonggGame::kViewDistance * std::sqrt(0.5f), 0.5f);

    // Free play's restart starts the same level anew; the pause and the level's "Back" are
    // refused once the level ended, while its result is on the way.
    const auto before = game->GetLevel();
    EXPECT_TRUE(Check(L"RESTART"));
    EXPECT_NE(game->GetLevel(), before);
    EXPECT_TRUE(Check(L"GOTO_PAUSE"));
    EXPECT_TRUE(Check(L"LEVEL_BACK"));
    game->GetLevel()->EndLevel(true);
    Frames(2);
    EXPECT_FALSE(Check(L"GOTO_PAUSE"));
    EXPECT_FALSE(Check(L"LEVEL_BACK"));
    // Closing its result returns to free play.
    Frames(40);
    game->onMenuAction(L"AUSWERTUNG_CLOSE");
    Frames();
    EXPECT_EQ(Active(), L"FREIESSPIEL");
}

// The story's flow from the map: a lantern starts its level with its goals, a restart shows them
// again, a lost level is played again, a won one with a next level goes on to it, and the last
// one returns to the map; the chapter's evaluation comes once before the map.
TEST_F(GameMenus, StoryLevelsFlowFromTheMapAndBackToIt)
{
    AddPlayer(L"Tester");
    const auto map = game->GetMap();
    const std::shared_ptr<Misc::MapItem<6>> first = map->Get(L"K1_L1");
    const std::shared_ptr<Misc::MapItem<6>> second = map->Get(L"K1_L2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetState(), 2u);
    EXPECT_EQ(second->GetState(), 1u) << "locked until the first has a star";

    menus->SetActiveMenu(L"SPIELAUSWAHL", -1.0);
    Frames();
    game->onMapItemClicked(*second);
    EXPECT_FALSE(game->GetRunningLevel());
    game->onMapItemClicked(*first);
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L1");
    Frames();
    EXPECT_EQ(Active(), L"ZIELE");

    // A restart from the level's own menu shows the goals again.
    menus->SetActiveMenu(L"INGAME", -1.0);
    Frames();
    ASSERT_EQ(Active(), L"INGAME");
    EXPECT_TRUE(Check(L"RESTART"));
    Frames();
    EXPECT_EQ(Active(), L"ZIELE");

    // Lost: the same level again, with its goals.
    menus->SetActiveMenu(L"INGAME", -1.0);
    Frames();
    EndRunning(false);
    game->onMenuAction(L"AUSWERTUNG_CLOSE");
    Frames();
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L1");
    EXPECT_EQ(Active(), L"ZIELE");

    // Won without a next level: the stars reach the map, the minigame they offer comes on the way
    // to it, and the map comes back after it.
    menus->SetActiveMenu(L"INGAME", -1.0);
    Frames();
    EndRunning(true);
    game->onMenuAction(L"AUSWERTUNG_CLOSE");
    Frames();
    EXPECT_EQ(Active(), L"MINIGAME");
    ASSERT_TRUE(game->GetMinigameManager()->GetCurrent());
    EXPECT_EQ(game->GetMinigameManager()->GetCurrent()->GetName(), L"WIMMEL_STUDY");
    game->GetMinigameManager()->EndMinigame(Minigames::GameResult::SKIP);
    Frames(40);
    EXPECT_EQ(Active(), L"SPIELAUSWAHL");
    EXPECT_FALSE(game->GetRunningLevel());
    EXPECT_GE(first->GetState(), 3u);
    EXPECT_EQ(second->GetState(), 2u);

    // The fourth level, once the second and third have their stars, goes on to the fifth.
    // (The minigames those stars offer count as played.)
    for (const wchar_t* star : {L"MEMORY_LANTERNS_SKIP", L"UNTERSCHIEDE_MARKET_SKIP", L"K1_L2_STAR1", L"K1_L3_STAR1"})
        game->GetUnlockManager()->SetUnlocked(star, true, false, false);
    PlayStory(L"K1_L4");
    EndRunning(true);
    game->onMenuAction(L"AUSWERTUNG_CLOSE");
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L5");
    EXPECT_GE(map->Get(L"K1_L4")->GetState(), 3u);

    // The fifth's star finishes the chapter: its evaluation comes once, on the way to the map.
    Frames();
    menus->SetActiveMenu(L"INGAME", -1.0);
    Frames();
    EndRunning(true);
    game->onMenuAction(L"AUSWERTUNG_CLOSE");
    Frames();
    EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(L"KAPITEL_1_FINISHED"));
    EXPECT_EQ(Active(), L"KAPITEL_AUSWERTUNG");
    menus->SetActiveMenu(L"SPIELAUSWAHL", -1.0);
    EXPECT_EQ(Active(), L"SPIELAUSWAHL");
}

// The options offer the player's unlocked backgrounds and tile sets, the player's own shown
// first; opening them stores nothing, a step of a panel makes its look the player's, and Apply
// lets the step go on.
TEST_F(GameMenus, TheOptionsOfferTheUnlockedLooksAndAChoiceIsThePlayers)
{
    AddPlayer(L"Tester");
    Mahjongg::BackgroundManager* const backgrounds = game->GetBackgroundManager();
    const std::wstring own = backgrounds->GetValueName();
    menus->SetActiveMenu(L"OPTIONEN", -1.0);
    Frames();
    Engine::GUISystem* const gui = engine->GetGUISystem();
    const auto names = [](const Engine::GUIChoosePanel& panel) {
        std::vector<std::wstring> listed;
        for (const auto& entry : panel.GetEntries())
            listed.push_back(entry->GetName());
        return listed;
    };
    const auto unlocked = [](const auto& values) {
        std::vector<std::wstring> listed;
        for (const auto& value : values)
            listed.push_back(value->GetName());
        return listed;
    };
    const auto hgs = gui->GetWindow<Engine::GUIChoosePanel>(L"O_HGS");
    const auto sets = gui->GetWindow<Engine::GUIChoosePanel>(L"O_SETS");
    ASSERT_TRUE(hgs && sets);
    ASSERT_GE(hgs->GetEntries().size(), 2u);
    EXPECT_EQ(names(*hgs), unlocked(backgrounds->GetUnlockedValues()));
    EXPECT_EQ(names(*sets), unlocked(game->GetStonesManager()->GetUnlockedValues()));
    const std::vector<std::wstring> offered = names(*hgs);
    for (const auto& background : backgrounds->GetAll())
        if (!background->IsUnlocked())
        {
            EXPECT_EQ(std::count(offered.begin(), offered.end(), background->GetName()), 0);
        }
    std::shared_ptr<Engine::GUIWindow> shown;
    hgs->GetCurrentWindow(shown);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetName(), own);
    EXPECT_EQ(backgrounds->GetValueName(), own);

    hgs->SetIndex(int32_t((hgs->GetCurrentIndex() + 1) % hgs->GetEntries().size()), true);
    hgs->GetCurrentWindow(shown);
    EXPECT_NE(backgrounds->GetValueName(), own);
    EXPECT_EQ(backgrounds->GetValueName(), shown->GetName());
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetValue(backgrounds->GetKey()), shown->GetName());
    EXPECT_TRUE(Check(L"APPLY_OPTIONS"));

    // Opened again, the options show the new choice.
    menus->SetActiveMenu(L"HAUPTMENU", -1.0);
    Frames();
    menus->SetActiveMenu(L"OPTIONEN", -1.0);
    Frames();
    const std::wstring chosen = backgrounds->GetValueName();
    gui->GetWindow<Engine::GUIChoosePanel>(L"O_HGS")->GetCurrentWindow(shown);
    EXPECT_EQ(shown->GetName(), chosen);
}

// The pause's "Main menu" keeps the level's stars and leaves the level.
TEST_F(GameMenus, LeavingForTheMainMenuEndsTheLevel)
{
    AddPlayer(L"Tester");
    PlayStory(L"K1_L1");
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_TRUE(Check(L"EXIT_ACTUAL_GAME"));
    EXPECT_FALSE(game->GetRunningLevel());
    EXPECT_FALSE(game->GetLevel());
    EXPECT_TRUE(Check(L"EXIT_ACTUAL_GAME")) << "without a level nothing is left";
}

namespace
{
    // The shipped game whose GUI data has no button prefab for casual players. The GUI system
    // keeps the prefabs of every game made in the process: the test runs in a process of its own.
    class GameMenusWithoutCasualButtonDeathTest : public GameMenus
    {
    protected:
        GameMenusWithoutCasualButtonDeathTest()
        {
            const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
            std::ifstream in(std::filesystem::path(data) / "GUI" / "profiles.gui", std::ios::binary);
            std::string gui((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t from = gui.find("<WINDOW NAME=\"PROFIL_BUTTON_CASUAL_PREFAB\"");
            const size_t to = gui.find("</WINDOW>", from);
            if (from != std::string::npos && to != std::string::npos)
                gui.erase(from, to + std::string("</WINDOW>").size() - from);
            own.Write("GUI/profiles.gui", gui);
        }
    };
}

// Without a casual prefab a casual player's button is a copy of the normal one; the active
// player's button is marked, and a deleted player's button goes with the player.
TEST_F(GameMenusWithoutCasualButtonDeathTest, ACasualPlayerGetsTheNormalButton)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Engine::GUISystem* const gui = engine->GetGUISystem();
            std::shared_ptr<Engine::GUIWindow> prefab;
            std::shared_ptr<Engine::GUIWindow> casualPrefab;
            gui->GetPrefab(prefab, StoryMahjonggGame::kProfilButtonPrefab);
            gui->GetPrefab(casualPrefab, StoryMahjonggGame::kProfilButtonCasualPrefab);
            AddPlayer(L"Anna", false);
            AddPlayer(L"Ben");
            game->GetProfilManager()->Get(L"Ben")->SetValue(game->GetCasualMode()->GetKey(), L"1");
            menus->SetActiveMenu(L"PROFIL", -1.0);
            Frames();
            // The name of the picture a button's plate shows.
            const auto plate = [](Engine::GUIWindow& window) {
                const auto goal = window.GetTextureGoals().find(L"PLATE");
                const std::shared_ptr<Engine::Animation2D> shown =
                    goal == window.GetTextureGoals().end() ? nullptr : goal->second->GetAnimation(0);
                return shown ? shown->GetName() : std::wstring();
            };
            const auto buttons = game->GetProfileButtons();
            const bool two = buttons.size() == 2u;
            const bool ordered = two && buttons[0].first->GetName() == L"Anna" && buttons[1].first->GetName() == L"Ben";
            const bool normal = two && prefab && !plate(*buttons[1].first).empty() &&
                                plate(*buttons[1].first) == plate(*prefab) &&
                                plate(*buttons[1].first) == plate(*buttons[0].first);
            const bool marked = two && buttons[1].first->GetCurrentGoalName() == L"ANI_MARK" &&
                                buttons[0].first->GetCurrentGoalName() == L"ANI_NORMAL";
            game->onMenuAction(L"DELETE_ACTIVE_PROFIL");
            const bool deleted =
                game->GetProfileButtons().size() == 1u && game->GetProfileButtons()[0].first->GetName() == L"Anna";
            std::_Exit(TestSupport::AllHold({{"the GUI data has no casual prefab", prefab && !casualPrefab},
                                             {"one button per player, in the players' order", ordered},
                                             {"the casual player's button is a normal one", normal},
                                             {"the active player's button is marked, the other not", marked},
                                             {"the deleted player's button is gone", deleted}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
