#pragma once

#include "engine/engine/core/Object.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class ISoundPlayAble;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class PartikelManager;
}

namespace Stories
{
    class StoryManager;

    // A named group of windows of a story that come and go together: each direction has its goal
    // request, and a change may start a sound, set global sound variables and spawn particles.
    class StoryPart : public Engine::NamedObject
    {
    public:
        StoryPart(const Engine::XML::Node& node, StoryManager* owner);
        // Every value CopyValues copies; the copy has started no sound.
        StoryPart(const StoryPart& other);
        StoryPart& operator=(const StoryPart&) = delete;

        // PREFAB, NAME, CLEAR_WINDOWS, ACTIVATE, DEACTIVATE, the sound keys, WINDOW, WINDOWS,
        // PARTIKEL_TO_SPAWN and the sound variables; without NAME the first window names the part.
        void Load(const Engine::XML::Node& node) override;
        // The windows, goal requests, sound variables, sound flags, sound and particle recipes.
        void CopyValues(const StoryPart& other);

        // Blends every window found below root to the direction's goal request, its speed
        // multiplied by speed and its own delay divided by it (dropped at speed 0), plus delay.
        void BlendTo(const bool& activate, Misc::PartikelManager* particles, const float& speed, const float& delay,
                     std::shared_ptr<Engine::GUIWindow> root);
        // Sets every window found at once to the direction's goal, after delay.
        void SetTo(const bool& activate, Misc::PartikelManager* particles, const float& delay, const bool& fastSet,
                   std::shared_ptr<Engine::GUIWindow> root);
        // The sound, the sound variables and the particles of a change.
        void ApplyEffects(Misc::PartikelManager* particles, const bool& activate, const float& speed,
                          const float& delay, const bool& fastSet, std::shared_ptr<Engine::GUIWindow> root);

        // The window of that name: root itself when it bears the name, else below it; none
        // without a root.
        static std::shared_ptr<Engine::GUIWindow> FindWindow(const std::shared_ptr<Engine::GUIWindow>& root,
                                                             const std::wstring& name);

        StoryManager* owner;
        std::vector<std::wstring> windows;
        // 0: on activation, 1: on deactivation.
        std::array<Engine::GUIWindow::BlendToAnimGoalParams, 2> goalRequests;
        std::wstring sound;
        std::vector<std::weak_ptr<Engine::ISoundPlayAble>> cues;
        bool playSoundOnFastSet = false;
        bool stopSoundOnDeactivate = true;
        // 0: set on deactivation, 1: on activation.
        std::array<std::vector<std::pair<std::wstring, float>>, 2> soundVariables;
        std::vector<Misc::PartikelToSpawn> particleSpawns;
        // A PREFAB that named no part template, for the story's report.
        std::wstring missingPrefab;

    private:
        // Calls act with every window of the part found below root, in the order of windows.
        template <typename Act>
        void forEachWindow(const std::shared_ptr<Engine::GUIWindow>& root, Act act);

        // The windows found below foundBelow at the last change, one per name (expired where none
        // was found). A story changes the same windows many times, and a search by name locks
        // every window on its way; a kept window is used only while it still lies below the root.
        std::weak_ptr<Engine::GUIWindow> foundBelow;
        std::vector<std::weak_ptr<Engine::GUIWindow>> found;
    };
}
