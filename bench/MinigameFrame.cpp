// The minigame manager beside the work it stands on, both in the same run (headless: no
// renderer, so the frames compare the update side only):
// - a frame of a running hidden-object picture of eight objects (the manager's Update with its
//   timer and skip display, the minigame's menus and own GUI system, the game's GUI update)
//   beside the game's GUI update of the same cloned windows alone (aim: at most 1.15);
// - a start (deep clones, connections, counters, start animation) beside CloneShared of the two
//   prefabs alone (aim: at most 1.5);
// - the manager's Update with nothing running beside an empty function (aim: at most 2);
// - the jigsaw of 48 pieces (a six by eight cut) drawn by its draw hook beside the same quads
//   handed to the sprite drawer directly (aim: at most 1.2 with the frame's drawing; here the
//   drawer draws nothing, so the ratio shows the hook's own cost over the hand-over);
// - a pixel-exact pick over the 48 pieces, texels from memory, beside the quad test alone over
//   the same quads (aim: at most 3);
// - the discs' draw hook with four discs beside their quads handed over directly (aim: at most
//   1.2 with the drawing, as for the jigsaw);
// - each picture kind at rest (nothing held or blending): the manager's frame beside the GUI
//   update alone (aim: at most 1.1);
// - memory with twelve cards lying face down, the manager's frame beside the GUI update of the
//   same windows alone (aim: at most 1.1), and the shell game's start of a round (the blend
//   requests of three cups over five swaps) beside BlendToAnimGoal of the same requests (aim: at
//   most 1.3);
// - the short card game ("SOLITAIRE_SHORT": the shipped style and Golf with its two goals) as a
//   minigame, dealt and at rest, the manager's frame beside the card table's own frame on the same
//   definition in a window of the same size (the card manager's update, its goals shown and
//   tested, as the card screen does), each with the GUI update (aim: at most 1.1);
// - the small mahjong board ("MAHJONGG_KNOT": its layout, tile sets and goals) as a minigame beside
//   the shell's own level on the same layout and window size (the level's update, its goals shown
//   in progress and tested, as the level screen does), each with the GUI update (aim: at most 1.1). The tables sit on a
//   stand-in renderer: the frames compare the update side; the drawing is the card table's and the level's own in both.
#include "BenchMenus.h"
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/math/Quad.h"
#include "engine/render/display/Display.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/engine/io/FileSystems.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/minigames/MahjonggMinigame.h"
#include "game/minigames/MinigameSprites.h"
#include "game/minigames/SolitaireMinigame.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/Camera.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/FakeRenderer.h"
#include "game/minigames/HuetchenMinigame.h"
#include "game/minigames/MemoryMinigame.h"
#include "game/minigames/Minigamemanager.h"
#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"
#include "support/MemoryTextures.h"
#include "support/NullSprite.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    std::wstring Window(const std::wstring& name, const std::wstring& goals, const std::wstring& inner = L"")
    {
        return L"<WINDOW NAME=\"" + name +
               L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0.1\" T=\"0.1\" R=\"0.3\" "
               L"B=\"0.3\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/>" +
               goals + L"</ANIM_GOALS></WINDOW_PARAMS>" + inner + L"</WINDOW>";
    }

    const std::wstring kObjectGoals = L"<ANIM_GOAL NAME=\"ANI_AN\" SHAPE=\"P\" SPEED=\"4\"/>"
                                      L"<ANIM_GOAL NAME=\"ANI_AUS\" SHAPE=\"P\" SPEED=\"4\"/>";

    struct Scene
    {
        Scene()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Install(std::make_shared<Engine::LanguageManager>());
            engine->Install(std::make_shared<Engine::TextManager>());
            engine->Install(gui);
            gui->Load(Bench::ParseElement(L"<GUI>" + Window(L"MG_GAME_ROOT", L"") + Window(L"MG_GUI_ROOT", L"") +
                                          Window(L"MG_TIMER", L"") + Window(L"MG_SKIP", L"") + L"</GUI>"));
            std::wstring objects;
            std::wstring game;
            std::wstring overlay;
            for (int i = 0; i < 8; ++i)
            {
                const std::wstring n = std::to_wstring(i);
                objects += L"<WIMMEL_OBJECT NAME=\"O" + n + L"\" GUI_GOAL=\"W" + n + L"\" GUI_PREVIEW=\"P" + n +
                           L"\" COUNTER=\"C\"/>";
                game += Window(L"W" + n, kObjectGoals);
                overlay += Window(L"P" + n, kObjectGoals);
            }
            manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, nullptr, nullptr, nullptr);
            manager->Load(Bench::ParseElement(
                L"<MINIGAMES><MINIGAME_OPTIONS GAME_ROOT_GUI=\"MG_GAME_ROOT\" GUI_ROOT_GUI=\"MG_GUI_ROOT\" "
                L"GUI_TIMER=\"MG_TIMER\"><SKIP_OPTIONS GUI_SKIP_BUTTON=\"MG_SKIP\"/></MINIGAME_OPTIONS>"
                L"<MINIGAME NAME=\"STUDY\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"LIST\" START_TIMER=\"0\">"
                L"<ANIMATION_START DAUER=\"1\">\"|PICTURE|\"<BLENDGOAL GOAL=\"ANI_AN\"/></ANIMATION_START>"
                L"<USER_COUNTER NAME=\"C\"><WINDOWS>\"|COUNT|\"</WINDOWS></USER_COUNTER><GAME_PARAMS>" +
                objects + L"<COUNTER NAME=\"C\" GUI_TEXT=\"COUNT\"/></GAME_PARAMS></MINIGAME></MINIGAMES>"));
            study = manager->Get(L"STUDY");
            study->guiSystem->Load(
                Bench::ParseElement(L"<GUI><PREFAB>" + Window(L"GAME", L"", Window(L"PICTURE", kObjectGoals) + game) +
                                    Window(L"LIST", L"", overlay + Window(L"COUNT", L"")) + L"</PREFAB></GUI>"));
            study->guiSystem->GetPrefab(gamePrefab, L"GAME");
            study->guiSystem->GetPrefab(listPrefab, L"LIST");
        }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<BenchSupport::BenchMenus> menus = std::make_shared<BenchSupport::BenchMenus>();
        std::unique_ptr<Minigames::Minigamemanager> manager;
        std::shared_ptr<Minigames::Minigame> study;
        std::shared_ptr<Engine::GUIWindow> gamePrefab;
        std::shared_ptr<Engine::GUIWindow> listPrefab;
        Engine::TimeMeasure time{1.0 / 120.0, 0.0};
    };

    Scene& TheScene()
    {
        static Scene scene;
        return scene;
    }

    // Ends whatever runs, at once; without unlocks it stays on offer.
    void Stop(Scene& scene)
    {
        scene.manager->EndMinigame(Minigames::GameResult::CANCEL);
    }

    void RunningFrame(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Stop(scene);
        scene.manager->StartMinigame(L"STUDY");
        for (int frame = 0; frame < 240; ++frame)
            scene.manager->Update(scene.time);
        Bench::TimeAgainst(
            state, "frame_vs_gui_update", 1,
            [&] {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            },
            [&] { scene.gui->Update(scene.time); });
        Stop(scene);
    }

    void StartAgainstClones(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Bench::TimeAgainst(
            state, "start_vs_clones", 1,
            [&] {
                scene.manager->StartMinigame(L"STUDY");
                Stop(scene);
            },
            [&] {
                benchmark::DoNotOptimize(Engine::GUIWindow::CloneShared(scene.gamePrefab, true));
                benchmark::DoNotOptimize(Engine::GUIWindow::CloneShared(scene.listPrefab, true));
            });
    }

    [[gnu::noinline]] void Nothing(Engine::TimeMeasure& time)
    {
        benchmark::DoNotOptimize(time);
    }

    void UpdateIdle(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Stop(scene);
        Bench::TimeAgainst(
            state, "idle_update_vs_empty", 1, [&] { scene.manager->Update(scene.time); }, [&] { Nothing(scene.time); });
    }
    // The picture kinds on a 1024 x 768 screen whose sprite drawer draws nothing: a jigsaw of 48
    // pieces cut six by eight and four discs, each piece and disc on a 64 x 64 texture of its own
    // in memory, opaque but for a transparent corner.
    struct Pictures
    {
        Pictures()
        {
            Scene& scene = TheScene();
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            if (!engine->GetDisplay())
                engine->Install(std::make_shared<Engine::Display>());
            Engine::DisplayModeFullscreen& mode = engine->GetDisplay()->GetParams().currentMode;
            mode.width = 1024;
            mode.height = 768;
            scene.gui->SetSprite(&sprite);
            std::wstring pieces;
            for (int row = 0; row < 6; ++row)
                for (int column = 0; column < 8; ++column)
                {
                    const float l = column / 8.0f;
                    const float t = row / 6.0f;
                    const std::wstring rect = L"L=\"" + std::to_wstring(l) + L"\" T=\"" + std::to_wstring(t) +
                                              L"\" R=\"" + std::to_wstring(l + 0.125f) + L"\" B=\"" +
                                              std::to_wstring(t + 1.0f / 6.0f) + L"\"";
                    pieces += L"<PUZZLE_TEIL ID=\"" + std::to_wstring(row * 8 + column + 1) + L"\" START_ROTATION=\"" +
                              std::to_wstring((row * 8 + column) % 5 * 3) + L"\"><START_POS " + rect + L"/><END_POS " +
                              rect + L"/></PUZZLE_TEIL>";
                }
            std::wstring rings;
            for (int i = 0; i < 4; ++i)
                rings += L"<SCHEIBE ID=\"" + std::to_wstring(i + 1) + L"\"><POSITION L=\"" +
                         std::to_wstring(i * 0.25f) + L"\" T=\"0.2\" R=\"" + std::to_wstring(i * 0.25f + 0.25f) +
                         L"\" B=\"0.6\"/></SCHEIBE>";
            scene.manager->Load(Bench::ParseElement(
                L"<MINIGAMES><MINIGAME NAME=\"JIGSAW\" TYPE=\"PUZZLE\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"LIST\" "
                L"START_TIMER=\"0\"><GAME_PARAMS>" +
                pieces +
                L"</GAME_PARAMS></MINIGAME><MINIGAME NAME=\"DISCS\" TYPE=\"SCHEIBENPUZZLE\" GAME_WINDOW=\"GAME\" "
                L"GUI_WINDOW=\"LIST\" START_TIMER=\"0\"><GAME_PARAMS>" +
                rings + L"</GAME_PARAMS></MINIGAME></MINIGAMES>"));
            for (const wchar_t* name : {L"JIGSAW", L"DISCS"})
                scene.manager->Get(name)->guiSystem->Load(Bench::ParseElement(
                    L"<GUI><PREFAB>" + Window(L"GAME", L"") + Window(L"LIST", L"") + L"</PREFAB></GUI>"));
            jigsaw = dynamic_cast<Minigames::PuzzleMinigame*>(scene.manager->Get(L"JIGSAW").get());
            discs = dynamic_cast<Minigames::ScheibenPuzzleMinigame*>(scene.manager->Get(L"DISCS").get());
            for (const auto& piece : jigsaw->pieces)
                piece->animation = Picture();
            for (const auto& disc : discs->discs)
                disc->animation = Picture();
        }

        std::shared_ptr<Engine::Animation2D> Picture()
        {
            auto texture = std::make_shared<Fakes::MemoryTexture2D>(nullptr);
            Engine::Texture2DInfo info;
            info.width = info.height = 64;
            texture->CreateFromUserEingabe(info);
            std::vector<uint8_t> texels(64 * 64 * 4, 0xFF);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    texels[static_cast<size_t>((y * 64 + x) * 4 + 3)] = 0;
            texture->SetTexels(Engine::RECTANGLE<int>(0, 0, 64, 64), texels.data(), 64 * 4, 0);
            textures.push_back(texture);
            return std::make_shared<Engine::Animation2D>(L"piece", texture, nullptr);
        }

        // The kind started and stepped until it rests; its game window's quads as drawn.
        std::vector<Engine::SpriteQuad> Start(Minigames::Minigame& minigame)
        {
            Scene& scene = TheScene();
            Stop(scene);
            scene.manager->StartMinigame(minigame.GetName());
            for (int frame = 0; frame < 240; ++frame)
            {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            }
            bool flag = false;
            sprite.drawn = 0;
            Draw(minigame, flag);
            std::vector<Engine::SpriteQuad> quads;
            if (auto* kind = dynamic_cast<Minigames::PuzzleMinigame*>(&minigame))
                for (const auto& piece : kind->pieces)
                    kind->Geometry(*piece, quads);
            if (auto* kind = dynamic_cast<Minigames::ScheibenPuzzleMinigame*>(&minigame))
                for (const auto& disc : kind->discs)
                    kind->Geometry(*disc, quads);
            return quads;
        }

        static void Draw(Minigames::Minigame& minigame, bool& flag)
        {
            minigame.onWindowDraw(*minigame.gameWindow, Engine::GUIDrawStep::POST_BACKGROUND, flag);
        }

        Fakes::NullSprite sprite;
        std::vector<std::shared_ptr<Fakes::MemoryTexture2D>> textures;
        Minigames::PuzzleMinigame* jigsaw = nullptr;
        Minigames::ScheibenPuzzleMinigame* discs = nullptr;
    };

    Pictures& ThePictures()
    {
        static Pictures pictures;
        return pictures;
    }

    // The kind's draw hook beside its quads handed to the drawer one by one.
    void DrawAgainstQuads(benchmark::State& state, Minigames::Minigame& minigame, const char* counter)
    {
        Pictures& pictures = ThePictures();
        const std::vector<Engine::SpriteQuad> quads = pictures.Start(minigame);
        Bench::TimeAgainst(
            state, counter, static_cast<int64_t>(quads.size()),
            [&] {
                bool flag = false;
                Pictures::Draw(minigame, flag);
            },
            [&] {
                for (const Engine::SpriteQuad& quad : quads)
                    pictures.sprite.DrawQuad(quad);
            });
        state.counters["quads"] = static_cast<double>(quads.size());
        Stop(TheScene());
    }

    void JigsawDraw(benchmark::State& state)
    {
        DrawAgainstQuads(state, *ThePictures().jigsaw, "jigsaw48_draw_vs_quads");
    }

    void DiscsDraw(benchmark::State& state)
    {
        DrawAgainstQuads(state, *ThePictures().discs, "discs4_draw_vs_quads");
    }

    // A pick at every piece's middle, pixel-exact, beside the quad test at the same points.
    void PickAgainstContains(benchmark::State& state)
    {
        Pictures& pictures = ThePictures();
        const std::vector<Engine::SpriteQuad> quads = pictures.Start(*pictures.jigsaw);
        std::vector<cml::vector2f> points;
        for (const Engine::SpriteQuad& quad : quads)
            points.push_back((quad.vertices[0].position + quad.vertices[3].position) * 0.5f);
        size_t hits = 0;
        Bench::TimeAgainst(
            state, "pixel_pick_vs_contains", static_cast<int64_t>(points.size()),
            [&] {
                for (const cml::vector2f& point : points)
                    hits += Minigames::HitQuads(quads, point, true) ? 1 : 0;
            },
            [&] {
                for (const cml::vector2f& point : points)
                    hits += Minigames::HitQuads(quads, point, false) ? 1 : 0;
            });
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
        Stop(TheScene());
    }

    // A kind at rest: the manager's frame with the GUI update beside the GUI update alone.
    void AtRest(benchmark::State& state, Minigames::Minigame& minigame, const char* counter)
    {
        Scene& scene = TheScene();
        ThePictures().Start(minigame);
        Bench::TimeAgainst(
            state, counter, 1,
            [&] {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            },
            [&] { scene.gui->Update(scene.time); });
        Stop(scene);
    }

    void JigsawAtRest(benchmark::State& state)
    {
        AtRest(state, *ThePictures().jigsaw, "jigsaw_rest_vs_gui_update");
    }

    void DiscsAtRest(benchmark::State& state)
    {
        AtRest(state, *ThePictures().discs, "discs_rest_vs_gui_update");
    }

    // Memory of twelve cards on twelve places and the shell game of three cups and one round of
    // five swaps, on windows with the poses of every place.
    struct CardsAndCups
    {
        CardsAndCups()
        {
            Scene& scene = TheScene();
            std::wstring goals;
            std::wstring places;
            std::wstring cards;
            std::wstring windows;
            for (int p = 1; p <= 12; ++p)
            {
                const std::wstring n = std::to_wstring(p);
                for (const wchar_t* pose : {L"S", L"D", L"U", L"O"})
                    goals += L"<ANIM_GOAL NAME=\"" + std::wstring(pose) + n + L"\" SHAPE=\"P\" SPEED=\"4\"/>";
                places += L"<PLACE NAME=\"P" + n + L"\" START_GOAL=\"S" + n + L"\" TURN_BACK_GOAL=\"D" + n +
                          L"\" SHOW_GOAL=\"U" + n + L"\" BLENDOUT_GOAL=\"O" + n + L"\"/>";
                cards += L"<CARD NAME=\"M" + n + L"\" GUI=\"K" + n + L"\">\"|M" +
                         std::to_wstring(p % 2 ? p + 1 : p - 1) + L"|\"</CARD>";
            }
            for (int k = 1; k <= 12; ++k)
                windows += Window(L"K" + std::to_wstring(k), goals);
            scene.manager->Load(Bench::ParseElement(
                L"<MINIGAMES><MINIGAME NAME=\"MEMORY\" TYPE=\"MEMORY\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"LIST\" "
                L"START_TIMER=\"0\"><GAME_PARAMS BLEND_FROM_START_TIMER=\"0.1\">" +
                places + cards +
                L"</GAME_PARAMS></MINIGAME><MINIGAME NAME=\"CUPS\" TYPE=\"HUETCHEN\" GAME_WINDOW=\"GAME\" "
                L"GUI_WINDOW=\"LIST\" START_TIMER=\"0\"><GAME_PARAMS>"
                L"<PLACE START_GOAL=\"S1\" TURN_BACK_GOAL=\"U1\"/><PLACE START_GOAL=\"S2\" TURN_BACK_GOAL=\"U2\"/>"
                L"<PLACE START_GOAL=\"S3\" TURN_BACK_GOAL=\"U3\"/><CARD GUI=\"K1\" IS_GOAL=\"1\"/><CARD GUI=\"K2\"/>"
                L"<CARD GUI=\"K3\"/><ROUND MOVES=\"5\" SPEED=\"6\"/></GAME_PARAMS></MINIGAME></MINIGAMES>"));
            for (const wchar_t* name : {L"MEMORY", L"CUPS"})
                scene.manager->Get(name)->guiSystem->Load(Bench::ParseElement(
                    L"<GUI><PREFAB>" + Window(L"GAME", L"", windows) + Window(L"LIST", L"") + L"</PREFAB></GUI>"));
            memory = scene.manager->Get(L"MEMORY").get();
            cups = dynamic_cast<Minigames::HuetchenMinigame*>(scene.manager->Get(L"CUPS").get());
        }

        Minigames::Minigame* memory = nullptr;
        Minigames::HuetchenMinigame* cups = nullptr;
    };

    CardsAndCups& TheCardsAndCups()
    {
        static CardsAndCups kinds;
        return kinds;
    }

    void MemoryAtRest(benchmark::State& state)
    {
        AtRest(state, *TheCardsAndCups().memory, "memory12_rest_vs_gui_update");
    }

    // One round start, its requests dropped again before the next; beside the same requests
    // (every cup to rest, ten jumps, the goal shown, five swaps and the end pose) asked directly.
    void ShellRoundStart(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Minigames::HuetchenMinigame& cups = *TheCardsAndCups().cups;
        Stop(scene);
        scene.manager->StartMinigame(L"CUPS");
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
        for (const auto& cup : cups.cards)
            windows.push_back(cup->window);
        const auto clear = [&windows] {
            for (const auto& window : windows)
            {
                Engine::GUIWindow::BlendToAnimGoalParams reset(L"S1", 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                               false);
                window->BlendToAnimGoal(reset);
            }
        };
        Bench::TimeAgainst(
            state, "shell_round_vs_blends", 1,
            [&] {
                cups.StartRound(0);
                clear();
            },
            [&] {
                // The requests of round 0 as the game makes them: the cups to rest and ten jumps at
                // once, the goal cup lifted and put down, five swaps chained on the cup's
                // remaining time, the end pose; with the remaining-time questions the game asks.
                const auto blend = [](const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal,
                                      const float speed, const float delay) {
                    Engine::GUIWindow::BlendToAnimGoalParams request(goal, speed, delay,
                                                                     Engine::GUIDelayDelType::DEL_AFTER, false);
                    window->BlendToAnimGoal(request);
                };
                float t = 0.0f;
                for (const auto& window : windows)
                {
                    blend(window, L"S1", 0.0f, 0.0f);
                    t = std::max(t, window->GetRemainingBlendTime());
                }
                for (int k = 0; k < 10; ++k)
                    for (size_t w = 0; w < 2; ++w)
                        blend(windows[(k + w) % windows.size()], w ? L"S2" : L"S3", 0.0f, t);
                blend(windows[0], L"U1", 2.0f, windows[0]->GetRemainingBlendTime() + 0.5f);
                blend(windows[0], L"S1", 2.0f, windows[0]->GetRemainingBlendTime() + 2.0f);
                for (const auto& window : windows)
                    t = std::max(t, window->GetRemainingBlendTime());
                for (int k = 0; k < 5; ++k)
                {
                    for (size_t w = 0; w < 2; ++w)
                        blend(windows[(k + w) % windows.size()], w ? L"S2" : L"S3", 6.0f, t);
                    t = std::max(t, windows[k % windows.size()]->GetRemainingBlendTime());
                }
                for (const auto& window : windows)
                    blend(window, L"S1", 0.0f, t);
                clear();
            });
        Stop(scene);
    }

    // The shipped short card game and the small mahjong board on a table window over the whole
    // 1024 x 768 screen, and beside each the game's own screen work for the same definition in a
    // top-level window of the same size.
    struct Tables
    {
        Tables()
        {
            Scene& scene = TheScene();
            ThePictures();
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            renderer = std::make_shared<Fakes::Renderer>(&displayParams, engine);
            engine->GetDisplay()->InstallRenderer(renderer);
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            int priority = 0;
            for (const char* folder : {MAHJONGG_DATA_DIR, MAHJONGG_CONTENT_DIR})
            {
                const std::string root =
                    (std::filesystem::canonical("/proc/self/exe").parent_path() / folder).lexically_normal().string() +
                    "/";
                Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                    Engine::FileSystemType::NATIVE, priority++, std::wstring(root.begin(), root.end()), true)));
            }
            Engine::XML::Node shipped;
            shipped.Load(std::wstring(L"minigames.mini"));
            std::wstring both;
            for (const Engine::XML::Node* element : shipped.GetChildren(L"MINIGAME", false))
            {
                std::wstring name;
                element->GetAttributeValue(name, L"NAME");
                if (name != L"SOLITAIRE_SHORT" && name != L"MAHJONGG_KNOT")
                    continue;
                // The definition as shipped, on the benchmark's windows and without a start animation.
                const Engine::XML::Node* params = element->FindChild(L"GAME_PARAMS");
                definitions[name] = *params;
                std::wstring type;
                element->GetAttributeValue(type, L"TYPE");
                std::wstring text;
                params->Serialize(text, 0, false);
                both += L"<MINIGAME NAME=\"" + name + L"\" TYPE=\"" + type +
                        L"\" GAME_WINDOW=\"GAME\" GUI_WINDOW=\"LIST\" START_TIMER=\"0\">" + text + L"</MINIGAME>";
            }
            scene.manager->Load(Bench::ParseElement(L"<MINIGAMES>" + both + L"</MINIGAMES>"));
            std::wstring rows;
            for (int n = 0; n < 10; ++n)
                rows += Window(L"GOAL_INPROGRESS_HAKEN_" + std::to_wstring(n), L"") +
                        Window(L"GOAL_INPROGRESS_TEXT_" + std::to_wstring(n), L"");
            for (const wchar_t* name : {L"SOLITAIRE_SHORT", L"MAHJONGG_KNOT"})
            {
                std::wstring root;
                definitions[name].GetAttributeValue(root, L"ROOT_WINDOW");
                scene.manager->Get(name)->guiSystem->Load(
                    Bench::ParseElement(L"<GUI><PREFAB>" + Whole(L"GAME", Whole(root, L"")) +
                                        Window(L"LIST", L"", rows) + L"</PREFAB></GUI>"));
            }
            cards = dynamic_cast<Minigames::SolitaireMinigame*>(scene.manager->Get(L"SOLITAIRE_SHORT").get());
            knot = dynamic_cast<Minigames::MahjonggMinigame*>(scene.manager->Get(L"MAHJONGG_KNOT").get());
            scene.gui->Load(
                Bench::ParseElement(L"<GUI>" + Whole(L"OWN_TABLE", L"") + Window(L"OWN_ROWS", L"", rows) + L"</GUI>"));
            scene.gui->GetWindow(ownTable, L"OWN_TABLE");
            for (int n = 0; n < 10; ++n)
            {
                std::shared_ptr<Engine::GUIWindow> mark;
                std::shared_ptr<Engine::GUIWindow> text;
                scene.gui->GetWindow(mark, L"OWN_ROWS|GOAL_INPROGRESS_HAKEN_" + std::to_wstring(n));
                scene.gui->GetWindow(text, L"OWN_ROWS|GOAL_INPROGRESS_TEXT_" + std::to_wstring(n));
                rowsOwn.emplace_back(mark, text);
            }
        }

        static std::wstring Whole(const std::wstring& name, const std::wstring& inner)
        {
            return L"<WINDOW NAME=\"" + name +
                   L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
                   L"</SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/></ANIM_GOALS>"
                   L"</WINDOW_PARAMS>" +
                   inner + L"</WINDOW>";
        }

        Engine::DisplayBaseParams displayParams;
        std::shared_ptr<Fakes::Renderer> renderer;
        std::map<std::wstring, Engine::XML::Node> definitions;
        Minigames::SolitaireMinigame* cards = nullptr;
        Minigames::MahjonggMinigame* knot = nullptr;
        std::shared_ptr<Engine::GUIWindow> ownTable;
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>> rowsOwn;
    };

    Tables& TheTables()
    {
        static Tables tables;
        return tables;
    }

    // The minigame started and stepped until its table rests.
    void StartAndSettle(Minigames::Minigame& minigame)
    {
        Scene& scene = TheScene();
        Stop(scene);
        scene.manager->StartMinigame(minigame.GetName());
        for (int frame = 0; frame < 600; ++frame)
        {
            scene.manager->Update(scene.time);
            scene.gui->Update(scene.time);
        }
    }

    void CardGameFrame(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Tables& tables = TheTables();
        const Engine::XML::Node& params = tables.definitions.at(L"SOLITAIRE_SHORT");
        StartAndSettle(*tables.cards);
        // The card screen's game of the same definition, dealt on its own window.
        std::wstring levelFile;
        params.GetAttributeValue(levelFile, L"LEVEL_FILE");
        Engine::XML::Node level;
        level.Load(levelFile);
        auto table = std::make_shared<Solitaire::Kartenmanager>(tables.cards->styleManager);
        table->LoadLevel(level, L"");
        auto camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
        auto drawer = std::make_shared<Solitaire::Drawer>(7, camera, table, tables.cards->styleManager);
        drawer->SetWindow(tables.ownTable);
        camera->SetWindow(tables.ownTable);
        auto statistik = std::make_shared<Misc::BaseStatistik>();
        table->NewGame(tables.cards->cardManager->spielNummer, true, {}, {}, 0.0f, camera, statistik, nullptr, nullptr,
                       drawer);
        table->InitStartStatistik();
        Solitaire::SolitaireLevelGoalList goals;
        goals.Load(params, true);
        goals.SetStatistik(statistik);
        const double dt = scene.time.GetDelta(false);
        for (int frame = 0; frame < 600; ++frame)
            table->Update(dt, dt, cml::vector2f(0.0f, 0.0f), false);
        Bench::TimeAgainst(
            state, "solitaire_frame_vs_table_frame", 1,
            [&] {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            },
            [&] {
                table->Update(dt, dt, cml::vector2f(0.0f, 0.0f), false);
                if (table->result == 0)
                {
                    goals.Update(tables.rowsOwn, 0, 0, false);
                    if (goals.AreAllFulfilled())
                        table->CheckGameEnd(1);
                }
                scene.gui->Update(scene.time);
            });
        drawer->SetWindow(nullptr);
        Stop(scene);
    }

    void MahjonggFrame(benchmark::State& state)
    {
        Scene& scene = TheScene();
        Tables& tables = TheTables();
        StartAndSettle(*tables.knot);
        // The shell's level on the same layout, settings and tile sets, in its own window.
        const Engine::XML::Node& params = tables.definitions.at(L"MAHJONGG_KNOT");
        const Engine::XML::Node* own = params.FindChild(L"PARAMS");
        Mahjongg::LevelTypeParams levelParams(own ? *own : params);
        levelParams.statistik = std::make_shared<Misc::BaseStatistik>();
        std::unique_ptr<Mahjongg::BaseLevel> level =
            Mahjongg::CreateLevel(&levelParams, tables.ownTable, tables.ownTable, tables.knot->settings);
        // The level screen shows the goals in progress and ends a level whose goals are complete.
        Mahjongg::MahjonggLevelGoalList goals;
        goals.Load(params, &levelParams, true);
        goals.SetStatistik(levelParams.statistik);
        const double dt = scene.time.GetDelta(false);
        for (int frame = 0; frame < 600; ++frame)
            level->Update(dt);
        Bench::TimeAgainst(
            state, "mahjongg_frame_vs_level_frame", 1,
            [&] {
                scene.manager->Update(scene.time);
                scene.gui->Update(scene.time);
            },
            [&] {
                goals.UpdateGUI(tables.rowsOwn, Mahjongg::GoalTextMode::INPROGRESS, 0);
                if (goals.IsComplete())
                    level->EndLevel(true);
                level->Update(dt);
                scene.gui->Update(scene.time);
            });
        level.reset();
        Stop(scene);
    }
}

BENCHMARK(RunningFrame);
BENCHMARK(StartAgainstClones);
BENCHMARK(UpdateIdle);
BENCHMARK(JigsawDraw);
BENCHMARK(DiscsDraw);
BENCHMARK(PickAgainstContains);
BENCHMARK(JigsawAtRest);
BENCHMARK(DiscsAtRest);
BENCHMARK(MemoryAtRest);
BENCHMARK(ShellRoundStart);
BENCHMARK(CardGameFrame);
BENCHMARK(MahjonggFrame);
BENCHMARK_MAIN();
