#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/enums/InputEnums.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Cursor;
    namespace XML
    {
        class Node;
    }
    class GUIChoosePanel;
    class GUIWindow;
    class Timer;
    class GUICursorEventProcessed;
}

namespace Misc
{
    class BaseStatistik;
}

namespace Menues
{
    class Menu;
    class MenuManager;
}

namespace Solitaire
{
    class Camera;
    class Drawer;
    class Kartenmanager;
    class StyleManager;
    class SolitaireLevelGoalList;

    // The card games of the menus: the chooser of "KARTENSPIELE" offers every card game of the
    // minigame files, "SOLITAIRE_START" loads the chosen one's style and rules and opens the table
    // screen "KARTENTISCH" with its name and points; leaving the table drops the game.
    class CardGameScreen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // One MINIGAME of TYPE "SOLITAIRE": its name (also its text id) and its game parameters.
        struct Entry
        {
            std::wstring name;
            std::wstring styleFile;
            std::wstring levelFile;
            std::wstring rootWindow;
            // The game parameters, whose GOAL children are the game's goals.
            std::shared_ptr<Engine::XML::Node> params;
        };

        static constexpr const wchar_t* kChooserMenu = L"KARTENSPIELE";
        static constexpr const wchar_t* kTableMenu = L"KARTENTISCH";
        static constexpr const wchar_t* kStartEvent = L"SOLITAIRE_START";
        static constexpr const wchar_t* kEntryPrefab = L"CARD_GAME_CHOOSE_PREFAB";
        static constexpr const wchar_t* kChooser = L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER";
        static constexpr const wchar_t* kTableWindow = L"SOLITAIRE_TABLE";
        static constexpr const wchar_t* kUndoEvent = L"CARD_UNDO";
        static constexpr const wchar_t* kHintEvent = L"CARD_HINT";
        static constexpr const wchar_t* kNewEvent = L"CARD_NEW";
        static constexpr const wchar_t* kPanel = L"CARD_SIDE_PANEL";
        // Goal rows the side panel holds.
        static constexpr int kGoalRows = 5;
        // The events of the four bonus buttons: turn up, remove, shuffle, add cards.
        static constexpr const wchar_t* kBonusEvents[4] = {L"CARD_BONUS_1", L"CARD_BONUS_2", L"CARD_BONUS_3",
                                                           L"CARD_BONUS_4"};

        // Connects itself to the menus' events and menu changes and to the engine's update step.
        CardGameScreen(std::shared_ptr<Menues::MenuManager> menus, std::wstring commandLine);
        ~CardGameScreen() override;
        CardGameScreen(const CardGameScreen&) = delete;
        CardGameScreen& operator=(const CardGameScreen&) = delete;

        // The card games of every file the pattern finds, in file and document order; the chooser
        // gets one entry per game.
        void LoadGames(const std::wstring& pattern);
        const std::vector<Entry>& GetEntries() const { return entries; }
        // Empty when there is nothing to choose.
        const Entry* GetChosen() const { return chosen < entries.size() ? &entries[chosen] : nullptr; }
        // Chooses the game of that name; false, changing nothing, when there is none.
        bool Choose(const std::wstring& name);
        // Loads the chosen game, deals it at once onto the table window and switches to the table;
        // false, staying where the player is, with an ERR line when its style has no card set, its
        // rules no pile or its deal places no card.
        bool StartChosen();
        // The game on the table; null while none is.
        Kartenmanager* GetManager() const { return manager.get(); }
        Drawer* GetDrawer() const { return drawer.get(); }
        const std::shared_ptr<Camera>& GetCamera() const { return camera; }
        // The game number of the deal on the table.
        const std::wstring& GetGameNumber() const;
        // The goals of the game on the table; null while none is.
        SolitaireLevelGoalList* GetGoals() const { return goals.get(); }
        // The stars the goals earned at the last update.
        int GetStars() const { return stars; }
        const std::wstring& GetCommandLine() const { return commandLine; }
        void SetCommandLine(std::wstring line) { commandLine = std::move(line); }

        int32_t onMenuEvent(const std::wstring& eventName);
        int32_t onActiveMenuChanged(std::shared_ptr<Menues::Menu> now, std::shared_ptr<Menues::Menu> before);
        int32_t onUpdate(Engine::Timer& timer);
        int32_t onMoveCountChanged(const unsigned long& count);
        // The panel's combo line: the running combo and the factor it earns; cleared when it ends.
        int32_t onComboChanged(const unsigned long& length);
        int32_t onComboEnded(const unsigned long& length);
        int32_t onMultiplierChanged(const float& before, const float& now);
        int32_t onGameEnded(const bool& won, const float& total, const float& playTime, const unsigned long& extra,
                            const unsigned long& left, const float& share);
        // A bonus tool that had its effect counts in the game's statistics as BONUS_1 to BONUS_4.
        int32_t onClickModeDone(const ClickMode::Enumeration& mode, const bool& success);
        // The fly animations of the card table: the end-of-game flights and the shuffle's.
        static void RegisterFlyAnimations();

        // The table window's cursor, handed on to the game on the table.
        int32_t onTableStart(Engine::GUIWindow& window, Engine::Cursor& cursor,
                             const Engine::CursorAction::Enumeration& action,
                             Engine::GUICursorEventProcessed& processed);
        int32_t onTableStop(Engine::GUIWindow& window, Engine::Cursor& cursor,
                            const Engine::CursorAction::Enumeration& action,
                            Engine::GUICursorEventProcessed& processed);
        int32_t onTableMove(Engine::GUIWindow& window, Engine::Cursor& cursor, const cml::vector2f& movement,
                            Engine::GUICursorEventProcessed& processed);
        int32_t onTooltipChanged(const std::wstring& text, const bool& shown);

    private:
        int32_t onSelected(Engine::GUIChoosePanel& panel, std::shared_ptr<Engine::GUIWindow>& window,
                           unsigned long index);
        void rebuildChooser();
        // The style manager of the file, loaded once; null when the file gives no card set.
        std::shared_ptr<StyleManager> styleOf(const std::wstring& file);
        // The side panel's texts; a text is set only when what it shows changes.
        void showValues();
        // Creates the view of the game and deals it with the game number (the clock's when empty),
        // its statistics and its goals; false when the deal placed no card.
        bool dealOnTable(const Entry& entry, const std::shared_ptr<StyleManager>& style, const std::wstring& number);
        // The goal rows' states and texts; the stars they earn.
        void updateGoals();
        // Loads the chosen game afresh and deals it with that game number.
        bool start(const std::wstring& number);
        void dropGame();
        // The end banner once the table's menu stands: its own blend-in would hide it again.
        void showEnd();
        // With -DEBUG, after a move search: the INF line naming the first stack move's two points.
        void writeTestMove() const;

        std::shared_ptr<Menues::MenuManager> menus;
        std::wstring commandLine;
        std::vector<Entry> entries;
        size_t chosen = 0;
        std::shared_ptr<Engine::GUIChoosePanel> chooser;
        std::map<std::wstring, std::shared_ptr<StyleManager>> styles;
        std::shared_ptr<Kartenmanager> manager;
        std::shared_ptr<Camera> camera;
        std::shared_ptr<Drawer> drawer;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        std::shared_ptr<SolitaireLevelGoalList> goals;
        // The state and the text window of each goal row.
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>> goalRows;
        int stars = 0;
        float shownPoints = -1.0f;
        std::wstring shownPointsText;
        std::shared_ptr<Engine::GUIWindow> tableWindow;
        // What the combo line shows; length 0 clears it.
        unsigned long comboLength = 0;
        float comboFactor = 1.0f;
        std::wstring shownCombo;
        void showCombo();
        // 1 won, -1 lost, 0 while the game goes on or once the banner shows.
        int endToShow = 0;
    };
}
