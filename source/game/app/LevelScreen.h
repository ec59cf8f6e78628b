#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Vector.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Cursor;
    class GUICursorEventProcessed;
    class GUIWindow;
}

namespace Misc
{
    class PartikelManager;
}

namespace Mahjongg
{
    class BaseLevel;
    class MahjonggPropertys;
    class Stein;
    class SteinDrawer;

    // The level screen of "GUI\ingame.gui" and the one normal level played on it: the start
    // screen's "Play" starts it, the board window's cursor and the four bonus buttons drive it,
    // its signals play the cues and fill the side panel, and "Back" returns to the start screen.
    class LevelScreen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        LevelScreen(std::shared_ptr<MahjonggPropertys> settings, std::vector<std::shared_ptr<Engine::GUIWindow>> start);
        ~LevelScreen() override;

        LevelScreen(const LevelScreen&) = delete;
        LevelScreen& operator=(const LevelScreen&) = delete;

        // Loads the screen into the default GUI system (after the start screen, whose textures it
        // uses) and connects the start screen's "Play".
        void Load();
        // Blends the start screen out and the level screen in and starts a level on the layout;
        // false, with one line, when the screen lacks its windows or the level cannot be built.
        bool Start(const std::wstring& layout = kLayout);
        // As Start, with a dragon level on the layout (level type DRAGON), started without the
        // pre-run.
        bool StartDragonLevel(const std::wstring& layout);
        // The same with parameters of the caller's, which outlive the level: the level of their
        // type (see CreateLevel), writing its counters and statistics into them.
        bool StartLevel(LevelTypeParams* levelParams);
        // Back to the start screen; the level goes.
        void Back();

        // A pharaoh level with the given start parameters (its board, the four side layouts and
        // its tuning); false, with one line, as Start.
        bool StartPharaoLevel(const LevelTypeParams& pharao);
        // The menus show and hide the start screen and lead from "Play" to the level; the level
        // screen then leaves both to them.
        void LeaveStartScreenToMenus();
        // As StartLevel, for a level whose board input, bonus buttons and signals the game takes
        // over; the screen keeps the level, its frame and its text box.
        bool StartShellLevel(LevelTypeParams* levelParams);
        bool IsShellLevel() const { return level && levelToShell; }
        // Why the last start failed.
        const std::wstring& GetLastError() const { return lastError; }
        // The moves changed: in debug mode the test pair is told again once the view stands.
        void NoteMovesChanged();
        // The level's frame.
        void Update(const double& dt);

        BaseLevel* GetLevel() const { return level.get(); }
        const std::vector<std::shared_ptr<Engine::GUIWindow>>& GetWindows() const { return windows; }
        // Where a click finds the tiles of a pair a careful player takes, in window pixels (a
        // dragon's carried tile: its face's centre); false without a pair.
        bool GetTestPair(cml::vector2f& first, cml::vector2f& second) const;
        // Where a click finds the tile in the drawer as last built: its face's centre, or the
        // nearest part of its face that shows.
        static cml::vector2f GetClickPoint(const Stein& tile, SteinDrawer& drawer);

        // The taken tiles fly as particles of this manager (none: no effect) to the points.
        void SetPartikelManager(Misc::PartikelManager* manager) { partikelManager = manager; }

        static constexpr const wchar_t* kLayout = L"level\\bridge.xml";
        static constexpr float kWheelFactor = 1.2f;
        static constexpr float kWheelSpeed = 3.0f;

    private:
        int32_t onPlay(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onBack(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onBonus(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onBoardCursor(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const Engine::CursorAction::Enumeration& action,
                              Engine::GUICursorEventProcessed& processed);
        int32_t onBoardMove(Engine::GUIWindow& window, Engine::Cursor& cursor, const cml::vector2f& position,
                            Engine::GUICursorEventProcessed& processed);
        int32_t onPairRemoved(Stein* a, Stein* b);
        int32_t onNoMatch();
        int32_t onNoMoves(bool none);
        int32_t onMoveCount(int count);
        int32_t onLevelEnded(const double& points, const bool& won, const unsigned long& left);
        // The message of a pharaoh level's end in "I_TEXTBOX", closed by a click.
        int32_t onTextBox(bool shown, TextBoxReason::Enumeration reason);
        int32_t onTextBoxClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);

        bool startLevel(LevelTypeParams* levelParams, bool forShell);
        std::shared_ptr<Engine::GUIWindow> window(const std::wstring& path) const;
        void blend(const std::shared_ptr<Engine::GUIWindow>& target, const std::wstring& goal) const;
        void showBanner(const std::wstring& textId, const double* points);
        // Runs a step of the level; an error it raises is logged and the level is dropped.
        template <typename Step>
        void guarded(const wchar_t* what, Step step);
        void logTestPair() const;
        // The moves changed since the test pair was last logged.
        bool testPairStale = false;
        // The board tile and the carried tile of the dragon level's first found pair.
        bool getDragonTestPair(cml::vector2f& board, cml::vector2f& carried) const;

        std::shared_ptr<MahjonggPropertys> settings;
        std::vector<std::shared_ptr<Engine::GUIWindow>> startScreen;
        bool startScreenToMenus = false;
        bool levelToShell = false;
        std::wstring lastError;
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
        std::shared_ptr<Engine::GUIWindow> playButton;
        LevelTypeParams params;
        std::unique_ptr<BaseLevel> level;

        // ---- match particles ----
        // The tile's glow, "STEIN_MATCH_" and its kind, along the spline from the tile to the
        // points display.
        void startMatchEffect(const Stein& tile, const wchar_t* spline);
        Misc::PartikelManager* partikelManager = nullptr;
    };
}
