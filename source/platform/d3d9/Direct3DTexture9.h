#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/RefCounted.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDirect3DDevice9;
class IDirect3DSurface9;
struct RECT;

// Stand-in for a Direct3D 9 texture on OpenGL 3.3.
//
// A level's texels live in the OpenGL texture. A level keeps a copy of them in the Direct3D
// format's own byte layout, top row first, only once someone needs it: LockRect then hands out a
// pointer into that copy, so code that reads and writes texels sees exactly the bytes Direct3D
// would give it. The copy is made by the first lock that is not DISCARD, from the device's texels
// (read back) or, for a level never written, as transparent black; it stays from then on. A
// DISCARD lock of a level without copy hands out a buffer for the locked rectangle alone (reused
// from lock to lock), whose rows lie the rectangle's width apart, and uploads the rectangle to the
// OpenGL texture at UnlockRect. A level with copy, like a managed texture's, keeps the rectangles
// written under its locks and uploads them when the texture is next used (GetGLName), rectangles
// close together as one: a level written in many small pieces costs a few uploads, not one each.
// A DISCARD lock keeps the texels outside the locked rectangle. System-memory textures, and
// formats OpenGL cannot take as they are, always have the copy (system memory has nothing else).
// Render targets and depth-stencil textures cannot be locked; GetRenderTargetData copies them into
// a system-memory texture and UpdateTexture brings such a texture back.
//
// The texture holds a reference on its device. Calls from a thread that does not own the device
// fail with D3DERR_INVALIDCALL.
class IDirect3DTexture9 : public Platform::RefCounted<IDirect3DTexture9>
{
public:
    DWORD GetLevelCount() const { return static_cast<DWORD>(levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* description) const;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    // rect null: the whole level. D3DLOCK_READONLY, D3DLOCK_DISCARD and D3DLOCK_NOOVERWRITE.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    // The debug-name key becomes the OpenGL object's label where KHR_debug exists.
    HRESULT SetPrivateData(const GUID& key, const void* data, DWORD size, DWORD flags);
    HRESULT GetPrivateData(const GUID& key, void* data, DWORD* size) const;

    D3DFORMAT GetFormat() const { return format; }
    D3DPOOL GetPool() const { return pool; }
    DWORD GetUsage() const { return usage; }
    // The OpenGL texture name (0 in system memory), for the layer's drawing code; levels that
    // were never written reach the texture first, as transparent black, and what was written into
    // the copies since the texture was last used goes up.
    uint32_t GetGLName();
    // Whether the level keeps a copy of its texels in memory.
    bool HasCopy(UINT level) const { return level < levels.size() && levels[level].bytes != nullptr; }
    // For D3DXLoadSurfaceFromMemory: writes texels of sourceFormat, rows pitch bytes apart, the
    // top row first, into the rectangle of a level (null: all of it). A8R8G8B8 and R8G8B8 (blue,
    // green, red bytes) go into A8R8G8B8 and X8R8G8B8 levels, any format into its own; a level
    // without copy gets them straight from the source's memory. Not for render targets.
    HRESULT LoadFromMemory(UINT level, const RECT* rect, const void* source, D3DFORMAT sourceFormat, UINT pitch);

private:
    friend class Platform::RefCounted<IDirect3DTexture9>;
    friend class IDirect3DDevice9;
    friend class IDirect3DSurface9;
    friend struct TextureAccess;

    // Frees a level's bytes: mapped bytes (mapped > 0) go back to the system, others to the heap.
    struct LevelBytesDeleter
    {
        size_t mapped;
        void operator()(uint8_t* bytes) const;
    };
    using LevelBytes = std::unique_ptr<uint8_t[], LevelBytesDeleter>;
    // Uncleared bytes for a level.
    static LevelBytes AllocateLevel(size_t size);
    // A buffer of at least size bytes for a DISCARD lock of a level without copy (its capacity
    // into capacity), and back again after the unlock: a few are kept for the next locks.
    static LevelBytes TakeScratch(size_t size, size_t& capacity);
    static void GiveScratch(LevelBytes bytes, size_t capacity);
    struct KeptScratch
    {
        LevelBytes bytes;
        size_t capacity;
    };
    // The kept ones, the largest first; under the scratch lock.
    static std::vector<KeptScratch>& ScratchBuffers();

    struct Level
    {
        UINT width = 0;
        UINT height = 0;
        // The copy, null while the level keeps none. Made without clearing: most levels are
        // written whole right away. Until defined, the level is transparent black, which the
        // first lock that keeps texels writes out.
        LevelBytes bytes;
        size_t size = 0;
        bool defined = false;
        // The buffer of a DISCARD lock of a level without copy, while locked.
        LevelBytes scratch;
        size_t scratchSize = 0;
        // The OpenGL texture holds the level.
        bool uploaded = false;
        // What was written into the copy since the device last had it.
        struct Written
        {
            UINT left;
            UINT top;
            UINT right;
            UINT bottom;
        };
        std::vector<Written> written;
        bool locked = false;
        DWORD lockFlags = 0;
        UINT lockLeft = 0;
        UINT lockTop = 0;
        UINT lockRight = 0;
        UINT lockBottom = 0;
    };

    IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levelCount, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
    ~IDirect3DTexture9();

    bool CreateGLTexture();
    // Uploads the rectangle [left, right) x [top, bottom) of a level from the copy; the whole
    // level the first time.
    void Upload(UINT level, UINT left, UINT top, UINT right, UINT bottom);
    // Uploads the rectangle from texels whose rows lie rowBytes apart, texels pointing at its
    // top left; a level the device has not had yet gets its other texels as transparent black.
    void UploadFrom(UINT level, UINT left, UINT top, UINT right, UINT bottom, const uint8_t* texels, size_t rowBytes);
    // The same from texels in an OpenGL layout and type of bytes per texel of its own.
    void UploadRaw(UINT level, UINT left, UINT top, UINT right, UINT bottom, const uint8_t* texels, size_t rowBytes,
                   uint32_t layout, uint32_t type, UINT bytes);
    void Define(Level& level);
    // Keeps the rectangle just unlocked for the next GetGLName, joined to a kept one when the
    // texels that joining adds cost less to upload than one more upload would.
    static void Gather(Level& level);
    // Gives the level a copy, from the device's texels where it has them; false when reading
    // them back failed (the level then stays without copy).
    bool MakeCopy(UINT level);
    // System memory and formats that OpenGL cannot read back as they are keep their copies.
    bool AlwaysCopies() const;
    bool OnOwnerThread() const;

    IDirect3DDevice9* device;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD usage;
    std::vector<Level> levels;
    uint32_t glName = 0;
    std::vector<uint8_t> debugName;
};

// One level of a texture, or one of the device's own buffers (its back buffer or its automatic
// depth-stencil buffer). The device's own surfaces last as long as the device: a Reset makes the
// buffers behind them anew at the new size, and the surfaces stand for whatever the device's
// buffers are at the moment they are used. They cannot be locked.
class IDirect3DSurface9 : public Platform::RefCounted<IDirect3DSurface9>
{
public:
    HRESULT GetDesc(D3DSURFACE_DESC* description) const;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();
    HRESULT SetPrivateData(const GUID& key, const void* data, DWORD size, DWORD flags);
    HRESULT GetPrivateData(const GUID& key, void* data, DWORD* size) const;

    // Null for the device's own buffers.
    IDirect3DTexture9* GetTexture() const { return texture; }
    UINT GetLevel() const { return level; }

    // For the layer's drawing code: the device whose buffer this is (null for texture levels,
    // and once that device is gone), and what the surface can be bound as.
    IDirect3DDevice9* GetOwnerDevice() const { return ownerDevice; }
    bool IsColourTarget() const;
    bool IsDepthStencil() const;
    // The OpenGL texture and its level that hold the surface's texels now; 0 when none.
    uint32_t GetGLName() const;
    UINT GetWidth() const;
    UINT GetHeight() const;

private:
    friend class Platform::RefCounted<IDirect3DSurface9>;
    friend class IDirect3DTexture9;
    friend class IDirect3DDevice9;

    IDirect3DSurface9(IDirect3DTexture9* texture, UINT level);
    // One of the device's own buffers; it holds no reference on the device, which owns it.
    IDirect3DSurface9(IDirect3DDevice9* device, bool depthStencil);
    ~IDirect3DSurface9();

    IDirect3DTexture9* texture = nullptr;
    UINT level = 0;
    IDirect3DDevice9* ownerDevice = nullptr;
    bool deviceDepthStencil = false;
    std::vector<uint8_t> debugName;
};

namespace Platform
{
    // Bytes per texel of a texture format the layer can make; 0 for any other.
    UINT BytesPerTexel(D3DFORMAT format);
    // Whether textures of the two formats hold their texels the same way in the device: a copy
    // of the bytes is then what any copy between them gives.
    bool SameTexelStorage(D3DFORMAT first, D3DFORMAT second);

    // What the textures hold in memory besides the device's own storage: the bytes of the
    // levels' copies, and the bytes of the buffers kept for locks of levels without copy.
    size_t TextureCopyBytes();
    size_t TextureScratchBytes();
    // The bytes of the device's storage of render-target and depth-stencil textures.
    size_t RenderTargetBytes();
    // The next count read-backs of texels from the device fail, as a driver's can: tests
    // provoke it. A negative count fails every one until it is set again.
    void FailTextureReadBacks(int count);

    // The live default-pool resources of a device (which Direct3D loses with the device): its
    // textures in the default pool and its vertex buffers. All must be let go before a reset.
    int LiveDefaultPoolResources(IDirect3DDevice9* device);
    // Counts one such resource of the device in (+1) or out (-1).
    void CountDefaultPoolResource(const IDirect3DDevice9* device, int change);

    // A level's texels as the device samples them (after the format's swizzle), read back by
    // drawing the texture: red, green, blue, alpha floats, the top row first.
    struct TexelImage
    {
        int width = 0;
        int height = 0;
        std::vector<float> rgba;
    };
    TexelImage ReadTexture(IDirect3DTexture9* texture, UINT level);
}
