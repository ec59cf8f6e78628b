/*
 * Runs sound output through OpenAL: it opens the device and context, loads the wave banks and
 * variables from the XML sound description, and creates cues and waves by asking those banks. Init
 * sets up the context and then calls load, which refuses to work without one. SetListener only
 * fills a cache; Update sends it to OpenAL and then updates the global variables and the banks.
 * Volumes and focus reach the sounds as global variables, whose names load reads from the XML.
 */
#include "plugins/openal/OALSound.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/openal/OALWave.h"
#include "plugins/openal/OALWavebank.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cmath>

namespace OpenAL
{
    const Engine::UnitLog& SoundLog()
    {
        // Never deleted, so code that runs during shutdown, static destructors included, can still
        // write to it.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"SOUND", L"Logs\\OALSound.log");
        return *log;
    }

    namespace
    {
        const Engine::UnitLog& oalLog()
        {
            return SoundLog();
        }

        using Vec3 = std::array<float, 3>;

        // The order of the arguments decides the sign: x cross y gives z, while y cross x gives
        // -z.
        Vec3 Cross(const Vec3& a, const Vec3& b)
        {
            return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        }

        // False for a vector without length, which has no direction.
        bool Normalise(Vec3& v)
        {
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // Written as a negated comparison so that a NaN length is turned away as well.
            if (!(length > 0.0f))
                return false;
            for (float& c : v)
                c /= length;
            return true;
        }
    }

    OALSound::OALSound(Engine::MyEngine* engine, Engine::SoundBaseParams* params)
        : ISound(L"OALSound", params), engine(engine), paramObject(std::make_shared<OALSoundParams>())
    {
        params->AddParams(paramObject);
    }

    OALSound::~OALSound()
    {
        // The waves free their sources and buffers while the context is still current.
        defaultBank.reset();
        banks.clear();
        if (context)
        {
            // The context must stop being current before it is destroyed, and the device goes last
            // because OpenAL does not close one that still has contexts.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        // Tested apart from the context, since Init may have opened the device and then failed to
        // create a context.
        if (device)
            alcCloseDevice(device);
        params->RemoveParams(paramObject.get());
    }

    bool OALSound::Init()
    {
        static const wchar_t* const method = L"OpenAL::OALSound::Init";
        if (context)
            return true;
        // Null asks for the system's default output device.
        device = alcOpenDevice(nullptr);
        if (!device)
        {
            oalLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, method, L" alcOpenDevice Failed!");
            return false;
        }
        // The game plays its sounds dry: without auxiliary sends each of the context's voices
        // carries no effect-send state (0.75 MB over the library's 256 voices).
        const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
        // The attributes are key and value pairs ended by a 0: the first 0 is the number of sends,
        // the second closes the list.
        context = alcCreateContext(device, attributes);
        if (!context)
        {
            oalLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, method, L" alcCreateContext Failed!");
            return false;
        }
        if (!alcMakeContextCurrent(context))
        {
            oalLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, method, L" alcMakeContextCurrent Failed!");
            return false;
        }
        oalLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, method, L" OALSound Initialized!");

        Engine::XML::Node document;
        const Engine::File file(params->soundFileDescription);
        if (file.IsAttached())
            document.Load(file);
        // If the file could not be attached, the document stays empty and no section is found.
        // Init then still succeeds, only without banks.
        if (const Engine::XML::Node* section = document.FindChild(L"OPENAL_PARAMS"))
            return load(*section);
        oalLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, method, L" OPENAL_PARAMS not found!",
                       Engine::XML::Location(document));
        return true;
    }

    // Fails only without a context; a bank that is missing or has a name already taken is skipped
    // and the rest still load.
    bool OALSound::load(const Engine::XML::Node& node)
    {
        static const wchar_t* const method = L"OpenAL::OALSound::load";
        if (!context)
        {
            oalLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, method, L" no OpenAL Context found!");
            return false;
        }
        LoadMixer(node);
        const unsigned bankCount = node.GetChildCount(L"WAVE_BANK", false);
        for (unsigned i = 0; i < bankCount; ++i)
        {
            const Engine::XML::Node* child = node.GetChild(L"WAVE_BANK", static_cast<int>(i), false);
            if (!child)
                continue;
            auto bank = std::make_shared<OALWavebank>(this);
            bank->Load(*child);
            const std::wstring& name = bank->GetName();
            // The name is read after Load, so a duplicate has been loaded by the time it is
            // dropped; the first bank keeps the name.
            if (banks.count(name) != 0)
            {
                oalLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, method, L" OALWavebank ", name,
                               L" already exists! SKIP loading", Engine::XML::Location(*child));
                continue;
            }
            banks[name] = bank;
            // The first bank becomes the default until DEFAULT_WAVEBANK names another; a name that
            // no bank has leaves it in place.
            if (!defaultBank)
                defaultBank = bank;
            oalLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, method, L" OALWavebank \"", name,
                           L"\" created!");
        }
        std::wstring defaultName;
        if (node.GetAttributeValue(defaultName, L"DEFAULT_WAVEBANK"))
        {
            if (std::shared_ptr<OALWavebank> named = GetWavebank(defaultName))
                defaultBank = named;
        }
        LoadGlobalVariable(node);
        LoadCueVariable(node);
        node.GetAttributeValue(focusVariable, L"FOCUS_VARIABLE");
        node.GetAttributeValue(soundVolumeVariable, L"SOUND_VOLUME_VARIABLE");
        node.GetAttributeValue(musicVolumeVariable, L"MUSIC_VOLUME_VARIABLE");
        node.GetAttributeValue(BufferNSeconds(), L"BUFFER_N_SECONDS");

        // Setting each volume to its present value is not idle: it writes the value into the
        // matching global variable. This has to follow the loading of the variables and of their
        // names above.
        SetSoundVolume(GetSoundVolume());
        SetMusicVolume(GetMusicVolume());
        // Without an engine to ask, the sound counts as focused.
        SetFocus(engine ? engine->HasFocus() : true);
        return true;
    }

    void OALSound::Update(const float& elapsedSeconds)
    {
        // The cache holds twelve floats: position at 0 to 2, view direction at 3 to 5, up at 6 to
        // 8 and velocity at 9 to 11. The orientation call reads six floats from index 3, so
        // direction and up must stay next to each other in that order.
        alListener3f(AL_POSITION, listenerCache[0], listenerCache[1], listenerCache[2]);
        alListener3f(AL_VELOCITY, listenerCache[9], listenerCache[10], listenerCache[11]);
        alListenerfv(AL_ORIENTATION, listenerCache + 3);
        UpdateGlobalVariables(elapsedSeconds);
        for (const auto& [name, bank] : banks)
            bank->Update();
    }

    std::shared_ptr<Engine::ISoundCueWaveListToPlayEntry> OALSound::CreateCueWaveListEntry(
        const Engine::XML::Node& node)
    {
        return std::make_shared<OALSoundCueWaveListToPlayEntry>(node);
    }

    void OALSound::SetListener(const Engine::SoundListener& newListener)
    {
        listener = newListener;
        const Vec3 position = {newListener.positionX, newListener.positionY, newListener.positionZ};
        // The second vector is the point the listener looks at.
        Vec3 at = {newListener.forwardX - position[0], newListener.forwardY - position[1],
                   newListener.forwardZ - position[2]};
        // Side is perpendicular to up and view, and the up built from it below is square to the
        // view even if the given one leans. With the listener at the origin, looking at (0, 0, 5)
        // with up (0, 1, 1), side is (5, 0, 0), or (1, 0, 0) normalised, and the final up is (0,
        // 1, 0).
        Vec3 side = Cross({newListener.upX, newListener.upY, newListener.upZ}, at);
        const bool hasOrientation = Normalise(at) && Normalise(side);
        listenerCache[0] = position[0];
        listenerCache[1] = position[1];
        listenerCache[2] = position[2];
        listenerCache[9] = newListener.velocityX;
        listenerCache[10] = newListener.velocityY;
        listenerCache[11] = newListener.velocityZ;
        // A point on the listener itself (or an up along the view) gives no direction: the
        // listener keeps facing the way it did.
        if (!hasOrientation)
            return;
        // Both vectors are unit length and at right angles here, so the result needs no
        // normalising.
        const Vec3 up = Cross(at, side);
        for (int i = 0; i < 3; ++i)
        {
            listenerCache[3 + i] = at[i];
            listenerCache[6 + i] = up[i];
        }
    }

    // Asks the default bank first, then the others, skipping the default so that it is not asked
    // twice. The first bank whose create returns true ends the search, even if the object it made
    // has already expired, which gives null.
    template <typename T, typename Create>
    std::shared_ptr<T> OALSound::AskBanks(Create create) const
    {
        std::weak_ptr<T> made;
        if (defaultBank && create(*defaultBank, made))
            return made.lock();
        for (const auto& [bankName, bank] : banks)
        {
            if (bank != defaultBank && create(*bank, made))
                return made.lock();
        }
        return nullptr;
    }

    std::weak_ptr<Engine::ISoundCue> OALSound::CreateCue(const std::wstring& name, const float& delay, const float*,
                                                         void*)
    {
        // The strong pointer from AskBanks ends with this call, so the cue lives on only while
        // something else, such as its bank, holds it. The last two parameters are ignored.
        return AskBanks<OALSoundCue>(
            [&](OALWavebank& bank, std::weak_ptr<OALSoundCue>& cue) { return bank.CreateCue(cue, name, delay); });
    }

    std::weak_ptr<Engine::IWave> OALSound::CreateWave(const std::wstring& name, const float& delay, void*, void*)
    {
        return AskBanks<OALWave>(
            [&](OALWavebank& bank, std::weak_ptr<OALWave>& wave) { return bank.CreateWave(wave, name, delay); });
    }

    // Does nothing when no global variable has the name, so the volume and focus setters can be
    // called before load has run.
    void OALSound::SetVariableAtOnce(const std::wstring& name, float value)
    {
        if (std::shared_ptr<Engine::IGlobalSoundVariable> variable = GetGlobalVariable(name).lock())
            variable->SetValue(value, 0.0f, 0.0f);
    }

    void OALSound::SetSoundVolume(const float& volume)
    {
        ISound::SetSoundVolume(volume);
        SetVariableAtOnce(soundVolumeVariable, volume);
    }

    void OALSound::SetMusicVolume(const float& volume)
    {
        ISound::SetMusicVolume(volume);
        SetVariableAtOnce(musicVolumeVariable, volume);
    }

    void OALSound::SetFocus(const bool& focused)
    {
        // Focus is passed on as a number, 100 or 0; what the sounds make of it is up to whatever
        // reads the variable.
        SetVariableAtOnce(focusVariable, focused ? 100.0f : 0.0f);
    }

    void OALSound::PauseAll()
    {
        for (const auto& [name, bank] : banks)
        {
            // A copy of the list, which keeps the waves alive and the loop valid even if pausing
            // changes the bank's own list.
            const std::vector<std::shared_ptr<OALWave>> waves = bank->GetWaves();
            for (const std::shared_ptr<OALWave>& wave : waves)
                wave->Pause(true);
        }
    }

    // Unpauses the waves of every bank; PauseAll leaves no record of which waves it paused, so
    // none is consulted here.
    void OALSound::ResumeAll()
    {
        for (const auto& [name, bank] : banks)
        {
            const std::vector<std::shared_ptr<OALWave>> waves = bank->GetWaves();
            for (const std::shared_ptr<OALWave>& wave : waves)
                wave->Pause(false);
        }
    }

    std::vector<std::shared_ptr<Engine::ISoundPlayAble>> OALSound::GetAllPlayAbles()
    {
        std::vector<std::shared_ptr<Engine::ISoundPlayAble>> all;
        // Collects cues only, not single waves. Begin and end come from two GetCues calls, so
        // GetCues has to return a reference to one list rather than a copy.
        for (const auto& [name, bank] : banks)
            all.insert(all.end(), bank->GetCues().begin(), bank->GetCues().end());
        return all;
    }

    // Null for an unknown name, which load relies on to keep the default bank it has.
    std::shared_ptr<OALWavebank> OALSound::GetWavebank(const std::wstring& name) const
    {
        const auto found = banks.find(name);
        return found == banks.end() ? nullptr : found->second;
    }

    uint64_t OALSound::GetBufferBytes() const
    {
        // The count is kept by the wave class as a whole, not added up from this object's banks.
        return OALWave::BufferBytes();
    }
}
