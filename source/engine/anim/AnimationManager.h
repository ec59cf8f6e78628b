#pragma once

#include "engine/engine/core/Signals.h"

namespace Engine
{
    // Keeps the sprite animations by name and hands out clones of them.
    class AnimationManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        AnimationManager();
        ~AnimationManager() override;
    };
}
