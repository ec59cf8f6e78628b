#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/mahjongg/levels/LevelTestPair.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include <algorithm>
#include <exception>
#include <vector>

// The game object's part for the level screen of "GUI\ingame.gui": the level built on its board
// windows, its own step, its way back, the pharaoh's message box and the debug mode's test pair.
namespace Mahjongg
{
    namespace
    {
        using ShellWindows::Blend;
        constexpr uint32_t kLevelScreenSlotPriority = 0x7FFFFFFF;

        // Passes goal on to the subwindows of window as a blend of the window would, leaving out
        // the window's own blend, the parts in setLater and every subwindow that already rests in
        // goal or blends towards it (whose own are passed on in turn). A level started over a
        // standing level screen would only blend those again to where they stand or go, copying
        // each one's state to do so; the parts in setLater get their own goals later in the same
        // step, which would replace the blend before it moved anything.
        void showLevelScreenPart(const Engine::GUIWindow& window, const std::wstring& goal,
                                 const std::vector<const Engine::GUIWindow*>& setLater)
        {
            if (!window.GetCurrentState().options.GetPropagateBlendGoalsToSubs(0))
                return;
            for (const std::shared_ptr<Engine::GUIWindow>& part : window.GetSubWindows())
            {
                if (!part->FindAnimGoal(goal) ||
                    std::find(setLater.begin(), setLater.end(), part.get()) != setLater.end())
                    continue;
                // Resting in goal, or on its way there, the part goes on as it is.
                const bool there = part->IsBlending()
                                       ? part->GetRunningRequest().goalName == goal && !part->GetRunningRequest().goal
                                       : part->GetCurrentGoalName() == goal;
                if (there)
                {
                    showLevelScreenPart(*part, goal, setLater);
                    continue;
                }
                // As a blend passes on its request: waiting requests of the subwindows stay.
                Engine::GUIWindow::BlendToAnimGoalParams request(goal, 1.0f, 0.0f, Engine::GUIDelayDelType::NONE,
                                                                 false);
                part->BlendToAnimGoal(request);
            }
        }
    }

    void StoryMahjonggGame::loadLevelScreen()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        Engine::XML::Node document;
        if (document.Load(std::wstring(L"GUI\\ingame.gui")))
            gui->Load(document);
        for (const std::shared_ptr<Engine::GUIWindow>& added : gui->GetTopLevelWindows())
            if (std::find(before.begin(), before.end(), added) == before.end())
                levelScreenWindows.push_back(added);
        if (const std::shared_ptr<Engine::GUIWindow> back = FindWindow(L"DRAW_LEVEL_HG|SIDE_PANEL|Back"))
            back->Clicked.connect(this, &StoryMahjonggGame::onLevelBack, kLevelScreenSlotPriority);
        if (const std::shared_ptr<Engine::GUIWindow> box = FindWindow(L"I_TEXTBOX"))
            box->Clicked.connect(this, &StoryMahjonggGame::onTextBoxClick, kLevelScreenSlotPriority);
    }

    void StoryMahjonggGame::closeLevelScreen()
    {
        levelBoard.reset();
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        for (const std::shared_ptr<Engine::GUIWindow>& added : levelScreenWindows)
            gui->RemoveTopLevelWindow(added);
        levelScreenWindows.clear();
    }

    bool StoryMahjonggGame::buildLevel(LevelTypeParams* params, std::wstring& error)
    {
        const std::shared_ptr<Engine::GUIWindow> background = FindWindow(L"DRAW_LEVEL_HG");
        const std::shared_ptr<Engine::GUIWindow> board = FindWindow(L"DRAW_LEVEL_HG|DRAW_LEVEL");
        if (!background || !board)
        {
            error = L"the level screen lacks DRAW_LEVEL or DRAW_LEVEL_HG";
            return false;
        }
        std::unique_ptr<BaseLevel> made;
        try
        {
            made = CreateLevel(params, board, background, mahjonggPropertys);
            if (!made)
            {
                error = L"no level of that type";
                return false;
            }
            made->FinishStart(false);
        }
        catch (const Engine::error& failure)
        {
            error = failure.message;
            return false;
        }
        // The level released hides its windows, which the new one may share.
        levelBoard = std::move(made);
        levelBoard->ShowWindows();
        levelBoard->TextBox.connect(this, &StoryMahjonggGame::onTextBox, kLevelScreenSlotPriority);
        // Without menus the start screen makes way by itself.
        if (!gameMenus)
            for (const std::shared_ptr<Engine::GUIWindow>& shown : startScreen)
                Blend(shown, L"ANI_OFF");
        // The level set its screen at once, replacing any blend of the screen itself; its panel
        // and board follow the blend. The level's start then sets the mana windows, the bonus
        // buttons and the goal rows itself.
        std::vector<const Engine::GUIWindow*> setLater = {manaBottle.get(), manaDisplay.get()};
        for (const std::shared_ptr<Engine::GUIWindow>& button : bonusWindows)
            setLater.push_back(button.get());
        for (const int rows : {int(GoalTextMode::INPROGRESS), kInGameRows})
            for (const GoalRow& row : goalWindows[size_t(rows)])
            {
                setLater.push_back(row.first.get());
                setLater.push_back(row.second.get());
            }
        showLevelScreenPart(*background, L"ANI_ON", setLater);
        const wchar_t* const screenGoal = params->type == LevelType::DRAGON   ? L"ANI_DRAGON_LEVEL"
                                          : params->type == LevelType::PHARAO ? L"ANI_PHARAO_LEVEL"
                                                                              : L"ANI_NORMAL_LEVEL";
        // A level that set its screen at once already (a blending one has not) is not set again.
        ShellWindows::SetAtOnceUnlessThere(background, screenGoal);
        ShellWindows::BlendUnlessThere(noMovesWindow, L"ANI_OFF");
        ShellWindows::BlendUnlessThere(textBoxWindow, L"ANI_OFF");
        return true;
    }

    void StoryMahjonggGame::leaveLevel()
    {
        levelBoard.reset();
        Blend(FindWindow(L"DRAW_LEVEL_HG"), L"ANI_OFF");
        Blend(noMovesWindow, L"ANI_OFF");
        Blend(textBoxWindow, L"ANI_OFF");
        if (gameMenus)
            return;
        for (const std::shared_ptr<Engine::GUIWindow>& shown : startScreen)
            Blend(shown, L"ANI_ON");
    }

    int32_t StoryMahjonggGame::onLevelBack(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        // With menus their "LEVEL_BACK" leaves the level, and knows the screen to go back to.
        if (gameMenus)
            return 0;
        leaveLevel();
        return 0;
    }

    int32_t StoryMahjonggGame::onStartScreenPlay(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        StartFreeGame();
        return 0;
    }

    void StoryMahjonggGame::stepLevel(const double& dt)
    {
        if (!levelBoard)
            return;
        std::wstring failure;
        try
        {
            const std::vector<std::shared_ptr<CameraGUISlot>> cameras = levelBoard->GetCameras();
            if (const Engine::Cursor* cursor = Engine::MyEngine::GetInstance()->GetCursor())
                for (const std::shared_ptr<CameraGUISlot>& camera : cameras)
                    camera->NoteCursor(cursor->GetPosition());
            levelBoard->Update(dt);
            // The pair is told once the view and the tiles stand, so that a player who reads it
            // clicks where the tiles are.
            if (testPairStale &&
                std::all_of(cameras.begin(), cameras.end(), [](const auto& camera) { return camera->IsSettled(); }) &&
                TilesAtRest(*levelBoard))
            {
                testPairStale = false;
                cml::vector2f first;
                cml::vector2f second;
                if (GetTestPair(first, second))
                    LogTestPair(first, second);
            }
            return;
        }
        catch (const Engine::error& error)
        {
            failure = error.message;
        }
        catch (const std::exception& error)
        {
            const std::string text = error.what();
            failure.assign(text.begin(), text.end());
        }
        MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"The level's step: ", failure,
                            L": the level is closed");
        levelBoard.reset();
    }

    int32_t StoryMahjonggGame::onTextBox(bool shown, TextBoxReason::Enumeration reason)
    {
        const std::shared_ptr<Engine::GUIWindow>& box = textBoxWindow;
        if (!box)
            return 0;
        if (shown)
        {
            std::wstring text;
            box->GetTextObject().SetTextFromID(text, TextBoxReason::ToString(reason));
        }
        Blend(box, shown ? L"ANI_ON" : L"ANI_OFF");
        return 0;
    }

    int32_t StoryMahjonggGame::onTextBoxClick(Engine::GUIWindow& box, const Engine::CursorAction::Enumeration&)
    {
        Blend(box.GetSharedPtr(), L"ANI_OFF");
        return 0;
    }

    bool StoryMahjonggGame::GetTestPair(cml::vector2f& first, cml::vector2f& second) const
    {
        if (dynamic_cast<const DragonLevel*>(levelBoard.get()))
            return getDragonTestPair(first, second);
        Level* const normal = dynamic_cast<Level*>(levelBoard.get());
        return normal && NormalTestPair(*normal, first, second);
    }

    bool StoryMahjonggGame::getDragonTestPair(cml::vector2f& board, cml::vector2f& carried) const
    {
        DragonLevel* const dragon = dynamic_cast<DragonLevel*>(levelBoard.get());
        if (!dragon || dragon->GetFoundPairs().empty())
            return false;
        // The carried tile nearest the end of the path goes first: a board tile of its kind takes
        // the foremost carried tile it matches.
        float foremost = -1.0f;
        DragonLevel::Pair pair = dragon->GetFoundPairs().front();
        for (const std::shared_ptr<DragonLevel::DragonTiles>& tile : dragon->GetDragonTiles())
            for (const DragonLevel::Pair& found : dragon->GetFoundPairs())
                if (found.second == tile->GetTile() && tile->progress > foremost)
                {
                    foremost = tile->progress;
                    pair = found;
                }
        if (const std::shared_ptr<CameraGUISlot> camera = dragon->GetCamera())
            camera->FitUnlessHeld();
        dragon->GetDrawer()->Rebuild();
        carried = TileCentre(*pair.second);
        for (const std::shared_ptr<DragonLevel::DragonTiles>& tile : dragon->GetDragonTiles())
            if (tile->GetTile() == pair.second)
            {
                tile->GetCamera()->FitBoard();
                tile->GetDrawer()->Rebuild();
                // The carried tile is drawn into its window, which walks along the path: its
                // middle is where the tile is now, whatever the last drawing left.
                if (const std::shared_ptr<Engine::GUIWindow>& window = tile->GetWindow())
                    carried = window->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
            }
        board = VisiblePoint(*pair.first, *dragon->GetDrawer());
        return true;
    }
}
