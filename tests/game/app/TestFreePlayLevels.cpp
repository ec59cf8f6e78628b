#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControllerManager.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/app/FreeLevelChooser.h"
#include "game/app/GameMenus.h"
#include "game/app/LevelScreen.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include "game/app/TutorialsAside.h"
#include "game/tutorial/TutorialManager.h"
#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

TEST_F(FreePlay, ALevelFromTheListPlaysWithItsOwnLooksShowsItsGoalsAndEndsWithItsStars)
{
    {
        StoryMahjonggGame game;
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
        MahjonggTest::SetTutorialsAside(game);
        Mahjongg::FreeLevelChooser* const chooser = game.GetLevelChooser();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(Names(chooser->GetEntries()),
                  (std::vector<std::wstring>{L"CLASSIC", L"bridge", L"crossroads", L"lantern", L"mosaic", L"spiral",
                                             L"waves", L"DRAGON_MEADOW", L"DRAGON_STEPS", L"nowhere"}));
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
        EXPECT_EQ(game.GetBackgroundManager()->GetUnlockedValues().size(), 3u) << "LANTERNS waits for its unlock";
        const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
        menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
        Settle();
        EXPECT_EQ(Goal(L"LEVEL_CHOOSE_PANEL"), L"ANI_ON");

        // A level whose layout cannot be built is refused: the player stays on free play.
        ASSERT_TRUE(chooser->Choose(L"nowhere"));
        EXPECT_FALSE(game.StartFreeGame());
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"FREIESSPIEL");
        EXPECT_FALSE(game.GetRunningLevel());

        ASSERT_TRUE(chooser->Choose(L"crossroads"));
        // The choose panel shows the chosen level, and a step of the panel chooses for the game.
        const auto panel =
            std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->GetEntries().size(), chooser->GetEntries().size());
        std::shared_ptr<Engine::GUIWindow> shown;
        panel->GetCurrentWindow(shown);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetName(), L"crossroads");
        EXPECT_FALSE(Text(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER|ENTRIES|crossroads").empty());
        panel->SetIndex(int32_t(panel->GetCurrentIndex()) + 1, true);
        EXPECT_EQ(chooser->GetChosen()->GetName(), L"lantern");
        ASSERT_TRUE(chooser->Choose(L"crossroads"));
        Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
        Settle();
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"ZIELE");
        const std::shared_ptr<Mahjongg::MahjonggLevelCategories> level = game.GetRunningLevel();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetName(), L"crossroads");
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"JADE");
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"JADE");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"DUSK");
        std::shared_ptr<Engine::GUIWindow> copy;
        EXPECT_TRUE(Window(L"DRAW_LEVEL_HG|DRAW_BACKGROUND")->GetSubWindow(copy, L"BG_DUSK"));
        // Three goals: the win, the bonus tiles and the hint; the other rows are gone.
        EXPECT_EQ(Goal(L"ZIELE_PANEL|GOAL_ZIELE_HAKEN_0"), L"ANI_NOTFULLFILLED");
        EXPECT_EQ(Goal(L"ZIELE_PANEL|GOAL_ZIELE_HAKEN_2"), L"ANI_FULLFILLED") << "no hint used yet";
        EXPECT_EQ(Goal(L"ZIELE_PANEL|GOAL_ZIELE_HAKEN_3"), L"ANI_OFF");
        EXPECT_FALSE(Text(L"ZIELE_PANEL|GOAL_ZIELE_TEXT_1").empty());
        float played = -1.0f;
        EXPECT_TRUE(level->GetPlayedTime(played));
        EXPECT_EQ(played, 0.0f) << "the level waits while its goals are shown";

        Click(L"ZIELE_PANEL|ZIELE_PLAY");
        Settle();
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
        EXPECT_TRUE(level->GetPlayedTime(played));
        EXPECT_GT(played, 0.0f);
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_0"), L"ANI_NOTFULLFILLED");
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_2"), L"ANI_FULLFILLED_NOT_HARD");
        EXPECT_EQ(Goal(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_HAKEN_4"), L"ANI_OFF");
        EXPECT_FALSE(Text(L"DRAW_LEVEL_HG|SIDE_PANEL|GOAL_INPROGRESS_INGAME_TEXT_0").empty());
        Click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2");
        EXPECT_EQ(level->GetStatistik()->GetValue(L"BONUS_2"), 1.0);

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
        game.GetLevelScreen()->GetLevel()->EndLevel(true);
        Settle(19);
        EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
        EXPECT_NEAR(game.GetResultDelay(), 0.1f, 1e-3f);
        Settle(2);
        ASSERT_EQ(menus->GetActiveMenu()->GetName(), L"AUSWERTUNG");
        EXPECT_LT(game.GetResultDelay(), 0.0f);
        EXPECT_EQ(game.GetLastStars(), 5);
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|AUSWERTUNG_STAR_1"), L"ANI_FULLFILLED");
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|AUSWERTUNG_STAR_2"), L"ANI_NOTFULLFILLED");
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|AUSWERTUNG_STAR_3"), L"ANI_FULLFILLED");
        EXPECT_EQ(Goal(L"AUSWERTUNG_PANEL|GOAL_AUSWERTUNG_HAKEN_1"), L"ANI_NOTFULLFILLED");
        EXPECT_FALSE(Text(L"AUSWERTUNG_PANEL|AUSWERTUNG_POINTS").empty());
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
        EXPECT_FALSE(game.GetLevelScreen()->GetLevel());

        // Back on the main menu the player's own looks return, and a level without looks of its
        // own keeps them.
        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        Settle();
        EXPECT_EQ(game.GetStonesManager()->GetValueName(), L"CLASSIC");
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"CLASSIC");
        EXPECT_EQ(game.GetBackgroundManager()->GetValueName(), L"PAPER");
        EXPECT_EQ(game.GetProfilManager()->GetActiveProfil()->GetValue(L"STONES"), L"CLASSIC");
        ASSERT_TRUE(chooser->Choose(L"bridge"));
        ASSERT_TRUE(game.StartFreeGame());
        EXPECT_EQ(game.GetMahjonggPropertys()->GetSteinSet()->GetName(), L"CLASSIC");
    }
    // Quitting in the middle of a level leaves a file the next start reads.
    Misc::ProfilManager<Misc::BaseProfil> reread(10u, 0u, std::wstring(), true);
    EXPECT_TRUE(reread.LoadFromDisc(L"profile.prf"));
    EXPECT_TRUE(reread.Get(L"Tester"));
}

// The level's first tutorial stands over the board, also for a player who switched tutorials
// off, and the level's time begins only once it is skipped; it does not come again.
TEST_F(FreePlay, TheLevelsTutorialHoldsTheLevelUntilItIsSkipped)
{
    StoryMahjonggGame game;
    auto player = std::make_shared<Misc::BaseProfil>(L"Tester");
    player->SetValue(L"SHOW_TUTORIALS", L"0");
    game.GetProfilManager()->AddProfil(true, player);
    Tutorial::TutorialManager* const tutorial = game.GetTutorialManager().get();
    ASSERT_TRUE(tutorial);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no welcome with tutorials off";
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    ASSERT_TRUE(game.GetLevelChooser()->Choose(L"bridge"));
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
    float played = -1.0f;
    ASSERT_TRUE(level->GetPlayedTime(played));
    EXPECT_EQ(played, 0.0f);

    Click(L"TUT_BOX|TUT_SKIP");
    Settle();
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    EXPECT_EQ(menus->GetActiveMenu()->GetName(), L"INGAME");
    ASSERT_TRUE(level->GetPlayedTime(played));
    EXPECT_GT(played, 0.0f);
    menus->SetActiveMenu(L"ZIELE", -1.0);
    menus->SetActiveMenu(L"INGAME", -1.0);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "shown once";
}

TEST_F(FreePlay, ASettledLevelAsksForAFrameOnlyWhenItsClockTurns)
{
    StoryMahjonggGame game;
    game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Tester"));
    MahjonggTest::SetTutorialsAside(game);
    const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
    menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
    Settle();
    ASSERT_TRUE(game.GetLevelChooser()->Choose(L"crossroads"));
    Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    Settle();
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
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
    ASSERT_TRUE(game.GetLevelScreen()->GetLevel());

    // Two seconds at rest: the clock shows seconds, and its turn may be drawn, nothing else.
    const uint64_t texts = Engine::FrameStatistics::textChanges;
    const int asked = frames(240);
    EXPECT_LE(asked, 3) << "at most a frame for each second the clock shows";
    EXPECT_LE(Engine::FrameStatistics::textChanges - texts, 6u) << "only texts that show the time change";
}
