#include "game/misc/Video.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // A later slot of the start signal, to see that the video lets the emission go on.
    struct LaterSlot : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onStart(bool&)
        {
            ++calls;
            return false;
        }
        int calls = 0;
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
