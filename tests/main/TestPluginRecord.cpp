#include "main/PluginRecord.h"

#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
    bool folderTypeRegistered()
    {
        return Engine::FileSystems::GetTypes().count(Engine::FileSystemType::NATIVE) != 0;
    }

    // Made before the type registry is first used, so the process end destroys it after the
    // registry's own static would be gone.
    struct LateRecord
    {
        std::unique_ptr<WinFS::StaticInitClass> record;
    };
}

TEST(PluginRecord, ARecordTakesOutOnlyWhatItInstalled)
{
    ASSERT_FALSE(folderTypeRegistered());
    auto first = std::make_unique<WinFS::StaticInitClass>(Plugins::InstallFolderFiles, nullptr);
    EXPECT_TRUE(folderTypeRegistered());
    // The type is taken: a second record installs nothing, and going takes nothing away.
    std::make_unique<WinFS::StaticInitClass>(Plugins::InstallFolderFiles, nullptr).reset();
    EXPECT_TRUE(folderTypeRegistered());
    first.reset();
    EXPECT_FALSE(folderTypeRegistered());
}

// A library may end the process with exit() from deep inside a frame (Xlib does when the display
// goes away); plug-in records then take their back ends out during static destruction.
TEST(PluginRecordDeathTest, RecordsUnregisterSafelyWhenTheProcessEndsWithExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LateRecord late;
            late.record = std::make_unique<WinFS::StaticInitClass>(Plugins::InstallFolderFiles, nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
