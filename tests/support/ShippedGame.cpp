/*
 * Sets up the shipped game for a test: folders are mounted, then a sound and a renderer are
 * installed on the engine, and finally an observer collects complaints from the debug output.
 * Teardown removes the observer before the things it depends on.
 */
#include "support/ShippedGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "platform/win32/system/DebugOutput.h"

#include "support/BuildPaths.h"

#include <filesystem>
#include <utility>

namespace MahjonggTest
{
    FakeOutputs::FakeOutputs() : engine(Engine::MyEngine::GetInstance())
    {
        Engine::SoundManager* const sounds = engine->GetSoundManager();
        sound = std::make_shared<SoundFakes::Sound>(sounds->GetParams());
        soundInstalled = sounds->InstallSound(sound);
        // Without the sound no renderer is made, so renderer stays null and Installed() is false.
        if (!soundInstalled)
            return;
        renderer = std::make_shared<Fakes::Renderer>(&params, engine);
        rendererInstalled = engine->GetDisplay()->InstallRenderer(renderer);
    }

    FakeOutputs::~FakeOutputs()
    {
        Platform::SetDebugOutputObserver({});
        // Each output is removed only if its own installation succeeded, in the reverse order of
        // installing.
        if (rendererInstalled)
            engine->GetDisplay()->UninstallRenderer(renderer);
        if (soundInstalled)
            engine->GetSoundManager()->UninstallSound(sound);
    }

    bool ShippedGame::mount(TestSupport::TempFolder& noParticles)
    {
        std::filesystem::create_directories(noParticles.Path() / "partikel");
        // An empty particle system is enough to take the place of the shipped file of that name.
        noParticles.Write("partikel/partikel.par", "<PARTIKELSYSTEM/>");
        TestSupport::MountList::MountFolder(noParticles.Root(), 0, true);
        for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 1}, std::pair{MAHJONGG_CONTENT_DIR, 2}})
        {
            const std::string path = TestSupport::BesideTestExecutable(folder);
            TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), priority, true);
        }
        return true;
    }

    // Members are initialised in the order of their declaration, so noParticles exists before
    // mount writes into it, and outputs follows after the mounting.
    ShippedGame::ShippedGame() : mounted(mount(noParticles))
    {
        Platform::SetDebugOutputObserver([this](const std::string& line) {
            const bool complaint = line.find(" ERR ") != std::string::npos || line.find(" WAR ") != std::string::npos;
            // A line that mentions either file is left out, whatever else it reports.
            if (complaint && line.find("profile.prf") == std::string::npos &&
                line.find("config.cfg") == std::string::npos)
                complaints += line;
        });
    }

    ShippedGame::~ShippedGame()
    {
        // The observer writes into complaints, which goes before the outputs.
        Platform::SetDebugOutputObserver({});
    }
}
