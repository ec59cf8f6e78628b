// The free space a tutorial page darkens and lays its box out in: the sweep beside a plain
// decomposition that subtracts each blocked rectangle from a list of free ones (aim: at most 1.5),
// the largest free rectangle per layout as a share of a 120 Hz frame, a darkened frame with five
// arrows beside drawing the same pieces through the sprite drawer directly (aim: at most 1.3), and
// a frame at rest with a standing page beside the same frame without it (aim: at most 1.1).
#include "game/tutorial/FreeSpace.h"

#include "TimeAgainst.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"
#include "engine/render/sprite/ISprite.h"
#include "game/tutorial/TutorialPage.h"
#include "game/tutorial/TutorialPoint.h"
#include "support/NullSprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
    using Rect = Tutorial::FreeSpace::Rect;

    // Blocked rectangles on a 1024 x 768 screen, as highlighted windows lie: apart, of window size.
    std::vector<Rect> Blocks(int count)
    {
        std::mt19937 random(uint32_t(count) * 31u + 5u);
        std::uniform_real_distribution<float> x(0.0f, 900.0f);
        std::uniform_real_distribution<float> y(0.0f, 680.0f);
        std::uniform_real_distribution<float> size(20.0f, 120.0f);
        std::vector<Rect> blocks;
        for (int i = 0; i < count; ++i)
        {
            const float left = x(random);
            const float top = y(random);
            blocks.emplace_back(left, top, left + size(random), top + size(random) * 0.7f);
        }
        return blocks;
    }

    const Rect kScreen(0.0f, 0.0f, 1024.0f, 768.0f);

    void SweepAgainstSubtraction(benchmark::State& state)
    {
        const std::vector<Rect> blocks = Blocks(int(state.range(0)));
        Tutorial::FreeSpace space(kScreen);
        for (const Rect& block : blocks)
            space.AddBlocked(block, true);
        // Both sides hand back a new list of free rectangles, as a page gets it.
        std::vector<Rect> pieces;
        Bench::TimeAgainst(
            state, "sweep_vs_subtract", 1, [&] { benchmark::DoNotOptimize(space.GetFreeRects(0, false)); },
            [&] {
                std::vector<Rect> free(1, kScreen);
                for (const Rect& block : space.GetBlocked())
                {
                    pieces.clear();
                    for (const Rect& r : free)
                        if (!r.Overlaps(block) || !Rect::Subtract(pieces, r, block))
                            pieces.push_back(r);
                    free.swap(pieces);
                }
                benchmark::DoNotOptimize(free);
            });
    }

    void LargestPerLayout(benchmark::State& state)
    {
        const std::vector<Rect> blocks = Blocks(int(state.range(0)));
        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            Tutorial::FreeSpace space(kScreen);
            for (const Rect& block : blocks)
                space.AddBlocked(block, true);
            benchmark::DoNotOptimize(space.GetLargestFreeRect());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        {
            Tutorial::FreeSpace space(kScreen);
            for (const Rect& block : blocks)
                space.AddBlocked(block, true);
            state.counters["free_rects"] = double(space.GetFreeRects(0, false).size());
            space.GetFreeRects(0, true);
            state.counters["merges_direction_0"] = double(Tutorial::FreeSpace::LastMergeCount());
        }
        state.counters["share_of_120hz_frame"] =
            state.iterations() > 0 ? seconds / double(state.iterations()) * 120.0 : 0.0;
    }
}

namespace
{
    // A 1024 x 768 screen with a GUI system holding the darkening's window, the engine's
    // animations holding an arrow and the darkening, and a page with five arrows at windows.
    struct Screen
    {
        Screen()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Install(std::make_shared<Engine::Display>());
            engine->Install(std::make_shared<Engine::AnimationManager>());
            engine->Install(gui);
            Engine::DisplayModeFullscreen& mode = engine->GetDisplay()->GetParams().currentMode;
            mode.width = 1024;
            mode.height = 768;
            engine->GetAnimationManager()->AddDefaultAnimationFromTexture(L"ARROW", arrowTexture);
            engine->GetAnimationManager()->AddDefaultAnimationFromTexture(L"DARK", darkTexture);
            std::wstring windows = L"<GUI><WINDOW NAME=\"SCREEN\"/>";
            for (int i = 0; i < 5; ++i)
                windows += L"<WINDOW NAME=\"W" + std::to_wstring(i) + L"\"/>";
            gui->Load(Bench::ParseElement(windows + L"</GUI>"));
            gui->SetSprite(&sprite);
            for (int i = 0; i < 5; ++i)
                place(L"W" + std::to_wstring(i), Rect(60.0f + 180.0f * float(i), 100.0f + 90.0f * float(i),
                                                      160.0f + 180.0f * float(i), 160.0f + 90.0f * float(i)));
            place(L"SCREEN", kScreen);
        }

        void place(const std::wstring& name, const Rect& rect)
        {
            std::shared_ptr<Engine::GUIWindow> window;
            gui->GetWindow(window, name);
            Engine::GUIShape& shape = window->GetCurrentState().shape;
            shape.SetRelativ(Engine::QUAD<float>(Rect(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(rect));
            window->InvalidateFromState();
            window->GetQuad();
        }

        // The page: its arrows from the screen's middle to the five windows, the screen darkened
        // around them; moving arrows when asked.
        std::unique_ptr<Tutorial::TutorialPage> Page(const bool& moving) const
        {
            std::wstring page = L"<PAGE><DARKEN DRAW_ON_GUIWINDOW=\"SCREEN\" COLOR=\"A128\" ANIMATION=\"DARK\"/>"
                                L"<POINT_TOS DRAW_WHEN_GUIWINDOW_DRAWS=\"SCREEN\">";
            for (int i = 0; i < 5; ++i)
                page += L"<POINT_TO><START RELATIV=\"0.5\"/><GOAL GUIWINDOW=\"W" + std::to_wstring(i) +
                        L"\" RELATIV=\"0.5\"/><PFEIL ANIMATION=\"ARROW\" SIZE_ABS=\"24\" MOVE_PFEIL=\"" +
                        (moving ? L"1" : L"0") + L"\" MOVE_MAX_ABS=\"20\"/></POINT_TO>";
            return std::make_unique<Tutorial::TutorialPage>(nullptr,
                                                            Bench::ParseElement(page + L"</POINT_TOS></PAGE>"));
        }

        std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& name) const
        {
            std::shared_ptr<Engine::GUIWindow> window;
            return gui->GetWindow(window, name);
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<Engine::Texture2D> arrowTexture = std::make_shared<Fakes::SizedTexture>(128, 32);
        std::shared_ptr<Engine::Texture2D> darkTexture = std::make_shared<Fakes::SizedTexture>(8, 8);
        // Takes every piece and keeps only their count: the page's own work is what is timed.
        Fakes::NullSprite sprite;
    };

    Screen& TheScreen()
    {
        static Screen screen;
        return screen;
    }

    void DarkenedFrameAgainstSprites(benchmark::State& state)
    {
        Screen& screen = TheScreen();
        const std::unique_ptr<Tutorial::TutorialPage> page = screen.Page(true);
        page->Show();
        page->Update(0.3f);
        const std::shared_ptr<Engine::GUIWindow> window = screen.Window(L"SCREEN");
        // The same pieces, found once: the free rectangles and the arrows' placements.
        std::vector<Rect> free;
        {
            Tutorial::FreeSpace space(kScreen);
            for (const auto& arrow : page->GetPointTos())
                space.AddBlocked(arrow->GetGoalRect(), true);
            free = space.GetFreeRects(0, false);
        }
        std::vector<Tutorial::TutorialPointTo::Placement> arrows;
        for (const auto& arrow : page->GetPointTos())
            if (Tutorial::TutorialPointTo::Placement placement; arrow->GetPlacement(placement))
                arrows.push_back(placement);
        Engine::SpriteDrawParams params;
        params.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.5f);
        const Engine::RECTANGLE<float> whole(0.0f, 0.0f, 8.0f, 8.0f);
        const Engine::RECTANGLE<float> arrowSource(0.0f, 0.0f, 128.0f, 32.0f);
        Bench::TimeAgainst(
            state, "darkened_vs_sprites", 1, [&] { window->EmitDrawStep(Engine::GUIDrawStep::PRE_SUBWINDOWS); },
            [&] {
                for (const Rect& rect : free)
                    screen.sprite.Draw(screen.darkTexture, Engine::Transform2D(rect), params, &whole);
                for (const Tutorial::TutorialPointTo::Placement& placement : arrows)
                    screen.sprite.Draw(screen.arrowTexture,
                                       Engine::Transform2D(placement.rect, placement.angle, cml::vector2f(0.0f, 0.5f),
                                                           Engine::Transform2DFlags::RELATIV_TO_SIZE),
                                       params, &arrowSource);
                screen.sprite.Flush();
            });
        state.counters["pieces_per_frame"] = double(free.size() + arrows.size());
        page->Hide();
    }

    // A frame at rest: the GUI system's update with nothing to do, with a standing page (arrows
    // that do not move) being updated by its manager, and without it.
    void StandingPageAtRest(benchmark::State& state)
    {
        Screen& screen = TheScreen();
        const std::unique_ptr<Tutorial::TutorialPage> page = screen.Page(false);
        page->Show();
        Engine::TimeMeasure frame{0.0166, 0.0};
        screen.gui->Update(frame);
        screen.gui->SetRedraw(false);
        Bench::TimeAgainst(
            state, "standing_page_vs_none", 1,
            [&] {
                page->Update(0.0166f);
                screen.gui->Update(frame);
                benchmark::DoNotOptimize(screen.gui->GetRedraw());
            },
            [&] {
                screen.gui->Update(frame);
                benchmark::DoNotOptimize(screen.gui->GetRedraw());
            });
        state.counters["redraws_asked"] = screen.gui->GetRedraw() ? 1.0 : 0.0;
        page->Hide();
    }
}

BENCHMARK(DarkenedFrameAgainstSprites);
BENCHMARK(StandingPageAtRest);
BENCHMARK(SweepAgainstSubtraction)->Arg(1)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(LargestPerLayout)->Arg(1)->Arg(5)->Arg(20);
BENCHMARK_MAIN();
