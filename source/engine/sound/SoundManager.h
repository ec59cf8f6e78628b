#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"

#include <memory>
#include <vector>

namespace Engine
{
    // Base of a back end's own settings: its name is the name of its element under SOUND.
    class ISoundParams : public NamedObject
    {
    public:
        explicit ISoundParams(const std::wstring& name) : NamedObject(name) {}
    };

    // The sound settings: the SOUND element of "config.cfg".
    class SoundBaseParams
    {
    public:
        SoundBaseParams() = default;
        virtual ~SoundBaseParams() = default;

        virtual void Load(const XML::Node& node);
        virtual void Save(XML::Node& node) const;

        // Loads the object at once from the kept element when it holds its child.
        void AddParams(std::shared_ptr<ISoundParams> object);
        void RemoveParams(ISoundParams* object);

        // The file description of the sound definitions (from "sounds.tload" at start-up).
        XML::Node soundFileDescription;
        bool use3D = false;
        float soundVolume = 50.0f;
        float musicVolume = 50.0f;
        std::vector<std::shared_ptr<ISoundParams>> soundParams;
        XML::Node storedNode;
    };

    // Holds the one sound plug-in and the sound settings. A silent plug-in is installed from the
    // start; a real back end may replace it once.
    class SoundManager : public NamedObject
    {
    public:
        SoundManager();
        ~SoundManager() override;

        void Save(XML::Node& node) const override;
        void Load(const XML::Node& node) override;

        // Refused for an empty plug-in and while a real plug-in is installed.
        bool InstallSound(std::shared_ptr<ISound> newSound);
        // Only the installed plug-in; afterwards there is none, not even the silent one.
        bool UninstallSound(std::shared_ptr<ISound> installed);
        // Throws Engine::error when no plug-in is installed. A real plug-in that does not start is
        // replaced by the silent one (one line), which a later real plug-in may replace again.
        bool Init();
        // Throws Engine::error when no plug-in is installed.
        ISound* GetSound() const;

        SoundBaseParams* GetParams() { return &params; }
        bool IsInitialised() const { return initialised; }

    private:
        std::shared_ptr<ISound> sound;
        SoundBaseParams params;
        bool initialised = false;
        bool fallbackInstalled = false;
    };
}
