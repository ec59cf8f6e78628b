/*
 * Provides the three logs of the story code, each created on its first use and then kept, so the
 * returned references stay valid until the process ends.
 */
#include "game/stories/StoryLog.h"

#include "engine/engine/debug/UnitLog.h"

namespace Stories
{
    // Never deleted: the stories still log while statics are torn down.
    const Engine::UnitLog& StoryLog()
    {
        // Initialising a local static is thread-safe in C++.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"STORY", L"Logs\\Story.log");
        return *log;
    }

    const Engine::UnitLog& StoryPartLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"STORY", L"Logs\\StoryPart.log");
        return *log;
    }

    const Engine::UnitLog& StoryManagerLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"STORY", L"Logs\\StoryManager.log");
        return *log;
    }
}
