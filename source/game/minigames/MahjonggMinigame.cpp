/*
 * Plays a mahjongg level as a minigame, from reading its parameters to setting the result.
 * loadGameParamsImpl prepares the settings, level parameters and goals; startImpl then builds a
 * level from them with new statistics and connects three of its signals. During play updateImpl
 * shows the goals and advances the level, while the cursor hooks hand it positions. The normal
 * outcome comes back through LevelEnded, whose slot sets the result before calling finish.
 * startImpl, endImpl and the destructor all give up the level through dropLevel, which disconnects
 * the signals first.
 */
#include "game/minigames/MahjonggMinigame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/mahjongg/levels/LevelTestPair.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/profile/Statistik.h"

#include <algorithm>

namespace Minigames
{
    namespace
    {
        // The largest signed 32-bit value; the base class connects its own slots with the same
        // number.
        constexpr int kMahjonggMinigameSlotPriority = 0x7FFFFFFF;
    }

    MahjonggMinigame::MahjonggMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    MahjonggMinigame::~MahjonggMinigame()
    {
        // The level's signals point at this object's slots.
        dropLevel();
        // The level was created with these settings, so it is dropped before their texture manager
        // is released. settings stays null when loadGameParamsImpl never ran.
        if (settings)
            settings->ReleaseTextureManager();
    }

    void MahjonggMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        std::wstring styleFile;
        std::wstring setFile;
        params.GetAttributeValue(styleFile, L"STYLE_FILE");
        params.GetAttributeValue(setFile, L"SET_FILE");
        params.GetAttributeValue(rootWindowName, L"ROOT_WINDOW");
        // The level parameters may sit in a nested PARAMS element; without one they are read from
        // the same node as the rest. Goals and sounds are read from the outer node in both cases.
        const Engine::XML::Node* own = params.FindChild(L"PARAMS");
        params.GetAttributeValue(soundMatch, L"SOUND_MATCH");
        params.GetAttributeValue(soundNoMatch, L"SOUND_NO_MATCH");
        settings = std::make_shared<Mahjongg::MahjonggPropertys>();
        Engine::XML::Node file;
        if (!styleFile.empty())
            file.Load(styleFile);
        settings->Load(file);
        // Emptied so that the tile sets are not read from the style document when SET_FILE is
        // missing; LoadSteinSets then gets an empty node.
        file.Clear();
        if (!setFile.empty())
            file.Load(setFile);
        settings->LoadSteinSets(file);
        levelParams = std::make_shared<Mahjongg::LevelTypeParams>(own ? *own : params);
        paramsPlace = Engine::XML::Location(own ? *own : params);
        // gameWindowName is already known here because the base Load reads GAME_WINDOW before it
        // calls this method.
        connectWindow(gameWindowName, params,
                      ConnectTo::ACTION_START | ConnectTo::ACTION_STOP | ConnectTo::ACTION_MOVE);
        goals = std::make_shared<Mahjongg::MahjonggLevelGoalList>();
        // The goals take the level parameters, so levelParams has to be created first.
        goals->Load(params, levelParams.get(), true);
    }

    void MahjonggMinigame::startImpl()
    {
        // The level parameters and the goals receive the same new object, so a restart does not go
        // on counting from the last round.
        auto statistik = std::make_shared<Misc::BaseStatistik>();
        levelParams->statistik = statistik;
        std::shared_ptr<Engine::GUIWindow> root = SubWindow(gameWindow, rootWindowName);
        if (!root)
            root = gameWindow;
        // The old level goes first: its signals must not reach a half-built start.
        dropLevel();
        try
        {
            level = Mahjongg::CreateLevel(levelParams.get(), root, root, settings);
        }
        catch (const Engine::error& error)
        {
            // The minigame stays without a level and gives up once it plays.
            MinigameLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Minigames::MahjonggMinigame", L" \"",
                                GetName(), L"\": no level: ", error.message, paramsPlace);
            level.reset();
        }
        // Done even when no level was built, since showGoals and the goal test work on these
        // members and not on the level.
        goals->SetStatistik(statistik);
        goalWindows = InProgressGoalWindows(guiWindow);
        if (!level)
            return;
        // A new board has a new test pair, just as after a removed pair.
        testPairStale = true;
        level->PairRemoved.connect(this, &MahjonggMinigame::onPairRemoved, kMahjonggMinigameSlotPriority);
        level->NoMatch.connect(this, &MahjonggMinigame::onNoMatch, kMahjonggMinigameSlotPriority);
        level->LevelEnded.connect(this, &MahjonggMinigame::onLevelEnded, kMahjonggMinigameSlotPriority);
    }

    void MahjonggMinigame::endImpl()
    {
        dropLevel();
    }

    // Does nothing without a level, so the callers need no test of their own.
    void MahjonggMinigame::dropLevel()
    {
        // Whoever else still holds the level, it no longer reaches this minigame.
        if (level)
        {
            level->PairRemoved.disconnect(this);
            level->NoMatch.disconnect(this);
            level->LevelEnded.disconnect(this);
        }
        level.reset();
    }

    void MahjonggMinigame::showGoals()
    {
        goals->UpdateGUI(goalWindows, Mahjongg::GoalTextMode::INPROGRESS, 0);
    }

    void MahjonggMinigame::updateImpl(const Engine::TimeMeasure& time)
    {
        if (state == MinigameState::PLAYING && !level)
        {
            // The level could not be built: nothing can be played.
            result = GameResult::CANCEL;
            finish();
            return;
        }
        // The texts are refreshed before the completion test, so the windows show the finished
        // goals when the level is told to end.
        if (state == MinigameState::PLAYING && goals)
        {
            showGoals();
            if (goals->IsComplete())
                level->EndLevel(true);
        }
        // Reached without a level only outside PLAYING, for instance after a failed start; the
        // playing case has returned above.
        if (!level)
            return;
        level->Update(time.GetDelta(false));
        // Outside the debug mode the flag stays set, so switching the mode on later still reports
        // the current board.
        if (testPairStale && Engine::MyEngine::GetInstance()->IsDebugMode())
            tellTestPair();
    }

    void MahjonggMinigame::tellTestPair()
    {
        // Told once the view and the tiles stand, so that a player who reads it clicks where the
        // tiles are.
        const std::vector<std::shared_ptr<Mahjongg::CameraGUISlot>> cameras = level->GetCameras();
        if (!std::all_of(cameras.begin(), cameras.end(), [](const auto& camera) { return camera->IsSettled(); }) ||
            !Mahjongg::TilesAtRest(*level))
            return;
        // Cleared before the search, so a board without a pair is searched once and not again at
        // each update until the board changes.
        testPairStale = false;
        cml::vector2f first;
        cml::vector2f second;
        if (GetTestPair(first, second))
            Mahjongg::LogTestPair(first, second);
    }

    bool MahjonggMinigame::GetTestPair(cml::vector2f& first, cml::vector2f& second) const
    {
        // The cast gives null both for a missing level and for a level of another kind, so one
        // test covers the two.
        auto* const normal = dynamic_cast<Mahjongg::Level*>(level.get());
        return normal && Mahjongg::NormalTestPair(*normal, first, second);
    }

    void MahjonggMinigame::press(Engine::Cursor& cursor)
    {
        if (level)
            level->OnClick(cursor.GetPosition());
    }

    void MahjonggMinigame::onActionStartImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                             const Engine::CursorAction::Enumeration&)
    {
        press(cursor);
    }

    void MahjonggMinigame::onActionStartDblImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                                const Engine::CursorAction::Enumeration&)
    {
        // A double press counts as an ordinary one. The connection made in loadGameParamsImpl
        // leaves ACTION_START_DBL out, so a CONNECT_TO entry has to ask for it.
        press(cursor);
    }

    void MahjonggMinigame::onCursorMoveImpl(Engine::GUIWindow&, Engine::Cursor& cursor, const cml::vector2f&)
    {
        if (level)
            level->OnCursorMove(cursor.GetPosition());
    }

    int32_t MahjonggMinigame::onPairRemoved(Mahjongg::Stein*, Mahjongg::Stein*)
    {
        playSoundsNamed(soundMatch, 0.0f, false);
        testPairStale = true;
        return 0;
    }

    int32_t MahjonggMinigame::onNoMatch()
    {
        playSoundsNamed(soundNoMatch, 0.0f, false);
        return 0;
    }

    int32_t MahjonggMinigame::onLevelEnded(const double&, const bool& won, const unsigned long&)
    {
        // A signal without a level is ignored and leaves the result as it is.
        if (!level)
            return 0;
        if (goals)
            showGoals();
        result = won ? GameResult::SUCCESS : GameResult::FAIL;
        finish();
        return 0;
    }
}
