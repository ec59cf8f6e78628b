/*
 * Holds a window's option values together with a rule per option that says where the value is
 * inherited from. Load fills both from an XML node: values go in through the setters, rules go
 * into specs and, for sounds, into soundSpecs. A getter later hands the own value, the rule and
 * the owner window to the resolver, which picks the source. Setting a value puts its rule's mode
 * back to ORG, so a rule meant to apply to a set value has to be loaded after it.
 */
#include "engine/gui/GUIOptionsGoal.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/GUIInheritResolve.h"

#include <cwchar>
#include <initializer_list>
#include <sstream>

namespace Engine
{
    namespace
    {
        // The places the resolver can take options from: the window's current state, an earlier
        // state by offset, or a goal by name. Named hands back a pointer, the other two a
        // reference. It is passed as a template argument, so the resolver needs no knowledge of
        // options.
        struct OptionsSources
        {
            static const GUIOptions& Current(const GUIWindow& window) { return window.GetCurrentState().options; }
            static const GUIOptions& InHistory(const GUIWindow& window, const int32_t& offset)
            {
                return window.GetOptionsInHistory(offset);
            }
            static const GUIOptions* Named(const GUIWindow& window, const std::wstring& name)
            {
                return window.FindOptionsGoal(name);
            }
        };

        // Splits at whitespace; runs of blanks give no empty words, and an empty text gives an
        // empty list.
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
            // The cast keeps the low 32 bits, and text that is no number gives 0, which is black
            // with alpha 0. "80FF0000" gives red 1, green 0, blue 0 and alpha 128/255, about 0.5;
            // "FF8000" gives red 1, green about 0.5, blue 0 and alpha 0.
            const uint32_t value = uint32_t(std::wcstoull(text.c_str(), nullptr, 16));
            constexpr float kByte = 0.003921568859368563f;
            return ColorRGBA(float((value >> 16) & 0xFF) * kByte, float((value >> 8) & 0xFF) * kByte,
                             float(value & 0xFF) * kByte, float((value >> 24) & 0xFF) * kByte);
        }

        // Keeps the order of the words, and repeats too: a step named both alone and through an
        // aggregate is listed twice.
        GUIOptions::DrawSteps readDrawSteps(const std::wstring& text)
        {
            GUIOptions::DrawSteps steps;
            for (const std::wstring& word : words(text))
            {
                const int32_t value = GUIDrawStep::FromString(word);
                const bool aggregate = value == GUIDrawStep::ALL_WINDOW || value == GUIDrawStep::ALL_BACKGROUND ||
                                       value == GUIDrawStep::ALL_TEXTS || value == GUIDrawStep::ALL_SUBWINDOWS ||
                                       value == GUIDrawStep::ALL;
                if (!aggregate)
                {
                    steps.push_back(GUIDrawStep::Enumeration(value));
                    continue;
                }
                // An aggregate is a mask, and the list must hold single steps, so each set bit
                // becomes its own entry, lowest first: a mask of 5 would add 1 and then 4.
                // POST_SUBWINDOWS is the last bit looked at, so a step with a higher bit would be
                // missed here.
                for (int32_t bit = 1; bit <= GUIDrawStep::POST_SUBWINDOWS; bit <<= 1)
                    if (value & bit)
                        steps.push_back(GUIDrawStep::Enumeration(bit));
            }
            return steps;
        }
    }

    // Called from a constructor, this runs the Load of this class even if a derived class has its
    // own.
    GUIOptionsGoal::GUIOptionsGoal(const XML::Node& node, GUIWindow* owner) : owner(owner)
    {
        Load(node);
    }

// Defines the getter and setter of one listed option. The getter works out the own value first and
// passes it along with the option's rule, plus the base getter for reading the same option from
// another source. The setter must reset the mode; otherwise a rule loaded earlier would still
// apply and could hide the new value.
#define ENGINE_GUI_GOAL_OPTION(Type, Name, Spec)                                                    \
    const Type& GUIOptionsGoal::Get##Name(const uint8_t& depth) const                                \
    {                                                                                                \
        return ResolveInherited<OptionsSources>(owner, specs[Spec], depth, GUIOptions::Get##Name(depth), \
                                                GetName(), &GUIOptions::Get##Name);                  \
    }                                                                                                \
    void GUIOptionsGoal::Set##Name(const Type& value)                                                \
    {                                                                                                \
        specs[Spec].mode = GUIInheritMode::ORG;                                                      \
        GUIOptions::Set##Name(value);                                                                \
    }
    ENGINE_GUI_GOAL_OPTIONS(ENGINE_GUI_GOAL_OPTION)
#undef ENGINE_GUI_GOAL_OPTION

    cml::vector2f& GUIOptionsGoal::GetTextScaleRefSize(cml::vector2f& out, const uint8_t& depth) const
    {
        const GUIInheritSpec& spec = specs[TEXT_SCALE_REF_SIZE];
        // The own rule tests USE_TEXT_SCALE_REF_SIZE through this goal's getter, so its inheritance rule holds.
        const cml::vector2f own;
        // This getter writes into the caller's out instead of returning a stored value, so a
        // lambda carries out to whichever source is chosen. own serves only as a marker: its
        // content is not used here, just its address.
        const cml::vector2f& found = ResolveInheritedBy<OptionsSources, GUIOptions>(
            owner, spec, depth, own, GetName(),
            [&out](const GUIOptions& source, const uint8_t& d) -> const cml::vector2f&
            { return source.GetTextScaleRefSize(out, d); });
        // Getting own back means that no other source was chosen, so the base rule fills out. In
        // the other case the lambda has passed out to the source already.
        if (&found == &own)
            return GUIOptions::GetTextScaleRefSize(out, depth);
        return out;
    }

    void GUIOptionsGoal::SetTextScaleRefSize(const cml::vector2f& value)
    {
        specs[TEXT_SCALE_REF_SIZE].mode = GUIInheritMode::ORG;
        GUIOptions::SetTextScaleRefSize(value);
    }

    const std::wstring& GUIOptionsGoal::GetSound(const GUISoundEvent::Enumeration& event, const uint8_t& depth) const
    {
        // An event outside the range has no entry in soundSpecs, so it skips inheritance and is
        // left to the base class.
        if (event < 0 || event >= GUISoundEvent::ENDE)
            return GUIOptions::GetSound(event, depth);
        return ResolveInheritedBy<OptionsSources, GUIOptions>(
            owner, soundSpecs[event], depth, GUIOptions::GetSound(event, depth), GetName(),
            [&event](const GUIOptions& source, const uint8_t& d) -> const std::wstring&
            { return source.GetSound(event, d); });
    }

    void GUIOptionsGoal::SetSound(const std::wstring& cue, const GUISoundEvent::Enumeration& event)
    {
        // The range check guards the array only; the base setter is called for an out-of-range
        // event as well.
        if (event >= 0 && event < GUISoundEvent::ENDE)
            soundSpecs[event].mode = GUIInheritMode::ORG;
        GUIOptions::SetSound(cue, event);
    }

    void GUIOptionsGoal::Load(const XML::Node& node)
    {
        Object::Load(node);
        // The defaults go into every rule before any option is read. A value found later resets
        // its own rule to ORG, and an option's own inherit element is loaded after that. Reading
        // the defaults later would write over both.
        if (const XML::Node* defaults = node.FindChild(L"DEFAULT_INHERT"))
        {
            for (GUIInheritSpec& spec : specs)
                spec.Load(*defaults);
            for (GUIInheritSpec& spec : soundSpecs)
                spec.Load(*defaults);
        }

        const auto inherit = [&](const std::wstring& element, std::initializer_list<Value> values)
        {
            // One element may feed several rules. Without the element they stay as the defaults or
            // a setter left them.
            if (const XML::Node* found = node.FindChild(element))
                for (const Value value : values)
                    specs[value].Load(*found);
        };
        // A key read by the node's typed reading (or as its whole text) and then its inherit element.
        const auto plain = [&]<typename T>(const std::wstring& key, void (GUIOptionsGoal::*set)(const T&), Value spec)
        {
            // T comes from the setter's parameter, so the setter decides how the key is read. If
            // the read fails, the setter is not called, and both the earlier value and its rule
            // remain.
            T value{};
            if (node.GetAttributeValue(value, key))
                (this->*set)(value);
            inherit(key + L"_INHERT", {spec});
        };
        const auto text = [&](const std::wstring& key, const auto& read, const auto& store, Value spec)
        {
            // For values that need their own conversion from text. An attribute found with empty
            // text is still stored: DRAW_STEPS then becomes an empty list.
            if (const XML::Attribute* attribute = node.GetAttribute(key))
                store(read(attribute->GetValue()));
            inherit(key + L"_INHERT", {spec});
        };
        const auto flags = [](const std::wstring& t) { return GUIInputFlags::FlagsFromString(t); };

        plain(L"VISIBLE", &GUIOptionsGoal::SetVisible, VISIBLE);
        text(L"OVERRIDE_VISIBLE_FOR_USER", TriState::FromString,
             [this](TriState::Enumeration v) { SetOverrideVisibleForUser(v); }, OVERRIDE_VISIBLE_FOR_USER);
        plain(L"VISIBLE_ON_LANGUAGE_ONLY", &GUIOptionsGoal::SetVisibleOnLanguageOnly, VISIBLE_ON_LANGUAGE_ONLY);
        plain(L"VISIBLE_ON_LANGUAGE", &GUIOptionsGoal::SetVisibleOnLanguage, VISIBLE_ON_LANGUAGE);
        plain(L"VISIBLE_ON_MOVING", &GUIOptionsGoal::SetVisibleOnMoving, VISIBLE_ON_MOVING);
        plain(L"ENABLED", &GUIOptionsGoal::SetEnabled, ENABLED);
        plain(L"DRAW_SUBWINDOWS", &GUIOptionsGoal::SetDrawSubwindows, DRAW_SUBWINDOWS);
        plain(L"CHECK_PIXELS", &GUIOptionsGoal::SetCheckPixels, CHECK_PIXELS);
        plain(L"CAN_BRING_TO_FRONT", &GUIOptionsGoal::SetCanBringToFront, CAN_BRING_TO_FRONT);
        plain(L"MOUSE_MOVE", &GUIOptionsGoal::SetMouseMove, MOUSE_MOVE);
        plain(L"MOUSE_SIZE", &GUIOptionsGoal::SetMouseSize, MOUSE_SIZE);
        plain(L"FREE_MOUSE_SIZE", &GUIOptionsGoal::SetFreeMouseSize, FREE_MOUSE_SIZE);
        plain(L"DRAW_IN_CLIENT_AREA_ONLY", &GUIOptionsGoal::SetDrawInClientAreaOnly, DRAW_IN_CLIENT_AREA_ONLY);
        if (const XML::Attribute* attribute = node.GetAttribute(L"INPUT_FOCUS_FLAGS"))
        {
            // The shared key is read before INPUT_FLAGS and FOCUS_FLAGS, so either of those can
            // replace its half.
            const GUIInputFlags::Enumeration both = flags(attribute->GetValue());
            SetInputFlags(both);
            SetFocusFlags(both);
        }
        // Stored files spell this element so.
        inherit(L"INPUT_FOCUS_FLAGS_FLAGSINHERT", {INPUT_FLAGS, FOCUS_FLAGS});
        text(L"INPUT_FLAGS", flags, [this](GUIInputFlags::Enumeration v) { SetInputFlags(v); }, INPUT_FLAGS);
        text(L"FOCUS_FLAGS", flags, [this](GUIInputFlags::Enumeration v) { SetFocusFlags(v); }, FOCUS_FLAGS);
        plain(L"ALPHA", &GUIOptionsGoal::SetAlpha, ALPHA);
        text(L"COLOR", hexColor, [this](const ColorRGBA& v) { SetColor(v); }, COLOR);
        plain(L"BLEND_IN_TIME", &GUIOptionsGoal::SetBlendInTime, BLEND_IN_TIME);
        plain(L"BLEND_OUT_TIME", &GUIOptionsGoal::SetBlendOutTime, BLEND_OUT_TIME);
        plain(L"PLAY_ON_FOCUS", &GUIOptionsGoal::SetPlayOnFocus, PLAY_ON_FOCUS);
        plain(L"EBENE", &GUIOptionsGoal::SetEbene, EBENE);
        plain(L"EBENE_INPUT", &GUIOptionsGoal::SetEbeneInput, EBENE_INPUT);
        plain(L"MODULATE_COLOR_FROM_PARENT", &GUIOptionsGoal::SetModulateColorFromParent, MODULATE_COLOR_FROM_PARENT);
        plain(L"MODULATE_ALPHA_FROM_PARENT", &GUIOptionsGoal::SetModulateAlphaFromParent, MODULATE_ALPHA_FROM_PARENT);
        plain(L"DRAW_TEXT", &GUIOptionsGoal::SetDrawText, DRAW_TEXT);
        plain(L"USE_FFD", &GUIOptionsGoal::SetUseFFD, USE_FFD);
        plain(L"USE_FFD_HQ", &GUIOptionsGoal::SetUseFFDHQ, USE_FFD_HQ);
        plain(L"MAX_SIZER_DIST", &GUIOptionsGoal::SetMaxSizerDist, MAX_SIZER_DIST);
        plain(L"MAX_SIZER_DIST_REL", &GUIOptionsGoal::SetMaxSizerDistRel, MAX_SIZER_DIST_REL);
        plain(L"FFD_MASS_MULTIPLIER", &GUIOptionsGoal::SetFFDMassMultiplier, FFD_MASS_MULTIPLIER);
        plain(L"MODULATE_TEXT_COLOR", &GUIOptionsGoal::SetModulateTextColor, MODULATE_TEXT_COLOR);
        text(L"DOCK_TYPE", GUIDockType::FromString, [this](GUIDockType::Enumeration v) { SetDockType(v); }, DOCK_TYPE);
        if (const XML::Node* area = node.FindChild(L"LAYOUT_AREA"))
        {
            // Starts from the stored area, so whatever Load leaves alone keeps its present value.
            RECTANGLE<float> value = layoutArea;
            value.Load(*area, false);
            SetLayoutArea(value);
        }
        inherit(L"LAYOUT_AREA_INHERT", {LAYOUT_AREA});
        plain(L"LAYOUT_MIN_MAX", &GUIOptionsGoal::SetLayoutMinMax, LAYOUT_MIN_MAX);
        text(L"TEXT_SCALE_MODE", GUITextScaleMode::FromString,
             [this](GUITextScaleMode::Enumeration v) { SetTextScaleMode(v); }, TEXT_SCALE_MODE);
        text(L"TEXT_SCALE_REF_SIZE", words,
             [this](const std::vector<std::wstring>& n)
             {
                 // Missing numbers count as 0 and extra ones are ignored: "100" gives (100, 0),
                 // and "100 50 7" gives (100, 50).
                 const auto number = [&n](size_t i) { return i < n.size() ? std::wcstof(n[i].c_str(), nullptr) : 0.0f; };
                 SetTextScaleRefSize(cml::vector2f(number(0), number(1)));
             },
             TEXT_SCALE_REF_SIZE);
        plain(L"USE_TEXT_SCALE_REF_SIZE", &GUIOptionsGoal::SetUseTextScaleRefSize, USE_TEXT_SCALE_REF_SIZE);
        // The mere presence of TEXT_ID turns this flag on. SET_TEXT_ID_ON_INTERPOLATE is read
        // further down, so a file can still turn it off; TEXT and its flag work the same way.
        if (node.GetAttribute(L"TEXT_ID"))
            SetSetTextIdOnInterpolate(true);
        plain(L"TEXT_ID", &GUIOptionsGoal::SetTextId, TEXT_ID);
        if (node.GetAttribute(L"TEXT"))
            SetSetTextOnInterpolate(true);
        plain(L"TEXT", &GUIOptionsGoal::SetText, TEXT);
        plain(L"SET_TEXT_ID_ON_INTERPOLATE", &GUIOptionsGoal::SetSetTextIdOnInterpolate, SET_TEXT_ID_ON_INTERPOLATE);
        plain(L"SET_TEXT_ON_INTERPOLATE", &GUIOptionsGoal::SetSetTextOnInterpolate, SET_TEXT_ON_INTERPOLATE);
        plain(L"FIT_SHAPE_TO_TEXT", &GUIOptionsGoal::SetFitShapeToText, FIT_SHAPE_TO_TEXT);
        if (const XML::Node* area = node.FindChild(L"TEXT_AREA_REL"))
        {
            // Starts from the stored quad for the same reason as LAYOUT_AREA.
            QUAD<float> value = textAreaRel;
            value.Load(*area);
            SetTextAreaRel(value);
        }
        inherit(L"TEXT_AREA_REL_INHERT", {TEXT_AREA_REL});
        plain(L"INTERPOLATE_TEXT", &GUIOptionsGoal::SetInterpolateText, INTERPOLATE_TEXT);
        text(L"ACTIVATE_STENCIL", GUIDrawStep::FlagsFromString,
             [this](GUIDrawStep::Enumeration v) { SetActivateStencil(v); }, ACTIVATE_STENCIL);
        text(L"DRAW_STEPS", readDrawSteps, [this](const DrawSteps& v) { SetDrawSteps(v); }, DRAW_STEPS);
        plain(L"UPDATE_ONLY_SHOWN_ANIMATIONS", &GUIOptionsGoal::SetUpdateOnlyShownAnimations, UPDATE_ONLY_SHOWN_ANIMATIONS);
        // A second key for the animator blend option. ANIMATOR_BLEND_VERH is read after it and
        // wins when both are given.
        float blend = 0.0f;
        if (node.GetAttributeValue(blend, L"MOVER_BLEND_VERH"))
            SetAnimatorBlendVerh(blend);
        inherit(L"MOVER_BLEND_VERH_INHERT", {ANIMATOR_BLEND_VERH});
        plain(L"ANIMATOR_BLEND_VERH", &GUIOptionsGoal::SetAnimatorBlendVerh, ANIMATOR_BLEND_VERH);
        plain(L"CAN_CHANGE_TEXT", &GUIOptionsGoal::SetCanChangeText, CAN_CHANGE_TEXT);
        text(L"OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY", TriState::FromString,
             [this](TriState::Enumeration v) { SetOverrideSetInputWindowOnDblOnly(v); },
             OVERRIDE_SETINPUTWINDOW_ON_DBL_ONLY);
        plain(L"TIME", &GUIOptionsGoal::SetTime, TIME);
        plain(L"SET_EXTRA_PASS_COLOR", &GUIOptionsGoal::SetSetExtraPassColor, SET_EXTRA_PASS_COLOR);
        plain(L"RESET_EXTRA_PASS_COLOR", &GUIOptionsGoal::SetResetExtraPassColor, RESET_EXTRA_PASS_COLOR);
        if (const XML::Node* passes = node.FindChild(L"EXTRA_PASS_COLOR"))
        {
            // Properties come in pairs, a pass name and then its colour. With five of them, two
            // pairs are read and the fifth is ignored. Since the map starts as a copy of the
            // stored one, passes not named here keep their colours, and a repeated name reuses its
            // entry.
            PassColors colors = extraPassColor;
            const auto& values = passes->GetProperties();
            for (size_t i = 0; i + 1 < values.size(); i += 2)
                colors[values[i].GetValue()].FromString(values[i + 1].GetValue());
            SetExtraPassColor(colors);
        }
        inherit(L"EXTRA_PASS_COLOR_INHERT", {EXTRA_PASS_COLOR});
        plain(L"PROPAGATE_BLENDGOALS_TO_SUBS", &GUIOptionsGoal::SetPropagateBlendGoalsToSubs, PROPAGATE_BLENDGOALS_TO_SUBS);
        // Builds each key from the event's name. The order is that of the other options: the cue
        // first, which resets the event's rule, then the inherit element. ENDE is the bound, not
        // an event.
        for (int32_t event = 0; event < GUISoundEvent::ENDE; ++event)
        {
            const auto which = GUISoundEvent::Enumeration(event);
            const std::wstring key = L"SOUND_ON_" + GUISoundEvent::ToString(which);
            std::wstring cue;
            if (node.GetAttributeValue(cue, key))
                SetSound(cue, which);
            if (const XML::Node* found = node.FindChild(key + L"_INHERT"))
                soundSpecs[event].Load(*found);
        }
    }
}
