#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/LinearInterpolation.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class ICueSoundVariable;
    class IGlobalSoundVariable;
    class ISoundPlayAble;

    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class BaseMenuManager;
    class MusicManager;

    // A named group of (usually looping) music cues with one level from 0 to 100 that fades with
    // the active menu. The level is written into a cue variable and/or a global variable for the
    // mixers; at 0 the cues are paused, above it they play.
    class MusicChannel : public Engine::NamedObject
    {
    public:
        struct VariableChange
        {
            std::wstring variable;
            float value = 0.0f;
            // Seconds to reach the value; 0 at once.
            float speed = 0.0f;
            // 0 always; 1 only while the channel is active; -1 only while it is inactive.
            int32_t activeState = 0;
            std::set<std::wstring> startMenus;
            std::set<std::wstring> endMenus;
        };

        // Reads a CHANNEL element and creates and starts its cues, at level 0.
        explicit MusicChannel(const Engine::XML::Node& node);
        // Takes the level to 0 at once, pausing the cues; they stay with their banks.
        ~MusicChannel() override;

        // Fades towards 100 (on) or 0 (off) at fade per second; a fade of 0 is at once.
        void SetActive(bool on, const float& fade);
        // Writes the level to the variables on every live cue, pausing or resuming the cues as
        // the level leaves or reaches 0.
        void ApplyVolume();
        // Decides on or off from the menu lists, restarts the cues on a listed transition and
        // sets the variables whose menus match.
        void OnMenuChange(const std::wstring& newMenu, const std::wstring& oldMenu);

        static bool HasHigherPriority(const std::shared_ptr<MusicChannel>& first,
                                      const std::shared_ptr<MusicChannel>& second);

        float GetLevel() const { return fade.GetValue(); }
        bool IsActive() const { return active; }
        float GetPriority() const { return priority; }
        const std::vector<std::weak_ptr<Engine::ISoundPlayAble>>& GetCues() const { return cues; }

    private:
        friend class MusicManager;

        // Stops the cues and creates them anew.
        void RestartCues();

        bool playMP3 = false;
        Engine::LinearInterpolation<float, float> fade;
        std::vector<std::weak_ptr<Engine::ISoundPlayAble>> cues;
        std::weak_ptr<Engine::ICueSoundVariable> volumeCueVariable;
        std::weak_ptr<Engine::IGlobalSoundVariable> volumeVariable;
        std::set<std::wstring> playMenus;
        std::set<std::wstring> muteMenus;
        std::vector<std::pair<std::wstring, std::wstring>> restartTransitions;
        std::vector<VariableChange> variableChanges;
        std::vector<std::wstring> cueNames;
        bool levelChanged = true;
        float priority = 0.0f;
        float lastAppliedLevel = 0.0f;
        bool active = false;
    };

    // All music channels, highest priority first. Each menu switch lets every channel decide
    // for itself; the game advances the fades once per update step.
    class MusicManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        MusicManager();
        ~MusicManager() override;

        MusicManager(const MusicManager&) = delete;
        MusicManager& operator=(const MusicManager&) = delete;

        // The CHANNEL children of a "music.msc" root; the channels then see the active menu, or
        // "NULLMENU" while there is no menu manager.
        void Load(const Engine::XML::Node& node);
        void SetMenuManager(std::shared_ptr<BaseMenuManager> manager);
        // The slot on the menu-changed signal; never ends the emission.
        int32_t onMenuChanged(const std::wstring& newMenu, const std::wstring& oldMenu);
        void OnMenuChange(const std::wstring& newMenu, const std::wstring& oldMenu);
        void Update(const float& elapsedSeconds);

        const std::vector<std::shared_ptr<MusicChannel>>& GetChannels() const { return channels; }

    private:
        std::shared_ptr<BaseMenuManager> menuManager;
        std::vector<std::shared_ptr<MusicChannel>> channels;
    };
}
