/*
 * Turns a value and its maximum into a fraction from 0 to 1 and shows it by putting named bar
 * windows between the two neighbouring goal stops that enclose the fraction. The setters store the
 * value and hand the old fraction to show, which picks a blend speed and calls ApplyProgress. That
 * method sets the bars at once or lets them blend towards a goal object kept per bar window and
 * rewritten for later changes. It then moves the background animation if asked to and emits
 * ProgressChanged. The goal stops must be sorted before it runs, since it compares neighbours.
 */
#include "engine/gui/controls/GUIProgressbar.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/SearchWindowParams.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Engine
{
    namespace
    {
        void guiProgressbarLogLine(const GUIProgressbar& bar, const wchar_t* text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIProgressbar::Load", L" ID: ",
                                 bar.GetObjectId(), L" ", bar.GetName(), text);
        }

        // Writes the state between two of the window's goals over out, as the window's own
        // interpolation does; false, and out untouched, when the window lacks either goal.
        bool interpolateBetween(const GUIWindow& window, GUIAnimState& out, const std::wstring& from,
                                const std::wstring& to, const float& t)
        {
            // Both lookups come before any write, so a missing goal leaves out untouched and the
            // caller can skip this bar window and go on with the next.
            const GUIAnimGoal* fromGoal = window.FindAnimGoal(from);
            const GUIAnimGoal* toGoal = window.FindAnimGoal(to);
            if (!fromGoal || !toGoal)
                return false;
            // At t 0, or with the same goal on both sides, the state is that of the from goal
            // alone. It is written as a full blend of that goal with itself.
            if (t != 0.0f && to != from)
                out.Interpolate(*fromGoal, t, *toGoal, nullptr);
            else
                out.Interpolate(*fromGoal, 1.0f, *fromGoal, nullptr);
            return true;
        }

        // The rules by which a goal finds every part but its shape.
        constexpr GUIAnimGoal::Value kRulesBesideShape[] = {GUIAnimGoal::OPTIONS,
                                                            GUIAnimGoal::ANI_NORMAL,
                                                            GUIAnimGoal::ANI_MARK,
                                                            GUIAnimGoal::ANI_SHAPE,
                                                            GUIAnimGoal::ANI_BACKGROUND,
                                                            GUIAnimGoal::INTERPOLATE_SHAPE,
                                                            GUIAnimGoal::INTERPOLATE_OPTIONS,
                                                            GUIAnimGoal::INTERPOLATE_ANI_NORMAL,
                                                            GUIAnimGoal::INTERPOLATE_ANI_MARK,
                                                            GUIAnimGoal::INTERPOLATE_ANI_SHAPE,
                                                            GUIAnimGoal::INTERPOLATE_ANI_BACKGROUND};

        // True when the two goals of one window take every part but the shape from the same place
        // and no waypoint lies between them: a blend between them changes the shape alone.
        bool differOnlyInShape(const GUIAnimGoal& a, const GUIAnimGoal& b)
        {
            // The rules are resolved through a goal's owner, so equal rules mean equal parts only
            // within one window. Goals without an owner are turned down too, and the bar then gets
            // a goal of copied parts.
            if (!a.GetOwner() || a.GetOwner() != b.GetOwner())
                return false;
            for (const GUIAnimGoal* goal : {&a, &b})
                if (!goal->wpToThis.empty() || !goal->wpFromThis.empty())
                    return false;
            for (const GUIAnimGoal::Value value : kRulesBesideShape)
            {
                // The mode alone is not enough: two goals can share a mode and still take the part
                // from differently named goals.
                const GUIInheritSpec& x = a.GetSpec(value);
                const GUIInheritSpec& y = b.GetSpec(value);
                if (x.mode != y.mode || x.GetGoalName() != y.GetGoalName())
                    return false;
            }
            // Write copies these names and switches from one stop only. A member added there has
            // to be compared here as well, or a difference between the stops would be lost.
            return a.optionsName == b.optionsName && a.aniNormalName == b.aniNormalName &&
                   a.aniMarkName == b.aniMarkName && a.aniShapeName == b.aniShapeName &&
                   a.aniBackgroundName == b.aniBackgroundName && a.interpolateShape == b.interpolateShape &&
                   a.interpolateOptions == b.interpolateOptions && a.interpolateAniNormal == b.interpolateAniNormal &&
                   a.interpolateAniMark == b.interpolateAniMark && a.interpolateAniShape == b.interpolateAniShape &&
                   a.interpolateAniBackground == b.interpolateAniBackground;
        }

        // A bar window's goal between two stops that differ only in shape. The shape is its own,
        // blended when the bar changes; every other part it resolves through the bar window by the
        // stops' rules whenever the bar reads it, as a blend towards a stop would. Writing it costs
        // one shape blend, where a goal of copied parts costs every option and picture set of both
        // stops.
        class ProgressbarShapeGoal final : public GUIAnimGoal
        {
        public:
            explicit ProgressbarShapeGoal(IGUIElementOwner* bar) : GUIAnimGoal(XML::Node(), bar) {}
            ProgressbarShapeGoal(const ProgressbarShapeGoal&) = default;
            // Keeps the derived type when copied through a base pointer; a plain GUIAnimGoal would
            // lose the GetShape override and with it the blended shape.
            ProgressbarShapeGoal* Clone() const override { return new ProgressbarShapeGoal(*this); }

            // The index is ignored: the goal holds one shape and returns it for any index, never
            // null.
            const GUIShape* GetShape(const uint8_t&) const override { return &shape; }

            // The state between the stops from and to at t, as the window's own interpolation
            // would write it.
            void Write(const GUIAnimGoal& from, const GUIAnimGoal& to, const float& t)
            {
                // Relies on differOnlyInShape having accepted the pair, so that the rules of the
                // to stop stand for both stops. The shape's own rule is not copied, because
                // GetShape does not consult it.
                for (const GUIAnimGoal::Value value : kRulesBesideShape)
                    GetSpec(value) = to.GetSpec(value);
                optionsName = to.optionsName;
                aniNormalName = to.aniNormalName;
                aniMarkName = to.aniMarkName;
                aniShapeName = to.aniShapeName;
                aniBackgroundName = to.aniBackgroundName;
                interpolateShape = to.interpolateShape;
                interpolateOptions = to.interpolateOptions;
                interpolateAniNormal = to.interpolateAniNormal;
                interpolateAniMark = to.interpolateAniMark;
                interpolateAniShape = to.interpolateAniShape;
                interpolateAniBackground = to.interpolateAniBackground;
                // The same case split as in interpolateBetween: at t 0, or for two stops naming
                // one goal, end becomes from and the blend at 1 yields the unchanged from shape.
                const bool between = t != 0.0f && to.GetName() != from.GetName();
                const GUIAnimGoal& end = between ? to : from;
                // Both stops resolve the switch alike; off, the shape is left as it stands.
                if (*from.GetInterpolateShape(0))
                    shape.Blend(*from.GetShape(0), *end.GetShape(0), between ? t : 1.0f);
                // The goal carries the name of the nearer stop. Exactly halfway, at t 0.5, it is
                // still the from stop's name.
                SetName(between && t > 0.5f ? to.GetName() : from.GetName());
            }

        private:
            GUIShape shape;
        };
    }

    GUIProgressbar::GUIProgressbar(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::PROGRESSBAR;
    }

    GUIProgressbar::GUIProgressbar(const GUIProgressbar& src, bool withSubWindows) : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::PROGRESSBAR;
        applyVlg(src, withSubWindows);
    }

    GUIProgressbar::~GUIProgressbar() = default;

    GUIProgressbar* GUIProgressbar::Clone() const
    {
        return new GUIProgressbar(*this, false);
    }

    GUIProgressbar* GUIProgressbar::CloneWithSubWindows() const
    {
        return new GUIProgressbar(*this, true);
    }

    // Copies the settings but not barGoals: those goals are tied to the bar windows of src, and
    // this bar builds its own on demand in goalOf.
    void GUIProgressbar::applyVlg(const GUIProgressbar& src, bool withSubWindows)
    {
        maximum = src.maximum;
        value = src.value;
        goalStops = src.goalStops;
        if (&src != this)
            barNames = src.barNames;
        backgroundFollows = src.backgroundFollows;
        speed = src.speed;
        GUIWindow::applyVlg(src, withSubWindows);
        // Has to follow the base copy, which may bring in the bar windows that ApplyProgress
        // searches for. Speed 0 puts them in place without a blend.
        ApplyProgress(0.0f);
    }

    float GUIProgressbar::GetShownFraction() const
    {
        // A maximum of 0 has no fraction; the bar shows empty rather than dividing by nothing.
        if (maximum == 0.0f)
            return 0.0f;
        const float fraction = value / maximum;
        // With a NaN, std::clamp would return the NaN, and no pair of stops in ApplyProgress would
        // match it.
        if (std::isnan(fraction))
            return 0.0f;
        // Value itself may lie outside the range, as SetPercent does not clamp it: 150 of 100
        // shows as 1, and -20 of 100 as 0.
        return std::clamp(fraction, 0.0f, 1.0f);
    }

    void GUIProgressbar::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiProgressbarLogLine(*this, L": Loading started!");
        // The prefab is applied first so that the node's own attributes can override it. A prefab
        // of another window type contributes only what the base class copies.
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            if (const auto* bar = dynamic_cast<const GUIProgressbar*>(found.get()))
                applyVlg(*bar, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"PROGRESSBAR_PARAMS"))
        {
            std::wstring text;
            if (params->GetAttributeValue(text, L"BALKEN"))
                barNames.insert(text);
            params->GetAttributeValue(backgroundFollows, L"SET_BACKGROUND_ANIMATION_TO_PERCENT");
            // Stops are added to those taken from a prefab, not put in their place. The two
            // attributes here are shorthand for the stops at 0 and 1.
            if (params->GetAttributeValue(text, L"ANIMGOAL_0"))
                goalStops.emplace_back(0.0f, text);
            if (params->GetAttributeValue(text, L"ANIMGOAL_100"))
                goalStops.emplace_back(1.0f, text);
            for (const XML::Node* child : params->GetChildren(L"ANIMGOAL", false))
            {
                float percent = 0.0f;
                std::wstring goal;
                // A child lacking either attribute is skipped. PERCENT counts to 100 here, so 40
                // becomes a stop at 0.4.
                if (child->GetAttributeValue(percent, L"PERCENT") && child->GetAttributeValue(goal, L"ANIMGOAL"))
                    goalStops.emplace_back(percent / 100.0f, goal);
            }
            // ApplyProgress looks for the fraction between neighbours and so needs ascending
            // order. The stable sort leaves stops of equal fraction in the order they were added.
            std::stable_sort(goalStops.begin(), goalStops.end(),
                             [](const GoalStop& a, const GoalStop& b) { return a.first < b.first; });
            if (const XML::Node* bars = params->FindChild(L"BALKEN"))
                bars->GetPropertyValues(barNames);
            params->GetAttributeValue(maximum, L"MAX_VALUE");
            params->GetAttributeValue(value, L"ACT_VALUE");
            params->GetAttributeValue(speed, L"SPEED_MULTIPLIER");
            // Read after SPEED_MULTIPLIER into the same field, so SPEED wins when both are given.
            params->GetAttributeValue(speed, L"SPEED");
            // This PERCENT is a fraction of the maximum, so 0.5 means half, and it overrides
            // ACT_VALUE. Text that is not a number leaves 0. Without the attribute, the value is
            // written back from the clamped fraction: 150 of 100 becomes 100.
            if (params->GetAttributeValue(text, L"PERCENT"))
            {
                std::wistringstream stream(text);
                float fraction = 0.0f;
                stream >> fraction;
                SetPercent(fraction, true);
            }
            else
                SetPercent(GetShownFraction(), true);
        }
        guiProgressbarLogLine(*this, L": Loading finished!");
    }

    void GUIProgressbar::SetPercent(const float& fraction, const bool& immediate)
    {
        // Taken before the value changes, as show needs the distance between the old and the new
        // fraction.
        const float before = GetShownFraction();
        value = fraction * maximum;
        show(before, immediate);
    }

    void GUIProgressbar::SetValue(const float& newValue, const bool& immediate)
    {
        const float before = GetShownFraction();
        // The order of the two calls decides the odd cases: a negative maximum gives 0, and so
        // does a NaN.
        value = std::max(0.0f, std::min(newValue, maximum));
        show(before, immediate);
    }

    void GUIProgressbar::show(const float& before, const bool& immediate)
    {
        // An immediate change is applied even when the fraction stays the same, so ProgressChanged
        // is emitted in that case too.
        if (immediate || speed == 0.0f)
        {
            ApplyProgress(0.0f);
            return;
        }
        const float after = GetShownFraction();
        // Without a difference there is nothing to blend, and the division below would be by zero.
        // No signal is emitted on this path.
        if (after == before)
            return;
        // Speed is meant for the whole range, so a smaller change gets a higher blend speed: speed
        // 2 and a step from 0.25 to 0.5 give 2 / 0.25 = 8.
        ApplyProgress(speed / std::fabs(after - before));
    }

    void GUIProgressbar::ApplyProgress(const float& blendSpeed)
    {
        const float f = GetShownFraction();
        if (goalStops.size() >= 2)
            for (size_t i = 1; i < goalStops.size(); ++i)
            {
                const GoalStop& from = goalStops[i - 1];
                const GoalStop& to = goalStops[i];
                // Both ends are inclusive and the first match wins. With stops at 0, 0.5 and 1, a
                // fraction of 0.5 uses the lower pair at its end. A fraction outside all stops
                // moves no bar, but the code after the loop still runs.
                if (!(from.first <= f && f <= to.first))
                    continue;
                const float span = to.first - from.first;
                // The position within the pair: 0.5 between stops at 0.25 and 0.75 gives 0.25 /
                // 0.5 = 0.5. Two stops at the same fraction count as fully reached, which avoids
                // dividing by zero.
                const float t = span > 0.0f ? (f - from.first) / span : 1.0f;
                for (const std::wstring& name : barNames)
                {
                    WindowList bars;
                    FindSubWindows(bars, SearchWindowParams(name, true, true));
                    for (const std::shared_ptr<GUIWindow>& bar : bars)
                    {
                        if (blendSpeed == 0.0f)
                        {
                            bar->SetBlendBetween(from.second, to.second, t, 1.0f);
                            continue;
                        }
                        const GUIAnimGoal* fromGoal = bar->FindAnimGoal(from.second);
                        const GUIAnimGoal* toGoal = bar->FindAnimGoal(to.second);
                        if (!fromGoal || !toGoal)
                            continue;
                        const bool shapeOnly = differOnlyInShape(*fromGoal, *toGoal);
                        // Copies the pointer although goalOf returns a reference: that reference
                        // points into barGoals, and a later call may move or erase its entries.
                        const std::shared_ptr<GUIAnimGoal> goal = goalOf(bar, shapeOnly);
                        if (shapeOnly)
                            static_cast<ProgressbarShapeGoal&>(*goal).Write(*fromGoal, *toGoal, t);
                        else if (!interpolateBetween(*bar, *goal, from.second, to.second, t))
                            continue;
                        // The request names the upper stop, but the goal set on it is the state
                        // already interpolated at t, so the bar heads for the exact fraction and
                        // not for the stop.
                        BlendToAnimGoalParams request(to.second, blendSpeed, 0.0f, GUIDelayDelType::DEL_ALL, false);
                        request.goal = goal;
                        bar->BlendToAnimGoal(request);
                    }
                }
                break;
            }
        if (backgroundFollows)
            if (const std::shared_ptr<Animation2D>& animation =
                    GetCurrentState().GetTextures(GUITextureState::BACKGROUND).GetAnimation(0))
            {
                // Counts the steps of one full pass. Forward and backward over 5 frames takes 8
                // steps when looping, as neither end is repeated, and 9 when not, as the first
                // frame comes again at the end. The fraction then picks a step of that pass.
                const uint32_t n = uint32_t(animation->order.size());
                const uint32_t playType = animation->GetPlayType();
                uint32_t count = n;
                if (playType & AnimPlayMode::FORWARD_BACKWARD)
                {
                    if ((playType & AnimPlayMode::LOOP) && n > 2)
                        count = 2 * n - 2;
                    else if (!(playType & AnimPlayMode::LOOP) && n > 1)
                        count = 2 * n - 1;
                }
                animation->position = animation->WrapPosition(float(count) * f);
            }
        // Emitted last, when the bars have their new state or blend request. It carries the
        // clamped fraction, not the value.
        ProgressChanged.emit(*this, f);
    }

    // Finds or makes the goal object of one bar window. The reference is valid only until the next
    // call, which may change the vector.
    const std::shared_ptr<GUIAnimGoal>& GUIProgressbar::goalOf(const std::shared_ptr<GUIWindow>& bar,
                                                               const bool& shapeOnly)
    {
        const auto make = [&bar, &shapeOnly]() -> std::shared_ptr<GUIAnimGoal> {
            if (shapeOnly)
                return std::make_shared<ProgressbarShapeGoal>(bar.get());
            return std::make_shared<GUIAnimGoal>(XML::Node(), nullptr);
        };
        // Compares ownership, not addresses, and needs no lock. An expired entry still holds its
        // control block, so a new window cannot be mistaken for a dead one.
        const auto same = [&bar](const BarGoal& entry) {
            return !entry.bar.owner_before(bar) && !bar.owner_before(entry.bar);
        };
        if (const auto found = std::find_if(barGoals.begin(), barGoals.end(), same); found != barGoals.end())
        {
            // A bar whose stops change kind, as a bar of more than two stops may, gets a goal of
            // the other kind.
            if (shapeOnly != bool(dynamic_cast<ProgressbarShapeGoal*>(found->goal.get())))
                found->goal = make();
            return found->goal;
        }
        // A bar window that left the tree takes its goal along only once another one needs a goal.
        std::erase_if(barGoals, [](const BarGoal& entry) { return entry.bar.expired(); });
        // Expired entries were dropped just before, so the list does not grow without end when bar
        // windows are replaced.
        barGoals.push_back({bar, make()});
        return barGoals.back().goal;
    }

    void GUIProgressbar::RemoveAllSubWindows(bool keepParts)
    {
        if (!keepParts)
        {
            GUIWindow::RemoveAllSubWindows(false);
            return;
        }
        // A child stays when its name is in barNames, so the bar can still be driven after its
        // other content has been cleared.
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            if (!barNames.count(child->GetName()))
                RemoveSubWindow(child);
    }
}
