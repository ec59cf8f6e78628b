/*
 * Brings the engine's display up in a small window and takes it down again within one object's
 * lifetime. Constructing fills the display's parameters, hands them to a window and a renderer,
 * installs both and runs Init; callers check Started before they draw. Close, which the destructor
 * also calls, undoes the installs in reverse order.
 */
#pragma once

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/windesktop/WinDesktopWindow.h"

#include <memory>

namespace Bench
{
    // A window (64 x 64 unless asked otherwise) with the Direct3D 9 renderer on the OpenGL
    // stand-in: the device the rendering benchmarks load into. Gone again, window and renderer,
    // when it ends.
    class SmallDisplay
    {
    public:
        explicit SmallDisplay(int32_t width = 64, int32_t height = 64)
        {
            Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
            display = engine->GetDisplay();
            Engine::DisplayBaseParams& params = display->GetParams();
            // The parameters are set before the window and the renderer are made, as both get a
            // pointer to this same object. It belongs to the display, so the values stay after
            // Close.
            params.useResolutionsToUse = false;
            params.greaterThanDesktop = true;
            params.confirmModeChange = false;
            params.currentMode.fullscreen = false;
            params.currentMode.format = Engine::DisplayFormat::ARGB8_U;
            params.currentMode.SetRenderResolution(width, height);
            params.currentMode.SetWindowSize(width, height);
            window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &params);
            renderer = std::make_shared<D3D9::D3D9Renderer>(engine, &params);
            display->InstallWindow(window);
            display->InstallRenderer(renderer);
            started = display->Init();
        }

        ~SmallDisplay() { Close(); }

        // Takes the renderer and then the window down; once.
        void Close()
        {
            // A null window marks a finished Close, so the destructor does nothing after an
            // explicit call.
            if (!window)
                return;
            // Each reset follows its uninstall, which still needs the pointer.
            display->UninstallRenderer(renderer);
            renderer.reset();
            display->UninstallWindow(window);
            window.reset();
        }

        SmallDisplay(const SmallDisplay&) = delete;
        SmallDisplay& operator=(const SmallDisplay&) = delete;

        bool Started() const { return started; }
        Engine::DisplayBaseParams& Params() const { return display->GetParams(); }
        const std::shared_ptr<D3D9::D3D9Renderer>& Renderer() const { return renderer; }

    private:
        Engine::Display* display = nullptr;
        std::shared_ptr<WinDesktop::WinDesktopWindow> window;
        std::shared_ptr<D3D9::D3D9Renderer> renderer;
        bool started = false;
    };
}
