/*
 * Plays a tile game of the player against a computer opponent over five areas: the board, two
 * hands, a row of next tiles and a stock. Tiles pass from stock to row to hands to board;
 * allStones owns them, while areaStones says where each lies. The player lays out a hand tile,
 * which starts a countdown to pharaoMove, or takes matching pairs and then passes by a click on
 * the opponent's tiles. Neighbour lists and place flags must be refreshed after tiles move,
 * because move search and opponent both read them. Each turn, pair and mix stores a snapshot for
 * undo.
 */
#include "game/mahjongg/levels/PharaoLevel.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/ProfileEnums.h"
#include "game/misc/profile/Statistik.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace Mahjongg
{
    namespace
    {
        constexpr wchar_t kPharaoLevelPairSearch[] = L"Mahjongg::PharaoLevel::checkZüge";
        // Indexed by area number, so the order must follow the area constants. The constructor
        // also builds window names from these, such as PHARAO_FIELD, so a changed name no longer
        // finds its window.
        constexpr const wchar_t* kAreaNames[PharaoLevel::AREA_COUNT] = {L"FIELD", L"PLAYER", L"PHARAO", L"NEXT_STONE",
                                                                        L"STONES"};

        using PharaoLevelChange = Misc::StatistikChangeType;

        // The C library's generator, as every shuffle of the rules.
        template <typename T>
        void PharaoLevelShuffle(std::vector<T>& list)
        {
            // Works from the back: with five entries, index 4 swaps with a random index from 0 to
            // 4, then index 3 with one from 0 to 3. Lists of no or one entry stay as they are.
            for (size_t i = list.size(); i > 1; --i)
                std::swap(list[i - 1], list[static_cast<size_t>(std::rand()) % i]);
        }

        bool SamePlace(const PosRotEbene& a, const PosRotEbene& b)
        {
            // Position and layer decide; transparency and the other parts of the pose are ignored,
            // so a place matches its tile whether or not it is marked. Exact comparison works
            // because moveStone sends a tile to the place's own pose.
            return a.x == b.x && a.y == b.y && a.ebene == b.ebene;
        }

        bool IsFreePlace(const BoardPlace& place)
        {
            // A tile must rest on filled places. One with nothing beneath it passes this test,
            // since all_of is true for an empty list.
            return !place.occupied &&
                   std::all_of(place.below.begin(), place.below.end(), [](const BoardPlace* p) { return p->occupied; });
        }

        void Erase(std::vector<Stein*>& list, const Stein* tile)
        {
            // A tile that is not in the list is no error, and the order of the others is kept.
            const auto found = std::find(list.begin(), list.end(), tile);
            if (found != list.end())
                list.erase(found);
        }
    }

    PharaoLevel::PharaoLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindowIn,
                             std::shared_ptr<Engine::GUIWindow> backgroundWindowIn,
                             std::shared_ptr<MahjonggPropertys> settingsIn)
        : BaseLevel(params, std::move(boardWindowIn), std::move(backgroundWindowIn), std::move(settingsIn))
    {
        // No hint has been shown yet; each new search for moves sets this back to -1 as well.
        hintIndex = -1;
        hintPeriods = 3;
        blendArea(backgroundWindow, L"ANI_PHARAO_LEVEL");
        changeStatistik(L"STARTED", 1.0, PharaoLevelChange::INCREMENT);
        points = static_cast<double>(levelParams->pharaoInitScore);
        timePenalty = 0.0;
        if (boardWindow)
            boardWindow->GetSubWindow(pharaoBackground, L"PHARAO_HG");
        for (size_t area = 0; area < AREA_COUNT; ++area)
        {
            // Each drawer works on the lists of its own area, which is why the list updates
            // further down hold the locks of all the drawers.
            drawers[area] = std::make_shared<SteinDrawer>(&areaStones[area], &areaPlaces[area], &hintGlow, settings);
            // The board keeps the normal level's margin; a side area fills its own window.
            drawers[area]->fitArea = area == FIELD ? Engine::RECTANGLE<float>(0.05f, 0.05f, 0.95f, 0.95f)
                                                   : Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f);
            if (boardWindow)
                boardWindow->GetSubWindow(areaWindows[area], std::wstring(L"PHARAO_") + kAreaNames[area]);
            // An area whose window was not found is fitted into the board window instead, and
            // GetCameraAt makes the same choice.
            const std::shared_ptr<Engine::GUIWindow>& fit = areaWindows[area] ? areaWindows[area] : boardWindow;
            auto camera = makeBoardCamera(drawers[area], fit, area == FIELD);
            camera->originFromWindow = true;
            camera->customOrigin = true;
            camera->originFractions = cml::vector2f(0.66f, 0.5f);
            camera->originWindow = boardWindow;
            camera->useMargins = area == FIELD;
            camera->name = kAreaNames[area];
            cameras[area] = std::move(camera);
        }
        ShowWindows();
        // The board's drawer sorts and draws every area's tiles with its own, each in the view its
        // own camera fitted.
        for (size_t area = PLAYER; area < AREA_COUNT; ++area)
        {
            cameras[FIELD]->AddDrawer(false, true, drawers[area]);
            // The side drawers are not shown on their own, because the board's drawer takes in
            // their tiles below.
            drawers[area]->visible = false;
            drawers[FIELD]->AddDrawer(drawers[area]);
        }

        try
        {
            build();
        }
        catch (...)
        {
            // The destructor does not run for a level that was never built.
            std::unordered_set<Stein*> owned(allStones.begin(), allStones.end());
            // Until assignTypes has run, tiles are known only through their areas; afterwards they
            // stand in both lists. The set holds each pointer once, so no tile is deleted twice.
            for (const std::vector<Stein*>& list : areaStones)
                owned.insert(list.begin(), list.end());
            // Users go before what they use: the cameras refer to the drawers, and the drawers
            // work on the tiles deleted last.
            for (auto& camera : cameras)
                camera.reset();
            for (auto& drawer : drawers)
                drawer.reset();
            for (Stein* tile : owned)
                delete tile;
            throw;
        }
    }

    void PharaoLevel::build()
    {
        const std::wstring& file = levelParams->levelFile;
        Engine::XML::Node layout;
        // The limit returned here caps the number of tile types that assignTypes deals.
        typeLimit = loadBoardLayout(layout, L"PharaoLevel");

        bool hasGoal = false;
        areaPlaces[FIELD] = LoadLayout(layout, areaStones[FIELD], hasGoal, false);
        for (size_t area = PLAYER; area < AREA_COUNT; ++area)
        {
            // The first additional file belongs to PLAYER and the others follow in area order. An
            // entry that is absent or unreadable costs just that area its layout, and the build
            // goes on.
            const size_t index = area - PLAYER;
            if (index >= levelParams->additionalFiles.size())
            {
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, file,
                                    L": no layout for the area ", kAreaNames[area],
                                    L" in ADDITIONAL_FILES: the area stays empty");
                continue;
            }
            const std::wstring& side = levelParams->additionalFiles[index];
            Engine::XML::Node sideLayout;
            if (!sideLayout.Load(side))
            {
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, file, L": the layout '", side,
                                    L"' of the area ", kAreaNames[area], L" could not be read: the area stays empty");
                continue;
            }
            areaPlaces[area] = LoadLayout(sideLayout, areaStones[area], hasGoal, false);
        }

        // The stock has no places: its tiles lie in a stack, and updatePlaces leaves this area
        // out.
        areaPlaces[STONES].clear();
        for (std::vector<BoardPlace>& places : areaPlaces)
            for (BoardPlace& place : places)
            {
                // Places start out invisible and empty; updatePlaces works out the real occupancy
                // once the tiles are settled.
                place.pose.alpha = 0.0f;
                place.occupied = false;
                place.framed = true;
            }
        // From the hand layouts only the places are kept. Their tiles go, because refillHands
        // deals the hands from the row, and the lists are cleared at once so that no deleted tile
        // stays reachable.
        for (const size_t hand : {size_t(PLAYER), size_t(PHARAO)})
        {
            for (Stein* tile : areaStones[hand])
                delete tile;
            areaStones[hand].clear();
        }

        // The tile count: board, row and stock together, even, the stock making up the difference.
        uint32_t count = levelParams->pharaoStoneCount;
        // This largest value is the default and means that no count was given; the level then
        // takes as many tiles as the board has places.
        if (count == 0xFFFFFFFFu)
            count = static_cast<uint32_t>(areaPlaces[FIELD].size());
        // No board holds more tiles than a layout has positions: a larger count would only fill
        // memory with a stock nobody plays.
        if (count > MaxLayoutPositions)
        {
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, file, L": PHARAO_STONE_COUNT ",
                                std::to_wstring(count), L" is more than ", std::to_wstring(MaxLayoutPositions),
                                L": the level plays with ", std::to_wstring(MaxLayoutPositions));
            count = static_cast<uint32_t>(MaxLayoutPositions);
        }
        // Tiles are dealt in pairs, so an odd count loses one: 145 becomes 144.
        count -= count % 2;
        const auto total = [this]() {
            return areaStones[FIELD].size() + areaStones[NEXT_STONE].size() + areaStones[STONES].size();
        };
        std::vector<Stein*>& stock = areaStones[STONES];
        // Tiles beyond the stock layout's own stack on it, a layer higher each round.
        const std::vector<PosRotEbene> stockPoses = [&stock]() {
            // The poses are copied before the stock grows, so added tiles repeat the original
            // stack and not each other.
            std::vector<PosRotEbene> poses;
            for (const Stein* tile : stock)
                poses.push_back(tile->GetTargetPose());
            return poses;
        }();
        while (total() < count)
        {
            const size_t i = stock.size();
            // Without a stock layout the tiles stand in layers of 8 by 4. Tile 45 gets column 5,
            // row 1 and layer 1.
            PosRotEbene pose(static_cast<float>(i % 8), static_cast<float>((i / 8) % 4), static_cast<float>(i / 32),
                             0.0f, 1.0f, 1.0f);
            if (!stockPoses.empty())
            {
                // With 10 layout poses, tile 23 takes pose 3 and is raised by 2 layers.
                pose = stockPoses[i % stockPoses.size()];
                pose.ebene += static_cast<float>(i / stockPoses.size());
            }
            stock.push_back(new Stein(pose.x, pose.y, static_cast<int>(pose.ebene), SteinKind::NORMAL,
                                      static_cast<unsigned>(i), &facesHidden, settings));
        }
        // Only the stock gives tiles up. If board and row alone exceed the count, they keep theirs
        // and the level has more tiles than asked for.
        while (total() > count && !stock.empty())
        {
            delete stock.back();
            stock.pop_back();
        }
        if (total() % 2 == 1 && !stock.empty())
        {
            delete stock.back();
            stock.pop_back();
        }

        // The number of tiles must be final here, since this call deals the types and registers
        // each tile in allStones.
        assignTypes();
        levelParams->stoneTotal = static_cast<int>(allStones.size());
        takeGoalsOnly(hasGoal);

        updateStoneLists();
        showPlaces(false);
        // The start-up fill: ends once a round moves no tile, so a stock too small for the row
        // does not hold the level up.
        while (areaStones[NEXT_STONE].size() != areaPlaces[NEXT_STONE].size())
        {
            const auto placed = [this]() {
                return areaStones[PLAYER].size() + areaStones[PHARAO].size() + areaStones[NEXT_STONE].size();
            };
            const size_t before = placed();
            const size_t stockBefore = areaStones[STONES].size();
            fillNextStones(nullptr);
            refillHands();
            // Both figures are needed: a round counts as idle only if neither the filled areas nor
            // the stock changed.
            if (placed() == before && areaStones[STONES].size() == stockBefore)
                break;
        }
        flyIn(allStones);
        // The first turn comes last, because it searches for moves and stores the first snapshot,
        // which needs the dealt areas.
        beginPlayerTurn();
    }

    void PharaoLevel::assignTypes()
    {
        const SteinSet& set = *settings->GetSteinSet();
        // A random starting point varies which types appear when there are fewer pairs than types.
        const uint32_t offset = LevelRandom().Next();
        const size_t tileCount = areaStones[FIELD].size() + areaStones[NEXT_STONE].size() + areaStones[STONES].size();
        const uint32_t typeCount = std::min(static_cast<uint32_t>(set.GetTypes().size()), typeLimit);
        // Thrown before the loop below would take a remainder by zero. Without tiles the loop does
        // not run, so an empty set is then accepted.
        if (typeCount == 0 && tileCount > 0)
            throw Engine::error(L"PharaoLevel: the tile set has no types to deal over '" + levelParams->levelFile +
                                L"'");
        std::vector<std::wstring> first;
        std::vector<std::wstring> second;
        // Rounded up, so that an odd number still gets enough names: 7 tiles make 4 pairs and
        // leave one name over.
        for (size_t p = 0; p < (tileCount + 1) / 2; ++p)
        {
            // Types are taken in turn and wrap round: with 36 types and an offset of 30, pair 10
            // uses type 40 % 36 = 4.
            const SteinSet::TypPtr a = set.GetTypAt((static_cast<uint32_t>(p) + offset) % typeCount);
            const SteinSet::TypPtr b = set.GetRandomMatchingTyp(a);
            first.push_back(a ? a->GetName() : std::wstring());
            // A type that names no partner the set has pairs with itself.
            second.push_back(b ? b->GetName() : first.back());
        }
        PharaoLevelShuffle(first);
        PharaoLevelShuffle(second);
        // Names are dealt from the back, so the first tiles, those of the board, draw from the
        // second half of the pairs and later tiles get the partners. With 144 tiles, the first 72
        // dealt take one name from each of the 72 pairs.
        std::vector<std::wstring> sequence = std::move(first);
        sequence.insert(sequence.end(), second.begin(), second.end());
        allStones.clear();
        for (size_t area = 0; area < AREA_COUNT; ++area)
            for (Stein* tile : areaStones[area])
            {
                if (!sequence.empty())
                {
                    tile->typeName = sequence.back();
                    sequence.pop_back();
                }
                // Only board and player's hand lie face up; updateStoneLists applies the same rule
                // again after tiles have moved.
                tile->covered = area == PHARAO || area == NEXT_STONE || area == STONES;
                allStones.push_back(tile);
            }
    }

    void PharaoLevel::ShowWindows()
    {
        blendArea(pharaoBackground, L"ANI_NORMAL");
        for (const std::shared_ptr<Engine::GUIWindow>& window : areaWindows)
            blendArea(window, L"ANI_NORMAL");
    }

    PharaoLevel::~PharaoLevel()
    {
        blendArea(pharaoBackground, L"ANI_OFF");
        for (const std::shared_ptr<Engine::GUIWindow>& window : areaWindows)
            blendArea(window, L"ANI_OFF");
        for (auto& camera : cameras)
            camera.reset();
        // Pairs that were taken stay in this list until now, because undo can bring them back. One
        // pass therefore frees each tile, wherever it last lay.
        for (Stein* tile : allStones)
            delete tile;
        allStones.clear();
        for (auto& drawer : drawers)
            drawer.reset();
    }

    void PharaoLevel::blendArea(const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal) const
    {
        // A window the layout does not have is simply skipped, so callers need not check.
        if (!window)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
    }

    size_t PharaoLevel::AreaOf(const Stein* tile) const
    {
        for (size_t area = 0; area < AREA_COUNT; ++area)
            if (std::find(areaStones[area].begin(), areaStones[area].end(), tile) != areaStones[area].end())
                return area;
        // Not found is reported as a value outside the valid areas, which moveStone turns away.
        return AREA_COUNT;
    }

    // Moves a tile into an area's list and starts its flight to the place. The place's occupied
    // flag is not touched: the refilling methods look after it themselves, and other callers have
    // it recomputed through updatePlaces.
    void PharaoLevel::moveStone(const size_t& toArea, const BoardPlace& place, const size_t& fromArea, Stein* tile,
                                const float& duration)
    {
        if (!tile || toArea >= AREA_COUNT || fromArea >= AREA_COUNT)
            return;
        const PosRotEbene destination = place.pose;
        // Within one area the frame does not change, so the tile just flies on from its present
        // pose.
        if (toArea != fromArea)
        {
            // The tile starts its flight where it is seen: from the source's frame through the
            // screen into the target's.
            const BoardView from = drawers[fromArea]->GetView();
            const BoardView to = drawers[toArea]->GetView();
            // The rectangle is taken with the source's view and turned back into a pose with the
            // target's, so the tile does not jump on the screen although the two areas differ in
            // zoom and origin.
            const Engine::RECTANGLE<float> seen =
                tile->GetScreenRect(from.zoom, from.offset, from.origin, from.layerShift);
            tile->SetPoseFromScreenRect(seen.left, seen.top, seen.GetWidth(), to.zoom, to.offset, to.origin,
                                        to.layerShift);
            areaStones[toArea].push_back(tile);
            Erase(areaStones[fromArea], tile);
        }
        // The animation takes a speed, not a time: a duration of 0.5 becomes 2.0. A zero duration
        // gives speed 0 and avoids the division.
        tile->AnimateMoveTo(destination, duration > 0.0f ? 1.0f / duration : 0.0f, 0.0f, 10.0f, true);
    }

    void PharaoLevel::fillNextStones(BoardPlace* place)
    {
        std::vector<Stein*>& stock = areaStones[STONES];
        // With a place given, just that one is filled, as after a tile has left the row. The place
        // is still marked occupied from the tile before, so its flag needs no change.
        if (place)
        {
            if (!stock.empty())
                moveStone(NEXT_STONE, *place, STONES, stock.front(), kRowFillTime);
            return;
        }
        // The scan below relies on the occupied flags, which may be out of date after earlier
        // moves.
        updatePlaces();
        for (BoardPlace& slot : areaPlaces[NEXT_STONE])
        {
            if (stock.empty())
                break;
            if (slot.occupied)
                continue;
            moveStone(NEXT_STONE, slot, STONES, stock.back(), kRowFillTime);
            slot.occupied = true;
        }
    }

    BoardPlace* PharaoLevel::placeAt(const size_t& area, const Stein* tile)
    {
        // Compares where the tile is heading, not where it is now, so a tile still in flight is
        // found at its future place. Null means that it belongs to no place of the area.
        for (BoardPlace& place : areaPlaces[area])
            if (SamePlace(place.pose, tile->GetTargetPose()))
                return &place;
        return nullptr;
    }

    void PharaoLevel::refillHands()
    {
        // Tiles may have been laid out or taken since the last count, and those slots have to show
        // as empty.
        updatePlaces();
        bool moved = false;
        std::vector<Stein*>& row = areaStones[NEXT_STONE];
        // The opponent's hand is served first, so when row and stock run short it is the player
        // who goes without.
        for (const size_t hand : {size_t(PHARAO), size_t(PLAYER)})
            for (BoardPlace& slot : areaPlaces[hand])
            {
                if (row.empty())
                    break;
                if (slot.occupied)
                    continue;
                Stein* const tile = row[LevelRandom().GetUInt(0, static_cast<uint32_t>(row.size()))];
                // The row place must be looked up before the move, because moveStone changes the
                // target pose by which it is found.
                BoardPlace* const rowPlace = placeAt(NEXT_STONE, tile);
                moveStone(hand, slot, NEXT_STONE, tile, kRefillTime);
                slot.occupied = true;
                // The tile lies open at once, without waiting for the next list update.
                if (hand == PLAYER)
                    tile->covered = false;
                // The gap in the row closes straight away, so the next slot again chooses from a
                // full row as long as the stock lasts.
                if (rowPlace)
                    fillNextStones(rowPlace);
                moved = true;
            }
        if (moved)
            updateStoneLists();
    }

    void PharaoLevel::updateStoneLists()
    {
        // The drawers read these lists, so all of them are locked in array order and released in
        // reverse. updatePlaces takes the locks for itself and is therefore called after the
        // release.
        for (const auto& drawer : drawers)
            drawer->LockExclusive();
        settings->boardSum = cml::vector2f(0.0f, 0.0f);
        removedStones.clear();
        for (size_t area = 0; area < AREA_COUNT; ++area)
        {
            for (Stein* tile : areaStones[area])
            {
                // The lists hold plain pointers to other tiles. They are cleared in all areas, so
                // a tile that has left the board carries no old neighbours along.
                for (auto* list : {&tile->left, &tile->right, &tile->onTop, &tile->leftAtRest, &tile->rightAtRest,
                                   &tile->onTopAtRest})
                    list->clear();
                tile->covered = area == PHARAO || area == NEXT_STONE || area == STONES;
                if (area == FIELD)
                {
                    settings->boardSum[0] += tile->GetPose().x;
                    settings->boardSum[1] += tile->GetPose().y;
                }
                if (tile->removed)
                    removedStones.push_back(tile);
            }
            for (BoardPlace& place : areaPlaces[area])
                for (auto* list : {&place.below, &place.left, &place.right, &place.onTop})
                    list->clear();
        }
        // Only the board gets neighbours. Tiles elsewhere keep empty lists, and nothing there can
        // block them.
        computeNeighbours(areaStones[FIELD], sideLimit);
        computePlaceNeighbours(areaPlaces[FIELD], sideLimit);
        // Marked only: a drawer's rebuild takes its own lock and those of the drawers it includes,
        // so it runs when the drawer is next drawn or asked, once every lock is given back.
        for (const auto& drawer : drawers)
            drawer->SetDirty();
        for (auto drawer = drawers.rbegin(); drawer != drawers.rend(); ++drawer)
            (*drawer)->UnlockExclusive();
        // Comes last because the blocked flag is read from the neighbour lists just computed.
        updatePlaces();
    }

    // Works out for each place whether a tile stands on it, whether that tile is blocked, and how
    // much the opponent wants the place. The neighbour lists must have been built before.
    void PharaoLevel::updatePlaces()
    {
        for (const auto& drawer : drawers)
            drawer->LockExclusive();
        // All flags and weights are reset and set here before any weight is added, since the
        // second loop reads and changes other places than its own.
        for (size_t area = 0; area < STONES; ++area)
            for (BoardPlace& place : areaPlaces[area])
            {
                place.occupied = false;
                place.blocked = false;
                place.weight = 0.0f;
                for (const Stein* tile : areaStones[area])
                {
                    // A taken tile stays in its area's list but leaves its place empty.
                    if (tile->removed || !SamePlace(tile->GetTargetPose(), place.pose))
                        continue;
                    place.occupied = true;
                    // Blocked means covered from above or held in on both sides; one open side is
                    // enough to be free.
                    place.blocked =
                        !tile->onTopAtRest.empty() || (!tile->leftAtRest.empty() && !tile->rightAtRest.empty());
                    break;
                }
            }
        // The weights: where the pharaoh would like to lay its next tile.
        for (BoardPlace& s : areaPlaces[FIELD])
        {
            // Each place beneath adds a half, so one that lies across two others starts with 1.0.
            for (BoardPlace* up : s.onTop)
                up->weight += 0.5f;
            // A place with no neighbouring place on one side adds nothing beyond the half given to
            // those above it.
            if (s.left.empty() || s.right.empty())
                continue;
            const auto anyOccupied = [](const std::vector<BoardPlace*>& list) {
                return std::any_of(list.begin(), list.end(), [](const BoardPlace* p) { return p->occupied; });
            };
            const bool l = anyOccupied(s.left);
            const bool r = anyOccupied(s.right);
            if (l && r)
            {
                // An empty place with tiles on both sides gains a full point, because a tile laid
                // there closes the gap and holds both neighbours in.
                if (!s.occupied)
                    s.weight += 1.0f;
            }
            else if (l || r)
            {
                if (!s.occupied)
                    continue;
                // One side of this tile is still open, so the places there gain a point: filling
                // one blocks the tile. They also join the places above it, and the side list is
                // emptied, so these lists no longer show the plain geometry until updateStoneLists
                // rebuilds them.
                std::vector<BoardPlace*>& open = l ? s.right : s.left;
                for (BoardPlace* side : open)
                    side->weight += 1.0f;
                s.onTop.insert(s.onTop.end(), open.begin(), open.end());
                open.clear();
            }
        }
        for (auto drawer = drawers.rbegin(); drawer != drawers.rend(); ++drawer)
        {
            (*drawer)->SetDirty();
            (*drawer)->UnlockExclusive();
        }
    }

    void PharaoLevel::showPlaces(const bool& show)
    {
        // The transparency is more than looks: markedPlaceAt takes a place for a legal target when
        // it is not zero. Hiding the places therefore also turns off laying out.
        for (BoardPlace& place : areaPlaces[FIELD])
            place.pose.alpha = show && IsFreePlace(place) ? 0.5f : 0.0f;
        drawers[FIELD]->SetDirty();
        if (boardWindow)
            boardWindow->RequestRedraw();
    }

    bool PharaoLevel::IsStarted()
    {
        return !starting();
    }

    void PharaoLevel::FinishStart(const bool& markPlaces)
    {
        // Puts the tiles at their targets without waiting for the flight, then drops the remaining
        // start delay.
        for (Stein* tile : allStones)
            tile->SettlePose();
        startWait = 0.0f;
        if (markPlaces)
            showPlaces(true);
    }

    void PharaoLevel::Draw()
    {
    }

    bool PharaoLevel::IsFinished()
    {
        return finalState();
    }

    int PharaoLevel::GetMoveCount()
    {
        // The entries are not all pairs: each hand tile that may be laid out counts as one, and so
        // does the chance to pass.
        return static_cast<int>(foundMoves.size());
    }

    std::shared_ptr<CameraGUISlot> PharaoLevel::GetCameraAt(const cml::vector2f& position)
    {
        // The board comes first, so it wins where areas overlap. A position outside all the
        // rectangles falls back to the board's camera as well.
        for (size_t area = 0; area < AREA_COUNT; ++area)
        {
            const std::shared_ptr<Engine::GUIWindow>& window = areaWindows[area] ? areaWindows[area] : boardWindow;
            if (!window)
                continue;
            // The area's board rectangle on the screen, as a part of its window's quad.
            Engine::RECTANGLE<float> board;
            drawers[area]->GetBoardRect(board, false);
            const BoardView view = drawers[area]->GetView();
            const Engine::QUAD<float> quad = window->GetQuad();
            const Engine::RECTANGLE<float> bounds = quad.GetBoundingRect();
            const float w = bounds.GetWidth();
            const float h = bounds.GetHeight();
            // Guards the divisions below; an area whose window has no extent is left out.
            if (!(w > 0.0f && h > 0.0f))
                continue;
            const auto fraction = [](float value, float low, float size) {
                // In a window that starts at 100 and is 400 wide, a position of 300 gives 0.5.
                // Parts of the board beyond the window are cut to its edge.
                return std::clamp((value - low) / size, 0.0f, 1.0f);
            };
            const Engine::RECTANGLE<float> part(fraction(view.offset[0] + board.left * view.zoom[0], bounds.left, w),
                                                fraction(view.offset[1] + board.top * view.zoom[1], bounds.top, h),
                                                fraction(view.offset[0] + board.right * view.zoom[0], bounds.left, w),
                                                fraction(view.offset[1] + board.bottom * view.zoom[1], bounds.top, h));
            if (quad.GetSubQuad(Engine::QUAD<float>(part)).Contains(position))
                return cameras[area];
        }
        return cameras[FIELD];
    }

    std::shared_ptr<CameraGUISlot> PharaoLevel::GetCamera()
    {
        return cameras[FIELD];
    }

    std::vector<std::shared_ptr<CameraGUISlot>> PharaoLevel::GetCameras()
    {
        return {cameras.begin(), cameras.end()};
    }

    void PharaoLevel::updateImpl(const double& dt)
    {
        const float step = static_cast<float>(dt);
        bool moved = false;
        for (size_t area = 0; area < AREA_COUNT; ++area)
        {
            cameras[area]->Update(dt);
            drawers[area]->Update(dt);
            // moveTiles stands before the "or" so that it runs for each area. The other way round,
            // the first area with movement would keep the later ones standing still.
            moved = moveTiles(areaStones[area], step, areasAtRest[area]) || moved;
        }
        if (moved)
            updateStoneLists();
        if (!IsFinished())
        {
            // Play time runs only after the start and any mix are over, so the player is not
            // charged for animations.
            if (starting())
            {
                if (startWait > 0.0f)
                    startWait -= step;
            }
            else if (mixWait > 0.0f)
                mixWait -= step;
            else
            {
                changeStatistik(L"PLAYED_TIME", dt, PharaoLevelChange::INCREMENT);
                // A clock that stands turns none; no penalty runs with it here.
                if (dt > 0.0)
                    tellClockTurn(0.0);
            }
            // The displayed score stops at zero, while the points themselves may fall below it and
            // go on counting that way.
            if (!starting())
                changeStatistik(L"POINTS", std::max(0.0, points + timePenalty), PharaoLevelChange::SET_INC_PARENT);
        }
        // Counts down the pause that endPlayerTurn began. The flag is cleared before the move, so
        // one countdown leads to one move.
        if (pharaoPending && !finalState())
        {
            pharaoTimer -= step;
            if (pharaoTimer <= 0.0f)
            {
                pharaoPending = false;
                pharaoTimer = 0.0f;
                pharaoMove();
            }
        }
        // Runs after the opponent's move, so a turn begun in this same update already loses the
        // current step from its pause.
        if (turnWait && !finalState())
        {
            turnWaitTimer -= step;
            if (turnWaitTimer <= 0.0f)
            {
                turnWait = false;
                turnWaitTimer = 0.0f;
            }
        }
    }

    // --- turns and the player's moves ---

    void PharaoLevel::clearHover()
    {
        // The marks sit on the tile and the place themselves, so they are taken off before the
        // pointers are dropped.
        if (hovered)
            hovered->hover = false;
        hovered = nullptr;
        if (hoverPlace)
            hoverPlace->hover = false;
        hoverPlace = nullptr;
    }

    void PharaoLevel::beginPlayerTurn()
    {
        pharaoPending = false;
        pharaoTimer = 0.0f;
        // Must be set before checkState, because the search lists laying out as a move only while
        // this is true.
        mayLayOut = true;
        SetSelectedStein(nullptr);
        clearHover();
        selectedFromHand = false;
        showPlaces(false);
        checkState();
        if (!finalState())
            NoMoves.emit(foundMoves.empty());
        // Stored after the search so that the snapshot holds the moves found; undo can then return
        // to the start of this turn.
        TakeSnapshot(true, true);
        turnWait = true;
        turnWaitTimer = settings->pharaoThinkTime;
    }

    void PharaoLevel::endPlayerTurn()
    {
        // The opponent does not move at once: the lists are refreshed and a timer started, which
        // updateImpl runs down before it calls pharaoMove.
        updateStoneLists();
        pharaoPending = true;
        pharaoTimer = settings->pharaoPostThinkTime;
        clearHover();
    }

    Stein* PharaoLevel::tileAt(const size_t& area, const cml::vector2f& position, bool* free)
    {
        SteinDrawer::Entry hit;
        if (!drawers[area]->HitTest(hit, position))
            return nullptr;
        // Only board tiles can be blocked. The flag is written on a hit alone, so callers set it
        // to false beforehand.
        if (free)
            *free = area != FIELD || hit.item->freeAtRest;
        return hit.item->tile;
    }

    BoardPlace* PharaoLevel::markedPlaceAt(const cml::vector2f& position)
    {
        SteinDrawer::Entry hit;
        if (!drawers[FIELD]->HitTestPlace(hit, position) || !hit.item->place)
            return nullptr;
        BoardPlace* const place = hit.item->place;
        // A place must still be both marked and empty; the mark alone could date from before the
        // last move.
        return place->pose.alpha != 0.0f && !place->occupied ? place : nullptr;
    }

    // Reads a click by what is selected: nothing, a hand tile or a board tile. Depending on that
    // it selects, lays out, takes a pair or passes the turn. The result is false on each path.
    bool PharaoLevel::OnClick(const cml::vector2f& position)
    {
        if (waiting() || finalState())
            return false;
        bool boardFree = false;
        Stein* const board = tileAt(FIELD, position, &boardFree);
        // A blocked board tile cannot be selected, yet "board" still remembers it, so that a click
        // on it does not count as passing below.
        Stein* const freeBoard = board && boardFree ? board : nullptr;
        Stein* const hand = tileAt(PLAYER, position);
        const double handFactor = static_cast<double>(levelParams->pharaoPointsMode);
        const auto selectHand = [this](Stein* tile) {
            SetSelectedStein(tile);
            selectedFromHand = true;
            // Free places light up only while laying out is still allowed in this turn.
            showPlaces(mayLayOut);
        };
        const auto selectBoard = [this](Stein* tile) {
            SetSelectedStein(tile);
            selectedFromHand = false;
            showPlaces(false);
        };

        if (!selected)
        {
            if (freeBoard)
            {
                selectBoard(freeBoard);
                return false;
            }
            if (hand)
            {
                selectHand(hand);
                return false;
            }
        }
        else if (selectedFromHand)
        {
            if (mayLayOut)
                if (BoardPlace* const place = markedPlaceAt(position))
                {
                    // The tile is kept in a local variable because the selection is cleared before
                    // the turn ends.
                    Stein* const tile = selected;
                    showPlaces(false);
                    moveStone(FIELD, *place, PLAYER, tile, kLayOutTime);
                    SetSelectedStein(nullptr);
                    // Laying out changes the score by the same amount as the opponent's own
                    // lay-out in pharaoMove.
                    points -= settings->points[PointsType::NORMAL];
                    // The hand is refilled before the turn ends, so the opponent already faces the
                    // new tiles.
                    refillHands();
                    endPlayerTurn();
                    return false;
                }
            if (freeBoard)
            {
                // A pair with a hand tile is scored with the level's own factor, one of two board
                // tiles with 1.0. If the tiles do not match, the clicked one becomes the
                // selection.
                if (Stein::IsMatching(selected, freeBoard))
                    removePair(selected, freeBoard, handFactor);
                else
                    selectBoard(freeBoard);
                return false;
            }
            if (hand)
            {
                // Two hand tiles do not make a pair, so the click just moves the selection.
                selectHand(hand);
                return false;
            }
        }
        else
        {
            if (hand)
            {
                if (Stein::IsMatching(selected, hand))
                    removePair(selected, hand, handFactor);
                else
                    selectHand(hand);
                return false;
            }
            // A second click on the selected board tile is no pair; it falls through and clears
            // the selection.
            if (freeBoard && freeBoard != selected)
            {
                if (Stein::IsMatching(selected, freeBoard))
                    removePair(selected, freeBoard, 1.0);
                else
                    selectBoard(freeBoard);
                return false;
            }
        }
        SetSelectedStein(nullptr);
        showPlaces(false);
        // Once a pair has been taken the player may no longer lay out, and a click on a tile of
        // the opponent's hand, the row or the stock passes the turn. The opponent then moves at
        // once, without the countdown.
        if (!mayLayOut && !board && !hand &&
            (tileAt(PHARAO, position) || tileAt(NEXT_STONE, position) || tileAt(STONES, position)))
            pharaoMove();
        return false;
    }

    void PharaoLevel::removePair(Stein* first, Stein* second, const double& factor)
    {
        double sum = 0.0;
        Stein::AnimateRemovePair(first, second, 1.0f, sum, pointsMultiplier, *settings);
        // With a factor of 0.5, a pair worth 20 adds 10.
        points += factor * sum;
        // Set before the refill, so the hand slot counts as empty. The tiles stay in their area
        // lists, marked as removed, which lets undo bring them back.
        first->removed = true;
        second->removed = true;
        PairRemoved.emit(first, second);
        SetSelectedStein(nullptr);
        selectedFromHand = false;
        // After a pair the player may take more pairs or pass, but not lay out a tile until the
        // next turn.
        mayLayOut = false;
        showPlaces(false);
        refillHands();
        checkState();
        if (state == LevelState::MIX_NEEDED)
        {
            if (autoMixes())
            {
                changeStatistik(L"FORCED_MIXES", 1.0, PharaoLevelChange::INCREMENT);
                mixStones(1.0f, false);
                if (state == LevelState::MIX_NEEDED)
                    NoMoves.emit(true);
            }
            else
                NoMoves.emit(true);
        }
        // Comes after refill and search, so that the stored step is the complete position
        // following the pair.
        TakeSnapshot(true, true);
    }

    void PharaoLevel::OnCursorMove(const cml::vector2f& position)
    {
        // The old marks are remembered before they are cleared, so a redraw is asked for only when
        // the cursor has really reached something else.
        const Stein* const before = hovered;
        const BoardPlace* const placeBefore = hoverPlace;
        clearHover();
        if (!waiting())
            hoverAt(position);
        if (hovered != before || hoverPlace != placeBefore)
            boardLooksChanged();
    }

    void PharaoLevel::hoverAt(const cml::vector2f& position)
    {
        bool free = false;
        Stein* tile = tileAt(FIELD, position, &free);
        // A blocked board tile does not hide the hand: the search goes on there, in the order that
        // OnClick uses for a first selection.
        if (!tile || !free)
            tile = tileAt(PLAYER, position);
        if (tile)
        {
            hovered = tile;
            hovered->hover = true;
            return;
        }
        if (BoardPlace* const place = markedPlaceAt(position))
        {
            hoverPlace = place;
            hoverPlace->hover = true;
        }
    }

    // --- pair search, state and end ---

    void PharaoLevel::checkZuege()
    {
        // Once the game is over the old list is left alone.
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        foundMoves.clear();
        hintIndex = -1;
        updateStoneLists();
        std::vector<Stein*> candidates;
        size_t boardCount = 0;
        for (Stein* tile : areaStones[FIELD])
            if (!tile->removed)
                candidates.push_back(tile);
        // Indices below this number are board tiles, those from it on are hand tiles; the checks
        // below tell them apart by that.
        boardCount = candidates.size();
        for (Stein* tile : areaStones[PLAYER])
            if (!tile->removed)
                candidates.push_back(tile);
        // Hand tiles have no neighbours: they are always free. Only free tiles pair, and matching
        // goes both ways: a pair met again from its second tile is already listed, so each pair
        // is tried once, from its earlier tile, and the list keeps the order of the search.
        std::vector<size_t> free;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (i >= boardCount || candidates[i]->IsFree(true))
                free.push_back(i);
        const bool wanted = Engine::Log::IsWanted(Engine::LogLevel::INFO, Engine::LogThreshold::L1, std::wstring());
        for (size_t a = 0; a < free.size(); ++a)
            for (size_t b = a + 1; b < free.size(); ++b)
            {
                // Two hand tiles are no move, just as OnClick does not pair them.
                if (free[a] >= boardCount && free[b] >= boardCount)
                    continue;
                Stein* const u = candidates[free[a]];
                Stein* const w = candidates[free[b]];
                if (!Stein::IsMatching(u, w))
                    continue;
                foundMoves.emplace_back(u, w);
                if (wanted)
                    logPairFound(kPharaoLevelPairSearch, u, w);
            }
        if (mayLayOut)
        {
            updatePlaces();
            // One free place is enough. How many there are does not matter, since laying out
            // counts once per hand tile.
            const bool placeFree = std::any_of(areaPlaces[FIELD].begin(), areaPlaces[FIELD].end(), IsFreePlace);
            if (placeFree)
                for (Stein* tile : areaStones[PLAYER])
                {
                    if (tile->removed)
                        continue;
                    // An empty second entry marks a lay-out instead of a pair. Three pairs and
                    // five hand tiles make 8 moves at the start of a turn, if a place is free.
                    foundMoves.emplace_back(tile, nullptr);
                    if (!wanted)
                        continue;
                    const PosRotEbene& pose = tile->GetPose();
                    Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L1).Begin(nullptr)
                        << kPharaoLevelPairSearch << L" Zug gefunden: Auslegen möglich! Stein:\n"
                        << L" Ebene:" << pose.ebene << L" XY:" << pose.x << L"," << pose.y;
                }
        }
        else
        {
            Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L1).Begin(nullptr)
                << kPharaoLevelPairSearch << L" Zug gefunden: Pharao ranlassen!";
            // An empty pharaoh hand still lets the pharaoh move; the move then names no tile.
            const std::vector<Stein*>& pharao = areaStones[PHARAO];
            // Passing is listed as a move, so after a pair has been taken the list is not empty
            // even when nothing else matches.
            foundMoves.emplace_back(pharao.empty() ? nullptr : pharao.front(), nullptr);
        }
        endPairSearch(kPharaoLevelPairSearch, foundMoves.size());
    }

    // Decides whether the game is won, lost or goes on, and searches for moves only in the last
    // case. A state that is already final is left as it is.
    void PharaoLevel::checkState()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        std::shared_ptr<Engine::GUIWindow> counter;
        if (boardWindow && boardWindow->GetSubWindow(counter, L"PHARAO_NEXT_STONE"))
        {
            // The counter shows the tiles still to come, row and stock together, without the
            // hands.
            const uint64_t left = areaStones[NEXT_STONE].size() + areaStones[STONES].size();
            std::wstring shown;
            counter->GetTextObject().FormatText(shown, left);
        }
        // Emptied first, so that a game which ends below leaves no moves or hint behind.
        foundMoves.clear();
        hintIndex = -1;
        updateStoneLists();
        const std::vector<Stein*>& board = areaStones[FIELD];
        if (board.empty())
        {
            state = LevelState::WON;
            endGame(true, 0);
            return;
        }
        size_t left = 0;
        bool goalLeft = false;
        for (const Stein* tile : board)
        {
            if (tile->removed)
                continue;
            ++left;
            goalLeft = goalLeft || tile->GetKind() == SteinKind::GOAL;
        }
        // A cleared board wins, and with checkGoalsOnly it is enough that no goal tile is left.
        if (left == 0 || (!goalLeft && checkGoalsOnly))
        {
            state = LevelState::WON;
            endGame(true, 0);
            return;
        }
        // The game goes on while the row or the stock still has tiles, even if the hands are full.
        if (!areaStones[NEXT_STONE].empty() || !areaStones[STONES].empty())
        {
            checkZuege();
            // Lost early only if there is no move and the points fall short of the settings for
            // both mixing and undo, so nothing could open the board again.
            if (foundMoves.empty() && settings->mixTippUndoNeedPoints && points < settings->points[PointsType::MIX] &&
                points < settings->points[PointsType::UNDO])
            {
                state = LevelState::LOST;
                endGame(false, 2);
                return;
            }
            MoveCount.emit(static_cast<int>(foundMoves.size()));
            return;
        }
        // With row and stock used up, the score decides: anything above zero wins, exactly zero
        // loses.
        const bool won = points + timePenalty > 0.0;
        state = won ? LevelState::WON : LevelState::LOST;
        endGame(won, 1);
    }

    void PharaoLevel::endGame(const bool& won, const int& reason)
    {
        // The reason selects the message: 0 for a cleared board, 1 for used-up tiles, 2 for no way
        // on. Others, such as the 3 of GiveUp and EndLevel, show none.
        switch (reason)
        {
        case 0:
            if (won)
                TextBox.emit(true, TextBoxReason::WINMESSAGE1);
            break;
        case 1:
            TextBox.emit(true, won ? TextBoxReason::WINMESSAGE2 : TextBoxReason::LOSEMESSAGE2);
            break;
        case 2:
            TextBox.emit(true, TextBoxReason::LOSEMESSAGE1);
            break;
        default:
            break;
        }
        const double shown = scoreEnd(won);
        // A lost level reports a score of zero, whatever was reached.
        LevelEnded.emit(won ? shown : 0.0, won, static_cast<unsigned long>(areaStones[FIELD].size()));
    }

    void PharaoLevel::GiveUp()
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        state = LevelState::LOST;
        endGame(false, 3);
    }

    void PharaoLevel::EndLevel(const bool& won)
    {
        if (state != LevelState::PLAYING && state != LevelState::MIX_NEEDED)
            return;
        state = won ? LevelState::WON : LevelState::LOST;
        endGame(won, 3);
    }

    // --- hint, mix, undo ---

    bool PharaoLevel::Tipp()
    {
        // The hint itself is tried last, so it appears only if it is allowed and can be paid for.
        // Without a hint to show, nothing is counted or charged.
        if (waiting() || finalState() || cannotAfford(PointsType::TIPP) || !showTipp())
            return false;
        changeStatistik(L"TIPP", 1.0, PharaoLevelChange::INCREMENT);
        points += settings->points[PointsType::TIPP];
        return true;
    }

    bool PharaoLevel::showTipp()
    {
        return showHint(foundMoves, hintIndex, static_cast<unsigned>(hintPeriods));
    }

    void PharaoLevel::Mix(const float& speedFactor, const bool& swapKinds)
    {
        if (waiting() || finalState() || cannotAfford(PointsType::MIX))
            return;
        // Statistics and points change here and not in mixStones, because a forced mix in
        // removePair shares that method but is not charged as the player's own.
        mixStones(speedFactor, swapKinds);
        NoMoves.emit(foundMoves.empty());
        changeStatistik(L"MIX", 1.0, PharaoLevelChange::INCREMENT);
        points += settings->points[PointsType::MIX];
        TakeSnapshot(true, true);
    }

    void PharaoLevel::mixStones(const float& speedFactor, const bool& swapKinds)
    {
        // Brings state and lists up to date first. This may end the game, in which case no tile is
        // moved.
        checkState();
        breakCombo();
        SetSelectedStein(nullptr);
        if (finalState())
            return;
        std::vector<Stein*> list;
        for (Stein* tile : areaStones[FIELD])
            if (!tile->removed)
                list.push_back(tile);
        float latest = 0.0f;
        // Spreads the swaps over time: with 40 tiles and a mix time of 2, the step is 0.05 and the
        // last of the 20 pairs starts after 0.95.
        const float step = list.empty() ? 0.0f : settings->maxMixTime / static_cast<float>(list.size());
        for (unsigned attempt = 0; attempt < kMixAttempts; ++attempt)
        {
            // From the seventh attempt on the list is shuffled twice.
            if (attempt >= 6)
                PharaoLevelShuffle(list);
            PharaoLevelShuffle(list);
            latest = 0.0f;
            float delay = 0.0f;
            // Neighbours in the shuffled list are swapped in twos, so with an odd number the last
            // tile stays put.
            for (size_t i = 0; i + 1 < list.size(); i += 2)
            {
                // Three pairs in four are swapped on average; the rest keep their places in this
                // round.
                if (std::rand() % 4 < 3)
                    latest = std::max(
                        latest, Stein::AnimateSwap(list[i], list[i + 1], speedFactor, delay, swapKinds, 10.0f, true));
                delay += step;
            }
            checkZuege();
            // Another round follows only while the search still asks for a mix, up to the fixed
            // number of attempts.
            if (state != LevelState::MIX_NEEDED)
                break;
        }
        if (state == LevelState::MIX_NEEDED)
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, levelParams->levelFile,
                                L": no move after ", std::to_wstring(kMixAttempts),
                                L" mixes: the board offers nothing to take or to lay out");
        // Play time stands still until the slowest swap of the last round has had time to finish.
        mixWait = settings->maxMixTime + latest;
        MoveCount.emit(static_cast<int>(foundMoves.size()));
    }

    bool PharaoLevel::Undo()
    {
        // Step comes last in the condition because it already changes the level; the earlier
        // checks must be able to stop it.
        if (waiting() || finalState() || cannotAfford(PointsType::UNDO) || Step(-1) == 0)
            return false;
        SetSelectedStein(nullptr);
        clearHover();
        // Restoring exchanges the area lists, so neighbours and occupied places have to be worked
        // out anew.
        updateStoneLists();
        showPlaces(false);
        countUndoStep(foundMoves.size());
        return true;
    }

    bool PharaoLevel::Redo()
    {
        // Redo is subject to the same cost check as undo, and the step forward again comes last.
        if (waiting() || finalState() || cannotAfford(PointsType::UNDO) || Step(1) == 0)
            return false;
        SetSelectedStein(nullptr);
        clearHover();
        updateStoneLists();
        showPlaces(false);
        countUndoStep(foundMoves.size());
        return true;
    }

    // --- the opponent ---

    bool PharaoLevel::choosePharaoMove(BoardPlace*& place, Stein*& tile)
    {
        place = nullptr;
        tile = nullptr;
        updateStoneLists();
        std::vector<BoardPlace*> candidates;
        std::unordered_set<const BoardPlace*> seen;
        const auto offer = [&](BoardPlace* next) {
            // A place can be a neighbour of several tiles; the set lets it in once, so it gets no
            // extra chance in the shuffle.
            if (IsFreePlace(*next) && seen.insert(next).second)
                candidates.push_back(next);
        };
        std::vector<BoardPlace>& places = areaPlaces[FIELD];
        for (BoardPlace& s : places)
        {
            // The first choice is places around tiles the player could take now, since laying
            // there may block them.
            if (!s.occupied || s.blocked || s.onTop.empty())
                continue;
            for (const std::vector<BoardPlace*>* list : {&s.onTop, &s.left, &s.right})
                for (BoardPlace* next : *list)
                    offer(next);
        }
        // If no such place is free, any free place on the board will do.
        if (candidates.empty())
            for (BoardPlace& s : places)
                offer(&s);
        if (candidates.empty())
            return false;
        // Shuffled before a stable sort, so the greatest weight wins and equal weights fall in
        // random order.
        PharaoLevelShuffle(candidates);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const BoardPlace* a, const BoardPlace* b) { return a->weight > b->weight; });
        place = candidates.front();

        // The tile that offers the player the fewest pairs at once.
        unsigned fewest = 0;
        for (Stein* candidate : areaStones[PHARAO])
        {
            if (candidate->removed)
                continue;
            const unsigned pairs =
                countPairs({candidate}, areaStones[PLAYER]) + countPairs({candidate}, areaStones[FIELD]);
            // The first tile is taken in any case, and on a tie the earlier one stays. A tile that
            // makes 1 pair is preferred to one that makes 3.
            if (!tile || pairs < fewest)
            {
                tile = candidate;
                fewest = pairs;
            }
        }
        return true;
    }

    void PharaoLevel::pharaoMove()
    {
        BoardPlace* place = nullptr;
        Stein* tile = nullptr;
        // Without a free place the opponent cannot lay out, and the player loses.
        if (!choosePharaoMove(place, tile))
        {
            state = LevelState::LOST;
            endGame(false, 2);
            return;
        }
        // An empty hand passes: nothing is laid and nothing is paid.
        if (tile)
        {
            moveStone(FIELD, *place, PHARAO, tile, kLayOutTime);
            // Refilled after the move, so the slot the laid tile left in the opponent's hand is
            // filled again before the player's turn.
            refillHands();
            points -= settings->points[PointsType::NORMAL];
        }
        else
            refillHands();
        beginPlayerTurn();
    }

    // --- snapshots ---

    void PharaoLevel::TakeSnapshot(const bool& dropRedo, const bool& store)
    {
        SnapshotObject::TakeSnapshot(dropRedo, store);
        // The tiles store their own state with the same arguments, so their histories stay in step
        // with the level's and one position means the same moment for all of them.
        for (Stein* tile : allStones)
            tile->TakeSnapshot(dropRedo, store);
    }

    int32_t PharaoLevel::RestoreSnapshot(const uint32_t& position)
    {
        // Each tile restores its own state, and the level then restores the lists that say where
        // the tiles lie.
        for (Stein* tile : allStones)
            tile->RestoreSnapshot(position);
        return SnapshotObject::RestoreSnapshot(position);
    }

    std::shared_ptr<Misc::Snapshot> PharaoLevel::CreateSnapshot()
    {
        return std::make_shared<LevelSnapshot>(*this);
    }

    PharaoLevel::LevelSnapshot::LevelSnapshot(PharaoLevel& level)
        : level(level), state(level.state), areaStones(level.areaStones), removedStones(level.removedStones),
          mayLayOut(level.mayLayOut), points(level.points), timePoints(level.timePenalty), foundMoves(level.foundMoves)
    {
    }

    void PharaoLevel::LevelSnapshot::Restore()
    {
        level.state = state;
        level.areaStones = areaStones;
        level.removedStones = removedStones;
        level.mayLayOut = mayLayOut;
        // Undo gives no points back: the lower score counts. With 500 stored and 420 now it stays
        // at 420; with 300 stored it becomes 300.
        level.points = std::min(points, level.points);
        level.timePenalty = std::min(timePoints, level.timePenalty);
        level.foundMoves = foundMoves;
    }
}
