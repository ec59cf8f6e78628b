// The chapter map of the story on the shipped content, with a renderer and a sound that only keep
// account (the textures are decoded into memory), for a player who knows the tutorials and the
// stories:
// - a click on the first lantern until the level's goals screen takes input (frames of 1/120 s,
//   each updated and drawn as the program does) beside building the same level on the same windows
//   directly plus decoding the same background and tile-set pictures with the texture loader
//   (aim: at most 1.3);
// - the switch from the main menu to the map (the waiting evaluations, stories and minigames
//   looked at, the minimap scrolled to the next lantern of fifteen), as a share of a frame of
//   1/120 s;
// - the map at rest (fifteen lanterns, the minimap): the program's frame, updated and drawn,
//   beside the GUI system's update and drawing of the same windows alone (aim: at most 1.1).
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControllerManager.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Map.h"

#include "game/app/TutorialsAside.h"
#include "support/ShippedGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;
    constexpr double kFrame = 1.0 / 120.0;

    double Seconds(const Clock::time_point& from, const Clock::time_point& to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    // The game with a new player on the chapter map.
    class OnTheMap
    {
    public:
        OnTheMap()
        {
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            menus = game->GetGameMenus()->GetManager();
            game->GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Bench"));
            MahjonggTest::SetTutorialsAside(*game);
            MahjonggTest::SetStoriesAside(*game);
            Settle();
        }

        // One frame of the program: its update, then its drawing.
        void Frame(const double& seconds = kFrame)
        {
            ++Engine::InputControllerManager::EventCounter;
            Engine::Timer& timer = engine->GetUpdateTimer();
            timer.Update(seconds, true);
            engine->updateSignal.emit(timer);
            Engine::Timer& render = engine->GetRenderTimer();
            render.Update(seconds, true);
            engine->renderSignal.emit(render);
        }

        // Long frames until every blend has ended.
        void Settle()
        {
            for (int frame = 0; frame < 30; ++frame)
                Frame(0.1);
        }

        bool Active(const wchar_t* name) const
        {
            const std::shared_ptr<Menues::Menu> menu = menus->GetActiveMenu();
            return menu && menu->GetName() == name;
        }

        std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path) const
        {
            std::shared_ptr<Engine::GUIWindow> found;
            return engine->GetGUISystem()->GetWindow(found, path);
        }

        bool ToTheMap()
        {
            menus->SetActiveMenu(L"SPIELAUSWAHL", -1.0);
            Settle();
            return Active(L"SPIELAUSWAHL");
        }

        MahjonggTest::ShippedGame shipped;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        std::shared_ptr<Menues::MenuManager> menus;
    };

    // The goals screen stands and its "Play" button takes a click.
    bool GoalsTakeInput(const OnTheMap& map)
    {
        if (!map.Active(L"ZIELE"))
            return false;
        const std::shared_ptr<Engine::GUIWindow> panel = map.Window(L"ZIELE_PANEL");
        const std::shared_ptr<Engine::GUIWindow> play = map.Window(L"ZIELE_PANEL|ZIELE_PLAY");
        return panel && play && !panel->IsBlending() && play->IsInputAllowedInTree(true);
    }

    void ChapterStart(benchmark::State& state)
    {
        OnTheMap map;
        const std::shared_ptr<Misc::MapItem<6>> lantern = map.game->GetMap()->Get(L"K1_L1");
        if (!map.ToTheMap() || !lantern)
        {
            state.SkipWithError("the chapter map with its first lantern does not open");
            return;
        }
        // The fresh player's looks: the background and the tile set the level is drawn with.
        const Mahjongg::Background* background = map.game->GetBackgroundManager()->GetValue().get();
        if (!background || background->GetName() != L"PAPER" ||
            map.game->GetStonesManager()->GetValueName() != L"CLASSIC")
        {
            state.SkipWithError("the new player's looks are not the paper background and the classic tiles");
            return;
        }
        Engine::XML::Node pictures;
        Engine::XML::Node tiles;
        Engine::XML::Node backgrounds;
        if (!tiles.Load(std::wstring(L"Stones\\classic.tex")) ||
            !backgrounds.Load(std::wstring(L"GUI\\backgrounds.tex")))
        {
            state.SkipWithError("the texture definitions do not load");
            return;
        }
        pictures = tiles;
        for (const Engine::XML::Node* entry : backgrounds.GetChildren(L"TEXTUR2D", false))
        {
            std::wstring name;
            if (entry->GetAttributeValue(name, L"NAME") && name == L"BG_PAPER")
                pictures.AddChild(*entry);
        }
        Engine::IRenderer* const renderer = map.engine->GetRenderer();
        double clicking = 0.0;
        double building = 0.0;
        int frames = 0;
        int starts = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            map.game->onMapItemClicked(*lantern);
            int frame = 0;
            for (; frame < 600 && !GoalsTakeInput(map); ++frame)
                map.Frame();
            const Clock::time_point clicked = Clock::now();
            const std::shared_ptr<Mahjongg::MahjonggLevelCategories> entry = map.game->GetRunningLevel();
            if (!entry || !GoalsTakeInput(map))
            {
                state.SkipWithError("the goals screen does not come");
                return;
            }
            Mahjongg::LevelTypeParams params = entry->GetParams();
            params.statistik = std::make_shared<Misc::BaseStatistik>();
            const Clock::time_point direct = Clock::now();
            {
                auto level =
                    std::make_unique<Mahjongg::Level>(&params, map.Window(L"DRAW_LEVEL_HG|DRAW_LEVEL"),
                                                      map.Window(L"DRAW_LEVEL_HG"), map.game->GetMahjonggPropertys());
                benchmark::DoNotOptimize(level.get());
                const std::weak_ptr<Engine::TextureManager> made = renderer->CreateTextureManager();
                if (const std::shared_ptr<Engine::TextureManager> textures = made.lock())
                {
                    textures->Load(pictures, nullptr, Engine::TextureManager::GetBaseLoadParams());
                    benchmark::DoNotOptimize(textures->GetTexture2D(L"BG_PAPER").lock().get());
                }
                renderer->ReleaseTextureManager(made);
            }
            const Clock::time_point built = Clock::now();
            clicking += Seconds(start, clicked);
            building += Seconds(direct, built);
            frames += frame;
            ++starts;
            state.PauseTiming();
            map.game->onMenuAction(L"AUSWERTUNG_CLOSE");
            const bool back = map.ToTheMap();
            state.ResumeTiming();
            if (!back)
            {
                state.SkipWithError("the goals screen does not lead back to the map");
                return;
            }
        }
        state.counters["click_to_goals_per_level_and_pictures"] = building > 0.0 ? clicking / building : 0.0;
        state.counters["frames_to_goals"] = starts > 0 ? static_cast<double>(frames) / starts : 0.0;
        state.counters["click_to_goals_ms"] = starts > 0 ? 1000.0 * clicking / starts : 0.0;
    }
    BENCHMARK(ChapterStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

    void MapSwitch(benchmark::State& state)
    {
        OnTheMap map;
        double switching = 0.0;
        int switches = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            map.menus->SetActiveMenu(L"HAUPTMENU", -1.0);
            map.Settle();
            state.ResumeTiming();
            const Clock::time_point start = Clock::now();
            map.menus->SetActiveMenu(L"SPIELAUSWAHL", -1.0);
            switching += Seconds(start, Clock::now());
            ++switches;
            if (!map.Active(L"SPIELAUSWAHL"))
            {
                state.SkipWithError("the switch did not reach the map");
                return;
            }
        }
        state.counters["share_of_120Hz_frame"] = switches > 0 ? switching / switches / kFrame : 0.0;
    }
    BENCHMARK(MapSwitch)->Unit(benchmark::kMicrosecond);

    void MapAtRest(benchmark::State& state)
    {
        OnTheMap map;
        if (!map.ToTheMap())
        {
            state.SkipWithError("the map does not open");
            return;
        }
        Engine::GUISystem* const gui = map.engine->GetGUISystem();
        Engine::Timer& timer = map.engine->GetUpdateTimer();
        double resting = 0.0;
        double alone = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            map.Frame();
            const Clock::time_point middle = Clock::now();
            timer.Update(kFrame, true);
            gui->Update(timer);
            gui->Draw();
            const Clock::time_point end = Clock::now();
            resting += Seconds(start, middle);
            alone += Seconds(middle, end);
        }
        state.counters["rest_per_gui_alone"] = alone > 0.0 ? resting / alone : 0.0;
    }
    BENCHMARK(MapAtRest)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
