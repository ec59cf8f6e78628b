#include "game/misc/Video.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "platform/video/MediaPlayer.h"

#include "RendererFixture.h"
#include "support/SdlEvents.h"
#include "support/TempFolder.h"

#include "../../../tools/introgen/AsfWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // A later slot of the start signal, to see that the video lets the emission go on, and what
    // it left current.
    struct LaterSlot : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onStart(bool&)
        {
            ++calls;
            contextAfterVideo = SDL_GL_GetCurrentContext();
            return false;
        }
        int calls = 0;
        SDL_GLContext contextAfterVideo = reinterpret_cast<SDL_GLContext>(1);
    };

    constexpr uint32_t kRed = 0xFF0000;
    constexpr uint32_t kBlue = 0x0000FF;

    // The fixture video: one second, red for the first half, blue for the second.
    std::string FixtureVideo(const TestSupport::TempFolder& folder)
    {
        const std::filesystem::path path = folder.Path() / "intro.wmv";
        IntroGen::WriteFixtureVideo(path.string());
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Near(uint32_t colour, uint32_t wanted)
    {
        for (int shift : {0, 8, 16})
        {
            const int a = static_cast<int>((colour >> shift) & 0xFF);
            const int b = static_cast<int>((wanted >> shift) & 0xFF);
            if (std::abs(a - b) > 48)
                return false;
        }
        return true;
    }

    // The display with the desktop window and the Direct3D renderer, a video on its start and the
    // frames it drew, read back.
    class IntroVideo : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            bytes = FixtureVideo(folder);
            Platform::SetPresentedFrameObserver([this](const Platform::PresentedFrame& frame) {
                frames.push_back(frame);
                if (onFrame)
                    onFrame(frame);
            });
        }

        void TearDown() override
        {
            Platform::SetPresentedFrameObserver({});
            RendererFixture::TearDown();
        }

        std::wstring VideoPath() const { return (folder.Path() / "intro.wmv").wstring(); }

        Uint32 WindowId() const
        {
            return SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(window->GetHandle())));
        }

        TestSupport::TempFolder folder;
        std::string bytes;
        std::vector<Platform::PresentedFrame> frames;
        std::function<void(const Platform::PresentedFrame&)> onFrame;
    };
}

TEST(Video, PlaysOnTheDisplaysStartWithoutCancellingIt)
{
    Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay();
    LaterSlot later;
    display->startSignal.connect(&later, &LaterSlot::onStart, 0xFFFFFFFF);
    {
        const Misc::Video video(L"intro.wmv");
        EXPECT_EQ(video.GetFileName(), L"intro.wmv");
        bool cancel = false;
        display->startSignal.emit(cancel);
        EXPECT_FALSE(cancel);
        EXPECT_EQ(later.calls, 1);
    }
    // Gone, the video leaves the signal.
    display->startSignal.disconnect(&later);
    EXPECT_FALSE(display->startSignal.has_connections());
}

TEST_F(IntroVideo, ShowsItsFramesInTurnThenLeavesTheWindowToTheDeviceWithTheCursorShown)
{
    LaterSlot later;
    display->startSignal.connect(&later, &LaterSlot::onStart, 0xFFFFFFFF);
    {
        const Misc::Video video(VideoPath());
        InitDisplay();
    }
    display->startSignal.disconnect(&later);

    // Red, then blue, at their times, over the whole client area.
    ASSERT_GE(frames.size(), 20u);
    EXPECT_TRUE(Near(frames.front().centre, kRed)) << std::hex << frames.front().centre;
    EXPECT_TRUE(Near(frames.back().centre, kBlue)) << std::hex << frames.back().centre;
    size_t changes = 0;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        EXPECT_GE(frames[i].seconds, frames[i - 1].seconds);
        changes += Near(frames[i].centre, kRed) != Near(frames[i - 1].centre, kRed) ? 1 : 0;
    }
    EXPECT_EQ(changes, 1u);
    EXPECT_NEAR(frames.back().seconds, 0.96, 0.05);

    // Its own context was gone before the start went on; the cursor is back; the device draws.
    EXPECT_EQ(later.calls, 1);
    EXPECT_EQ(later.contextAfterVideo, nullptr);
    EXPECT_EQ(ShowCursor(1), 1);
    ShowCursor(0);
    Engine::RTClearParams clear;
    clear.color = Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(renderer->Clear(clear));
    EXPECT_EQ(Platform::ReadBackBuffer(Device()).PixelARGB(kWidth / 2, kHeight / 2), 0xFF00FF00u);
}

TEST_F(IntroVideo, EscapeEndsItAtTheNextLookBetweenFramesAndAClickDoesNot)
{
    onFrame = [this](const Platform::PresentedFrame& frame) {
        if (frame.index == 0)
            TestSupport::PushMouseButtonEvent(WindowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 10);
        if (frame.index == 3)
            TestSupport::PushKeyEvent(WindowId(), SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    };
    const Misc::Video video(VideoPath());
    InitDisplay();
    // The frame after the press is not drawn: 100 ms is two and a half frames.
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(ShowCursor(1), 1);
    ShowCursor(0);
}

// Closing the window stops the engine for good, so the case runs in a fresh process of its own.
TEST_F(IntroVideo, ClosingTheWindowCancelsTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            onFrame = [this](const Platform::PresentedFrame& frame) {
                if (frame.index == 2)
                    TestSupport::PushWindowEvent(WindowId(), SDL_WINDOWEVENT_CLOSE);
            };
            const Misc::Video video(VideoPath());
            const bool started = display->Init();
            std::_Exit(started ? 1 : frames.size() == 3 && ShowCursor(1) == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

// A file whose clock runs past the minute (as one that never ends would) stops there, at once.
TEST_F(IntroVideo, APictureDueAfterAMinuteEndsThePlaybackThere)
{
    {
        IntroGen::AsfWriter writer((folder.Path() / "intro.wmv").string(), 64, 48, 25, 22050);
        const std::vector<uint8_t> rgb(64 * 48 * 3, 200);
        writer.AddPicture(rgb.data());
        writer.SkipPictures(25 * 61);
        writer.AddPicture(rgb.data());
        writer.Finish();
    }
    const Misc::Video video(VideoPath());
    InitDisplay();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ShowCursor(1), 1);
    ShowCursor(0);
}

TEST_F(IntroVideo, AFileThatDoesNotPlayLetsTheStartGoOnWithoutACancel)
{
    // The fixture with the picture's sides in its header (encoded size and bitmap header) claimed
    // beyond any texture.
    std::string huge = bytes;
    const std::string sides("\x40\x00\x00\x00\x30\x00\x00\x00", 8);
    const std::string claimed("\x20\x4E\x00\x00\x20\x4E\x00\x00", 8);
    int patched = 0;
    for (size_t at = huge.find(sides); at != std::string::npos; at = huge.find(sides, at + 1), ++patched)
        huge.replace(at, sides.size(), claimed);
    ASSERT_GE(patched, 2);

    struct Case
    {
        const char* what;
        std::string content; // empty: no file
        size_t mostFrames;
    };
    const Case cases[] = {
        {"missing", "", 0},
        {"a text file", "This is no video.\n", 0},
        {"cut short", bytes.substr(0, bytes.size() * 2 / 5), 25},
        {"sides beyond the largest texture", huge, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder.Path() / "intro.wmv");
        if (!c.content.empty())
            folder.Write("intro.wmv", c.content);
        frames.clear();
        {
            const Misc::Video video(VideoPath());
            InitDisplay();
        }
        EXPECT_LE(frames.size(), c.mostFrames);
        EXPECT_EQ(ShowCursor(1), 1);
        ShowCursor(0);
        TearDown();
        SetUp();
    }
}
