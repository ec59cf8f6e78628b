#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/time/Timer.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StorySwitch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
    namespace XML
    {
        class Node;
    }
}

namespace Stories
{
    class StoryManager;
    class StoryPart;

    // One scripted scene: its parts by name, its switches in order, the window that holds it, a
    // particle system of its own, the unlocks under which it may start and those it changes.
    // Playing it steps through the switches: the first at the start, the next on each next-part
    // event or when the current switch's time runs out, and the end after the last one.
    class Story : public Engine::NamedObject
    {
    public:
        Story(const Engine::XML::Node& node, StoryManager* owner);
        ~Story() override;
        Story(const Story&) = delete;
        Story& operator=(const Story&) = delete;

        // The keys of a STORY element, in their order; a missing attribute keeps what is there.
        void Load(const Engine::XML::Node& node) override;
        // The template's parts (copied), conditions, switches, window and menu options; the name,
        // particles and signals stay.
        void CopyPartsFrom(const Story& prefab);
        // One WAR line for each thing the story names and does not have: a template, its window,
        // a part a switch changes, a window a part moves.
        void ReportGaps(const Engine::XML::Node& node) const;

        bool CanStart() const;
        void Start();
        void NextPart();
        void End();
        void Update(const float& seconds);
        // False when index is past the last switch.
        bool SetSwitch(const unsigned& index);

        std::shared_ptr<Engine::GUIWindow> GetWindow() const { return window; }
        bool IsRunning() const { return running; }
        int GetSwitchIndex() const { return switchIndex; }
        // Where the story was read: file and line.
        const std::wstring& GetLocation() const { return location; }
        Misc::PartikelManager& GetParticles() { return particles; }

        SigSlot::signal1<Story&, SigSlot::multi_threaded_local> SigStarted;
        SigSlot::signal1<Story&, SigSlot::multi_threaded_local> SigEnded;

        StoryManager* owner;
        std::map<std::wstring, std::shared_ptr<StoryPart>> parts;
        Misc::NeededUnlocks needed;
        Misc::ChangeUnlocks unlockOnStart;
        Misc::ChangeUnlocks unlockOnEnd;
        bool useDefaultUnlock = true;
        std::vector<StorySwitch> switches;
        bool deactivateOnStart = false;
        std::shared_ptr<Engine::GUIWindow> window;
        std::wstring menuToSetAtEnd;
        std::vector<std::wstring> menusToIgnore;
        bool hasMenuOptions = false;

    private:
        bool switchValid() const { return static_cast<unsigned>(switchIndex) < switches.size(); }

        int switchIndex = 0;
        bool running = false;
        Misc::PartikelManager particles;
        // The particles' step, as long as the story's update.
        Engine::TimeMeasure particleTime{0.0, 0.0};
        std::wstring windowName;
        std::wstring missingPrefab;
        std::wstring location;
    };
}
