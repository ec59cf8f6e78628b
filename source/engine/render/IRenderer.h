#pragma once

#include "engine/engine/debug/ConsoleCommand.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/enums/RenderingEnums.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class BlendState;
    class DepthStencilState;
    class IPostProcessRenderer;
    class ISprite;
    class IWindow;
    class MyEngine;
    class RasterizerState;
    class RenderTarget;
    class RenderTargetManager;
    class TextureManager;

    // The renderer plug-in and the hub of the rendering layer. A back end implements the device
    // work; the base keeps what every back end shares: the drawers and managers it hands out, the
    // current and default render states, the objects it created, and the signals that tell
    // textures, sprites and others about the device's life.
    class IRenderer : public NamedObject, public ConsoleCommandReceiver
    {
    public:
        using FormatList = std::vector<DisplayFormat::Enumeration>;

        // Installs the "EMPTY" post-process renderer, which keeps post-processing off until the
        // back end puts its own in place.
        IRenderer(MyEngine* engine, const std::wstring& name, DisplayBaseParams* params);
        IRenderer(const IRenderer&) = delete;
        IRenderer& operator=(const IRenderer&) = delete;
        // Emits destroyedSignal first.
        ~IRenderer() override;

        // Every render step, from the display.
        virtual void Update(const float& elapsedSeconds) = 0;
        // The modes the hardware offers, format by format in formatOrder, each one accepted by
        // Display::CanUseResolution; stops after a format of breakAfter that added modes. Works
        // before initImpl.
        virtual std::vector<DisplayMode> GetDisplayModes(FormatList formatOrder, FormatList breakAfter) = 0;
        // The display asks here when the window can not tell.
        virtual bool GetDesktopResolution(cml::vector2i& net, cml::vector2i& gross);

        // New objects of the back end's classes, with their defaults, owned by the renderer's
        // lists until released.
        virtual std::weak_ptr<TextureManager> CreateTextureManager() = 0;
        virtual std::weak_ptr<DepthStencilState> CreateDepthStencilState() = 0;
        virtual std::weak_ptr<BlendState> CreateBlendState() = 0;
        virtual std::weak_ptr<RasterizerState> CreateRasterizerState() = 0;
        virtual void ReleaseTextureManager(std::weak_ptr<TextureManager> manager) = 0;
        virtual void ReleaseDepthStencilState(std::weak_ptr<DepthStencilState> state) = 0;
        virtual void ReleaseBlendState(std::weak_ptr<BlendState> state) = 0;
        virtual void ReleaseRasterizerState(std::weak_ptr<RasterizerState> state) = 0;

        // Clears the bound colour, depth and stencil targets whose flags are set.
        virtual bool Clear(const RTClearParams& params) = 0;
        virtual bool BeginScene() = 0;
        virtual bool EndScene() = 0;
        virtual bool Present() = 0;
        // Presents a frame drawn again in parts (SetFrameClip): a renderer that can put out those
        // parts alone does, leaving the rest of the window as it shows; any other presents whole.
        virtual bool PresentParts(const std::vector<RECTANGLE<int>>& /*areas*/) { return Present(); }
        // Drawing the frame again in part: between this call and Present (or a call with null)
        // clears, drawing and copies into targets of the frame's size reach only the pixels of area
        // (right and bottom exclusive), and the rest of the last presented frame stays.
        // False when the renderer can not keep its frame (then the whole frame is drawn); a
        // renderer that can may still answer false once, until it starts keeping its frames.
        virtual bool SetFrameClip(const RECTANGLE<int>* /*area*/) { return false; }
        // True between SetFrameClip with an area and the call that lifts it.
        virtual bool HasFrameClip() const { return false; }
        // True when a frame clip is set, the bound target is one it reaches, and the area (in
        // pixels) lies wholly outside it: whatever is drawn there now shows nowhere.
        virtual bool FrameClipMisses(const RECTANGLE<float>& /*area*/) const { return false; }
        // The window's back buffer and its depth-stencil buffer as render targets.
        virtual std::shared_ptr<RenderTarget> GetOriginalRenderTarget() = 0;
        virtual std::shared_ptr<RenderTarget> GetOriginalDepthStencil() = 0;
        virtual std::wstring GetName() const { return NamedObject::GetName(); }
        // Whether vertex shaders can read a texture of this format.
        virtual bool IsVertexTextureFormatSupported(const DisplayFormat::Enumeration& format) = 0;

        // Creates the device for the display's current mode and the window; sets initialised.
        virtual bool initImpl() = 0;
        // Makes the window follow the mode (IWindow::UpdateMode), resets the device and emits
        // deviceResetSignal.
        virtual bool setModeImpl(const DisplayModeFullscreen& mode, IWindow* window) = 0;
        // Run before suspendSignal and resumeSignal.
        virtual void onSuspend() {}
        virtual void onResume() {}
        // Apply a state with the description's defaults (the depth-stencil one with reference -1).
        virtual void ApplyDefaultBlendState() = 0;
        virtual void ApplyDefaultDepthStencilState() = 0;
        virtual void ApplyDefaultRasterizerState() = 0;

        // Throw Engine::error when the object is missing.
        ISprite* GetSprite() const;
        IPostProcessRenderer* GetPostProcessRenderer() const;
        TextureManager* GetTextureManager() const;
        RenderTargetManager* GetRenderTargetManager() const;

        // The display's way to change the mode: false before initImpl succeeded. The device lost
        // its render states with the reset, so they are applied again afterwards.
        bool SetMode(const DisplayModeFullscreen& mode, IWindow* window);

        std::shared_ptr<DepthStencilState> GetDepthStencilState() const { return currentDepthStencilState; }
        std::shared_ptr<BlendState> GetBlendState() const { return currentBlendState; }
        std::shared_ptr<RasterizerState> GetRasterizerState() const { return currentRasterizerState; }
        // A state becomes current and is applied; an empty one resets to the default.
        void SetDepthStencilState(const int32_t& stencilRef, std::shared_ptr<DepthStencilState> state);
        void SetBlendState(std::shared_ptr<BlendState> state);
        void SetRasterizerState(std::shared_ptr<RasterizerState> state);
        // The new default takes effect at once only where the old default was current.
        void SetDefaultBlendState(std::shared_ptr<BlendState> state);
        void SetDefaultRasterizerState(std::shared_ptr<RasterizerState> state);
        // No current state: the default object when there is one, else the back end's defaults.
        void ResetDepthStencilState();
        void ResetBlendState();
        void ResetRasterizerState();

        bool IsInitialised() const { return initialised; }
        DisplayBaseParams* GetDisplayParams() const { return params; }
        MyEngine* GetEngine() const { return engine; }
        int32_t GetStencilRef() const { return stencilRef; }

        // Slots on the engine's suspend and resume signals; they never stop the emission.
        int32_t onEngineSuspend();
        int32_t onEngineResume();

        // What the back end holds in memory for textures (copies of texels, and what locks
        // write through) and for render targets; zero where it does not know.
        virtual uint64_t GetTextureCopyBytes() const { return 0; }
        virtual uint64_t GetRenderTargetBytes() const { return 0; }

        // Textures run their auto-suspend check; the game emits it periodically.
        SigSlot::signal0<SigSlot::multi_threaded_local> autoSuspendCheckSignal;
        // The back end applied a new mode and reset its device.
        SigSlot::signal0<SigSlot::multi_threaded_local> deviceResetSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> destroyedSignal;
        // The display's Init: initImpl succeeded.
        SigSlot::signal0<SigSlot::multi_threaded_local> initialisedSignal;
        // Textures suspend themselves.
        SigSlot::signal0<SigSlot::multi_threaded_local> suspendSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> resumeSignal;

    protected:
        // For the back end's release operations: drops every entry that holds the object.
        template <typename T>
        static void ReleaseFrom(std::vector<std::shared_ptr<T>>& list, const std::weak_ptr<T>& object)
        {
            const std::shared_ptr<T> held = object.lock();
            if (!held)
                return;
            std::erase_if(list, [&held](const std::shared_ptr<T>& entry) { return entry == held; });
        }

        // For the back end's create operations: keeps the object and hands out a weak reference.
        template <typename T, typename Derived>
        static std::weak_ptr<T> KeepIn(std::vector<std::shared_ptr<T>>& list, std::shared_ptr<Derived> object)
        {
            list.push_back(object);
            return list.back();
        }

        DisplayBaseParams* params;
        bool initialised = false;
        std::vector<std::shared_ptr<TextureManager>> textureManagers;
        std::vector<std::shared_ptr<DepthStencilState>> depthStencilStates;
        std::vector<std::shared_ptr<BlendState>> blendStates;
        std::vector<std::shared_ptr<RasterizerState>> rasterizerStates;
        std::shared_ptr<DepthStencilState> currentDepthStencilState;
        std::shared_ptr<DepthStencilState> defaultDepthStencilState;
        std::shared_ptr<BlendState> currentBlendState;
        std::shared_ptr<BlendState> defaultBlendState;
        std::shared_ptr<RasterizerState> currentRasterizerState;
        std::shared_ptr<RasterizerState> defaultRasterizerState;
        // Used when the default depth-stencil state is applied.
        int32_t stencilRef = -1;
        std::shared_ptr<ISprite> sprite;
        std::shared_ptr<IPostProcessRenderer> postProcessRenderer;
        std::shared_ptr<TextureManager> textureManager;
        std::shared_ptr<RenderTargetManager> renderTargetManager;
        MyEngine* engine;

    private:
        void applyBlendState();
        void applyRasterizerState();
        void applyDepthStencilState();
    };
}
