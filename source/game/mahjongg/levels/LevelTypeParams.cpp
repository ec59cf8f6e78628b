/*
 * Fills the start parameters of a level from an XML node, laying the keys it finds over the
 * defaults of the struct. Most values are read straight into their fields; the type, the file list
 * and the first-tile speeds need a conversion, and two dragon values are checked once they have
 * been read.
 */
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggLog.h"

namespace Mahjongg
{
    LevelTypeParams::LevelTypeParams(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(levelFile, L"LEVEL_FILE");
        node.GetAttributeValue(normalStonesOnly, L"NORMAL_STONES_ONLY");
        node.GetAttributeValue(autoMix, L"AUTO_MIX");
        node.GetAttributeValue(checkGoalsOnly, L"CHECK_GOALS_ONLY");
        node.GetAttributeValue(maxStones, L"MAX_STONES");
        std::wstring text;
        // The type arrives as text and is converted only if the key is there; otherwise it stays
        // NORMAL.
        if (node.GetAttributeValue(text, L"TYPE"))
            type = LevelType::FromString(text);
        if (const Engine::XML::Node* files = node.GetChild(L"ADDITIONAL_FILES", -1, false))
            files->GetPropertyValues(additionalFiles);
        node.GetAttributeValue(dragonSpeed, L"DRAGON_SPEED");
        if (const Engine::XML::Attribute* firstTile = node.GetAttribute(L"DRAGON_SPEED_FIRST_TILE"))
        {
            const Engine::XML::PropertyList values = firstTile->GetValueList(L' ');
            // A single number sets both speeds, and a second one then replaces the latter: "0.3"
            // gives 0.3 and 0.3, "0.3 0.7" gives 0.3 and 0.7. An empty list keeps 0.15 and 0.6.
            if (values.GetItemCount() > 0)
                dragonSpeedFirstTile[0] = dragonSpeedFirstTile[1] = values.GetItem(0)->GetValue<float>();
            if (values.GetItemCount() > 1)
                dragonSpeedFirstTile[1] = values.GetItem(1)->GetValue<float>();
        }
        node.GetAttributeValue(dragonMaxSpeedAt, L"DRAGON_MAX_SPEED_AT");
        node.GetAttributeValue(dragonTileSize, L"DRAGON_TILE_SIZE");
        node.GetAttributeValue(dragonRandom, L"DRAGON_RANDOM");
        // A dragon that walks backwards, or tiles of negative length, cannot be played.
        const auto notNegative = [&node](float& value, const float& fallback, const wchar_t* key) {
            // Zero passes as a valid value; only numbers below it are replaced.
            if (!(value < 0.0f))
                return;
            MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"a negative ", key,
                                Engine::XML::Location(node), L": the default ", std::to_wstring(fallback), L" is used");
            value = fallback;
        };
        // A freshly made default object supplies the fallback, so the numbers stand in one place,
        // the struct: 0.05 for the speed and 0.1 for the tile size.
        notNegative(dragonSpeed, LevelTypeParams().dragonSpeed, L"DRAGON_SPEED");
        notNegative(dragonTileSize, LevelTypeParams().dragonTileSize, L"DRAGON_TILE_SIZE");
        node.GetAttributeValue(pharaoStoneCount, L"PHARAO_STONE_COUNT");
        node.GetAttributeValue(pharaoInitScore, L"PHARAO_INIT_SCORE");
        node.GetAttributeValue(pharaoPointsMode, L"PHARAO_POINTS_MODE");
    }
}
