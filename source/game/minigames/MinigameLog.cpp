/*
 * Hands out the two minigame logs and the shared random generator as function-local statics, each
 * built on first use, so every caller gets the same object.
 */
#include "game/minigames/MinigameLog.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Randomizer.h"

namespace Minigames
{
    // Never deleted: the minigames still log while statics are torn down.
    const Engine::UnitLog& MinigameLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MINIGAME", L"Logs\\Minigame.log");
        return *log;
    }

    const Engine::UnitLog& MinigamemanagerLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MINIGAME", L"Logs\\Minigamemanager.log");
        return *log;
    }

    namespace
    {
        Engine::MyMath::RandomizerKISS& Generator()
        {
            static Engine::MyMath::RandomizerKISS generator;
            return generator;
        }
    }

    Engine::MyMath::RandomizerKISS& MinigameRandom()
    {
        return Generator();
    }

    void ResetMinigameRandom()
    {
        // Assigned in place, so references handed out earlier by MinigameRandom stay valid and
        // draw the sequence from its beginning again.
        Generator() = Engine::MyMath::RandomizerKISS();
    }
}
