#pragma once

#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/effect/EffectManager.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/app/TutorialsAside.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/board/BoardPlace.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTestPair.h"
#include "game/mahjongg/levels/PharaoLevel.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/menues/Menu.h"
#include "game/misc/profile/Statistik.h"
#include "game/menues/MenuManager.h"
#include "platform/win32/window/MessageQueue.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The shipped game as the program makes it, on the program's own content at 1024 x 768, driven
// as a player does: the cursor goes to a place, the GUI system finds the window there, and the
// button's press and release arrive as the mouse's would. Time is the engine's update clock,
// stepped by the test; the frames are not drawn.
class ProgramPlayer : public ::testing::Test
{
protected:
    static constexpr double kFrame = 0.05;

    void SetUp() override
    {
        Platform::ResetWindowSystem();
        const std::filesystem::path folder =
            (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
                .lexically_normal()
                .parent_path();
        // Read-only: no profile is kept from one run to the next.
        TestSupport::MountList::MountFolder(folder.wstring() + L"/", 200, true);
        registrar = std::make_unique<STATIC_INIT>();
        engine->registerFileSystemsSignal.emit();
        engine->registerPluginsSignal.emit();
        savedRoot = Engine::EffectManager::GetEffectRootFolder();
        Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        Engine::DisplayModeFullscreen& mode = engine->GetDisplay()->GetParams().currentMode;
        mode.fullscreen = false;
        mode.format = Engine::DisplayFormat::ARGB8_U;
        mode.SetRenderResolution(1024, 768);
        mode.SetWindowSize(1024, 768);
        ASSERT_TRUE(engine->GetDisplay()->Init());
        BeforeGame();
        if (HasFatalFailure())
            return;
        // The levels' generator is the process's: without this a test would deal what the tests
        // run before it left, and a board that a run of its own wins could come out another way.
        Mahjongg::ResetLevelRandom();
        game = std::make_unique<Mahjongg::StoryMahjonggGame>();
        gui = engine->GetGUISystem();
        gui->SetTickSource([this] { return tick; });
        cursor = engine->GetCursor();
        cursor->SetPosition(cml::vector2f(1.0f, 766.0f));
        ASSERT_TRUE(game->GetGameMenus());
        Step(40);
        // The save folder holds no player: the start leads to the first player's creation, where
        // OK makes "Player 1" and goes on to the main menu.
        if (firstPlayerByClick && ActiveMenu() == L"PROFILANLEGEN")
        {
            Step(20);
            Click(L"PROFILANLEGEN_PANEL|NP_OK");
            // The new player's welcome would stand over the screens the tests go to.
            MahjonggTest::SetTutorialsAside(*game);
            ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"HAUPTMENU"; }, 1.0)) << Where();
            Step(20);
        }
    }

    // What a fixture sets up in the engine before the game is made: the game connects to it.
    virtual void BeforeGame() {}

    void TearDown() override
    {
        // The tick source reads this fixture, which the engine's GUI system outlives.
        if (gui)
            gui->SetTickSource({});
        game.reset();
        Engine::EffectManager::GetEffectRootFolder() = savedRoot;
        engine->releasePluginsSignal.emit();
        registrar.reset();
        Platform::ResetWindowSystem();
    }

    void Step(int frames = 1)
    {
        Engine::Timer& updates = engine->GetUpdateTimer();
        for (int frame = 0; frame < frames; ++frame)
        {
            updates.Update(kFrame, true);
            engine->updateSignal.emit(updates);
            gui->Update(time);
            tick += 50;
        }
    }

    // Steps until the condition holds, at most the given game time; false when it never did.
    bool StepUntil(const std::function<bool()>& condition, double seconds)
    {
        for (double waited = 0.0; waited < seconds; waited += kFrame)
        {
            if (condition())
                return true;
            Step();
        }
        return condition();
    }

    std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path) const
    {
        return gui->GetWindow<Engine::GUIWindow>(path);
    }

    std::wstring ActiveMenu() const
    {
        const std::shared_ptr<Menues::Menu> menu = game->GetGameMenus()->GetManager()->GetActiveMenu();
        return menu ? menu->GetName() : L"";
    }

    // The cursor at the point, the button pressed and released there.
    void ClickAt(const cml::vector2f& point)
    {
        cursor->SetPosition(point);
        Step();
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList press(L"TEST");
        gui->CursorStart(*cursor, Engine::CursorAction::ACTION1, press);
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList release(L"TEST");
        gui->CursorStop(*cursor, Engine::CursorAction::ACTION1, release);
        Step();
    }

    // A button press and release of the mouse where the cursor is: the device events the GUI
    // system routes through its hit test.
    void Press()
    {
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList press(L"TEST");
        gui->CursorStart(*cursor, Engine::CursorAction::ACTION1, press);
    }
    void Release()
    {
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList release(L"TEST");
        gui->CursorStop(*cursor, Engine::CursorAction::ACTION1, release);
    }

    // Pressed at from, moved to to in steps with the frames between, released there.
    void Drag(const cml::vector2f& from, const cml::vector2f& to)
    {
        cursor->SetPosition(from);
        Step();
        Press();
        Step();
        for (int i = 1; i <= 6; ++i)
        {
            cursor->SetPosition(from + (to - from) * (float(i) / 6.0f));
            Step();
        }
        Release();
        Step(30);
    }

    // A click in the middle of the window; it fails the test when there is none.
    void Click(const std::wstring& path)
    {
        const std::shared_ptr<Engine::GUIWindow> window = Window(path);
        ASSERT_TRUE(window) << std::string(path.begin(), path.end());
        ClickAt(window->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)));
    }

    // Every free-play level of the three types, in the order of the types and of their lists.
    std::vector<std::shared_ptr<Mahjongg::MahjonggLevelCategories>> FreeLevels() const
    {
        std::vector<std::shared_ptr<Mahjongg::MahjonggLevelCategories>> levels;
        for (const wchar_t* type : {L"NORMAL", L"DRAGON", L"PHARAO"})
            if (const auto tree = game->GetFreeLevels(type))
                for (auto& level : tree->GetItems<Mahjongg::MahjonggLevelCategories>(true))
                    levels.push_back(std::move(level));
        return levels;
    }

    // Clicks the level's type button, then the free-play chooser's right arrow until the level of
    // that name is chosen.
    void ChooseLevel(const std::wstring& name)
    {
        for (const auto& level : FreeLevels())
            if (level->GetName() == name && game->GetFreeLevelType() != int(level->GetParams().type))
            {
                Click(L"FREE_PLAY_TYPES|FREE_PLAY_" + Mahjongg::LevelType::ToString(level->GetParams().type));
                Step(25);
            }
        for (size_t clicks = 0; clicks <= game->GetChooserEntries().size(); ++clicks)
        {
            if (game->GetChosenFreeLevel() && game->GetChosenFreeLevel()->GetName() == name)
                return;
            Click(L"LEVEL_CHOOSE_PANEL|LEVEL_CHOOSER|NEXT");
            Step(25);
        }
        FAIL() << "no level " << std::string(name.begin(), name.end());
    }

    // From the free-play screen, the level chosen and started: its play runs.
    void StartLevel(const std::wstring& name)
    {
        ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
        ChooseLevel(name);
        Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
        ASSERT_TRUE(StepUntil([this] { return ActiveMenu() == L"INGAME"; }, 2.0));
        Step(30);
    }

    // One move of a normal or dragon level, as a player who sees the pair: both tiles of the pair
    // the level offers (a dragon level takes its carried tile with the board tile). With no pair
    // the player mixes a normal board and waits for the dragon's next tile. Then the player waits
    // until two seconds have passed.
    void PlayOneMove()
    {
        cml::vector2f first;
        cml::vector2f second;
        const bool dragon =
            Level() && Level()->GetLevelParams() && Level()->GetLevelParams()->type == Mahjongg::LevelType::DRAGON;
        if (game->GetTestPair(first, second))
        {
            ClickAt(first);
            if (!dragon)
                ClickAt(second);
        }
        else if (!dragon)
            Click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_4");
        Step(int(2.0 / kFrame) - (dragon ? 2 : 4));
    }

    // One action of a pharaoh level on the player's turn, as a player who plays for points: the
    // pair that scores most (a pair with a hand tile counts the level's factor, a goal or bonus
    // tile more than a normal one); with no pair, a hand tile laid out when that is still allowed,
    // else the pharaoh let play; the mix when nothing is left. Then two seconds pass.
    void PlayOnePharaoTurn()
    {
        auto* const level = dynamic_cast<Mahjongg::PharaoLevel*>(Level());
        ASSERT_TRUE(level);
        using Area = Mahjongg::PharaoLevel::Area;
        const auto point = [level](const Mahjongg::Stein* tile) {
            const size_t area = level->AreaOf(tile);
            // The view the next frame draws with, so that the point is where the tile appears.
            level->GetAreaCamera(area)->FitUnlessHeld();
            level->GetDrawer(area)->Rebuild();
            return Mahjongg::VisiblePoint(*tile, *level->GetDrawer(area));
        };
        const auto worth = [level](const Mahjongg::Stein* tile) {
            const double kind = tile->GetKind() == Mahjongg::SteinKind::GOAL    ? 10.0
                                : tile->GetKind() == Mahjongg::SteinKind::BONUS ? 5.0
                                                                                : 1.0;
            return level->AreaOf(tile) == Area::PLAYER ? kind * level->GetLevelParams()->pharaoPointsMode : kind;
        };
        // A tile another window covers where it would be clicked (the pause button over a corner
        // of the hand) is left alone, as a player leaves what they cannot reach.
        const auto onLevel = [this](const cml::vector2f& at) {
            std::shared_ptr<Engine::GUIWindow> under;
            gui->FindWindowAt(under, int(at[0]), int(at[1]), true);
            return under && (under->GetName() == L"DRAW_LEVEL" || under->GetName().rfind(L"PHARAO_", 0) == 0);
        };
        const auto reachable = [&point, &onLevel](const Mahjongg::Stein* tile) { return onLevel(point(tile)); };
        const Mahjongg::PharaoLevel::Move* best = nullptr;
        const Mahjongg::PharaoLevel::Move* layOut = nullptr;
        const Mahjongg::PharaoLevel::Move* letPlay = nullptr;
        double bestWorth = -1.0;
        for (const Mahjongg::PharaoLevel::Move& move : level->GetFoundMoves())
        {
            if ((move.first && !reachable(move.first)) || (move.second && !reachable(move.second)))
                continue;
            if (!move.second)
            {
                if (move.first && level->AreaOf(move.first) == Area::PLAYER)
                    layOut = layOut ? layOut : &move;
                else
                    letPlay = &move;
                continue;
            }
            const double value = worth(move.first) + worth(move.second);
            if (value > bestWorth)
            {
                bestWorth = value;
                best = &move;
            }
        }
        if (best)
        {
            // The first click may move the view, so the second tile is looked at again where it
            // is now; one that went under another window is left, as a player would.
            const Mahjongg::PharaoLevel::Move pair = *best;
            ClickAt(point(pair.first));
            if (const cml::vector2f at = point(pair.second); onLevel(at))
                ClickAt(at);
        }
        else if (layOut && level->MayLayOut())
        {
            ClickAt(point(layOut->first));
            // The places the hand tile may go to are marked now: the first one the board finds.
            Mahjongg::SteinDrawer& board = *level->GetDrawer(Area::FIELD);
            level->GetAreaCamera(Area::FIELD)->FitUnlessHeld();
            board.Rebuild();
            for (const auto& item : board.GetItems())
            {
                if (!item.place || item.place->occupied || item.place->pose.alpha == 0.0f)
                    continue;
                const cml::vector2f centre = item.quad.GetPoint(cml::vector2f(0.5f, 0.5f));
                Mahjongg::SteinDrawer::Entry hit;
                if (board.HitTestPlace(hit, centre) && hit.item->place == item.place && onLevel(centre))
                {
                    ClickAt(centre);
                    break;
                }
            }
        }
        else if (letPlay)
        {
            if (letPlay->first)
                ClickAt(point(letPlay->first));
            else if (!level->GetTiles(Area::NEXT_STONE).empty() && reachable(level->GetTiles(Area::NEXT_STONE).front()))
                ClickAt(point(level->GetTiles(Area::NEXT_STONE).front()));
        }
        else
            Click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_4");
        Step(int(2.0 / kFrame) - 4);
    }

    // What the screen shows, for a failure's message.
    std::string Where() const
    {
        const std::wstring menu = ActiveMenu();
        std::string where(menu.begin(), menu.end());
        if (Mahjongg::BaseLevel* const level = Level())
            where += " level state " + std::to_string(int(level->GetState())) + " moves " +
                     std::to_string(level->GetMoveCount()) + " points " + std::to_string(level->GetPoints());
        if (game->GetRunningLevel() && game->GetRunningLevel()->GetStatistik())
            where +=
                " pairs taken " + std::to_string(game->GetRunningLevel()->GetStatistik()->GetValue(L"PAIRS_REMOVED"));
        cml::vector2f first;
        cml::vector2f second;
        if (game->GetTestPair(first, second))
        {
            std::shared_ptr<Engine::GUIWindow> under;
            gui->FindWindowAt(under, int(first[0]), int(first[1]), true);
            where += " pair at " + std::to_string(first[0]) + "," + std::to_string(first[1]) + " over " +
                     (under ? std::string(under->GetName().begin(), under->GetName().end()) : std::string("nothing"));
        }
        return where;
    }

    Mahjongg::BaseLevel* Level() const { return game->GetLevel(); }

    // Whether the set-up takes the game past the first player's creation; a test of the start
    // clears it in its constructor.
    bool firstPlayerByClick = true;
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    TestSupport::MountList mounts;
    std::unique_ptr<STATIC_INIT> registrar;
    std::wstring savedRoot;
    std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
    Engine::GUISystem* gui = nullptr;
    Engine::Cursor* cursor = nullptr;
    Engine::TimeMeasure time{kFrame, 0.0};
    uint32_t tick = 0;
};
