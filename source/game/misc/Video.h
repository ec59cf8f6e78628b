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
            // The whole video could be played.
            bool Succeeded = false;
        };

        explicit Video(const std::wstring& fileName);

        const std::wstring& GetFileName() const { return fileName; }

        // Plays the video and hands its cancellation on; later slots of the start signal still run.
        int32_t onDisplayStart(bool& cancel);

        // Video playback is not part of the engine yet: the video ends at once, as a missing file
        // does, and the start goes on without it.
        PlayResult Play();

    private:
        Engine::MyEngine* engineInstance;
        std::wstring fileName;
    };
}
