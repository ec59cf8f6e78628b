/*
 * Plays a file by pulling: RenderFile gets a decoder, Run makes the drawing context and the audio
 * device, and repeated GetEvent calls decode, wait and draw. One picture at a time is held between
 * decodeNextFrame and drawPending, marked by pending, while its pixels stay in the decoder. Sound
 * goes another way: the decoder pushes it through queueSound into SDL's queue, whose length later
 * tells when playback is over. SetOwner has to come before Run, which makes a surface and opens
 * the sound only for an owner it already has.
 */
#include "platform/video/MediaPlayer.h"

#include "platform/video/MediaDecoderModule.h"

#include "platform/win32/system/FileApi.h"
#include "platform/win32/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    constexpr int kOutputRate = 44100;

    // Guards g_observer, which drawPending calls while holding this lock; an observer must
    // therefore not call SetPresentedFrameObserver itself.
    std::mutex g_observerLock;
    std::function<void(const Platform::PresentedFrame&)> g_observer;

    // Makes the four corners from the vertex number alone, so no vertex buffer is needed. The
    // picture's top row is uploaded first, hence the flipped v: vertex 0 lands at (-1, -1), the
    // bottom left, and takes uv (0, 1), the last row.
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

    // Gives 0 when the source does not compile; Run checks for that after linking.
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
    struct MediaPlayer::Surface
    {
        // The context goes before the window it was made for is given back. The window is released
        // even when no context came about.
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
        // The device is closed before the audio subsystem is left, and the subsystem is left only
        // if its start succeeded, which keeps SDL's count of users even.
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

    MediaPlayer::MediaPlayer() = default;

    MediaPlayer::~MediaPlayer()
    {
        Stop();
    }

    // Keeps the first reason, since later failures tend to follow from it, and returns false so
    // that callers can return the call directly.
    bool MediaPlayer::fail(const std::string& reason)
    {
        if (error.empty())
            error = reason;
        return false;
    }

    // At a plain end of the stream the decoder's reason is empty, so error stays empty too.
    // GetEvent relies on this to tell the end from a failure.
    bool MediaPlayer::decoded(bool result)
    {
        if (!result && decoder)
            fail(decoder->GetError());
        return result;
    }

    bool MediaPlayer::RenderFile(const std::wstring& fileName)
    {
        error.clear();
        // A picture still waiting belongs to the decoder replaced below and must not be drawn any
        // more.
        pending = false;
        decoder = CreateMediaDecoder(error);
        if (!decoder)
            return false;
        return decoded(decoder->Open(ResolvePath(fileName).string().c_str()));
    }

    bool MediaPlayer::SetOwner(HWND window)
    {
        // A window that is refused also clears the owner set before.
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
        if (!decoder || !decoder->IsOpen())
            return fail("nothing to play");
        if (owner)
        {
            surface = std::make_unique<Surface>();
            // Kept while the context lives, should the window be closed during the video.
            surface->window = RetainSdlWindow(owner);
            // SDL reads these when the context is created, so they come first; the shaders are
            // written for version 3.3.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            surface->context = SDL_GL_CreateContext(surface->window);
            if (!surface->context)
                return fail(std::string("no OpenGL context: ") + SDL_GetError());
            if (SDL_GL_MakeCurrent(surface->window, surface->context) != 0)
                return fail(std::string("the context cannot be made current: ") + SDL_GetError());
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &surface->largestSide);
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
            // A shader that did not compile is 0, which glDeleteShader ignores, so one test here
            // covers both shaders and the link.
            if (!vertexShader || !fragmentShader || linked != GL_TRUE)
                return fail("the drawing program does not build");
            // The core profile draws nothing without a vertex array bound, even though this one
            // holds no attributes.
            glGenVertexArrays(1, &surface->vertices);
            glGenTextures(1, &surface->texture);
            glBindTexture(GL_TEXTURE_2D, surface->texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Comes after the surface, because the limit is the texture size its context reported.
        if (!decoded(decoder->LimitPictureSide(surface ? surface->largestSide : kHeadlessLargestSide)))
            return false;
        if (owner && decoder->HasSound())
        {
            sound = std::make_unique<Sound>();
            sound->started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            // The callback stays null, which puts the device in queue mode; SDL_QueueAudio in
            // queueSound depends on it.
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
                // The decoder now holds a plain pointer to the Sound, so the Sound has to outlive
                // the decoder's use of it. A device opens paused, hence the call below.
                decoder->SetSoundOutput(sound->rate, &MediaPlayer::queueSound, sound.get());
                SDL_PauseAudioDevice(sound->device, 0);
            }
        }
        running = true;
        complete = false;
        shown = 0;
        // Presentation times count from here. It is taken after the set-up, so the time spent on
        // the context and the device does not make the first frames late.
        start = Clock::now();
        return true;
    }

    void MediaPlayer::Stop()
    {
        running = false;
        // The decoder goes first, as it still holds the pointer to sound given in Run.
        decoder.reset();
        sound.reset();
        surface.reset();
        pending = false;
    }

    void MediaPlayer::queueSound(void* context, const int16_t* samples, size_t bytes)
    {
        const Sound& sound = *static_cast<const Sound*>(context);
        SDL_QueueAudio(sound.device, samples, static_cast<Uint32>(bytes));
    }

    bool MediaPlayer::decodeNextFrame()
    {
        if (!decoded(decoder->NextPicture()))
            return false;
        pending = true;
        pendingSeconds = decoder->Picture().seconds;
        return true;
    }

    bool MediaPlayer::drawPending()
    {
        pending = false;
        // Frames are numbered from 0 since Run, and counted without a surface too.
        const int index = shown++;
        const DecodedPicture& picture = decoder->Picture();
        if (!surface)
            return true;
        Surface& d = *surface;
        // Made current for each frame, as the caller may have switched contexts between two calls.
        if (SDL_GL_MakeCurrent(d.window, d.context) != 0)
            return fail(std::string("the context cannot be made current: ") + SDL_GetError());
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Storage is made anew only when the size changes. The sizes start at 0, so the first
        // picture takes this way.
        if (d.textureWidth != picture.width || d.textureHeight != picture.height)
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         picture.rgba);
            d.textureWidth = picture.width;
            d.textureHeight = picture.height;
        }
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            picture.rgba);

        int drawableWidth = 0;
        int drawableHeight = 0;
        SDL_GL_GetDrawableSize(d.window, &drawableWidth, &drawableHeight);
        RECT client{0, 0, 0, 0};
        GetClientRect(owner, &client);
        // The rectangle is in client units but OpenGL draws in pixels, and the two differ on a
        // scaled display. An empty client area gives 1.0 instead of a division by zero.
        const double scaleX = client.right > 0 ? static_cast<double>(drawableWidth) / client.right : 1.0;
        const double scaleY = client.bottom > 0 ? static_cast<double>(drawableHeight) / client.bottom : 1.0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // glClear respects the scissor but not the viewport, so this blackens the whole window
        // around the picture.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, drawableWidth, drawableHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const int x = static_cast<int>(std::lround(left * scaleX));
        const int w = static_cast<int>(std::lround(width * scaleX));
        const int h = static_cast<int>(std::lround(height * scaleY));
        // OpenGL counts y from the bottom. With a client height of 600, a drawable height of 1200,
        // top 100 and height 400, the scale is 2, h is 800 and y is 1200 - 200 - 800 = 200.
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
                // Read before the swap, after which the back buffer's content is undefined.
                glReadPixels(x + w / 2, y + h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                g_observer(
                    {index, pendingSeconds,
                     (static_cast<uint32_t>(pixel[0]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[2]});
            }
        }
        SDL_GL_SwapWindow(d.window);
        return true;
    }

    bool MediaPlayer::GetEvent(long& code, DWORD milliseconds)
    {
        code = 0;
        // Reports the end at once, so a caller waiting for the event does not wait forever.
        if (!running || !decoder)
        {
            code = EC_COMPLETE;
            return true;
        }
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!complete)
        {
            const double playing = std::chrono::duration<double>(Clock::now() - start).count();
            // Decodes only when no picture waits. A success sets pending and falls through to the
            // tests below; a failure ends playback only if it left a reason.
            if (!pending && !decoder->PicturesDone() && !decodeNextFrame() && !error.empty())
                complete = true;
            else if (playing > kMostSeconds || (pending && pendingSeconds > kMostSeconds))
            {
                fail("it plays longer than " + std::to_string(static_cast<int>(kMostSeconds)) + " seconds");
                complete = true;
            }
            else if (pending)
            {
                // Without a window there is nobody to wait for.
                if (!surface || pendingSeconds <= playing)
                {
                    if (!drawPending())
                        complete = true;
                    // Returns after one frame. If drawing failed, the next call finds complete set
                    // and delivers the event.
                    return false;
                }
            }
            else if (decoder->PicturesDone())
            {
                // The sound plays on: more of it is decoded while the speaker is short of it.
                const bool speaking = sound && sound->device;
                // Bytes queued, turned into seconds: at 44100 Hz a second takes 44100 * 2 * 2 =
                // 176400 bytes, so 88200 bytes are 0.5 seconds.
                const double queued = speaking ? static_cast<double>(SDL_GetQueuedAudioSize(sound->device)) /
                                                     (sound->rate * 2.0 * sizeof(int16_t))
                                               : 0.0;
                if (decoder->HasSound() && !decoder->EndOfFile() && (!speaking || queued < kSoundAhead))
                {
                    if (!decoded(decoder->ReadPacket()) && !error.empty())
                        complete = true;
                    // Goes round without sleeping, to fill the queue or, without a speaker, to run
                    // to the end of the file.
                    continue;
                }
                // With the file read, this waits until the speaker has used up the queue; without
                // a device it is true at once.
                if (queued <= 0.0)
                    complete = true;
            }
            if (complete)
                break;
            const Clock::time_point now = Clock::now();
            if (now >= until)
                return false;
            // Sleeps until the waiting frame is due, or 10 ms to look at the sound again, but not
            // past the caller's time: with a frame due in 40 ms and a wait of 15, it wakes after
            // 15 and returns false.
            Clock::time_point next = now + std::chrono::milliseconds(10);
            if (pending)
                next =
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pendingSeconds));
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
