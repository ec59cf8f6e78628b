#pragma once

#include "game/minigames/Minigame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Misc
{
    class BaseStatistik;
}

namespace Solitaire
{
    class Camera;
    class Drawer;
    class Kartenmanager;
    class SolitaireLevelGoalList;
    class StyleManager;
}

namespace Minigames
{
    // One game of card solitaire on the minigame's table: the kind builds the card game's objects
    // itself (styles, the card manager, its camera and drawer, the goals), hands the table
    // window's cursor to the card manager, and follows the card manager's verdict. The card game
    // draws and animates itself in the table window.
    class SolitaireMinigame : public Minigame
    {
    public:
        using GoalWindowPair = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;

        explicit SolitaireMinigame(Minigamemanager& owner);
        ~SolitaireMinigame() override;

        // The style manager of the style file, read once while any card minigame holds it; loaded
        // tells whether the file read. A card minigame reads it at its first start.
        static std::shared_ptr<Solitaire::StyleManager> SharedStyles(const std::wstring& file, bool& loaded);

        int32_t onGameEnd(const bool& won, const float&, const float&, const unsigned long&, const unsigned long&,
                          const float&);

        std::shared_ptr<Solitaire::StyleManager> styleManager;
        std::shared_ptr<Solitaire::Camera> camera;
        std::shared_ptr<Solitaire::Drawer> drawer;
        std::shared_ptr<Solitaire::Kartenmanager> cardManager;
        std::shared_ptr<Solitaire::SolitaireLevelGoalList> goals;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        std::vector<GoalWindowPair> goalWindows;
        std::wstring styleFile;
        std::wstring levelFile;
        std::wstring rootWindowName;

    protected:
        void startImpl() override;
        void endImpl() override;
        void updateImpl(const Engine::TimeMeasure& time) override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onActionStartImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                               const Engine::CursorAction::Enumeration& action) override;
        void onActionStopImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const Engine::CursorAction::Enumeration& action) override;
        void onCursorMoveImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const cml::vector2f& movement) override;

    private:
        // The card game of the definition on the table window, dealt; throws without a renderer.
        void dealGame(const Engine::XML::Node& level);
        void showGoals();
        // The old game leaves the table window and stops reaching this minigame.
        void dropGame();
        // Ends the minigame by the card game's verdict, once it plays.
        void followVerdict(const bool& won);

        // Where the game parameters were read, and whether the style file loaded.
        std::wstring paramsPlace;
        bool styleLoaded = false;
        // The card game decided before the minigame played (a deal without a move ends during the
        // start animation): 1 won, -1 lost, applied once it plays.
        int pendingVerdict = 0;
        // The table could not be built: the minigame gives up once it plays.
        bool unplayable = false;
    };
}
