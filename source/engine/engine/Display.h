#pragma once

#include "engine/engine/DisplayParams.h"
#include "engine/engine/Signals.h"

#include <memory>

namespace Engine
{
    class IRenderer;
    class IWindow;
    class MyEngine;

    // Joins the window plug-in and the renderer plug-in and owns the display configuration.
    class Display : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        Display();
        ~Display() override;

        // False when a window is installed already or the pointer is empty.
        bool InstallWindow(std::shared_ptr<IWindow> newWindow);
        // False unless it is the installed window.
        bool UninstallWindow(std::shared_ptr<IWindow> installed);
        bool InstallRenderer(std::shared_ptr<IRenderer> newRenderer);
        bool UninstallRenderer(std::shared_ptr<IRenderer> installed);

        // Throw Engine::error "No Window assigned" / "No Renderer assigned" when missing.
        IWindow* GetWindow() const;
        IRenderer* GetRenderer() const;
        bool HasWindow() const { return window != nullptr; }
        bool HasRenderer() const { return renderer != nullptr; }

        // Creates the window, emits the start signal and initialises the renderer. False when a
        // slot of the start signal cancels or the renderer fails; Engine::error when a plug-in is
        // missing.
        bool Init();
        // Every render step: ticks the window and the renderer.
        void Update(const float& elapsedSeconds);

        DisplayBaseParams& GetParams() { return params; }
        const DisplayBaseParams& GetParams() const { return params; }
        bool IsInitialised() const { return initialised; }

        // Emitted once in Init as soon as the window exists; a slot that sets the flag cancels
        // the start-up.
        SigSlot::signal1<bool&, SigSlot::multi_threaded_local> startSignal;
        SigSlot::signal1<const DisplayModeFullscreen&, SigSlot::multi_threaded_local> modeChangedSignal;

    private:
        std::shared_ptr<IWindow> window;
        std::shared_ptr<IRenderer> renderer;
        DisplayBaseParams params;
        bool initialised = false;
        MyEngine* engine;
    };
}
