/*
 * Holds a window's target options together with a rule per option that says where its answer comes
 * from. The options in Value have their rules in one array and the sounds, one per sound event,
 * have theirs in a second. A read looks up the rule, then returns the goal's own value or asks
 * another GUIOptions object reached through the owner window. Reading therefore needs a valid
 * owner as soon as a rule inherits, and a goal moved or copied to another window needs SetOwner
 * before its inherited answers fit that window.
 */
#pragma once

#include "engine/gui/elements/GUIInherit.h"
#include "engine/gui/elements/GUIOptions.h"

#include <array>

namespace Engine
{
    // A forward declaration is enough because this header only stores and passes the pointer; code
    // that calls into the owner needs the full type.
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
            // Numbering starts at 0 without gaps because no enumerator has a value assigned, so
            // each name doubles as an index into specs: VISIBLE is 0, ALPHA is 13, COLOR is 14.
            // Giving one an explicit value could leave holes or run past the array.
            VISIBLE,
            VISIBLE_ON_MOVING,
            ENABLED,
            DRAW_SUBWINDOWS,
            CHECK_PIXELS,
            CAN_BRING_TO_FRONT,
            MOUSE_MOVE,
            MOUSE_SIZE,
            FREE_MOUSE_SIZE,
            DRAW_IN_CLIENT_AREA_ONLY,
            OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY,
            INPUT_FLAGS,
            FOCUS_FLAGS,
            ALPHA,
            COLOR,
            BLEND_IN_TIME,
            BLEND_OUT_TIME,
            PLAY_ON_FOCUS,
            EBENE,
            EBENE_INPUT,
            MODULATE_COLOR_FROM_PARENT,
            MODULATE_ALPHA_FROM_PARENT,
            DRAW_TEXT,
            MODULATE_TEXT_COLOR,
            OVERRIDE_VISIBLE_FOR_USER,
            USE_FFD,
            USE_FFD_HQ,
            MAX_SIZER_DIST,
            MAX_SIZER_DIST_REL,
            FFD_MASS_MULTIPLIER,
            DOCK_TYPE,
            LAYOUT_AREA,
            LAYOUT_MIN_MAX,
            TEXT_SCALE_MODE,
            // The flag and the size after it have separate rules, so a goal can keep its own flag
            // while it inherits the size, or the reverse.
            USE_TEXT_SCALE_REF_SIZE,
            TEXT_SCALE_REF_SIZE,
            SET_TEXT_ID_ON_INTERPOLATE,
            SET_TEXT_ON_INTERPOLATE,
            TEXT_ID,
            TEXT,
            INTERPOLATE_TEXT,
            FIT_SHAPE_TO_TEXT,
            TEXT_AREA_REL,
            ANIMATOR_BLEND_VERH,
            CAN_CHANGE_TEXT,
            ACTIVATE_STENCIL,
            DRAW_STEPS,
            TIME,
            UPDATE_ONLY_SHOWN_ANIMATIONS,
            VISIBLE_ON_LANGUAGE_ONLY,
            VISIBLE_ON_LANGUAGE,
            SET_EXTRA_PASS_COLOR,
            RESET_EXTRA_PASS_COLOR,
            EXTRA_PASS_COLOR,
            PROPAGATE_BLENDGOALS_TO_SUBS,
            // Must stay last, since it is the size of specs and not an option: with
            // PROPAGATE_BLENDGOALS_TO_SUBS at 54 it is 55. Sounds have no entry here because their
            // rules are indexed by GUISoundEvent.
            VALUE_COUNT
        };

        // Default options, every rule at ORG, then the element. A template of the GUI system has
        // no owner and answers its own values in every mode.
        GUIOptionsGoal(const XML::Node& node, IGUIElementOwner* owner);
        // Memberwise copying gives the copy its own rules but the same owner pointer, so its
        // inherited options still read from the original's window until SetOwner is called.
        GUIOptionsGoal(const GUIOptionsGoal&) = default;
        // The caller owns the new goal. A class derived from this one has to override Clone again,
        // or its extra members are cut off in the copy.
        GUIOptionsGoal* Clone() const override { return new GUIOptionsGoal(*this); }

        // Changes only what the element names.
        void Load(const XML::Node& node) override;

        // Each getter answers by the option's inheritance rule; each setter makes the value the
        // goal's own (rule ORG).
        const bool& GetVisible(const uint8_t& depth) const override;
        // To let the option inherit again after a set, its rule has to be changed back, through
        // GetSpec or an element read by Load.
        void SetVisible(const bool& value) override;
        // The reference returned may lead into the object that supplied the value and not into
        // this goal. Copy the value if it has to outlive that object or stay fixed while the
        // source changes.
        const bool& GetVisibleOnMoving(const uint8_t& depth) const override;
        void SetVisibleOnMoving(const bool& value) override;
        const bool& GetEnabled(const uint8_t& depth) const override;
        void SetEnabled(const bool& value) override;
        const bool& GetDrawSubwindows(const uint8_t& depth) const override;
        void SetDrawSubwindows(const bool& value) override;
        const bool& GetCheckPixels(const uint8_t& depth) const override;
        void SetCheckPixels(const bool& value) override;
        const bool& GetCanBringToFront(const uint8_t& depth) const override;
        void SetCanBringToFront(const bool& value) override;
        const bool& GetMouseMove(const uint8_t& depth) const override;
        void SetMouseMove(const bool& value) override;
        const bool& GetMouseSize(const uint8_t& depth) const override;
        void SetMouseSize(const bool& value) override;
        const bool& GetFreeMouseSize(const uint8_t& depth) const override;
        void SetFreeMouseSize(const bool& value) override;
        const bool& GetDrawInClientAreaOnly(const uint8_t& depth) const override;
        void SetDrawInClientAreaOnly(const bool& value) override;
        // The three states are the option's value and say nothing about inheritance, which is kept
        // apart in specs.
        const TriState::Enumeration& GetOverrideSetInputWindowOnDblOnly(const uint8_t& depth) const override;
        void SetOverrideSetInputWindowOnDblOnly(const TriState::Enumeration& value) override;
        const GUIInputFlags::Enumeration& GetInputFlags(const uint8_t& depth) const override;
        void SetInputFlags(const GUIInputFlags::Enumeration& value) override;
        // Has the same type as the input flags, so the compiler cannot notice if the rule, own
        // value and getter handed to resolve belong to different options. The same holds among the
        // many bool and float options.
        const GUIInputFlags::Enumeration& GetFocusFlags(const uint8_t& depth) const override;
        void SetFocusFlags(const GUIInputFlags::Enumeration& value) override;
        // If the rule points at the window's current options and the window's alpha is 0.3, this
        // answers 0.3; once the window reaches 0.4, the next call answers 0.4.
        const float& GetAlpha(const uint8_t& depth) const override;
        // After SetAlpha(0.5f) GetAlpha answers 0.5 whatever the window's alpha does, because the
        // rule is now ORG.
        void SetAlpha(const float& value) override;
        const ColorRGBA& GetColor(const uint8_t& depth) const override;
        void SetColor(const ColorRGBA& value) override;
        const float& GetBlendInTime(const uint8_t& depth) const override;
        void SetBlendInTime(const float& value) override;
        const float& GetBlendOutTime(const uint8_t& depth) const override;
        void SetBlendOutTime(const float& value) override;
        const bool& GetPlayOnFocus(const uint8_t& depth) const override;
        void SetPlayOnFocus(const bool& value) override;
        const float& GetEbene(const uint8_t& depth) const override;
        void SetEbene(const float& value) override;
        const float& GetEbeneInput(const uint8_t& depth) const override;
        void SetEbeneInput(const float& value) override;
        const bool& GetModulateColorFromParent(const uint8_t& depth) const override;
        void SetModulateColorFromParent(const bool& value) override;
        const bool& GetModulateAlphaFromParent(const uint8_t& depth) const override;
        void SetModulateAlphaFromParent(const bool& value) override;
        const bool& GetDrawText(const uint8_t& depth) const override;
        void SetDrawText(const bool& value) override;
        const bool& GetModulateTextColor(const uint8_t& depth) const override;
        void SetModulateTextColor(const bool& value) override;
        const TriState::Enumeration& GetOverrideVisibleForUser(const uint8_t& depth) const override;
        void SetOverrideVisibleForUser(const TriState::Enumeration& value) override;
        const bool& GetUseFFD(const uint8_t& depth) const override;
        void SetUseFFD(const bool& value) override;
        const bool& GetUseFFDHQ(const uint8_t& depth) const override;
        void SetUseFFDHQ(const bool& value) override;
        const float& GetMaxSizerDist(const uint8_t& depth) const override;
        void SetMaxSizerDist(const float& value) override;
        const float& GetMaxSizerDistRel(const uint8_t& depth) const override;
        void SetMaxSizerDistRel(const float& value) override;
        const float& GetFFDMassMultiplier(const uint8_t& depth) const override;
        void SetFFDMassMultiplier(const float& value) override;
        const GUIDockType::Enumeration& GetDockType(const uint8_t& depth) const override;
        void SetDockType(const GUIDockType::Enumeration& value) override;
        const RECTANGLE<float>& GetLayoutArea(const uint8_t& depth) const override;
        void SetLayoutArea(const RECTANGLE<float>& value) override;
        const bool& GetLayoutMinMax(const uint8_t& depth) const override;
        void SetLayoutMinMax(const bool& value) override;
        const GUITextScaleMode::Enumeration& GetTextScaleMode(const uint8_t& depth) const override;
        void SetTextScaleMode(const GUITextScaleMode::Enumeration& value) override;
        const bool& GetUseTextScaleRefSize(const uint8_t& depth) const override;
        void SetUseTextScaleRefSize(const bool& value) override;
        // The option's own name begins with "Set", hence the doubled verbs: this reads the flag
        // under SET_TEXT_ID_ON_INTERPOLATE, and SetSetTextIdOnInterpolate writes it. The text id
        // itself goes through GetTextId and SetTextId.
        const bool& GetSetTextIdOnInterpolate(const uint8_t& depth) const override;
        void SetSetTextIdOnInterpolate(const bool& value) override;
        const bool& GetSetTextOnInterpolate(const uint8_t& depth) const override;
        void SetSetTextOnInterpolate(const bool& value) override;
        const std::wstring& GetTextId(const uint8_t& depth) const override;
        void SetTextId(const std::wstring& value) override;
        const std::wstring& GetText(const uint8_t& depth) const override;
        void SetText(const std::wstring& value) override;
        const bool& GetInterpolateText(const uint8_t& depth) const override;
        void SetInterpolateText(const bool& value) override;
        const bool& GetFitShapeToText(const uint8_t& depth) const override;
        void SetFitShapeToText(const bool& value) override;
        const QUAD<float>& GetTextAreaRel(const uint8_t& depth) const override;
        void SetTextAreaRel(const QUAD<float>& value) override;
        const float& GetAnimatorBlendVerh(const uint8_t& depth) const override;
        void SetAnimatorBlendVerh(const float& value) override;
        const bool& GetCanChangeText(const uint8_t& depth) const override;
        void SetCanChangeText(const bool& value) override;
        const GUIDrawStep::Enumeration& GetActivateStencil(const uint8_t& depth) const override;
        void SetActivateStencil(const GUIDrawStep::Enumeration& value) override;
        const DrawSteps& GetDrawSteps(const uint8_t& depth) const override;
        void SetDrawSteps(const DrawSteps& value) override;
        const std::wstring& GetTime(const uint8_t& depth) const override;
        void SetTime(const std::wstring& value) override;
        const bool& GetUpdateOnlyShownAnimations(const uint8_t& depth) const override;
        void SetUpdateOnlyShownAnimations(const bool& value) override;
        const bool& GetVisibleOnLanguageOnly(const uint8_t& depth) const override;
        void SetVisibleOnLanguageOnly(const bool& value) override;
        const std::wstring& GetVisibleOnLanguage(const uint8_t& depth) const override;
        void SetVisibleOnLanguage(const std::wstring& value) override;
        const bool& GetSetExtraPassColor(const uint8_t& depth) const override;
        // Writes the flag under SET_EXTRA_PASS_COLOR. It is easily confused with SetExtraPassColor
        // below, which writes the colors under EXTRA_PASS_COLOR; each has its own rule.
        void SetSetExtraPassColor(const bool& value) override;
        const bool& GetResetExtraPassColor(const uint8_t& depth) const override;
        void SetResetExtraPassColor(const bool& value) override;
        const PassColors& GetExtraPassColor(const uint8_t& depth) const override;
        void SetExtraPassColor(const PassColors& value) override;
        const bool& GetPropagateBlendGoalsToSubs(const uint8_t& depth) const override;
        void SetPropagateBlendGoalsToSubs(const bool& value) override;
        // The caller supplies the storage in out. This signature does not match the getter type
        // resolve accepts, so the option cannot be passed to resolve directly like those returning
        // a const reference, though its rule is still specs[TEXT_SCALE_REF_SIZE].
        cml::vector2f& GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const override;
        void SetTextScaleRefSize(const cml::vector2f& value) override;
        // Takes the event besides the depth, so it does not fit resolve's getter type either; the
        // rule comes from soundSpecs, one for each event.
        const std::wstring& GetSound(const GUISoundEvent::Enumeration& event, const uint8_t& depth) const override;
        // The cue comes first and the event second, the other way round from GetSound, where the
        // event leads.
        void SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event) override;

        // Gives write access to the rule alone: changing it leaves the stored own value as it is,
        // so going back to ORG brings that value back. The index is not checked, and VALUE_COUNT
        // is already out of range.
        GUIInheritSpec& GetSpec(const Value& value) { return specs[value]; }
        const GUIInheritSpec& GetSpec(const Value& value) const { return specs[value]; }
        // Valid for events below ENDE; the index is not checked.
        GUIInheritSpec& GetSoundSpec(const GUISoundEvent::Enumeration& event) { return soundSpecs[event]; }
        const GUIInheritSpec& GetSoundSpec(const GUISoundEvent::Enumeration& event) const { return soundSpecs[event]; }
        IGUIElementOwner* GetOwner() const { return owner; }
        // Swaps the pointer only. Rules and own values stay, and inherited options answer from the
        // new window at the next read since nothing is cached. The former owner is not deleted.
        void SetOwner(IGUIElementOwner* window) { owner = window; }
        // Whether every value is the goal's own, so that no answer depends on the owner window:
        // windows copied from one template may then hold the one goal.
        bool ResolvesAlone() const;

    private:
        // The option's value by its rule: own, or read through getter from the rule's source.
        template <typename T>
        const T& resolve(const Value& value, const uint8_t& depth, const T& own,
                         const T& (GUIOptions::*getter)(const uint8_t&) const) const;
        // Changes just the mode, leaving the rest of the rule untouched. A setter has to store its
        // value as well, or the getter would answer with the old own value.
        void makeOwn(const Value& value) { specs[value].mode = GUIInheritMode::ORG; }

        // Not owned: the goal never deletes it, so the window must outlive any inherited read made
        // through it. Null for a template.
        IGUIElementOwner* owner;
        // Indexed by Value. It is held by value, so changing a rule in one goal leaves its copies
        // alone.
        std::array<GUIInheritSpec, VALUE_COUNT> specs;
        // Indexed by sound event, with ENDE as the size. Whatever has to cover all rules, such as
        // ResolvesAlone, must go through this array as well as specs.
        std::array<GUIInheritSpec, GUISoundEvent::ENDE> soundSpecs;
    };
}
