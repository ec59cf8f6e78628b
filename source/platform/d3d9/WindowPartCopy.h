#pragma once

struct SDL_Window;

namespace Platform
{
    // Shows one rectangle of a window's back buffer in the window, leaving the rest of what the
    // window shows as it is: a frame drawn again in part is put out in that part only, instead
    // of the whole frame going to the window at every present. Offered where the window system
    // can copy part of a back buffer (GLX with GLX_MESA_copy_sub_buffer on the window's current
    // context); elsewhere Available is false and frames are swapped whole.
    class WindowPartCopy
    {
    public:
        explicit WindowPartCopy(SDL_Window* window);

        bool Available() const { return available; }
        // The rectangle in the window's rows, bottom row 0.
        void Copy(int x, int y, int width, int height) const;

    private:
        bool available = false;
        void* display = nullptr;
        unsigned long drawable = 0;
    };
}
