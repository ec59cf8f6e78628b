// What the game adds to a level's start, on the shipped content with a renderer and a sound that
// only keep account: the game's free-play start of "bridge" (fresh run statistics, the player's
// looks, the level built over the board windows, its signals wired, the head-up display reset, the
// goal rows, the menu switch) beside constructing the same Mahjongg::Level on the same windows
// directly (aim: at most 1.2). The particles are left out, as in the game's tests.
// And the game's slot for a removed pair (its sound, the mana, the two glows flying to the bottle,
// the bonus bars) beside the two glows alone: each tile's prefab cloned along its spline, started
// and handed to the particles (aim: at most 1.5). The glows are plain prefabs without pictures.
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "support/ShippedGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // The game on the shipped content, with one player and "bridge" chosen for free play.
    class Shipped
    {
    public:
        Shipped()
        {
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Bench"));
            if (game->ChooseFreeLevel(L"bridge"))
                entry = game->GetChosenFreeLevel();
        }

        MahjonggTest::ShippedGame shipped;
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        std::shared_ptr<Mahjongg::MahjonggLevelCategories> entry;
    };

    std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path)
    {
        return Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow<Engine::GUIWindow>(path);
    }

    void LevelStart(benchmark::State& state)
    {
        Shipped shipped;
        if (!shipped.entry || !shipped.game->startFreeLevel(shipped.entry))
        {
            state.SkipWithError("the free-play level \"bridge\" does not start");
            return;
        }
        const std::shared_ptr<Engine::GUIWindow> board = Window(L"DRAW_LEVEL_HG|DRAW_LEVEL");
        const std::shared_ptr<Engine::GUIWindow> background = Window(L"DRAW_LEVEL_HG");
        Mahjongg::LevelTypeParams params = shipped.entry->GetParams();
        params.statistik = std::make_shared<Misc::BaseStatistik>();
        Bench::TimeAgainst(
            state, "start/construction", 1,
            [&] { benchmark::DoNotOptimize(shipped.game->startFreeLevel(shipped.entry)); },
            [&] {
                auto level =
                    std::make_unique<Mahjongg::Level>(&params, board, background, shipped.game->GetMahjonggPropertys());
                benchmark::DoNotOptimize(level.get());
            });
    }
    BENCHMARK(LevelStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

    void PairSlot(benchmark::State& state)
    {
        Shipped shipped;
        Mahjongg::StoryMahjonggGame& game = *shipped.game;
        Misc::PartikelManager* const particles = game.GetPartikelManager();
        Engine::XML::Node glows;
        glows.Deserialize(L"<R><PROPERTYS WINDOW=\"PARTIKEL\" USE_RELATIV_COORDS=\"1\"/><PREFABS>"
                          L"<SPLINE_PREFABS><SPLINE NAME=\"MANA_SPLINE\"/><SPLINE NAME=\"MANA_SPLINE2\"/>"
                          L"</SPLINE_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"STEIN_MATCH_NORMAL\"/>"
                          L"</PARTIKEL_PREFABS></PREFABS></R>",
                          false, true);
        if (particles)
            particles->Load(glows);
        const auto start = [&] { return shipped.entry && game.startFreeLevel(shipped.entry); };
        if (!particles || !start())
        {
            state.SkipWithError("the free-play level \"bridge\" does not start");
            return;
        }
        // Two normal tiles of the board: the slot reads their kind and where they were drawn.
        const auto pair = [&game]() {
            std::vector<Mahjongg::Stein*> normal;
            if (auto* const level = dynamic_cast<Mahjongg::Level*>(game.GetLevel()))
                for (Mahjongg::Stein* tile : level->GetTiles())
                    if (tile->GetKind() == Mahjongg::SteinKind::NORMAL && normal.size() < 2)
                        normal.push_back(tile);
            return normal.size() == 2 ? std::make_pair(normal[0], normal[1])
                                      : std::pair<Mahjongg::Stein*, Mahjongg::Stein*>(nullptr, nullptr);
        };
        std::pair<Mahjongg::Stein*, Mahjongg::Stein*> tiles = pair();
        const std::shared_ptr<Engine::GUIWindow> area = particles->GetMainWindow();
        if (!tiles.second || !area)
        {
            state.SkipWithError("no pair of normal tiles, or no particle window");
            return;
        }
        const float cost = game.GetGameStyle().manaAdd[size_t(Mahjongg::SteinKind::NORMAL)] * 2.0f;
        const cml::vector2f from(0.3f, 0.4f);
        const cml::vector2f to(0.9f, 0.2f);
        using Clock = std::chrono::steady_clock;
        double slot = 0.0;
        double glowsAlone = 0.0;
        for (auto _ : state)
        {
            // A full bottle takes no more mana and sends no glows: a fresh start empties it.
            if (game.GetMana() + cost > shipped.entry->GetMaxMana())
            {
                state.PauseTiming();
                start();
                tiles = pair();
                state.ResumeTiming();
            }
            const Clock::time_point begin = Clock::now();
            game.GetLevel()->PairRemoved.emit(tiles.first, tiles.second);
            const Clock::time_point middle = Clock::now();
            for (const wchar_t* spline : {L"MANA_SPLINE", L"MANA_SPLINE2"})
                if (const std::shared_ptr<Misc::Partikel> glow =
                        particles->ClonePrefabWithFittedSpline(L"STEIN_MATCH_NORMAL", spline, from, to))
                {
                    glow->Start(Misc::PartikelSpawnInfo());
                    particles->AddPartikel(glow);
                }
            const Clock::time_point end = Clock::now();
            slot += std::chrono::duration<double>(middle - begin).count();
            glowsAlone += std::chrono::duration<double>(end - middle).count();
        }
        state.counters["slot/glows"] = glowsAlone > 0.0 ? slot / glowsAlone : 0.0;
    }
    BENCHMARK(PairSlot)->Unit(benchmark::kMicrosecond)->Iterations(3000);
}

BENCHMARK_MAIN();
