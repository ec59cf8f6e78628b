/*
 * Lets each window setting be either a value of this goal or one inherited from the window's
 * current state, its history or another goal found by name. Every setting has a GUIInheritSpec:
 * the getters pass it to the resolver together with the goal's own value, and the setters first
 * mark the setting as the goal's own and then store through GUIOptions. Load works through these
 * same setters, so the order of its steps decides which rule remains: DEFAULT_INHERT first, then a
 * key's value, then the inherit element of that key. Sounds follow the same scheme with one spec
 * per event.
 */
#include "engine/gui/elements/GUIOptionsGoal.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLAttributeNames.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIInheritResolve.h"

#include <array>
#include <cwchar>
#include <initializer_list>
#include <sstream>
#include <string_view>

namespace Engine
{
    namespace
    {
        // Tells the generic resolver where options can be found. It has no state and is passed as
        // a template argument only, so the resolver itself need not know which part of a window
        // state it is dealing with.
        struct OptionsSources
        {
            // Hands out the options inside the window's current state and not a copy, so the
            // result is valid only as long as that state is.
            static const GUIOptions& Current(const IGUIElementOwner& window)
            {
                return window.GetCurrentState().options;
            }
            static const GUIOptions& InHistory(const IGUIElementOwner& window, const int32_t& offset)
            {
                return window.GetOptionsInHistory(offset);
            }
            // Returns a pointer where the two functions above return references, which leaves room
            // for a name that has no goal.
            static const GUIOptions* Named(const IGUIElementOwner& window, const std::wstring& name)
            {
                return window.FindOptionsGoal(name);
            }
        };

        // Splits at any run of whitespace, so leading, trailing and repeated blanks yield no empty
        // words: "  10   20 " gives "10" and "20". Empty or blank text gives an empty list.
        std::vector<std::wstring> words(const std::wstring& text)
        {
            std::vector<std::wstring> out;
            std::wistringstream stream(text);
            std::wstring word;
            while (stream >> word)
                out.push_back(word);
            return out;
        }

        // An unsigned hexadecimal number, alpha in the top byte; stored files rely on six digits
        // giving alpha 0.
        ColorRGBA hexColor(const std::wstring& text)
        {
            // Reading stops at the first character that is not a hexadecimal digit, and text
            // without digits gives 0, which is black with alpha 0. The cast keeps the low 32 bits.
            // Example: "FF8000" becomes 0x00FF8000, so red is 1, green 128/255 or about 0.502,
            // blue 0 and alpha 0.
            const uint32_t value = uint32_t(std::wcstoull(text.c_str(), nullptr, 16));
            // The float nearest to 1/255; it maps byte 0 to 0.0 and byte 255 to 1.0.
            constexpr float kByte = 0.003921568859368563f;
            return ColorRGBA(float((value >> 16) & 0xFF) * kByte, float((value >> 8) & 0xFF) * kByte,
                             float(value & 0xFF) * kByte, float((value >> 24) & 0xFF) * kByte);
        }

        // Turns a list of step names into single steps, in the order of the words. Aggregate names
        // are split up, so the result holds no such mask. Duplicates stay: a step named by itself
        // and again through an aggregate appears twice.
        GUIOptions::DrawSteps readDrawSteps(const std::wstring& text)
        {
            GUIOptions::DrawSteps steps;
            for (const std::wstring& word : words(text))
            {
                // Held as a plain integer so that the loop below can test its bits.
                const int32_t value = GUIDrawStep::FromString(word);
                const bool aggregate = value == GUIDrawStep::ALL_WINDOW || value == GUIDrawStep::ALL_BACKGROUND ||
                                       value == GUIDrawStep::ALL_TEXTS || value == GUIDrawStep::ALL_SUBWINDOWS ||
                                       value == GUIDrawStep::ALL;
                // Whatever is not one of the five aggregates is appended as it is, without looking
                // at its bits.
                if (!aggregate)
                {
                    steps.push_back(GUIDrawStep::Enumeration(value));
                    continue;
                }
                // Goes through the bits from the lowest up by doubling, so an aggregate unfolds in
                // bit order, whatever the order of the text. A mask of value 6, for instance,
                // would give step 2 and then step 4. POST_SUBWINDOWS has to remain the highest
                // single step, since bits above it are not visited.
                for (int32_t bit = 1; bit <= GUIDrawStep::POST_SUBWINDOWS; bit <<= 1)
                    if (value & bit)
                        steps.push_back(GUIDrawStep::Enumeration(bit));
            }
            return steps;
        }
    }

    // Stores the owner before loading. The virtual setters that Load calls from here resolve to
    // the versions of this class, even if the object being built is of a further derived type,
    // because that part does not exist yet.
    GUIOptionsGoal::GUIOptionsGoal(const XML::Node& node, IGUIElementOwner* owner) : owner(owner)
    {
        Load(node);
    }

    // Common route of the getters that return a reference. The spec chosen by value decides
    // between own and another record, and that record is asked through getter. A pointer to a
    // virtual member dispatches by the actual object, so a source that is itself a goal applies
    // its own rules in turn. The result may refer to a member of another record and lasts only as
    // long as that record.
    template <typename T>
    const T& GUIOptionsGoal::resolve(const Value& value, const uint8_t& depth, const T& own,
                                     const T& (GUIOptions::*getter)(const uint8_t&) const) const
    {
        return ResolveInherited<OptionsSources>(owner, specs[value], depth, own, *this, getter);
    }

    // The pattern for the getters below: spec index, own member and base getter must all name the
    // same setting. With so many settings of equal type, a mix-up of two bool options would
    // compile and silently return the wrong one.
    const bool& GUIOptionsGoal::GetVisible(const uint8_t& depth) const
    {
        return resolve(VISIBLE, depth, visible, &GUIOptions::GetVisible);
    }
    void GUIOptionsGoal::SetVisible(const bool& value)
    {
        // Must accompany the store. If the rule stayed on inheritance, the getter would go on
        // answering from the other source and the value set here would not show.
        makeOwn(VISIBLE);
        // The qualified name calls the base version directly; an unqualified call would come back
        // to this override and never end.
        GUIOptions::SetVisible(value);
    }

    const bool& GUIOptionsGoal::GetVisibleOnMoving(const uint8_t& depth) const
    {
        return resolve(VISIBLE_ON_MOVING, depth, visibleOnMoving, &GUIOptions::GetVisibleOnMoving);
    }
    void GUIOptionsGoal::SetVisibleOnMoving(const bool& value)
    {
        makeOwn(VISIBLE_ON_MOVING);
        GUIOptions::SetVisibleOnMoving(value);
    }

    const bool& GUIOptionsGoal::GetEnabled(const uint8_t& depth) const
    {
        // This reads the member enabled as the candidate and does not call GetEnabled on itself,
        // which would start the resolution again.
        return resolve(ENABLED, depth, enabled, &GUIOptions::GetEnabled);
    }
    void GUIOptionsGoal::SetEnabled(const bool& value)
    {
        makeOwn(ENABLED);
        GUIOptions::SetEnabled(value);
    }

    const bool& GUIOptionsGoal::GetDrawSubwindows(const uint8_t& depth) const
    {
        return resolve(DRAW_SUBWINDOWS, depth, drawSubwindows, &GUIOptions::GetDrawSubwindows);
    }
    void GUIOptionsGoal::SetDrawSubwindows(const bool& value)
    {
        makeOwn(DRAW_SUBWINDOWS);
        GUIOptions::SetDrawSubwindows(value);
    }

    const bool& GUIOptionsGoal::GetCheckPixels(const uint8_t& depth) const
    {
        return resolve(CHECK_PIXELS, depth, checkPixels, &GUIOptions::GetCheckPixels);
    }
    void GUIOptionsGoal::SetCheckPixels(const bool& value)
    {
        makeOwn(CHECK_PIXELS);
        GUIOptions::SetCheckPixels(value);
    }

    const bool& GUIOptionsGoal::GetCanBringToFront(const uint8_t& depth) const
    {
        return resolve(CAN_BRING_TO_FRONT, depth, canBringToFront, &GUIOptions::GetCanBringToFront);
    }
    void GUIOptionsGoal::SetCanBringToFront(const bool& value)
    {
        makeOwn(CAN_BRING_TO_FRONT);
        GUIOptions::SetCanBringToFront(value);
    }

    const bool& GUIOptionsGoal::GetMouseMove(const uint8_t& depth) const
    {
        return resolve(MOUSE_MOVE, depth, mouseMove, &GUIOptions::GetMouseMove);
    }
    void GUIOptionsGoal::SetMouseMove(const bool& value)
    {
        makeOwn(MOUSE_MOVE);
        GUIOptions::SetMouseMove(value);
    }

    const bool& GUIOptionsGoal::GetMouseSize(const uint8_t& depth) const
    {
        return resolve(MOUSE_SIZE, depth, mouseSize, &GUIOptions::GetMouseSize);
    }
    void GUIOptionsGoal::SetMouseSize(const bool& value)
    {
        makeOwn(MOUSE_SIZE);
        GUIOptions::SetMouseSize(value);
    }

    const bool& GUIOptionsGoal::GetFreeMouseSize(const uint8_t& depth) const
    {
        return resolve(FREE_MOUSE_SIZE, depth, freeMouseSize, &GUIOptions::GetFreeMouseSize);
    }
    void GUIOptionsGoal::SetFreeMouseSize(const bool& value)
    {
        makeOwn(FREE_MOUSE_SIZE);
        GUIOptions::SetFreeMouseSize(value);
    }

    const bool& GUIOptionsGoal::GetDrawInClientAreaOnly(const uint8_t& depth) const
    {
        return resolve(DRAW_IN_CLIENT_AREA_ONLY, depth, drawInClientAreaOnly, &GUIOptions::GetDrawInClientAreaOnly);
    }
    void GUIOptionsGoal::SetDrawInClientAreaOnly(const bool& value)
    {
        makeOwn(DRAW_IN_CLIENT_AREA_ONLY);
        GUIOptions::SetDrawInClientAreaOnly(value);
    }

    // The three-valued options take the same route as the others. T_NONE is not singled out here;
    // it is handed to the resolver as an own value like any other.
    const TriState::Enumeration& GUIOptionsGoal::GetOverrideSetInputWindowOnDblOnly(const uint8_t& depth) const
    {
        return resolve(OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY, depth, overrideSetInputWindowOnDblOnly,
                       &GUIOptions::GetOverrideSetInputWindowOnDblOnly);
    }
    void GUIOptionsGoal::SetOverrideSetInputWindowOnDblOnly(const TriState::Enumeration& value)
    {
        makeOwn(OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY);
        GUIOptions::SetOverrideSetInputWindowOnDblOnly(value);
    }

    // Input and focus flags have separate specs, although INPUT_FOCUS_FLAGS can fill both at once.
    // A goal may therefore own one and inherit the other.
    const GUIInputFlags::Enumeration& GUIOptionsGoal::GetInputFlags(const uint8_t& depth) const
    {
        return resolve(INPUT_FLAGS, depth, inputFlags, &GUIOptions::GetInputFlags);
    }
    void GUIOptionsGoal::SetInputFlags(const GUIInputFlags::Enumeration& value)
    {
        makeOwn(INPUT_FLAGS);
        GUIOptions::SetInputFlags(value);
    }

    const GUIInputFlags::Enumeration& GUIOptionsGoal::GetFocusFlags(const uint8_t& depth) const
    {
        return resolve(FOCUS_FLAGS, depth, focusFlags, &GUIOptions::GetFocusFlags);
    }
    void GUIOptionsGoal::SetFocusFlags(const GUIInputFlags::Enumeration& value)
    {
        makeOwn(FOCUS_FLAGS);
        GUIOptions::SetFocusFlags(value);
    }

    // Yields the setting alone: no parent alpha is multiplied in here. Whether that is wanted is a
    // separate setting with its own spec.
    const float& GUIOptionsGoal::GetAlpha(const uint8_t& depth) const
    {
        return resolve(ALPHA, depth, alpha, &GUIOptions::GetAlpha);
    }
    void GUIOptionsGoal::SetAlpha(const float& value)
    {
        makeOwn(ALPHA);
        // Goes through the base setter and does not write the member, so anything that setter does
        // beside the store also happens for a goal.
        GUIOptions::SetAlpha(value);
    }

    // A colour is inherited as one value, alpha component included. Taking only some of its
    // components from another source is not possible through this spec.
    const ColorRGBA& GUIOptionsGoal::GetColor(const uint8_t& depth) const
    {
        return resolve(COLOR, depth, color, &GUIOptions::GetColor);
    }
    void GUIOptionsGoal::SetColor(const ColorRGBA& value)
    {
        makeOwn(COLOR);
        GUIOptions::SetColor(value);
    }

    const float& GUIOptionsGoal::GetBlendInTime(const uint8_t& depth) const
    {
        return resolve(BLEND_IN_TIME, depth, blendInTime, &GUIOptions::GetBlendInTime);
    }
    void GUIOptionsGoal::SetBlendInTime(const float& value)
    {
        makeOwn(BLEND_IN_TIME);
        GUIOptions::SetBlendInTime(value);
    }

    // Resolved apart from the blend-in time, so a goal can set one of the two and leave the other
    // inherited.
    const float& GUIOptionsGoal::GetBlendOutTime(const uint8_t& depth) const
    {
        return resolve(BLEND_OUT_TIME, depth, blendOutTime, &GUIOptions::GetBlendOutTime);
    }
    void GUIOptionsGoal::SetBlendOutTime(const float& value)
    {
        makeOwn(BLEND_OUT_TIME);
        GUIOptions::SetBlendOutTime(value);
    }

    const bool& GUIOptionsGoal::GetPlayOnFocus(const uint8_t& depth) const
    {
        return resolve(PLAY_ON_FOCUS, depth, playOnFocus, &GUIOptions::GetPlayOnFocus);
    }
    void GUIOptionsGoal::SetPlayOnFocus(const bool& value)
    {
        makeOwn(PLAY_ON_FOCUS);
        GUIOptions::SetPlayOnFocus(value);
    }

    // EBENE and EBENE_INPUT have a spec each; setting one leaves the rule of the other as it was.
    const float& GUIOptionsGoal::GetEbene(const uint8_t& depth) const
    {
        return resolve(EBENE, depth, ebene, &GUIOptions::GetEbene);
    }
    void GUIOptionsGoal::SetEbene(const float& value)
    {
        makeOwn(EBENE);
        GUIOptions::SetEbene(value);
    }

    const float& GUIOptionsGoal::GetEbeneInput(const uint8_t& depth) const
    {
        return resolve(EBENE_INPUT, depth, ebeneInput, &GUIOptions::GetEbeneInput);
    }
    void GUIOptionsGoal::SetEbeneInput(const float& value)
    {
        makeOwn(EBENE_INPUT);
        GUIOptions::SetEbeneInput(value);
    }

    const bool& GUIOptionsGoal::GetModulateColorFromParent(const uint8_t& depth) const
    {
        return resolve(MODULATE_COLOR_FROM_PARENT, depth, modulateColorFromParent,
                       &GUIOptions::GetModulateColorFromParent);
    }
    // Makes only the switch this goal's own. The rule for COLOR is untouched, so the colour itself
    // may still be inherited.
    void GUIOptionsGoal::SetModulateColorFromParent(const bool& value)
    {
        makeOwn(MODULATE_COLOR_FROM_PARENT);
        GUIOptions::SetModulateColorFromParent(value);
    }

    const bool& GUIOptionsGoal::GetModulateAlphaFromParent(const uint8_t& depth) const
    {
        return resolve(MODULATE_ALPHA_FROM_PARENT, depth, modulateAlphaFromParent,
                       &GUIOptions::GetModulateAlphaFromParent);
    }
    void GUIOptionsGoal::SetModulateAlphaFromParent(const bool& value)
    {
        makeOwn(MODULATE_ALPHA_FROM_PARENT);
        GUIOptions::SetModulateAlphaFromParent(value);
    }

    const bool& GUIOptionsGoal::GetDrawText(const uint8_t& depth) const
    {
        return resolve(DRAW_TEXT, depth, drawText, &GUIOptions::GetDrawText);
    }
    void GUIOptionsGoal::SetDrawText(const bool& value)
    {
        makeOwn(DRAW_TEXT);
        GUIOptions::SetDrawText(value);
    }

    const bool& GUIOptionsGoal::GetModulateTextColor(const uint8_t& depth) const
    {
        return resolve(MODULATE_TEXT_COLOR, depth, modulateTextColor, &GUIOptions::GetModulateTextColor);
    }
    void GUIOptionsGoal::SetModulateTextColor(const bool& value)
    {
        makeOwn(MODULATE_TEXT_COLOR);
        GUIOptions::SetModulateTextColor(value);
    }

    const TriState::Enumeration& GUIOptionsGoal::GetOverrideVisibleForUser(const uint8_t& depth) const
    {
        return resolve(OVERRIDE_VISIBLE_FOR_USER, depth, overrideVisibleForUser,
                       &GUIOptions::GetOverrideVisibleForUser);
    }
    void GUIOptionsGoal::SetOverrideVisibleForUser(const TriState::Enumeration& value)
    {
        makeOwn(OVERRIDE_VISIBLE_FOR_USER);
        GUIOptions::SetOverrideVisibleForUser(value);
    }

    const bool& GUIOptionsGoal::GetUseFFD(const uint8_t& depth) const
    {
        return resolve(USE_FFD, depth, useFFD, &GUIOptions::GetUseFFD);
    }
    void GUIOptionsGoal::SetUseFFD(const bool& value)
    {
        makeOwn(USE_FFD);
        GUIOptions::SetUseFFD(value);
    }

    const bool& GUIOptionsGoal::GetUseFFDHQ(const uint8_t& depth) const
    {
        return resolve(USE_FFD_HQ, depth, useFFDHQ, &GUIOptions::GetUseFFDHQ);
    }
    void GUIOptionsGoal::SetUseFFDHQ(const bool& value)
    {
        makeOwn(USE_FFD_HQ);
        GUIOptions::SetUseFFDHQ(value);
    }

    // The absolute and the relative distance are two independent settings. No choice between them
    // is made here, so a reader has to ask for both.
    const float& GUIOptionsGoal::GetMaxSizerDist(const uint8_t& depth) const
    {
        return resolve(MAX_SIZER_DIST, depth, maxSizerDist, &GUIOptions::GetMaxSizerDist);
    }
    void GUIOptionsGoal::SetMaxSizerDist(const float& value)
    {
        makeOwn(MAX_SIZER_DIST);
        GUIOptions::SetMaxSizerDist(value);
    }

    const float& GUIOptionsGoal::GetMaxSizerDistRel(const uint8_t& depth) const
    {
        return resolve(MAX_SIZER_DIST_REL, depth, maxSizerDistRel, &GUIOptions::GetMaxSizerDistRel);
    }
    void GUIOptionsGoal::SetMaxSizerDistRel(const float& value)
    {
        makeOwn(MAX_SIZER_DIST_REL);
        GUIOptions::SetMaxSizerDistRel(value);
    }

    const float& GUIOptionsGoal::GetFFDMassMultiplier(const uint8_t& depth) const
    {
        return resolve(FFD_MASS_MULTIPLIER, depth, ffdMassMultiplier, &GUIOptions::GetFFDMassMultiplier);
    }
    void GUIOptionsGoal::SetFFDMassMultiplier(const float& value)
    {
        makeOwn(FFD_MASS_MULTIPLIER);
        GUIOptions::SetFFDMassMultiplier(value);
    }

    const GUIDockType::Enumeration& GUIOptionsGoal::GetDockType(const uint8_t& depth) const
    {
        return resolve(DOCK_TYPE, depth, dockType, &GUIOptions::GetDockType);
    }
    void GUIOptionsGoal::SetDockType(const GUIDockType::Enumeration& value)
    {
        makeOwn(DOCK_TYPE);
        // The base setter also calls DockLayoutInputs::Touch, so a change to a goal counts as a
        // change of the dock layout inputs. Because makeOwn ran before, rule and value are both up
        // to date at that moment.
        GUIOptions::SetDockType(value);
    }

    // The rectangle comes from a single source as a whole; its edges cannot be inherited one by
    // one.
    const RECTANGLE<float>& GUIOptionsGoal::GetLayoutArea(const uint8_t& depth) const
    {
        return resolve(LAYOUT_AREA, depth, layoutArea, &GUIOptions::GetLayoutArea);
    }
    void GUIOptionsGoal::SetLayoutArea(const RECTANGLE<float>& value)
    {
        makeOwn(LAYOUT_AREA);
        GUIOptions::SetLayoutArea(value);
    }

    const bool& GUIOptionsGoal::GetLayoutMinMax(const uint8_t& depth) const
    {
        return resolve(LAYOUT_MIN_MAX, depth, layoutMinMax, &GUIOptions::GetLayoutMinMax);
    }
    void GUIOptionsGoal::SetLayoutMinMax(const bool& value)
    {
        makeOwn(LAYOUT_MIN_MAX);
        GUIOptions::SetLayoutMinMax(value);
    }

    const GUITextScaleMode::Enumeration& GUIOptionsGoal::GetTextScaleMode(const uint8_t& depth) const
    {
        return resolve(TEXT_SCALE_MODE, depth, textScaleMode, &GUIOptions::GetTextScaleMode);
    }
    void GUIOptionsGoal::SetTextScaleMode(const GUITextScaleMode::Enumeration& value)
    {
        makeOwn(TEXT_SCALE_MODE);
        GUIOptions::SetTextScaleMode(value);
    }

    const bool& GUIOptionsGoal::GetUseTextScaleRefSize(const uint8_t& depth) const
    {
        return resolve(USE_TEXT_SCALE_REF_SIZE, depth, useTextScaleRefSize, &GUIOptions::GetUseTextScaleRefSize);
    }
    void GUIOptionsGoal::SetUseTextScaleRefSize(const bool& value)
    {
        makeOwn(USE_TEXT_SCALE_REF_SIZE);
        GUIOptions::SetUseTextScaleRefSize(value);
    }

    // Independent of the spec for TEXT_ID. A goal that inherits just the text id still answers
    // this switch by the switch's own rule, so the two can come from different sources.
    const bool& GUIOptionsGoal::GetSetTextIdOnInterpolate(const uint8_t& depth) const
    {
        return resolve(SET_TEXT_ID_ON_INTERPOLATE, depth, setTextIdOnInterpolate,
                       &GUIOptions::GetSetTextIdOnInterpolate);
    }
    void GUIOptionsGoal::SetSetTextIdOnInterpolate(const bool& value)
    {
        makeOwn(SET_TEXT_ID_ON_INTERPOLATE);
        GUIOptions::SetSetTextIdOnInterpolate(value);
    }

    const bool& GUIOptionsGoal::GetSetTextOnInterpolate(const uint8_t& depth) const
    {
        return resolve(SET_TEXT_ON_INTERPOLATE, depth, setTextOnInterpolate, &GUIOptions::GetSetTextOnInterpolate);
    }
    void GUIOptionsGoal::SetSetTextOnInterpolate(const bool& value)
    {
        makeOwn(SET_TEXT_ON_INTERPOLATE);
        GUIOptions::SetSetTextOnInterpolate(value);
    }

    // The string may belong to another goal or to a window state. Copy it if it is needed beyond
    // the immediate use, since a change to that source alters or invalidates it.
    const std::wstring& GUIOptionsGoal::GetTextId(const uint8_t& depth) const
    {
        return resolve(TEXT_ID, depth, textId, &GUIOptions::GetTextId);
    }
    void GUIOptionsGoal::SetTextId(const std::wstring& value)
    {
        makeOwn(TEXT_ID);
        GUIOptions::SetTextId(value);
    }

    const std::wstring& GUIOptionsGoal::GetText(const uint8_t& depth) const
    {
        return resolve(TEXT, depth, text, &GUIOptions::GetText);
    }
    void GUIOptionsGoal::SetText(const std::wstring& value)
    {
        makeOwn(TEXT);
        GUIOptions::SetText(value);
    }

    const bool& GUIOptionsGoal::GetInterpolateText(const uint8_t& depth) const
    {
        return resolve(INTERPOLATE_TEXT, depth, interpolateText, &GUIOptions::GetInterpolateText);
    }
    void GUIOptionsGoal::SetInterpolateText(const bool& value)
    {
        makeOwn(INTERPOLATE_TEXT);
        GUIOptions::SetInterpolateText(value);
    }

    const bool& GUIOptionsGoal::GetFitShapeToText(const uint8_t& depth) const
    {
        return resolve(FIT_SHAPE_TO_TEXT, depth, fitShapeToText, &GUIOptions::GetFitShapeToText);
    }
    void GUIOptionsGoal::SetFitShapeToText(const bool& value)
    {
        makeOwn(FIT_SHAPE_TO_TEXT);
        GUIOptions::SetFitShapeToText(value);
    }

    const QUAD<float>& GUIOptionsGoal::GetTextAreaRel(const uint8_t& depth) const
    {
        return resolve(TEXT_AREA_REL, depth, textAreaRel, &GUIOptions::GetTextAreaRel);
    }
    void GUIOptionsGoal::SetTextAreaRel(const QUAD<float>& value)
    {
        makeOwn(TEXT_AREA_REL);
        GUIOptions::SetTextAreaRel(value);
    }

    // One value and one spec stand behind two pairs of names in stored files, MOVER_BLEND_VERH and
    // ANIMATOR_BLEND_VERH; Load settles which of them counts.
    const float& GUIOptionsGoal::GetAnimatorBlendVerh(const uint8_t& depth) const
    {
        return resolve(ANIMATOR_BLEND_VERH, depth, animatorBlendVerh, &GUIOptions::GetAnimatorBlendVerh);
    }
    void GUIOptionsGoal::SetAnimatorBlendVerh(const float& value)
    {
        makeOwn(ANIMATOR_BLEND_VERH);
        GUIOptions::SetAnimatorBlendVerh(value);
    }

    const bool& GUIOptionsGoal::GetCanChangeText(const uint8_t& depth) const
    {
        return resolve(CAN_CHANGE_TEXT, depth, canChangeText, &GUIOptions::GetCanChangeText);
    }
    void GUIOptionsGoal::SetCanChangeText(const bool& value)
    {
        makeOwn(CAN_CHANGE_TEXT);
        GUIOptions::SetCanChangeText(value);
    }

    const GUIDrawStep::Enumeration& GUIOptionsGoal::GetActivateStencil(const uint8_t& depth) const
    {
        return resolve(ACTIVATE_STENCIL, depth, activateStencil, &GUIOptions::GetActivateStencil);
    }
    void GUIOptionsGoal::SetActivateStencil(const GUIDrawStep::Enumeration& value)
    {
        makeOwn(ACTIVATE_STENCIL);
        GUIOptions::SetActivateStencil(value);
    }

    // The list is taken from one source as a whole. Own steps are not appended to inherited ones,
    // so a goal that inherits its steps ignores those it has stored.
    const GUIOptions::DrawSteps& GUIOptionsGoal::GetDrawSteps(const uint8_t& depth) const
    {
        return resolve(DRAW_STEPS, depth, drawSteps, &GUIOptions::GetDrawSteps);
    }
    void GUIOptionsGoal::SetDrawSteps(const DrawSteps& value)
    {
        makeOwn(DRAW_STEPS);
        GUIOptions::SetDrawSteps(value);
    }

    const std::wstring& GUIOptionsGoal::GetTime(const uint8_t& depth) const
    {
        return resolve(TIME, depth, time, &GUIOptions::GetTime);
    }
    void GUIOptionsGoal::SetTime(const std::wstring& value)
    {
        makeOwn(TIME);
        GUIOptions::SetTime(value);
    }

    const bool& GUIOptionsGoal::GetUpdateOnlyShownAnimations(const uint8_t& depth) const
    {
        return resolve(UPDATE_ONLY_SHOWN_ANIMATIONS, depth, updateOnlyShownAnimations,
                       &GUIOptions::GetUpdateOnlyShownAnimations);
    }
    void GUIOptionsGoal::SetUpdateOnlyShownAnimations(const bool& value)
    {
        makeOwn(UPDATE_ONLY_SHOWN_ANIMATIONS);
        GUIOptions::SetUpdateOnlyShownAnimations(value);
    }

    const bool& GUIOptionsGoal::GetVisibleOnLanguageOnly(const uint8_t& depth) const
    {
        return resolve(VISIBLE_ON_LANGUAGE_ONLY, depth, visibleOnLanguageOnly, &GUIOptions::GetVisibleOnLanguageOnly);
    }
    void GUIOptionsGoal::SetVisibleOnLanguageOnly(const bool& value)
    {
        makeOwn(VISIBLE_ON_LANGUAGE_ONLY);
        GUIOptions::SetVisibleOnLanguageOnly(value);
    }

    // The language and the switch VISIBLE_ON_LANGUAGE_ONLY are resolved separately. Setting a
    // language here does not turn on the switch.
    const std::wstring& GUIOptionsGoal::GetVisibleOnLanguage(const uint8_t& depth) const
    {
        return resolve(VISIBLE_ON_LANGUAGE, depth, visibleOnLanguage, &GUIOptions::GetVisibleOnLanguage);
    }
    void GUIOptionsGoal::SetVisibleOnLanguage(const std::wstring& value)
    {
        makeOwn(VISIBLE_ON_LANGUAGE);
        GUIOptions::SetVisibleOnLanguage(value);
    }

    const bool& GUIOptionsGoal::GetSetExtraPassColor(const uint8_t& depth) const
    {
        return resolve(SET_EXTRA_PASS_COLOR, depth, setExtraPassColor, &GUIOptions::GetSetExtraPassColor);
    }
    void GUIOptionsGoal::SetSetExtraPassColor(const bool& value)
    {
        makeOwn(SET_EXTRA_PASS_COLOR);
        GUIOptions::SetSetExtraPassColor(value);
    }

    const bool& GUIOptionsGoal::GetResetExtraPassColor(const uint8_t& depth) const
    {
        return resolve(RESET_EXTRA_PASS_COLOR, depth, resetExtraPassColor, &GUIOptions::GetResetExtraPassColor);
    }
    void GUIOptionsGoal::SetResetExtraPassColor(const bool& value)
    {
        makeOwn(RESET_EXTRA_PASS_COLOR);
        GUIOptions::SetResetExtraPassColor(value);
    }

    // Own and inherited maps are not merged. If this goal stores a colour for pass A and inherits
    // a map that holds only pass B, the caller gets B alone.
    const GUIOptions::PassColors& GUIOptionsGoal::GetExtraPassColor(const uint8_t& depth) const
    {
        return resolve(EXTRA_PASS_COLOR, depth, extraPassColor, &GUIOptions::GetExtraPassColor);
    }
    void GUIOptionsGoal::SetExtraPassColor(const PassColors& value)
    {
        makeOwn(EXTRA_PASS_COLOR);
        GUIOptions::SetExtraPassColor(value);
    }

    const bool& GUIOptionsGoal::GetPropagateBlendGoalsToSubs(const uint8_t& depth) const
    {
        return resolve(PROPAGATE_BLENDGOALS_TO_SUBS, depth, propagateBlendGoalsToSubs,
                       &GUIOptions::GetPropagateBlendGoalsToSubs);
    }
    void GUIOptionsGoal::SetPropagateBlendGoalsToSubs(const bool& value)
    {
        makeOwn(PROPAGATE_BLENDGOALS_TO_SUBS);
        GUIOptions::SetPropagateBlendGoalsToSubs(value);
    }

    // Cannot go through resolve, because this getter writes into out and so does not have the
    // signature expected there. The lambda passes out on to whichever source is chosen.
    cml::vector2f& GUIOptionsGoal::GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const
    {
        const GUIInheritSpec& spec = specs[TEXT_SCALE_REF_SIZE];
        // The own rule tests USE_TEXT_SCALE_REF_SIZE through this goal's getter, so its inheritance rule holds.
        const cml::vector2f own;
        // The local vector own serves as a marker: its contents are not used here, only its
        // address. When this goal's own rule applies, the resolver hands back that very object;
        // otherwise the chosen source has written its size into out.
        const cml::vector2f& found = ResolveInheritedBy<OptionsSources, GUIOptions>(
            owner, spec, depth, own, *this, [&out](const GUIOptions& source, const uint8_t& d) -> const cml::vector2f& {
                // Passes on d, the depth supplied by the resolver, and not the depth of the outer
                // call, so that the resolver's count reaches the next goal in a chain of
                // inheritance.
                return source.GetTextScaleRefSize(out, d);
            });
        // Compares addresses, as an inherited size could equal the contents of own by chance. The
        // base version then computes the own answer; calling the virtual one would recurse.
        if (&found == &own)
            return GUIOptions::GetTextScaleRefSize(out, depth);
        // Returns out and not found, so no reference to the local own can leave the function.
        return out;
    }

    void GUIOptionsGoal::SetTextScaleRefSize(const cml::vector2f& value)
    {
        // Sets the size's rule to its own value. The switch USE_TEXT_SCALE_REF_SIZE keeps its spec
        // and must be set separately if the stored size is to take effect.
        specs[TEXT_SCALE_REF_SIZE].mode = GUIInheritMode::ORG;
        GUIOptions::SetTextScaleRefSize(value);
    }

    const std::wstring& GUIOptionsGoal::GetSound(const GUISoundEvent::Enumeration& event, const uint8_t& depth) const
    {
        // The event is used as an index into soundSpecs below, so anything outside 0 to ENDE - 1,
        // ENDE included, is left to the base class, without inheritance.
        if (event < 0 || event >= GUISoundEvent::ENDE)
            return GUIOptions::GetSound(event, depth);
        // Uses the lambda form because GetSound needs the event as well as the depth. The own cue
        // is fetched beforehand in any case; it is a reference from the base class, not a
        // temporary, so it may be returned.
        return ResolveInheritedBy<OptionsSources, GUIOptions>(
            owner, soundSpecs[event], depth, GUIOptions::GetSound(event, depth), *this,
            [&event](const GUIOptions& source, const uint8_t& d) -> const std::wstring& {
                // Asks the source for the same event, so a cue cannot be inherited from a
                // different event.
                return source.GetSound(event, d);
            });
    }

    void GUIOptionsGoal::SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event)
    {
        // Guards only the spec. An event outside the range changes no rule but is still passed to
        // the base setter.
        if (event >= 0 && event < GUISoundEvent::ENDE)
            soundSpecs[event].mode = GUIInheritMode::ORG;
        GUIOptions::SetSound(cue, event);
    }

    // True only if both the general settings and the sounds are all the goal's own; a single
    // inherited sound makes it false. A further array of specs would have to be added to this
    // test, or goals that depend on other sources would be reported as independent.
    bool GUIOptionsGoal::ResolvesAlone() const
    {
        return AllOwn(specs) && AllOwn(soundSpecs);
    }

    // For a key, the last step that touches its spec wins. With DEFAULT_INHERT and ALPHA="0.5" the
    // alpha becomes the goal's own 0.5 while untouched settings keep the default rule. If an
    // ALPHA_INHERT element is there too, it is read after the attribute: 0.5 stays stored, but the
    // rule is the one from that element.
    void GUIOptionsGoal::Load(const XML::Node& node)
    {
        using namespace std::string_view_literals;
        Object::Load(node);
        // Has to come before all keys. Loaded later, it would replace the rules that the setters
        // had marked as the goal's own, and the values read would be hidden again.
        if (const XML::Node* defaults = node.FindChild(L"DEFAULT_INHERT"sv))
        {
            for (GUIInheritSpec& spec : specs)
                spec.Load(*defaults);
            // Sounds have their specs in an array of their own and would miss the default without
            // this second loop.
            for (GUIInheritSpec& spec : soundSpecs)
                spec.Load(*defaults);
        }

        // Most goals are single elements: without children there is no inherit element to look
        // for, nor a name of one to build for every key.
        const bool hasChildren = node.GetChild(L"", 0, true) != nullptr;
        // Shared by all calls of the lambda below so that its buffer can be used again. Each call
        // overwrites it, so the name is good for one search only.
        std::wstring inheritName;
        // Looks for the element named after the key, for example "ALPHA_INHERT" for "ALPHA". The
        // result is null if the node has no children or none of that name.
        const auto inheritOf = [&](std::wstring_view key) -> const XML::Node* {
            if (!hasChildren)
                return nullptr;
            inheritName.assign(key);
            inheritName += L"_INHERT"sv;
            return node.FindChild(inheritName);
        };
        // Loads one element into every listed spec, which lets a single element rule several
        // settings. A null element changes nothing, so the rule left by DEFAULT_INHERT or by a
        // setter remains.
        const auto inheritFrom = [&](const XML::Node* found, std::initializer_list<Value> values) {
            if (found)
                for (const Value value : values)
                    specs[value].Load(*found);
        };
        // Takes the complete element name and appends nothing, for elements whose setting is not
        // read by the two lambdas below.
        const auto inherit = [&](std::wstring_view element, std::initializer_list<Value> values) {
            if (hasChildren)
                inheritFrom(node.FindChild(element), values);
        };
        // A key read by the node's typed reading (or as its whole text) and then its inherit element.
        // A goal element carries a few of the fifty keys: the rest are answered by its names alone.
        const XML::AttributeNames names(node);
        // The type to read is deduced from the setter. The setter runs only if the reading
        // succeeds, so an absent attribute leaves both the stored value and its rule alone.
        // MayHave is merely a quick first filter; the actual lookup still decides.
        const auto plain = [&]<typename T>(std::wstring_view key, void (GUIOptionsGoal::*set)(const T&), Value spec) {
            T value{};
            if (names.MayHave(key) && node.GetAttributeValue(value, key))
                (this->*set)(value);
            inheritFrom(inheritOf(key), {spec});
        };
        // For values that need a conversion from text. Unlike in plain, the presence of the
        // attribute is enough: whatever read makes of the text is stored, and the setting becomes
        // the goal's own.
        const auto text = [&](std::wstring_view key, const auto& read, const auto& store, Value spec) {
            if (names.MayHave(key))
                if (const XML::Attribute* attribute = node.GetAttribute(key))
                    store(read(attribute->GetValue()));
            inheritFrom(inheritOf(key), {spec});
        };
        const auto flags = [](const std::wstring& t) { return GUIInputFlags::FlagsFromString(t); };

        // The order of most keys below does not matter. It does where two keys reach the same
        // setting, as with the flags, the text switches and the animator blend; there the later
        // one wins.
        plain(L"VISIBLE"sv, &GUIOptionsGoal::SetVisible, VISIBLE);
        text(
            L"OVERRIDE_VISIBLE_FOR_USER"sv, TriState::FromString,
            [this](TriState::Enumeration v) { SetOverrideVisibleForUser(v); }, OVERRIDE_VISIBLE_FOR_USER);
        plain(L"VISIBLE_ON_LANGUAGE_ONLY"sv, &GUIOptionsGoal::SetVisibleOnLanguageOnly, VISIBLE_ON_LANGUAGE_ONLY);
        // Unlike TEXT further down, giving a language does not switch on the option that goes with
        // it; VISIBLE_ON_LANGUAGE_ONLY has to be stated itself.
        plain(L"VISIBLE_ON_LANGUAGE"sv, &GUIOptionsGoal::SetVisibleOnLanguage, VISIBLE_ON_LANGUAGE);
        plain(L"VISIBLE_ON_MOVING"sv, &GUIOptionsGoal::SetVisibleOnMoving, VISIBLE_ON_MOVING);
        plain(L"ENABLED"sv, &GUIOptionsGoal::SetEnabled, ENABLED);
        plain(L"DRAW_SUBWINDOWS"sv, &GUIOptionsGoal::SetDrawSubwindows, DRAW_SUBWINDOWS);
        plain(L"CHECK_PIXELS"sv, &GUIOptionsGoal::SetCheckPixels, CHECK_PIXELS);
        plain(L"CAN_BRING_TO_FRONT"sv, &GUIOptionsGoal::SetCanBringToFront, CAN_BRING_TO_FRONT);
        plain(L"MOUSE_MOVE"sv, &GUIOptionsGoal::SetMouseMove, MOUSE_MOVE);
        plain(L"MOUSE_SIZE"sv, &GUIOptionsGoal::SetMouseSize, MOUSE_SIZE);
        plain(L"FREE_MOUSE_SIZE"sv, &GUIOptionsGoal::SetFreeMouseSize, FREE_MOUSE_SIZE);
        plain(L"DRAW_IN_CLIENT_AREA_ONLY"sv, &GUIOptionsGoal::SetDrawInClientAreaOnly, DRAW_IN_CLIENT_AREA_ONLY);
        // Read ahead of the two single keys so that they can refine it. With INPUT_FOCUS_FLAGS and
        // FOCUS_FLAGS both given, the input flags come from the first and the focus flags from the
        // second.
        if (const XML::Attribute* attribute = node.GetAttribute(L"INPUT_FOCUS_FLAGS"sv))
        {
            const GUIInputFlags::Enumeration both = flags(attribute->GetValue());
            SetInputFlags(both);
            SetFocusFlags(both);
        }
        // Stored files spell this element so.
        inherit(L"INPUT_FOCUS_FLAGS_FLAGSINHERT"sv, {INPUT_FLAGS, FOCUS_FLAGS});
        text(
            L"INPUT_FLAGS"sv, flags, [this](GUIInputFlags::Enumeration v) { SetInputFlags(v); }, INPUT_FLAGS);
        // A FOCUS_FLAGS attribute also undoes an inheritance rule that the combined element above
        // gave to the focus flags, because the setter marks them as own.
        text(
            L"FOCUS_FLAGS"sv, flags, [this](GUIInputFlags::Enumeration v) { SetFocusFlags(v); }, FOCUS_FLAGS);
        plain(L"ALPHA"sv, &GUIOptionsGoal::SetAlpha, ALPHA);
        // The alpha byte goes into the colour's fourth component and leaves the ALPHA option
        // alone. "80FF0000" gives red 1 and a colour alpha of 128/255, about 0.502.
        text(
            L"COLOR"sv, hexColor, [this](const ColorRGBA& v) { SetColor(v); }, COLOR);
        plain(L"BLEND_IN_TIME"sv, &GUIOptionsGoal::SetBlendInTime, BLEND_IN_TIME);
        plain(L"BLEND_OUT_TIME"sv, &GUIOptionsGoal::SetBlendOutTime, BLEND_OUT_TIME);
        plain(L"PLAY_ON_FOCUS"sv, &GUIOptionsGoal::SetPlayOnFocus, PLAY_ON_FOCUS);
        plain(L"EBENE"sv, &GUIOptionsGoal::SetEbene, EBENE);
        plain(L"EBENE_INPUT"sv, &GUIOptionsGoal::SetEbeneInput, EBENE_INPUT);
        plain(L"MODULATE_COLOR_FROM_PARENT"sv, &GUIOptionsGoal::SetModulateColorFromParent, MODULATE_COLOR_FROM_PARENT);
        plain(L"MODULATE_ALPHA_FROM_PARENT"sv, &GUIOptionsGoal::SetModulateAlphaFromParent, MODULATE_ALPHA_FROM_PARENT);
        plain(L"DRAW_TEXT"sv, &GUIOptionsGoal::SetDrawText, DRAW_TEXT);
        plain(L"USE_FFD"sv, &GUIOptionsGoal::SetUseFFD, USE_FFD);
        plain(L"USE_FFD_HQ"sv, &GUIOptionsGoal::SetUseFFDHQ, USE_FFD_HQ);
        plain(L"MAX_SIZER_DIST"sv, &GUIOptionsGoal::SetMaxSizerDist, MAX_SIZER_DIST);
        plain(L"MAX_SIZER_DIST_REL"sv, &GUIOptionsGoal::SetMaxSizerDistRel, MAX_SIZER_DIST_REL);
        plain(L"FFD_MASS_MULTIPLIER"sv, &GUIOptionsGoal::SetFFDMassMultiplier, FFD_MASS_MULTIPLIER);
        plain(L"MODULATE_TEXT_COLOR"sv, &GUIOptionsGoal::SetModulateTextColor, MODULATE_TEXT_COLOR);
        text(
            L"DOCK_TYPE"sv, GUIDockType::FromString, [this](GUIDockType::Enumeration v) { SetDockType(v); }, DOCK_TYPE);
        // The area is a child element, so neither lambda fits. Reading starts from the stored
        // member and not from the getter, which could follow inheritance to another record while
        // this goal is still being loaded.
        if (const XML::Node* area = node.FindChild(L"LAYOUT_AREA"sv))
        {
            RECTANGLE<float> value = layoutArea;
            value.Load(*area, false);
            SetLayoutArea(value);
        }
        // Must follow the setter above, which marks the area as own; the other way round, an
        // inherit element would have no effect beside a LAYOUT_AREA element.
        inherit(L"LAYOUT_AREA_INHERT"sv, {LAYOUT_AREA});
        plain(L"LAYOUT_MIN_MAX"sv, &GUIOptionsGoal::SetLayoutMinMax, LAYOUT_MIN_MAX);
        text(
            L"TEXT_SCALE_MODE"sv, GUITextScaleMode::FromString,
            [this](GUITextScaleMode::Enumeration v) { SetTextScaleMode(v); }, TEXT_SCALE_MODE);
        // Expects two numbers separated by blanks: "800 600" gives 800 and 600. A missing number
        // counts as 0, so "800" gives 800 and 0; further words are ignored.
        text(
            L"TEXT_SCALE_REF_SIZE"sv, words,
            [this](const std::vector<std::wstring>& n) {
                // The bounds test is needed because words returns only as many entries as the text
                // has, possibly none. Text that does not begin with a number gives 0.
                const auto number = [&n](size_t i) { return i < n.size() ? std::wcstof(n[i].c_str(), nullptr) : 0.0f; };
                SetTextScaleRefSize(cml::vector2f(number(0), number(1)));
            },
            TEXT_SCALE_REF_SIZE);
        plain(L"USE_TEXT_SCALE_REF_SIZE"sv, &GUIOptionsGoal::SetUseTextScaleRefSize, USE_TEXT_SCALE_REF_SIZE);
        // The mere presence of the attribute turns the switch on and makes it the goal's own, even
        // against DEFAULT_INHERT. This stands before SET_TEXT_ID_ON_INTERPOLATE is read, so that
        // an explicit value there can still turn it off.
        if (node.GetAttribute(L"TEXT_ID"sv))
            SetSetTextIdOnInterpolate(true);
        plain(L"TEXT_ID"sv, &GUIOptionsGoal::SetTextId, TEXT_ID);
        // The same arrangement for the text itself: a TEXT attribute implies the switch, and
        // SET_TEXT_ON_INTERPOLATE below may overrule it.
        if (node.GetAttribute(L"TEXT"sv))
            SetSetTextOnInterpolate(true);
        plain(L"TEXT"sv, &GUIOptionsGoal::SetText, TEXT);
        plain(L"SET_TEXT_ID_ON_INTERPOLATE"sv, &GUIOptionsGoal::SetSetTextIdOnInterpolate, SET_TEXT_ID_ON_INTERPOLATE);
        plain(L"SET_TEXT_ON_INTERPOLATE"sv, &GUIOptionsGoal::SetSetTextOnInterpolate, SET_TEXT_ON_INTERPOLATE);
        plain(L"FIT_SHAPE_TO_TEXT"sv, &GUIOptionsGoal::SetFitShapeToText, FIT_SHAPE_TO_TEXT);
        if (const XML::Node* area = node.FindChild(L"TEXT_AREA_REL"sv))
        {
            // As with the layout area, the stored quad is the starting point and the setter runs
            // before the inherit element is looked at.
            QUAD<float> value = textAreaRel;
            value.Load(*area);
            SetTextAreaRel(value);
        }
        inherit(L"TEXT_AREA_REL_INHERT"sv, {TEXT_AREA_REL});
        plain(L"INTERPOLATE_TEXT"sv, &GUIOptionsGoal::SetInterpolateText, INTERPOLATE_TEXT);
        // Read as flags, so the result is one combined value, whereas DRAW_STEPS next is split
        // into a list whose order is kept.
        text(
            L"ACTIVATE_STENCIL"sv, GUIDrawStep::FlagsFromString,
            [this](GUIDrawStep::Enumeration v) { SetActivateStencil(v); }, ACTIVATE_STENCIL);
        text(
            L"DRAW_STEPS"sv, readDrawSteps, [this](const DrawSteps& v) { SetDrawSteps(v); }, DRAW_STEPS);
        plain(L"UPDATE_ONLY_SHOWN_ANIMATIONS"sv, &GUIOptionsGoal::SetUpdateOnlyShownAnimations,
              UPDATE_ONLY_SHOWN_ANIMATIONS);
        // Two keys feed the same setting. This one is read first, so ANIMATOR_BLEND_VERH wins if
        // both are given: 0.25 here and 0.75 there leave 0.75. An ANIMATOR_BLEND_VERH attribute
        // also replaces a rule loaded from MOVER_BLEND_VERH_INHERT.
        float blend = 0.0f;
        if (node.GetAttributeValue(blend, L"MOVER_BLEND_VERH"sv))
            SetAnimatorBlendVerh(blend);
        inherit(L"MOVER_BLEND_VERH_INHERT"sv, {ANIMATOR_BLEND_VERH});
        plain(L"ANIMATOR_BLEND_VERH"sv, &GUIOptionsGoal::SetAnimatorBlendVerh, ANIMATOR_BLEND_VERH);
        plain(L"CAN_CHANGE_TEXT"sv, &GUIOptionsGoal::SetCanChangeText, CAN_CHANGE_TEXT);
        text(
            L"OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY"sv, TriState::FromString,
            [this](TriState::Enumeration v) { SetOverrideSetInputWindowOnDblOnly(v); },
            OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY);
        plain(L"TIME"sv, &GUIOptionsGoal::SetTime, TIME);
        plain(L"SET_EXTRA_PASS_COLOR"sv, &GUIOptionsGoal::SetSetExtraPassColor, SET_EXTRA_PASS_COLOR);
        plain(L"RESET_EXTRA_PASS_COLOR"sv, &GUIOptionsGoal::SetResetExtraPassColor, RESET_EXTRA_PASS_COLOR);
        if (const XML::Node* passes = node.FindChild(L"EXTRA_PASS_COLOR"sv))
        {
            // Starts from the colours already stored, so passes not named in the element keep
            // theirs and those named again are overwritten.
            PassColors colors = extraPassColor;
            const auto& values = passes->GetProperties();
            // Attributes are taken in pairs by position and their names are ignored: the value of
            // the first is the pass, the value of the second its colour. Of five attributes, 0
            // with 1 and 2 with 3 are used and the last is dropped. Testing i + 1 also copes with
            // an empty list, where size minus one would wrap around.
            for (size_t i = 0; i + 1 < values.size(); i += 2)
                colors[values[i].GetValue()].FromString(values[i + 1].GetValue());
            SetExtraPassColor(colors);
        }
        inherit(L"EXTRA_PASS_COLOR_INHERT"sv, {EXTRA_PASS_COLOR});
        plain(L"PROPAGATE_BLENDGOALS_TO_SUBS"sv, &GUIOptionsGoal::SetPropagateBlendGoalsToSubs,
              PROPAGATE_BLENDGOALS_TO_SUBS);
        // Built once, on the first call, and shared by all goals, since the keys depend on the
        // event names alone. This saves putting the strings together again for every goal loaded.
        static const std::array<std::wstring, GUISoundEvent::ENDE> soundKeys = [] {
            std::array<std::wstring, GUISoundEvent::ENDE> keys;
            for (int32_t event = 0; event < GUISoundEvent::ENDE; ++event)
                keys[event] = L"SOUND_ON_" + GUISoundEvent::ToString(GUISoundEvent::Enumeration(event));
            return keys;
        }();
        // Sounds repeat the sequence of plain by hand, because their specs are in soundSpecs and
        // their setter also needs the event.
        for (int32_t event = 0; event < GUISoundEvent::ENDE; ++event)
        {
            const auto which = GUISoundEvent::Enumeration(event);
            std::wstring cue;
            if (names.MayHave(soundKeys[event]) && node.GetAttributeValue(cue, soundKeys[event]))
                SetSound(cue, which);
            // Comes after SetSound for the same reason as with the other keys: the setter marks
            // the cue as own, and an inherit element has to be able to replace that rule.
            if (const XML::Node* found = inheritOf(soundKeys[event]))
                soundSpecs[event].Load(*found);
        }
    }
}
