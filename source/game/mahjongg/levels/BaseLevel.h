#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"
#include "game/mahjongg/MahjonggEnums.h"
#include "game/mahjongg/board/BoardPlace.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class GUIWindow;
    class IRenderer;
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    class CameraGUISlot;
    class MahjonggPropertys;
    class SteinDrawer;
    class Stein;
    struct LevelTypeParams;

    // The base of the three level kinds: the board model they share (reading a layout into tiles
    // and position records, the neighbour lists with the free-tile rule and the deal keys, the
    // count of the pairs that can be taken), the state, the signals the game follows a level by,
    // points and time penalty, the combo, the selected, hovered and hinted tiles with the hint
    // glow, the removal of a pair and the two ways of placing tiles anew.
    class BaseLevel
    {
    public:
        // params outlives the level; the level writes its counters into it.
        BaseLevel(LevelTypeParams* params, std::shared_ptr<MahjonggPropertys> settings);
        BaseLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                  std::shared_ptr<Engine::GUIWindow> backgroundWindow, std::shared_ptr<MahjonggPropertys> settings);
        virtual ~BaseLevel();

        BaseLevel(const BaseLevel&) = delete;
        BaseLevel& operator=(const BaseLevel&) = delete;

        virtual bool IsStarted() = 0;
        // While held, the start does not end: the board flies in as it would, and the playing
        // time, the time penalty and the play itself wait until the hold is lifted.
        void HoldStart(const bool& held) { startHeld = held; }
        virtual void FinishStart(const bool& preview) = 0;
        // The hint glow, a redraw of the board window, then updateImpl.
        virtual void Update(const double& dt);
        virtual void Draw() = 0;
        // True when the click hit a tile.
        virtual bool OnClick(const cml::vector2f& position) = 0;
        virtual void OnCursorMove(const cml::vector2f& position) = 0;
        virtual bool IsFinished() = 0;
        virtual void Mix(const float& speedFactor, const bool& swapKinds) = 0;
        virtual bool Tipp() = 0;
        virtual bool Undo() = 0;
        virtual bool Redo() = 0;
        virtual void GiveUp() = 0;
        virtual void EndLevel(const bool& won) = 0;
        virtual int GetMoveCount() = 0;
        virtual std::shared_ptr<CameraGUISlot> GetCameraAt(const cml::vector2f& position) = 0;
        virtual std::shared_ptr<CameraGUISlot> GetCamera() = 0;
        virtual std::vector<std::shared_ptr<CameraGUISlot>> GetCameras() = 0;
        virtual void updateImpl(const double& dt) = 0;
        // Shows the level's own windows at once, as its constructor does: again when a level
        // released after it on the same windows hid them.
        virtual void ShowWindows() {}
        // The caller makes sure both are free and match; a null tile does nothing.
        virtual void RemovePair(Stein* a, Stein* b);
        // Moves the tiles onto their own places anew (see the source); the latest arrival.
        virtual float MixStones(std::vector<Stein*>& tiles, const float& startTime, const float& speedFactor,
                                const bool& randomOrder);
        // Every tile rises, jumps unseen to its new target and sinks in; the longest track, at
        // least layerWait.
        virtual float AnimateMix(std::vector<Stein*>& tiles, const float& layerWait, const float& speedFactor);

        void addCombo(const unsigned& pairs);
        void breakCombo();
        void ResetCombo() { breakCombo(); }
        // Null clears the selection.
        void SetSelectedStein(Stein* tile);

        double GetPoints() const { return points; }
        double GetTimePenalty() const { return timePenalty; }
        // What the player sees: the time penalty never takes it below 0.
        double GetShownPoints() const;
        float GetMultiplier() const { return pointsMultiplier; }
        float GetHintGlow() const { return hintGlow; }
        const float* GetHintGlowPointer() const { return &hintGlow; }
        LevelState::Enumeration GetState() const { return state; }
        Stein* GetSelectedStein() const { return selected; }
        Stein* GetHoveredStein() const { return hovered; }
        const std::shared_ptr<Engine::GUIWindow>& GetBoardWindow() const { return boardWindow; }
        const std::shared_ptr<Engine::GUIWindow>& GetBackgroundWindow() const { return backgroundWindow; }

        static constexpr float kHintGlowTime = 0.66f;
        static constexpr float kHintPause = 0.1f;
        static constexpr float kHintPeriod = kHintGlowTime + kHintPause;

        SigSlot::signal3<const double&, const bool&, const unsigned long&, SigSlot::multi_threaded_local> LevelEnded;
        SigSlot::signal1<bool, SigSlot::multi_threaded_local> NoMoves;
        SigSlot::signal2<bool, TextBoxReason::Enumeration, SigSlot::multi_threaded_local> TextBox;
        SigSlot::signal1<int, SigSlot::multi_threaded_local> MoveCount;
        SigSlot::signal0<SigSlot::multi_threaded_local> MoveDone;
        SigSlot::signal2<Stein*, Stein*, SigSlot::multi_threaded_local> PairRemoved;
        SigSlot::signal0<SigSlot::multi_threaded_local> NoMatch;
        SigSlot::signal2<float, unsigned long, SigSlot::multi_threaded_local> MultiplierChanged;
        SigSlot::signal1<unsigned long, SigSlot::multi_threaded_local> Combo;
        SigSlot::signal2<float, unsigned long, SigSlot::multi_threaded_local> ComboBroken;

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
        // The most cells of blocks and pictures a layout is read through, refused ones too.
        static constexpr size_t MaxVisitedCells = 16 * MaxLayoutPositions;
        // How often the widest mix places the tiles anew before it gives up on a board that
        // holds no pair at all.
        static constexpr unsigned kMixAttempts = 100;

        LevelTypeParams* GetLevelParams() const { return levelParams; }
        const std::shared_ptr<MahjonggPropertys>& GetSettings() const { return settings; }
        float GetSideLimit() const { return sideLimit; }
        bool AreFacesHidden() const { return facesHidden; }
        // A board at rest draws again only when asked: a change of the look asks.
        void SetFacesHidden(const bool& hidden)
        {
            if (facesHidden == hidden)
                return;
            facesHidden = hidden;
            boardLooksChanged();
        }

    protected:
        // Tells the engine when what the running clock shows next turns: the played time's
        // rounded text, or the points its penalty (points per second) takes away; at rest the
        // step comes then.
        void tellClockTurn(const double& pointsPerSecond) const;
        // Something the board draws changed outside its tiles' poses (hover, selection, glow):
        // the next frame is drawn.
        void boardLooksChanged();
        // One change of the attempt's statistics, when it has them.
        void changeStatistik(const std::wstring& name, const double& value, const int& changeType);
        // After an undo or redo step: the removal counts of the statistics ("PAIRS_REMOVED" and
        // the kinds' "_STONES_REMOVED") become those of the board's removed tiles; the statistics
        // above the attempt's change by the difference, as they followed the removals.
        void followRemovals(const std::vector<Stein*>& board);
        // The mix of the settings' mode over the present ones of tiles: each mode that gives no
        // pair hands over to the next wider one (the normal tiles, then normal and goal tiles
        // apart, then all together). search recounts the pairs after every try and leaves the
        // state MIX_NEEDED while there is none. With alwaysRandom every try places in random
        // order, else only the later tries of the widest mode; warnWhenStuck writes a line when
        // even those give no pair. The latest arrival.
        float mixByMode(const std::vector<Stein*>& tiles, const float& speedFactor, const bool& alwaysRandom,
                        const bool& warnWhenStuck, const std::function<void()>& search);
        // The pair search's lines, headed by search: one for a pair found (built only when such
        // lines are wanted, as the search runs in every frame a tile moves), and one for its end,
        // which also sets the state: PLAYING with moves left, MIX_NEEDED without.
        static void logPairFound(const wchar_t* search, const Stein* a, const Stein* b);
        void endPairSearch(const wchar_t* search, const size_t& found);
        // Loads the level's layout file into layout (throws Engine::error headed by owner when it
        // cannot be read), takes its SIZE_FREE as sideLimit, clears the kind counts and returns
        // how many types the deal may spread over: DIFF_STONE_COUNT within the level's maxStones,
        // no limit for 0.
        uint32_t loadBoardLayout(Engine::XML::Node& layout, const wchar_t* owner);
        // Appends the layout's tiles to tiles and counts them, each with its partner, as the level's
        // tile total; throws Engine::error headed by owner for a layout that makes none.
        void loadBoardTiles(const Engine::XML::Node& layout, std::vector<Stein*>& tiles, bool& hasGoal,
                            const bool& dropOdd, const wchar_t* owner);
        // Goals-only play needs a GOAL tile and more than normal tiles; the level params learn
        // the outcome.
        void takeGoalsOnly(const bool& hasGoal);
        // A camera of window with drawer on it (drawing, and with sortsAll sorting, its tiles),
        // free to zoom and scroll within the settings.
        std::shared_ptr<CameraGUISlot> makeBoardCamera(const std::shared_ptr<SteinDrawer>& drawer,
                                                       const std::shared_ptr<Engine::GUIWindow>& window,
                                                       const bool& sortsAll);
        // Every tile flies in; the start waits for the latest.
        void flyIn(const std::vector<Stein*>& tiles);
        // How a list of tiles was left by its last frame: found at rest for steps of one sign.
        struct TilesAtRest
        {
            int direction = 0;
            bool resting = false;
        };
        // One frame of the tiles' tracks; true when one of them moved since the last call. A list
        // found at rest is passed over whole while no tile's track anywhere is awake.
        static bool moveTiles(const std::vector<Stein*>& tiles, const float& dt, TilesAtRest& rest);
        // A refused mix, hint or undo: the points are below what it costs.
        bool cannotAfford(const PointsType::Enumeration& cost) const;
        // The settings' forced mix, else the level's own AUTO_MIX.
        bool autoMixes() const;
        // After an undo or redo moved the history: the combo breaks, the signals report the moves
        // left and the step is counted and paid.
        void countUndoStep(const size_t& moves);
        // Shakes one of moves (a null second tile is left out), never the one of lastIndex
        // again while there are others; false without moves or while a hint still shows.
        bool showHint(const std::vector<std::pair<Stein*, Stein*>>& moves, int& lastIndex, const unsigned& periods);
        // The end's points and statistics; the points shown.
        double scoreEnd(const bool& won);
        // The playing time, the time penalty and the points shown, once the start is over; a
        // level that is finished counts nothing.
        void countTime(const double& dt);
        // The start wait runs, or the start is held.
        bool starting() const { return startWait > 0.0f || startHeld; }
        // The board window's text of tile and move counts.
        void showBoardCounts(const size_t& all, const size_t& removed, const size_t& moves);

        double points = 0.0;
        double timePenalty = 0.0;
        Engine::IRenderer* renderer = nullptr;
        LevelTypeParams* levelParams;
        std::shared_ptr<MahjonggPropertys> settings;
        Stein* hovered = nullptr;
        Stein* selected = nullptr;
        Stein* hinted[2] = {nullptr, nullptr};
        float hintTimeLeft = 0.0f;
        float hintGlow = 0.0f;
        std::shared_ptr<Engine::GUIWindow> boardWindow;
        std::shared_ptr<Engine::GUIWindow> backgroundWindow;
        LevelState::Enumeration state = LevelState::PLAYING;
        float startWait = 0.0f;
        float mixWait = -1.0f;
        bool startHeld = false;
        float pointsMultiplier = 1.0f;
        // The layout's SIZE_FREE: how far apart two tiles of a layer may stand and still block
        // each other sideways.
        float sideLimit = 1.25f;
        // Every tile points at it; while it is set the faces are drawn neutral.
        bool facesHidden = false;
        // How many types the deal spreads over (see loadBoardLayout).
        uint32_t typeLimit = 0xFFFFFFFFu;
        // The level is won once no GOAL tile is left.
        bool checkGoalsOnly = false;
    };
}
