/*
 * Runs the engine's update timer by hand against a fake renderer to show two effects of the game
 * object: it clears one texture slot bit, and every half second it updates the texture clock and
 * has textures check their idle time.
 */
#include "game/mahjongg/StoryMahjonggGame.h"

#include "engine/engine/app/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/render/BaseTexture.h"
#include "platform/win32/Clock.h"
#include "support/FakeRenderer.h"
#include "support/TextureSettingsScope.h"

#include <gtest/gtest.h>

namespace
{
    struct CheckCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int checks = 0;
        uint32_t clockSeen = 0;
        // The clock is copied inside the slot, so it shows the value at the moment of the signal.
        int32_t onCheck()
        {
            ++checks;
            clockSeen = Engine::BaseTexture::Clock;
            return 0;
        }
    };
}

TEST(StoryMahjonggGame, KeepsSlot30TexturesAndLetsTexturesCheckTheirIdleTimeTwiceASecond)
{
    TextureSettingsScope restore;
    Engine::FileSystems::Get();
    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::DisplayBaseParams params;
    auto renderer = std::make_shared<Fakes::Renderer>(&params, engine);
    ASSERT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
    CheckCounter counter;
    renderer->autoSuspendCheckSignal.connect(&counter, &CheckCounter::onCheck);

    Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS = 0xFFFFFFFF;
    {
        Mahjongg::StoryMahjonggGame game;
        // 0xFFFFFFFF without bit 30, which is 0x40000000, gives 0xBFFFFFFF.
        EXPECT_EQ(Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS, 0xBFFFFFFFu);

        Platform::SetTickCount(123456);
        engine->GetUpdateTimer().Update(0.3, true);
        EXPECT_EQ(counter.checks, 0);
        // 0.3 + 0.3 = 0.6 seconds passes the half second for the first time.
        engine->GetUpdateTimer().Update(0.3, true);
        EXPECT_EQ(counter.checks, 1);
        // Unsigned subtraction: a clock below 123456 would wrap to a huge number and fail too.
        EXPECT_LT(counter.clockSeen - 123456u, 1000u) << "the clock moves to the tick count before the check";
        engine->GetUpdateTimer().Update(0.5, true);
        EXPECT_EQ(counter.checks, 2) << "the timer starts again";
    }
    engine->GetUpdateTimer().Update(1.0, true);
    EXPECT_EQ(counter.checks, 2) << "the game took its timer with it";
    // The engine outlives the test, so the renderer has to be taken out again.
    EXPECT_TRUE(engine->GetDisplay()->UninstallRenderer(renderer));
}
