#include "engine/render/display/Display.h"

#include "engine/engine/app/MyEngine.h"

#include "support/FakeRenderer.h"
#include "support/FakeWindow.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

using Engine::DisplayFormat;
using Engine::DisplayMode;
using Engine::DisplayModeFullscreen;

// The display under the engine's main loop, its render step running as a worker.
namespace
{
    DisplayMode Mode(int32_t width, int32_t height)
    {
        return DisplayMode(width, height, DisplayFormat::ARGB8_U, 60.0);
    }
}

namespace
{
    // The engine's own display with fakes, the render step running as a worker that holds the
    // render lock shared while it calls the display's Update.
    struct RenderWorkerRig
    {
        RenderWorkerRig()
        {
            engine.SetThreads(Engine::MyEngineThreads::RENDER);
            engine.SetRenderPeriod(1.0 / 120.0);
            renderer->modes = {Mode(1024, 768), Mode(1920, 1080)};
            display.InstallWindow(window);
            display.InstallRenderer(renderer);
            display.GetParams().greaterThanDesktop = true;
            display.GetParams().useResolutionsToUse = false;
            DisplayModeFullscreen start;
            start.SetRenderResolution(1024, 768);
            display.GetParams().currentMode = start;
        }

        // Runs the main loop until done says so (at most 10 s); true when it ended normally and
        // the workers are gone.
        bool RunUntil(const std::function<bool()>& done)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            window->quitWhen = [&] { return done() || std::chrono::steady_clock::now() > deadline; };
            const int32_t code = engine.Start();
            window->quitWhen = nullptr;
            return TestSupport::AllHold({{"the loop ends with code 0", code == 0},
                                         {"it ended because it was done, within 10 s", done()},
                                         {"the workers are gone", !engine.AreWorkersRunning()}});
        }

        Engine::MyEngine& engine = *Engine::MyEngine::GetInstance();
        Engine::Display& display = *engine.GetDisplay();
        std::shared_ptr<Fakes::Window> window = std::make_shared<Fakes::Window>(&display.GetParams());
        std::shared_ptr<Fakes::Renderer> renderer = std::make_shared<Fakes::Renderer>(&display.GetParams(), &engine);
    };

    // The countdown of an unconfirmed change runs out inside the render worker. True when the
    // mode was reverted and the loop ended normally.
    bool RevertInsideRenderWorker()
    {
        RenderWorkerRig rig;
        rig.display.GetParams().confirmationTime = 0.05f;

        std::atomic<bool> reverted = false;
        struct Watch : SigSlot::has_slots<>
        {
            std::atomic<bool>* reverted;
            int32_t onConfirmation(bool kept)
            {
                *reverted = !kept;
                return 0;
            }
        } watch;
        watch.reverted = &reverted;
        rig.display.confirmationSignal.connect(&watch, &Watch::onConfirmation);

        const bool ready = rig.display.Init();
        DisplayModeFullscreen large;
        large.SetRenderResolution(1920, 1080);
        rig.display.SetMode(large, true, true);

        const bool ended = ready && rig.RunUntil([&] { return reverted.load(); });
        return TestSupport::AllHold({{"the display is ready", ready},
                                     {"the loop ended as it should", ended},
                                     {"the mode went back to 1024 wide", rig.display.GetCurrentMode().width == 1024}});
    }

    // A back end that finds its device reset-able again re-applies the current mode from its
    // Update, inside the render worker. True when the mode was applied and the loop ended normally.
    bool LostDeviceRecoveryInsideRenderWorker()
    {
        RenderWorkerRig rig;
        std::atomic<bool> recovered = false;
        rig.renderer->onUpdate = [&] {
            if (recovered)
                return;
            rig.display.SetMode(rig.display.GetCurrentMode(), false, false);
            recovered = true;
        };
        const bool ready = rig.display.Init();
        const bool ended = rig.RunUntil([&] { return recovered.load(); });
        const bool appliedOnce = rig.renderer->appliedModes.size() == 1;
        return TestSupport::AllHold(
            {{"the display is ready", ready},
             {"the loop ended as it should", ended},
             {"the mode was applied once", appliedOnce},
             {"the mode applied is 1024 wide", appliedOnce && rig.renderer->appliedModes.front().width == 1024}});
    }
}

class DisplayDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The render step holds the render lock shared while workers run; the revert it runs when the
// countdown ends needs the lock exclusively, and must get it.
TEST_F(DisplayDeathTest, AnExpiredCountdownRevertsInsideARenderWorker)
{
    EXPECT_EXIT(
        {
            // A deadlock ends the child instead of the test run.
            alarm(20);
            std::_Exit(RevertInsideRenderWorker() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The same for a lost device that the renderer recovers from its Update.
TEST_F(DisplayDeathTest, ALostDeviceIsRecoveredInsideARenderWorker)
{
    EXPECT_EXIT(
        {
            alarm(20);
            std::_Exit(LostDeviceRecoveryInsideRenderWorker() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
