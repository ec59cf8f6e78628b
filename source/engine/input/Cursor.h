#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Vector.h"
#include "engine/input/ActiveInputElement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    class DisplayModeFullscreen;
    class ICursorReceiver;
    class MyEngine;

    // Binds one input control to one cursor action.
    struct CursorActionBinding
    {
        CursorActionBinding() = default;
        CursorActionBinding(const std::wstring& control, CursorAction::Enumeration action);

        // An INPUT_ACTION element; what it lacks keeps the defaults.
        void Load(const XML::Node& node);

        CursorAction::Enumeration action = CursorAction::ACTION1;
        std::wstring controlName;
        bool sendDblStarts = true;
        bool sendNormalStartsAfterDbl = true;
        // All bits set: the active mouse input's double-click time.
        uint32_t dblStartTicks = 0xFFFFFFFFu;
        float timeFactor = 1.0f;
        float minValue = -3.40282347e38f;
        float maxValue = 3.40282347e38f;
        float minTimeScaledValue = -3.40282347e38f;
        float maxTimeScaledValue = 3.40282347e38f;
        // The latest start was reported as a double start; the next one is a normal start.
        bool dblStartSent = false;
        // The control's value at its latest start or update.
        float value = 0.0f;
    };

    // The engine's one pointer. It follows input controls: some move it (by time, without time,
    // or to an absolute position), others become cursor actions with double starts. Every action
    // and move goes first to the receivers (the engine's GUI systems), then out on the cursor's
    // own signals with the same processed list, so that the game sees whether a window took it.
    class Cursor : public ActiveInputElement, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        static constexpr size_t ActionCount = CursorAction::ACTIONRIGHT + 1;

        Cursor();
        ~Cursor() override;

        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // Registers with the input controller manager, takes the display's size, goes to its
        // centre and follows mode changes. Always true.
        bool Init();
        // NAME and PRIORITY, CLEAR_DEFAULTS, the INPUT_ACTION bindings appended, the control
        // names of the movements and AUTO_SEND_GUI. Actions active before end without a stop.
        void Load(const XML::Node& node) override;

        bool onControlStart(InputControl& control, ProcessedList& list) override;
        bool onControlUpdate(InputControl& control, ProcessedList& list) override;
        bool onControlStop(InputControl& control, ProcessedList& list) override;

        // Copies the new mode's size into the bounds; the cursor stays until it moves next.
        int32_t onDisplayModeChanged(const DisplayModeFullscreen& mode);

        const cml::vector2f& GetPosition() const { return position; }
        const cml::vector2f& GetDelta() const { return delta; }
        // Places the cursor where asked, without clamping, and announces the move.
        void SetPosition(const cml::vector2f& newPosition);

        // The active action's value, its magnitude clamped to the binding's range; 0 when the
        // action is not active.
        float GetActionValue(const CursorAction::Enumeration& action) const;
        // The same times the binding's factor and the time delta, clamped to its time range.
        float GetActionValueTimeScaled(const CursorAction::Enumeration& action) const;

        // The latest input step's duration, stored by the engine after the controls updated.
        void SetTimeDelta(const float& seconds) { timeDelta = seconds; }
        const float& GetTimeDelta() const { return timeDelta; }

        void SetBounds(int32_t width, int32_t height);
        const std::array<int32_t, 2>& GetBounds() const { return bounds; }

        const std::vector<CursorActionBinding>& GetBindings() const { return bindings; }
        // The binding whose control started the action and has not stopped; null otherwise.
        const CursorActionBinding* GetActiveBinding(const CursorAction::Enumeration& action) const;
        CursorGUISend::Enumeration GetGUISending() const { return guiSending; }

        SigSlot::signal3<Cursor&, const CursorAction::Enumeration&, ProcessedList&, SigSlot::multi_threaded_local>
            StartDBLSignal;
        SigSlot::signal3<Cursor&, const CursorAction::Enumeration&, ProcessedList&, SigSlot::multi_threaded_local>
            StartSignal;
        SigSlot::signal3<Cursor&, const CursorAction::Enumeration&, ProcessedList&, SigSlot::multi_threaded_local>
            HoldSignal;
        SigSlot::signal3<Cursor&, const CursorAction::Enumeration&, ProcessedList&, SigSlot::multi_threaded_local>
            StopSignal;
        SigSlot::signal3<Cursor&, const cml::vector2f&, ProcessedList&, SigSlot::multi_threaded_local> MoveSignal;

        // Where the GUI calls go: the default receiver alone (CursorGUISend::ONLY_STD), or all
        // receivers with the default one first (ALL). A receiver stays registered until it is
        // removed; removing the default one leaves none as default.
        void SetDefaultReceiver(ICursorReceiver* receiver);
        void AddReceiver(ICursorReceiver& receiver);
        void RemoveReceiver(ICursorReceiver& receiver);
        ICursorReceiver* GetDefaultReceiver() const { return defaultReceiver; }

    private:
        using ActionSignal =
            SigSlot::signal3<Cursor&, const CursorAction::Enumeration&, ProcessedList&, SigSlot::multi_threaded_local>;
        using ReceiverCall = void (ICursorReceiver::*)(Cursor&, const CursorAction::Enumeration&, ProcessedList&);

        std::vector<ICursorReceiver*> guiTargets() const;
        void send(ReceiverCall call, ActionSignal& signal, const CursorAction::Enumeration& action,
                  ProcessedList& list);
        void sendMove(ProcessedList& list);
        void moveBy(const InputControl& control, ProcessedList& list);
        void setActive(const CursorAction::Enumeration& action, int32_t binding);
        uint32_t dblStartTime(const CursorActionBinding& binding) const;
        void setDefaultBindings();

        cml::vector2f position;
        cml::vector2f delta;
        // X then Y: moved by value times the time delta, by value, and placed at the position.
        std::array<std::wstring, 2> positionControls{L"CURSOR_X", L"CURSOR_Y"};
        std::array<std::wstring, 2> untimedControls{L"CURSOR_X_WO_TIME", L"CURSOR_Y_WO_TIME"};
        std::array<std::wstring, 2> absoluteControls{L"CURSOR_ABS_X", L"CURSOR_ABS_Y"};
        std::vector<CursorActionBinding> bindings;
        // Indices into bindings, -1 for none. Indices rather than references: a Load that
        // rebuilds the bindings while an action is active must leave nothing dangling.
        std::array<int32_t, ActionCount> activeBindings;
        CursorGUISend::Enumeration guiSending = CursorGUISend::ALL;
        ICursorReceiver* defaultReceiver = nullptr;
        // The further receivers, in the order they were added.
        std::vector<ICursorReceiver*> receivers;
        MyEngine* engine;
        float timeDelta = 0.0f;
        std::array<int32_t, 2> bounds{0, 0};
    };
}
