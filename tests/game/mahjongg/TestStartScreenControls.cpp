/*
 * Simulates typing into the start screen's name field and creating players from it. Typed
 * characters and held keys go to StartScreenControls, which edits the field while it is the GUI's
 * input window; CreatePlayer then turns the field's text into an active profile, and the slots bar
 * follows the number of profiles. The tests hand over the profile manager before they create
 * players.
 */
#include "game/mahjongg/StartScreenControls.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputStates.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node node;
        node.Deserialize(text, false, true);
        return node;
    }

    // The name field, the slots bar and the button of the start screen, and a manager of at
    // most two profiles that writes no file.
    class StartControls : public ::testing::Test
    {
    protected:
        // SetUp instead of a constructor, because ASSERT_TRUE returns from the function and a
        // constructor does not allow that.
        void SetUp() override
        {
            // The allowed characters are the small letters, A, the space and the hyphen. The tests
            // rely on that: the A of Anna is accepted and an exclamation mark is not.
            gui.Load(Parse(
                L"<GUI><WINDOW NAME=\"START_SETTINGS\"><WINDOW NAME=\"NAME_FIELD\"><WINDOW_PARAMS>"
                L"<OPTION_GOALS><OPTION_GOAL NAME=\"O\" FOCUS_FLAGS=\"NORMAL\" INPUT_FLAGS=\"NORMAL\"/></OPTION_GOALS>"
                L"<ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" OPTIONS=\"O\"/></ANIM_GOALS>"
                L"<TEXT_PARAM><ALLOWED_CHARS>\"|abcdefghijklmnopqrstuvwxyzA -|\"</ALLOWED_CHARS>"
                L"</TEXT_PARAM></WINDOW_PARAMS></WINDOW>"
                L"<WINDOW NAME=\"PROFILE_SLOTS\" TYPE=\"PROGRESSBAR\"><PROGRESSBAR_PARAMS MAX_VALUE=\"10\"/>"
                L"</WINDOW></WINDOW><WINDOW NAME=\"CREATE_PLAYER\"/></GUI>"));
            gui.GetWindow(field, L"START_SETTINGS|NAME_FIELD");
            ASSERT_TRUE(field);
            controls = std::make_unique<Mahjongg::StartScreenControls>(gui, &rules);
        }

        void Type(const std::wstring& text)
        {
            Engine::ProcessedList list(L"TEST");
            for (const wchar_t ch : text)
                controls->onKeyTyped(keys, ch, list);
        }

        void Key(Engine::VirtualKeyCode::Enumeration key)
        {
            Engine::ProcessedList list(L"TEST");
            controls->onKeyHold(keys, key, list);
        }

        std::wstring Shown() const
        {
            std::wstring text;
            return field->GetText(text);
        }

        // Order matters here: controls is declared after the GUI and the rules it was given, so it
        // is destroyed before them.
        Engine::GUISystem gui;
        const Engine::XML::Node rules = Parse(L"<TEXT_INPUT MAX_LENGTH=\"16\" CURSOR=\"|\"/>");
        std::shared_ptr<Engine::GUIWindow> field;
        std::unique_ptr<Mahjongg::StartScreenControls> controls;
        std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> profils =
            std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(2, 0u, L"", true);
        Engine::NULLKeyState keys;
    };
}

TEST_F(StartControls, TypingEditsTheFieldOnlyWhileItIsTheInputWindow)
{
    Type(L"Anna");
    EXPECT_EQ(Shown(), L"") << "not the input window";
    gui.SetInputWindow(field);
    ASSERT_EQ(gui.GetInputWindow(), field);
    // The exclamation mark is refused, so the field holds Anna; the back key leaves Ann and the e
    // makes it Anne.
    Type(L"Anna!");
    Key(Engine::VirtualKeyCode::VKC_BACK);
    Type(L"e");
    EXPECT_EQ(Shown(), L"Anne");
    EXPECT_EQ(field->GetTextObject().GetCursorPos(), 4);
    Key(Engine::VirtualKeyCode::VKC_RETURN);
    EXPECT_EQ(Shown(), L"Anne") << "the name is one line";
}

TEST_F(StartControls, CreatePlayerAddsAnActiveProfileAndTheBarFollows)
{
    controls->SetProfilManager(profils);
    const auto slots = gui.GetWindow<Engine::GUIProgressbar>(L"START_SETTINGS|PROFILE_SLOTS");
    ASSERT_TRUE(slots);
    EXPECT_FALSE(controls->CreatePlayer()) << "an empty name";
    gui.SetInputWindow(field);
    Type(L"Anne");
    ASSERT_TRUE(controls->CreatePlayer());
    ASSERT_TRUE(profils->GetActiveProfil());
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"Anne");
    EXPECT_FLOAT_EQ(slots->value, 1.0f);
    EXPECT_FALSE(controls->CreatePlayer()) << "a taken name";
    // Creating a player leaves the text in the field, so typing x gives Annex, a new name for the
    // second slot. The y below makes Annexy, which is free as well, so only the full manager can
    // refuse it.
    Type(L"x");
    ASSERT_TRUE(controls->CreatePlayer());
    Type(L"y");
    EXPECT_FALSE(controls->CreatePlayer()) << "every slot is taken";
    EXPECT_EQ(profils->GetCount(), 2u);
    EXPECT_FLOAT_EQ(slots->value, 2.0f);
}
