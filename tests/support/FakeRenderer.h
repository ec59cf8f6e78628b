/*
 * Stands in for a graphics back end without drawing anything. The state objects and the renderer
 * append short texts to one shared StateLog, while counters and last-seen values keep other calls.
 * A test sets the public switches and lists, drives the renderer through the base class, and then
 * reads what was recorded. The Create methods put objects into the base's lists with KeepIn and
 * return weak pointers, and the Release methods pass the same lists to ReleaseFrom.
 */
#pragma once

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/render/display/IWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/TextureManager.h"
#include "support/MemoryTextures.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A renderer back end that records what the base class asks of it.
namespace Fakes
{
    // One list for all kinds of call, so a test can check their order across states and renderer,
    // for example "setMode" before "depth 0".
    struct StateLog
    {
        std::vector<std::wstring> calls;
    };

    // Shares its name with the engine class it derives from, so inside this namespace the base
    // needs the Engine prefix.
    class DepthStencilState : public Engine::DepthStencilState
    {
    public:
        explicit DepthStencilState(StateLog* log) : log(log) {}
        bool Apply(const int32_t& stencilRef) override
        {
            // The field is inherited, and since this override replaces the base's Apply it has to
            // store the value itself.
            lastStencilRef = stencilRef;
            // The reference value is part of the text: applying with 3 logs "depth 3".
            log->calls.push_back(L"depth " + std::to_wstring(stencilRef));
            return true;
        }
        StateLog* log;
    };

    // Logs that a blend state was applied but not which one: two objects leave the same text.
    class BlendState : public Engine::BlendState
    {
    public:
        explicit BlendState(StateLog* log) : log(log) {}
        bool Apply() override
        {
            log->calls.push_back(L"blend");
            return true;
        }
        StateLog* log;
    };

    class RasterizerState : public Engine::RasterizerState
    {
    public:
        explicit RasterizerState(StateLog* log) : log(log) {}
        bool Apply() override
        {
            log->calls.push_back(L"raster");
            return true;
        }
        StateLog* log;
    };

    // The hooks that the base class calls are overridden here, and their results are chosen
    // through public fields.
    class Renderer : public Engine::IRenderer
    {
    public:
        explicit Renderer(Engine::DisplayBaseParams* params, Engine::MyEngine* engine = nullptr)
            : IRenderer(engine, L"FAKERENDERER", params)
        {
        }

        void Update(const float& elapsedSeconds) override
        {
            // The count and the time are stored before the callback runs, so onUpdate already sees
            // the values of the current update.
            ++updates;
            lastElapsed = elapsedSeconds;
            if (onUpdate)
                onUpdate();
        }

        // The hardware's list, filtered by the display as a back end does.
        std::vector<Engine::DisplayMode> GetDisplayModes(FormatList formatOrder, FormatList breakAfter) override
        {
            // The two lists are only recorded, for a test to compare; they neither sort nor cut
            // the result, which keeps the order of modes.
            askedFormats = formatOrder;
            askedBreakAfter = breakAfter;
            std::vector<Engine::DisplayMode> offered;
            for (const Engine::DisplayMode& mode : modes)
            {
                // Without a display every mode is offered.
                if (!display || display->CanUseResolution(cml::vector2i(mode.width, mode.height)))
                    offered.push_back(mode);
            }
            return offered;
        }

        bool GetDesktopResolution(cml::vector2i& net, cml::vector2i& gross) override
        {
            // On false both output values stay as the caller passed them.
            if (!hasDesktop)
                return false;
            net = desktopNet;
            gross = desktopGross;
            return true;
        }

        std::weak_ptr<Engine::TextureManager> CreateTextureManager() override
        {
            return KeepIn(textureManagers, std::make_shared<MemoryTextureManager>(this));
        }
        std::weak_ptr<Engine::DepthStencilState> CreateDepthStencilState() override
        {
            // The state gets the address of this renderer's log, so it must not be applied once
            // the renderer is gone.
            return KeepIn(depthStencilStates, std::make_shared<DepthStencilState>(&log));
        }
        std::weak_ptr<Engine::BlendState> CreateBlendState() override
        {
            return KeepIn(blendStates, std::make_shared<BlendState>(&log));
        }
        std::weak_ptr<Engine::RasterizerState> CreateRasterizerState() override
        {
            return KeepIn(rasterizerStates, std::make_shared<RasterizerState>(&log));
        }
        void ReleaseTextureManager(std::weak_ptr<Engine::TextureManager> manager) override
        {
            ReleaseFrom(textureManagers, manager);
        }
        void ReleaseDepthStencilState(std::weak_ptr<Engine::DepthStencilState> state) override
        {
            ReleaseFrom(depthStencilStates, state);
        }
        void ReleaseBlendState(std::weak_ptr<Engine::BlendState> state) override { ReleaseFrom(blendStates, state); }
        void ReleaseRasterizerState(std::weak_ptr<Engine::RasterizerState> state) override
        {
            ReleaseFrom(rasterizerStates, state);
        }

        // The drawing calls succeed and leave no entry in the log.
        bool Clear(const Engine::RTClearParams&) override { return true; }
        bool BeginScene() override { return true; }
        bool EndScene() override { return true; }
        bool Present() override { return true; }
        // There is no real target behind this renderer, so code under test gets null here and from
        // the depth stencil getter.
        std::shared_ptr<Engine::RenderTarget> GetOriginalRenderTarget() override { return nullptr; }
        std::shared_ptr<Engine::RenderTarget> GetOriginalDepthStencil() override { return nullptr; }
        bool IsVertexTextureFormatSupported(const Engine::DisplayFormat::Enumeration&) override { return false; }

        bool initImpl() override
        {
            // Failed attempts count too. A test can set initSucceeds to false, see the failure,
            // set it back and initialise again.
            ++inits;
            initialised = initSucceeds;
            return initSucceeds;
        }

        bool setModeImpl(const Engine::DisplayModeFullscreen& mode, Engine::IWindow* window) override
        {
            // The mode is recorded and the window updated even when the change is set to fail, so
            // appliedModes lists attempts, not successes.
            appliedModes.push_back(mode);
            if (window)
                window->UpdateMode();
            log.calls.push_back(L"setMode");
            // The signal comes last: its listeners find the window already updated and "setMode"
            // already in the log. A failed change emits nothing.
            if (setModeSucceeds)
                deviceResetSignal.emit();
            return setModeSucceeds;
        }

        void onSuspend() override { log.calls.push_back(L"onSuspend"); }
        void onResume() override { log.calls.push_back(L"onResume"); }
        // These texts differ from those of the state objects, so "default blend" cannot be
        // mistaken for an applied "blend".
        void ApplyDefaultBlendState() override { log.calls.push_back(L"default blend"); }
        void ApplyDefaultDepthStencilState() override { log.calls.push_back(L"default depth"); }
        void ApplyDefaultRasterizerState() override { log.calls.push_back(L"default raster"); }

        // Test access to the base's lists and slots.
        size_t BlendStateCount() const { return blendStates.size(); }
        size_t TextureManagerCount() const { return textureManagers.size(); }
        // Sets the flag directly, without going through initImpl, so inits does not change.
        void SetInitialised(bool value) { initialised = value; }
        // Fills the base's single slot, not its list, so TextureManagerCount stays the same.
        void InstallTextureManager() { textureManager = std::make_shared<MemoryTextureManager>(this); }

        // The base's lists are destroyed after this member, so a state object must not write to
        // the log from its destructor.
        StateLog log;
        // What the hardware lists; with a display set, only what it accepts is offered.
        std::vector<Engine::DisplayMode> modes{Engine::DisplayMode(1024, 768, Engine::DisplayFormat::ARGB8_U, 60.0)};
        // Not owned; a display set here must live as long as modes are asked for.
        const Engine::Display* display = nullptr;
        // Both lists hold the arguments of the latest GetDisplayModes call only.
        FormatList askedFormats;
        FormatList askedBreakAfter;
        std::vector<Engine::DisplayModeFullscreen> appliedModes;
        // Off by default, so GetDesktopResolution fails until a test turns it on and sets the two
        // sizes.
        bool hasDesktop = false;
        cml::vector2i desktopNet;
        cml::vector2i desktopGross;
        bool initSucceeds = true;
        bool setModeSucceeds = true;
        int inits = 0;
        int updates = 0;
        float lastElapsed = 0.0f;
        // Runs inside every Update, as a back end's check for a lost device does.
        std::function<void()> onUpdate;
    };
}
