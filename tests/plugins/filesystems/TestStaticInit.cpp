#include "plugins/filesystems/StaticInit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
    // Made before the type registry is first used, so the process end destroys it after the
    // registry's own static would be gone.
    struct LateRecord
    {
        std::unique_ptr<WinFS::StaticInitClass> record;
    };
}

// A library may end the process with exit() from deep inside a frame (Xlib does when the display
// goes away); plug-in records then unregister their types during static destruction.
TEST(FileSystemPluginsDeathTest, RecordsUnregisterSafelyWhenTheProcessEndsWithExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LateRecord late;
            late.record = std::make_unique<WinFS::StaticInitClass>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
