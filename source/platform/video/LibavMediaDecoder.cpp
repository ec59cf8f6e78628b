// The media decoding module: FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample)
// behind the media player's decoder interface. Built as a module of its own; see MediaDecoder.h.
#include "platform/video/MediaDecoder.h"

// Turns a media file into RGBA pictures and 16-bit stereo sound. Open finds the best video and
// audio stream and opens a decoder for each. NextPicture is the pull side: when the video decoder
// runs dry it calls ReadPacket, which feeds one packet to the decoder it belongs to and pushes
// decoded sound straight to the callback. Both paths share one packet, one frame and one error
// text that keeps the first failure. Open has to succeed before packets or pictures are asked for,
// and a picture limit reaches the decoder only when it is set after Open.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{
    // Without a window nothing limits the picture but memory.
    constexpr int kHeadlessLargestSide = 4096;
    // A frame rate for frames that carry no time of their own.
    constexpr double kDefaultFrameSeconds = 1.0 / 25.0;
    // Used until SetSoundOutput gives another rate; the sample format and stereo layout are fixed
    // in decodeSound.
    constexpr int kOutputRate = 44100;

    // The log level belongs to the whole process, so this also silences any other user of the same
    // loaded libraries.
    void quietLibraries()
    {
        static std::once_flag once;
        std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
    }

    // The result of av_strerror is ignored because it writes a generic text even for a code it
    // does not know.
    std::string describe(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return text;
    }

    class LibavMediaDecoder final : public Platform::MediaDecoder
    {
    public:
        LibavMediaDecoder() { quietLibraries(); }

        // Also runs after an Open that failed halfway: each of these calls accepts a null pointer
        // or a zeroed layout, so members that were never made need no test.
        ~LibavMediaDecoder() override
        {
            sws_freeContext(scaler);
            swr_free(&resampler);
            av_channel_layout_uninit(&resamplerLayout);
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&video);
            avcodec_free_context(&audio);
            avformat_close_input(&format);
        }

        bool Open(const char* path) override;
        // Open allocates the packet last and frees it again on failure, so a packet means that
        // every earlier step succeeded.
        bool IsOpen() const override { return packet != nullptr; }
        bool HasPictures() const override { return video != nullptr; }
        bool HasSound() const override { return audio != nullptr; }
        bool LimitPictureSide(int side) override;

        // The rate is read only when decodeSound makes a resampler, so set it before the first
        // sound packet is read. With no callback the sound is still decoded and converted, then
        // dropped.
        void SetSoundOutput(int rate, Platform::DecodedSoundOutput output, void* context) override
        {
            outputRate = rate;
            soundOutput = output;
            soundContext = context;
        }

        bool ReadPacket() override;
        bool NextPicture() override;
        const Platform::DecodedPicture& Picture() const override { return picture; }
        bool EndOfFile() const override { return endOfFile; }
        bool PicturesDone() const override { return videoDone; }
        const std::string& GetError() const override { return error; }

    private:
        // Keeps the first reason, since later failures often follow from it, and returns false so
        // that callers can return the call itself. Nothing clears the text again.
        bool fail(const std::string& reason)
        {
            if (error.empty())
                error = reason;
            return false;
        }

        // Returns true with context still null when the file has no stream of this type; false
        // means there is one that cannot be used.
        bool openDecoder(AVMediaType type, AVCodecContext*& context, int& index);
        bool decodeSound();

        AVFormatContext* format = nullptr;
        AVCodecContext* video = nullptr;
        AVCodecContext* audio = nullptr;
        int videoIndex = -1;
        int audioIndex = -1;
        AVPacket* packet = nullptr;
        // Shared by NextPicture and decodeSound. NextPicture reaches decodeSound through
        // ReadPacket only after the video decoder returned no frame, so no picture is overwritten.
        AVFrame* frame = nullptr;
        SwsContext* scaler = nullptr;
        SwrContext* resampler = nullptr;
        // What the resampler was made for.
        AVChannelLayout resamplerLayout{};
        int resamplerFormat = -1;
        int resamplerRate = 0;
        int largestSide = kHeadlessLargestSide;

        int outputRate = kOutputRate;
        Platform::DecodedSoundOutput soundOutput = nullptr;
        void* soundContext = nullptr;

        // Holds the pixels that picture points to, so they last only until the next call of
        // NextPicture that converts a frame.
        std::vector<uint8_t> rgba;
        Platform::DecodedPicture picture;
        // NaN until a frame with a finite time arrives; that time becomes zero on the picture
        // clock.
        double firstTime = std::numeric_limits<double>::quiet_NaN();
        // One default frame before zero, so a first picture without a time lands at -0.04 + 0.04 =
        // 0 seconds.
        double lastSeconds = -kDefaultFrameSeconds;
        bool endOfFile = false;
        bool videoDone = false;
        std::string error;
    };

    // A stream that is there but cannot be decoded fails the file, as a missing decoder fails the
    // whole graph.
    bool LibavMediaDecoder::openDecoder(AVMediaType type, AVCodecContext*& context, int& index)
    {
        const int found = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        if (found == AVERROR_STREAM_NOT_FOUND)
            return true;
        if (found < 0)
            return false;
        const AVCodecParameters* parameters = format->streams[found]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context || avcodec_parameters_to_context(context, parameters) < 0 ||
            avcodec_open2(context, codec, nullptr) < 0)
        {
            // Sets the context back to null, so HasPictures or HasSound does not report a decoder
            // that failed to open.
            avcodec_free_context(&context);
            return false;
        }
        index = found;
        return true;
    }

    // An object plays one file: once format is set it stays set until destruction, even if a later
    // step fails, and a second Open is refused.
    bool LibavMediaDecoder::Open(const char* path)
    {
        if (format)
            return fail("a file is open already");
        if (const int code = avformat_open_input(&format, path, nullptr, nullptr); code < 0)
            return fail("the file does not open as a media file: " + describe(code));
        if (const int code = avformat_find_stream_info(format, nullptr); code < 0)
            return fail("its streams cannot be read: " + describe(code));
        if (!openDecoder(AVMEDIA_TYPE_VIDEO, video, videoIndex))
            return fail("its picture cannot be decoded");
        if (!openDecoder(AVMEDIA_TYPE_AUDIO, audio, audioIndex))
            return fail("its sound cannot be decoded");
        if (!video && !audio)
            return fail("it has no stream to play");
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
        {
            av_packet_free(&packet);
            return fail("out of memory");
        }
        // With sound only, NextPicture returns false at once, so the caller has to drive
        // ReadPacket itself.
        videoDone = !video;
        return true;
    }

    // Without a video stream the limit is only stored. The cast before the product keeps it in 64
    // bits: a side of 65536 squared would overflow an int.
    bool LibavMediaDecoder::LimitPictureSide(int side)
    {
        largestSide = side;
        if (!video)
            return true;
        if (video->width > side || video->height > side)
            return fail("its picture of " + std::to_string(video->width) + " x " + std::to_string(video->height) +
                        " is larger than the largest texture (" + std::to_string(side) + ")");
        // A frame that grows past the limit later is refused by the decoder itself.
        video->max_pixels = static_cast<int64_t>(side) * side;
        return true;
    }

    // False means either the end or a failure; EndOfFile and GetError tell them apart. Pictures
    // stay in the decoder for NextPicture, while sound is delivered before this returns.
    bool LibavMediaDecoder::ReadPacket()
    {
        if (endOfFile)
            return false;
        const int code = av_read_frame(format, packet);
        if (code < 0)
        {
            // Set for read errors too, so the null packets that start draining are sent just once.
            endOfFile = true;
            if (code != AVERROR_EOF)
                fail("the file cannot be read on: " + describe(code));
            // The decoders hand out what they still hold.
            if (video)
                avcodec_send_packet(video, nullptr);
            if (audio)
            {
                avcodec_send_packet(audio, nullptr);
                // The result is not needed, as this path returns false anyway; a failure is still
                // recorded in error.
                decodeSound();
            }
            return false;
        }
        bool ok = true;
        if (packet->stream_index == videoIndex)
        {
            const int sent = avcodec_send_packet(video, packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ok = fail("a picture does not decode: " + describe(sent));
        }
        else if (packet->stream_index == audioIndex)
        {
            const int sent = avcodec_send_packet(audio, packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ok = fail("the sound does not decode: " + describe(sent));
            else
                ok = decodeSound();
        }
        av_packet_unref(packet);
        return ok;
    }

    // Empties the audio decoder, since one packet may yield several frames or none. Needing more
    // input and being fully drained both count as success.
    bool LibavMediaDecoder::decodeSound()
    {
        while (true)
        {
            const int code = avcodec_receive_frame(audio, frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code < 0)
                return fail("the sound does not decode: " + describe(code));
            const AVFrame& decoded = *frame;
            if (decoded.sample_rate <= 0 || decoded.ch_layout.nb_channels <= 0 || decoded.nb_samples <= 0)
            {
                av_frame_unref(frame);
                return fail("a sound frame without rate or channels");
            }
            // The input format may change in mid-stream, so the resampler is kept only while
            // sample format, rate and layout all match the frame.
            if (!resampler || resamplerFormat != decoded.format || resamplerRate != decoded.sample_rate ||
                av_channel_layout_compare(&resamplerLayout, &decoded.ch_layout) != 0)
            {
                swr_free(&resampler);
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                // This version of the library takes the layouts without const.
                AVChannelLayout input = decoded.ch_layout;
                if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, outputRate, &input,
                                        static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(resampler) < 0)
                {
                    av_frame_unref(frame);
                    return fail("the sound cannot be converted");
                }
                av_channel_layout_uninit(&resamplerLayout);
                // A copy of its own, because the frame's layout is released with the frame.
                av_channel_layout_copy(&resamplerLayout, &decoded.ch_layout);
                resamplerFormat = decoded.format;
                resamplerRate = decoded.sample_rate;
            }
            // An upper bound that includes samples the resampler held back from earlier calls;
            // swr_convert returns the real count.
            const int room = swr_get_out_samples(resampler, decoded.nb_samples);
            if (room < 0)
            {
                av_frame_unref(frame);
                return fail("the sound cannot be converted");
            }
            // Two values per stereo sample: room for 1024 samples gives 2050 values. The extra two
            // keep the buffer from being empty when room is 0.
            std::vector<int16_t> converted(static_cast<size_t>(room) * 2 + 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
            // Planar sound has one pointer per channel, and extended_data lists them all even when
            // there are more than the frame's data array holds.
            const int made = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(decoded.extended_data),
                                         decoded.nb_samples);
            av_frame_unref(frame);
            if (made < 0)
                return fail("the sound cannot be converted");
            // The size is in bytes: 1024 samples make 1024 * 2 * 2 = 4096. The buffer dies with
            // this pass of the loop, so the callback must copy what it wants to keep.
            if (soundOutput)
                soundOutput(soundContext, converted.data(), static_cast<size_t>(made) * 2 * sizeof(int16_t));
        }
    }

    // Returns true with one new picture. False covers both the end, where PicturesDone is true,
    // and a failure.
    bool LibavMediaDecoder::NextPicture()
    {
        while (!videoDone)
        {
            const int code = avcodec_receive_frame(video, frame);
            if (code == AVERROR_EOF)
            {
                videoDone = true;
                return false;
            }
            if (code == AVERROR(EAGAIN))
            {
                // ReadPacket also returns false on reaching the end, but the decoder may still
                // hold pictures then. With no error recorded the loop goes on to collect them
                // until AVERROR_EOF.
                if (endOfFile)
                    videoDone = true;
                else if (!ReadPacket() && (!endOfFile || !error.empty()))
                    return false;
                continue;
            }
            if (code < 0)
                return fail("a picture does not decode: " + describe(code));

            const AVFrame& decoded = *frame;
            // max_pixels bounds only the area: with a side of 4096, a picture of 8192 x 1024 has
            // 8,388,608 pixels, below the 16,777,216 allowed, so each side is tested here.
            if (decoded.width <= 0 || decoded.height <= 0 || decoded.width > largestSide ||
                decoded.height > largestSide)
            {
                av_frame_unref(frame);
                return fail("a picture larger than the largest texture");
            }
            // Makes a new context only when size or format differ from the last frame. Source and
            // target size are equal, so only the pixel format changes.
            scaler = sws_getCachedContext(scaler, decoded.width, decoded.height,
                                          static_cast<AVPixelFormat>(decoded.format), decoded.width, decoded.height,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!scaler)
            {
                av_frame_unref(frame);
                return fail("a picture in a format that cannot be converted");
            }
            rgba.resize(static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height) * 4);
            uint8_t* rows[1] = {rgba.data()};
            // Rows are packed without padding: 1920 pixels take 7680 bytes. The decoder's own rows
            // may be padded, which linesize accounts for.
            const int pitch[1] = {decoded.width * 4};
            sws_scale(scaler, decoded.data, decoded.linesize, 0, decoded.height, rows, pitch);

            // The presentation time, counted from the first frame; frames without one, or out of
            // order, follow the one before.
            const AVRational base = format->streams[videoIndex]->time_base;
            double seconds = lastSeconds + kDefaultFrameSeconds;
            if (decoded.best_effort_timestamp != AV_NOPTS_VALUE && base.den != 0)
            {
                // With a time base of 1/90000, stamps 180000 and 183600 are 2.0 and 2.04 seconds,
                // giving pictures at 0 and 0.04.
                const double time = static_cast<double>(decoded.best_effort_timestamp) * av_q2d(base);
                if (std::isnan(firstTime) && std::isfinite(time))
                    firstTime = time;
                const double fromStart = time - firstTime;
                // A time that runs backwards is raised to the previous picture's, so times never
                // decrease but two pictures may share one.
                if (std::isfinite(fromStart))
                    seconds = std::max(fromStart, lastSeconds);
            }
            picture = {rgba.data(), decoded.width, decoded.height, seconds};
            // Only after picture is filled, because decoded refers to this frame and unref resets
            // its width and height.
            av_frame_unref(frame);
            lastSeconds = seconds;
            return true;
        }
        return false;
    }
}

// C linkage and default visibility keep the name findable for a program that loads the module at
// run time. Null means another interface version or no memory; otherwise the caller owns the
// decoder.
extern "C" __attribute__((visibility("default"))) Platform::MediaDecoder* MahjonggCreateMediaDecoder(int version)
{
    if (version != Platform::kMediaDecoderVersion)
        return nullptr;
    return new (std::nothrow) LibavMediaDecoder();
}
