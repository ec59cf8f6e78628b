#include "game/tutorial/TutorialLog.h"

#include "engine/engine/debug/UnitLog.h"

namespace Tutorial
{
    // Never deleted: the manager still logs while statics are torn down.
    const Engine::UnitLog& TutorialLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"TUTORIAL", L"Logs\\Tutorial.log");
        return *log;
    }
}
