#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

namespace Engine
{
    // Turns device events into named input controls, which the cursor and the menus follow.
    class InputControllerManager : public Object, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        InputControllerManager();
        ~InputControllerManager() override;

        // Connects to the game signals of the input plug-ins active at that moment.
        bool Init();
        // Evaluates the input controls once per input step.
        void Update(const float& elapsedSeconds);

        bool IsInitialised() const { return initialised; }

    private:
        bool initialised = false;
    };
}
