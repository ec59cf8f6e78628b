/*
 * Runs the engine's real main loop in a child process and ends it by closing the desktop window.
 * The fixture logs the window's messages, the child pushes an SDL close event before it starts the
 * loop, and the verdict travels back as the exit code.
 */
#include "plugins/windesktop/DesktopFixture.h"

#include "support/SdlEvents.h"
#include "support/Verdict.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
    // The desktop window under the engine's main loop, its messages noted.
    class WindowClosingTest : public DesktopFixture, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    protected:
        // The window exists only after the base fixture's SetUp, so the signal can be connected no
        // earlier.
        void SetUp() override
        {
            DesktopFixture::SetUp();
            window->messageSignal.connect(this, &WindowClosingTest::onMessage);
        }

        int32_t onMessage(const HWND&, const uint32_t& message, const uint32_t&, const int32_t&)
        {
            listener.messages.push_back(message);
            return 0;
        }

        struct
        {
            std::vector<uint32_t> messages;
        } listener;
    };
}

// The engine's main loop runs once per process, and other cases here end it (a closed window stops
// the engine): this one runs it in a fresh process of its own.
using WinDesktopWindowDeathTest = WindowClosingTest;

TEST_F(WinDesktopWindowDeathTest, ClosingTheWindowEndsTheMainLoopWithExitCodeZero)
{
    // In this style the child starts the test program anew and runs this test from its beginning,
    // instead of continuing a copy of the current process. The fixture thus builds its own engine
    // and window there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine::MyEngine* const loopEngine = engine;
    WinDesktop::WinDesktopWindow* const closing = window.get();
    const std::vector<uint32_t>& messages = listener.messages;
    const Uint32 id = sdlId;
    // The event waits in the queue when Start is called, so the loop can end by itself. If closing
    // did not stop the engine, Start would not return. WM_DESTROY must be logged exactly once, and
    // the handle must be dead.
    EXPECT_EXIT(
        {
            for (auto period : {&Engine::MyEngine::SetRenderPeriod, &Engine::MyEngine::SetUpdatePeriod,
                                &Engine::MyEngine::SetInputPeriod})
                (loopEngine->*period)(1.0 / 120.0);
            const bool fresh = loopEngine->GetState() != -1;
            const bool pushed = TestSupport::PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE, 0, 0);
            const int32_t code = loopEngine->Start();
            const bool closed =
                !IsWindow(closing->GetWindowHandle()) && std::count(messages.begin(), messages.end(), WM_DESTROY) == 1;
            std::_Exit(TestSupport::AllHold({{"the engine had not run before", fresh},
                                             {"the close event was pushed", pushed},
                                             {"Start returns 0", code == 0},
                                             {"the window was destroyed once", closed}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
