#pragma once

#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "platform/d3d9/D3D9Types.h"

#include <functional>
#include <memory>

class IDirect3DTexture9;
struct RECT;

namespace D3D9
{
    class D3D9Renderer;

    // The engine's 2D texture on Direct3D 9: owns the IDirect3DTexture9 with the pixels, makes it
    // for the four creation paths, locks it for texel access, frees it on suspension and, in the
    // default pool, on a lost device, and builds it again on resume and after a reset.
    class D3DTexture2D : public Engine::Texture2D
    {
    public:
        explicit D3DTexture2D(D3D9Renderer* renderer);
        // The base's copy, with no device textures and the same renderer.
        D3DTexture2D(const D3DTexture2D& other);
        ~D3DTexture2D() override;

        std::shared_ptr<Engine::BaseTexture> CreateCopy() const override;
        // The IDirect3DTexture9 to bind (a part without texels of its own: its parent's).
        void* GetHandle() override;
        IDirect3DTexture9* GetD3DTexture() { return static_cast<IDirect3DTexture9*>(GetHandle()); }
        void Release() override;
        bool GetTexels(std::shared_ptr<Engine::FileBuffer>& out, const Engine::RECTANGLE<int>& rect) override;

        int32_t OnLostDevice();
        int32_t OnResetDevice();

        // Where the description puts the device texture, and with which usage.
        D3DPOOL GetPool() const;
        DWORD GetUsage() const;
        IDirect3DTexture9* GetMainTexture() const { return mainTexture; }

    protected:
        void suspendImpl() override;
        void resumeImpl() override;
        bool createPartFromTextureImpl(const Engine::XML::Node& node) override;
        bool createFromNodeImpl(const Engine::XML::Node& node, Engine::DecodedImage& image) override;
        bool createFromUserEingabeImpl() override;
        bool createFromFileImpl(Engine::DecodedImage& image) override;
        bool lockImpl(const Engine::RECTANGLE<int>& rect, const int32_t& flags, const uint16_t& level) override;
        bool unlockImpl(const uint16_t& level) override;
        bool getTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override;
        bool setTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override;
        bool getLockedTexelImpl(Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override;
        bool setLockedTexelImpl(const Engine::ColorRGBA& colour, const int32_t& x, const int32_t& y) override;
        // The colour is converted once and its bytes repeated over the locked rows.
        bool fillLockedImpl(const Engine::ColorRGBA& colour) override;
        // 32-bit formats take the bytes as they are, in their own order.
        bool setLockedTexelsImpl(const uint8_t* rgba, size_t pitch) override;

    private:
        HRESULT createDeviceTexture(int32_t width, int32_t height, int32_t levels);
        // What every creation does after the device texture was made.
        void afterCreation();
        void connectDeviceSignals();
        bool isDefaultPool() const;
        D3DFORMAT deviceFormat() const;
        // Writes the decoded texels (red, green, blue, alpha bytes) into the device texture.
        void uploadImage(Engine::DecodedImage& image);
        // The decoder's rows straight to the device, where the texture's format takes them.
        bool uploadRowsInPlace(Engine::DecodedImage& image, const Engine::RECTANGLE<int>& all);
        bool createFromImage(const wchar_t* where, Engine::DecodedImage& image);
        // LockRect into lockedBits; a level the device refuses to read back is handed out as
        // transparent black, with one warning for the texture.
        HRESULT lockLevel(IDirect3DTexture9* target, UINT level, const RECT& area, DWORD flags);
        // Locks the one texel (x, y) of level 0 and runs access on it as texel (0, 0).
        bool withSingleTexel(const int32_t& x, const int32_t& y, DWORD flags, const std::function<bool()>& access);

        IDirect3DTexture9* mainTexture = nullptr;
        IDirect3DTexture9* stagingTexture = nullptr;
        D3DLOCKED_RECT lockedBits{};
        D3D9Renderer* d3dRenderer;
        bool deviceSignalsConnected = false;
        bool readBackRefused = false;
    };

    // The Direct3D 9 texture manager: makes D3DTexture2D objects and keeps them by name.
    class D3DTextureManager : public Engine::RegistryTextureManager
    {
    public:
        explicit D3DTextureManager(D3D9Renderer* renderer);

        std::shared_ptr<Engine::Texture2D> newTexture2DImpl() override;

    private:
        D3D9Renderer* d3dRenderer;
    };
}
