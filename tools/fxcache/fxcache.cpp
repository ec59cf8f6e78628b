// Compiles the game's effects into the compiled-effect cache the game ships beside them:
//   fxcache <content folder> <output folder>
// The effects of the content folder's "Effects\" are loaded as the game loads them (the sprite
// effects as the display starts, then the post-processes) on a small window of the Direct3D 9
// stand-in, with the cache read off and written into the output folder's "FXCache\". The files are
// named and checked as every cache file is, so a first start takes them as a second start does;
// one that does not match the game's effects or its driver is made again by the game as before.
// Without a display the offscreen video driver is used; with no OpenGL device at all nothing is
// written and the game compiles its effects at its first start.
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/display/Display.h"
#include "engine/render/effect/EffectManager.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "plugins/windesktop/WinDesktopWindow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
    std::wstring Folder(const std::filesystem::path& path)
    {
        const std::string text = std::filesystem::absolute(path).lexically_normal().string();
        return std::wstring(text.begin(), text.end()) + (text.ends_with('/') ? L"" : L"/");
    }

    // Loads every effect definition file of the game through a started display; false without a device.
    bool CompileEffects()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::Display* const display = engine->GetDisplay();
        Engine::DisplayBaseParams& params = display->GetParams();
        params.useResolutionsToUse = false;
        params.greaterThanDesktop = true;
        params.confirmModeChange = false;
        params.currentMode.fullscreen = false;
        params.currentMode.format = Engine::DisplayFormat::ARGB8_U;
        params.currentMode.SetRenderResolution(64, 64);
        params.currentMode.SetWindowSize(64, 64);
        // Every effect compiled afresh and written.
        params.loadEffectCache = false;
        params.saveEffectCache = true;
        auto window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &params);
        auto renderer = std::make_shared<D3D9::D3D9Renderer>(engine, &params);
        display->InstallWindow(window);
        display->InstallRenderer(renderer);
        // Starting the display loads the sprite effects.
        const bool started = display->Init() && renderer->GetDevice();
        if (started)
            renderer->GetEffectManager()->Load(std::wstring(L"postprocess_dx9.eff"));
        display->UninstallRenderer(renderer);
        renderer.reset();
        display->UninstallWindow(window);
        return started;
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: fxcache <content folder> <output folder>\n");
        return 2;
    }
    const std::filesystem::path content = argv[1];
    const std::filesystem::path output = argv[2];
    // A build runs without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Files of effects that are gone or changed would never be asked for again.
    std::error_code ignored;
    std::filesystem::remove_all(output / "FXCache", ignored);
    std::filesystem::create_directories(output, ignored);

    Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
    const auto source =
        Engine::FileSystems::Create(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Folder(content), true));
    const auto target = Engine::FileSystems::Create(
        Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 10, Folder(output), false));
    if (!source || !target)
    {
        std::fprintf(stderr, "fxcache: the folders can not be opened\n");
        return 1;
    }
    Engine::FileSystems::Add(source);
    Engine::FileSystems::Add(target);
    Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
    const bool compiled = CompileEffects();
    Engine::FileSystems::Clear();

    size_t files = 0;
    if (std::filesystem::exists(output / "FXCache"))
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(output / "FXCache"))
            ++files;
    if (!compiled)
        std::printf("fxcache: no OpenGL device; the game compiles its effects at its first start\n");
    else
        std::printf("fxcache: %zu compiled effects in %s\n", files, (output / "FXCache").c_str());
    return 0;
}
