// A change of player reloads every unlock, and every relayed change makes the achievements and the
// chapter map evaluate their conditions again. With 300 unlocks, 50 achievements with conditions
// and a map of 100 items with six conditions each, both sides run in the same iterations:
// - the switch: ProfilManager::SetActiveProfil between two players who store a value for every
//   unlock, which relays one LockChanged per unlock for the reset and one per stored value;
// - the reference: every condition of the achievements and the map evaluated once.
// ratio_per_relay is the switch's time divided by its relays, over the reference's time (aim at
// most 1.2: nothing beyond the evaluations per relay); switch_ms is the whole switch, so that its
// growth with the game's content is known.
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int kUnlocks = 300;
    constexpr int kAchivements = 50;
    constexpr int kItems = 100;
    constexpr int kStates = 6;

    Engine::XML::Node Parse(const std::wstring& text)
    {
        Engine::XML::Node root;
        root.Deserialize(text, false, true);
        return root;
    }

    std::wstring UnlockName(int index)
    {
        return L"U" + std::to_wstring(index % kUnlocks);
    }

    class Relays : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onLockChanged(Misc::Unlock&, const bool&)
        {
            ++count;
            return 0;
        }
        int64_t count = 0;
    };

    void ProgressSwitch(benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        auto profils = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(10u, 0u, L"", true);
        std::wstring unlockFile = L"<U>";
        std::wstring stored = L"<UNLOCKS";
        for (int index = 0; index < kUnlocks; ++index)
        {
            unlockFile += L"<UNLOCK NAME=\"" + UnlockName(index) + L"\" UNLOCK_AT=\"2\"/>";
            stored += L" " + UnlockName(index) + L"=\"" + std::to_wstring(index % 4) + L"\"";
        }
        unlockFile += L"</U>";
        stored += L"/>";
        auto first = std::make_shared<Misc::BaseProfil>(L"first");
        auto second = std::make_shared<Misc::BaseProfil>(L"second");
        first->SetVariable(Parse(stored));
        second->SetVariable(Parse(stored));
        profils->AddProfil(true, first);
        profils->AddProfil(false, second);

        auto unlocks = std::make_shared<Misc::UnlockManager>(true);
        unlocks->Load(Parse(unlockFile));
        unlocks->SetProfilManager(profils);

        std::wstring achivementFile = L"<A>";
        for (int index = 0; index < kAchivements; ++index)
            achivementFile += L"<ACHIVEMENT NAME=\"A" + std::to_wstring(index) +
                              L"\" BRONZE=\"1\" SILBER=\"2\" GOLD=\"3\"><NEEDED_UNLOCK><UNLOCKED NAME=\"" +
                              UnlockName(index * 7) + L"\"/></NEEDED_UNLOCK></ACHIVEMENT>";
        achivementFile += L"</A>";
        auto achivements = std::make_shared<Misc::AchivementManager>(true);
        achivements->Load(Parse(achivementFile));
        achivements->Init(profils, std::weak_ptr<Engine::GUISystem>(), nullptr, unlocks);

        std::wstring mapFile = L"<MAP>";
        for (int item = 0; item < kItems; ++item)
        {
            mapFile += L"<MAP_ITEM NAME=\"I" + std::to_wstring(item) + L"\">";
            for (int stateIndex = 0; stateIndex < kStates; ++stateIndex)
                mapFile += L"<STATE_" + std::to_wstring(stateIndex) + L"><NEEDED_UNLOCKS><UNLOCKED NAME=\"" +
                           UnlockName(item * kStates + stateIndex) + L"\" TYPE=\"GREATER_SAME\" VALUE=\"0\"/>" +
                           L"</NEEDED_UNLOCKS></STATE_" + std::to_wstring(stateIndex) + L">";
            mapFile += L"</MAP_ITEM>";
        }
        mapFile += L"</MAP>";
        Misc::Map<6> map;
        map.Load(Parse(mapFile));
        map.Init(unlocks, std::weak_ptr<Engine::GUISystem>());

        // The reference: every condition once.
        std::vector<const Misc::NeededUnlocks*> conditions;
        for (const auto& achivement : achivements->GetAll())
            conditions.push_back(&achivement->GetNeededUnlocks());
        for (const auto& item : map.GetAll())
            for (unsigned long index = 0; index < kStates; ++index)
                conditions.push_back(&item->GetNeededUnlocks(index));

        Relays relays;
        unlocks->LockChanged.connect(&relays, &Relays::onLockChanged);
        double switching = 0.0;
        double referencing = 0.0;
        bool toSecond = true;
        int holding = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            profils->SetActiveProfil(toSecond ? second : first);
            const Clock::time_point middle = Clock::now();
            for (const Misc::NeededUnlocks* condition : conditions)
                holding += unlocks->CheckNeededUnlocks(*condition) ? 1 : 0;
            const Clock::time_point end = Clock::now();
            toSecond = !toSecond;
            switching += std::chrono::duration<double>(middle - start).count();
            referencing += std::chrono::duration<double>(end - middle).count();
        }
        benchmark::DoNotOptimize(holding);
        const double iterations = double(state.iterations());
        const double relaysPerSwitch = iterations > 0 ? double(relays.count) / iterations : 0.0;
        state.counters["relays"] = relaysPerSwitch;
        state.counters["switch_ms"] = iterations > 0 ? 1000.0 * switching / iterations : 0.0;
        state.counters["ratio_per_relay"] =
            referencing > 0.0 && relaysPerSwitch > 0.0 ? (switching / relaysPerSwitch) / referencing : 0.0;
    }
}

BENCHMARK(ProgressSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
