#pragma once

#include "game/minigames/Minigame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Mahjongg
{
    class BaseLevel;
    class MahjonggLevelGoalList;
    class MahjonggPropertys;
    class Stein;
    struct LevelTypeParams;
}

namespace Minigames
{
    // A small mahjong level played in the minigame: the kind owns what the game shell otherwise
    // gives a level (settings and tile sets, level parameters, goals) and ends the level as won
    // as soon as its goals are complete. The level draws and animates itself in its window.
    class MahjonggMinigame : public Minigame
    {
    public:
        using GoalWindowPair = std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>;

        explicit MahjonggMinigame(Minigamemanager& owner);
        ~MahjonggMinigame() override;

        // The pair a player takes on a normal board, at the points where its tiles show; false
        // without a level or a pair.
        bool GetTestPair(cml::vector2f& first, cml::vector2f& second) const;

        int32_t onPairRemoved(Mahjongg::Stein* a, Mahjongg::Stein* b);
        int32_t onNoMatch();
        int32_t onLevelEnded(const double& points, const bool& won, const unsigned long& tilesLeft);

        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        std::shared_ptr<Mahjongg::BaseLevel> level;
        std::shared_ptr<Mahjongg::LevelTypeParams> levelParams;
        std::shared_ptr<Mahjongg::MahjonggLevelGoalList> goals;
        std::vector<GoalWindowPair> goalWindows;
        std::wstring rootWindowName;
        std::wstring soundMatch;
        std::wstring soundNoMatch;
        // In the debug mode: the board changed and its test pair is still to be told.
        bool testPairStale = false;

    protected:
        void startImpl() override;
        void endImpl() override;
        void updateImpl(const Engine::TimeMeasure& time) override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onActionStartDblImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                  const Engine::CursorAction::Enumeration& action) override;
        void onActionStartImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                               const Engine::CursorAction::Enumeration& action) override;
        void onCursorMoveImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                              const cml::vector2f& movement) override;

    private:
        void press(Engine::Cursor& cursor);
        void dropLevel();
        void showGoals();
        // In the debug mode: the pair a player takes, once the board stands after a change.
        void tellTestPair();
        // Where the parameters were read, for the line of a level that cannot be built.
        std::wstring paramsPlace;
    };
}
