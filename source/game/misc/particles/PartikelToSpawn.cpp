#include "game/misc/particles/PartikelToSpawn.h"

namespace Misc
{
    void PartikelToSpawn::SpawnInWindow(const std::vector<PartikelManager*>& /*managers*/, const bool& /*active*/,
                                        std::shared_ptr<Engine::GUIWindow> /*window*/)
    {
    }
}
