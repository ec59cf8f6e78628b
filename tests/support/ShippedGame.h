#pragma once

#include "engine/render/display/Display.h"

#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <memory>
#include <string>

namespace Engine
{
    class MyEngine;
}

namespace SoundFakes
{
    class Sound;
}

// What the tests of the whole game on its shipped content share.
namespace MahjonggTest
{
    // The shipped content plays music and draws: a sound and a renderer that only keep account,
    // installed on the engine for the life of this object. At its end the debug output observer
    // goes too.
    class FakeOutputs
    {
    public:
        FakeOutputs();
        ~FakeOutputs();

        FakeOutputs(const FakeOutputs&) = delete;
        FakeOutputs& operator=(const FakeOutputs&) = delete;

        // The sound and the renderer are both installed.
        bool Installed() const { return soundInstalled && rendererInstalled; }

        Engine::MyEngine* const engine;
        std::shared_ptr<Fakes::Renderer> renderer;

    private:
        Engine::DisplayBaseParams params;
        std::shared_ptr<SoundFakes::Sound> sound;
        bool soundInstalled = false;
        bool rendererInstalled = false;
    };

    // The shipped data and content mounted behind a folder without particles (their textures
    // would go to the renderer's own manager, which outlives the game), the fake outputs, and the
    // complaints of the debug output gathered.
    class ShippedGame
    {
    public:
        ShippedGame();
        ~ShippedGame();

        ShippedGame(const ShippedGame&) = delete;
        ShippedGame& operator=(const ShippedGame&) = delete;

        TestSupport::MountList mounts;
        TestSupport::TempFolder noParticles;

    private:
        // The folders are mounted before the outputs are installed, as in the program.
        static bool mount(TestSupport::TempFolder& noParticles);
        const bool mounted;

    public:
        FakeOutputs outputs;
        // The ERR and WAR lines, but those of the profiles and of the configuration the language
        // setting writes: the save folder of the tests is not writable.
        std::string complaints;
    };
}
