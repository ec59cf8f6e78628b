#pragma once

#include "game/mahjongg/MahjonggEnums.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class BaseStatistik;
}

namespace Mahjongg
{
    // How one attempt at a level starts: the layout file, the kind of level, the restrictions on
    // tiles and the tuning of the dragon and pharaoh levels. The level writes its run-time counters
    // back into it (tile counts, combo length); the goals read it with the attempt's statistics.
    struct LevelTypeParams
    {
        LevelTypeParams() = default;
        // The defaults, then the PARAMS keys of the node that are there.
        explicit LevelTypeParams(const Engine::XML::Node& node);

        std::wstring levelFile;
        std::vector<std::wstring> additionalFiles;
        bool normalStonesOnly = false;
        bool autoMix = false;
        bool checkGoalsOnly = true;
        uint32_t maxStones = 0xFFFFFFFFu;
        std::shared_ptr<Misc::BaseStatistik> statistik;
        LevelType::Enumeration type = LevelType::NORMAL;
        float dragonSpeed = 0.05f;
        std::array<float, 2> dragonSpeedFirstTile{0.15f, 0.6f};
        float dragonTileSize = 0.1f;
        uint32_t dragonMaxSpeedAt = 10;
        float dragonRandom = 0.0f;
        uint32_t pharaoStoneCount = 0xFFFFFFFFu;
        uint32_t pharaoInitScore = 0;
        float pharaoPointsMode = 1.0f;
        int stoneTotal = 0;
        // Layout positions by SteinKind: NORMAL, BONUS, GOAL, LEER.
        std::array<uint32_t, 4> kindCounts{};
        uint32_t comboLength = 0;
    };
}
