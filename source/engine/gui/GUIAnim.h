#pragma once

#include "engine/engine/core/Object.h"
#include "engine/gui/GUIOptions.h"
#include "engine/gui/GUIShape.h"

namespace Engine
{
    // The complete state of a window, which a blend interpolates part by part.
    class GUIAnim : public NamedObject
    {
    public:
        GUIAnim() = default;
        GUIAnim(const GUIAnim&) = default;
        GUIAnim& operator=(const GUIAnim&) = default;

        GUIShape shape;
        GUIOptions options;
    };
}
