/*
 * Drives the start screen controls on a small window tree built from XML, without the shipped
 * data. Typed characters and held keys go to the controls, which edit the name field while it is
 * the input window; CreatePlayer turns that text into a profile of the manager. The manager in
 * turn feeds the slots bar and the player list, so the tests change one side and read the other.
 * SetProfilManager has to come before the steps that need profiles.
 */
#include "game/app/StartScreenControls.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIPanel.h"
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
        void SetUp() override
        {
            // The allowed characters include the small letters, "A", space and hyphen but no "!",
            // which the typing test uses. PLAYER_ITEM is the pattern for a list row, a quarter of
            // the list high.
            gui.Load(Parse(
                L"<GUI><WINDOW NAME=\"START_SETTINGS\"><WINDOW NAME=\"NAME_FIELD\"><WINDOW_PARAMS>"
                L"<OPTION_GOALS><OPTION_GOAL NAME=\"O\" FOCUS_FLAGS=\"NORMAL\" INPUT_FLAGS=\"NORMAL\"/></OPTION_GOALS>"
                L"<ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" OPTIONS=\"O\"/></ANIM_GOALS>"
                L"<TEXT_PARAM><ALLOWED_CHARS>\"|abcdefghijklmnopqrstuvwxyzA -|\"</ALLOWED_CHARS>"
                L"</TEXT_PARAM></WINDOW_PARAMS></WINDOW>"
                L"<WINDOW NAME=\"PROFILE_SLOTS\" TYPE=\"PROGRESSBAR\"><PROGRESSBAR_PARAMS MAX_VALUE=\"10\"/>"
                L"</WINDOW></WINDOW><WINDOW NAME=\"CREATE_PLAYER\"/>"
                L"<PREFAB><WINDOW NAME=\"PLAYER_ITEM\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"ROW\">"
                L"<RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"0.25\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS>"
                L"<ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"ROW\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW></PREFAB>"
                L"<WINDOW NAME=\"PLAYER_LIST\" TYPE=\"PANEL\"><PANEL_PARAMS><PANEL PANEL=\"CONTENT\"/></PANEL_PARAMS>"
                L"<WINDOW NAME=\"CONTENT\"/></WINDOW><WINDOW NAME=\"DELETE_PLAYER\"/></GUI>"));
            // A failed ASSERT in SetUp keeps the test body from running, so the tests can use
            // field without checking it.
            gui.GetWindow(field, L"START_SETTINGS|NAME_FIELD");
            ASSERT_TRUE(field);
            controls = std::make_unique<Mahjongg::StartScreenControls>(gui, &rules);
        }

        // Sends the text one character at a time, as key presses would arrive, with one processed
        // list for the whole text.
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

        // The order of these members matters: controls is given gui and the address of rules, so
        // both are declared before it and destroyed after it.
        Engine::GUISystem gui;
        const Engine::XML::Node rules = Parse(L"<TEXT_INPUT MAX_LENGTH=\"16\" CURSOR=\"|\"/>");
        std::shared_ptr<Engine::GUIWindow> field;
        std::unique_ptr<Mahjongg::StartScreenControls> controls;
        // Two slots are enough to reach the full state with two created players.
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
    // "!" is refused, so the field holds "Anna"; back removes the last "a" and "e" makes "Anne",
    // with the cursor at 4. Had "!" been taken, back would have removed it and left "Annae".
    Type(L"Anna!");
    Key(Engine::VirtualKeyCode::VKC_BACK);
    Type(L"e");
    EXPECT_EQ(Shown(), L"Anne");
    EXPECT_EQ(field->GetTextObject().GetCursorPos(), 4);
    Key(Engine::VirtualKeyCode::VKC_RETURN);
    EXPECT_EQ(Shown(), L"Anne") << "the name is one line";
    EXPECT_TRUE(field->GetTextObject().IsCursorVisible());
    // The cursor blinks, and each blink is drawn: it shows only where typing goes.
    gui.SetInputWindow(nullptr);
    EXPECT_FALSE(field->GetTextObject().IsCursorVisible());
    EXPECT_EQ(Shown(), L"Anne");
    gui.SetInputWindow(field);
    EXPECT_TRUE(field->GetTextObject().IsCursorVisible()) << "back in the field";
}

TEST_F(StartControls, CreatePlayerAddsAnActiveProfileAndTheBarFollows)
{
    controls->SetProfilManager(profils);
    const auto slots = gui.GetWindow<Engine::GUIProgressbar>(L"START_SETTINGS|PROFILE_SLOTS");
    ASSERT_TRUE(slots);
    // Nothing has been typed yet, so the name is empty and no profile may be added.
    EXPECT_FALSE(controls->CreatePlayer()) << "an empty name";
    gui.SetInputWindow(field);
    Type(L"Anne");
    ASSERT_TRUE(controls->CreatePlayer());
    ASSERT_TRUE(profils->GetActiveProfil());
    EXPECT_EQ(profils->GetActiveProfil()->GetName(), L"Anne");
    EXPECT_FLOAT_EQ(slots->value, 1.0f);
    // The field still holds "Anne" after the first creation, so a second call meets its own name.
    EXPECT_FALSE(controls->CreatePlayer()) << "a taken name";
    // Typing goes on behind the old text: "Annex" is new and takes the second slot. "Annexy" is
    // new as well, so its refusal can come only from the full manager.
    Type(L"x");
    ASSERT_TRUE(controls->CreatePlayer());
    Type(L"y");
    EXPECT_FALSE(controls->CreatePlayer()) << "every slot is taken";
    EXPECT_EQ(profils->GetCount(), 2u);
    EXPECT_FLOAT_EQ(slots->value, 2.0f);
}

namespace
{
    // Joins the row names in window order with a space after each, so one comparison covers
    // content, order and count.
    std::wstring Names(const Engine::GUIPanel& list)
    {
        std::wstring names;
        for (const std::shared_ptr<Engine::GUIWindow>& item : list.GetContentWindow()->GetSubWindows())
            names += item->GetName() + L" ";
        return names;
    }
}

TEST_F(StartControls, ThePlayerListShowsEveryPlayerAndAClickMakesOneActive)
{
    // The manager of the fixture holds two profiles, too few for three rows. These are added
    // before the controls know the manager, so the list has to pick up existing players.
    auto many = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10, 0u, L"", true);
    for (const wchar_t* name : {L"Anne", L"Ben", L"Cleo"})
        many->AddProfil(false, std::make_shared<Misc::BaseProfil>(name));
    controls->SetProfilManager(many);
    const std::shared_ptr<Engine::GUIPanel>& list = controls->GetPlayerList();
    ASSERT_TRUE(list);
    EXPECT_EQ(Names(*list), L"Anne Ben Cleo ");
    // A copy of the shared pointers, so these rows stay alive even when the list changes its
    // windows.
    const auto rows = list->GetContentWindow()->GetSubWindows();
    // Rows are 0.25 high, so the third one starts at 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(rows[2]->GetCurrentState().shape.GetRelativ(0).P0[1], 0.5f) << "one row under the other";
    std::wstring text;
    EXPECT_EQ(rows[1]->GetText(text), L"Ben");

    rows[1]->Clicked.emit(*rows[1], Engine::CursorAction::ACTION1);
    ASSERT_TRUE(many->GetActiveProfil());
    EXPECT_EQ(many->GetActiveProfil()->GetName(), L"Ben");
    // The second action on Cleo's row must leave Ben active, or the deletion below would remove
    // the wrong player.
    rows[2]->Clicked.emit(*rows[2], Engine::CursorAction::ACTION2);
    EXPECT_EQ(many->GetActiveProfil()->GetName(), L"Ben") << "only the first action chooses";

    std::shared_ptr<Engine::GUIWindow> remove;
    gui.GetWindow(remove, L"DELETE_PLAYER");
    // Deletes Ben, the active player. No other player moves up in his place, so the direct call
    // after it has nothing to delete.
    remove->Clicked.emit(*remove, Engine::CursorAction::ACTION1);
    EXPECT_EQ(Names(*list), L"Anne Cleo ");
    EXPECT_FALSE(many->GetActiveProfil());
    EXPECT_FALSE(controls->DeleteActivePlayer()) << "no player is active";

    // Goes to the manager alone, without a call to the controls: the list has to follow the
    // manager by itself.
    many->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Dora"));
    EXPECT_EQ(Names(*list), L"Anne Cleo Dora ");
}
