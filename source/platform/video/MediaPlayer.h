#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Stand-in for the media playback graph that plays the intro video. The decoding (FFmpeg's
// libraries) lies in a module beside the executable that the first file played loads
// (MediaDecoderModule.h); without it no file opens, and the error says why.
//
// The first video stream and the first audio stream of the file are played. The frames are drawn
// at their presentation times into a rectangle of the owner window's client area, with an OpenGL
// context of the player's own that exists only between Run and Stop (the game's Direct3D device is
// made later, on the same window). The sound goes to SDL's default audio device when one opens and
// is dropped otherwise.
//
// There are no threads of its own: the frames are decoded and shown while the caller waits for an
// event (GetEvent), so a caller that looks at its messages between two waits keeps the window
// responsive. A player without an owner window has nothing to show at any time: it runs through
// the streams as fast as they decode.
//
// Playback ends with EC_COMPLETE at the end of the streams, at the first error of the file, and
// 60 seconds after the start (of playing time, or of stream time without a window). A file whose
// picture is larger than the largest texture the context can hold is refused before a frame is
// decoded.

// The event of a graph whose streams have all been played.
constexpr long EC_COMPLETE = 0x01;

namespace Platform
{
    class MediaDecoder;

    class MediaPlayer
    {
    public:
        MediaPlayer();
        ~MediaPlayer();
        MediaPlayer(const MediaPlayer&) = delete;
        MediaPlayer& operator=(const MediaPlayer&) = delete;

        // Opens the file and the decoders of its first video and first audio stream. False for a
        // missing file, one that is no media file, one with neither stream that can be decoded,
        // and when the decoding module cannot be loaded.
        bool RenderFile(const std::wstring& fileName);
        // The window the frames are drawn into; false for a window without an SDL window.
        bool SetOwner(HWND window);
        // The part of the owner's client area the frames fill, stretched to it.
        bool SetWindowPosition(int left, int top, int width, int height);
        // Starts the clock, the drawing and the sound. False when the context cannot be made or the
        // picture is larger than its largest texture.
        bool Run();
        // Shows the frames that become due within the time, or until one was shown: true with the
        // event's code when the graph has an event (EC_COMPLETE), false when none came.
        bool GetEvent(long& code, DWORD milliseconds);
        // Ends the drawing and the sound; the context is gone afterwards.
        void Stop();

        // Why the last call failed, or why playback ended early; empty when nothing went wrong.
        const std::string& GetError() const { return error; }

    private:
        struct Surface;
        struct Sound;

        bool fail(const std::string& reason);
        // Takes the decoder's reason when a call of it failed.
        bool decoded(bool result);
        // Decodes up to the next picture; false when there is none (the end, or an error).
        bool decodeNextFrame();
        bool drawPending();
        static void queueSound(void* context, const int16_t* samples, size_t bytes);

        std::unique_ptr<MediaDecoder> decoder;
        std::unique_ptr<Surface> surface;
        std::unique_ptr<Sound> sound;
        HWND owner = nullptr;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        // The picture decoded last, shown when its time comes.
        bool pending = false;
        double pendingSeconds = 0.0;
        int shown = 0;
        std::chrono::steady_clock::time_point start;
        bool running = false;
        bool complete = false;
        std::string error;
    };

    // What a test sees of each frame the player drew: its number, its presentation time and the
    // colour read back from the middle of the drawn rectangle (0xRRGGBB).
    struct PresentedFrame
    {
        int index = 0;
        double seconds = 0.0;
        uint32_t centre = 0;
    };

    // Called after each drawn frame, before it is shown; an empty function stops the reading back.
    void SetPresentedFrameObserver(std::function<void(const PresentedFrame&)> observer);
}
