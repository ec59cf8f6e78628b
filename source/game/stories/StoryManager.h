#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "game/stories/Story.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
    class GUIWindow;
    class TimeMeasure;
    namespace XML
    {
        class Node;
    }
}

namespace Menues
{
    class MenuManager;
}

namespace Misc
{
    class BaseMenuManager;
    class Unlock;
    class UnlockManager;
}

namespace Stories
{
    class StoryPart;
    class StorySwitch;

    // Every story of the "story*.str" files by name, the queue of those that may start now, and the
    // one being played. The stories' windows live in a GUI system of the manager's own; the
    // current story's window hangs in the root window of the game's GUI while it plays. The menus'
    // next-part and stop events step and end it; at its end the game's menu goes back.
    class StoryManager : public Engine::BaseManagerSharedPtr<Story>
    {
    public:
        // The game's GUI is not owned; the menus may be missing (no menu switches), the unlocks
        // too (no story can start).
        StoryManager(Engine::GUISystem* gameGUI, std::shared_ptr<Misc::BaseMenuManager> gameMenuManager,
                     std::shared_ptr<Misc::UnlockManager> unlockManager);
        ~StoryManager() override;
        StoryManager(const StoryManager&) = delete;
        StoryManager& operator=(const StoryManager&) = delete;

        // One story file: texts, menu files, templates, options (a later file changes only what
        // it names), stories (of two of one name the first stays).
        void Load(const Engine::XML::Node& root);
        // Every file found for the pattern, in the order found; a file that does not read is
        // skipped (the reader names it).
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);

        // True when the story now plays. Refused while one is current, for an unknown name, and
        // without the root window (then nothing changes).
        bool StartStory(const std::wstring& name);
        // The first story of the start queue; false when none waits.
        bool StartNextStory();
        // Once a frame; returns at once while no story plays, no window waits for removal and
        // nothing starts by itself.
        void Update(Engine::TimeMeasure& time);
        const std::vector<std::shared_ptr<Story>>& UpdateStartQueue();

        // The story being played; empty when none.
        const std::shared_ptr<Story>& GetCurrent() const { return current; }
        bool IsStoryCurrent() const { return current != nullptr; }
        // The stories that may start now, in name order.
        const std::vector<std::shared_ptr<Story>>& GetStartQueue() const { return startQueue; }
        bool HasStartableStory() const { return !startQueue.empty(); }
        // The window of the last ended story while it waits to leave the root window.
        const std::shared_ptr<Engine::GUIWindow>& GetPendingWindow() const { return pendingWindow; }

        std::shared_ptr<Engine::GUISystem> GetGUISystem() const { return ownGUI; }
        const std::shared_ptr<Menues::MenuManager>& GetOwnMenuManager() const { return ownMenuManager; }
        std::shared_ptr<Misc::UnlockManager> GetUnlockManager() const { return unlockManager; }
        std::shared_ptr<Story> GetStoryPrefab(const std::wstring& name) const;
        std::shared_ptr<StorySwitch> GetSwitchPrefab(const std::wstring& name) const;
        std::shared_ptr<StoryPart> GetPartPrefab(const std::wstring& name) const;
        // The particle file a story's PARTIKELSYSTEM_FILE describes, read once while one story file
        // loads: its stories share the reading, each loads its own particles from it. Null when
        // the file does not read.
        const Engine::XML::Node* GetParticleFile(const Engine::XML::Node& description);

        int32_t onStoryEndPriv(Story& story);
        int32_t onMenuEvent(const std::wstring& event);
        int32_t onUnlockChanged(Misc::Unlock& unlock, const bool& unlocked);

        SigSlot::signal1<std::shared_ptr<Story>, SigSlot::multi_threaded_local> SigStoryStarted;
        SigSlot::signal1<std::shared_ptr<Story>, SigSlot::multi_threaded_local> SigStoryEnded;
        SigSlot::signal1<std::shared_ptr<Story>, SigSlot::multi_threaded_local> SigFirstStartableChanged;

        // ---- options ----

        std::wstring rootWindow = L"STORY_FENSTER";
        std::wstring nextPartEvent = L"NEXT_PART_EVENT";
        std::wstring stopStoryEvent = L"STOP_STORY_EVENT";
        bool setMenus = false;
        std::wstring menuToSet = L"STORY";
        std::wstring menuToSetAtEnd;
        std::vector<std::wstring> menusToIgnore{L"STORY"};
        bool autoStartStory = false;
        float removeWindowAfter = -1.0f;
        // Whether Update also steps the own GUI system's windows while a story plays.
        bool updateOwnGUI = true;

    private:
        void loadOptions(const Engine::XML::Node& options);
        void loadPrefabs(const Engine::XML::Node& prefabs);
        std::shared_ptr<Engine::GUIWindow> findRoot() const;
        void leaveStoryMenu(const Story& ended);

        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::map<std::wstring, std::shared_ptr<StoryPart>> partPrefabs;
        std::map<std::wstring, std::shared_ptr<Story>> storyPrefabs;
        std::map<std::wstring, std::shared_ptr<StorySwitch>> switchPrefabs;
        std::shared_ptr<Misc::BaseMenuManager> gameMenuManager;
        Engine::GUISystem* gameGUI;
        std::shared_ptr<Engine::GUISystem> ownGUI;
        std::shared_ptr<Menues::MenuManager> ownMenuManager;
        std::shared_ptr<Story> current;
        std::vector<std::shared_ptr<Story>> startQueue;
        float removeCountdown = -1.0f;
        std::shared_ptr<Engine::GUIWindow> pendingWindow;
        // While a story's Start runs.
        bool starting = false;
        // Stories whose start found no root window: said once each, not every frame.
        std::set<std::wstring> reportedWithoutRoot;
        // The particle files read during the story file's Load, by their description.
        std::map<std::wstring, std::shared_ptr<Engine::XML::Node>> particleFiles;
    };
}
