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

    // All threads of the process, the rasteriser's included.
    inline double ProcessSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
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
}
