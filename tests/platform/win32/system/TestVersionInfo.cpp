/*
 * Reads the version block of the running executable through the Win32 calls and looks values up in
 * it. The path goes from ownPath through readBlock, which asks for the size and fetches the bytes,
 * to VerQueryValueW or textValue. The second test swaps the block for its own and then removes it.
 */
#include "platform/win32/system/VersionInfo.h"

#include "platform/win32/system/Process.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    std::wstring ownPath()
    {
        wchar_t buffer[4096];
        const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
        return std::wstring(buffer, length);
    }

    std::vector<unsigned char> readBlock(const std::wstring& path)
    {
        // Starts at a value other than 0, to show that the size call overwrites it.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        std::vector<unsigned char> block(size);
        if (size > 0)
        {
            EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
        }
        return block;
    }

    std::wstring textValue(const std::vector<unsigned char>& block, const std::wstring& path)
    {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), path.c_str(), &value, &length))
            return L"<none>";
        return std::wstring(static_cast<const wchar_t*>(value), length - 1);
    }

    // Puts the compiled block back however the test ends, since a replaced block would otherwise
    // stay for later tests.
    class VersionBlockGuard
    {
    public:
        ~VersionBlockGuard() { Platform::RestoreVersionBlock(); }
    };
}

TEST(VersionInfo, TheExecutableCarriesTheCompiledBlock)
{
    const std::vector<unsigned char> block = readBlock(ownPath());
    ASSERT_FALSE(block.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const Platform::VersionBlock compiled = Platform::CompiledVersionBlock();
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The four parts sit in two 32-bit values with the earlier part in the high word, so these two
    // checks cover the first and the last part.
    EXPECT_EQ(fixed->dwProductVersionMS >> 16, compiled.productVersion[0]);
    EXPECT_EQ(fixed->dwProductVersionLS & 0xFFFF, compiled.productVersion[3]);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* pair = static_cast<const WORD*>(value);
    EXPECT_EQ(pair[0], 0x0409);
    // 1200 is 0x04B0; with the language 0x0409 before it, this gives the key 040904b0 used below.
    EXPECT_EQ(pair[1], 1200);

    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\040904b0\\ProductName"), L"Mahjongg");
    // Keys are found in any letter case, in the fixed part of the path as well as in the
    // hexadecimal one.
    EXPECT_EQ(textValue(block, L"\\stringfileinfo\\040904B0\\SavePath"), L"Mahjongg");
    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\040904b0\\Homepage"), L"<none>");
    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\04070000\\ProductName"), L"<none>");
}

TEST(VersionInfo, OtherFilesAndAReplacedBlockAnswerAsTheyShould)
{
    const VersionBlockGuard guard;
    EXPECT_EQ(GetFileVersionInfoSizeW(L"\\bin\\sh", nullptr), 0u);

    Platform::VersionBlock replacement;
    replacement.productVersion = {3, 1, 4, 1};
    // 1252 is 0x04E4, so this table is reached as 040704e4.
    replacement.translations.push_back({0x0407, 1252, {{L"ProductName", L"Erstes"}}});
    replacement.translations.push_back({0x0409, 1200, {{L"ProductName", L"Second"}, {L"SavePath", L""}}});
    Platform::ReplaceVersionBlock(replacement);
    const std::vector<unsigned char> block = readBlock(ownPath());
    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\040704e4\\ProductName"), L"Erstes");
    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\040904b0\\ProductName"), L"Second");
    EXPECT_EQ(textValue(block, L"\\StringFileInfo\\040904b0\\SavePath"), L"");

    // Too small a buffer is refused.
    std::vector<unsigned char> small(block.size() - 1);
    EXPECT_FALSE(GetFileVersionInfoW(ownPath().c_str(), 0, static_cast<DWORD>(small.size()), small.data()));

    Platform::RemoveVersionBlock();
    EXPECT_EQ(GetFileVersionInfoSizeW(ownPath().c_str(), nullptr), 0u);
}
