#pragma once

#include "engine/engine/core/Signals.h"

#include <string>

namespace Engine
{
    class MyEngine;
}

namespace Misc
{
    // The intro video. It hooks itself to the display's start signal, so it plays inside the
    // engine's start-up as soon as the game window exists; closing the window while it plays
    // cancels the start of the program.
    class Video : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        struct PlayResult
        {
            // The window received its quit message during the video.
            bool Cancelled = false;
            // Every step of the playback succeeded.
            bool Succeeded = true;
        };

        explicit Video(const std::wstring& fileName);

        const std::wstring& GetFileName() const { return fileName; }

        // Plays the video and hands its cancellation on; later slots of the start signal still run.
        int32_t onDisplayStart(bool& cancel);

        // Plays the video over the whole client area of the desktop window until it ends, Escape
        // is pressed or the window is closed (Cancelled). Clicks and other keys do not skip it. A
        // file that does not play (missing, damaged, too large) ends it at once without a
        // cancellation, so the start goes on without the video.
        PlayResult Play();

    private:
        Engine::MyEngine* engineInstance;
        std::wstring fileName;
    };
}
