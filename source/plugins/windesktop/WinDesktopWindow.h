#pragma once

#include "engine/render/display/DisplayParams.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/core/Signals.h"

#include "platform/win32/window/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class MyEngine;
    class UnitLog;
}

namespace WinDesktop
{
    // The desktop window's settings: the child "WinDesktopParams" of the DISPLAY section.
    class WinDesktopParams : public Engine::IWindowParams
    {
    public:
        WinDesktopParams();

        // The object's own keys, then STYLE (a decimal number).
        void Load(const Engine::XML::Node& node) override;
        void Save(Engine::XML::Node& node) const override;

        HWND window = nullptr;
        HINSTANCE instance = nullptr;
        HICON icon = nullptr;
        // The style of a windowed window.
        uint32_t style = WS_OVERLAPPEDWINDOW;
    };

    // The one native window the game draws into. Its procedure hands every message to the
    // message signal first, which the key and mouse inputs listen to; it turns the window's size
    // and activation messages into the size and active signals of the window interface.
    class WinDesktopWindow : public Engine::IWindow
    {
    public:
        WinDesktopWindow(Engine::MyEngine* engine, Engine::DisplayBaseParams* displayParams);
        ~WinDesktopWindow() override;

        WinDesktopWindow(const WinDesktopWindow&) = delete;
        WinDesktopWindow& operator=(const WinDesktopWindow&) = delete;

        // Every 100 ms while active: the arrow cursor inside the client area.
        void Update(const float& elapsedSeconds) override;
        // Registers the class, creates the hidden window and applies the current mode; failures
        // throw Engine::error.
        bool Init() override;
        bool UpdateMode() override;
        void Show(bool show) override;
        void SetTitle(const std::wstring& title) override;
        bool GetDesktopResolution(cml::vector2i& net, cml::vector2i& gross) override;
        cml::vector2i GetClientSize() override;
        bool IsSettled() override;
        void* GetHandle() override;
        bool ProcessMessages(int& exitCode) override;
        bool WaitForMessages(uint32_t milliseconds) override;

        // What the window procedure does with every message of the current window, before its own
        // handling.
        static void WindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                   const int32_t& lParam);
        // The procedure registered with the window class.
        static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

        // The window the procedure works on: the one constructed last, while it lives.
        static WinDesktopWindow* GetCurrent();

        // The engine's window plug-in, which the Windows inputs need to be this one: anything else
        // throws Engine::error "Incompatible Window Plugin Used!".
        static WinDesktopWindow& FromEngine(Engine::MyEngine* engine);

        const std::shared_ptr<WinDesktopParams>& GetParams() const { return windowParams; }
        HWND GetWindowHandle() const { return windowParams->window; }

        // Every message the procedure receives, in the order received: window, number, wParam,
        // lParam.
        SigSlot::signal4<const HWND&, const uint32_t&, const uint32_t&, const int32_t&, SigSlot::multi_threaded_local>
            messageSignal;

    private:
        static const Engine::UnitLog& log();

        std::wstring resolvedTitle() const;
        void applyTitle(const std::wstring& resolved);
        cml::vector2i modeWindowSize() const;
        void onSize(const int32_t& lParam);
        void onEnterSizeMove();
        void onExitSizeMove();

        std::shared_ptr<WinDesktopParams> windowParams;
        Engine::MyEngine* engine;
        std::wstring title;
        cml::vector2i lastReportedSize{0, 0};
        bool lastFullscreen = true;
        bool sizing = false;
        bool busy = false;
        bool active = true;
        bool frameMouseDown = false;
        cml::vector2i currentSize{0, 0};
        uint32_t cursorTick = 0;
        bool inInit = true;
    };
}
