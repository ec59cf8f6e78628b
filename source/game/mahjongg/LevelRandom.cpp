/*
 * Keeps the generator in a function static; a reset assigns a fresh one over it, so references
 * handed out earlier stay valid.
 */
#include "game/mahjongg/LevelRandom.h"

namespace Mahjongg
{
    Engine::MyMath::RandomizerKISS& LevelRandom()
    {
        static Engine::MyMath::RandomizerKISS generator;
        return generator;
    }

    void ResetLevelRandom()
    {
        LevelRandom() = Engine::MyMath::RandomizerKISS();
    }
}
