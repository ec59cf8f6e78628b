/*
 * Holds a window's options and fills them with the blend of two other records. The setters raise a
 * changed flag for the group an option belongs to. Blend reads both ends through their getters:
 * numbers are interpolated, choices switch at a threshold, and many on/off options take a combined
 * value until t reaches 1. It raises the flags by its own comparisons and, given a text object,
 * passes the text on last.
 */
#include "engine/gui/elements/GUIOptions.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/gui/elements/GUIText.h"

namespace Engine
{
    namespace
    {
        float lerp(const float& a, const float& b, const float& t)
        {
            // From 2 to 10 at t 0.25 this gives 4. t is not clamped, so a t above 1 goes past b.
            return a + (b - a) * t;
        }

        template <typename T>
        T mix(const T& a, const T& b, const float& t)
        {
            // Needs only scaling and addition of T, so it serves colour channels as well as
            // vectors and the corners of a quad.
            return a * (1.0f - t) + b * t;
        }

        // a while t is below the threshold, b from it on.
        template <typename T>
        const T& pick(const T& a, const T& b, const float& t, const float& threshold)
        {
            // The result refers to one of the arguments. Where that is a temporary, it must be
            // copied within the same statement, as the assignments in Blend do.
            return t < threshold ? a : b;
        }

        bool sameColor(const ColorRGBA& a, const ColorRGBA& b)
        {
            // Compared exactly, so the smallest difference in one channel counts as a change.
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }

        float effectiveEbeneInput(const GUIOptions& options, const uint8_t& depth)
        {
            // A negative input order means that none is set, and the draw order stands in: input
            // -1 with ebene 3 gives 3. Blending the raw -1 would pull the result towards a value
            // that is no order at all.
            const float input = options.GetEbeneInput(depth);
            return input < 0.0f ? options.GetEbene(depth) : input;
        }
    }

    // By default the text area is the unit rectangle, and the steps are listed as window,
    // background, texts and subwindows, each between its PRE and POST step.
    GUIOptions::GUIOptions()
        : textAreaRel(RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f)),
          drawSteps{GUIDrawStep::PRE_WINDOW,     GUIDrawStep::WINDOW,     GUIDrawStep::POST_WINDOW,
                    GUIDrawStep::PRE_BACKGROUND, GUIDrawStep::BACKGROUND, GUIDrawStep::POST_BACKGROUND,
                    GUIDrawStep::PRE_TEXTS,      GUIDrawStep::TEXTS,      GUIDrawStep::POST_TEXTS,
                    GUIDrawStep::PRE_SUBWINDOWS, GUIDrawStep::SUBWINDOWS, GUIDrawStep::POST_SUBWINDOWS}
    {
    }

    void GUIOptions::SetAlpha(const float& value)
    {
        alpha = value;
        // Raised even when the value stays the same; the setters that compare first raise their
        // flag only on a real change.
        alphaFlag.changed = true;
    }

    void GUIOptions::SetColor(const ColorRGBA& value)
    {
        color = value;
        colorFlag.changed = true;
    }

    void GUIOptions::SetModulateColorFromParent(const bool& value)
    {
        // Compared before the write, as the old value is gone afterwards.
        if (modulateColorFromParent != value)
            colorFlag.changed = true;
        modulateColorFromParent = value;
    }

    void GUIOptions::SetModulateAlphaFromParent(const bool& value)
    {
        modulateAlphaFromParent = value;
        alphaFlag.changed = true;
    }

    void GUIOptions::SetEbene(const float& value)
    {
        ebene = value;
        orderFlag.changed = true;
    }

    void GUIOptions::SetEbeneInput(const float& value)
    {
        ebeneInput = value;
        orderFlag.changed = true;
    }

    void GUIOptions::SetTextScaleMode(const GUITextScaleMode::Enumeration& value)
    {
        if (textScaleMode != value)
            textFlag.changed = true;
        textScaleMode = value;
    }

    void GUIOptions::SetUseTextScaleRefSize(const bool& value)
    {
        if (useTextScaleRefSize != value)
            textFlag.changed = true;
        useTextScaleRefSize = value;
    }

    cml::vector2f& GUIOptions::GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const
    {
        // The stored size counts only while the switch is on. Otherwise the size of the current
        // display mode is used, so the effective size can change without a setter call, and the
        // engine instance and its display must exist.
        if (GetUseTextScaleRefSize(depth))
        {
            out = textScaleRefSize;
            return out;
        }
        const DisplayModeFullscreen& mode = MyEngine::GetInstance()->GetDisplay()->GetCurrentMode();
        out = cml::vector2f(static_cast<float>(static_cast<uint32_t>(mode.width)),
                            static_cast<float>(static_cast<uint32_t>(mode.height)));
        return out;
    }

    void GUIOptions::SetTextScaleRefSize(const cml::vector2f& value)
    {
        if (textScaleRefSize[0] != value[0] || textScaleRefSize[1] != value[1])
            textFlag.changed = true;
        textScaleRefSize = value;
    }

    const std::wstring& GUIOptions::GetSound(const GUISoundEvent::Enumeration& event, const uint8_t&) const
    {
        // Static, because the function returns a reference and needs a string that outlives the
        // call when the event is out of range.
        static const std::wstring kNone;
        return event >= 0 && event < GUISoundEvent::ENDE ? sounds[event] : kNone;
    }

    void GUIOptions::SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event)
    {
        // An event out of range is ignored, which keeps the index inside the array.
        if (event >= 0 && event < GUISoundEvent::ENDE)
            sounds[event] = cue;
    }

    void GUIOptions::Blend(const GUIOptions& from, const GUIOptions& to, const float& t, GUITextTooltipBase* textObject)
    {
        const uint8_t d = 0;
        // Each option is read from both records at its step and written at once, so a later step
        // of a blend from this record sees what the earlier ones wrote.
        const float alphaA = from.GetAlpha(d), alphaB = to.GetAlpha(d);
        const ColorRGBA colorA = from.GetColor(d), colorB = to.GetColor(d);
        const float ebeneA = from.GetEbene(d), ebeneB = to.GetEbene(d);
        // Resolved before ebene is written below: when this record is also an end of the blend,
        // the fallback would otherwise read the new draw order.
        const float inputA = effectiveEbeneInput(from, d), inputB = effectiveEbeneInput(to, d);
        const bool modColorA = from.GetModulateColorFromParent(d), modColorB = to.GetModulateColorFromParent(d);
        const bool modAlphaA = from.GetModulateAlphaFromParent(d), modAlphaB = to.GetModulateAlphaFromParent(d);
        // Kept for the comparison that raises enabledFlag, since the next write to enabled
        // replaces it.
        const bool wasEnabled = enabled;

        const bool finished = t >= 1.0f;
        // On wins until the blend is finished, then the target alone decides. A window going from
        // visible to hidden stays visible up to t 1, and one going from hidden to visible shows at
        // once.
        const auto orBool = [&](const bool& a, const bool& b) { return finished ? b : (a || b); };
        // The reverse: off wins until the end. Going from disabled to enabled takes effect only at
        // t 1, going from enabled to disabled at once.
        const auto andBool = [&](const bool& a, const bool& b) { return finished ? b : (a && b); };

        enabled = andBool(from.GetEnabled(d), to.GetEnabled(d));
        // The two ends are compared, not the old and new value of this record, so a blend between
        // different colours raises the flag on each call, even at t 0.
        if (!sameColor(colorA, colorB) || modColorA != modColorB)
            colorFlag.changed = true;
        if (alphaA != alphaB || modAlphaA != modAlphaB)
            alphaFlag.changed = true;
        if (ebeneA != ebeneB || inputA != inputB)
            orderFlag.changed = true;
        // Here the record's own old and new values are compared, so the flag goes up only on the
        // call that flips the switch.
        if (enabled != wasEnabled)
            enabledFlag.changed = true;

        visible = orBool(from.GetVisible(d), to.GetVisible(d));
        visibleOnMoving = orBool(from.GetVisibleOnMoving(d), to.GetVisibleOnMoving(d));
        overrideVisibleForUser = pick(from.GetOverrideVisibleForUser(d), to.GetOverrideVisibleForUser(d), t, 0.5f);
        drawSubwindows = orBool(from.GetDrawSubwindows(d), to.GetDrawSubwindows(d));

        checkPixels = andBool(from.GetCheckPixels(d), to.GetCheckPixels(d));
        canBringToFront = andBool(from.GetCanBringToFront(d), to.GetCanBringToFront(d));
        mouseMove = andBool(from.GetMouseMove(d), to.GetMouseMove(d));
        mouseSize = andBool(from.GetMouseSize(d), to.GetMouseSize(d));
        freeMouseSize = andBool(from.GetFreeMouseSize(d), to.GetFreeMouseSize(d));
        drawInClientAreaOnly = andBool(from.GetDrawInClientAreaOnly(d), to.GetDrawInClientAreaOnly(d));

        // Until the end only the bits set at both ends remain: flags 6 and 3 give 2 during the
        // blend and 3 once it is finished.
        inputFlags =
            finished ? to.GetInputFlags(d) : GUIInputFlags::Enumeration(from.GetInputFlags(d) & to.GetInputFlags(d));
        focusFlags =
            finished ? to.GetFocusFlags(d) : GUIInputFlags::Enumeration(from.GetFocusFlags(d) & to.GetFocusFlags(d));
        // With a threshold of 1 the starting value holds for the whole blend and the target's
        // comes only at the end.
        overrideSetInputWindowOnDblOnly =
            pick(from.GetOverrideSetInputWindowOnDblOnly(d), to.GetOverrideSetInputWindowOnDblOnly(d), t, 1.0f);

        alpha = lerp(alphaA, alphaB, t);
        color = ColorRGBA(mix(colorA.r, colorB.r, t), mix(colorA.g, colorB.g, t), mix(colorA.b, colorB.b, t),
                          mix(colorA.a, colorB.a, t));
        blendInTime = lerp(from.GetBlendInTime(d), to.GetBlendInTime(d), t);
        blendOutTime = lerp(from.GetBlendOutTime(d), to.GetBlendOutTime(d), t);

        playOnFocus = pick(from.GetPlayOnFocus(d), to.GetPlayOnFocus(d), t, 0.5f);
        useFFD = pick(from.GetUseFFD(d), to.GetUseFFD(d), t, 0.5f);
        useFFDHQ = pick(from.GetUseFFDHQ(d), to.GetUseFFDHQ(d), t, 0.5f);

        ebene = lerp(ebeneA, ebeneB, t);
        // The effective order is stored, so an unset input becomes a set one. With both inputs
        // unset and ebene going from 2 to 4, t 0.5 stores 3 here as well, and a later SetEbene no
        // longer carries the input order along.
        ebeneInput = lerp(inputA, inputB, t);

        modulateColorFromParent = pick(modColorA, modColorB, t, 0.5f);
        modulateAlphaFromParent = pick(modAlphaA, modAlphaB, t, 0.5f);
        drawText = pick(from.GetDrawText(d), to.GetDrawText(d), t, 0.5f);
        modulateTextColor = pick(from.GetModulateTextColor(d), to.GetModulateTextColor(d), t, 0.5f);

        maxSizerDist = lerp(from.GetMaxSizerDist(d), to.GetMaxSizerDist(d), t);
        maxSizerDistRel = lerp(from.GetMaxSizerDistRel(d), to.GetMaxSizerDistRel(d), t);
        ffdMassMultiplier = lerp(from.GetFFDMassMultiplier(d), to.GetFFDMassMultiplier(d), t);

        // Called on each blend, whether or not the dock and layout options written next differ
        // from the old ones.
        DockLayoutInputs::Touch();
        dockType = pick(from.GetDockType(d), to.GetDockType(d), t, 0.5f);
        layoutMinMax = pick(from.GetLayoutMinMax(d), to.GetLayoutMinMax(d), t, 0.5f);
        {
            const RECTANGLE<float> a = from.GetLayoutArea(d);
            const RECTANGLE<float> b = to.GetLayoutArea(d);
            layoutArea = RECTANGLE<float>(lerp(a.left, b.left, t), lerp(a.top, b.top, t), lerp(a.right, b.right, t),
                                          lerp(a.bottom, b.bottom, t));
        }

        animatorBlendVerh = lerp(from.GetAnimatorBlendVerh(d), to.GetAnimatorBlendVerh(d), t);
        canChangeText = pick(from.GetCanChangeText(d), to.GetCanChangeText(d), t, 0.5f);

        {
            const GUITextScaleMode::Enumeration oldMode = textScaleMode;
            cml::vector2f oldSize;
            // The effective size is remembered, not the stored one. Turning the switch alone can
            // change it while textScaleRefSize stays the same, and SetTextScaleRefSize would not
            // notice that.
            GetTextScaleRefSize(oldSize, d);
            textScaleMode = pick(from.GetTextScaleMode(d), to.GetTextScaleMode(d), t, 0.5f);
            useTextScaleRefSize = pick(from.GetUseTextScaleRefSize(d), to.GetUseTextScaleRefSize(d), t, 0.5f);
            // Read after the switch is written: from the target, the effective size follows it.
            cml::vector2f sizeA, sizeB;
            from.GetTextScaleRefSize(sizeA, d);
            to.GetTextScaleRefSize(sizeB, d);
            // Mixes the effective sizes, so an end without a size of its own takes part with the
            // display's. From a stored width of 1000 to a display width of 2000, t 0.25 stores
            // 1250.
            SetTextScaleRefSize(mix(sizeA, sizeB, t));
            cml::vector2f newSize;
            GetTextScaleRefSize(newSize, d);
            if (textScaleMode != oldMode || newSize[0] != oldSize[0] || newSize[1] != oldSize[1])
                textFlag.changed = true;
        }

        setTextIdOnInterpolate = pick(from.GetSetTextIdOnInterpolate(d), to.GetSetTextIdOnInterpolate(d), t, 0.5f);
        setTextOnInterpolate = pick(from.GetSetTextOnInterpolate(d), to.GetSetTextOnInterpolate(d), t, 0.5f);
        textId = pick(from.GetTextId(d), to.GetTextId(d), t, 0.5f);
        text = pick(from.GetText(d), to.GetText(d), t, 0.5f);
        // Text blending is on as soon as either end asks for it, and from t 1 on only if the
        // target does.
        interpolateText = orBool(from.GetInterpolateText(d), to.GetInterpolateText(d));
        fitShapeToText = pick(from.GetFitShapeToText(d), to.GetFitShapeToText(d), t, 0.5f);
        activateStencil = pick(from.GetActivateStencil(d), to.GetActivateStencil(d), t, 0.5f);
        drawSteps = pick(from.GetDrawSteps(d), to.GetDrawSteps(d), t, 0.5f);
        updateOnlyShownAnimations =
            pick(from.GetUpdateOnlyShownAnimations(d), to.GetUpdateOnlyShownAnimations(d), t, 0.5f);
        visibleOnLanguageOnly = pick(from.GetVisibleOnLanguageOnly(d), to.GetVisibleOnLanguageOnly(d), t, 0.5f);
        visibleOnLanguage = pick(from.GetVisibleOnLanguage(d), to.GetVisibleOnLanguage(d), t, 0.5f);

        // Not blended: the target's time applies from the first call on.
        time = to.GetTime(d);

        setExtraPassColor = pick(from.GetSetExtraPassColor(d), to.GetSetExtraPassColor(d), t, 0.5f);
        resetExtraPassColor = pick(from.GetResetExtraPassColor(d), to.GetResetExtraPassColor(d), t, 0.5f);
        extraPassColor = pick(from.GetExtraPassColor(d), to.GetExtraPassColor(d), t, 0.5f);
        propagateBlendGoalsToSubs =
            pick(from.GetPropagateBlendGoalsToSubs(d), to.GetPropagateBlendGoalsToSubs(d), t, 0.5f);
        for (int32_t event = 0; event < GUISoundEvent::ENDE; ++event)
        {
            const GUISoundEvent::Enumeration e = GUISoundEvent::Enumeration(event);
            sounds[event] = pick(from.GetSound(e, d), to.GetSound(e, d), t, 0.5f);
        }

        {
            const QUAD<float> old = textAreaRel;
            const QUAD<float>& a = from.GetTextAreaRel(d);
            const QUAD<float>& b = to.GetTextAreaRel(d);
            const QUAD<float> blended(mix(a.P0, b.P0, t), mix(a.P1, b.P1, t), mix(a.P2, b.P2, t), mix(a.P3, b.P3, t));
            // Written only when all four corners are ready, because a and b are references and may
            // lead to this very field when the record is an end of the blend.
            textAreaRel = blended;
            if (from.textAreaRel != old)
                textFlag.changed = true;
        }

        if (textObject)
        {
            std::wstring old;
            // Read before the calls below replace it. The text blend starts from what the object
            // holds on entry, not from the starting record's text.
            textObject->GetText(old);
            // Both the switch and the text were picked above, so below t 0.5 the starting record's
            // are used and from there on the target's.
            if (setTextOnInterpolate)
                textObject->SetText(text, false);
            if (setTextIdOnInterpolate)
                textObject->SetTextId(textId, false);
            // At t 1 this is skipped, and the target's plain text or id set above stays in place.
            if (interpolateText && t < 1.0f)
            {
                // The target is asked directly, because the picked switch still holds the starting
                // record's value below t 0.5.
                if (to.GetSetTextOnInterpolate(d))
                    textObject->SetText(BlendText(old, to.GetText(d), t), false);
                if (to.GetSetTextIdOnInterpolate(d))
                {
                    // The id goes in first so that the text belonging to it can be read back and
                    // serve as the end of the blend. When the target sets both text and id, this
                    // result replaces the one from the plain text.
                    textObject->SetTextId(to.GetTextId(d), false);
                    std::wstring now;
                    textObject->GetText(now);
                    textObject->SetText(BlendText(old, now, t), false);
                }
            }
        }

        // A reference: setting the name an object already holds copies nothing.
        const std::wstring& name = t > 0.5f ? to.GetName() : from.GetName();
        // The name follows just after the other choices: at exactly t 0.5 those made with pick at
        // 0.5 are already the target's, while the name is still the starting record's.
        SetName(name);
    }
}
