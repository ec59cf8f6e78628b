#include "game/mahjongg/StoryMahjonggGame.h"

namespace Mahjongg
{
    // The managers, screens and the texture quality slot join as the subsystems they rest on
    // (textures, renderer, post-processing, profiles) come into the engine.
    StoryMahjonggGame::StoryMahjonggGame() = default;

    StoryMahjonggGame::~StoryMahjonggGame() = default;
}
