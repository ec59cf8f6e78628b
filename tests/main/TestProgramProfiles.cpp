#include "ProgramDesktop.h"

#include "engine/gui/controls/GUIPanel.h"
#include "game/app/TutorialsAside.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    // The program's first start from a save folder without players.
    class ProgramProfiles : public ProgramDesktop
    {
    protected:
        ProgramProfiles() { firstPlayerByClick = false; }

        std::wstring Active() const
        {
            const std::shared_ptr<Misc::BaseProfil> active = game->GetProfilManager()->GetActiveProfil();
            return active ? active->GetName() : L"";
        }

        // The players' buttons as the list shows them, by name, and the goal of each.
        std::shared_ptr<Engine::GUIWindow> Button(const std::wstring& name) const
        {
            for (const auto& [button, profil] : game->GetProfileButtons())
                if (button->GetName() == name)
                    return button;
            return nullptr;
        }

        std::string Goal(const std::wstring& name) const
        {
            const std::shared_ptr<Engine::GUIWindow> button = Button(name);
            const std::wstring goal = button ? button->GetCurrentGoalName() : L"(no button)";
            return std::string(goal.begin(), goal.end());
        }

        // From the main menu to the players' list, settled.
        void OpenPlayers()
        {
            Press(L"MAIN_MENU_ROW|MAIN_PLAYERS");
            ASSERT_TRUE(PumpUntilMenu(L"PROFIL", 1.0)) << Menu();
            Pump(40);
        }
    };
}

// The first start: the start menu leads to the first player's creation, the typed name and OK
// make the player and reach the main menu, with the players one step back. On the players' list
// a click chooses a player, the chosen one marked; a turn of the wheel over the list scrolls it
// and chooses nobody.
TEST_F(ProgramProfiles, TheFirstPlayerIsTypedInAndTheWheelScrollsTheListWithoutChoosing)
{
    ASSERT_TRUE(PumpUntilMenu(L"PROFILANLEGEN", 1.0)) << Menu();
    EXPECT_TRUE(game->IsFirstProfile());
    EXPECT_EQ(Active(), L"TEMPORARY");
    Pump(20);
    for (const char* letter : {"A", "n", "n", "a"})
    {
        ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, letter));
        Pump(1);
    }
    Press(L"PROFILANLEGEN_PANEL|NP_OK");
    // The welcome comes with the new player; it is not what this test is about.
    MahjonggTest::SetTutorialsAside(*game);
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 1.0)) << Menu();
    EXPECT_EQ(Active(), L"Anna");
    EXPECT_FALSE(game->IsFirstProfile());
    const std::shared_ptr<Menues::Menu> back = game->GetGameMenus()->GetManager()->FindInHistory(-1, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), L"PROFIL") << "the players' list stays one step back";
    Pump(40);

    // A second player, left with the preset name, takes the next number.
    OpenPlayers();
    Press(L"PROFIL_SCREEN|New");
    ASSERT_TRUE(PumpUntilMenu(L"PROFILANLEGEN", 1.0)) << Menu();
    Pump(30);
    Press(L"PROFILANLEGEN_PANEL|NP_OK");
    MahjonggTest::SetTutorialsAside(*game);
    ASSERT_TRUE(PumpUntilMenu(L"PROFIL", 1.0)) << Menu();
    Pump(40);
    EXPECT_EQ(Active(), L"Player 2");
    ASSERT_EQ(game->GetProfileButtons().size(), 2u);
    EXPECT_EQ(Goal(L"Player 2"), "ANI_MARK");
    EXPECT_EQ(Goal(L"Anna"), "ANI_NORMAL");

    // A click on Anna's button chooses her.
    Press(*Button(L"Anna"));
    Pump(20);
    EXPECT_EQ(Active(), L"Anna");
    EXPECT_EQ(Goal(L"Anna"), "ANI_MARK");
    EXPECT_EQ(Goal(L"Player 2"), "ANI_NORMAL");

    // With more players than the list shows, the wheel over a player's button scrolls the list.
    for (const wchar_t* name : {L"Ben", L"Cleo", L"Dora", L"Emil"})
        game->GetProfilManager()->AddProfil(false, std::make_shared<Misc::BaseProfil>(name));
    Press(L"PROFIL_SCREEN|Back");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 1.0)) << Menu();
    Pump(30);
    OpenPlayers();
    ASSERT_EQ(game->GetProfileButtons().size(), 6u);
    const auto list = gui->GetWindow<Engine::GUIPanel>(L"PROFIL_SCREEN|PROFILE_PANEL");
    ASSERT_TRUE(list);
    EXPECT_FLOAT_EQ(list->GetVerticalFraction(), 0.0f) << "Anna, the first, is in view";
    const std::shared_ptr<Engine::GUIWindow> under = Button(L"Ben");
    ASSERT_TRUE(under);
    const cml::vector2f at = under->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
    Pump(2);
    for (int notch = 0; notch < 2; ++notch)
    {
        ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, -1));
        Pump(3);
    }
    Pump(20);
    EXPECT_GT(list->GetVerticalFraction(), 0.0f) << "the list scrolled down";
    EXPECT_EQ(Active(), L"Anna") << "the wheel chooses nobody";
    EXPECT_EQ(Goal(L"Anna"), "ANI_MARK");
    EXPECT_EQ(Goal(L"Ben"), "ANI_NORMAL");
}
