#pragma once

#include "engine/render/display/DisplayParams.h"
#include "engine/render/display/IWindow.h"

#include <functional>
#include <string>

// A window plug-in without a native window: its client area follows the display's current mode,
// unless the test minimised it.
namespace Fakes
{
    class Window : public Engine::IWindow
    {
    public:
        explicit Window(Engine::DisplayBaseParams* params) : IWindow(L"FakeWindow", params) {}

        bool Init() override
        {
            ++inits;
            initialised = initSucceeds;
            if (initialised)
                UpdateMode();
            return initSucceeds;
        }

        bool UpdateMode() override
        {
            ++modeUpdates;
            if (!minimised)
                clientSize = cml::vector2i(params->currentMode.windowWidth, params->currentMode.windowHeight);
            return true;
        }

        void Show(bool show) override { shown = show; }
        void SetTitle(const std::wstring& text) override { title = text; }

        bool GetDesktopResolution(cml::vector2i& net, cml::vector2i& gross) override
        {
            if (!hasDesktop)
                return false;
            net = desktopNet;
            gross = desktopGross;
            return true;
        }

        cml::vector2i GetClientSize() override { return clientSize; }
        // Unless told otherwise the window cannot say whether it has settled.
        bool IsSettled() override { return settledWhen && settledWhen(); }
        void* GetHandle() override { return nullptr; }
        // The quit message arrives once quitWhen says so.
        bool ProcessMessages(int& exitCode) override
        {
            if (!quitWhen || !quitWhen())
                return true;
            exitCode = 0;
            return false;
        }

        void Update(const float& elapsedSeconds) override
        {
            ++updates;
            lastElapsed = elapsedSeconds;
        }

        // The user minimises the window: the client area is empty and the size signal says so.
        void Minimise()
        {
            minimised = true;
            clientSize = cml::vector2i(0, 0);
            sizeSignal.emit(clientSize);
        }

        // The user drags the frame to a new client size.
        void Resize(int width, int height)
        {
            minimised = false;
            clientSize = cml::vector2i(width, height);
            sizeSignal.emit(clientSize);
        }

        std::function<bool()> quitWhen;
        std::function<bool()> settledWhen;
        bool initSucceeds = true;
        bool hasDesktop = true;
        cml::vector2i desktopNet{1920, 1050};
        cml::vector2i desktopGross{1920, 1080};
        cml::vector2i clientSize{0, 0};
        bool minimised = false;
        bool shown = false;
        std::wstring title;
        int inits = 0;
        int modeUpdates = 0;
        int updates = 0;
        float lastElapsed = 0.0f;
    };
}
