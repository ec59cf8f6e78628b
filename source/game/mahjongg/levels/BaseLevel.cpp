/*
 * Holds the shared machinery of a board: it makes tiles from a layout element, links them as
 * neighbours, mixes and moves them, and keeps points, combo, hint and clock. A board comes up in a
 * fixed order: loadBoardLayout sets the side limit and clears the kind counts, loadBoardTiles
 * fills the tile list through LoadLayout, and computeNeighbours then links the finished list. A
 * pair search ends in endPairSearch, and the state it leaves tells mixByMode whether another mix
 * is needed. The combo length, the kind counts and the statistics lie in levelParams, outside the
 * level itself. Statistics may be absent, so changes to them go through changeStatistik, which
 * then does nothing. Tiles are plain pointers in the caller's list, which takes them over from
 * LoadLayout.
 */
#include "game/mahjongg/levels/BaseLevel.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/profile/ProfileEnums.h"
#include "game/misc/profile/Statistik.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace Mahjongg
{
    namespace
    {
        // Two positions overlap when they are closer than this on both axes. Cells of a MATRIX
        // stand exactly 1 apart, so a limit just below 1 keeps such neighbours side by side even
        // when rounding brings them a little closer.
        constexpr float kOverlap = 0.99f;
        // Beyond this many units from the origin one unit is below a float's precision, and a
        // layout has no business there.
        constexpr float kMaxCoordinate = 1.0e6f;
        // A position that would lie over or under this many earlier ones is refused: no layout
        // stacks so high, and every such stack makes lists and walks of the neighbour pass
        // quadratic in its height.
        constexpr size_t kMaxOverlapping = 64;
        // The tries of each narrower mix mode before it hands over to the next wider one.
        constexpr unsigned kMixRetries = 6;
        // The picture colours that name a kind, as ToARGB packs them with alpha in the top byte.
        // Alpha is full in all three because LoadLayout passes over a texel that is not opaque
        // before it compares colours.
        constexpr uint32_t kBlue = 0xFF0000FFu;
        constexpr uint32_t kYellow = 0xFFFFFF00u;
        constexpr uint32_t kBlack = 0xFF000000u;

        // The layer a pose stands on, for the neighbour tests: truncated, and kept within int.
        int WholeLayer(const float& ebene)
        {
            // Converting a float outside int's range is undefined in C++, so the layer is cut off
            // well inside it. Layer 1.9 gives 1, -0.5 gives 0 and 5e9 gives 1000000.
            constexpr float kLimit = 1.0e6f;
            // Written as a negated comparison so that NaN lands here too: it is not above -kLimit
            // and not below 0 either, and so becomes layer 0.
            if (!(ebene > -kLimit))
                return ebene < 0.0f ? -static_cast<int>(kLimit) : 0;
            return ebene < kLimit ? static_cast<int>(ebene) : static_cast<int>(kLimit);
        }

        // A pose cut down to what the neighbour tests compare: the position as it is and the layer
        // as a whole number.
        struct Spot
        {
            float x;
            float y;
            int layer;
        };

        Spot SpotOf(const PosRotEbene& pose)
        {
            return {pose.x, pose.y, WholeLayer(pose.ebene)};
        }

        // The two ordered pairs (q, s) and (s, q) of one neighbour test: overlapping tiles of a
        // layer and above lie on each other; tiles of one layer side by side are left and right.
        void Link(const Spot& q, const Spot& s, Stein* qTile, Stein* sTile, const float& sideLimit,
                  std::vector<Stein*> Stein::*left, std::vector<Stein*> Stein::*right,
                  std::vector<Stein*> Stein::*onTop)
        {
            // Writes both tiles' lists in one go, so a pair must be handed over once; passing it
            // again as (s, q) would enter each tile twice.
            const float dx = std::fabs(q.x - s.x);
            const float dy = std::fabs(q.y - s.y);
            // Tiles that do not share a row can be neither on top of nor beside each other,
            // whatever their distance in x.
            if (dy >= kOverlap)
                return;
            if (dx < kOverlap)
            {
                // The two layer tests are independent. With q on layer 0 and s on layer 1 only q
                // gets an entry; with both on one layer each is entered as lying on the other, so
                // two tiles in the same place hold each other down.
                if (s.layer >= q.layer)
                    (qTile->*onTop).push_back(sTile);
                if (q.layer >= s.layer)
                    (sTile->*onTop).push_back(qTile);
                return;
            }
            // From here dx is at least kOverlap. With a side limit of 1.25, tiles 1 apart are side
            // neighbours and tiles 1.5 apart leave a gap that counts as free.
            if (dx > sideLimit || q.layer != s.layer)
                return;
            // The tile with the larger x has the other on its left. Equal x cannot get here, since
            // that pair was taken as overlapping above.
            if (q.x > s.x)
            {
                (qTile->*left).push_back(sTile);
                (sTile->*right).push_back(qTile);
            }
            else
            {
                (qTile->*right).push_back(sTile);
                (sTile->*left).push_back(qTile);
            }
        }

        // The spots by cells one side limit wide (at least a unit) and a unit high: two spots that
        // can be neighbours lie in the same cell or in one of the eight around it. Spots or a
        // limit beyond any layout's are all taken as near each other.
        class NearCells
        {
        public:
            // The cell width is at least 1 because an overlap reaches almost a unit even when the
            // side limit is smaller. Two neighbours are then at most one column and one row apart,
            // which is what lets Near stop at nine cells.
            NearCells(const std::vector<Spot>& spots, const float& sideLimit)
                : count(spots.size()), width(std::max(1.0f, sideLimit))
            {
                // Columns and rows up to this size fit into the 32 bits that keyOf gives each of
                // them, with room for the step to the next cell.
                constexpr float kLargest = 1.0e9f;
                // A NaN or infinite limit or coordinate fails these comparisons as well, so the
                // casts in column and row are not reached with a value they cannot convert.
                usable = sideLimit <= kLargest;
                for (const Spot& spot : spots)
                    usable = usable && std::fabs(spot.x) <= kLargest && std::fabs(spot.y) <= kLargest;
                if (!usable)
                    return;
                cells.reserve(spots.size());
                // Indices go in rising, so the list of one cell is sorted by itself; Near has to
                // sort only because it joins several cells.
                for (size_t i = 0; i < spots.size(); ++i)
                    cells[keyOf(column(spots[i]), row(spots[i]))].push_back(i);
                // The cell of each spot is kept by index, so that Near works without the spots,
                // which this object does not hold.
                columns.reserve(spots.size());
                rows.reserve(spots.size());
                for (const Spot& spot : spots)
                {
                    columns.push_back(column(spot));
                    rows.push_back(row(spot));
                }
            }

            // The spots from first on that may be neighbours of spot i, in order.
            void Near(size_t i, size_t first, std::vector<size_t>& out) const
            {
                // The result replaces what the vector held, so a caller can reuse one buffer for
                // all spots. With first at or below i the result contains i itself, and the caller
                // has to skip it.
                out.clear();
                if (!usable)
                {
                    // Without usable cells the answer is simply every spot from first on. The
                    // links come out the same, since the caller tests each candidate anyway; the
                    // pass just takes quadratic time.
                    for (size_t j = first; j < count; ++j)
                        out.push_back(j);
                    return;
                }
                for (int64_t dx = -1; dx <= 1; ++dx)
                    for (int64_t dy = -1; dy <= 1; ++dy)
                    {
                        const auto cell = cells.find(keyOf(columns[i] + dx, rows[i] + dy));
                        // An empty cell has no entry. Looking it up with find rather than the
                        // index operator also keeps the map unchanged, which a const method needs.
                        if (cell == cells.end())
                            continue;
                        for (const size_t j : cell->second)
                            if (j >= first)
                                out.push_back(j);
                    }
                // Cells are walked by their place on the grid, not by index. Sorting restores the
                // tile order on which the order of the neighbour lists rests; duplicates cannot
                // occur, as a spot lies in one cell.
                std::sort(out.begin(), out.end());
            }

        private:
            // Rounds down rather than towards zero, so the cells left of the origin are as wide as
            // the others. With width 1.25, x 1.2 falls in column 0, x 2.45 in column 1 and x -0.3
            // in column -1.
            int64_t column(const Spot& spot) const { return static_cast<int64_t>(std::floor(spot.x / width)); }
            static int64_t row(const Spot& spot) { return static_cast<int64_t>(std::floor(spot.y)); }
            // The column takes the upper half of the key and the row the lower. The mask is needed
            // for negative rows: the sign bits of row -1 would otherwise flip the whole column
            // half.
            static int64_t keyOf(int64_t column, int64_t row) { return (column << 32) ^ (row & 0xFFFFFFFF); }

            size_t count;
            float width;
            // False until the constructor has found all spots and the limit within range; the
            // cells, columns and rows then stay empty and must not be read.
            bool usable = false;
            std::vector<int64_t> columns;
            std::vector<int64_t> rows;
            // From the key of a cell to the indices of the spots in it, in rising order.
            std::unordered_map<int64_t, std::vector<size_t>> cells;
        };

        // Links every pair of tiles that are neighbours by their spots, each pair once and each
        // list in tile order.
        void LinkAll(const std::vector<Stein*>& tiles, const std::vector<Spot>& spots, const float& sideLimit,
                     std::vector<Stein*> Stein::*left, std::vector<Stein*> Stein::*right,
                     std::vector<Stein*> Stein::*onTop)
        {
            // The lists are only appended to here. Tiles must arrive with empty ones, or entries
            // of an earlier pass stay beside the new.
            const NearCells near(spots, sideLimit);
            std::vector<size_t> candidates;
            for (size_t i = 0; i < tiles.size(); ++i)
            {
                // A removed tile gets no neighbours and, by the same test on its partner below,
                // appears in no list, so it holds nothing down.
                if (tiles[i]->removed)
                    continue;
                // Starting at i + 1 hands each unordered pair to Link once; Link itself fills both
                // sides.
                near.Near(i, i + 1, candidates);
                for (const size_t j : candidates)
                    if (!tiles[j]->removed)
                        Link(spots[i], spots[j], tiles[i], tiles[j], sideLimit, left, right, onTop);
            }
        }

        // One rectangle of cells of a MATRIX and the kind it gives them.
        struct Area
        {
            SteinKind::Enumeration kind;
            int32_t tl[2];
            int32_t rb[2];

            // Both corners belong to the area: TL 1 1 with RB 2 1 covers the two cells (1,1) and
            // (2,1).
            bool Contains(int32_t x, int32_t y) const { return tl[0] <= x && x <= rb[0] && tl[1] <= y && y <= rb[1]; }
        };

        // Two numbers of an attribute, a missing second one 0; false, out untouched, without it.
        template <typename T>
        bool ReadTwo(const Engine::XML::Node& node, const wchar_t* key, T out[2])
        {
            const Engine::XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            const Engine::XML::PropertyList list = attribute->GetValueList(L' ');
            if constexpr (std::is_same_v<T, float>)
                list.GetFloat2(out, true);
            else
                list.GetInt2(out, true);
            return true;
        }

        Engine::IRenderer* RendererOrNull()
        {
            // An engine error on the way to the renderer becomes null instead of ending the
            // construction of the level. LoadLayout then passes over the TEXTUR_MATRIX elements
            // and still reads the other ones.
            try
            {
                return Engine::MyEngine::GetInstance()->GetRenderer();
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }
    }

    // A level without windows. boardLooksChanged allows for that; showBoardCounts needs a board
    // window.
    BaseLevel::BaseLevel(LevelTypeParams* params, std::shared_ptr<MahjonggPropertys> settings)
        : BaseLevel(params, nullptr, nullptr, std::move(settings))
    {
    }

    BaseLevel::BaseLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                         std::shared_ptr<Engine::GUIWindow> backgroundWindow,
                         std::shared_ptr<MahjonggPropertys> settings)
        : renderer(RendererOrNull()), levelParams(params), settings(std::move(settings)),
          boardWindow(std::move(boardWindow)), backgroundWindow(std::move(backgroundWindow))
    {
        // Read through this, because the parameter of the same name was moved from in the
        // initialiser list and is empty by now.
        points = this->settings->points[PointsType::AT_START];
        startWait = this->settings->startWaitPause;
        // The combo length lies in levelParams and not in the level, so it has to be cleared here,
        // or a new level would continue the combo left there.
        levelParams->comboLength = 0;
    }

    BaseLevel::~BaseLevel() = default;

    // Without statistics the call does nothing, so the scoring code can report without testing for
    // them first.
    void BaseLevel::changeStatistik(const std::wstring& name, const double& value, const int& changeType)
    {
        if (levelParams->statistik)
            levelParams->statistik->ChangeValue(
                name, value, static_cast<Misc::StatistikChangeType::Enumeration>(changeType), true, true);
    }

    // Counts the removed flags of the whole board and brings the statistics in line with them,
    // where RemovePair only adds one step at a time. Null entries in the board are passed over.
    void BaseLevel::followRemovals(const std::vector<Stein*>& board)
    {
        if (!levelParams->statistik)
            return;
        // The three kinds start with an entry of 0, so that a kind whose removed tiles have all
        // come back is written back to 0 instead of keeping its old count.
        std::map<std::wstring, double> counts;
        for (const SteinKind::Enumeration kind : {SteinKind::NORMAL, SteinKind::BONUS, SteinKind::GOAL})
            counts[SteinKind::ToString(kind) + L"_STONES_REMOVED"] = 0.0;
        double removed = 0.0;
        for (const Stein* tile : board)
            if (tile && tile->removed)
            {
                counts[SteinKind::ToString(tile->GetKind()) + L"_STONES_REMOVED"] += 1.0;
                removed += 1.0;
            }
        // Rounded down: five removed tiles make two pairs.
        counts[L"PAIRS_REMOVED"] = std::floor(removed / 2.0);
        for (const auto& [name, count] : counts)
        {
            // Values that already agree are left alone, so a recount of an unchanged board causes
            // no statistics change.
            if (count != levelParams->statistik->GetValue(name))
                changeStatistik(name, count, Misc::StatistikChangeType::SET_INC_PARENT);
        }
    }

    double BaseLevel::GetShownPoints() const
    {
        // The time penalty is kept apart from the points and added here as a negative number: 300
        // points with a penalty of -50 show 250. The sum can fall below 0 when points are taken
        // off after the penalty grew, hence the floor.
        return std::max(points + timePenalty, 0.0);
    }

    // Lengthens the running combo and derives the multiplier from its length: 1 up to
    // comboStartAt, then rising in a straight line to maxComboMultiplier at comboEndAt. With start
    // 2, end 10, maximum 3 and length 6, t is 4 / 8 = 0.5 and the multiplier 2.
    void BaseLevel::addCombo(const unsigned& pairs)
    {
        // A reference into levelParams, so the additions below change the shared length directly.
        uint32_t& length = levelParams->comboLength;
        if (length == 0)
            changeStatistik(L"COMBOS_STARTED", 1.0, Misc::StatistikChangeType::INCREMENT);
        length += pairs;
        const uint32_t start = settings->comboStartAt;
        const uint32_t end = settings->comboEndAt;
        float t = 0.0f;
        // With equal bounds the slope would divide by zero; the multiplier then jumps to its
        // maximum once the length reaches the bound.
        if (end == start)
            t = length >= end ? 1.0f : 0.0f;
        else
            t = std::clamp((static_cast<float>(std::max(start, std::min(length, end))) - static_cast<float>(start)) /
                               (static_cast<float>(end) - static_cast<float>(start)),
                           0.0f, 1.0f);
        const float multiplier = (settings->maxComboMultiplier - 1.0f) * t + 1.0f;
        // Listeners hear of the multiplier only when it changes; Combo below is emitted for each
        // call. The member is set first, so a listener that reads it back finds the new value.
        if (multiplier != pointsMultiplier)
        {
            pointsMultiplier = multiplier;
            MultiplierChanged.emit(multiplier, length);
        }
        changeStatistik(L"MAX_COMBO_LENGTH", static_cast<double>(length), Misc::StatistikChangeType::MAXIMIZE);
        Combo.emit(length);
    }

    void BaseLevel::breakCombo()
    {
        uint32_t& length = levelParams->comboLength;
        // Calling this without a running combo is harmless: nothing is counted or emitted. That
        // lets undo and hint call it unconditionally.
        if (length > 0)
        {
            changeStatistik(L"COMBOS_BROKEN", 1.0, Misc::StatistikChangeType::INCREMENT);
            // Emitted before the reset, so the signal carries the multiplier and length that were
            // lost. The fall back to 1 is not announced through MultiplierChanged.
            ComboBroken.emit(pointsMultiplier, length);
        }
        length = 0;
        pointsMultiplier = 1.0f;
    }

    void BaseLevel::boardLooksChanged()
    {
        if (boardWindow)
            boardWindow->RequestRedraw();
    }

    void BaseLevel::SetSelectedStein(Stein* tile)
    {
        // Asks for a redraw only when the selection really changes; null is a valid argument and
        // clears it.
        if (tile != selected)
            boardLooksChanged();
        // The old flag is cleared before the new one is set. The other way round, selecting the
        // same tile again would leave it selected here but unflagged.
        if (selected)
            selected->selected = false;
        selected = tile;
        if (selected)
            selected->selected = true;
    }

    void BaseLevel::Update(const double& dt)
    {
        // A board at rest is not drawn again: moving tiles, the camera and particles ask for
        // their own frames, and the glow asks here only while it changes.
        const float glowBefore = hintGlow;
        // Runs on below zero once the hint is over, which is why the end is tested with > 0 here
        // and in showHint.
        hintTimeLeft -= static_cast<float>(dt);
        if (hintTimeLeft > 0.0f)
        {
            // The time left counts down, so b falls from kHintPeriod to 0 in each period and the
            // glow lies in the last kHintGlowTime seconds of it.
            const float b = std::fmod(hintTimeLeft, kHintPeriod);
            if (b < kHintGlowTime)
            {
                // Falls from 1 to 0 during the glow: the branch above 0.66 is the fade in and the
                // one below 0.33 the fade out. At a = 0.83 the fade in has reached 0.17 / 0.33,
                // about half. Between the two neither branch applies and hintGlow keeps its last
                // value.
                const float a = b / kHintGlowTime;
                // The ramps are a third of the glow long but reach past 1 at their ends.
                if (a < 0.33f)
                    hintGlow = std::min(a / 0.33f, 1.0f);
                else if (a > 0.66f)
                    hintGlow = std::min((1.0f - a) / 0.33f, 1.0f);
            }
            else
                hintGlow = 0.0f;
        }
        else
            hintGlow = 0.0f;
        if (hintGlow != glowBefore)
            boardLooksChanged();
        // The level's own step comes last, when the hint time and the glow already stand at this
        // step's values.
        updateImpl(dt);
    }

    void BaseLevel::RemovePair(Stein* a, Stein* b)
    {
        // Either tile missing makes the whole call do nothing, so no half pair is counted.
        if (!a || !b)
            return;
        // The counts use the same names that followRemovals recounts, so both ways lead to the
        // same figures. They are raised before PairRemoved, so that its listeners read statistics
        // that include this pair. The combo is left to the caller.
        changeStatistik(L"PAIRS_REMOVED", 1.0, Misc::StatistikChangeType::INCREMENT);
        for (const Stein* tile : {a, b})
            changeStatistik(SteinKind::ToString(tile->GetKind()) + L"_STONES_REMOVED", 1.0,
                            Misc::StatistikChangeType::INCREMENT);
        a->removed = true;
        b->removed = true;
        Stein::AnimateRemovePair(a, b, 0.5f, points, pointsMultiplier, *settings);
        PairRemoved.emit(a, b);
    }

    // Deals the tiles onto their own places anew and returns when the last of them arrives. The
    // caller's list is reordered on the way, and the set of places stays the same; only who stands
    // where changes.
    float BaseLevel::MixStones(std::vector<Stein*>& tiles, const float& startTime, const float& speedFactor,
                               const bool& randomOrder)
    {
        // The C library's generator, as every shuffle among names.
        const auto shuffle = [](std::vector<Stein*>& list) {
            // Each position from the back swaps with a random one at or before it; the loop ends
            // at 2, since a single remaining element has nowhere to go. A fixed seed of the
            // generator therefore gives a fixed order.
            for (size_t i = list.size(); i > 1; --i)
                std::swap(list[i - 1], list[static_cast<size_t>(std::rand()) % i]);
        };
        // Fixes the order in which places are handed out: by chance, or along the deal keys that
        // computeNeighbours has set.
        if (randomOrder)
            shuffle(tiles);
        else
            std::stable_sort(tiles.begin(), tiles.end(),
                             [](const Stein* a, const Stein* b) { return a->dealKey < b->dealKey; });
        // All targets are read before the first move, because the places are the tiles' own
        // targets and would be lost as tiles are sent elsewhere.
        std::vector<PosRotEbene> places;
        places.reserve(tiles.size());
        for (const Stein* tile : tiles)
            places.push_back(tile->GetTargetPose());
        std::vector<Stein*> work = tiles;
        // A second list in random order decides which tile comes next, independently of the order
        // of the places.
        shuffle(work);
        float t = startTime;
        float end = startTime;
        const float speed = settings->mixSpeed * speedFactor;
        // The starts are spread over maxMixTime: 20 tiles and 2 seconds give a start every 0.1
        // seconds. The empty list is taken out because it would divide by zero.
        const float step = tiles.empty() ? 0.0f : settings->maxMixTime / static_cast<float>(tiles.size());
        size_t nextPlace = 0;
        // Hands out the next place. A tile leaves the work list before it is moved, so there are
        // exactly as many calls as places and the index stays in range.
        const auto move = [&](Stein* tile, const float& delay) {
            end = std::max(end, tile->AnimateMoveTo(places[nextPlace++], speed, delay, settings->mixEbene,
                                                    settings->constantMixSpeed));
        };
        while (!work.empty())
        {
            Stein* const tile = work.front();
            work.erase(work.begin());
            move(tile, t);
            // Unless the order is random, a matching partner gets the place right after its
            // tile's, so that pairs land on places next to each other by deal key. Say the work
            // list is B2 A1 B1 A2 with A1 matching A2 and B1 matching B2: B2 and B1 take places 0
            // and 1, A1 and A2 places 2 and 3.
            if (!randomOrder)
            {
                const auto partner = std::find_if(work.begin(), work.end(), [tile](const Stein* other) {
                    return other != tile && Stein::IsMatching(tile, other);
                });
                // A tile without a partner left simply moves alone.
                if (partner != work.end())
                {
                    Stein* const other = *partner;
                    work.erase(partner);
                    move(other, t);
                    // Partners start together, so the pair uses up two steps: one here and the
                    // common one below. The total spread stays at one step per tile.
                    t += step;
                }
            }
            t += step;
        }
        return end;
    }

    // Mixes until the search callback finds a pair, starting with the mode from the settings and
    // widening it. The callback must set state, as endPairSearch does: anything but MIX_NEEDED
    // counts as success. The result is the time at which the last mix comes to rest.
    float BaseLevel::mixByMode(const std::vector<Stein*>& tiles, const float& speedFactor, const bool& alwaysRandom,
                               const bool& warnWhenStuck, const std::function<void()>& search)
    {
        // Removed tiles are left out, so their places are not dealt to anyone. The two flags
        // choose goal tiles and all other kinds separately.
        const auto present = [&tiles](bool goals, bool others) {
            std::vector<Stein*> list;
            for (Stein* tile : tiles)
                if (!tile->removed && (tile->GetKind() == SteinKind::GOAL ? goals : others))
                    list.push_back(tile);
            return list;
        };
        float end = 0.0f;
        // Each mode that does not give a pair hands over to the next wider one; done ends it.
        MixMode::Enumeration mode = settings->mixMode;
        bool done = false;
        if (mode == MixMode::ONLY_NORMAL)
        {
            std::vector<Stein*> list = present(false, true);
            // Keeps the number even; the last tile in board order stays where it is.
            if (list.size() % 2 == 1)
                list.pop_back();
            done = list.empty();
            // The comparison includes kMixRetries, so there is a first try and up to six more.
            for (unsigned attempt = 0; !list.empty() && attempt <= kMixRetries; ++attempt)
            {
                end = MixStones(list, 0.0f, speedFactor, alwaysRandom);
                search();
                if (state != LevelState::MIX_NEEDED)
                {
                    done = true;
                    break;
                }
            }
            mode = MixMode::GOAL_NORMAL_SEPARATE;
        }
        if (!done && mode == MixMode::GOAL_NORMAL_SEPARATE)
        {
            // Each group is dealt among its own places, so goal tiles stay on places that held
            // goal tiles.
            std::vector<Stein*> normal = present(false, true);
            std::vector<Stein*> goals = present(true, false);
            mode = MixMode::ALL;
            for (unsigned attempt = 0; attempt <= kMixRetries; ++attempt)
            {
                const float t = MixStones(normal, 0.0f, speedFactor, alwaysRandom);
                // The goal tiles start when the others have arrived, at t. Both results go into
                // the end, since a group without tiles just returns its start time.
                end = std::max(t, MixStones(goals, t, speedFactor, alwaysRandom));
                search();
                if (state != LevelState::MIX_NEEDED)
                {
                    done = true;
                    break;
                }
            }
        }
        if (!done && mode == MixMode::ALL)
        {
            std::vector<Stein*> list = present(true, true);
            for (unsigned attempt = 0; attempt < kMixAttempts; ++attempt)
            {
                // The first six attempts, 0 to 5, put matching tiles next to each other; from the
                // seventh on the deal is purely random, in case the paired deal keeps failing on
                // this board.
                end = MixStones(list, 0.0f, speedFactor, alwaysRandom || attempt > 5);
                search();
                if (state != LevelState::MIX_NEEDED)
                    break;
            }
            if (warnWhenStuck && state == LevelState::MIX_NEEDED)
                MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, levelParams->levelFile,
                                    L": no pair after ", std::to_wstring(kMixAttempts),
                                    L" mixes: the board holds no two tiles that match");
        }
        // The places are settled by now; this replaces only the way the tiles travel there, and
        // with it the end time. It takes all present tiles, whichever mode has succeeded.
        if (settings->alternateMix)
        {
            std::vector<Stein*> list = present(true, true);
            end = AnimateMix(list, settings->mixEbenenWait, speedFactor);
        }
        return end;
    }

    void BaseLevel::logPairFound(const wchar_t* search, const Stein* a, const Stein* b)
    {
        // Tested before anything is formatted, as a search may report many pairs and the text
        // would be built for nothing when the log does not want it.
        if (!Engine::Log::IsWanted(Engine::LogLevel::INFO, Engine::LogThreshold::L1, std::wstring()))
            return;
        const PosRotEbene& pa = a->GetPose();
        const PosRotEbene& pb = b->GetPose();
        Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L1).Begin(nullptr)
            << search << L" Zug gefunden:\nS1:" << L" Ebene:" << pa.ebene << L" XY:" << pa.x << L"," << pa.y
            << L" ->  S2:" << L" Ebene:" << pb.ebene << L" XY:" << pb.x << L"," << pb.y;
    }

    // Closes a pair search by turning the number of pairs into the state: PLAYING with at least
    // one, MIX_NEEDED with none. mixByMode reads this state after each search.
    void BaseLevel::endPairSearch(const wchar_t* search, const size_t& found)
    {
        if (found > 0)
        {
            state = LevelState::PLAYING;
            Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
                << search << L" " << found << L" Züge gefunden";
        }
        else
        {
            state = LevelState::MIX_NEEDED;
            Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
                << search << L" Kein weiterer Zug möglich";
        }
    }

    // Loads the layout file into the given node and prepares the values the tile loading builds
    // on. It has to run before loadBoardTiles, whose counts start from the table cleared here. A
    // file that cannot be read ends in an error naming the owner.
    uint32_t BaseLevel::loadBoardLayout(Engine::XML::Node& layout, const wchar_t* owner)
    {
        const std::wstring& file = levelParams->levelFile;
        if (!layout.Load(file))
            throw Engine::error(std::wstring(owner) + L": the layout file '" + file + L"' could not be read");
        // The default is taken first and stays when the layout names no value; a SIZE_FREE child
        // element is read after the attribute and so wins over it.
        sideLimit = 1.25f;
        layout.GetAttributeValue(sideLimit, L"SIZE_FREE");
        if (const Engine::XML::Node* sizeFree = layout.FindChild(L"SIZE_FREE"))
            if (const Engine::XML::Property* value = sizeFree->GetProperty(0))
                sideLimit = value->GetValue<float>();
        // The smaller of the layout's and the level's limit counts, and 0 stands for no limit: 30
        // and 20 give 20, a minimum of 0 gives the largest number.
        uint32_t typeLimit = 0xFFFFFFFFu;
        layout.GetAttributeValue(typeLimit, L"DIFF_STONE_COUNT");
        typeLimit = std::min(typeLimit, levelParams->maxStones);
        if (typeLimit == 0)
            typeLimit = 0xFFFFFFFFu;
        levelParams->kindCounts.fill(0);
        return typeLimit;
    }

    void BaseLevel::loadBoardTiles(const Engine::XML::Node& layout, std::vector<Stein*>& tiles, bool& hasGoal,
                                   const bool& dropOdd, const wchar_t* owner)
    {
        // The place records LoadLayout returns are not needed here and are dropped; only the tiles
        // and hasGoal go on to the caller.
        LoadLayout(layout, tiles, hasGoal, dropOdd);
        // A board without tiles cannot be played, so it is an error here, whereas LoadLayout
        // itself just returns nothing.
        if (tiles.empty())
            throw Engine::error(std::wstring(owner) + L": the layout file '" + levelParams->levelFile +
                                L"' makes no tile");
        levelParams->stoneTotal = static_cast<int>(2 * tiles.size());
    }

    void BaseLevel::takeGoalsOnly(const bool& hasGoal)
    {
        // Needs the hasGoal of the finished loading: looking for goal tiles only makes sense when
        // the board has some, and with normalStonesOnly there are none. The answer is written back
        // so that both copies agree; a further call can therefore turn the flag off but not on
        // again.
        checkGoalsOnly = levelParams->checkGoalsOnly && hasGoal && !levelParams->normalStonesOnly;
        levelParams->checkGoalsOnly = checkGoalsOnly;
    }

    void BaseLevel::flyIn(const std::vector<Stein*>& tiles)
    {
        // Keeps the longest of the flights and the pause already set, so countTime does not start
        // the clock while a tile is still on its way.
        for (Stein* tile : tiles)
            startWait = std::max(startWait, tile->AnimateFlyIn(settings->startMoveSpeed, settings->startMoveWait));
    }

    // Moves the tiles by one step and returns whether any pose changed since the last pass, so
    // that the caller knows whether the board looks different.
    bool BaseLevel::moveTiles(const std::vector<Stein*>& tiles, const float& dt, TilesAtRest& rest)
    {
        // A tile's speed never changes its sign: the sign of the step tells which end it rests at.
        const int direction = dt > 0.0f ? 1 : (dt < 0.0f ? -1 : 0);
        // The cheap way out for a board at rest: the last pass found nothing to do in this
        // direction of time, and no track has been woken since. A changed direction needs a full
        // pass, because a tile resting at the end of its track can move when time runs backwards.
        if (rest.resting && rest.direction == direction && Stein::Track::GetAwakeCount() == 0)
            return false;
        bool moved = false;
        bool moving = false;
        for (Stein* tile : tiles)
        {
            if (tile->IsMoving(dt))
            {
                tile->Update(dt);
                moving = true;
            }
            else if (direction != 0)
                // Held by a frame without time is not at rest.
                tile->track.Sleep();
            // The flag is collected and cleared for tiles that did not move in this pass too, so a
            // pose set from elsewhere is reported once and not again.
            moved = tile->poseChanged || moved;
            tile->poseChanged = false;
        }
        // The list counts as resting after a pass in which nothing moved or was left to report.
        rest = TilesAtRest{direction, !moving && !moved};
        return moved;
    }

    std::shared_ptr<CameraGUISlot> BaseLevel::makeBoardCamera(const std::shared_ptr<SteinDrawer>& drawer,
                                                              const std::shared_ptr<Engine::GUIWindow>& window,
                                                              const bool& sortsAll)
    {
        // Scroll permission and zoom limits are copied from the settings as they stand when the
        // camera is made; the same window serves for both window arguments.
        auto camera = std::make_shared<CameraGUISlot>(
            this, cml::vector2f(0.0f, 0.0f), cml::vector2f(-1000.0f, -1000.0f), settings, window, window, 1.0f);
        camera->AddDrawer(true, sortsAll, drawer);
        camera->scrollAllowed = settings->canSetPosition;
        camera->limitFromSettings = true;
        camera->minZoomFromSettings = true;
        camera->maxZoomFromSettings = true;
        camera->minZoom = settings->minScaleWindow;
        camera->maxZoom = settings->maxScaleWindow;
        camera->scaleLimit = settings->maxScaleGes;
        return camera;
    }

    bool BaseLevel::cannotAfford(const PointsType::Enumeration& cost) const
    {
        // Counts the points without the time penalty, so the answer can differ from what the shown
        // points suggest. Having exactly the amount is enough, and without mixTippUndoNeedPoints
        // nothing is refused.
        return settings->mixTippUndoNeedPoints && points < settings->points[cost];
    }

    bool BaseLevel::autoMixes() const
    {
        // The setting has the last word when it is true or false; the level's own wish counts only
        // when the setting is left at T_NONE.
        return settings->forceAutoMix == Engine::TriState::T_TRUE ||
               (settings->forceAutoMix == Engine::TriState::T_NONE && levelParams->autoMix);
    }

    void BaseLevel::countUndoStep(const size_t& moves)
    {
        // Undoing ends the combo. The order matters to listeners: they hear of the broken combo
        // and the new move count first, and MoveDone comes last, when the undo's points are
        // already in.
        breakCombo();
        MoveCount.emit(static_cast<int>(moves));
        NoMoves.emit(moves == 0);
        changeStatistik(L"UNDOS", 1.0, Misc::StatistikChangeType::INCREMENT);
        points += settings->points[PointsType::UNDO];
        MoveDone.emit();
    }

    // Picks one of the possible moves and lets its two tiles shake and glow for the given number
    // of periods. It returns false, with nothing changed, when there is no move or a hint is still
    // running. lastIndex belongs to the caller and remembers the pick between calls.
    bool BaseLevel::showHint(const std::vector<std::pair<Stein*, Stein*>>& moves, int& lastIndex,
                             const unsigned& periods)
    {
        if (moves.empty() || hintTimeLeft > 0.0f)
            return false;
        const uint32_t count = static_cast<uint32_t>(moves.size());
        int index = static_cast<int>(LevelRandom().GetUInt(0, count));
        // Draws again so the same move is not shown twice running. With a single move the second
        // condition is needed, since the loop would otherwise never end.
        while (index == lastIndex && count >= 2)
            index = static_cast<int>(LevelRandom().GetUInt(0, count));
        lastIndex = index;
        // Starts the countdown that Update turns into the glow; two periods make 2 * kHintPeriod
        // seconds.
        hintTimeLeft = static_cast<float>(periods) * kHintPeriod;
        // The old pair loses its flag before the new one gets it, because a tile can belong to
        // both hints and must end up flagged.
        for (Stein*& old : hinted)
        {
            if (old)
                old->hint = false;
            old = nullptr;
        }
        hinted[0] = moves[static_cast<size_t>(index)].first;
        hinted[1] = moves[static_cast<size_t>(index)].second;
        for (Stein* tile : hinted)
            if (tile)
            {
                tile->hint = true;
                tile->AnimateShake(kHintPeriod, periods * 2);
            }
        // Taking a hint costs the running combo, but only when one was really shown.
        breakCombo();
        return true;
    }

    double BaseLevel::scoreEnd(const bool& won)
    {
        using Change = Misc::StatistikChangeType;
        // The final bonus or deduction goes in before the points are read, so the recorded and the
        // returned value include it. With 20 points, a time penalty of -10 and -50 for losing, the
        // sum of -40 is shown as 0.
        points += settings->points[won ? PointsType::AT_WIN : PointsType::AT_LOSE];
        const double shown = GetShownPoints();
        changeStatistik(L"POINTS", shown, Change::SET_INC_PARENT);
        changeStatistik(L"GAMES_ENDED", 1.0, Change::INCREMENT);
        changeStatistik(won ? L"WIN" : L"LOSE", 1.0, Change::INCREMENT);
        return shown;
    }

    // Runs the start pause, the mixing pause and the playing time, one of them per step. Time is
    // counted as played only when neither pause is running.
    void BaseLevel::countTime(const double& dt)
    {
        if (IsFinished())
            return;
        const float step = static_cast<float>(dt);
        if (starting())
        {
            if (startWait > 0.0f)
                startWait -= step;
            // Asks for a step by the time the pause ends, so that it is noticed even if nothing
            // else on the screen needs a step until then.
            if (startWait > 0.0f)
                Engine::StepDue::Within(startWait);
            return;
        }
        // During a mix neither the played time nor the time penalty grows, but the points are
        // still written below.
        if (mixWait > 0.0f)
        {
            mixWait -= step;
            if (mixWait > 0.0f)
                Engine::StepDue::Within(mixWait);
        }
        else
        {
            changeStatistik(L"PLAYED_TIME", dt, Misc::StatistikChangeType::INCREMENT);
            // The penalty stops where it has eaten up all points: with 100 points, a rate of 2 per
            // second, a penalty of -99.5 and a step of 0.5 seconds, -100.5 is held at -100 and 0
            // points are shown.
            timePenalty = std::max(-points, timePenalty - settings->points[PointsType::DOWN_MULT] * dt);
            // A clock that stands (the goals shown, the pause) turns nothing: asked for, the half
            // second it stopped just short of would be due in every step, and the screen over it
            // would never rest.
            if (dt > 0.0)
                tellClockTurn(settings->points[PointsType::DOWN_MULT]);
        }
        changeStatistik(L"POINTS", GetShownPoints(), Misc::StatistikChangeType::SET_INC_PARENT);
    }

    void BaseLevel::tellClockTurn(const double& pointsPerSecond) const
    {
        // The played time is read from the statistics, so without them there is no time to work
        // from and no step is asked for.
        if (!levelParams->statistik)
            return;
        // The clock and the times the goals count show the played time rounded to whole seconds:
        // their texts turn as it crosses a half second, once a second. The points shown turn as
        // the time's penalty takes them across a half point. The step comes this long after the
        // first of the two, so that the values it reads have crossed it however the wake was
        // rounded. A goal's state that turns in between (a bound at a whole second) is drawn
        // with the next turn.
        constexpr double kTurnLate = 0.005;
        const double played = std::max(levelParams->statistik->GetValue(L"PLAYED_TIME"), 0.0);
        // The time to the next half second: at 3.2 seconds played, 3.7 leaves a rest of 0.7 and
        // the turn is due in 0.3 seconds, at 3.5. Exactly on a half second it is due a full second
        // later, not at once.
        double due = 1.0 - std::fmod(played + 0.5, 1.0);
        const double shown = GetShownPoints();
        // The distance to the next half point below, divided by the rate: 12.3 points turn at
        // 11.5, so at 2 points per second they are due in 0.4 seconds. At 0.5 or less no half
        // point is left to cross, and without a rate the division must not happen.
        if (pointsPerSecond > 0.0 && shown > 0.5)
            due = std::min(due, (shown - (std::ceil(shown - 0.5) - 0.5)) / pointsPerSecond);
        Engine::StepDue::Within(kTurnLate + due);
    }

    void BaseLevel::showBoardCounts(const size_t& all, const size_t& removed, const size_t& moves)
    {
        // Needs a board window, and removed must not exceed all: the difference is unsigned and
        // would wrap to a huge number.
        const std::wstring text = L"Steine ges: " + std::to_wstring(all) + L"\n" + L"Steine weg: " +
                                  std::to_wstring(removed) + L"\n" + L"Steine da: " + std::to_wstring(all - removed) +
                                  L"\n" + L"Züge möglich: " + std::to_wstring(moves) + L"\n" + L"State: " +
                                  LevelState::ToString(state) + L"\n";
        boardWindow->GetTextObject().SetText(text, false);
    }

    // Replaces the flight of MixStones by lifting and setting down layer by layer: tiles rise and
    // vanish, the upper layers first, and appear above their new places, the lower layers first.
    // The new targets must be set already. Returns the longest track.
    float BaseLevel::AnimateMix(std::vector<Stein*>& tiles, const float& layerWait, const float& speedFactor)
    {
        float highest = 0.0f;
        for (const Stein* tile : tiles)
            highest = std::max(highest, tile->GetTargetPose().ebene);
        const float s = settings->mixSpeed * speedFactor;
        const float h = settings->mixEbene;
        // Starts at the layer wait, so that even an empty list gives a pause of that length.
        float longest = layerWait;
        for (Stein* tile : tiles)
        {
            // Copies, not references: SetKeyFrames below replaces the track that the current and
            // the target pose belong to.
            const PosRotEbene c = tile->GetPose();
            const PosRotEbene g = tile->GetTargetPose();
            const PosRotEbene start(c.x, c.y, c.ebene, 0.0f, c.alpha, c.scale);
            const PosRotEbene up(c.x, c.y, c.ebene + h, 0.0f, c.alpha, c.scale);
            const PosRotEbene hidden(g.x, g.y, g.ebene + h, 0.0f, 0.0f, g.scale);
            const PosRotEbene shown(g.x, g.y, g.ebene + h, 0.0f, g.alpha, g.scale);
            const PosRotEbene down(g.x, g.y, g.ebene, 0.0f, g.alpha, g.scale);
            // The first wait shrinks with the old layer and the hidden one grows with it, so their
            // sum is the same for all tiles. With highest 2 and layerWait 0.1, a tile from layer 2
            // waits 0 and then 0.2, one from layer 0 waits 0.2 and then 0. When a tile reappears
            // thus depends on its new layer alone, and none lands before the one beneath it.
            // Frames of length 0 are jumps: sideways while invisible, then back to full view.
            tile->SetKeyFrames({{start, 0.0f},
                                {start, (highest - c.ebene) * layerWait * s},
                                {up, h / 50.0f * s},
                                {hidden, 0.0f},
                                {hidden, (layerWait * c.ebene + h / 50.0f + layerWait * g.ebene) * s},
                                {shown, 0.0f},
                                {down, h / 50.0f * s}});
            longest = std::max(longest, tile->track.total);
        }
        return longest;
    }

    // Makes tiles from the pictures first, then the single STEIN elements, then the MATRIX blocks;
    // tile indices follow this order. The caller owns the tiles appended to its list. The returned
    // records cover each position made, empty ones included, so there can be more of them than
    // tiles.
    std::vector<BoardPlace> BaseLevel::LoadLayout(const Engine::XML::Node& node, std::vector<Stein*>& tiles,
                                                  bool& hasGoal, const bool& dropOdd)
    {
        const std::wstring& file = levelParams->levelFile;
        std::vector<BoardPlace> places;
        // The record of each tile made here, in the order of the tiles.
        std::vector<size_t> placeOfTile;
        // The list may already hold tiles when it arrives. Those have no record here, which the
        // dropping of an odd tile has to respect.
        const size_t tilesBefore = tiles.size();
        // Set when one of the two size limits is hit. All loops below test it, so loading stops as
        // a whole while the tiles made so far stay.
        bool full = false;
        const Engine::XML::Node* lastRefused = nullptr;
        // The records by the unit square their position falls in: what overlaps a position lies
        // in its square or in one of the eight around it.
        std::unordered_map<int64_t, std::vector<size_t>> squares;
        // Packs the square like the keys of NearCells, column above and row below. It relies on
        // finite coordinates within kMaxCoordinate, which create checks beforehand.
        const auto squareOf = [](float x, float y, int64_t dx, int64_t dy) {
            return ((static_cast<int64_t>(std::floor(x)) + dx) << 32) ^
                   ((static_cast<int64_t>(std::floor(y)) + dy) & 0xFFFFFFFF);
        };
        // Counts earlier positions in the same spot on any layer, the empty ones too, since the
        // layer is not compared.
        const auto overlapping = [&](float x, float y) {
            size_t count = 0;
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                {
                    const auto square = squares.find(squareOf(x, y, dx, dy));
                    if (square == squares.end())
                        continue;
                    for (const size_t index : square->second)
                        count += std::fabs(places[index].pose.x - x) < kOverlap &&
                                 std::fabs(places[index].pose.y - y) < kOverlap;
                }
            return count;
        };
        // Once per element: a block of cells would say it for every cell.
        const auto refuse = [&](const Engine::XML::Node& element, const std::wstring& why) {
            if (lastRefused != &element)
                ContentLine(Engine::LogLevel::WARN, file, element, why);
            lastRefused = &element;
        };

        const auto kindRules = [this](SteinKind::Enumeration kind) {
            // A kind outside the table (END, or a number) is an ordinary tile.
            if (kind < SteinKind::NORMAL || kind > SteinKind::LEER)
                kind = SteinKind::NORMAL;
            // An empty position stays empty under all settings; turned into an ordinary tile, it
            // would fill the holes of the layout.
            if (kind == SteinKind::LEER)
                return kind;
            // With normalStonesOnly the bonus and goal kinds both fall back to normal; ignoreBonus
            // below touches the bonus kind alone.
            if (levelParams->normalStonesOnly)
                return SteinKind::NORMAL;
            if (kind == SteinKind::BONUS && settings->ignoreBonus)
                return SteinKind::NORMAL;
            return kind;
        };
        const auto kindOf = [&kindRules](const Engine::XML::Node& element) {
            std::wstring text;
            if (!element.GetAttributeValue(text, L"TYP"))
                return kindRules(SteinKind::NORMAL);
            return kindRules(SteinKind::FromString(text));
        };
        // Every cell a block or a picture asks for counts, refused ones too: a block far out of
        // range makes no position, and would otherwise run through all its cells.
        size_t visited = 0;
        const auto visit = [&](const Engine::XML::Node& element) {
            if (full)
                return false;
            // Counts before comparing, so the cell that makes the limit full is still allowed and
            // the next one ends the loading.
            if (++visited <= MaxVisitedCells)
                return true;
            ContentLine(Engine::LogLevel::WARN, file, element,
                        L"the layout asks for more than " + std::to_wstring(MaxVisitedCells) +
                            L" cells: the rest is left out");
            full = true;
            return false;
        };
        // One position; the tile, or null for an empty position or one that was refused.
        const auto create = [&](const Engine::XML::Node& element, float x, float y, int layer,
                                SteinKind::Enumeration kind) -> Stein* {
            if (!visit(element))
                return nullptr;
            // Empty positions count towards this limit as well, because they leave a record just
            // like tiles.
            if (places.size() >= MaxLayoutPositions)
            {
                if (!full)
                    ContentLine(Engine::LogLevel::WARN, file, element,
                                L"the layout asks for more than " + std::to_wstring(MaxLayoutPositions) +
                                    L" positions: the rest is left out");
                full = true;
                return nullptr;
            }
            // The negated form also turns away NaN, which fails both comparisons. The test must
            // stand before the overlap count, which rounds the coordinates to integers.
            if (!(std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate))
            {
                refuse(element, L"a position out of range: skipped");
                return nullptr;
            }
            if (overlapping(x, y) >= kMaxOverlapping)
            {
                refuse(element, L"a position under or over " + std::to_wstring(kMaxOverlapping) + L" others: skipped");
                return nullptr;
            }
            auto tile =
                std::make_unique<Stein>(x, y, layer, kind, static_cast<unsigned>(tiles.size()), &facesHidden, settings);
            // The size before the append is the index the new record is about to get, so this line
            // has to come before the next one.
            squares[squareOf(x, y, 0, 0)].push_back(places.size());
            places.emplace_back(tile->GetTargetPose(), settings);
            // Empty positions are counted under their own kind. The index is in range because the
            // kinds passed in have gone through kindRules.
            ++levelParams->kindCounts[static_cast<size_t>(kind)];
            // For an empty position the tile only lent its target pose to the record; it is
            // destroyed on return, and the null tells the caller there is nothing to name.
            if (kind == SteinKind::LEER)
                return nullptr;
            // The list takes the plain pointer and release gives up the ownership, so from here on
            // the tile belongs to whoever owns the list.
            tiles.push_back(tile.get());
            placeOfTile.push_back(places.size() - 1);
            if (kind == SteinKind::GOAL)
                hasGoal = true;
            return tile.release();
        };
        const auto readPosition = [](const Engine::XML::Node& element, float position[2], int& layer) {
            // An element without POSITION stands at 0 0 and one without EBENE on layer 0.
            position[0] = position[1] = 0.0f;
            ReadTwo(element, L"POSITION", position);
            layer = 0;
            element.GetAttributeValue(layer, L"EBENE");
        };

        // Texture matrices: their definitions go into a texture manager of their own, given back
        // once the texels are read.
        const std::vector<const Engine::XML::Node*> matrices = node.GetChildren(L"TEXTUR_MATRIX", false);
        // The renderer is looked up only when there are pictures to read, so a layout without any
        // needs no engine. Without a renderer or a manager the pictures are passed over and
        // loading goes on.
        Engine::IRenderer* const renderer = matrices.empty() ? nullptr : RendererOrNull();
        if (const std::shared_ptr<Engine::TextureManager> textures =
                renderer ? renderer->CreateTextureManager().lock() : nullptr)
        {
            for (const Engine::XML::Node* fileNode : node.GetChildren(L"TEXTURE_FILE", false))
            {
                const Engine::File definitionFile(*fileNode);
                Engine::XML::Node definitions;
                if (definitions.Load(definitionFile))
                    textures->Load(definitions, nullptr, Engine::TextureManager::GetBaseLoadParams());
            }
            for (const Engine::XML::Node* element : matrices)
            {
                if (full)
                    break;
                std::wstring name;
                element->GetAttributeValue(name, L"TEXTUR");
                const std::shared_ptr<Engine::Texture2D> texture = textures->GetTexture2D(name).lock();
                // One missing picture costs only its own block; the remaining elements are still
                // read.
                if (!texture)
                {
                    ContentLine(Engine::LogLevel::WARN, file, *element, L"no texture named '" + name + L"': skipped");
                    continue;
                }
                float position[2];
                int layer;
                readPosition(*element, position, layer);
                // Every texel of the picture, the columns outer: a picture taller than wide keeps
                // its lower rows.
                const int32_t width = texture->GetImageWidth();
                const int32_t height = texture->GetImageHeight();
                for (int32_t x = 0; x < width && !full; ++x)
                    for (int32_t y = 0; y < height && !full; ++y)
                    {
                        Engine::ColorRGBA texel;
                        if (!texture->GetTexel(texel, x, y) || texel.a != 1.0f)
                        {
                            // A texel that is not fully opaque makes no position but still counts
                            // as visited, so that a huge transparent picture reaches the limit
                            // too.
                            visit(*element);
                            continue;
                        }
                        const uint32_t argb = texel.ToARGB();
                        // Any opaque colour other than the three makes an ordinary tile. The
                        // texel's column and row are added to the element's position, one unit
                        // each: with POSITION 2 1, texel (3,0) stands at 5 1.
                        SteinKind::Enumeration kind = SteinKind::NORMAL;
                        if (argb == kBlack)
                            kind = SteinKind::LEER;
                        else if (argb == kBlue && !levelParams->normalStonesOnly)
                            kind = SteinKind::BONUS;
                        else if (argb == kYellow && !levelParams->normalStonesOnly)
                            kind = SteinKind::GOAL;
                        create(*element, position[0] + static_cast<float>(x), position[1] + static_cast<float>(y),
                               layer, kindRules(kind));
                    }
            }
            renderer->ReleaseTextureManager(textures);
        }

        for (const Engine::XML::Node* element : node.GetChildren(L"STEIN", false))
        {
            if (full)
                break;
            float position[2];
            int layer;
            readPosition(*element, position, layer);
            Stein* const tile = create(*element, position[0], position[1], layer, kindOf(*element));
            // Refused and empty positions have no tile that could take a type.
            if (!tile)
                continue;
            // A type the set lacks leaves the tile to the deal.
            std::wstring typeName;
            if (element->GetAttributeValue(typeName, L"STEIN_NAME"))
            {
                if (const std::shared_ptr<MahjonggTyp> typ = settings->GetSteinSet()->GetTyp(typeName))
                    tile->typeName = typ->GetName();
                else
                    ContentLine(Engine::LogLevel::WARN, file, *element,
                                L"the tile set has no type '" + typeName + L"'" + Engine::XML::Location(*element) +
                                    L": dealt");
            }
            // Read after STEIN_NAME, so when both attributes name a known type, the number wins.
            uint32_t typeIndex = 0;
            if (element->GetAttributeValue(typeIndex, L"STEIN"))
            {
                if (const std::shared_ptr<MahjonggTyp> typ = settings->GetSteinSet()->GetTypAt(typeIndex))
                    tile->typeName = typ->GetName();
                else
                    ContentLine(Engine::LogLevel::WARN, file, *element,
                                L"the tile set has no type number " + std::to_wstring(typeIndex) +
                                    Engine::XML::Location(*element) + L": dealt");
            }
        }

        for (const Engine::XML::Node* element : node.GetChildren(L"MATRIX", false))
        {
            if (full)
                break;
            float position[2];
            int layer;
            readPosition(*element, position, layer);
            // Without ANZAHL the block is a single cell at the element's position.
            int32_t count[2] = {1, 1};
            ReadTwo(*element, L"ANZAHL", count);
            // The first area gives the whole block the element's own kind. Its corner is one past
            // the last cell, which does no harm, as only existing cells are asked for.
            std::vector<Area> areas{{kindOf(*element), {0, 0}, {count[0], count[1]}}};
            if (!levelParams->normalStonesOnly)
                for (const Engine::XML::Node* areaNode : element->GetChildren(L"TYP_AREA", false))
                {
                    // Every cell looks through the areas: a block has as many cells as the layout
                    // has positions at most, and no more areas than that are read.
                    if (areas.size() > MaxLayoutPositions)
                    {
                        ContentLine(Engine::LogLevel::WARN, file, *element,
                                    L"too many TYP_AREA elements: the rest is left out");
                        break;
                    }
                    Area area{kindOf(*areaNode), {0, 0}, {count[0], count[1]}};
                    // An area with TL alone shrinks to that one cell; with RB alone it reaches
                    // from cell 0 0 to RB; with neither it covers the block. In a block of 4 by 3,
                    // TL 1 1 changes just the cell (1,1).
                    const bool hasTopLeft = ReadTwo(*areaNode, L"TL", area.tl);
                    if (!ReadTwo(*areaNode, L"RB", area.rb) && hasTopLeft)
                        std::copy(area.tl, area.tl + 2, area.rb);
                    areas.push_back(area);
                }
            for (int32_t x = 0; x < count[0] && !full; ++x)
                for (int32_t y = 0; y < count[1] && !full; ++y)
                {
                    // Searched from the back, so where areas overlap the one listed last decides,
                    // and the block's own kind applies where no other area fits.
                    const auto area =
                        std::find_if(areas.rbegin(), areas.rend(), [x, y](const Area& a) { return a.Contains(x, y); });
                    const SteinKind::Enumeration kind = area == areas.rend() ? areas.front().kind : area->kind;
                    create(*element, position[0] + static_cast<float>(x), position[1] + static_cast<float>(y), layer,
                           kind);
                }
        }

        // Tiles leave the board in pairs, so on request an odd number is evened out by giving up
        // the last tile of the list.
        if (dropOdd && tiles.size() % 2 == 1)
        {
            Stein* const dropped = tiles.back();
            uint32_t& counted = levelParams->kindCounts[static_cast<size_t>(dropped->GetKind())];
            // The count is unsigned and would wrap at 0, which could happen if the tile was
            // already in the list before the counts were cleared.
            if (counted > 0)
                --counted;
            // The dropped tile's own record goes, not whichever record happens to be the last:
            // an empty position made after it keeps its record.
            if (tiles.size() > tilesBefore)
                places.erase(places.begin() + static_cast<std::ptrdiff_t>(placeOfTile.back()));
            tiles.pop_back();
            // The message is put together before the tile is deleted, since it reads the tile's
            // pose.
            std::wostringstream where;
            where << dropped->GetTargetPose().x << L' ' << dropped->GetTargetPose().y;
            ContentLine(Engine::LogLevel::WARN, file, node,
                        L"an odd number of tiles: the tile at " + where.str() + L" is left out");
            delete dropped;
        }
        return places;
    }

    // Fills two sets of neighbour lists for each tile: one for where it is right now and one for
    // where it will come to rest. During a mix the two differ.
    void BaseLevel::computeNeighbours(std::vector<Stein*>& tiles, const float& sideLimit)
    {
        // The poses once per tile rather than once per pair.
        thread_local std::vector<Spot> now;
        // Kept per thread between calls, so that repeated calls reuse the memory; resize and the
        // loop below overwrite all that is read.
        thread_local std::vector<Spot> atRest;
        const size_t count = tiles.size();
        now.resize(count);
        atRest.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            now[i] = SpotOf(tiles[i]->GetPose());
            atRest[i] = SpotOf(tiles[i]->GetTargetPose());
        }
        // Each unordered pair once: the tests are the same both ways round.
        LinkAll(tiles, now, sideLimit, &Stein::left, &Stein::right, &Stein::onTop);
        // The lists at rest let a move be judged while tiles still travel; countPairs asks for
        // this kind of freedom.
        LinkAll(tiles, atRest, sideLimit, &Stein::leftAtRest, &Stein::rightAtRest, &Stein::onTopAtRest);
        // Comes after the linking and takes the number of tiles; MixStones sorts by the key set
        // here.
        for (Stein* const tile : tiles)
            tile->ComputeDealKey(count);
    }

    // The same neighbour rules for place records, with an additional list of what lies below. The
    // lists hold pointers into the vector, so it must not grow, shrink or be copied in place of
    // the original while they are in use.
    void BaseLevel::computePlaceNeighbours(std::vector<BoardPlace>& places, const float& sideLimit)
    {
        std::vector<Spot> spots;
        spots.reserve(places.size());
        for (const BoardPlace& place : places)
            spots.push_back(SpotOf(place.pose));
        const NearCells near(spots, sideLimit);
        std::vector<size_t> candidates;
        for (size_t i = 0; i < places.size(); ++i)
        {
            BoardPlace& a = places[i];
            const int aLayer = spots[i].layer;
            // Starts at 0, unlike in LinkAll: each pair comes up from both sides, and each time
            // only the lists of a are filled.
            near.Near(i, 0, candidates);
            for (const size_t j : candidates)
            {
                if (j == i)
                    continue;
                BoardPlace& b = places[j];
                const int bLayer = spots[j].layer;
                const float dx = std::fabs(a.pose.x - b.pose.x);
                const float dy = std::fabs(a.pose.y - b.pose.y);
                // Taken from the exact poses, while the layers compared below are the whole
                // numbers of the spots.
                const bool overlap = dx < kOverlap && dy < kOverlap;
                // Strictly lower places go below; an overlapping place on the same layer counts as
                // on top, for both places, just as Link does it for tiles.
                if (overlap && bLayer < aLayer)
                    a.below.push_back(&b);
                if (overlap && bLayer >= aLayer)
                    a.onTop.push_back(&b);
                else if (dx <= sideLimit && dy < kOverlap && aLayer == bLayer)
                    (a.pose.x > b.pose.x ? a.left : a.right).push_back(&b);
            }
        }
    }

    // Counts the playable pairs with one tile from each list. The lists are taken by value because
    // they are filtered and sorted here, and they may share tiles: the same list twice counts the
    // pairs within it once each.
    unsigned BaseLevel::countPairs(std::vector<Stein*> first, std::vector<Stein*> second)
    {
        // Only present tiles that are free at rest can form a pair: the lists are narrowed to
        // them before the pairs are tried.
        const auto unavailable = [](const Stein* tile) { return tile->removed || !tile->IsFree(true); };
        std::erase_if(first, unavailable);
        std::erase_if(second, unavailable);
        // Sorting by address allows both the removal of duplicates and the binary searches below;
        // a tile listed twice would otherwise count as two.
        std::sort(first.begin(), first.end());
        first.erase(std::unique(first.begin(), first.end()), first.end());
        std::sort(second.begin(), second.end());
        second.erase(std::unique(second.begin(), second.end()), second.end());

        // Whether two tiles match depends on their kinds alone, so the pairs are counted kind by
        // kind rather than tile by tile: a board of tens of thousands of tiles (a damaged layout
        // may make one) is counted in a moment. A pair counts when one of its tiles is in the
        // first list and the other in the second: all pairs among the tiles of both lists, less
        // those among the tiles of one list alone.
        struct Kind
        {
            // Any tile of the kind can stand for it in the match test; the first one met is kept.
            const Stein* sample = nullptr;
            // The tiles of this kind in either list, in the first alone and in the second alone. A
            // tile in both lists is part of all only.
            uint64_t all = 0, firstOnly = 0, secondOnly = 0;
        };
        std::vector<Kind> kinds;
        // The tiles outlive the count: their names key the kinds without a copy.
        std::unordered_map<std::wstring_view, size_t> kindOf;
        const auto add = [&](const Stein* tile, bool inFirst, bool inSecond) {
            // Gives a new type name the next index in kinds; for a known name the entry stays as
            // it is and the index offered is ignored.
            const auto [entry, added] = kindOf.try_emplace(tile->typeName, kinds.size());
            if (added)
                kinds.push_back(Kind{tile});
            Kind& kind = kinds[entry->second];
            ++kind.all;
            kind.firstOnly += inFirst && !inSecond ? 1 : 0;
            kind.secondOnly += inSecond && !inFirst ? 1 : 0;
        };
        for (const Stein* tile : first)
            add(tile, true, std::binary_search(second.begin(), second.end(), tile));
        // Tiles that are also in the first list were entered by the loop above, so they are passed
        // over here.
        for (const Stein* tile : second)
            if (!std::binary_search(first.begin(), first.end(), tile))
                add(tile, false, true);

        // Take first {A1, A2} and second {A2, A3}, all matching: three pairs among all three
        // tiles, none within A1 alone and none within A3 alone, so the result is 3.
        uint64_t all = 0, firstOnly = 0, secondOnly = 0;
        for (size_t i = 0; i < kinds.size(); ++i)
            for (size_t j = i; j < kinds.size(); ++j)
            {
                // Two kinds without a tile of the first list, or without one of the second, add
                // nothing: a few tiles against a board (as a pharaoh weighs a move) try only their
                // own kinds against the board's.
                const Kind& a = kinds[i];
                const Kind& b = kinds[j];
                const bool noFirst = a.all == a.secondOnly && b.all == b.secondOnly;
                const bool noSecond = a.all == a.firstOnly && b.all == b.firstOnly;
                // For i equal to j the sample is compared with itself, which tells whether tiles
                // of one kind match each other.
                if (noFirst || noSecond || !Stein::IsMatching(a.sample, b.sample))
                    continue;
                const auto pairsOf = [&](uint64_t Kind::*count) {
                    // Within one kind n tiles make n * (n - 1) / 2 pairs, 4 tiles thus 6; between
                    // two kinds each tile of one goes with each of the other.
                    const uint64_t a = kinds[i].*count;
                    return i == j ? a * (a - (a > 0 ? 1 : 0)) / 2 : a * (kinds[j].*count);
                };
                all += pairsOf(&Kind::all);
                firstOnly += pairsOf(&Kind::firstOnly);
                secondOnly += pairsOf(&Kind::secondOnly);
            }
        // A total beyond the range of unsigned is cut to its largest value, so a huge count cannot
        // wrap round to 0 and look like a board without moves.
        return static_cast<unsigned>(
            std::min<uint64_t>(all - firstOnly - secondOnly, std::numeric_limits<unsigned>::max()));
    }
}
