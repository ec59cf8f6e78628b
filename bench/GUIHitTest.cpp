// Finding the window under the cursor on a screen of 300 windows: 15 top-level panels of 19
// children each, every window with a picture set and one text, 20 of them clipping their children
// to their client area. The benchmark times the engine's way and a plain reference in the same
// run and reports their ratio:
// - ratio_vs_contains: GUISystem::FindWindowAt at 1,000 points spread over the screen against
//   QUAD::Contains over the same windows' quads, topmost first, until one contains the point.
//   Aim: at most 3.
#include "TimeAgainst.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Bench::TimeAgainst;
    using namespace Engine;

    constexpr int kPanels = 15;
    constexpr int kChildren = 19;
    constexpr int kPoints = 1000;

    void Prepare()
    {
        static const bool kPrepared = [] {
            for (int level = 0; level < 4; ++level)
            {
                Log::ReportingLevel(level) = LogThreshold::OFF;
                Log::ConsoleLevel(level) = LogThreshold::OFF;
            }
            Log::ToConsole() = false;
            Log::ToOutput() = false;
            try
            {
                MyEngine::GetInstance()->GetDisplay();
            }
            catch (const error&)
            {
                MyEngine::GetInstance()->Install(std::make_shared<Display>());
            }
            return true;
        }();
        (void)kPrepared;
    }

    QUAD<float> Rect(float left, float top, float right, float bottom)
    {
        return QUAD<float>(RECTANGLE<float>(left, top, right, bottom));
    }

    // A window the cursor can reach at the relative rectangle of its parent, with a picture set
    // and a text of its own.
    std::shared_ptr<GUIWindow> MakeWindow(GUISystem* system, const std::wstring& name, const QUAD<float>& place,
                                          bool clipping)
    {
        auto window = std::make_shared<GUIWindow>(system);
        window->GetComponent<Name>()->SetName(name);
        window->SetSharedPtr(window);
        GUIOptions& options = window->GetCurrentState().options;
        options.SetFocusFlags(GUIInputFlags::NORMAL);
        options.SetInputFlags(GUIInputFlags::NORMAL);
        options.SetDrawInClientAreaOnly(clipping);
        window->GetCurrentState().shape.SetRelativ(place);
        window->GetCurrentState().GetTextures(GUITextureState::NORMAL).drawQuad[0] = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        window->GetTextObject().SetText(name, false);
        return window;
    }

    void BM_FindWindowAt(benchmark::State& state)
    {
        Prepare();
        GUISystem system;
        std::vector<std::shared_ptr<GUIWindow>> topmostFirst;
        int clipping = 0;
        for (int panel = 0; panel < kPanels; ++panel)
        {
            const float left = float(panel % 5) * 0.2f;
            const float top = float(panel / 5) * (1.0f / 3.0f);
            auto topLevel = MakeWindow(&system, L"P" + std::to_wstring(panel),
                                       Rect(left + 0.01f, top + 0.01f, left + 0.19f, top + 0.32f), true);
            ++clipping;
            for (int child = 0; child < kChildren; ++child)
            {
                // Four columns of five rows; the last ones reach out of the panel, where the clip
                // cuts them off.
                const float x = float(child % 4) * 0.26f;
                const float y = float(child / 4) * 0.2f;
                const bool clips = clipping < 20 && child == 0 && panel % 3 == 0;
                clipping += clips ? 1 : 0;
                topLevel->AddSubWindow(MakeWindow(&system, L"C" + std::to_wstring(panel * kChildren + child),
                                                  Rect(x + 0.02f, y + 0.02f, x + 0.3f, y + 0.19f), clips));
            }
            system.AddTopLevelWindow(topLevel);
        }
        // The reference walks the same quads in the order the cursor tries the windows.
        const std::vector<std::shared_ptr<GUIWindow>> tops = system.GetTopLevelWindows();
        for (auto top = tops.rbegin(); top != tops.rend(); ++top)
        {
            (*top)->SortSubWindows();
            const GUIWindow::WindowList children = (*top)->GetInputOrder();
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                topmostFirst.push_back(*child);
            topmostFirst.push_back(*top);
        }
        std::vector<QUAD<float>> quads;
        for (const std::shared_ptr<GUIWindow>& window : topmostFirst)
            quads.push_back(window->GetQuad());

        const RECTANGLE<float> screen = system.GetScreenQuad().GetBoundingRect();
        std::mt19937 random(42);
        std::uniform_real_distribution<float> across(screen.left, screen.right);
        std::uniform_real_distribution<float> down(screen.top, screen.bottom);
        std::vector<std::array<int32_t, 2>> points(kPoints);
        for (std::array<int32_t, 2>& point : points)
            point = {int32_t(across(random)), int32_t(down(random))};

        std::shared_ptr<GUIWindow> found;
        size_t hits = 0;
        size_t referenceHits = 0;
        TimeAgainst(
            state, "ratio_vs_contains", kPoints,
            [&] {
                for (const std::array<int32_t, 2>& point : points)
                    hits += system.FindWindowAt(found, point[0], point[1], true) ? 1 : 0;
            },
            [&] {
                for (const std::array<int32_t, 2>& point : points)
                {
                    const cml::vector2f p{float(point[0]), float(point[1])};
                    for (const QUAD<float>& quad : quads)
                        if (quad.Contains(p))
                        {
                            ++referenceHits;
                            break;
                        }
                }
                benchmark::DoNotOptimize(referenceHits);
            });
        state.counters["windows"] = double(quads.size());
        state.counters["clipping"] = double(clipping);
        state.counters["hit_share"] = state.iterations() ? double(hits) / double(state.iterations() * kPoints) : 0.0;
    }
}

BENCHMARK(BM_FindWindowAt)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
