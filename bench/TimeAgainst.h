#pragma once

// What the benchmarks that time the engine's way beside a plain way share: both sides run in every
// iteration, so a busy machine slows them alike, and their ratio is the counter to read.
#include "engine/engine/xml/XMLNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace Bench
{
    inline double ClockSeconds(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // The processor time of the process in seconds, all its threads (a driver's rasteriser too):
    // the time it waits while another program runs does not count.
    inline double ProcessSeconds()
    {
        return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }

    // Seconds on the steady clock, or with MAHJONGG_BENCH_CPU_CLOCK=1 in the environment on this
    // thread's processor clock: on a machine where every core is shared, the wall clock also
    // counts the slices another process held the core, and they land on either side at random.
    inline double SideSeconds()
    {
        static const bool processorTime = [] {
            const char* setting = std::getenv("MAHJONGG_BENCH_CPU_CLOCK");
            return setting && std::string(setting) == "1";
        }();
        if (processorTime)
            return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // What reading the clock adds to a timed side: the median of many empty intervals, taken once.
    // A read of the thread's processor clock is a system call, on a virtual machine over a
    // microsecond, as long as a side of a few microseconds' work: left in, it pulls the ratio of
    // short sides towards 1.
    inline double ClockReadSeconds()
    {
        static const double typical = [] {
            std::vector<double> empty(1001);
            for (double& interval : empty)
            {
                const double before = SideSeconds();
                interval = SideSeconds() - before;
            }
            std::nth_element(empty.begin(), empty.begin() + empty.size() / 2, empty.end());
            return empty[empty.size() / 2];
        }();
        return typical;
    }

    // Times work and then reference in every iteration and reports their ratio under counter.
    template <class Work, class Reference>
    void TimeAgainst(benchmark::State& state, const char* counter, int64_t items, Work work, Reference reference)
    {
        double working = 0.0;
        double referencing = 0.0;
        for (auto _ : state)
        {
            const double start = SideSeconds();
            work();
            const double middle = SideSeconds();
            reference();
            const double end = SideSeconds();
            working += middle - start - ClockReadSeconds();
            referencing += end - middle - ClockReadSeconds();
        }
        state.SetItemsProcessed(state.iterations() * items);
        state.counters[counter] = referencing > 0.0 ? working / referencing : 0.0;
    }

    // Every attribute of the element and of all elements below it read as a float: the plain read
    // that a reader of the same elements is timed against.
    inline float ReadEveryAttribute(const Engine::XML::Node& element)
    {
        float sum = 0.0f;
        for (const Engine::XML::Attribute& attribute : element.GetAttributes())
        {
            float value = 0.0f;
            element.GetAttributeValue(value, attribute.GetName());
            sum += value;
        }
        for (const Engine::XML::Node* child : element.GetChildren(L"", false))
            sum += ReadEveryAttribute(*child);
        return sum;
    }

    // An element written in the tests' XML dialect.
    inline Engine::XML::Node ParseElement(const std::wstring& text)
    {
        Engine::XML::Node root;
        root.Deserialize(text, false, true);
        return root;
    }
}
