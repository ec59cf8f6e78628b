#pragma once

#include "platform/win32/window/MessageQueue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

struct SDL_Window;

// What the window calls and the message queue share. Only this layer includes it.
namespace Platform::WindowSystem
{
    struct ClassRecord
    {
        std::wstring name; // as registered
        UINT style = 0;
        WNDPROC procedure = nullptr;
    };

    struct WindowRecord
    {
        HWND handle = nullptr;
        std::wstring className;
        UINT classStyle = 0;
        WNDPROC procedure = nullptr;
        SDL_Window* sdl = nullptr;
        uint32_t sdlId = 0;
        DWORD style = 0;
        std::wstring title;
        // The client area's top-left corner on the screen and its size when not minimised.
        int clientX = 0;
        int clientY = 0;
        int clientWidth = 0;
        int clientHeight = 0;
        bool visible = false;
        bool minimized = false;
        bool maximized = false;
        bool fullscreen = false;
        bool needsPaint = false;
    };

    struct State
    {
        // Guards everything below. Window procedures are never called while it is held.
        std::recursive_mutex mutex;
        std::map<std::wstring, ClassRecord> classes; // by upper-case name
        std::map<HWND, WindowRecord> windows;
        // SDL windows kept past their window's end, with how many holders each has.
        std::map<SDL_Window*, int> sdlRetains;
        uintptr_t nextHandle = 0x10000; // handles are never used twice
        std::deque<MSG> queue;
        bool quitPosted = false;
        int quitCode = 0;
        // A quit request from outside that came while no window existed to be closed.
        bool closePending = false;
        // Keys as of the messages taken from the queue, and as of the SDL events turned into them.
        std::array<bool, 256> keyDown{};
        std::array<bool, 256> asyncKeyDown{};
        uint32_t mouseButtons = 0;    // MK_ flags of the buttons held
        LPARAM lastKeyDownLParam = 0; // what WM_CHAR carries
        POINT cursor{0, 0};
        int cursorCount = 0;
        HCURSOR cursorCurrent = nullptr;
    };

    State& GetState();

    // Initialises SDL's video subsystem on first use; false when there is no video driver.
    bool EnsureVideo();
    bool IsVideoReady();

    // The caller holds the mutex.
    WindowRecord* Find(HWND window);
    WindowRecord* FindBySdlId(uint32_t sdlId);

    // The screen and the part of it not taken by panels.
    RECT ScreenRect();
    RECT WorkArea();

    // The frame a style puts around the client area: left, top (with the caption), right, bottom.
    RECT FrameOf(DWORD style);

    // Turns the pending SDL events into posted messages.
    void PumpEvents();

    // Forgets the queue, the quit request and the key and button states.
    void ResetQueue();
}
