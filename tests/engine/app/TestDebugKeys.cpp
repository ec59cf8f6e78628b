/*
 * Sends key events to the engine's debug key slots and checks what they switch: screenshot
 * requests, the statistics level, pause, single step, debug run and game speed. A screenshot takes
 * two stages: F7 with a modifier leaves a request, and TakeScreenshot later uses it up, reads the
 * back buffer and writes the image file. Fake renderers are installed in the engine's own display
 * where a frame or the statistics text is needed. The engine, its update timer and its display
 * outlive each test, so the fixture and the tests undo what they changed.
 */
#include "engine/render/display/Display.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/Texture2D.h"

#include "engine/input/InputFakes.h"
#include "engine/render/RenderTargetFakes.h"
#include "platform/win32/system/Clock.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Engine::MyEngine;
using Engine::VirtualKeyCode;

namespace
{
    // The bit of the update timer's paused word that F2 flips. The tests mask it out, so other
    // bits in that word do not affect them.
    constexpr uint32_t kPauseBit = 0x40000000;

    // 4 x 2 texels, each of its own red.
    std::vector<uint8_t> picture()
    {
        std::vector<uint8_t> texels;
        // Red runs from 0 to 7 * 30 = 210, so it fits a byte and no two texels are alike; a
        // swapped row or column would show. The result is 8 * 4 = 32 bytes, row by row.
        for (int pixel = 0; pixel < 8; ++pixel)
            texels.insert(texels.end(), {static_cast<uint8_t>(pixel * 30), 200, 10, 255});
        return texels;
    }

    // A renderer whose back buffer's own target holds the picture.
    class PictureRenderer : public Fakes::Renderer
    {
    public:
        explicit PictureRenderer(Engine::DisplayBaseParams* params) : Renderer(params)
        {
            Engine::Texture2DInfo description;
            description.width = 4;
            description.height = 2;
            // EXPECT is used instead of ASSERT, because a fatal assertion returns from its
            // function and cannot be used in a constructor.
            EXPECT_TRUE(frame->CreateFromUserEingabe(description).ok);
            const std::vector<uint8_t> texels = picture();
            EXPECT_TRUE(frame->Lock(frame->GetImageRect(), Engine::LockFlags::WRITE, 0));
            for (int pixel = 0; pixel < 8; ++pixel)
            {
                const uint8_t* rgba = &texels[static_cast<size_t>(pixel) * 4];
                // Bytes become floats from 0 to 1, and the running index becomes a position in
                // rows of four: texel 5 goes to x = 1, y = 1.
                frame->SetLockedTexel(
                    Engine::ColorRGBA(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f),
                    pixel % 4, pixel / 4);
            }
            frame->Unlock(0);
            backBuffer->SetTexture(frame);
        }

        // Counts each attempt to read the frame, so a test can show that no read took place. It
        // returns null when the test wants a frame that cannot be read.
        std::shared_ptr<Engine::RenderTarget> GetOriginalRenderTarget() override
        {
            ++reads;
            return readable ? backBuffer : nullptr;
        }

        bool readable = true;
        int reads = 0;

    private:
        // Both objects are made after the base renderer and before the constructor body, which
        // fills the frame and then hands it to the back buffer. Until then the back buffer has no
        // texture.
        std::shared_ptr<Fakes::MemoryTexture2D> frame = std::make_shared<Fakes::MemoryTexture2D>(this);
        std::shared_ptr<Fakes::RenderTarget> backBuffer = std::make_shared<Fakes::RenderTarget>(this, nullptr);
    };

    // The engine's key slots, driven by hand with a key state of the test's own.
    class DebugKeys : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            engine->SetDebugMode(false);
            Platform::SetLocalTimeOverride(nullptr);
            // Clears the one bit F2 sets and leaves the rest of the paused word alone.
            engine->GetUpdateTimer().paused &= ~kPauseBit;
            // The speed and its inverse are separate fields, so both have to be reset to stay
            // consistent.
            engine->GetUpdateTimer().speed = 1.0;
            engine->GetUpdateTimer().inverse_speed = 1.0;
            engine->SetDebugRun(false);
            engine->SetDebugStep(false);
            // The level can be changed only by pressing F1, which steps 0, 1, 2 and back to 0, so
            // at most two presses are needed.
            while (engine->GetStatisticsMode() != 0)
                cycleStatistics();
            // Uses up a request that a test left open, so that it does not reach the next test. A
            // request is dropped even when no frame can be read.
            engine->TakeScreenshot();
        }

        // The key goes down with the modifiers held; they are down only for this one event.
        void down(VirtualKeyCode::Enumeration key, std::vector<VirtualKeyCode::Enumeration> held = {})
        {
            for (const auto modifier : held)
                keys.down.insert(modifier);
            // The key itself is in the set too, as on a real keyboard. F1 depends on this, since
            // it looks at whether another key is down with it.
            keys.down.insert(key);
            engine->onKeyDown(keys, key, processed);
            keys.down.clear();
        }

        void up(VirtualKeyCode::Enumeration key) { engine->onKeyUp(keys, key, processed); }

        void cycleStatistics()
        {
            // F1 is ignored outside debug mode, so the helper turns it on itself.
            engine->SetDebugMode(true);
            down(VirtualKeyCode::VKC_F1);
        }

        MyEngine* engine = MyEngine::GetInstance();
        InputFakes::FakeKeyState keys;
        Engine::ProcessedList processed{L"DebugKeys"};
    };
}

TEST_F(DebugKeys, F7WithShiftOrCtrlRequestsAScreenshotNamedByTheLocalTime)
{
    // The fields are year, month, day of week, day, hour, minute, second and millisecond. The 4 is
    // therefore the weekday, which is absent from the name, and the 7 is the day: 2024.3.7_9.5.3,
    // without leading zeros.
    const SYSTEMTIME time{2024, 3, 4, 7, 9, 5, 3, 0};
    Platform::SetLocalTimeOverride(&time);

    // F7 alone requests nothing; Ctrl asks for a PNG and Shift for a JPG.
    down(VirtualKeyCode::VKC_F7);
    EXPECT_FALSE(engine->IsScreenshotRequested());

    // The fake key state reports every key's down time as 0, as for a modifier that went down in
    // the same millisecond: the down flag alone makes it held.
    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_CONTROL});
    EXPECT_TRUE(engine->IsScreenshotRequested());
    EXPECT_EQ(engine->GetScreenshotFormat(), Engine::ImageFileFormat::PNG);
    EXPECT_EQ(engine->GetScreenshotName(), L"Screenshot_2024.3.7_9.5.3");

    // With both modifiers held, Shift decides and the format is JPG.
    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_SHIFT, VirtualKeyCode::VKC_CONTROL});
    EXPECT_EQ(engine->GetScreenshotFormat(), Engine::ImageFileFormat::JPG);
}

TEST_F(DebugKeys, FunctionKeysWorkOnlyInDebugMode)
{
    Engine::Timer& timer = engine->GetUpdateTimer();
    // Presses each debug key once, so the same sequence can show no effect without debug mode and
    // its full effect with it. F2 comes once only, as a second press would lift the pause again.
    const auto pressAll = [this] {
        down(VirtualKeyCode::VKC_F1);
        down(VirtualKeyCode::VKC_F2);
        down(VirtualKeyCode::VKC_F3);
        down(VirtualKeyCode::VKC_F4);
        down(VirtualKeyCode::VKC_F3, {VirtualKeyCode::VKC_SHIFT});
    };
    pressAll();
    EXPECT_EQ(engine->GetStatisticsMode(), 0);
    EXPECT_EQ(timer.paused & kPauseBit, 0u);
    EXPECT_FALSE(engine->IsDebugStep());
    EXPECT_FALSE(engine->IsDebugRun());
    EXPECT_EQ(timer.speed, 1.0);

    engine->SetDebugMode(true);
    pressAll();
    EXPECT_EQ(engine->GetStatisticsMode(), 1);
    EXPECT_NE(timer.paused & kPauseBit, 0u);
    EXPECT_TRUE(engine->IsDebugStep());
    EXPECT_TRUE(engine->IsDebugRun());
    // The debug run lasts while F4 is held, so the key-up ends it. The single step asked for by F3
    // has no such key-up.
    up(VirtualKeyCode::VKC_F4);
    EXPECT_FALSE(engine->IsDebugRun());
    down(VirtualKeyCode::VKC_F2);
    EXPECT_EQ(timer.paused & kPauseBit, 0u);
}

TEST_F(DebugKeys, F1CyclesTheStatisticsOnlyAsTheOnlyKeyDown)
{
    cycleStatistics();
    cycleStatistics();
    EXPECT_EQ(engine->GetStatisticsMode(), 2);
    // With A held as well, F1 is not the only key down and the level stays at 2. The next press
    // alone wraps it round to 0.
    down(VirtualKeyCode::VKC_F1, {VirtualKeyCode::VKC_A});
    EXPECT_EQ(engine->GetStatisticsMode(), 2);
    cycleStatistics();
    EXPECT_EQ(engine->GetStatisticsMode(), 0);
}

TEST_F(DebugKeys, ShiftWithF2ToF4SetsTheGameSpeed)
{
    engine->SetDebugMode(true);
    Engine::Timer& timer = engine->GetUpdateTimer();
    down(VirtualKeyCode::VKC_F3, {VirtualKeyCode::VKC_SHIFT});
    down(VirtualKeyCode::VKC_F3, {VirtualKeyCode::VKC_SHIFT});
    // The engine's step is the float 1.1f widened to double, about 1.10000002, and not the double
    // 1.1. The exact comparison works only with the same casts on this side.
    EXPECT_EQ(timer.speed, static_cast<double>(1.1f) * static_cast<double>(1.1f));
    EXPECT_DOUBLE_EQ(timer.inverse_speed, 1.0 / timer.speed);
    down(VirtualKeyCode::VKC_F4, {VirtualKeyCode::VKC_SHIFT});
    // Slowing down undoes one step of the two, but rounding may leave a tiny difference, so this
    // comparison allows for it. The reset by Shift+F2 below has to give exactly 1.0.
    EXPECT_DOUBLE_EQ(timer.speed, static_cast<double>(1.1f));
    down(VirtualKeyCode::VKC_F2, {VirtualKeyCode::VKC_SHIFT});
    EXPECT_EQ(timer.speed, 1.0);
    EXPECT_EQ(timer.inverse_speed, 1.0);
    // With Shift held F2 does not pause.
    EXPECT_EQ(timer.paused & kPauseBit, 0u);
}

TEST_F(DebugKeys, TheRenderStepWritesTheRequestedFrameIntoTheSaveFolder)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    TestSupport::MountList::MountFolder(folder.Root(), -100, false);
    Engine::Display* const display = engine->GetDisplay();
    auto renderer = std::make_shared<PictureRenderer>(&display->GetParams());
    // Display and engine are shared by the tests in a process, so a renderer left behind would be
    // used in place of this one.
    ASSERT_FALSE(display->HasRenderer()) << "the engine's display keeps a renderer of another test";
    ASSERT_TRUE(display->InstallRenderer(renderer));

    const SYSTEMTIME time{2024, 3, 4, 7, 9, 5, 3, 0};
    Platform::SetLocalTimeOverride(&time);
    // Without a request the render step must return false and not even touch the back buffer.
    EXPECT_FALSE(engine->TakeScreenshot());
    EXPECT_EQ(renderer->reads, 0);

    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_CONTROL});
    EXPECT_TRUE(engine->TakeScreenshot());
    EXPECT_FALSE(engine->IsScreenshotRequested());
    ASSERT_TRUE(folder.Exists("Screenshot_2024.3.7_9.5.3.PNG"));
    // PNG loses nothing, so the file can be decoded and its 4 * 2 * 4 = 32 bytes compared with the
    // picture exactly.
    const std::string bytes = folder.Read("Screenshot_2024.3.7_9.5.3.PNG");
    auto file = std::make_shared<Engine::FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     static_cast<unsigned>(bytes.size()));
    const int32_t noLimit[2] = {0, 0};
    const Engine::DecodedImage image = Engine::DecodeImage(file, noLimit, 0, false);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    ASSERT_TRUE(image.pixels);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels->GetData(), image.pixels->GetData() + 32), picture());

    // JPG is lossy, so the test checks that the file exists and does not compare texels.
    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_SHIFT});
    EXPECT_TRUE(engine->TakeScreenshot());
    EXPECT_TRUE(folder.Exists("Screenshot_2024.3.7_9.5.3.JPG"));

    // A frame that can not be read is dropped, and so is the request.
    renderer->readable = false;
    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_SHIFT});
    EXPECT_FALSE(engine->TakeScreenshot());
    EXPECT_FALSE(engine->IsScreenshotRequested());

    // A save folder that takes no file (a folder stands where the new file is written first):
    // the frame is dropped, and the game goes on.
    renderer->readable = true;
    std::filesystem::create_directories(folder.Path() / "Screenshot_2024.3.7_9.5.3.PNG.tmp");
    down(VirtualKeyCode::VKC_F7, {VirtualKeyCode::VKC_CONTROL});
    // Starts as true so that the check below fails unless TakeScreenshot really returned false.
    // Looking for the PNG would prove nothing, because the one from the first request is still in
    // the folder.
    bool written = true;
    EXPECT_NO_THROW(written = engine->TakeScreenshot());
    EXPECT_FALSE(written);
    EXPECT_FALSE(engine->IsScreenshotRequested());

    // Has to be undone here, as TearDown does not touch the display's renderer.
    EXPECT_TRUE(display->UninstallRenderer(renderer));
}

TEST_F(DebugKeys, TheStatisticsTextGrowsWithItsLevelAndShowsPauseAndSpeedAlways)
{
    Engine::Display* const display = engine->GetDisplay();
    auto renderer = std::make_shared<Fakes::Renderer>(&display->GetParams());
    ASSERT_TRUE(display->InstallRenderer(renderer));
    const auto lines = [](const std::wstring& text) {
        std::vector<std::wstring> split;
        std::wistringstream stream(text);
        for (std::wstring line; std::getline(stream, line);)
            split.push_back(line);
        return split;
    };

    // At level 0, with no pause and normal speed, there are three lines, and the caller's extra
    // text is left out.
    const std::vector<std::wstring> shortest = lines(engine->StatisticsText(L"EXTRA"));
    ASSERT_EQ(shortest.size(), 3u);
    EXPECT_EQ(shortest[0], L"StatisticMode (F1): 0");
    EXPECT_EQ(shortest[1], L"RenderAPI: FAKERENDERER");
    EXPECT_TRUE(shortest[2].starts_with(L"FPS: "));

    engine->SetDebugMode(true);
    down(VirtualKeyCode::VKC_F3, {VirtualKeyCode::VKC_SHIFT});
    down(VirtualKeyCode::VKC_F3, {VirtualKeyCode::VKC_SHIFT});
    down(VirtualKeyCode::VKC_F2);
    // Skips the first three lines by their lengths plus 3 line breaks, which works as long as the
    // FPS line keeps its length between the two calls. What follows appears although the level is
    // still 0. Two speed steps give 1.1 * 1.1, shown as 1.21.
    EXPECT_EQ(engine->StatisticsText(L"EXTRA").substr(shortest[0].size() + shortest[1].size() + shortest[2].size() + 3),
              L"Pause Menu (F2): ON\n   Step 1/30s (F3), Step (F4)\nTimefactor:1.21\n"
              L"   +10% (SHIFT-F3),-10% (SHIFT-F4), 100% (SHIFT-F2)\n");

    cycleStatistics();
    cycleStatistics();
    // Clears the counters first, so that the zeros expected below do not depend on what was drawn
    // earlier in the process.
    Engine::FrameStatistics::ResetRender();
    Engine::FrameStatistics::ResetUpdate();
    const std::wstring full = engine->StatisticsText(L"EXTRA");
    EXPECT_NE(full.find(L"\n  Draw Calls: 0  \n  Sprites: 0  \n  Quads: 0  \nWindowAPI: "), std::wstring::npos);
    EXPECT_NE(full.find(L"\nGUISystem: GUI Caching off!\n  Drawn Windows: 0  \n"), std::wstring::npos);
    EXPECT_NE(full.find(L"\nKeyInputAPI: "), std::wstring::npos);
    // At level 2 the caller's text is shown, as the very last line after the window size.
    EXPECT_TRUE(full.ends_with(L"  WindowSize: " + std::to_wstring(display->GetCurrentMode().windowWidth) + L"x" +
                               std::to_wstring(display->GetCurrentMode().windowHeight) + L"  \nEXTRA"));

    EXPECT_TRUE(display->UninstallRenderer(renderer));
}
