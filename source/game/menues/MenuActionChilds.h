#pragma once

#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/gui/controls/TextInput.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/IMenuActionChild.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The kinds of action children, by TYPE.
namespace Menues
{
    using ChildWindows = std::vector<std::shared_ptr<Engine::GUIWindow>>;

    // How a kind takes the child prefab its PREFAB names: with the prefab's common values, with
    // its own fields only, or not at all (such a kind reads its own keys and no common ones).
    enum class PrefabUse
    {
        WHOLE,
        FIELDS,
        NONE
    };

    // The shape every kind shares: a kind is its fields (Fields, which a clone and a prefab copy
    // as a whole), readOwn for its keys, and its behaviour. The stop hook does nothing unless the
    // kind has one.
    template <typename Kind, typename Fields, PrefabUse prefabUse = PrefabUse::WHOLE>
    class ActionChildKind : public IMenuActionChild, public Fields
    {
    public:
        using IMenuActionChild::IMenuActionChild;

        // The prefab of the same kind first, then the common keys, then the kind's own.
        void Load(const Engine::XML::Node& node) override
        {
            Kind& self = static_cast<Kind&>(*this);
            if constexpr (prefabUse != PrefabUse::NONE)
            {
                if (const std::shared_ptr<Kind> prefab = std::dynamic_pointer_cast<Kind>(findPrefab(node)))
                {
                    if constexpr (prefabUse == PrefabUse::WHOLE)
                        self.copyKind(*prefab);
                    else
                        static_cast<Fields&>(*this) = static_cast<const Fields&>(*prefab);
                }
                IMenuActionChild::Load(node);
            }
            self.readOwn(node);
        }
        IMenuActionChild* Clone() const override { return cloneAs<Kind>(); }
        void copyKind(const Kind& other)
        {
            static_cast<Fields&>(*this) = static_cast<const Fields&>(other);
            CopyFrom(other);
        }

    protected:
        void stopImpl() override {}
    };

    struct ChangeMenuFields
    {
        std::wstring MENU;
        double SPEED = -1.0;
        bool USE_UNDO = true;
        int UNDO = -1;
        std::vector<std::wstring> IGNORE_MENUES;
    };

    // CHANGE_MENU: to a named menu, or back through the history.
    class ChangeMenuActionChild : public ActionChildKind<ChangeMenuActionChild, ChangeMenuFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
    };

    struct ChangeAnimGoalFields
    {
        struct GoalSet
        {
            ChildWindows windows;
            int index = 0;
            std::vector<Engine::GUIWindow::BlendToAnimGoalParams> requests;
        };

        std::vector<GoalSet> goalSets;
        bool RESET = false;
        std::vector<std::wstring> REVERSE_IDS;
    };

    // CHANGE_ANIMGOAL: every start moves each goal set one request on (or back).
    class ChangeAnimGoalActionChild : public ActionChildKind<ChangeAnimGoalActionChild, ChangeAnimGoalFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);
        void Deactivate() override;

    protected:
        void startImpl() override;
    };

    struct ChangeAnimGoal2Fields
    {
        struct WindowGoal
        {
            ChildWindows windows;
            Engine::GUIWindow::BlendToAnimGoalParams request;
        };
        using Page = std::vector<WindowGoal>;

        std::vector<Page> pages;
        std::vector<std::wstring> REVERSE_IDS;
        Engine::TriState::Enumeration SET_ON_ACTIVATE = Engine::TriState::T_FALSE;
        uint32_t SET_ON_ACTIVATE_PAGE = 0;
    };

    // CHANGE_ANIMGOAL2: pages of window goals; a start turns to the next or previous page of the
    // one the windows show.
    class ChangeAnimGoal2ActionChild : public ActionChildKind<ChangeAnimGoal2ActionChild, ChangeAnimGoal2Fields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);
        void Activate() override;

        // The first page the windows show, -1 for none.
        int CurrentPage() const;
        void applyPage(const size_t& page, const float& speed);

    protected:
        void startImpl() override;
    };

    struct PlaySoundFields
    {
        std::wstring SOUND;
    };

    // PLAY_SOUND: the cue, else the wave, of that name at once.
    class PlaySoundActionChild : public ActionChildKind<PlaySoundActionChild, PlaySoundFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
    };

    struct ThrowEventFields
    {
        std::wstring EVENT_NAME;
    };

    // THROW_EVENT: a named event to the game through the manager.
    class ThrowEventActionChild : public ActionChildKind<ThrowEventActionChild, ThrowEventFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
    };

    struct SetLanguageFields
    {
        std::wstring LANGUAGE;
        Engine::TriState::Enumeration NEXT = Engine::TriState::T_NONE;
    };

    // SET_LANGUAGE: a named language, or the next or previous one. It reads only its own keys.
    class SetLanguageActionChild : public ActionChildKind<SetLanguageActionChild, SetLanguageFields, PrefabUse::NONE>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
    };

    struct EnterTextFields
    {
        ChildWindows windows;
        std::vector<Engine::TextInput> textInputs;
        bool SHOW_CURSOR = false;
        bool RESET_TO_TEXT_ID = false;
    };

    // ENTER_TEXT: typing goes into the windows, each through its own text input.
    class EnterTextActionChild : public ActionChildKind<EnterTextActionChild, EnterTextFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);
        bool onKeyTyped(Engine::KeyState& state, const wchar_t& typed, Engine::ProcessedList& list) override;
        bool onKeyHold(Engine::KeyState& state, Engine::VirtualKeyCode::Enumeration key,
                       Engine::ProcessedList& list) override;
        int32_t onWindowClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);

    protected:
        void startImpl() override;
        void stopImpl() override;

    private:
        // A key for the inputs of the windows that take text, unless another took it already:
        // every input edit changes is shown; true when one did.
        bool editInputs(Engine::ProcessedList& list, const std::function<bool(Engine::TextInput&)>& edit);
    };

    struct EnterTextToSendInputFields
    {
        Engine::TextInput textInput;
        bool SHOW_CURSOR = false;
        bool RESET_TO_TEXT_ID = false;
    };

    // ENTER_TEXT_TO_SEND_INPUT: typing goes into the window that holds the input, while the own
    // trigger, activated per window, holds.
    class EnterTextToSendInputActionChild
        : public ActionChildKind<EnterTextToSendInputActionChild, EnterTextToSendInputFields>
    {
    public:
        explicit EnterTextToSendInputActionChild(MenuManager* manager);
        void readOwn(const Engine::XML::Node& node);
        // With the fields, whether the copied child was typed into.
        void copyKind(const EnterTextToSendInputActionChild& other);
        bool onKeyTyped(Engine::KeyState& state, const wchar_t& typed, Engine::ProcessedList& list) override;
        bool onKeyHold(Engine::KeyState& state, Engine::VirtualKeyCode::Enumeration key,
                       Engine::ProcessedList& list) override;

        int32_t onOwnTriggerStart(const std::wstring& id);
        int32_t onOwnTriggerEnd(const std::wstring& id);
        int32_t onFocusWindowSet(std::shared_ptr<Engine::GUIWindow>& window);
        int32_t releaseWindow();
        int wantsInput() const;
        void updateAttachment();

        const std::shared_ptr<Engine::GUIWindow>& GetFollowedWindow() const { return followedWindow; }
        bool IsAttached() const { return attached; }

    protected:
        void startImpl() override;
        void stopImpl() override;

    private:
        void disconnectAll();
        // A key for the input of the followed window, as editInputs of ENTER_TEXT.
        bool editInput(Engine::ProcessedList& list, const std::function<bool(Engine::TextInput&)>& edit);
        // Typing lets go: the keys, the on-screen keyboard, and the window typed into last gets its
        // text back.
        void detach();

        std::shared_ptr<Engine::GUIWindow> followedWindow;
        std::shared_ptr<Engine::GUIWindow> previousWindow;
        bool attached = false;
    };

    struct CreateActionFields
    {
        ChildWindows windows;
        uint32_t COUNT = 1;
        Engine::CursorAction::Enumeration ACTION = Engine::CursorAction::ACTION1;
        bool TO_SEND_INPUT = true;
    };

    // CREATE_ACTION: presses windows as the cursor would.
    class CreateActionActionChild : public ActionChildKind<CreateActionActionChild, CreateActionFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
    };

    struct ChangeInputWindowFields
    {
        bool forward = true;
        bool USE_DIRECTION = false;
        std::array<float, 2> DIRECTION{0.0f, 1.0f};
        bool BRING_TO_FRONT = false;
        bool SET_CURSOR = false;
        bool USE_INPUT = false;
        std::wstring INPUT_X;
        std::wstring INPUT_Y;
    };

    // CHANGE_SEND_INPUT: moves the input between windows, once at start or on two controls.
    class ChangeInputWindowActionChild : public ActionChildKind<ChangeInputWindowActionChild, ChangeInputWindowFields>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);
        bool onControlStart(Engine::InputControl& control, Engine::ProcessedList& list) override;

    protected:
        void startImpl() override;
        void stopImpl() override;

    private:
        void placeCursor() const;
    };

    struct ChangeTimerSlotFields
    {
        struct SavedState
        {
            bool paused = false;
            double speed = 1.0;
        };

        Engine::TriState::Enumeration PAUSE_ON_START = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration PAUSE_ON_STOP = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration SET_TIMEFAKTOR_ON_START = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration SET_TIMEFAKTOR_ON_STOP = Engine::TriState::T_NONE;
        double TIMEFAKTOR_START = 1.0;
        double TIMEFAKTOR_STOP = 1.0;
        std::vector<std::wstring> TIMERSLOTS;
        std::vector<SavedState> savedStates;
    };

    // CHANGE_TIMERSLOT: pauses or rescales named slots of the update timer and puts them back. Of
    // a prefab it takes only its own fields, not the common values.
    class ChangeTimerSlotActionChild
        : public ActionChildKind<ChangeTimerSlotActionChild, ChangeTimerSlotFields, PrefabUse::FIELDS>
    {
    public:
        using ActionChildKind::ActionChildKind;
        void readOwn(const Engine::XML::Node& node);

    protected:
        void startImpl() override;
        void stopImpl() override;
    };
}
