#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/DeviceStates.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class IDirect3DTexture9;
class IDirect3DSurface9;
class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;
struct D3DVERTEXELEMENT9;
enum D3DPRIMITIVETYPE : uint32_t;
struct RECT;
struct RGNDATA;
struct SDL_Window;

namespace Platform
{
    class WindowPartCopy;
}
using SDL_GLContext = void*;

// Stand-in for the Direct3D 9 device, on an OpenGL 3.3 core context in the window's SDL window.
//
// The back buffer (colour RGBA8, plus depth-stencil D24S8 when the present parameters ask for an
// automatic depth-stencil) lives in one of two places:
// - in the window's own framebuffer, while the window shows, has the back buffer's size and the
//   bits it needs (alpha where the format has it, D24S8 where there is a depth-stencil, none
//   where there is none) and OpenGL has clip control. Frames are drawn straight into the window
//   and Present only swaps: a frame costs what the platform charges for clearing and showing it.
// - in a framebuffer of the device's own (two textures), which Present copies to the window and
//   leaves as it was. The back buffer moves there, its pixels with it, as soon as someone needs
//   its pixels or textures: a read-back (Platform::ReadBackBuffer), a copy from or to the own
//   surfaces (StretchRect), binding them together with textures of other targets. A new back
//   buffer starts there too. It moves into the window at the first present kOffscreenPresents
//   presents after the last such need (the first present for a new one). A StretchRect over the
//   back buffer is no such need: it goes into the window while the back buffer is there.
//
// Orientation: the back buffer and every texture hold their top row first, as Direct3D's do, so
// nothing above this layer flips rows. The layer's drawing code reaches that at the end of the
// vertex stage, where it turns a Direct3D clip-space position into OpenGL's:
//     gl_Position.y = -gl_Position.y;                        // row 0 is the top row
//     gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;   // depth 0..1 becomes -1..1
// Row 0 being the top, a triangle clockwise on Direct3D's screen (y down) is counter-clockwise
// in OpenGL's window coordinates (y up) over the same rows: Direct3D's front faces are OpenGL's
// default front faces (GL_CCW), so the cull modes and the two-sided stencil keep their Direct3D
// meaning. The window's rows run bottom-up: drawing into it, the device sets the clip origin to
// the upper left (glClipControl), which flips the rows back and keeps the faces as they were, and
// turns the viewport's and clear's rows round; copies between the window and the textures flip.
//
// Render targets: slots 0 to 3 and a depth-stencil slot take the device's own surfaces
// (GetBackBuffer, the automatic depth-stencil surface) or levels of render-target and
// depth-stencil textures. Clears and draws go to what is bound, through one OpenGL framebuffer
// that follows the bound set, inside the viewport; Present always shows the device's own back
// buffer. Reset binds the device's own surfaces again, with the full viewport.
//
// OpenGL has no lost device: a device here is lost only when a test says so (Platform::
// SimulateDeviceState), and a reset fails only when a test makes it fail (Platform::FailResets).
//
// The context belongs to the thread that created the device; calls from any other thread fail
// with D3DERR_INVALIDCALL.
class IDirect3DDevice9 : public Platform::RefCounted<IDirect3DDevice9>
{
public:
    // D3D_OK, or D3DERR_DEVICELOST / D3DERR_DEVICENOTRESET while a test holds the device lost.
    HRESULT TestCooperativeLevel();
    // The adapter's caps with the largest texture sides of the device's context.
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    // Takes new present parameters (the device keeps its window): makes the back buffer and its
    // depth-stencil anew and brings every render state back to its default. Fails with
    // D3DERR_DEVICELOST while the device cannot be reset yet.
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters);
    // Only whole-surface presents to the device window: every argument must be null. Copies the
    // back buffer to the window unless it is drawn there, and swaps; D3DERR_DEVICELOST while the
    // device is lost.
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion);
    HRESULT BeginScene();
    HRESULT EndScene();
    // Only whole-target clears (no rectangles). Clears the channels, depth and stencil bits
    // whatever the write masks are, inside the scissor rectangle while the scissor test is on.
    // Clearing depth or stencil without a depth-stencil buffer is D3DERR_INVALIDCALL.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    // The states of D3DRENDERSTATETYPE; others are D3DERR_INVALIDCALL. A value OpenGL cannot
    // take is kept but leaves the drawing state as it was.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;

    // The device's own buffers as lasting surfaces, each handed out with a reference. Only swap
    // chain 0, buffer 0. GetDepthStencilSurface answers what is bound as the depth-stencil.
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    // Slots 0 to 3; slot 0 is never empty. Setting a target makes the viewport its full size.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    // Null binds none.
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    // Must lie inside the render target of slot 0.
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    // Whole surfaces only, D3DTEXF_NONE: colour to colour (sizes may differ) or depth-stencil to
    // depth-stencil of equal size.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);

    // Textures (Direct3DTexture9.cpp). levels 0 makes the whole chain; sizes are taken as given.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle);
    // A system-memory texture into a default-pool one of the same format and size, level by level.
    HRESULT UpdateTexture(IDirect3DTexture9* source, IDirect3DTexture9* destination);
    // A render-target level into a system-memory surface of the same format and size.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);

    // Drawing (DeviceDrawing.cpp, types in Direct3DVertexBuffer9.h). Buffers are dynamic,
    // default-pool and FVF-less; declarations hold FLOAT1 to FLOAT4 elements of stream 0 whose
    // usages have a fixed attribute location; DrawPrimitive draws triangle lists with the program
    // the bound effect pass made current.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* sharedHandle);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);

    // For the layer's other parts and tests.
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }
    SDL_Window* GetSdlWindow() const { return window; }
    // Makes the device's context current on the calling thread; false on a foreign thread.
    bool MakeCurrent();
    // The OpenGL textures behind the device's own buffers (0 without a depth-stencil). Asking
    // moves the back buffer out of the window, with its pixels, for kOffscreenPresents presents.
    uint32_t GetBackBufferGLName();
    uint32_t GetDepthStencilGLName();
    // While keep is true the back buffer stays out of the window (see Platform::KeepBackBufferOffscreen).
    void KeepOffscreen(bool keep);
    // Whether the back buffer lives in the window's framebuffer now.
    bool OwnBuffersInWindow() const { return ownInWindow; }
    // Presents the back buffer stays out of the window after the last need for its textures.
    static constexpr int kOffscreenPresents = 60;
    // Binds the framebuffer of the bound targets with the viewport and the scissor box, for
    // clearing and drawing.
    void PrepareTarget();
    // Beyond Direct3D 9: while a rectangle is set, drawing, clears and copies between textures
    // reach only inside it when they go into a target of the back buffer's size; the rest of
    // such a target keeps what it holds. Other targets are not clipped. Null lifts it. A frame
    // drawn again in part keeps the rest of the last one this way.
    void SetFrameClip(const RECT* rect);
    bool HasFrameClip() const { return frameClip.has_value(); }
    // Whether Present may be given a rectangle (the same as source and destination) to show
    // that part of the back buffer alone, the rest of the window keeping what it shows.
    bool CanPresentPart();
    // True when the frame clip reaches the bound target and the rectangle lies outside it.
    bool FrameClipMisses(const RECT& rect) const;

private:
    friend class Platform::RefCounted<IDirect3DDevice9>;
    friend class IDirect3D9;
    friend struct DeviceAccess;

    // Completes the parameters as CreateDevice describes and writes them back on success. Takes
    // over one hold on the window (Platform::RetainSdlWindow), released with the device (or at
    // once when no device is made), so the device keeps drawing after DestroyWindow of its window
    // as a Direct3D device does.
    static HRESULT Create(SDL_Window* window, D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice9** device);

    IDirect3DDevice9(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters);
    ~IDirect3DDevice9();

    // Creates the context and the back buffer; the error when either cannot be made.
    HRESULT Init();
    bool CreateBackBuffer();
    void DestroyBackBuffer();
    void ApplySwapInterval() const;
    void ResetStates();
    void ClearTarget(DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    // The whole back buffer, or only the part given.
    void CopyToWindow(const RECT* part = nullptr);
    // StretchRect of a colour surface over the back buffer while it lives in the window.
    HRESULT CopyIntoWindow(const IDirect3DSurface9& source);
    // How a surface's texels are stored in the device, as a texture format.
    D3DFORMAT StorageOf(const IDirect3DSurface9& surface) const;

    // Moving the back buffer between the window and the textures (DeviceWindow.cpp).
    void QueryWindowFormat();
    bool WindowCanHoldOwnBuffers() const;
    void MoveOwnBuffersToWindow();
    void MoveOwnBuffersOffscreen();
    void CopyOwnBuffers(bool toWindow);
    // After a present: counts the presents down and moves into the window when it may.
    void SettleOwnBuffers();
    bool BoundSetIsOwn() const;
    bool BoundSetUsesOwn() const;
    void SetClipOrigin(bool upperLeft);
    // A row of the bound target in OpenGL's window coordinates.
    int TargetRow(DWORD y, DWORD height) const;
    // The own surfaces bound again, the full viewport: after creation and after every Reset.
    void BindOwnTargets();
    void ReleaseBindings();
    void SetFullViewport(const IDirect3DSurface9& target);
    // Pixels from left/top to right/bottom, exclusive.
    struct ClipBox
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    // The frame clip inside the target, when the target is of the back buffer's size and a clip
    // is set.
    std::optional<ClipBox> FrameClipIn(const IDirect3DSurface9* target) const;
    // Copies one rectangle of the bound read framebuffer (top row first) to the same place in the
    // bound draw framebuffer of that height (bottom row first), colour only; nothing for an empty
    // one. The rectangle alone, rather than the whole frame held to it by a scissor: the software
    // rasteriser builds a program of its own for a scissored blit and draws the whole frame
    // through it.
    static void CopyRectUpsideDown(const ClipBox& rect, int height);
    // StretchRect between two textures of one size and one storage, by bytes, held to area; false
    // where the driver refused it.
    bool CopyTexels(const IDirect3DSurface9& source, uint32_t sourceName, const IDirect3DSurface9& destination,
                    uint32_t destinationName, const ClipBox& area);

    SDL_Window* window;
    SDL_GLContext context = nullptr;
    std::thread::id owner;
    D3DPRESENT_PARAMETERS presentParameters;

    uint32_t framebuffer = 0;
    uint32_t colourTexture = 0;
    uint32_t depthStencilTexture = 0;
    bool inScene = false;

    IDirect3DSurface9* ownBackBuffer = nullptr;
    IDirect3DSurface9* ownDepthStencil = nullptr;
    std::array<IDirect3DSurface9*, 4> boundTargets{};
    IDirect3DSurface9* boundDepthStencil = nullptr;
    D3DVIEWPORT9 viewport{};
    uint32_t targetFramebuffer = 0;
    // The bound set changed since targetFramebuffer was last made to follow it.
    bool targetsChanged = true;
    uint32_t blitFramebuffers[2] = {0, 0};
    bool ownInWindow = false;
    bool drawingToWindow = false;
    bool clipControl = false;
    bool copyImage = false;
    bool clipUpperLeft = false;
    bool windowHasAlpha = false;
    bool windowHasDepthStencil = false;
    bool windowHasDepth = false;
    int offscreenPresentsLeft = 0;
    bool keepOffscreen = false;
    Platform::DeviceStates states;
    std::optional<ClipBox> frameClip;
    std::unique_ptr<Platform::WindowPartCopy> partCopy;

    IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;
    IDirect3DVertexBuffer9* streamBuffer = nullptr;
    UINT streamOffset = 0;
    UINT streamStride = 0;
    uint32_t vertexArray = 0;

    HRESULT cooperativeLevel = D3D_OK;
    HRESULT resetFailure = D3D_OK;
    int resetFailuresLeft = 0;
    std::function<void(HRESULT)> resetObserver;
};

namespace Platform
{
    // Pixels top row first, four bytes (R, G, B, A) each.
    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;

        // 0xAARRGGBB of the pixel at (x, y).
        uint32_t PixelARGB(int x, int y) const;
    };

    // The back buffer as it is now: after Present, the frame just presented.
    Image ReadBackBuffer(IDirect3DDevice9* device);

    // Keeps the back buffer out of the window while keep is true (and the usual presents after);
    // tests compare the two places with it.
    void KeepBackBufferOffscreen(IDirect3DDevice9* device, bool keep);

    // D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET or D3D_OK: what TestCooperativeLevel answers from
    // now on, until a successful Reset brings it back to D3D_OK.
    void SimulateDeviceState(IDirect3DDevice9* device, HRESULT level);
    // The next count resets (every one when count is negative) fail with result.
    void FailResets(IDirect3DDevice9* device, HRESULT result, int count);
    // Called with the result of every Reset, after it ran.
    void SetResetObserver(IDirect3DDevice9* device, std::function<void(HRESULT)> observer);
}
