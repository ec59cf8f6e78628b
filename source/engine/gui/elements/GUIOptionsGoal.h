#pragma once

#include "engine/gui/elements/GUIInherit.h"
#include "engine/gui/elements/GUIOptions.h"

#include <array>

// The options a goal inherits one by one, in the order it keeps their inheritance rules: type,
// name, rule.
// TEXT_SCALE_REF_SIZE has a rule too, but its getter hands out a copy, so it stands apart.
#define ENGINE_GUI_GOAL_OPTIONS(X) \
    X(bool, Visible, VISIBLE) \
    X(bool, VisibleOnMoving, VISIBLE_ON_MOVING) \
    X(bool, Enabled, ENABLED) \
    X(bool, DrawSubwindows, DRAW_SUBWINDOWS) \
    X(bool, CheckPixels, CHECK_PIXELS) \
    X(bool, CanBringToFront, CAN_BRING_TO_FRONT) \
    X(bool, MouseMove, MOUSE_MOVE) \
    X(bool, MouseSize, MOUSE_SIZE) \
    X(bool, FreeMouseSize, FREE_MOUSE_SIZE) \
    X(bool, DrawInClientAreaOnly, DRAW_IN_CLIENT_AREA_ONLY) \
    X(TriState::Enumeration, OverrideSetInputWindowOnDblOnly, OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY) \
    X(GUIInputFlags::Enumeration, InputFlags, INPUT_FLAGS) \
    X(GUIInputFlags::Enumeration, FocusFlags, FOCUS_FLAGS) \
    X(float, Alpha, ALPHA) \
    X(ColorRGBA, Color, COLOR) \
    X(float, BlendInTime, BLEND_IN_TIME) \
    X(float, BlendOutTime, BLEND_OUT_TIME) \
    X(bool, PlayOnFocus, PLAY_ON_FOCUS) \
    X(float, Ebene, EBENE) \
    X(float, EbeneInput, EBENE_INPUT) \
    X(bool, ModulateColorFromParent, MODULATE_COLOR_FROM_PARENT) \
    X(bool, ModulateAlphaFromParent, MODULATE_ALPHA_FROM_PARENT) \
    X(bool, DrawText, DRAW_TEXT) \
    X(bool, ModulateTextColor, MODULATE_TEXT_COLOR) \
    X(TriState::Enumeration, OverrideVisibleForUser, OVERRIDE_VISIBLE_FOR_USER) \
    X(bool, UseFFD, USE_FFD) \
    X(bool, UseFFDHQ, USE_FFD_HQ) \
    X(float, MaxSizerDist, MAX_SIZER_DIST) \
    X(float, MaxSizerDistRel, MAX_SIZER_DIST_REL) \
    X(float, FFDMassMultiplier, FFD_MASS_MULTIPLIER) \
    X(GUIDockType::Enumeration, DockType, DOCK_TYPE) \
    X(RECTANGLE<float>, LayoutArea, LAYOUT_AREA) \
    X(bool, LayoutMinMax, LAYOUT_MIN_MAX) \
    X(GUITextScaleMode::Enumeration, TextScaleMode, TEXT_SCALE_MODE) \
    X(bool, UseTextScaleRefSize, USE_TEXT_SCALE_REF_SIZE) \
    X(bool, SetTextIdOnInterpolate, SET_TEXT_ID_ON_INTERPOLATE) \
    X(bool, SetTextOnInterpolate, SET_TEXT_ON_INTERPOLATE) \
    X(std::wstring, TextId, TEXT_ID) \
    X(std::wstring, Text, TEXT) \
    X(bool, InterpolateText, INTERPOLATE_TEXT) \
    X(bool, FitShapeToText, FIT_SHAPE_TO_TEXT) \
    X(QUAD<float>, TextAreaRel, TEXT_AREA_REL) \
    X(float, AnimatorBlendVerh, ANIMATOR_BLEND_VERH) \
    X(bool, CanChangeText, CAN_CHANGE_TEXT) \
    X(GUIDrawStep::Enumeration, ActivateStencil, ACTIVATE_STENCIL) \
    X(GUIOptions::DrawSteps, DrawSteps, DRAW_STEPS) \
    X(std::wstring, Time, TIME) \
    X(bool, UpdateOnlyShownAnimations, UPDATE_ONLY_SHOWN_ANIMATIONS) \
    X(bool, VisibleOnLanguageOnly, VISIBLE_ON_LANGUAGE_ONLY) \
    X(std::wstring, VisibleOnLanguage, VISIBLE_ON_LANGUAGE) \
    X(bool, SetExtraPassColor, SET_EXTRA_PASS_COLOR) \
    X(bool, ResetExtraPassColor, RESET_EXTRA_PASS_COLOR) \
    X(GUIOptions::PassColors, ExtraPassColor, EXTRA_PASS_COLOR) \
    X(bool, PropagateBlendGoalsToSubs, PROPAGATE_BLENDGOALS_TO_SUBS)

namespace Engine
{
    class IGUIElementOwner;

    // A named set of window options read from XML, each of which may be the goal's own or be
    // taken, whenever it is asked for, from the owner window's current options, its history or
    // its other options goals. Nothing is cached, so a blend towards the goal follows its sources.
    class GUIOptionsGoal : public GUIOptions
    {
    public:
        // The inheritance rules, in the order the goal keeps them.
        enum Value
        {
            VISIBLE, VISIBLE_ON_MOVING, ENABLED, DRAW_SUBWINDOWS, CHECK_PIXELS, CAN_BRING_TO_FRONT, MOUSE_MOVE,
            MOUSE_SIZE, FREE_MOUSE_SIZE, DRAW_IN_CLIENT_AREA_ONLY, OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY, INPUT_FLAGS,
            FOCUS_FLAGS, ALPHA, COLOR, BLEND_IN_TIME, BLEND_OUT_TIME, PLAY_ON_FOCUS, EBENE, EBENE_INPUT,
            MODULATE_COLOR_FROM_PARENT, MODULATE_ALPHA_FROM_PARENT, DRAW_TEXT, MODULATE_TEXT_COLOR,
            OVERRIDE_VISIBLE_FOR_USER, USE_FFD, USE_FFD_HQ, MAX_SIZER_DIST, MAX_SIZER_DIST_REL, FFD_MASS_MULTIPLIER,
            DOCK_TYPE, LAYOUT_AREA, LAYOUT_MIN_MAX, TEXT_SCALE_MODE, USE_TEXT_SCALE_REF_SIZE, TEXT_SCALE_REF_SIZE,
            SET_TEXT_ID_ON_INTERPOLATE, SET_TEXT_ON_INTERPOLATE, TEXT_ID, TEXT, INTERPOLATE_TEXT, FIT_SHAPE_TO_TEXT,
            TEXT_AREA_REL, ANIMATOR_BLEND_VERH, CAN_CHANGE_TEXT, ACTIVATE_STENCIL, DRAW_STEPS, TIME,
            UPDATE_ONLY_SHOWN_ANIMATIONS, VISIBLE_ON_LANGUAGE_ONLY, VISIBLE_ON_LANGUAGE, SET_EXTRA_PASS_COLOR,
            RESET_EXTRA_PASS_COLOR, EXTRA_PASS_COLOR, PROPAGATE_BLENDGOALS_TO_SUBS,
            VALUE_COUNT
        };

        // Default options, every rule at ORG, then the element. A template of the GUI system has
        // no owner and answers its own values in every mode.
        GUIOptionsGoal(const XML::Node& node, IGUIElementOwner* owner);
        GUIOptionsGoal(const GUIOptionsGoal&) = default;
        GUIOptionsGoal* Clone() const override { return new GUIOptionsGoal(*this); }

        // Changes only what the element names.
        void Load(const XML::Node& node) override;

#define ENGINE_GUI_GOAL_OPTION(Type, Name, Spec)                                                    \
    const Type& Get##Name(const uint8_t& depth) const override;                                      \
    void Set##Name(const Type& value) override;
        ENGINE_GUI_GOAL_OPTIONS(ENGINE_GUI_GOAL_OPTION)
#undef ENGINE_GUI_GOAL_OPTION
        cml::vector2f& GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const override;
        void SetTextScaleRefSize(const cml::vector2f& value) override;
        const std::wstring& GetSound(const GUISoundEvent::Enumeration& event, const uint8_t& depth) const override;
        void SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event) override;

        GUIInheritSpec& GetSpec(const Value& value) { return specs[value]; }
        const GUIInheritSpec& GetSpec(const Value& value) const { return specs[value]; }
        GUIInheritSpec& GetSoundSpec(const GUISoundEvent::Enumeration& event) { return soundSpecs[event]; }
        const GUIInheritSpec& GetSoundSpec(const GUISoundEvent::Enumeration& event) const { return soundSpecs[event]; }
        IGUIElementOwner* GetOwner() const { return owner; }
        void SetOwner(IGUIElementOwner* window) { owner = window; }

    private:
        IGUIElementOwner* owner;
        std::array<GUIInheritSpec, VALUE_COUNT> specs;
        std::array<GUIInheritSpec, GUISoundEvent::ENDE> soundSpecs;
    };
}
