#pragma once

#include "game/mahjongg/levels/BaseLevel.h"
#include "game/misc/profile/Snapshot.h"

#include <memory>
#include <utility>
#include <vector>

namespace Mahjongg
{
    class SteinDrawer;

    // The normal level: the player takes matching pairs of free tiles until the board is empty
    // (or, in goal levels, no GOAL tile is left). It deals the types so that pairs come in
    // reachable groups, finds the possible pairs, handles clicks, hints, mixes and undo, counts
    // time and points and reports the end of the game.
    class Level : public BaseLevel, public Misc::SnapshotObject
    {
    public:
        using Pair = std::pair<Stein*, Stein*>;

        // Throws Engine::error naming the layout file when it is missing, does not load or
        // makes no tile, and when the deal cannot give types.
        Level(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
              std::shared_ptr<Engine::GUIWindow> backgroundWindow, std::shared_ptr<MahjonggPropertys> settings);
        ~Level() override;

        bool IsStarted() override;
        void FinishStart(const bool& preview) override;
        void Draw() override;
        bool OnClick(const cml::vector2f& position) override;
        void OnCursorMove(const cml::vector2f& position) override;
        bool IsFinished() override;
        void Mix(const float& speedFactor, const bool& swapKinds) override;
        bool Tipp() override;
        bool Undo() override;
        bool Redo() override;
        void GiveUp() override;
        void EndLevel(const bool& won) override;
        int GetMoveCount() override;
        std::shared_ptr<CameraGUISlot> GetCameraAt(const cml::vector2f& position) override;
        std::shared_ptr<CameraGUISlot> GetCamera() override;
        std::vector<std::shared_ptr<CameraGUISlot>> GetCameras() override;
        void updateImpl(const double& dt) override;

        // The level's snapshot, then every tile's.
        void TakeSnapshot(const bool& dropRedo, const bool& store) override;
        int32_t RestoreSnapshot(const uint32_t& position) override;
        std::shared_ptr<Misc::Snapshot> CreateSnapshot() override;

        // The recount: board sums, removed tiles, neighbour lists and deal keys.
        void updateStoneLists();
        void checkState();
        // The pair search.
        void checkZuege();
        void mixStones(const float& speedFactor);
        bool showTipp();
        void endGame(const bool& won);

        const std::vector<Stein*>& GetTiles() const { return tiles; }
        const std::vector<Stein*>& GetRemovedTiles() const { return removedTiles; }
        const std::vector<Pair>& GetFoundPairs() const { return foundPairs; }
        const std::shared_ptr<SteinDrawer>& GetDrawer() const { return drawer; }
        int GetLastHint() const { return lastHint; }
        float GetStartWait() const { return startWait; }
        float GetMixWait() const { return mixWait; }
        uint32_t GetTypeLimit() const { return typeLimit; }

        class LevelSnapshot : public Misc::Snapshot
        {
        public:
            explicit LevelSnapshot(Level& level);
            // Points and time penalty never come back: the smaller of stored and current stays.
            void Restore() override;

        private:
            Level& level;
            LevelState::Enumeration state;
            double points;
            double timePenalty;
            std::vector<Pair> foundPairs;
            std::vector<Stein*> removedTiles;
        };

    protected:
        // The pair search over the lists as they are counted now.
        void searchPairs();
        // Deals types to the tiles whose type the active set lacks.
        void deal();
        // Frees the tiles and lets go of drawer and camera.
        void release();
        // The board's picture after the hover moved from before to now (either may be null).
        void hoverLooksChanged(const Stein* before, const Stein* now);

        std::vector<Pair> foundPairs;
        std::vector<Stein*> tiles;
        TilesAtRest tilesAtRest;
        std::vector<Stein*> extraTiles;
        std::vector<Stein*> removedTiles;
        std::vector<BoardPlace> places;
        int lastHint = -1;
        unsigned hintPeriods = 3;
        std::shared_ptr<SteinDrawer> drawer;
        std::shared_ptr<CameraGUISlot> camera;
    };
}
