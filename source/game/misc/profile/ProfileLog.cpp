#include "game/misc/profile/ProfileLog.h"

namespace Misc
{
    const Engine::UnitLog& ProfilLog()
    {
        // Never destroyed: the profiles are written while the program ends, after statics may
        // have gone.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"PROFIL", L"Logs\\Profil.log");
        return *log;
    }
}
