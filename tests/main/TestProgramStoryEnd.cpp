#include "ProgramWalker.h"

#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/misc/particles/PartikelToSpawn.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/Story.h"
#include "game/stories/StoryManager.h"

#include <algorithm>
#include <string>

// The story's later chapters through the desktop's mouse and keyboard, from a player who has
// played the chapters before (given as progress, not played again): the developer's G-click on
// the last lantern, and the goals of a level not yet played.
class ProgramStoryEnd : public ProgramWalker
{
protected:
    void BeforeGame() override
    {
        engine->SetDebugMode(true);
        ProgramWalker::BeforeGame();
    }

    void TearDown() override
    {
        engine->SetDebugMode(false);
        ProgramWalker::TearDown();
    }

    void SetUp() override
    {
        ProgramWalker::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    }

    // The first levels of the map played with gold, their chapters evaluated, the scenes before
    // them seen and the minigames between them played: the map opens on the next one.
    void PlayedBefore(int levels)
    {
        Misc::UnlockManager& unlocks = *game->GetUnlockManager();
        const auto items = game->GetMap()->GetItemsSorted();
        ASSERT_GE(items.size(), size_t(levels));
        for (int n = 0; n < levels; ++n)
            items[n]->ChangeUnlock(5);
        for (int chapter = 1; chapter <= levels / 5; ++chapter)
            unlocks.SetUnlocked(L"KAPITEL_" + std::to_wstring(chapter) + L"_AUSWERTUNG_SHOWN", true, false, false);
        for (const auto& offered : std::vector(game->GetMinigameManager()->GetQueue()))
            unlocks.SetUnlocked(offered->GetName() + L"_SKIP", true, false, false);
        for (const auto& story : game->GetStoryManager()->GetAll())
            if (story->GetName() != L"STORY_OUTRO")
                unlocks.SetUnlocked(story->GetName(), true, false, false);
        ASSERT_TRUE(game->GetMinigameManager()->GetQueue().empty());
        ASSERT_FALSE(game->GetStoryManager()->HasStartableStory());
    }

    void ToTheMap()
    {
        Press(L"STORY_PANEL|MAIN_STORY");
        ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 2.0)) << Menu();
        Pump(30);
    }

    // Escape on the goals of the level after the first ones played: back on the map, the level
    // unplayed; its lantern then shows the goals again and "Play" plays it.
    void EscapeOnTheGoalsThenPlay(int before, const wchar_t* level)
    {
        PlayedBefore(before);
        game->GetGameMenus()->GetManager()->SetActiveMenu(L"HAUPTMENU", -1.0);
        ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 2.0)) << Menu();
        Pump(30);
        ToTheMap();
        const std::wstring lantern = L"SPIELAUSWAHL_PANEL|MAP_LEVEL_" + std::to_wstring(before + 1);
        const auto item = game->GetMap()->Get(level);
        ASSERT_TRUE(item);
        Press(lantern);
        ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
        ASSERT_TRUE(game->GetRunningLevel());
        EXPECT_EQ(game->GetRunningLevel()->GetName(), level);
        Pump(30);
        PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 3.0)) << Menu();
        Pump(40);
        EXPECT_FALSE(game->GetRunningLevel()) << "the level is left";
        EXPECT_EQ(item->GetState(), 2u) << "unplayed, without a medal";
        EXPECT_FALSE(Window(L"ZIELE_PANEL")->IsVisibleForUser()) << "the goals are gone";
        EXPECT_FALSE(Window(L"DRAW_LEVEL_HG|SIDE_PANEL")->IsVisibleForUser()) << "the level's panel is gone";

        Press(lantern);
        ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
        Pump(30);
        Press(L"ZIELE_PANEL|ZIELE_PLAY");
        ASSERT_TRUE(PumpUntilMenu(L"INGAME", 2.0)) << Menu();
        Pump(30);
        EXPECT_TRUE(Window(L"DRAW_LEVEL_HG|SIDE_PANEL")->IsVisibleForUser()) << "the level's panel is back";
        const double points = Level()->GetPoints();
        if (dynamic_cast<Mahjongg::PharaoLevel*>(Level()))
            PlayOnePharaoTurn();
        else
        {
            cml::vector2f first;
            cml::vector2f second;
            ASSERT_TRUE(game->GetTestPair(first, second));
            PressAt(first);
            PressAt(second);
            Pump(10);
        }
        EXPECT_GT(Level()->GetPoints(), points) << "the level plays";
    }

    // From the main menu to the goals of the first lantern's level, the stories seen.
    void ToTheFirstGoals()
    {
        PlayedBefore(0);
        ToTheMap();
        Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
        ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
        Pump(30);
    }

    // "Play" on the goals: the level's board stands.
    void PlayFromTheGoals()
    {
        Press(L"ZIELE_PANEL|ZIELE_PLAY");
        ASSERT_TRUE(PumpUntilMenu(L"INGAME", 2.0)) << Menu();
        Pump(40);
    }

    // The rows "GOAL_<screen>_TEXT_n" that show a goal stand one below the other, each text
    // inside its own row and each tick beside its text.
    void ExpectGoalRowsApart(const std::wstring& screen)
    {
        SCOPED_TRACE(std::string(screen.begin(), screen.end()));
        float above = -1.0e9f;
        int shown = 0;
        for (int n = 0; n < 10; ++n)
        {
            const std::wstring number = std::to_wstring(n);
            const auto text = Window(L"GOAL_" + screen + L"_TEXT_" + number);
            std::wstring written;
            if (!text || text->GetCurrentGoalName() != L"ANI_ON" || text->GetText(written).empty())
                break;
            ++shown;
            const Engine::RECTANGLE<float> row = text->GetQuad().GetBoundingRect();
            Engine::RECTANGLE<float> extent;
            text->GetTextExtent(extent);
            EXPECT_GE(extent.top, row.top - 1.0f) << n;
            EXPECT_LE(extent.bottom, row.bottom + 1.0f) << "the text of row " << n << " runs out of it";
            EXPECT_GE(row.top, above - 0.5f) << "row " << n << " stands over the row before";
            above = row.bottom;
            if (const auto tick = Window(L"GOAL_" + screen + L"_HAKEN_" + number))
            {
                const Engine::RECTANGLE<float> mark = tick->GetQuad().GetBoundingRect();
                EXPECT_GE(mark.top, row.top - 0.5f) << n;
                EXPECT_LE(mark.top, row.bottom) << n;
                above = std::max(above, mark.bottom);
            }
        }
        EXPECT_GT(shown, 0);
    }

    // The sparks the fireworks spawned; none while there are no fireworks.
    size_t Sparks() const
    {
        const auto& fireworks = game->GetPendingParticle();
        return fireworks ? fireworks->spawned.size() : 0;
    }
};

// The developer's walk brings the closing scene before the last chapter's evaluation (its G-click
// starts what the stars made waiting at once); the fireworks still come over the map after the
// evaluation, and neither the evaluation nor leaving the map ends them. The next visit of the map
// does, and they never come again.
TEST_F(ProgramStoryEnd, AfterTheClosingSceneTheFireworksStayOverTheMapUntilItsNextVisit)
{
    PlayedBefore(14);
    ToTheMap();
    ASSERT_EQ(Sparks(), 0u);

    ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYDOWN, SDL_SCANCODE_G, SDLK_g));
    Pump(2);
    Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_15");
    ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYUP, SDL_SCANCODE_G, SDLK_g));
    ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
    ASSERT_TRUE(game->GetStoryManager()->GetCurrent());
    EXPECT_EQ(game->GetStoryManager()->GetCurrent()->GetName(), L"STORY_OUTRO");
    Pump(30);
    Press(L"STORY_BAR|STORY_SKIP");
    ASSERT_TRUE(PumpUntilMenu(L"KAPITEL_AUSWERTUNG", 3.0)) << Menu();
    Pump(60);
    Press(L"KAPITEL_AUSWERTUNG_PANEL|KA_CONTINUE");
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 2.0)) << Menu();
    Pump(20);
    EXPECT_TRUE(game->GetUnlockManager()->IsUnlocked(L"OUTRO_FIREWORKS_DONE"));
    ASSERT_TRUE(game->GetPendingParticle()) << "the fireworks over the map";
    EXPECT_GT(Sparks(), 0u);
    Pump(40);
    EXPECT_TRUE(game->GetPendingParticle()) << "the evaluation before the map did not end them";

    Press(L"SPIELAUSWAHL_PANEL|MAP_BACK");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 2.0)) << Menu();
    Pump(20);
    EXPECT_TRUE(game->GetPendingParticle()) << "they end on the map's next visit, not as it is left";
    ToTheMap();
    EXPECT_FALSE(game->GetPendingParticle());
    Press(L"SPIELAUSWAHL_PANEL|MAP_BACK");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 2.0)) << Menu();
    ToTheMap();
    EXPECT_FALSE(game->GetPendingParticle()) << "once per player";
}

// Escape on the goals of a level not yet played goes back to the map as "Back" would: the level
// is left unplayed, its lantern has no medal, and a click on it shows its goals again, from which
// "Play" plays it.
TEST_F(ProgramStoryEnd, EscapeOnTheGoalsOfALevelNotYetPlayedGoesBackToTheMap)
{
    EscapeOnTheGoalsThenPlay(0, L"K1_L1");
}

// The same for a pharaoh level of the last chapter.
TEST_F(ProgramStoryEnd, EscapeOnTheGoalsOfAPharaohLevelNotYetPlayedGoesBackToTheMap)
{
    EscapeOnTheGoalsThenPlay(10, L"K3_L1");
}

// "Back" in a story level played from the map leaves it unfinished: the map stands again with
// none of the level's windows left over it, the level has no medal and counts as neither won nor
// lost, and a lantern's click starts a level again.
TEST_F(ProgramStoryEnd, BackInAStoryLevelLeadsToTheMapAndLeavesTheLevelUnplayed)
{
    ASSERT_NO_FATAL_FAILURE(ToTheFirstGoals());
    ASSERT_NO_FATAL_FAILURE(PlayFromTheGoals());
    const auto item = game->GetMap()->Get(L"K1_L1");
    ASSERT_TRUE(item);
    ASSERT_TRUE(Window(L"I_AUFGABEN")->IsVisibleForUser()) << "the story's tasks stand beside the board";

    Press(L"DRAW_LEVEL_HG|SIDE_PANEL|Back");
    ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 2.0)) << Menu();
    Pump(40);
    EXPECT_FALSE(game->GetRunningLevel()) << "the level is left";
    EXPECT_FALSE(Level());
    EXPECT_EQ(item->GetState(), 2u) << "unplayed, without a medal";
    EXPECT_EQ(game->GetLastStars(), 0);
    EXPECT_TRUE(Window(L"SPIELAUSWAHL_PANEL")->IsVisibleForUser());
    for (const std::wstring left : {L"DRAW_LEVEL_HG", L"I_AUFGABEN", L"PAUSE_BUTTON_PANEL", L"ZIELE_PANEL"})
        EXPECT_FALSE(Window(left)->IsVisibleForUser()) << "still standing: " << left;

    Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
    ASSERT_TRUE(game->GetRunningLevel());
    EXPECT_EQ(game->GetRunningLevel()->GetName(), L"K1_L1");
}

// A goal's text that wraps takes the height it needs, and the rows after it move down: on the
// goals screen, the tasks beside the board and the level's side panel, in English and in German.
TEST_F(ProgramStoryEnd, TheGoalRowsOfAStoryLevelStandApartInEveryLanguage)
{
    ASSERT_NO_FATAL_FAILURE(ToTheFirstGoals());
    ExpectGoalRowsApart(L"ZIELE");
    ASSERT_NO_FATAL_FAILURE(PlayFromTheGoals());
    Engine::LanguageManager& languages = engine->GetTextManager()->GetLanguageManager();
    for (const wchar_t* language : {L"ENG", L"GER"})
    {
        SCOPED_TRACE(std::string(language, language + 3));
        ASSERT_TRUE(languages.SetActiveLanguage(language));
        Pump(20);
        // The first task wraps: its row is taller than one left as the content made it.
        const auto height = [this](const wchar_t* row) {
            const Engine::RECTANGLE<float> rect = Window(row)->GetQuad().GetBoundingRect();
            return rect.bottom - rect.top;
        };
        EXPECT_GT(height(L"GOAL_INPROGRESS_TEXT_0"), 1.4f * height(L"GOAL_INPROGRESS_TEXT_9"));
        ExpectGoalRowsApart(L"INPROGRESS");
        ExpectGoalRowsApart(L"INPROGRESS_INGAME");
    }
}
