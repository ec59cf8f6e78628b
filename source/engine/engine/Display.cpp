/*
 * Holds one window and one renderer plug-in and brings them up in a fixed order. Both must be
 * installed before Init, which throws otherwise. Init starts the window, copies its client size
 * into the current mode, lets the start signal's slots cancel, and then initialises the renderer.
 * Update does nothing until Init has succeeded.
 */
#include "engine/engine/Display.h"

#include "engine/engine/Error.h"
#include "engine/engine/IWindow.h"
#include "engine/engine/MyEngine.h"
#include "engine/engine/UnitLog.h"
#include "engine/render/IRenderer.h"

namespace Engine
{
    namespace
    {
        const UnitLog& displayLog()
        {
            // Never deleted, so code that still logs while statics are destroyed at exit finds a
            // live object.
            static const UnitLog* const log = new UnitLog(L"DISPLAY", L"Logs\\Display.log");
            return *log;
        }

        // Install and uninstall of one plug-in slot; what differs is the wording.
        template <typename T>
        bool install(std::shared_ptr<T>& slot, std::shared_ptr<T> plugin, const wchar_t* method)
        {
            // An occupied slot is refused, not replaced: the old plug-in has to be uninstalled
            // first.
            if (slot || !plugin)
                return false;
            slot = std::move(plugin);
            // The name is read through the slot because plugin is empty after the move.
            displayLog().Write(LogLevel::INFO, LogThreshold::L1, method, L" ", slot->GetName(), L" installed!");
            return true;
        }

        template <typename T>
        bool uninstall(std::shared_ptr<T>& slot, const std::shared_ptr<T>& plugin, const wchar_t* method,
                       const wchar_t* consequence)
        {
            // The empty slot is tested first, since two empty pointers compare equal and would
            // reach plugin->GetName() below.
            if (!slot || slot != plugin)
                return false;
            // This drops only the slot's reference; the caller's pointer keeps the plug-in alive
            // for the log line.
            slot.reset();
            displayLog().Write(LogLevel::WARN, LogThreshold::L0, method, L" ", plugin->GetName(), L" uninstalled! -> ",
                               consequence);
            return true;
        }

        // Clears the changing-mode flag however Init is left.
        class ChangingModeScope
        {
        public:
            explicit ChangingModeScope(bool& flag) : flag(flag) { flag = true; }
            // Runs on the cancelled return and when a plug-in or slot throws as well.
            ~ChangingModeScope() { flag = false; }
            ChangingModeScope(const ChangingModeScope&) = delete;
            ChangingModeScope& operator=(const ChangingModeScope&) = delete;

        private:
            bool& flag;
        };
    }

    Display::Display() : engine(MyEngine::GetInstance())
    {
    }

    Display::~Display() = default;

    bool Display::InstallWindow(std::shared_ptr<IWindow> newWindow)
    {
        return install(window, std::move(newWindow), L"Engine::Display::InstallWindow");
    }

    bool Display::UninstallWindow(std::shared_ptr<IWindow> installed)
    {
        return uninstall(window, installed, L"Engine::Display::UninstallWindow", L"No Window assigned");
    }

    bool Display::InstallRenderer(std::shared_ptr<IRenderer> newRenderer)
    {
        return install(renderer, std::move(newRenderer), L"Engine::Display::InstallRenderer");
    }

    bool Display::UninstallRenderer(std::shared_ptr<IRenderer> installed)
    {
        return uninstall(renderer, installed, L"Engine::Display::UninstallRenderer", L"No Renderer assigned");
    }

    IWindow* Display::GetWindow() const
    {
        if (!window)
            throw error(L"No Window assigned");
        return window.get();
    }

    IRenderer* Display::GetRenderer() const
    {
        if (!renderer)
            throw error(L"No Renderer assigned");
        return renderer.get();
    }

    bool Display::Init()
    {
        if (!window)
            throw error(L"No Window Plugin attached!");
        if (!renderer)
            throw error(L"No Render Plugin attached!");
        // Set only after both checks, so a missing plug-in throws without touching the flag.
        const ChangingModeScope changing(params.changingMode);
        if (window->Init())
        {
            // The real client size is stored before the signal, so that slots and the renderer
            // already find it in the current mode.
            const cml::vector2i client = window->GetClientSize();
            params.currentMode.physicalWidth = client.x();
            params.currentMode.physicalHeight = client.y();
            // Starts as false, so start-up goes on when no slot is connected.
            bool cancelled = false;
            startSignal.emit(cancelled);
            if (cancelled)
            {
                displayLog().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::Display::Init", L" Canceled!");
                return false;
            }
        }
        // A renderer that is already initialised counts as success and gets neither a second
        // initImpl nor another signal.
        bool result = renderer->IsInitialised();
        if (!result)
        {
            result = renderer->initImpl();
            if (result)
                renderer->initialisedSignal.emit();
        }
        // The factors don't follow the sizes by themselves, so they are derived here, once the
        // physical size is known.
        params.currentMode.ApplyFactors();
        initialised = result;
        if (result)
            displayLog().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::Display::Init", L" Succeded!");
        else
            displayLog().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::Display::Init", L" Failed!");
        return result;
    }

    void Display::Update(const float& elapsedSeconds)
    {
        if (!initialised)
            return;
        window->Update(elapsedSeconds);
        renderer->Update(elapsedSeconds);
    }
}
