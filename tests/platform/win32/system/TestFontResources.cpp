/*
 * Registers short byte blocks as fonts in memory and checks the face count, the handle and the
 * number of registered resources. The blocks hold hardly more than a header, so the header alone
 * decides.
 */
#include "platform/win32/system/FontResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(FontResources, CountsFacesFromTheHeaderAndRefusesWhatIsNoFont)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        DWORD faces; // 0: refused
    };
    // In a collection the count is the big-endian number in bytes 8 to 11; 0, 0, 0, 3 gives three
    // faces.
    const Case cases[] = {
        {{0x00, 0x01, 0x00, 0x00, 0, 0}, 1},               // TrueType
        {{'O', 'T', 'T', 'O', 0, 0}, 1},                   // OpenType with CFF outlines
        {{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3}, 3}, // collection of three
        {{'t', 't', 'c', 'f', 0, 1, 0, 0}, 0},             // collection cut before its count
        {{'G', 'I', 'F', '8', '9', 'a'}, 0},
        {{0x00, 0x01}, 0},
    };
    // Compared relative to this value, so fonts registered earlier in the process do not matter.
    const DWORD before = GetFontMemResourceCount();
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.bytes;
        // A value that shows whether a refused block left the count untouched.
        DWORD count = 99;
        HANDLE handle = AddFontMemResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &count);
        if (c.faces == 0)
        {
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(count, 99u);
            continue;
        }
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(count, c.faces);
        EXPECT_EQ(GetFontMemResourceCount(), before + 1);
        EXPECT_TRUE(RemoveFontMemResourceEx(handle));
        EXPECT_FALSE(RemoveFontMemResourceEx(handle));
    }
    EXPECT_EQ(AddFontMemResourceEx(nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetFontMemResourceCount(), before);
}
