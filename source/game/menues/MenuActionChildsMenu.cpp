/*
 * Implements the reading and starting halves of several menu action children. Each readOwn takes
 * its settings from an XML node, and each startImpl carries the action out later. Menu, sound,
 * event and language actions go through the manager and do nothing without one. The two goal
 * changers instead resolve their windows while reading, keep shared pointers to them and blend
 * them directly at the start. One of these remembers its position as an index per goal set, while
 * the other works out its position from the goals its windows show, so changes made elsewhere
 * affect its next step.
 */
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/text/LanguageManager.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <algorithm>
#include <sstream>

// The children that change menus and goals, play sounds, throw events and set the language.
namespace Menues
{
    namespace
    {
        void ReadTexts(const Engine::XML::Node& node, const std::wstring& childName, std::vector<std::wstring>& out)
        {
            // A node without this child leaves the list as it was, so values already held survive.
            if (const Engine::XML::Node* child = node.FindChild(childName))
                child->GetPropertyValues(out);
        }

        // The match is on the exact text, case included, and an empty list means forwards.
        bool IsReverse(const std::vector<std::wstring>& reverseIds, const std::wstring& id)
        {
            return std::find(reverseIds.begin(), reverseIds.end(), id) != reverseIds.end();
        }

        // The window's goal now, or the one it blends to.
        bool ShowsGoal(const Engine::GUIWindow& window, const std::wstring& goal)
        {
            if (window.GetCurrentGoalName() == goal)
                return true;
            // Counting the destination of a blend lets CurrentPage recognise a page while its
            // windows are still on their way to it.
            std::wstring from;
            std::wstring to;
            float remaining = 0.0f;
            return window.GetBlendState(from, to, remaining) && to == goal;
        }
    }

    // ---- CHANGE_MENU ----

    void ChangeMenuActionChild::readOwn(const Engine::XML::Node& node)
    {
        // The order decides between the two modes. MENU selects a plain change, a UNDO read after
        // it selects undoing, and an explicit USE_UNDO has the last word. A node with both MENU
        // and UNDO therefore undoes unless USE_UNDO says otherwise.
        if (node.GetAttributeValue(MENU, L"MENU"))
            USE_UNDO = false;
        if (node.GetAttributeValue(UNDO, L"UNDO"))
            USE_UNDO = true;
        node.GetAttributeValue(USE_UNDO, L"USE_UNDO");
        node.GetAttributeValue(SPEED, L"SPEED");
        ReadTexts(node, L"IGNORE_MENUES", IGNORE_MENUES);
    }

    void ChangeMenuActionChild::startImpl()
    {
        if (!manager)
            return;
        if (USE_UNDO)
            manager->UndoLastActiveMenu(UNDO, IGNORE_MENUES, SPEED);
        else
            manager->SetActiveMenu(MENU, SPEED);
    }

    // ---- CHANGE_ANIMGOAL ----

    void ChangeAnimGoalActionChild::readOwn(const Engine::XML::Node& node)
    {
        // Sets held from before this read stay and the new ones are appended, unless CLEAR_GOALS
        // drops the old ones first.
        if (IsSet(node, L"CLEAR_GOALS"))
            goalSets.clear();
        for (const Engine::XML::Node* goal : node.GetChildren(L"GOAL", false))
        {
            GoalSet set;
            if (const Engine::XML::Node* names = goal->FindChild(L"GUIWINDOWS"))
                ReadWindows(manager, *names, set.windows, ChildLog(), L"Menues::ChangeAnimGoalActionChild::Load");
            for (const Engine::XML::Node* request : goal->GetChildren(L"ANIM_GOAL", false))
                set.requests.emplace_back(*request);
            // A set lacking windows or requests is dropped. startImpl relies on this, because it
            // takes the index modulo the number of requests, which must not be zero.
            if (!set.windows.empty() && !set.requests.empty())
                goalSets.push_back(std::move(set));
        }
        std::wstring resetText;
        if (node.GetAttributeValue(resetText, L"RESET"))
        {
            std::wistringstream stream(resetText);
            bool value = false;
            // Without boolalpha the stream accepts only 0 and 1 for a bool. Other text, the word
            // true included, fails to parse and leaves RESET unchanged.
            if (stream >> value)
                RESET = value;
        }
        ReadTexts(node, L"REVERSE_IDS", REVERSE_IDS);
    }

    void ChangeAnimGoalActionChild::startImpl()
    {
        const bool backwards = IsReverse(REVERSE_IDS, id);
        for (GoalSet& set : goalSets)
        {
            const int n = int(set.requests.size());
            // The index moves before it is used, so from index 0 the first start shows request 1,
            // and request 0 comes up after a wrap. With three requests at index 0, forwards gives
            // 1 and backwards gives (0 + 3 - 1) % 3 = 2. Adding n keeps the left side of the
            // modulo from going negative.
            set.index = backwards ? (set.index + n - 1) % n : (set.index + 1) % n;
            for (const std::shared_ptr<Engine::GUIWindow>& window : set.windows)
            {
                // Each window gets a fresh copy, so nothing the call does to its argument can
                // reach the stored request or the next window.
                Engine::GUIWindow::BlendToAnimGoalParams request = set.requests[size_t(set.index)];
                window->BlendToAnimGoal(request);
            }
        }
    }

    // With RESET, every set returns to index 0, so the next forward start begins at request 1
    // again, or at request 0 if the set has just one. The windows themselves are not blended back
    // here.
    void ChangeAnimGoalActionChild::Deactivate()
    {
        IMenuActionChild::Deactivate();
        if (RESET)
            for (GoalSet& set : goalSets)
                set.index = 0;
    }

    // ---- CHANGE_ANIMGOAL2 ----

    void ChangeAnimGoal2ActionChild::readOwn(const Engine::XML::Node& node)
    {
        if (IsSet(node, L"CLEAR_GOALS"))
            pages.clear();
        Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
        for (const Engine::XML::Node* goal : node.GetChildren(L"GOAL", false))
        {
            Page page;
            for (const Engine::XML::Node* entry : goal->GetChildren(L"WINDOW_GOAL", false))
            {
                WindowGoal windowGoal;
                // The entry's own attributes form the request first. An ANIM_GOAL child then
                // replaces that request as a whole rather than adding to it.
                windowGoal.request = Engine::GUIWindow::BlendToAnimGoalParams(*entry);
                if (const Engine::XML::Node* request = entry->FindChild(L"ANIM_GOAL"))
                    windowGoal.request = Engine::GUIWindow::BlendToAnimGoalParams(*request);
                std::wstring name;
                if (system && entry->GetAttributeValue(name, L"WINDOW"))
                {
                    std::shared_ptr<Engine::GUIWindow> window;
                    // Names are resolved once, while reading. A window that is not found now is
                    // logged and left out, and later starts do not look for it again.
                    if (system->GetWindow(window, name))
                        windowGoal.windows.push_back(window);
                    else
                        ChildLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                         L"Menues::ChangeAnimGoal2ActionChild::Load", L" no window \"", name, L"\"",
                                         Engine::XML::Location(*entry));
                }
                if (const Engine::XML::Node* names = entry->FindChild(L"WINDOWS"))
                {
                    std::vector<std::wstring> texts;
                    names->GetPropertyValues(texts);
                    for (const std::wstring& text : texts)
                    {
                        std::shared_ptr<Engine::GUIWindow> window;
                        if (system && system->GetWindow(window, text))
                            windowGoal.windows.push_back(window);
                        else
                            ChildLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                             L"Menues::ChangeAnimGoal2ActionChild::Load", L" no window \"", text, L"\"",
                                             Engine::XML::Location(*names));
                    }
                }
                // The entry is kept even when none of its windows were found, and the page is kept
                // even when it has no entries. Page numbers thus follow the order of the GOAL
                // nodes, which SET_ON_ACTIVATE_PAGE depends on.
                page.push_back(std::move(windowGoal));
            }
            pages.push_back(std::move(page));
        }
        ReadTriState(node, L"SET_ON_ACTIVATE", SET_ON_ACTIVATE);
        std::wstring pageText;
        if (node.GetAttributeValue(pageText, L"SET_ON_ACTIVATE_PAGE"))
        {
            std::wistringstream stream(pageText);
            uint32_t value = 0;
            if (stream >> value)
                SET_ON_ACTIVATE_PAGE = value;
        }
        ReadTexts(node, L"REVERSE_IDS", REVERSE_IDS);
    }

    // Returns the first page whose windows all show their goals, or -1 if there is none. If
    // several pages match, the lowest number wins. A page without windows matches too, since
    // all_of is true for an empty range.
    int ChangeAnimGoal2ActionChild::CurrentPage() const
    {
        for (size_t i = 0; i < pages.size(); ++i)
        {
            const bool current = std::all_of(pages[i].begin(), pages[i].end(), [](const WindowGoal& goal) {
                return std::all_of(goal.windows.begin(), goal.windows.end(),
                                   [&goal](const std::shared_ptr<Engine::GUIWindow>& window) {
                                       return ShowsGoal(*window, goal.request.goalName);
                                   });
            });
            if (current)
                return int(i);
        }
        return -1;
    }

    // A negative speed keeps the speed and delay of each request. Zero or more replaces the speed
    // multiplier, and exactly zero also removes the delay. The page must be a valid index, which
    // both callers ensure by returning early when there are no pages.
    void ChangeAnimGoal2ActionChild::applyPage(const size_t& page, const float& speed)
    {
        for (const WindowGoal& goal : pages[page])
        {
            Engine::GUIWindow::BlendToAnimGoalParams request = goal.request;
            if (speed >= 0.0f)
            {
                request.speedMultiplier = speed;
                if (speed == 0.0f)
                    request.delay = 0.0f;
            }
            for (const std::shared_ptr<Engine::GUIWindow>& window : goal.windows)
            {
                Engine::GUIWindow::BlendToAnimGoalParams copy = request;
                window->BlendToAnimGoal(copy);
            }
        }
    }

    void ChangeAnimGoal2ActionChild::startImpl()
    {
        if (pages.empty())
            return;
        // When no page matches, the step is taken as if from page 0. With three pages, a forward
        // start then leads to page 1 and a reverse one to page 2.
        const int current = std::max(CurrentPage(), 0);
        const int n = int(pages.size());
        const int target = IsReverse(REVERSE_IDS, id) ? (current + n - 1) % n : (current + 1) % n;
        applyPage(size_t(target), -1.0f);
    }

    void ChangeAnimGoal2ActionChild::Activate()
    {
        IMenuActionChild::Activate();
        if (pages.empty())
            return;
        // T_NONE reapplies the page the windows already show, or page 0 if none matches. T_TRUE
        // applies the configured page, limited to the last one: page 7 of three becomes index 2.
        // T_FALSE leaves the windows alone. The empty check above also keeps size() - 1 from
        // wrapping around.
        if (SET_ON_ACTIVATE == Engine::TriState::T_NONE)
            applyPage(size_t(std::max(CurrentPage(), 0)), 0.0f);
        else if (SET_ON_ACTIVATE == Engine::TriState::T_TRUE)
            applyPage(std::min<size_t>(SET_ON_ACTIVATE_PAGE, pages.size() - 1), 0.0f);
    }

    // ---- PLAY_SOUND ----

    void PlaySoundActionChild::readOwn(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(SOUND, L"SOUND");
    }

    void PlaySoundActionChild::startImpl()
    {
        if (manager)
            manager->PlaySound(SOUND);
    }

    // ---- THROW_EVENT ----

    void ThrowEventActionChild::readOwn(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(EVENT_NAME, L"EVENT_NAME");
    }

    void ThrowEventActionChild::startImpl()
    {
        if (manager)
            manager->ThrowEvent(EVENT_NAME);
    }

    // ---- SET_LANGUAGE ----

    void SetLanguageActionChild::readOwn(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(LANGUAGE, L"LANGUAGE");
        ReadTriState(node, L"NEXT", NEXT);
    }

    void SetLanguageActionChild::startImpl()
    {
        Engine::LanguageManager* const languages = manager ? manager->GetLanguages() : nullptr;
        if (!languages)
            return;
        // A set NEXT takes precedence over LANGUAGE, with its value passed on as the argument. The
        // named language is requested only while NEXT is T_NONE.
        if (NEXT == Engine::TriState::T_TRUE)
            languages->ActivateNextLanguage(true);
        else if (NEXT == Engine::TriState::T_FALSE)
            languages->ActivateNextLanguage(false);
        else
            languages->RequestLanguage(LANGUAGE);
    }
}
