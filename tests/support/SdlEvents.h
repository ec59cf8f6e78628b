#pragma once

#include <SDL.h>

// SDL events as a display server would deliver them to one window; true when SDL queued them.
namespace TestSupport
{
    inline bool PushKeyEvent(Uint32 windowId, Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode,
                             bool repeat = false)
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = windowId;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        return SDL_PushEvent(&event) == 1;
    }

    inline bool PushWindowEvent(Uint32 windowId, SDL_WindowEventID id, int data1 = 0, int data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = static_cast<Uint8>(id);
        event.window.data1 = data1;
        event.window.data2 = data2;
        return SDL_PushEvent(&event) == 1;
    }
}
