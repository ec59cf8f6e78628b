#pragma once

#include "game/misc/progress/Unlock.h"

#include <array>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Mahjongg
{
    // The game's style of play from "gamestyle.sty": the mana a removed pair gives by tile kind,
    // the mana each bonus costs, how much longer casual mode lets a timed goal run, and the tile
    // sets that unlocks switch to.
    class GameStyle
    {
    public:
        struct StoneSetRule
        {
            Misc::NeededUnlocks NeededUnlocks;
            std::wstring StoneSet;
        };

        // MANA_ADD_<kind>, MANA_NEEDED_BONUS_<n>, CASUAL_TIME_MULTIPLIER and SET_STONESET_ON
        // change what they name; a number that is not finite keeps its value with a WAR line naming
        // file and line.
        // The casual multiplier goes to Misc::CasualTimeMultiplier.
        void Load(const Engine::XML::Node& root);

        // Indexed by SteinKind: NORMAL, BONUS, GOAL, LEER.
        std::array<float, 4> manaAdd = {25.0f, 50.0f, 100.0f, 0.0f};
        // Bonus 1 to 4.
        std::array<float, 4> manaNeededBonus = {50.0f, 150.0f, 250.0f, 500.0f};
        std::vector<StoneSetRule> stoneSetRules;
    };
}
