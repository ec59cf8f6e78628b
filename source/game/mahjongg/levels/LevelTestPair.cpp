/*
 * Finds the pair of tiles a test click should take on a normal level, and the screen points where
 * those clicks land. NormalTestPair scores the pairs the level has already found, brings camera
 * and drawer up to date, and asks VisiblePoint for a point on each tile of the best pair. The
 * drawer has to be rebuilt after the camera is fitted, because the hit tests run against what it
 * holds.
 */
#include "game/mahjongg/levels/LevelTestPair.h"

#include "engine/engine/debug/Log.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/Level.h"

#include <algorithm>

namespace Mahjongg
{
    namespace
    {
        size_t Present(const std::vector<Stein*>& tiles)
        {
            return size_t(std::count_if(tiles.begin(), tiles.end(), [](const Stein* tile) { return !tile->removed; }));
        }

        // How much taking the tile opens the board: higher tiles first, then those with
        // neighbours that they hold in.
        float Opening(const Stein& tile)
        {
            // A layer weighs as much as four neighbours: a tile on layer 2 with three side
            // neighbours still present scores 4 * 2 + 3 = 11, one on layer 0 with two scores 2.
            return 4.0f * tile.GetTargetPose().ebene + float(Present(tile.leftAtRest) + Present(tile.rightAtRest));
        }
    }

    cml::vector2f TileCentre(const Stein& tile)
    {
        return tile.screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f));
    }

    cml::vector2f VisiblePoint(const Stein& tile, SteinDrawer& drawer)
    {
        // The centre is also the answer when no probed point hits the tile, as with a face that is
        // wholly covered.
        cml::vector2f best = TileCentre(tile);
        // Negative means that no point has hit yet, so the first hit is taken whatever its
        // distance.
        float bestDistance = -1.0f;
        constexpr int kSteps = 8;
        // Probes the 7 by 7 inner points at fractions 1/8 to 7/8, leaving out the edges. The
        // centre, 4/8 by 4/8, is one of them and wins with distance 0 if it shows.
        for (int row = 1; row < kSteps; ++row)
            for (int column = 1; column < kSteps; ++column)
            {
                const cml::vector2f fraction(float(column) / kSteps, float(row) / kSteps);
                const cml::vector2f point = tile.screenQuad.GetPoint(fraction);
                SteinDrawer::Entry hit;
                if (!drawer.HitTest(hit, point) || !hit.item || hit.item->tile != &tile)
                    continue;
                const float distance = cml::length(fraction - cml::vector2f(0.5f, 0.5f));
                if (bestDistance < 0.0f || distance < bestDistance)
                {
                    best = point;
                    bestDistance = distance;
                }
            }
        return best;
    }

    bool TilesAtRest(const BaseLevel& running)
    {
        const auto* const normal = dynamic_cast<const Level*>(&running);
        if (!normal)
            return true;
        const std::vector<Stein*>& tiles = normal->GetTiles();
        // Taken tiles are passed over, so one that is still away from its target does not hold the
        // answer back.
        return std::all_of(tiles.begin(), tiles.end(),
                           [](const Stein* tile) { return tile->removed || tile->GetPose() == tile->GetTargetPose(); });
    }

    bool NormalTestPair(Level& level, cml::vector2f& first, cml::vector2f& second)
    {
        const std::vector<Level::Pair>& pairs = level.GetFoundPairs();
        // On this path both output points keep the values the caller gave them.
        if (pairs.empty())
            return false;
        // The view the next frame draws with, so that the points are where the tiles appear.
        if (const std::shared_ptr<CameraGUISlot> camera = level.GetCamera())
            camera->FitUnlessHeld();
        level.GetDrawer()->Rebuild();
        // A pair counts by the sum of its two tiles, so one high tile can outweigh two middling
        // ones: 11 + 2 beats 6 + 6.
        const Level::Pair& pair = *std::max_element(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return Opening(*a.first) + Opening(*a.second) < Opening(*b.first) + Opening(*b.second);
        });
        first = VisiblePoint(*pair.first, *level.GetDrawer());
        second = VisiblePoint(*pair.second, *level.GetDrawer());
        return true;
    }

    void LogTestPair(const cml::vector2f& first, const cml::vector2f& second)
    {
        // The casts cut off the fraction, so 412.9 is written as 412.
        Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
            << L"Mahjongg test pair: " << static_cast<int>(first[0]) << L" " << static_cast<int>(first[1]) << L" "
            << static_cast<int>(second[0]) << L" " << static_cast<int>(second[1]);
    }
}
