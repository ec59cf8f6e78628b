// The board of a normal level on "bridge" (144 tiles of the game's active tile set) drawn at
// 1024 x 768 through the Direct3D 9 renderer on the OpenGL stand-in, frames per second and
// process CPU (all threads) per frame, while the hint glows so that every frame is drawn:
//   (a) the render step with the board: Clear, BeginScene, the camera's draw pass (the drawer's
//       colour and overlay choices and one quad draw per entry), EndScene, Present;
//   (b) the same vertex records handed to ISprite::DrawQuad in one loop, without the drawer;
//   (c) the empty render step of bench/FrameCost (a).
//   (d) (a) with 300 particles of the game's particle file in flight over the board (glows on
//       their arcs with their sparks), stepped and drawn in the board window every frame.
// Each frame also runs the level's update (the glow), in (a) and (b) alike. Prints the figures,
// (a)/(b) (aim at most 1.2), the frames a second of (a) (aim at least 120) and the board's own
// draw calls a frame, (a) less (c) (aim at most 12), and the frames a second of (d) beside (a).
// Run it under a display (Xvfb is fine).
//   BoardDraw [frames]      (default 600 a case and round)
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "platform/win32/window/Window.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "MahjonggContent.h"
#include "DrawnFrames.h"
#include "SmallDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

namespace
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr double kFrameTime = 1.0 / 120.0;

    using Bench::Beside;
    using Bench::Figures;
    using Bench::Measure;
    using Bench::Median;
    using Bench::Print;
    using Bench::Wide;

    class Scene
    {
    public:
        Scene()
        {
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            renderer = display->Renderer().get();
            sprite = renderer->GetSprite();
            Engine::MyEngine::GetInstance()->GetGUISystem()->SetSprite(sprite);

            settings = Bench::LoadMahjonggSettings();

            board = std::make_shared<Engine::GUIWindow>();
            board->SetSharedPtr(board);
            Engine::GUIShape& shape = board->GetCurrentState().shape;
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.78f * kWidth, kHeight)));
            board->InvalidateFromState();

            params.levelFile = L"level\\bridge.xml";
            level = std::make_unique<Mahjongg::Level>(&params, board, nullptr, settings);
            level->FinishStart(false);
            level->Update(0.0);
            level->GetCamera()->Render();

            particles =
                std::make_unique<Misc::PartikelManager>(Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock());
            particles->LoadFile(L"partikel\\partikel.par");
            particles->AddWindow(board);

            Bench::AlphaBlending(*renderer);
        }

        ~Scene()
        {
            particles.reset();
            level.reset();
            board.reset();
            if (settings)
                settings->ReleaseTextureManager();
            settings.reset();
            Engine::MyEngine::GetInstance()->GetGUISystem()->SetSprite(nullptr);
            display.reset();
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return renderer && level && level->GetDrawer()->GetRecords().size() > 144; }
        size_t Records() const { return level->GetDrawer()->GetRecords().size(); }

        // The glow keeps going: a new hint as soon as the last one ends.
        void Glow()
        {
            level->Update(kFrameTime);
            if (level->GetHintGlow() == 0.0f)
                level->Tipp();
        }

        // Glows leave random points of the board for the points' corner until about 300 particles
        // are in flight, and all of them step by the frame's time.
        void Fly()
        {
            while (particles->GetLiveParticles().size() + particles->GetPendingCount() < kParticles)
            {
                const cml::vector2f start(float(std::rand() % 100) * 0.01f, float(std::rand() % 100) * 0.01f);
                const std::shared_ptr<Misc::Partikel> glow = particles->ClonePrefabWithFittedSpline(
                    L"STEIN_MATCH_NORMAL", std::rand() % 2 ? L"MANA_SPLINE" : L"MANA_SPLINE2", start,
                    cml::vector2f(1.0f, 0.05f));
                if (!glow)
                    return;
                glow->Start(Misc::PartikelSpawnInfo());
                particles->AddPartikel(glow);
            }
            particles->Update(Engine::TimeMeasure(kFrameTime, 0.0));
        }

        // drawBoard: the drawer's pass (a); raw: the records straight (b); neither: (c); with
        // particles also the particles (d).
        void Frame(bool drawBoard, bool raw, bool withParticles = false)
        {
            if (drawBoard || raw)
                Glow();
            if (withParticles)
                Fly();
            Engine::RTClearParams clear;
            clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            clear.clearStencil = true;
            renderer->Clear(clear);
            renderer->BeginScene();
            if (drawBoard)
                board->EmitDrawStep(Engine::GUIDrawStep::PRE_SUBWINDOWS);
            if (withParticles)
                board->EmitDrawStep(particles->GetDrawStep());
            if (raw)
                for (const Engine::SpriteQuad& quad : level->GetDrawer()->GetRecords())
                    sprite->DrawQuad(quad, 0);
            sprite->Flush();
            renderer->EndScene();
            renderer->Present();
        }

    private:
        Bench::ContentMounts mounts;
        std::unique_ptr<Bench::SmallDisplay> display;
        D3D9::D3D9Renderer* renderer = nullptr;
        Engine::ISprite* sprite = nullptr;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        std::shared_ptr<Engine::GUIWindow> board;
        Mahjongg::LevelTypeParams params;
        std::unique_ptr<Mahjongg::Level> level;
        std::unique_ptr<Misc::PartikelManager> particles;
        static constexpr size_t kParticles = 300;
    };
}

int main(int argc, char** argv)
{
    constexpr int kRounds = 5;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    Scene scene;
    if (!scene.Ready())
    {
        std::fprintf(stderr, "no display, no device or no board\n");
        return 1;
    }
    std::vector<Figures> board, raw, empty, flying;
    for (int round = 0; round < kRounds; ++round)
    {
        board.push_back(Measure(frames, [&] { scene.Frame(true, false); }));
        raw.push_back(Measure(frames, [&] { scene.Frame(false, true); }));
        empty.push_back(Measure(frames, [&] { scene.Frame(false, false); }));
        flying.push_back(Measure(frames, [&] { scene.Frame(true, false, true); }));
    }
    const Figures a = Median(board), b = Median(raw), c = Median(empty), d = Median(flying);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("BoardDraw: %d x %d, %zu vertex records, %d frames a case and round, %d rounds, video driver %s\n",
                kWidth, kHeight, scene.Records(), frames, kRounds, driver ? driver : "?");
    Print("(a) render step with the board", a);
    Print("(b) the records through DrawQuad", b);
    Print("(c) empty render step", c);
    Print("(d) (a) with 300 particles in flight", d);
    std::printf("(a)/(b) CPU %.2f (aim: at most 1.2)\n", a.cpuMs / b.cpuMs);
    std::printf("(a) %.1f frames a second (aim: at least 120)\n", a.fps);
    std::printf("(d) %.1f frames a second with 300 particles in flight, beside (a)'s %.1f\n", d.fps, a.fps);
    std::printf("board draw calls a frame, (a) - (c): %.1f (aim: at most 12)\n", a.drawCalls - c.drawCalls);
    std::printf("the board's share of (a) above (c): %.0f %% of the CPU\n",
                std::max(0.0, a.cpuMs - c.cpuMs) * 100.0 / a.cpuMs);
    return 0;
}
