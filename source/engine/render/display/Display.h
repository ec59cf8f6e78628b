#pragma once

#include "engine/engine/debug/ConsoleCommand.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Engine
{
    class IRenderer;
    class IWindow;
    class MyEngine;

    // Joins the window plug-in and the renderer plug-in and owns the display configuration. It
    // decides which display mode is used: at start the one nearest to the configured mode among
    // those the hardware offers, later whatever is asked for, optionally with a countdown that
    // returns to the previous mode unless the player confirms. Every change is announced on
    // modeChangedSignal.
    class Display : public ConsoleCommandReceiver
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

        // Lists the modes, chooses the one nearest to the configured mode, creates the window,
        // emits the start signal and initialises the renderer. False when a slot of the start
        // signal cancels or the renderer fails; Engine::error when a plug-in is missing or no mode
        // is available.
        bool Init();

        // Applies the mode nearest to requested (onlyKnown: snap a windowed mode to the listed
        // modes too). With confirmation, the countdown starts and the mode returns to the
        // previous one unless EndModeConfirmation(true) comes in time.
        void SetMode(const DisplayModeFullscreen& requested, bool withConfirmation, bool onlyKnown);
        // true keeps the new mode, false returns to the previous one.
        void EndModeConfirmation(bool keep);

        // Every render step: runs the confirmation countdown, then ticks the window and the
        // renderer.
        void Update(const float& elapsedSeconds);

        // The current mode's resolution, format and rate, and the position of the first listed
        // mode equal to it; false, index untouched, when none is.
        bool GetMode(DisplayMode& mode, int& index) const;
        std::vector<DisplayMode> GetDisplayModes() const { return displayModes; }
        RECTANGLE<uint32_t> GetRenderRectangle() const;

        // Whether the renderer may offer a resolution the hardware lists.
        bool CanUseResolution(const cml::vector2i& resolution) const;
        // The mode that is really applied for a requested one: a windowed window is clamped to the
        // allowed window sizes and the desktop, then a listed mode is picked by score.
        DisplayModeFullscreen ChooseMode(const DisplayModeFullscreen& requested, bool onlyKnown) const;
        // Sorts by the parameters' mode sort keys (format descending, then resolution and refresh
        // rate ascending by default), keeping the order of equal modes.
        void SortDisplayModes(std::vector<DisplayMode>& modes) const;

        void SetOrientation(const DisplayOrientation::Enumeration& newOrientation);
        DisplayOrientation::Enumeration GetOrientation() const { return orientation; }

        // The console commands D_SetDisplayMode, D_SetRenderResolution, D_SetWindowSize,
        // D_SetFullscreen, D_UseRenderWindowSizeSync and D_OnlyKnownResolutions: with their
        // arguments they change the mode, without they describe it.
        void ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
        void DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

        // The window's client size changed: the mode follows it. A minimised window (0 x 0) keeps
        // the mode.
        int32_t onWindowSizeChanged(const cml::vector2i& clientSize);

        DisplayBaseParams& GetParams() { return params; }
        const DisplayBaseParams& GetParams() const { return params; }
        const DisplayModeFullscreen& GetCurrentMode() const { return params.currentMode; }
        bool IsInitialised() const { return initialised; }
        bool IsConfirmationPending() const { return confirmationPending; }
        float GetCountdown() const { return countdown; }
        const cml::vector2i& GetNetDesktopSize() const { return netDesktop; }
        const cml::vector2i& GetGrossDesktopSize() const { return grossDesktop; }

        // Emitted once in Init as soon as the window exists; a slot that sets the flag cancels
        // the start-up.
        SigSlot::signal1<bool&, SigSlot::multi_threaded_local> startSignal;
        // Seconds left to confirm a mode change, every render step while it runs.
        SigSlot::signal1<float, SigSlot::multi_threaded_local> countdownSignal;
        // A mode change waits for the player's confirmation.
        SigSlot::signal0<SigSlot::multi_threaded_local> confirmRequestSignal;
        // true: the new mode was kept; false: it was reverted.
        SigSlot::signal1<bool, SigSlot::multi_threaded_local> confirmationSignal;
        SigSlot::signal1<const DisplayModeFullscreen&, SigSlot::multi_threaded_local> modeChangedSignal;
        SigSlot::signal1<const DisplayOrientation::Enumeration&, SigSlot::multi_threaded_local> orientationSignal;

    private:
        class RenderLockScope;

        // SetMode's work under the render lock; true when it started a confirmation.
        bool applyMode(const DisplayModeFullscreen& wanted, bool withConfirmation, bool onlyKnown);
        void registerConsoleCommands();
        void readDesktopSizes();
        void readPhysicalSize();
        void waitForSettledWindow();
        DisplayModeFullscreen clampWindow(const DisplayModeFullscreen& requested) const;
        bool onlyKnownFor(const DisplayModeFullscreen& mode) const;

        std::vector<DisplayMode> displayModes;
        std::shared_ptr<IWindow> window;
        std::shared_ptr<IRenderer> renderer;
        DisplayBaseParams params;
        bool initialised = false;
        cml::vector2i netDesktop;
        cml::vector2i grossDesktop;
        bool confirmationPending = false;
        float countdown = 15.0f;
        DisplayOrientation::Enumeration orientation = DisplayOrientation::DO_0DEG;
        MyEngine* engine;
        // The thread inside Update, which holds the render lock shared while workers run: a mode
        // change it asks for must give that up before it can take the lock exclusively.
        std::atomic<std::thread::id> updatingThread;
    };
}
