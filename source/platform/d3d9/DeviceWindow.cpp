#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace
{
    GLint defaultBufferBits(GLenum attachment, GLenum size)
    {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_NONE)
            return 0;
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &bits);
        return bits;
    }

    bool hasAlpha(D3DFORMAT format)
    {
        return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5;
    }
}

void IDirect3DDevice9::QueryWindowFormat()
{
    clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    windowHasAlpha = defaultBufferBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) >= 8;
    const GLint depth = defaultBufferBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const GLint stencil = defaultBufferBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    windowHasDepth = depth > 0 || stencil > 0;
    windowHasDepthStencil = depth == 24 && stencil == 8;
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

bool IDirect3DDevice9::WindowCanHoldOwnBuffers() const
{
    if (!clipControl || keepOffscreen)
        return false;
    // A window that shows nothing has no frame worth saving on, and no front buffer to read
    // the frame just presented from.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
        return false;
    if (hasAlpha(presentParameters.BackBufferFormat) && !windowHasAlpha)
        return false;
    // A window's depth buffer would take part in drawing that has none.
    if (depthStencilTexture ? !windowHasDepthStencil : windowHasDepth)
        return false;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    return static_cast<UINT>(width) == presentParameters.BackBufferWidth &&
           static_cast<UINT>(height) == presentParameters.BackBufferHeight;
}

void IDirect3DDevice9::CopyOwnBuffers(bool toWindow)
{
    const auto width = static_cast<GLint>(presentParameters.BackBufferWidth);
    const auto height = static_cast<GLint>(presentParameters.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, toWindow ? framebuffer : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toWindow ? 0 : framebuffer);
    // After a present, the frame just presented: Mesa's software drivers keep the back buffer over
    // a swap, as the headless window's pbuffer does. Where a driver does not, only the first read
    // after frames drawn in the window may miss; the frames after it stay in the textures.
    if (!toWindow)
        glReadBuffer(GL_BACK);
    // A copy writes every channel, whatever the masks and the scissor say.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The textures hold the top row first, the window the bottom row.
    const GLbitfield buffers =
        GL_COLOR_BUFFER_BIT | (depthStencilTexture ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, buffers, GL_NEAREST);
    states.ApplyWriteMasks();
    states.ApplyScissor();
    targetsChanged = true;
}

void IDirect3DDevice9::MoveOwnBuffersToWindow()
{
    if (ownInWindow)
        return;
    CopyOwnBuffers(true);
    ownInWindow = true;
}

void IDirect3DDevice9::MoveOwnBuffersOffscreen()
{
    offscreenPresentsLeft = kOffscreenPresents;
    if (!ownInWindow)
        return;
    CopyOwnBuffers(false);
    ownInWindow = false;
}

void IDirect3DDevice9::SettleOwnBuffers()
{
    if (ownInWindow)
    {
        // A window that changed size shows the back buffer scaled, from the textures.
        if (!WindowCanHoldOwnBuffers())
            MoveOwnBuffersOffscreen();
        return;
    }
    if (offscreenPresentsLeft > 0)
        --offscreenPresentsLeft;
    if (offscreenPresentsLeft == 0 && WindowCanHoldOwnBuffers())
        MoveOwnBuffersToWindow();
}

uint32_t IDirect3DDevice9::GetBackBufferGLName()
{
    MoveOwnBuffersOffscreen();
    return colourTexture;
}

uint32_t IDirect3DDevice9::GetDepthStencilGLName()
{
    MoveOwnBuffersOffscreen();
    return depthStencilTexture;
}

bool IDirect3DDevice9::BoundSetIsOwn() const
{
    return boundTargets[0] == ownBackBuffer && !boundTargets[1] && !boundTargets[2] && !boundTargets[3] &&
           boundDepthStencil == (depthStencilTexture ? ownDepthStencil : nullptr);
}

bool IDirect3DDevice9::BoundSetUsesOwn() const
{
    for (const IDirect3DSurface9* target : boundTargets)
        if (target && target == ownBackBuffer)
            return true;
    return boundDepthStencil && boundDepthStencil == ownDepthStencil;
}

void IDirect3DDevice9::SetClipOrigin(bool upperLeft)
{
    if (!clipControl || upperLeft == clipUpperLeft)
        return;
    glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    clipUpperLeft = upperLeft;
}

int IDirect3DDevice9::TargetRow(DWORD y, DWORD height) const
{
    if (!drawingToWindow)
        return static_cast<int>(y);
    return static_cast<int>(presentParameters.BackBufferHeight) - static_cast<int>(y) - static_cast<int>(height);
}

void IDirect3DDevice9::KeepOffscreen(bool keep)
{
    keepOffscreen = keep;
    if (keep && MakeCurrent())
        MoveOwnBuffersOffscreen();
}

namespace Platform
{
    void KeepBackBufferOffscreen(IDirect3DDevice9* device, bool keep)
    {
        device->KeepOffscreen(keep);
    }
}
