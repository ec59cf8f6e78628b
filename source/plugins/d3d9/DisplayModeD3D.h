#pragma once

#include "engine/render/display/DisplayParams.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "platform/d3d9/D3D9Types.h"

#include <vector>

namespace D3D9
{
    // The engine's display formats and Direct3D 9's. BGRA8_U has no format of its own: it goes
    // out as A8R8G8B8 and comes back as ARGB8_U. Both directions raise Engine::error (after
    // writing the text to the debugger output) for a value outside the table, DEFAULT included.
    D3DFORMAT ToD3DFormat(Engine::DisplayFormat::Enumeration format);
    Engine::DisplayFormat::Enumeration ToDisplayFormat(D3DFORMAT format);
    // Element by element, in order.
    std::vector<D3DFORMAT> ToD3DFormats(const std::vector<Engine::DisplayFormat::Enumeration>& formats);
    // Whether ToDisplayFormat knows the format.
    bool IsKnownD3DFormat(D3DFORMAT format);

    // A display mode enumerated from the adapter, which keeps the native record it came from so
    // that the same mode goes back to the device unchanged.
    class DisplayModeD3D : public Engine::DisplayMode
    {
    public:
        // Raises the format table's error for a format outside it.
        explicit DisplayModeD3D(const D3DDISPLAYMODE& native);
        DisplayModeD3D(const DisplayModeD3D&) = default;
        DisplayModeD3D& operator=(const DisplayModeD3D&) = default;

        DisplayModeD3D* Clone() const override { return new DisplayModeD3D(*this); }
        virtual DisplayModeD3D* CloneD3D() const { return new DisplayModeD3D(*this); }

        const D3DDISPLAYMODE& GetNative() const { return native; }

    private:
        D3DDISPLAYMODE native;
    };

    // The native record of a DisplayModeD3D as it is; of any other mode its size, its refresh
    // rate truncated and ToD3DFormat of its format.
    D3DDISPLAYMODE ToD3DDisplayMode(const Engine::DisplayMode& mode);
}
