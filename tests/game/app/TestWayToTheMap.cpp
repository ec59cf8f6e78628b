#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputFakes.h"
#include "engine/input/InputManager.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelToSpawn.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/Story.h"
#include "game/stories/StoryManager.h"

#include "game/app/MinimapView.h"
#include "game/app/TutorialsAside.h"
#include "support/MountList.h"
#include "support/ShippedGame.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Mahjongg::StoryMahjonggGame;

    // The shipped game with a player who knows the tutorials and the stories, driven by a
    // hand-stepped clock, with a writable save folder of its own, and
    // a particle file that holds only the closing fireworks: particles that live long (the
    // recipe's settings count among its names, so the particle's name is repeated).
    class WayToTheMap : public ::testing::Test
    {
    protected:
        WayToTheMap()
        {
            std::filesystem::create_directories(shipped.noParticles.Path() / "partikel");
            shipped.noParticles.Write(
                "partikel/partikel.par",
                "<PARTIKELSYSTEM><PROPERTYS WINDOW=\"PARTIKEL\" USE_RELATIV_COORDS=\"1\"/><PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"SPARK\">"
                "<LIFETIME MIN=\"100\" MAX=\"100\"/></PARTIKEL></PARTIKEL_PREFABS></PREFABS>"
                "<PARTIKEL_TO_SPAWN NAME=\"OUTRO_FIREWORKS\" A=\"SPARK\" B=\"SPARK\" C=\"SPARK\" D=\"SPARK\" "
                "E=\"SPARK\" F=\"SPARK\" COUNT=\"30\" KILL_AT_END=\"1\"/>"
                "</PARTIKELSYSTEM>");
            TestSupport::MountList::MountFolder(save.Root(), 400, false);
            game = std::make_unique<StoryMahjonggGame>();
            menus = game->GetGameMenus()->GetManager();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Walker"));
            MahjonggTest::SetTutorialsAside(*game);
            MahjonggTest::SetStoriesAside(*game);
            Frames();
        }
        ~WayToTheMap() override { game.reset(); }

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

        // Asks for the menu and lets the screens settle; answers the menu that came.
        std::wstring SwitchTo(const std::wstring& menu)
        {
            menus->SetActiveMenu(menu, -1.0);
            Frames();
            return Active();
        }

        std::wstring Active() const
        {
            const std::shared_ptr<Menues::Menu> menu = menus->GetActiveMenu();
            return menu ? menu->GetName() : L"";
        }

        void Unlock(const std::wstring& name) { game->GetUnlockManager()->SetUnlocked(name, true, false, false); }
        bool Unlocked(const std::wstring& name) const { return game->GetUnlockManager()->IsUnlocked(name); }

        std::wstring Running() const
        {
            const auto& current = game->GetMinigameManager()->GetCurrent();
            return current ? current->GetName() : L"";
        }

        std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path) const
        {
            std::shared_ptr<Engine::GUIWindow> found;
            engine->GetGUISystem()->GetWindow(found, path);
            return found;
        }

        MahjonggTest::ShippedGame shipped;
        TestSupport::TempFolder save;
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        std::unique_ptr<StoryMahjonggGame> game;
        std::shared_ptr<Menues::MenuManager> menus;
    };

    // Two finished chapters whose evaluations were not shown: each switch to the map shows one,
    // in name order, with its stars flying in, and the history holds only what came in the
    // refused switches' place; the third reaches the map. Each evaluation comes once.
    TEST_F(WayToTheMap, FinishedChaptersAreEvaluatedOneASwitchInNameOrder)
    {
        Unlock(L"KAPITEL_2_FINISHED");
        Unlock(L"KAPITEL_1_FINISHED");
        ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        const auto starsFlown = [this] {
            std::shared_ptr<Engine::GUIWindow> star = Window(L"KAPITEL_AUSWERTUNG_PANEL|KA_STAR1");
            return star && !star->GetCurrentGoalName().starts_with(L"ANI_OFF");
        };

        struct Step
        {
            const wchar_t* shown;
            bool firstShown;
            bool secondShown;
        };
        for (const Step& step : {Step{L"KAPITEL_AUSWERTUNG", true, false}, Step{L"KAPITEL_AUSWERTUNG", true, true},
                                 Step{L"SPIELAUSWAHL", true, true}})
        {
            EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), step.shown);
            EXPECT_EQ(Unlocked(L"KAPITEL_1_AUSWERTUNG_SHOWN"), step.firstShown);
            EXPECT_EQ(Unlocked(L"KAPITEL_2_AUSWERTUNG_SHOWN"), step.secondShown);
            if (Active() == L"KAPITEL_AUSWERTUNG")
            {
                EXPECT_TRUE(starsFlown());
            }
        }
        // The history: the main menu, the evaluation (once: the second came over the first), the map.
        const auto& history = menus->GetHistory();
        ASSERT_GE(history.size(), 3u);
        const size_t last = history.size() - 1;
        EXPECT_EQ(history[last - 2]->GetName(), L"HAUPTMENU");
        EXPECT_EQ(history[last - 1]->GetName(), L"KAPITEL_AUSWERTUNG");
        EXPECT_EQ(history[last]->GetName(), L"SPIELAUSWAHL");
        EXPECT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
    }

    // A minigame the story offers takes the switch to the map and, in a story level, the switch to
    // the level's screen; it returns to the map and is not offered again. Free play is never
    // interrupted.
    TEST_F(WayToTheMap, AWaitingMinigameComesOnTheWayToTheMapButNotInFreePlay)
    {
        struct Case
        {
            const wchar_t* to;
            bool free;
            const wchar_t* offer;
            const wchar_t* minigame;
            const wchar_t* comes;
        };
        for (const Case& c : {Case{L"SPIELAUSWAHL", false, L"MG_WIMMEL_OFFER", L"WIMMEL_STUDY", L"MINIGAME"},
                              Case{L"INGAME", false, L"MG_MEMORY_OFFER", L"MEMORY_LANTERNS", L"MINIGAME"},
                              Case{L"HAUPTMENU", false, L"MG_PUZZLE_OFFER", L"", L"HAUPTMENU"},
                              Case{L"INGAME", true, L"MG_PUZZLE_OFFER", L"", L"INGAME"}})
        {
            SCOPED_TRACE(std::wstring(c.to) + (c.free ? L" free" : L" story"));
            ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
            if (c.free)
            {
                ASSERT_TRUE(game->StartFreeGame());
            }
            Frames();
            ASSERT_EQ(game->IsFreePlay(), c.free);
            Unlock(c.offer);
            ASSERT_FALSE(game->GetMinigameManager()->GetQueue().empty());
            EXPECT_EQ(SwitchTo(c.to), c.comes);
            EXPECT_EQ(Running(), c.minigame);
            if (Running().empty())
                continue;
            game->GetMinigameManager()->EndMinigame(Minigames::GameResult::SKIP);
            Frames(40);
            EXPECT_EQ(Active(), L"SPIELAUSWAHL") << "the minigame ends on the map";
            EXPECT_EQ(Running(), L"");
            EXPECT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
            EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL") << "a played minigame is not offered again";
        }
    }

    // The map opens on the first level without stars, which stands in the middle of the map's
    // panel (it scrolls sideways only); once every level has stars, on the first of the fewest.
    TEST_F(WayToTheMap, TheMinimapOpensOnTheNextLevelToPlay)
    {
        const auto panel = std::dynamic_pointer_cast<Engine::GUIPanel>(Window(L"MINIMAP"));
        ASSERT_TRUE(panel);
        const auto centredOn = [&](const std::wstring& lantern) {
            return MahjonggTest::MapShows(panel, Window(lantern));
        };
        const auto map = game->GetMap();
        struct Case
        {
            std::vector<std::wstring> stars;
            const wchar_t* lantern;
        };
        const std::vector<Case> cases = {
            {{}, L"MAP_LEVEL_1"},
            {{L"K1_L1_STAR1", L"K1_L2_STAR1"}, L"MAP_LEVEL_3"},
            {{L"K1_L3_STAR1", L"K1_L4_STAR1", L"K1_L5_STAR1"}, L"MAP_LEVEL_6"},
        };
        for (const Case& c : cases)
        {
            for (const std::wstring& star : c.stars)
                Unlock(star);
            game->GetUnlockManager()->SetUnlocked(L"KAPITEL_1_AUSWERTUNG_SHOWN", true, false, false);
            const auto offered = game->GetMinigameManager()->GetQueue();
            for (const auto& offer : offered)
                game->GetUnlockManager()->SetUnlocked(offer->GetName() + L"_SKIP", true, false, false);
            ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
            ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
            EXPECT_TRUE(centredOn(c.lantern)) << std::string(c.lantern, c.lantern + wcslen(c.lantern));
        }
        // Every level with stars, the second with only one: the map opens there.
        for (const auto& item : map->GetItemsSorted())
            item->ChangeUnlock(item->GetName() == L"K1_L2" ? 3 : 5);
        const auto offered = game->GetMinigameManager()->GetQueue();
        for (const auto& offer : offered)
            game->GetUnlockManager()->SetUnlocked(offer->GetName() + L"_SKIP", true, false, false);
        for (const wchar_t* chapter : {L"KAPITEL_2", L"KAPITEL_3"})
            Unlock(std::wstring(chapter) + L"_AUSWERTUNG_SHOWN");
        ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        EXPECT_TRUE(centredOn(L"MAP_LEVEL_2"));
    }

    // After the closing story the first map spawns the fireworks once; the next switch to the map
    // ends them, and no later one brings them back.
    TEST_F(WayToTheMap, TheClosingFireworksComeOncePerPlayer)
    {
        EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        EXPECT_FALSE(game->GetPendingParticle()) << "no fireworks before the closing story";
        Unlock(L"OUTRO");
        ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        const std::shared_ptr<Misc::PartikelToSpawn> fireworks = game->GetPendingParticle();
        ASSERT_TRUE(fireworks);
        EXPECT_TRUE(Unlocked(L"OUTRO_FIREWORKS_DONE"));
        const std::vector<std::shared_ptr<Misc::Partikel>> sparks = fireworks->spawned;
        ASSERT_FALSE(sparks.empty());

        ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        EXPECT_TRUE(game->GetPendingParticle()) << "they go on while the map is left";
        ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        EXPECT_FALSE(game->GetPendingParticle());
        for (const auto& spark : sparks)
            EXPECT_TRUE(spark->dead);
        EXPECT_TRUE(fireworks->spawned.empty()) << "nothing new is spawned as they end";
        for (int visit = 0; visit < 2; ++visit)
        {
            ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
            ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
            EXPECT_FALSE(game->GetPendingParticle());
        }
    }

    // Without the focus the screen dims and the game keeps running; with it back, it clears.
    TEST_F(WayToTheMap, LosingTheFocusDimsTheScreenAndTheGameRunsOn)
    {
        const auto shade = Window(L"FOCUS_DUNKEL");
        ASSERT_TRUE(shade);
        EXPECT_EQ(shade->GetCurrentGoalName(), L"ANI_HASFOCUS");
        const int32_t state = engine->GetState();
        for (const bool focus : {false, true, false, true})
        {
            engine->focusSignal.emit(focus);
            Frames(5);
            EXPECT_EQ(shade->GetCurrentGoalName(), focus ? L"ANI_HASFOCUS" : L"ANI_NOFOCUS");
            EXPECT_EQ(engine->GetState(), state) << "the engine's run state is left alone";
        }
    }

    // The Harbour finished brings the jade tiles once: a player who chooses other tiles keeps them.
    TEST_F(WayToTheMap, TheFinishedHarbourSwitchesToTheJadeTilesOnce)
    {
        Mahjongg::StonesManager* const stones = game->GetStonesManager();
        EXPECT_NE(stones->GetValueName(), L"JADE");
        Unlock(L"KAPITEL_1_FINISHED");
        EXPECT_NE(stones->GetValueName(), L"JADE");
        Unlock(L"KAPITEL_2_FINISHED");
        EXPECT_EQ(stones->GetValueName(), L"JADE");
        EXPECT_TRUE(Unlocked(L"JADE_UNLOCKED_AND_SET"));
        stones->SetValueByName(L"CLASSIC");
        Unlock(L"KAPITEL_3_FINISHED");
        EXPECT_EQ(stones->GetValueName(), L"CLASSIC");
    }

    // The developer's map click: G held (gone down in an earlier input step, so no longer
    // "pressed") while a lantern is clicked gives the level gold and brings what the stars made
    // waiting; only in debug mode, else the click starts the level.
    TEST_F(WayToTheMap, AGClickInDebugModeGivesGoldWhileTheKeyIsHeld)
    {
        Engine::InputManager* const inputs = engine->GetInputManager();
        const auto keyInput = std::make_shared<InputFakes::FakeKeyInput>(inputs->GetParams());
        inputs->AddKeyInput(keyInput);
        inputs->SetKeyInput(keyInput->GetName(), false);
        keyInput->state.down.insert(Engine::VirtualKeyCode::VKC_G);
        const auto map = game->GetMap();
        ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        for (const bool debug : {false, true})
        {
            SCOPED_TRACE(debug ? "debug mode" : "a player's game");
            engine->SetDebugMode(debug);
            game->onMapItemClicked(*map->Get(L"K1_L1"));
            engine->SetDebugMode(false);
            Frames();
            EXPECT_EQ(map->Get(L"K1_L1")->GetState(), debug ? 5u : 2u);
            EXPECT_EQ(Active(), debug ? L"MINIGAME" : L"ZIELE");
            EXPECT_EQ(Running(), debug ? L"WIMMEL_STUDY" : L"");
            if (!debug)
            {
                ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
            }
        }
        inputs->SetKeyInput(L"NULLKeyInput", false);
        inputs->RemoveKeyInput(keyInput);
    }

    // The shipped story played through: each scene stepped once and ended; each level from its
    // lantern (the fifth from the fourth's result), ended as won and continued; each minigame
    // finished; each chapter's evaluation continued. The four scenes come once each and in order,
    // the fifteen levels once each and in order, each minigame once after its level, each
    // evaluation once; the Harbour brings the jade tiles and the closing scene the fireworks. A
    // second shell on the same save folder shows the same map and offers nothing again.
    TEST_F(WayToTheMap, TheWholeStoryPlaysEachLevelMinigameAndEvaluationOnceInOrder)
    {
        std::vector<std::wstring> scenes;
        for (const std::shared_ptr<Stories::Story>& story : game->GetStoryManager()->GetAll())
            game->GetUnlockManager()->SetUnlocked(story->GetName(), false, false, false);
        // A scene stands on the way to the map: one step on, then it ends, and the map comes.
        const auto sceneIfAny = [&] {
            if (Active() != L"STORY")
                return;
            const auto& current = game->GetStoryManager()->GetCurrent();
            ASSERT_TRUE(current);
            scenes.push_back(current->GetName());
            menus->MenuEvent.emit(L"NEXT_PART_EVENT");
            Frames(5);
            current->End();
            Frames(20);
            ASSERT_EQ(Active(), L"SPIELAUSWAHL");
        };
        const std::vector<std::vector<const wchar_t*>> minigames = {
            {L"WIMMEL_STUDY", L"MEMORY_LANTERNS", L"UNTERSCHIEDE_MARKET"},
            {L"PUZZLE_HARBOUR", L"HUETCHEN_CUPS", L"DREHBILD_LANTERN"},
            {L"SCHEIBEN_MEDALLIONS", L"SOLITAIRE_SHORT", L"MAHJONGG_KNOT"}};
        std::vector<std::wstring> levels;
        std::vector<std::wstring> played;
        std::vector<std::wstring> expectedPlayed;
        int evaluations = 0;
        const auto map = game->GetMap();
        ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"STORY");
        sceneIfAny();
        for (int chapter = 1; chapter <= 3; ++chapter)
            for (int level = 1; level <= 5; ++level)
            {
                const std::wstring name = L"K" + std::to_wstring(chapter) + L"_L" + std::to_wstring(level);
                SCOPED_TRACE(name);
                if (level != 5)
                {
                    ASSERT_EQ(Active(), L"SPIELAUSWAHL");
                    ASSERT_TRUE(map->Get(name));
                    EXPECT_EQ(map->Get(name)->GetState(), 2u) << "open, without stars";
                    game->onMapItemClicked(*map->Get(name));
                }
                Frames();
                ASSERT_TRUE(game->GetRunningLevel());
                levels.push_back(game->GetRunningLevel()->GetName());
                ASSERT_EQ(Active(), L"ZIELE");
                ASSERT_EQ(SwitchTo(L"INGAME"), L"INGAME");
                game->GetLevel()->EndLevel(true);
                Frames(40);
                ASSERT_EQ(Active(), L"AUSWERTUNG");
                game->onMenuAction(L"AUSWERTUNG_CLOSE");
                Frames();
                if (level == 4)
                    continue;
                if (level == 5)
                {
                    EXPECT_EQ(Active(), L"KAPITEL_AUSWERTUNG");
                    evaluations += Active() == L"KAPITEL_AUSWERTUNG";
                    ASSERT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"STORY");
                    sceneIfAny();
                    if (chapter == 3)
                    {
                        EXPECT_TRUE(game->GetPendingParticle()) << "the closing fireworks over the map";
                    }
                    if (chapter == 2)
                    {
                        EXPECT_EQ(game->GetStonesManager()->GetValueName(), L"JADE");
                    }
                    continue;
                }
                const std::wstring offered = minigames[chapter - 1][level - 1];
                ASSERT_TRUE(game->GetMinigameManager()->Get(offered));
                expectedPlayed.push_back(offered);
                EXPECT_EQ(Active(), L"MINIGAME");
                played.push_back(Running());
                game->GetMinigameManager()->EndMinigame(Minigames::GameResult::SUCCESS);
                Frames(40);
                EXPECT_EQ(Active(), L"SPIELAUSWAHL");
            }
        std::vector<std::wstring> expectedLevels;
        for (int chapter = 1; chapter <= 3; ++chapter)
            for (int level = 1; level <= 5; ++level)
                expectedLevels.push_back(L"K" + std::to_wstring(chapter) + L"_L" + std::to_wstring(level));
        EXPECT_EQ(levels, expectedLevels);
        EXPECT_EQ(played, expectedPlayed);
        EXPECT_EQ(played.size(), 9u);
        EXPECT_EQ(evaluations, 3);
        EXPECT_EQ(scenes,
                  (std::vector<std::wstring>{L"STORY_INTRO", L"STORY_HARBOUR", L"STORY_OBSERVATORY", L"STORY_OUTRO"}));
        EXPECT_TRUE(Unlocked(L"OUTRO_FIREWORKS_DONE"));
        EXPECT_TRUE(Unlocked(L"BG_LANTERNS"));
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(Unlocked(L"BONUS_" + std::to_wstring(n)));
        // Nothing waits any more: the map comes at once.
        ASSERT_EQ(SwitchTo(L"HAUPTMENU"), L"HAUPTMENU");
        EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL");
        EXPECT_TRUE(game->GetMinigameManager()->GetQueue().empty());
        EXPECT_FALSE(game->GetStoryManager()->HasStartableStory());
        EXPECT_FALSE(game->GetPendingParticle()) << "the fireworks ended with the next visit of the map";

        const auto states = [&] {
            std::vector<std::pair<std::wstring, unsigned long>> all;
            for (const auto& item : game->GetMap()->GetItemsSorted())
                all.emplace_back(item->GetName(), item->GetState());
            return all;
        };
        const std::vector<std::pair<std::wstring, unsigned long>> before = states();
        ASSERT_EQ(before.size(), 15u);
        for (const auto& [name, state] : before)
            EXPECT_GT(state, 2u) << name << " has its medal";
        game.reset();
        ASSERT_TRUE(std::filesystem::exists(save.Path() / "profile.prf"));
        game = std::make_unique<StoryMahjonggGame>();
        menus = game->GetGameMenus()->GetManager();
        Frames();
        ASSERT_TRUE(game->GetProfilManager()->GetActiveProfil());
        EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetName(), L"Walker");
        EXPECT_EQ(SwitchTo(L"SPIELAUSWAHL"), L"SPIELAUSWAHL") << "no scene, minigame or evaluation again";
        EXPECT_EQ(states(), before);
        EXPECT_TRUE(game->GetMinigameManager()->GetQueue().empty());
        EXPECT_FALSE(game->GetStoryManager()->HasStartableStory());
        EXPECT_FALSE(game->GetPendingParticle()) << "the fireworks come once per player";
        EXPECT_EQ(game->GetStonesManager()->GetValueName(), L"JADE");
    }
}
