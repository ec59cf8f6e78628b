#include "engine/engine/core/Signals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    struct Sink : SigSlot::has_slots<>
    {
        int32_t onValue(const float& value)
        {
            total += value;
            return 0;
        }
        float total = 0.0f;
    };

    // Every emission copies the connection list; this shows what that costs per slot.
    void EmitToConnectedSlots(benchmark::State& state)
    {
        SigSlot::signal1<const float&> signal;
        std::vector<std::unique_ptr<Sink>> sinks;
        for (int64_t index = 0; index < state.range(0); ++index)
        {
            sinks.push_back(std::make_unique<Sink>());
            signal.connect(sinks.back().get(), &Sink::onValue);
        }
        const float value = 1.0f;
        for (auto _ : state)
            signal.emit(value);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }

    void ConnectAndDisconnect(benchmark::State& state)
    {
        SigSlot::signal1<const float&> signal;
        Sink sink;
        for (auto _ : state)
        {
            signal.connect(&sink, &Sink::onValue);
            signal.disconnect(&sink);
        }
    }

    // Loading wires many slots to one signal, most of them at the ordinary priority, some before
    // and after it: each connect has to keep the list in calling order.
    void WireManySlots(benchmark::State& state)
    {
        const int64_t count = state.range(0);
        std::vector<Sink> sinks(static_cast<size_t>(count));
        for (auto _ : state)
        {
            SigSlot::signal1<const float&> signal;
            for (int64_t index = 0; index < count; ++index)
            {
                const uint32_t priority = index % 16 == 0 ? 0u : (index % 16 == 1 ? 0xFFFFFFFFu : 0x7FFFFFFFu);
                signal.connect(&sinks[static_cast<size_t>(index)], &Sink::onValue, priority);
            }
            benchmark::DoNotOptimize(signal.has_connections());
        }
        state.SetItemsProcessed(state.iterations() * count);
    }
}

BENCHMARK(EmitToConnectedSlots)->Arg(0)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(ConnectAndDisconnect);
BENCHMARK(WireManySlots)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
