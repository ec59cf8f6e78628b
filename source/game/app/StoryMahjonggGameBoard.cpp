/*
 * Turns the player's input on the board into level actions and the level's signals into display
 * changes. Presses and moves go to the running level or its cameras; a removed pair then comes
 * back as a signal that raises targetMana, and the mana text, the four bonus buttons and their
 * ready cues all follow from that value. RunBonus spends from the same targetMana. What was last
 * put on screen is remembered in shownMana and shownBonusFill, which resetLevelHud sets to
 * impossible values so that a new level is drawn afresh. findManaWindows has to run before the
 * displays have windows to write to.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialStrip.h"

#include <algorithm>
#include <array>
#include <cmath>

// The game object's part for the player's hand on the board: presses, zoom and drag, the removed
// pair's sound, mana and glows, and the four bonuses that mana buys.
namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kBoardSlotPriority = 0x7FFFFFFF;
        // Each name serves as window name, unlock key and statistic key at once. The index also
        // ties it to the cue and ready names, the bonus windows and the mana costs, so all these
        // tables have to keep the same order.
        const wchar_t* const kBoardBonusNames[] = {L"BONUS_1", L"BONUS_2", L"BONUS_3", L"BONUS_4"};
        const wchar_t* const kBoardBonusCues[] = {L"ABDECKEN", L"TIPP", L"UNDO", L"MIX"};
        // The cue, sparks and tutorial of a bonus the mana reaches; with the pair's cue made once,
        // as a pair's slot runs on the frame of the click.
        const std::wstring kBoardBonusReady[] = {L"BONUS_1_READY", L"BONUS_2_READY", L"BONUS_3_READY",
                                                 L"BONUS_4_READY"};
        const std::wstring kPairCue = L"MATCH";
        const std::wstring kFirstGlowSpline = L"MANA_SPLINE";
        const std::wstring kSecondGlowSpline = L"MANA_SPLINE2";

        // Where a point lies in the window's drawn rectangle, as fractions of its sides.
        cml::vector2f Within(Engine::GUIWindow& area, const cml::vector2f& point)
        {
            // With a frame from 100 to 500, an x of 200 gives 0.25. A point outside the frame
            // gives a value below 0 or above 1, as nothing is clamped, and a side of zero length
            // is divided by 1 instead.
            const Engine::RECTANGLE<float> frame = area.GetQuad().GetBoundingRect();
            const float width = frame.right - frame.left;
            const float height = frame.bottom - frame.top;
            return cml::vector2f((point[0] - frame.left) / (width != 0.0f ? width : 1.0f),
                                 (point[1] - frame.top) / (height != 0.0f ? height : 1.0f));
        }
    }

    // Gives a plain pointer without ownership, null while there is no board. Callers also compare
    // it with an earlier result to notice that a call into the level has closed it.
    BaseLevel* StoryMahjonggGame::runningBoard() const
    {
        return levelBoard.get();
    }

    void StoryMahjonggGame::connectLevelSignals(BaseLevel& level)
    {
        // Dropping the old connections first lets this run again for the same level without a
        // handler answering one event twice.
        level.LevelEnded.disconnect(this);
        level.NoMoves.disconnect(this);
        level.MoveCount.disconnect(this);
        level.PairRemoved.disconnect(this);
        level.NoMatch.disconnect(this);
        // Decided at creation: a free-play level never reports to the story.
        if (freePlay)
            level.LevelEnded.connect(this, &StoryMahjonggGame::onFreeLevelEnd, kBoardSlotPriority);
        else
            level.LevelEnded.connect(this, &StoryMahjonggGame::onLevelEnd, kBoardSlotPriority);
        level.NoMoves.connect(this, &StoryMahjonggGame::onNoMovesChanged, kBoardSlotPriority);
        level.MoveCount.connect(this, &StoryMahjonggGame::onMoveCountChanged, kBoardSlotPriority);
        level.PairRemoved.connect(this, &StoryMahjonggGame::onPairRemoved, kBoardSlotPriority);
        level.NoMatch.connect(this, &StoryMahjonggGame::onNoMatch, kBoardSlotPriority);
    }

    void StoryMahjonggGame::resetLevelHud(BaseLevel& level)
    {
        shownPoints = level.GetShownPoints();
        // Unknown, so that the mana display is written once.
        shownMana = -1.0f;
        targetMana = 0.0f;
        // Negative means no highlight is running. The flag is cleared along with it, as a
        // highlight left over from an earlier level would otherwise have no countdown to end it.
        notMoveableTime = -1.0f;
        if (mahjonggPropertys)
            mahjonggPropertys->showNotMoveable = false;
        // No real fill is negative, so the update below sees every available bonus as changed and
        // sets its look.
        shownBonusFill.fill(-1.0f);
        updateManaBottle();
        // Announcing is off, so a bonus that costs nothing gets its look here without sparks,
        // tutorial or cue.
        updateBonusButtons(false, 0.0f);
        // The handlers are called by hand so that the windows show the starting count without
        // waiting for a first signal.
        const int moves = level.GetMoveCount();
        onMoveCountChanged(moves);
        onNoMovesChanged(moves == 0);
    }

    int32_t StoryMahjonggGame::onBoardCursorAction(Engine::GUIWindow&, Engine::Cursor& cursor,
                                                   const Engine::CursorAction::Enumeration& action,
                                                   Engine::GUICursorEventProcessed&)
    {
        BaseLevel* const level = runningBoard();
        if (resultPending || !level)
            return 0;
        const cml::vector2f position = cursor.GetPosition();
        if (action == Engine::CursorAction::ACTION1)
        {
            // Every press may begin a drag of its own.
            dragDistance = 0.0f;
            dragOffset = cml::vector2f(0.0f, 0.0f);
            // Every camera is told of the press, not just the one under the cursor. This comes
            // before OnClick, because afterwards the level and its cameras may be gone.
            for (const std::shared_ptr<CameraGUISlot>& camera : level->GetCameras())
                camera->NoteClick();
            level->OnClick(position);
        }
        // The click may have ended the level and closed it.
        if (runningBoard() != level)
            return 0;
        if (action != Engine::CursorAction::ACTIONUP && action != Engine::CursorAction::ACTIONDOWN)
            return 0;
        if (const std::shared_ptr<CameraGUISlot> camera = level->GetCameraAt(position))
        {
            // Zoom works on the camera under the cursor alone. Up multiplies and down divides by
            // the same factor, so one step each way cancels out.
            const float zoom = camera->GetZoom(true);
            camera->SetZoom(action == Engine::CursorAction::ACTIONUP ? zoom * kZoomFactor : zoom / kZoomFactor,
                            kZoomSpeed);
        }
        return 0;
    }

    int32_t StoryMahjonggGame::onBoardClick(Engine::GUIWindow&, Engine::Cursor& cursor,
                                            const Engine::CursorAction::Enumeration& action,
                                            Engine::GUICursorEventProcessed&)
    {
        BaseLevel* const level = runningBoard();
        if (resultPending || !level || action != Engine::CursorAction::ACTION1)
            return 0;
        // A level without a timer counts as not paused.
        if ((levelTimer && levelTimer->paused) || !Engine::MyEngine::GetInstance()->HasFocus())
            return 0;
        level->OnClick(cursor.GetPosition());
        return 0;
    }

    int32_t StoryMahjonggGame::onBoardCursorMove(Engine::GUIWindow&, Engine::Cursor& cursor,
                                                 const cml::vector2f& position, Engine::GUICursorEventProcessed&)
    {
        BaseLevel* const level = runningBoard();
        if (resultPending || !level || (levelTimer && levelTimer->paused) ||
            !Engine::MyEngine::GetInstance()->HasFocus())
            return 0;
        // The level hears of the move even when no button is held; dragging is decided only
        // afterwards.
        level->OnCursorMove(position);
        const std::shared_ptr<CameraGUISlot> camera = level->GetCameraAt(position);
        if (!camera || cursor.GetActionValue(Engine::CursorAction::ACTION1) == 0.0f)
            return 0;
        const cml::vector2f delta = cursor.GetDelta();
        cml::vector2f scroll;
        camera->GetScroll(scroll, true);
        // Were the threshold 10, two moves of 6 to the right would go like this: the first is only
        // recorded, the second brings the distance to 12 and scrolls by the full 12 at once. Later
        // moves scroll by their own delta.
        if (dragDistance < kDragThreshold)
        {
            dragOffset += delta;
            // This is the length of the path, not the distance from the start: moving to and fro
            // also reaches the threshold, while dragOffset may stay near zero.
            dragDistance += std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
            // The board stands for the first units of a drag, then catches up with all of it.
            if (dragDistance > kDragThreshold)
                camera->SetScroll(scroll + dragOffset, 0.0f);
            return 0;
        }
        camera->SetScroll(scroll + delta, 0.0f);
        return 0;
    }

    int32_t StoryMahjonggGame::onPairRemoved(Stein* first, Stein* second)
    {
        ShellWindows::Play(kPairCue);
        // Kept to tell which bonus costs this pair carries the mana across, and whether it changed
        // at all.
        const float previousMana = targetMana;
        for (const Stein* tile : {first, second})
            if (tile)
            {
                const int kind = static_cast<int>(tile->GetKind());
                // A kind outside the table adds no mana.
                if (kind >= 0 && kind < static_cast<int>(gameStyle.manaAdd.size()))
                    targetMana += gameStyle.manaAdd[size_t(kind)];
            }
        // Without mana or a running level the maximum is 0, which holds targetMana at 0. Otherwise
        // it caps the gain: 95 plus two tiles of 4 is 103, and a maximum of 100 leaves 100.
        const float maximum = manaEnabled && runningLevel ? std::max(0.0f, runningLevel->GetMaxMana()) : 0.0f;
        targetMana = std::max(0.0f, std::min(targetMana, maximum));
        // A pair removed with the bottle already full changes nothing and so starts no glow.
        if (manaEnabled && targetMana != previousMana && partikelManager)
        {
            const std::shared_ptr<Engine::GUIWindow> area = partikelManager->GetMainWindow();
            if (manaBottle && area)
            {
                // The glow's end is the middle of the bottle, given as fractions of the particle
                // window; startManaGlow measures its start in the same window, so the two points
                // match.
                const cml::vector2f goal = Within(*area, manaBottle->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)));
                if (first)
                    startManaGlow(*first, kFirstGlowSpline, goal, *area);
                if (second)
                    startManaGlow(*second, kSecondGlowSpline, goal, *area);
            }
        }
        updateBonusButtons(true, previousMana);
        return 0;
    }

    // Uses partikelManager unchecked, so the caller has to make sure it exists.
    void StoryMahjonggGame::startManaGlow(const Stein& tile, const std::wstring& spline, const cml::vector2f& goal,
                                          Engine::GUIWindow& area)
    {
        // The prefab names are made once: a pair's glows are started on the frame of the click.
        static const std::array<std::wstring, 4> names = [] {
            std::array<std::wstring, 4> made;
            for (size_t kind = 0; kind < made.size(); ++kind)
                made[kind] = L"STEIN_MATCH_" + SteinKind::ToString(static_cast<SteinKind::Enumeration>(kind));
            return made;
        }();
        // A negative kind turns into a huge number here, so it fails the size check like one too
        // large and has its name built on the spot.
        const size_t kind = static_cast<size_t>(tile.GetKind());
        std::wstring other;
        if (kind >= names.size())
            other = L"STEIN_MATCH_" + SteinKind::ToString(tile.GetKind());
        const std::wstring& name = kind < names.size() ? names[kind] : other;
        const cml::vector2f start = Within(area, tile.screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f)));
        // Without the spline prefab the glow rises where its prefab puts it.
        std::shared_ptr<Misc::Partikel> glow = partikelManager->ClonePrefabWithFittedSpline(name, spline, start, goal);
        if (!glow)
            glow = partikelManager->ClonePrefab(name);
        if (!glow)
            return;
        glow->Start(Misc::PartikelSpawnInfo());
        partikelManager->AddPartikel(glow);
    }

    int32_t StoryMahjonggGame::onNoMatch()
    {
        ShellWindows::Play(L"NO_MATCH");
        return 0;
    }

    int32_t StoryMahjonggGame::onNoMovesChanged(bool noMoves)
    {
        ShellWindows::BlendUnlessThere(noMovesWindow, noMoves ? L"ANI_NORMAL" : L"ANI_OFF");
        // The cue sounds on each call with true, including the one resetLevelHud makes for a level
        // that starts without moves.
        if (noMoves)
            ShellWindows::Play(L"NO_MOVES");
        return 0;
    }

    int32_t StoryMahjonggGame::onMoveCountChanged(int count)
    {
        if (movesLeftWindow)
        {
            std::wstring text;
            movesLeftWindow->GetTextObject().FormatText(text, count);
        }
        if (Engine::MyEngine::GetInstance()->IsDebugMode())
            testPairStale = true;
        return 0;
    }

    void StoryMahjonggGame::findManaWindows()
    {
        for (size_t n = 0; n < bonusWindows.size(); ++n)
        {
            bonusWindows[n] = FindWindow(kBoardBonusNames[n]);
            // Null when the window is missing or is no progress bar; the button then still works,
            // only without a fill. The bar is a plain pointer into the window held beside it, so
            // both have to be replaced together.
            bonusBars[n] = dynamic_cast<Engine::GUIProgressbar*>(bonusWindows[n].get());
        }
        manaBottle = FindWindow(L"MANA_FLASCHE");
        manaDisplay = FindWindow(L"I_MANA");
        levelNameWindows = {FindWindow(L"I_NAME"), FindWindow(L"Z_TITEL")};
        noMovesWindow = FindWindow(L"I_NO_MOVES_LEFT");
        textBoxWindow = FindWindow(L"I_TEXTBOX");
        movesLeftWindow = FindWindow(L"I_MOVES_LEFT");
    }

    bool StoryMahjonggGame::updateManaBottle()
    {
        // Free play has mana at once; the story needs at least one unlocked bonus, and without an
        // unlock manager it stays off. onPairRemoved reads the stored result, so pairs earn
        // nothing until this has run with a bonus available.
        manaEnabled = freePlay;
        for (int n = 0; n < 4 && !manaEnabled; ++n)
            manaEnabled = unlockManager && unlockManager->IsUnlocked(kBoardBonusNames[n]);
        ShellWindows::SetAtOnceUnlessThere(manaBottle, manaEnabled ? L"ANI_ON" : L"ANI_OFF");
        ShellWindows::SetAtOnceUnlessThere(manaDisplay, manaEnabled ? L"ANI_NORMAL" : L"ANI_OFF");
        return manaEnabled;
    }

    // With announce set, a bonus is reported only when the mana crosses its cost. At cost 50,
    // going from 40 to 55 reports it; going on from 55 to 60 does not, as 50 is no longer above
    // the previous mana.
    void StoryMahjonggGame::updateBonusButtons(const bool& announce, const float& previousMana)
    {
        if (shownMana != targetMana && manaDisplay)
        {
            shownMana = targetMana;
            std::wstring text;
            manaDisplay->GetTextObject().FormatText(text, targetMana);
        }
        for (size_t n = 0; n < 4; ++n)
        {
            const float cost = gameStyle.manaNeededBonus[n];
            const std::shared_ptr<Engine::GUIWindow>& window = bonusWindows[n];
            Engine::GUIProgressbar* const bar = bonusBars[n];
            const bool available = freePlay || (unlockManager && unlockManager->IsUnlocked(kBoardBonusNames[n]));
            if (!available)
            {
                if (bar)
                    bar->SetPercent(0.0f, true);
                ShellWindows::SetAtOnce(window, L"ANI_OFF");
                // Forgetting the fill makes the look be set anew once the bonus becomes available.
                shownBonusFill[n] = -1.0f;
                continue;
            }
            if (!window)
                continue;
            const bool affordable = targetMana >= cost;
            if (affordable && announce && cost > previousMana)
            {
                const std::wstring& ready = kBoardBonusReady[n];
                if (partikelManager)
                    if (const std::shared_ptr<Misc::Partikel> sparks = partikelManager->ClonePrefab(ready))
                    {
                        sparks->Start(Misc::PartikelSpawnInfo());
                        sparks->SetSpawnWindow(window);
                        partikelManager->AddPartikel(sparks);
                    }
                // The serial noted when the tutorial was last found closed is compared here, so it
                // is not asked for again until that serial moves.
                if (tutorialManager && readyTutorialClosedAt[n] != tutorialManager->GetReopenSerial())
                    startReadyTutorial(n);
                ShellWindows::Play(ready);
            }
            // Mana 30 at cost 40 fills the bar to 0.75. A cost of zero is affordable even with an
            // empty bottle, so it never becomes a divisor.
            const float fill = affordable ? 1.0f : (cost > 0.0f ? targetMana / cost : 1.0f);
            // Unchanged, the button keeps its look: nothing is set while the board rests.
            if (fill == shownBonusFill[n])
                continue;
            // The look changes only when the bonus becomes affordable or stops being so (a full
            // bar is an affordable one); it goes first, as it reaches the fill too, whose size the
            // bar then sets. A level started again finds most buttons in their look already.
            const bool lookChanges = shownBonusFill[n] < 0.0f || (shownBonusFill[n] >= 1.0f) != affordable;
            // Stored only after the comparison, which needs the old value. From 0.5 to 0.75 just
            // the bar moves; from 0.75 to 1 the button also blends to its normal look, and paying
            // for a bonus can blend it back.
            shownBonusFill[n] = fill;
            if (lookChanges)
                ShellWindows::BlendUnlessThere(window, affordable ? L"ANI_NORMAL" : L"ANI_DISABLED");
            if (bar)
                bar->SetPercent(fill, false);
        }
    }

    // Needs tutorialManager, which the caller has checked. A successful start is not noted as
    // closed, so the next time the cost is crossed the manager is asked again.
    void StoryMahjonggGame::startReadyTutorial(const size_t& n)
    {
        const std::wstring& ready = kBoardBonusReady[n];
        const int started = tutorialManager->StartTutorial(Misc::StartTutorialParams(ready, 0, false, false, false));
        // Refused because the tutorials are off, it may show once they are on again; missing or
        // shown, only what moves the serial brings it back.
        bool closed = started == Misc::BaseTutorialManager::NOT_FOUND;
        if (started == Misc::BaseTutorialManager::MAY_NOT_SHOW)
            if (const std::shared_ptr<Tutorial::TutorialStrip> strip = tutorialManager->FindStrip(ready))
                closed = strip->Shown;
        if (closed)
            readyTutorialClosedAt[n] = tutorialManager->GetReopenSerial();
    }

    bool StoryMahjonggGame::startNotMoveableHighlight()
    {
        // A highlight still running is not extended; the false return keeps RunBonus from charging
        // for it.
        if (notMoveableTime >= 0.0f)
            return false;
        notMoveableTime = notMoveableDuration;
        if (mahjonggPropertys)
            mahjonggPropertys->showNotMoveable = true;
        return true;
    }

    void StoryMahjonggGame::countDownNotMoveable(const float& dt)
    {
        if (notMoveableTime < 0.0f)
            return;
        notMoveableTime -= dt;
        // With 0.03 left and steps of 0.02, the first leaves 0.01 and passes that on to StepDue;
        // the second falls below zero and ends the highlight. Exactly zero still counts as
        // running.
        if (notMoveableTime >= 0.0f)
        {
            Engine::StepDue::Within(notMoveableTime);
            return;
        }
        notMoveableTime = -1.0f;
        if (mahjonggPropertys)
            mahjonggPropertys->showNotMoveable = false;
    }

    // Takes the bonus number from 1 to 4, while the tables count from 0: bonus 3 reads cost index
    // 2 and cue UNDO. Returns true only when the bonus was carried out and paid for.
    bool StoryMahjonggGame::RunBonus(int n)
    {
        BaseLevel* const level = runningBoard();
        if (resultPending || !level || n < 1 || n > 4)
            return false;
        const float cost = gameStyle.manaNeededBonus[size_t(n - 1)];
        if (targetMana < cost)
            return false;
        switch (n)
        {
        case 1:
            // The combo is reset only after the highlight has started, so a refused bonus leaves
            // it alone.
            if (!startNotMoveableHighlight())
                return false;
            level->ResetCombo();
            break;
        case 2:
            if (!level->Tipp())
                return false;
            break;
        case 3:
            if (!level->Undo())
                return false;
            break;
        default:
            // The mix is paid for even when it changes nothing.
            level->Mix(1.0f, false);
            break;
        }
        // Paid only after the effect, so a tip, undo or highlight that was refused has already
        // returned without costing mana.
        targetMana -= cost;
        // Paying brings no bonus newly into reach, so nothing is announced and the previous mana
        // passed here goes unused.
        updateBonusButtons(false, 0.0f);
        ShellWindows::Play(kBoardBonusCues[n - 1]);
        if (runningLevel && runningLevel->GetStatistik())
            runningLevel->GetStatistik()->ChangeValue(kBoardBonusNames[n - 1], 1.0,
                                                      Misc::StatistikChangeType::INCREMENT, true, true);
        return true;
    }

    int32_t StoryMahjonggGame::onBonusClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration&)
    {
        // One handler serves all four buttons, told apart by window name. A refusal by RunBonus
        // needs no answer here, as it has changed neither mana nor buttons.
        const std::wstring name = window.GetName();
        for (int n = 1; n <= 4; ++n)
            if (name == kBoardBonusNames[n - 1])
                RunBonus(n);
        return 0;
    }
}
