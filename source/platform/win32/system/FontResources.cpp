#include "platform/win32/system/FontResources.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace
{
    // The caller's bytes are not copied: nothing here reads a face back, and the font back end
    // keeps the caller's buffer for as long as the resource is registered. A copy held a second
    // megabyte or more of every font file for the life of the process.
    struct FontMemResource
    {
        DWORD fontCount = 0;
    };

    // Both live to the very end of the process: font resources are removed while the engine,
    // itself a static, is torn down.
    std::mutex& registryLock()
    {
        static std::mutex* const lock = new std::mutex;
        return *lock;
    }

    std::map<HANDLE, std::unique_ptr<FontMemResource>>& registry()
    {
        static auto* const resources = new std::map<HANDLE, std::unique_ptr<FontMemResource>>;
        return *resources;
    }

    uint32_t readBigEndian32(const uint8_t* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    // The number of faces the file's header announces; 0 when it is no font file.
    DWORD countFaces(const uint8_t* data, DWORD size)
    {
        if (size < 4)
            return 0;
        const uint32_t tag = readBigEndian32(data);
        if (tag == 0x00010000u || tag == 0x74727565u /* 'true' */ || tag == 0x4F54544Fu /* 'OTTO' */)
            return 1;
        if (tag == 0x74746366u /* 'ttcf' */ && size >= 12)
            return readBigEndian32(data + 8);
        return 0;
    }
}

HANDLE AddFontMemResourceEx(PVOID data, DWORD size, PVOID, DWORD* fontCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const DWORD faces = bytes ? countFaces(bytes, size) : 0;
    if (faces == 0)
        return nullptr;
    auto resource = std::make_unique<FontMemResource>();
    resource->fontCount = faces;
    // The entry's own address is the handle: unique while it lives, never null.
    HANDLE handle = resource.get();
    {
        std::lock_guard<std::mutex> guard(registryLock());
        registry()[handle] = std::move(resource);
    }
    if (fontCount)
        *fontCount = faces;
    return handle;
}

BOOL RemoveFontMemResourceEx(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(registryLock());
    return registry().erase(handle) ? 1 : 0;
}

DWORD GetFontMemResourceCount()
{
    std::lock_guard<std::mutex> guard(registryLock());
    return static_cast<DWORD>(registry().size());
}
