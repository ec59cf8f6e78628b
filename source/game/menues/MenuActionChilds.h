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

    // CHANGE_MENU: to a named menu, or back through the history.
    class ChangeMenuActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ChangeMenuActionChild* Clone() const override { return cloneAs<ChangeMenuActionChild>(); }
        void copyKind(const ChangeMenuActionChild& other);

        std::wstring MENU;
        double SPEED = -1.0;
        bool USE_UNDO = true;
        int UNDO = -1;
        std::vector<std::wstring> IGNORE_MENUES;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // CHANGE_ANIMGOAL: every start moves each goal set one request on (or back).
    class ChangeAnimGoalActionChild : public IMenuActionChild
    {
    public:
        struct GoalSet
        {
            ChildWindows windows;
            int index = 0;
            std::vector<Engine::GUIWindow::BlendToAnimGoalParams> requests;
        };

        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ChangeAnimGoalActionChild* Clone() const override { return cloneAs<ChangeAnimGoalActionChild>(); }
        void copyKind(const ChangeAnimGoalActionChild& other);
        void Deactivate() override;

        std::vector<GoalSet> goalSets;
        bool RESET = false;
        std::vector<std::wstring> REVERSE_IDS;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // CHANGE_ANIMGOAL2: pages of window goals; a start turns to the next or previous page of the
    // one the windows show.
    class ChangeAnimGoal2ActionChild : public IMenuActionChild
    {
    public:
        struct WindowGoal
        {
            ChildWindows windows;
            Engine::GUIWindow::BlendToAnimGoalParams request;
        };
        using Page = std::vector<WindowGoal>;

        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ChangeAnimGoal2ActionChild* Clone() const override { return cloneAs<ChangeAnimGoal2ActionChild>(); }
        void copyKind(const ChangeAnimGoal2ActionChild& other);
        void Activate() override;

        // The first page the windows show, -1 for none.
        int CurrentPage() const;
        void applyPage(const size_t& page, const float& speed);

        std::vector<Page> pages;
        std::vector<std::wstring> REVERSE_IDS;
        Engine::TriState::Enumeration SET_ON_ACTIVATE = Engine::TriState::T_FALSE;
        uint32_t SET_ON_ACTIVATE_PAGE = 0;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // PLAY_SOUND: the cue, else the wave, of that name at once.
    class PlaySoundActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        PlaySoundActionChild* Clone() const override { return cloneAs<PlaySoundActionChild>(); }
        void copyKind(const PlaySoundActionChild& other);

        std::wstring SOUND;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // THROW_EVENT: a named event to the game through the manager.
    class ThrowEventActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ThrowEventActionChild* Clone() const override { return cloneAs<ThrowEventActionChild>(); }
        void copyKind(const ThrowEventActionChild& other);

        std::wstring EVENT_NAME;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // SET_LANGUAGE: a named language, or the next or previous one. It reads only its own keys.
    class SetLanguageActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        SetLanguageActionChild* Clone() const override { return cloneAs<SetLanguageActionChild>(); }
        void copyKind(const SetLanguageActionChild& other);

        std::wstring LANGUAGE;
        Engine::TriState::Enumeration NEXT = Engine::TriState::T_NONE;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // ENTER_TEXT: typing goes into the windows, each through its own text input.
    class EnterTextActionChild : public IMenuActionChild
    {
    public:
        explicit EnterTextActionChild(MenuManager* manager);
        void Load(const Engine::XML::Node& node) override;
        EnterTextActionChild* Clone() const override { return cloneAs<EnterTextActionChild>(); }
        void copyKind(const EnterTextActionChild& other);
        bool onKeyTyped(Engine::KeyState& state, const wchar_t& typed, Engine::ProcessedList& list) override;
        bool onKeyHold(Engine::KeyState& state, Engine::VirtualKeyCode::Enumeration key,
                       Engine::ProcessedList& list) override;
        int32_t onWindowClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);

        ChildWindows windows;
        std::vector<Engine::TextInput> textInputs;
        bool SHOW_CURSOR = false;
        bool RESET_TO_TEXT_ID = false;

    protected:
        void startImpl() override;
        void stopImpl() override;

    private:
        // A key for the inputs of the windows that take text, unless another took it already:
        // every input edit changes is shown; true when one did.
        bool editInputs(Engine::ProcessedList& list, const std::function<bool(Engine::TextInput&)>& edit);
    };

    // ENTER_TEXT_TO_SEND_INPUT: typing goes into the window that holds the input, while the own
    // trigger, activated per window, holds.
    class EnterTextToSendInputActionChild : public IMenuActionChild
    {
    public:
        explicit EnterTextToSendInputActionChild(MenuManager* manager);
        void Load(const Engine::XML::Node& node) override;
        EnterTextToSendInputActionChild* Clone() const override { return cloneAs<EnterTextToSendInputActionChild>(); }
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

        Engine::TextInput textInput;
        bool SHOW_CURSOR = false;
        bool RESET_TO_TEXT_ID = false;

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

    // CREATE_ACTION: presses windows as the cursor would.
    class CreateActionActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        CreateActionActionChild* Clone() const override { return cloneAs<CreateActionActionChild>(); }
        void copyKind(const CreateActionActionChild& other);

        ChildWindows windows;
        uint32_t COUNT = 1;
        Engine::CursorAction::Enumeration ACTION = Engine::CursorAction::ACTION1;
        bool TO_SEND_INPUT = true;

    protected:
        void startImpl() override;
        void stopImpl() override {}
    };

    // CHANGE_SEND_INPUT: moves the input between windows, once at start or on two controls.
    class ChangeInputWindowActionChild : public IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ChangeInputWindowActionChild* Clone() const override { return cloneAs<ChangeInputWindowActionChild>(); }
        void copyKind(const ChangeInputWindowActionChild& other);
        bool onControlStart(Engine::InputControl& control, Engine::ProcessedList& list) override;

        bool forward = true;
        bool USE_DIRECTION = false;
        std::array<float, 2> DIRECTION{0.0f, 1.0f};
        bool BRING_TO_FRONT = false;
        bool SET_CURSOR = false;
        bool USE_INPUT = false;
        std::wstring INPUT_X;
        std::wstring INPUT_Y;

    protected:
        void startImpl() override;
        void stopImpl() override;

    private:
        void placeCursor() const;
    };

    // CHANGE_TIMERSLOT: pauses or rescales named slots of the update timer and puts them back.
    class ChangeTimerSlotActionChild : public IMenuActionChild
    {
    public:
        struct SavedState
        {
            bool paused = false;
            double speed = 1.0;
        };

        using IMenuActionChild::IMenuActionChild;
        void Load(const Engine::XML::Node& node) override;
        ChangeTimerSlotActionChild* Clone() const override { return cloneAs<ChangeTimerSlotActionChild>(); }
        // Only the kind's own values: the common ones of a prefab are not taken.
        void copyOwn(const ChangeTimerSlotActionChild& other);
        void copyKind(const ChangeTimerSlotActionChild& other);

        Engine::TriState::Enumeration PAUSE_ON_START = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration PAUSE_ON_STOP = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration SET_TIMEFAKTOR_ON_START = Engine::TriState::T_NONE;
        Engine::TriState::Enumeration SET_TIMEFAKTOR_ON_STOP = Engine::TriState::T_NONE;
        double TIMEFAKTOR_START = 1.0;
        double TIMEFAKTOR_STOP = 1.0;
        std::vector<std::wstring> TIMERSLOTS;
        std::vector<SavedState> savedStates;

    protected:
        void startImpl() override;
        void stopImpl() override;
    };
}
