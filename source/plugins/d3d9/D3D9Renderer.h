#pragma once

#include "engine/render/IRenderer.h"
#include "platform/d3d9/D3D9Types.h"

#include <memory>
#include <vector>

class IDirect3D9;
class IDirect3DDevice9;

namespace Engine
{
    class EffectManager;
    class RenderToTexture;
}

namespace D3D9
{
    class D3D9GraphicsDebugProfiler;

    // The engine's renderer on Direct3D 9. It creates the device in the display's window, lists
    // the adapter's modes, sets a mode by resetting the device, recovers from a lost device, and
    // clears, begins and ends scenes and presents frames. Everything it logs goes to "RENDERER"
    // and "Logs\D3D9Renderer.log".
    //
    // Objects that hold device resources which do not survive a reset connect to
    // LostDeviceSignal and ResetDeviceSignal: they release them on the first and recreate them on
    // the second, which the renderer emits around every reset.
    class D3D9Renderer : public Engine::IRenderer
    {
    public:
        D3D9Renderer(Engine::MyEngine* engine, Engine::DisplayBaseParams* params);
        ~D3D9Renderer() override;

        D3D9Renderer(const D3D9Renderer&) = delete;
        D3D9Renderer& operator=(const D3D9Renderer&) = delete;

        // Recovers a lost device: once the device can be reset, the display sets its current
        // mode again, which resets it.
        void Update(const float& elapsedSeconds) override;
        // Works before initImpl, with a Direct3D object of its own for the call. Formats the
        // format table does not know are skipped.
        std::vector<Engine::DisplayMode> GetDisplayModes(FormatList formatOrder, FormatList breakAfter) override;

        std::weak_ptr<Engine::TextureManager> CreateTextureManager() override;
        std::weak_ptr<Engine::DepthStencilState> CreateDepthStencilState() override;
        std::weak_ptr<Engine::BlendState> CreateBlendState() override;
        std::weak_ptr<Engine::RasterizerState> CreateRasterizerState() override;
        void ReleaseTextureManager(std::weak_ptr<Engine::TextureManager> manager) override;
        void ReleaseDepthStencilState(std::weak_ptr<Engine::DepthStencilState> state) override;
        void ReleaseBlendState(std::weak_ptr<Engine::BlendState> state) override;
        void ReleaseRasterizerState(std::weak_ptr<Engine::RasterizerState> state) override;

        // Results of the device are logged or ignored: these always return true.
        bool Clear(const Engine::RTClearParams& params) override;
        bool BeginScene() override;
        bool EndScene() override;
        bool Present() override;
        // The frame is kept in the stand-in texture of GetOriginalRenderTarget, made by the first
        // call; Present copies all of it to the back buffer.
        bool SetFrameClip(const Engine::RECTANGLE<int>* area) override;
        bool HasFrameClip() const override;
        bool FrameClipMisses(const Engine::RECTANGLE<float>& area) const override;
        bool PresentParts(const std::vector<Engine::RECTANGLE<int>>& areas) override;
        // The back buffer as a render target. The first call makes a render-to-texture of the back
        // buffer's size and format that takes the back buffer's place: from then on every frame
        // is drawn into its texture, which Present copies to the back buffer. A mode change drops
        // it until it is asked for again. Empty without a device.
        std::shared_ptr<Engine::RenderTarget> GetOriginalRenderTarget() override;
        std::shared_ptr<Engine::RenderTarget> GetOriginalDepthStencil() override;
        // The Direct3D 9 stand-in's counts, for every device of the process.
        uint64_t GetTextureCopyBytes() const override;
        uint64_t GetRenderTargetBytes() const override;
        // Checked against the back-buffer format; false before there is a Direct3D object.
        bool IsVertexTextureFormatSupported(const Engine::DisplayFormat::Enumeration& format) override;

        // Creates the Direct3D object and the device for the display's current mode; on success
        // the mode takes the size and format the device really has.
        bool initImpl() override;
        // Lets the window follow the mode and resets the device with it, between LostDeviceSignal
        // and ResetDeviceSignal. A reset that keeps failing for more than a second is fatal.
        bool setModeImpl(const Engine::DisplayModeFullscreen& mode, Engine::IWindow* window) override;

        // Temporary states with the descriptions' defaults, applied at once; the depth-stencil one
        // with the stencil reference 0xFFFFFFFF.
        void ApplyDefaultBlendState() override;
        void ApplyDefaultDepthStencilState() override;
        void ApplyDefaultRasterizerState() override;

        // The engine's debug flag (command-line option DEBUG).
        virtual bool IsDebugMode() const;

        // The effect manager; "No Effectmanager assigned" (an Engine::error) when there is none.
        Engine::EffectManager* GetEffectManager() const;

        IDirect3D9* GetDirect3D() const { return direct3D; }
        IDirect3DDevice9* GetDevice() const { return device; }
        const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }

        SigSlot::signal0<SigSlot::multi_threaded_local> LostDeviceSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> ResetDeviceSignal;

    private:
        bool createDevice();
        void resetDevice();
        void writeBackMode(Engine::DisplayModeFullscreen& mode, UINT refreshRate) const;
        void collectModes(IDirect3D9& adapter, const std::vector<D3DFORMAT>& formats,
                          const std::vector<D3DFORMAT>& stopAfter, std::vector<Engine::DisplayMode>& modes) const;
        bool canUseResolution(UINT width, UINT height) const;
        void createOrgBackBufferTarget();
        void dropOrgBackBufferTarget();
        void copyOrgBackBufferToBackBuffer();

        IDirect3D9* direct3D = nullptr;
        IDirect3DDevice9* device = nullptr;
        // Stands in for the back buffer once somebody asked for the original render target.
        std::shared_ptr<Engine::RenderToTexture> orgBackBufferTarget;
        D3DPRESENT_PARAMETERS presentParameters{};
        std::shared_ptr<D3D9GraphicsDebugProfiler> profiler;
        std::shared_ptr<Engine::EffectManager> effectManager;
    };
}
