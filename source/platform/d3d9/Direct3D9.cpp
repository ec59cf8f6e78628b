/*
 * Answers Direct3D 9's adapter questions from SDL and creates devices for SDL windows.
 * Direct3DCreate9 runs Init before handing an object out; Init starts SDL's video and fills the
 * mode list, and the counting and listing calls then read that list without asking SDL again. Only
 * the default adapter is known. The functions at the end override results from outside: a forced
 * mode list is read in Init, so it reaches only objects created afterwards, while a forced device
 * result is read at each CreateDevice.
 */
#include "platform/d3d9/Direct3D9.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Formats.h"
#include "platform/win32/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <tuple>

namespace
{
    std::atomic<bool> g_createFails{false};
    std::atomic<HRESULT> g_createDeviceResult{D3D_OK};
    // Raised in Init rather than in a constructor and lowered in the destructor, so the count
    // holds only if each object goes through Init exactly once.
    std::atomic<int> g_liveObjects{0};

    // Guards the mode list below, which is too large to be atomic like the switches above.
    std::mutex g_overrideLock;
    std::optional<std::vector<D3DDISPLAYMODE>> g_modesOverride;

    // The resolutions offered besides the desktop's, when the desktop is at least as large.
    constexpr struct
    {
        UINT width;
        UINT height;
    } kUsualResolutions[] = {
        {640, 480},  {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},
        {1280, 800}, {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1440, 900},
        {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440},
    };

    std::optional<D3DFORMAT> displayFormatOf(Uint32 sdlFormat)
    {
        switch (sdlFormat)
        {
        case SDL_PIXELFORMAT_RGB565:
            return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555:
            return D3DFMT_X1R5G5B5;
        default:
            break;
        }
        // The test is for 24 bits and not 32 because SDL counts only the used bits: its RGB888
        // takes four bytes but reports 24. Other depths, such as 8-bit palettes, have no match and
        // their modes are dropped.
        if (SDL_BITSPERPIXEL(sdlFormat) >= 24)
            return D3DFMT_X8R8G8B8;
        return std::nullopt;
    }

    std::optional<D3DDISPLAYMODE> modeOf(const SDL_DisplayMode& sdl)
    {
        const auto format = displayFormatOf(sdl.format);
        if (!format || sdl.w <= 0 || sdl.h <= 0)
            return std::nullopt;
        // A negative refresh rate becomes 0 first, as the cast to unsigned would turn it into a
        // huge number.
        return D3DDISPLAYMODE{static_cast<UINT>(sdl.w), static_cast<UINT>(sdl.h),
                              static_cast<UINT>(std::max(sdl.refresh_rate, 0)), *format};
    }

    // Holds all four fields, so equal keys mean equal modes. Sorting and removing duplicates must
    // use the same key.
    auto orderKey(const D3DDISPLAYMODE& mode)
    {
        return std::make_tuple(mode.Format, mode.Width, mode.Height, mode.RefreshRate);
    }

    std::vector<D3DDISPLAYMODE> sdlModes()
    {
        std::vector<D3DDISPLAYMODE> modes;
        // SDL reports failure with a negative count, which simply skips the loop.
        const int count = SDL_GetNumDisplayModes(0);
        for (int index = 0; index < count; ++index)
        {
            SDL_DisplayMode sdl{};
            if (SDL_GetDisplayMode(0, index, &sdl) != 0)
                continue;
            if (const auto mode = modeOf(sdl))
                modes.push_back(*mode);
        }

        SDL_DisplayMode desktopSdl{};
        const auto desktop = SDL_GetDesktopDisplayMode(0, &desktopSdl) == 0 ? modeOf(desktopSdl) : std::nullopt;
        if (desktop)
        {
            modes.push_back(*desktop);
            for (const auto& usual : kUsualResolutions)
            {
                // A 1366 by 768 desktop gets 1360 by 768 but not 1440 by 900. It also gets its own
                // size a second time, which the duplicate removal below takes out.
                if (usual.width <= desktop->Width && usual.height <= desktop->Height)
                    modes.push_back({usual.width, usual.height, desktop->RefreshRate, desktop->Format});
            }
        }

        // The engine searches A8R8G8B8 first by default; the back buffer is RGBA8 whichever
        // 32-bit format is asked for, so every 32-bit mode is offered in both.
        const size_t listed = modes.size();
        // The loop stops at the count taken beforehand, since it appends to the list it walks.
        for (size_t index = 0; index < listed; ++index)
        {
            if (modes[index].Format != D3DFMT_X8R8G8B8)
                continue;
            D3DDISPLAYMODE withAlpha = modes[index];
            withAlpha.Format = D3DFMT_A8R8G8B8;
            modes.push_back(withAlpha);
        }

        std::sort(modes.begin(), modes.end(),
                  [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return orderKey(a) < orderKey(b); });
        // std::unique drops only equal neighbours, so the sort has to come first.
        modes.erase(
            std::unique(modes.begin(), modes.end(),
                        [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return orderKey(a) == orderKey(b); }),
            modes.end());
        return modes;
    }
}

// Returns null for a different SDK version, when failure is forced or when SDL's video does not
// start.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION || g_createFails)
        return nullptr;
    auto* direct3D = new IDirect3D9();
    if (!direct3D->Init())
    {
        direct3D->Release();
        return nullptr;
    }
    return direct3D;
}

bool IDirect3D9::Init()
{
    // Counted before anything can fail, because the destructor lowers the count however Init
    // ended.
    ++g_liveObjects;
    // SDL counts the starts of a subsystem, so the destructor must quit exactly as often as this
    // succeeded; videoStarted remembers that.
    videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoStarted)
        return false;
    std::lock_guard lock(g_overrideLock);
    modes = g_modesOverride ? *g_modesOverride : sdlModes();
    return true;
}

IDirect3D9::~IDirect3D9()
{
    if (videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    --g_liveObjects;
}

UINT IDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) const
{
    if (adapter != D3DADAPTER_DEFAULT)
        return 0;
    return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                           [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; }));
}

// The mode number counts only modes of the asked format: if these sit at places 4, 5 and 6 of the
// list, mode 2 is the one at place 6. Running past the last match is an invalid call. Within a
// format, modes come by rising width, then height, then refresh rate.
HRESULT IDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) const
{
    if (adapter != D3DADAPTER_DEFAULT || !displayMode)
        return D3DERR_INVALIDCALL;
    UINT index = 0;
    for (const D3DDISPLAYMODE& candidate : modes)
    {
        if (candidate.Format != format)
            continue;
        if (index++ == mode)
        {
            *displayMode = candidate;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) const
{
    if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{deviceType, adapter, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, 0};
    return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) const
{
    if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL || adapterFormat == D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    // Only textures are offered, and the vertex texture query is the one usage flag accepted; any
    // other bit makes the format unavailable.
    if (resourceType != D3DRTYPE_TEXTURE || (usage & ~D3DUSAGE_QUERY_VERTEXTEXTURE) != 0)
        return D3DERR_NOTAVAILABLE;
    // Half floats step by a whole unit above 1024: vertex positions read from them would jitter
    // on a wide screen, so vertex shaders are offered the 32-bit formats only.
    if ((usage & D3DUSAGE_QUERY_VERTEXTEXTURE) != 0 && checkFormat == D3DFMT_G16R16F)
        return D3DERR_NOTAVAILABLE;
    return Platform::IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD /*behaviorFlags*/,
                                 D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** returnedDevice)
{
    if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL || !presentationParameters || !returnedDevice)
        return D3DERR_INVALIDCALL;
    // Only a failing code is returned here; the default D3D_OK, or any other success code, lets
    // creation go on.
    if (const HRESULT forced = g_createDeviceResult; FAILED(forced))
        return forced;
    // The window named in the parameters wins; the focus window serves when there is none.
    const HWND deviceWindow =
        presentationParameters->hDeviceWindow ? presentationParameters->hDeviceWindow : focusWindow;
    SDL_Window* const window = Platform::RetainSdlWindow(deviceWindow);
    if (!window)
        return D3DERR_INVALIDCALL;
    return IDirect3DDevice9::Create(window, *presentationParameters, returnedDevice);
}

namespace Platform
{
    void SetDirect3DCreateFails(bool fails)
    {
        g_createFails = fails;
    }

    void SetCreateDeviceResult(HRESULT result)
    {
        g_createDeviceResult = result;
    }

    // Passing no value brings back SDL's modes, while an empty list is itself an override and
    // leaves no modes at all.
    void SetAdapterModesOverride(std::optional<std::vector<D3DDISPLAYMODE>> modes)
    {
        std::lock_guard lock(g_overrideLock);
        g_modesOverride = std::move(modes);
    }

    int LiveDirect3DObjects()
    {
        return g_liveObjects;
    }
}
