// What the game adds to a level's start, on the shipped content with a renderer and a sound that
// only keep account: the game's free-play start of "bridge" (fresh run statistics, the player's
// looks, the level built over the board windows, its signals wired, the head-up display reset, the
// goal rows, the menu switch) beside constructing the same Mahjongg::Level on the same windows
// directly (aim: at most 1.2). The particles are left out, as in the game's tests.
// And the game's slot for a removed pair (its sound, the mana, the two glows flying to the bottle,
// the bonus bars) beside the two glows alone: each tile's prefab cloned along its spline, started
// and handed to the particles (aim: at most 1.5). The glows are plain prefabs without pictures
// that live a second.
// And a frame of the level at rest with its head-up display (points, combo, goal rows, tasks
// panel, mana, bonus bars), as the program updates and draws it, beside the same level's frame
// without them: the GUI system's and the menus' update, the particles and the level's own step
// (aim: at most 1.1).
#include "TimeAgainst.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "engine/sound/FakeSound.h"
#include "support/ShippedGame.h"

#include "game/app/TutorialsAside.h"

#include <benchmark/benchmark.h>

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
        // A bonus's tutorial shows once to a player and stands over the board while it shows: the
        // pairs of every later level find it shown. Left to run, the first one would stand for
        // ever here and every later one would wait behind it in a queue that only grows.
        MahjonggTest::SetTutorialsAside(game);
        // A device back end lets go of the cues that have played at its next update; the
        // stand-in keeps every one it made until it is told to let go.
        auto* const sound = dynamic_cast<SoundFakes::Sound*>(Engine::MyEngine::GetInstance()->GetSound());
        Misc::PartikelManager* const particles = game.GetPartikelManager();
        Engine::XML::Node glows;
        glows.Deserialize(L"<R><PROPERTYS WINDOW=\"PARTIKEL\" USE_RELATIV_COORDS=\"1\"/><PREFABS>"
                          L"<SPLINE_PREFABS><SPLINE NAME=\"MANA_SPLINE\"/><SPLINE NAME=\"MANA_SPLINE2\"/>"
                          L"</SPLINE_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"STEIN_MATCH_NORMAL\">"
                          L"<LIFETIME MIN=\"1\" MAX=\"1\"/></PARTIKEL>"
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
        double slot = 0.0;
        double glowsAlone = 0.0;
        uint32_t pairs = 0;
        for (auto _ : state)
        {
            // A full bottle takes no more mana and sends no glows: a fresh start empties it. The
            // glows so far have their flight, as in the program's next frames: lists that only
            // grow would charge their growth to whichever call happens to come first, and would
            // reach the particle bound long before enough pairs are timed for a steady ratio.
            if (game.GetMana() + cost > shipped.entry->GetMaxMana())
            {
                state.PauseTiming();
                particles->Update(Engine::TimeMeasure(2.0, 2.0));
                if (sound)
                {
                    sound->waves.clear();
                    sound->cues.clear();
                }
                start();
                tiles = pair();
                // A start comes after an even number of pairs: the order flips with each start, so
                // that each pair of the run has either order.
                ++pairs;
                state.ResumeTiming();
            }
            const auto glows = [&] {
                for (const wchar_t* spline : {L"MANA_SPLINE", L"MANA_SPLINE2"})
                    if (const std::shared_ptr<Misc::Partikel> glow =
                            particles->ClonePrefabWithFittedSpline(L"STEIN_MATCH_NORMAL", spline, from, to))
                    {
                        glow->Start(Misc::PartikelSpawnInfo());
                        particles->AddPartikel(glow);
                    }
            };
            // The side that runs second finds the glow prefab and the particle code warm: every
            // other pair the glows alone go first.
            const bool glowsFirst = (++pairs & 1u) == 0;
            const double begin = Bench::SideSeconds();
            if (glowsFirst)
                glows();
            const double middle = Bench::SideSeconds();
            game.GetLevel()->PairRemoved.emit(tiles.first, tiles.second);
            const double end = Bench::SideSeconds();
            if (!glowsFirst)
                glows();
            const double last = Bench::SideSeconds();
            slot += end - middle - Bench::ClockReadSeconds();
            glowsAlone += (glowsFirst ? middle - begin : last - end) - Bench::ClockReadSeconds();
        }
        state.counters["slot/glows"] = glowsAlone > 0.0 ? slot / glowsAlone : 0.0;
    }
    BENCHMARK(PairSlot)->Unit(benchmark::kMicrosecond)->Iterations(30000);

    // One frame of the program at 120 Hz: its update, then its drawing.
    void LevelStartFrame(Engine::MyEngine& engine, const double& seconds)
    {
        ++Engine::InputControllerManager::EventCounter;
        Engine::Timer& timer = engine.GetUpdateTimer();
        timer.Update(seconds, true);
        engine.updateSignal.emit(timer);
        Engine::Timer& render = engine.GetRenderTimer();
        render.Update(seconds, true);
        engine.renderSignal.emit(render);
    }

    void HUDAtRest(benchmark::State& state)
    {
        constexpr double kFrame = 1.0 / 120.0;
        Shipped shipped;
        Mahjongg::StoryMahjonggGame& game = *shipped.game;
        Engine::MyEngine& engine = *Engine::MyEngine::GetInstance();
        MahjonggTest::SetTutorialsAside(game);
        if (!game.GetGameMenus() || !shipped.entry || !game.startFreeLevel(shipped.entry))
        {
            state.SkipWithError("the free-play level \"bridge\" does not start");
            return;
        }
        // Long frames until every blend has ended and the board stands.
        for (int frame = 0; frame < 60; ++frame)
            LevelStartFrame(engine, 0.1);
        const std::shared_ptr<Menues::Menu> menu = game.GetGameMenus()->GetManager()->GetActiveMenu();
        Mahjongg::BaseLevel* const level = game.GetLevel();
        if (!level || !menu || menu->GetName() != L"INGAME")
        {
            state.SkipWithError("the level does not stand in \"INGAME\"");
            return;
        }
        Engine::GUISystem* const gui = engine.GetGUISystem();
        Mahjongg::GameMenus& menus = *game.GetGameMenus();
        Misc::PartikelManager* const particles = game.GetPartikelManager();
        Engine::Timer& timer = engine.GetUpdateTimer();
        const std::shared_ptr<Engine::TimeMeasure> particleTime = timer.Find(L"PARTIKEL");
        double resting = 0.0;
        double alone = 0.0;
        const uint64_t drawnBefore = Engine::FrameStatistics::drawnFrames;
        for (auto _ : state)
        {
            const double begin = Bench::SideSeconds();
            LevelStartFrame(engine, kFrame);
            const double middle = Bench::SideSeconds();
            timer.Update(kFrame, true);
            gui->Update(timer);
            menus.Update(kFrame);
            if (particles && particleTime)
                particles->Update(*particleTime);
            if (const Engine::Cursor* cursor = engine.GetCursor())
                for (const std::shared_ptr<Mahjongg::CameraGUISlot>& camera : level->GetCameras())
                    camera->NoteCursor(cursor->GetPosition());
            level->Update(kFrame);
            const double end = Bench::SideSeconds();
            resting += middle - begin - Bench::ClockReadSeconds();
            alone += end - middle - Bench::ClockReadSeconds();
        }
        state.counters["hud_per_level_alone"] = alone > 0.0 ? resting / alone : 0.0;
        state.counters["drawn_frames"] = double(Engine::FrameStatistics::drawnFrames - drawnBefore);
    }
    BENCHMARK(HUDAtRest)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
