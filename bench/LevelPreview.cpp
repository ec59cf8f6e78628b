// The level pictures of the game, 1024 x 768, through the Direct3D 9 renderer on the OpenGL
// stand-in, on the shipped content with a free-play list of 40 levels on the "bridge" layout:
//   miss/onscreen: a level picture not in the cache (the level built in a copy of its frame,
//       drawn into a texture, kept) beside building the same level on the board's windows and
//       drawing one frame of it on screen (aim: at most 1.3);
//   hit/miss: the same picture taken from the cache beside drawing it (reported; below 1 %);
//   fill/clones: the free-play chooser filled with the 40 levels (their entries made, the shown
//       one chosen, the entries restyled and its picture taken from the cache) beside 40 deep
//       copies of the entry prefab added to the chooser (aim: at most 1.3);
//   screenshot/encode: the F9 screenshot of a running level (its board drawn into a texture, read
//       back, encoded as PNG and written) beside reading back, encoding and writing the same
//       pixels (aim: at most 1.2).
// Run it under a display (Xvfb is fine).
#include "TimeAgainst.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/system/GUIWindowPicture.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/Texture2D.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "platform/win32/window/Window.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "SmallDisplay.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr int kEntries = 40;

    const std::string kContent =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_CONTENT_DIR).lexically_normal().string();

    std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path)
    {
        return Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow<Engine::GUIWindow>(path);
    }

    // The game on a display of its own, with a player and a free-play list of 40 levels on the
    // bridge, the first named "bridge", in a save folder of its own.
    class Scene
    {
    public:
        Scene()
        {
            save = std::filesystem::temp_directory_path() / ("mahjongg_preview_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(save / "level");
            std::ofstream list(save / "level" / "categories_zz_bench.cat");
            list << "<CATEGORIES><FREE_LEVELS_NORMAL NAME=\"BENCH\" DEFAULT_UNLOCKED=\"1\">";
            for (int n = 0; n < kEntries; ++n)
                list << "<CATEGORY_NORMAL NAME=\"" << (n == 0 ? std::string("bridge") : "bench_" + std::to_string(n))
                     << "\" TEXT_ID_LEVEL=\"LEVEL_BRIDGE\" DEFAULT_UNLOCKED=\"1\">"
                        "<PARAMS LEVEL_FILE=\"level\\bridge.xml\"/></CATEGORY_NORMAL>";
            list << "</FREE_LEVELS_NORMAL></CATEGORIES>";
            list.close();
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            data = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Wide(kContent), true));
            saved = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 10, Wide(save.string() + "/"), false));
            Engine::FileSystems::Add(data);
            Engine::FileSystems::Add(saved);
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            display = std::make_unique<Bench::SmallDisplay>(kWidth, kHeight);
            if (!display->Started())
                return;
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Bench"));
            if (game->ChooseFreeLevel(L"bridge"))
                entry = game->GetChosenFreeLevel();
        }

        ~Scene()
        {
            game.reset();
            display.reset();
            Engine::FileSystems::Remove(data);
            Engine::FileSystems::Remove(saved);
            std::filesystem::remove_all(save);
            Platform::ResetWindowSystem();
        }

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool Ready() const { return game && entry && game->GetChooserEntries().size() == kEntries; }

        // The level's picture drawn anew: the cache emptied first.
        void Miss()
        {
            game->onDisplayModeChanged(Engine::MyEngine::GetInstance()->GetDisplay()->GetCurrentMode());
            Hit();
        }

        void Hit()
        {
            std::shared_ptr<Engine::Animation2D> picture;
            game->showLevelPreview(picture, entry.get(), L"");
            benchmark::DoNotOptimize(picture.get());
        }

        // The same level built on the board's windows and drawn in one frame on screen.
        void OnScreen()
        {
            const std::shared_ptr<Engine::GUIWindow> background = Window(L"DRAW_LEVEL_HG");
            const std::shared_ptr<Engine::GUIWindow> board = Window(L"DRAW_LEVEL_HG|DRAW_LEVEL");
            Mahjongg::LevelTypeParams params = entry->GetParams();
            params.statistik.reset();
            Mahjongg::Level level(&params, board, background, game->GetMahjonggPropertys());
            level.FinishStart(true);
            for (const std::shared_ptr<Mahjongg::CameraGUISlot>& camera : level.GetCameras())
                if (camera)
                    camera->FitBoard();
            Engine::IRenderer* const renderer = display->Renderer().get();
            Engine::RTClearParams clear;
            clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            renderer->Clear(clear);
            renderer->BeginScene();
            Engine::DrawWindowAlone(*Engine::MyEngine::GetInstance()->GetGUISystem(), *background);
            renderer->GetSprite()->Flush();
            renderer->EndScene();
            renderer->Present();
        }

        std::filesystem::path save;
        std::shared_ptr<Engine::IFileSystem> data;
        std::shared_ptr<Engine::IFileSystem> saved;
        std::unique_ptr<Bench::SmallDisplay> display;
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        std::shared_ptr<Mahjongg::MahjonggLevelCategories> entry;
    };

    Scene* scene = nullptr;

    bool Ready(benchmark::State& state)
    {
        if (scene && scene->Ready())
            return true;
        state.SkipWithError("no display, or the game's free-play list is not there");
        return false;
    }

    void PreviewMiss(benchmark::State& state)
    {
        if (!Ready(state))
            return;
        Bench::TimeAgainst(
            state, "miss/onscreen", 1, [] { scene->Miss(); }, [] { scene->OnScreen(); });
    }
    BENCHMARK(PreviewMiss)->Unit(benchmark::kMillisecond)->MinTime(3.0);

    void PreviewHit(benchmark::State& state)
    {
        if (!Ready(state))
            return;
        scene->Miss();
        Bench::TimeAgainst(
            state, "hit/miss", 1, [] { scene->Hit(); }, [] { scene->Miss(); });
    }
    BENCHMARK(PreviewHit)->Unit(benchmark::kMillisecond)->MinTime(3.0);

    void ChooserFill(benchmark::State& state)
    {
        if (!Ready(state))
            return;
        const auto panel =
            std::dynamic_pointer_cast<Engine::GUIChoosePanel>(Window(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER"));
        std::shared_ptr<Engine::GUIWindow> prefab;
        if (!panel || !Engine::MyEngine::GetInstance()->GetGUISystem()->GetPrefab(
                          prefab, L"FREIESSPIEL_CHOOSE_LEVEL_PREFAB_NORMAL"))
        {
            state.SkipWithError("no chooser or no entry prefab");
            return;
        }
        // The shown level's picture is in the cache, as it is once the chooser was filled.
        scene->game->fillLevelChooser();
        Bench::TimeAgainst(
            state, "fill/clones", kEntries, [] { scene->game->fillLevelChooser(); },
            [&] {
                panel->RemoveAllSubWindows(true);
                for (int n = 0; n < kEntries; ++n)
                    panel->AddSubWindow(Engine::GUIWindow::CloneShared(prefab, true));
            });
        scene->game->fillLevelChooser();
    }
    BENCHMARK(ChooserFill)->Unit(benchmark::kMillisecond)->MinTime(3.0);

    void Screenshot(benchmark::State& state)
    {
        if (!Ready(state))
            return;
        Mahjongg::StoryMahjonggGame& game = *scene->game;
        if (!game.startFreeLevel(scene->entry))
        {
            state.SkipWithError("the free-play level \"bridge\" does not start");
            return;
        }
        // The same pixels: the board's window drawn once into a texture of its size.
        Engine::IRenderer* const renderer = scene->display->Renderer().get();
        const std::shared_ptr<Engine::GUIWindow> board = Window(L"DRAW_LEVEL_HG");
        const Engine::RECTANGLE<float> extent = board->GetQuad().GetBoundingRect();
        const std::shared_ptr<Engine::RenderToTexture> target =
            renderer->GetRenderTargetManager()->CreateRenderToTexture().lock();
        if (!target || !target->Create(true, Engine::DisplayFormat::ARGB8_U,
                                       cml::vector2i(int32_t(extent.GetWidth()), int32_t(extent.GetHeight())),
                                       Engine::DisplayFormat::UNKNOWN))
        {
            state.SkipWithError("no render target");
            return;
        }
        renderer->BeginScene();
        target->Begin();
        Engine::DrawWindowAlone(*Engine::MyEngine::GetInstance()->GetGUISystem(), *board);
        renderer->GetSprite()->Flush();
        target->End();
        renderer->EndScene();
        const std::shared_ptr<Engine::Texture2D> picture = target->GetRenderTargetTexture(0).lock();
        Bench::TimeAgainst(
            state, "screenshot/encode", 1, [&] { game.takeScreenshot(); },
            [&] {
                const Engine::RECTANGLE<int> rect = picture->GetImageRect();
                std::shared_ptr<Engine::FileBuffer> pixels;
                picture->GetTexels(pixels, rect);
                const int32_t size[2] = {rect.GetWidth(), rect.GetHeight()};
                const Engine::EncodedImage image =
                    Engine::EncodeImage(pixels, size, Engine::ImageFileFormat::PNG, false);
                Engine::File file;
                file.SetBuffer(image.file);
                benchmark::DoNotOptimize(file.WriteTo(L"Screenshot_Reference.png", 0, nullptr));
            });
        renderer->GetRenderTargetManager()->ReleaseRenderToTexture(target);
    }
    BENCHMARK(Screenshot)->Unit(benchmark::kMillisecond)->MinTime(3.0);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Scene made;
    scene = &made;
    benchmark::RunSpecifiedBenchmarks();
    scene = nullptr;
    benchmark::Shutdown();
    return 0;
}
