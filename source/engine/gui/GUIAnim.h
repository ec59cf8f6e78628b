#pragma once

#include "engine/engine/core/Object.h"
#include "engine/gui/GUIOptions.h"
#include "engine/gui/GUIShape.h"
#include "engine/gui/GUITextures.h"

namespace Engine
{
    // The complete state of a window, which a blend interpolates part by part.
    class GUIAnim : public NamedObject
    {
    public:
        GUIAnim() = default;
        GUIAnim(const GUIAnim&) = default;
        GUIAnim& operator=(const GUIAnim&) = default;

        // The picture set of a kind.
        GUITextures& GetTextures(const GUITextureState::Enumeration& state);
        const GUITextures& GetTextures(const GUITextureState::Enumeration& state) const;

        GUIShape shape;
        GUIOptions options;
        GUITextures aniNormal;
        GUITextures aniMark;
        GUITextures aniShape;
        GUITextures aniBackground;
    };
}
