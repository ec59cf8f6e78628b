/*
 * Turns raw RGB pictures and mono float samples into a finished ASF file through libavcodec and
 * libavformat. The constructor opens both encoders and writes the header; AddPicture and AddSound
 * then feed them, and both end in encode, which hands the finished packets to the one muxer.
 * Pictures and sound keep separate clocks, one counting pictures and the other samples, so neither
 * call moves the other's time. Finish must come last, and once, because the destructor releases
 * what is held but does not write the index.
 */
#pragma once

// Writes a video the way the game's intro is shipped: an ASF file with one WMV2 picture stream and
// one WMA v2 sound stream, both from libavcodec's encoders. The intro's generator and the tests'
// fixture videos are made with it.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace IntroGen
{
    class AsfWriter
    {
    public:
        // Sides must be multiples of 16; the sound is mono at sampleRate, stored as stereo.
        AsfWriter(const std::string& path, int width, int height, int framesPerSecond, int sampleRate)
            : width(width), height(height)
        {
            // The container is chosen by name, so the extension in the path has no say in it.
            if (avformat_alloc_output_context2(&format, nullptr, "asf", path.c_str()) < 0 || !format)
                throw std::runtime_error("no ASF muxer");

            const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
            const AVCodec* soundCodec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
            if (!videoCodec || !soundCodec)
                throw std::runtime_error("no WMV2 or WMA v2 encoder");

            video = avcodec_alloc_context3(videoCodec);
            video->width = width;
            video->height = height;
            video->time_base = {1, framesPerSecond};
            video->framerate = {framesPerSecond, 1};
            video->pix_fmt = AV_PIX_FMT_YUV420P;
            video->gop_size = 12;
            // Asks for a constant quantiser, here 2, instead of a bit rate. global_quality is in
            // lambda units, hence the FF_QP2LAMBDA factor.
            video->flags |= AV_CODEC_FLAG_QSCALE;
            video->global_quality = FF_QP2LAMBDA * 2;
            // Such a muxer wants the codec's setup data in the stream header. The flag has to be
            // set before avcodec_open2, and the parameters are copied after it so that this data
            // goes along.
            if (format->oformat->flags & AVFMT_GLOBALHEADER)
                video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(video, videoCodec, nullptr) < 0)
                throw std::runtime_error("the WMV2 encoder does not open");
            videoStream = avformat_new_stream(format, nullptr);
            avcodec_parameters_from_context(videoStream->codecpar, video);
            // Only a request: the muxer may choose another time base when the header is written,
            // which is why encode rescales each packet.
            videoStream->time_base = video->time_base;

            sound = avcodec_alloc_context3(soundCodec);
            // Takes the encoder's first listed format. encodeSound writes floats, either planar or
            // interleaved, so the format must be one of those two.
            sound->sample_fmt = soundCodec->sample_fmts ? soundCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = sampleRate;
            av_channel_layout_default(&sound->ch_layout, 2);
            sound->bit_rate = 128000;
            sound->time_base = {1, sampleRate};
            if (format->oformat->flags & AVFMT_GLOBALHEADER)
                sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(sound, soundCodec, nullptr) < 0)
                throw std::runtime_error("the WMA v2 encoder does not open");
            soundStream = avformat_new_stream(format, nullptr);
            avcodec_parameters_from_context(soundStream->codecpar, sound);
            soundStream->time_base = sound->time_base;

            // Both streams must exist before the header is written, since it describes them.
            if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
                throw std::runtime_error("cannot write " + path);
            if (avformat_write_header(format, nullptr) < 0)
                throw std::runtime_error("the ASF header cannot be written");

            // One frame serves all the pictures. Its format and sides must be set before
            // av_frame_get_buffer, which works out the planes from them.
            picture = av_frame_alloc();
            picture->format = video->pix_fmt;
            picture->width = width;
            picture->height = height;
            av_frame_get_buffer(picture, 0);
            // Both sizes are equal, so nothing is scaled; the converter only turns RGB into YUV
            // with halved colour planes.
            converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr);
            packet = av_packet_alloc();
        }

        ~AsfWriter()
        {
            sws_freeContext(converter);
            av_frame_free(&picture);
            av_packet_free(&packet);
            avcodec_free_context(&video);
            avcodec_free_context(&sound);
            // Finish leaves pb null after closing, so the file is closed here only when Finish did
            // not get that far.
            if (format && format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }

        AsfWriter(const AsfWriter&) = delete;
        AsfWriter& operator=(const AsfWriter&) = delete;

        // One picture of width x height RGB triples, the top row first.
        void AddPicture(const uint8_t* rgb)
        {
            // The encoder may still hold a reference to the last picture's buffer; this gives the
            // frame a fresh one in that case, so that the old picture is not overwritten.
            av_frame_make_writable(picture);
            const uint8_t* rows[1] = {rgb};
            // Rows are packed without padding: 640 pixels take 1920 bytes.
            const int pitch[1] = {width * 3};
            sws_scale(converter, rows, pitch, 0, height, picture->data, picture->linesize);
            // Counted in units of 1 / framesPerSecond, so at 25 a second picture 50 is shown at
            // two seconds.
            picture->pts = pictures++;
            encode(video, videoStream, picture);
        }

        // Leaves a gap in the pictures' times, as a file whose clock jumps ahead does.
        void SkipPictures(int64_t count) { pictures += count; }

        // Mono samples from -1 to 1.
        void AddSound(const float* samples, size_t count)
        {
            // What the last call left over stays in front, so callers may pass pieces of any
            // length.
            pendingSound.insert(pendingSound.end(), samples, samples + count);
            const size_t frameSize = static_cast<size_t>(sound->frame_size);
            size_t used = 0;
            // The encoder takes whole frames. With a frame size of 1024 and 882 samples a call,
            // the first call encodes nothing; the second finds 1764, encodes 1024 and keeps 740.
            while (pendingSound.size() - used >= frameSize)
            {
                encodeSound(pendingSound.data() + used, frameSize);
                used += frameSize;
            }
            pendingSound.erase(pendingSound.begin(), pendingSound.begin() + static_cast<std::ptrdiff_t>(used));
        }

        // Pads the last sound frame with silence, drains the encoders and writes the index.
        void Finish()
        {
            if (!pendingSound.empty())
            {
                // AddSound leaves less than one frame behind, so this only ever lengthens the
                // buffer.
                pendingSound.resize(static_cast<size_t>(sound->frame_size), 0.0f);
                encodeSound(pendingSound.data(), pendingSound.size());
                pendingSound.clear();
            }
            // A null frame tells an encoder that no more input comes and makes it give up the
            // packets it holds. Both must be drained before the trailer, and neither takes frames
            // afterwards.
            encode(video, videoStream, nullptr);
            encode(sound, soundStream, nullptr);
            if (av_write_trailer(format) < 0)
                throw std::runtime_error("the ASF index cannot be written");
            avio_closep(&format->pb);
        }

    private:
        void encodeSound(const float* samples, size_t count)
        {
            AVFrame* frame = av_frame_alloc();
            frame->format = sound->sample_fmt;
            frame->nb_samples = static_cast<int>(count);
            frame->sample_rate = sound->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &sound->ch_layout);
            av_frame_get_buffer(frame, 0);
            const bool planar = av_sample_fmt_is_planar(sound->sample_fmt);
            for (size_t i = 0; i < count; ++i)
            {
                // Mixed tones can go past full scale, so they are limited here. The one mono value
                // then goes to both channels.
                const float value = std::clamp(samples[i], -1.0f, 1.0f);
                if (planar)
                {
                    reinterpret_cast<float*>(frame->data[0])[i] = value;
                    reinterpret_cast<float*>(frame->data[1])[i] = value;
                }
                else
                {
                    reinterpret_cast<float*>(frame->data[0])[2 * i] = value;
                    reinterpret_cast<float*>(frame->data[0])[2 * i + 1] = value;
                }
            }
            // Counted in samples per channel, which matches the encoder's time base of 1 /
            // sampleRate.
            frame->pts = soundSamples;
            soundSamples += static_cast<int64_t>(count);
            encode(sound, soundStream, frame);
            av_frame_free(&frame);
        }

        void encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
        {
            if (avcodec_send_frame(encoder, frame) < 0)
                throw std::runtime_error("a frame does not encode");
            // One frame may yield no packet or several. The loop ends when the encoder wants more
            // input or, after a null frame, is empty.
            while (avcodec_receive_packet(encoder, packet) == 0)
            {
                av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
                packet->stream_index = stream->index;
                // The muxer orders packets of both streams by time. It takes over the packet's
                // data and leaves the packet blank, ready for the next round.
                if (av_interleaved_write_frame(format, packet) < 0)
                    throw std::runtime_error("a packet cannot be written");
            }
        }

        int width;
        int height;
        AVFormatContext* format = nullptr;
        AVCodecContext* video = nullptr;
        AVCodecContext* sound = nullptr;
        AVStream* videoStream = nullptr;
        AVStream* soundStream = nullptr;
        AVFrame* picture = nullptr;
        AVPacket* packet = nullptr;
        SwsContext* converter = nullptr;
        int64_t pictures = 0;
        int64_t soundSamples = 0;
        // Samples waiting for a full frame; fewer than frame_size between calls.
        std::vector<float> pendingSound;
    };

    // The small video the tests and the fuzz seeds play: one second of 64 x 48 at 25 frames, red
    // for the first twelve frames and blue after, over a quiet square tone at 22,050 samples a second.
    inline void WriteFixtureVideo(const std::string& path)
    {
        AsfWriter writer(path, 64, 48, 25, 22050);
        std::vector<uint8_t> rgb(64 * 48 * 3);
        // 882 samples, exactly one picture's worth, so sound and pictures end together.
        std::vector<float> tone(22050 / 25);
        // Switches between 0 and 0.1 every 25 samples: a period of 50, or 441 Hz. The pattern
        // starts anew with each picture.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.1f * static_cast<float>((i / 25) % 2);
        for (int frame = 0; frame < 25; ++frame)
        {
            for (size_t i = 0; i < rgb.size(); i += 3)
            {
                rgb[i] = frame < 12 ? 255 : 0;
                rgb[i + 1] = 0;
                rgb[i + 2] = frame < 12 ? 0 : 255;
            }
            writer.AddPicture(rgb.data());
            writer.AddSound(tone.data(), tone.size());
        }
        writer.Finish();
    }
}
