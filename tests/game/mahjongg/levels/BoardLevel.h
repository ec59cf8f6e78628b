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
        void Draw() override {}
        bool OnClick(const cml::vector2f&) override { return false; }
        void OnCursorMove(const cml::vector2f&) override {}
        void Mix(const float&, const bool&) override {}
        bool Tipp() override { return false; }
        bool Undo() override { return false; }
        bool Redo() override { return false; }
        void GiveUp() override {}
        void EndLevel(const bool&) override {}
        int GetMoveCount() override { return 0; }
        std::shared_ptr<Mahjongg::CameraGUISlot> GetCameraAt(const cml::vector2f&) override { return nullptr; }
        std::shared_ptr<Mahjongg::CameraGUISlot> GetCamera() override { return nullptr; }
        std::vector<std::shared_ptr<Mahjongg::CameraGUISlot>> GetCameras() override { return {}; }
        void updateImpl(const double& dt) override { updated += dt; }

        // A hint that glows for the given seconds.
        void StartHint(const float& seconds) { hintTimeLeft = seconds; }
        void SetPoints(const double& value) { points = value; }

        double updated = 0.0;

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
