#include "game/mahjongg/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"

#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(StoryMahjonggGame, LoadsEveryControlsFileInNameOrderAndTheCursorSettings)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    folder.Write("input_more.put", "<CONTROLS><CONTROL NAME=\"PAUSE\"><KOMBO><KEYCOMBO> \"|VKC_P|\" </KEYCOMBO>"
                                   "</KOMBO></CONTROL><CONTROL NAME=\"CURSOR_ACTION_1\"/></CONTROLS>");
    folder.Write("input.put", "<CONTROLS><CONTROL NAME=\"CURSOR_ACTION_1\"><KOMBO><MOUSEBUTTON_KOMBO> \"|LEFT|\" "
                              "</MOUSEBUTTON_KOMBO></KOMBO></CONTROL></CONTROLS>");
    folder.Write("cursor.cur", "<CURSOR AUTO_SEND_GUI=\"ONLY_STD\" CLEAR_DEFAULTS=\"1\">"
                               "<INPUT_ACTION INPUT_CONTROL=\"PAUSE\" ACTION=\"ACTION3\"/></CURSOR>");
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);

    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::InputControllerManager* controls = engine->GetInputControllerManager();
    controls->Clear();
    Mahjongg::StoryMahjonggGame::LoadInput();

    ASSERT_EQ(controls->GetAll().size(), 2u);
    ASSERT_EQ(controls->Get(L"CURSOR_ACTION_1")->combos.size(), 1u);
    EXPECT_EQ(controls->Get(L"CURSOR_ACTION_1")->combos[0].mouseButtons.size(), 1u);
    EXPECT_EQ(controls->Get(L"PAUSE")->combos[0].keys.size(), 1u);
    Engine::Cursor* cursor = engine->GetCursor();
    EXPECT_EQ(cursor->GetGUISending(), Engine::CursorGUISend::ONLY_STD);
    ASSERT_EQ(cursor->GetBindings().size(), 1u);
    EXPECT_EQ(cursor->GetBindings()[0].controlName, L"PAUSE");
    controls->Clear();
}
