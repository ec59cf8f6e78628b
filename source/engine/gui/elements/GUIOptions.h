/*
 * Keeps the settings of one window as protected members with defaults, reached through pairs of
 * virtual getters and setters. The inline getters ignore their depth argument, since a plain
 * record answers from its own members. GUIOptionsGoal overrides them and uses the depth while it
 * follows inheritance, so code holding a GUIOptions reference gets the resolved value without
 * knowing which kind it has. The inline setters just store, except those for docking, which also
 * call DockLayoutInputs::Touch after the store. Blend fills the whole record from two others, and
 * the public change flags carry what the window still has to act on.
 */
#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/gui/elements/DockLayoutInputs.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Engine
{
    // A forward declaration is enough, because Blend takes the text object by pointer and nothing
    // in this header looks inside it.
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
            // Starts true, so a new record counts as stale and the window has a reason to compute
            // its cached value once before relying on it.
            bool dirty = true;
            // Starts false: a new record has no change to pass on until something raises this.
            bool changed = false;
        };

        GUIOptions();
        // Copies member by member, so the change flags come along with the settings and the copy
        // starts with the dirty and changed state of its source.
        GUIOptions(const GUIOptions&) = default;
        // Also member by member: the flags of this record are overwritten by those of the source,
        // and the setters do not run. The Touch calls inside the docking setters are therefore
        // skipped here; the member assigned is the one that takes part with its own type's
        // assignment.
        GUIOptions& operator=(const GUIOptions&) = default;
        // Overrides a virtual destructor, so a GUIOptionsGoal may be deleted through a pointer to
        // this class.
        ~GUIOptions() override = default;

        // Returns a reference to the member, even for a bool, because GUIOptionsGoal passes
        // getters of exactly this signature to its resolve template. A caller that keeps the
        // reference sees later changes and must not outlive the record.
        virtual const bool& GetVisible(const uint8_t&) const { return visible; }
        virtual void SetVisible(const bool& value) { visible = value; }
        virtual const bool& GetVisibleOnMoving(const uint8_t&) const { return visibleOnMoving; }
        virtual void SetVisibleOnMoving(const bool& value) { visibleOnMoving = value; }
        virtual const bool& GetEnabled(const uint8_t&) const { return enabled; }
        virtual void SetEnabled(const bool& value) { enabled = value; }
        virtual const bool& GetDrawSubwindows(const uint8_t&) const { return drawSubwindows; }
        virtual void SetDrawSubwindows(const bool& value) { drawSubwindows = value; }
        virtual const bool& GetCheckPixels(const uint8_t&) const { return checkPixels; }
        virtual void SetCheckPixels(const bool& value) { checkPixels = value; }
        virtual const bool& GetCanBringToFront(const uint8_t&) const { return canBringToFront; }
        virtual void SetCanBringToFront(const bool& value) { canBringToFront = value; }
        virtual const bool& GetMouseMove(const uint8_t&) const { return mouseMove; }
        virtual void SetMouseMove(const bool& value) { mouseMove = value; }
        virtual const bool& GetMouseSize(const uint8_t&) const { return mouseSize; }
        virtual void SetMouseSize(const bool& value) { mouseSize = value; }
        virtual const bool& GetFreeMouseSize(const uint8_t&) const { return freeMouseSize; }
        virtual void SetFreeMouseSize(const bool& value) { freeMouseSize = value; }
        virtual const float& GetMaxSizerDist(const uint8_t&) const { return maxSizerDist; }
        virtual void SetMaxSizerDist(const float& value) { maxSizerDist = value; }
        virtual const float& GetMaxSizerDistRel(const uint8_t&) const { return maxSizerDistRel; }
        virtual void SetMaxSizerDistRel(const float& value) { maxSizerDistRel = value; }
        virtual const bool& GetDrawInClientAreaOnly(const uint8_t&) const { return drawInClientAreaOnly; }
        virtual void SetDrawInClientAreaOnly(const bool& value) { drawInClientAreaOnly = value; }
        virtual const GUIInputFlags::Enumeration& GetInputFlags(const uint8_t&) const { return inputFlags; }
        virtual void SetInputFlags(const GUIInputFlags::Enumeration& value) { inputFlags = value; }
        virtual const GUIInputFlags::Enumeration& GetFocusFlags(const uint8_t&) const { return focusFlags; }
        virtual void SetFocusFlags(const GUIInputFlags::Enumeration& value) { focusFlags = value; }
        virtual const TriState::Enumeration& GetOverrideSetInputWindowOnDblOnly(const uint8_t&) const
        {
            return overrideSetInputWindowOnDblOnly;
        }
        virtual void SetOverrideSetInputWindowOnDblOnly(const TriState::Enumeration& value)
        {
            overrideSetInputWindowOnDblOnly = value;
        }
        virtual const TriState::Enumeration& GetOverrideVisibleForUser(const uint8_t&) const
        {
            return overrideVisibleForUser;
        }
        virtual void SetOverrideVisibleForUser(const TriState::Enumeration& value) { overrideVisibleForUser = value; }
        virtual const float& GetAlpha(const uint8_t&) const { return alpha; }
        // GUIOptionsGoal::SetAlpha calls this by its qualified name after marking the value as its
        // own, so what is done here happens for goals too.
        virtual void SetAlpha(const float& value);
        virtual const ColorRGBA& GetColor(const uint8_t&) const { return color; }
        virtual void SetColor(const ColorRGBA& value);
        virtual const bool& GetModulateColorFromParent(const uint8_t&) const { return modulateColorFromParent; }
        virtual void SetModulateColorFromParent(const bool& value);
        virtual const bool& GetModulateAlphaFromParent(const uint8_t&) const { return modulateAlphaFromParent; }
        virtual void SetModulateAlphaFromParent(const bool& value);
        virtual const bool& GetModulateTextColor(const uint8_t&) const { return modulateTextColor; }
        virtual void SetModulateTextColor(const bool& value) { modulateTextColor = value; }
        virtual const bool& GetSetExtraPassColor(const uint8_t&) const { return setExtraPassColor; }
        virtual void SetSetExtraPassColor(const bool& value) { setExtraPassColor = value; }
        using PassColors = std::map<std::wstring, ColorRGBA>;
        // Keyed by a wide string, so a key has at most one colour and iteration goes in key order,
        // not in the order of insertion.
        virtual const PassColors& GetExtraPassColor(const uint8_t&) const { return extraPassColor; }
        // Replaces the whole map. A caller who wants to add one entry has to copy the present map,
        // change the copy and set that, as GUIOptionsGoal::Load does.
        virtual void SetExtraPassColor(const PassColors& value) { extraPassColor = value; }
        virtual const bool& GetResetExtraPassColor(const uint8_t&) const { return resetExtraPassColor; }
        virtual void SetResetExtraPassColor(const bool& value) { resetExtraPassColor = value; }
        virtual const float& GetBlendInTime(const uint8_t&) const { return blendInTime; }
        virtual void SetBlendInTime(const float& value) { blendInTime = value; }
        virtual const float& GetBlendOutTime(const uint8_t&) const { return blendOutTime; }
        virtual void SetBlendOutTime(const float& value) { blendOutTime = value; }
        virtual const bool& GetPlayOnFocus(const uint8_t&) const { return playOnFocus; }
        virtual void SetPlayOnFocus(const bool& value) { playOnFocus = value; }
        virtual const float& GetEbene(const uint8_t&) const { return ebene; }
        virtual void SetEbene(const float& value);
        virtual const float& GetEbeneInput(const uint8_t&) const { return ebeneInput; }
        virtual void SetEbeneInput(const float& value);
        virtual const bool& GetDrawText(const uint8_t&) const { return drawText; }
        virtual void SetDrawText(const bool& value) { drawText = value; }
        virtual const bool& GetCanChangeText(const uint8_t&) const { return canChangeText; }
        virtual void SetCanChangeText(const bool& value) { canChangeText = value; }
        virtual const GUITextScaleMode::Enumeration& GetTextScaleMode(const uint8_t&) const { return textScaleMode; }
        virtual void SetTextScaleMode(const GUITextScaleMode::Enumeration& value);
        virtual const bool& GetUseTextScaleRefSize(const uint8_t&) const { return useTextScaleRefSize; }
        virtual void SetUseTextScaleRefSize(const bool& value);
        // The stored size while USE_TEXT_SCALE_REF_SIZE is on, else the display's size.
        virtual cml::vector2f& GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const;
        virtual void SetTextScaleRefSize(const cml::vector2f& value);
        virtual const bool& GetSetTextIdOnInterpolate(const uint8_t&) const { return setTextIdOnInterpolate; }
        // GUIOptionsGoal::Load switches this on by itself when a TEXT_ID attribute is present,
        // unless SET_TEXT_ID_ON_INTERPOLATE then says otherwise.
        virtual void SetSetTextIdOnInterpolate(const bool& value) { setTextIdOnInterpolate = value; }
        virtual const std::wstring& GetTextId(const uint8_t&) const { return textId; }
        virtual void SetTextId(const std::wstring& value) { textId = value; }
        virtual const bool& GetSetTextOnInterpolate(const uint8_t&) const { return setTextOnInterpolate; }
        virtual void SetSetTextOnInterpolate(const bool& value) { setTextOnInterpolate = value; }
        virtual const std::wstring& GetText(const uint8_t&) const { return text; }
        virtual void SetText(const std::wstring& value) { text = value; }
        virtual const bool& GetInterpolateText(const uint8_t&) const { return interpolateText; }
        virtual void SetInterpolateText(const bool& value) { interpolateText = value; }
        virtual const bool& GetFitShapeToText(const uint8_t&) const { return fitShapeToText; }
        virtual void SetFitShapeToText(const bool& value) { fitShapeToText = value; }
        virtual const QUAD<float>& GetTextAreaRel(const uint8_t&) const { return textAreaRel; }
        virtual void SetTextAreaRel(const QUAD<float>& value) { textAreaRel = value; }
        virtual const bool& GetUseFFD(const uint8_t&) const { return useFFD; }
        virtual void SetUseFFD(const bool& value) { useFFD = value; }
        virtual const bool& GetUseFFDHQ(const uint8_t&) const { return useFFDHQ; }
        virtual void SetUseFFDHQ(const bool& value) { useFFDHQ = value; }
        virtual const float& GetFFDMassMultiplier(const uint8_t&) const { return ffdMassMultiplier; }
        virtual void SetFFDMassMultiplier(const float& value) { ffdMassMultiplier = value; }
        virtual const GUIDockType::Enumeration& GetDockType(const uint8_t&) const { return dockType; }
        // The new type is stored before Touch, so it is already in place when the touch is
        // registered. There is no comparison with the old value: setting the same type again
        // touches as well.
        virtual void SetDockType(const GUIDockType::Enumeration& value)
        {
            dockType = value;
            DockLayoutInputs::Touch();
        }
        virtual const RECTANGLE<float>& GetLayoutArea(const uint8_t&) const { return layoutArea; }
        // Follows the same order as SetDockType, store first and touch second. The rectangle is
        // taken as given, without clamping it to the 0 to 1 range of its default.
        virtual void SetLayoutArea(const RECTANGLE<float>& value)
        {
            layoutArea = value;
            DockLayoutInputs::Touch();
        }
        virtual const bool& GetLayoutMinMax(const uint8_t&) const { return layoutMinMax; }
        // The third layout input with a Touch. A new setting that feeds the dock layout needs the
        // same call in its setter.
        virtual void SetLayoutMinMax(const bool& value)
        {
            layoutMinMax = value;
            DockLayoutInputs::Touch();
        }
        virtual const float& GetAnimatorBlendVerh(const uint8_t&) const { return animatorBlendVerh; }
        virtual void SetAnimatorBlendVerh(const float& value) { animatorBlendVerh = value; }
        virtual const std::wstring& GetTime(const uint8_t&) const { return time; }
        virtual void SetTime(const std::wstring& value) { time = value; }
        virtual const GUIDrawStep::Enumeration& GetActivateStencil(const uint8_t&) const { return activateStencil; }
        // Takes one value that may combine several steps, since GUIOptionsGoal reads it with
        // FlagsFromString. DrawSteps below is a list of steps instead.
        virtual void SetActivateStencil(const GUIDrawStep::Enumeration& value) { activateStencil = value; }
        using DrawSteps = std::vector<GUIDrawStep::Enumeration>;
        virtual const DrawSteps& GetDrawSteps(const uint8_t&) const { return drawSteps; }
        // Replaces the list as a whole and keeps order and duplicates exactly as given.
        virtual void SetDrawSteps(const DrawSteps& value) { drawSteps = value; }
        virtual const bool& GetUpdateOnlyShownAnimations(const uint8_t&) const { return updateOnlyShownAnimations; }
        virtual void SetUpdateOnlyShownAnimations(const bool& value) { updateOnlyShownAnimations = value; }
        virtual const bool& GetVisibleOnLanguageOnly(const uint8_t&) const { return visibleOnLanguageOnly; }
        virtual void SetVisibleOnLanguageOnly(const bool& value) { visibleOnLanguageOnly = value; }
        virtual const std::wstring& GetVisibleOnLanguage(const uint8_t&) const { return visibleOnLanguage; }
        virtual void SetVisibleOnLanguage(const std::wstring& value) { visibleOnLanguage = value; }
        virtual const bool& GetPropagateBlendGoalsToSubs(const uint8_t&) const { return propagateBlendGoalsToSubs; }
        virtual void SetPropagateBlendGoalsToSubs(const bool& value) { propagateBlendGoalsToSubs = value; }
        // GUIOptionsGoal hands events outside 0 to ENDE - 1 on to this function, so it has to
        // answer those as well. The result is a reference and must point to a string that outlives
        // the call.
        virtual const std::wstring& GetSound(const GUISoundEvent::Enumeration& event, const uint8_t&) const;
        // Note the order of the arguments: the cue first, then the event. GUIOptionsGoal forwards
        // events outside the range too, so what becomes of them is decided here.
        virtual void SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event);

        // This record becomes the blend of from towards to at t (either may be this record);
        // text, when given, is the window's text object, which the text options act on.
        void Blend(const GUIOptions& from, const GUIOptions& to, const float& t, GUITextTooltipBase* text);

        // The flags are public because the window, not this record, keeps dirty and clears
        // changed. Each group has a flag of its own, so a change in one need not make the cached
        // values of the others stale.
        ChangeFlag colorFlag;
        ChangeFlag alphaFlag;
        ChangeFlag orderFlag;
        ChangeFlag enabledFlag;
        ChangeFlag textFlag;

    protected:
        // What the update and the draw-state walks read of every window in every frame comes
        // first, beside the change flags.
        bool visible = true;
        bool visibleOnMoving = false;
        bool enabled = true;
        bool drawSubwindows = true;
        bool checkPixels = false;
        bool modulateColorFromParent = false;
        // On by default, while the colour counterpart above is off: without further settings a
        // window is marked to take over its parent's alpha but not its colour.
        bool modulateAlphaFromParent = true;
        bool useFFD = true;
        bool useFFDHQ = true;
        bool fitShapeToText = false;
        bool drawText = false;
        bool updateOnlyShownAnimations = false;
        bool visibleOnLanguageOnly = false;
        // Derived classes can reach this member directly but should write it through SetDockType,
        // or the Touch that goes with a change is lost. The same holds for layoutArea and
        // layoutMinMax.
        GUIDockType::Enumeration dockType = GUIDockType::NONE;
        float alpha = 1.0f;
        // The order is red, green, blue, alpha. The fourth component is separate from the member
        // alpha above, and setting one does not alter the other in the stored record.
        ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
        float animatorBlendVerh = 1.0f;
        float blendInTime = 0.25f;
        float blendOutTime = 0.125f;
        // Input and focus flags start alike and can be loaded together from one attribute, but
        // they are stored and inherited separately.
        GUIInputFlags::Enumeration inputFlags = GUIInputFlags::IGNORE_THIS;
        GUIInputFlags::Enumeration focusFlags = GUIInputFlags::IGNORE_THIS;
        bool canBringToFront = false;
        bool mouseMove = false;
        bool mouseSize = false;
        bool freeMouseSize = false;
        bool drawInClientAreaOnly = false;
        TriState::Enumeration overrideVisibleForUser = TriState::T_NONE;
        TriState::Enumeration overrideSetInputWindowOnDblOnly = TriState::T_NONE;
        bool playOnFocus = false;
        float ebene = 0.0f;
        float ebeneInput = -1.0f;
        bool modulateTextColor = true;
        float maxSizerDist = 50.0f;
        float maxSizerDistRel = 0.1f;
        float ffdMassMultiplier = 0.0f;
        // GUIOptionsGoal::Load copies the present value before it reads a LAYOUT_AREA element into
        // the copy, so these numbers are the starting point for a newly built goal.
        RECTANGLE<float> layoutArea{0.0f, 0.0f, 1.0f, 1.0f};
        bool layoutMinMax = false;
        GUITextScaleMode::Enumeration textScaleMode = GUITextScaleMode::NONE;
        bool useTextScaleRefSize = false;
        cml::vector2f textScaleRefSize{0.0f, 0.0f};
        bool setTextIdOnInterpolate = false;
        // Off by default, so a record with an empty text is not marked as one that sets a text.
        // Loading a TEXT attribute turns it on.
        bool setTextOnInterpolate = false;
        std::wstring textId;
        std::wstring text;
        bool interpolateText = false;
        QUAD<float> textAreaRel;
        bool canChangeText = false;
        // The default is one of the aggregate names, a mask of several step bits, and not a single
        // step.
        GUIDrawStep::Enumeration activateStencil = GUIDrawStep::ALL_SUBWINDOWS;
        // Empty until set. GUIOptionsGoal::Load fills it with single steps, because aggregate
        // names are split into their bits there.
        DrawSteps drawSteps;
        std::wstring time;
        std::wstring visibleOnLanguage;
        bool setExtraPassColor = false;
        bool resetExtraPassColor = false;
        PassColors extraPassColor;
        bool propagateBlendGoalsToSubs = false;
        // Indexed by the event, with ENDE as the count, so the last valid index is ENDE - 1. The
        // strings start empty. GUIOptionsGoal keeps one inheritance spec per event under the same
        // index.
        std::array<std::wstring, GUISoundEvent::ENDE> sounds;
        // Being a member, it takes part in the defaulted copy constructor and assignment, so its
        // type's copy operations run whenever a whole record is copied, a path on which no setter
        // is called. The attribute lets it take no storage of its own if its type is empty.
        [[no_unique_address]] DockLayoutInputs::AssignmentMark assigned;
    };
}
