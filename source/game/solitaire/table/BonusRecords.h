#pragma once

#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class Animation2D;
    namespace XML
    {
        class Node;
    }
}

namespace Solitaire
{
    // One entry of a style's bonus map (element BONUS), keyed by its number.
    struct BonusTypeEntry
    {
        BonusTypeEntry() = default;
        // Missing keys keep the defaults; a missing BONUS or DBL_PARAM reads 0.
        explicit BonusTypeEntry(const Engine::XML::Node& element);

        uint32_t bonus = 0;
        BonusType::Enumeration type = BonusType::MONEY;
        double numberParam = 0.0;
        std::wstring textParam;
    };

    // How the cursor looks while a bonus tool waits for its click (element BONUS_CLICKMODE), keyed
    // by its name.
    struct BonusClickMode
    {
        BonusClickMode() = default;
        // The cursor animation is a copy of the named one of the engine's default animation
        // manager; without that manager or that animation the mode has none.
        explicit BonusClickMode(const Engine::XML::Node& element);

        std::wstring name;
        ClickMode::Enumeration mode = ClickMode::NORMAL;
        std::shared_ptr<Engine::Animation2D> cursorAnimation;
        cml::vector2f sizeAbs{50.0f, 50.0f};
        cml::vector2f sizeRel{0.0f, 0.0f};
        cml::vector2f offsetAbs{10.0f, 10.0f};
        cml::vector2f offsetRel{0.0f, 0.0f};
        Engine::SpriteDrawParams drawParams;
    };
}
