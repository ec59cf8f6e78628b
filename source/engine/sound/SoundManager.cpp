/*
 * Keeps one sound plug-in together with the sound settings. Construction installs the silent
 * plug-in, which InstallSound lets a real one replace; Init then starts whatever is installed and
 * drops back to silence if a real plug-in fails. The fallbackInstalled flag marks the silent
 * plug-in as replaceable. A back end can add its own parameters before or after the settings are
 * loaded and gets its values either way.
 */
#include "engine/sound/SoundManager.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/sound/NULLSound.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        const UnitLog& soundLog()
        {
            // Never deleted, so the log can still be written while static objects are being
            // destroyed.
            static const UnitLog* const log = new UnitLog(L"SOUND", L"Logs\\SoundManager.log");
            return *log;
        }

        const std::wstring kSoundParamsFileKey = L"SOUNDPARAMSFILE";
        const std::wstring kUse3DKey = L"USE_3D";
        const std::wstring kSoundVolumeKey = L"SOUND_VOLUME";
        const std::wstring kMusicVolumeKey = L"MUSIC_VOLUME";
    }

    void SoundBaseParams::Load(const XML::Node& node)
    {
        if (const XML::Node* description = node.FindChild(kSoundParamsFileKey))
            soundFileDescription = *description;
        node.GetAttributeValue(use3D, kUse3DKey);
        node.GetAttributeValue(soundVolume, kSoundVolumeKey);
        node.GetAttributeValue(musicVolume, kMusicVolumeKey);
        for (const auto& object : soundParams)
        {
            if (const XML::Node* child = node.FindChild(object->GetName()))
                object->Load(*child);
        }
        // Kept for parameter objects added later, which AddParams loads from this copy.
        storedNode = node;
    }

    void SoundBaseParams::Save(XML::Node& node) const
    {
        if (!soundFileDescription.IsEmpty(true))
        {
            // Renamed on a copy, so that Load finds the element whatever name the description
            // carried.
            XML::Node description(soundFileDescription);
            description.SetName(kSoundParamsFileKey);
            node.AddChild(std::move(description));
        }
        node.AddAttribute(XML::Attribute(kUse3DKey, use3D));
        node.AddAttribute(XML::Attribute(kSoundVolumeKey, soundVolume));
        node.AddAttribute(XML::Attribute(kMusicVolumeKey, musicVolume));
        for (const auto& object : soundParams)
        {
            XML::Node child(object->GetName());
            object->Save(child);
            node.AddChild(std::move(child));
        }
    }

    void SoundBaseParams::AddParams(std::shared_ptr<ISoundParams> object)
    {
        if (!object)
            return;
        // Duplicates are not filtered: the same object added twice is saved as two elements.
        soundParams.push_back(object);
        if (const XML::Node* child = storedNode.FindChild(object->GetName()))
            object->Load(*child);
    }

    void SoundBaseParams::RemoveParams(ISoundParams* object)
    {
        // Matches by address. The stored element stays, so an object added later under the same
        // name starts from the last loaded values.
        std::erase_if(soundParams, [object](const auto& entry) { return entry.get() == object; });
    }

    SoundManager::SoundManager() : NamedObject(L"SOUNDMANAGER")
    {
        InstallSound(std::make_shared<NullS::NULLSound>(nullptr, &params));
        // InstallSound clears the flag, so it has to be set afterwards.
        fallbackInstalled = true;
    }

    SoundManager::~SoundManager() = default;

    void SoundManager::Save(XML::Node& node) const
    {
        params.Save(node);
    }

    void SoundManager::Load(const XML::Node& node)
    {
        params.Load(node);
    }

    bool SoundManager::InstallSound(std::shared_ptr<ISound> newSound)
    {
        if (!newSound || (sound && !fallbackInstalled))
            return false;
        sound = std::move(newSound);
        fallbackInstalled = false;
        soundLog().Write(LogLevel::INFO, LogThreshold::L1, L"Engine::SoundManager::InstallSound", L" ",
                         sound->GetName(), L" installed!");
        return true;
    }

    bool SoundManager::UninstallSound(std::shared_ptr<ISound> installed)
    {
        if (!installed || installed != sound)
            return false;
        sound.reset();
        fallbackInstalled = false;
        // The parameter still holds a reference, so the name can be read after the reset.
        soundLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::SoundManager::UninstallSound", L" ",
                         installed->GetName(), L" uninstalled! -> No Sound assigned");
        return true;
    }

    bool SoundManager::Init()
    {
        if (!sound)
            throw error(L"No Sound Plugin attached!");
        initialised = sound->Init();
        // The silent plug-in has no further substitute, so its own result is returned.
        if (initialised || fallbackInstalled)
            return initialised;
        // No sound device, or a broken sound server, is no reason for the program not to start:
        // it runs silent, and everything that asks for cues gets what the silent plug-in gives.
        const std::wstring failed = sound->GetName();
        // Assigned directly because InstallSound would refuse while the failed plug-in counts as a
        // real one. The assignment may destroy that plug-in, which is why its name was copied
        // first.
        sound = std::make_shared<NullS::NULLSound>(nullptr, &params);
        fallbackInstalled = true;
        soundLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::SoundManager::Init", L" ", failed,
                         L" did not start -> running without sound (NULLSOUND)!");
        initialised = sound->Init();
        return initialised;
    }

    ISound* SoundManager::GetSound() const
    {
        if (!sound)
            throw error(L"No Sound assigned");
        // Ownership stays here, so the pointer must not be kept across a call that replaces or
        // removes the plug-in, Init included.
        return sound.get();
    }
}
