/*
 * Works as the start, event and stop steps of menu action children, which act through the
 * MenuManager on windows, the input focus, input controls and timer slots. Each child takes its
 * settings from an XML node in readOwn and acts in startImpl; those that hold keys, signals,
 * controls or timer changes let go of them in stopImpl. For typing, a key reaches an
 * Engine::TextInput first, and the window is then redrawn from that input, so the input holds the
 * current text while typing runs. Both typing children also switch the one on-screen keyboard of
 * the manager. The manager and what it hands out may be null, in which case the steps that need
 * them are skipped.
 */
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputStates.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuStepGuard.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <sstream>

// The children that take typed text, press windows, move the input and change timer slots.
namespace Menues
{
    namespace
    {
        // Every slot connected here, for window clicks, trigger signals and focus signals alike,
        // uses this one priority.
        constexpr uint32_t kMenuActionChildsInputSlotPriority = 0x7FFFFFFF;
        // The least share of a window that must show for the input to move to it.
        constexpr float kFocusThreshold = 0.66f;

        // The answer comes from the window's current state, so it can change while a child runs.
        // The key handlers therefore ask again for each key instead of remembering the result from
        // the start.
        bool TakesText(const Engine::GUIWindow& window)
        {
            return window.GetCurrentState().options.GetCanChangeText(0);
        }

        // The input's text on the window, with the cursor where the input has it.
        void ShowInput(Engine::GUIWindow& window, const Engine::TextInput& input, const bool& showCursor)
        {
            std::wstring text;
            input.GetText(text, false);
            Engine::GUIText& windowText = window.GetTextObject();
            windowText.SetText(text, false);
            windowText.SetCursorVisible(showCursor);
            windowText.SetCursorChar(uint16_t(input.GetCursorChar()));
            windowText.SetCursorPos(int32_t(input.GetCursorPosition()));
        }

        // Before typing begins: the window's text (its language text again with resetToTextId)
        // becomes the input's, and the window's allowed characters bound what may be typed.
        void AttachInput(Engine::GUIWindow& window, Engine::TextInput& input, const bool& resetToTextId,
                         const bool& showCursor)
        {
            Engine::GUIText& windowText = window.GetTextObject();
            // The reset has to come before the text is read below; otherwise the input would take
            // over what was typed the last time.
            if (resetToTextId)
                windowText.SetTextId(windowText.GetTextId(), false);
            std::wstring text;
            windowText.GetText(text);
            input.SetText(text);
            input.windowAllowedChars = windowText.GetAllowedChars();
            // Writes the same text back by way of the input, so that the window's cursor starts
            // out where the input has it.
            ShowInput(window, input, showCursor);
        }

        // The input's text stays on the window, without a cursor.
        void DetachInput(Engine::GUIWindow& window, const Engine::TextInput& input)
        {
            // A window whose state no longer accepts text keeps the text it has, but its cursor is
            // hidden below in either case.
            if (TakesText(window))
            {
                std::wstring text;
                input.GetText(text, false);
                window.GetTextObject().SetText(text, false);
            }
            window.GetTextObject().SetCursorVisible(false);
        }

        void ReadChildWindows(MenuManager* manager, const Engine::XML::Node& node, ChildWindows& out,
                              const wchar_t* method)
        {
            // Without a GUIWINDOWS node the list stays as it was, so windows taken over from a
            // prefab remain. The method name is passed on to the reader together with the log.
            if (const Engine::XML::Node* names = node.FindChild(L"GUIWINDOWS"))
                ReadWindows(manager, *names, out, ChildLog(), method);
        }
    }

    // ---- ENTER_TEXT ----

    void EnterTextActionChild::readOwn(const Engine::XML::Node& node)
    {
        if (IsSet(node, L"CLEAR_GUIWINDOWS"))
            windows.clear();
        node.GetAttributeValue(SHOW_CURSOR, L"SHOW_CURSOR");
        node.GetAttributeValue(RESET_TO_TEXT_ID, L"RESET_TO_TEXT_ID");
        ReadChildWindows(manager, node, windows, L"Menues::EnterTextActionChild::Load");
        // Every window in the list gets an input read from this node; pairs go by index, so
        // windows of a prefab keep the prefab's inputs first.
        for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
        {
            // Each window gets its own input, although all are read from the same node, because
            // text and cursor position must be able to differ between windows.
            Engine::TextInput input;
            input.Load(node);
            std::wstring text;
            window->GetText(text);
            // The window's text replaces any text the input got from the node. At the start
            // AttachInput takes the text once more, so changes made to the window in between are
            // not lost.
            input.SetText(text);
            textInputs.push_back(std::move(input));
        }
    }

    // Pairs each window with the input of the same index, fills the input from the window and
    // listens for clicks. Windows that do not accept text at this moment are not filled, but their
    // clicks are still connected.
    void EnterTextActionChild::startImpl()
    {
        registerKeys(true);
        // The shorter list sets the limit: with 3 windows and 2 inputs, only indices 0 and 1 are
        // used and the third window is left alone. The stop and the key handling use the same
        // limit.
        const size_t pairs = std::min(windows.size(), textInputs.size());
        for (size_t i = 0; i < pairs; ++i)
        {
            if (TakesText(*windows[i]))
                AttachInput(*windows[i], textInputs[i], RESET_TO_TEXT_ID, SHOW_CURSOR);
            // Disconnecting first keeps a repeated start from leaving two connections, which would
            // run the click handler twice.
            windows[i]->Clicked.disconnect(this);
            windows[i]->Clicked.connect(this, &EnterTextActionChild::onWindowClick, kMenuActionChildsInputSlotPriority);
        }
        if (manager)
            manager->SetVirtualKeyboard(true);
    }

    // Undoes the start in the same pairing. The keys are released first, and what was typed stays
    // on the windows that still accept text.
    void EnterTextActionChild::stopImpl()
    {
        registerKeys(false);
        const size_t pairs = std::min(windows.size(), textInputs.size());
        for (size_t i = 0; i < pairs; ++i)
        {
            DetachInput(*windows[i], textInputs[i]);
            windows[i]->Clicked.disconnect(this);
        }
        if (manager)
            manager->SetVirtualKeyboard(false);
    }

    // A click with ACTION1 asks for the on-screen keyboard again, which brings it back if it was
    // closed while typing is still running. Other actions change nothing.
    int32_t EnterTextActionChild::onWindowClick(Engine::GUIWindow&, const Engine::CursorAction::Enumeration& action)
    {
        StepGuard guard(manager);
        if (action == Engine::CursorAction::ACTION1 && manager)
            manager->SetVirtualKeyboard(true);
        return 0;
    }

    // Typed characters come in here and held keys in onKeyHold. Both only choose the edit, and
    // editInputs applies it to the inputs.
    bool EnterTextActionChild::onKeyTyped(Engine::KeyState&, const wchar_t& typed, Engine::ProcessedList& list)
    {
        return editInputs(list, [&typed](Engine::TextInput& input) { return input.AddChar(typed); });
    }

    bool EnterTextActionChild::onKeyHold(Engine::KeyState& state, Engine::VirtualKeyCode::Enumeration key,
                                         Engine::ProcessedList& list)
    {
        return editInputs(list, [&](Engine::TextInput& input) { return input.HandleKey(key, &state); });
    }

    // Applies one edit to all pairs, not just to the first that takes it, so the same key can
    // change several windows at once. The result is true if at least one input accepted the edit.
    bool EnterTextActionChild::editInputs(Engine::ProcessedList& list,
                                          const std::function<bool(Engine::TextInput&)>& edit)
    {
        StepGuard guard(manager);
        // The key must be claimed from the list before any input is touched; if the claim fails,
        // the key is reported as not consumed and no text changes.
        if (!list.TryProcess(L"ALL", 1))
            return false;
        bool consumed = false;
        const size_t pairs = std::min(windows.size(), textInputs.size());
        for (size_t i = 0; i < pairs; ++i)
        {
            // The window is asked before the edit runs, so an input never changes behind a window
            // that cannot show it. If, of two windows, only the second input accepts the key, only
            // the second is redrawn and the key still counts as consumed.
            if (TakesText(*windows[i]) && edit(textInputs[i]))
            {
                ShowInput(*windows[i], textInputs[i], SHOW_CURSOR);
                consumed = true;
            }
        }
        return consumed;
    }

    // ---- ENTER_TEXT_TO_SEND_INPUT ----

    EnterTextToSendInputActionChild::EnterTextToSendInputActionChild(MenuManager* manager) : ActionChildKind(manager)
    {
        // This child drives its trigger itself: onFocusWindowSet activates it and releaseWindow
        // deactivates it, while wantsInput reads its state.
        IGNORE_TRIGGER = true;
    }

    void EnterTextToSendInputActionChild::readOwn(const Engine::XML::Node& node)
    {
        // One input serves whichever window has the focus. AttachInput overwrites its text and
        // allowed characters at each attach, so nothing typed for one window carries over to the
        // next.
        textInput.Load(node);
        node.GetAttributeValue(SHOW_CURSOR, L"SHOW_CURSOR");
        node.GetAttributeValue(RESET_TO_TEXT_ID, L"RESET_TO_TEXT_ID");
    }

    void EnterTextToSendInputActionChild::copyKind(const EnterTextToSendInputActionChild& other)
    {
        ActionChildKind::copyKind(other);
        attached = other.attached;
    }

    // Disconnects by object and not by single slot, so the common trigger slots of this child go
    // as well. That is why startImpl and stopImpl both call connectTrigger right afterwards. The
    // trigger must be set, while the GUI system may be absent.
    void EnterTextToSendInputActionChild::disconnectAll()
    {
        trigger->StartSignal.disconnect(this);
        trigger->EndSignal.disconnect(this);
        if (Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr)
        {
            system->InputWindowSet.disconnect(this);
            system->InputWindowReleased.disconnect(this);
        }
    }

    // Clears old connections before making new ones, so that starting twice does not double the
    // slots. No window is attached directly here; that follows from the focus and trigger signals.
    void EnterTextToSendInputActionChild::startImpl()
    {
        disconnectAll();
        // The common trigger slots stay, and these follow them.
        connectTrigger();
        trigger->StartSignal.connect(this, &EnterTextToSendInputActionChild::onOwnTriggerStart,
                                     kMenuActionChildsInputSlotPriority);
        trigger->EndSignal.connect(this, &EnterTextToSendInputActionChild::onOwnTriggerEnd,
                                   kMenuActionChildsInputSlotPriority);
        if (Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr)
        {
            system->InputWindowSet.connect(this, &EnterTextToSendInputActionChild::onFocusWindowSet,
                                           kMenuActionChildsInputSlotPriority);
            system->InputWindowReleased.connect(this, &EnterTextToSendInputActionChild::releaseWindow,
                                                kMenuActionChildsInputSlotPriority);
        }
    }

    void EnterTextToSendInputActionChild::stopImpl()
    {
        // The focus and trigger slots are cut before the detach, so letting go of the keyboard and
        // the window cannot lead back into them.
        disconnectAll();
        connectTrigger();
        // Stopped while typing went into a window: the window gets its text back and the keys
        // and the on-screen keyboard are let go, as a detach would.
        if (attached)
        {
            previousWindow = followedWindow;
            // Called directly instead of through updateAttachment, so that letting go does not
            // depend on what wantsInput says about the trigger and the running flag at this point.
            detach();
            previousWindow.reset();
        }
    }

    // Compares what should be with what is: 1 means attach, -1 means detach, 0 means leave things
    // alone. Typing is wanted only while a followed window accepts text, the trigger is on and the
    // child runs. With all of these true and attached false the result is 1; once attached is true
    // the same conditions give 0, which makes repeated calls harmless.
    int EnterTextToSendInputActionChild::wantsInput() const
    {
        const bool wanted = followedWindow && TakesText(*followedWindow) && trigger->GetState() && running;
        if (wanted && !attached)
            return 1;
        if (!wanted && attached)
            return -1;
        return 0;
    }

    // The focus and trigger handlers all end up here, in whatever order they arrive, and the
    // difference found by wantsInput decides what happens.
    void EnterTextToSendInputActionChild::updateAttachment()
    {
        const int wants = wantsInput();
        if (wants == 1 && followedWindow)
        {
            // Set before the steps below, so that a nested call arriving during them finds the
            // child attached and does not attach a second time.
            attached = true;
            registerKeys(true);
            AttachInput(*followedWindow, textInput, RESET_TO_TEXT_ID, SHOW_CURSOR);
            if (manager)
                manager->SetVirtualKeyboard(true);
        }
        else if (wants == -1)
            detach();
    }

    // Works on previousWindow because followedWindow may already be empty when the focus has gone.
    // The caller fills previousWindow beforehand and clears it afterwards. If it is null, the
    // window step is skipped, but the keys and the on-screen keyboard are still released.
    void EnterTextToSendInputActionChild::detach()
    {
        attached = false;
        registerKeys(false);
        if (previousWindow)
            DetachInput(*previousWindow, textInput);
        if (manager)
            manager->SetVirtualKeyboard(false);
    }

    int32_t EnterTextToSendInputActionChild::onFocusWindowSet(std::shared_ptr<Engine::GUIWindow>& window)
    {
        StepGuard guard(manager);
        // Setting the window that is already followed neither releases it nor touches the trigger;
        // only the attachment is checked again, for instance because the window has begun to
        // accept text.
        if (window != followedWindow)
        {
            // Has to run before followedWindow is overwritten, since it takes the outgoing window
            // from that field.
            releaseWindow();
            followedWindow = window;
            // The new window is stored first, so that a start slot run by the activation already
            // finds it.
            trigger->Activate();
        }
        // Does nothing if the trigger's start slot has already attached the window. It is needed
        // when the trigger was on before and gives no new start.
        updateAttachment();
        return 0;
    }

    int32_t EnterTextToSendInputActionChild::releaseWindow()
    {
        StepGuard guard(manager);
        previousWindow = followedWindow;
        // Emptied before the trigger is deactivated, so that any check made from here on finds no
        // window to type into.
        followedWindow.reset();
        trigger->Deactivate();
        updateAttachment();
        previousWindow.reset();
        return 0;
    }

    int32_t EnterTextToSendInputActionChild::onOwnTriggerStart(const std::wstring&)
    {
        updateAttachment();
        return 0;
    }

    // Here the trigger ends while the window may still have the focus. followedWindow therefore
    // stays set, and a later trigger start can attach the same window again without a new focus
    // signal.
    int32_t EnterTextToSendInputActionChild::onOwnTriggerEnd(const std::wstring&)
    {
        previousWindow = followedWindow;
        updateAttachment();
        // Cleared so that this child does not keep a window alive that it is done with.
        previousWindow.reset();
        return 0;
    }

    bool EnterTextToSendInputActionChild::onKeyTyped(Engine::KeyState&, const wchar_t& typed,
                                                     Engine::ProcessedList& list)
    {
        return editInput(list, [&typed](Engine::TextInput& input) { return input.AddChar(typed); });
    }

    bool EnterTextToSendInputActionChild::onKeyHold(Engine::KeyState& state, Engine::VirtualKeyCode::Enumeration key,
                                                    Engine::ProcessedList& list)
    {
        return editInput(list, [&](Engine::TextInput& input) { return input.HandleKey(key, &state); });
    }

    // Like the editing of the list above, but for the single followed window. The conditions are
    // tested in order, so the edit does not run without a window that accepts text, and true is
    // returned only when the input took the key.
    bool EnterTextToSendInputActionChild::editInput(Engine::ProcessedList& list,
                                                    const std::function<bool(Engine::TextInput&)>& edit)
    {
        StepGuard guard(manager);
        if (!list.TryProcess(L"ALL", 1))
            return false;
        if (!followedWindow || !TakesText(*followedWindow) || !edit(textInput))
            return false;
        ShowInput(*followedWindow, textInput, SHOW_CURSOR);
        return true;
    }

    // ---- CREATE_ACTION ----

    void CreateActionActionChild::readOwn(const Engine::XML::Node& node)
    {
        // Clearing comes before the node's own windows are read, so it drops only those taken over
        // earlier.
        if (IsSet(node, L"CLEAR_GUIWINDOWS"))
            windows.clear();
        node.GetAttributeValue(COUNT, L"COUNT");
        ReadEnum<Engine::CursorAction>(node, L"ACTION", ACTION);
        node.GetAttributeValue(TO_SEND_INPUT, L"TO_SEND_INPUT");
        ReadChildWindows(manager, node, windows, L"Menues::CreateActionActionChild::Load");
    }

    namespace
    {
        // A press and a release, climbing through the window's ancestors as the cursor's would.
        void Press(const std::shared_ptr<Engine::GUIWindow>& window, Engine::Cursor& cursor,
                   const Engine::CursorAction::Enumeration& action)
        {
            std::shared_ptr<Engine::GUIWindow> focused;
            // The focus is moved to the window before the press, so handlers of the press find it
            // already set.
            window->SetFocus(focused, true);
            // The press and the release are two cursor events, each with its own list: a press
            // the window took must not keep its own release from counting as a click.
            Engine::GUICursorEventProcessed pressed;
            window->OnCursorStart(cursor, action, pressed);
            // The ancestors get the same list as the window, so they can see what it has already
            // processed.
            if (Engine::GUIWindow* const parent = window->GetParent())
                parent->SendCursorStart(cursor, action, pressed);
            Engine::GUICursorEventProcessed released;
            window->OnCursorStop(cursor, action, released, true);
            // The parent is looked up again instead of being kept from the press, because handlers
            // of the press may have changed it.
            if (Engine::GUIWindow* const parent = window->GetParent())
                parent->SendCursorStop(cursor, action, released, true);
        }
    }

    // Presses each listed window COUNT times, then, with TO_SEND_INPUT, the input window COUNT
    // times as well. With 3 windows and COUNT 2 that is 6 presses and 2 more for the input window.
    // A COUNT of 0 presses nothing, and without a cursor nothing happens at all.
    void CreateActionActionChild::startImpl()
    {
        Engine::Cursor* const cursor = manager ? manager->GetCursor() : nullptr;
        if (!cursor)
            return;
        // The presses may switch menus; the windows stay alive through the copy.
        const ChildWindows pressed = windows;
        for (const std::shared_ptr<Engine::GUIWindow>& window : pressed)
            for (uint32_t i = 0; i < COUNT; ++i)
                Press(window, *cursor, ACTION);
        Engine::GUISystem* const system = manager->GetGUISystem();
        if (!TO_SEND_INPUT || !system)
            return;
        // Looked up only after the listed windows were pressed, so a press that moves the input
        // decides which window is meant here. The shared pointer keeps that window alive through
        // its presses.
        if (const std::shared_ptr<Engine::GUIWindow> input = system->GetInputWindow())
            for (uint32_t i = 0; i < COUNT; ++i)
                Press(input, *cursor, ACTION);
    }

    // ---- CHANGE_SEND_INPUT ----

    void ChangeInputWindowActionChild::readOwn(const Engine::XML::Node& node)
    {
        bool reverse = false;
        // Only a node that has the attribute changes the order; otherwise the value set earlier,
        // such as by a prefab, remains.
        if (node.GetAttributeValue(reverse, L"REVERSE"))
            forward = !reverse;
        std::wstring directionText;
        if (node.GetAttributeValue(directionText, L"DIRECTION"))
        {
            // Expects two numbers separated by a space: "0.5 -1" gives {0.5, -1}. With "1" alone
            // the second read fails and y becomes 0, and text that is no number gives {0, 0}.
            std::wistringstream stream(directionText);
            float x = 0.0f;
            float y = 0.0f;
            stream >> x;
            if (!(stream >> y))
                y = 0.0f;
            DIRECTION = {x, y};
        }
        node.GetAttributeValue(USE_DIRECTION, L"USE_DIRECTION");
        node.GetAttributeValue(BRING_TO_FRONT, L"BRING_TO_FRONT");
        node.GetAttributeValue(SET_CURSOR, L"SET_CURSOR");
        if (node.GetAttributeValue(INPUT_X, L"INPUT_X"))
            USE_INPUT = true;
        if (node.GetAttributeValue(INPUT_Y, L"INPUT_Y"))
            USE_INPUT = true;
        // Read after the control names, each of which turns USE_INPUT on, so an explicit value has
        // the last word and can switch it off again.
        node.GetAttributeValue(USE_INPUT, L"USE_INPUT");
        Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr;
        // A missing control only causes a warning. The names are kept, because onControlStart
        // looks the controls up again each time.
        for (const std::wstring* name : {&INPUT_X, &INPUT_Y})
            if (USE_INPUT && !name->empty() && controls && !controls->Get(*name))
                ChildLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                 L"Menues::ChangeInputWindowActionChild::Load", L" no input control \"", *name, L"\"",
                                 Engine::XML::Location(node));
    }

    // Puts the cursor on the middle of the window that has the input now, so it must be called
    // after the focus has moved. Without a GUI system or an input window the cursor stays where it
    // is.
    void ChangeInputWindowActionChild::placeCursor() const
    {
        Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
        if (!system)
            return;
        const std::shared_ptr<Engine::GUIWindow> input = system->GetInputWindow();
        if (!input)
            return;
        // Brings the draw state up to date before the quad is read, as the centre is computed from
        // that quad.
        input->UpdateDrawState();
        const cml::vector2f centre = input->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
        manager->SetCursorPosition({centre[0], centre[1]});
    }

    // Has two modes. With USE_INPUT it only registers for the controls and the focus moves later,
    // in onControlStart; otherwise the focus moves once, right now, either along DIRECTION or to
    // the next window in order.
    void ChangeInputWindowActionChild::startImpl()
    {
        if (USE_INPUT)
        {
            registerControls(true);
            return;
        }
        Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
        if (!system)
            return;
        if (USE_DIRECTION)
            system->MoveFocus(cml::vector2f(DIRECTION[0], DIRECTION[1]), BRING_TO_FRONT, kFocusThreshold);
        else
            system->FocusNext(forward, BRING_TO_FRONT, kFocusThreshold);
        if (SET_CURSOR)
            placeCursor();
    }

    void ChangeInputWindowActionChild::stopImpl()
    {
        // Only the mode with controls holds something to release; a focus that was moved directly
        // is not moved back.
        if (USE_INPUT)
            registerControls(false);
    }

    bool ChangeInputWindowActionChild::onControlStart(Engine::InputControl& control, Engine::ProcessedList&)
    {
        StepGuard guard(manager);
        // Other controls are passed on by returning false, so they remain available to other
        // handlers.
        if (!USE_INPUT || (control.GetName() != INPUT_X && control.GetName() != INPUT_Y))
            return false;
        Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr;
        const std::shared_ptr<Engine::InputControl> x = controls ? controls->Get(INPUT_X) : nullptr;
        const std::shared_ptr<Engine::InputControl> y = controls ? controls->Get(INPUT_Y) : nullptr;
        Engine::GUISystem* const system = manager ? manager->GetGUISystem() : nullptr;
        if (x && y && system)
        {
            // Both axes are read, whichever of the two controls started. If x starts with value 1
            // while y rests at 0, the direction is (1, 0); if y is already at 1, it is (1, 1).
            system->MoveFocus(cml::vector2f(x->GetState().value, y->GetState().value), BRING_TO_FRONT, kFocusThreshold);
            if (SET_CURSOR)
                placeCursor();
        }
        // A start of one of the two controls counts as consumed even if a control or the GUI
        // system is missing and no focus was moved.
        return true;
    }

    // ---- CHANGE_TIMERSLOT ----

    void ChangeTimerSlotActionChild::readOwn(const Engine::XML::Node& node)
    {
        if (const Engine::XML::Node* names = node.FindChild(L"TIMERSLOTS"))
        {
            std::vector<std::wstring> texts;
            names->GetPropertyValues(texts);
            Engine::TimeMeasure* const timer = manager ? manager->GetUpdateTimer() : nullptr;
            for (const std::wstring& text : texts)
            {
                // The name is stored even if the slot does not exist yet, because start and stop
                // look slots up by name. Names are appended to those already in the list.
                TIMERSLOTS.push_back(text);
                if (timer && !timer->Find(text))
                    ChildLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                     L"Menues::ChangeTimerSlotActionChild::Load", L" no timer slot \"", text, L"\" yet",
                                     Engine::XML::Location(*names));
            }
        }
        node.GetAttributeValue(TIMEFAKTOR_START, L"TIMEFAKTOR_START");
        node.GetAttributeValue(TIMEFAKTOR_STOP, L"TIMEFAKTOR_STOP");
        ReadTriState(node, L"PAUSE_ON_START", PAUSE_ON_START);
        ReadTriState(node, L"PAUSE_ON_STOP", PAUSE_ON_STOP);
        ReadTriState(node, L"SET_TIMEFAKTOR_ON_START", SET_TIMEFAKTOR_ON_START);
        ReadTriState(node, L"SET_TIMEFAKTOR_ON_STOP", SET_TIMEFAKTOR_ON_STOP);
    }

    namespace
    {
        // The bit this child pauses with; other bits belong to other pausers.
        constexpr uint32_t kPauseBit = 1u;

        // Changes a single bit and leaves the rest. A paused value of 6 becomes 7 when pausing and
        // 6 again afterwards, so pauses held by others survive.
        void SetPaused(Engine::TimeMeasure& slot, const bool& paused)
        {
            if (paused)
                slot.paused |= kPauseBit;
            else
                slot.paused &= ~kPauseBit;
        }

        void SetSpeed(Engine::TimeMeasure& slot, const double& factor)
        {
            slot.speed = factor;
            // The inverse is kept in step with the speed: a factor of 4 gives 0.25. A factor of 0
            // has no inverse, so 1 is stored to avoid a division by zero.
            slot.inverse_speed = factor == 0.0 ? 1.0 : 1.0 / factor;
        }
    }

    // Records the pause bit and speed of each slot before changing them, for stopImpl to restore.
    // T_NONE leaves the pause bit alone, while T_FALSE actively clears it; the speed changes only
    // with T_TRUE.
    void ChangeTimerSlotActionChild::startImpl()
    {
        savedStates.clear();
        Engine::TimeMeasure* const timer = manager ? manager->GetUpdateTimer() : nullptr;
        for (const std::wstring& name : TIMERSLOTS)
        {
            const std::shared_ptr<Engine::TimeMeasure> slot = timer ? timer->Find(name) : nullptr;
            if (!slot)
            {
                // A placeholder for a slot that was not found keeps savedStates at the same
                // indices as TIMERSLOTS, which stopImpl relies on.
                savedStates.push_back(SavedState{});
                continue;
            }
            savedStates.push_back(SavedState{(slot->paused & kPauseBit) != 0, slot->speed});
            if (PAUSE_ON_START != Engine::TriState::T_NONE)
                SetPaused(*slot, PAUSE_ON_START == Engine::TriState::T_TRUE);
            if (SET_TIMEFAKTOR_ON_START == Engine::TriState::T_TRUE)
                SetSpeed(*slot, TIMEFAKTOR_START);
        }
    }

    // The pause bit is set or cleared as PAUSE_ON_STOP says, or restored with T_NONE. The speed
    // has a third case: T_FALSE leaves it as it is. If a slot ran at 1 and was started with 0.5,
    // then T_NONE returns it to 1, T_TRUE with TIMEFAKTOR_STOP 2 sets 2, and T_FALSE keeps 0.5.
    void ChangeTimerSlotActionChild::stopImpl()
    {
        Engine::TimeMeasure* const timer = manager ? manager->GetUpdateTimer() : nullptr;
        for (size_t i = 0; i < TIMERSLOTS.size(); ++i)
        {
            const std::shared_ptr<Engine::TimeMeasure> slot = timer ? timer->Find(TIMERSLOTS[i]) : nullptr;
            // Slots that cannot be found now are passed over; the index still advances, so the
            // saved states of the others stay matched. The size checks below cover a stop with
            // fewer saved states than names.
            if (!slot)
                continue;
            if (PAUSE_ON_STOP != Engine::TriState::T_NONE)
                SetPaused(*slot, PAUSE_ON_STOP == Engine::TriState::T_TRUE);
            else if (i < savedStates.size())
                SetPaused(*slot, savedStates[i].paused);
            if (SET_TIMEFAKTOR_ON_STOP == Engine::TriState::T_TRUE)
                SetSpeed(*slot, TIMEFAKTOR_STOP);
            else if (SET_TIMEFAKTOR_ON_STOP == Engine::TriState::T_NONE && i < savedStates.size())
                SetSpeed(*slot, savedStates[i].speed);
        }
    }
}
