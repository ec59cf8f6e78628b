#pragma once

#include <cstdint>

namespace Engine
{
    class UnitLog;
    namespace MyMath
    {
        class RandomizerKISS;
    }
}

namespace Minigames
{
    // The minigames log in the category "MINIGAME": each minigame to "Logs\Minigame.log", the
    // manager to "Logs\Minigamemanager.log".
    const Engine::UnitLog& MinigameLog();
    const Engine::UnitLog& MinigamemanagerLog();

    // The one generator every minigame draws from. It is never seeded, so that a run of the game
    // draws the same sequence after every start.
    Engine::MyMath::RandomizerKISS& MinigameRandom();
    // Back to the state it had before its first draw (tests only).
    void ResetMinigameRandom();
}
