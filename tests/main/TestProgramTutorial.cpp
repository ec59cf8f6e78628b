#include "ProgramDesktop.h"

#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTestPair.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/tutorial/TutorialManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
    // The shipped game with the desktop's mouse and keyboard, and its tutorial manager.
    class ProgramTutorial : public ProgramDesktop
    {
    protected:
        // The tests make the first player themselves.
        ProgramTutorial() { firstPlayerByClick = false; }

        void SetUp() override
        {
            ProgramDesktop::SetUp();
            if (HasFatalFailure())
                return;
            tutorial = game->GetTutorialManager().get();
            ASSERT_NE(tutorial, nullptr);
        }

        // Pumps until the menu is active, at most two seconds of game time.
        bool WaitForMenu(const std::wstring& menu)
        {
            for (int frame = 0; frame < 40 && ActiveMenu() != menu; ++frame)
                Pump(1);
            return ActiveMenu() == menu;
        }

        // The first player's name typed into the creation's field and the player made with OK;
        // with the tutorial box ticked off first when asked.
        void MakePlayer(const char* name, bool tickOffTutorials)
        {
            ASSERT_TRUE(PumpUntilMenu(L"PROFILANLEGEN", 1.0)) << Menu();
            Pump(20);
            ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, name));
            Pump(2);
            if (tickOffTutorials)
            {
                const auto box = gui->GetWindow<Engine::GUICheckBoxButton>(L"PROFILANLEGEN_PANEL|NP_TUTORIAL");
                ASSERT_TRUE(box);
                ASSERT_TRUE(box->IsChecked()) << "tutorials are on for a new player unless ticked off";
                Press(*box);
                ASSERT_FALSE(box->IsChecked());
            }
            Press(L"PROFILANLEGEN_PANEL|NP_OK");
            Pump(40);
            const std::shared_ptr<Misc::BaseProfil> made = game->GetProfilManager()->GetActiveProfil();
            ASSERT_TRUE(made);
            ASSERT_EQ(made->GetName(), std::wstring(name, name + std::strlen(name)));
        }

        static std::string Name(const std::shared_ptr<Engine::GUIWindow>& window)
        {
            return window ? std::string(window->GetName().begin(), window->GetName().end()) : "";
        }

        std::string ActiveStrip() const
        {
            const std::wstring name = tutorial->GetActiveTutorialName();
            return std::string(name.begin(), name.end());
        }

        Tutorial::TutorialManager* tutorial = nullptr;
    };
}

// A new player's welcome on the main menu, turned with the mouse as a player does.
TEST_F(ProgramTutorial, TheWelcomeTurnsOnClicksAndTheMainMenuTakesTheClickAfterIt)
{
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "nobody to welcome yet";

    // A new player comes, and with him the welcome.
    MakePlayer("Anna", false);
    ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
    const std::shared_ptr<Engine::GUIWindow> box = Window(L"TUT_BOX");
    const std::shared_ptr<Engine::GUIWindow> text = Window(L"TUT_BOX|TUT_TEXT");
    const std::shared_ptr<Engine::GUIWindow> next = Window(L"TUT_BOX|TUT_NEXT");
    ASSERT_TRUE(box && text && next);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");

    Press(*box, SDL_BUTTON_LEFT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Press(*box, SDL_BUTTON_RIGHT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");
    Press(*next);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Press(*next);
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    EXPECT_EQ(ActiveMenu(), L"HAUPTMENU");

    // The box is gone and the main menu's button takes the click.
    Pump(40);
    Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    EXPECT_EQ(ActiveMenu(), L"OPTIONEN");
}

// The welcome read to its end: the chapter map still shows its own strip on the first visit.
TEST_F(ProgramTutorial, AWelcomeReadToItsEndLeavesTheMapItsOwnStrip)
{
    MakePlayer("Bea", false);
    ASSERT_EQ(ActiveStrip(), "HAUPTMENU");
    Press(L"TUT_BOX|TUT_NEXT");
    Press(L"TUT_BOX|TUT_NEXT");
    ASSERT_FALSE(tutorial->IsTutorialRunning());
    Pump(40);
    Press(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
    Pump(30);
    Press(L"STORY_BAR|STORY_SKIP");
    for (int frame = 0; frame < 60 && tutorial->GetCurrentMenu() != L"SPIELAUSWAHL"; ++frame)
        Pump(1);
    ASSERT_EQ(tutorial->GetCurrentMenu(), L"SPIELAUSWAHL") << Menu();
    Pump(30);
    EXPECT_EQ(ActiveStrip(), "SPIELAUSWAHL");
    EXPECT_TRUE(Window(L"TUT_BOX")->IsVisibleForUser()) << "the map's strip is there to read";
    // The box stands over the map: its button takes the click, not the map under it.
    ASSERT_EQ(Window(L"TUT_BOX|TUT_TEXT")->GetTextObject().GetTextId(), L"TUT_MAP_1");
    Press(L"TUT_BOX|TUT_NEXT");
    EXPECT_EQ(Window(L"TUT_BOX|TUT_TEXT")->GetTextObject().GetTextId(), L"TUT_MAP_2");
}

// The new-player form's tutorial box ticked off: the player made sees no welcome, and neither
// do the menus after it.
TEST_F(ProgramTutorial, APlayerMadeWithTheTutorialBoxTickedOffSeesNoWelcome)
{
    MakePlayer("Bob", true);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetValue(L"SHOW_TUTORIALS"), L"0");
    // The free-play screen's strip would switch to the tutorial menu over it.
    Press(L"START_PANEL|PLAY");
    Pump(40);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_EQ(ActiveMenu(), L"FREIESSPIEL");
}

// "Skip all" on the welcome: the strips of the screens after it do not come either.
TEST_F(ProgramTutorial, SkipAllOnTheWelcomeKeepsTheNextScreensStripsAway)
{
    MakePlayer("Cleo", false);
    ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
    Press(L"TUT_BOX|TUT_SKIP_ALL");
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    Pump(40);
    Press(L"START_PANEL|PLAY");
    Pump(40);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
    Press(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    ASSERT_TRUE(WaitForMenu(L"INGAME"));
    Pump(20);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no level strip either";
}

// A new player who leaves the welcome open and goes into the story: the welcome goes with the
// main menu, the map's own strip shows over the map and goes with it, the first level's goals
// come, and its strip holds the board until it is read. Then the clock runs and a pair is taken.
TEST_F(ProgramTutorial, AStoryBegunWithTheWelcomeOpenReachesAPlayableLevel)
{
    MakePlayer("Dana", false);
    ASSERT_EQ(ActiveStrip(), "HAUPTMENU");
    // The screen under the tutorial box.
    const auto waitForScreen = [this](const std::wstring& menu, int frames) {
        for (int frame = 0; frame < frames && tutorial->GetCurrentMenu() != menu; ++frame)
            Pump(1);
        return tutorial->GetCurrentMenu() == menu;
    };
    Press(L"STORY_PANEL|MAIN_STORY");
    ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_FALSE(tutorial->FindStrip(L"HAUPTMENU")->Shown) << "unread, it comes again";
    Pump(30);
    Press(L"STORY_BAR|STORY_SKIP");
    ASSERT_TRUE(waitForScreen(L"SPIELAUSWAHL", 60)) << Menu();
    Pump(30);
    EXPECT_EQ(ActiveStrip(), "SPIELAUSWAHL");
    EXPECT_TRUE(Window(L"TUT_BOX")->IsVisibleForUser()) << "the map's strip is there to read";

    Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu() << " " << ActiveStrip();
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    Pump(30);
    EXPECT_TRUE(Window(L"ZIELE_PANEL")->IsVisibleForUser());
    Press(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(waitForScreen(L"INGAME", 40)) << Menu();
    Pump(40);
    ASSERT_EQ(ActiveStrip().rfind("TUT_NORMAL", 0), 0u) << ActiveStrip();
    EXPECT_TRUE(Window(L"TUT_BOX")->IsVisibleForUser());
    const std::shared_ptr<Engine::GUIWindow> clock = Window(L"I_TIME");
    ASSERT_TRUE(clock);
    std::wstring held;
    clock->GetText(held);
    Pump(40);
    std::wstring still;
    EXPECT_EQ(clock->GetText(still), held) << "the level's strip holds the clock";

    for (int page = 0; page < 8 && tutorial->IsTutorialRunning(); ++page)
        Press(L"TUT_BOX|TUT_NEXT");
    ASSERT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0)) << Menu();
    Pump(40);
    std::wstring running;
    EXPECT_NE(clock->GetText(running), held) << "the clock runs";
    EXPECT_TRUE(Window(L"I_AUFGABEN|CAPTION")->IsVisibleForUser()) << "the tasks panel's caption";
    cml::vector2f first;
    cml::vector2f second;
    ASSERT_TRUE(game->GetTestPair(first, second));
    const double points = Level()->GetPoints();
    PressAt(first);
    PressAt(second);
    Pump(10);
    EXPECT_GT(Level()->GetPoints(), points) << "a pair is taken";
}

// A bonus that has just become affordable: its strip points at the button, makes it pulse and
// narrows the windows the cursor reaches to the button and the tutorial box, until it goes.
TEST_F(ProgramTutorial, WhileABonusIsShownOnlyItsButtonAndTheBoxTakeTheCursor)
{
    MakePlayer("Ede", false);
    Press(L"TUT_BOX|TUT_SKIP_ALL");
    Pump(40);
    Press(L"START_PANEL|PLAY");
    Pump(40);
    // Free play goes straight to the board.
    Press(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    ASSERT_TRUE(WaitForMenu(L"INGAME"));
    ASSERT_TRUE(game->GetLevel());
    Pump(120);
    Mahjongg::BaseLevel* const level = game->GetLevel();
    const auto* const normal = dynamic_cast<const Mahjongg::Level*>(level);
    ASSERT_TRUE(normal);

    // The game asks for the strip as the mana reaches the bonus's cost.
    ASSERT_EQ(tutorial->StartTutorial(Misc::StartTutorialParams(L"BONUS_2_READY", 0, false, true, true)),
              Misc::BaseTutorialManager::STARTED);
    Pump(20);
    ASSERT_EQ(ActiveStrip(), "BONUS_2_READY");
    ASSERT_EQ(gui->GetUserFocusParams().size(), 1u);
    const std::shared_ptr<Engine::GUIWindow> bonus = Window(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2");
    ASSERT_TRUE(bonus);
    EXPECT_EQ(bonus->GetCurrentGoalName(), L"ANI_TUT_PULSE");
    std::wstring text;
    Window(L"TUT_BOX|TUT_TEXT")->GetTextObject().GetText(text);
    EXPECT_NE(text.find(L"150"), std::wstring::npos) << "the cost is put into the text";

    // A free pair beside the box, which lies over the board, away from the button.
    cml::vector2f first;
    cml::vector2f second;
    const Engine::RECTANGLE<float> box = Window(L"TUT_BOX")->GetQuad().GetBoundingRect();
    bool beside = false;
    for (const Mahjongg::Level::Pair& pair : normal->GetFoundPairs())
    {
        first = Mahjongg::VisiblePoint(*pair.first, *normal->GetDrawer());
        second = Mahjongg::VisiblePoint(*pair.second, *normal->GetDrawer());
        beside = !box.Contains(first) && !box.Contains(second);
        if (beside)
            break;
    }
    ASSERT_TRUE(beside) << "a pair the box leaves free";

    // The board is outside the focus: the pair's clicks reach no window.
    const double before = level->GetPoints();
    std::shared_ptr<Engine::GUIWindow> under;
    EXPECT_FALSE(gui->FindWindowAt(under, int(first[0]), int(first[1]), true)) << Name(under);
    PressAt(first);
    PressAt(second);
    EXPECT_EQ(level->GetPoints(), before) << "no pair is taken while the page stands";

    // The pulsing button takes the click.
    struct Clicks : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int count = 0;
        int32_t onClicked(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
        {
            ++count;
            return 0;
        }
    } clicks;
    bonus->Clicked.connect(&clicks, &Clicks::onClicked);
    const cml::vector2f onBonus = bonus->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    EXPECT_EQ(gui->FindWindowAt(under, int(onBonus[0]), int(onBonus[1]), true), bonus) << Name(under);
    Press(*bonus);
    EXPECT_EQ(clicks.count, 1);
    bonus->Clicked.disconnect(&clicks);

    // "Next" ends the strip; the focus is whole again and the pair is taken.
    Press(L"TUT_BOX|TUT_NEXT");
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_TRUE(gui->GetUserFocusParams().empty());
    Pump(20);
    EXPECT_NE(bonus->GetCurrentGoalName(), L"ANI_TUT_PULSE") << "the button steps back";
    ASSERT_TRUE(game->GetTestPair(first, second));
    const double afterStrip = level->GetPoints();
    PressAt(first);
    PressAt(second);
    EXPECT_GT(level->GetPoints(), afterStrip) << "the pair is taken by two clicks again";
}
