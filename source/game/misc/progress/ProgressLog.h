#pragma once

#include "engine/engine/debug/UnitLog.h"

namespace Misc
{
    // The log unit of the unlocks: category "UNLOCK", file "Logs\UnlockManager.log".
    const Engine::UnitLog& UnlockLog();
    // The log unit of the achievements: category "ACHIVEMENT", file "Logs\Achivement.log".
    const Engine::UnitLog& AchivementLog();
    // The log unit of the chapter map: category "MAP", file "Logs\Map.log".
    const Engine::UnitLog& MapLog();
}
