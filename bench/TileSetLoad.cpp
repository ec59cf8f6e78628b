// Loading the game's tile sets: MahjonggPropertys::LoadSteinSets of both shipped sets (their files
// read, their textures loaded through their definitions and every type resolved) into fresh
// settings on the Direct3D 9 stand-in, against TextureManager::Load of the same texture
// definitions (their files read) into a fresh texture manager, in the same iterations:
// ratio_vs_texture_load (aim at most 1.2).
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/SteinSet.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "SmallDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
    void Mount(const std::string& folder, int32_t priority)
    {
        const std::string root = folder;
        Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
            Engine::FileSystemType::NATIVE, priority, std::wstring(root.begin(), root.end()), true)));
    }

    void BM_LoadSteinSets(benchmark::State& state)
    {
        Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
        Mount(MAHJONGG_DATA_DIR, 0);
        Mount(MAHJONGG_CONTENT_DIR, 1);
        Bench::SmallDisplay small;
        if (!small.Started())
        {
            state.SkipWithError("no device");
            return;
        }
        Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;
        Engine::XML::Node list;
        list.Load(std::wstring(L"Stones\\steinsets.xml"));

        // The two sides take turns at going first: whichever goes second finds the memory the
        // first one freed. A first round untimed pays what only the first load of the process
        // pays (the image decoder's start, the first textures' memory).
        double sets = 0.0;
        double textures = 0.0;
        bool setsFirst = true;
        bool warm = false;
        for (auto _ : state)
        {
            if (!warm)
            {
                state.PauseTiming();
                Mahjongg::MahjonggPropertys settings;
                settings.LoadSteinSets(list);
                settings.ReleaseTextureManager();
                state.ResumeTiming();
                warm = true;
            }
            for (int side = 0; side < 2; ++side)
            {
                const auto start = std::chrono::steady_clock::now();
                if ((side == 0) == setsFirst)
                {
                    Mahjongg::MahjonggPropertys settings;
                    settings.LoadSteinSets(list);
                    if (settings.GetSteinSets().size() != 2 || settings.GetSteinSet()->GetTypes().size() != 42)
                        state.SkipWithError("the tile sets did not load");
                    settings.ReleaseTextureManager();
                    sets += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    continue;
                }
                const std::weak_ptr<Engine::TextureManager> manager = small.Renderer()->CreateTextureManager();
                for (const wchar_t* file : {L"Stones\\classic.tex", L"Stones\\jade.tex"})
                {
                    Engine::XML::Node definitions;
                    definitions.Load(std::wstring(file));
                    manager.lock()->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
                }
                small.Renderer()->ReleaseTextureManager(manager);
                textures += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            setsFirst = !setsFirst;
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["sets_ms"] = 1e3 * sets / runs;
        state.counters["textures_ms"] = 1e3 * textures / runs;
        state.counters["ratio_vs_texture_load"] = textures > 0.0 ? sets / textures : 0.0;
        small.Close();
    }
}

BENCHMARK(BM_LoadSteinSets)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
