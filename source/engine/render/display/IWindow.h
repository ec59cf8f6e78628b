#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <string>

namespace Engine
{
    class DisplayBaseParams;

    // The window plug-in: the one native window the game draws into.
    class IWindow : public NamedObject
    {
    public:
        IWindow(const std::wstring& name, DisplayBaseParams* params) : NamedObject(name), params(params) {}

        virtual void Update(const float& /*elapsedSeconds*/) {}
        // Creates the native window, hidden.
        virtual bool Init() = 0;
        // Makes the native window follow the display's current mode.
        virtual bool UpdateMode() = 0;
        virtual void Show(bool show) = 0;
        virtual void SetTitle(const std::wstring& title) = 0;
        // The client size a maximised window can have (net) and the whole screen (gross).
        virtual bool GetDesktopResolution(cml::vector2i& /*net*/, cml::vector2i& /*gross*/) { return false; }
        virtual cml::vector2i GetClientSize() = 0;
        // True once the window system has answered the window's last change, so GetClientSize
        // gives the size it will keep; a window that cannot tell answers false and is given the
        // whole settle time.
        virtual bool IsSettled() { return false; }
        virtual void* GetHandle() = 0;
        // Pumps the pending messages; false once the quit message was seen, whose parameter is
        // then in exitCode.
        virtual bool ProcessMessages(int& exitCode) = 0;
        // Blocks until a message comes or milliseconds have passed; false when the window cannot
        // wait for its messages, and the caller sleeps instead.
        virtual bool WaitForMessages(uint32_t /*milliseconds*/) { return false; }

        bool IsInitialised() const { return initialised; }
        DisplayBaseParams* GetDisplayParams() const { return params; }

        // True when the window may take input, false when not.
        SigSlot::signal1<const bool&, SigSlot::multi_threaded_local> activeSignal;
        // The client size changed.
        SigSlot::signal1<const cml::vector2i&, SigSlot::multi_threaded_local> sizeSignal;
        // What the window showed was lost (it was uncovered, for one): the next frame is drawn whole.
        SigSlot::signal0<SigSlot::multi_threaded_local> exposedSignal;

    protected:
        DisplayBaseParams* params;
        bool initialised = false;
    };
}
