/*
 * Runs the game in one process in a 320 by 240 window and plays through its first screens with a
 * simulated cursor and keys. Time moves only when the test steps it: a step advances the update
 * timer, the GUI and a hand-driven tick count, then renders, so waits and blends take a fixed
 * number of frames. The stages build on one another: the player created first opens the main menu,
 * whose button, tooltip and slider the later stages use. Results are read from window state, from
 * texts and from pixels of the back buffer, and the last frame is saved as a picture.
 */
#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/controls/GUIToolTip.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputFakes.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/effect/EffectManager.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/menues/MenuManager.h"
#include "game/app/TutorialsAside.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "support/MountList.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
    // Resolves the running executable's link, appends the configured relative path, folds its dot
    // steps as text and drops the last component, which leaves the folder. The slash is added
    // because parent_path ends without one.
    std::wstring controlsProgramFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
                   .lexically_normal()
                   .parent_path()
                   .wstring() +
               L"/";
    }

    // The read-back as a picture file beside the test, for a person to look at.
    bool SavePicture(const Platform::Image& image, const char* file)
    {
        // At 32 bits a pixel takes four bytes, which the inner loop's step of 4 over the row
        // relies on.
        FIBITMAP* const bitmap = FreeImage_Allocate(image.width, image.height, 32);
        if (!bitmap)
            return false;
        for (int y = 0; y < image.height; ++y)
        {
            // FreeImage keeps its rows bottom up.
            BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
            for (int x = 0; x < image.width; ++x, row += 4)
            {
                const uint32_t argb = image.PixelARGB(x, y);
                // The cast to BYTE keeps the low eight bits, so the shift alone picks the channel:
                // 0xFF336699 shifted by 16 is 0xFF33, stored as 0x33. The FI_RGBA indices put it
                // at the byte FreeImage expects on this platform.
                row[FI_RGBA_RED] = BYTE(argb >> 16);
                row[FI_RGBA_GREEN] = BYTE(argb >> 8);
                row[FI_RGBA_BLUE] = BYTE(argb);
                // The read-back's own alpha is dropped and the picture made opaque, so a viewer
                // shows the colours as they are.
                row[FI_RGBA_ALPHA] = 0xFF;
            }
        }
        // The result is held in a variable so that the bitmap is freed whether or not the save
        // worked.
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, file, PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        return saved;
    }

    // The sum of red, green and blue, from 0 to 765, with alpha ignored: 0xFF102030 gives 16 + 32
    // + 48 = 96.
    int ControlsBrightness(uint32_t argb)
    {
        return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
    }

    // How far two read-backs differ inside a rectangle: the largest change of a pixel's brightness.
    int MostChange(const Platform::Image& a, const Platform::Image& b, const Engine::RECTANGLE<float>& area)
    {
        int most = 0;
        // The rectangle is cut to whole pixels and clamped to both pictures, right and bottom
        // exclusive: left 10.7 and right 20.9 cover columns 10 to 19. An area outside the pictures
        // gives 0. Opposite changes in two channels cancel, since sums are compared.
        for (int y = std::max(0, int(area.top)); y < std::min(a.height, int(area.bottom)); ++y)
            for (int x = std::max(0, int(area.left)); x < std::min(a.width, int(area.right)); ++x)
                most = std::max(
                    most, std::abs(ControlsBrightness(a.PixelARGB(x, y)) - ControlsBrightness(b.PixelARGB(x, y))));
        return most;
    }

    std::wstring textOf(Engine::GUIWindow& window)
    {
        std::wstring text;
        window.GetText(text);
        return text;
    }
}

// The first controls a player meets: typing the first player's name and OK, then on the main
// menu resting on a button for its tooltip, ticking the check box and dragging a slider's knob.
TEST(ProgramControls, ThePlayerTypesANameCreatesThePlayerAndUsesTheControls)
{
    Platform::ResetWindowSystem();
    TestSupport::MountList mounts;
    // Read-only: no profile is kept from one run to the next.
    TestSupport::MountList::MountFolder(controlsProgramFolder(), 200, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerFileSystemsSignal.emit();
    engine->registerPluginsSignal.emit();
    // The read-backs need this renderer's device, so any other renderer, or none, ends the test
    // here.
    auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(display->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    // The getter returns a reference that can be assigned to, so the old folder is copied first
    // and written back at the end.
    const std::wstring savedRoot = Engine::EffectManager::GetEffectRootFolder();
    Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
    // A reference into the display's own parameters: the values have to be set before Init is
    // called.
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(320, 240);
    mode.SetWindowSize(320, 240);
    ASSERT_TRUE(display->Init());
    {
        // The inner block makes the game go away before the effect folder is restored and the
        // plugins are released.
        Mahjongg::StoryMahjonggGame game;
        Engine::GUISystem* const gui = engine->GetGUISystem();
        // The GUI's tick source reads this variable, so its waits follow the frames stepped and
        // not the machine's speed.
        uint32_t tick = 0;
        gui->SetTickSource([&tick] { return tick; });
        Engine::TimeMeasure time(0.05, 0.0);
        Engine::Timer& updates = engine->GetUpdateTimer();
        // A frame is 0.05 on the timers and 50 ticks, which keeps both clocks in line: step(80)
        // passes 4.0 and 4000 ticks. Rendering comes last, so a read-back after a step shows the
        // state just updated.
        const auto step = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame)
            {
                updates.Update(0.05, true);
                engine->updateSignal.emit(updates);
                gui->Update(time);
                tick += 50;
                engine->renderSignal.emit(engine->GetRenderTimer());
            }
        };
        const auto shown = [&] { return Platform::ReadBackBuffer(renderer->GetDevice()); };
        Engine::Cursor* const cursor = engine->GetCursor();
        cursor->SetPosition(cml::vector2f(1.0f, 238.0f));
        step(80);
        const auto centre = [](Engine::GUIWindow& window) {
            return window.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
        };
        const auto press = [&](Engine::CursorAction::Enumeration action) {
            Engine::ProcessedList list(L"TEST");
            gui->CursorStart(*cursor, action, list);
        };
        const auto release = [&](Engine::CursorAction::Enumeration action) {
            Engine::ProcessedList list(L"TEST");
            gui->CursorStop(*cursor, action, list);
        };
        // The step between moving and pressing lets the GUI find the window under the cursor;
        // without it the press would meet whatever was there before. The closing step lets the
        // click's effect be updated and drawn.
        const auto clickOn = [&](Engine::GUIWindow& window) {
            cursor->SetPosition(centre(window));
            step(1);
            press(Engine::CursorAction::ACTION1);
            release(Engine::CursorAction::ACTION1);
            step(1);
        };

        // From a save folder without players the start goes on to the first player's creation:
        // the name typed, a letter taken back and another typed, then OK.
        ASSERT_EQ(game.GetGameMenus()->GetManager()->GetActiveMenuName(), L"PROFILANLEGEN");
        // The new player's tutorial box.
        const auto box = gui->GetWindow<Engine::GUICheckBoxButton>(L"PROFILANLEGEN_PANEL|NP_TUTORIAL");
        ASSERT_TRUE(box);
        // The starting state is remembered, not assumed, so the check holds whichever way the box
        // begins.
        const bool before = box->IsChecked();
        // The cursor is parked in the bottom left corner for both pictures, so a hover look on the
        // box cannot pass for the change of its tick.
        cursor->SetPosition(cml::vector2f(1.0f, 238.0f));
        step(40);
        const Platform::Image unticked = shown();
        clickOn(*box);
        EXPECT_NE(box->IsChecked(), before);
        cursor->SetPosition(cml::vector2f(1.0f, 238.0f));
        step(40);
        EXPECT_GT(MostChange(unticked, shown(), box->GetQuad().GetBoundingRect()), 30) << "its other look shows";

        std::shared_ptr<Engine::GUIWindow> field;
        ASSERT_TRUE(gui->GetWindow(field, L"PROFILANLEGEN_PANEL|NP_NAMENSEINGABE"));
        // The keys come as the key input hands them to the input controls, which pass them on to
        // the menus' text entry.
        Engine::InputControllerManager* const controls = engine->GetInputControllerManager();
        InputFakes::FakeKeyState state;
        const auto type = [&](wchar_t ch) {
            Engine::ProcessedList processed(L"TEST");
            controls->onKeyTyped(state, ch, processed);
        };
        for (const wchar_t ch : std::wstring(L"Anna"))
            type(ch);
        {
            Engine::ProcessedList processed(L"TEST");
            controls->onKeyHold(state, Engine::VirtualKeyCode::VKC_BACK, processed);
        }
        // "Anna" loses its last letter to the backspace and becomes "Ann"; this key makes it
        // "Anne", which differs from what was first typed.
        type(L'e');
        const std::wstring typed = textOf(*field);
        EXPECT_EQ(typed, L"Anne") << std::string(typed.begin(), typed.end());
        std::shared_ptr<Engine::GUIWindow> caption;
        ASSERT_TRUE(gui->GetWindow(caption, L"ACTIVE_PLAYER"));
        clickOn(*gui->GetWindow<Engine::GUIWindow>(L"PROFILANLEGEN_PANEL|NP_OK"));
        step(20);
        EXPECT_EQ(game.GetGameMenus()->GetManager()->GetActiveMenuName(), L"HAUPTMENU");
        // The name is searched for inside the caption, which may hold other words around it.
        const std::wstring named = textOf(*caption);
        EXPECT_NE(named.find(L"Anne"), std::wstring::npos) << std::string(named.begin(), named.end());
        // The new player's welcome stands over the lower controls this test goes on to use.
        MahjonggTest::SetTutorialsAside(game);
        step(40);

        // Resting on a button: its tooltip shows beside the cursor, inside the screen.
        const auto tooltip = gui->GetWindow<Engine::GUIToolTip>(L"START_TOOLTIP");
        ASSERT_TRUE(tooltip);
        cursor->SetPosition(cml::vector2f(1.0f, 238.0f));
        step(40);
        EXPECT_FALSE(tooltip->IsShown()) << "away from the buttons";
        std::shared_ptr<Engine::GUIWindow> play;
        ASSERT_TRUE(gui->GetWindow(play, L"PLAY"));
        const cml::vector2f rest = centre(*play);
        cursor->SetPosition(rest);
        // One frame, 50 ticks, is enough for the GUI to find the button but is expected to fall
        // short of the tooltip's wait; the 80 frames that follow go past it.
        step(1);
        EXPECT_FALSE(tooltip->IsShown()) << "not before its wait";
        step(80);
        EXPECT_TRUE(tooltip->IsShown());
        const Engine::RECTANGLE<float> tip = tooltip->GetQuad().GetBoundingRect();
        // Screen y grows downwards, so a larger top means the tooltip lies below the cursor.
        EXPECT_GT(tip.top, rest[1]);
        EXPECT_GT(tip.left, rest[0]) << tip.left << " " << tip.right << " " << rest[0];
        EXPECT_GT(tip.right - tip.left, 10.0f) << "fitted to its text";
        // The screen is 320 wide; the extra half allows for a fractional edge.
        EXPECT_LE(tip.right, 320.5f);

        // Resting at the right end of the screen, the tooltip is kept inside it.
        cursor->SetPosition(cml::vector2f(1.0f, 238.0f));
        step(40);
        std::shared_ptr<Engine::GUIWindow> settings;
        ASSERT_TRUE(gui->GetWindow(settings, L"START_SETTINGS"));
        std::shared_ptr<Engine::GUIWindow> rightmost;
        // Keeps whichever of the two buttons reaches further right, so the test doesn't depend on
        // their order in the layout. A button that isn't found is passed over.
        for (const std::wstring name : {L"PLAY", L"QUIT"})
        {
            std::shared_ptr<Engine::GUIWindow> button;
            if (gui->GetWindow(button, name) && (!rightmost || button->GetQuad().GetBoundingRect().right >
                                                                   rightmost->GetQuad().GetBoundingRect().right))
                rightmost = button;
        }
        ASSERT_TRUE(rightmost);
        const Engine::RECTANGLE<float> edge = rightmost->GetQuad().GetBoundingRect();
        // One pixel inside the button's right edge, and at most 318: an edge at 300 gives 299, one
        // at 330 gives 318. The height is the button's middle.
        cursor->SetPosition(cml::vector2f(std::min(edge.right - 1.0f, 318.0f), (edge.top + edge.bottom) * 0.5f));
        step(80);
        EXPECT_TRUE(tooltip->IsShown());
        EXPECT_LE(tooltip->GetQuad().GetBoundingRect().right, 320.5f);

        // Dragging the music slider's knob to the left lowers the number on its label.
        const auto slider = gui->GetWindow<Engine::GUISlider>(L"START_SETTINGS|O_MUSIK_SLIDER");
        ASSERT_TRUE(slider);
        const std::shared_ptr<Engine::GUIWindow> label = slider->GetLabelWindow();
        ASSERT_TRUE(label);
        const std::wstring shownBefore = textOf(*label);
        std::shared_ptr<Engine::GUIWindow> rail;
        std::shared_ptr<Engine::GUIWindow> knob;
        // The knob is looked up in two stages because it belongs to the rail, and the rail to the
        // slider.
        ASSERT_TRUE(slider->GetSubWindow(rail, L"RAIL"));
        ASSERT_TRUE(rail->GetSubWindow(knob, L"KNOB"));
        const cml::vector2f grab = centre(*knob);
        cursor->SetPosition(grab);
        step(1);
        // The press comes while the cursor is on the knob, and the move is stepped before the
        // release, so the GUI sees the new position with the button still down.
        press(Engine::CursorAction::ACTION1);
        cursor->SetPosition(cml::vector2f(grab[0] - 30.0f, grab[1]));
        step(1);
        release(Engine::CursorAction::ACTION1);
        step(1);
        EXPECT_NE(textOf(*label), shownBefore) << std::string(shownBefore.begin(), shownBefore.end());

        // Its "+" steps the volume by five.
        std::shared_ptr<Engine::GUIWindow> plus;
        ASSERT_TRUE(slider->GetSubWindow(plus, L"PLUS"));
        const float dragged = slider->value;
        clickOn(*plus);
        // The expected value is capped at 100: from 40 the click leads to 45, from 98 to 100.
        EXPECT_FLOAT_EQ(slider->value, std::min(dragged + 5.0f, 100.0f));

        // The start screen with its controls, the name typed, the tooltip on the button.
        cursor->SetPosition(rest);
        // The cursor is back on the play button, and 80 frames outlast the tooltip's wait, so the
        // picture includes it.
        step(80);
        EXPECT_TRUE(SavePicture(shown(), "start_screen_controls.png"));
    }
    Engine::EffectManager::GetEffectRootFolder() = savedRoot;
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}
