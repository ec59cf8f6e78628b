#pragma once

// What the benchmarks that draw whole frames under a display share: the content folders beside
// the program, process CPU time, and frames measured after a warm-up, with the median of rounds.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/IRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "TimeAgainst.h"

namespace Bench
{
    inline std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // A folder the build puts beside the program, with a closing slash.
    inline std::string Beside(const char* folder)
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / folder).lexically_normal().string() + "/";
    }

    struct Figures
    {
        double fps = 0.0;
        double cpuMs = 0.0;
        double drawCalls = 0.0;
    };

    // A tenth of the frames untimed first, then the frames timed, each after the window's events.
    inline Figures Measure(int frames, const std::function<void()>& frame)
    {
        for (int i = 0; i < frames / 10 + 1; ++i)
        {
            SDL_PumpEvents();
            frame();
        }
        const uint32_t callsBefore = Engine::FrameStatistics::drawCalls;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        for (int i = 0; i < frames; ++i)
        {
            SDL_PumpEvents();
            frame();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessSeconds() - cpuStart;
        const double calls = static_cast<double>(Engine::FrameStatistics::drawCalls - callsBefore) / frames;
        return Figures{frames / wall, cpu * 1000.0 / frames, calls};
    }

    // The round of the median CPU time.
    inline Figures Median(std::vector<Figures> rounds)
    {
        std::sort(rounds.begin(), rounds.end(), [](const Figures& a, const Figures& b) { return a.cpuMs < b.cpuMs; });
        return rounds[rounds.size() / 2];
    }

    inline void Print(const char* name, const Figures& figures)
    {
        std::printf("%-44s %9.1f fps %8.3f ms CPU/frame %7.1f draw calls/frame\n", name, figures.fps, figures.cpuMs,
                    figures.drawCalls);
    }

    // The data folder and the content folder beside the program, mounted while it lives.
    class ContentMounts
    {
    public:
        ContentMounts()
        {
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 0}, std::pair{MAHJONGG_CONTENT_DIR, 1}})
            {
                auto mounted = Engine::FileSystems::Create(
                    Engine::FileSystemParams(Engine::FileSystemType::NATIVE, priority, Wide(Beside(folder)), true));
                Engine::FileSystems::Add(mounted);
                mounts.push_back(mounted);
            }
        }
        ~ContentMounts()
        {
            for (const auto& mounted : mounts)
                Engine::FileSystems::Remove(mounted);
        }
        ContentMounts(const ContentMounts&) = delete;
        ContentMounts& operator=(const ContentMounts&) = delete;

    private:
        std::vector<std::shared_ptr<Engine::IFileSystem>> mounts;
    };

    // Source alpha over what is drawn, as the GUI draws.
    inline void AlphaBlending(Engine::IRenderer& renderer)
    {
        std::shared_ptr<Engine::BlendState> blend = renderer.CreateBlendState().lock();
        blend->renderTargets[0].blendEnable = true;
        blend->renderTargets[0].srcBlend = Engine::BlendFactor::SRC_ALPHA;
        blend->renderTargets[0].destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
        renderer.SetBlendState(blend);
    }

    // A frame on the card table's felt: cleared and begun, then flushed, ended and presented.
    inline void BeginFeltFrame(Engine::IRenderer& renderer)
    {
        Engine::RTClearParams clear;
        clear.color = Engine::ColorRGBA(0.08f, 0.35f, 0.15f, 1.0f);
        clear.clearDepth = true;
        clear.clearStencil = true;
        renderer.Clear(clear);
        renderer.BeginScene();
    }

    inline void EndFrame(Engine::IRenderer& renderer, Engine::ISprite& sprite)
    {
        sprite.Flush();
        renderer.EndScene();
        renderer.Present();
    }
}
