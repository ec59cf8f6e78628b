// What the game adds to a level's start, on the shipped content with a renderer and a sound that
// only keep account: the game's free-play start of "bridge" (fresh run statistics, the player's
// looks, the level built over the board windows, its signals wired, the head-up display reset, the
// goal rows, the menu switch) beside constructing the same Mahjongg::Level on the same windows
// directly (aim: at most 1.2). The particles are left out, as in the game's tests.
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "support/ShippedGame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
}

BENCHMARK_MAIN();
