/*
 * Runs one Mahjongg level on the windows loaded from the in-game GUI document and moves between
 * that screen and the start screen. Load finds the windows and connects their clicks; the start
 * methods build a level, connect its signals and blend the screens over. From then on GUI events
 * and the frame update go into the level through guarded, which drops the level when a step
 * throws. The level's signals come back as sounds, particles, side panel texts and banners. A
 * level started for the shell keeps only its frame, its text box and the screen blending here: the
 * bonus, cursor and move slots then return at once.
 */
#include "game/app/LevelScreen.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/sound/ISound.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/PharaoLevel.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/mahjongg/levels/LevelTestPair.h"
#include "game/misc/particles/PartikelManager.h"

#include <algorithm>
#include <exception>

namespace Mahjongg
{
    namespace
    {
        // The largest value a signed 32-bit integer holds. The slots of this class are connected
        // with this one value, so none of them is ranked above another.
        constexpr uint32_t kLevelScreenSlotPriority = 0x7FFFFFFF;
        // These are the window names under SIDE_PANEL and also the keys onBonus compares by index,
        // so the order matters: 0 resets the combo, 1 gives a tip, 2 undoes, 3 mixes.
        constexpr const wchar_t* kBonusNames[] = {L"BONUS_1", L"BONUS_2", L"BONUS_3", L"BONUS_4"};

        // Starts a cue when the engine has a sound object. Engine errors end here because cues are
        // also played inside guarded steps, where an escaping error would close the running level
        // over a missing sound.
        void Play(const std::wstring& cue)
        {
            try
            {
                if (Engine::ISound* sound = Engine::MyEngine::GetInstance()->GetSound())
                    sound->CreatePlayAble(cue, 0.0f);
            }
            catch (const Engine::error&)
            {
                // Without a sound plug-in the game goes on silently.
            }
        }
    }

    // Only stores what it is given. The windows are looked up in Load, so the object can exist
    // before its GUI document does.
    LevelScreen::LevelScreen(std::shared_ptr<MahjonggPropertys> settings,
                             std::vector<std::shared_ptr<Engine::GUIWindow>> start)
        : settings(std::move(settings)), startScreen(std::move(start))
    {
    }

    LevelScreen::~LevelScreen()
    {
        // The level was built on the board and background windows, so it goes before they are
        // taken out of the GUI system.
        level.reset();
        // When Load added no windows, the engine is not asked for its GUI system at all.
        if (windows.empty())
            return;
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        for (const std::shared_ptr<Engine::GUIWindow>& added : windows)
            gui->RemoveTopLevelWindow(added);
    }

    void LevelScreen::Load()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        // The GUI system also holds the windows of others. This snapshot lets the loop below pick
        // out what the document added, so that the destructor removes those windows and leaves the
        // rest.
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        Engine::XML::Node document;
        if (document.Load(std::wstring(L"GUI\\ingame.gui")))
            gui->Load(document);
        for (const std::shared_ptr<Engine::GUIWindow>& added : gui->GetTopLevelWindows())
            if (std::find(before.begin(), before.end(), added) == before.end())
                windows.push_back(added);
        // The button belongs to the start screen, which therefore has to be loaded earlier. It is
        // kept as a member because LeaveStartScreenToMenus has to disconnect it again.
        playButton = window(L"START_PANEL|PLAY");
        if (playButton)
            playButton->Clicked.connect(this, &LevelScreen::onPlay, kLevelScreenSlotPriority);
        if (const std::shared_ptr<Engine::GUIWindow> back = window(L"DRAW_LEVEL_HG|SIDE_PANEL|Back"))
            back->Clicked.connect(this, &LevelScreen::onBack, kLevelScreenSlotPriority);
        // The four buttons share one slot, which tells them apart by name. A button the document
        // lacks is skipped.
        for (const wchar_t* name : kBonusNames)
            if (const std::shared_ptr<Engine::GUIWindow> bonus =
                    window(std::wstring(L"DRAW_LEVEL_HG|SIDE_PANEL|") + name))
                bonus->Clicked.connect(this, &LevelScreen::onBonus, kLevelScreenSlotPriority);
        // A missing board is no error yet; startLevel looks for it again and refuses to start
        // without it.
        if (const std::shared_ptr<Engine::GUIWindow> board = window(L"DRAW_LEVEL_HG|DRAW_LEVEL"))
        {
            board->CursorStart.connect(this, &LevelScreen::onBoardCursor, kLevelScreenSlotPriority);
            board->CursorMove.connect(this, &LevelScreen::onBoardMove, kLevelScreenSlotPriority);
        }
    }

    // Looks a window up by its path, with "|" between parent and child. The result is null when
    // nothing is found, so callers test it or hand it to blend, which accepts null.
    std::shared_ptr<Engine::GUIWindow> LevelScreen::window(const std::wstring& path) const
    {
        std::shared_ptr<Engine::GUIWindow> found;
        Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow(found, path);
        return found;
    }

    // Takes null and does nothing, so a lookup can be passed in directly. The request carries 1.0
    // where startLevel's immediate change carries 0.0.
    void LevelScreen::blend(const std::shared_ptr<Engine::GUIWindow>& target, const std::wstring& goal) const
    {
        if (!target)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
        target->BlendToAnimGoal(request);
    }

    // The wrapper for calls into a running level. Without a level the step is not run, so the
    // slots need no check of their own. The level is destroyed in the handler, after the step's
    // frames have unwound, so the reference the step held is no longer in use by then.
    template <typename Step>
    void LevelScreen::guarded(const wchar_t* what, Step step)
    {
        if (!level)
            return;
        try
        {
            step(*level);
        }
        catch (const Engine::error& error)
        {
            MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, what, L": ", error.message,
                                L": the level is closed");
            level.reset();
        }
        catch (const std::exception& error)
        {
            // The message is widened character by character, because the log line is put together
            // from wide strings.
            const std::string text = error.what();
            MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, what, L": ",
                                std::wstring(text.begin(), text.end()), L": the level is closed");
            level.reset();
        }
    }

    bool LevelScreen::Start(const std::wstring& layout)
    {
        // The running level points at the parameters: it goes before they change.
        level.reset();
        // Fresh parameters, so that no counter, statistic or type of the level before carries over
        // into this one.
        params = LevelTypeParams();
        params.levelFile = layout;
        return StartLevel(&params);
    }

    // Does not drop the running level itself: that one is replaced once the new level is built,
    // and it stays when the start fails. Start and the dragon and pharaoh starts drop it
    // beforehand, so after a failure they leave no level.
    bool LevelScreen::StartLevel(LevelTypeParams* levelParams)
    {
        return startLevel(levelParams, false);
    }

    bool LevelScreen::startLevel(LevelTypeParams* levelParams, const bool forShell)
    {
        // Set in advance for the case that CreateLevel returns nothing; a caught error overwrites
        // it. The text has a meaning only after a start that returned false.
        lastError = L"no level of that type";
        const std::shared_ptr<Engine::GUIWindow> background = window(L"DRAW_LEVEL_HG");
        const std::shared_ptr<Engine::GUIWindow> board = window(L"DRAW_LEVEL_HG|DRAW_LEVEL");
        if (!background || !board)
        {
            MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0,
                                L"LevelScreen: the level screen lacks DRAW_LEVEL or DRAW_LEVEL_HG: not started");
            return false;
        }
        // Built in a local, so that a level whose construction or FinishStart throws is destroyed
        // here and the member stays untouched.
        std::unique_ptr<BaseLevel> made;
        try
        {
            made = CreateLevel(levelParams, board, background, settings);
            if (!made)
                return false;
            made->FinishStart(false);
        }
        catch (const Engine::error& error)
        {
            // The game names the level's entry in its own line.
            lastError = error.message;
            if (!forShell)
                MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"LevelScreen: ", error.message,
                                    L": not started");
            return false;
        }
        // The level before, if there still is one, is destroyed by this assignment, after the new
        // one has been built.
        level = std::move(made);
        // The flag is not cleared when the level goes, which is why IsShellLevel asks for the
        // level as well.
        levelToShell = forShell;
        if (!levelToShell)
        {
            // These signals are connected after FinishStart, so what the level raises while
            // starting does not reach the slots. A shell level leaves them to the game.
            level->PairRemoved.connect(this, &LevelScreen::onPairRemoved, kLevelScreenSlotPriority);
            level->NoMatch.connect(this, &LevelScreen::onNoMatch, kLevelScreenSlotPriority);
            level->NoMoves.connect(this, &LevelScreen::onNoMoves, kLevelScreenSlotPriority);
            level->MoveCount.connect(this, &LevelScreen::onMoveCount, kLevelScreenSlotPriority);
            level->LevelEnded.connect(this, &LevelScreen::onLevelEnded, kLevelScreenSlotPriority);
        }
        level->TextBox.connect(this, &LevelScreen::onTextBox, kLevelScreenSlotPriority);
        // A level the game starts comes through its menus, which hide the start screen.
        if (!levelToShell || !startScreenToMenus)
            for (const std::shared_ptr<Engine::GUIWindow>& shown : startScreen)
                blend(shown, L"ANI_OFF");
        blend(background, L"ANI_ON");
        // The level set its screen at once; its panel follows the blend.
        const wchar_t* const screenGoal = levelParams->type == LevelType::DRAGON   ? L"ANI_DRAGON_LEVEL"
                                          : levelParams->type == LevelType::PHARAO ? L"ANI_PHARAO_LEVEL"
                                                                                   : L"ANI_NORMAL_LEVEL";
        Engine::GUIWindow::BlendToAnimGoalParams atOnce(screenGoal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                        false);
        background->BlendToAnimGoal(atOnce);
        // The banner may still show the end of the level before.
        blend(window(L"I_NO_MOVES_LEFT"), L"ANI_OFF");
        if (const std::shared_ptr<Engine::GUIWindow> box = window(L"I_TEXTBOX"))
        {
            // The box outlives the levels and this code runs at each start. Without the disconnect
            // the slot would pile up: after three starts one click would call it three times.
            box->Clicked.disconnect(this);
            box->Clicked.connect(this, &LevelScreen::onTextBoxClick, kLevelScreenSlotPriority);
            blend(box, L"ANI_OFF");
        }
        // The count was not delivered by signal during the start, so it is fetched once to fill
        // the panel. In debug mode this also asks for the first test pair.
        if (!levelToShell)
            onMoveCount(level->GetMoveCount());
        return true;
    }

    bool LevelScreen::StartPharaoLevel(const LevelTypeParams& pharao)
    {
        // The running level may point at the parameters, so it goes before they are overwritten.
        // The caller's structure is copied and need not outlive the call.
        level.reset();
        params = pharao;
        params.type = LevelType::PHARAO;
        return StartLevel(&params);
    }

    // The name of the reason serves as the text's ID. When the box is hidden its text is left
    // alone, so it does not change while the box blends out.
    int32_t LevelScreen::onTextBox(bool shown, TextBoxReason::Enumeration reason)
    {
        const std::shared_ptr<Engine::GUIWindow> box = window(L"I_TEXTBOX");
        if (!box)
            return 0;
        if (shown)
        {
            std::wstring text;
            box->GetTextObject().SetTextFromID(text, TextBoxReason::ToString(reason));
        }
        blend(box, shown ? L"ANI_ON" : L"ANI_OFF");
        return 0;
    }

    // Closes the box only; the level is not told.
    int32_t LevelScreen::onTextBoxClick(Engine::GUIWindow& box, const Engine::CursorAction::Enumeration&)
    {
        blend(box.GetSharedPtr(), L"ANI_OFF");
        return 0;
    }

    // Drops the level first, whether or not the windows are found. Once the menus own the start
    // screen, it is not blended back in here.
    void LevelScreen::Back()
    {
        level.reset();
        blend(window(L"DRAW_LEVEL_HG"), L"ANI_OFF");
        blend(window(L"I_NO_MOVES_LEFT"), L"ANI_OFF");
        blend(window(L"I_TEXTBOX"), L"ANI_OFF");
        if (startScreenToMenus)
            return;
        for (const std::shared_ptr<Engine::GUIWindow>& shown : startScreen)
            blend(shown, L"ANI_ON");
    }

    // Belongs after Load, which finds and connects the button: called earlier there is nothing to
    // disconnect, and Load would connect "Play" afterwards.
    void LevelScreen::LeaveStartScreenToMenus()
    {
        startScreenToMenus = true;
        if (playButton)
            playButton->Clicked.disconnect(this);
    }

    bool LevelScreen::StartShellLevel(LevelTypeParams* levelParams)
    {
        return startLevel(levelParams, true);
    }

    // A shell level's MoveCount signal is not connected to this screen, so the owner reports the
    // change here. The flag only requests the log line; Update writes it.
    void LevelScreen::NoteMovesChanged()
    {
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            testPairStale = true;
    }

    void LevelScreen::Update(const double& dt)
    {
        guarded(L"LevelScreen::Update", [&](BaseLevel& running) {
            // A copy of the list, so the cameras stay alive through the level's update and can be
            // asked afterwards whether they have settled.
            const std::vector<std::shared_ptr<CameraGUISlot>> cameras = running.GetCameras();
            if (const Engine::Cursor* cursor = Engine::MyEngine::GetInstance()->GetCursor())
                for (const std::shared_ptr<CameraGUISlot>& camera : cameras)
                    camera->NoteCursor(cursor->GetPosition());
            // Runs before the test below, so a move count reported during this update can be
            // answered in the same frame. While a camera or tile still moves, the flag stays set
            // and the next frame asks again. With no cameras, only the tiles decide.
            running.Update(dt);
            // The pair is told once the view and the tiles stand, so that a player who reads it
            // clicks where the tiles are.
            if (testPairStale &&
                std::all_of(cameras.begin(), cameras.end(), [](const auto& camera) { return camera->IsSettled(); }) &&
                TilesAtRest(running))
            {
                // Cleared before the attempt, so that a position without a pair is tried once and
                // not again in every frame.
                testPairStale = false;
                logTestPair();
            }
        });
    }

    int32_t LevelScreen::onPlay(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        Start();
        return 0;
    }

    int32_t LevelScreen::onBack(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        Back();
        return 0;
    }

    int32_t LevelScreen::onBonus(Engine::GUIWindow& button, const Engine::CursorAction::Enumeration&)
    {
        // The game handles the buttons of a shell level itself; acting here too would carry out
        // one click twice.
        if (levelToShell)
            return 0;
        const std::wstring name = button.GetName();
        guarded(L"LevelScreen: bonus", [&](BaseLevel& running) {
            if (name == kBonusNames[0])
            {
                // This bonus and the mix play their cue without asking for a result; tip and undo
                // play it only when the level reports that they did something.
                running.ResetCombo();
                Play(L"ABDECKEN");
            }
            else if (name == kBonusNames[1])
            {
                if (running.Tipp())
                    Play(L"TIPP");
            }
            else if (name == kBonusNames[2])
            {
                if (running.Undo())
                    Play(L"UNDO");
            }
            else if (name == kBonusNames[3])
            {
                running.Mix(1.0f, false);
                Play(L"MIX");
            }
        });
        return 0;
    }

    int32_t LevelScreen::onBoardCursor(Engine::GUIWindow&, Engine::Cursor& cursor,
                                       const Engine::CursorAction::Enumeration& action,
                                       Engine::GUICursorEventProcessed&)
    {
        if (levelToShell)
            return 0;
        const cml::vector2f position = cursor.GetPosition();
        guarded(L"LevelScreen: cursor", [&](BaseLevel& running) {
            if (action == Engine::CursorAction::ACTION1)
            {
                // Every camera hears of the click before the level acts on it.
                for (const std::shared_ptr<CameraGUISlot>& camera : running.GetCameras())
                    camera->NoteClick();
                running.OnClick(position);
            }
            else if (action == Engine::CursorAction::ACTIONUP || action == Engine::CursorAction::ACTIONDOWN)
                if (const std::shared_ptr<CameraGUISlot> camera = running.GetCameraAt(position))
                {
                    // The wheel changes the zoom by a factor, so a step up and a step down cancel
                    // out: from 1.0 up asks for 1.2, down for about 0.83, and 1.2 / 1.2 is 1.0
                    // again. Only the camera under the cursor is changed; where there is none, the
                    // wheel does nothing.
                    const float zoom = camera->GetZoom(true);
                    camera->SetZoom(action == Engine::CursorAction::ACTIONUP ? zoom * kWheelFactor
                                                                             : zoom / kWheelFactor,
                                    kWheelSpeed);
                }
        });
        return 0;
    }

    int32_t LevelScreen::onBoardMove(Engine::GUIWindow&, Engine::Cursor&, const cml::vector2f& position,
                                     Engine::GUICursorEventProcessed&)
    {
        if (levelToShell)
            return 0;
        guarded(L"LevelScreen: cursor", [&](BaseLevel& running) { running.OnCursorMove(position); });
        return 0;
    }

    // One cue for the pair, but one effect per tile, each on its own spline. Either pointer may be
    // null and then just loses its effect.
    int32_t LevelScreen::onPairRemoved(Stein* a, Stein* b)
    {
        Play(L"MATCH");
        if (a)
            startMatchEffect(*a, L"MANA_SPLINE");
        if (b)
            startMatchEffect(*b, L"MANA_SPLINE2");
        return 0;
    }

    // The effect is decoration: when the manager, one of the windows or the prefab is missing, it
    // is left out without a log line.
    void LevelScreen::startMatchEffect(const Stein& tile, const wchar_t* spline)
    {
        if (!partikelManager)
            return;
        const std::shared_ptr<Engine::GUIWindow> area = partikelManager->GetMainWindow();
        const std::shared_ptr<Engine::GUIWindow> points = window(L"DRAW_LEVEL_HG|SIDE_PANEL|I_POINTS");
        if (!area || !points)
            return;
        // Both ends in the particles' window, whose fractions the particle file works in.
        const Engine::QUAD<float>& frame = area->GetQuad();
        // GetUV turns a pixel position into fractions of the frame. In an upright frame of 800 by
        // 600 at the origin, the point (400, 150) becomes (0.5, 0.25).
        const cml::vector2f start = frame.GetUV(TileCentre(tile));
        const cml::vector2f goal = frame.GetUV(points->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)));
        // The prefab's name ends in the tile's kind, so each kind needs an entry of its own to
        // glow.
        const std::shared_ptr<Misc::Partikel> glow = partikelManager->ClonePrefabWithFittedSpline(
            L"STEIN_MATCH_" + std::wstring(SteinKind::ToString(tile.GetKind())), spline, start, goal);
        if (!glow)
            return;
        glow->Start(Misc::PartikelSpawnInfo());
        partikelManager->AddPartikel(glow);
    }

    int32_t LevelScreen::onNoMatch()
    {
        Play(L"NO_MATCH");
        return 0;
    }

    // Called with false, it takes the banner away again. The banner window is shared with the end
    // of the level, so the later message replaces the earlier one.
    int32_t LevelScreen::onNoMoves(bool none)
    {
        if (none)
        {
            showBanner(L"GUI_NO_MOVES_LEFT", nullptr);
            Play(L"NO_MOVES");
        }
        else
            blend(window(L"I_NO_MOVES_LEFT"), L"ANI_OFF");
        return 0;
    }

    // Reached by the level's signal and directly from startLevel. The test pair is marked stale
    // even when the panel has no counter window.
    int32_t LevelScreen::onMoveCount(int count)
    {
        if (const std::shared_ptr<Engine::GUIWindow> moves = window(L"DRAW_LEVEL_HG|SIDE_PANEL|I_MOVES_LEFT"))
        {
            std::wstring shown;
            moves->GetTextObject().SetTextFromID(shown, L"GUI_MOVES_LEFT", count);
        }
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            testPairStale = true;
        return 0;
    }

    // The address of the points is used only during the call, so pointing at the signal's argument
    // is enough.
    int32_t LevelScreen::onLevelEnded(const double& points, const bool& won, const unsigned long&)
    {
        showBanner(won ? L"GUI_WON" : L"GUI_LOST", &points);
        return 0;
    }

    // A null pointer, not a zero, selects the text without a number, because 0 points is a result
    // that can be shown.
    void LevelScreen::showBanner(const std::wstring& textId, const double* points)
    {
        const std::shared_ptr<Engine::GUIWindow> banner = window(L"I_NO_MOVES_LEFT");
        if (!banner)
            return;
        std::wstring shown;
        if (points)
            banner->GetTextObject().SetTextFromID(shown, textId, *points);
        else
            banner->GetTextObject().SetTextFromID(shown, textId);
        blend(banner, L"ANI_ON");
    }

    // Without a level both casts give null and the answer is false, as it is for a level that is
    // neither of the two types. For a dragon level the call is more than a query: it may refit
    // cameras and it rebuilds drawers.
    bool LevelScreen::GetTestPair(cml::vector2f& first, cml::vector2f& second) const
    {
        if (dynamic_cast<const DragonLevel*>(level.get()))
            return getDragonTestPair(first, second);
        Level* const normal = dynamic_cast<Level*>(level.get());
        return normal && NormalTestPair(*normal, first, second);
    }

    cml::vector2f LevelScreen::GetClickPoint(const Stein& tile, SteinDrawer& drawer)
    {
        return VisiblePoint(tile, drawer);
    }

    void LevelScreen::logTestPair() const
    {
        cml::vector2f first;
        cml::vector2f second;
        if (!GetTestPair(first, second))
            return;
        LogTestPair(first, second);
    }

    // ---- the dragon level ----

    bool LevelScreen::StartDragonLevel(const std::wstring& layout)
    {
        level.reset();
        params = LevelTypeParams();
        params.levelFile = layout;
        // Selects the level CreateLevel builds, and startLevel reads it again for the panel:
        // dragon and pharaoh have their own goal, any other type gets the normal one.
        params.type = LevelType::DRAGON;
        return StartLevel(&params);
    }

    // In a found pair, first is the tile on the board and second the one carried along the path.
    // The views are fitted and the drawers rebuilt before the points are taken, since the points
    // depend on both.
    bool LevelScreen::getDragonTestPair(cml::vector2f& board, cml::vector2f& carried) const
    {
        DragonLevel* const dragon = dynamic_cast<DragonLevel*>(level.get());
        if (!dragon || dragon->GetFoundPairs().empty())
            return false;
        // The carried tile nearest the end of the path goes first: a board tile of its kind takes
        // the foremost carried tile it matches.
        float foremost = -1.0f;
        // A fallback for the case that no carried tile belongs to a found pair. Otherwise the
        // highest progress wins: with 0.2, 0.7 and 0.5 it is the pair of the tile at 0.7, and on a
        // tie the one met first stays.
        DragonLevel::Pair pair = dragon->GetFoundPairs().front();
        for (const std::shared_ptr<DragonLevel::DragonTiles>& tile : dragon->GetDragonTiles())
            for (const DragonLevel::Pair& found : dragon->GetFoundPairs())
                if (found.second == tile->GetTile() && tile->progress > foremost)
                {
                    foremost = tile->progress;
                    pair = found;
                }
        // Comes before Rebuild, so that the drawer is built for the view the click will meet.
        if (const std::shared_ptr<CameraGUISlot> camera = dragon->GetCamera())
            camera->FitUnlessHeld();
        dragon->GetDrawer()->Rebuild();
        // Stands only when the carried tile has no window; otherwise the loop below replaces it
        // with the window's middle.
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
        // Reads the drawer as last built, hence after the Rebuild above.
        board = VisiblePoint(*pair.first, *dragon->GetDrawer());
        return true;
    }
}
