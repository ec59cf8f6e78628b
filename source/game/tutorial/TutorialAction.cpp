/*
 * Builds the tutorial's actions from XML and carries them out on the user interface. Create picks
 * the class; each constructor first copies the settings of a PREFAB template, if one is named, and
 * then lays the element's own attributes over them, so the order of steps in a constructor decides
 * which value wins. Window paths and other lists are added to those of the template instead of
 * replacing them. Only the focus action has a Stop of its own; what the other two change stays
 * when the page goes.
 */
#include "game/tutorial/TutorialAction.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialRead.h"

namespace Tutorial
{
    namespace
    {
        // Empty once the GUI system is gone, so callers test the result; holding it keeps the
        // system alive while they work with it.
        std::shared_ptr<Engine::GUISystem> Gui()
        {
            return Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock();
        }

        // Every text property of the child element, in order.
        std::vector<std::wstring> Properties(const Engine::XML::Node& action, const wchar_t* child)
        {
            // Only the values count, the property names are dropped; a missing child gives an
            // empty list.
            std::vector<std::wstring> values;
            if (const Engine::XML::Node* list = action.GetChild(child, -1, false))
                for (const Engine::XML::Property& property : list->GetProperties())
                    values.push_back(property.GetValue());
            return values;
        }

    }

    // Adds to what is already held. The constructors call it after copying a template, so a
    // template with window A and an element with window B work on both.
    void ActionWindows::Read(const Engine::XML::Node& action)
    {
        for (std::wstring& path : Properties(action, L"GUIWINDOWS"))
        {
            // A path that finds its window is dropped and only the window is kept; one that finds
            // nothing is kept as text for Resolve. Empty paths are left out, or they would be
            // looked up in vain at every Do.
            if (std::shared_ptr<Engine::GUIWindow> window = LookUpWindow(path))
                found.push_back(std::move(window));
            else if (!path.empty())
                pending.push_back(std::move(path));
        }
    }

    void ActionWindows::Append(const ActionWindows& other)
    {
        found.insert(found.end(), other.found.begin(), other.found.end());
        pending.insert(pending.end(), other.pending.begin(), other.pending.end());
    }

    std::vector<std::shared_ptr<Engine::GUIWindow>> ActionWindows::Resolve() const
    {
        // Works on a copy, so found and pending stay as they were read. With found {A} and pending
        // {B, C}, of which only B exists now, the answer is {A, B}; C gets its chance at the next
        // call. Duplicates are not removed, so a window listed twice is worked on twice.
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows = found;
        for (const std::wstring& path : pending)
            if (std::shared_ptr<Engine::GUIWindow> window = LookUpWindow(path))
                windows.push_back(std::move(window));
        return windows;
    }

    // The caller owns the new action; readPrefabs in the manager puts it into a shared_ptr at
    // once. A missing TYPE leaves the string empty and so ends in a blend too.
    IAction* IAction::Create(TutorialManager* manager, const Engine::XML::Node& action)
    {
        std::wstring type;
        action.GetAttributeValue(type, L"TYPE");
        if (type == L"SET_ANIMATION")
            return new SetAnimationToGuiAction(manager, action);
        if (type == L"CHANGE_FOCUS_PARAMS")
            return new ChangeGuisystemUserFocusParamsAction(manager, action);
        return new BlendToAnimGoalAction(manager, action);
    }

    IAction::IAction(TutorialManager* manager, const Engine::XML::Node& action)
        : Engine::NamedObject(action), Manager(manager)
    {
    }

    template <class T>
    const T* IAction::prefab(const Engine::XML::Node& action) const
    {
        std::wstring name;
        // No manager or no PREFAB attribute is the ordinary case and passes without a log line.
        if (!Manager || !action.GetAttributeValue(name, L"PREFAB"))
            return nullptr;
        const std::shared_ptr<IAction> found = Manager->GetActionPrefab(name);
        // The cast gives null for a null pointer as well, so an unknown name and a template of
        // another kind share the warning below. The plain pointer outlives the local found because
        // the manager's map still holds the template; the constructors copy from it at once and do
        // not keep it.
        const T* kind = dynamic_cast<const T*>(found.get());
        if (!kind)
            TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, L"Tutorial::IAction PREFAB \"", name,
                                found ? L"\" is an action template of another kind" : L"\" names no action template",
                                Engine::XML::Location(action));
        return kind;
    }

    // ---- blends ----

    BlendToAnimGoalAction::BlendToAnimGoalAction(TutorialManager* manager, const Engine::XML::Node& action)
        : IAction(manager, action)
    {
        // The template comes first, so that every attribute read below can override it.
        if (const BlendToAnimGoalAction* found = prefab<BlendToAnimGoalAction>(action))
        {
            GuiWindows = found->GuiWindows;
            UseAnimGoal = found->UseAnimGoal;
            AnimGoal = found->AnimGoal;
            Speed = found->Speed;
            Undo = found->Undo;
            IgnoreAnimGoals = found->IgnoreAnimGoals;
        }
        // Four attributes decide between goal and history, and the last one present wins. UNDO="2"
        // with ANIMGOAL="x" blends to x; adding USE_UNDO="1" turns it back into two steps of
        // history; USE_ANIMGOAL has the final word. Changing the order changes what such elements
        // do.
        if (action.GetAttributeValue(Undo, L"UNDO"))
            UseAnimGoal = false;
        if (action.GetAttributeValue(AnimGoal, L"ANIMGOAL"))
            UseAnimGoal = true;
        bool flag = false;
        if (action.GetAttributeValue(flag, L"USE_UNDO"))
            UseAnimGoal = !flag;
        action.GetAttributeValue(UseAnimGoal, L"USE_ANIMGOAL");
        // The reader works on a float while Speed is a double, hence the local. It starts from the
        // template's speed, and Speed is written only when the read succeeds.
        float speed = static_cast<float>(Speed);
        if (ReadFinite(action, L"SPEED", speed, L"Tutorial::BlendToAnimGoalAction"))
            Speed = speed;
        for (std::wstring& name : Properties(action, L"IGNORE_ANIMGOALS"))
            IgnoreAnimGoals.push_back(std::move(name));
        GuiWindows.Read(action);
    }

    void BlendToAnimGoalAction::Do()
    {
        for (const std::shared_ptr<Engine::GUIWindow>& window : GuiWindows.Resolve())
        {
            // IgnoreAnimGoals goes along only with a step back through the history; a blend to a
            // named goal does not use it.
            if (UseAnimGoal)
            {
                Engine::GUIWindow::BlendToAnimGoalParams request(AnimGoal, static_cast<float>(Speed), 0.0f,
                                                                 Engine::GUIDelayDelType::DEL_ALL, false);
                window->BlendToAnimGoal(request);
            }
            else
            {
                // The window counts its history forward: a step back is negative.
                Engine::GUIWindow::BlendToAnimGoalParams request(-Undo, static_cast<float>(Speed), IgnoreAnimGoals,
                                                                 false);
                window->BlendToAnimGoal(request);
            }
        }
    }

    // ---- animations into windows ----

    SetAnimationToGuiAction::SetAnimationToGuiAction(TutorialManager* manager, const Engine::XML::Node& action)
        : IAction(manager, action)
    {
        // The template's animation is shared, not cloned: actions made from it without an
        // ANIMATION of their own put the same object into their windows.
        if (const SetAnimationToGuiAction* found = prefab<SetAnimationToGuiAction>(action))
        {
            GuiWindows = found->GuiWindows;
            Animation = found->Animation;
            TextureGoal = found->TextureGoal;
        }
        std::wstring name;
        if (action.GetAttributeValue(name, L"ANIMATION"))
            Animation = CloneAnimation(name);
        action.GetAttributeValue(TextureGoal, L"TEXTUREGOAL");
        GuiWindows.Read(action);
    }

    void SetAnimationToGuiAction::Do()
    {
        // Each window gets the same animation object, so a change to that object reaches all of
        // them.
        for (const std::shared_ptr<Engine::GUIWindow>& window : GuiWindows.Resolve())
        {
            // The window owns its texture sets; it hands them out read-only.
            auto& textures = const_cast<Engine::GUITextures&>(window->GetTextureGoal(TextureGoal));
            textures.SetAnimation(Animation);
            window->InvalidateFromState();
        }
    }

    // ---- the user's focus ----

    ChangeGuisystemUserFocusParamsAction::ChangeGuisystemUserFocusParamsAction(TutorialManager* manager,
                                                                               const Engine::XML::Node& action)
        : IAction(manager, action)
    {
        if (const ChangeGuisystemUserFocusParamsAction* found = prefab<ChangeGuisystemUserFocusParamsAction>(action))
        {
            Clear = found->Clear;
            ClearOnStop = found->ClearOnStop;
            // The lists are copied one by one, as Do hands the pointers themselves to the GUI
            // system; sharing them would tie this action to its template.
            for (const std::shared_ptr<Engine::SearchWindowParamsList>& params : found->Params)
                Params.push_back(std::make_shared<Engine::SearchWindowParamsList>(*params));
        }
        action.GetAttributeValue(Clear, L"CLEAR");
        action.GetAttributeValue(ClearOnStop, L"CLEAR_ONSTOP");
        for (const Engine::XML::Node* params : action.GetChildren(L"PARAMS", false))
            Params.push_back(std::make_shared<Engine::SearchWindowParamsList>(*params));
    }

    // Written out because the default copy would share the parameter lists between an action and
    // its clone. A new member must be added here by hand, or Clone loses it.
    ChangeGuisystemUserFocusParamsAction::ChangeGuisystemUserFocusParamsAction(
        const ChangeGuisystemUserFocusParamsAction& other)
        : IAction(other), Clear(other.Clear), ClearOnStop(other.ClearOnStop)
    {
        for (const std::shared_ptr<Engine::SearchWindowParamsList>& params : other.Params)
            Params.push_back(std::make_shared<Engine::SearchWindowParamsList>(*params));
    }

    void ChangeGuisystemUserFocusParamsAction::Do()
    {
        const std::shared_ptr<Engine::GUISystem> gui = Gui();
        if (!gui)
            return;
        // Clearing comes before adding, or the action would wipe out its own parameters.
        if (Clear)
            gui->ClearUserFocusParams();
        for (const std::shared_ptr<Engine::SearchWindowParamsList>& params : Params)
            gui->AddUserFocusParams(params);
    }

    void ChangeGuisystemUserFocusParamsAction::Stop()
    {
        // The clearing is not limited to the parameters this action added: those set by others go
        // as well.
        if (!ClearOnStop)
            return;
        if (const std::shared_ptr<Engine::GUISystem> gui = Gui())
            gui->ClearUserFocusParams();
    }
}
