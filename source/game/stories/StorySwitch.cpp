/*
 * Reads one step from XML, on top of a copied template when it names one, and plays it on the
 * parts passed in. Apply sends the changes and then tells whether to move on or wait; FinishAtOnce
 * sends the same parts straight to their goals. Part names are resolved only when a change runs,
 * and a name without a part is skipped.
 */
#include "game/stories/StorySwitch.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/stories/StoryManager.h"
#include "game/stories/StoryPart.h"

namespace Stories
{
    namespace
    {
        // The parts of the change that the story has, in the change's order.
        template <typename Act>
        void ForEachPart(const StorySwitch::PartToChange& change, StorySwitch::Parts& parts, Act act)
        {
            for (const std::wstring& name : change.partNames)
            {
                // Looked up with find, because the index operator would add an empty part to the
                // caller's map.
                const auto found = parts.find(name);
                if (found != parts.end() && found->second)
                    act(*found->second);
            }
        }
    }

    StorySwitch::StorySwitch(const Engine::XML::Node& node, StoryManager* owner)
    {
        Load(node, owner);
    }

    void StorySwitch::Load(const Engine::XML::Node& node, StoryManager* owner)
    {
        std::wstring prefab;
        if (node.GetAttributeValue(prefab, L"PREFAB"))
        {
            // Overwrites the whole switch, so it must precede the keys below; the node's own
            // changes are added behind the template's.
            if (const std::shared_ptr<StorySwitch> found = owner ? owner->GetSwitchPrefab(prefab) : nullptr)
                *this = *found;
            else
                missingPrefab = prefab;
        }
        node.GetAttributeValue(speed, L"SPEED");
        if (node.GetAttributeValue(nextIn, L"NEXT_IN"))
            countdown = nextIn;
        node.GetAttributeValue(setLast, L"SET_LAST");
        for (const Engine::XML::Node* element : node.GetChildren(L"PART_TO_CHANGE", false))
        {
            PartToChange change;
            element->GetAttributeValue(change.speed, L"SPEED");
            element->GetAttributeValue(change.set, L"SET");
            element->GetAttributeValue(change.activate, L"ACTIVATE");
            element->GetAttributeValue(change.delay, L"DELAY");
            element->GetPropertyValues(change.partNames);
            partsToChange.push_back(std::move(change));
        }
    }

    bool StorySwitch::Apply(Parts& parts, const std::shared_ptr<Engine::GUIWindow>& window,
                            Misc::PartikelManager* particles)
    {
        for (const PartToChange& change : partsToChange)
            ForEachPart(change, parts, [&](StoryPart& part) {
                // SetTo takes neither speed. A blend gets the product: 2 on the change and 0.5 on
                // the switch give 1.
                if (change.set)
                    part.SetTo(change.activate, particles, change.delay, false, window);
                else
                    part.BlendTo(change.activate, particles, change.speed * speed, change.delay, window);
            });
        // Set afresh on each Apply, so a switch can be played again. NEXT_IN 3 starts a countdown
        // of 3 and returns false; NEXT_IN 0 returns true and leaves waiting as it was.
        countdown = nextIn;
        if (countdown <= 0.0f)
            return true;
        waiting = true;
        return false;
    }

    // Ignores the changes' delays and passes fastSet as true, so a sound starts only where the
    // part allows it; countdown and waiting stay untouched.
    void StorySwitch::FinishAtOnce(Parts& parts, const std::shared_ptr<Engine::GUIWindow>& window,
                                   Misc::PartikelManager* particles)
    {
        for (const PartToChange& change : partsToChange)
            ForEachPart(change, parts,
                        [&](StoryPart& part) { part.SetTo(change.activate, particles, 0.0f, true, window); });
    }
}
