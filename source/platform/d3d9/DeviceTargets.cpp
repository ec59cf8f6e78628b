/*
 * Tracks which colour and depth-stencil surfaces the device draws into, keeps the viewport and
 * copies one surface over another. The setters mostly just record a binding and raise
 * targetsChanged; PrepareTarget later turns the record into OpenGL state and picks either the
 * window's framebuffer or one with textures attached. The frame clip is stored as given and cut to
 * a target's size on use, narrowing both drawing and colour copies. A copy that blits disturbs
 * framebuffers, masks and the scissor, so it ends by restoring the masks and calling
 * PrepareTarget.
 */
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/win32/window/Window.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace
{
    // Sizes the draw buffer list and bounds the slot index, so it has to agree with boundTargets.
    // BoundSetIsOwn names slots 1 to 3 one by one and would need changing along with it.
    constexpr DWORD kSlotCount = 4;

    // The new object gains its reference before the old one loses its own, so putting the object
    // already held into its slot again cannot drop the last reference in between. A null object
    // just empties the slot.
    template <typename T>
    void hold(T*& slot, T* object)
    {
        if (object)
            object->AddRef();
        if (slot)
            slot->Release();
        slot = object;
    }

    // Hands out a surface with a reference, or D3DERR_NOTFOUND when there is none.
    HRESULT handOut(IDirect3DSurface9* surface, IDirect3DSurface9** out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = surface;
        // The caller's pointer has been written by now, so when nothing is bound it reads null
        // rather than keeping its old value.
        if (!surface)
            return D3DERR_NOTFOUND;
        surface->AddRef();
        return D3D_OK;
    }

    // A null surface gives name 0, which detaches whatever the attachment held; the copies use
    // that to clean up after themselves.
    void attach(GLenum framebuffer, GLenum attachment, const IDirect3DSurface9* surface)
    {
        const GLuint name = surface ? surface->GetGLName() : 0;
        const GLint level = surface && name ? static_cast<GLint>(surface->GetLevel()) : 0;
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, name, level);
    }
}

// Slots 1 to 3 stay empty and the depth slot is filled only when the device has a depth texture:
// exactly the set that BoundSetIsOwn recognises, and so the one that can be drawn straight into
// the window.
void IDirect3DDevice9::BindOwnTargets()
{
    ReleaseBindings();
    hold(boundTargets[0], ownBackBuffer);
    if (depthStencilTexture)
        hold(boundDepthStencil, ownDepthStencil);
    SetFullViewport(*ownBackBuffer);
    targetsChanged = true;
}

// Empties slot 0 too, which SetRenderTarget refuses to do. Until a target is bound again,
// SetViewport fails and PrepareTarget sets an empty scissor box.
void IDirect3DDevice9::ReleaseBindings()
{
    for (IDirect3DSurface9*& target : boundTargets)
        hold<IDirect3DSurface9>(target, nullptr);
    hold<IDirect3DSurface9>(boundDepthStencil, nullptr);
    targetsChanged = true;
}

void IDirect3DDevice9::SetFullViewport(const IDirect3DSurface9& target)
{
    viewport = D3DVIEWPORT9{0, 0, target.GetWidth(), target.GetHeight(), 0.0f, 1.0f};
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface)
{
    // There is one swap chain with one back buffer, so any index but 0 is refused.
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    return handOut(ownBackBuffer, surface);
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    return handOut(boundDepthStencil, surface);
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index >= kSlotCount)
        return D3DERR_INVALIDCALL;
    return handOut(boundTargets[index], surface);
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    // Slot 0 must always keep a target, while slots 1 to 3 may be emptied with null.
    if (index >= kSlotCount || (index == 0 && !surface) || (surface && !surface->IsColourTarget()))
        return D3DERR_INVALIDCALL;
    // A surface belongs to this device either directly or through the texture it is a level of;
    // one of the two is enough.
    if (surface && surface->GetOwnerDevice() != this &&
        (!surface->GetTexture() || surface->GetTexture()->device != this))
        return D3DERR_INVALIDCALL;
    hold(boundTargets[index], surface);
    // Binding a surface in any slot resets the viewport to its full size, so a smaller viewport
    // has to be set after the targets.
    if (surface)
        SetFullViewport(*surface);
    targetsChanged = true;
    return D3D_OK;
}

// Null is allowed and means drawing without depth or stencil. Unlike a colour target, a new depth
// surface leaves the viewport alone.
HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    if (surface && !surface->IsDepthStencil())
        return D3DERR_INVALIDCALL;
    hold(boundDepthStencil, surface);
    targetsChanged = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* out) const
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
}

// Only checks and stores the viewport; OpenGL sees it at the next PrepareTarget.
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* wanted)
{
    if (!wanted || !boundTargets[0])
        return D3DERR_INVALIDCALL;
    // The sums are made in 64 bits so they cannot wrap: X of 4294967295 with Width 2 would give 1
    // in 32 bits and pass the check below.
    const uint64_t right = static_cast<uint64_t>(wanted->X) + wanted->Width;
    const uint64_t bottom = static_cast<uint64_t>(wanted->Y) + wanted->Height;
    if (wanted->Width == 0 || wanted->Height == 0 || right > boundTargets[0]->GetWidth() ||
        bottom > boundTargets[0]->GetHeight() || wanted->MinZ < 0.0f || wanted->MaxZ > 1.0f ||
        wanted->MinZ > wanted->MaxZ)
        return D3DERR_INVALIDCALL;
    viewport = *wanted;
    return D3D_OK;
}

void IDirect3DDevice9::PrepareTarget()
{
    // Textures cannot be attached to the window's framebuffer, so a set that mixes an own buffer
    // with a foreign surface needs the own buffers in their textures first. A set with no own
    // buffer in it leaves them in the window. The move binds framebuffers itself and raises
    // targetsChanged, so it has to come before the binding below.
    if (ownInWindow && !BoundSetIsOwn() && BoundSetUsesOwn())
        MoveOwnBuffersOffscreen();
    drawingToWindow = ownInWindow && BoundSetIsOwn();
    // The window keeps its bottom row first and the textures their top row first; switching the
    // clip origin along with the target lets the same vertex positions come out upright in both.
    SetClipOrigin(drawingToWindow);
    if (drawingToWindow)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    else
    {
        if (targetFramebuffer == 0)
            glGenFramebuffers(1, &targetFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    }
    // While the window is drawn to, the flag stays raised, so a change made meanwhile is still
    // attached when drawing next goes to textures.
    if (targetsChanged && !drawingToWindow)
    {
        // The own buffers by their names: binding them is no need for their textures.
        const auto nameOf = [this](const IDirect3DSurface9* surface) -> GLuint {
            if (!surface)
                return 0;
            if (surface == ownBackBuffer)
                return colourTexture;
            if (surface == ownDepthStencil)
                return depthStencilTexture;
            return surface->GetGLName();
        };
        const auto attachSurface = [&](GLenum attachment, const IDirect3DSurface9* surface) {
            const GLuint name = nameOf(surface);
            const GLint level = surface && name ? static_cast<GLint>(surface->GetLevel()) : 0;
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, level);
        };
        GLenum drawBuffers[kSlotCount];
        for (DWORD slot = 0; slot < kSlotCount; ++slot)
        {
            attachSurface(GL_COLOR_ATTACHMENT0 + slot, boundTargets[slot]);
            // An empty slot gets GL_NONE but keeps its place, so shader output 2 still reaches
            // slot 2 when slot 1 is empty.
            drawBuffers[slot] = boundTargets[slot] ? GL_COLOR_ATTACHMENT0 + slot : GL_NONE;
        }
        attachSurface(GL_DEPTH_STENCIL_ATTACHMENT, boundDepthStencil);
        glDrawBuffers(kSlotCount, drawBuffers);
        targetsChanged = false;
    }
    // TargetRow counts rows from the bottom for the window: with a back buffer 600 high, a
    // viewport at Y 100 and 200 high starts at row 300. For textures it stays at 100.
    glViewport(static_cast<GLint>(viewport.X), TargetRow(viewport.Y, viewport.Height),
               static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
    glDepthRange(viewport.MinZ, viewport.MaxZ);
    // The scissor box is the whole target or the frame clip: the engine sets no scissor rectangle
    // of its own.
    const IDirect3DSurface9* first = boundTargets[0];
    if (const std::optional<ClipBox> clip = FrameClipIn(first))
        glScissor(clip->left, TargetRow(static_cast<DWORD>(clip->top), static_cast<DWORD>(clip->bottom - clip->top)),
                  clip->right - clip->left, clip->bottom - clip->top);
    else
        glScissor(0, 0, static_cast<GLsizei>(first ? first->GetWidth() : 0),
                  static_cast<GLsizei>(first ? first->GetHeight() : 0));
    // Besides forcing the test on for a clip, this reapplies the scissor state, which the copies
    // switch off.
    states.SetForcedScissor(FrameClipIn(first).has_value());
}

// Null lifts the clip. The rectangle may reach outside the target, since FrameClipIn cuts it on
// use. If the context cannot be made current, the clip is still stored and the next PrepareTarget
// picks it up.
void IDirect3DDevice9::SetFrameClip(const RECT* rect)
{
    if (rect)
        frameClip = ClipBox{static_cast<int>(rect->left), static_cast<int>(rect->top), static_cast<int>(rect->right),
                            static_cast<int>(rect->bottom)};
    else
        frameClip.reset();
    if (MakeCurrent())
        PrepareTarget();
}

// Right and bottom edges are exclusive: with a clip starting at column 100, a rectangle whose
// right is 100 misses it. Without a clip in force nothing misses.
bool IDirect3DDevice9::FrameClipMisses(const RECT& rect) const
{
    const std::optional<ClipBox> clip = FrameClipIn(boundTargets[0]);
    return clip && (rect.right <= clip->left || rect.left >= clip->right || rect.bottom <= clip->top ||
                    rect.top >= clip->bottom);
}

std::optional<IDirect3DDevice9::ClipBox> IDirect3DDevice9::FrameClipIn(const IDirect3DSurface9* target) const
{
    // The clip is measured in back buffer pixels, so it holds only for targets of that size; with
    // an 800 by 600 back buffer, a 256 by 256 target is drawn whole.
    if (!frameClip || !target || target->GetWidth() != presentParameters.BackBufferWidth ||
        target->GetHeight() != presentParameters.BackBufferHeight)
        return std::nullopt;
    const int width = static_cast<int>(target->GetWidth());
    const int height = static_cast<int>(target->GetHeight());
    ClipBox clip = *frameClip;
    // Each far edge is clamped from its near edge, so the box can be empty but never negative,
    // which glScissor would reject. On a target 800 wide, columns 900 to 1000 become 800 to 800.
    clip.left = std::clamp(clip.left, 0, width);
    clip.right = std::clamp(clip.right, clip.left, width);
    clip.top = std::clamp(clip.top, 0, height);
    clip.bottom = std::clamp(clip.bottom, clip.top, height);
    return clip;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    // Only whole surfaces are copied, without a filter. MakeCurrent stands last so that a call
    // refused for its arguments does not touch the context.
    if (!source || !destination || source == destination || sourceRect || destRect || filter != D3DTEXF_NONE ||
        !MakeCurrent())
        return D3DERR_INVALIDCALL;
    const bool colour = source->IsColourTarget() && destination->IsColourTarget();
    const bool depth = source->IsDepthStencil() && destination->IsDepthStencil();
    const UINT sourceWidth = source->GetWidth();
    const UINT sourceHeight = source->GetHeight();
    const UINT destinationWidth = destination->GetWidth();
    const UINT destinationHeight = destination->GetHeight();
    if (!colour && !depth)
        return D3DERR_INVALIDCALL;
    // Colour may be scaled to the destination's size; depth and stencil must match it exactly.
    if (depth && (sourceWidth != destinationWidth || sourceHeight != destinationHeight))
        return D3DERR_INVALIDCALL;
    // A copy over the whole back buffer needs none of its pixels: while the back buffer is drawn
    // in the window, the copy goes there, and it keeps the back buffer from moving back there no
    // longer than drawing would.
    const bool overOwn = colour && destination == ownBackBuffer;
    if (overOwn && ownInWindow && source->GetGLName())
        return CopyIntoWindow(*source);
    const GLuint sourceName = source->GetGLName();
    const GLuint destinationName = overOwn ? colourTexture : destination->GetGLName();
    if (!sourceName || !destinationName)
        return D3DERR_INVALIDCALL;
    // Between textures that store their texels alike, a copy moves bytes: the driver draws nothing
    // and builds no program for it, where a blit draws the rectangle through a shader of its own.
    if (copyImage && sourceWidth == destinationWidth && sourceHeight == destinationHeight &&
        Platform::SameTexelStorage(StorageOf(*source), StorageOf(*destination)))
    {
        const ClipBox whole{0, 0, static_cast<int>(destinationWidth), static_cast<int>(destinationHeight)};
        const std::optional<ClipBox> clip = colour ? FrameClipIn(destination) : std::nullopt;
        // A failure here is not final: the blit below then tries the same copy.
        if (CopyTexels(*source, sourceName, *destination, destinationName, clip.value_or(whole)))
            return D3D_OK;
    }

    // Both names are made together, so testing the first is enough. The first is read from and the
    // second drawn to; CopyIntoWindow shares them.
    if (blitFramebuffers[0] == 0)
        glGenFramebuffers(2, blitFramebuffers);
    const GLenum attachment = colour ? GL_COLOR_ATTACHMENT0 : GL_DEPTH_STENCIL_ATTACHMENT;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFramebuffers[0]);
    attach(GL_READ_FRAMEBUFFER, attachment, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFramebuffers[1]);
    if (overOwn)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    else
        attach(GL_DRAW_FRAMEBUFFER, attachment, destination);
    if (colour)
    {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    // A copy writes every channel, whatever the masks and the scissor say; only the frame clip
    // holds it: between surfaces of one size by copying the clip alone (a scissored blit costs the
    // software rasteriser a program of its own and the whole surface drawn through it).
    glDisable(GL_SCISSOR_TEST);
    const std::optional<ClipBox> clip = colour ? FrameClipIn(destination) : std::nullopt;
    const bool clipAlone = clip && sourceWidth == destinationWidth && sourceHeight == destinationHeight;
    if (clip && !clipAlone)
    {
        glEnable(GL_SCISSOR_TEST);
        // The rows are used as they are, without TargetRow, because the destination here is a
        // texture with its top row first.
        glScissor(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Clears errors left by earlier calls, so that the check after the blit speaks for this copy
    // alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Both hold their top row first: nothing is flipped.
    const ClipBox from =
        clipAlone ? *clip : ClipBox{0, 0, static_cast<int>(sourceWidth), static_cast<int>(sourceHeight)};
    const ClipBox to =
        clipAlone ? *clip : ClipBox{0, 0, static_cast<int>(destinationWidth), static_cast<int>(destinationHeight)};
    // A clip that leaves no pixels skips the blit, and the copy still counts as done.
    if (to.right > to.left && to.bottom > to.top)
        glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom,
                          colour ? GL_COLOR_BUFFER_BIT : GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    const bool copied = glGetError() == GL_NO_ERROR;
    // The copy framebuffers keep nothing alive.
    attach(GL_READ_FRAMEBUFFER, attachment, nullptr);
    attach(GL_DRAW_FRAMEBUFFER, attachment, nullptr);
    states.ApplyWriteMasks();
    // Binds the drawing target again and resets the scissor box, both replaced by the copy.
    PrepareTarget();
    return copied ? D3D_OK : D3DERR_INVALIDCALL;
}

D3DFORMAT IDirect3DDevice9::StorageOf(const IDirect3DSurface9& surface) const
{
    if (const IDirect3DTexture9* texture = surface.GetTexture())
        return texture->GetFormat();
    // The back buffer's texture is made as an A8R8G8B8 texture is, whatever its format.
    return surface.IsDepthStencil() ? D3DFMT_D24S8 : D3DFMT_A8R8G8B8;
}

// An image copy goes through no framebuffer and ignores masks and scissor, so there is no state to
// restore, but the frame clip has to be passed in as the area.
bool IDirect3DDevice9::CopyTexels(const IDirect3DSurface9& source, GLuint sourceName,
                                  const IDirect3DSurface9& destination, GLuint destinationName, const ClipBox& area)
{
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Both hold their top row first: the rows keep their numbers.
    glCopyImageSubData(sourceName, GL_TEXTURE_2D, static_cast<GLint>(source.GetLevel()), area.left, area.top, 0,
                       destinationName, GL_TEXTURE_2D, static_cast<GLint>(destination.GetLevel()), area.left, area.top,
                       0, area.right - area.left, area.bottom - area.top, 1);
    return glGetError() == GL_NO_ERROR;
}

// Works on the read and draw framebuffers the caller has bound. Giving the destination rows from
// high to low turns the picture over: with a height of 600, source rows 100 to 150 land on rows
// 500 down to 450.
void IDirect3DDevice9::CopyRectUpsideDown(const ClipBox& rect, int height)
{
    if (rect.right > rect.left && rect.bottom > rect.top)
        glBlitFramebuffer(rect.left, rect.top, rect.right, rect.bottom, rect.left, height - rect.top, rect.right,
                          height - rect.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Stands for StretchRect while the back buffer lives in the window. The caller has made sure the
// source has an OpenGL name and the context is current.
HRESULT IDirect3DDevice9::CopyIntoWindow(const IDirect3DSurface9& source)
{
    if (blitFramebuffers[0] == 0)
        glGenFramebuffers(2, blitFramebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFramebuffers[0]);
    attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, &source);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // The texture holds the top row first, the window the bottom row.
    const auto width = static_cast<GLint>(presentParameters.BackBufferWidth);
    const auto height = static_cast<GLint>(presentParameters.BackBufferHeight);
    // Only the frame clip holds the copy; a source of the back buffer's size copies the clip alone.
    const std::optional<ClipBox> clip = FrameClipIn(ownBackBuffer);
    if (clip && source.GetWidth() == presentParameters.BackBufferWidth &&
        source.GetHeight() == presentParameters.BackBufferHeight)
        CopyRectUpsideDown(*clip, height);
    else
    {
        if (clip)
        {
            glEnable(GL_SCISSOR_TEST);
            // The scissor counts from the window's bottom row: with a height of 600, a clip from
            // row 100 to 150 starts at 450.
            glScissor(clip->left, height - clip->bottom, clip->right - clip->left, clip->bottom - clip->top);
        }
        // The destination runs from height down to 0, which flips the picture, and the blit scales
        // it where the sizes differ.
        glBlitFramebuffer(0, 0, static_cast<GLint>(source.GetWidth()), static_cast<GLint>(source.GetHeight()), 0,
                          height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    const bool copied = glGetError() == GL_NO_ERROR;
    attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
    states.ApplyWriteMasks();
    targetsChanged = true;
    PrepareTarget();
    return copied ? D3D_OK : D3DERR_INVALIDCALL;
}
