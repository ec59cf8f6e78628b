/*
 * Starts the game shell on an empty temporary folder, adds one player, and checks that the unlock
 * and achievement managers follow the active profile without logging errors. It then reads the
 * stored profile back as XML, once the game is gone.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "platform/win32/system/DebugOutput.h"

#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(StoryMahjonggGame, BindsUnlocksAndAchievementsToEveryPlayerOfTheProfileFile)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    TestSupport::MountList::MountFolder(folder.Root(), 0, false);
    std::string errors;
    // The observer is set before the game exists, so lines logged during construction and
    // destruction are collected too.
    Platform::SetDebugOutputObserver([&errors](const std::string& line) {
        for (const char* category : {"UNLOCK", "ACHIVEMENT", "MAP"})
        {
            // The category must open the line: "MAP ERR x" counts, "x MAP ERR y" does not.
            if (line.rfind(category, 0) == 0 && line.find(" ERR ") != std::string::npos)
                errors += line;
        }
    });
    {
        Mahjongg::StoryMahjonggGame game;
        ASSERT_TRUE(game.GetUnlockManager());
        ASSERT_TRUE(game.GetAchivementManager());
        ASSERT_TRUE(game.GetMap());
        EXPECT_EQ(game.GetAchivementManager()->GetUnlockManager(), game.GetUnlockManager());
        EXPECT_FALSE(game.GetAchivementManager()->GetGUISystem().expired());
        // The managers already exist here, so the checks below show that they pick up a profile
        // added later.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        EXPECT_EQ(game.GetUnlockManager()->GetProfil(), game.GetProfilManager()->GetActiveProfil());
        EXPECT_EQ(game.GetAchivementManager()->GetProfil(), game.GetProfilManager()->GetActiveProfil());
    }
    // The lambda holds a reference to the local string, so it must not outlive this test.
    Platform::SetDebugOutputObserver({});
    EXPECT_EQ(errors, "");

    Engine::XML::Node stored;
    ASSERT_TRUE(stored.Load(std::wstring(L"profile.prf")));
    const Engine::XML::Node* player = stored.GetChild(L"PROFIL", -1, false);
    ASSERT_TRUE(player);
    const Engine::XML::Node* variables = player->GetChild(L"VARIABLES", -1, false);
    ASSERT_TRUE(variables);
    for (const wchar_t* name : {L"UNLOCKS", L"ACHIVEMENTS"})
    {
        const Engine::XML::Node* element = variables->GetChild(name, -1, false);
        // Copies wide characters one by one into a narrow string, which suits these ASCII names.
        ASSERT_TRUE(element) << std::string(name, name + std::wcslen(name));
        EXPECT_TRUE(element->IsEmpty(true));
    }
}
