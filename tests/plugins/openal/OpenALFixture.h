#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/SoundManager.h"
#include "plugins/openal/OALSound.h"
#include "plugins/openal/OALWave.h"
#include "plugins/openal/OALWavebank.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// An OpenAL sound on the null device, reading its definitions from a document of the test's own
// or from the game's. The game's sounds (made by the build) and a temporary folder are mounted.
class OpenALTest : public ::testing::Test
{
public:
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    OpenALTest()
    {
        TestSupport::MountList::MountFolder(folder.Root(), 300, false);
        TestSupport::MountList::MountFolder(WidePath(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 200, true);
        TestSupport::MountList::MountFolder(WidePath(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 100,
                                            true);
        OpenAL::BufferNSeconds() = 1.0f;
    }

    ~OpenALTest() override { OpenAL::BufferNSeconds() = 1.0f; }

    static std::wstring WidePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

    // Initialises the sound on the document named by the file description.
    bool InitWith(const std::wstring& description)
    {
        Engine::XML::Node node;
        if (!description.empty() && !node.Deserialize(description, false, true))
            throw std::runtime_error("file description does not read");
        params.soundFileDescription = node;
        return sound->Init();
    }

    // The game's own definitions.
    bool InitWithGameSounds() { return InitWith(LR"(<SOUNDPARAMSFILE FILE_NAME="Sounds\sounds.xml"/>)"); }

    // A document of the test's own, written as "defs.xml".
    bool InitWithDefinitions(const std::string& openALParams)
    {
        folder.Write("defs.xml", "<SOUNDS>" + openALParams + "</SOUNDS>");
        return InitWith(LR"(<SOUNDPARAMSFILE FILE_NAME="defs.xml"/>)");
    }

    // Updates the sound every 10 ms until done says so; false when that took longer than limit.
    bool UpdateUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(3))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const float step = 0.01f;
            sound->Update(step);
        }
        return true;
    }

    static float SourceFloat(const std::shared_ptr<Engine::IWave>& wave, ALenum parameter)
    {
        float value = -1.0f;
        alGetSourcef(std::static_pointer_cast<OpenAL::OALWave>(wave)->GetSource(), parameter, &value);
        return value;
    }

    static ALint SourceInt(const std::shared_ptr<Engine::IWave>& wave, ALenum parameter)
    {
        ALint value = -1;
        alGetSourcei(std::static_pointer_cast<OpenAL::OALWave>(wave)->GetSource(), parameter, &value);
        return value;
    }

    TestSupport::MountList mounts;
    TestSupport::TempFolder folder;
    Engine::SoundBaseParams params;
    std::shared_ptr<OpenAL::OALSound> sound = std::make_shared<OpenAL::OALSound>(nullptr, &params);
};

// Counts a playable signal.
struct SignalCount : SigSlot::has_slots<SigSlot::multi_threaded_local>
{
    int32_t onSignal(Engine::ISoundPlayAble&, Engine::ISoundPlayableType)
    {
        ++count;
        return 0;
    }
    int count = 0;
};
