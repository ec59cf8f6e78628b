#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <array>

namespace Platform
{
    // The device's render states and their OpenGL form. Every value is kept as Direct3D holds it;
    // setting one brings the OpenGL state it belongs to up to date at once, in the context that
    // is current (the device makes its own current first).
    class DeviceStates
    {
    public:
        // Direct3D 9's defaults. The depth test starts on only with a depth buffer.
        void SetDefaults(bool hasDepthBuffer);

        static bool IsKnown(D3DRENDERSTATETYPE state);
        DWORD Get(D3DRENDERSTATETYPE state) const { return values[state]; }
        void Set(D3DRENDERSTATETYPE state, DWORD value);

        // Pushes every state to OpenGL, for a new or reset context.
        void ApplyAll() const;
        // Puts back the write masks and the scissor test after a clear or a copy changed them.
        void ApplyWriteMasks() const;
        void ApplyScissor() const;
        // A clip of the device's own that holds whatever the scissor state says: the scissor test
        // stays on while it is set.
        void SetForcedScissor(bool on)
        {
            forcedScissor = on;
            ApplyScissor();
        }

    private:
        void ApplyDepth() const;
        void ApplyStencil() const;
        void ApplyBlend() const;
        void ApplyFill() const;
        void ApplyCull() const;
        void ApplyDepthBias() const;
        void ApplyMultisample() const;
        void ApplyGroupOf(D3DRENDERSTATETYPE state) const;

        std::array<DWORD, 256> values{};
        bool forcedScissor = false;
    };
}
