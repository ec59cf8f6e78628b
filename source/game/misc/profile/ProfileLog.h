#pragma once

#include "engine/engine/debug/UnitLog.h"

namespace Misc
{
    // The log unit of the profiles: category "PROFIL", file "Logs\Profil.log".
    const Engine::UnitLog& ProfilLog();
}
