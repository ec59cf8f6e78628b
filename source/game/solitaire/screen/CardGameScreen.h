#pragma once

#include "engine/engine/core/Signals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIChoosePanel;
    class GUIWindow;
    class Timer;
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
        };

        static constexpr const wchar_t* kChooserMenu = L"KARTENSPIELE";
        static constexpr const wchar_t* kTableMenu = L"KARTENTISCH";
        static constexpr const wchar_t* kStartEvent = L"SOLITAIRE_START";
        static constexpr const wchar_t* kEntryPrefab = L"CARD_GAME_CHOOSE_PREFAB";
        static constexpr const wchar_t* kChooser = L"CARD_CHOOSE_PANEL|CARD_GAME_CHOOSER";
        static constexpr const wchar_t* kTableWindow = L"SOLITAIRE_TABLE";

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
        uint32_t GetGameNumber() const { return gameNumber; }
        const std::wstring& GetCommandLine() const { return commandLine; }

        int32_t onMenuEvent(const std::wstring& eventName);
        int32_t onActiveMenuChanged(std::shared_ptr<Menues::Menu> now, std::shared_ptr<Menues::Menu> before);
        int32_t onUpdate(Engine::Timer& timer);
        int32_t onMoveCountChanged(const unsigned long& count);
        int32_t onGameEnded(const bool& won, const float& total, const float& playTime, const unsigned long& extra,
                            const unsigned long& left, const float& share);

    private:
        int32_t onSelected(Engine::GUIChoosePanel& panel, std::shared_ptr<Engine::GUIWindow>& window,
                           unsigned long index);
        void rebuildChooser();
        // The style manager of the file, loaded once; null when the file gives no card set.
        std::shared_ptr<StyleManager> styleOf(const std::wstring& file);
        // The side panel's texts; a text is set only when what it shows changes.
        void showValues();
        // Creates the view of the game and deals it; false when the deal placed no card.
        bool dealOnTable(const Entry& entry, const std::shared_ptr<StyleManager>& style);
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
        uint32_t gameNumber = 0;
        float shownPoints = -1.0f;
        // 1 won, -1 lost, 0 while the game goes on or once the banner shows.
        int endToShow = 0;
    };
}
