// The card table's camera on the drawer's per-frame call: SetWindow on an active camera whose
// window did not move, beside reading the window's cached quad alone; aim: at most 2 (the
// camera compares what a refit would read before doing any work).
#include "RetainedHeapMain.h"
#include "TimeAgainst.h"

#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/solitaire/table/Camera.h"

#include <memory>

namespace
{
    void BM_CameraSetWindowAtRest(benchmark::State& state)
    {
        auto window = std::make_shared<Engine::GUIWindow>();
        window->SetSharedPtr(window);
        Engine::GUIShape& shape = window->GetCurrentState().shape;
        shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
        shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 1024.0f, 768.0f)));
        window->InvalidateFromState();

        Solitaire::Camera camera(10.0f, 1.0f);
        camera.active = false;
        camera.SetWindow(window);
        camera.active = true;
        const float cards[4] = {0.0f, 0.0f, 1400.0f, 900.0f};
        camera.SetCardsRect(cards);
        camera.SetWindow(window);

        constexpr int kFrames = 1000;
        Bench::TimeAgainst(
            state, "setwindow/quad", kFrames,
            [&] {
                for (int i = 0; i < kFrames; ++i)
                    camera.SetWindow(window);
                benchmark::DoNotOptimize(camera.offsetX.value);
            },
            [&] {
                float sum = 0.0f;
                for (int i = 0; i < kFrames; ++i)
                    sum += window->GetQuad().GetBoundingRect().left;
                benchmark::DoNotOptimize(sum);
            });
    }
    BENCHMARK(BM_CameraSetWindowAtRest);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
