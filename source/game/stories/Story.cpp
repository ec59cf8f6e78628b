/*
 * Plays a scripted scene as a walk through a list of switches, which change the scene's parts
 * inside one GUI window. Load builds the scene from XML, on top of a template if one is named, and
 * ReportGaps can then log the names that lead nowhere. Start applies the first switch; after that
 * NextPart, or Update once a switch's wait has run out, applies the next, and running past the
 * last one leads to End. SetSwitch is the step they share and keeps switchIndex on the last switch
 * applied. Start and End also change unlocks, which CanStart reads.
 */
#include "game/stories/Story.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/stories/StoryLog.h"
#include "game/stories/StoryManager.h"
#include "game/stories/StoryPart.h"

namespace Stories
{
    namespace
    {
        void LogStoryStep(const wchar_t* operation, const wchar_t* more = L"")
        {
            StoryLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, operation, more);
        }

        void WarnGap(const Engine::XML::Node& node, const std::wstring& name, const std::wstring& what)
        {
            StoryLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Stories::Story::Load", L" ", name,
                             L": ", what, Engine::XML::Location(node));
        }
    }

    Story::Story(const Engine::XML::Node& node, StoryManager* owner)
        : owner(owner), particles(owner ? owner->GetGUISystem() : nullptr)
    {
        Load(node);
    }

    Story::~Story() = default;

    // Each part is copied into a new StoryPart and the switches are copied by value, countdowns
    // included, so stories built from one template step independently. The window is only a shared
    // pointer: such stories show the same window unless their own WINDOW replaces it.
    void Story::CopyPartsFrom(const Story& prefab)
    {
        parts.clear();
        for (const auto& [name, part] : prefab.parts)
            parts[name] = std::make_shared<StoryPart>(*part);
        needed = prefab.needed;
        unlockOnStart = prefab.unlockOnStart;
        unlockOnEnd = prefab.unlockOnEnd;
        switches = prefab.switches;
        window = prefab.window;
        windowName = prefab.windowName;
        useDefaultUnlock = prefab.useDefaultUnlock;
        deactivateOnStart = prefab.deactivateOnStart;
        menusToIgnore = prefab.menusToIgnore;
        menuToSetAtEnd = prefab.menuToSetAtEnd;
        hasMenuOptions = prefab.hasMenuOptions;
    }

    void Story::Load(const Engine::XML::Node& node)
    {
        location = Engine::XML::Location(node);
        std::wstring prefab;
        if (node.GetAttributeValue(prefab, L"PREFAB"))
        {
            // The template's name is set first, so that a name read by NamedObject::Load below can
            // replace it. The template must already be registered with the owner; an unknown one
            // is only remembered here for ReportGaps.
            SetName(prefab);
            if (const std::shared_ptr<Story> found = owner ? owner->GetStoryPrefab(prefab) : nullptr)
                CopyPartsFrom(*found);
            else
                missingPrefab = prefab;
        }
        Engine::NamedObject::Load(node);
        bool clear = false;
        // The clear flags act after the template is copied and before the element's own children
        // are read, so they drop what was inherited and not what follows. The shared variable
        // carries nothing over, because a missing attribute ends its test first.
        if (node.GetAttributeValue(clear, L"CLEAR_PARTS") && clear)
            parts.clear();
        if (node.GetAttributeValue(clear, L"CLEAR_NEEDED_UNLOCKS") && clear)
            needed = Misc::NeededUnlocks();
        if (node.GetAttributeValue(clear, L"CLEAR_CHANGE_UNLOCK") && clear)
        {
            unlockOnStart = Misc::ChangeUnlocks();
            unlockOnEnd = Misc::ChangeUnlocks();
        }
        if (node.GetAttributeValue(clear, L"CLEAR_SWITCHES") && clear)
            switches.clear();
        if (node.GetAttributeValue(windowName, L"WINDOW"))
        {
            // The inherited window is dropped first, so a name that is not found does not leave
            // the template's window in place.
            window.reset();
            if (owner && owner->GetGUISystem())
                owner->GetGUISystem()->GetWindow(window, windowName);
        }
        node.GetAttributeValue(useDefaultUnlock, L"USE_DEFAULT_UNLOCK");
        node.GetAttributeValue(deactivateOnStart, L"DEACTIVATE_ON_START");
        for (const Engine::XML::Node* element : node.GetChildren(L"PART", false))
        {
            const std::shared_ptr<StoryPart> part = std::make_shared<StoryPart>(*element, owner);
            // A part with the same name as an inherited one takes its place in the map.
            parts[part->GetName()] = part;
        }
        if (const Engine::XML::Node* element = node.FindChild(L"NEEDED_UNLOCKS"))
            needed.Load(*element);
        if (const Engine::XML::Node* element = node.FindChild(L"UNLOCK_ON_START"))
            unlockOnStart.Load(*element);
        if (const Engine::XML::Node* element = node.FindChild(L"UNLOCK_ON_END"))
            unlockOnEnd.Load(*element);
        // Own switches follow the inherited ones: with two from the template, the first one here
        // gets index 2, or index 0 after CLEAR_SWITCHES.
        for (const Engine::XML::Node* element : node.GetChildren(L"SWITCH", false))
            switches.emplace_back(*element, owner);
        if (const Engine::XML::Node* element = node.FindChild(L"PARTIKELSYSTEM"))
            particles.Load(*element);
        if (const Engine::XML::Node* element = node.FindChild(L"PARTIKELSYSTEM_FILE"))
        {
            if (owner)
            {
                // The document belongs to the owner's cache, which is emptied during loading, so
                // it is used at once and the pointer is not kept.
                if (const Engine::XML::Node* document = owner->GetParticleFile(*element))
                    particles.Load(*document);
            }
            else
            {
                Engine::XML::Node document;
                if (document.Load(Engine::File(*element)))
                    particles.Load(document);
            }
        }
        if (const Engine::XML::Node* options = node.FindChild(L"MENU_OPTIONS"))
        {
            if (options->GetAttributeValue(menuToSetAtEnd, L"MENU_TO_SET_AT_END"))
                hasMenuOptions = true;
            if (const Engine::XML::Node* ignore = options->FindChild(L"MENUES_TO_IGNORE"))
            {
                // A list given here replaces the inherited one instead of adding to it.
                menusToIgnore.clear();
                ignore->GetPropertyValues(menusToIgnore);
                hasMenuOptions = true;
            }
        }
    }

    void Story::ReportGaps(const Engine::XML::Node& node) const
    {
        const std::wstring& name = GetName();
        if (!missingPrefab.empty())
            WarnGap(node, name, L"PREFAB \"" + missingPrefab + L"\" names no story template");
        bool partWindows = false;
        for (const auto& [partName, part] : parts)
        {
            if (!part->missingPrefab.empty())
                WarnGap(node, name,
                        L"part " + partName + L": PREFAB \"" + part->missingPrefab + L"\" names no template");
            partWindows = partWindows || !part->windows.empty();
            // Without a window there is nothing to look the names up in; one warning after the
            // loop covers the parts together.
            if (!window)
                continue;
            for (const std::wstring& windowOfPart : part->windows)
                if (!StoryPart::FindWindow(window, windowOfPart))
                    WarnGap(node, name,
                            L"part " + partName + L": window \"" + windowOfPart + L"\" is not in \"" + windowName +
                                L"\" and is left out");
        }
        if (!window && partWindows)
            WarnGap(
                node, name,
                (windowName.empty() ? std::wstring(L"no WINDOW") : L"WINDOW \"" + windowName + L"\" names no window") +
                    L": the windows of its parts are left out");
        for (const StorySwitch& step : switches)
        {
            if (!step.missingPrefab.empty())
                WarnGap(node, name, L"switch PREFAB \"" + step.missingPrefab + L"\" names no template");
            for (const StorySwitch::PartToChange& change : step.partsToChange)
                for (const std::wstring& partName : change.partNames)
                    if (parts.find(partName) == parts.end())
                        WarnGap(node, name, L"a switch changes the part \"" + partName + L"\", which it does not have");
        }
    }

    bool Story::CanStart() const
    {
        // Without an unlock manager no story can start. With the default unlock, the story's own
        // name is the mark that it has been played: End sets it, and this returns false for as
        // long as it stays set.
        const std::shared_ptr<Misc::UnlockManager> unlocks = owner ? owner->GetUnlockManager() : nullptr;
        if (!unlocks)
            return false;
        if (useDefaultUnlock && unlocks->IsUnlocked(GetName()))
            return false;
        return unlocks->CheckNeededUnlocks(needed);
    }

    void Story::Start()
    {
        LogStoryStep(L"Stories::Story::Start");
        if (const std::shared_ptr<Misc::UnlockManager> unlocks = owner ? owner->GetUnlockManager() : nullptr)
            unlocks->ChangeUnlocks(unlockOnStart);
        running = true;
        // As unsigned, -1 lies beyond any switch, so SetSwitch finds no previous switch to finish,
        // and switchValid is false until one is applied.
        switchIndex = -1;
        if (SetSwitch(0))
            SigStarted.emit(*this);
        else
        {
            // With no switches, or when each one moves on at once, the story is already over;
            // SigStarted still goes out before SigEnded.
            SigStarted.emit(*this);
            End();
        }
    }

    bool Story::SetSwitch(const unsigned& index)
    {
        // The parts are set back before the first switch is applied, so that its changes land on
        // top of this state.
        if (index == 0 && deactivateOnStart)
            for (const auto& [name, part] : parts)
                part->SetTo(false, &particles, 0.0f, false, window);
        // A run of switches that move on at once is applied in one go.
        for (unsigned next = index;; ++next)
        {
            // switchIndex stays on the last applied switch here; ending the story is left to the
            // caller.
            if (next >= switches.size())
                return false;
            const unsigned previous = static_cast<unsigned>(switchIndex);
            switchIndex = static_cast<int>(next);
            // The switch being left is finished only when the new one asks for it with setLast:
            // going from 1 to 2 with setLast on switch 2 finishes switch 1. Setting the current
            // index again does not finish it.
            if (next != previous && previous < switches.size() && switches[next].setLast)
                switches[previous].FinishAtOnce(parts, window, &particles);
            // Apply returns true when the switch does not hold the story. If switches 0 and 1
            // return true and 2 returns false, SetSwitch(0) stops with switchIndex at 2.
            if (!switches[next].Apply(parts, window, &particles))
                return true;
        }
    }

    void Story::NextPart()
    {
        if (!running || !switchValid())
            return;
        LogStoryStep(L"Stories::Story::NextPart", L" NextPage!");
        if (!SetSwitch(static_cast<unsigned>(switchIndex) + 1))
            End();
    }

    void Story::Update(const float& seconds)
    {
        if (!running || !switchValid())
            return;
        StorySwitch& step = switches[static_cast<unsigned>(switchIndex)];
        if (step.waiting)
        {
            // Time beyond the end is not passed on: with 0.05 left and a step of 0.2 the countdown
            // reaches -0.15, and the next switch is applied without being told of the 0.15.
            step.countdown -= seconds;
            if (step.countdown > 0.0f)
                Engine::StepDue::Within(step.countdown);
            else
            {
                step.waiting = false;
                LogStoryStep(L"Stories::Story::Update", L" Auto NextPage!");
                if (!SetSwitch(static_cast<unsigned>(switchIndex) + 1))
                {
                    End();
                    return;
                }
            }
        }
        particleTime.delta = seconds;
        particleTime.delta_unpaused = seconds;
        particles.Update(particleTime);
    }

    void Story::End()
    {
        LogStoryStep(L"Stories::Story::End");
        // Cleared before any handler runs, so that NextPart or Update called from one does
        // nothing.
        running = false;
        if (const std::shared_ptr<Misc::UnlockManager> unlocks = owner ? owner->GetUnlockManager() : nullptr)
        {
            // The unlocks change before SigEnded, because the manager rebuilds its start queue in
            // that handler and must find the story already marked as played.
            if (useDefaultUnlock)
                unlocks->SetUnlocked(GetName(), true, false, false);
            unlocks->ChangeUnlocks(unlockOnEnd);
        }
        SigEnded.emit(*this);
    }
}
