#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/app/GameMenus.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/misc/profile/Category.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include "game/app/TutorialsAside.h"
#include "game/tutorial/TutorialManager.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using Mahjongg::StoryMahjonggGame;

    // The shipped content with a renderer and a sound that only keep account, no particles and no
    // start screen (whose textures would go to managers of their own), and a writable save folder
    // that also holds a free-play list of its own: a pharaoh tree whose one level has no layout.
    class FreePlay : public ::testing::Test
    {
    protected:
        FreePlay()
        {
            std::filesystem::create_directories(own.Path() / "partikel");
            own.Write("partikel/partikel.par", "<PARTIKELSYSTEM/>");
            std::filesystem::create_directories(own.Path() / "level");
            own.Write("level/categories_zz.cat",
                      "<CATEGORIES><FREE_LEVELS_PHARAO><CATEGORY_PHARAO NAME=\"nowhere\" DEFAULT_UNLOCKED=\"1\">"
                      "<PARAMS LEVEL_FILE=\"level\\no_such_layout.xml\"/></CATEGORY_PHARAO></FREE_LEVELS_PHARAO>"
                      "</CATEGORIES>");
            TestSupport::MountList::MountFolder(own.Root(), 0, false);
            for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 1}, std::pair{MAHJONGG_CONTENT_DIR, 2}})
            {
                const std::string path = TestSupport::BesideTestExecutable(folder);
                TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), priority, true);
            }
            sound = std::make_shared<SoundFakes::Sound>(engine->GetSoundManager()->GetParams());
            engine->GetSoundManager()->InstallSound(sound);
            renderer = std::make_shared<Fakes::Renderer>(&params, engine);
            engine->GetDisplay()->InstallRenderer(renderer);
        }
        ~FreePlay() override
        {
            engine->GetDisplay()->UninstallRenderer(renderer);
            engine->GetSoundManager()->UninstallSound(sound);
        }

        // A player's game with the named free level started and its goals left, the tutorials
        // aside.
        void PlayFreeLevel(StoryMahjonggGame& game, const wchar_t* level)
        {
            game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
            MahjonggTest::SetTutorialsAside(game);
            game.GetGameMenus()->GetManager()->SetActiveMenu(L"FREIESSPIEL", -1.0);
            Settle();
            ASSERT_TRUE(game.ChooseFreeLevel(level));
            Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
            Settle();
            Click(L"ZIELE_PANEL|ZIELE_PLAY");
        }

        void Settle(int frames = 20)
        {
            Engine::Timer& timer = engine->GetUpdateTimer();
            for (int step = 0; step < frames; ++step)
            {
                // Each frame's input step moves the input event counter.
                ++Engine::InputControllerManager::EventCounter;
                timer.Update(0.1, true);
                engine->updateSignal.emit(timer);
            }
        }

        // The shipped game with a player who knows it, and the fake sound knowing the shell's cues.
        std::unique_ptr<StoryMahjonggGame> MakeGame()
        {
            auto game = std::make_unique<StoryMahjonggGame>();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
            MahjonggTest::SetTutorialsAside(*game);
            MahjonggTest::SetStoriesAside(*game);
            sound->LoadDefinitions(LR"(<SOUNDS><CUE NAME="MATCH"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="BONUS_1_READY"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="BONUS_2_READY"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="BONUS_3_READY"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="BONUS_4_READY"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="TIPP"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="LOSE"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE>
                <CUE NAME="STAR"><WAVES_TO_PLAY><WAVE WAVE="w"/></WAVES_TO_PLAY></CUE></SOUNDS>)");
            return game;
        }

        // A story chapter "KAPITEL_T" of three levels on the map, whose states 1 to 5 each need the
        // unlock "<level>_<state>", so that a test sets their stars; a chapter "KAPITEL_U" without
        // a story tree; and the tree of KAPITEL_T with its level T1 on the bridge, which shows its
        // tasks, names its chapter and has a background of its own.
        void WriteStoryChapter()
        {
            std::string items;
            for (const char* level : {"T1", "T2", "T3"})
            {
                items += std::string("<MAP_ITEM NAME=\"") + level + "\">";
                for (int n = 1; n <= 5; ++n)
                    items += "<STATE_" + std::to_string(n) + "><NEEDED_UNLOCKS><UNLOCKED NAME=\"" + level + "_" +
                             std::to_string(n) + "\"/></NEEDED_UNLOCKS></STATE_" + std::to_string(n) + ">";
                items += "</MAP_ITEM>";
            }
            own.Write("map_chapter.map",
                      "<MAP>" + items +
                          "<MAP_CATEGORIE NAME=\"KAPITEL_T\">\"|T1|\" \"|T2|\" \"|T3|\"</MAP_CATEGORIE>"
                          "<MAP_CATEGORIE NAME=\"KAPITEL_U\">\"|T1|\"</MAP_CATEGORIE></MAP>");
            own.Write("level/categories_story.cat",
                      "<CATEGORIES><KAPITEL_T NAME=\"KAPITEL_T\" TEXT_ID_CHAPTER=\"LEVEL_BRIDGE\">"
                      "<CATEGORY_KAPITEL_T NAME=\"T1\" TEXT_ID_LEVEL=\"LEVEL_BRIDGE\" TEXT_ID_CHAPTER=\"LEVEL_CLASSIC\""
                      " SHOW_AUFGABEN=\"1\" BACKGROUND_TYPE=\"DUSK\"><PARAMS LEVEL_FILE=\"level\\bridge.xml\"/>"
                      "<GOAL TYPE=\"WIN\" STARS=\"STAR1 STAR2 STAR3\"/></CATEGORY_KAPITEL_T>"
                      "</KAPITEL_T></CATEGORIES>");
        }

        // A player who switched tutorials off (only the level's own tutorial shows to him) and
        // knows the stories.
        static void AddPlayerWithTutorialsOff(StoryMahjonggGame& game)
        {
            auto player = std::make_shared<Misc::BaseProfil>(L"Tester");
            player->SetValue(L"SHOW_TUTORIALS", L"0");
            game.GetProfilManager()->AddProfil(true, player);
            MahjonggTest::SetStoriesAside(game);
        }

        static std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path)
        {
            return Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow<Engine::GUIWindow>(path);
        }

        static std::wstring Goal(const std::wstring& path)
        {
            const std::shared_ptr<Engine::GUIWindow> window = Window(path);
            return window ? window->GetCurrentGoalName() : L"(missing)";
        }

        static std::wstring Text(const std::wstring& path)
        {
            std::wstring text;
            if (const std::shared_ptr<Engine::GUIWindow> window = Window(path))
                window->GetText(text);
            return text;
        }

        static void Click(const std::wstring& path)
        {
            const std::shared_ptr<Engine::GUIWindow> button = Window(path);
            ASSERT_TRUE(button) << std::string(path.begin(), path.end());
            // A click comes with the device event that moves the input event counter.
            ++Engine::InputControllerManager::EventCounter;
            button->Clicked.emit(*button, Engine::CursorAction::ACTION1);
        }

        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        TestSupport::MountList mounts;
        TestSupport::TempFolder own;
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer;
        std::shared_ptr<SoundFakes::Sound> sound;
    };

    struct TextCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onText(Engine::GUIWindow&)
        {
            ++texts;
            return 0;
        }
        int texts = 0;
    };

    std::vector<std::wstring> Names(const std::vector<std::shared_ptr<Mahjongg::MahjonggLevelCategories>>& levels)
    {
        std::vector<std::wstring> names;
        for (const auto& level : levels)
            names.push_back(level->GetName());
        return names;
    }
}

TEST_F(FreePlay, ALevelFromTheListPlaysWithThePlayersLooksShowsItsGoalsAndEndsWithItsStars)
{
    {
        StoryMahjonggGame game;
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
        MahjonggTest::SetTutorialsAside(game);
        // Each type's list holds its levels in the order they were read.
        game.onMenuAction(L"START_PHARAO");
        EXPECT_EQ(Names(game.GetChooserEntries()), (std::vector<std::wstring>{L"nowhere"}));
        game.onMenuAction(L"START_NORMAL");
        EXPECT_EQ(Names(game.GetChooserEntries()),
                  (std::vector<std::wstring>{L"CLASSIC", L"bridge", L"lantern", L"crossroads", L"mosaic", L"spiral",
                                             L"waves"}));
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
        EXPECT_EQ(game.GetBackgroundManager()->GetUnlockedValues().size(), 3u) << "LANTERNS waits for its unlock";
        const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
        menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
        Settle();
        EXPECT_EQ(Goal(L"LEVEL_CHOOSE_PANEL"), L"ANI_ON");

        // A level whose layout cannot be built is refused: the player stays on free play.
        ASSERT_TRUE(game.ChooseFreeLevel(L"nowhere"));
        EXPECT_FALSE(game.StartFreeGame());
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"FREIESSPIEL");
        EXPECT_FALSE(game.GetRunningLevel());

        ASSERT_TRUE(game.ChooseFreeLevel(L"crossroads"));
        // The choose panel shows the chosen level, and a step of the panel chooses for the game.
        const auto panel =
            std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->GetEntries().size(), game.GetChooserEntries().size());
        std::shared_ptr<Engine::GUIWindow> shown;
        panel->GetCurrentWindow(shown);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetName(), L"crossroads");
        EXPECT_FALSE(Text(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER|ENTRIES|crossroads").empty());
        panel->SetIndex(int32_t(panel->GetCurrentIndex()) + 1, true);
        EXPECT_EQ(game.GetChosenFreeLevel()->GetName(), L"mosaic");
        ASSERT_TRUE(game.ChooseFreeLevel(L"crossroads"));
        Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
        Settle();
        // Free play shows no goals screen: its goals stand on the side panel.
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
        const std::shared_ptr<Mahjongg::MahjonggLevelCategories> level = game.GetRunningLevel();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetName(), L"crossroads");
        // The entry names a tile set and a background of its own; free play keeps the player's.
        EXPECT_EQ(level->GetStonesType(), L"JADE");
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"CLASSIC");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
        std::shared_ptr<Engine::GUIWindow> copy;
        EXPECT_TRUE(Window(L"DRAW_LEVEL_HG|DRAW_BACKGROUND")->GetSubWindow(copy, L"BG_PAPER"));
        float played = -1.0f;
        EXPECT_TRUE(level->GetPlayedTime(played));
        EXPECT_GT(played, 0.0f);
        // Three goals: the win, the bonus tiles and the hint; the other rows are gone.
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_0"), L"ANI_NOTFULLFILLED");
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_2"), L"ANI_FULLFILLED_NOT_HARD");
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_4"), L"ANI_OFF");
        EXPECT_FALSE(Text(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_TEXT_0").empty());
        // A hint is bought with the mana of three pairs; before, it is refused and costs nothing.
        Click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2");
        EXPECT_EQ(level->GetStatistik()->GetValue(L"BONUS_2"), 0.0);
        while (game.GetMana() < game.GetGameStyle().manaNeededBonus[1])
        {
            cml::vector2f first;
            cml::vector2f second;
            ASSERT_TRUE(game.GetTestPair(first, second));
            game.GetLevel()->OnClick(first);
            game.GetLevel()->OnClick(second);
        }
        const float mana = game.GetMana();
        Click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2");
        EXPECT_EQ(level->GetStatistik()->GetValue(L"BONUS_2"), 1.0);
        // The run's statistics reach the player's only at the level's end.
        EXPECT_EQ(level->GetEntryStatistik()->GetValue(L"BONUS_2"), 0.0);
        EXPECT_EQ(game.GetMana(), mana - game.GetGameStyle().manaNeededBonus[1]);

        // While the level's clock stands the head-up display rests: its points are not written
        // again. Running, the shown points chase the level's.
        const std::shared_ptr<Engine::GUIWindow> points = Window(L"I_POINTS");
        ASSERT_TRUE(points);
        EXPECT_FALSE(Text(L"I_POINTS").empty());
        game.GetLevelTimer()->paused |= 1u;
        Settle(2);
        TextCounter counter;
        points->GetTextObject().TextChanged.connect(&counter, &TextCounter::onText);
        Settle(3);
        EXPECT_EQ(counter.texts, 0);
        game.GetLevelTimer()->paused &= ~1u;
        Settle(3);
        EXPECT_GT(counter.texts, 0);

        // The end: won, without the bonus tiles (no second star), with one hint (the third). The
        // result follows two seconds later.
        game.GetLevel()->EndLevel(true);
        Settle(19);
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
        EXPECT_NEAR(game.GetResultDelay(), 0.1f, 1e-3f);
        Settle(2);
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"AUSWERTUNG");
        EXPECT_LT(game.GetResultDelay(), 0.0f);
        EXPECT_EQ(game.GetLastStars(), 5);
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|GOAL_AUSWERTUNG_HAKEN_1"), L"ANI_NOTFULLFILLED");
        // Once the result stands, the stars fly in one a second, the missed one shows at once, and
        // the points count up.
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|A_STAR2"), L"ANI_OFF_LOSE");
        Settle(5);
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|A_STAR2"), L"ANI_LOSE");
        EXPECT_TRUE(game.IsCountingPoints());
        Settle(40);
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|A_STAR1"), L"ANI_WIN");
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|A_STAR3"), L"ANI_WIN");
        EXPECT_FALSE(game.IsCountingPoints());
        EXPECT_FALSE(Text(L"AUSWERTUNG_PANEL|A_POINTS").empty());
        EXPECT_EQ(level->GetEntryStatistik()->GetValue(L"WIN"), 1.0);
        EXPECT_EQ(level->GetHighscores().GetEntries().size(), 1u);
        // The file is UTF-16: its ASCII letters are every other byte.
        std::string saved = own.Read("profile.prf");
        std::erase(saved, '\0');
        EXPECT_NE(saved.find("<STATISTIK BONUS_2=\"1\""), std::string::npos)
            << "the profiles are saved after the level\n"
            << saved;

        Click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE");
        Settle();
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"FREIESSPIEL");
        EXPECT_FALSE(game.GetLevel());

        // Back on the main menu the player's own looks return, and a level without looks of its
        // own keeps them.
        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        Settle();
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"CLASSIC");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
        EXPECT_NE(game.GetProfilManager()->GetActiveProfil()->GetValue(L"STONES"), L"JADE");
        ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
        ASSERT_TRUE(game.StartFreeGame());
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"CLASSIC");
    }
    // Quitting in the middle of a level leaves a file the next start reads.
    Misc::ProfilManager<Misc::BaseProfil> reread(10u, 0u, std::wstring(), true);
    EXPECT_TRUE(reread.LoadFromDisc(L"profile.prf"));
    EXPECT_TRUE(reread.Get(L"Tester"));
}

// The level's first tutorial stands over the board, also for a player who switched tutorials
// off, and the level's time stands until it is skipped; it does not come again.
TEST_F(FreePlay, TheLevelsTutorialHoldsTheLevelUntilItIsSkipped)
{
    StoryMahjonggGame game;
    AddPlayerWithTutorialsOff(game);
    Tutorial::TutorialManager* const tutorial = game.GetTutorialManager().get();
    ASSERT_TRUE(tutorial);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no welcome with tutorials off";
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    Settle();
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle();
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> level = game.GetRunningLevel();
    ASSERT_TRUE(level);
    EXPECT_EQ(StoryMahjonggGame::LevelTutorialName(level->GetParams()), L"TUT_NORMAL_NO_GOALS");
    EXPECT_EQ(tutorial->GetActiveTutorialName(), L"TUT_NORMAL_NO_GOALS");
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"TUTORIAL");
    EXPECT_EQ(Goal(L"TUT_BOX"), L"ANI_ON");
    // The tutorial comes once the board's screen stands, and from then on the level's time stands.
    float shown = -1.0f;
    ASSERT_TRUE(level->GetPlayedTime(shown));
    EXPECT_LT(shown, 1.5f);
    Settle();
    float played = -1.0f;
    ASSERT_TRUE(level->GetPlayedTime(played));
    EXPECT_EQ(played, shown);

    Click(L"TUT_BOX|TUT_SKIP");
    Settle();
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    ASSERT_TRUE(level->GetPlayedTime(played));
    EXPECT_GT(played, shown);
    menus->SetActiveMenu(L"ZIELE", -1.0);
    menus->SetActiveMenu(L"INGAME", -1.0);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "shown once";
}

// In a story level the goals come first, with no tutorial over them; the level's tutorial comes
// when the player reaches the board.
TEST_F(FreePlay, AStoryLevelShowsItsGoalsFirstAndItsTutorialOnceThePlayerReachesTheBoard)
{
    StoryMahjonggGame game;
    AddPlayerWithTutorialsOff(game);
    Tutorial::TutorialManager* const tutorial = game.GetTutorialManager().get();
    ASSERT_TRUE(tutorial);
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> bridge = game.GetChosenFreeLevel();
    ASSERT_TRUE(bridge);

    ASSERT_TRUE(game.startLevel(bridge));
    Settle();
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle();
    EXPECT_EQ(tutorial->GetActiveTutorialName(), L"TUT_NORMAL_NO_GOALS");
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"TUTORIAL");
    EXPECT_TRUE(game.GetLevel()->IsStarted()) << "the tiles stand under the tutorial";
}

// A level's clock asks for the step of its next second only while it runs: stopped just short of
// a second under the goals or the pause, it would ask for that second in every step and the screen
// over it would never rest.
TEST_F(FreePlay, AStandingClockAsksForNoStep)
{
    StoryMahjonggGame game;
    game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
    MahjonggTest::SetTutorialsAside(game);
    MahjonggTest::SetStoriesAside(game);
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> bridge = game.GetChosenFreeLevel();
    ASSERT_TRUE(bridge && game.startLevel(bridge));
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
    const auto stopJustShort = [&](double seconds) {
        bridge->GetStatistik()->ChangeValue(L"PLAYED_TIME", seconds - 0.001, Misc::StatistikChangeType::SET, false,
                                            true);
    };
    const auto dueAfterAStep = [&] {
        Engine::StepDue::Take();
        Settle(1);
        return Engine::StepDue::Take();
    };
    stopJustShort(1.0);
    EXPECT_LT(dueAfterAStep(), 0.0) << "under the goals";

    // Past the tiles' flight, after which the clock starts.
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle(40);
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    const double running = dueAfterAStep();
    EXPECT_GE(running, 0.0) << "the running clock asks for its next second";
    EXPECT_LE(running, 1.0);

    game.GetLevelTimer()->paused |= 1u;
    Settle(1);
    stopJustShort(5.0);
    EXPECT_LT(dueAfterAStep(), 0.0) << "paused";
    game.GetLevelTimer()->paused &= ~1u;
}

TEST_F(FreePlay, ASettledLevelAsksForAFrameOnlyWhenItsClockTurns)
{
    StoryMahjonggGame game;
    PlayFreeLevel(game, L"crossroads");
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    // The program's frames: an update and a render step 120 times a second, no input. The GUI's
    // redraw flag is what makes the next frame be drawn; a drawn frame lowers it.
    Engine::GUISystem* const gui = engine->GetGUISystem();
    Engine::Timer& updates = engine->GetUpdateTimer();
    const auto frames = [&](int count) {
        int asked = 0;
        for (int frame = 0; frame < count; ++frame)
        {
            updates.Update(1.0 / 120.0, true);
            engine->updateSignal.emit(updates);
            engine->renderSignal.emit(engine->GetRenderTimer());
            asked += gui->GetRedraw() ? 1 : 0;
            gui->SetRedraw(false);
        }
        return asked;
    };
    frames(600);
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    ASSERT_TRUE(game.GetLevel());

    // Two seconds at rest: the clock shows seconds, and its turn may be drawn, nothing else.
    const uint64_t texts = Engine::FrameStatistics::textChanges;
    const int asked = frames(240);
    EXPECT_LE(asked, 3) << "at most a frame for each second the clock shows";
    EXPECT_LE(Engine::FrameStatistics::textChanges - texts, 6u) << "only texts that show the time change";
}

// At rest the engine steps a level only when the level asked for it: each step it asks for turns
// something shown (the time left in a goal row, the points), and it asks again within a second.
TEST_F(FreePlay, ALevelAtRestAsksOnlyForTheStepsInWhichWhatItShowsTurns)
{
    StoryMahjonggGame game;
    PlayFreeLevel(game, L"bridge");
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    Engine::Timer& updates = engine->GetUpdateTimer();
    const auto step = [&](double seconds) {
        updates.Update(seconds, true);
        engine->updateSignal.emit(updates);
        engine->renderSignal.emit(engine->GetRenderTimer());
    };
    for (int frame = 0; frame < 600; ++frame)
        step(1.0 / 120.0);
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    const std::shared_ptr<Misc::BaseStatistik> run = game.GetChosenFreeLevel()->GetStatistik();
    ASSERT_TRUE(run);

    Engine::StepDue::Take();
    step(1.0 / 120.0);
    // A step at rest is not cut to the game's bound on a step: the engine lifts it for that step.
    const double bound = updates.max_step;
    updates.max_step = 1.5;
    for (int wake = 0; wake < 8; ++wake)
    {
        const double due = Engine::StepDue::Take();
        if (due <= 0.0)
        {
            ADD_FAILURE() << "wake " << wake << " asked for no step";
            break;
        }
        EXPECT_LE(due, 1.01) << "wake " << wake;
        const uint64_t texts = Engine::FrameStatistics::textChanges;
        const double played = run->GetValue(L"PLAYED_TIME");
        step(due);
        EXPECT_GT(run->GetValue(L"PLAYED_TIME"), played) << "wake " << wake;
        EXPECT_GT(Engine::FrameStatistics::textChanges, texts) << "wake " << wake << " at " << played;
    }
    updates.max_step = bound;
}

// The in-game goal rows are not written while nothing they show moves, but they follow the clock
// second by second and a pair at once.
TEST_F(FreePlay, TheInGameGoalRowsFollowTheClockAndAPairWhileTheirValuesRest)
{
    const std::unique_ptr<StoryMahjonggGame> game = MakeGame();
    const std::shared_ptr<Menues::MenuManager> menus = game->GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game->ChooseFreeLevel(L"bridge"));
    Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    // The goals of "bridge": the win, ten minutes, 2,500 points.
    const std::wstring timeRow = L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_TEXT_1";
    const std::wstring pointsRow = L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_TEXT_2";
    const std::wstring timeLeft = Text(timeRow);
    ASSERT_FALSE(timeLeft.empty());
    Settle(20);
    EXPECT_NE(Text(timeRow), timeLeft) << "two seconds less are left";

    const std::wstring pointsToGo = Text(pointsRow);
    cml::vector2f first;
    cml::vector2f second;
    ASSERT_TRUE(game->GetTestPair(first, second));
    game->GetLevel()->OnClick(first);
    game->GetLevel()->OnClick(second);
    Settle(1);
    EXPECT_NE(Text(pointsRow), pointsToGo) << "the pair's points count towards the goal";
}

namespace
{
    using Kinds = std::pair<Mahjongg::SteinKind::Enumeration, Mahjongg::SteinKind::Enumeration>;

    // The cues a fake sound started from the given one on.
    std::vector<std::wstring> CuesSince(const SoundFakes::Sound& sound, size_t from)
    {
        std::vector<std::wstring> names;
        for (size_t n = from; n < sound.cues.size(); ++n)
            names.push_back(sound.cues[n]->prefab->GetName());
        return names;
    }
}

// Each tile of a removed pair adds its kind's mana up to the level's limit; a bonus is announced
// only by the pair that carries the mana across its price.
TEST_F(FreePlay, PairsFillTheBottleUpToItsLimitAndAnnounceOnlyTheBonusesTheyMakeAffordable)
{
    using K = Mahjongg::SteinKind::Enumeration;
    const K N = Mahjongg::SteinKind::NORMAL;
    const K B = Mahjongg::SteinKind::BONUS;
    const K G = Mahjongg::SteinKind::GOAL;
    struct Case
    {
        std::vector<Kinds> pairs;
        float mana;
        std::vector<std::wstring> lastCues;
        std::vector<std::wstring> looks;
    };
    const Case cases[] = {
        {{{N, N}},
         50.0f,
         {L"MATCH", L"BONUS_1_READY"},
         {L"ANI_NORMAL", L"ANI_DISABLED", L"ANI_DISABLED", L"ANI_DISABLED"}},
        {{{B, N}},
         75.0f,
         {L"MATCH", L"BONUS_1_READY"},
         {L"ANI_NORMAL", L"ANI_DISABLED", L"ANI_DISABLED", L"ANI_DISABLED"}},
        // 125 to 175: the hint becomes affordable, the first bonus already was.
        {{{G, N}, {N, N}},
         175.0f,
         {L"MATCH", L"BONUS_2_READY"},
         {L"ANI_NORMAL", L"ANI_NORMAL", L"ANI_DISABLED", L"ANI_DISABLED"}},
        // 400, then 600 held at the limit of 500; a full bottle announces nothing more.
        {{{G, G}, {G, G}, {G, G}, {G, G}},
         500.0f,
         {L"MATCH"},
         {L"ANI_NORMAL", L"ANI_NORMAL", L"ANI_NORMAL", L"ANI_NORMAL"}},
        {{{Mahjongg::SteinKind::LEER, Mahjongg::SteinKind::LEER}},
         0.0f,
         {L"MATCH"},
         {L"ANI_DISABLED", L"ANI_DISABLED", L"ANI_DISABLED", L"ANI_DISABLED"}},
    };
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mana);
        ASSERT_TRUE(game.StartFreeGame());
        EXPECT_TRUE(game.IsManaEnabled()) << "free play offers every bonus";
        EXPECT_EQ(game.GetMana(), 0.0f);
        Mahjongg::BaseLevel* const level = game.GetLevel();
        size_t before = 0;
        for (const Kinds& kinds : c.pairs)
        {
            Mahjongg::Stein first(0, 0, 0, kinds.first, 1, nullptr, game.GetMahjonggPropertys());
            Mahjongg::Stein second(2, 0, 0, kinds.second, 2, nullptr, game.GetMahjonggPropertys());
            before = sound->cues.size();
            level->PairRemoved.emit(&first, &second);
        }
        EXPECT_EQ(game.GetMana(), c.mana);
        EXPECT_EQ(CuesSince(*sound, before), c.lastCues);
        Settle(5);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_" + std::to_wstring(n + 1)), c.looks[size_t(n)]) << n;
    }
}

// A bonus's tutorial, once shown, is not asked for at every later bonus the mana reaches; it comes
// back when the shown tutorials are reset. One refused because tutorials are off shows as soon as
// they are on again.
TEST_F(FreePlay, ABonusTutorialShownComesBackWithAResetAndOneSwitchedOffWithTheSwitch)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    Tutorial::TutorialManager& tutorial = *game.GetTutorialManager();
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    // Started or waiting behind the level's own strip.
    const auto asked = [&tutorial] {
        if (tutorial.GetActiveTutorialName() == L"BONUS_1_READY")
            return true;
        for (const Misc::StartTutorialParams& waiting : tutorial.GetQueue())
            if (waiting.Name == L"BONUS_1_READY")
                return true;
        return false;
    };
    const auto reachFirstBonus = [&] {
        tutorial.StopTutorial(true);
        ASSERT_TRUE(game.StartFreeGame());
        Mahjongg::Stein first(0, 0, 0, Mahjongg::SteinKind::NORMAL, 1, nullptr, game.GetMahjonggPropertys());
        Mahjongg::Stein second(2, 0, 0, Mahjongg::SteinKind::NORMAL, 2, nullptr, game.GetMahjonggPropertys());
        game.GetLevel()->PairRemoved.emit(&first, &second);
        ASSERT_EQ(game.GetMana(), 50.0f);
    };
    for (int run = 0; run < 2; ++run)
    {
        reachFirstBonus();
        EXPECT_FALSE(asked()) << "every strip counts as shown, run " << run;
    }
    tutorial.ResetShownTutorials();
    reachFirstBonus();
    EXPECT_TRUE(asked()) << "the reset brings the bonus's tutorial back";

    // Only the bonus's strip is left to show, so that none stands before it.
    MahjonggTest::SetTutorialsAside(game);
    tutorial.SetTutorialCanShow(L"BONUS_1_READY", true);
    tutorial.GetProfil()->SetValue(L"SHOW_TUTORIALS", L"0");
    reachFirstBonus();
    EXPECT_FALSE(asked()) << "tutorials are off";
    tutorial.GetProfil()->SetValue(L"SHOW_TUTORIALS", L"1");
    reachFirstBonus();
    EXPECT_TRUE(asked()) << "tutorials are on again";
}

// A bonus costs its price only when the level does what it buys: a refused one costs nothing, and
// nothing is bought while the result is pending.
TEST_F(FreePlay, ABonusIsPaidOnlyWhenTheLevelDoesIt)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    ASSERT_TRUE(game.StartFreeGame());
    Mahjongg::BaseLevel* const level = game.GetLevel();
    const auto fill = [&](int pairs) {
        for (int n = 0; n < pairs; ++n)
        {
            Mahjongg::Stein first(0, 0, 0, Mahjongg::SteinKind::GOAL, 1, nullptr, game.GetMahjonggPropertys());
            Mahjongg::Stein second(2, 0, 0, Mahjongg::SteinKind::GOAL, 2, nullptr, game.GetMahjonggPropertys());
            level->PairRemoved.emit(&first, &second);
        }
    };
    Settle(5);
    EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|MANA_FLASCHE"), L"ANI_ON");
    EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|I_MANA"), L"ANI_NORMAL");
    EXPECT_EQ(Text(L"DRAW_LEVEL_HG|SIDE_PANEL|I_MANA"), L"0") << "the bottle's count fits its width";
    EXPECT_FALSE(game.RunBonus(2)) << "no mana";
    fill(1);
    EXPECT_EQ(game.GetMana(), 200.0f);
    EXPECT_FALSE(game.RunBonus(3)) << "nothing to undo";
    EXPECT_EQ(game.GetMana(), 200.0f);
    // Each button is a bar filled by the mana towards its price.
    const auto fills = [] {
        std::vector<float> shown;
        for (int n = 1; n <= 4; ++n)
        {
            const auto bar = std::dynamic_pointer_cast<Engine::GUIProgressbar>(
                Window(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_" + std::to_wstring(n)));
            shown.push_back(bar ? bar->GetShownFraction() : -1.0f);
        }
        return shown;
    };
    EXPECT_EQ(fills(), (std::vector<float>{1.0f, 1.0f, 0.8f, 0.4f}));
    const size_t before = sound->cues.size();
    EXPECT_TRUE(game.RunBonus(2));
    EXPECT_EQ(game.GetMana(), 50.0f);
    EXPECT_EQ(CuesSince(*sound, before), std::vector<std::wstring>{L"TIPP"}) << "no ready effect when paying";
    Settle(5);
    EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_1"), L"ANI_NORMAL");
    EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2"), L"ANI_DISABLED");
    EXPECT_EQ(fills(), (std::vector<float>{1.0f, 50.0f / 150.0f, 0.2f, 0.1f}));
    // The dimmed button shows its fill, once it has grown: a fifth of the full strip.
    Settle(15);
    const std::shared_ptr<Engine::GUIWindow> strip = Window(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_3|FILL");
    const std::shared_ptr<Engine::GUIWindow> button = Window(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_3");
    ASSERT_TRUE(strip && button);
    EXPECT_TRUE(strip->IsVisibleInTree(false));
    const float stripWidth = strip->GetQuad().GetBoundingRect().GetWidth();
    const float buttonWidth = button->GetQuad().GetBoundingRect().GetWidth();
    EXPECT_NEAR(stripWidth / buttonWidth, 0.2f * 0.88f, 0.01f);
    EXPECT_TRUE(game.RunBonus(1));
    EXPECT_TRUE(game.GetMahjonggPropertys()->showNotMoveable);
    fill(1);
    EXPECT_FALSE(game.RunBonus(1)) << "the highlight still runs";
    EXPECT_EQ(game.GetMana(), 200.0f);
    Settle(101);
    EXPECT_FALSE(game.GetMahjonggPropertys()->showNotMoveable) << "the highlight ran out";
    fill(2);
    EXPECT_TRUE(game.RunBonus(4)) << "the mix is paid even when it changes nothing";
    EXPECT_EQ(game.GetMana(), 0.0f);
    fill(1);
    level->EndLevel(true);
    EXPECT_TRUE(game.IsResultPending());
    EXPECT_FALSE(game.RunBonus(2));
    EXPECT_EQ(game.GetMana(), 200.0f);
}

// A lost level earns no star whatever its goals say, and the medal cue follows the star count.
TEST_F(FreePlay, ALostLevelEarnsNoStarAndTheMedalsFollowTheStarCount)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    ASSERT_TRUE(game.ChooseFreeLevel(L"crossroads"));
    ASSERT_TRUE(game.StartFreeGame());
    const size_t before = sound->cues.size();
    game.GetLevel()->EndLevel(false);
    EXPECT_EQ(game.GetLastStars(), 0);
    EXPECT_EQ(CuesSince(*sound, before), std::vector<std::wstring>{L"LOSE"});
    Settle(1);
    EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|A_STAR1"), L"ANI_OFF_LOSE");

    const std::pair<unsigned, const wchar_t*> medals[] = {{0u, L"LOSE"},   {1u, L"SILBER"}, {4u, L"SILBER"},
                                                          {5u, L"BRONZE"}, {3u, L"BRONZE"}, {7u, L"GOLD"}};
    for (const auto& [stars, cue] : medals)
        EXPECT_STREQ(StoryMahjonggGame::MedalCue(stars), cue) << stars;
}

TEST(ChapterEvaluation, RatesTheStarsEarnedAgainstThoseToWin)
{
    const std::tuple<unsigned, unsigned, int> ratings[] = {{27, 30, 3}, {26, 30, 2}, {18, 30, 2}, {17, 30, 1},
                                                           {9, 30, 1},  {8, 30, 0},  {0, 0, 3}};
    for (const auto& [earned, possible, rating] : ratings)
        EXPECT_EQ(StoryMahjonggGame::RateChapter(earned, possible), rating) << earned << " of " << possible;
}

// A story level shows its goals once its board stands, and only once; a start without an entry,
// or of a level that cannot be built, leaves the running level, its entry and its end as they were.
TEST_F(FreePlay, AStoryLevelShowsItsGoalsOnceAndAFailedStartLeavesTheRunningLevel)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game.ChooseFreeLevel(L"nowhere"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> nowhere = game.GetChosenFreeLevel();
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> bridge = game.GetChosenFreeLevel();
    ASSERT_TRUE(bridge && nowhere);

    ASSERT_TRUE(game.startLevel(bridge));
    EXPECT_FALSE(game.IsFreePlay());
    Settle();
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
    EXPECT_TRUE(game.AreGoalsShown());
    EXPECT_EQ(Goal(L"ZIELE_PANEL|GOAL_ZIELE_HAKEN_0"), L"ANI_NOTFULLFILLED");
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle();
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME") << "the goals show once";

    Mahjongg::BaseLevel* const running = game.GetLevel();
    for (const bool story : {true, false})
    {
        SCOPED_TRACE(story ? "story" : "free play");
        EXPECT_FALSE(story ? game.startLevel(nullptr) : game.startFreeLevel(nullptr));
        EXPECT_FALSE(story ? game.startLevel(nowhere) : game.startFreeLevel(nowhere));
        EXPECT_EQ(game.GetLevel(), running);
        EXPECT_EQ(game.GetRunningLevel(), bridge);
        EXPECT_FALSE(game.IsFreePlay());
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    }
    // The story level's end is still its own: a result with its stars in the entry's statistics.
    running->EndLevel(true);
    EXPECT_TRUE(game.IsResultPending());
    EXPECT_NE(game.GetLastStars() & 1, 0);
    EXPECT_GE(bridge->GetEntryStatistik()->GetValue(L"STARS_EARNED"), 1.0);
}

// The goals screen and the result screen write their goal rows when they come and when what the
// rows show changes (here the language), not while they rest: a row written over from outside
// keeps what it was given over a second of frames.
TEST_F(FreePlay, TheGoalsAndResultScreensWriteTheirGoalRowsOnlyWhenWhatTheyShowChanges)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    ASSERT_TRUE(engine->GetLanguageManager()->SetActiveLanguage(L"GER"));
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    // The row texts of a screen that show the goals of "bridge" (the win, the time, the points),
    // each shown and then written over with a mark.
    const auto markGoalRows = [](const std::wstring& screen) {
        std::vector<std::shared_ptr<Engine::GUIWindow>> rows;
        for (int n = 0; n < 3; ++n)
        {
            const std::wstring path = screen + L"_PANEL|GOAL_" + screen + L"_TEXT_" + std::to_wstring(n);
            EXPECT_FALSE(Text(path).empty()) << std::string(path.begin(), path.end());
            if (const std::shared_ptr<Engine::GUIWindow> row = Window(path))
                rows.push_back(row);
        }
        for (const std::shared_ptr<Engine::GUIWindow>& row : rows)
            row->GetTextObject().SetText(L"#", false);
        return rows;
    };
    const auto rowsMarked = [](const std::vector<std::shared_ptr<Engine::GUIWindow>>& rows) {
        int marked = 0;
        std::wstring text;
        for (const std::shared_ptr<Engine::GUIWindow>& row : rows)
            marked += row->GetText(text) == L"#" ? 1 : 0;
        return marked;
    };

    ASSERT_TRUE(game.startLevel(game.GetChosenFreeLevel()));
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
    const std::vector<std::shared_ptr<Engine::GUIWindow>> goals = markGoalRows(L"ZIELE");
    Settle(10);
    EXPECT_EQ(rowsMarked(goals), 3) << "the goals screen rests";
    ASSERT_TRUE(engine->GetLanguageManager()->SetActiveLanguage(L"ENG"));
    Settle(1);
    EXPECT_EQ(rowsMarked(goals), 0) << "a language switch writes the rows again";

    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    game.GetLevel()->EndLevel(true);
    // The result, its stars flown in and its points counted.
    Settle(70);
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"AUSWERTUNG");
    ASSERT_FALSE(game.IsCountingPoints());
    const std::vector<std::shared_ptr<Engine::GUIWindow>> results = markGoalRows(L"AUSWERTUNG");
    Settle(10);
    EXPECT_EQ(rowsMarked(results), 3) << "the result screen rests";
}

// A level screen that lost its board windows refuses every level with one line naming the entry,
// and the game goes on without a level.
namespace
{
    // Every window of the level screen by its path: the goal it stands in and whether it shows.
    void CollectLevelScreenStates(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& path,
                                  std::map<std::wstring, std::wstring>& out)
    {
        if (!window)
            return;
        const std::wstring here = path + L"|" + window->GetName();
        out[here] = window->GetCurrentGoalName() + (window->IsShown() ? L" shown" : L" gone") +
                    (window->IsBlending() ? L" blending" : L"");
        for (const std::shared_ptr<Engine::GUIWindow>& part : window->GetSubWindows())
            CollectLevelScreenStates(part, here, out);
    }
}

// A level started over the standing level screen shows it as the first start did, blends none of
// its resting parts again, and brings back a part sent away in between.
TEST_F(FreePlay, ALevelStartedAgainShowsTheSameScreenAndBringsBackAPartSentAway)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> entry = game.GetChosenFreeLevel();
    ASSERT_TRUE(entry);
    const auto screen = [] {
        std::map<std::wstring, std::wstring> states;
        CollectLevelScreenStates(Window(L"DRAW_LEVEL_HG"), L"", states);
        return states;
    };
    ASSERT_TRUE(game.startFreeLevel(entry));
    Settle();
    const std::map<std::wstring, std::wstring> first = screen();
    ASSERT_EQ(first.at(L"|DRAW_LEVEL_HG|DRAW_LEVEL"), L"ANI_ON shown");

    // The banner shown when the last level had no moves left goes; what rests is left alone.
    Mahjongg::ShellWindows::Blend(Window(L"I_NO_MOVES_LEFT"), L"ANI_NORMAL");
    Settle();
    const uint64_t screenSets = Window(L"DRAW_LEVEL_HG")->GetGoalSerial();
    ASSERT_TRUE(game.startFreeLevel(entry));
    EXPECT_EQ(Window(L"DRAW_LEVEL_HG")->GetGoalSerial(), screenSets + 1) << "the level sets its screen, once";
    EXPECT_FALSE(Window(L"DRAW_LEVEL_HG|DRAW_LEVEL")->IsBlending()) << "a resting part is left alone";
    EXPECT_FALSE(Window(L"DRAW_LEVEL_HG|SIDE_PANEL")->IsBlending());
    for (const wchar_t* resting :
         {L"I_TEXTBOX", L"DRAW_LEVEL_HG|SIDE_PANEL|MANA_FLASCHE", L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_1",
          L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_4", L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_4|FILL"})
        EXPECT_FALSE(Window(resting)->IsBlending()) << resting;
    EXPECT_EQ(Window(L"I_NO_MOVES_LEFT")->GetRunningRequest().goalName, L"ANI_OFF");
    Settle();
    EXPECT_EQ(screen(), first);
    // Started again and again before a frame: the screen comes out the same.
    for (int start = 0; start < 3; ++start)
        ASSERT_TRUE(game.startFreeLevel(entry));
    Settle();
    EXPECT_EQ(screen(), first);

    Mahjongg::ShellWindows::Blend(Window(L"DRAW_LEVEL_HG|SIDE_PANEL"), L"ANI_OFF");
    Settle();
    ASSERT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL"), L"ANI_OFF");
    ASSERT_TRUE(game.startFreeLevel(entry));
    Settle();
    EXPECT_EQ(screen(), first);
}

TEST_F(FreePlay, AScreenWithoutItsBoardWindowsRefusesALevelWithOneLine)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    Engine::GUISystem* const gui = engine->GetGUISystem();
    const std::shared_ptr<Engine::GUIWindow> screen = Window(L"DRAW_LEVEL_HG");
    ASSERT_TRUE(screen);
    gui->RemoveTopLevelWindow(screen);
    const std::shared_ptr<Misc::Category> tree = game.GetFreeLevels(L"NORMAL");
    ASSERT_TRUE(tree);
    const std::vector<std::shared_ptr<Mahjongg::MahjonggLevelCategories>> entries =
        tree->GetItems<Mahjongg::MahjonggLevelCategories>(true);
    ASSERT_FALSE(entries.empty());
    TestSupport::LogLines log;
    EXPECT_FALSE(game.startFreeLevel(entries.front()));
    EXPECT_EQ(log.Count("lacks DRAW_LEVEL or DRAW_LEVEL_HG"), 1u) << log.text;
    EXPECT_FALSE(game.GetLevel());
    Settle();
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"FREIESSPIEL");
}

// A chapter's evaluation sums the stars its levels carry on the map (state 3 to 5: one to three),
// tells the chapter's statistics and rates it; its earned stars then fly in one a second. A chapter
// without a story tree only has its stars put back.
TEST_F(FreePlay, AChapterIsRatedByTheStarsOfItsLevelsOnTheMapAndTellsItsStatistics)
{
    WriteStoryChapter();
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    std::map<std::wstring, std::shared_ptr<Misc::MapCategorie<6>>> chapters;
    for (const std::shared_ptr<Misc::MapCategorie<6>>& chapter : game.GetMap()->GetCategories())
        chapters[chapter->GetName()] = chapter;
    // The fixture's two chapters beside the shipped three.
    ASSERT_EQ(chapters.size(), 5u);
    ASSERT_TRUE(game.GetStoryLevels(L"KAPITEL_T"));
    EXPECT_FALSE(game.GetStoryLevels(L"KAPITEL_U"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> entry =
        game.GetStoryLevels(L"KAPITEL_T")->GetItem<Mahjongg::MahjonggLevelCategories>();
    ASSERT_TRUE(entry);
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, double>>{
             {L"PLAYED_TIME", 125.0}, {L"POINTS", 4321.0}, {L"GAMES_ENDED", 3.0}})
        entry->GetEntryStatistik()->ChangeValue(name, value, Misc::StatistikChangeType::SET, false, true);

    struct Case
    {
        std::vector<std::wstring> unlocks;
        unsigned rating;
        std::wstring stars;
    };
    // T1 at state 5 (three stars) and T2 at state 3 (one star): 4 of 9 is at least 30 %.
    // Then T3 at state 4 too: 6 of 9 is at least 60 %.
    const Case cases[] = {
        {{L"T1_1", L"T1_2", L"T1_3", L"T1_4", L"T1_5", L"T2_1", L"T2_2", L"T2_3"}, 1u, L"Stars: 4 of 9"},
        {{L"T3_1", L"T3_2", L"T3_3", L"T3_4"}, 2u, L"Stars: 6 of 9"}};
    for (const Case& c : cases)
    {
        for (const std::wstring& unlock : c.unlocks)
            game.GetUnlockManager()->SetUnlocked(unlock, true, true, false);
        game.GetMap()->UpdateAllStates();
        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        Settle();
        const size_t before = sound->cues.size();
        game.showChapterEvaluation(chapters[L"KAPITEL_T"]);
        EXPECT_EQ(game.GetChapterRating(), c.rating);
        EXPECT_EQ(Goal(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR" + std::to_wstring(c.rating)), L"ANI_OFF_WIN");
        EXPECT_EQ(Goal(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR" + std::to_wstring(c.rating + 1)), L"ANI_OFF_LOSE");
        EXPECT_EQ(Text(L"KAPITEL_AUSWERTUNG_PANEL|KA_STARS"), c.stars);
        Settle(5);
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"KAPITEL_AUSWERTUNG");
        EXPECT_EQ(Goal(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR3"), L"ANI_LOSE");
        Settle(40);
        for (unsigned n = 1; n <= c.rating; ++n)
            EXPECT_EQ(Goal(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR" + std::to_wstring(n)), L"ANI_WIN") << n;
        EXPECT_EQ(CuesSince(*sound, before), std::vector<std::wstring>(c.rating, L"STAR"));
    }
    EXPECT_EQ(Text(L"KAPITEL_AUSWERTUNG_PANEL|KA_TIME"), L"Time played: 2:05");
    EXPECT_EQ(Text(L"KAPITEL_AUSWERTUNG_PANEL|KA_POINTS"), L"Points: 4321");
    EXPECT_EQ(Text(L"KAPITEL_AUSWERTUNG_PANEL|KA_LEVELS_PLAYED"), L"Levels played: 3");
    EXPECT_EQ(Text(L"KAPITEL_AUSWERTUNG_PANEL|KA_KAPITELNAME"),
              engine->GetTextManager()->GetText(L"LEVEL_BRIDGE").GetString());

    // Without a story tree the chapter is rated but neither told nor shown.
    menus->SetActiveMenu(L"HAUPTMENU", -1.0);
    Settle();
    game.showChapterEvaluation(chapters[L"KAPITEL_U"]);
    EXPECT_EQ(Goal(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR1"), L"ANI_OFF");
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"HAUPTMENU");
}

// A level is named over the board and on its goals screen, with its chapter in the story. A story
// level that has tasks shows them once its goals were shown, on the side away from the cursor, and
// hides them when its menu goes; free play shows none.
TEST_F(FreePlay, AStoryLevelNamesItsChapterAndKeepsItsTasksAwayFromTheCursor)
{
    WriteStoryChapter();
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    Engine::TextManager& texts = *engine->GetTextManager();
    const std::wstring bridge = texts.GetText(L"LEVEL_BRIDGE").GetString();
    const std::wstring classic = texts.GetText(L"LEVEL_CLASSIC").GetString();

    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    ASSERT_TRUE(game.StartFreeGame());
    Settle();
    EXPECT_EQ(Text(L"I_NAME"), bridge);
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    EXPECT_FALSE(game.AreTasksShown()) << "free play has no tasks";

    const auto story = game.GetStoryLevels(L"KAPITEL_T");
    ASSERT_TRUE(story);
    // Story levels start from outside the level's menu.
    menus->SetActiveMenu(L"HAUPTMENU", -1.0);
    Settle();
    const auto level = story->FindCategory(L"T1", true)->GetItem<Mahjongg::MahjonggLevelCategories>();
    ASSERT_TRUE(game.startLevel(level));
    EXPECT_EQ(Text(L"I_NAME"), classic + L": " + bridge);
    EXPECT_EQ(Text(L"Z_TITEL"), classic + L" \u2013 " + bridge);
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
    EXPECT_FALSE(game.AreTasksShown()) << "the goals come first";
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    Settle();
    ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    EXPECT_TRUE(game.AreTasksShown());
    EXPECT_EQ(Goal(L"I_AUFGABEN"), L"ANI_ON_RIGHT");

    Engine::Cursor& cursor = *engine->GetCursor();
    const float width = static_cast<float>(engine->GetDisplay()->GetCurrentMode().width);
    ASSERT_GT(width, 0.0f);
    // Beyond 62.5 % of the width the panel goes left, below 37.5 % right; between, it stays.
    const std::pair<float, const wchar_t*> sides[] = {
        {0.7f, L"ANI_ON_LEFT"}, {0.5f, L"ANI_ON_LEFT"}, {0.3f, L"ANI_ON_RIGHT"}, {0.5f, L"ANI_ON_RIGHT"}};
    for (const auto& [share, goal] : sides)
    {
        cursor.SetPosition(cml::vector2f(share * width, 10.0f));
        Settle(1);
        EXPECT_EQ(Goal(L"I_AUFGABEN"), goal) << share;
    }
    menus->SetActiveMenu(L"PAUSE", -1.0);
    Settle();
    EXPECT_FALSE(game.AreTasksShown());
    EXPECT_EQ(Goal(L"I_AUFGABEN"), L"ANI_OFF_RIGHT");

    // The story level's background was its own for the run; free play has the player's again.
    EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"DUSK");
    ASSERT_TRUE(game.StartFreeGame());
    EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
}

namespace
{
    // The shipped data as a folder that counts what is asked of it.
    class CountingFolder : public WinFS::WinFileSystem
    {
    public:
        using WinFS::WinFileSystem::WinFileSystem;
        bool GetFile(Engine::FilePtr& out, const std::wstring& path) override
        {
            ++asked[path];
            return WinFS::WinFileSystem::GetFile(out, path);
        }
        // Opens through the mount list come here, named as a search would name the file.
        bool GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found) override
        {
            const bool opened = WinFS::WinFileSystem::GetFoundFile(out, path, found);
            if (found)
                ++asked[opened ? out.GetPath() : path];
            return opened;
        }
        std::map<std::wstring, int> asked;
    };
}

// A category file holds the free-play trees of three kinds and a tree per chapter; the level names
// its text files hold are read once for all of them.
TEST_F(FreePlay, ACategoryFilesLevelNamesAreReadOnceForAllItsTrees)
{
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    const auto counting = std::make_shared<CountingFolder>(
        Engine::FileSystemParams(Engine::FileSystemType::NATIVE, -1, std::wstring(data.begin(), data.end()), true));
    Engine::FileSystems::Add(counting);
    const auto game = MakeGame();
    Engine::FileSystems::Remove(counting);
    EXPECT_EQ(counting->asked[L"level\\levelnames_en.lng"], 1);
    EXPECT_EQ(counting->asked[L"level\\categories_dragon_de.lng"], 1);
    ASSERT_TRUE(engine->GetLanguageManager()->SetActiveLanguage(L"ENG"));
    ASSERT_TRUE(game->GetFreeLevels(L"NORMAL"));
    EXPECT_EQ(engine->GetTextManager()->GetText(L"LEVEL_BRIDGE").GetString(), L"Bridge");
}

// The chooser shows the first level of a type by name, which need not be the first read: the level
// shown is the one that starts. A type's list without levels, or an entry prefab missing, leaves
// the chooser as it was, the latter with one line naming the prefab.
TEST_F(FreePlay, TheChooserKeepsItsListForATypeWithoutLevelsOrWithoutItsEntryPrefab)
{
    own.Write("level/categories_zzz.cat",
              "<CATEGORIES><FREE_LEVELS_DRAGON/>"
              "<FREE_LEVELS_PHARAO><CATEGORY_PHARAO NAME=\"z_first\" DEFAULT_UNLOCKED=\"1\">"
              "<PARAMS LEVEL_FILE=\"level\\bridge.xml\"/></CATEGORY_PHARAO>"
              "<CATEGORY_PHARAO NAME=\"a_second\" DEFAULT_UNLOCKED=\"1\">"
              "<PARAMS LEVEL_FILE=\"level\\bridge.xml\"/></CATEGORY_PHARAO>"
              "</FREE_LEVELS_PHARAO></CATEGORIES>");
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const auto panel = std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
    ASSERT_TRUE(panel);
    const auto shown = [&panel] {
        std::shared_ptr<Engine::GUIWindow> window;
        panel->GetCurrentWindow(window);
        return window ? window->GetName() : std::wstring(L"(none)");
    };

    game.onMenuAction(L"START_PHARAO");
    EXPECT_EQ(Names(game.GetChooserEntries()), (std::vector<std::wstring>{L"z_first", L"a_second"}));
    EXPECT_EQ(shown(), L"a_second");
    ASSERT_TRUE(game.GetChosenFreeLevel());
    EXPECT_EQ(game.GetChosenFreeLevel()->GetName(), L"a_second");
    EXPECT_EQ(panel->GetEntries()[1]->GetTextObject().GetNormalStyle().GetName(), L"LEVEL_A_NORMAL");
    EXPECT_EQ(panel->GetEntries()[0]->GetTextObject().GetNormalStyle().GetName(), L"LEVEL_I_NORMAL");

    game.onMenuAction(L"START_DRAGON");
    EXPECT_EQ(game.GetFreeLevelType(), 1);
    EXPECT_EQ(Names(game.GetChooserEntries()), (std::vector<std::wstring>{L"z_first", L"a_second"}));
    EXPECT_EQ(panel->GetEntries().size(), 2u);
    EXPECT_FALSE(game.GetChosenFreeLevel());
}

// Without the type's entry prefab and the common one the chooser stays as it was, with one line.
TEST_F(FreePlay, AMissingEntryPrefabLeavesTheChooserWithOneLine)
{
    {
        const std::string shipped = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR) + "/GUI/goals.gui";
        std::ifstream in(shipped);
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (line.find("NAME=\"FREIESSPIEL_CHOOSE_LEVEL_PREFAB") == std::string::npos)
                kept += line + "\n";
        std::filesystem::create_directories(own.Path() / "GUI");
        own.Write("GUI/goals.gui", kept);
    }
    // A GUI system of its own, without the prefabs earlier games left in the engine's.
    struct OwnGUI
    {
        OwnGUI() { Engine::MyEngine::GetInstance()->Install(std::make_shared<Engine::GUISystem>()); }
        ~OwnGUI() { Engine::MyEngine::GetInstance()->Install(saved); }
        std::shared_ptr<Engine::GUISystem> saved = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock();
    } ownGUI;
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    std::shared_ptr<Engine::GUIWindow> prefab;
    ASSERT_FALSE(engine->GetGUISystem()->GetPrefab(prefab, L"FREIESSPIEL_CHOOSE_LEVEL_PREFAB"));
    const auto panel = std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
    ASSERT_TRUE(panel);
    TestSupport::LogLines log;
    game.onMenuAction(L"START_NORMAL");
    EXPECT_EQ(log.Count("no entry prefab FREIESSPIEL_CHOOSE_LEVEL_PREFAB"), 1u) << log.text;
    EXPECT_TRUE(panel->GetEntries().empty());
    EXPECT_TRUE(game.GetChooserEntries().empty());
}

// A level that cannot be built has no picture: one line per level and tile set, not one per try,
// and a named tile set is the player's again afterwards.
TEST_F(FreePlay, ALevelThatCannotBeBuiltHasNoPictureAndOneLinePerTileSet)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    TestSupport::LogLines log;
    // Chosen, the level's picture is tried with the player's tile set.
    ASSERT_TRUE(game.ChooseFreeLevel(L"nowhere"));
    const std::shared_ptr<Mahjongg::MahjonggLevelCategories> nowhere = game.GetChosenFreeLevel();
    ASSERT_TRUE(nowhere);
    for (const wchar_t* stones : {L"", L"", L"JADE", L"JADE"})
    {
        std::shared_ptr<Engine::Animation2D> picture;
        game.showLevelPreview(picture, nowhere.get(), stones);
        EXPECT_FALSE(picture);
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
    }
    game.onMenuAction(L"START_PHARAO");
    EXPECT_EQ(log.Count("no picture of the level nowhere"), 2u) << log.text;
    EXPECT_EQ(log.Count("with the tile set JADE"), 1u) << log.text;
    EXPECT_TRUE(game.GetLevelPreviewCache().empty());
}

// A lantern finished with a star whose level the chapter's tree lacks draws no picture and tells
// one line naming the item and its map file; one not yet finished is silent.
TEST_F(FreePlay, AFinishedLanternWithoutItsLevelDrawsNothingAndTellsOneLine)
{
    WriteStoryChapter();
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    const std::shared_ptr<Misc::MapItem<6>> lacking = game.GetMap()->Get(L"T2");
    ASSERT_TRUE(lacking);
    for (const unsigned long state : {2ul, 3ul})
    {
        SCOPED_TRACE(state);
        for (unsigned long n = 1; n <= state; ++n)
            game.GetUnlockManager()->SetUnlocked(L"T2_" + std::to_wstring(n), true, true, false);
        game.GetMap()->UpdateAllStates();
        ASSERT_EQ(lacking->GetState(), state);
        TestSupport::LogLines log;
        game.onMapItemFocusChanged(*lacking, true);
        EXPECT_EQ(log.Count("map item T2 (map_chapter.map, line"), state > 2 ? 1u : 0u) << log.text;
        EXPECT_TRUE(game.GetLevelPreviewCache().empty());
    }
}

// The tiles' quality follows the rate of whole frames: frames drawn again only in part (a hover
// over two tiles) cost a fraction of the board, and a quality raised by their rate would give the
// resting board another look than the same game had drawn whole.
TEST_F(FreePlay, TheQualityFollowsOnlyTheRateOfWholeFrames)
{
    const std::unique_ptr<StoryMahjonggGame> made = MakeGame();
    StoryMahjonggGame& game = *made;
    ASSERT_TRUE(game.ChooseFreeLevel(L"bridge"));
    ASSERT_TRUE(game.StartFreeGame());
    Settle(5);
    Engine::Timer& timer = engine->GetRenderTimer();
    const auto framesEvery = [&timer](double seconds) {
        timer.SetFpsHistory(true, false, 100);
        for (uint32_t n = 0; n < timer.history_size; ++n)
            timer.history[n] = 100.0 + n * seconds;
        timer.history_index = timer.history_size - 1;
    };
    const std::shared_ptr<Engine::TimerSlot> slot = timer.CreateTimerSlot(L"QUALITY_TICKS_OF_THE_TEST");
    ASSERT_TRUE(slot);
    Mahjongg::MahjonggPropertys& settings = *game.GetMahjonggPropertys();
    // The first tick only takes the counts the tests before left.
    game.onQualityTimer(*slot, 0.0);
    struct Tick
    {
        double every;
        uint64_t partFrames;
        float quality;
    };
    const Tick ticks[] = {
        {0.1, 0, 0.0f},   // 10 whole frames a second: the lowest quality
        {0.025, 5, 0.0f}, // 40 a second, but part frames among them: the quality stays
        {0.025, 0, 1.0f}, // 40 whole frames a second: the highest
        {0.1, 3, 1.0f},   {0.1, 0, 0.0f},
    };
    for (const Tick& tick : ticks)
    {
        framesEvery(tick.every);
        Engine::FrameStatistics::partFrames += tick.partFrames;
        game.onQualityTimer(*slot, 0.0);
        EXPECT_FLOAT_EQ(settings.GetQuality(), tick.quality) << 1.0 / tick.every << " fps, " << tick.partFrames;
    }
    timer.SetFpsHistory(true, true, 100);
}
