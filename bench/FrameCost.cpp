// The fixed cost of a frame, 1024 x 768, frames per second and process CPU (all threads, Mesa's
// rasteriser threads included) per frame:
//   (a) the game's render step with nothing to draw: Clear (colour, depth, stencil), BeginScene,
//       EndScene, Present through the Direct3D 9 renderer on the OpenGL stand-in;
//   (b) the same with 1,000 alpha-blended 32 x 32 sprites through the sprite drawer;
//   (c) a bare SDL2 + OpenGL 3.3 core loop in the same process that clears a window of the same
//       size the same way and swaps, with the swap interval the device uses;
// and (a) once more with the back buffer kept in the device's own framebuffer and copied to the
// window at every present, as while a read-back or a back-buffer render target needs it;
//   (e) the game's own render step (Mahjongg::StoryMahjonggGame::onRender: the cleared frame with
//       the game's look, its menus put away so that no screen shows, with the game's
//       "postprocess.pp" active, the overlay off) at rest, where nothing changed and the frame is
//       kept;
//   (f) the same step while something moves, so that the frame is drawn every time, and once
//       more on the main menu, against the main menu's GUI drawn alone ((d) settled by its menu);
//   (d) the render step of (a) drawing the start screen at rest through the GUI system, whose
//       update runs every frame, once with its picture cached as draw calls, once as a texture,
//       and for comparison without caching (post-processing left out, as it costs the same with
//       or without a GUI);
//   (d) likewise the options and the players' list at rest against the main menu at rest, each
//       reached through its menu (aim: at most 1.1);
//   (g) the game's whole frame at rest on its first menu with every manager loaded: its update
//       step (sound, GUI system, menus, music, particles, achievements, the level's step) and its
//       render step, the GUI's picture cached as draw calls.
// Prints the figures and (a)/(c), (b)/(c) (aim for (a)/(c): at most 1.2), (d)/(a) (aim: at most
// 1.5 cached), (e)/(c) (aim: at most 2), (f)/(c) and post-processing's share of (f), (f) less (a), the main
// menu's (f) against its (d), (g)/(d) cached as
// draw calls (aim: at most 1.15) and (g)/(c) (aim: at most 2). Run it under a
// display (Xvfb is fine): headless (SDL_VIDEODRIVER=offscreen) a swap shows nothing, so Mesa puts off clearing and
// drawing and the figures only show what the calls cost.
//   FrameCost [frames] [a|f]    (default 600 a case and round, (b) a twentieth of them; "a" runs
//                               case (a) alone, "f" case (f) beside (c), on the main menu and
//                               without screens, for a profiler)
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/postprocess/StillFrame.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/TextureInfo.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/app/TutorialsAside.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/XMLElement.h"

#include "SmallDisplay.h"

#include <SDL.h>
#include <epoxy/gl.h>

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
    constexpr int kSprites = 1000;
    constexpr int kTextures = 8;

    // The content as the build puts it beside the program, the drawn images and fonts included.
    const std::string kData =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_CONTENT_DIR).lexically_normal().string();

    std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    double ProcessSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    struct Figures
    {
        double fps = 0.0;
        double cpuMs = 0.0; // process CPU per frame
        double wallMs = 0.0;
    };

    // A tenth of the frames to warm up, then the rest timed; events are pumped as the game does.
    Figures Measure(int frames, const std::function<void()>& frame)
    {
        const int warmUp = frames / 10 + 1;
        for (int i = 0; i < warmUp; ++i)
        {
            SDL_PumpEvents();
            frame();
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        for (int i = 0; i < frames; ++i)
        {
            SDL_PumpEvents();
            frame();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessSeconds() - cpuStart;
        return Figures{frames / wall, cpu * 1000.0 / frames, wall * 1000.0 / frames};
    }

    void Print(const char* name, const Figures& figures)
    {
        std::printf("%-34s %9.1f fps %8.3f ms CPU/frame %8.3f ms wall/frame\n", name, figures.fps, figures.cpuMs,
                    figures.wallMs);
    }

    // The engine with its data and save folders mounted and the display up.
    class Scene
    {
    public:
        Scene()
        {
            save = std::filesystem::temp_directory_path() / ("mahjongg_frame_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(save);
            ::Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            data = ::Engine::FileSystems::Create(
                ::Engine::FileSystemParams(::Engine::FileSystemType::NATIVE, 0, Wide(kData), true));
            saved = ::Engine::FileSystems::Create(
                ::Engine::FileSystemParams(::Engine::FileSystemType::NATIVE, 10, Wide(save.string() + "/"), false));
            ::Engine::FileSystems::Add(data);
            ::Engine::FileSystems::Add(saved);
            ::Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            renderer = display->Renderer().get();
            for (int t = 0; t < kTextures; ++t)
            {
                ::Engine::Texture2DInfo info(TestSupport::Element(L"FILE_INFO"));
                info.width = info.height = 32;
                auto texture = std::make_shared<D3D9::D3DTexture2D>(renderer);
                texture->CreateFromUserEingabe(info);
                texture->Lock(texture->GetImageRect(), ::Engine::LockFlags::READ_WRITE, 0);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        texture->SetLockedTexel(::Engine::ColorRGBA(static_cast<float>(t) / 8.0f,
                                                                    static_cast<float>(x) / 32.0f,
                                                                    static_cast<float>(y) / 32.0f, 0.75f),
                                                x, y);
                texture->Unlock(0);
                textures.push_back(texture);
            }
            std::shared_ptr<::Engine::BlendState> blend = renderer->CreateBlendState().lock();
            blend->renderTargets[0].blendEnable = true;
            blend->renderTargets[0].srcBlend = ::Engine::BlendFactor::SRC_ALPHA;
            blend->renderTargets[0].destBlend = ::Engine::BlendFactor::INV_SRC_ALPHA;
            renderer->SetBlendState(blend);
        }

        ~Scene()
        {
            game.reset();
            textures.clear();
            display.reset();
            ::Engine::FileSystems::Remove(data);
            ::Engine::FileSystems::Remove(saved);
            std::filesystem::remove_all(save);
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return renderer != nullptr; }

        // The game's render step; sprites between BeginScene and EndScene.
        void Frame(int sprites)
        {
            ::Engine::RTClearParams clear;
            clear.color = ::Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            clear.clearStencil = true;
            renderer->Clear(clear);
            renderer->BeginScene();
            if (sprites > 0)
            {
                ::Engine::ISprite* sprite = renderer->GetSprite();
                const ::Engine::SpriteDrawParams params;
                for (int i = 0; i < sprites; ++i)
                {
                    const cml::vector2f at(static_cast<float>((i * 37) % (kWidth - 32)),
                                           static_cast<float>((i * 53) % (kHeight - 32)));
                    sprite->Draw(textures[static_cast<size_t>(i % kTextures)],
                                 ::Engine::Transform2D(at, cml::vector2f(32.0f, 32.0f)), params);
                }
                sprite->Flush();
            }
            renderer->EndScene();
            renderer->Present();
        }

        bool BackBufferInWindow() const { return renderer->GetDevice()->OwnBuffersInWindow(); }
        void KeepOffscreen(bool keep) { Platform::KeepBackBufferOffscreen(renderer->GetDevice(), keep); }

        // The game, made on this display with the data folder mounted, as the program makes it.
        // It has six players, the first active and past the tutorials, and stands on the main
        // menu, as a returning player's start does.
        Mahjongg::StoryMahjonggGame& Game()
        {
            if (!game)
            {
                game = std::make_unique<Mahjongg::StoryMahjonggGame>();
                for (const wchar_t* name : {L"Bench", L"Anna", L"Ben", L"Cleo", L"Dora", L"Emil"})
                    game->GetProfilManager()->AddProfil(game->GetProfilManager()->GetProfils().empty(),
                                                        std::make_shared<Misc::BaseProfil>(name));
                MahjonggTest::SetTutorialsAside(*game);
                game->GetGameMenus()->GetManager()->SetActiveMenu(L"HAUPTMENU", -1.0);
            }
            return *game;
        }

        // The game's render step; moving, whatever would keep the frame is overruled.
        void GameFrame(bool moving)
        {
            Mahjongg::StoryMahjonggGame& shown = Game();
            if (moving)
                shown.GetStillFrame()->Invalidate();
            shown.onRender(::Engine::MyEngine::GetInstance()->GetRenderTimer());
        }

        // The start screen at rest in the given caching mode: its blends ended, the caching wait
        // over and the picture recorded, on a clock of 16 ms a frame.
        // With a menu named, that menu comes first, its blends and the menus' steps run out.
        void SettleGUI(::Engine::GUICachingMode::Enumeration mode, const wchar_t* menu = nullptr)
        {
            Game();
            ::Engine::GUISystem* const gui = ::Engine::MyEngine::GetInstance()->GetGUISystem();
            gui->SetTickSource([this] { return guiTick; });
            gui->GetProperties().cachingMode = mode;
            gui->SetRedraw(true);
            const std::shared_ptr<Menues::MenuManager> menus = Game().GetGameMenus()->GetManager();
            if (menu && menus->GetActiveMenuName() != menu)
                menus->SetActiveMenu(menu, -1.0);
            for (int i = 0; i < 240; ++i)
            {
                if (menu)
                    menus->Update(1.0 / 60.0);
                GUIFrame();
            }
        }

        // No screen shows: the active menu put away and its blends run out, as SettleGUI runs them.
        void HideScreens()
        {
            const std::shared_ptr<Menues::MenuManager> menus = Game().GetGameMenus()->GetManager();
            menus->DeactivateMenu(menus->GetActiveMenuName(), -1.0);
            for (int i = 0; i < 240; ++i)
            {
                menus->Update(1.0 / 60.0);
                GUIFrame();
            }
        }

        // The main menu again after HideScreens, its blends run out.
        void ShowMainMenu()
        {
            Game().GetGameMenus()->GetManager()->ActivateMenu(L"HAUPTMENU", -1.0);
            SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"HAUPTMENU");
        }

        // (a) with the GUI system's update and drawing.
        void GUIFrame()
        {
            ::Engine::GUISystem* const gui = ::Engine::MyEngine::GetInstance()->GetGUISystem();
            guiTick += 16;
            gui->Update(guiTime);
            ::Engine::RTClearParams clear;
            clear.color = ::Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            clear.clearStencil = true;
            renderer->Clear(clear);
            renderer->BeginScene();
            gui->Draw();
            renderer->EndScene();
            renderer->Present();
        }

        // (g): the game's update step and render step, on the GUI's clock of 16 ms a frame.
        void ShellFrame()
        {
            Mahjongg::StoryMahjonggGame& shown = Game();
            ::Engine::MyEngine* const engine = ::Engine::MyEngine::GetInstance();
            guiTick += 16;
            ::Engine::Timer& update = engine->GetUpdateTimer();
            update.Update(1.0 / 60.0, true);
            shown.onUpdate(update);
            shown.onRender(engine->GetRenderTimer());
        }

        // The menu the game shows, for the record.
        std::wstring ActiveMenu()
        {
            const Mahjongg::GameMenus* menus = Game().GetGameMenus();
            return menus && menus->GetManager() ? menus->GetManager()->GetActiveMenuName() : L"";
        }

        bool GUICached() const
        {
            const ::Engine::GUISystem* const gui = ::Engine::MyEngine::GetInstance()->GetGUISystem();
            return gui->HasCachedDrawCalls() || gui->HasCachedTexture();
        }

        int SwapInterval() const
        {
            return renderer->GetPresentParameters().PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
        }

    private:
        std::filesystem::path save;
        std::shared_ptr<::Engine::IFileSystem> data;
        std::shared_ptr<::Engine::IFileSystem> saved;
        std::unique_ptr<Bench::SmallDisplay> display;
        D3D9::D3D9Renderer* renderer = nullptr;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        uint32_t guiTick = 0;
        ::Engine::TimeMeasure guiTime{1.0 / 60.0, 0.0};
    };

    // A window of the same size with its own OpenGL 3.3 core context, cleared and swapped.
    class BareLoop
    {
    public:
        explicit BareLoop(int swapInterval)
        {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            window = SDL_CreateWindow("FrameCost", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
            context = window ? SDL_GL_CreateContext(window) : nullptr;
            if (!context)
            {
                std::fprintf(stderr, "bare loop: %s\n", SDL_GetError());
                return;
            }
            SDL_GL_MakeCurrent(window, context);
            SDL_GL_SetSwapInterval(swapInterval);
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClearDepth(1.0);
            glClearStencil(0);
        }

        ~BareLoop()
        {
            if (context)
                SDL_GL_DeleteContext(context);
            if (window)
                SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }

        BareLoop(const BareLoop&) = delete;
        BareLoop& operator=(const BareLoop&) = delete;

        bool Ready() const { return context != nullptr; }

        void Frame()
        {
            // The engine's device makes its own context current again on its next call.
            if (SDL_GL_GetCurrentContext() != context)
                SDL_GL_MakeCurrent(window, context);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
        }

    private:
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
    };

    // The round with the median CPU time a frame.
    Figures Median(std::vector<Figures> rounds)
    {
        std::sort(rounds.begin(), rounds.end(), [](const Figures& a, const Figures& b) { return a.cpuMs < b.cpuMs; });
        return rounds[rounds.size() / 2];
    }
}

int main(int argc, char** argv)
{
    // The cases take turns, round by round, so a machine whose load changes meanwhile weighs on
    // each of them alike; each figure is the median round.
    constexpr int kRounds = 5;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const bool onlyEmpty = argc > 2 && std::string(argv[2]) == "a";
    const bool onlyMoving = argc > 2 && std::string(argv[2]) == "f";
    std::vector<Figures> empty, sprites, bare, offscreen, rest, moving;
    bool inWindow = false;
    Scene engine;
    if (!engine.Ready())
    {
        std::fprintf(stderr, "no display or no device\n");
        return 1;
    }
    BareLoop loop(engine.SwapInterval());
    if (!loop.Ready())
        return 1;
    if (onlyMoving)
    {
        // The main menu drawn every time, then the frame without screens, each beside the bare loop.
        std::vector<Figures> onMenu, bareMenu;
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"HAUPTMENU");
        for (int round = 0; round < kRounds; ++round)
        {
            onMenu.push_back(Measure(frames, [&] { engine.GameFrame(true); }));
            bareMenu.push_back(Measure(frames, [&] { loop.Frame(); }));
        }
        engine.HideScreens();
        for (int round = 0; round < kRounds; ++round)
        {
            moving.push_back(Measure(frames, [&] { engine.GameFrame(true); }));
            bare.push_back(Measure(frames, [&] { loop.Frame(); }));
        }
        const Figures fMenu = Median(onMenu), cMenu = Median(bareMenu), f = Median(moving), c = Median(bare);
        Print("(f) on the main menu, moving", fMenu);
        Print("(c) bare loop, beside it", cMenu);
        Print("(f) game's render step, moving", f);
        Print("(c) bare loop, beside (f)", c);
        std::printf("(f)/(c) CPU %.2f, on the main menu %.2f\n", f.cpuMs / c.cpuMs, fMenu.cpuMs / cMenu.cpuMs);
        return 0;
    }
    for (int round = 0; round < kRounds; ++round)
    {
        empty.push_back(Measure(frames, [&] { engine.Frame(0); }));
        inWindow = engine.BackBufferInWindow();
        if (onlyEmpty)
            continue;
        bare.push_back(Measure(frames, [&] { loop.Frame(); }));
        sprites.push_back(Measure(std::max(10, frames / 20), [&] { engine.Frame(kSprites); }));
        engine.KeepOffscreen(true);
        offscreen.push_back(Measure(frames, [&] { engine.Frame(0); }));
        engine.KeepOffscreen(false);
        for (int i = 0; i <= IDirect3DDevice9::kOffscreenPresents; ++i)
            engine.Frame(0);
    }
    // The game's frame goes through the renderer's original render target from its first
    // post-processing on: its rounds come after the others, beside rounds of the bare loop.
    std::vector<Figures> bareBeside, emptyBeside, guiCalls, guiTexture, guiOff, shell, guiStart, guiOptions,
        guiProfiles, movingMenu;
    bool callsCached = false, textureCached = false, optionsCached = false, profilesCached = false;
    for (int round = 0; round < kRounds && !onlyEmpty; ++round)
    {
        emptyBeside.push_back(Measure(frames, [&] { engine.Frame(0); }));
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS);
        callsCached = engine.GUICached();
        guiCalls.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_TEXTURE);
        textureCached = engine.GUICached();
        guiTexture.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        engine.SettleGUI(::Engine::GUICachingMode::OFF);
        guiOff.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        // The options and the players' list at rest against the start screen at rest, each
        // reached through its menu and settled the same way.
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"HAUPTMENU");
        guiStart.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"OPTIONEN");
        optionsCached = engine.GUICached();
        guiOptions.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"PROFIL");
        profilesCached = engine.GUICached();
        guiProfiles.push_back(Measure(frames, [&] { engine.GUIFrame(); }));
        engine.SettleGUI(::Engine::GUICachingMode::CACHE_DRAW_CALLS, L"HAUPTMENU");
        // (g) beside (d): the game's whole frame, settled first as the GUI is.
        for (int i = 0; i < 240; ++i)
            engine.ShellFrame();
        shell.push_back(Measure(frames, [&] { engine.ShellFrame(); }));
        movingMenu.push_back(Measure(frames, [&] { engine.GameFrame(true); }));
        // (e) and (f) without screens; the next round's cases start from the main menu again.
        engine.HideScreens();
        moving.push_back(Measure(frames, [&] { engine.GameFrame(true); }));
        bareBeside.push_back(Measure(frames, [&] { loop.Frame(); }));
        // The first step draws: what the window showed came from the bare loop's window.
        engine.GameFrame(true);
        rest.push_back(Measure(frames, [&] { engine.GameFrame(false); }));
        engine.ShowMainMenu();
    }
    if (onlyEmpty)
    {
        Print("(a) render step, nothing drawn", Median(empty));
        return 0;
    }

    const Figures a = Median(empty), b = Median(sprites), c = Median(bare), kept = Median(offscreen), e = Median(rest),
                  f = Median(moving), c2 = Median(bareBeside);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf(
        "FrameCost: %d x %d, swap interval %d, %d frames a case and round, %d rounds, video driver %s, back buffer "
        "drawn %s\n",
        kWidth, kHeight, engine.SwapInterval(), frames, kRounds, driver ? driver : "?",
        inWindow ? "in the window" : "offscreen");
    Print("(a) render step, nothing drawn", a);
    Print("(b) render step, 1,000 sprites", b);
    Print("(c) bare SDL2 + OpenGL loop", c);
    Print("(a) back buffer kept offscreen", kept);
    Print("(e) game's render step, at rest", e);
    Print("(f) game's render step, moving", f);
    Print("(c) bare loop, beside (e) and (f)", c2);
    std::printf("(a)/(c) CPU %.2f  fps %.2f\n", a.cpuMs / c.cpuMs, c.fps / a.fps);
    std::printf("(b)/(c) CPU %.2f  fps %.2f\n", b.cpuMs / c.cpuMs, c.fps / b.fps);
    std::printf("(e)/(c) CPU %.3f (aim: at most 2)\n", e.cpuMs / c2.cpuMs);
    std::printf("(f)/(c) CPU %.2f, post-processing ((f) - (a)) %.0f %% of (f)\n", f.cpuMs / c2.cpuMs,
                std::max(0.0, f.cpuMs - a.cpuMs) * 100.0 / f.cpuMs);
    std::printf("(b) per sprite above (a): %.2f us CPU\n", (b.cpuMs - a.cpuMs) * 1000.0 / kSprites);
    const Figures a2 = Median(emptyBeside), dCalls = Median(guiCalls), dTexture = Median(guiTexture),
                  dOff = Median(guiOff);
    Print("(a) beside (d)", a2);
    Print("(d) start screen, draw calls cached", dCalls);
    Print("(d) start screen, texture cached", dTexture);
    Print("(d) start screen, not cached", dOff);
    std::printf("(d)/(a) CPU: draw calls %.2f%s, texture %.2f%s (aim: at most 1.5), not cached %.2f\n",
                dCalls.cpuMs / a2.cpuMs, callsCached ? "" : " (not cached!)", dTexture.cpuMs / a2.cpuMs,
                textureCached ? "" : " (not cached!)", dOff.cpuMs / a2.cpuMs);
    const Figures dStart = Median(guiStart), dOptions = Median(guiOptions), dProfiles = Median(guiProfiles);
    Print("(d) main menu, settled by its menu", dStart);
    Print("(d) options, settled by their menu", dOptions);
    Print("(d) players' list, settled by its menu", dProfiles);
    std::printf("(d) options/main menu CPU %.2f%s, players/main menu CPU %.2f%s (aim: at most 1.1)\n",
                dOptions.cpuMs / dStart.cpuMs, optionsCached ? "" : " (not cached!)", dProfiles.cpuMs / dStart.cpuMs,
                profilesCached ? "" : " (not cached!)");
    const Figures fMenu = Median(movingMenu);
    Print("(f) on the main menu, moving", fMenu);
    std::printf("(f) on the main menu against its (d): CPU %.2f\n", fMenu.cpuMs / dStart.cpuMs);
    const Figures g = Median(shell);
    const std::wstring menu = engine.ActiveMenu();
    std::printf("(g) game's update and render steps at rest on \"%s\"\n",
                std::string(menu.begin(), menu.end()).c_str());
    Print("(g) game's frame at rest", g);
    std::printf("(g)/(d) CPU %.2f (aim: at most 1.15), (g)/(c) CPU %.3f (aim: at most 2)\n", g.cpuMs / dCalls.cpuMs,
                g.cpuMs / c2.cpuMs);
    return 0;
}
