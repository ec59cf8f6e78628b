#pragma once

#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include <memory>
#include <vector>

namespace MahjonggTest
{
    // The least level there is: it owns the tiles its layout gives and answers the level's
    // questions plainly, so that the board model can be driven on its own.
    class BoardLevel : public Mahjongg::BaseLevel
    {
    public:
        BoardLevel(Mahjongg::LevelTypeParams* params, std::shared_ptr<Mahjongg::MahjonggPropertys> settings)
            : BaseLevel(params, std::move(settings))
        {
        }
        ~BoardLevel() override
        {
            for (Mahjongg::Stein* tile : tiles)
                delete tile;
        }

        bool IsStarted() override { return true; }
        void FinishStart(const bool&) override {}
        bool IsFinished() override { return false; }

        std::vector<Mahjongg::BoardPlace> Load(const Engine::XML::Node& layout, const bool& dropOdd = false)
        {
            return LoadLayout(layout, tiles, hasGoal, dropOdd);
        }

        // Empties every tile's lists and fills them again, as a level's recount does.
        void Recount(const float& limit = 1.25f)
        {
            for (Mahjongg::Stein* tile : tiles)
                for (auto* list : {&tile->left, &tile->right, &tile->onTop, &tile->leftAtRest, &tile->rightAtRest,
                                   &tile->onTopAtRest})
                    list->clear();
            computeNeighbours(tiles, limit);
        }

        std::vector<Mahjongg::Stein*> tiles;
        bool hasGoal = false;
    };
}
