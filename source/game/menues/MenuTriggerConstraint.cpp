/*
 * Turns window events, input combos and nested triggers into an on/off state and announces its
 * changes as start, end and active signals. Loading fills the mode flags and sources from XML,
 * activation stamps the input event counter and connects the sources, and from then on events and
 * per-frame checks lead to an evaluation. An event is recorded as the counter value at which it
 * came and is compared with the activation stamp, so older input does not count. An evaluation is
 * made once per counter step and its answer reused, unless a click resets the evaluation stamp.
 * Code that changes what an evaluation reads must call unsettle, or the per-frame check may skip
 * the trigger.
 */
#include "game/menues/MenuTriggerConstraint.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputStates.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuStepGuard.h"

#include <sstream>

namespace Menues
{
    namespace
    {
        // Shared by all slots a trigger connects, both to windows and to its sub-triggers.
        constexpr uint32_t kMenuTriggerConstraintSlotPriority = 0x7FFFFFFF;
        // Given to every trigger by the base constructor; cloneAs then replaces it with the
        // priority of the trigger it copies.
        constexpr uint32_t kTriggerPriority = 0x80000000u;

        // The word, such as Start or End, goes between the method and the quoted name; with a null
        // word only those two are written.
        void MenuTriggerConstraintDebug(const wchar_t* method, const std::wstring& name, const wchar_t* word = nullptr)
        {
            if (word)
                TriggerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, method, L" ", word, L" \"", name,
                                   L"\"");
            else
                TriggerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L4, method, L" \"", name, L"\"");
        }

        // Most checks give the id the last one gave: it is written only when it differs.
        void TakeId(std::wstring& into, const std::wstring& id)
        {
            if (into != id)
                into = id;
        }
    }

    // A text with a '|' is looked up as one path, while a plain name may add several windows.
    // Without a manager or a GUI system every name counts as missing and is logged, so the result
    // is then the number of texts.
    int ReadWindows(MenuManager* manager, const Engine::XML::Node& names, WindowList& out, const Engine::UnitLog& log,
                    const wchar_t* method)
    {
        std::vector<std::wstring> texts;
        names.GetPropertyValues(texts);
        Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
        int missing = 0;
        for (const std::wstring& text : texts)
        {
            // Stays 0 unless a lookup succeeds, so a missing system and an unknown name end in the
            // same warning below.
            uint32_t found = 0;
            if (system && text.find(L'|') != std::wstring::npos)
            {
                std::shared_ptr<Engine::GUIWindow> window;
                if (system->GetWindow(window, text))
                {
                    out.push_back(window);
                    found = 1;
                }
            }
            else if (system)
                found = system->FindWindows(out, Engine::SearchWindowParams(text, true, true));
            if (!found)
            {
                ++missing;
                log.Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, method, L" no window \"", text, L"\"",
                          Engine::XML::Location(names));
            }
        }
        return missing;
    }

    MenuTriggerConstraint::MenuTriggerConstraint(MenuManager* manager) : manager(manager)
    {
        SetPriority(kTriggerPriority);
    }

    // The input controllers were handed a bare this pointer, so the registration must be gone
    // before the object is. The manager is a plain pointer too and has to outlive a registered
    // trigger.
    MenuTriggerConstraint::~MenuTriggerConstraint()
    {
        unregister();
    }

    // May be called any number of times: the flag lets only the first call after a registration
    // reach the controllers, so deactivation followed by destruction removes the trigger once.
    void MenuTriggerConstraint::unregister()
    {
        if (!registered)
            return;
        registered = false;
        if (Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr)
            controls->RemoveControlElement(this);
    }

    // The trigger passed in must not be null, since it is used even when node has no TRIGGER
    // child.
    void MenuTriggerConstraint::ReadOwnerTrigger(std::shared_ptr<MenuTriggerConstraint>& trigger, MenuManager* manager,
                                                 const Engine::XML::Node& node,
                                                 SigSlot::has_slots<SigSlot::multi_threaded_local>* owner,
                                                 const std::wstring& ownerName)
    {
        if (const Engine::XML::Node* triggerNode = node.FindChild(L"TRIGGER"))
        {
            // Somebody else may still share the old trigger, so dropping the pointer alone would
            // not keep its signals from the owner. The owner's slots are not connected to the new
            // trigger here; that is left to the caller.
            trigger->ActiveSignal.disconnect(owner);
            trigger->StartSignal.disconnect(owner);
            trigger->EndSignal.disconnect(owner);
            trigger = Create(manager, *triggerNode);
        }
        // Applies to a kept trigger as well as a new one. An owner named MENU gives MENU_TRIGGER,
        // and a trigger with a name of its own keeps it.
        if (trigger->GetName() == L"UNNAMED")
            trigger->SetName(ownerName + L"_TRIGGER");
    }

    // A missing TYPE leaves the text empty and so gives the standard kind. Load calls this for
    // each TRIGGER child, so nested triggers are built depth first.
    std::shared_ptr<MenuTriggerConstraint> MenuTriggerConstraint::Create(MenuManager* manager,
                                                                         const Engine::XML::Node& node)
    {
        std::wstring type;
        node.GetAttributeValue(type, L"TYPE");
        std::shared_ptr<MenuTriggerConstraint> trigger;
        if (type == L"NULL")
            trigger = std::make_shared<NullMenuTriggerConstraint>(manager);
        else if (type == L"TOGGLE")
            trigger = std::make_shared<ToggleMenuTriggerConstraint>(manager);
        else
            trigger = std::make_shared<BaseMenuTriggerConstraint>(manager);
        // Load is virtual and runs on the finished object, so a toggle trigger reads its own
        // attributes too.
        trigger->Load(node);
        return trigger;
    }

    // Appends to out, so combos taken from a prefab stay in front of those read here. Each child
    // element is one combo, and its names are the controls that must hold together.
    void MenuTriggerConstraint::readCombos(const Engine::XML::Node& node, const std::wstring& childName,
                                           std::vector<InputCombo>& out)
    {
        Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr;
        for (const Engine::XML::Node* comboNode : node.GetChildren(childName, false))
        {
            std::vector<std::wstring> names;
            comboNode->GetPropertyValues(names);
            InputCombo combo;
            for (const std::wstring& name : names)
            {
                std::shared_ptr<Engine::InputControl> control = controls ? controls->Get(name) : nullptr;
                if (control)
                    combo.push_back(control);
                else
                {
                    // Remembered as well as logged: evaluateCommon uses the list to tell a trigger
                    // that lost its sources from one that never named any. The combo goes on with
                    // the controls that were found, so A and B with B unknown holds on A alone.
                    missingNames.push_back(name);
                    TriggerLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                       L"Menues::MenuTriggerConstraint::Load", L" no input control \"", name, L"\"",
                                       Engine::XML::Location(*comboNode));
                }
            }
            // A combo of which no control was found is dropped, which lets an empty list mean that
            // there is nothing to test.
            if (!combo.empty())
                out.push_back(std::move(combo));
        }
    }

    // The order matters: the prefab is copied first, the CLEAR attributes then drop what it
    // brought, and only after that are the node's own sources added to what is left.
    void MenuTriggerConstraint::Load(const Engine::XML::Node& node)
    {
        unsettle();
        Engine::ActiveInputElement::Load(node);
        std::wstring prefabName;
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            // This is the base CopyFrom, which is not virtual; the toggle kind copies its extra
            // fields in its own Load before coming here.
            if (const std::shared_ptr<MenuTriggerConstraint> prefab = manager->GetTriggerPrefab(prefabName))
                CopyFrom(*prefab);
        }
        if (IsSet(node, L"CLEAR_TRIGGERS"))
            subTriggers.clear();
        if (IsSet(node, L"CLEAR_INPUTCOMBOS"))
            inputCombos.clear();
        if (IsSet(node, L"CLEAR_GUIWINDOWS"))
            windows.clear();
        for (const Engine::XML::Node* child : node.GetChildren(L"TRIGGER", false))
        {
            std::shared_ptr<MenuTriggerConstraint> sub = Create(manager, *child);
            // All three signals lead to the same slot, because a start, an end or a continued on
            // state of a sub-trigger can each change this trigger's answer.
            sub->ActiveSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            sub->StartSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            sub->EndSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            subTriggers.push_back(std::move(sub));
        }
        // Taken after the prefab copy, which replaces the list, so the warning at the end names
        // only what this node failed to find.
        const size_t missingBefore = missingNames.size();
        readCombos(node, L"INPUTCOMBO", inputCombos);
        if (const Engine::XML::Node* names = node.FindChild(L"GUIWINDOWS"))
        {
            std::vector<std::wstring> texts;
            names->GetPropertyValues(texts);
            const size_t before = windows.size();
            WindowList found;
            ReadWindows(manager, *names, found, TriggerLog(), L"Menues::MenuTriggerConstraint::Load");
            windows.insert(windows.end(), found.begin(), found.end());
            // Window names are noted as missing only when none of them matched. With two names and
            // one found, the trigger can still work and the other name is just logged by
            // ReadWindows.
            if (windows.size() == before)
                missingNames.insert(missingNames.end(), texts.begin(), texts.end());
        }
        std::wstring modeText;
        if (node.GetAttributeValue(modeText, L"MODE"))
        {
            std::wistringstream words(modeText);
            std::wstring word;
            // Starts from zero, so a MODE attribute replaces a prefab's mode instead of adding to
            // it. Words apply from left to right: "A B !A" leaves B, while "!A A" leaves A.
            int32_t flags = 0;
            while (words >> word)
            {
                if (word[0] == L'!')
                    flags &= ~int32_t(MenuTriggerMode::FromString(word.substr(1)));
                else
                    flags |= int32_t(MenuTriggerMode::FromString(word));
            }
            mode = flags;
        }
        std::wstring orText;
        if (node.GetAttributeValue(orText, L"OR"))
        {
            // OR is the inverse of AND: 1 clears AND and 0 sets it. Text that the stream cannot
            // read as 0 or 1 leaves AND as it was.
            std::wistringstream stream(orText);
            bool value = false;
            if (stream >> value)
                AND = !value;
        }
        // Read after OR, so AND has the last word when a node gives both.
        node.GetAttributeValue(AND, L"AND");
        node.GetAttributeValue(CHECK_ONACTIVEFLANKE, L"CHECK_ONACTIVEFLANKE");
        node.GetAttributeValue(FOCUS_TIME, L"FOCUS_TIME");
        node.GetAttributeValue(ID_VALUE, L"ID_VALUE");

        // A trigger that asked for windows or controls and found none of them must not fire
        // the moment its menu shows: it waits for sources it will never get.
        const int32_t sources = mode & (kWindowFlags | MenuTriggerMode::INPUT_CONTROL);
        // Keeps the flags that still have something behind them. A mode asking for windows and
        // controls, with no window but one combo found, keeps INPUT_CONTROL and gets no warning.
        int32_t usable = sources;
        if (inputCombos.empty())
            usable &= ~int32_t(MenuTriggerMode::INPUT_CONTROL);
        if (windows.empty())
            usable &= ~kWindowFlags;
        if (sources != 0 && usable == 0 && missingNames.size() > missingBefore)
        {
            std::wstring names;
            for (size_t i = missingBefore; i < missingNames.size(); ++i)
                names += (i == missingBefore ? L"\"" : L", \"") + missingNames[i] + L"\"";
            TriggerLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::MenuTriggerConstraint::Load",
                               L" a trigger that never fires: nothing found of ", names, Engine::XML::Location(node));
        }
    }

    // Windows and controls are shared with the other trigger, but sub-triggers are cloned, because
    // each has its own state and signal connections. Name and priority are left to cloneAs, and
    // the registration with the input controllers stays a matter of each object.
    void MenuTriggerConstraint::CopyFrom(const MenuTriggerConstraint& other)
    {
        unsettle();
        mode = other.mode;
        windows = other.windows;
        inputCombos = other.inputCombos;
        clickStamp1 = other.clickStamp1;
        clickStamp2 = other.clickStamp2;
        dblClickStamp1 = other.dblClickStamp1;
        dblClickStamp2 = other.dblClickStamp2;
        textStamp = other.textStamp;
        hasFocus = other.hasFocus;
        FOCUS_TIME = other.FOCUS_TIME;
        AND = other.AND;
        activationStamp = other.activationStamp;
        inputSeen = other.inputSeen;
        state = other.state;
        CHECK_ONACTIVEFLANKE = other.CHECK_ONACTIVEFLANKE;
        missingNames = other.missingNames;
        // The old sub-triggers may be shared elsewhere, so they are cut off from this trigger
        // before the list lets them go.
        for (const std::shared_ptr<MenuTriggerConstraint>& sub : subTriggers)
        {
            sub->ActiveSignal.disconnect(this);
            sub->StartSignal.disconnect(this);
            sub->EndSignal.disconnect(this);
        }
        subTriggers.clear();
        for (const std::shared_ptr<MenuTriggerConstraint>& sub : other.subTriggers)
        {
            // Clone returns a new object that the shared pointer takes over. The clone comes
            // without connections to this trigger, hence the three below.
            std::shared_ptr<MenuTriggerConstraint> copy(sub->Clone());
            copy->ActiveSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            copy->StartSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            copy->EndSignal.connect(this, &MenuTriggerConstraint::onSubTrigger, kMenuTriggerConstraintSlotPriority);
            subTriggers.push_back(std::move(copy));
        }
    }

    // Works in two stages: any one of the trigger's own conditions must hold, and only then are
    // the sub-triggers asked. When the answer is no, outId keeps its value. raw repeats the result
    // for the toggle kind, which looks for its rising edge.
    bool MenuTriggerConstraint::evaluateCommon(std::wstring& outId, const std::vector<InputCombo>* combosToTest,
                                               bool& raw)
    {
        raw = false;
        if (activationStamp == kInactive)
            return false;
        const uint64_t counter = Engine::InputControllerManager::EventCounter;
        if (counter == evaluationStamp)
            return false;
        evaluationStamp = counter;
        ++evaluations;
        // Stamps must be later than the reference. With activation at 40, a click stamped 40 does
        // not count and one stamped 41 does; with CHECK_ONACTIVEFLANKE the reference is 39, so the
        // click at 40 counts too.
        const uint64_t reference = CHECK_ONACTIVEFLANKE ? activationStamp - 1 : activationStamp;
        const auto later = [reference](uint64_t stamp) { return stamp > reference; };
        int32_t flags = mode;
        // Flags without a source behind them are ignored, so they neither hold the trigger back
        // nor satisfy it.
        if (inputCombos.empty())
            flags &= ~int32_t(MenuTriggerMode::INPUT_CONTROL);
        if (windows.empty())
            flags &= ~kWindowFlags;
        bool result = false;
        if (flags == 0)
        {
            // Without usable conditions a trigger is always satisfied, unless it asked for
            // sources and lost every one of them because nothing matched their names.
            const int32_t sources = mode & (kWindowFlags | MenuTriggerMode::INPUT_CONTROL);
            // Mode 0 gives true, and so does a window flag for which no window was ever named. The
            // same flag with one named window that was not found gives false.
            result = sources == 0 || missingNames.empty();
        }
        if ((flags & MenuTriggerMode::GUI_ACTION1) && later(clickStamp1))
            result = true;
        if ((flags & MenuTriggerMode::GUI_ACTION2) && later(clickStamp2))
            result = true;
        if ((flags & MenuTriggerMode::GUI_ACTION1_DBL) && later(dblClickStamp1))
            result = true;
        if ((flags & MenuTriggerMode::GUI_ACTION2_DBL) && later(dblClickStamp2))
            result = true;
        if ((flags & MenuTriggerMode::GUI_TEXT_CHANGED) && later(textStamp))
            result = true;
        if ((flags & MenuTriggerMode::GUI_FOCUS) && hasFocus)
        {
            for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
            {
                window->GetQuad();
                window->GetColor();
                window->GetAlpha();
                window->IsEnabled();
                // hasFocus does not tell which window has the focus, so each one's own time is
                // compared and one is enough. With FOCUS_TIME 0.5 a time of 0.3 fails, and
                // checkUnsettled then asks for another visit until the time is reached.
                if (window->GetDrawState().focusTime >= FOCUS_TIME)
                {
                    result = true;
                    break;
                }
            }
        }
        // inputSeen stays false until a first control start when the manager makes triggers wait
        // for initial input; combos are not tested before that.
        if ((flags & MenuTriggerMode::INPUT_CONTROL) && inputSeen && combosToTest)
        {
            for (const InputCombo& combo : *combosToTest)
            {
                bool holds = !combo.empty();
                // Every control must be active and must have started after the activation: with
                // activation at 40, a key held since 38 does not count until it is pressed again.
                // The loop goes on after a failure, so each control still gets its Check.
                for (const std::shared_ptr<Engine::InputControl>& control : combo)
                {
                    control->Check(false, nullptr);
                    if (!control->IsActive() || !later(control->GetState().startStamp))
                        holds = false;
                }
                if (holds)
                    result = true;
            }
        }
        if (!result)
            return false;
        // Sub-triggers write their id over ID_VALUE when they are satisfied, so with several of
        // them the last satisfied one in list order gives the id.
        std::wstring working = ID_VALUE;
        if (!subTriggers.empty())
        {
            // The trigger's own condition has done its work as a gate and must not satisfy the OR
            // by itself. If it holds and the subs answer false and true, OR gives true and AND
            // gives false.
            if (!AND)
                result = false;
            for (const std::shared_ptr<MenuTriggerConstraint>& sub : subTriggers)
            {
                // Called before the combining, so no sub-trigger is skipped once the result is
                // clear. One already evaluated in this counter step answers from its stored state.
                const bool subResult = sub->Evaluate(working);
                result = AND ? (result && subResult) : (result || subResult);
            }
        }
        raw = result;
        if (result)
        {
            TakeId(currentId, working);
            TakeId(outId, working);
        }
        return result;
    }

    // Answers yes whether or not it is active and notes no evaluation stamp. It sets state itself,
    // so GetState is right even when only a parent trigger asked.
    bool NullMenuTriggerConstraint::Evaluate(std::wstring& outId)
    {
        state = true;
        TakeId(outId, ID_VALUE);
        return true;
    }

    // The inactive test comes first, so a deactivated trigger reads as off even if it was on in
    // the same counter step.
    bool MenuTriggerConstraint::answeredAlready(std::wstring& outId, bool& result) const
    {
        if (activationStamp == kInactive)
        {
            result = false;
            return true;
        }
        if (Engine::InputControllerManager::EventCounter != evaluationStamp)
            return false;
        if (state)
            outId = currentId;
        result = state;
        return true;
    }

    bool BaseMenuTriggerConstraint::Evaluate(std::wstring& outId)
    {
        bool known = false;
        if (answeredAlready(outId, known))
            return known;
        bool raw = false;
        return evaluateCommon(outId, &inputCombos, raw);
    }

    // Tests the combos that would cause the next flip: the activation ones while off, the
    // deactivation ones while on. The condition only flips toggleState, and toggleState is the
    // answer.
    bool ToggleMenuTriggerConstraint::Evaluate(std::wstring& outId)
    {
        bool known = false;
        if (answeredAlready(outId, known))
            return known;
        bool raw = false;
        std::wstring working;
        evaluateCommon(working, toggleState ? &deactivationCombos : &activationCombos, raw);
        // Only a change from false to true flips. From off, the raw results 0, 1, 1, 0, 1 give
        // off, on, on, on, off, so holding a key does not make the trigger flicker.
        if (raw && !lastRaw)
            toggleState = !toggleState;
        lastRaw = raw;
        if (toggleState)
        {
            TakeId(currentId, working);
            TakeId(outId, working);
        }
        return toggleState;
    }

    bool MenuTriggerConstraint::evaluateAndAnnounce()
    {
        // Must be read before Evaluate, because the null kind sets state inside it; read
        // afterwards, its start would never be seen.
        const bool old = state;
        state = Evaluate(currentId);
        if (state != old)
            RequestVisit(manager);
        if (state && !old)
        {
            MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::checkDoEvents", GetName(), L"Start");
            StartSignal.emit(currentId);
        }
        else if (!state && old)
        {
            MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::checkDoEvents", GetName(), L"End");
            // An evaluation that ends off leaves currentId alone, so the end normally carries the
            // id the trigger had while it was on.
            EndSignal.emit(currentId);
        }
        return state && old;
    }

    // A mode flag alone does not keep a trigger awake: without combos or windows evaluateCommon
    // drops that flag, so nothing there needs to be polled.
    bool MenuTriggerConstraint::changesOnlyByEvents() const
    {
        if (!subTriggers.empty())
            return false;
        if ((mode & MenuTriggerMode::INPUT_CONTROL) && !inputCombos.empty())
            return false;
        return !((mode & MenuTriggerMode::GUI_FOCUS) && hasFocus && !windows.empty());
    }

    void MenuTriggerConstraint::checkUnsettled(const double& elapsed)
    {
        // Slots called during this check may unsettle the trigger again. The changed count shows
        // that below, where the settled flag alone would be overwritten.
        const uint32_t unsettlesBefore = unsettles;
        const bool old = state;
        // Sub-triggers are checked first, so that this trigger's evaluation can build on their new
        // states; their signals may already reach onSubTrigger from here.
        for (const std::shared_ptr<MenuTriggerConstraint>& sub : subTriggers)
            sub->checkDoEvents(elapsed);
        if (evaluateAndAnnounce())
            ActiveSignal.emit(currentId);
        // A click or text taken counts until the next check: that one must come. Focus held
        // counts once it lasted long enough, which time alone brings.
        const bool stampsTaken = clickStamp1 != 0 || clickStamp2 != 0 || textStamp != 0;
        if (stampsTaken || (hasFocus && !state && (mode & MenuTriggerMode::GUI_FOCUS) && FOCUS_TIME > 0.0f))
            RequestVisit(manager);
        // Cleared only after the evaluation, so a click is seen by one per-frame check and then
        // forgotten; the evaluation in the next counter step can turn the trigger off and announce
        // the end.
        clickStamp1 = 0;
        clickStamp2 = 0;
        textStamp = 0;
        // After a click, the check that takes the stamp does not settle, nor does the one that
        // turns the trigger off. The next one that finds nothing changed does, and later checks
        // are skipped until an event comes.
        settled = unsettles == unsettlesBefore && state == old && !stampsTaken && changesOnlyByEvents();
    }

    // Sends at most one signal itself: a start or end has already gone out when
    // evaluateAndAnnounce returns false.
    void MenuTriggerConstraint::checkDoEvents(const bool& onActivate)
    {
        unsettle();
        if (!evaluateAndAnnounce())
            return;
        // A trigger that was already on before the activation shows no rising edge, so its start
        // is sent here. The null kind depends on this from its second activation on, as its state
        // never goes back to false.
        if (onActivate)
        {
            MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::checkDoEvents", GetName(), L"StartOnActivate");
            StartSignal.emit(currentId);
        }
        else
            ActiveSignal.emit(currentId);
    }

    int32_t MenuTriggerConstraint::onClick(Engine::GUIWindow&, const Engine::CursorAction::Enumeration& action)
    {
        takeClick(action, MenuTriggerMode::GUI_ACTION1, MenuTriggerMode::GUI_ACTION2, clickStamp1, clickStamp2,
                  L"Menues::MenuTriggerConstraint::onClick");
        return 0;
    }

    int32_t MenuTriggerConstraint::onDBLClick(Engine::GUIWindow&, const Engine::CursorAction::Enumeration& action)
    {
        takeClick(action, MenuTriggerMode::GUI_ACTION1_DBL, MenuTriggerMode::GUI_ACTION2_DBL, dblClickStamp1,
                  dblClickStamp2, L"Menues::MenuTriggerConstraint::onDBLClick");
        return 0;
    }

    void MenuTriggerConstraint::takeClick(const Engine::CursorAction::Enumeration& action, const int32_t& mode1,
                                          const int32_t& mode2, uint64_t& stamp1, uint64_t& stamp2,
                                          const wchar_t* method)
    {
        // The lock is held while the signals go out. A Win32 critical section can be entered again
        // by the thread that owns it, so slots on the same thread may take a StepGuard of their
        // own.
        StepGuard guard(manager);
        if (!IsActive())
            return;
        unsettle();
        if (action == Engine::CursorAction::ACTION1 && (mode & mode1))
            stamp1 = Engine::InputControllerManager::EventCounter;
        else if (action == Engine::CursorAction::ACTION2 && (mode & mode2))
            stamp2 = Engine::InputControllerManager::EventCounter;
        else
            return;
        RequestVisit(manager);
        MenuTriggerConstraintDebug(method, GetName());
        // Without this, answeredAlready would return the old state if the trigger had already been
        // evaluated in this counter step, and the click would not be noticed at once.
        evaluationStamp = 0;
        checkDoEvents(false);
    }

    int32_t MenuTriggerConstraint::onGetFocus(Engine::GUIWindow&)
    {
        StepGuard guard(manager);
        if (!IsActive())
            return 0;
        unsettle();
        RequestVisit(manager);
        hasFocus = true;
        MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::onGetFocus", GetName());
        checkDoEvents(false);
        return 0;
    }

    int32_t MenuTriggerConstraint::onLoseFocus(Engine::GUIWindow&)
    {
        StepGuard guard(manager);
        MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::onLoseFocus", GetName());
        unsettle();
        // Cleared before the test for being active, so an inactive trigger that is told of the
        // loss does not carry the focus into its next activation.
        hasFocus = false;
        RequestVisit(manager);
        if (IsActive())
            checkDoEvents(false);
        return 0;
    }

    int32_t MenuTriggerConstraint::onTextChanged(Engine::GUIWindow&)
    {
        StepGuard guard(manager);
        MenuTriggerConstraintDebug(L"Menues::MenuTriggerConstraint::onTextChanged", GetName());
        // Stamped even while inactive. Such a stamp can count after the next activation only if
        // that comes in the same counter step and CHECK_ONACTIVEFLANKE is set.
        textStamp = Engine::InputControllerManager::EventCounter;
        unsettle();
        RequestVisit(manager);
        if (IsActive())
            checkDoEvents(false);
        return 0;
    }

    // Takes over the sub-trigger's id first: if this trigger was already evaluated in the current
    // counter step, no evaluation rewrites currentId, and the signals carry the id given here.
    int32_t MenuTriggerConstraint::onSubTrigger(const std::wstring& id)
    {
        currentId = id;
        checkDoEvents(false);
        return 0;
    }

    // Each slot is disconnected before it is connected, so activating twice does not make an event
    // arrive twice. Connecting and disconnecting both go by the current mode and windows, so these
    // should stay the same between the two.
    void MenuTriggerConstraint::connectWindows(bool connect)
    {
        for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
        {
            if (mode & (MenuTriggerMode::GUI_ACTION1 | MenuTriggerMode::GUI_ACTION2))
            {
                window->Clicked.disconnect(this);
                if (connect)
                    window->Clicked.connect(this, &MenuTriggerConstraint::onClick, kMenuTriggerConstraintSlotPriority);
            }
            if (mode & (MenuTriggerMode::GUI_ACTION1_DBL | MenuTriggerMode::GUI_ACTION2_DBL))
            {
                window->DoubleClicked.disconnect(this);
                if (connect)
                    window->DoubleClicked.connect(this, &MenuTriggerConstraint::onDBLClick,
                                                  kMenuTriggerConstraintSlotPriority);
            }
            if (mode & MenuTriggerMode::GUI_FOCUS)
            {
                window->FocusGained.disconnect(this);
                window->FocusLost.disconnect(this);
                if (connect)
                {
                    window->FocusGained.connect(this, &MenuTriggerConstraint::onGetFocus,
                                                kMenuTriggerConstraintSlotPriority);
                    window->FocusLost.connect(this, &MenuTriggerConstraint::onLoseFocus,
                                              kMenuTriggerConstraintSlotPriority);
                }
            }
            if (mode & MenuTriggerMode::GUI_TEXT_CHANGED)
            {
                window->GetTextObject().TextChanged.disconnect(this);
                if (connect)
                    window->GetTextObject().TextChanged.connect(this, &MenuTriggerConstraint::onTextChanged,
                                                                kMenuTriggerConstraintSlotPriority);
            }
        }
    }

    // Ends with a check, so a trigger whose conditions already hold starts during its activation
    // and not at the next per-frame check.
    void MenuTriggerConstraint::activateCommon()
    {
        unsettle();
        RequestVisit(manager);
        // Without a manager the trigger behaves as if it had to wait for initial input.
        inputSeen = !(manager ? manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT : true);
        // Set before the sub-triggers are activated: their start signals come straight back
        // through onSubTrigger, and an evaluation gives false while the stamp is still kInactive.
        activationStamp = Engine::InputControllerManager::EventCounter;
        for (const std::shared_ptr<MenuTriggerConstraint>& sub : subTriggers)
            sub->Activate();
        connectWindows(true);
        if ((mode & MenuTriggerMode::INPUT_CONTROL) && !inputCombos.empty() && !registered)
        {
            if (Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr)
            {
                controls->AddControlElement(this);
                registered = true;
            }
        }
        checkDoEvents(true);
    }

    // Sends no signal and leaves state as it is. For the standard and toggle kinds the next check
    // finds the trigger inactive and announces the end; the visit requested here is for that.
    void MenuTriggerConstraint::deactivateCommon()
    {
        unsettle();
        RequestVisit(manager);
        activationStamp = kInactive;
        inputSeen = !(manager ? manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT : true);
        clickStamp1 = 0;
        clickStamp2 = 0;
        for (const std::shared_ptr<MenuTriggerConstraint>& sub : subTriggers)
            sub->Deactivate();
        connectWindows(false);
        unregister();
    }

    void MenuTriggerConstraint::Activate()
    {
        activateCommon();
    }

    void MenuTriggerConstraint::Deactivate()
    {
        deactivateCommon();
    }

    bool MenuTriggerConstraint::onControlStart(Engine::InputControl&, Engine::ProcessedList& list)
    {
        StepGuard guard(manager);
        checkForControl(list);
        unsettle();
        // Set after the check, so when the manager waits for initial input, this first start does
        // not satisfy a combo in its own check; later evaluations do test the combos.
        inputSeen = true;
        return false;
    }

    bool MenuTriggerConstraint::onControlUpdate(Engine::InputControl&, Engine::ProcessedList& list)
    {
        StepGuard guard(manager);
        checkForControl(list);
        return false;
    }

    void MenuTriggerConstraint::checkForControl(Engine::ProcessedList& list)
    {
        unsettle();
        RequestVisit(manager);
        // Compared across the check so that the list is marked only when this control event really
        // switched the trigger on or off.
        const bool old = state;
        checkDoEvents(false);
        if (state != old)
            list.SetChanged();
    }

    // A release is handled like an update: the evaluation finds the control no longer active. The
    // lock is taken in onControlUpdate.
    bool MenuTriggerConstraint::onControlStop(Engine::InputControl& control, Engine::ProcessedList& list)
    {
        return onControlUpdate(control, list);
    }

    // The prefab's toggle fields are copied before the base Load, so the combos read below are
    // added to them. A prefab of another kind fails the cast and gives only what the base Load
    // copies.
    void ToggleMenuTriggerConstraint::Load(const Engine::XML::Node& node)
    {
        std::wstring prefabName;
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const auto prefab =
                    std::dynamic_pointer_cast<ToggleMenuTriggerConstraint>(manager->GetTriggerPrefab(prefabName)))
                CopyFrom(*prefab);
        }
        MenuTriggerConstraint::Load(node);
        ReadTriState(node, L"CHANGE_TRIGGER_ONACTIVATE", CHANGE_TRIGGER_ONACTIVATE);
        ReadTriState(node, L"CHANGE_TRIGGER_ONDEACTIVATE", CHANGE_TRIGGER_ONDEACTIVATE);
        readCombos(node, L"INPUTCOMBO_ACTIVATION", activationCombos);
        readCombos(node, L"INPUTCOMBO_DEACTIVATION", deactivationCombos);
        // The fallbacks build on each other, so the order counts. With only INPUTCOMBO given, the
        // same keys switch on and off; with only INPUTCOMBO_ACTIVATION added, those keys do both.
        if (activationCombos.empty())
            activationCombos = inputCombos;
        if (deactivationCombos.empty())
            deactivationCombos = activationCombos;
    }

    // Hides the base version, which it calls for the common part. cloneAs reaches this one through
    // its cast to the exact kind.
    void ToggleMenuTriggerConstraint::CopyFrom(const ToggleMenuTriggerConstraint& other)
    {
        deactivationCombos = other.deactivationCombos;
        activationCombos = other.activationCombos;
        CHANGE_TRIGGER_ONACTIVATE = other.CHANGE_TRIGGER_ONACTIVATE;
        CHANGE_TRIGGER_ONDEACTIVATE = other.CHANGE_TRIGGER_ONDEACTIVATE;
        lastRaw = other.lastRaw;
        toggleState = other.toggleState;
        MenuTriggerConstraint::CopyFrom(other);
    }

    void ToggleMenuTriggerConstraint::Activate()
    {
        // Must come before activateCommon, whose closing check already works with toggleState.
        // T_NONE keeps the value from the last time, so a toggle can stay on across deactivation.
        if (CHANGE_TRIGGER_ONACTIVATE != Engine::TriState::T_NONE)
            toggleState = CHANGE_TRIGGER_ONACTIVATE == Engine::TriState::T_TRUE;
        activateCommon();
    }

    void ToggleMenuTriggerConstraint::Deactivate()
    {
        // Sets what the next activation starts from, unless CHANGE_TRIGGER_ONACTIVATE replaces it.
        // While inactive the trigger reads as off whatever toggleState holds.
        if (CHANGE_TRIGGER_ONDEACTIVATE != Engine::TriState::T_NONE)
            toggleState = CHANGE_TRIGGER_ONDEACTIVATE == Engine::TriState::T_TRUE;
        deactivateCommon();
    }
}
