#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/misc/profile/Snapshot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUIShape;
}

namespace Mahjongg
{
    class SteinDrawer;

    // The dragon level: besides the board there is a stock of partner tiles, one for every board
    // tile, and a dragon of carried stock tiles that walks along a path above the board. The player
    // pairs a free board tile with a carried tile; a wrong click feeds the dragon one more tile,
    // and the level is lost when a carried tile reaches the end of the path.
    class DragonLevel : public BaseLevel, public Misc::SnapshotObject
    {
    public:
        using Pair = std::pair<Stein*, Stein*>;

        // One carried tile: a stock tile shown in a window of its own (a copy of the prefab
        // "DRAGONLEVEL_PREFAB") that the level places along the path between the window's anim
        // goals "ANI_START" and "ANI_GOAL"; the subwindow "PICTURE" shows which part of the
        // dragon it is.
        class DragonTiles : public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            DragonTiles(Stein* tile, DragonLevel* level, const float* hintGlow, const float& start,
                        CameraGUISlot* boardCameraRaw, std::shared_ptr<Engine::GUIWindow> backgroundWindow,
                        std::shared_ptr<CameraGUISlot> boardCamera, std::shared_ptr<MahjonggPropertys> settings);
            ~DragonTiles() override;

            DragonTiles(const DragonTiles&) = delete;
            DragonTiles& operator=(const DragonTiles&) = delete;

            // index 0 is the head; count is the dragon's length once no tile can come any more,
            // -1 while more may come.
            void SetProgress(const float& progress, const int& index, const int& count);
            // The frame of the tile's camera and drawer.
            void Step(const double& dt);
            void Leave();
            int32_t onAnimGoalReached(Engine::GUIWindow& window, const std::wstring& goal);

            // The part look for a place in the dragon.
            static const wchar_t* PartGoal(const int& index, const int& count);

            bool leftDone = false;
            float progress = 0.0f;

            Stein* GetTile() const { return tiles.empty() ? nullptr : tiles.front(); }
            const std::shared_ptr<CameraGUISlot>& GetCamera() const { return camera; }
            const std::shared_ptr<SteinDrawer>& GetDrawer() const { return drawer; }
            const std::shared_ptr<Engine::GUIWindow>& GetWindow() const { return window; }

        private:
            std::shared_ptr<CameraGUISlot> camera;
            std::shared_ptr<SteinDrawer> drawer;
            std::vector<Stein*> tiles;
            std::vector<BoardPlace> places;
            std::shared_ptr<Engine::GUIWindow> window;
            std::shared_ptr<Engine::GUIWindow> backgroundWindow;
            std::shared_ptr<CameraGUISlot> boardCamera;
            // The window's ends, resolved after its first full blend between them: while the
            // two differ only in their shapes, a step blends the shape alone.
            void resolvePath();

            // The progress the window was last put at, and its goal serial after the last full blend.
            bool placed = false;
            float placedAt = 0.0f;
            uint64_t placedSerial = 0;
            // Where the last full blend put it: the state takes the nearer end's name past half way.
            float fullAt = 0.0f;
            bool pathResolved = false;
            std::unique_ptr<Engine::GUIShape> startShape;
            std::unique_ptr<Engine::GUIShape> goalShape;
            bool pictureLooked = false;
            std::shared_ptr<Engine::GUIWindow> picture;
            // The part the picture was last found showing, and its goal serial then.
            const wchar_t* shownPart = nullptr;
            uint64_t pictureSerial = 0;
        };

        // Throws Engine::error for a layout that cannot be read, a deal that finds no types, a
        // first carried tile that cannot be made and a missing "DRAGONLEVEL_PREFAB".
        DragonLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                    std::shared_ptr<Engine::GUIWindow> backgroundWindow, std::shared_ptr<MahjonggPropertys> settings);
        ~DragonLevel() override;
        // The board window's band "DRAGON_HG".
        void ShowWindows() override;

        bool IsStarted() override;
        // With advanceDragon the dragon walks ahead, as for a preview.
        void FinishStart(const bool& advanceDragon) override;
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

        // The level's snapshot, then every board tile's, then every stock tile's.
        void TakeSnapshot(const bool& dropRedo, const bool& store) override;
        // The tiles first: rebuilding the dragon needs their removed flags.
        int32_t RestoreSnapshot(const uint32_t& position) override;
        std::shared_ptr<Misc::Snapshot> CreateSnapshot() override;

        // The feed: one stock tile onto the dragon at start (above 1: behind the dragon); the
        // given tile when there is one and it is present, else a partner chosen from the stock.
        bool addDragonTile(float start, Stein* tile);
        void removeDragonTile(const unsigned& index);
        void updateStoneLists();
        void checkState();
        void checkZuege();
        void mixStones(const float& speedFactor);
        bool showTipp();
        void endGame(const bool& won);

        const std::vector<Stein*>& GetTiles() const { return tiles; }
        const std::vector<Stein*>& GetStock() const { return dragonStock; }
        const std::vector<Stein*>& GetRemovedTiles() const { return removedTiles; }
        const std::vector<Pair>& GetFoundPairs() const { return foundPairs; }
        const std::vector<std::shared_ptr<DragonTiles>>& GetDragonTiles() const { return dragonTiles; }
        const std::vector<std::shared_ptr<DragonTiles>>& GetLeavingTiles() const { return leavingTiles; }
        const std::shared_ptr<SteinDrawer>& GetDrawer() const { return drawer; }
        bool HasNoMoreTiles() const { return noMoreTiles; }
        float GetStartWait() const { return startWait; }
        float GetMixWait() const { return mixWait; }
        // The front speed of the tail while tiles wait in the start zone.
        float GetFrontSpeed() const;

        static constexpr const wchar_t* kPrefab = L"DRAGONLEVEL_PREFAB";

        class LevelSnapshot : public Misc::Snapshot
        {
        public:
            explicit LevelSnapshot(DragonLevel& level);
            // Points and time penalty never come back; the dragon is built anew from the saved
            // carried tiles.
            void Restore() override;

        private:
            DragonLevel& level;
            LevelState::Enumeration state;
            double points;
            double timePenalty;
            std::vector<Pair> foundPairs;
            std::vector<Stein*> removedTiles;
            std::vector<std::pair<float, Stein*>> carried;
            bool noMoreTiles;
        };

    protected:
        // The pair search over the lists as they are counted now.
        void searchPairs();
        // Gives every board tile a type and a stock partner of a matching type.
        void deal();
        // Frees board and stock tiles and lets go of the dragon, drawer and camera.
        void release();
        // Walks the chain from the tail; tailStep gives the tail's new progress from its old one.
        // With stopPastEnd the walk stops at the first tile past 1, else that tile loses. The
        // smallest progress. Called with levelLock held shared.
        template <typename TailStep>
        float walk(TailStep tailStep, const bool& stopPastEnd);
        bool onlyFirst() const;
        // A carried tile taken with an unmarked board tile: the marked board tile it was fed for
        // gives up its mark.
        void handOverMark(const Stein* carried);
        // The removal statistics set to the board and stock after an undo or redo step.
        void followBoardAndStock();

        std::vector<Pair> foundPairs;
        std::vector<Stein*> tiles;
        std::vector<Stein*> dragonStock;
        TilesAtRest tilesAtRest;
        TilesAtRest stockAtRest;
        std::vector<BoardPlace> places;
        std::vector<Stein*> removedTiles;
        int lastHint = -1;
        unsigned hintPeriods = 3;
        std::shared_ptr<SteinDrawer> drawer;
        std::shared_ptr<CameraGUISlot> camera;
        std::vector<std::shared_ptr<DragonTiles>> dragonTiles;
        std::vector<std::shared_ptr<DragonTiles>> leavingTiles;
        Engine::ReadWriteLock levelLock;
        bool noMoreTiles = false;
        // While a restore rebuilds the dragon its feeds leave the state alone: one state check
        // follows the rebuild.
        bool rebuilding = false;
    };
}
