#pragma once

#include "engine/engine/math/Matrix.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"

#include <memory>
#include <string>

namespace Engine
{
    class BaseTexture;
    struct RTClearParams;

    // The narrow drawing interface of post-processing: select a pass shader by name, set its
    // parameters, tell it the sizes of the current and the previous target, clear, draw one quad.
    //
    // This base class is a complete implementation that draws nothing: IsReady answers false, so
    // post-processing stays switched off until a back end installs its own.
    class IPostProcessRenderer : public NamedObject
    {
    public:
        using Matrix44 = cml::matrix<float, cml::fixed<4, 4>>;

        explicit IPostProcessRenderer(const std::wstring& name) : NamedObject(name) {}
        IPostProcessRenderer(const IPostProcessRenderer&) = delete;
        IPostProcessRenderer& operator=(const IPostProcessRenderer&) = delete;
        ~IPostProcessRenderer() override = default;

        // Creates what drawing needs; a second call returns true at once.
        virtual bool Init() { return true; }
        virtual bool IsReady() { return false; }

        // Selects the pass shader for the following setters and Draw; returns the name selected
        // before. A back end keeps its selection when it does not know the name.
        virtual std::wstring SetEffect(const std::wstring& name);

        // One quad as two triangles into the bound targets; each vertex carries the matching
        // corner of all three quads.
        virtual bool Draw(const QUAD<float>& position, const QUAD<float>& texCoord, const QUAD<float>& user);
        virtual bool Clear(const RTClearParams& params);

        // False while no effect is selected; the value is committed when Draw runs.
        virtual bool SetVector4(const std::wstring& name, const cml::vector4f& value);
        virtual bool SetVector3(const std::wstring& name, const cml::vector3f& value);
        virtual bool SetVector2(const std::wstring& name, const cml::vector2f& value);
        virtual bool SetMatrix4x4(const std::wstring& name, const Matrix44& value);
        virtual bool SetMatrix3x3(const std::wstring& name, const cml::matrix33f& value);
        virtual bool SetFloat(const std::wstring& name, const float& value);
        virtual bool SetInt(const std::wstring& name, const int32_t& value);
        // An empty texture clears the parameter; applyNow hands it to the device at once.
        virtual bool SetTexture(const std::wstring& name, std::shared_ptr<BaseTexture> texture, const bool& applyNow);

        // The size of the target the previous pass wrote ("g_LastScreenSize") and of the one the
        // current pass writes ("g_ScreenSize").
        void SetLastScreenSize(const cml::vector2i& size) { lastScreenSize = size; }
        void SetScreenSize(const cml::vector2i& size) { screenSize = size; }

        bool IsInitialised() const { return initialised; }
        const std::wstring& GetEffectName() const { return effectName; }
        const cml::vector2i& GetLastScreenSize() const { return lastScreenSize; }
        const cml::vector2i& GetScreenSize() const { return screenSize; }

    protected:
        bool initialised = false;
        std::wstring effectName;
        cml::vector2i lastScreenSize;
        cml::vector2i screenSize;
    };
}
