#include "platform/video/MediaPlayer.h"

#include "platform/win32/system/FileApi.h"
#include "platform/win32/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Longer than any intro; a file that claims more (or never ends) is cut there.
    constexpr double kMostSeconds = 60.0;
    // Without a window nothing limits the picture but memory.
    constexpr int kHeadlessLargestSide = 4096;
    // The sound is decoded this far ahead of the speaker.
    constexpr double kSoundAhead = 0.5;
    // A frame rate for frames that carry no time of their own.
    constexpr double kDefaultFrameSeconds = 1.0 / 25.0;
    constexpr int kOutputRate = 44100;

    std::mutex g_observerLock;
    std::function<void(const Platform::PresentedFrame&)> g_observer;

    void quietLibraries()
    {
        static std::once_flag once;
        std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
    }

    std::string describe(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return text;
    }

    const char* const kVertexShader = R"(#version 330 core
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

    const char* const kFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
out vec4 colour;
void main()
{
    colour = vec4(texture(picture, uv).rgb, 1.0);
}
)";

    GLuint compile(GLenum kind, const char* source)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }
}

namespace Platform
{
    struct MediaPlayer::Streams
    {
        ~Streams()
        {
            sws_freeContext(scaler);
            swr_free(&resampler);
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&video);
            avcodec_free_context(&audio);
            avformat_close_input(&format);
        }

        AVFormatContext* format = nullptr;
        AVCodecContext* video = nullptr;
        AVCodecContext* audio = nullptr;
        int videoIndex = -1;
        int audioIndex = -1;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        SwsContext* scaler = nullptr;
        SwrContext* resampler = nullptr;
        // What the resampler was made for.
        AVChannelLayout resamplerLayout{};
        int resamplerFormat = -1;
        int resamplerRate = 0;
        int largestSide = kHeadlessLargestSide;

        // The next frame to show, top row first.
        std::vector<uint8_t> rgba;
        int frameWidth = 0;
        int frameHeight = 0;
        bool pending = false;
        double pendingSeconds = 0.0;
        int shown = 0;
        double firstTime = std::numeric_limits<double>::quiet_NaN();
        double lastSeconds = -kDefaultFrameSeconds;
        bool endOfFile = false;
        bool videoDone = false;
    };

    struct MediaPlayer::Surface
    {
        ~Surface()
        {
            if (context)
            {
                // The context takes its objects with it.
                SDL_GL_MakeCurrent(window, nullptr);
                SDL_GL_DeleteContext(context);
            }
            ReleaseSdlWindow(window);
        }

        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        GLuint program = 0;
        GLuint vertices = 0;
        GLuint texture = 0;
        int textureWidth = 0;
        int textureHeight = 0;
        int largestSide = 0;
    };

    struct MediaPlayer::Sound
    {
        ~Sound()
        {
            if (device)
                SDL_CloseAudioDevice(device);
            if (started)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }

        bool started = false;
        SDL_AudioDeviceID device = 0;
        int rate = kOutputRate;
        std::vector<int16_t> samples;
    };

    MediaPlayer::MediaPlayer()
    {
        quietLibraries();
    }

    MediaPlayer::~MediaPlayer()
    {
        Stop();
    }

    bool MediaPlayer::fail(const std::string& reason)
    {
        if (error.empty())
            error = reason;
        return false;
    }

    bool MediaPlayer::RenderFile(const std::wstring& fileName)
    {
        error.clear();
        streams = std::make_unique<Streams>();
        const std::string path = ResolvePath(fileName).string();
        if (const int code = avformat_open_input(&streams->format, path.c_str(), nullptr, nullptr); code < 0)
            return fail("the file does not open as a media file: " + describe(code));
        if (const int code = avformat_find_stream_info(streams->format, nullptr); code < 0)
            return fail("its streams cannot be read: " + describe(code));

        // A stream that is there but cannot be decoded fails the file, as a missing decoder fails
        // the whole graph.
        const auto openDecoder = [this](AVMediaType type, AVCodecContext*& context, int& index) {
            const int found = av_find_best_stream(streams->format, type, -1, -1, nullptr, 0);
            if (found == AVERROR_STREAM_NOT_FOUND)
                return true;
            if (found < 0)
                return false;
            const AVCodecParameters* parameters = streams->format->streams[found]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
            context = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!context || avcodec_parameters_to_context(context, parameters) < 0 ||
                avcodec_open2(context, codec, nullptr) < 0)
            {
                avcodec_free_context(&context);
                return false;
            }
            index = found;
            return true;
        };
        if (!openDecoder(AVMEDIA_TYPE_VIDEO, streams->video, streams->videoIndex))
            return fail("its picture cannot be decoded");
        if (!openDecoder(AVMEDIA_TYPE_AUDIO, streams->audio, streams->audioIndex))
            return fail("its sound cannot be decoded");
        if (!streams->video && !streams->audio)
            return fail("it has no stream to play");
        streams->packet = av_packet_alloc();
        streams->frame = av_frame_alloc();
        if (!streams->packet || !streams->frame)
            return fail("out of memory");
        streams->videoDone = !streams->video;
        return true;
    }

    bool MediaPlayer::SetOwner(HWND window)
    {
        owner = GetSdlWindow(window) ? window : nullptr;
        return owner != nullptr || fail("the window has no surface to draw into");
    }

    bool MediaPlayer::SetWindowPosition(int left, int top, int width, int height)
    {
        if (width < 0 || height < 0)
            return fail("a negative size");
        this->left = left;
        this->top = top;
        this->width = width;
        this->height = height;
        return true;
    }

    bool MediaPlayer::Run()
    {
        if (!streams || !streams->packet)
            return fail("nothing to play");
        if (owner)
        {
            surface = std::make_unique<Surface>();
            // Kept while the context lives, should the window be closed during the video.
            surface->window = RetainSdlWindow(owner);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            surface->context = SDL_GL_CreateContext(surface->window);
            if (!surface->context)
                return fail(std::string("no OpenGL context: ") + SDL_GetError());
            if (SDL_GL_MakeCurrent(surface->window, surface->context) != 0)
                return fail(std::string("the context cannot be made current: ") + SDL_GetError());
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &surface->largestSide);
            streams->largestSide = surface->largestSide;
            const GLuint vertexShader = compile(GL_VERTEX_SHADER, kVertexShader);
            const GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, kFragmentShader);
            surface->program = glCreateProgram();
            glAttachShader(surface->program, vertexShader);
            glAttachShader(surface->program, fragmentShader);
            glLinkProgram(surface->program);
            glDeleteShader(vertexShader);
            glDeleteShader(fragmentShader);
            GLint linked = GL_FALSE;
            glGetProgramiv(surface->program, GL_LINK_STATUS, &linked);
            if (!vertexShader || !fragmentShader || linked != GL_TRUE)
                return fail("the drawing program does not build");
            glGenVertexArrays(1, &surface->vertices);
            glGenTextures(1, &surface->texture);
            glBindTexture(GL_TEXTURE_2D, surface->texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (streams->video)
        {
            const int side = streams->largestSide;
            if (streams->video->width > side || streams->video->height > side)
                return fail("its picture of " + std::to_string(streams->video->width) + " x " +
                            std::to_string(streams->video->height) + " is larger than the largest texture (" +
                            std::to_string(side) + ")");
            // A frame that grows past the limit later is refused by the decoder itself.
            streams->video->max_pixels = static_cast<int64_t>(side) * side;
        }
        if (owner && streams->audio)
        {
            sound = std::make_unique<Sound>();
            sound->started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            SDL_AudioSpec wanted{};
            wanted.freq = kOutputRate;
            wanted.format = AUDIO_S16SYS;
            wanted.channels = 2;
            wanted.samples = 2048;
            SDL_AudioSpec obtained{};
            if (sound->started)
                sound->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
            if (sound->device)
            {
                sound->rate = obtained.freq;
                SDL_PauseAudioDevice(sound->device, 0);
            }
        }
        running = true;
        complete = false;
        start = Clock::now();
        return true;
    }

    void MediaPlayer::Stop()
    {
        running = false;
        sound.reset();
        surface.reset();
        streams.reset();
    }

    bool MediaPlayer::readPacket()
    {
        Streams& s = *streams;
        if (s.endOfFile)
            return false;
        const int code = av_read_frame(s.format, s.packet);
        if (code < 0)
        {
            s.endOfFile = true;
            if (code != AVERROR_EOF)
                fail("the file cannot be read on: " + describe(code));
            // The decoders hand out what they still hold.
            if (s.video)
                avcodec_send_packet(s.video, nullptr);
            if (s.audio)
            {
                avcodec_send_packet(s.audio, nullptr);
                decodeSound();
            }
            return false;
        }
        bool ok = true;
        if (s.packet->stream_index == s.videoIndex)
        {
            const int sent = avcodec_send_packet(s.video, s.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ok = fail("a picture does not decode: " + describe(sent));
        }
        else if (s.packet->stream_index == s.audioIndex)
        {
            const int sent = avcodec_send_packet(s.audio, s.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ok = fail("the sound does not decode: " + describe(sent));
            else
                ok = decodeSound();
        }
        av_packet_unref(s.packet);
        return ok;
    }

    bool MediaPlayer::decodeSound()
    {
        Streams& s = *streams;
        while (true)
        {
            const int code = avcodec_receive_frame(s.audio, s.frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code < 0)
                return fail("the sound does not decode: " + describe(code));
            const AVFrame& frame = *s.frame;
            if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0 || frame.nb_samples <= 0)
            {
                av_frame_unref(s.frame);
                return fail("a sound frame without rate or channels");
            }
            const int rate = sound ? sound->rate : kOutputRate;
            if (!s.resampler || s.resamplerFormat != frame.format || s.resamplerRate != frame.sample_rate ||
                av_channel_layout_compare(&s.resamplerLayout, &frame.ch_layout) != 0)
            {
                swr_free(&s.resampler);
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                // This version of the library takes the layouts without const.
                AVChannelLayout input = frame.ch_layout;
                if (swr_alloc_set_opts2(&s.resampler, &stereo, AV_SAMPLE_FMT_S16, rate, &input,
                                        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                    swr_init(s.resampler) < 0)
                {
                    av_frame_unref(s.frame);
                    return fail("the sound cannot be converted");
                }
                av_channel_layout_uninit(&s.resamplerLayout);
                av_channel_layout_copy(&s.resamplerLayout, &frame.ch_layout);
                s.resamplerFormat = frame.format;
                s.resamplerRate = frame.sample_rate;
            }
            const int room = swr_get_out_samples(s.resampler, frame.nb_samples);
            if (room < 0)
            {
                av_frame_unref(s.frame);
                return fail("the sound cannot be converted");
            }
            std::vector<int16_t> converted(static_cast<size_t>(room) * 2 + 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
            const int made = swr_convert(s.resampler, &out, room, const_cast<const uint8_t**>(frame.extended_data),
                                         frame.nb_samples);
            av_frame_unref(s.frame);
            if (made < 0)
                return fail("the sound cannot be converted");
            if (sound && sound->device)
                SDL_QueueAudio(sound->device, converted.data(), static_cast<Uint32>(made) * 2 * sizeof(int16_t));
        }
    }

    bool MediaPlayer::decodeNextFrame()
    {
        Streams& s = *streams;
        while (!s.videoDone)
        {
            const int code = avcodec_receive_frame(s.video, s.frame);
            if (code == AVERROR_EOF)
            {
                s.videoDone = true;
                return false;
            }
            if (code == AVERROR(EAGAIN))
            {
                if (s.endOfFile)
                    s.videoDone = true;
                else if (!readPacket() && (!s.endOfFile || !error.empty()))
                    return false;
                continue;
            }
            if (code < 0)
                return fail("a picture does not decode: " + describe(code));

            const AVFrame& frame = *s.frame;
            if (frame.width <= 0 || frame.height <= 0 || frame.width > s.largestSide || frame.height > s.largestSide)
            {
                av_frame_unref(s.frame);
                return fail("a picture larger than the largest texture");
            }
            s.scaler = sws_getCachedContext(s.scaler, frame.width, frame.height,
                                            static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                            AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!s.scaler)
            {
                av_frame_unref(s.frame);
                return fail("a picture in a format that cannot be converted");
            }
            s.frameWidth = frame.width;
            s.frameHeight = frame.height;
            s.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
            uint8_t* rows[1] = {s.rgba.data()};
            const int pitch[1] = {frame.width * 4};
            sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, rows, pitch);

            // The presentation time, counted from the first frame; frames without one, or out of
            // order, follow the one before.
            const AVRational base = s.format->streams[s.videoIndex]->time_base;
            double seconds = s.lastSeconds + kDefaultFrameSeconds;
            if (frame.best_effort_timestamp != AV_NOPTS_VALUE && base.den != 0)
            {
                const double time = static_cast<double>(frame.best_effort_timestamp) * av_q2d(base);
                if (std::isnan(s.firstTime) && std::isfinite(time))
                    s.firstTime = time;
                const double fromStart = time - s.firstTime;
                if (std::isfinite(fromStart))
                    seconds = std::max(fromStart, s.lastSeconds);
            }
            av_frame_unref(s.frame);
            s.lastSeconds = seconds;
            s.pendingSeconds = seconds;
            s.pending = true;
            return true;
        }
        return false;
    }

    bool MediaPlayer::drawPending()
    {
        Streams& s = *streams;
        s.pending = false;
        const int index = s.shown++;
        if (!surface)
            return true;
        Surface& d = *surface;
        if (SDL_GL_MakeCurrent(d.window, d.context) != 0)
            return fail(std::string("the context cannot be made current: ") + SDL_GetError());
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (d.textureWidth != s.frameWidth || d.textureHeight != s.frameHeight)
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.frameWidth, s.frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         s.rgba.data());
            d.textureWidth = s.frameWidth;
            d.textureHeight = s.frameHeight;
        }
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.frameWidth, s.frameHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                            s.rgba.data());

        int drawableWidth = 0;
        int drawableHeight = 0;
        SDL_GL_GetDrawableSize(d.window, &drawableWidth, &drawableHeight);
        RECT client{0, 0, 0, 0};
        GetClientRect(owner, &client);
        const double scaleX = client.right > 0 ? static_cast<double>(drawableWidth) / client.right : 1.0;
        const double scaleY = client.bottom > 0 ? static_cast<double>(drawableHeight) / client.bottom : 1.0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, drawableWidth, drawableHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const int x = static_cast<int>(std::lround(left * scaleX));
        const int w = static_cast<int>(std::lround(width * scaleX));
        const int h = static_cast<int>(std::lround(height * scaleY));
        const int y = drawableHeight - static_cast<int>(std::lround(top * scaleY)) - h;
        glViewport(x, y, w, h);
        glUseProgram(d.program);
        glBindVertexArray(d.vertices);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        {
            std::lock_guard lock(g_observerLock);
            if (g_observer)
            {
                uint8_t pixel[4] = {};
                glReadPixels(x + w / 2, y + h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                g_observer(
                    {index, s.pendingSeconds,
                     (static_cast<uint32_t>(pixel[0]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[2]});
            }
        }
        SDL_GL_SwapWindow(d.window);
        return true;
    }

    bool MediaPlayer::GetEvent(long& code, DWORD milliseconds)
    {
        code = 0;
        if (!running || !streams)
        {
            code = EC_COMPLETE;
            return true;
        }
        Streams& s = *streams;
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!complete)
        {
            const double playing = std::chrono::duration<double>(Clock::now() - start).count();
            if (!s.pending && !s.videoDone && !decodeNextFrame() && !error.empty())
                complete = true;
            else if (playing > kMostSeconds || (s.pending && s.pendingSeconds > kMostSeconds))
            {
                fail("it plays longer than " + std::to_string(static_cast<int>(kMostSeconds)) + " seconds");
                complete = true;
            }
            else if (s.pending)
            {
                // Without a window there is nobody to wait for.
                if (!surface || s.pendingSeconds <= playing)
                {
                    if (!drawPending())
                        complete = true;
                    return false;
                }
            }
            else if (s.videoDone)
            {
                // The sound plays on: more of it is decoded while the speaker is short of it.
                const bool speaking = sound && sound->device;
                const double queued = speaking ? static_cast<double>(SDL_GetQueuedAudioSize(sound->device)) /
                                                     (sound->rate * 2.0 * sizeof(int16_t))
                                               : 0.0;
                if (s.audio && !s.endOfFile && (!speaking || queued < kSoundAhead))
                {
                    if (!readPacket() && !error.empty())
                        complete = true;
                    continue;
                }
                if (queued <= 0.0)
                    complete = true;
            }
            if (complete)
                break;
            const Clock::time_point now = Clock::now();
            if (now >= until)
                return false;
            Clock::time_point next = now + std::chrono::milliseconds(10);
            if (s.pending)
                next = start +
                       std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.pendingSeconds));
            std::this_thread::sleep_until(std::min(next, until));
        }
        code = EC_COMPLETE;
        return true;
    }

    void SetPresentedFrameObserver(std::function<void(const PresentedFrame&)> observer)
    {
        std::lock_guard lock(g_observerLock);
        g_observer = std::move(observer);
    }
}
