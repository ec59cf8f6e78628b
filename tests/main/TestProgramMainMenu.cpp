/*
 * Drives the running game by mouse from the main menu to free play and back, so that the main menu
 * is activated anew, then checks how long its blend-in takes and that a click on Play during it
 * counts. Each step starts from the screen the one before has left. From the return to the main
 * menu on, frames are pumped one at a time, since a longer run could let the blend-in pass unseen.
 */
#include "ProgramDesktop.h"

#include "game/app/TutorialsAside.h"
#include "game/menues/Menu.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ProgramMainMenu = ProgramDesktop;

// A player who knows the game meets the main menu: its content has blended in after 0.6 s, and
// "Play" takes the mouse from the first frame it is seen, not only once everything stands still.
TEST_F(ProgramMainMenu, ItsContentBlendsInWithinAFractionOfASecondAndPlayTakesAClickFromItsFirstFrame)
{
    game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Known"));
    MahjonggTest::SetTutorialsAside(*game);
    Pump(40);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    // Back from another screen, the main menu blends in as it does after loading.
    Press(L"START_PANEL|PLAY");
    for (int frame = 0; frame < 40 && ActiveMenu() != L"FREIESSPIEL"; ++frame)
        Pump(1);
    ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
    Pump(40);
    const std::shared_ptr<Engine::GUIWindow> back = Window(L"FREE_PLAY_PANEL|FREE_PLAY_BACK");
    ASSERT_TRUE(back);
    const cml::vector2f backAt = back->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    // The click on Back is sent as single events with few frames between them, so the loop after
    // the release stops at the first frame that finds the main menu active.
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(backAt[0]), int(backAt[1])));
    Pump(2);
    ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, int(backAt[0]),
                                                  int(backAt[1])));
    Pump(1);
    ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, int(backAt[0]),
                                                  int(backAt[1])));
    for (int frame = 0; frame < 20 && ActiveMenu() != L"HAUPTMENU"; ++frame)
        Pump(1);
    ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
    const std::shared_ptr<Menues::Menu> menu = game->GetGameMenus()->GetManager()->GetActiveMenu();
    ASSERT_TRUE(menu);
    // Read before another frame is pumped, while the remaining time is still close to the whole
    // blend-in; 1e-4 allows for float rounding.
    EXPECT_LE(menu->GetRemainingActivationTime(), 0.6f + 1e-4f) << "the main menu's blend-in";

    const std::shared_ptr<Engine::GUIWindow> play = Window(L"START_PANEL|PLAY");
    ASSERT_TRUE(play);
    const cml::vector2f centre = play->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    std::shared_ptr<Engine::GUIWindow> under;
    // The hit test comes before the pump, so Play is caught at the earliest frame it can be found.
    for (int frame = 0; frame < 20; ++frame)
    {
        gui->FindWindowAt(under, int(centre[0]), int(centre[1]), true);
        if (under == play)
            break;
        Pump(1);
    }
    ASSERT_EQ(under, play) << "Play is never found under the mouse";
    // Without this check a click after the blend-in would pass too and prove nothing.
    EXPECT_TRUE(Window(L"START_PANEL")->IsBlending()) << "Play is clicked while its panel still blends in";
    PressAt(centre);
    for (int frame = 0; frame < 20 && ActiveMenu() != L"FREIESSPIEL"; ++frame)
        Pump(1);
    EXPECT_EQ(ActiveMenu(), L"FREIESSPIEL") << "the click during the blend-in is lost";
}
