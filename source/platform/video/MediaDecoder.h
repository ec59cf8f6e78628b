#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The decoding half of the media player, built as a module of its own (on FFmpeg's libraries) that
// the player loads the first time a file is played: the program itself then starts without the
// hundred libraries the decoders bring, and a start without a video never loads them.
//
// The module and the program are built together; the version tells a module of another build,
// which is refused. Nothing allocated on one side is freed on the other: the decoder is deleted
// through its own destructor, and what it hands out it keeps.

namespace Platform
{
    // The last picture decoded: RGBA, top row first, valid until the next decode.
    struct DecodedPicture
    {
        const uint8_t* rgba = nullptr;
        int width = 0;
        int height = 0;
        // Its presentation time, counted from the first picture.
        double seconds = 0.0;
    };

    // Where the decoded sound goes: interleaved stereo, 16 bits a sample, at the rate given with it.
    using DecodedSoundOutput = void (*)(void* context, const int16_t* samples, size_t bytes);

    class MediaDecoder
    {
    public:
        virtual ~MediaDecoder() = default;

        // Opens the file (a disk path in UTF-8) and the decoders of its first video and first audio
        // stream. False for a missing file, one that is no media file, and one with neither stream
        // that can be decoded.
        virtual bool Open(const char* path) = 0;
        virtual bool IsOpen() const = 0;
        virtual bool HasPictures() const = 0;
        virtual bool HasSound() const = 0;

        // Refuses pictures with a side beyond this, from the stream's header (false) and later frame
        // by frame.
        virtual bool LimitPictureSide(int side) = 0;
        // The sound is converted to this rate and handed to the output; without one it is dropped.
        virtual void SetSoundOutput(int rate, DecodedSoundOutput output, void* context) = 0;

        // Reads one packet and hands it to its decoder; false at the end of the file or an error.
        virtual bool ReadPacket() = 0;
        // Decodes up to the next picture; false when there is none (the end, or an error).
        virtual bool NextPicture() = 0;
        virtual const DecodedPicture& Picture() const = 0;
        virtual bool EndOfFile() const = 0;
        virtual bool PicturesDone() const = 0;

        // Why the first call failed; empty when nothing went wrong.
        virtual const std::string& GetError() const = 0;
    };

    // The module's one entry: a new decoder, or null when the version is not the module's own.
    constexpr int kMediaDecoderVersion = 1;
    constexpr const char* kMediaDecoderEntry = "MahjonggCreateMediaDecoder";
    using CreateMediaDecoderFunction = MediaDecoder* (*)(int version);
}
