#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/input/InputKombo.h"
#include "engine/input/InputStates.h"

#include <cstdint>
#include <vector>

namespace Engine
{
    class InputControl;
    class InputControllerManager;

    // What a control knows of its latest activation.
    struct InputControlState
    {
        explicit InputControlState(InputControl* owner);

        bool active = false;
        // Combo outputs of the current activation; 0 while inactive.
        float value = 0.0f;
        float maximum = 0.0f;
        // Reported by axis entries at every check, active or not.
        float position = 0.0f;
        wchar_t typed = 0;
        int32_t key = VirtualKeyCode::VKC_NULLPTR;
        // Event counter values of the latest start and stop; all bits set before the first.
        uint64_t startStamp = ~uint64_t(0);
        uint64_t stopStamp = ~uint64_t(0);
        // Millisecond ticks of the latest two starts and stops; the cursor tells double starts by
        // the first two.
        uint32_t startTick = 0;
        uint32_t previousStartTick = 0;
        uint32_t stopTick = 0;
        uint32_t previousStopTick = 0;
        // Seconds of input steps since the latest start, and since the latest stop.
        double activeTime = 0.0;
        double inactiveTime = 0.0;
        InputControl* owner;
        // Receivers that took this activation; cleared at every start, stop and update.
        ProcessedList processed;
    };

    // A named input action: active while one of its combos holds. It tells its manager, and
    // whoever connects to its signals, when it starts, while it stays active and when it stops.
    class InputControl : public NamedObject
    {
    public:
        explicit InputControl(InputControllerManager* manager);
        ~InputControl() override;

        InputControl(const InputControl&) = delete;
        InputControl& operator=(const InputControl&) = delete;

        // NAME, then one combo per KOMBO child, appended.
        void Load(const XML::Node& node) override;
        void Save(XML::Node& node) const override;

        // Evaluates the combos at most once per value of the event counter and handles a change
        // of the active state; with notify the signals and the manager hear of it. Without a list
        // a fresh one stands in.
        void Check(const bool& notify, ProcessedList* list);
        // One input step: an active control tells of its update, and one moved by an axis is
        // checked again so that it follows the axis.
        void Update(const double& elapsedSeconds);

        const InputControlState& GetState() const { return state; }
        InputControlState& GetState() { return state; }
        InputControllerManager* GetManager() const { return manager; }
        bool IsActive() const { return state.active; }
        bool IsMoved() const { return moved; }
        uint64_t GetLastCheckStamp() const { return lastCheckStamp; }

        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> startSignal;
        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> updateSignal;
        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> stopSignal;

        std::vector<InputKombo> combos;

    private:
        void start(const bool& notify, ProcessedList& list, float value, float maximum, wchar_t typed, int32_t key);
        void stop(const bool& notify, ProcessedList& list);

        InputControlState state;
        InputControllerManager* manager;
        bool moved = false;
        uint64_t lastCheckStamp = 0;
    };
}
