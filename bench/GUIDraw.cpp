// Drawing a screen of 300 GUI windows (a flat picture and a two-letter text each; 20 of them clip
// their subwindows to their shape) on the Direct3D 9 stand-in (Mesa llvmpipe headless), 1024 x 768:
//   draw_vs_sprite: the GUI system's frame from warm vertex caches (stencil passes included)
//                   against the same sprite quads and glyphs handed straight to the sprite drawer
//                   (aim: at most 1.3);
//   replay_vs_draw: the replay of the recorded frame against the full draw (reported).
// Both sides wait for the frame to finish.
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "engine/text/FontManager.h"
#include "engine/text/GlyphFont.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include "EffectBench.h"
#include "SmallDisplay.h"
#include "TimeAgainst.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // Each panel is itself a window, so the screen holds 20 + 20 * 14 = 300 of them.
    constexpr int kPanels = 20;
    constexpr int kChildren = 14;

    // Builds the whole scene once in its constructor, then offers two ways of drawing it. Frame
    // goes through the GUI system, Straight hands over a flat copy of the quads, and both share
    // begin and end so that clearing and waiting cost the same on either side. Callers must check
    // Ready first: after a failed start the renderer, sprite and gui pointers are still null.
    class Screen
    {
    public:
        Screen() : mounted("mahjongg_gui_draw_bench")
        {
            small = std::make_unique<Bench::SmallDisplay>(1024, 768);
            if (!small->Started())
                return;
            renderer = small->Renderer().get();
            sprite = renderer->GetSprite();
            gui = std::make_shared<Engine::GUISystem>();
            gui->SetSprite(sprite);
            gui->SetRenderer(renderer);
            font = std::make_shared<GlyphFont>(L"BENCH_GLYPHS", sprite->GetWhiteTexture());
            auto style = std::make_shared<Engine::FontStyle>();
            style->SetName(L"BENCH_WHITE");
            Engine::FontStyle::Pass pass;
            pass.colour = Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
            style->AddPass(pass);
            // Has to precede the add calls below, whose text elements refer to this style by its
            // name.
            Engine::MyEngine::GetInstance()->GetFontManager()->GetFontStyles().Add(style);
            for (int p = 0; p < kPanels; ++p)
            {
                // Five columns by four rows with a gap of 0.01 between panels. Panel 7 is in
                // column 2, row 1, and so spans 0.4 to 0.59 across and 0.25 to 0.49 down.
                const float left = float(p % 5) * 0.2f;
                const float top = float(p / 5) * 0.25f;
                const auto panel = add(nullptr, left, top, left + 0.19f, top + 0.24f, p);
                panel->GetCurrentState().options.SetDrawInClientAreaOnly(true);
                for (int c = 0; c < kChildren; ++c)
                {
                    // Children are 0.3 wide on a step of 0.25, so neighbours overlap, and those in
                    // the last column end at 1.05, past the panel's edge, which gives the clipping
                    // something to cut.
                    const float x = float(c % 4) * 0.25f;
                    const float y = float(c / 4) * 0.25f;
                    add(panel, x, y, x + 0.3f, y + 0.3f, p * kChildren + c);
                }
            }
            // One frame has to be drawn before collect, which reads the vertex caches that drawing
            // fills.
            Frame();
            // The same quads, as the windows' caches hold them.
            for (const auto& top : gui->GetTopLevelWindows())
                collect(*top);
            ready = true;
        }

        bool Ready() const { return ready; }

        void Frame()
        {
            begin();
            gui->Draw();
            end();
        }

        // Applies no clipping: the parts of children that reach out of their panel are drawn here
        // too.
        void Straight()
        {
            begin();
            sprite->DrawQuads(quads);
            sprite->Flush();
            end();
        }

        std::shared_ptr<Engine::GUISystem> gui;
        size_t QuadCount() const { return quads.size(); }

    private:
        // The rectangle is relative to the parent, or to the screen when parent is null and the
        // window becomes a top-level one. The index i only picks the colour.
        std::shared_ptr<Engine::GUIWindow> add(const std::shared_ptr<Engine::GUIWindow>& parent, float l, float t,
                                               float r, float b, int i)
        {
            auto window = std::make_shared<Engine::GUIWindow>(gui.get());
            window->SetSharedPtr(window);
            window->GetCurrentState().shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(l, t, r, b)));
            Engine::GUITextures& set = window->GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL);
            set.SetAnimation(std::make_shared<Engine::Animation2D>(L"flat", sprite->GetWhiteTexture(), nullptr));
            // Index 15 gives red 1/7, green 0 and blue 0. The alpha of 0.8 keeps each picture
            // translucent.
            set.options[0].color =
                Engine::ColorRGBA(float(i % 7) / 7.0f, float(i % 5) / 5.0f, float(i % 3) / 3.0f, 0.8f);
            window->GetCurrentState().options.SetDrawText(true);
            Engine::GUIText& text = window->GetTextObject();
            text.SetFont(font);
            text.Load(Bench::ParseElement(L"<TEXT FONTSTYLE_NORMAL=\"BENCH_WHITE\" FONTSTYLE_MARK=\"BENCH_WHITE\"/>"));
            text.SetText(L"Ab", false);
            if (parent)
                parent->AddSubWindow(window);
            else
                gui->AddTopLevelWindow(window);
            window->InvalidateFromState();
            return window;
        }

        // Copies the window's picture quads, then its glyphs, then goes down into its children, so
        // that parents come before the children drawn over them. Being copies, the quads stay the
        // same whatever the windows' caches do later.
        void collect(Engine::GUIWindow& window)
        {
            const auto& cache =
                window.GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL).drawCache[0].quads;
            quads.insert(quads.end(), cache.begin(), cache.end());
            const auto& glyphs = window.GetTextObject().GetDrawCache(0).quads;
            quads.insert(quads.end(), glyphs.begin(), glyphs.end());
            for (const auto& child : window.GetSubWindows())
                collect(*child);
        }

        void begin()
        {
            Engine::RTClearParams clear;
            clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            clear.clearStencil = true;
            renderer->Clear(clear);
            renderer->BeginScene();
        }

        void end()
        {
            renderer->EndScene();
            // glFinish acts on the context current in this thread, so the device's own context has
            // to be selected first. Without the wait, only the handing over of commands would be
            // timed.
            renderer->GetDevice()->MakeCurrent();
            glFinish();
        }

        // Declared ahead of the display so that the data is mounted before the display starts and
        // outlives it.
        Bench::MountedData mounted;
        std::unique_ptr<Bench::SmallDisplay> small;
        // Neither this pointer nor the sprite owns its object; both were obtained through the
        // display held in small.
        D3D9::D3D9Renderer* renderer = nullptr;
        Engine::ISprite* sprite = nullptr;
        std::shared_ptr<GlyphFont> font;
        std::vector<Engine::SpriteQuad> quads;
        bool ready = false;
    };

    void BM_GUIDrawAgainstSprites(benchmark::State& state)
    {
        Screen screen;
        if (!screen.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        Bench::TimeAgainst(
            state, "draw_vs_sprite", int64_t(screen.QuadCount()), [&] { screen.Frame(); }, [&] { screen.Straight(); });
    }
    BENCHMARK(BM_GUIDrawAgainstSprites)->Unit(benchmark::kMillisecond);

    void BM_GUIReplayAgainstDraw(benchmark::State& state)
    {
        Screen screen;
        if (!screen.Ready())
        {
            state.SkipWithError("no device or no sprite effect");
            return;
        }
        Engine::GUISystem& gui = *screen.gui;
        // The GUI system's clock reads this variable, so time moves only when the benchmark
        // changes it and stands still while the frames are timed.
        uint32_t tick = 0;
        gui.SetTickSource([&tick] { return tick; });
        gui.GetProperties().cachingAfter = 0;
        // Each side sets its own caching mode before drawing, because the other side may have run
        // just before and left a different one.
        const auto replay = [&] {
            gui.GetProperties().cachingMode = Engine::GUICachingMode::CACHE_DRAW_CALLS;
            screen.Frame();
        };
        // Recorded once; the other mode's frames leave the recording alone.
        gui.GetProperties().cachingMode = Engine::GUICachingMode::CACHE_DRAW_CALLS;
        // Two frames are drawn, at tick 0 and at tick 1, with nothing on the screen changed in
        // between.
        screen.Frame();
        tick = 1;
        screen.Frame();
        // Without a recording there is nothing to replay, and the ratio would not compare what its
        // name says.
        if (!gui.HasCachedDrawCalls())
        {
            state.SkipWithError("nothing recorded");
            return;
        }
        Bench::TimeAgainst(state, "replay_vs_draw", 1, replay, [&] {
            gui.GetProperties().cachingMode = Engine::GUICachingMode::OFF;
            screen.Frame();
        });
    }
    BENCHMARK(BM_GUIReplayAgainstDraw)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
