#include "MinigameFixture.h"

#include "engine/engine/io/FileSystems.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

using namespace MinigameTest;

namespace
{
    class MinigameFiles : public MinigameFixture
    {
    protected:
        void MakeManager()
        {
            manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, unlocks, tutorials, nullptr);
        }
    };
}

TEST_F(MinigameFiles, ADamagedFileIsSkippedAndTheOthersLoad)
{
    TestSupport::TempFolder folder;
    folder.Write("minigames_a.mini", "MINIGAMES MINIGAME NAME=\"BROKEN\" <MINIGAME NAME=\"BROKEN\"/>");
    folder.Write("minigames_b.mini", "<MINIGAMES><MINIGAME_OPTIONS SKIP_EVENT=\"S\"/><MINIGAME NAME=\"GOOD\" "
                                     "PRIORITY=\"3\"/></MINIGAMES>");
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    MakeManager();
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    EXPECT_FALSE(manager->Get(L"BROKEN"));
    ASSERT_TRUE(manager->Get(L"GOOD"));
    EXPECT_EQ(manager->skipEvent, L"S");
}

TEST_F(MinigameFiles, TheShippedStudyReadsWithItsPrefabsObjectsAndOffer)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    MakeManager();
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    const auto study = std::dynamic_pointer_cast<Minigames::WimmelMinigame>(manager->Get(L"WIMMEL_STUDY"));
    ASSERT_TRUE(study);
    std::shared_ptr<Engine::GUIWindow> prefab;
    for (const wchar_t* name : {L"WIMMEL_GAME", L"WIMMEL_GUI"})
        EXPECT_TRUE(study->guiSystem->GetPrefab(prefab, name)) << std::string(name, name + std::wcslen(name));
    EXPECT_EQ(study->objects.size(), 9u);
    EXPECT_EQ(std::count_if(study->objects.begin(), study->objects.end(), [](const auto& o) { return o->hidden; }), 8);
    EXPECT_EQ(study->counters.size(), 1u);
    EXPECT_EQ(study->GetSoundsToPlay(L"FOUND").at(0)->sounds.size(), 3u);
    ASSERT_TRUE(study->tutorial);
    EXPECT_EQ(study->tutorial->Name, L"MG_WIMMEL");
    EXPECT_EQ(manager->menuToSet, L"MINIGAME");
    EXPECT_FLOAT_EQ(manager->skipTimer, 60.0f);
    EXPECT_TRUE(manager->GetQueue().empty()) << "offered only once the story sets its unlock";
    unlocks->SetUnlocked(L"MG_WIMMEL_OFFER", true, false, false);
    ASSERT_EQ(manager->GetQueue().size(), 1u);
    EXPECT_EQ(manager->GetQueue().front(), study);
}
