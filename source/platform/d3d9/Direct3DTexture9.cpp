/*
 * Implements Direct3D 9 textures and surfaces on OpenGL textures, together with the device calls
 * that create, update and read them back. A level lives on the device, in a memory copy, or in
 * both. A lock on a copy records its rectangle at unlock, and GetGLName sends the recorded
 * rectangles up when the name is next asked for; a discarding lock without a copy uses a scratch
 * buffer that goes up at unlock. The uploaded, defined and written state of a level tells what the
 * device still lacks. The create, lock, load and update calls ask for the context through
 * MakeCurrent before they touch OpenGL.
 */
#include "platform/d3d9/Direct3DTexture9.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/Window.h"

#include <epoxy/gl.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
    // How a Direct3D texture format lives in OpenGL. widen: the layer turns the texels into
    // B, G, R, A bytes at upload because OpenGL has no matching layout.
    enum class Widen
    {
        None,
        R8G8B8,
        A8R3G3B2,
    };

    struct GLFormat
    {
        D3DFORMAT format;
        // Size of one texel in Direct3D's layout, as callers see it in a lock. For the widened
        // formats it differs from what goes to OpenGL: R8G8B8 has 3 here, but 4 bytes per texel
        // are uploaded.
        UINT bytes;
        GLint internalFormat;
        // The layout and type describe the bytes handed to OpenGL, so for a widened format they
        // describe the B, G, R, A result and not the Direct3D texels.
        GLenum layout;
        GLenum type;
        // Which stored channel the shader gets for red, green, blue and alpha. A8, for example, is
        // stored in the red channel and read as 0, 0, 0, red; the X formats read alpha as one
        // whatever their unused bits hold.
        GLint swizzle[4];
        Widen widen;
    };

    constexpr GLint kR = GL_RED;
    constexpr GLint kG = GL_GREEN;
    constexpr GLint kB = GL_BLUE;
    constexpr GLint kA = GL_ALPHA;
    constexpr GLint kZero = GL_ZERO;
    constexpr GLint kOne = GL_ONE;

    // The 32-bit formats leave the driver its choice of storage (unsized GL_RGBA), which it then
    // takes from their blue-green-red-alpha bytes: uploads and read-backs become copies. Asked for
    // GL_RGBA8, the software rasteriser stores red first and swaps the bytes of every texel of
    // every upload, an order of magnitude slower than the copy.
    const GLFormat kFormats[] = {
        {D3DFMT_R8G8B8, 3, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, {kR, kG, kB, kOne}, Widen::R8G8B8},
        {D3DFMT_A8R8G8B8, 4, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_X8R8G8B8, 4, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, {kR, kG, kB, kOne}, Widen::None},
        {D3DFMT_R5G6B5, 2, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {kR, kG, kB, kOne}, Widen::None},
        {D3DFMT_X1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {kR, kG, kB, kOne}, Widen::None},
        {D3DFMT_A1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_X4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {kR, kG, kB, kOne}, Widen::None},
        {D3DFMT_A8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {kZero, kZero, kZero, kR}, Widen::None},
        {D3DFMT_A8R3G3B2, 2, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, {kR, kG, kB, kA}, Widen::A8R3G3B2},
        {D3DFMT_G16R16, 4, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {kR, kG, kZero, kOne}, Widen::None},
        {D3DFMT_A16B16G16R16, 8, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_A8L8, 2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {kR, kR, kR, kG}, Widen::None},
        {D3DFMT_V16U16, 4, GL_RG16_SNORM, GL_RG, GL_SHORT, {kR, kG, kZero, kOne}, Widen::None},
        {D3DFMT_L16, 2, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {kR, kR, kR, kOne}, Widen::None},
        {D3DFMT_R16F, 2, GL_R16F, GL_RED, GL_HALF_FLOAT, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_G16R16F, 4, GL_RG16F, GL_RG, GL_HALF_FLOAT, {kR, kG, kZero, kOne}, Widen::None},
        {D3DFMT_A16B16G16R16F, 8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_R32F, 4, GL_R32F, GL_RED, GL_FLOAT, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_A32B32G32R32F, 16, GL_RGBA32F, GL_RGBA, GL_FLOAT, {kR, kG, kB, kA}, Widen::None},
        {D3DFMT_D24S8, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {kR, kG, kB, kA}, Widen::None},
    };

    // A linear search of the table. Null means the format is not supported; CreateTexture refuses
    // such formats, yet the other callers still test for it.
    const GLFormat* find(D3DFORMAT format)
    {
        for (const GLFormat& entry : kFormats)
            if (entry.format == format)
                return &entry;
        return nullptr;
    }

    // Guards the map below, whose counts may be changed and read from different threads.
    std::mutex direct3DTexture9LiveLock;
    // The device pointers serve only as keys and are not followed. Being a local static, the map
    // is built at its first use, whatever the order in which other globals are set up.
    std::map<const IDirect3DDevice9*, int>& liveDefaultPool()
    {
        static std::map<const IDirect3DDevice9*, int> live;
        return live;
    }

    // Scales a channel of few bits to 0..255, rounding to the nearest. For 4 of 7: (4 * 255 + 3) /
    // 7 = 146, where plain division would give 145. The maximum itself gives exactly 255.
    uint8_t expand(uint32_t value, uint32_t maximum)
    {
        return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
    }

    // Texels of a level as B, G, R, A bytes for a format that OpenGL cannot take as it is.
    void widen(const GLFormat& entry, const uint8_t* in, size_t texels, uint8_t* out)
    {
        for (size_t i = 0; i < texels; ++i)
        {
            // Four bytes are written per texel whatever the source size, so out must hold texels *
            // 4 bytes.
            uint8_t* o = &out[i * 4];
            if (entry.widen == Widen::R8G8B8)
            {
                o[0] = in[i * 3];
                o[1] = in[i * 3 + 1];
                o[2] = in[i * 3 + 2];
                o[3] = 255;
            }
            else
            {
                // The two bytes are read low byte first: blue in bits 0-1, green in 2-4, red in
                // 5-7, alpha in 8-15. 0x80E3 gives blue 3 -> 255, green 0 -> 0, red 7 -> 255 and
                // alpha 0x80, which needs no scaling.
                const uint32_t v = static_cast<uint32_t>(in[i * 2]) | static_cast<uint32_t>(in[i * 2 + 1]) << 8;
                o[0] = expand(v & 0x3, 3);
                o[1] = expand((v >> 2) & 0x7, 7);
                o[2] = expand((v >> 5) & 0x7, 7);
                o[3] = static_cast<uint8_t>(v >> 8);
            }
        }
    }

    // Only the debug name is kept of the private data.
    HRESULT storeDebugName(std::vector<uint8_t>& name, const GUID& key, const void* data, DWORD size)
    {
        // Null data is accepted only with a size of zero, which leaves an empty name.
        if (!(key == WKPDID_D3DDebugObjectName) || (!data && size))
            return D3DERR_INVALIDCALL;
        const auto* bytes = static_cast<const uint8_t*>(data);
        name.assign(bytes, bytes + size);
        return D3D_OK;
    }

    // Null data asks for the size.
    HRESULT readDebugName(const std::vector<uint8_t>& name, const GUID& key, void* data, DWORD* size)
    {
        if (!(key == WKPDID_D3DDebugObjectName) || !size)
            return D3DERR_INVALIDCALL;
        // A buffer that is too small gets nothing copied, but the needed size is still written
        // back, so the caller can try again with enough room.
        if (!data || *size < name.size())
        {
            *size = static_cast<DWORD>(name.size());
            return data ? D3DERR_INVALIDCALL : D3D_OK;
        }
        std::memcpy(data, name.data(), name.size());
        *size = static_cast<DWORD>(name.size());
        return D3D_OK;
    }

    // Object labels came into core OpenGL with 4.3, which epoxy reports as 43; older contexts may
    // have them through the extension.
    bool hasDebugLabels()
    {
        return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    }
}

// What the device's texture operations reach inside a texture.
struct TextureAccess
{
    static void Define(IDirect3DTexture9& texture, IDirect3DTexture9::Level& level) { texture.Define(level); }
    static IDirect3DTexture9::Level& LevelOf(IDirect3DTexture9& texture, UINT level) { return texture.levels[level]; }
    static void Upload(IDirect3DTexture9& texture, UINT level)
    {
        texture.Upload(level, 0, 0, texture.levels[level].width, texture.levels[level].height);
    }
    // The whole level from texels of another texture's copy, rows packed.
    static void UploadFrom(IDirect3DTexture9& texture, UINT level, const uint8_t* texels)
    {
        // The rows have the length of the target's level, so the source level must have the same
        // width, height and format. UpdateTexture checks this before it calls.
        const IDirect3DTexture9::Level& to = texture.levels[level];
        texture.UploadFrom(level, 0, 0, to.width, to.height, texels,
                           static_cast<size_t>(to.width) * Platform::BytesPerTexel(texture.format));
    }
};

namespace
{
    // Counts the level sizes asked for, not the pages mapped for them: a 3 MB copy adds 3 MB
    // although AllocateLevel maps 4 MB.
    std::atomic<size_t> copyBytes{0};
    // Counts the capacities of all scratch buffers in existence, both those lent to a lock and
    // those kept for the next one. Moving a buffer between the two states leaves it unchanged.
    std::atomic<size_t> scratchBytes{0};
    std::atomic<size_t> targetBytes{0};
    // How many of the next calls of readLevel are to fail; a negative value makes them fail
    // without being counted down.
    std::atomic<int> failingReadBacks{0};

    // Transparent black for the levels the device gets before anything was written into them:
    // pages of the system's zero page, read and never written, so they cost no memory. A larger
    // need maps a larger range; the former ones stay mapped, as another thread may be reading.
    const uint8_t* zeroTexels(size_t size)
    {
        static std::mutex lock;
        static const uint8_t* zeros = nullptr;
        static size_t mapped = 0;
        std::lock_guard<std::mutex> held(lock);
        if (size > mapped)
        {
            // At least doubling keeps the number of abandoned ranges small: after a need of 1 MB,
            // one of 1.5 MB maps 2 MB, and a later one of 2 MB needs no new range.
            const size_t wanted = std::max(size, mapped * 2);
            void* range = ::mmap(nullptr, wanted, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (range == MAP_FAILED)
                return nullptr;
            zeros = static_cast<const uint8_t*>(range);
            mapped = wanted;
        }
        return zeros;
    }

    // Reads a level of the bound texture back in the format's own layout, rows packed.
    bool readLevel(const GLFormat& entry, GLuint name, UINT level, uint8_t* out)
    {
        int failing = failingReadBacks.load();
        // Takes one failure off the count without losing a change made by another thread. A failed
        // exchange reloads failing, so the loop ends either with one failure taken, failing still
        // holding the old positive value, or with nothing left to take.
        while (failing > 0 && !failingReadBacks.compare_exchange_weak(failing, failing - 1))
        {
        }
        if (failing != 0)
            return false;
        // Errors left by earlier calls are dropped first, so that the test at the end speaks only
        // for this read.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glBindTexture(GL_TEXTURE_2D, name);
        // With an alignment of 1 the rows are written without padding, so out needs width * height
        // * bytes per texel. The default of 4 would pad the rows of a 2-byte format with an odd
        // width and write past that size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), entry.layout, entry.type, out);
        glBindTexture(GL_TEXTURE_2D, 0);
        return glGetError() == GL_NO_ERROR;
    }
}

namespace Platform
{
    UINT BytesPerTexel(D3DFORMAT format)
    {
        const GLFormat* entry = find(format);
        return entry ? entry->bytes : 0;
    }

    // Compares only how the texels are stored, not the swizzle or the widening. A8R8G8B8 and
    // X8R8G8B8 therefore match, and so does R8G8B8, whose texels are widened to the same four
    // bytes. An unknown format matches nothing, not even itself.
    bool SameTexelStorage(D3DFORMAT first, D3DFORMAT second)
    {
        const GLFormat* one = find(first);
        const GLFormat* other = find(second);
        return one && other && one->internalFormat == other->internalFormat && one->layout == other->layout &&
               one->type == other->type;
    }

    int LiveDefaultPoolResources(IDirect3DDevice9* device)
    {
        std::lock_guard<std::mutex> held(direct3DTexture9LiveLock);
        // Looked up with find because the index operator would add an entry for each device merely
        // asked about.
        const auto found = liveDefaultPool().find(device);
        return found == liveDefaultPool().end() ? 0 : found->second;
    }

    void CountDefaultPoolResource(const IDirect3DDevice9* device, int change)
    {
        std::lock_guard<std::mutex> held(direct3DTexture9LiveLock);
        // The entry goes when the count returns to zero, so the map does not keep keys of devices
        // that are gone, and a later device at the same address starts afresh.
        if ((liveDefaultPool()[device] += change) == 0)
            liveDefaultPool().erase(device);
    }

    size_t TextureCopyBytes()
    {
        return copyBytes.load();
    }

    size_t TextureScratchBytes()
    {
        return scratchBytes.load();
    }

    size_t RenderTargetBytes()
    {
        return targetBytes.load();
    }

    // Replaces the remaining count rather than adding to it; zero makes read-backs work again. It
    // reaches MakeCopy through readLevel, and a LockRect that needs the copy then returns
    // D3DERR_NOTAVAILABLE. GetRenderTargetData reads by another way and is not affected.
    void FailTextureReadBacks(int count)
    {
        failingReadBacks.store(count);
    }
}

namespace
{
    // Levels of 2 MB and more come straight from the system, in huge pages where it has them: a
    // fresh level is written whole at its first lock, and faulting it in 2 MB at a time instead
    // of 4 KB costs a fraction. Smaller levels come from the heap. Neither is cleared here.
    constexpr size_t kHugePage = size_t{2} << 20;
}

// The deleter carries the mapped length, or zero for heap memory, so each buffer is freed the way
// it was obtained. The contents count as undefined in both cases: mapped pages start as zeros but
// heap memory does not, which is why levels carry the defined flag.
IDirect3DTexture9::LevelBytes IDirect3DTexture9::AllocateLevel(size_t size)
{
    if (size >= kHugePage)
    {
        // Rounded up to whole huge pages: 3 MB maps 4 MB, exactly 4 MB stays as it is. The same
        // rounded length must be given to munmap.
        const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* bytes = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping is not an error yet: the heap is tried next.
        if (bytes != MAP_FAILED)
        {
            ::madvise(bytes, mapped, MADV_HUGEPAGE);
            return LevelBytes(static_cast<uint8_t*>(bytes), LevelBytesDeleter{mapped});
        }
    }
    return LevelBytes(new uint8_t[size], LevelBytesDeleter{0});
}

void IDirect3DTexture9::LevelBytesDeleter::operator()(uint8_t* bytes) const
{
    if (mapped)
        ::munmap(bytes, mapped);
    else
        delete[] bytes;
}

namespace
{
    // The scratch buffers kept between locks, the largest first. An atlas page or a glyph takes
    // one at each lock; more than a few are rarely locked at once. Larger ones go back to the
    // system: they are rare, and memory held for them would be held for good.
    constexpr size_t kKeptScratchBuffers = 4;
    // The limit itself is still kept: a lock of 1024 x 1024 texels of 4 bytes takes exactly 4 MB
    // and its buffer returns to the list.
    constexpr size_t kLargestKeptScratch = size_t{4} << 20;
    // Guards the list returned by ScratchBuffers, which all textures share. Take it before
    // touching the list.
    std::mutex scratchLock;
}

std::vector<IDirect3DTexture9::KeptScratch>& IDirect3DTexture9::ScratchBuffers()
{
    static std::vector<KeptScratch> kept;
    return kept;
}

// Lends a buffer of at least size bytes and reports its real capacity, which may be larger. The
// caller must hand that same capacity back to GiveScratch, as both the byte count and the choice
// of the next buffer depend on it. The contents are whatever the last user left.
IDirect3DTexture9::LevelBytes IDirect3DTexture9::TakeScratch(size_t size, size_t& capacity)
{
    {
        std::lock_guard<std::mutex> held(scratchLock);
        std::vector<KeptScratch>& kept = ScratchBuffers();
        // The smallest that fits: large ones stay for large locks.
        auto best = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->capacity >= size && (best == kept.end() || it->capacity < best->capacity))
                best = it;
        if (best != kept.end())
        {
            // The buffer is moved out before its entry is erased; erasing first would free it.
            LevelBytes bytes = std::move(best->bytes);
            capacity = best->capacity;
            kept.erase(best);
            return bytes;
        }
    }
    // At least 4096 bytes, so that buffers made for tiny locks fit other small locks too. An 8 x 8
    // lock of 4-byte texels needs 256 bytes and gets 4096. The allocation happens outside the
    // lock, so other threads do not wait for it.
    capacity = std::max<size_t>(size, 4096);
    scratchBytes += capacity;
    return AllocateLevel(capacity);
}

void IDirect3DTexture9::GiveScratch(LevelBytes bytes, size_t capacity)
{
    // The destructor passes the scratch of every level, and a level that is not locked through one
    // has none.
    if (!bytes)
        return;
    if (capacity > kLargestKeptScratch)
    {
        // The buffer is freed when the parameter goes out of scope, so only the count has to
        // follow.
        scratchBytes -= capacity;
        return;
    }
    std::lock_guard<std::mutex> held(scratchLock);
    std::vector<KeptScratch>& kept = ScratchBuffers();
    kept.push_back(KeptScratch{std::move(bytes), capacity});
    // Sorted with the largest first, so the one dropped from the back is the smallest. With 4 MB,
    // 1 MB, 64 KB and 8 KB kept, returning one of 256 KB drops the 8 KB buffer.
    std::sort(kept.begin(), kept.end(),
              [](const KeptScratch& a, const KeptScratch& b) { return a.capacity > b.capacity; });
    while (kept.size() > kKeptScratchBuffers)
    {
        scratchBytes -= kept.back().capacity;
        kept.pop_back();
    }
}

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levelCount, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : device(device), format(format), pool(pool), usage(usage)
{
    // The texture holds the device until its destructor, which needs it to delete the OpenGL name
    // and to correct the counts.
    device->AddRef();
    const UINT bytes = Platform::BytesPerTexel(format);
    for (UINT i = 0; i < levelCount; ++i)
    {
        Level level;
        // Each level halves the one before, rounding down and stopping at 1: 256 x 64 has 4 x 1 as
        // level 6, then 2 x 1 and 1 x 1.
        level.width = std::max(1u, width >> i);
        level.height = std::max(1u, height >> i);
        level.size = static_cast<size_t>(level.width) * level.height * bytes;
        levels.push_back(std::move(level));
    }
    if (AlwaysCopies())
    {
        for (Level& level : levels)
        {
            // These textures have their copy from the start and MakeCopy finds it there. The
            // memory is not cleared now; Define does that at the first use that needs it, and a
            // discarding lock of the whole level avoids it.
            level.bytes = AllocateLevel(level.size);
            copyBytes += level.size;
        }
    }
    if (pool == D3DPOOL_DEFAULT)
        Platform::CountDefaultPoolResource(device, +1);
    // Counted by the Direct3D texel size. The destructor takes off the same sizes under the same
    // condition, so usage and the level sizes must not change in between.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        for (const Level& level : levels)
            targetBytes += level.size;
}

IDirect3DTexture9::~IDirect3DTexture9()
{
    for (Level& level : levels)
    {
        if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
            targetBytes -= level.size;
        if (level.bytes)
            copyBytes -= level.size;
        // Returns the buffer of a level that is destroyed while still locked, so the scratch count
        // stays right.
        GiveScratch(std::move(level.scratch), level.scratchSize);
    }
    if (glName && device->MakeCurrent())
        glDeleteTextures(1, &glName);
    if (pool == D3DPOOL_DEFAULT)
        Platform::CountDefaultPoolResource(device, -1);
    // Last, because MakeCurrent and the pool count above still use the device, and this may be the
    // final reference to it.
    device->Release();
}

bool IDirect3DTexture9::OnOwnerThread() const
{
    return device->MakeCurrent();
}

// System memory textures have no OpenGL texture to read from. Widened formats have one, but it
// holds four converted bytes per texel, which readLevel cannot return in Direct3D's own layout.
// For both the copy is the only source of the texels.
bool IDirect3DTexture9::AlwaysCopies() const
{
    const GLFormat* entry = find(format);
    return pool == D3DPOOL_SYSTEMMEM || !entry || entry->widen != Widen::None;
}

// Gives the level a copy in memory, read back from the device if the device has the level. It is
// kept until the texture goes, so the read-back happens once at most for a level. On failure the
// level is left as it was.
bool IDirect3DTexture9::MakeCopy(UINT index)
{
    Level& level = levels[index];
    if (level.bytes)
        return true;
    // Held in a local until the read has succeeded: level.bytes being set tells the other methods
    // that a copy exists and may be uploaded.
    LevelBytes bytes = AllocateLevel(level.size);
    const GLFormat* entry = find(format);
    if (level.uploaded && glName)
    {
        if (!entry || !readLevel(*entry, glName, index, bytes.get()))
            return false;
        level.defined = true;
    }
    else
    {
        // Nothing was written so far, so the fresh memory holds no meaningful texels; Define
        // clears it before it is shown or uploaded.
        level.defined = false;
    }
    level.bytes = std::move(bytes);
    copyBytes += level.size;
    return true;
}

bool IDirect3DTexture9::CreateGLTexture()
{
    const GLFormat* entry = find(format);
    if (!entry)
        return false;
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // OpenGL treats a texture as complete only if every level up to this one exists. The default
    // would demand the chain down to 1 x 1 even when fewer levels were asked for.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    // The mipmap filter is chosen only when there are further levels to blend between.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels.size() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, entry->swizzle);
    // Render targets get their storage now, to be drawn into; other textures get theirs with
    // their first upload, which usually brings the whole image.
    for (UINT i = 0; i < levels.size() && (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)); ++i)
    {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), entry->internalFormat, static_cast<GLsizei>(levels[i].width),
                     static_cast<GLsizei>(levels[i].height), 0, entry->layout, entry->type, nullptr);
        // Marks the storage as present, so that GetGLName does not replace what was drawn with
        // transparent black.
        levels[i].uploaded = true;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

// Makes the copy's contents valid by clearing it if nothing has been written yet. It must run
// before the copy is partly written, not after, as it clears the whole level. Once defined is set
// it changes nothing.
void IDirect3DTexture9::Define(Level& level)
{
    if (!level.defined && level.bytes)
        std::memset(level.bytes.get(), 0, level.size);
    level.defined = true;
}

namespace
{
    // The bytes of a level in the layout its uploads take.
    size_t zeroBytes(const GLFormat& entry, UINT width, UINT height)
    {
        return static_cast<size_t>(width) * height * (entry.widen != Widen::None ? 4 : entry.bytes);
    }
}

// Brings the device's texture up to date before handing out its name, so whoever draws with the
// texture must get the name here after the last unlock. System memory textures have no name: the
// loop does not run and 0 is returned. The context must be current.
uint32_t IDirect3DTexture9::GetGLName()
{
    for (UINT i = 0; glName && i < levels.size(); ++i)
    {
        if (levels[i].uploaded)
        {
            // Upload clears the list once a rectangle covers the whole level.
            const std::vector<Level::Written> written = std::move(levels[i].written);
            // A vector that was moved from holds no promised contents, so it is cleared
            // explicitly. The loop works on the moved-out list because Upload may clear the
            // level's own one meanwhile.
            levels[i].written.clear();
            for (const Level::Written& area : written)
                Upload(i, area.left, area.top, area.right, area.bottom);
            continue;
        }
        if (levels[i].bytes)
        {
            // Clears a copy that exists but was never written, such as that of a widened format
            // straight after creation; otherwise its stray memory would reach the device.
            Define(levels[i]);
            Upload(i, 0, 0, levels[i].width, levels[i].height);
        }
        else if (const GLFormat* entry = find(format))
        {
            // Nothing written yet and no copy to write from: transparent black.
            glBindTexture(GL_TEXTURE_2D, glName);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), entry->internalFormat,
                         static_cast<GLsizei>(levels[i].width), static_cast<GLsizei>(levels[i].height), 0,
                         entry->layout, entry->type, zeroTexels(zeroBytes(*entry, levels[i].width, levels[i].height)));
            glBindTexture(GL_TEXTURE_2D, 0);
            levels[i].uploaded = true;
        }
    }
    return glName;
}

// Sends a rectangle of the level's copy to the device; right and bottom lie just outside it.
// Without a copy nothing happens.
void IDirect3DTexture9::Upload(UINT index, UINT left, UINT top, UINT right, UINT bottom)
{
    const GLFormat* entry = find(format);
    Level& level = levels[index];
    if (!entry || !level.bytes)
        return;
    // The device has nothing of the level yet: the copy goes up whole.
    if (!level.uploaded)
    {
        left = 0;
        top = 0;
        right = level.width;
        bottom = level.height;
    }
    // The copy's rows span the whole level, even for a small rectangle. In a level 256 texels wide
    // with 4 bytes each, rowBytes is 1024, and the rectangle at left 16, top 8 starts at byte 8 *
    // 1024 + 16 * 4 = 8256.
    const size_t rowBytes = static_cast<size_t>(level.width) * entry->bytes;
    UploadFrom(index, left, top, right, bottom,
               level.bytes.get() + top * rowBytes + static_cast<size_t>(left) * entry->bytes, rowBytes);
    if (left == 0 && top == 0 && right == level.width && bottom == level.height)
        level.written.clear();
}

namespace
{
    // An upload costs the driver about as much as this many more texels in one: rectangles whose
    // joining adds fewer go up as one.
    constexpr uint64_t kTexelsPerUpload = 2048;
    // More kept rectangles than this are joined to the one they grow least, to bound the list.
    constexpr size_t kMostWritten = 64;

    uint64_t areaOf(UINT left, UINT top, UINT right, UINT bottom)
    {
        return static_cast<uint64_t>(right - left) * (bottom - top);
    }
}

// Adds the rectangle of the lock just ended to those awaiting upload, joining it to the kept one
// that grows least by it. A joined rectangle may cover texels nobody wrote: that does no harm,
// because the copy holds valid texels for the whole level.
void IDirect3DTexture9::Gather(Level& level)
{
    const Level::Written fresh{level.lockLeft, level.lockTop, level.lockRight, level.lockBottom};
    const uint64_t freshArea = areaOf(fresh.left, fresh.top, fresh.right, fresh.bottom);
    Level::Written* best = nullptr;
    uint64_t bestAdded = UINT64_MAX;
    for (Level::Written& kept : level.written)
    {
        const UINT left = std::min(kept.left, fresh.left);
        const UINT top = std::min(kept.top, fresh.top);
        const UINT right = std::max(kept.right, fresh.right);
        const UINT bottom = std::max(kept.bottom, fresh.bottom);
        const uint64_t joined = areaOf(left, top, right, bottom);
        const uint64_t apart = areaOf(kept.left, kept.top, kept.right, kept.bottom) + freshArea;
        // The texels sent needlessly if the two are joined. 32 x 32 at (0, 0) and at (32, 0) join
        // to 2048 texels and add none. 16 x 16 at (0, 0) and at (100, 100) join to 116 * 116 =
        // 13456 against 512 apart, adding 12944, so they stay separate. Overlapping ones can join
        // to less than their sum, which counts as zero instead of wrapping round.
        const uint64_t added = joined > apart ? joined - apart : 0;
        if (added < bestAdded)
        {
            bestAdded = added;
            best = &kept;
        }
    }
    // An empty list has no best. Once 64 rectangles are kept, even a costly joining is accepted,
    // so a level that is locked often but not drawn cannot grow its list without end.
    if (!best || (bestAdded > kTexelsPerUpload && level.written.size() < kMostWritten))
    {
        level.written.push_back(fresh);
        return;
    }
    best->left = std::min(best->left, fresh.left);
    best->top = std::min(best->top, fresh.top);
    best->right = std::max(best->right, fresh.right);
    best->bottom = std::max(best->bottom, fresh.bottom);
}

// Uploads texels in the texture's own Direct3D format, widening them first if need be. The pointer
// is to the rectangle's first texel, not the level's, and rowBytes is the distance between source
// rows. Textures without an OpenGL name and empty rectangles are passed over.
void IDirect3DTexture9::UploadFrom(UINT index, UINT left, UINT top, UINT right, UINT bottom, const uint8_t* texels,
                                   size_t rowBytes)
{
    const GLFormat* entry = find(format);
    if (!entry || !glName || top >= bottom || left >= right)
        return;
    const UINT columns = right - left;
    const UINT rows = bottom - top;
    std::vector<uint8_t> converted;
    if (entry->widen != Widen::None)
    {
        converted.resize(static_cast<size_t>(columns) * rows * 4);
        // Rows are converted one by one because the source may have gaps between them. The result
        // is packed, so the row length changes with the pointer below.
        for (UINT y = 0; y < rows; ++y)
            widen(*entry, texels + y * rowBytes, columns, converted.data() + static_cast<size_t>(y) * columns * 4);
        texels = converted.data();
        rowBytes = static_cast<size_t>(columns) * 4;
    }
    UploadRaw(index, left, top, right, bottom, texels, rowBytes, entry->layout, entry->type,
              entry->widen != Widen::None ? 4 : entry->bytes);
}

// Does the actual upload for all paths that carry texels. Layout, type and bytes describe the
// source texels and are passed in, since LoadFromMemory may send 3-byte texels into a 4-byte
// format; the storage format still comes from the table.
void IDirect3DTexture9::UploadRaw(UINT index, UINT left, UINT top, UINT right, UINT bottom, const uint8_t* texels,
                                  size_t rowBytes, uint32_t layout, uint32_t type, UINT bytes)
{
    const GLFormat* entry = find(format);
    if (!entry || !glName || top >= bottom || left >= right || bytes == 0)
        return;
    Level& level = levels[index];
    const UINT columns = right - left;
    const UINT rows = bottom - top;
    const size_t packed = static_cast<size_t>(columns) * bytes;
    // Only the rectangle goes up: OpenGL steps from row to row of the source by itself, given
    // the row length in texels or, for rows padded to a multiple of a few bytes, the padding.
    GLint rowLength = 0;
    GLint alignment = 1;
    // Covers a rectangle within a wider image: 16 columns of 4 bytes are 64 bytes packed, and a
    // row distance of 1024 gives a row length of 256 texels.
    if (rowBytes != packed && rowBytes % bytes == 0)
        rowLength = static_cast<GLint>(rowBytes / bytes);
    // Covers padding that is no whole number of texels. 5 texels of 3 bytes are 15 bytes; with
    // rows 16 bytes apart, 2, 4 and 8 all round 15 up to 16, and the last match is used. With rows
    // 20 bytes apart none fits, and the rows go up one at a time further down.
    for (const GLint padded : {2, 4, 8})
        if (rowBytes != packed && rowBytes % bytes != 0 && rowBytes == (packed + padded - 1) / padded * padded)
            alignment = padded;
    const bool stepsByItself = rowBytes == packed || rowLength != 0 || alignment != 1;
    glBindTexture(GL_TEXTURE_2D, glName);
    // Storage must exist before a part of it can be replaced. A whole level that OpenGL can step
    // through brings its own storage with glTexImage2D below, which spares filling it twice.
    if (!level.uploaded && !(stepsByItself && columns == level.width && rows == level.height))
    {
        // Only a part comes: the rest of the level is transparent black until written.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), entry->internalFormat, static_cast<GLsizei>(level.width),
                     static_cast<GLsizei>(level.height), 0, entry->layout, entry->type,
                     zeroTexels(zeroBytes(*entry, level.width, level.height)));
        level.uploaded = true;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // Row 0 of OpenGL's texture is row 0 of the source, the top row: nothing is flipped.
    if (!level.uploaded && stepsByItself)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), entry->internalFormat, static_cast<GLsizei>(level.width),
                     static_cast<GLsizei>(level.height), 0, layout, type, texels);
    else if (stepsByItself)
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), static_cast<GLint>(left), static_cast<GLint>(top),
                        static_cast<GLsizei>(columns), static_cast<GLsizei>(rows), layout, type, texels);
    else
        for (UINT y = 0; y < rows; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), static_cast<GLint>(left),
                            static_cast<GLint>(top + y), static_cast<GLsizei>(columns), 1, layout, type,
                            texels + y * rowBytes);
    // These settings belong to the context and not to the texture. The uploads of zero texels here
    // and in GetGLName set the alignment but count on a row length of 0; one left over would make
    // OpenGL read with the wrong step.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    level.uploaded = true;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && index == 0 && levels.size() > 1)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
        // The generated levels are now on the device. Without the mark, GetGLName would overwrite
        // those without a copy with transparent black.
        for (Level& generated : levels)
            generated.uploaded = true;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* description) const
{
    if (!description || level >= levels.size())
        return D3DERR_INVALIDCALL;
    *description =
        D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, 0, 0, levels[level].width, levels[level].height};
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!surface || level >= levels.size())
        return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9(this, level);
    return D3D_OK;
}

// Gives access to a level in one of two ways. With a copy, the pointer leads into it. Without one,
// a DISCARD lock gets a scratch buffer for just the rectangle, which avoids reading the device
// back; any other lock makes the copy first. The pitch differs between the two, so callers must
// step by locked->Pitch.
HRESULT IDirect3DTexture9::LockRect(UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || index >= levels.size() || !OnOwnerThread())
        return D3DERR_INVALIDCALL;
    // Direct3D locks no render target or depth-stencil texture: they are read with
    // GetRenderTargetData.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    Level& level = levels[index];
    // Only one lock per level at a time: the rectangle, flags and scratch buffer are stored once
    // in the level.
    if (level.locked)
        return D3DERR_INVALIDCALL;
    LONG left = 0;
    LONG top = 0;
    LONG right = static_cast<LONG>(level.width);
    LONG bottom = static_cast<LONG>(level.height);
    if (rect)
    {
        // Empty, inverted and overhanging rectangles are refused rather than clipped, so the
        // stored edges can be made unsigned and subtracted later.
        if (rect->left < 0 || rect->top < 0 || rect->right > right || rect->bottom > bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
        right = rect->right;
        bottom = rect->bottom;
    }
    // Any lock but DISCARD may read what is there: the level keeps a copy from now on.
    if (!level.bytes && !(flags & D3DLOCK_DISCARD) && !MakeCopy(index))
        return D3DERR_NOTAVAILABLE;
    const UINT bytes = Platform::BytesPerTexel(format);
    if (level.bytes)
    {
        // A DISCARD lock of the whole level leaves nothing to keep; any other lock keeps the
        // texels around it, which are transparent black until written.
        if ((flags & D3DLOCK_DISCARD) && left == 0 && top == 0 && right == static_cast<LONG>(level.width) &&
            bottom == static_cast<LONG>(level.height))
            level.defined = true;
        Define(level);
        // The distance between rows of the whole level, also when only a part is locked: 1024
        // bytes for a 16-texel-wide rectangle in a 256-texel level of 4 bytes.
        locked->Pitch = static_cast<int32_t>(level.width * bytes);
        locked->pBits =
            level.bytes.get() + static_cast<size_t>(top) * level.width * bytes + static_cast<size_t>(left) * bytes;
    }
    else
    {
        // The texels around the rectangle stay on the device.
        const size_t rowBytes = static_cast<size_t>(right - left) * bytes;
        // The buffer is not cleared and UnlockRect uploads the whole rectangle, so a caller that
        // discards must write every texel of it. The rows are packed: 16 columns of 4 bytes have a
        // pitch of 64.
        level.scratch = TakeScratch(rowBytes * static_cast<size_t>(bottom - top), level.scratchSize);
        locked->Pitch = static_cast<int32_t>(rowBytes);
        locked->pBits = level.scratch.get();
    }
    level.locked = true;
    level.lockFlags = flags;
    level.lockLeft = static_cast<UINT>(left);
    level.lockTop = static_cast<UINT>(top);
    level.lockRight = static_cast<UINT>(right);
    level.lockBottom = static_cast<UINT>(bottom);
    return D3D_OK;
}

// Ends a lock in the way it was begun. A scratch buffer is uploaded at once, because it is given
// back and nothing else holds its texels. A copy is only noted through Gather and goes up at the
// next GetGLName, so many small locks between two draws share few uploads. Read-only locks upload
// nothing.
HRESULT IDirect3DTexture9::UnlockRect(UINT index)
{
    if (index >= levels.size() || !levels[index].locked || !OnOwnerThread())
        return D3DERR_INVALIDCALL;
    Level& level = levels[index];
    level.locked = false;
    if (level.scratch)
    {
        if (!(level.lockFlags & D3DLOCK_READONLY))
            UploadFrom(index, level.lockLeft, level.lockTop, level.lockRight, level.lockBottom, level.scratch.get(),
                       static_cast<size_t>(level.lockRight - level.lockLeft) * Platform::BytesPerTexel(format));
        GiveScratch(std::move(level.scratch), level.scratchSize);
        return D3D_OK;
    }
    if (!(level.lockFlags & D3DLOCK_READONLY))
        Gather(level);
    return D3D_OK;
}

// Writes an image or part of one into a level. The source has its first texel at the rectangle's
// corner, rows pitch bytes apart. Formats must be equal, except that R8G8B8 and A8R8G8B8 may also
// go into A8R8G8B8 or X8R8G8B8.
HRESULT IDirect3DTexture9::LoadFromMemory(UINT index, const RECT* rect, const void* source, D3DFORMAT sourceFormat,
                                          UINT pitch)
{
    if (!source || index >= levels.size() || !OnOwnerThread() ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    Level& level = levels[index];
    const RECT all{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    const RECT area = rect ? *rect : all;
    if (level.locked || area.left < 0 || area.top < 0 || area.right > all.right || area.bottom > all.bottom ||
        area.left >= area.right || area.top >= area.bottom)
        return D3DERR_INVALIDCALL;
    const bool same = sourceFormat == format;
    const bool opaqueSource = sourceFormat == D3DFMT_R8G8B8 || sourceFormat == D3DFMT_A8R8G8B8;
    const bool wideTarget = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    if (!same && !(opaqueSource && wideTarget))
        return D3DERR_INVALIDCALL;
    const auto* in = static_cast<const uint8_t*>(source);
    const UINT columns = static_cast<UINT>(area.right - area.left);
    const UINT rows = static_cast<UINT>(area.bottom - area.top);
    const UINT sourceBytes = Platform::BytesPerTexel(sourceFormat);
    // Straight from the source: no copy to keep in step, and a layout OpenGL takes as it is.
    const GLFormat* entry = find(format);
    // If the level has a copy, it must receive the texels as well, or a later lock would show old
    // ones; that case takes the path through LockRect below.
    if (!level.bytes && glName && entry && entry->widen == Widen::None)
    {
        // A 3-byte source here means a 4-byte target, since an R8G8B8 texture is widened and does
        // not come this way. OpenGL reads the three bytes as blue, green, red and fills in full
        // alpha by itself.
        const bool threeBytes = sourceFormat == D3DFMT_R8G8B8;
        UploadRaw(index, static_cast<UINT>(area.left), static_cast<UINT>(area.top), static_cast<UINT>(area.right),
                  static_cast<UINT>(area.bottom), in, pitch, threeBytes ? GL_BGR : entry->layout,
                  threeBytes ? GL_UNSIGNED_BYTE : entry->type, sourceBytes);
        return D3D_OK;
    }
    D3DLOCKED_RECT locked{};
    // Locked without DISCARD, so the texels around the area keep their values. The matching unlock
    // records the rectangle for upload.
    const HRESULT result = LockRect(index, &locked, &area, 0);
    if (FAILED(result))
        return result;
    auto* out = static_cast<uint8_t*>(locked.pBits);
    const UINT bytes = Platform::BytesPerTexel(format);
    for (UINT y = 0; y < rows; ++y, in += pitch, out += locked.Pitch)
    {
        if (same)
        {
            std::memcpy(out, in, static_cast<size_t>(columns) * bytes);
            continue;
        }
        for (UINT x = 0; x < columns; ++x)
        {
            // Blue, green and red lie in the same order in both formats, so three bytes are copied
            // as they are. Alpha comes from a 4-byte source, or is 255 for a 3-byte one.
            std::memcpy(out + x * 4, in + x * sourceBytes, 3);
            out[x * 4 + 3] = sourceBytes == 4 ? in[x * 4 + 3] : 0xFF;
        }
    }
    return UnlockRect(index);
}

HRESULT IDirect3DTexture9::SetPrivateData(const GUID& key, const void* data, DWORD size, DWORD)
{
    const HRESULT result = storeDebugName(debugName, key, data, size);
    // The name is stored even when no label can be set; the label only passes it on to OpenGL's
    // debugging tools.
    if (SUCCEEDED(result) && glName && OnOwnerThread() && hasDebugLabels())
        glObjectLabel(GL_TEXTURE, glName, static_cast<GLsizei>(size), static_cast<const GLchar*>(data));
    return result;
}

HRESULT IDirect3DTexture9::GetPrivateData(const GUID& key, void* data, DWORD* size) const
{
    return readDebugName(debugName, key, data, size);
}

IDirect3DSurface9::IDirect3DSurface9(IDirect3DTexture9* texture, UINT level) : texture(texture), level(level)
{
    // A surface keeps its texture alive, so it stays usable after the caller has released the
    // texture itself.
    texture->AddRef();
}

// A surface for the device's own back buffer or depth buffer. It has no texture and takes no
// reference on the device here; the methods below turn to the device for it instead.
IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, bool depthStencil)
    : ownerDevice(device), deviceDepthStencil(depthStencil)
{
}

IDirect3DSurface9::~IDirect3DSurface9()
{
    if (texture)
        texture->Release();
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* description) const
{
    if (texture)
        return texture->GetLevelDesc(level, description);
    if (!description || !ownerDevice)
        return D3DERR_INVALIDCALL;
    // Read from the device at each call instead of being stored, so the description follows the
    // parameters the device holds now.
    const D3DPRESENT_PARAMETERS& parameters = ownerDevice->GetPresentParameters();
    const D3DFORMAT format = deviceDepthStencil ? parameters.AutoDepthStencilFormat : parameters.BackBufferFormat;
    const DWORD usage = deviceDepthStencil ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
    *description = D3DSURFACE_DESC{format,
                                   D3DRTYPE_SURFACE,
                                   usage,
                                   D3DPOOL_DEFAULT,
                                   0,
                                   0,
                                   parameters.BackBufferWidth,
                                   parameters.BackBufferHeight};
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // The device's own buffers have no texture and cannot be locked.
    return texture ? texture->LockRect(level, locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    return texture ? texture->UnlockRect(level) : D3DERR_INVALIDCALL;
}

bool IDirect3DSurface9::IsColourTarget() const
{
    if (texture)
        return (texture->GetUsage() & D3DUSAGE_RENDERTARGET) != 0;
    return ownerDevice && !deviceDepthStencil;
}

bool IDirect3DSurface9::IsDepthStencil() const
{
    if (texture)
        return (texture->GetUsage() & D3DUSAGE_DEPTHSTENCIL) != 0;
    return ownerDevice && deviceDepthStencil;
}

// For a level of a texture this also sends pending writes up, as it goes through the texture's
// GetGLName. A surface with neither texture nor device gives 0.
uint32_t IDirect3DSurface9::GetGLName() const
{
    if (texture)
        return texture->GetGLName();
    if (!ownerDevice)
        return 0;
    return deviceDepthStencil ? ownerDevice->GetDepthStencilGLName() : ownerDevice->GetBackBufferGLName();
}

UINT IDirect3DSurface9::GetWidth() const
{
    D3DSURFACE_DESC description{};
    return SUCCEEDED(GetDesc(&description)) ? description.Width : 0;
}

UINT IDirect3DSurface9::GetHeight() const
{
    D3DSURFACE_DESC description{};
    return SUCCEEDED(GetDesc(&description)) ? description.Height : 0;
}

HRESULT IDirect3DSurface9::SetPrivateData(const GUID& key, const void* data, DWORD size, DWORD)
{
    return storeDebugName(debugName, key, data, size);
}

HRESULT IDirect3DSurface9::GetPrivateData(const GUID& key, void* data, DWORD* size) const
{
    return readDebugName(debugName, key, data, size);
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle)
{
    if (!texture || sharedHandle || width == 0 || height == 0 || !find(format) || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    const bool target = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    if (target && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // D24S8 and the depth-stencil usage are allowed only together: either one without the other is
    // refused.
    if ((format == D3DFMT_D24S8) != static_cast<bool>(usage & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    // Counts the levels down to 1 x 1, going by the larger side. For 256 x 64, 256 >> 8 is still 1
    // and 256 >> 9 is 0, so the chain has 9 levels. A request for 0 levels, or for more than that,
    // gets the full chain.
    UINT chain = 1;
    while ((width >> chain) > 0 || (height >> chain) > 0)
        ++chain;
    if (levels == 0 || levels > chain)
        levels = chain;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && pool == D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    auto* made = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
    // System memory textures stay without an OpenGL name, which the upload methods take as nothing
    // to do.
    if (pool != D3DPOOL_SYSTEMMEM && !made->CreateGLTexture())
    {
        made->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *texture = made;
    return D3D_OK;
}

// Copies the levels of a system memory texture to a default pool texture of the same format. If
// the level counts differ, the common ones are copied, starting from level 0 in both.
HRESULT IDirect3DDevice9::UpdateTexture(IDirect3DTexture9* source, IDirect3DTexture9* destination)
{
    if (!source || !destination || source->GetPool() != D3DPOOL_SYSTEMMEM ||
        destination->GetPool() != D3DPOOL_DEFAULT || source->GetFormat() != destination->GetFormat() || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    const UINT count = std::min(source->GetLevelCount(), destination->GetLevelCount());
    // All sizes are compared before anything is copied, so a mismatch leaves the destination
    // untouched.
    for (UINT i = 0; i < count; ++i)
    {
        const auto& from = TextureAccess::LevelOf(*source, i);
        auto& to = TextureAccess::LevelOf(*destination, i);
        if (from.width != to.width || from.height != to.height)
            return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < count; ++i)
    {
        auto& from = TextureAccess::LevelOf(*source, i);
        auto& to = TextureAccess::LevelOf(*destination, i);
        // The source may never have been written, and its memory is then still undefined; this
        // makes it transparent black before it is read.
        TextureAccess::Define(*source, from);
        if (!to.bytes)
        {
            TextureAccess::UploadFrom(*destination, i, from.bytes.get());
            continue;
        }
        // A destination with a copy gets the texels there too, so that copy and device agree. The
        // upload covers the whole level and thereby drops rectangles still waiting from earlier
        // locks, which this content replaces.
        std::memcpy(to.bytes.get(), from.bytes.get(), to.size);
        to.defined = true;
        TextureAccess::Upload(*destination, i);
    }
    return D3D_OK;
}

// Reads a render target level into the memory of a system memory texture and waits for the result.
// Both surfaces must belong to textures, with equal format and size; widened formats are refused
// because their OpenGL texels do not have Direct3D's layout.
HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    if (!renderTarget || !destination || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9* from = renderTarget->GetTexture();
    IDirect3DTexture9* to = destination->GetTexture();
    if (!from || !to)
        return D3DERR_INVALIDCALL;
    const GLFormat* entry = find(from->GetFormat());
    if (!(from->GetUsage() & D3DUSAGE_RENDERTARGET) || to->GetPool() != D3DPOOL_SYSTEMMEM ||
        from->GetFormat() != to->GetFormat() || !entry || entry->widen != Widen::None)
        return D3DERR_INVALIDCALL;
    const auto& source = TextureAccess::LevelOf(*from, renderTarget->GetLevel());
    auto& target = TextureAccess::LevelOf(*to, destination->GetLevel());
    if (source.width != target.width || source.height != target.height)
        return D3DERR_INVALIDCALL;
    GLuint framebuffer = 0;
    GLint previous = 0;
    // The caller's read framebuffer is remembered and bound again at the end, as the temporary one
    // is deleted.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from->GetGLName(),
                           static_cast<GLint>(renderTarget->GetLevel()));
    // Packed rows, matching the layout of a level's copy. Row 0 is the top row on both sides here,
    // so the image needs no flipping. The destination has its memory from construction, being a
    // system memory texture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(source.width), static_cast<GLsizei>(source.height), entry->layout,
                 entry->type, target.bytes.get());
    // Without this the next lock would take the level for unwritten and clear the image just read.
    target.defined = true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}
