// What the game adds to a level's start and to its frames, on the shipped content with a renderer
// and a sound that only keep account:
//   LevelStart: the game's free-play start of "bridge" (fresh run statistics, the player's looks,
//     the level built over the board windows, its signals wired, the head-up display reset, the
//     goal rows, the menu switch) beside constructing the same Mahjongg::Level on the same windows
//     directly (aim: at most 1.2). The particles are left out, as in the game's tests.
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/app/FreeLevelChooser.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
    std::wstring Beside(const std::string& relative)
    {
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        const std::string path = (folder / relative).lexically_normal().string() + "/";
        return std::wstring(path.begin(), path.end());
    }

    // The game on the shipped data and content, a writable save folder first, with one player
    // and "bridge" chosen for free play.
    class Shipped
    {
    public:
        Shipped()
        {
            std::filesystem::create_directories(own.Path() / "partikel");
            own.Write("partikel/partikel.par", "<PARTIKELSYSTEM/>");
            TestSupport::MountList::MountFolder(own.Root(), 0, false);
            TestSupport::MountList::MountFolder(Beside(MAHJONGG_DATA_DIR), 1, true);
            TestSupport::MountList::MountFolder(Beside(MAHJONGG_CONTENT_DIR), 2, true);
            sound = std::make_shared<SoundFakes::Sound>(engine->GetSoundManager()->GetParams());
            engine->GetSoundManager()->InstallSound(sound);
            renderer = std::make_shared<Fakes::Renderer>(&params, engine);
            engine->GetDisplay()->InstallRenderer(renderer);
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Bench"));
            if (game->GetLevelChooser() && game->GetLevelChooser()->Choose(L"bridge"))
                entry = game->GetLevelChooser()->GetChosen();
        }
        ~Shipped()
        {
            game.reset();
            engine->GetDisplay()->UninstallRenderer(renderer);
            engine->GetSoundManager()->UninstallSound(sound);
        }

        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        TestSupport::MountList mounts;
        TestSupport::TempFolder own;
        Engine::DisplayBaseParams params;
        std::shared_ptr<Fakes::Renderer> renderer;
        std::shared_ptr<SoundFakes::Sound> sound;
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
