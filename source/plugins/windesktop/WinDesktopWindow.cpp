/*
 * Creates the native window, fits it to the current display mode and turns its Win32 messages into
 * signals. Init has to create the window before UpdateMode or SetTitle can act on it.
 * ProcessMessages takes messages from the queue, Windows hands them to WindowProcedure, and that
 * passes them to WindowsMessage, which finds its object through g_current. The busy flag keeps
 * size changes the window makes itself from being reported, and the sizing flag holds back the
 * user's until the drag ends.
 */
#include "plugins/windesktop/WinDesktopWindow.h"

#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"

#include "platform/win32/system/Clock.h"
#include "platform/win32/system/LastError.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/VirtualKeys.h"

#include <string>

namespace WinDesktop
{
    namespace
    {
        const wchar_t* const kClassName = L"MYWINDOWCLASS";
        constexpr uintptr_t kIconResource = 101;
        constexpr uint32_t kCursorRefreshMs = 100;

        // Windows calls the procedure without an object, so the procedure finds its window here.
        WinDesktopWindow* g_current = nullptr;

        // Marks the window busy while it changes itself, so its own WM_SIZE is not taken for the
        // user's.
        class BusyScope
        {
        public:
            // The flag is cleared on exit, not put back to its earlier value, so an inner scope
            // would end the outer one's protection. UpdateMode avoids this by returning early when
            // busy is set.
            explicit BusyScope(bool& busy) : busy(busy) { busy = true; }
            ~BusyScope() { busy = false; }
            BusyScope(const BusyScope&) = delete;
            BusyScope& operator=(const BusyScope&) = delete;

        private:
            bool& busy;
        };

        // WM_SIZE packs the client width into the low word and the height into the high word:
        // 0x02D00500 gives 1280 x 720.
        cml::vector2i sizeFromLParam(int32_t lParam)
        {
            const uint32_t bits = static_cast<uint32_t>(lParam);
            return cml::vector2i(LOWORD(bits), HIWORD(bits));
        }

        // Centred in the work area, but never pushed off its top or left edge.
        int centred(int32_t available, int32_t outer)
        {
            // With 1920 available, an outer width of 816 gives 552, while 2000 gives -40, which
            // becomes 0.
            const int32_t position = (available - outer) / 2;
            return position > 0 ? position : 0;
        }
    }

    WinDesktopParams::WinDesktopParams() : IWindowParams(L"WinDesktopParams")
    {
    }

    void WinDesktopParams::Load(const Engine::XML::Node& node)
    {
        IWindowParams::Load(node);
        node.GetAttributeValue(style, L"STYLE");
    }

    void WinDesktopParams::Save(Engine::XML::Node& node) const
    {
        IWindowParams::Save(node);
        node.AddAttribute(Engine::XML::Attribute(L"STYLE", style));
    }

    const Engine::UnitLog& WinDesktopWindow::log()
    {
        // Allocated on first use and not deleted, so the log can still be written while other
        // static objects are being destroyed.
        static const Engine::UnitLog* const unitLog = new Engine::UnitLog(L"DISPLAY", L"Logs\\WinDesktopWindow.log");
        return *unitLog;
    }

    WinDesktopWindow::WinDesktopWindow(Engine::MyEngine* engine, Engine::DisplayBaseParams* displayParams)
        : IWindow(L"WinDesktopWindow", displayParams), windowParams(std::make_shared<WinDesktopParams>()),
          engine(engine)
    {
        windowParams->instance = GetModuleHandleW(nullptr);
        windowParams->icon = LoadIconW(windowParams->instance, MAKEINTRESOURCEW(kIconResource));
        params->AddWindowParams(windowParams);
        // Set before Init because CreateWindowExW calls the procedure before it returns; listeners
        // of messageSignal thus get the creation messages too, at a time when windowParams->window
        // is still null.
        g_current = this;
    }

    WinDesktopWindow::~WinDesktopWindow()
    {
        params->RemoveWindowParams(windowParams.get());
        // If a later window has taken over g_current, destroying this one must leave that pointer
        // alone.
        if (g_current == this)
            g_current = nullptr;
    }

    WinDesktopWindow* WinDesktopWindow::GetCurrent()
    {
        return g_current;
    }

    WinDesktopWindow& WinDesktopWindow::FromEngine(Engine::MyEngine* engine)
    {
        Engine::IWindow* window = engine->GetDisplay()->GetWindow();
        auto* desktop = dynamic_cast<WinDesktopWindow*>(window);
        // Both the name and the dynamic type must match. A window has to be installed already,
        // since its name is read first.
        if (window->GetName() != L"WinDesktopWindow" || !desktop)
            throw Engine::error(L"Incompatible Window Plugin Used!");
        return *desktop;
    }

    void WinDesktopWindow::Update(const float&)
    {
        const uint32_t now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFC0 to 50 it
        // is 114, which is over the limit.
        if (!active || now - cursorTick <= kCursorRefreshMs)
            return;
        cursorTick = now;
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        ScreenToClient(windowParams->window, &cursor);
        const Engine::DisplayModeFullscreen& mode = params->currentMode;
        // The window class registers no cursor, so the arrow has to be set by hand. Outside the
        // client area the cursor is left alone, which keeps the resize arrows of the frame.
        if (cursor.x > 0 && cursor.y > 0 && cursor.x < mode.physicalWidth && cursor.y < mode.physicalHeight)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }

    bool WinDesktopWindow::Init()
    {
        if (initialised)
            return true;
        log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"WinDesktop::WinDesktopWindow::Init");
        {
            const Engine::LogIndentScope indent;
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = &WinDesktopWindow::WindowProcedure;
            windowClass.hInstance = windowParams->instance;
            windowClass.hIcon = windowParams->icon;
            windowClass.hIconSm = windowParams->icon;
            windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            windowClass.lpszClassName = kClassName;
            if (!RegisterClassExW(&windowClass))
                throw Engine::error(L"RegisterClassEx failed! Error: " + std::to_wstring(GetLastError()));

            const std::wstring resolved = resolvedTitle();
            // With the default style the window starts hidden and at a provisional 256 x 256.
            // UpdateMode, called below, gives it its real size and shows it.
            windowParams->window = CreateWindowExW(0, kClassName, resolved.c_str(), windowParams->style, 0, 0, 256, 256,
                                                   nullptr, nullptr, windowParams->instance, nullptr);
            if (!windowParams->window)
                throw Engine::error(L"CreateWindow failed! Error: " + std::to_wstring(GetLastError()));
        }
        log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"WinDesktop::WinDesktopWindow::Init",
                    L" succeded!");

        // UpdateMode refuses to work until this is set. During that first call inInit makes a
        // fullscreen mode cover the whole screen even without useScreenSize.
        initialised = true;
        inInit = true;
        UpdateMode();
        inInit = false;

        title = resolvedTitle();
        lastReportedSize = modeWindowSize();
        lastFullscreen = params->currentMode.fullscreen;
        return true;
    }

    bool WinDesktopWindow::UpdateMode()
    {
        if (!initialised || !windowParams->window)
            return false;
        // SetWindowPos calls the procedure before it returns, so a listener can land here in the
        // middle of a change. Such a call does nothing and counts as success.
        if (busy)
            return true;
        const BusyScope scope(busy);

        const std::wstring resolved = resolvedTitle();
        if (resolved != title)
            SetWindowTextW(windowParams->window, resolved.c_str());

        Engine::DisplayModeFullscreen& mode = params->currentMode;
        // Style 0 has no caption or frame bits, so a fullscreen window is all client area.
        const DWORD style = mode.fullscreen ? 0 : windowParams->style;
        cml::vector2i size = modeWindowSize();
        if (mode.fullscreen && (params->useScreenSize || inInit))
            size = cml::vector2i(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        RECT outer{0, 0, size[0], size[1]};
        // Grows the wanted client size to the outer size. If the frame takes 8 pixels at the sides
        // and bottom and 31 at the top, 800 x 600 becomes (-8, -31, 808, 608), which is 816 x 639
        // outside. In a work area of 1920 x 1040 the window then goes to x 552, y 200.
        AdjustWindowRect(&outer, style, 0);
        SetWindowLongW(windowParams->window, GWL_STYLE, static_cast<LONG>(style));

        int x = outer.left;
        int y = outer.top;
        const int outerWidth = outer.right - outer.left;
        const int outerHeight = outer.bottom - outer.top;
        if (!mode.fullscreen)
        {
            RECT work{0, 0, 0, 0};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            const bool consoleShown = engine && engine->GetConsole() && engine->GetConsole()->IsVisible();
            x = consoleShown ? 0 : centred(work.right - work.left, outerWidth);
            y = consoleShown ? 0 : centred(work.bottom - work.top, outerHeight);
        }
        // The style set above replaced every style bit, visibility included, so the window must be
        // shown again. SWP_FRAMECHANGED makes Windows apply the new frame.
        SetWindowPos(windowParams->window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);

        title = resolved;
        lastReportedSize = modeWindowSize();
        // Read back from Windows, since the client area can differ from the mode's window size, as
        // when fullscreen took the screen size. Update checks the cursor against these values.
        const cml::vector2i client = GetClientSize();
        mode.physicalWidth = client[0];
        mode.physicalHeight = client[1];
        lastFullscreen = mode.fullscreen;
        return true;
    }

    void WinDesktopWindow::Show(bool show)
    {
        if (!windowParams->window)
            return;
        const BusyScope scope(busy);
        ShowWindow(windowParams->window, show ? SW_SHOWDEFAULT : SW_HIDE);
        // Sends an outstanding WM_PAINT straight to the procedure, so exposedSignal can be emitted
        // before this call returns.
        UpdateWindow(windowParams->window);
        log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"WinDesktop::WinDesktopWindow::Show",
                    show ? L" Show Window!" : L" Hide Window!");
    }

    void WinDesktopWindow::SetTitle(const std::wstring& text)
    {
        // The unresolved text is kept even before the window exists; Init then creates the window
        // with it.
        params->title = text;
        if (!initialised || !windowParams->window)
            return;
        applyTitle(resolvedTitle());
    }

    bool WinDesktopWindow::GetDesktopResolution(cml::vector2i& net, cml::vector2i& gross)
    {
        // The net size is the client area of a maximised window on the primary screen; the gross
        // size is that whole screen.
        net = cml::vector2i(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
        gross = cml::vector2i(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return true;
    }

    cml::vector2i WinDesktopWindow::GetClientSize()
    {
        RECT client{0, 0, 0, 0};
        // The mode's size stands in when there is no window or the query fails. A minimised window
        // is no failure: its client area is 0 x 0.
        if (!initialised || !windowParams->window || !GetClientRect(windowParams->window, &client))
            return modeWindowSize();
        return cml::vector2i(client.right - client.left, client.bottom - client.top);
    }

    bool WinDesktopWindow::IsSettled()
    {
        if (!initialised || !windowParams->window)
            return false;
        // The window's own changes set its client size at once. Looking for a size message takes
        // in what the window system has said since, and one still waiting there means it
        // changed the size on its own and may not be done.
        MSG waiting{};
        // The message stays queued for ProcessMessages. Peeking also delivers messages sent from
        // other threads, so signals may be emitted during this call.
        return !PeekMessageW(&waiting, windowParams->window, WM_SIZE, WM_SIZE, PM_NOREMOVE);
    }

    void* WinDesktopWindow::GetHandle()
    {
        return windowParams->window;
    }

    bool WinDesktopWindow::ProcessMessages(int& exitCode)
    {
        bool result = true;
        MSG message{};
        // Peeking first keeps GetMessageW from blocking on an empty queue. The null window takes
        // in messages for every window of this thread.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
        {
            // GetMessageW returns 0 for WM_QUIT, which carries the exit code in wParam. The loop
            // still empties the queue before false is returned; without a quit, exitCode is left
            // as it was.
            if (!GetMessageW(&message, nullptr, 0, 0))
            {
                exitCode = static_cast<int>(message.wParam);
                result = false;
                if (engine)
                    engine->Stop(exitCode);
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return result;
    }

    bool WinDesktopWindow::WaitForMessages(uint32_t milliseconds)
    {
        // A timeout counts as success too. Messages that an earlier peek has seen and left in the
        // queue do not end the wait, so the queue should be emptied first.
        return MsgWaitForMultipleObjects(0, nullptr, 0, milliseconds, QS_ALLINPUT) != WAIT_FAILED;
    }

    LRESULT WinDesktopWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (g_current)
            WindowsMessage(window, message, wParam, lParam);
        switch (message)
        {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            KillTimer(window, 0);
            // The quit message makes ProcessMessages return false and stop the engine with code 0.
            PostQuitMessage(0);
            return 0;
        // Windows goes on producing WM_PAINT until the region is validated, which would keep the
        // loop in ProcessMessages from ending.
        case WM_PAINT:
            // Drawing happens only through the renderer.
            ValidateRect(window, nullptr);
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // Other keys held with Alt keep their default handling: Alt+F4 closes the window,
            // which leads to WM_DESTROY and the quit message.
            if (wParam != VK_MENU)
                break;
            // Alt reaches the key input as an ordinary key and never opens the system menu.
            if (g_current)
                WindowsMessage(window, message == WM_SYSKEYDOWN ? WM_KEYDOWN : WM_KEYUP, wParam, lParam);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void WinDesktopWindow::WindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                          const int32_t& lParam)
    {
        WinDesktopWindow* const self = g_current;
        if (!self)
            return;
        // Listeners get the raw message even during a mode change; only the signals derived below
        // are held back then.
        self->messageSignal.emit(window, message, wParam, lParam);
        if (self->params->changingMode)
            return;
        switch (message)
        {
        case WM_PAINT:
            self->exposedSignal.emit();
            break;
        case WM_SIZE:
            self->onSize(lParam);
            break;
        case WM_ACTIVATE:
            // The low word is 0 on deactivation and 1 or 2 on activation by other means or by a
            // click. The high word tells whether the window is minimised and is ignored.
            self->active = LOWORD(wParam) != 0;
            self->activeSignal.emit(self->active);
            break;
        case WM_NCMOUSEMOVE:
            // DefWindowProcW runs its own loop while the frame is dragged and can swallow the
            // button release. The first mouse move over the frame after a press therefore also
            // reports the window active again.
            if (!self->frameMouseDown)
                break;
            if (self->active)
                self->activeSignal.emit(true);
            self->frameMouseDown = false;
            break;
        case WM_NCLBUTTONDOWN:
            // Listeners are told the window is inactive while the frame is held, but the active
            // member keeps the real state for the release to restore.
            self->activeSignal.emit(false);
            self->frameMouseDown = true;
            break;
        case WM_NCLBUTTONUP:
            self->activeSignal.emit(self->active);
            break;
        case WM_ENTERSIZEMOVE:
            self->onEnterSizeMove();
            break;
        case WM_EXITSIZEMOVE:
            self->onExitSizeMove();
            break;
        default:
            break;
        }
    }

    std::wstring WinDesktopWindow::resolvedTitle() const
    {
        const Engine::Environment* environment = engine ? engine->GetEnvironment() : nullptr;
        return environment ? environment->Resolve(params->title) : params->title;
    }

    void WinDesktopWindow::applyTitle(const std::wstring& resolved)
    {
        title = resolved;
        SetWindowTextW(windowParams->window, resolved.c_str());
    }

    cml::vector2i WinDesktopWindow::modeWindowSize() const
    {
        return cml::vector2i(params->currentMode.windowWidth, params->currentMode.windowHeight);
    }

    void WinDesktopWindow::onSize(const int32_t& lParam)
    {
        if (busy)
            return;
        currentSize = sizeFromLParam(lParam);
        // During a drag the size is only recorded; onExitSizeMove reports the final one.
        if (sizing)
        {
            log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" WM_SIZE: ", currentSize[0], L"x",
                        currentSize[1]);
            return;
        }
        log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L0, L"WinDesktop::WinDesktopWindow::WindowsMessage",
                    L"WM_SIZE: ", currentSize[0], L"x", currentSize[1]);
        // With useScreenSize a repeat of the last reported size is dropped; without it, repeats
        // are reported as well.
        if (params->useScreenSize && currentSize == lastReportedSize)
            return;
        sizeSignal.emit(currentSize);
    }

    void WinDesktopWindow::onEnterSizeMove()
    {
        // Moving the window also enters this state, without any WM_SIZE to set currentSize.
        // Starting from the mode's size lets a plain move end without a report, as long as that
        // size was the last one reported.
        currentSize = modeWindowSize();
        log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L" WM_ENTERSIZEMOVE: ", currentSize[0], L"x",
                    currentSize[1]);
        sizing = true;
    }

    void WinDesktopWindow::onExitSizeMove()
    {
        sizing = false;
        // Starting at 1280 x 720, a drag through 1300 x 730 to 1400 x 800 emits one signal, with
        // 1400 x 800; a drag back to 1280 x 720 emits none.
        if (currentSize == lastReportedSize)
            return;
        log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L" WM_EXITSIZEMOVE: ", currentSize[0], L"x",
                    currentSize[1]);
        lastReportedSize = currentSize;
        sizeSignal.emit(lastReportedSize);
    }
}
