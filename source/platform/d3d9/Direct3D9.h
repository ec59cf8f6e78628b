#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/RefCounted.h"

#include <optional>
#include <vector>

class IDirect3DDevice9;

// Stand-in for the Direct3D 9 object: the one adapter there is (the SDL display 0), its display
// modes, and the creation of devices in a window. It keeps SDL's video subsystem up while it
// lives.
//
// Adapter modes are taken once, when the object is made: the modes SDL reports (leaving out the
// 0 x 0 mode of the offscreen driver) plus the desktop mode and the usual smaller resolutions in
// the desktop's format, sorted by format, width, height and refresh rate. 32-bit modes are
// offered as X8R8G8B8 and as A8R8G8B8, 16-bit ones as R5G6B5 or X1R5G5B5.
class IDirect3D9 : public Platform::RefCounted<IDirect3D9>
{
public:
    // Only the default adapter (0) exists; other adapters have no modes.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) const;
    // D3DERR_INVALIDCALL for an index past the count or a null mode.
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) const;
    // The hardware device transforms vertices itself.
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) const;
    // Answers whether a texture of checkFormat can be made with the given usage; only texture
    // resources and vertex-texture queries are known. OpenGL 3.3 samples every texture format in
    // the vertex stage.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) const;
    // Creates the device in the present parameters' window (or, when that is null, the focus
    // window), with an OpenGL 3.3 core context made current on the calling thread, which from then
    // on owns it. Zero back-buffer sizes in windowed mode take the window's client size and an
    // UNKNOWN back-buffer format the desktop's; both are written back into the parameters.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** returnedDevice);

private:
    friend class Platform::RefCounted<IDirect3D9>;
    friend IDirect3D9* Direct3DCreate9(UINT sdkVersion);

    IDirect3D9() = default;
    ~IDirect3D9();

    bool Init();

    bool videoStarted = false;
    std::vector<D3DDISPLAYMODE> modes;
};

// Null when the SDK version is not 32 or SDL's video subsystem does not start.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

namespace Platform
{
    // Tests provoke the failures the renderer must survive.
    void SetDirect3DCreateFails(bool fails);
    // The next CreateDevice calls fail with this result; D3D_OK lets them run again.
    void SetCreateDeviceResult(HRESULT result);
    // Replaces the adapter's mode list for objects made from now on; nullopt gives SDL's again.
    void SetAdapterModesOverride(std::optional<std::vector<D3DDISPLAYMODE>> modes);
    // How many Direct3D objects live now.
    int LiveDirect3DObjects();
}
