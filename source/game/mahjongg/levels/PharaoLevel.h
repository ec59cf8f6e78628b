#pragma once

#include "game/mahjongg/levels/BaseLevel.h"
#include "game/misc/profile/Snapshot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Mahjongg
{
    class SteinDrawer;

    // The pharaoh level: the player and a computer opponent play in turns on one board. Besides
    // the board there are the player's hand, the pharaoh's covered hand, a row of next tiles and
    // a hidden stock. The player takes pairs from board and hand or lays one hand tile onto a free
    // place; the pharaoh answers by laying one of its tiles where its place weights say. Emptied
    // hand slots are refilled from the row, the row from the stock. Every laid tile costs points.
    class PharaoLevel : public BaseLevel, public Misc::SnapshotObject
    {
    public:
        // A pair has two tiles; a lay-out move and the let-the-pharaoh-play move one (or, for an
        // empty pharaoh hand, none) and a null second.
        using Move = std::pair<Stein*, Stein*>;

        enum Area : size_t
        {
            FIELD = 0,
            PLAYER = 1,
            PHARAO = 2,
            NEXT_STONE = 3,
            STONES = 4,
            AREA_COUNT = 5,
        };

        // Throws Engine::error naming the layout file when the board's layout is missing or does
        // not load. Missing side layouts leave their areas empty, with one line each.
        PharaoLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                    std::shared_ptr<Engine::GUIWindow> backgroundWindow, std::shared_ptr<MahjonggPropertys> settings);
        ~PharaoLevel() override;
        // "PHARAO_HG" and the five areas' windows.
        void ShowWindows() override;

        bool IsStarted() override;
        void FinishStart(const bool& markPlaces) override;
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

        // The rebuild of every area's lists and the board's neighbour and place lists.
        void updateStoneLists();
        // Occupied and blocked flags of the places, then the board places' weights.
        void updatePlaces();
        // Lights the free board places (show) or none.
        void showPlaces(const bool& show);
        void refillHands();
        // With a place: the stock's first tile onto it; without: the row's empty places from the
        // end of the stock.
        void fillNextStones(BoardPlace* place);
        void moveStone(const size_t& toArea, const BoardPlace& place, const size_t& fromArea, Stein* tile,
                       const float& duration);
        void beginPlayerTurn();
        void endPlayerTurn();
        void checkState();
        // The pair search.
        void checkZuege();
        bool showTipp();
        void mixStones(const float& speedFactor, const bool& swapKinds);
        void endGame(const bool& won, const int& reason);
        // The opponent's move.
        void pharaoMove();
        // Its choice: the place its weights rate highest (among equals at random) and the hand
        // tile that offers the player the fewest pairs (none for an empty hand); false when the
        // board has no free place.
        bool choosePharaoMove(BoardPlace*& place, Stein*& tile);

        const std::vector<Stein*>& GetTiles(const size_t& area) const { return areaStones[area]; }
        std::vector<BoardPlace>& GetPlaces(const size_t& area) { return areaPlaces[area]; }
        const std::vector<Stein*>& GetAllTiles() const { return allStones; }
        const std::vector<Stein*>& GetRemovedTiles() const { return removedStones; }
        const std::vector<Move>& GetFoundMoves() const { return foundMoves; }
        const std::shared_ptr<SteinDrawer>& GetDrawer(const size_t& area) const { return drawers[area]; }
        const std::shared_ptr<CameraGUISlot>& GetAreaCamera(const size_t& area) const { return cameras[area]; }
        // The area holding the tile, or AREA_COUNT.
        size_t AreaOf(const Stein* tile) const;
        bool MayLayOut() const { return mayLayOut; }
        bool IsSelectedFromHand() const { return selectedFromHand; }
        bool IsPharaoPending() const { return pharaoPending; }
        bool IsTurnWait() const { return turnWait; }
        float GetPharaoTimer() const { return pharaoTimer; }
        float GetTurnWaitTimer() const { return turnWaitTimer; }
        int GetHintIndex() const { return hintIndex; }
        BoardPlace* GetHoverPlace() const { return hoverPlace; }
        float GetStartWait() const { return startWait; }
        float GetMixWait() const { return mixWait; }
        bool ChecksGoalsOnly() const { return checkGoalsOnly; }

        static constexpr float kLayOutTime = 2.0f;
        static constexpr float kRefillTime = 1.0f;
        static constexpr float kRowFillTime = 3.0f;

        class LevelSnapshot : public Misc::Snapshot
        {
        public:
            explicit LevelSnapshot(PharaoLevel& level);
            // Points and time points never come back: the smaller of stored and current stays.
            void Restore() override;

        private:
            PharaoLevel& level;
            LevelState::Enumeration state;
            std::array<std::vector<Stein*>, AREA_COUNT> areaStones;
            std::vector<Stein*> removedStones;
            bool mayLayOut;
            double points;
            double timePoints;
            std::vector<Move> foundMoves;
        };

    private:
        void build();
        void assignTypes();
        // The pair of the selected tile and the clicked one, scored with the factor.
        void removePair(Stein* first, Stein* second, const double& factor);
        // Hit tests of one area's drawer: a present tile under the point.
        Stein* tileAt(const size_t& area, const cml::vector2f& position, bool* free = nullptr);
        BoardPlace* markedPlaceAt(const cml::vector2f& position);
        // The place of the area at the tile's target pose, exactly.
        BoardPlace* placeAt(const size_t& area, const Stein* tile);
        bool waiting() const { return pharaoPending || turnWait; }
        bool finalState() const { return state == LevelState::WON || state == LevelState::LOST; }
        void clearHover();
        // Hovers the tile or marked place under the position, if any.
        void hoverAt(const cml::vector2f& position);
        void blendArea(const std::shared_ptr<Engine::GUIWindow>& window, const wchar_t* goal) const;

        std::vector<Move> foundMoves;
        std::array<std::vector<Stein*>, AREA_COUNT> areaStones;
        std::array<TilesAtRest, AREA_COUNT> areasAtRest;
        std::vector<Stein*> removedStones;
        std::vector<Stein*> allStones;
        std::array<std::vector<BoardPlace>, AREA_COUNT> areaPlaces;
        std::array<std::shared_ptr<SteinDrawer>, AREA_COUNT> drawers;
        std::array<std::shared_ptr<CameraGUISlot>, AREA_COUNT> cameras;
        std::array<std::shared_ptr<Engine::GUIWindow>, AREA_COUNT> areaWindows;
        std::shared_ptr<Engine::GUIWindow> pharaoBackground;
        BoardPlace* hoverPlace = nullptr;
        bool mayLayOut = true;
        bool selectedFromHand = false;
        int32_t hintIndex = -1;
        int32_t hintPeriods = 3;
        bool pharaoPending = false;
        float pharaoTimer = 0.0f;
        bool turnWait = false;
        float turnWaitTimer = 0.0f;
    };
}
