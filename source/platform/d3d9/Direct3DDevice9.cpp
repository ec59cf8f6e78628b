/*
 * Runs a Direct3D 9 style device on an OpenGL context: creation and teardown, the back buffer,
 * presents, clears, render states and resets. Create completes the present parameters, then Init
 * makes the context, the back buffer textures, the own surfaces and the default states in that
 * order, each step using the one before. Methods that touch OpenGL go through MakeCurrent, which
 * ties them to the creating thread. ownInWindow decides whether Present has to copy the back
 * buffer to the window or finds it drawn there. Reset runs the same steps as Init from the back
 * buffer onwards, keeping the context and the window. The free functions at the end reach private
 * device state through DeviceAccess to read pixels back and to provoke lost devices and failing
 * resets.
 */
#include "platform/d3d9/Direct3DDevice9.h"

#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/WindowPartCopy.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace
{
    // Takes eight bits of the colour from shift upwards and maps 0..255 to 0..1, as glClearColor
    // wants them.
    float channel(D3DCOLOR colour, int shift)
    {
        return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
    }

    // What a device can be made with, checked before anything is created. Fills in what windowed
    // mode leaves to the window and the desktop.
    HRESULT CompletePresentParameters(SDL_Window* window, D3DPRESENT_PARAMETERS& parameters)
    {
        // Only windowed mode may leave sizes or format open. A fullscreen request with a zero size
        // or an unknown format falls through to the checks below.
        if (parameters.Windowed)
        {
            int width = 0;
            int height = 0;
            SDL_GL_GetDrawableSize(window, &width, &height);
            // A minimised window can report no drawable area, so the size falls back to 1 and
            // passes the zero check below.
            if (parameters.BackBufferWidth == 0)
                parameters.BackBufferWidth = width > 0 ? static_cast<UINT>(width) : 1;
            if (parameters.BackBufferHeight == 0)
                parameters.BackBufferHeight = height > 0 ? static_cast<UINT>(height) : 1;
            if (parameters.BackBufferFormat == D3DFMT_UNKNOWN)
                parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        }
        if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
        if (!Platform::IsBackBufferFormat(parameters.BackBufferFormat))
            return D3DERR_INVALIDCALL;
        // The automatic depth-stencil texture is made as 24-bit depth with 8-bit stencil, so no
        // other format can be honoured. The format is ignored when no automatic depth-stencil is
        // asked for.
        if (parameters.EnableAutoDepthStencil && parameters.AutoDepthStencilFormat != D3DFMT_D24S8)
            return D3DERR_INVALIDCALL;
        if (parameters.BackBufferCount == 0)
            parameters.BackBufferCount = 1;
        return D3D_OK;
    }
}

// Takes over the caller's hold on the window whatever the outcome. The work is done on a copy of
// the parameters, so a failure leaves the caller's structure and the device pointer untouched.
HRESULT IDirect3DDevice9::Create(SDL_Window* window, D3DPRESENT_PARAMETERS& parameters, IDirect3DDevice9** device)
{
    D3DPRESENT_PARAMETERS wanted = parameters;
    const HRESULT valid = CompletePresentParameters(window, wanted);
    if (FAILED(valid))
    {
        // No device exists yet to give the window back, so it is released here.
        Platform::ReleaseSdlWindow(window);
        return valid;
    }
    // From here on the device holds the window. A failing Init therefore needs only the device's
    // own release, and the destructor lets the window go.
    auto* created = new IDirect3DDevice9(window, wanted);
    const HRESULT result = created->Init();
    if (FAILED(result))
    {
        created->Release();
        return result;
    }
    parameters = wanted;
    *device = created;
    return D3D_OK;
}

IDirect3DDevice9::IDirect3DDevice9(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters)
    : window(window), presentParameters(parameters)
{
    // SDL counts the starts of a subsystem, so this hold keeps video up for the device even if
    // others end theirs first. The destructor gives it back.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
}

IDirect3DDevice9::~IDirect3DDevice9()
{
    // The stream's buffer goes first, while the context it lives in is still there.
    SetStreamSource(0, nullptr, 0, 0);
    SetVertexDeclaration(nullptr);
    ReleaseBindings();
    // Whoever still holds one of the own surfaces finds it without a device.
    for (IDirect3DSurface9* own : {ownBackBuffer, ownDepthStencil})
    {
        if (!own)
            continue;
        // Cleared before the release, since the release may delete the surface.
        own->ownerDevice = nullptr;
        own->Release();
    }
    // The context takes its framebuffer and textures with it; the SDL window outlives it.
    if (context)
        SDL_GL_DeleteContext(context);
    // The window goes after the context that was made for it, and the video subsystem last of all.
    Platform::ReleaseSdlWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// May stop halfway. Members not reached keep their null or zero defaults, which the destructor
// checks for the context and the own surfaces.
HRESULT IDirect3DDevice9::Init()
{
    // SDL reads these attributes when it creates a context, so they have to be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context = SDL_GL_CreateContext(window);
    if (!context)
    {
        OutputDebugStringA((std::string("SDL_GL_CreateContext failed: ") + SDL_GetError() + "\n").c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // Set before the first MakeCurrent, which compares the calling thread with it and would refuse
    // every thread otherwise.
    owner = std::this_thread::get_id();
    // The version can be asked only of a current context, hence the order of the two tests. epoxy
    // gives ten times the major number plus the minor one, so 33 means 3.3.
    if (!MakeCurrent() || epoxy_gl_version() < 33)
        return D3DERR_NOTAVAILABLE;
    if (!CreateBackBuffer())
        return D3DERR_NOTAVAILABLE;
    ownBackBuffer = new IDirect3DSurface9(this, false);
    ownDepthStencil = new IDirect3DSurface9(this, true);
    BindOwnTargets();
    // Needs the back buffer made first, because the defaults depend on whether there is a
    // depth-stencil texture.
    ResetStates();
    ApplySwapInterval();
    QueryWindowFormat();
    return D3D_OK;
}

// Fails on a foreign thread without touching OpenGL. When the context is current already, the
// switch is skipped, so calling this at the start of every method stays cheap.
bool IDirect3DDevice9::MakeCurrent()
{
    if (std::this_thread::get_id() != owner)
    {
        OutputDebugStringA("IDirect3DDevice9: called from a thread that does not own the device\n");
        return false;
    }
    if (SDL_GL_GetCurrentContext() == context)
        return true;
    return SDL_GL_MakeCurrent(window, context) == 0;
}

// Makes the textures in the size of presentParameters and joins them in one framebuffer, then
// clears it. Expects a current context and the old names gone, as DestroyBackBuffer leaves them.
bool IDirect3DDevice9::CreateBackBuffer()
{
    const auto width = static_cast<GLsizei>(presentParameters.BackBufferWidth);
    const auto height = static_cast<GLsizei>(presentParameters.BackBufferHeight);

    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    // Stored as the 32-bit render targets are (StorageOf), so that a copy between the
    // back buffer and one of them moves bytes and draws nothing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter expects mipmaps. With level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);

    if (presentParameters.EnableAutoDepthStencil)
    {
        glGenTextures(1, &depthStencilTexture);
        glBindTexture(GL_TEXTURE_2D, depthStencilTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthStencilTexture, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glViewport(0, 0, width, height);
    // A clear obeys the scissor box while the scissor test is on, and after a Reset an older,
    // smaller box could still be set. The full box lets the clear below reach every pixel.
    glScissor(0, 0, width, height);
    // A new back buffer starts black, its depth far and its stencil 0.
    ClearTarget(D3DCLEAR_TARGET | (depthStencilTexture ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0xFF000000, 1.0f, 0);
    return true;
}

void IDirect3DDevice9::DestroyBackBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colourTexture);
    if (depthStencilTexture)
        glDeleteTextures(1, &depthStencilTexture);
    // The names are zeroed because a depthStencilTexture other than 0 stands for having a
    // depth-stencil. CreateBackBuffer sets it only when one is asked for, so an old name would
    // outlive a Reset to parameters without one.
    framebuffer = 0;
    colourTexture = 0;
    depthStencilTexture = 0;
}

void IDirect3DDevice9::ApplySwapInterval() const
{
    // Immediate presentation does not wait for the vertical retrace; a driver that cannot do
    // either keeps its own.
    SDL_GL_SetSwapInterval(presentParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

void IDirect3DDevice9::ResetStates()
{
    states.SetDefaults(depthStencilTexture != 0);
    states.ApplyAll();
}

HRESULT IDirect3DDevice9::TestCooperativeLevel()
{
    return cooperativeLevel;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    // The context's own limit serves as both the largest width and the largest height.
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    const DWORD largest = side > 0 ? static_cast<DWORD>(side) : 0;
    *caps = D3DCAPS9{D3DDEVTYPE_HAL, D3DADAPTER_DEFAULT, D3DDEVCAPS_HWTRANSFORMANDLIGHT, largest, largest};
    return D3D_OK;
}

// Reasons to fail are tried in order: bad call, provoked failure, device still lost, bad
// parameters. None of these touches the old back buffer. A device at D3DERR_DEVICENOTRESET passes,
// since only D3DERR_DEVICELOST blocks a reset.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    HRESULT result = D3D_OK;
    if (!parameters || !MakeCurrent())
        result = D3DERR_INVALIDCALL;
    else if (resetFailuresLeft != 0)
    {
        // A count of 2 fails two resets and lets the third run. A negative count is not counted
        // down, so it fails every reset until it is set anew.
        if (resetFailuresLeft > 0)
            --resetFailuresLeft;
        result = resetFailure;
    }
    else if (cooperativeLevel == D3DERR_DEVICELOST)
        result = D3DERR_DEVICELOST;
    else
    {
        D3DPRESENT_PARAMETERS wanted = *parameters;
        result = CompletePresentParameters(window, wanted);
        if (SUCCEEDED(result))
        {
            // The bindings are let go before the textures behind the own surfaces are deleted;
            // BindOwnTargets binds those surfaces again once the new textures exist.
            ReleaseBindings();
            DestroyBackBuffer();
            // The new back buffer starts in the textures, whatever the window held.
            ownInWindow = false;
            offscreenPresentsLeft = 0;
            presentParameters = wanted;
            *parameters = wanted;
            result = CreateBackBuffer() ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
        }
        if (SUCCEEDED(result))
        {
            BindOwnTargets();
            ResetStates();
            ApplySwapInterval();
            inScene = false;
            cooperativeLevel = D3D_OK;
        }
    }
    // Reached by every path above, so the observer also hears of rejected and provoked failures.
    if (resetObserver)
        resetObserver(result);
    return result;
}

bool IDirect3DDevice9::CanPresentPart()
{
    if (!MakeCurrent())
        return false;
    // Made at the first question and kept for later presents; Present relies on it, having asked
    // here first.
    if (!partCopy)
        partCopy = std::make_unique<Platform::WindowPartCopy>(window);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    // A window of another size shows the back buffer scaled: a part of it lands elsewhere.
    return partCopy->Available() && windowWidth == static_cast<int>(presentParameters.BackBufferWidth) &&
           windowHeight == static_cast<int>(presentParameters.BackBufferHeight);
}

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                  const RGNDATA* dirtyRegion)
{
    // A partial present needs both rectangles, and they must be equal. One alone, or two that
    // differ, is refused below.
    const bool part = sourceRect && destRect && sourceRect->left == destRect->left &&
                      sourceRect->top == destRect->top && sourceRect->right == destRect->right &&
                      sourceRect->bottom == destRect->bottom;
    if (((sourceRect || destRect) && !part) || destWindowOverride || dirtyRegion || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    if (part && !CanPresentPart())
        return D3DERR_INVALIDCALL;
    if (cooperativeLevel != D3D_OK)
        return D3DERR_DEVICELOST;
    if (part)
    {
        // When the back buffer lives in the window, the frame is there already and only has to be
        // shown.
        if (!ownInWindow)
            CopyToWindow(sourceRect);
        // The window's rows run bottom-up.
        const auto height = static_cast<int>(presentParameters.BackBufferHeight);
        // With a back buffer 600 rows high, a part from top 100 to bottom 150 starts at row 600 -
        // 150 = 450 counted from below and is 50 rows high.
        partCopy->Copy(sourceRect->left, height - sourceRect->bottom, sourceRect->right - sourceRect->left,
                       sourceRect->bottom - sourceRect->top);
    }
    else
    {
        if (!ownInWindow)
            CopyToWindow();
        SDL_GL_SwapWindow(window);
    }
    // Comes after the frame is shown, and only for presents that succeeded, as it counts them
    // towards moving the back buffer into the window.
    SettleOwnBuffers();
    return D3D_OK;
}

void IDirect3DDevice9::CopyToWindow(const RECT* part)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0)
        return; // minimised

    const auto width = static_cast<GLint>(presentParameters.BackBufferWidth);
    const auto height = static_cast<GLint>(presentParameters.BackBufferHeight);
    const bool sameSize = width == windowWidth && height == windowHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit into a framebuffer is cut by the scissor test, which may be on from drawing.
    // ApplyScissor at the end brings the state back.
    glDisable(GL_SCISSOR_TEST);
    // With differing sizes the frame is scaled and the part would land elsewhere, so the whole
    // back buffer is copied instead.
    if (part && sameSize)
    {
        ClipBox rect;
        // Right is held to at least left, and bottom to at least top, so a part outside the back
        // buffer becomes empty and not negative. In a width of 640, left 700 and right 800 both
        // become 640.
        rect.left = std::clamp(static_cast<int>(part->left), 0, width);
        rect.right = std::clamp(static_cast<int>(part->right), rect.left, width);
        rect.top = std::clamp(static_cast<int>(part->top), 0, height);
        rect.bottom = std::clamp(static_cast<int>(part->bottom), rect.top, height);
        CopyRectUpsideDown(rect, height);
    }
    else
    {
        // The window's rows run bottom-up: the top row of the back buffer goes to its top.
        glBlitFramebuffer(0, 0, width, height, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    states.ApplyScissor();
}

// BeginScene and EndScene must alternate: a second begin, or an end without a begin, is refused. A
// successful Reset also ends an open scene.
HRESULT IDirect3DDevice9::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (count != 0 || rects || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    // Checks what is bound now, which need not be the device's own depth-stencil.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !boundDepthStencil)
        return D3DERR_INVALIDCALL;
    PrepareTarget();
    // A clear reaches the viewport only, and inside it the frame clip.
    ClipBox area{static_cast<int>(viewport.X), static_cast<int>(viewport.Y),
                 static_cast<int>(viewport.X + viewport.Width), static_cast<int>(viewport.Y + viewport.Height)};
    if (const std::optional<ClipBox> clip = FrameClipIn(boundTargets[0]))
    {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        // Left and top are settled first so that the box cannot turn negative. A viewport spanning
        // 0 to 640 with a clip from 700 to 800 gives left 700 and right 700, a width of zero that
        // clears nothing.
        area.right = std::max(area.left, std::min(area.right, clip->right));
        area.bottom = std::max(area.top, std::min(area.bottom, clip->bottom));
    }
    // glClear ignores the viewport but obeys the scissor, so the area is imposed as a scissor box
    // even while the scissor render state is off.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, TargetRow(static_cast<DWORD>(area.top), static_cast<DWORD>(area.bottom - area.top)),
              area.right - area.left, area.bottom - area.top);
    ClearTarget(flags, color, z, stencil);
    // The box set for the clear must not hold back later drawing, so the target's own viewport and
    // scissor are set up again.
    PrepareTarget();
    return D3D_OK;
}

// Clears within whatever scissor is in force; setting that up is the caller's part. glClear obeys
// the write masks, so the mask of each buffer to be cleared is opened first, and ApplyWriteMasks
// restores those of the render states.
void IDirect3DDevice9::ClearTarget(DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    GLbitfield buffers = 0;
    if (flags & D3DCLEAR_TARGET)
    {
        buffers |= GL_COLOR_BUFFER_BIT;
        // A D3DCOLOR holds alpha, red, green and blue from the top byte down. 0xFF336699 gives red
        // 0.2, green 0.4, blue 0.6 and alpha 1.
        glClearColor(channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & D3DCLEAR_ZBUFFER)
    {
        buffers |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
        glDepthMask(GL_TRUE);
    }
    if (flags & D3DCLEAR_STENCIL)
    {
        buffers |= GL_STENCIL_BUFFER_BIT;
        // The stencil buffer has eight bits, so only the low byte counts.
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
    }
    if (buffers == 0)
        return;
    glClear(buffers);
    states.ApplyWriteMasks();
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (!Platform::DeviceStates::IsKnown(state) || !MakeCurrent())
        return D3DERR_INVALIDCALL;
    states.Set(state, value);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const
{
    // Reads the device's kept copy of the states and not OpenGL's, so it needs no current context.
    if (!value || !Platform::DeviceStates::IsKnown(state))
        return D3DERR_INVALIDCALL;
    *value = states.Get(state);
    return D3D_OK;
}

// What the free functions below reach inside the device.
struct DeviceAccess
{
    static void SetLevel(IDirect3DDevice9& device, HRESULT level) { device.cooperativeLevel = level; }
    static void FailResets(IDirect3DDevice9& device, HRESULT result, int count)
    {
        device.resetFailure = result;
        device.resetFailuresLeft = count;
    }
    static void SetResetObserver(IDirect3DDevice9& device, std::function<void(HRESULT)> observer)
    {
        device.resetObserver = std::move(observer);
    }
    // The back buffer's pixels in the device's own framebuffer, moved out of the window if need be.
    static GLuint Framebuffer(IDirect3DDevice9& device)
    {
        // Called for its effect: asking for the texture moves the back buffer out of the window,
        // without which the framebuffer could hold an older frame.
        device.GetBackBufferGLName();
        return device.framebuffer;
    }
};

namespace Platform
{
    uint32_t Image::PixelARGB(int x, int y) const
    {
        // Rows follow each other without padding, so in an image 4 wide the pixel (1, 2) starts at
        // byte (2 * 4 + 1) * 4 = 36. The caller keeps x and y inside the image.
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return static_cast<uint32_t>(rgba[at + 3]) << 24 | static_cast<uint32_t>(rgba[at]) << 16 |
               static_cast<uint32_t>(rgba[at + 1]) << 8 | static_cast<uint32_t>(rgba[at + 2]);
    }

    Image ReadBackBuffer(IDirect3DDevice9* device)
    {
        Image image;
        // A null device or a foreign thread gives an empty image of 0 x 0.
        if (!device || !device->MakeCurrent())
            return image;
        const D3DPRESENT_PARAMETERS& parameters = device->GetPresentParameters();
        image.width = static_cast<int>(parameters.BackBufferWidth);
        image.height = static_cast<int>(parameters.BackBufferHeight);
        image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);

        // The back buffer's first row is its top row (see the device), so it reads out in order.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, DeviceAccess::Framebuffer(*device));
        // Rows must be packed tightly to fit the vector. An alignment of 8 would pad the 12 bytes
        // of a row 3 pixels wide to 16 and write past its end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        return image;
    }

    // Any level but D3D_OK makes Present answer D3DERR_DEVICELOST. Unlike ReadBackBuffer, this
    // function and the two below need a device that is not null.
    void SimulateDeviceState(IDirect3DDevice9* device, HRESULT level)
    {
        DeviceAccess::SetLevel(*device, level);
    }

    // Replaces an earlier order; a count of 0 lets resets run again.
    void FailResets(IDirect3DDevice9* device, HRESULT result, int count)
    {
        DeviceAccess::FailResets(*device, result, count);
    }

    // One observer at a time: a new one replaces the last, and an empty function ends the calls.
    void SetResetObserver(IDirect3DDevice9* device, std::function<void(HRESULT)> observer)
    {
        DeviceAccess::SetResetObserver(*device, std::move(observer));
    }
}
