#pragma once

#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/board/BoardPlace.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    class MahjonggPropertys;
    class Stein;
    struct LevelTypeParams;

    // The base of the three level kinds. So far it holds the board model they share: reading a
    // layout into tiles and position records, the neighbour lists with the free-tile rule and the
    // deal keys, and the count of the pairs that can be taken.
    class BaseLevel
    {
    public:
        // params outlives the level; the level writes its counters into it.
        BaseLevel(LevelTypeParams* params, std::shared_ptr<MahjonggPropertys> settings);
        virtual ~BaseLevel();

        BaseLevel(const BaseLevel&) = delete;
        BaseLevel& operator=(const BaseLevel&) = delete;

        virtual bool IsStarted() = 0;
        virtual void FinishStart(const bool& preview) = 0;
        virtual bool IsFinished() = 0;

        // Appends the tiles of a layout document to tiles in the order they are made and returns
        // a record per position, empty ones included; hasGoal is set when a GOAL position is made.
        // With dropOdd a list of odd length loses its last tile, and that tile's record goes too.
        std::vector<BoardPlace> LoadLayout(const Engine::XML::Node& node, std::vector<Stein*>& tiles, bool& hasGoal,
                                           const bool& dropOdd);

        // The six neighbour lists of every present tile (emptied by the caller), then every tile's
        // deal key.
        static void computeNeighbours(std::vector<Stein*>& tiles, const float& sideLimit);
        // Appends to the records' lists: below, left, right and on top.
        static void computePlaceNeighbours(std::vector<BoardPlace>& places, const float& sideLimit);
        // The distinct unordered pairs of present, free (at rest) and matching tiles with one tile
        // from each list.
        static unsigned countPairs(std::vector<Stein*> first, std::vector<Stein*> second);

        // A layout asking for more positions stops there.
        static constexpr size_t MaxLayoutPositions = 4096;

        LevelTypeParams* GetLevelParams() const { return levelParams; }
        const std::shared_ptr<MahjonggPropertys>& GetSettings() const { return settings; }
        float GetSideLimit() const { return sideLimit; }
        bool AreFacesHidden() const { return facesHidden; }
        void SetFacesHidden(const bool& hidden) { facesHidden = hidden; }

    protected:
        LevelTypeParams* levelParams;
        std::shared_ptr<MahjonggPropertys> settings;
        // The layout's SIZE_FREE: how far apart two tiles of a layer may stand and still block
        // each other sideways.
        float sideLimit = 1.25f;
        // Every tile points at it; while it is set the faces are drawn neutral.
        bool facesHidden = false;
    };
}
