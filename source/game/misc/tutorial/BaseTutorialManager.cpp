/*
 * Supplies the tutorial interface's defaulted constructor and virtual destructor.
 */
#include "game/misc/tutorial/BaseTutorialManager.h"

namespace Misc
{
    BaseTutorialManager::BaseTutorialManager() = default;
    BaseTutorialManager::~BaseTutorialManager() = default;
}
