#pragma once

#include <cfloat>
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

namespace Misc
{
    class PartikelManager;
}

namespace Stories
{
    class StoryManager;
    class StoryPart;

    // One step of a story: the parts it activates or deactivates, how fast and after what delay,
    // and whether the story moves on by itself after some seconds or waits for the player.
    class StorySwitch
    {
    public:
        using Parts = std::map<std::wstring, std::shared_ptr<StoryPart>>;

        struct PartToChange
        {
            std::vector<std::wstring> partNames;
            float speed = 1.0f;
            bool activate = true;
            bool set = false;
            float delay = 0.0f;
        };

        StorySwitch() = default;
        StorySwitch(const Engine::XML::Node& node, StoryManager* owner);

        // PREFAB (a template of the owner copied whole), SPEED, NEXT_IN, SET_LAST, PART_TO_CHANGE.
        void Load(const Engine::XML::Node& node, StoryManager* owner);

        // Makes every change; true when the story moves on at once (NEXT_IN 0 or less), else the
        // countdown starts.
        bool Apply(Parts& parts, const std::shared_ptr<Engine::GUIWindow>& window, Misc::PartikelManager* particles);
        // Sets every changed part at once to where the switch takes it.
        void FinishAtOnce(Parts& parts, const std::shared_ptr<Engine::GUIWindow>& window,
                          Misc::PartikelManager* particles);

        bool waiting = false;
        std::vector<PartToChange> partsToChange;
        float speed = 1.0f;
        float countdown = FLT_MAX;
        // The largest float: the switch waits for the player.
        float nextIn = FLT_MAX;
        bool setLast = false;
        // A PREFAB that named no switch template, for the story's report.
        std::wstring missingPrefab;
    };
}
