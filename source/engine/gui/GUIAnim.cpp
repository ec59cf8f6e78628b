/*
 * Picks one of a window state's four picture sets by kind; the writable overload goes through the
 * const one, so the mapping is written once.
 */
#include "engine/gui/GUIAnim.h"

#include <utility>

namespace Engine
{
    GUITextures& GUIAnim::GetTextures(const GUITextureState::Enumeration& state)
    {
        return const_cast<GUITextures&>(std::as_const(*this).GetTextures(state));
    }

    const GUITextures& GUIAnim::GetTextures(const GUITextureState::Enumeration& state) const
    {
        switch (state)
        {
        case GUITextureState::MARK:
            return aniMark;
        case GUITextureState::SHAPE:
            return aniShape;
        case GUITextureState::BACKGROUND:
            return aniBackground;
        // Kinds without a case of their own get the normal set.
        default:
            return aniNormal;
        }
    }
}
