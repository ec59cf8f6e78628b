#include "ProgramWalker.h"

#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/render/display/Display.h"

// The options' display settings: a new display mode is set on trial and kept only when the
// player confirms it before the countdown ends.
class ProgramOptionPages : public ProgramWalker
{
protected:
    void SetUp() override
    {
        ProgramWalker::SetUp();
        if (HasFatalFailure())
            return;
        Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
        ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0)) << Menu();
        Pump(40);
    }

    // The full-screen box ticked and the options applied: the new mode waits for its confirmation.
    void TryFullScreen()
    {
        ASSERT_FALSE(Display().GetCurrentMode().fullscreen);
        Press(L"OPTIONS_DISPLAY|O_FULLSCREEN");
        Pump(5);
        Press(L"OPTIONS_CHOICES|O_APPLY");
        ASSERT_TRUE(PumpUntilMenu(L"USE_RESOLUTION", 1.0)) << Menu();
        EXPECT_TRUE(Display().GetCurrentMode().fullscreen) << "the new mode shows while it waits";
        Pump(30);
    }

    Engine::Display& Display() { return *engine->GetDisplay(); }
};

// Unconfirmed, the mode goes back when the countdown ends, and the player is on the options
// again; the label counted the seconds down.
TEST_F(ProgramOptionPages, AnUnconfirmedDisplayModeGoesBackWhenTheCountdownEnds)
{
    TryFullScreen();
    if (HasFatalFailure())
        return;
    const std::shared_ptr<Engine::GUIWindow> label = Window(L"USE_RESOLUTION_PANEL|USE_RESOLUTION_LABEL");
    ASSERT_TRUE(label);
    for (int second = 0; second < 20 && ActiveMenu() == L"USE_RESOLUTION"; ++second)
    {
        // The main loop's display step runs the countdown.
        Display().Update(1.0f);
        Pump(2);
        if (second == 2)
        {
            std::wstring shown;
            label->GetText(shown);
            EXPECT_NE(shown.find(L"12"), std::wstring::npos) << std::string(shown.begin(), shown.end());
        }
    }
    ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0)) << Menu();
    EXPECT_FALSE(Display().GetCurrentMode().fullscreen);
}

// "Keep" makes the mode final and leads past the options to the menu before them; applying
// again without a change stays on the options.
TEST_F(ProgramOptionPages, AConfirmedDisplayModeStaysAndLeadsPastTheOptions)
{
    TryFullScreen();
    if (HasFatalFailure())
        return;
    Press(L"USE_RESOLUTION_PANEL|USE_RESOLUTION_KEEP");
    ASSERT_TRUE(PumpUntilMenu(L"HAUPTMENU", 1.0)) << Menu();
    for (int second = 0; second < 20; ++second)
        Display().Update(1.0f);
    EXPECT_TRUE(Display().GetCurrentMode().fullscreen);

    Pump(40);
    Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    ASSERT_TRUE(PumpUntilMenu(L"OPTIONEN", 1.0)) << Menu();
    Pump(40);
    Press(L"OPTIONS_CHOICES|O_APPLY");
    Pump(20);
    EXPECT_EQ(ActiveMenu(), L"OPTIONEN");
}
