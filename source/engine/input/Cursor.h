#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    // The engine's one pointer, in render-resolution pixels, driven by input controls.
    class Cursor : public Object, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        Cursor();
        ~Cursor() override;

        // Always succeeds.
        bool Init();

        const cml::vector2f& GetPosition() const { return position; }
        void SetPosition(const cml::vector2f& newPosition);

        // The latest input step's duration, stored by the engine after the controls updated.
        void SetTimeDelta(const float& seconds) { timeDelta = seconds; }
        const float& GetTimeDelta() const { return timeDelta; }

    private:
        cml::vector2f position;
        cml::vector2f delta;
        float timeDelta = 0.0f;
    };
}
