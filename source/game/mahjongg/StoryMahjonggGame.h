#pragma once

namespace Mahjongg
{
    // The mahjong story game: it owns the game-side managers and screens. The program entry makes
    // it once the engine has started and destroys it after the user configuration is saved; its
    // destructor is where the players' profiles are saved.
    class StoryMahjonggGame
    {
    public:
        StoryMahjonggGame();
        ~StoryMahjonggGame();

        StoryMahjonggGame(const StoryMahjonggGame&) = delete;
        StoryMahjonggGame& operator=(const StoryMahjonggGame&) = delete;
    };
}
