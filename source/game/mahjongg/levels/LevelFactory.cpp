/*
 * Picks and builds the level object for one attempt, the choice resting on the type in the
 * parameters alone. The caller gets sole ownership of the level and sees it through its base
 * class.
 */
#include "game/mahjongg/levels/LevelFactory.h"

#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/levels/PharaoLevel.h"

namespace Mahjongg
{
    std::unique_ptr<BaseLevel> CreateLevel(LevelTypeParams* params, std::shared_ptr<Engine::GUIWindow> boardWindow,
                                           std::shared_ptr<Engine::GUIWindow> backgroundWindow,
                                           std::shared_ptr<MahjonggPropertys> settings)
    {
        // This comes before the switch because the switch reads the type through the pointer.
        if (!params)
            return nullptr;
        switch (params->type)
        {
        case LevelType::NORMAL:
            // One case runs per call, so each shared pointer is moved on once at most, and this
            // function keeps no share of the windows or settings.
            return std::make_unique<Level>(params, std::move(boardWindow), std::move(backgroundWindow),
                                           std::move(settings));
        case LevelType::DRAGON:
            return std::make_unique<DragonLevel>(params, std::move(boardWindow), std::move(backgroundWindow),
                                                 std::move(settings));
        default:
            // PHARAO, and every type beyond it (END among them).
            return std::make_unique<PharaoLevel>(params, std::move(boardWindow), std::move(backgroundWindow),
                                                 std::move(settings));
        }
    }
}
