#pragma once

#include <memory>

namespace Engine
{
    class GUIWindow;
}

namespace Mahjongg
{
    class BaseLevel;
    class MahjonggPropertys;
    struct LevelTypeParams;

    // The level of the parameters' type on the board window and its background window: the normal
    // level, the dragon level, or the pharaoh level for every other type; empty without parameters.
    // A layout the level cannot build throws as the level's constructor does.
    std::unique_ptr<BaseLevel> CreateLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                                           std::shared_ptr<Engine::GUIWindow> backgroundWindow,
                                           std::shared_ptr<MahjonggPropertys> settings);
}
