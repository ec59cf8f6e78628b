#include "game/misc/progress/ProgressLog.h"

namespace Misc
{
    // Never destroyed: the managers store their values while the program ends, after statics
    // may have gone.
    const Engine::UnitLog& UnlockLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"UNLOCK", L"Logs\\UnlockManager.log");
        return *log;
    }

    const Engine::UnitLog& AchivementLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"ACHIVEMENT", L"Logs\\Achivement.log");
        return *log;
    }

    const Engine::UnitLog& MapLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MAP", L"Logs\\Map.log");
        return *log;
    }
}
