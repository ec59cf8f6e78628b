/*
 * Fills SDL event structures and puts them in SDL's queue, where the program's normal event loop
 * picks them up. Each helper starts from a zeroed event, so fields it does not set are zero, and
 * SDL's event system must be initialised before a call.
 */
#pragma once

#include <SDL.h>

#include <cstring>

// SDL events as a display server would deliver them to one window; true when SDL queued them.
namespace TestSupport
{
    inline bool PushKeyEvent(Uint32 windowId, Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode,
                             bool repeat = false)
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = windowId;
        // The state follows from the type, so the two cannot disagree; a type other than
        // SDL_KEYDOWN counts as released.
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        // SDL returns 1 for a queued event, 0 for a filtered one and a negative value on failure,
        // so comparing with 1 turns both of the others into false.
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

    inline bool PushMouseButtonEvent(Uint32 windowId, Uint32 type, Uint8 button, Uint8 clicks, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = windowId;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        // SDL's click count is passed on as given: 1 for a single click, 2 for a double click.
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        return SDL_PushEvent(&event) == 1;
    }

    inline bool PushMouseMotionEvent(Uint32 windowId, int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.x = x;
        event.motion.y = y;
        return SDL_PushEvent(&event) == 1;
    }

    // Notches away from the user are positive, unless the system flips them.
    inline bool PushMouseWheelEvent(Uint32 windowId, int notches, bool flipped = false)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        // Flipping changes only the direction field; the sign of notches is left to the caller.
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return SDL_PushEvent(&event) == 1;
    }

    inline bool PushTextEvent(Uint32 windowId, const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        // One byte is held back, and the zeroed event supplies the terminator there. SDL2's field
        // has 32 bytes, so a text longer than 31 bytes is cut.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        return SDL_PushEvent(&event) == 1;
    }
}
