#include "plugins/d3d9/D3D9Renderer.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/SharedThisPtrComponent.h"
#include "engine/render/texture/TextureManager.h"
#include "plugins/d3d9/ComRelease.h"
#include "plugins/d3d9/D3DEffect.h"
#include "plugins/d3d9/D3DPostProcessRenderer.h"
#include "plugins/d3d9/D3DRenderTarget.h"
#include "plugins/d3d9/D3DSprite.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/win32/system/Clock.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/window/MessageBox.h"
#include "plugins/d3d9/D3D9GraphicsDebugProfiler.h"
#include "plugins/d3d9/D3D9RenderStates.h"
#include "plugins/d3d9/DisplayModeD3D.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace D3D9
{
    namespace
    {
        using Engine::LogLevel;
        using Engine::LogThreshold;

        // Created at the first message and deliberately never deleted, so that it can still be
        // written to while other static objects are being destroyed at exit.
        const Engine::UnitLog& rendererLog()
        {
            static const Engine::UnitLog* const log = new Engine::UnitLog(L"RENDERER", L"Logs\\D3D9Renderer.log");
            return *log;
        }

        // A reset that keeps failing for longer than this is given up.
        constexpr DWORD kResetPatienceMilliseconds = 1000;

        // Tried from left to right when the caller's own order converts to an empty list.
        const std::vector<D3DFORMAT> kDefaultSearchFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5,
                                                              D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
        // With both default lists the result holds the modes of a single format: the first one
        // that has a usable mode ends the search.
        const std::vector<D3DFORMAT> kDefaultStopFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5,
                                                            D3DFMT_R5G6B5};

        // Holds a Direct3D object for one call when the renderer has none of its own yet.
        class AdapterForCall
        {
        public:
            // An object passed in is borrowed: no reference is added, and temporary stays false so
            // that the destructor leaves it alone.
            explicit AdapterForCall(IDirect3D9* own) : adapter(own)
            {
                if (adapter)
                    return;
                adapter = Direct3DCreate9(D3D_SDK_VERSION);
                // Set only when creation succeeded; after a failure Get returns null and there is
                // nothing to release.
                temporary = adapter != nullptr;
            }
            ~AdapterForCall()
            {
                if (temporary)
                    adapter->Release();
            }
            // A copy would release the same temporary object a second time.
            AdapterForCall(const AdapterForCall&) = delete;
            AdapterForCall& operator=(const AdapterForCall&) = delete;

            IDirect3D9* Get() const { return adapter; }

        private:
            IDirect3D9* adapter;
            bool temporary = false;
        };

        // The top level of a texture, resumed first, with a reference; null without one.
        IDirect3DSurface9* topLevelOf(const std::weak_ptr<Engine::Texture2D>& texture)
        {
            // A texture that is gone and one of another class both end up null here.
            const auto held = std::dynamic_pointer_cast<D3DTexture2D>(texture.lock());
            if (!held)
                return nullptr;
            held->Resume();
            IDirect3DTexture9* deviceTexture = held->GetD3DTexture();
            IDirect3DSurface9* level = nullptr;
            if (!deviceTexture || FAILED(deviceTexture->GetSurfaceLevel(0, &level)))
                return nullptr;
            return level;
        }

        // Whole surfaces, unfiltered; the result does not matter to anyone.
        void copySurfaceInto(IDirect3DDevice9& device, IDirect3DSurface9* source,
                             const std::weak_ptr<Engine::Texture2D>& texture)
        {
            IDirect3DSurface9* level = topLevelOf(texture);
            if (!level)
                return;
            device.StretchRect(source, nullptr, level, nullptr, D3DTEXF_NONE);
            // Gives back the reference that GetSurfaceLevel added in topLevelOf; keeping it would
            // hold the texture's memory after its owner let go.
            level->Release();
        }

        bool contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
        {
            return std::find(formats.begin(), formats.end(), format) != formats.end();
        }
    }

    // Makes the managers and the sprite drawer before there is a device. They receive the
    // renderer's pointer, and the device follows in initImpl.
    D3D9Renderer::D3D9Renderer(Engine::MyEngine* engine, Engine::DisplayBaseParams* params)
        : IRenderer(engine, L"D3D9RENDERER", params), profiler(std::make_shared<D3D9GraphicsDebugProfiler>())
    {
        // Windowed is set again from the mode by createDevice and setModeImpl. The back buffer
        // count, swap effect and interval are set only here. DISCARD means the back buffer's
        // content is undefined after a present, and IMMEDIATE means a present does not wait for
        // the vertical blank.
        presentParameters.Windowed = 1;
        presentParameters.BackBufferCount = 1;
        presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // The manager can name itself, which its render-to-texture objects need.
        const auto targets = std::make_shared<D3DRenderTargetManager>(this);
        targets->AddComponent(new Engine::SharedThisPtrComponent<Engine::RenderTargetManager>(targets, targets.get()));
        renderTargetManager = targets;
        textureManager = std::make_shared<D3DTextureManager>(this);
        effectManager = std::make_shared<D3DEffectManager>(this);
        postProcessRenderer = std::make_shared<D3DPostProcessRenderer>(this);
        sprite = std::make_shared<D3DSprite>(this);
    }

    D3D9Renderer::~D3D9Renderer()
    {
        sprite.reset();
        profiler.reset();
        dropOrgBackBufferTarget();
        textureManagers.clear();
        // Effects and the post-process buffers go back while the device still exists.
        postProcessRenderer.reset();
        effectManager.reset();
        // Render targets hand their textures back to the texture manager and the device gets its
        // own targets back; then the textures give their device textures back, all while the
        // device still exists.
        renderTargetManager.reset();
        textureManager.reset();
        // The device goes before the Direct3D object that created it. The lists of state objects
        // need no step of their own here: the state classes add only a pointer to the renderer, no
        // device object.
        releaseCom(device);
        releaseCom(direct3D);
    }

    // Throws instead of returning null, so callers can use the result unchecked. The pointer does
    // not own the manager and ends with the renderer.
    Engine::EffectManager* D3D9Renderer::GetEffectManager() const
    {
        if (!effectManager)
        {
            OutputDebugStringW(L"No Effectmanager assigned");
            throw Engine::error(L"No Effectmanager assigned");
        }
        return effectManager.get();
    }

    bool D3D9Renderer::IsDebugMode() const
    {
        return engine && engine->IsDebugMode();
    }

    // ---- device creation and modes ----

    bool D3D9Renderer::initImpl()
    {
        rendererLog().Write(LogLevel::INFO, LogThreshold::L1, L"D3D9::D3D9Renderer::initImpl");
        const Engine::LogIndentScope indent;

        // An object left from an earlier attempt is used again: when createDevice fails, direct3D
        // stays set and a second call goes straight on to the device.
        if (!direct3D)
            direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (!direct3D)
        {
            rendererLog().Write(LogLevel::ERR, LogThreshold::L0, L"D3D9::D3D9Renderer::initImpl",
                                L" Direct3DCreate9 failed!");
            MessageBoxW(nullptr, L"Direct3DCreate9() failed!", L"Error!", MB_ICONERROR);
            return false;
        }
        // Leaving here keeps initialised false, so setModeImpl goes on refusing mode changes.
        if (!createDevice())
            return false;

        // Both are initialised only after createDevice has succeeded, so they find a device in the
        // renderer.
        if (postProcessRenderer)
            postProcessRenderer->Init();
        if (sprite)
            sprite->Init();
        // From here on setModeImpl accepts modes; it uses the device without a check of its own
        // and relies on this flag.
        initialised = true;
        if (engine)
            engine->GetEnvironment()->SetVariable(L"VERTEX_TEXTURES", true);
        return true;
    }

    // Needs direct3D to be set and the engine's display to have its window. The wanted mode comes
    // from params->currentMode, and what the device really got is written back there.
    bool D3D9Renderer::createDevice()
    {
        // A reference, so that writeBackMode below changes the shared parameters and not a copy.
        Engine::DisplayModeFullscreen& mode = params->currentMode;
        const D3DDISPLAYMODE native = ToD3DDisplayMode(mode);

        // Software vertex processing is the fallback. It also stays when the capabilities can not
        // be read.
        DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        D3DCAPS9 caps{};
        if (SUCCEEDED(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
            (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
            behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;

        // In a window, 0 x 0 lets the device take the window's client size.
        const bool windowed = !mode.fullscreen;
        // Both sizes must be given: a window asking for 800 x 0 counts as having no size of its
        // own, and width and height are then both taken from the converted mode.
        const bool ownSize = windowed && mode.width != 0 && mode.height != 0;
        presentParameters.Windowed = windowed ? 1 : 0;
        presentParameters.BackBufferWidth = ownSize ? static_cast<UINT>(mode.width) : native.Width;
        presentParameters.BackBufferHeight = ownSize ? static_cast<UINT>(mode.height) : native.Height;
        presentParameters.BackBufferFormat = native.Format;
        presentParameters.EnableAutoDepthStencil = params->useDepthStencil ? 1 : 0;
        presentParameters.AutoDepthStencilFormat = ToD3DFormat(params->depthStencilFormat);
        // Direct3D 9 demands a refresh rate of 0 for a windowed device.
        presentParameters.FullScreen_RefreshRateInHz = windowed ? 0 : native.RefreshRate;

        const auto window = static_cast<HWND>(engine->GetDisplay()->GetWindow()->GetHandle());
        // The same window serves as the focus window in CreateDevice and as the one presented
        // into.
        presentParameters.hDeviceWindow = window;

        // CreateDevice also writes to presentParameters: a width or height of 0 comes back as the
        // window's client size. The multithreaded flag makes the device guard its calls, so that
        // more than one thread may use it.
        const HRESULT result = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                      behaviour | D3DCREATE_MULTITHREADED, &presentParameters, &device);
        if (FAILED(result) || !device)
        {
            // The other methods tell by a null pointer that there is no device, so nothing may
            // remain here after a failure.
            device = nullptr;
            // The code is logged as a signed number: D3DERR_INVALIDCALL, 0x8876086C, appears as
            // -2005530516.
            rendererLog().Write(LogLevel::ERR, LogThreshold::L0, L"D3D9::D3D9Renderer::initImpl",
                                L" Direct3D9 Create failed! HRESULT: ", static_cast<int32_t>(result));
            MessageBoxW(nullptr, L"Direct3D9 CreateDevice() failed! ", L"Error!", MB_ICONERROR);
            return false;
        }
        writeBackMode(mode, native.RefreshRate);
        // Images larger than the device can hold are refused before they are decoded.
        D3DCAPS9 deviceCaps{};
        // The limits are unsigned and the engine's sizes signed. Capping at INT32_MAX keeps a
        // limit above 2147483647 from turning negative.
        if (SUCCEEDED(device->GetDeviceCaps(&deviceCaps)))
            Engine::SetLargestImageSize(static_cast<int32_t>(std::min<DWORD>(deviceCaps.MaxTextureWidth, INT32_MAX)),
                                        static_cast<int32_t>(std::min<DWORD>(deviceCaps.MaxTextureHeight, INT32_MAX)));
        return true;
    }

    // Size and format come from presentParameters as the device left them. The refresh rate is
    // passed separately because presentParameters holds 0 for a window.
    void D3D9Renderer::writeBackMode(Engine::DisplayModeFullscreen& mode, UINT refreshRate) const
    {
        mode.width = static_cast<int32_t>(presentParameters.BackBufferWidth);
        mode.height = static_cast<int32_t>(presentParameters.BackBufferHeight);
        mode.format = ToDisplayFormat(presentParameters.BackBufferFormat);
        mode.refreshRate = static_cast<double>(refreshRate);
    }

    bool D3D9Renderer::setModeImpl(const Engine::DisplayModeFullscreen& mode, Engine::IWindow* window)
    {
        if (!initialised)
            return false;
        // Its texture has the old size; it is made again when somebody asks for it.
        dropOrgBackBufferTarget();
        if (window)
            window->UpdateMode();

        // Only the fields that depend on the mode are filled again; the depth buffer settings and
        // the window stay as createDevice set them.
        const D3DDISPLAYMODE native = ToD3DDisplayMode(mode);
        presentParameters.Windowed = mode.fullscreen ? 0 : 1;
        presentParameters.BackBufferWidth = native.Width;
        presentParameters.BackBufferHeight = native.Height;
        presentParameters.BackBufferFormat = native.Format;
        presentParameters.FullScreen_RefreshRateInHz = mode.fullscreen ? native.RefreshRate : 0;

        // Direct3D 9 refuses a reset while resources in its default pool are still held, so
        // listeners must let go of theirs during this signal. If resetDevice throws, the two
        // signals below are not sent.
        LostDeviceSignal.emit();
        resetDevice();
        // The display hands in its own current mode, which this updates too.
        writeBackMode(params->currentMode, native.RefreshRate);
        // Sent after the mode is written back, so a listener that reads params->currentMode finds
        // the size the device now has.
        ResetDeviceSignal.emit();
        deviceResetSignal.emit();
        return true;
    }

    // Tries again at once after each failure, without a pause, and returns only when a reset has
    // succeeded; giving up is an exception.
    void D3D9Renderer::resetDevice()
    {
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFF00 to 0x00000100 is 0x200, or 512 milliseconds.
        const DWORD started = GetTickCount();
        HRESULT result = device->Reset(&presentParameters);
        while (FAILED(result))
        {
            rendererLog().Write(LogLevel::ERR, LogThreshold::L0, L"D3D9::D3D9Renderer::setModeImpl",
                                L" Direct3D9 Reset failed! HR: ", static_cast<int32_t>(result));
            // Checked only after a failed attempt, so there are at least two attempts unless the
            // first alone takes too long. At exactly 1000 milliseconds it still tries again; at
            // 1001 it throws.
            if (GetTickCount() - started > kResetPatienceMilliseconds)
                throw Engine::error(L"Direct3D9 Reset failed! HR:" + std::to_wstring(result));
            result = device->Reset(&presentParameters);
        }
    }

    // TestCooperativeLevel reports a working device as D3D_OK, one that is still lost as
    // D3DERR_DEVICELOST and one ready for a reset as D3DERR_DEVICENOTRESET. Only the last leads to
    // any work here.
    void D3D9Renderer::Update(const float& /*elapsedSeconds*/)
    {
        if (!device)
            return;
        // A lost device can not be reset yet; the next update asks again.
        if (device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
            return;
        // The reset is not done here directly: the display is given its current mode again, so
        // that the window, the parameters and the signals go through the same steps in setModeImpl
        // as for any new mode.
        Engine::Display* const display = engine->GetDisplay();
        display->SetMode(display->GetCurrentMode(), false, false);
    }

    // Works before initImpl as well, with a Direct3D object made for this call. The list is empty
    // when none can be made.
    std::vector<Engine::DisplayMode> D3D9Renderer::GetDisplayModes(FormatList formatOrder, FormatList breakAfter)
    {
        std::vector<Engine::DisplayMode> modes;
        const AdapterForCall adapter(direct3D);
        if (!adapter.Get())
            return modes;
        std::vector<D3DFORMAT> formats = ToD3DFormats(formatOrder);
        if (formats.empty())
            formats = kDefaultSearchFormats;
        std::vector<D3DFORMAT> stopAfter = ToD3DFormats(breakAfter);
        if (stopAfter.empty())
            stopAfter = kDefaultStopFormats;
        collectModes(*adapter.Get(), formats, stopAfter, modes);
        return modes;
    }

    // Appends the usable modes of each format in turn, and stops after the first format that both
    // added a mode and is listed in stopAfter.
    void D3D9Renderer::collectModes(IDirect3D9& adapter, const std::vector<D3DFORMAT>& formats,
                                    const std::vector<D3DFORMAT>& stopAfter,
                                    std::vector<Engine::DisplayMode>& modes) const
    {
        for (const D3DFORMAT format : formats)
        {
            // The default list holds A1R5G5B5, which the engine has no display format for: such
            // modes could not be described, so they are not offered.
            if (!IsKnownD3DFormat(format))
                continue;
            // Remembered to tell below whether this format added anything.
            const size_t before = modes.size();
            const UINT count = adapter.GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
            for (UINT index = 0; index < count; ++index)
            {
                D3DDISPLAYMODE native{};
                // A mode that can not be read or that the display rejects is left out, and the
                // search goes on with the next index.
                if (FAILED(adapter.EnumAdapterModes(D3DADAPTER_DEFAULT, format, index, &native)) ||
                    !canUseResolution(native.Width, native.Height))
                    continue;
                modes.emplace_back(static_cast<int32_t>(native.Width), static_cast<int32_t>(native.Height),
                                   ToDisplayFormat(native.Format), static_cast<double>(native.RefreshRate));
            }
            // A stop format whose modes were all rejected does not end the search: if X8R8G8B8
            // adds nothing, the next format gets its turn. A format outside stopAfter adds its
            // modes and the search continues.
            if (modes.size() > before && contains(stopAfter, format))
                return;
        }
    }

    bool D3D9Renderer::canUseResolution(UINT width, UINT height) const
    {
        // Without an engine there is no display to ask, so every size passes.
        if (!engine)
            return true;
        return engine->GetDisplay()->CanUseResolution(cml::vector2i(static_cast<int>(width), static_cast<int>(height)));
    }

    bool D3D9Renderer::IsVertexTextureFormatSupported(const Engine::DisplayFormat::Enumeration& format)
    {
        if (!direct3D)
            return false;
        // The question is put for the present back buffer format, so the answer can differ after a
        // mode change.
        return direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, presentParameters.BackBufferFormat,
                                           D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE,
                                           ToD3DFormat(format)) == D3D_OK;
    }

    // ---- frames ----

    bool D3D9Renderer::Clear(const Engine::RTClearParams& clear)
    {
        // Each part asked for adds its own bit: colour (1) and depth (2) without stencil (4) give
        // 3.
        DWORD flags = 0;
        if (clear.clearStencil)
            flags |= D3DCLEAR_STENCIL;
        if (clear.clearDepth)
            flags |= D3DCLEAR_ZBUFFER;
        if (clear.clearColor)
            flags |= D3DCLEAR_TARGET;
        // A missing device counts as a failed call and so takes the same path to the log. No
        // rectangles are given, so the clear is not limited to parts of the target.
        const HRESULT result = device ? device->Clear(0, nullptr, flags, clear.color.ToARGB(), clear.depth,
                                                      static_cast<DWORD>(clear.stencil))
                                      : D3DERR_INVALIDCALL;
        if (FAILED(result))
            rendererLog().Write(LogLevel::ERR, LogThreshold::L0, L"D3D9::D3D9Renderer::Clear", L" Clear Failed");
        // A recording of sprites takes the clear in between what it drew.
        if (auto* drawer = dynamic_cast<D3DSprite*>(sprite.get()))
            drawer->RecordClear(clear);
        // A failed clear shows only in the log; callers get true either way.
        return true;
    }

    // Gives true even without a device or when the device refuses, so the result says nothing
    // about whether drawing is possible.
    bool D3D9Renderer::BeginScene()
    {
        if (device)
            device->BeginScene();
        return true;
    }

    bool D3D9Renderer::EndScene()
    {
        if (device)
            device->EndScene();
        return true;
    }

    // True means the request is in force and the caller may rely on it. False means no clip was
    // set by this call and the whole frame has to be drawn.
    bool D3D9Renderer::SetFrameClip(const Engine::RECTANGLE<int>* area)
    {
        if (!device)
            return false;
        if (!area)
        {
            device->SetFrameClip(nullptr);
            return true;
        }
        // The back buffer does not keep its pixels over a present: the frame must live in the
        // stand-in texture, and what it holds when made is not a whole frame yet.
        if (!orgBackBufferTarget)
        {
            // Only makes the texture. A caller that asks again for a later frame finds it there
            // and gets its clip.
            createOrgBackBufferTarget();
            return false;
        }
        const RECT rect{area->left, area->top, area->right, area->bottom};
        device->SetFrameClip(&rect);
        return true;
    }

    bool D3D9Renderer::HasFrameClip() const
    {
        return device && device->HasFrameClip();
    }

    bool D3D9Renderer::FrameClipMisses(const Engine::RECTANGLE<float>& area) const
    {
        // Without a clip nothing is cut off, so no area can miss it.
        if (!device || !device->HasFrameClip())
            return false;
        // Rounded out: a pixel the area touches at all counts as drawn.
        const RECT pixels{static_cast<LONG>(std::floor(area.left)), static_cast<LONG>(std::floor(area.top)),
                          static_cast<LONG>(std::ceil(area.right)), static_cast<LONG>(std::ceil(area.bottom))};
        // An area from 10.2 to 19.5 is tested as the pixels from 10 to 20.
        return device->FrameClipMisses(pixels);
    }

    bool D3D9Renderer::Present()
    {
        // The whole kept frame goes to the window.
        if (device && device->HasFrameClip())
            device->SetFrameClip(nullptr);
        // Comes after the clip is lifted, since a clip still set would hold this copy to its
        // rectangle.
        if (orgBackBufferTarget)
            copyOrgBackBufferToBackBuffer();
        // A lost device is noticed in Update, not here.
        if (device)
            device->Present(nullptr, nullptr, nullptr, nullptr);
        return true;
    }

    bool D3D9Renderer::PresentParts(const std::vector<Engine::RECTANGLE<int>>& areas)
    {
        if (!device || !orgBackBufferTarget || areas.empty() || !device->CanPresentPart())
            return Present();
        // The copy into the back buffer is held to each part, and so is what goes to the window.
        for (const Engine::RECTANGLE<int>& area : areas)
        {
            const RECT rect{area.left, area.top, area.right, area.bottom};
            device->SetFrameClip(&rect);
            copyOrgBackBufferToBackBuffer();
        }
        // Lifted once all parts are copied, so that the clip does not carry over into later
        // drawing or into the full copy below.
        device->SetFrameClip(nullptr);
        for (const Engine::RECTANGLE<int>& area : areas)
        {
            const RECT rect{area.left, area.top, area.right, area.bottom};
            // Source and destination are the same rectangle, so each part lands in the window
            // where it lies in the frame.
            if (FAILED(device->Present(&rect, &rect, nullptr, nullptr)))
            {
                // The back buffer has received only the parts so far, so the whole frame is copied
                // before the full present. That covers the remaining areas too, which is why the
                // loop ends.
                copyOrgBackBufferToBackBuffer();
                device->Present(nullptr, nullptr, nullptr, nullptr);
                break;
            }
        }
        return true;
    }

    uint64_t D3D9Renderer::GetTextureCopyBytes() const
    {
        return Platform::TextureCopyBytes() + Platform::TextureScratchBytes();
    }

    uint64_t D3D9Renderer::GetRenderTargetBytes() const
    {
        return Platform::RenderTargetBytes();
    }

    // ---- the back buffer as a texture ----

    std::shared_ptr<Engine::RenderTarget> D3D9Renderer::GetOriginalRenderTarget()
    {
        // Made on the first request and again after a mode change, so callers should ask anew and
        // not keep a target across modes. Null when it can not be made.
        if (!orgBackBufferTarget)
            createOrgBackBufferTarget();
        return orgBackBufferTarget ? orgBackBufferTarget->GetRenderTarget(0) : nullptr;
    }

    std::shared_ptr<Engine::RenderTarget> D3D9Renderer::GetOriginalDepthStencil()
    {
        if (!orgBackBufferTarget)
            createOrgBackBufferTarget();
        return orgBackBufferTarget ? orgBackBufferTarget->GetDepthStencil() : nullptr;
    }

    void D3D9Renderer::dropOrgBackBufferTarget()
    {
        if (!orgBackBufferTarget)
            return;
        // Undoes the Begin at the end of createOrgBackBufferTarget before the textures are handed
        // back, so that they are no longer being drawn into.
        orgBackBufferTarget->End();
        if (renderTargetManager)
            renderTargetManager->ReleaseRenderToTexture(orgBackBufferTarget);
        // The renderer's own strong reference has to go as well, or the object would outlive its
        // release by the manager.
        orgBackBufferTarget.reset();
    }

    void D3D9Renderer::createOrgBackBufferTarget()
    {
        dropOrgBackBufferTarget();
        if (!device || !renderTargetManager)
            return;
        // The manager hands out a weak pointer; locking it gives the renderer a share that lasts
        // until dropOrgBackBufferTarget.
        orgBackBufferTarget = renderTargetManager->CreateRenderToTexture().lock();
        if (!orgBackBufferTarget)
            return;
        // UNKNOWN asks for no depth buffer, matching a device that was made without one.
        const Engine::DisplayFormat::Enumeration depthFormat =
            presentParameters.EnableAutoDepthStencil ? ToDisplayFormat(presentParameters.AutoDepthStencilFormat)
                                                     : Engine::DisplayFormat::UNKNOWN;
        // The same size as the back buffer, so the copies in both directions are pixel for pixel
        // and need no filter.
        const cml::vector2i size(static_cast<int>(presentParameters.BackBufferWidth),
                                 static_cast<int>(presentParameters.BackBufferHeight));
        if (!orgBackBufferTarget->Create(true, ToDisplayFormat(presentParameters.BackBufferFormat), size, depthFormat))
            return;

        // What the frame holds so far goes along; a copy that fails leaves the texture as it is.
        IDirect3DSurface9* backBuffer = nullptr;
        if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
            copySurfaceInto(*device, backBuffer, orgBackBufferTarget->GetRenderTargetTexture(0));
        // Accepts the null pointer left by a failed GetBackBuffer, so no separate case is needed.
        releaseCom(backBuffer);
        IDirect3DSurface9* depthStencil = nullptr;
        if (SUCCEEDED(device->GetDepthStencilSurface(&depthStencil)))
            copySurfaceInto(*device, depthStencil, orgBackBufferTarget->GetDepthStencilTexture());
        releaseCom(depthStencil);

        orgBackBufferTarget->Begin();
    }

    // Needs orgBackBufferTarget to be set; Present and PresentParts check it first. A frame clip
    // that is set limits the copy, which is how PresentParts copies single areas.
    void D3D9Renderer::copyOrgBackBufferToBackBuffer()
    {
        const ProfilerEventScope event(L"COPY_TO_ORG_BACKBUFFER");
        IDirect3DSurface9* backBuffer = nullptr;
        if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
            return;
        // Comes with a reference of its own, given back below along with the back buffer's.
        IDirect3DSurface9* frame = topLevelOf(orgBackBufferTarget->GetRenderTargetTexture(0));
        if (frame)
            device->StretchRect(frame, nullptr, backBuffer, nullptr, D3DTEXF_NONE);
        releaseCom(frame);
        releaseCom(backBuffer);
    }

    // ---- objects and states ----

    std::weak_ptr<Engine::TextureManager> D3D9Renderer::CreateTextureManager()
    {
        // The list keeps the manager alive and the caller gets only a weak pointer, which expires
        // once the manager is released or the renderer ends. The three state creators below work
        // the same way.
        return KeepIn(textureManagers, std::make_shared<D3DTextureManager>(this));
    }

    std::weak_ptr<Engine::DepthStencilState> D3D9Renderer::CreateDepthStencilState()
    {
        return KeepIn(depthStencilStates, std::make_shared<D3D9DepthStencilState>(this));
    }

    std::weak_ptr<Engine::BlendState> D3D9Renderer::CreateBlendState()
    {
        return KeepIn(blendStates, std::make_shared<D3D9BlendState>(this));
    }

    std::weak_ptr<Engine::RasterizerState> D3D9Renderer::CreateRasterizerState()
    {
        return KeepIn(rasterizerStates, std::make_shared<D3D9RasterizerState>(this));
    }

    void D3D9Renderer::ReleaseTextureManager(std::weak_ptr<Engine::TextureManager> manager)
    {
        // Takes the manager out of the renderer's list; a caller still holding a locked pointer
        // keeps the object alive until it lets go.
        ReleaseFrom(textureManagers, manager);
    }

    void D3D9Renderer::ReleaseDepthStencilState(std::weak_ptr<Engine::DepthStencilState> state)
    {
        ReleaseFrom(depthStencilStates, state);
    }

    void D3D9Renderer::ReleaseBlendState(std::weak_ptr<Engine::BlendState> state)
    {
        ReleaseFrom(blendStates, state);
    }

    void D3D9Renderer::ReleaseRasterizerState(std::weak_ptr<Engine::RasterizerState> state)
    {
        ReleaseFrom(rasterizerStates, state);
    }

    void D3D9Renderer::ApplyDefaultBlendState()
    {
        // A fresh object carries the description's initial values. It lives for this one call and
        // never enters blendStates; the two methods below do the same for their states.
        D3D9BlendState(this).Apply();
    }

    void D3D9Renderer::ApplyDefaultDepthStencilState()
    {
        // The reference -1 reaches the device as 0xFFFFFFFF, all bits set. It is recorded only in
        // the temporary object, so no kept state's last reference changes.
        D3D9DepthStencilState(this).Apply(-1);
    }

    void D3D9Renderer::ApplyDefaultRasterizerState()
    {
        // Leaves the device's cull mode as it is, because Apply does not write it.
        D3D9RasterizerState(this).Apply();
    }
}
