/*
 * Backs the engine's 2D texture with a Direct3D 9 texture and moves texels between the two. Each
 * creation path goes through createDeviceTexture, then afterCreation and connectDeviceSignals;
 * image paths end in uploadImage, and a part copies its texels from its parent. Texel access works
 * on the state a lock leaves behind (lockedBits, lockedWidth, lockedHeight), so a lock must be
 * open before any of the locked-texel methods do work. A default-pool texture is locked through a
 * temporary staging texture, which exists from lockImpl to unlockImpl. Suspension and a lost
 * device drop the device texture, and Create builds it again.
 */
#include "plugins/d3d9/D3DTexture2D.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/FilePtr.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3dx/D3DX9Tex.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/d3d9/D3DTexelFormat.h"
#include "plugins/d3d9/DisplayModeD3D.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace D3D9
{
    namespace
    {
        // The largest signed 32-bit value, used for both device signal connections.
        constexpr uint32_t kPriority = 0x7FFFFFFF;

        // Takes the pointer by reference and nulls it, so calling it again on the same pointer
        // does nothing. The destructor, Release, suspension and the lost-device handler rely on
        // this, as they can run after one another on the same members.
        template <typename T>
        void releaseCom(T*& object)
        {
            if (object)
                object->Release();
            object = nullptr;
        }

        // Debug names are 8-bit text; what does not fit shows as "?".
        std::string narrow(const std::wstring& text)
        {
            std::string out;
            out.reserve(text.size());
            // The test for c >= 0 matters where wchar_t is signed. One character goes out for each
            // wchar_t, so L"Tür" becomes "T?r".
            for (wchar_t c : text)
                out.push_back(c >= 0 && c < 128 ? static_cast<char>(c) : '?');
            return out;
        }

        // Only a lock that reads and does not write becomes D3DLOCK_READONLY. WRITE has no
        // Direct3D flag of its own: WRITE alone, or READ with WRITE, gives 0, an ordinary
        // read-write lock. DISCARD and NOOVERWRITE are added independently.
        DWORD toD3DLockFlags(int32_t flags)
        {
            DWORD d3dFlags = 0;
            if ((flags & Engine::LockFlags::READ) && !(flags & Engine::LockFlags::WRITE))
                d3dFlags |= D3DLOCK_READONLY;
            if (flags & Engine::LockFlags::DISCARD)
                d3dFlags |= D3DLOCK_DISCARD;
            if (flags & Engine::LockFlags::NOOVERWRITE)
                d3dFlags |= D3DLOCK_NOOVERWRITE;
            return d3dFlags;
        }
    }

    D3DTexture2D::D3DTexture2D(D3D9Renderer* renderer) : Texture2D(renderer), d3dRenderer(renderer)
    {
    }

    // The device texture pointers are not taken over and start as null. Copying them without
    // AddRef would make both destructors release the same COM object. The copy has to be created
    // before it has texels of its own.
    D3DTexture2D::D3DTexture2D(const D3DTexture2D& other) : Texture2D(other), d3dRenderer(other.d3dRenderer)
    {
    }

    D3DTexture2D::~D3DTexture2D()
    {
        releaseCom(stagingTexture);
        releaseCom(mainTexture);
    }

    std::shared_ptr<Engine::BaseTexture> D3DTexture2D::CreateCopy() const
    {
        return std::make_shared<D3DTexture2D>(*this);
    }

    // The order of the tests decides. Direct3D 9 accepts render targets and depth buffers in the
    // default pool only, so the bind flags go first and override the usage. After that the first
    // match wins: GPU_READ with CPU_READ gives the managed pool, not system memory. No flags at
    // all also gives the managed pool.
    D3DPOOL D3DTexture2D::GetPool() const
    {
        if (info.bindFlags & (Engine::BindFlags::RENDER_TARGET | Engine::BindFlags::DEPTH_STENCIL))
            return D3DPOOL_DEFAULT;
        if (info.usage & (Engine::TextureUsage::GPU_READ | Engine::TextureUsage::CPU_WRITE))
            return D3DPOOL_MANAGED;
        if (info.usage & (Engine::TextureUsage::GPU_WRITE | Engine::TextureUsage::CPU_READ))
            return D3DPOOL_SYSTEMMEM;
        return D3DPOOL_MANAGED;
    }

    DWORD D3DTexture2D::GetUsage() const
    {
        DWORD usage = 0;
        if (info.bindFlags & Engine::BindFlags::RENDER_TARGET)
            usage |= D3DUSAGE_RENDERTARGET;
        if (info.bindFlags & Engine::BindFlags::DEPTH_STENCIL)
            usage |= D3DUSAGE_DEPTHSTENCIL;
        if (info.resourceFlags & Engine::ResourceFlags::GENERATE_MIPS)
            usage |= D3DUSAGE_AUTOGENMIPMAP;
        return usage;
    }

    bool D3DTexture2D::isDefaultPool() const
    {
        return GetPool() == D3DPOOL_DEFAULT;
    }

    // D3DXCreateTexture may settle on another format than the one asked for, when the device does
    // not support it. Texel addresses and conversions must therefore follow the format of the
    // texture that exists; the description counts only while there is none.
    D3DFORMAT D3DTexture2D::deviceFormat() const
    {
        return mainTexture ? mainTexture->GetFormat() : ToD3DFormat(info.format);
    }

    // Replaces any earlier device texture, so it can run again after a reset or resume. A missing
    // device or an empty size gives D3DERR_INVALIDCALL and leaves mainTexture null. For levels, 0
    // asks Direct3D for the full mip chain, and negative counts are raised to 0.
    HRESULT D3DTexture2D::createDeviceTexture(int32_t width, int32_t height, int32_t levels)
    {
        releaseCom(mainTexture);
        IDirect3DDevice9* device = d3dRenderer ? d3dRenderer->GetDevice() : nullptr;
        if (!device || width <= 0 || height <= 0)
            return D3DERR_INVALIDCALL;
        // An unknown format is D3DX's choice: 32 bits with alpha.
        D3DFORMAT format = ToD3DFormat(info.format);
        if (format == D3DFMT_UNKNOWN)
            format = D3DFMT_A8R8G8B8;
        const HRESULT result =
            D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height),
                              static_cast<UINT>(std::max(levels, 0)), GetUsage(), format, GetPool(), &mainTexture);
        // Stores the format that D3DX settled on, so that the description matches the texture and
        // a later creation starts from that format instead of an unknown one.
        if (SUCCEEDED(result) && info.format == Engine::DisplayFormat::UNKNOWN)
            info.format = ToDisplayFormat(mainTexture->GetFormat());
        return result;
    }

    // Needs a non-null mainTexture, so callers check the creation result first. It labels the
    // texture and its levels for graphics debuggers: a texture "wall" from file "wall.png" is
    // labelled "wall|wall.png", and its level 1 "wall|wall.png|L1|".
    void D3DTexture2D::afterCreation()
    {
        created = true;
        std::string name = narrow(GetName());
        if (!fileName.empty())
        {
            name.push_back('|');
            name.append(narrow(fileName));
        }
        mainTexture->SetPrivateData(WKPDID_D3DDebugObjectName, name.data(), static_cast<DWORD>(name.size()), 0);
        for (DWORD i = 0; i < mainTexture->GetLevelCount(); ++i)
        {
            // GetSurfaceLevel adds a reference, which the Release at the end of the loop gives
            // back. A level that cannot be fetched just stays without a label.
            IDirect3DSurface9* surface = nullptr;
            if (FAILED(mainTexture->GetSurfaceLevel(i, &surface)))
                continue;
            std::string levelName = name;
            levelName.append("|L").append(std::to_string(i)).push_back('|');
            surface->SetPrivateData(WKPDID_D3DDebugObjectName, levelName.data(), static_cast<DWORD>(levelName.size()),
                                    0);
            surface->Release();
        }
    }

    void D3DTexture2D::connectDeviceSignals()
    {
        // Only default-pool textures are lost with the device; a re-creation keeps the
        // connections of the first.
        if (!isDefaultPool() || resuming || !d3dRenderer)
            return;
        // Disconnecting first keeps one connection for each signal when the same object is created
        // more than once; otherwise a single reset would run Create several times.
        d3dRenderer->LostDeviceSignal.disconnect(this);
        d3dRenderer->ResetDeviceSignal.disconnect(this);
        d3dRenderer->LostDeviceSignal.connect(this, &D3DTexture2D::OnLostDevice, kPriority);
        d3dRenderer->ResetDeviceSignal.connect(this, &D3DTexture2D::OnResetDevice, kPriority);
    }

    // Resumes a suspended texture before handing anything out, so the call may create a device
    // texture, and it stamps lastUse each time. The result is null when neither this texture nor a
    // parent has a device texture. The pointer is borrowed: no reference is added for the caller.
    void* D3DTexture2D::GetHandle()
    {
        if (suspended)
            Resume();
        lastUse = Clock;
        if (mainTexture)
            return mainTexture;
        return parent ? parent->GetHandle() : nullptr;
    }

    void D3DTexture2D::Release()
    {
        releaseCom(stagingTexture);
        releaseCom(mainTexture);
        Texture2D::Release();
    }

    // The staging texture needs no release here, as it lives only between a lock and its unlock.
    void D3DTexture2D::suspendImpl()
    {
        releaseCom(mainTexture);
    }

    void D3DTexture2D::resumeImpl()
    {
        Create();
    }

    // Direct3D 9 refuses to reset a device while default-pool resources are still alive, so the
    // references held here must go before the reset. OnResetDevice then makes the texture anew.
    int32_t D3DTexture2D::OnLostDevice()
    {
        releaseCom(stagingTexture);
        releaseCom(mainTexture);
        return 0;
    }

    int32_t D3DTexture2D::OnResetDevice()
    {
        Create();
        return 0;
    }

    // Gives a part its own device texture and copies its area out of the parent. With
    // GENERATE_MIPS it asks for 0 levels, the full chain; otherwise for exactly one.
    bool D3DTexture2D::createPartFromTextureImpl(const Engine::XML::Node&)
    {
        const int32_t width = pow2 ? textureWidth : imageWidth;
        const int32_t height = pow2 ? textureHeight : imageHeight;
        const HRESULT result =
            createDeviceTexture(width, height, (info.resourceFlags & Engine::ResourceFlags::GENERATE_MIPS) ? 0 : 1);
        if (FAILED(result))
        {
            releaseCom(mainTexture);
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0,
                        L"D3D9::D3DTexture2D::createPartFromTextureImpl", L" D3DXCreateTexture() failed! ", result,
                        L" TEXPART: ", GetName());
            return false;
        }
        // Until here imageRect is the area within the parent. SetRects moves it to the origin of
        // the new texture, so the source area has to be saved first. A part at (32, 16) sized 64 x
        // 64 is then copied from there to (0, 0).
        const Engine::RECTANGLE<int> inParent = imageRect;
        SetRects(Engine::RECTANGLE<int>(0, 0, info.width, info.height), Engine::RECTANGLE<int>(0, 0, width, height));
        afterCreation();
        if (!suspended)
            connectDeviceSignals();
        if (CopyColorFrom(inParent, imageRect, 0, parent))
            return created;
        // afterCreation has already set created to true, so a failed copy must undo both the
        // device texture and the flag.
        releaseCom(mainTexture);
        Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"D3D9::D3DTexture2D::createPartFromTextureImpl",
                    L" CopyColorFrom() failed! TEXPART: ", GetName());
        created = false;
        return false;
    }

    // Hands the decoder's own rows to D3DX without an intermediate buffer. It returns false, with
    // nothing uploaded, for default-pool textures, for formats other than the two 32-bit ones, and
    // when the decoder cannot expose its rows; uploadImage then takes the locking path.
    bool D3DTexture2D::uploadRowsInPlace(Engine::DecodedImage& image, const Engine::RECTANGLE<int>& all)
    {
        const D3DFORMAT format = deviceFormat();
        const uint8_t* rows = nullptr;
        size_t pitch = 0;
        int32_t bytes = 0;
        if (isDefaultPool() || (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) ||
            !image.TexelRowsInPlace(rows, pitch, bytes))
            return false;
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(mainTexture->GetSurfaceLevel(0, &surface)))
            return false;
        // The area is the source rectangle. With D3DX_FILTER_NONE nothing is scaled: a 100 x 60
        // image in a 128 x 64 texture stays 100 x 60 in the top left corner. Three-byte rows are
        // declared as R8G8B8, and D3DX converts them.
        const RECT area{all.left, all.top, all.right, all.bottom};
        const HRESULT result =
            D3DXLoadSurfaceFromMemory(surface, nullptr, &area, rows, bytes == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8,
                                      static_cast<UINT>(pitch), nullptr, nullptr, D3DX_FILTER_NONE, 0);
        surface->Release();
        return SUCCEEDED(result);
    }

    void D3DTexture2D::uploadImage(Engine::DecodedImage& image)
    {
        if (!image.ok)
            return;
        // Clipped to the smaller of the described and the decoded size, so the copy neither reads
        // past the decoder's rows nor writes past the image area.
        const Engine::RECTANGLE<int> all(0, 0, std::min(imageWidth, image.width), std::min(imageHeight, image.height));
        if (all.GetWidth() <= 0 || all.GetHeight() <= 0)
            return;
        // Colour keys read the texels right after: such a texture keeps a copy, written now.
        // Any other goes to the device straight from the decoder's rows and keeps none. Either
        // way it can be suspended, as it can be decoded again.
        const bool keyed = colorKey.hasAlpha0Color || colorKey.alphaRandColor;
        if (!keyed && uploadRowsInPlace(image, all))
        {
            image.ReleaseTexels();
            return;
        }
        const int32_t flags = keyed ? Engine::LockFlags::WRITE : Engine::LockFlags::DISCARD | Engine::LockFlags::WRITE;
        // This calls lockImpl directly, so lockFlags is not set for this lock; it is set by hand
        // before unlockImpl further down.
        if (!lockImpl(all, flags, 0))
            return;
        const D3DFORMAT format = deviceFormat();
        auto* bits = static_cast<uint8_t*>(lockedBits.pBits);
        const auto pitch = static_cast<size_t>(lockedBits.Pitch);
        if (format == D3DFMT_A8R8G8B8)
        {
            // The decoder writes its rows straight into the locked level.
            image.CopyTexels(bits, pitch, all.GetWidth(), all.GetHeight(), Engine::TexelOrder::BGRA);
        }
        else
        {
            // Other formats go through a tightly packed RGBA buffer, converted texel by texel. An
            // area of 100 x 60 needs rows of 400 bytes and 24000 bytes in all. Source rows follow
            // one another without gaps, while destination rows start a whole pitch apart.
            const UINT bytes = Platform::BytesPerTexel(format);
            const size_t rowBytes = static_cast<size_t>(all.GetWidth()) * 4;
            std::vector<uint8_t> texels(rowBytes * static_cast<size_t>(all.GetHeight()));
            image.CopyTexels(texels.data(), rowBytes, all.GetWidth(), all.GetHeight(), Engine::TexelOrder::RGBA);
            const uint8_t* in = texels.data();
            for (int32_t y = 0; y < all.GetHeight(); ++y)
            {
                uint8_t* row = bits + static_cast<size_t>(y) * pitch;
                for (int32_t x = 0; x < all.GetWidth(); ++x, in += 4, row += bytes)
                    WriteTexel(format, row,
                               Engine::ColorRGBA(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, in[3] / 255.0f));
            }
        }
        // The decoder's copy goes before the upload, so the driver's storage for the texture can
        // reuse its memory instead of faulting in fresh pages.
        image.ReleaseTexels();
        // unlockImpl reads lockFlags to decide whether a staging copy goes back to the device
        // texture. Both flag sets used here contain WRITE, so it does. The former value is
        // restored afterwards, as it belongs to the regular locks.
        const int32_t previousFlags = lockFlags;
        lockFlags = flags;
        unlockImpl(0);
        lockFlags = previousFlags;
    }

    // The shared path of node and file creation; where is only the method name for the log. The
    // device texture must exist before afterCreation labels it and before uploadImage writes to
    // it.
    bool D3DTexture2D::createFromImage(const wchar_t* where, Engine::DecodedImage& image)
    {
        // The device texture takes the texture rectangle, which POW2 rounds up, so that the
        // texture coordinates computed from it address the texels of the image.
        SetRects(Engine::RECTANGLE<int>(0, 0, info.width, info.height), Engine::RECTANGLE<int>());
        const HRESULT result = createDeviceTexture(textureWidth, textureHeight, info.mipLevels);
        if (FAILED(result))
        {
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, where, L" CreateTexture2D() failed! HR:",
                        result, L" Texture: ", fileName, L" ", GetName());
            return false;
        }
        afterCreation();
        connectDeviceSignals();
        uploadImage(image);
        return created;
    }

    bool D3DTexture2D::createFromNodeImpl(const Engine::XML::Node&, Engine::DecodedImage& image)
    {
        return createFromImage(L"D3D9::D3DTexture2D::createFromNodeImpl", image);
    }

    // There is no image on this path, so only the storage is made and no texels are written. The
    // sizes come from the texture rectangle that is already set.
    bool D3DTexture2D::createFromUserEingabeImpl()
    {
        const HRESULT result = createDeviceTexture(textureWidth, textureHeight, info.mipLevels);
        if (FAILED(result))
        {
            Log().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0,
                        L"D3D9::D3DTexture2D::createFromUserEingabeImpl", L" couldn't create Texture: ", GetName(),
                        L"HR: ", result);
            return false;
        }
        afterCreation();
        connectDeviceSignals();
        return created;
    }

    bool D3DTexture2D::createFromFileImpl(Engine::DecodedImage& image)
    {
        return createFromImage(L"D3D9::D3DTexture2D::createFromFileImpl", image);
    }

    // Opens one level for texel access and records the size of the locked area. Direct3D points
    // lockedBits at the top left corner of that area, so later coordinates are relative to it:
    // after locking (10, 20) to (14, 28) the size is 4 x 8, and texel (0, 0) is texel (10, 20) of
    // the level.
    bool D3DTexture2D::lockImpl(const Engine::RECTANGLE<int>& rect, const int32_t& flags, const uint16_t& level)
    {
        if (!mainTexture)
            return false;
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        if (isDefaultPool() && device)
        {
            // Default-pool textures are locked through a system-memory copy.
            D3DSURFACE_DESC description{};
            mainTexture->GetLevelDesc(0, &description);
            releaseCom(stagingTexture);
            // The staging texture takes size, level count and format from the device texture,
            // because UpdateTexture and GetRenderTargetData need matching surfaces. Only a render
            // target has its contents fetched, and only for level 0.
            if (SUCCEEDED(D3DXCreateTexture(device, description.Width, description.Height, mainTexture->GetLevelCount(),
                                            0, description.Format, D3DPOOL_SYSTEMMEM, &stagingTexture)) &&
                (info.bindFlags & Engine::BindFlags::RENDER_TARGET))
            {
                IDirect3DSurface9* from = nullptr;
                IDirect3DSurface9* to = nullptr;
                const bool copied = SUCCEEDED(mainTexture->GetSurfaceLevel(0, &from)) &&
                                    SUCCEEDED(stagingTexture->GetSurfaceLevel(0, &to)) &&
                                    SUCCEEDED(device->GetRenderTargetData(from, to));
                releaseCom(from);
                releaseCom(to);
                // Without its contents the staging copy is useless for reading, so it is dropped
                // and the lock below is tried on the device texture itself.
                if (!copied)
                    releaseCom(stagingTexture);
            }
        }
        IDirect3DTexture9* target = stagingTexture ? stagingTexture : mainTexture;
        const RECT area{rect.left, rect.top, rect.right, rect.bottom};
        if (FAILED(lockLevel(target, level, area, toD3DLockFlags(flags))))
        {
            releaseCom(stagingTexture);
            return false;
        }
        lockedWidth = rect.GetWidth();
        lockedHeight = rect.GetHeight();
        return true;
    }

    // A staging texture that still exists tells which texture lockImpl locked. It has to be
    // unlocked before UpdateTexture can copy from it, and is released afterwards, so the next lock
    // starts with a fresh one. The return value reports the unlock alone.
    bool D3DTexture2D::unlockImpl(const uint16_t& level)
    {
        if (!mainTexture)
            return false;
        IDirect3DTexture9* target = stagingTexture ? stagingTexture : mainTexture;
        const HRESULT result = target->UnlockRect(level);
        if (stagingTexture)
        {
            // Any lock that is not read-only wrote texels (Fill and the copies lock with DISCARD
            // alone), so it goes back to the device texture.
            if (lockFlags & (Engine::LockFlags::WRITE | Engine::LockFlags::DISCARD | Engine::LockFlags::NOOVERWRITE))
                d3dRenderer->GetDevice()->UpdateTexture(stagingTexture, mainTexture);
            releaseCom(stagingTexture);
        }
        return SUCCEEDED(result);
    }

    // Any result other than D3DERR_NOTAVAILABLE goes straight back to the caller. Only a refused
    // read-back is tried a second time, with D3DLOCK_DISCARD, which asks for memory without the
    // old contents.
    HRESULT D3DTexture2D::lockLevel(IDirect3DTexture9* target, UINT level, const RECT& area, DWORD flags)
    {
        const HRESULT result = target->LockRect(level, &lockedBits, &area, flags);
        if (result != D3DERR_NOTAVAILABLE)
            return result;
        // The device did not give the texels back: they read as transparent, and what is
        // written under the lock still reaches the device.
        if (!readBackRefused)
        {
            readBackRefused = true;
            Log().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"D3D9::D3DTexture2D::lockImpl",
                        L" the device refused to read back ", GetName(), L" ", fileName,
                        L": its texels read as transparent");
        }
        const HRESULT retried = target->LockRect(level, &lockedBits, &area, flags | D3DLOCK_DISCARD);
        if (FAILED(retried))
            return retried;
        // A discarding lock leaves the memory undefined, so the area is zeroed row by row. pBits
        // already points at area.top, hence y - area.top. Only the bytes of the area are cleared,
        // since the pitch may be larger: 4 texels of 32 bits clear 16 bytes per row.
        const size_t rowBytes =
            static_cast<size_t>(area.right - area.left) * Platform::BytesPerTexel(target->GetFormat());
        for (LONG y = area.top; y < area.bottom; ++y)
            std::memset(static_cast<uint8_t*>(lockedBits.pBits) +
                            static_cast<size_t>(y - area.top) * static_cast<size_t>(lockedBits.Pitch),
                        0, rowBytes);
        return retried;
    }

    // Locks the device texture itself, without the staging copy of lockImpl, so it returns false
    // where that texture cannot be locked. The size and lockCount are set by hand because access
    // goes through the locked-texel methods, which expect an open lock. The result is that of
    // access.
    bool D3DTexture2D::withSingleTexel(const int32_t& x, const int32_t& y, DWORD flags,
                                       const std::function<bool()>& access)
    {
        if (!mainTexture)
            return false;
        const RECT one{x, y, x + 1, y + 1};
        if (FAILED(lockLevel(mainTexture, 0, one, flags)))
            return false;
        lockedWidth = lockedHeight = 1;
        lockCount = 1;
        const bool ok = access();
        mainTexture->UnlockRect(0);
        lockCount = 0;
        return ok;
    }

    bool D3DTexture2D::getTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        return withSingleTexel(x, y, D3DLOCK_READONLY, [&] { return GetLockedTexel(colour, 0, 0); });
    }

    bool D3DTexture2D::setTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        return withSingleTexel(x, y, D3DLOCK_DISCARD, [&] { return SetLockedTexel(colour, 0, 0); });
    }

    // The address is y rows of Pitch bytes plus x texels: with a pitch of 64 and 4 bytes per
    // texel, texel (3, 2) lies at 2 * 64 + 3 * 4 = 140. Coordinates outside the locked area return
    // false.
    bool D3DTexture2D::getLockedTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        if (x < 0 || y < 0 || x >= lockedWidth || y >= lockedHeight || !lockedBits.pBits)
            return false;
        const D3DFORMAT format = deviceFormat();
        const auto* texel = static_cast<const uint8_t*>(lockedBits.pBits) +
                            static_cast<size_t>(y) * static_cast<size_t>(lockedBits.Pitch) +
                            static_cast<size_t>(x) * Platform::BytesPerTexel(format);
        return ReadTexel(format, texel, colour);
    }

    bool D3DTexture2D::setLockedTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y)
    {
        // Texels set by hand cannot be decoded again, so from here on the texture must not be
        // suspended; a rebuilt one would lose them. uploadImage writes without this method and so
        // leaves suspension possible.
        SetCanSuspend(false);
        if (x < 0 || y < 0 || x >= lockedWidth || y >= lockedHeight || !lockedBits.pBits)
            return false;
        const D3DFORMAT format = deviceFormat();
        auto* texel = static_cast<uint8_t*>(lockedBits.pBits) +
                      static_cast<size_t>(y) * static_cast<size_t>(lockedBits.Pitch) +
                      static_cast<size_t>(x) * Platform::BytesPerTexel(format);
        return WriteTexel(format, texel, colour);
    }

    // Returns the area as packed 4-byte texels, lowest byte of ToABGR first, in a new buffer: 2 x
    // 3 texels make 24 bytes. The caller must not hold a lock of its own, as this one is opened
    // and closed here.
    bool D3DTexture2D::GetTexels(std::shared_ptr<Engine::FileBuffer>& out, const Engine::RECTANGLE<int>& rect)
    {
        if (!Lock(rect, Engine::LockFlags::READ, 0))
            return false;
        const int32_t width = rect.GetWidth();
        const int32_t height = rect.GetHeight();
        out = std::make_shared<Engine::FileBuffer>(static_cast<unsigned>(width * height * 4));
        uint8_t* bytes = out->GetData();
        // A part that was not cut out has no texels of its own, so they are read through its
        // parent.
        const bool shared = parent && !cut;
        Engine::ColorRGBA colour;
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x, bytes += 4)
            {
                if (shared)
                    parent->GetLockedTexel(colour, x, y);
                else
                    getLockedTexelImpl(colour, x, y);
                const uint32_t abgr = colour.ToABGR();
                bytes[0] = static_cast<uint8_t>(abgr);
                bytes[1] = static_cast<uint8_t>(abgr >> 8);
                bytes[2] = static_cast<uint8_t>(abgr >> 16);
                bytes[3] = static_cast<uint8_t>(abgr >> 24);
            }
        }
        Unlock(0);
        return true;
    }

    bool D3DTexture2D::fillLockedImpl(const Engine::ColorRGBA& colour)
    {
        SetCanSuspend(false);
        if (lockedWidth <= 0 || lockedHeight <= 0 || !lockedBits.pBits)
            return false;
        const D3DFORMAT format = deviceFormat();
        const UINT bytes = Platform::BytesPerTexel(format);
        auto* first = static_cast<uint8_t*>(lockedBits.pBits);
        // Writing the first texel both tests the format and makes the pattern for the rest. A
        // texel size of 0 must stop here, because the loop below would never advance.
        if (bytes == 0 || !WriteTexel(format, first, colour))
            return false;
        const size_t rowBytes = static_cast<size_t>(lockedWidth) * bytes;
        // Fills the first row from its first texel, then copies that row to the others. With 3
        // texels of 4 bytes the copies go to offsets 4 and 8, and the 12 finished bytes then go to
        // each further row, one pitch apart.
        for (size_t at = bytes; at < rowBytes; at += bytes)
            std::memcpy(first + at, first, bytes);
        const auto pitch = static_cast<size_t>(lockedBits.Pitch);
        for (int32_t y = 1; y < lockedHeight; ++y)
            std::memcpy(first + static_cast<size_t>(y) * pitch, first, rowBytes);
        return true;
    }

    // The input must hold lockedHeight rows, pitch bytes apart, each with at least lockedWidth * 4
    // bytes. The two 32-bit formats only need red and blue exchanged: bytes 10, 20, 30, 40 are
    // stored as 30, 20, 10, 40. Other formats are left to the base class.
    bool D3DTexture2D::setLockedTexelsImpl(const uint8_t* rgba, size_t pitch)
    {
        SetCanSuspend(false);
        if (lockedWidth <= 0 || lockedHeight <= 0 || !lockedBits.pBits)
            return false;
        const D3DFORMAT format = deviceFormat();
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)
            return Texture2D::setLockedTexelsImpl(rgba, pitch);
        auto* row = static_cast<uint8_t*>(lockedBits.pBits);
        for (int32_t y = 0; y < lockedHeight; ++y, rgba += pitch, row += lockedBits.Pitch)
        {
            for (int32_t x = 0; x < lockedWidth; ++x)
            {
                // Blue, green, red, alpha in memory.
                const uint8_t* in = rgba + static_cast<size_t>(x) * 4;
                uint8_t* out = row + static_cast<size_t>(x) * 4;
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        return true;
    }

    D3DTextureManager::D3DTextureManager(D3D9Renderer* renderer)
        : RegistryTextureManager(renderer), d3dRenderer(renderer)
    {
    }

    // The new object has no device texture yet; one of its creation paths makes it. It keeps the
    // plain renderer pointer, so the renderer has to outlive the textures made here.
    std::shared_ptr<Engine::Texture2D> D3DTextureManager::newTexture2DImpl()
    {
        return std::make_shared<D3DTexture2D>(d3dRenderer);
    }
}
