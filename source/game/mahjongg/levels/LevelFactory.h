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

    // The level of the parameters' type on the board window and its background window; empty,
    // with one line, for a type no level is made for. A layout the level cannot build throws as the
    // level's constructor does.
    std::unique_ptr<BaseLevel> CreateLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                                           std::shared_ptr<Engine::GUIWindow> backgroundWindow,
                                           std::shared_ptr<MahjonggPropertys> settings);
}
