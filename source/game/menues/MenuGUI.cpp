/*
 * Loads groups of windows with their named goals and moves them when a menu is switched on or off.
 * Load fills a group from an optional prefab and its own node, and setGoal picks the current goal
 * alias for each direction. ActivateDeactivate then works out delays through the nested groups and
 * either starts the blends at once or queues them. Queued requests depend on Update being called
 * with the elapsed seconds, which counts them down and starts those that are due. The last
 * direction and goal are remembered so that repeated switches can be skipped.
 */
#include "game/menues/MenuGUI.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"

#include <algorithm>

namespace Menues
{
    MenuGUIGoal::MenuGUIGoal(MenuManager* manager, const Engine::XML::Node& node) : manager(manager)
    {
        AttachName(std::to_wstring(GetObjectId()));
        Load(node);
    }

    // The manager is left alone along with the name, so a goal filled from a prefab keeps the
    // manager it was built with.
    void MenuGUIGoal::CopyFrom(const MenuGUIGoal& other)
    {
        aliases = other.aliases;
        SPEED = other.SPEED;
        ANIM_GOAL = other.ANIM_GOAL;
        BRING_TO_FRONT = other.BRING_TO_FRONT;
        DELAY = other.DELAY;
        DELAY_TYPE = other.DELAY_TYPE;
        PARENT_IGNORE_DELAY = other.PARENT_IGNORE_DELAY;
    }

    void MenuGUIGoal::Load(const Engine::XML::Node& node)
    {
        ReadName(*this, node);
        std::wstring prefabName;
        // The prefab comes first because CopyFrom overwrites every setting, aliases included. The
        // attributes read afterwards then change only what this node states, and CLEAR_ALIASES can
        // discard the aliases the prefab brought.
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const std::shared_ptr<MenuGUIGoal> prefab = manager->GetGUIGoalPrefab(prefabName))
                CopyFrom(*prefab);
        }
        if (IsSet(node, L"CLEAR_ALIASES"))
            aliases.clear();
        std::wstring alias;
        if (node.GetAttributeValue(alias, L"ALIAS"))
            aliases.push_back(alias);
        node.GetAttributeValue(SPEED, L"SPEED");
        node.GetAttributeValue(ANIM_GOAL, L"ANIM_GOAL");
        node.GetAttributeValue(BRING_TO_FRONT, L"BRING_TO_FRONT");
        node.GetAttributeValue(DELAY, L"DELAY");
        ReadEnum<DelayType>(node, L"DELAY_TYPE", DELAY_TYPE);
        node.GetAttributeValue(PARENT_IGNORE_DELAY, L"PARENT_IGNORE_DELAY");
        if (const Engine::XML::Node* names = node.FindChild(L"NAME_ALIASES"))
            names->GetPropertyValues(aliases);
    }

    MenuGUI::MenuGUI(MenuManager* manager, const Engine::XML::Node& node) : manager(manager)
    {
        AttachName(std::to_wstring(GetObjectId()));
        Load(node);
    }

    MenuGUI::MenuGUI(const MenuGUI& other) : Engine::Object(other), manager(other.manager)
    {
        CopyFrom(other);
    }

    MenuGUI& MenuGUI::operator=(const MenuGUI& other)
    {
        if (this != &other)
        {
            Engine::Object::operator=(other);
            manager = other.manager;
            // CopyFrom appends windows and sub-GUIs and merges goals by alias, so an assignment
            // has to empty all three first or the old contents would remain.
            goals.clear();
            subGUIs.clear();
            windows.clear();
            CopyFrom(other);
        }
        return *this;
    }

    void MenuGUI::CopyFrom(const MenuGUI& other)
    {
        // Without this check the inserts would read from the very vectors they are growing, which
        // a vector does not allow.
        if (this == &other)
            return;
        windows.insert(windows.end(), other.windows.begin(), other.windows.end());
        // One copy per goal, reachable under each of the aliases that reached the original.
        std::map<const MenuGUIGoal*, std::shared_ptr<MenuGUIGoal>> copies;
        for (const auto& [alias, goal] : other.goals)
        {
            std::shared_ptr<MenuGUIGoal>& copy = copies[goal.get()];
            if (!copy)
                copy = std::make_shared<MenuGUIGoal>(*goal);
            goals[alias] = copy;
        }
        currentActivate = other.currentActivate;
        currentDeactivate = other.currentDeactivate;
        defaultActivate = other.defaultActivate;
        defaultDeactivate = other.defaultDeactivate;
        nfActivate = other.nfActivate;
        nfDeactivate = other.nfDeactivate;
        parentIgnoreDelayActivate = other.parentIgnoreDelayActivate;
        parentIgnoreDelayDeactivate = other.parentIgnoreDelayDeactivate;
        // The running state goes along with the settings. A copy holds the same waiting requests
        // and the same last direction and goal, so a switch with skipUnchanged treats it as
        // already switched.
        lastDirection = other.lastDirection;
        lastGoal = other.lastGoal;
        delayed = other.delayed;
        subGUIs.insert(subGUIs.end(), other.subGUIs.begin(), other.subGUIs.end());
        setToSleep = other.setToSleep;
        setToSleepMult = other.setToSleepMult;
    }

    void MenuGUI::Load(const Engine::XML::Node& node)
    {
        ReadName(*this, node);
        std::wstring prefabName;
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const std::shared_ptr<MenuGUI> prefab = manager->GetGUIPrefab(prefabName))
                CopyFrom(*prefab);
        }
        // The clearing flags act after the prefab is copied and before this node's own entries are
        // read. They therefore remove what was inherited and never what the node itself adds.
        if (IsSet(node, L"CLEAR_GUIWINDOWS"))
            windows.clear();
        if (IsSet(node, L"CLEAR_GOALS"))
            goals.clear();
        if (IsSet(node, L"CLEAR_SUB_GUIS"))
            subGUIs.clear();
        node.GetAttributeValue(setToSleep, L"SET_TO_SLEEP");
        node.GetAttributeValue(setToSleepMult, L"SET_TO_SLEEP_MULT");
        if (IsSet(node, L"CLEAR_ALL"))
        {
            windows.clear();
            goals.clear();
            subGUIs.clear();
        }
        if (const Engine::XML::Node* names = node.FindChild(L"GUIWINDOWS"))
        {
            std::vector<std::wstring> texts;
            names->GetPropertyValues(texts);
            Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
            for (const std::wstring& text : texts)
            {
                uint32_t found = 0;
                // A name containing a bar is looked up as one window through GetWindow. Any other
                // name is a search that may add several windows to the group. Without a GUI system
                // nothing is found and each name is logged.
                if (system && text.find(L'|') != std::wstring::npos)
                {
                    std::shared_ptr<Engine::GUIWindow> window;
                    if (system->GetWindow(window, text))
                    {
                        windows.push_back(window);
                        found = 1;
                    }
                }
                else if (system)
                    found = system->FindWindows(windows, Engine::SearchWindowParams(text, true, true));
                if (!found)
                    GUILog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::MenuGUI::Load",
                                   L" no window \"", text, L"\"", Engine::XML::Location(*names));
            }
        }
        for (const Engine::XML::Node* child : node.GetChildren(L"GUI_GOAL", false))
        {
            auto goal = std::make_shared<MenuGUIGoal>(manager, *child);
            if (goal->aliases.empty())
                GUILog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::MenuGUI::Load",
                               L" MenuGUIGoal unnamed!");
            // All aliases share one goal object, and a later goal takes over an alias already in
            // use. A goal without aliases is not stored anywhere and is gone after the warning.
            for (const std::wstring& alias : goal->aliases)
                goals[alias] = goal;
        }
        for (const Engine::XML::Node* child : node.GetChildren(L"GUI", false))
            subGUIs.emplace_back(manager, *child);
        node.GetAttributeValue(defaultActivate, L"DEFAULT_GOAL_ACTIVATE");
        node.GetAttributeValue(defaultDeactivate, L"DEFAULT_GOAL_DEACTIVATE");
        ReadTriState(node, L"DEFAULT_NF_ACTIVATE", nfActivate);
        ReadTriState(node, L"DEFAULT_NF_DEACTIVATE", nfDeactivate);
        // The shared attribute sets both directions, and the two specific ones read after it can
        // still override one of them. The local variable keeps an absent attribute from changing
        // either flag.
        bool both = false;
        if (node.GetAttributeValue(both, L"PARENT_IGNORE_DELAY"))
            parentIgnoreDelayActivate = parentIgnoreDelayDeactivate = both;
        node.GetAttributeValue(parentIgnoreDelayActivate, L"PARENT_IGNORE_DELAY_ACTIVATE");
        node.GetAttributeValue(parentIgnoreDelayDeactivate, L"PARENT_IGNORE_DELAY_DEACTIVATE");
        // This must follow the reading of goals and sub-GUIs, because an alias takes effect only
        // where it exists and is passed down as well. If this group defaults to OPEN and a nested
        // one defaults to IDLE but also has a goal OPEN, the nested one ends up on OPEN.
        SetActivateGoal(defaultActivate, Engine::TriState::T_NONE, false);
        SetDeActivateGoal(defaultDeactivate, Engine::TriState::T_NONE, false);
    }

    // Callers in this file pass the current alias, so for them the search means the current goal
    // first and the default second. The result is null if no name matches, and each caller handles
    // that.
    std::shared_ptr<MenuGUIGoal> MenuGUI::GetGoal(bool activate, const std::wstring& alias) const
    {
        for (const std::wstring* name : {&alias, activate ? &defaultActivate : &defaultDeactivate,
                                         activate ? &currentActivate : &currentDeactivate})
        {
            const auto found = goals.find(*name);
            if (found != goals.end())
                return found->second;
        }
        return nullptr;
    }

    void MenuGUI::SetActivateGoal(const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                                  bool applyNow)
    {
        GUILog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, L"Menues::MenuGUI::SetActivateGoal", L" \"",
                       alias, L"\"");
        setGoal(true, alias, takeDefaultIfNotFound, applyNow);
    }

    void MenuGUI::SetDeActivateGoal(const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                                    bool applyNow)
    {
        GUILog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, L"Menues::MenuGUI::SetDeActivateGoal", L" \"",
                       alias, L"\"");
        setGoal(false, alias, takeDefaultIfNotFound, applyNow);
    }

    void MenuGUI::setGoal(bool activate, const std::wstring& alias, Engine::TriState::Enumeration takeDefaultIfNotFound,
                          bool applyNow)
    {
        // T_NONE from the caller means that the group's own setting for the direction decides
        // whether the default may step in.
        const Engine::TriState::Enumeration fallback = takeDefaultIfNotFound != Engine::TriState::T_NONE
                                                           ? takeDefaultIfNotFound
                                                           : (activate ? nfActivate : nfDeactivate);
        std::wstring& current = activate ? currentActivate : currentDeactivate;
        const std::wstring& byDefault = activate ? defaultActivate : defaultDeactivate;
        // If the alias is unknown and the default is not allowed or not present either, the
        // current alias stays as it was.
        if (goals.count(alias))
            current = alias;
        else if (fallback == Engine::TriState::T_TRUE && goals.count(byDefault))
            current = byDefault;
        // The caller's original value is passed down, not the fallback resolved here, so with
        // T_NONE each nested group consults its own setting.
        for (MenuGUI& sub : subGUIs)
            sub.setGoal(activate, alias, takeDefaultIfNotFound, applyNow);
        if (applyNow)
        {
            // This runs even if the alias was not found and then applies the unchanged current
            // goal again. Recording lastGoal lets a later switch in the same direction count as
            // unchanged.
            activateDeactivatePriv(activate, 0.0);
            lastGoal = current;
        }
    }

    // Only a negative speed stands for the default. Zero is a real value and stays zero.
    double MenuGUI::effectiveSpeed(const double& speed) const
    {
        if (speed < 0.0)
            return manager ? manager->DEFAULT_SPEED : 1.0;
        return speed;
    }

    ActivationTimes MenuGUI::ActivateDeactivate(bool activate, const bool& skipUnchanged, float parentStart,
                                                float parentEnd, double speed, float parentDelay, float parentEndOffset)
    {
        const int direction = activate ? 1 : -1;
        const std::shared_ptr<MenuGUIGoal> goal = GetGoal(activate, GetCurrentGoal(activate));
        // A skipped group returns zero times, which cannot raise the caller's maximum. The check
        // comes before ClearDelayed, so requests still waiting for this same goal survive the
        // repeated call.
        ActivationTimes result;
        // A GUI whose goal was changed meanwhile, say by another menu during this one's own
        // activation, is not unchanged: it takes the new goal.
        if (lastDirection == direction && skipUnchanged && lastGoal == GetCurrentGoal(activate))
            return result;
        // Whatever was still waiting, here or in nested groups, is dropped so that an earlier
        // switch cannot take effect after this one.
        ClearDelayed();

        // Delays shrink as speed grows: a DELAY of 1 second at speed 2 becomes 0.5 seconds. At
        // speed 0 the factor stays 0, which removes the goal's own delay and avoids a division by
        // zero.
        double timeFactor = 0.0;
        if (speed < 0.0)
        {
            const double byDefault = manager ? manager->DEFAULT_SPEED : 1.0;
            timeFactor = byDefault > 0.0 ? 1.0 / byDefault : 0.0;
        }
        else if (speed > 0.0)
            timeFactor = 1.0 / speed;
        float delay = float((goal ? goal->DELAY : 0.0f) * timeFactor);
        const double blendSpeed = (goal ? goal->SPEED : 0.0) * effectiveSpeed(speed);
        const float duration = GetBlendTime(activate, blendSpeed);

        result.Start = parentStart;
        // Nested groups go first because the CHILDS_ delay types below need their combined start
        // and end times.
        for (MenuGUI& sub : subGUIs)
            result.Combine(sub.ActivateDeactivate(activate, skipUnchanged, parentStart + delay, parentStart + delay,
                                                  speed, delay, delay + duration));

        // Turns the goal's own delay into a wait counted from this call. With CHILDS_FINISHED,
        // nested groups that end at 0.5 seconds and an own delay of 0.25 give 0.75. NO_WAIT, or
        // having no goal, keeps the own delay alone.
        switch (goal ? goal->DELAY_TYPE : DelayType::NO_WAIT)
        {
        case DelayType::CHILDS_STARTED:
            delay = result.Start + delay;
            break;
        case DelayType::CHILDS_FINISHED:
            delay = result.End + delay;
            break;
        case DelayType::PARENT_STARTED:
            delay = parentStart + delay + parentDelay;
            break;
        case DelayType::PARENT_FINISHED:
            delay = parentEnd + delay + parentEndOffset;
            break;
        default:
            break;
        }

        // The windows already rest at this goal, so the request is issued again without any delay,
        // and this group's own times are not added to the result.
        if (lastDirection == direction && !skipUnchanged && IsAtGoal(activate))
            activateDeactivatePriv(activate, speed);
        else
        {
            // Ignoring the delay affects only what is reported to the caller. The group still
            // waits as calculated, and the times of its nested groups remain in the result.
            const bool ignored = (activate ? parentIgnoreDelayActivate : parentIgnoreDelayDeactivate) ||
                                 (goal && goal->PARENT_IGNORE_DELAY);
            if (!ignored)
                result.Combine({delay, delay + duration});
            if (delay > 0.0f)
            {
                delayed.push_back({delay, speed, activate});
                RequestVisit(manager);
            }
            else
                activateDeactivatePriv(activate, speed);
        }
        // Recorded even if the request was only queued, so another call with skipUnchanged during
        // the wait does not restart the delay.
        lastDirection = direction;
        lastGoal = GetCurrentGoal(activate);
        return result;
    }

    // The slowest window decides. If the speed products of two windows are 2 and 0.5, their times
    // are 0.5 and 2 seconds, and the result is 2. Windows without the goal, or with a product of
    // zero or less, add nothing, which also avoids dividing by zero.
    float MenuGUI::GetBlendTime(bool activate, const double& blendSpeed) const
    {
        const std::shared_ptr<MenuGUIGoal> goal = GetGoal(activate, GetCurrentGoal(activate));
        if (!goal)
            return 0.0f;
        const float factor = float(goal->SPEED * (blendSpeed < 0.0 ? 1.0 : blendSpeed));
        float longest = 0.0f;
        for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
        {
            const Engine::GUIAnimGoal* animGoal = window->FindAnimGoal(goal->ANIM_GOAL);
            if (animGoal && animGoal->speed * factor > 0.0f)
                longest = std::max(longest, 1.0f / (animGoal->speed * factor));
        }
        return longest;
    }

    // A window that is still blending does not count as arrived. Without a goal the answer is
    // false, while a group with a goal but no windows counts as being there.
    bool MenuGUI::IsAtGoal(bool activate) const
    {
        const std::shared_ptr<MenuGUIGoal> goal = GetGoal(activate, GetCurrentGoal(activate));
        if (!goal)
            return false;
        return std::all_of(windows.begin(), windows.end(), [&goal](const std::shared_ptr<Engine::GUIWindow>& window) {
            return !window->IsBlending() && window->GetCurrentGoalName() == goal->ANIM_GOAL;
        });
    }

    void MenuGUI::activateDeactivatePriv(bool activate, const double& speed)
    {
        // The goal is looked up when the blend starts, not when it was queued. A delayed request
        // stores only direction, speed and wait, so it follows a goal changed in the meantime.
        const std::shared_ptr<MenuGUIGoal> goal = GetGoal(activate, GetCurrentGoal(activate));
        if (!goal)
            return;
        GUILog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, L"Menues::MenuGUI::activateDeactivatePriv",
                       activate ? L" ACTIVATE " : L" DEACTIVATE ", L" \"", goal->ANIM_GOAL, L"\"");
        const float blendSpeed = float(goal->SPEED * effectiveSpeed(speed));
        for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
        {
            float sleepTime = 0.0f;
            if (!activate && setToSleep)
            {
                const Engine::GUIAnimGoal* animGoal = window->FindAnimGoal(goal->ANIM_GOAL);
                // The sleep time is the length of the blend, scaled by the multiplier. A goal
                // speed of 0.5 at blend speed 2 gives 1 second, and a multiplier of 1.5 makes it
                // 1.5. If the product is not positive, the time stays 0.
                if (animGoal && animGoal->speed * blendSpeed > 0.0f)
                    sleepTime = 1.0f / (animGoal->speed * blendSpeed);
                sleepTime *= setToSleepMult;
            }
            Engine::GUIWindow::BlendToAnimGoalParams request(goal->ANIM_GOAL, blendSpeed, 0.0f,
                                                             Engine::GUIDelayDelType::DEL_ALL, false);
            window->BlendToAnimGoal(request);
            if (setToSleep)
                window->SetSleepTimer(activate ? -1.0f : sleepTime);
            // The window asks its ancestors as far as their CAN_BRING_TO_FRONT allows.
            if (goal->BRING_TO_FRONT)
                window->BringToFront(nullptr);
        }
    }

    void MenuGUI::Update(const float& seconds)
    {
        for (size_t i = 0; i < delayed.size();)
        {
            delayed[i].delay -= seconds;
            if (delayed[i].delay <= 0.0f)
            {
                // The request is copied because erasing invalidates the element. The erase moves
                // the next request into slot i, so i must not advance here or that request would
                // miss this step.
                const DelayedRequest due = delayed[i];
                delayed.erase(delayed.begin() + std::ptrdiff_t(i));
                activateDeactivatePriv(due.activate, due.speed);
            }
            else
            {
                Engine::StepDue::Within(delayed[i].delay);
                ++i;
            }
        }
        // The visit is requested anew after each update while something is waiting, and no longer
        // once the queue is empty. Nested groups do the same for their own queues.
        if (!delayed.empty())
            RequestVisit(manager);
        for (MenuGUI& sub : subGUIs)
            sub.Update(seconds);
    }

    void MenuGUI::ClearDelayed()
    {
        delayed.clear();
        for (MenuGUI& sub : subGUIs)
            sub.ClearDelayed();
    }
}
