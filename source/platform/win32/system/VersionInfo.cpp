#include "platform/win32/system/VersionInfo.h"

#include "platform/win32/system/ExecutableVersion.h"
#include "platform/win32/system/Process.h"

#include <cstring>
#include <cwctype>
#include <mutex>
#include <optional>

namespace
{
    constexpr DWORD kFixedSignature = 0xFEEF04BD;
    constexpr DWORD kFixedStructVersion = 0x00010000;
    constexpr WORD kLanguageEnglishUS = 0x0409;
    constexpr WORD kCodePageUnicode = 1200;

    // The copy the calls hand out: the fixed information, the translation count and pairs, then
    // pairs of zero-terminated texts (value path, value), closed by an empty path.
    struct BlockHead
    {
        VS_FIXEDFILEINFO fixed;
        DWORD translationCount;
    };

    struct Translation
    {
        WORD language;
        WORD codePage;
    };

    std::mutex g_blockMutex;
    bool g_replaced = false;
    std::optional<Platform::VersionBlock> g_replacement;

    std::optional<Platform::VersionBlock> currentBlock()
    {
        std::lock_guard<std::mutex> lock(g_blockMutex);
        if (g_replaced)
            return g_replacement;
        return Platform::CompiledVersionBlock();
    }

    DWORD highLow(WORD high, WORD low)
    {
        return (static_cast<DWORD>(high) << 16) | low;
    }

    std::wstring translationKey(const Platform::VersionStrings& strings)
    {
        wchar_t key[32];
        std::swprintf(key, 32, L"\\StringFileInfo\\%04x%04x\\", strings.language, strings.codePage);
        return key;
    }

    std::vector<wchar_t> serialisedTexts(const Platform::VersionBlock& block)
    {
        std::vector<wchar_t> texts;
        auto append = [&texts](const std::wstring& text) {
            texts.insert(texts.end(), text.begin(), text.end());
            texts.push_back(L'\0');
        };
        for (const Platform::VersionStrings& strings : block.translations)
        {
            for (const auto& [name, value] : strings.values)
            {
                append(translationKey(strings) + name);
                append(value);
            }
        }
        texts.push_back(L'\0');
        return texts;
    }

    std::vector<unsigned char> serialise(const Platform::VersionBlock& block)
    {
        BlockHead head{};
        head.fixed.dwSignature = kFixedSignature;
        head.fixed.dwStrucVersion = kFixedStructVersion;
        head.fixed.dwFileVersionMS = highLow(block.fileVersion[0], block.fileVersion[1]);
        head.fixed.dwFileVersionLS = highLow(block.fileVersion[2], block.fileVersion[3]);
        head.fixed.dwProductVersionMS = highLow(block.productVersion[0], block.productVersion[1]);
        head.fixed.dwProductVersionLS = highLow(block.productVersion[2], block.productVersion[3]);
        head.translationCount = static_cast<DWORD>(block.translations.size());

        std::vector<Translation> translations;
        for (const Platform::VersionStrings& strings : block.translations)
            translations.push_back({strings.language, strings.codePage});
        const std::vector<wchar_t> texts = serialisedTexts(block);

        const size_t translationBytes = translations.size() * sizeof(Translation);
        std::vector<unsigned char> bytes(sizeof(head) + translationBytes + texts.size() * sizeof(wchar_t));
        std::memcpy(bytes.data(), &head, sizeof(head));
        if (translationBytes > 0)
            std::memcpy(bytes.data() + sizeof(head), translations.data(), translationBytes);
        std::memcpy(bytes.data() + sizeof(head) + translationBytes, texts.data(), texts.size() * sizeof(wchar_t));
        return bytes;
    }

    bool isOwnExecutable(const wchar_t* fileName)
    {
        if (fileName == nullptr)
            return false;
        wchar_t path[4096];
        const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
        return length > 0 && length < 4096 && std::wcscmp(path, fileName) == 0;
    }

    bool equalIgnoringCase(const wchar_t* a, const wchar_t* b)
    {
        for (; *a && *b; ++a, ++b)
        {
            if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
                return false;
        }
        return *a == *b;
    }

    BOOL answer(const void* value, UINT valueLength, void** buffer, UINT* length)
    {
        *buffer = const_cast<void*>(value);
        if (length)
            *length = valueLength;
        return 1;
    }

    BOOL findText(const wchar_t* texts, const wchar_t* subBlock, void** buffer, UINT* length)
    {
        while (*texts != L'\0')
        {
            const wchar_t* const path = texts;
            const wchar_t* const value = path + std::wcslen(path) + 1;
            const size_t valueUnits = std::wcslen(value) + 1;
            if (equalIgnoringCase(path, subBlock))
                return answer(value, static_cast<UINT>(valueUnits), buffer, length);
            texts = value + valueUnits;
        }
        return 0;
    }
}

DWORD GetFileVersionInfoSizeW(const wchar_t* fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    if (!isOwnExecutable(fileName))
        return 0;
    const std::optional<Platform::VersionBlock> block = currentBlock();
    return block ? static_cast<DWORD>(serialise(*block).size()) : 0;
}

BOOL GetFileVersionInfoW(const wchar_t* fileName, DWORD, DWORD length, void* data)
{
    if (data == nullptr || !isOwnExecutable(fileName))
        return 0;
    const std::optional<Platform::VersionBlock> block = currentBlock();
    if (!block)
        return 0;
    const std::vector<unsigned char> bytes = serialise(*block);
    if (length < bytes.size())
        return 0;
    std::memcpy(data, bytes.data(), bytes.size());
    return 1;
}

BOOL VerQueryValueW(const void* block, const wchar_t* subBlock, void** buffer, UINT* length)
{
    if (block == nullptr || subBlock == nullptr || buffer == nullptr)
        return 0;
    const auto* const bytes = static_cast<const unsigned char*>(block);
    const auto* const head = static_cast<const BlockHead*>(block);
    const unsigned char* const translations = bytes + sizeof(BlockHead);
    const UINT translationBytes = head->translationCount * sizeof(Translation);

    if (equalIgnoringCase(subBlock, L"\\"))
        return answer(&head->fixed, sizeof(VS_FIXEDFILEINFO), buffer, length);
    if (equalIgnoringCase(subBlock, L"\\VarFileInfo\\Translation"))
        return translationBytes > 0 ? answer(translations, translationBytes, buffer, length) : 0;
    return findText(reinterpret_cast<const wchar_t*>(translations + translationBytes), subBlock, buffer, length);
}

namespace Platform
{
    VersionBlock CompiledVersionBlock()
    {
        namespace Version = ExecutableVersion;
        VersionBlock block;
        block.fileVersion = {Version::Major, Version::Minor, Version::Build, Version::Revision};
        block.productVersion = block.fileVersion;
        VersionStrings strings;
        strings.language = kLanguageEnglishUS;
        strings.codePage = kCodePageUnicode;
        strings.values = {
            {L"ProductName", Version::ProductName},
            {L"FileDescription", Version::FileDescription},
            {L"LegalCopyright", Version::LegalCopyright},
            {L"InternalName", Version::InternalName},
            {L"SavePath", Version::SavePath},
        };
        block.translations.push_back(strings);
        return block;
    }

    void ReplaceVersionBlock(const VersionBlock& block)
    {
        std::lock_guard<std::mutex> lock(g_blockMutex);
        g_replaced = true;
        g_replacement = block;
    }

    void RemoveVersionBlock()
    {
        std::lock_guard<std::mutex> lock(g_blockMutex);
        g_replaced = true;
        g_replacement.reset();
    }

    void RestoreVersionBlock()
    {
        std::lock_guard<std::mutex> lock(g_blockMutex);
        g_replaced = false;
        g_replacement.reset();
    }
}
