/*
 * Loads stories and their templates from XML and plays them one at a time inside a root window of
 * the game's GUI. UpdateStartQueue collects the stories whose unlocks allow a start; StartStory
 * makes one current, moves its window under the root and starts it. Menu events from the game's
 * and the stories' own menu manager step or stop the current story, and Update passes it the frame
 * time. When it ends, onStoryEndPriv clears current, removes the window at once or after a delay,
 * and starts the next story or leaves the story menu.
 */
#include "game/stories/StoryManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/TextManager.h"
#include "game/menues/MenuManager.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "game/stories/StoryLog.h"
#include "game/stories/StoryPart.h"
#include "game/stories/StorySwitch.h"

namespace Stories
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        void LogManagerStep(const wchar_t* operation)
        {
            StoryManagerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, operation);
        }

        // The document an Engine::File element describes; false when it does not read (the XML
        // reader says why).
        bool LoadDescribed(const Engine::XML::Node& description, Engine::XML::Node& document)
        {
            return document.Load(Engine::File(description));
        }

        template <typename T>
        std::shared_ptr<T> FindPrefab(const std::map<std::wstring, std::shared_ptr<T>>& prefabs,
                                      const std::wstring& name)
        {
            // Searching with find leaves the map unchanged, where operator[] would add an empty
            // entry for an unknown name.
            const auto found = prefabs.find(name);
            return found == prefabs.end() ? nullptr : found->second;
        }
    }

    StoryManager::StoryManager(Engine::GUISystem* gameGUI, std::shared_ptr<Misc::BaseMenuManager> gameMenuManager,
                               std::shared_ptr<Misc::UnlockManager> unlockManager)
        : unlockManager(std::move(unlockManager)), gameMenuManager(std::move(gameMenuManager)), gameGUI(gameGUI)
    {
        ownGUI = Engine::MyEngine::GetInstance()->CreateGUISystem().lock();
        ownMenuManager = std::make_shared<Menues::MenuManager>(ownGUI.get());
        ownMenuManager->MenuEvent.connect(this, &StoryManager::onMenuEvent, kSlotPriority);
        // The parameters share the members' names and have been moved from, so the members are
        // reached through this; the bare name would be a null pointer and no slot would be
        // connected.
        if (this->gameMenuManager)
            this->gameMenuManager->MenuEvent.connect(this, &StoryManager::onMenuEvent, kSlotPriority);
        if (this->unlockManager)
            this->unlockManager->LockChanged.connect(this, &StoryManager::onUnlockChanged, kSlotPriority);
    }

    StoryManager::~StoryManager()
    {
        // Slots are cut first, so that no signal reaches the manager while it is taken apart.
        // Stories and templates can hold windows and go before the GUI; the menu manager does too,
        // because it was given a plain pointer to that GUI.
        disconnect_all();
        if (current)
            current->SigEnded.disconnect(this);
        current.reset();
        startQueue.clear();
        pendingWindow.reset();
        Clear();
        storyPrefabs.clear();
        partPrefabs.clear();
        switchPrefabs.clear();
        ownMenuManager.reset();
        if (ownGUI)
            Engine::MyEngine::GetInstance()->ReleaseGUISystem(ownGUI);
        ownGUI.reset();
    }

    std::shared_ptr<Story> StoryManager::GetStoryPrefab(const std::wstring& name) const
    {
        return FindPrefab(storyPrefabs, name);
    }

    std::shared_ptr<StorySwitch> StoryManager::GetSwitchPrefab(const std::wstring& name) const
    {
        return FindPrefab(switchPrefabs, name);
    }

    std::shared_ptr<StoryPart> StoryManager::GetPartPrefab(const std::wstring& name) const
    {
        return FindPrefab(partPrefabs, name);
    }

    const Engine::XML::Node* StoryManager::GetParticleFile(const Engine::XML::Node& description)
    {
        // The key joins the values of five attributes, with nothing before the bar for a missing
        // one: FILE_NAME a.xml alone gives a.xml|||||.
        std::wstring key;
        for (const wchar_t* attribute : {L"FILE_NAME", L"FILENAME", L"NAME", L"FILE", L"COMPRESS"})
        {
            std::wstring value;
            description.GetAttributeValue(value, attribute);
            key += value + L'|';
        }
        // A file that cannot be read keeps its null entry, so asking again returns null without
        // another attempt. A returned pointer lasts only until Load clears the cache.
        auto [found, added] = particleFiles.try_emplace(key);
        if (added)
        {
            auto document = std::make_shared<Engine::XML::Node>();
            if (LoadDescribed(description, *document))
                found->second = std::move(document);
        }
        return found->second.get();
    }

    void StoryManager::loadOptions(const Engine::XML::Node& options)
    {
        options.GetAttributeValue(rootWindow, L"ROOT_WINDOW");
        options.GetAttributeValue(nextPartEvent, L"NEXT_PART_EVENT");
        options.GetAttributeValue(stopStoryEvent, L"STOP_STORY_EVENT");
        options.GetAttributeValue(autoStartStory, L"AUTO_START_STORY");
        options.GetAttributeValue(removeWindowAfter, L"REMOVE_WINDOW_AFTER");
        removeCountdown = removeWindowAfter;
        const Engine::XML::Node* menus = options.FindChild(L"MENU_OPTIONS");
        if (!menus)
            return;
        menusToIgnore.clear();
        menus->GetAttributeValue(setMenus, L"SET_MENUES");
        menus->GetAttributeValue(menuToSet, L"MENU_TO_SET");
        menus->GetAttributeValue(menuToSetAtEnd, L"MENU_TO_SET_AT_END");
        if (const Engine::XML::Node* ignore = menus->FindChild(L"MENUES_TO_IGNORE"))
            ignore->GetPropertyValues(menusToIgnore);
        // The story menu goes on the ignore list too, so that undoing menus at the end of a story
        // does not lead back to it.
        menusToIgnore.push_back(menuToSet);
    }

    void StoryManager::loadPrefabs(const Engine::XML::Node& prefabs)
    {
        // An element looks up its PREFAB while it is constructed, so each template is registered
        // as soon as it is read. A story template can build on an earlier one in its list but not
        // on a later one, and it comes after the switches and parts it may use. A repeated name
        // replaces the earlier template, whereas Load drops a story whose name is taken.
        if (const Engine::XML::Node* list = prefabs.FindChild(L"SWITCH_PREFABS"))
            for (const Engine::XML::Node* element : list->GetChildren(L"SWITCH", false))
            {
                std::wstring name;
                element->GetAttributeValue(name, L"NAME");
                switchPrefabs[name] = std::make_shared<StorySwitch>(*element, this);
            }
        if (const Engine::XML::Node* list = prefabs.FindChild(L"PART_PREFABS"))
            for (const Engine::XML::Node* element : list->GetChildren(L"PART", false))
            {
                const std::shared_ptr<StoryPart> part = std::make_shared<StoryPart>(*element, this);
                partPrefabs[part->GetName()] = part;
            }
        if (const Engine::XML::Node* list = prefabs.FindChild(L"STORY_PREFABS"))
            for (const Engine::XML::Node* element : list->GetChildren(L"STORY", false))
            {
                const std::shared_ptr<Story> story = std::make_shared<Story>(*element, this);
                storyPrefabs[story->GetName()] = story;
            }
    }

    void StoryManager::Load(const Engine::XML::Node& root)
    {
        for (const Engine::XML::Node* description : root.GetChildren(L"TEXT_FILE", false))
        {
            try
            {
                Engine::MyEngine::GetInstance()->GetTextManager()->LoadFile(*description);
            }
            catch (const Engine::error&)
            {
                // No text manager: the stories show no texts.
            }
        }
        for (const Engine::XML::Node* description : root.GetChildren(L"MENU_FILE", false))
        {
            Engine::XML::Node document;
            if (LoadDescribed(*description, document))
                ownMenuManager->Load(document);
        }
        // The templates must be in place before the STORY elements below are constructed.
        if (const Engine::XML::Node* prefabs = root.FindChild(L"PREFABS"))
            loadPrefabs(*prefabs);
        if (const Engine::XML::Node* options = root.FindChild(L"STORY_OPTIONS"))
            loadOptions(*options);
        // A particle file is read again for the next story file: it may have changed between.
        particleFiles.clear();
        for (const Engine::XML::Node* element : root.GetChildren(L"STORY", false))
        {
            const std::shared_ptr<Story> story = std::make_shared<Story>(*element, this);
            if (!Add(story))
            {
                StoryLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Stories::StoryManager::Load",
                                 L" story \"", story->GetName(), L"\" dropped: the name is taken",
                                 Engine::XML::Location(*element));
                continue;
            }
            // Gaps are reported for accepted stories only; a gap in a template shows up through
            // the stories that inherit it.
            story->ReportGaps(*element);
        }
        particleFiles.clear();
        UpdateStartQueue();
    }

    void StoryManager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        // Templates and options stay in the manager from file to file, so the sort order matters:
        // a file can use the templates of those before it, and of two stories with the same name
        // the one read first is kept.
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            if (document.Load(entry, true))
                Load(document);
        }
    }

    const std::vector<std::shared_ptr<Story>>& StoryManager::UpdateStartQueue()
    {
        const std::shared_ptr<Story> first = startQueue.empty() ? nullptr : startQueue.front();
        startQueue.clear();
        // CanStart does not ask whether a story is running, so the current one can be in the queue
        // as well; StartStory refuses any start while there is a current story.
        for (const std::shared_ptr<Story>& story : GetAll())
            if (story->CanStart())
                startQueue.push_back(story);
        // Only a new front is announced, not an emptied queue. Going from A, B to B signals B;
        // going on to an empty queue signals nothing; B coming back then signals B again.
        if (!startQueue.empty() && startQueue.front() != first)
            SigFirstStartableChanged.emit(startQueue.front());
        return startQueue;
    }

    std::shared_ptr<Engine::GUIWindow> StoryManager::findRoot() const
    {
        // The root is looked up by name on each call, so the manager holds no pointer to it.
        // Without a game GUI the result is null, which callers have to handle.
        std::shared_ptr<Engine::GUIWindow> root;
        if (gameGUI)
            gameGUI->GetWindow(root, rootWindow);
        return root;
    }

    bool StoryManager::StartStory(const std::wstring& name)
    {
        LogManagerStep(L"Stories::StoryManager::StartStory");
        // CanStart is not asked in this method, so a story started by name can play even when it
        // is not in the queue.
        if (current)
            return false;
        const std::shared_ptr<Story> story = Get(name);
        if (!story)
            return false;
        // Without its root the story could not be seen nor stepped: it is refused before it
        // becomes current, so that nothing waits for it.
        const std::shared_ptr<Engine::GUIWindow> root = findRoot();
        if (!root)
        {
            // With automatic start, Update tries again on each frame; the set keeps this to one
            // error per story until that story finds its root.
            if (reportedWithoutRoot.insert(name).second)
                StoryLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Stories::StoryManager::StartStory",
                                 L" story \"", name, L"\" not started: the root window \"", rootWindow,
                                 L"\" is missing", story->GetLocation());
            return false;
        }
        reportedWithoutRoot.erase(name);
        // The last story's window goes now instead of at the end of its countdown. Stories from
        // one template can share a window, and a late removal would then take it away from the
        // story that is starting.
        if (pendingWindow)
        {
            root->RemoveSubWindow(pendingWindow);
            pendingWindow.reset();
        }
        current = story;
        // Disconnecting first leaves a single connection, so the end is handled once.
        story->SigEnded.disconnect(this);
        story->SigEnded.connect(this, &StoryManager::onStoryEndPriv, kSlotPriority);
        if (const std::shared_ptr<Engine::GUIWindow> window = story->GetWindow())
        {
            // The window leaves the stories' own GUI for good: one tree updates and hits it.
            if (ownGUI)
                ownGUI->RemoveTopLevelWindow(window);
            root->AddSubWindow(window);
        }
        // When one story follows another directly, the story menu is still active and is not set a
        // second time.
        if (setMenus && gameMenuManager && gameMenuManager->GetActiveMenuName() != menuToSet)
            gameMenuManager->SetActiveMenu(menuToSet, -1.0);
        starting = true;
        story->Start();
        starting = false;
        // If the story ended within Start, onStoryEndPriv has already reset current and sent
        // SigStoryEnded. SigStoryStarted is then left out and the result is false, although the
        // story's unlocks have been changed.
        if (current)
        {
            SigStoryStarted.emit(current);
            UpdateStartQueue();
            return true;
        }
        UpdateStartQueue();
        return false;
    }

    bool StoryManager::StartNextStory()
    {
        LogManagerStep(L"Stories::StoryManager::StartNextStory");
        if (startQueue.empty())
            return false;
        return StartStory(startQueue.front()->GetName());
    }

    void StoryManager::leaveStoryMenu(const Story& ended)
    {
        // If another menu has become active in the meantime, it is left alone.
        if (!setMenus || !gameMenuManager || gameMenuManager->GetActiveMenuName() != menuToSet)
            return;
        // A story's own menu options replace the manager's completely: with only an ignore list of
        // its own, the story goes back by undo even if the manager names a menu for the end.
        if (ended.hasMenuOptions)
        {
            if (!ended.menuToSetAtEnd.empty())
                gameMenuManager->SetActiveMenu(ended.menuToSetAtEnd, -1.0);
            else
                gameMenuManager->UndoLastActiveMenu(-1, ended.menusToIgnore, -1.0);
        }
        else if (!menuToSetAtEnd.empty())
            gameMenuManager->SetActiveMenu(menuToSetAtEnd, -1.0);
        else
            gameMenuManager->UndoLastActiveMenu(-1, menusToIgnore, -1.0);
    }

    int32_t StoryManager::onStoryEndPriv(Story& story)
    {
        LogManagerStep(L"Stories::StoryManager::onStoryEndPriv");
        if (!current || current.get() != &story)
            return 0;
        // This copy keeps the story alive after current is reset, for the signal and the menu
        // change below.
        const std::shared_ptr<Story> ended = current;
        ended->SigEnded.disconnect(this);
        removeCountdown = removeWindowAfter;
        if (const std::shared_ptr<Engine::GUIWindow> window = ended->GetWindow())
        {
            // With no delay the window goes at once; otherwise it stays visible under the root,
            // and Update or the next StartStory removes it.
            if (removeCountdown <= 0.0f)
            {
                if (const std::shared_ptr<Engine::GUIWindow> root = findRoot())
                    root->RemoveSubWindow(window);
            }
            else
                pendingWindow = window;
        }
        // Cleared before the signal, because StartStory refuses to run while a story is current
        // and a listener may want to start one.
        current.reset();
        SigStoryEnded.emit(ended);
        UpdateStartQueue();
        // A story that ends within its own start hands over on the next frame, not from inside
        // that start: one that can always start again would otherwise start itself without end.
        if (autoStartStory && !startQueue.empty() && !starting)
        {
            StartNextStory();
            return 0;
        }
        leaveStoryMenu(*ended);
        return 0;
    }

    int32_t StoryManager::onMenuEvent(const std::wstring& event)
    {
        // NextPart can end the story, which resets current while the story's own method is still
        // running; the copy keeps it alive until both checks are done.
        const std::shared_ptr<Story> story = current;
        if (!story)
            return 0;
        if (event == nextPartEvent)
            story->NextPart();
        if (event == stopStoryEvent)
            story->End();
        return 0;
    }

    int32_t StoryManager::onUnlockChanged(Misc::Unlock&, const bool&)
    {
        // Any lock may be among the conditions of any story, so the whole queue is rebuilt.
        UpdateStartQueue();
        return 0;
    }

    void StoryManager::Update(Engine::TimeMeasure& time)
    {
        if (!current && !pendingWindow && !(autoStartStory && !startQueue.empty()))
            return;
        const float step = time.GetDeltaF(false);
        if (pendingWindow && removeCountdown > 0.0f)
        {
            // With a delay of 1.0 and steps of 0.4 the countdown goes 0.6, 0.2, -0.2, and the
            // window is removed on the third step.
            removeCountdown -= step;
            if (removeCountdown > 0.0f)
                Engine::StepDue::Within(removeCountdown);
            else
            {
                if (const std::shared_ptr<Engine::GUIWindow> root = findRoot())
                    root->RemoveSubWindow(pendingWindow);
                pendingWindow.reset();
            }
        }
        // The menu update below can raise an event that ends the story and resets current, so the
        // story is held here for the rest of the step.
        if (const std::shared_ptr<Story> story = current)
        {
            ownMenuManager->Update(step);
            if (updateOwnGUI && ownGUI)
                ownGUI->Update(time);
            // If the story has ended during the menu update, it is no longer running and this call
            // does nothing.
            story->Update(step);
        }
        else if (autoStartStory && !startQueue.empty())
            StartNextStory();
    }
}
