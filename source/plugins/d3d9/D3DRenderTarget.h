#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "engine/render/target/RenderTarget.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include <array>
#include <memory>

class IDirect3DSurface9;

namespace D3D9
{
    class D3D9Renderer;

    // The binding state with what the device showed before anything was bound: its render
    // targets, depth-stencil surface and viewport, each surface with one reference of its own.
    class D3DRenderTargetManagerState : public Engine::RenderTargetManagerState
    {
    public:
        D3DRenderTargetManagerState();
        // The copy holds references of its own.
        D3DRenderTargetManagerState(const D3DRenderTargetManagerState& other);
        D3DRenderTargetManagerState& operator=(const D3DRenderTargetManagerState&) = delete;
        ~D3DRenderTargetManagerState() override;

        std::shared_ptr<Engine::RenderTargetManagerState> Copy() const override;

        // Takes what the device shows now, letting go of what was held.
        void Capture(IDirect3DDevice9& device);
        // Gives the device back what was captured and lets go of it: each reference is dropped
        // exactly once, however often states are captured, copied and put back.
        void PutBack(IDirect3DDevice9& device);
        // Puts back the captured targets when nothing is bound, or binds the bound targets.
        void ApplyTo(IDirect3DDevice9& device);
        // Shows the captured targets and keeps holding them: a reset needs the device free of
        // every texture, bound or not, while the state still binds them.
        void ShowCaptured(IDirect3DDevice9& device) const;
        // After a reset the own targets have the new size: their viewport is the device's now.
        void RecaptureViewport(IDirect3DDevice9& device) { device.GetViewport(&capturedViewport); }

        IDirect3DSurface9* GetCapturedSurface(size_t slot) const { return capturedSurfaces[slot]; }
        IDirect3DSurface9* GetCapturedDepthStencil() const { return capturedDepthStencil; }
        const D3DVIEWPORT9& GetCapturedViewport() const { return capturedViewport; }

    private:
        void releaseCaptured();

        std::array<IDirect3DSurface9*, 4> capturedSurfaces{};
        IDirect3DSurface9* capturedDepthStencil = nullptr;
        D3DVIEWPORT9 capturedViewport{};
    };

    // A colour or depth-stencil texture the device draws into. It owns its texture through the
    // renderer's texture manager and holds the surface of the texture's top level, which it gives
    // up before a device reset and takes again afterwards.
    class D3DRenderTarget : public Engine::RenderTarget, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        D3DRenderTarget(D3D9Renderer* renderer, Engine::RenderTargetManager* manager);
        D3DRenderTarget(const D3DRenderTarget&) = delete;
        D3DRenderTarget& operator=(const D3DRenderTarget&) = delete;
        // Lets go of the surface and hands the texture back to the texture manager.
        ~D3DRenderTarget() override;

        // Both created, the same format and size, neither a depth-stencil target.
        bool IsCompatible(const Engine::RenderTarget& other) const override;
        // Copies the other's top level into this one's; nothing happens when they do not match.
        bool CopyFrom(const Engine::RenderTarget& other) override;
        // Trades textures and surfaces with another Direct3D target of the same kind.
        bool Exchange(Engine::RenderTarget& other) override;

        bool Create(const Engine::Texture2DInfo& info, bool suspendable) override;
        bool Create(const bool& shaderReadable, const Engine::DisplayFormat::Enumeration& format,
                    const cml::vector2i& size, const bool& suspendable) override;
        bool Create(const Engine::DisplayFormat::Enumeration& format, const cml::vector2i& size,
                    const bool& suspendable) override;
        bool CreateDepthStencil(const Engine::Texture2DInfo& info, bool suspendable) override;
        // Wraps an existing texture without a surface of its own: binding it leaves its slot
        // empty (the device keeps what it has in slot 0).
        bool CreateFromTexture(std::shared_ptr<Engine::Texture2D> shown, bool asDepthStencil);

        void releaseImpl() override;
        bool Suspend() override;
        bool Resume() override;

        int32_t OnDeviceLost();
        int32_t OnDeviceReset();

        IDirect3DSurface9* GetSurface() const { return surface; }
        const D3DVIEWPORT9& GetViewport() const { return viewport; }

    private:
        // The common part of the creation forms, once the bound checks have passed.
        bool createFrom(Engine::Texture2DInfo description, bool asDepthStencil, bool canSuspend);
        void releaseTexture();
        bool takeSurface();
        void connectDevice();
        void disconnectDevice();

        D3D9Renderer* d3dRenderer;
        IDirect3DSurface9* surface = nullptr;
        D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.0f, 1.0f};
    };

    // Turns the binding state into device calls and keeps targets by name. With nothing bound
    // the device gets back the targets and viewport it had when the first target was bound.
    class D3DRenderTargetManager : public Engine::RenderTargetManager,
                                   public Engine::BaseManagerSharedPtr<Engine::RenderTarget>
    {
    public:
        explicit D3DRenderTargetManager(D3D9Renderer* renderer);
        D3DRenderTargetManager(const D3DRenderTargetManager&) = delete;
        D3DRenderTargetManager& operator=(const D3DRenderTargetManager&) = delete;
        // Unbinds everything, so the device shows its own targets again.
        ~D3DRenderTargetManager() override;

        std::weak_ptr<Engine::RenderTarget> GetRenderTarget(const std::wstring& name) override;
        std::weak_ptr<Engine::RenderTarget> GetBoundRenderTarget(const int32_t& slot) override;
        bool RemoveRenderTarget(std::shared_ptr<Engine::RenderTarget> target) override;
        std::shared_ptr<Engine::RenderTargetManagerState> SaveState() override;
        // False for a state of another back end.
        bool RestoreState(std::shared_ptr<Engine::RenderTargetManagerState> saved) override;
        bool AddRenderTarget(std::shared_ptr<Engine::RenderTarget> target) override;
        void ApplyChanges() override;

        // Around a reset the device shows its own targets; what is bound goes back to it once
        // the targets have taken their surfaces anew.
        int32_t OnDeviceLost();
        int32_t OnDeviceReset();

    protected:
        Engine::RenderTarget* newRenderTargetImpl() override;

    private:
        IDirect3DDevice9* device() const;
        D3DRenderTargetManagerState* current() const;

        D3D9Renderer* d3dRenderer;
    };
}
