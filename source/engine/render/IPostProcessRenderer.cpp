/*
 * Supplies the do-nothing defaults of the post-process drawing interface, which remember the
 * selected effect name but neither draw nor keep any parameter.
 */
#include "engine/render/IPostProcessRenderer.h"

#include <utility>

namespace Engine
{
    std::wstring IPostProcessRenderer::SetEffect(const std::wstring& name)
    {
        // Stores the name without checking it and hands back the previous one, so a caller can
        // restore the selection with a second call.
        return std::exchange(effectName, name);
    }

    bool IPostProcessRenderer::Draw(const QUAD<float>&, const QUAD<float>&, const QUAD<float>&)
    {
        // Reports success although nothing is drawn, whereas Clear and the setters report false;
        // IsReady is what tells callers that this renderer is inactive.
        return true;
    }

    bool IPostProcessRenderer::Clear(const RTClearParams&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetVector4(const std::wstring&, const cml::vector4f&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetVector3(const std::wstring&, const cml::vector3f&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetVector2(const std::wstring&, const cml::vector2f&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetMatrix4x4(const std::wstring&, const Matrix44&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetMatrix3x3(const std::wstring&, const cml::matrix33f&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetFloat(const std::wstring&, const float&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetInt(const std::wstring&, const int32_t&)
    {
        return false;
    }

    bool IPostProcessRenderer::SetTexture(const std::wstring&, std::shared_ptr<BaseTexture>, const bool&)
    {
        return false;
    }
}
