#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A getter and a setter that only read and store; a goal overrides both to inherit the value.
#define ENGINE_GUI_OPTION(Type, Name, field)                                                        \
    virtual const Type& Get##Name(const uint8_t&) const { return field; }                            \
    virtual void Set##Name(const Type& value) { field = value; }

namespace Engine
{
    class GUITextTooltipBase;

    // Every setting of a window that is neither geometry nor pictures, and the change flags
    // through which the window learns what it must recompute.
    class GUIOptions : public NamedObject
    {
    public:
        // dirty belongs to the window (its cached value is stale); changed is raised here and
        // cleared by the window when it passes the change on.
        struct ChangeFlag
        {
            bool dirty = true;
            bool changed = false;
        };

        GUIOptions();
        GUIOptions(const GUIOptions&) = default;
        GUIOptions& operator=(const GUIOptions&) = default;
        ~GUIOptions() override = default;

        ENGINE_GUI_OPTION(bool, Visible, visible)
        ENGINE_GUI_OPTION(bool, VisibleOnMoving, visibleOnMoving)
        ENGINE_GUI_OPTION(bool, Enabled, enabled)
        ENGINE_GUI_OPTION(bool, DrawSubwindows, drawSubwindows)
        ENGINE_GUI_OPTION(bool, CheckPixels, checkPixels)
        ENGINE_GUI_OPTION(bool, CanBringToFront, canBringToFront)
        ENGINE_GUI_OPTION(bool, MouseMove, mouseMove)
        ENGINE_GUI_OPTION(bool, MouseSize, mouseSize)
        ENGINE_GUI_OPTION(bool, FreeMouseSize, freeMouseSize)
        ENGINE_GUI_OPTION(float, MaxSizerDist, maxSizerDist)
        ENGINE_GUI_OPTION(float, MaxSizerDistRel, maxSizerDistRel)
        ENGINE_GUI_OPTION(bool, DrawInClientAreaOnly, drawInClientAreaOnly)
        ENGINE_GUI_OPTION(GUIInputFlags::Enumeration, InputFlags, inputFlags)
        ENGINE_GUI_OPTION(GUIInputFlags::Enumeration, FocusFlags, focusFlags)
        ENGINE_GUI_OPTION(TriState::Enumeration, OverrideSetInputWindowOnDblOnly, overrideSetInputWindowOnDblOnly)
        ENGINE_GUI_OPTION(TriState::Enumeration, OverrideVisibleForUser, overrideVisibleForUser)
        virtual const float& GetAlpha(const uint8_t&) const { return alpha; }
        virtual void SetAlpha(const float& value);
        virtual const ColorRGBA& GetColor(const uint8_t&) const { return color; }
        virtual void SetColor(const ColorRGBA& value);
        virtual const bool& GetModulateColorFromParent(const uint8_t&) const { return modulateColorFromParent; }
        virtual void SetModulateColorFromParent(const bool& value);
        virtual const bool& GetModulateAlphaFromParent(const uint8_t&) const { return modulateAlphaFromParent; }
        virtual void SetModulateAlphaFromParent(const bool& value);
        ENGINE_GUI_OPTION(bool, ModulateTextColor, modulateTextColor)
        ENGINE_GUI_OPTION(bool, SetExtraPassColor, setExtraPassColor)
        using PassColors = std::map<std::wstring, ColorRGBA>;
        ENGINE_GUI_OPTION(PassColors, ExtraPassColor, extraPassColor)
        ENGINE_GUI_OPTION(bool, ResetExtraPassColor, resetExtraPassColor)
        ENGINE_GUI_OPTION(float, BlendInTime, blendInTime)
        ENGINE_GUI_OPTION(float, BlendOutTime, blendOutTime)
        ENGINE_GUI_OPTION(bool, PlayOnFocus, playOnFocus)
        virtual const float& GetEbene(const uint8_t&) const { return ebene; }
        virtual void SetEbene(const float& value);
        virtual const float& GetEbeneInput(const uint8_t&) const { return ebeneInput; }
        virtual void SetEbeneInput(const float& value);
        ENGINE_GUI_OPTION(bool, DrawText, drawText)
        ENGINE_GUI_OPTION(bool, CanChangeText, canChangeText)
        virtual const GUITextScaleMode::Enumeration& GetTextScaleMode(const uint8_t&) const { return textScaleMode; }
        virtual void SetTextScaleMode(const GUITextScaleMode::Enumeration& value);
        virtual const bool& GetUseTextScaleRefSize(const uint8_t&) const { return useTextScaleRefSize; }
        virtual void SetUseTextScaleRefSize(const bool& value);
        // The stored size while USE_TEXT_SCALE_REF_SIZE is on, else the display's size.
        virtual cml::vector2f& GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const;
        virtual void SetTextScaleRefSize(const cml::vector2f& value);
        ENGINE_GUI_OPTION(bool, SetTextIdOnInterpolate, setTextIdOnInterpolate)
        ENGINE_GUI_OPTION(std::wstring, TextId, textId)
        ENGINE_GUI_OPTION(bool, SetTextOnInterpolate, setTextOnInterpolate)
        ENGINE_GUI_OPTION(std::wstring, Text, text)
        ENGINE_GUI_OPTION(bool, InterpolateText, interpolateText)
        ENGINE_GUI_OPTION(bool, FitShapeToText, fitShapeToText)
        ENGINE_GUI_OPTION(QUAD<float>, TextAreaRel, textAreaRel)
        ENGINE_GUI_OPTION(bool, UseFFD, useFFD)
        ENGINE_GUI_OPTION(bool, UseFFDHQ, useFFDHQ)
        ENGINE_GUI_OPTION(float, FFDMassMultiplier, ffdMassMultiplier)
        ENGINE_GUI_OPTION(GUIDockType::Enumeration, DockType, dockType)
        ENGINE_GUI_OPTION(RECTANGLE<float>, LayoutArea, layoutArea)
        ENGINE_GUI_OPTION(bool, LayoutMinMax, layoutMinMax)
        ENGINE_GUI_OPTION(float, AnimatorBlendVerh, animatorBlendVerh)
        ENGINE_GUI_OPTION(std::wstring, Time, time)
        ENGINE_GUI_OPTION(GUIDrawStep::Enumeration, ActivateStencil, activateStencil)
        using DrawSteps = std::vector<GUIDrawStep::Enumeration>;
        ENGINE_GUI_OPTION(DrawSteps, DrawSteps, drawSteps)
        ENGINE_GUI_OPTION(bool, UpdateOnlyShownAnimations, updateOnlyShownAnimations)
        ENGINE_GUI_OPTION(bool, VisibleOnLanguageOnly, visibleOnLanguageOnly)
        ENGINE_GUI_OPTION(std::wstring, VisibleOnLanguage, visibleOnLanguage)
        ENGINE_GUI_OPTION(bool, PropagateBlendGoalsToSubs, propagateBlendGoalsToSubs)
        virtual const std::wstring& GetSound(const GUISoundEvent::Enumeration& event, const uint8_t&) const;
        virtual void SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event);

        // This record becomes the blend of from towards to at t (either may be this record);
        // text, when given, is the window's text object, which the text options act on.
        void Blend(const GUIOptions& from, const GUIOptions& to, const float& t, GUITextTooltipBase* text);

        ChangeFlag colorFlag;
        ChangeFlag alphaFlag;
        ChangeFlag orderFlag;
        ChangeFlag enabledFlag;
        ChangeFlag textFlag;

    protected:
        bool visible = true;
        bool visibleOnMoving = false;
        bool enabled = true;
        bool drawSubwindows = true;
        bool checkPixels = false;
        bool canBringToFront = false;
        bool mouseMove = false;
        bool mouseSize = false;
        bool freeMouseSize = false;
        bool drawInClientAreaOnly = false;
        TriState::Enumeration overrideVisibleForUser = TriState::T_NONE;
        TriState::Enumeration overrideSetInputWindowOnDblOnly = TriState::T_NONE;
        GUIInputFlags::Enumeration inputFlags = GUIInputFlags::IGNORE_THIS;
        GUIInputFlags::Enumeration focusFlags = GUIInputFlags::IGNORE_THIS;
        float alpha = 1.0f;
        ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
        float blendInTime = 0.25f;
        float blendOutTime = 0.125f;
        bool playOnFocus = false;
        float ebene = 0.0f;
        float ebeneInput = -1.0f;
        bool modulateColorFromParent = false;
        bool modulateAlphaFromParent = true;
        bool drawText = false;
        bool modulateTextColor = true;
        bool useFFD = true;
        bool useFFDHQ = true;
        float maxSizerDist = 50.0f;
        float maxSizerDistRel = 0.1f;
        float ffdMassMultiplier = 0.0f;
        GUIDockType::Enumeration dockType = GUIDockType::NONE;
        RECTANGLE<float> layoutArea{0.0f, 0.0f, 1.0f, 1.0f};
        bool layoutMinMax = false;
        GUITextScaleMode::Enumeration textScaleMode = GUITextScaleMode::NONE;
        bool useTextScaleRefSize = false;
        cml::vector2f textScaleRefSize{0.0f, 0.0f};
        bool setTextIdOnInterpolate = false;
        bool setTextOnInterpolate = false;
        std::wstring textId;
        std::wstring text;
        bool interpolateText = false;
        bool fitShapeToText = false;
        QUAD<float> textAreaRel;
        float animatorBlendVerh = 1.0f;
        bool canChangeText = false;
        GUIDrawStep::Enumeration activateStencil = GUIDrawStep::ALL_SUBWINDOWS;
        DrawSteps drawSteps;
        std::wstring time;
        bool updateOnlyShownAnimations = false;
        bool visibleOnLanguageOnly = false;
        std::wstring visibleOnLanguage;
        bool setExtraPassColor = false;
        bool resetExtraPassColor = false;
        PassColors extraPassColor;
        bool propagateBlendGoalsToSubs = false;
        std::array<std::wstring, GUISoundEvent::ENDE> sounds;
    };
}

#undef ENGINE_GUI_OPTION
