#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/input/ActiveInputElement.h"
#include "engine/input/InputControllerManager.h"
#include "game/menues/MenuEnums.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
    class InputControl;
    class UnitLog;
    namespace XML
    {
        class Node;
    }
}

namespace Menues
{
    class MenuManager;

    using WindowList = std::vector<std::shared_ptr<Engine::GUIWindow>>;
    using InputCombo = std::vector<std::shared_ptr<Engine::InputControl>>;

    // Appends the windows the text properties of names (names or '|'-paths) find in the
    // manager's GUI system; every name that finds nothing gets a WAR line in log. Returns how
    // many names found nothing.
    int ReadWindows(MenuManager* manager, const Engine::XML::Node& names, WindowList& out, const Engine::UnitLog& log,
                    const wchar_t* method);

    // When a menu action or an action child starts and stops: window events and input combos
    // turned into a state, announced by start, end and active signals. Time is the input event
    // counter: an event counts only when it is later than the activation.
    class MenuTriggerConstraint : public Engine::ActiveInputElement,
                                  public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        static constexpr uint64_t kInactive = ~uint64_t(0);

    protected:
        // What the per-frame check of a settled trigger reads, together at the front.
        uint64_t visits = 0;
        uint64_t activationStamp = kInactive;
        uint64_t evaluationStamp = 0;
        uint64_t evaluations = 0;
        // Bumped by everything that can change what an evaluation gives.
        uint32_t unsettles = 0;
        // The last per-frame check changed nothing, and nothing but an event (which unsettles it)
        // can change what the next one gives: it is skipped.
        bool settled = false;
        bool state = false;
        // The null kind answers without evaluating, so it notes no evaluation.
        bool countsEvaluations = true;

    public:
        static constexpr int32_t kWindowFlags = 0x5F;

        explicit MenuTriggerConstraint(MenuManager* manager);
        ~MenuTriggerConstraint() override;
        MenuTriggerConstraint(const MenuTriggerConstraint&) = delete;
        MenuTriggerConstraint& operator=(const MenuTriggerConstraint&) = delete;

        // NULL, TOGGLE, anything else the standard kind; then its Load.
        static std::shared_ptr<MenuTriggerConstraint> Create(MenuManager* manager, const Engine::XML::Node& node);
        // For an owner's Load: a TRIGGER child of node makes the trigger anew, and the one it
        // replaces stops reaching the owner's slots; an unnamed trigger is named after the owner.
        static void ReadOwnerTrigger(std::shared_ptr<MenuTriggerConstraint>& trigger, MenuManager* manager,
                                     const Engine::XML::Node& node,
                                     SigSlot::has_slots<SigSlot::multi_threaded_local>* owner,
                                     const std::wstring& ownerName);

        void Load(const Engine::XML::Node& node) override;
        bool onControlStart(Engine::InputControl& control, Engine::ProcessedList& list) override;
        bool onControlUpdate(Engine::InputControl& control, Engine::ProcessedList& list) override;
        bool onControlStop(Engine::InputControl& control, Engine::ProcessedList& list) override;
        MenuTriggerConstraint* Clone() const override = 0;
        virtual void Activate();
        virtual void Deactivate();
        virtual bool Evaluate(std::wstring& outId) = 0;

        // The per-frame check. A walk after an input event reaches every trigger of the active
        // menus and most of them are settled: that answer is given here, without a call.
        void checkDoEvents(const double& elapsed)
        {
            ++visits;
            // A satisfied trigger announces itself in every check while anybody listens.
            if (settled && !(state && ActiveSignal.has_connections()))
            {
                noteSkippedEvaluation();
                return;
            }
            checkUnsettled(elapsed);
        }
        // The check after an event or an activation.
        void checkDoEvents(const bool& onActivate);

        int32_t onClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onDBLClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onGetFocus(Engine::GUIWindow& window);
        int32_t onLoseFocus(Engine::GUIWindow& window);
        int32_t onTextChanged(Engine::GUIWindow& window);
        int32_t onSubTrigger(const std::wstring& id);

        void CopyFrom(const MenuTriggerConstraint& other);

        bool GetState() const { return state; }
        bool IsActive() const { return activationStamp != kInactive; }
        int32_t GetMode() const { return mode; }
        MenuManager* GetManager() const { return manager; }
        const WindowList& GetWindows() const { return windows; }
        const std::vector<InputCombo>& GetInputCombos() const { return inputCombos; }
        const std::vector<std::shared_ptr<MenuTriggerConstraint>>& GetSubTriggers() const { return subTriggers; }
        const std::wstring& GetCurrentId() const { return currentId; }
        uint64_t GetEvaluationStamp() const { return evaluationStamp; }
        // How many evaluations went past the evaluation stamp; the stamp keeps it still within
        // one counter step.
        uint64_t GetEvaluationCount() const { return evaluations; }
        // How many per-frame checks reached this trigger.
        uint64_t GetVisitCount() const { return visits; }

        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> ActiveSignal;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> StartSignal;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> EndSignal;

        float FOCUS_TIME = 0.0f;
        bool AND = false;
        bool CHECK_ONACTIVEFLANKE = false;
        std::wstring ID_VALUE;

    protected:
        // The common steps of the standard and toggle kinds; toggle picks the combos to test.
        bool evaluateCommon(std::wstring& outId, const std::vector<InputCombo>* combosToTest, bool& raw);
        void activateCommon();
        void deactivateCommon();
        void connectWindows(bool connect);
        bool registeredAsControl() const { return (mode & Menues::MenuTriggerMode::INPUT_CONTROL) != 0; }
        void readCombos(const Engine::XML::Node& node, const std::wstring& childName, std::vector<InputCombo>& out);
        // A new trigger of the same kind, named and prioritised as this one.
        template <typename Kind>
        Kind* cloneAs() const
        {
            Kind* copy = new Kind(manager);
            copy->SetName(GetName());
            copy->SetPriority(GetPriority());
            copy->CopyFrom(static_cast<const Kind&>(*this));
            return copy;
        }
        void unregister();
        // A click or double click of a button the mode names (mode1 for the first, mode2 for the
        // second): its stamp, then a new evaluation. Logged under method.
        void takeClick(const Engine::CursorAction::Enumeration& action, const int32_t& mode1, const int32_t& mode2,
                       uint64_t& stamp1, uint64_t& stamp2, const wchar_t* method);
        // The check for an input control's event; the list learns of a changed state.
        void checkForControl(Engine::ProcessedList& list);
        // An inactive trigger is off, and within one input event the state stays as evaluated:
        // true when either answers, with result (and outId while on) set.
        bool answeredAlready(std::wstring& outId, bool& result) const;
        // Evaluates anew and announces a start or an end; true while the trigger stays on.
        bool evaluateAndAnnounce();
        // Whatever changed, the next per-frame check evaluates again.
        void unsettle()
        {
            settled = false;
            ++unsettles;
        }
        // True when only events (clicks, text, focus changes, activation) can change what an
        // evaluation gives: no sub-triggers, no input combos, no focus being timed.
        bool changesOnlyByEvents() const;
        // What the evaluation a settled check skips would have noted.
        void noteSkippedEvaluation()
        {
            const uint64_t counter = Engine::InputControllerManager::EventCounter;
            if (!countsEvaluations || activationStamp == kInactive || counter == evaluationStamp)
                return;
            evaluationStamp = counter;
            ++evaluations;
        }
        // The per-frame check of a trigger that is not settled or that announces itself.
        void checkUnsettled(const double& elapsed);

        int32_t mode = 0;
        WindowList windows;
        std::vector<InputCombo> inputCombos;
        uint64_t clickStamp1 = 0;
        uint64_t clickStamp2 = 0;
        uint64_t dblClickStamp1 = 0;
        uint64_t dblClickStamp2 = 0;
        uint64_t textStamp = 0;
        bool hasFocus = false;
        std::vector<std::shared_ptr<MenuTriggerConstraint>> subTriggers;
        bool inputSeen = false;
        MenuManager* manager;
        std::wstring currentId;
        // Names of windows and controls this trigger's file gave but nothing matched.
        std::vector<std::wstring> missingNames;
        bool registered = false;
    };

    // Always satisfied: it starts its owner at every activation.
    class NullMenuTriggerConstraint : public MenuTriggerConstraint
    {
    public:
        explicit NullMenuTriggerConstraint(MenuManager* manager) : MenuTriggerConstraint(manager)
        {
            countsEvaluations = false;
        }
        NullMenuTriggerConstraint* Clone() const override { return cloneAs<NullMenuTriggerConstraint>(); }
        bool Evaluate(std::wstring& outId) override;
    };

    class BaseMenuTriggerConstraint : public MenuTriggerConstraint
    {
    public:
        using MenuTriggerConstraint::MenuTriggerConstraint;
        BaseMenuTriggerConstraint* Clone() const override { return cloneAs<BaseMenuTriggerConstraint>(); }
        bool Evaluate(std::wstring& outId) override;
    };

    // Flips its state on every rising edge of its condition; key combos of their own switch it
    // on and off.
    class ToggleMenuTriggerConstraint : public MenuTriggerConstraint
    {
    public:
        using MenuTriggerConstraint::MenuTriggerConstraint;
        void Load(const Engine::XML::Node& node) override;
        ToggleMenuTriggerConstraint* Clone() const override { return cloneAs<ToggleMenuTriggerConstraint>(); }
        void Activate() override;
        void Deactivate() override;
        bool Evaluate(std::wstring& outId) override;
        void CopyFrom(const ToggleMenuTriggerConstraint& other);

        bool GetToggleState() const { return toggleState; }

        std::vector<InputCombo> deactivationCombos;
        std::vector<InputCombo> activationCombos;
        Engine::TriState::Enumeration CHANGE_TRIGGER_ONACTIVATE = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration CHANGE_TRIGGER_ONDEACTIVATE = Engine::TriState::T_NONE;

    private:
        bool lastRaw = false;
        bool toggleState = false;
    };
}
