/*
 * Finds out once, in the constructor, whether part of the window's back buffer can be copied, and
 * keeps the display and drawable for Copy. Where a check fails Copy does nothing, as it also does
 * for an empty rectangle.
 */
#include "platform/d3d9/WindowPartCopy.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/glx.h>

namespace Platform
{
    WindowPartCopy::WindowPartCopy(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the version filled in beforehand, else it fails.
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        Display* const x11 = info.info.x11.display;
        // SDL may draw through EGL on X11: the copy needs the context to be GLX's.
        if (!x11 || !epoxy_has_glx(x11) || !glXGetCurrentContext() ||
            !epoxy_has_glx_extension(x11, DefaultScreen(x11), "GLX_MESA_copy_sub_buffer"))
            return;
        display = x11;
        drawable = info.info.x11.window;
        available = true;
    }

    void WindowPartCopy::Copy(int x, int y, int width, int height) const
    {
        if (available && width > 0 && height > 0)
            glXCopySubBufferMESA(static_cast<Display*>(display), static_cast<GLXDrawable>(drawable), x, y, width,
                                 height);
    }
}
