/*
 * Runs a board on which the player takes matching pairs of free tiles. The constructor loads the
 * layout, deals types, judges the position and stores the first snapshot. After that a click that
 * makes a pair removes it, has checkState recount neighbours, settle whether the game is won or
 * lost and search the remaining pairs, and then stores another snapshot. The level owns the raw
 * pointers in tiles; foundPairs, removedTiles and the snapshots merely refer to them. A pair
 * search relies on neighbour lists that have just been recounted, so updateStoneLists has to run
 * before searchPairs.
 */
#include "game/mahjongg/levels/Level.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/ProfileEnums.h"
#include "platform/win32/system/DebugOutput.h"

#include <algorithm>

namespace Mahjongg
{
    namespace
    {
        constexpr wchar_t kLevelPairSearch[] = L"Mahjongg::Level::checkZüge";
        constexpr wchar_t kLevelDealError[] = L"ERROR Steinverteilung!";

        using LevelChange = Misc::StatistikChangeType;
    }

    Level::Level(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindowIn,
                 std::shared_ptr<Engine::GUIWindow> backgroundWindowIn, std::shared_ptr<MahjonggPropertys> settingsIn)
        : BaseLevel(params, std::move(boardWindowIn), std::move(backgroundWindowIn), std::move(settingsIn))
    {
        if (backgroundWindow)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_NORMAL_LEVEL", 0.0f, 0.0f,
                                                             Engine::GUIDelayDelType::DEL_ALL, false);
            backgroundWindow->BlendToAnimGoal(request);
        }
        // The drawer is given the addresses of tiles and places, not copies, and tiles is still
        // empty here. The loading below fills the same vector, so the drawer needs no second
        // hand-over.
        drawer = std::make_shared<SteinDrawer>(&tiles, &places, &hintGlow, settings);
        drawer->fitArea = Engine::RECTANGLE<float>(0.05f, 0.05f, 0.95f, 0.95f);
        camera = makeBoardCamera(drawer, boardWindow, true);
        changeStatistik(L"STARTED", 1.0, LevelChange::INCREMENT);
        hintPeriods = 3;

        try
        {
            Engine::XML::Node layout;
            typeLimit = loadBoardLayout(layout, L"Level");

            bool hasGoal = false;
            loadBoardTiles(layout, tiles, hasGoal, true, L"Level");

            // The recount has to come before the deal, because deal sorts by dealKey.
            updateStoneLists();
            deal();
            takeGoalsOnly(hasGoal);

            checkState();
            if (state == LevelState::MIX_NEEDED)
                mixStones(0.0f);
            flyIn(tiles);
            // Gives the undo history its starting position, taken after any opening mix. Virtual
            // calls made during construction end in Level's own overrides, so a class derived from
            // Level would not have its TakeSnapshot or CreateSnapshot called here.
            TakeSnapshot(true, true);
        }
        catch (...)
        {
            // The destructor does not run for a level that was never built.
            release();
            throw;
        }
    }

    Level::~Level()
    {
        release();
    }

    // Meant for teardown: foundPairs and removedTiles are not cleared and still hold pointers to
    // the deleted tiles. The level lets go of the drawer first because that was built on the
    // address of tiles. Running it on an empty level does nothing harmful, since both pointers and
    // the list may already be empty.
    void Level::release()
    {
        drawer.reset();
        for (Stein* tile : tiles)
            delete tile;
        tiles.clear();
        camera.reset();
    }

    // Tiles whose type name the set knows keep it. The others are sorted by dealKey and served
    // from a pool of mutually matching types, which is refilled when it runs dry, so neighbours in
    // deal order tend to get types that match.
    void Level::deal()
    {
        const SteinSet& set = *settings->GetSteinSet();
        std::vector<Stein*> undealt;
        for (Stein* tile : tiles)
            if (!set.GetTyp(tile->typeName))
                undealt.push_back(tile);
        if (undealt.empty())
            return;
        // A stable sort keeps tiles with equal keys in layout order, so the result depends on the
        // seed and the layout and not on the sorting algorithm.
        std::stable_sort(undealt.begin(), undealt.end(),
                         [](const Stein* a, const Stein* b) { return a->dealKey < b->dealKey; });
        const uint32_t seed = LevelRandom().Next();
        const uint32_t typeCount = static_cast<uint32_t>(set.GetTypes().size());
        if (typeCount == 0)
            throw Engine::error(L"Level: the tile set has no types to deal over '" + levelParams->levelFile + L"'");
        const uint32_t spread = std::min(typeLimit, typeCount);
        std::vector<SteinSet::TypPtr> pool;
        for (size_t e = 0; e < undealt.size(); ++e)
        {
            if (pool.empty())
            {
                // The number of the tile, not of the group, picks the type. With 40 types, a
                // spread of 10, seed 38 and pools of two, tile 0 takes type 38, tile 2 takes (2 +
                // 38) % 40 = 0 and tile 4 takes 2; tile 10 is back at 38. The spread thus bounds
                // how many different starting types a deal can use.
                const uint32_t index = ((static_cast<uint32_t>(e) % spread) + seed) % typeCount;
                set.GetMatchingTypes(pool, set.GetTypAt(index), true);
            }
            // Still empty after the refill means the chosen type has no match to deal. The
            // exception leaves through the constructor, which frees the tiles before passing it
            // on.
            if (pool.empty())
            {
                OutputDebugStringW(kLevelDealError);
                throw Engine::error(kLevelDealError);
            }
            undealt[e]->typeName = pool.back()->GetName();
            pool.pop_back();
        }
    }

    // Rebuilds what depends on tile positions and removed flags. The drawer stays locked
    // exclusively from the first change until the neighbours are complete, so nobody who respects
    // that lock sees half-filled lists. The caller must not already hold the lock shared.
    void Level::updateStoneLists()
    {
        drawer->LockExclusive();
        // The sum includes removed tiles, so taking a pair does not by itself drop those two from
        // it. It is kept in the settings object, not in the level.
        settings->boardSum = cml::vector2f(0.0f, 0.0f);
        for (const Stein* tile : tiles)
        {
            settings->boardSum[0] += tile->GetPose().x;
            settings->boardSum[1] += tile->GetPose().y;
        }
        removedTiles.clear();
        for (Stein* tile : tiles)
        {
            // Removed tiles have their lists emptied too, so no entry from the previous count
            // survives on them.
            for (auto* list :
                 {&tile->left, &tile->right, &tile->onTop, &tile->leftAtRest, &tile->rightAtRest, &tile->onTopAtRest})
                list->clear();
            if (tile->removed)
                removedTiles.push_back(tile);
        }
        drawer->SetDirty();
        computeNeighbours(tiles, sideLimit);
        drawer->UnlockExclusive();
    }

    // Does nothing once the game is decided, which keeps a second LevelEnded from being sent. The
    // endings are tested in a fixed order: won, too few free tiles, then no pair and no way to get
    // one. When the game ends at one of the first two, foundPairs stays empty and MoveCount is not
    // sent.
    void Level::checkState()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        foundPairs.clear();
        lastHint = -1;
        updateStoneLists();
        bool goalLeft = false;
        size_t left = 0;
        size_t free = 0;
        for (const Stein* tile : tiles)
        {
            if (tile->removed)
                continue;
            ++left;
            goalLeft = goalLeft || tile->GetKind() == SteinKind::GOAL;
            free += tile->IsFree(true) ? 1 : 0;
        }
        // Must be tested before the count of free tiles: an empty board has free == 0 and would
        // otherwise be reported as lost.
        if (left == 0 || (!goalLeft && checkGoalsOnly))
        {
            state = LevelState::WON;
            endGame(true);
            return;
        }
        // A pair needs two free tiles. Two tiles lying on top of each other give left = 2 and free
        // = 1, which loses at once, without asking whether a mix could be paid for.
        if (free <= 1)
        {
            state = LevelState::LOST;
            endGame(false);
            return;
        }
        // The lists were counted above: the search need not count them again.
        searchPairs();
        // Having no pair is a loss only if nothing can help: no automatic mix, and neither a mix
        // nor an undo within the player's means. Otherwise the game stays open.
        if (foundPairs.empty() && !autoMixes() && cannotAfford(PointsType::MIX) && cannotAfford(PointsType::UNDO))
        {
            state = LevelState::LOST;
            endGame(false);
            return;
        }
        MoveCount.emit(static_cast<int>(foundPairs.size()));
    }

    void Level::checkZuege()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        updateStoneLists();
        searchPairs();
    }

    // Compares every two free tiles once and lists each match. Three free tiles that all match
    // each other give three pairs, although taking one of them uses up the other two, so the size
    // of foundPairs is a number of choices and not of moves still to come. The hint position
    // starts over along with the list.
    void Level::searchPairs()
    {
        foundPairs.clear();
        lastHint = -1;
        std::vector<Stein*> available;
        for (Stein* tile : tiles)
            if (!tile->removed && tile->IsFree(true))
                available.push_back(tile);
        for (size_t i = 0; i < available.size(); ++i)
            // Matching goes both ways, so the later tile of a pair found here would only find it
            // again.
            for (size_t j = i + 1; j < available.size(); ++j)
            {
                Stein* const a = available[i];
                Stein* const b = available[j];
                if (!Stein::IsMatching(a, b))
                    continue;
                foundPairs.emplace_back(a, b);
                logPairFound(kLevelPairSearch, a, b);
            }
        endPairSearch(kLevelPairSearch, foundPairs.size());
    }

    // The selection is dropped because the tile under it may change. checkZuege is passed in so
    // that mixByMode can have neighbours and pairs counted anew; MoveCount then reports the
    // result.
    void Level::mixStones(const float& speedFactor)
    {
        checkState();
        breakCombo();
        selected = nullptr;
        mixWait = mixByMode(tiles, speedFactor, false, true, [this] { checkZuege(); });
        MoveCount.emit(static_cast<int>(foundPairs.size()));
    }

    bool Level::IsStarted()
    {
        return !starting();
    }

    // The flag is ignored: the fly-in is cut short in the same way for a preview and for a game.
    void Level::FinishStart(const bool&)
    {
        for (Stein* tile : tiles)
            tile->SettlePose();
        startWait = 0.0f;
    }

    bool Level::IsFinished()
    {
        return state != LevelState::PLAYING && state != LevelState::MIX_NEEDED;
    }

    int Level::GetMoveCount()
    {
        return static_cast<int>(foundPairs.size());
    }

    // One camera shows the whole board, so the position makes no difference.
    std::shared_ptr<CameraGUISlot> Level::GetCameraAt(const cml::vector2f&)
    {
        return camera;
    }

    std::shared_ptr<CameraGUISlot> Level::GetCamera()
    {
        return camera;
    }

    std::vector<std::shared_ptr<CameraGUISlot>> Level::GetCameras()
    {
        return {camera};
    }

    // Returns true whenever a tile was hit, even if the click was a wrong one, and false when it
    // met no tile. A blocked tile breaks the combo but leaves the selection as it was.
    bool Level::OnClick(const cml::vector2f& position)
    {
        SteinDrawer::Entry hit;
        if (!drawer || !drawer->HitTest(hit, position))
            return false;
        Stein* const tile = hit.item->tile;
        if (!hit.item->freeAtRest)
        {
            breakCombo();
            NoMatch.emit();
            return true;
        }
        if (selected && tile != selected)
        {
            if (!Stein::IsMatching(selected, tile))
            {
                // The clicked tile replaces the old selection, so the next click is compared with
                // this one.
                SetSelectedStein(tile);
                breakCombo();
                NoMatch.emit();
                return true;
            }
            addCombo(1);
            Stein* const first = selected;
            RemovePair(first, tile);
            SetSelectedStein(nullptr);
            // Needs the pair to be marked as removed already, since it counts neighbours and free
            // tiles from those flags.
            checkState();
            if (state == LevelState::MIX_NEEDED)
            {
                if (autoMixes())
                {
                    changeStatistik(L"FORCED_MIXES", 1.0, LevelChange::INCREMENT);
                    mixStones(1.0f);
                    // A mix can fail to bring up a pair, so the state is looked at again before
                    // the player is told.
                    if (state == LevelState::MIX_NEEDED)
                        NoMoves.emit(true);
                }
                else
                    NoMoves.emit(true);
            }
            // Stored after the forced mix, so one undo step takes back both the pair and the mix.
            // This also runs when checkState has just ended the game, in which case MoveDone
            // follows LevelEnded.
            TakeSnapshot(true, true);
            MoveDone.emit();
            return true;
        }
        if (!selected)
        {
            SetSelectedStein(tile);
            return true;
        }
        SetSelectedStein(nullptr);
        return true;
    }

    // The old tile's flag is cleared before the hit test and set again if the cursor is still on
    // the same tile. Comparing with the former pointer then avoids a redraw for movement within
    // one tile.
    void Level::OnCursorMove(const cml::vector2f& position)
    {
        Stein* const before = hovered;
        if (hovered)
            hovered->hover = false;
        hovered = nullptr;
        SteinDrawer::Entry hit;
        if (drawer && drawer->HitTest(hit, position) && hit.item->freeAtRest)
        {
            hovered = hit.item->tile;
            hovered->hover = true;
        }
        if (hovered != before)
            hoverLooksChanged(before, hovered);
    }

    void Level::hoverLooksChanged(const Stein* before, const Stein* now)
    {
        // Only the two tiles' pieces of the board change: the frame is drawn again there alone.
        Engine::RECTANGLE<float> area;
        bool any = false;
        // Either tile may be null and is skipped. If a tile's area cannot be determined, or there
        // is no drawer, the whole board is redrawn instead.
        for (const Stein* tile : {before, now})
            if (tile && (!drawer || !drawer->AddTileArea(area, any, *tile)))
            {
                boardLooksChanged();
                return;
            }
        if (boardWindow && any)
            boardWindow->RequestRedrawWithin(area);
    }

    void Level::Mix(const float& speedFactor, const bool&)
    {
        if (cannotAfford(PointsType::MIX))
            return;
        mixStones(speedFactor);
        NoMoves.emit(foundPairs.empty());
        changeStatistik(L"MIX", 1.0, LevelChange::INCREMENT);
        points += settings->points[PointsType::MIX];
        // Comes last so that the stored points already include the mix. The forced mix in OnClick
        // calls mixStones directly and does not pass through this charge.
        TakeSnapshot(true, true);
    }

    bool Level::Tipp()
    {
        if (state == LevelState::WON || state == LevelState::LOST)
            return false;
        // The price is checked first, so a hint that cannot be paid for is not shown, and points
        // change only after a hint was shown. No snapshot is taken: a hint is not a step to undo.
        if (cannotAfford(PointsType::TIPP) || !showTipp())
            return false;
        changeStatistik(L"TIPP", 1.0, LevelChange::INCREMENT);
        points += settings->points[PointsType::TIPP];
        return true;
    }

    bool Level::showTipp()
    {
        return showHint(foundPairs, lastHint, hintPeriods);
    }

    bool Level::Undo()
    {
        // Step runs only if the price can be paid, so a refused undo leaves the history where it
        // was. A result of 0 means there was no position to go to.
        if (cannotAfford(PointsType::UNDO) || Step(-1) == 0)
            return false;
        followRemovals(tiles);
        countUndoStep(foundPairs.size());
        return true;
    }

    bool Level::Redo()
    {
        // Redo is held to the same price as undo.
        if (cannotAfford(PointsType::UNDO) || Step(1) == 0)
            return false;
        followRemovals(tiles);
        countUndoStep(foundPairs.size());
        return true;
    }

    void Level::GiveUp()
    {
        if (IsFinished())
            return;
        state = LevelState::LOST;
        endGame(false);
    }

    void Level::EndLevel(const bool& won)
    {
        if (IsFinished())
            return;
        state = won ? LevelState::WON : LevelState::LOST;
        endGame(won);
    }

    // The caller sets the state first. The tiles left come from the last recount: 144 tiles with
    // 140 in removedTiles report 4.
    void Level::endGame(const bool& won)
    {
        const double shown = scoreEnd(won);
        LevelEnded.emit(shown, won, static_cast<unsigned long>(tiles.size() - removedTiles.size()));
    }

    void Level::updateImpl(const double& dt)
    {
        if (camera)
            camera->Update(dt);
        if (drawer)
            drawer->Update(dt);
        // Moving tiles changes who blocks whom, so the neighbour lists are recounted, but pairs
        // are not searched here and foundPairs keeps its content.
        if (moveTiles(tiles, static_cast<float>(dt), tilesAtRest))
            updateStoneLists();
        countTime(dt);
    }

    void Level::Draw()
    {
        if (drawer)
            drawer->Render();
        if (!boardWindow)
            return;
        showBoardCounts(tiles.size(), removedTiles.size(), foundPairs.size());
    }

    // The level and its tiles get the same flags in every call, which keeps their histories
    // equally long. RestoreSnapshot depends on that, as it uses one position for all of them.
    void Level::TakeSnapshot(const bool& dropRedo, const bool& store)
    {
        SnapshotObject::TakeSnapshot(dropRedo, store);
        for (Stein* tile : tiles)
            tile->TakeSnapshot(dropRedo, store);
    }

    int32_t Level::RestoreSnapshot(const uint32_t& position)
    {
        const int32_t moved = SnapshotObject::RestoreSnapshot(position);
        for (Stein* tile : tiles)
            tile->RestoreSnapshot(position);
        return moved;
    }

    std::shared_ptr<Misc::Snapshot> Level::CreateSnapshot()
    {
        return std::make_shared<LevelSnapshot>(*this);
    }

    // Copies the lists as pointers, which stay valid because tiles are freed only in release. The
    // snapshot also holds a reference to the level and must not be restored after the level is
    // gone.
    Level::LevelSnapshot::LevelSnapshot(Level& level)
        : level(level), state(level.state), points(level.points), timePenalty(level.timePenalty),
          foundPairs(level.foundPairs), removedTiles(level.removedTiles)
    {
    }

    void Level::LevelSnapshot::Restore()
    {
        level.state = state;
        // With 500 points stored and 450 now, 450 stays, so points spent since are not refunded;
        // with 300 stored and 500 now, the value falls to 300.
        level.points = std::min(points, level.points);
        level.timePenalty = std::min(timePenalty, level.timePenalty);
        level.removedTiles = removedTiles;
        level.foundPairs = foundPairs;
    }
}
