/*
 * Expands texts with %NAME% parts and compares the result, through both ExpandEnvironmentText and
 * ExpandEnvironmentStringsW. The variables a test relies on are set or cleared first through its
 * ScopedEnvironment, so the outcome does not hang on the settings of the machine. Paths come out
 * with backslashes and without a drive letter.
 */
#include "platform/win32/system/EnvironmentStrings.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    std::wstring expand(const std::wstring& text, bool* complete = nullptr)
    {
        std::wstring expanded;
        const bool result = Platform::ExpandEnvironmentText(text, expanded);
        if (complete)
            *complete = result;
        return expanded;
    }
}

TEST(EnvironmentStrings, UserFoldersMapToTheirLinuxPlacesInWindowsForm)
{
    TestSupport::ScopedEnvironment environment;
    environment.Set("HOME", "/home/player");
    environment.Set("XDG_DATA_HOME", "/data/player/");
    // The relative first entry is passed over, so /srv/shared, the first absolute one, answers for
    // ALLUSERSPROFILE.
    environment.Set("XDG_DATA_DIRS", "relative/ignored:/srv/shared:/usr/share");

    EXPECT_EQ(expand(L"%USERPROFILE%"), L"\\home\\player");
    // The trailing slash of /data/player/ must not double the separator before Game.
    EXPECT_EQ(expand(L"%APPDATA%\\Game"), L"\\data\\player\\Game");
    EXPECT_EQ(expand(L"%allusersprofile%"), L"\\srv\\shared");

    // A relative data home is not a data home: the default below the home folder is.
    environment.Set("XDG_DATA_HOME", "somewhere");
    EXPECT_EQ(expand(L"%AppData%"), L"\\home\\player\\.local\\share");
    environment.Unset("XDG_DATA_DIRS");
    EXPECT_EQ(expand(L"%ALLUSERSPROFILE%"), L"\\usr\\local\\share");
}

TEST(EnvironmentStrings, UnknownNamesStayAsTheyAreAndAreReported)
{
    TestSupport::ScopedEnvironment environment;
    environment.Unset("MAHJONGG_NOT_SET");
    environment.Set("MAHJONGG_SET", "x");

    bool complete = true;
    EXPECT_EQ(expand(L"%MAHJONGG_NOT_SET%\\Game", &complete), L"%MAHJONGG_NOT_SET%\\Game");
    EXPECT_FALSE(complete);

    // The closing sign of an unknown name may open the next one.
    EXPECT_EQ(expand(L"%MAHJONGG_NOT_SET%MAHJONGG_SET%", &complete), L"%MAHJONGG_NOT_SETx");

    // Lone and doubled signs are plain text.
    EXPECT_EQ(expand(L"50%", &complete), L"50%");
    EXPECT_TRUE(complete);
    EXPECT_EQ(expand(L"%%", &complete), L"%%");
    EXPECT_TRUE(complete);
    EXPECT_EQ(expand(L"%MAHJONGG_SET%-%MAHJONGG_SET%", &complete), L"x-x");
    EXPECT_TRUE(complete);
}

TEST(EnvironmentStrings, ExpandFollowsTheWindowsSizeContract)
{
    TestSupport::ScopedEnvironment environment;
    environment.Set("HOME", "/home/player");

    // A size of 0 only asks: 14 characters plus the closing zero make 15.
    const DWORD needed = ExpandEnvironmentStringsW(L"%USERPROFILE%\\x", nullptr, 0);
    EXPECT_EQ(needed, std::wstring(L"\\home\\player\\x").size() + 1);
    wchar_t small[4] = L"abc";
    // Too small a buffer gets the needed size back and keeps its old content, here "abc".
    EXPECT_EQ(ExpandEnvironmentStringsW(L"%USERPROFILE%\\x", small, 4), needed);
    EXPECT_EQ(std::wstring(small), L"abc");
    std::wstring buffer(needed, L'\0');
    // On success the returned count includes the closing zero too, so it equals the size asked
    // for.
    EXPECT_EQ(ExpandEnvironmentStringsW(L"%USERPROFILE%\\x", buffer.data(), needed), needed);
    EXPECT_EQ(std::wstring(buffer.c_str()), L"\\home\\player\\x");
}
