/*
 * Holds, loads, copies and blends the states a window animates between: a shape, options and four
 * texture sets, each with a switch for taking part in a blend. GUIAnim stores these parts itself.
 * A GUIAnimGoal with an owner keeps names and inherit modes and looks the parts up through the
 * owner on each call; without one it uses a parts block of its own. Interpolate finds the two
 * neighbouring states on the way, waypoints included, and blends them through getters that start
 * at depth 0, the depth counting steps back in the owner's history. Copying clones the waypoints,
 * so a goal must then hand them its owner through SetWindow.
 */
#include "engine/gui/elements/GUIAnim.h"

#include "engine/engine/xml/XMLAttributeNames.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIInheritResolve.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/IGUIElementOwner.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Engine
{
    namespace
    {
        // Gives each copied waypoint a state of its own, so that changing or rebinding the
        // waypoints of one state leaves those of its source alone.
        GUIAnimState::Waypoints deepCopy(const GUIAnimState::Waypoints& source)
        {
            GUIAnimState::Waypoints out;
            out.reserve(source.size());
            for (const auto& waypoint : source)
            {
                // This copy still points at the source's state; the two steps below replace that.
                auto copy = std::make_shared<GUIAnimState::WPFromTo>(*waypoint);
                if (copy->state)
                {
                    // The clone is made from state before anim is replaced, and state is then
                    // aimed at the clone. Without the second step it would go on pointing into the
                    // source's waypoint and dangle once that is gone.
                    copy->anim.reset(copy->state->Clone());
                    copy->state = copy->anim.get();
                }
                out.push_back(std::move(copy));
            }
            return out;
        }

        // The window lookups in the form ResolveInheritedBy takes as a template argument, used for
        // the switches. They are the same three sources that resolvePart asks directly for the
        // larger parts.
        struct AnimSources
        {
            static const GUIAnimState& Current(const IGUIElementOwner& window) { return window.GetCurrentState(); }
            static const GUIAnimState& InHistory(const IGUIElementOwner& window, const int32_t& offset)
            {
                return window.GetAnimInHistory(offset);
            }
            static const GUIAnimState* Named(const IGUIElementOwner& window, const std::wstring& name)
            {
                return window.FindAnimGoal(name);
            }
        };

        // Both switches on: the blend of the two parts. One on: the other end's part, held (a blend
        // of it with itself), which is told it is no real blend.
        template <typename Part, typename Blend>
        void blendPart(const bool& fromOn, const bool& toOn, const Part& a, const Part& b, const Blend& blend)
        {
            // With one switch on, the part stands still for the whole blend at the end whose
            // switch is off: from on and to off shows b from the start. With both off, blend is
            // not called and the target keeps what it had.
            if (fromOn && toOn)
                blend(a, b, true);
            else if (toOn)
                blend(a, a, false);
            else if (fromOn)
                blend(b, b, false);
        }
    }

    // Shares the lookup of the const overload. Casting the const away is allowed because this
    // object is itself not const here.
    GUITextures& GUIAnimParts::GetTextures(const GUITextureState::Enumeration& state)
    {
        return const_cast<GUITextures&>(std::as_const(*this).GetTextures(state));
    }

    // A state other than the three named ones gets the normal set; GetAni falls back the same way,
    // so both pick the same set for any state.
    const GUITextures& GUIAnimParts::GetTextures(const GUITextureState::Enumeration& state) const
    {
        switch (state)
        {
        case GUITextureState::MARK:
            return aniMark;
        case GUITextureState::SHAPE:
            return aniShape;
        case GUITextureState::BACKGROUND:
            return aniBackground;
        default:
            return aniNormal;
        }
    }

    // Waypoints are cloned rather than shared, since each one holds a pointer to a state that
    // SetWindow may later bind to another owner.
    GUIAnimState::GUIAnimState(const GUIAnimState& other)
        : NamedObject(other), wpToThis(deepCopy(other.wpToThis)), wpFromThis(deepCopy(other.wpFromThis)),
          interpolateShape(other.interpolateShape), interpolateOptions(other.interpolateOptions),
          interpolateAniNormal(other.interpolateAniNormal), interpolateAniMark(other.interpolateAniMark),
          interpolateAniShape(other.interpolateAniShape), interpolateAniBackground(other.interpolateAniBackground)
    {
    }

    // Leaves name and waypoints alone; callers handle those separately, because copying and moving
    // treat the waypoints differently.
    void GUIAnimState::copySwitches(const GUIAnimState& other)
    {
        interpolateShape = other.interpolateShape;
        interpolateOptions = other.interpolateOptions;
        interpolateAniNormal = other.interpolateAniNormal;
        interpolateAniMark = other.interpolateAniMark;
        interpolateAniShape = other.interpolateAniShape;
        interpolateAniBackground = other.interpolateAniBackground;
    }

    GUIAnim::GUIAnim(const GUIAnim& other) : GUIAnimState(other), GUIAnimParts(other)
    {
    }

    void GUIAnim::copyParts(const GUIAnim& other)
    {
        NamedObject::operator=(other);
        GUIAnimParts::operator=(other);
        copySwitches(other);
    }

    // The parts go first and the waypoints last: if other is the state of one of this object's
    // waypoints, replacing the list may destroy it, so it must have been read by then.
    GUIAnim& GUIAnim::operator=(const GUIAnim& other)
    {
        if (this == &other)
            return *this;
        copyParts(other);
        AssignWPFromTo(&other);
        return *this;
    }

    // Only the waypoints are really moved; name, parts and switches are copied and stay usable in
    // other. The waypoint objects keep their addresses, so their state pointers stay right without
    // cloning.
    GUIAnim& GUIAnim::operator=(GUIAnim&& other)
    {
        if (this == &other)
            return *this;
        copyParts(other);
        wpToThis = std::move(other.wpToThis);
        wpFromThis = std::move(other.wpFromThis);
        // A moved-from vector is only promised to be valid, not empty, so both lists are cleared
        // explicitly.
        other.wpToThis.clear();
        other.wpFromThis.clear();
        return *this;
    }

    // The flag is set after the assignment, so it ends up true whatever the assignment itself
    // leaves in it.
    void GUIAnim::SetShape(const GUIShape& value)
    {
        shape = value;
        shape.changed = true;
    }

    // A GUIAnim holds its parts directly, so this getter and the five after it ignore the depth,
    // and a chain of inheriting goals that reaches a GUIAnim ends here. The pointers lead into
    // this object and are good only as long as it lives.
    const GUIShape* GUIAnim::GetShape(const uint8_t&) const
    {
        return &shape;
    }
    const GUIOptions* GUIAnim::GetOptions(const uint8_t&) const
    {
        return &options;
    }
    const GUITextures* GUIAnim::GetAniNormal(const uint8_t&) const
    {
        return &aniNormal;
    }
    const GUITextures* GUIAnim::GetAniMark(const uint8_t&) const
    {
        return &aniMark;
    }
    const GUITextures* GUIAnim::GetAniShape(const uint8_t&) const
    {
        return &aniShape;
    }
    const GUITextures* GUIAnim::GetAniBackground(const uint8_t&) const
    {
        return &aniBackground;
    }

    // Replaces both lists with clones; null or the state itself changes nothing.
    void GUIAnimState::AssignWPFromTo(const GUIAnimState* other)
    {
        if (!other || other == this)
            return;
        // Built before replacing, so that a waypoint of this state may be the source.
        Waypoints to = deepCopy(other->wpToThis);
        Waypoints from = deepCopy(other->wpFromThis);
        wpToThis = std::move(to);
        wpFromThis = std::move(from);
    }

    const GUITextures* GUIAnimState::GetAni(const GUITextureState::Enumeration& state, const uint8_t& depth) const
    {
        switch (state)
        {
        case GUITextureState::MARK:
            return GetAniMark(depth);
        case GUITextureState::SHAPE:
            return GetAniShape(depth);
        case GUITextureState::BACKGROUND:
            return GetAniBackground(depth);
        default:
            return GetAniNormal(depth);
        }
    }

    // Sets this state to the point t on the way from from to to. Waypoints split the way into
    // segments, and t is turned into u, the progress within its segment. At t of 0 or less, at 1
    // or more, or with no waypoints on the way, the two ends are blended directly with u equal to
    // t.
    void GUIAnimState::Interpolate(const GUIAnimState& from, const float& t, const GUIAnimGoal& to,
                                   GUITextTooltipBase* text)
    {
        const GUIAnimState* a = &from;
        const GUIAnimState* b = &to;
        float u = t;
        // Waypoints count only strictly between the ends, so t = 0 and t = 1 show the ends
        // themselves even when a waypoint sits at 0 or 1.
        if (t > 0.0f && t < 1.0f && (!from.wpFromThis.empty() || !to.wpToThis.empty()))
        {
            // The stops in rising order without sorting here: from at 0, its own waypoints (held
            // to 0 to 0.5 and sorted by Load), those of to (0.5 to 1), then to at 1. A waypoint
            // with an empty otherGoalName serves every partner, a named one only the goal of that
            // name.
            std::vector<WPFromTo> list;
            list.reserve(from.wpFromThis.size() + to.wpToThis.size() + 2);
            list.emplace_back(const_cast<GUIAnimState*>(&from), 0.0f);
            for (const auto& waypoint : from.wpFromThis)
                if (waypoint->otherGoalName.empty() || waypoint->otherGoalName == to.GetName())
                    list.push_back(*waypoint);
            for (const auto& waypoint : to.wpToThis)
                if (waypoint->otherGoalName.empty() || waypoint->otherGoalName == from.GetName())
                    list.push_back(*waypoint);
            list.emplace_back(const_cast<GUIAnimGoal*>(&to), 1.0f);
            // Takes the first stop at or past t and the one before it. With stops at 0, 0.25, 0.75
            // and 1 and t = 0.6, that is 0.75 after 0.25, so u = 0.35 / 0.5 = 0.7. The last stop
            // at 1 makes sure one is found, as t is below 1 here.
            for (size_t i = 1; i < list.size(); ++i)
                if (list[i].pos >= t)
                {
                    // a and b outlive the list, which ends with this block. They stay valid
                    // because they point at from, to or states still held by the waypoints of
                    // those two.
                    a = list[i - 1].state;
                    b = list[i].state;
                    const float width = list[i].pos - list[i - 1].pos;
                    // Two entries at one position: the later one is reached.
                    u = width > 0.0f ? (t - list[i - 1].pos) / width : 1.0f;
                    break;
                }
        }

        // kSets and kSwitches are read with the same index, so entry i of both must name the same
        // texture set.
        static constexpr GUITextureState::Enumeration kSets[] = {GUITextureState::NORMAL, GUITextureState::MARK,
                                                                 GUITextureState::SHAPE, GUITextureState::BACKGROUND};
        using SwitchGetter = const bool* (GUIAnimState::*)(const uint8_t&) const;
        static constexpr SwitchGetter kSwitches[] = {
            &GUIAnimState::GetInterpolateAniNormal, &GUIAnimState::GetInterpolateAniMark,
            &GUIAnimState::GetInterpolateAniShape, &GUIAnimState::GetInterpolateAniBackground};
        // Fetched before any part is read, since on a goal this call may swap a shared parts block
        // for a private copy, and pointers taken earlier would lead into the old block.
        GUIAnimParts& parts = writableParts();
        for (size_t i = 0; i < 4; ++i)
            blendPart(*(a->*kSwitches[i])(0), *(b->*kSwitches[i])(0), *a->GetAni(kSets[i], 0), *b->GetAni(kSets[i], 0),
                      [&parts, &u, &i](const GUITextures& x, const GUITextures& y, bool) {
                          parts.GetTextures(kSets[i]).Blend(x, y, u);
                      });
        blendPart(*a->GetInterpolateShape(0), *b->GetInterpolateShape(0), *a->GetShape(0), *b->GetShape(0),
                  [&parts, &u](const GUIShape& x, const GUIShape& y, bool) { parts.shape.Blend(x, y, u); });
        // The tooltip text is handed on only for a real blend of two options; for a held part
        // Blend gets null instead.
        blendPart(*a->GetInterpolateOptions(0), *b->GetInterpolateOptions(0), *a->GetOptions(0), *b->GetOptions(0),
                  [&parts, &u, text](const GUIOptions& x, const GUIOptions& y, const bool& both) {
                      parts.options.Blend(x, y, u, both ? text : nullptr);
                  });

        // Name and waypoints cannot be blended, so they come from the nearer end; exactly 0.5
        // still counts as from. This must follow the blends: when this state is also from or to, a
        // and b may be waypoint states that the assignment replaces.
        const GUIAnimState& nearer = t > 0.5f ? static_cast<const GUIAnimState&>(to) : from;
        AssignWPFromTo(&nearer);
        SetName(nearer.GetName());
    }

    // A fallback outside the four defaults gets a string of its own. The comparison is by content,
    // so the caller's pointer need not be one of the literals above.
    GUIAnimGoal::PartName::PartName(const wchar_t* fallback)
    {
        // The few default names, made once and shared by every goal; goals load on worker
        // threads, and a function's statics are made once whichever thread comes first.
        static const std::shared_ptr<const std::wstring> kDefaults[] = {
            std::make_shared<const std::wstring>(L"ACTUAL"), std::make_shared<const std::wstring>(L"ACTUAL_MARK"),
            std::make_shared<const std::wstring>(L"ACTUAL_SHAPE"),
            std::make_shared<const std::wstring>(L"ACTUAL_BACKGROUND")};
        for (const auto& name : kDefaults)
            if (*name == fallback)
            {
                text = name;
                return;
            }
        text = std::make_shared<const std::wstring>(fallback);
    }

    // Puts a new string in place instead of writing into the old one, which other goals may share.
    // An equal value keeps the shared string and allocates nothing.
    GUIAnimGoal::PartName& GUIAnimGoal::PartName::operator=(const std::wstring& value)
    {
        if (*text != value)
            text = std::make_shared<const std::wstring>(value);
        return *this;
    }

    // Without an owner the getters read straight from parts, so the block has to exist. With an
    // owner they look everything up there and no block is needed.
    GUIAnimGoal::GUIAnimGoal(const XML::Node& node, IGUIElementOwner* owner) : owner(owner)
    {
        if (!owner)
            parts = std::make_shared<GUIAnimParts>();
        Load(node);
    }

    // parts is shared with the source until writableParts separates them. useShapeMark is left out
    // of the list above and goes through its setter, so that the copy is counted in
    // shapeMarkGoals. SetWindow then gives the owner to the waypoints cloned by the base class.
    GUIAnimGoal::GUIAnimGoal(const GUIAnimGoal& other)
        : GUIAnimState(other), speed(other.speed), fastFfdOnSetGoal(other.fastFfdOnSetGoal), shapeName(other.shapeName),
          shapeMarkName(other.shapeMarkName), optionsName(other.optionsName), aniNormalName(other.aniNormalName),
          aniMarkName(other.aniMarkName), aniShapeName(other.aniShapeName), aniBackgroundName(other.aniBackgroundName),
          owner(other.owner), parts(other.parts), specs(other.specs)
    {
        setUseShapeMark(other.useShapeMark);
        SetWindow(owner);
    }

    // Takes this goal out of shapeMarkGoals if it was counted there.
    GUIAnimGoal::~GUIAnimGoal()
    {
        setUseShapeMark(false);
    }

    // The one way to change useShapeMark: shapeMarkGoals counts the goals that have it on, and
    // only a real change may move the count, or setting true twice would count one goal twice.
    // Relaxed order is enough for a counter that publishes no other data.
    void GUIAnimGoal::setUseShapeMark(const bool& value)
    {
        if (value != useShapeMark)
            shapeMarkGoals.fetch_add(value ? 1 : -1, std::memory_order_relaxed);
        useShapeMark = value;
    }

    // Reads the goal in layers, later ones overriding earlier ones: the shared inherit default,
    // then each key, then that key's own inherit element. Waypoints are appended to the lists, not
    // replaced.
    void GUIAnimGoal::Load(const XML::Node& node)
    {
        using namespace std::string_view_literals;
        Object::Load(node);
        const auto readWaypoints = [this, &node](std::wstring_view key, Waypoints& list, const float& low,
                                                 const float& high) {
            for (const XML::Node* element : node.GetChildren(key, false))
            {
                // The waypoint's goal is loaded by this same function through its constructor, so
                // it may carry waypoints of its own. 0.5 stays when no position is given.
                auto waypoint = std::make_shared<WPFromTo>(std::make_shared<GUIAnimGoal>(*element, owner), 0.5f);
                element->GetAttributeValue(waypoint->pos, L"VERH_POS"sv);
                element->GetAttributeValue(waypoint->otherGoalName, L"OTHER_GOAL_NAME"sv);
                // Keeps each list in its half of the way, which Interpolate relies on when it
                // joins them: a position of 0.3 under ANIM_GOAL_TO_THIS becomes 0.5.
                waypoint->pos = std::max(std::min(waypoint->pos, high), low);
                list.push_back(std::move(waypoint));
            }
        };
        readWaypoints(L"ANIM_GOAL_TO_THIS"sv, wpToThis, 0.5f, 1.0f);
        readWaypoints(L"ANIM_GOAL_FROM_THIS"sv, wpFromThis, 0.0f, 0.5f);
        const auto byPosition = [](const std::shared_ptr<WPFromTo>& x, const std::shared_ptr<WPFromTo>& y) {
            return x->pos < y->pos;
        };
        // Interpolate walks the stops in rising order. The stable sort keeps waypoints at equal
        // positions in the order they were read.
        std::stable_sort(wpToThis.begin(), wpToThis.end(), byPosition);
        std::stable_sort(wpFromThis.begin(), wpFromThis.end(), byPosition);

        // Fills every spec first, so it must come before the keyed calls below, which override
        // single entries.
        if (const XML::Node* defaults = node.FindChild(L"DEFAULT_INHERT"sv))
            for (GUIInheritSpec& spec : specs)
                spec.Load(*defaults);
        // Both keys write the same field, so SPEED_MULTIPLIER wins when a node has both.
        node.GetAttributeValue(speed, L"SPEED"sv);
        node.GetAttributeValue(speed, L"SPEED_MULTIPLIER"sv);
        node.GetAttributeValue(fastFfdOnSetGoal, L"FASTFFD_ON_SETGOAL"sv);

        // A key makes its value the goal's own; its _INHERT element, read right after, may override that.
        // Without children there is no inherit element, nor its name to build for every key.
        const bool hasChildren = node.GetChild(L"", 0, true) != nullptr;
        std::wstring inheritName;
        const XML::AttributeNames names(node);
        std::wstring read;
        const auto keyed = [this, &node, hasChildren, &inheritName, &names, &read](std::wstring_view key, auto& target,
                                                                                   const Value& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(target)>, PartName>)
            {
                // A part name is read into the scratch string first and then assigned, so that an
                // unchanged name keeps its shared text. MayHave only rules keys out early;
                // GetAttributeValue decides whether the key is really there.
                if (names.MayHave(key) && node.GetAttributeValue(read, key))
                {
                    target = read;
                    specs[value].mode = GUIInheritMode::ORG;
                }
            }
            else if (names.MayHave(key) && node.GetAttributeValue(target, key))
                specs[value].mode = GUIInheritMode::ORG;
            if (!hasChildren)
                return;
            inheritName.assign(key);
            inheritName += L"_INHERT"sv;
            if (const XML::Node* element = node.FindChild(inheritName))
                specs[value].Load(*element);
        };
        keyed(L"ANI_NORMAL"sv, aniNormalName, ANI_NORMAL);
        keyed(L"ANI_MARK"sv, aniMarkName, ANI_MARK);
        keyed(L"ANI_SHAPE"sv, aniShapeName, ANI_SHAPE);
        keyed(L"ANI_BACKGROUND"sv, aniBackgroundName, ANI_BACKGROUND);
        keyed(L"SHAPE"sv, shapeName, SHAPE);
        // The mark shape has no inherit spec of its own; GetShapeMark goes by the one of SHAPE.
        if (node.GetAttributeValue(read, L"SHAPE_MARK"sv))
            shapeMarkName = read;
        // Read into a local and passed to the setter, because writing the field directly would
        // bypass the count in shapeMarkGoals.
        bool shapeMark = useShapeMark;
        node.GetAttributeValue(shapeMark, L"USE_SHAPE_MARK"sv);
        setUseShapeMark(shapeMark);
        keyed(L"OPTIONS"sv, optionsName, OPTIONS);

        keyed(L"INTERPOLATE_ANI_NORMAL"sv, interpolateAniNormal, INTERPOLATE_ANI_NORMAL);
        keyed(L"INTERPOLATE_ANI_MARK"sv, interpolateAniMark, INTERPOLATE_ANI_MARK);
        keyed(L"INTERPOLATE_ANI_SHAPE"sv, interpolateAniShape, INTERPOLATE_ANI_SHAPE);
        keyed(L"INTERPOLATE_ANI_BACKGROUND"sv, interpolateAniBackground, INTERPOLATE_ANI_BACKGROUND);
        keyed(L"INTERPOLATE_SHAPE"sv, interpolateShape, INTERPOLATE_SHAPE);
        keyed(L"INTERPOLATE_OPTIONS"sv, interpolateOptions, INTERPOLATE_OPTIONS);
    }

    // LAST walks back through the history (falling back to the own part), ACTUAL takes the
    // window's current state, NAME another anim goal; a NAME chain that comes back to a goal on it
    // is cut like the other goals' chains.
    template <typename T, typename Get, typename Org>
    const T* GUIAnimGoal::resolvePart(const Value& value, const uint8_t& depth, const Get& get, const Org& org) const
    {
        // With no owner there is no history, current state or goal to look up, so the inherit mode
        // is ignored and org supplies the goal's own parts.
        if (!owner)
            return org();
        const GUIInheritSpec& spec = specs[value];
        switch (spec.mode)
        {
        case GUIInheritMode::LAST:
        {
            // At history position 2, depth 0 asks for offset 0 and passes on depth 1; if the goal
            // found there is LAST too, it asks for offset -1, and so on. At depth 3 the index is
            // -1 and the walk ends with that goal's own part.
            const int32_t index = owner->GetAnimGoalHistoryPosition() - int32_t(depth);
            if (index < 0 || index >= owner->GetAnimGoalHistoryLength())
                break;
            // Stops a long run of LAST entries: it is reported and the own part is used.
            if (depth >= GUIInheritGuard::kDepthLimit)
            {
                GUIInheritGuard::ReportEndless(L"LAST", GetName());
                break;
            }
            return get(owner->GetAnimInHistory(-int32_t(depth)), uint8_t(depth + 1));
        }
        case GUIInheritMode::ACTUAL:
            return get(owner->GetCurrentState(), depth);
        case GUIInheritMode::NAME:
        {
            // An unknown name is treated like ACTUAL rather than falling back to the own part.
            const GUIAnimGoal* named = owner->FindAnimGoal(spec.GetGoalName());
            if (!named)
                return get(owner->GetCurrentState(), depth);
            // A hop by name leaves depth as it is, so the depth limit alone would not end a ring
            // of names; Allowed() does. hop is a named local so that it lives until the nested get
            // below has returned.
            const GUIInheritGuard::NameHop hop;
            if (!hop.Allowed())
            {
                GUIInheritGuard::ReportEndless(L"NAME", GetName());
                break;
            }
            return get(*named, depth);
        }
        default:
            break;
        }
        return org();
    }

    // Needs an owner; callers check that first. A name without a shape goal gives the shape of the
    // window's current state, so the result is never null.
    const GUIShape* GUIAnimGoal::shapeGoal(const std::wstring& name) const
    {
        const GUIShape* goal = owner->FindShapeGoal(name);
        return goal ? goal : &owner->GetCurrentState().shape;
    }

    const GUIShape* GUIAnimGoal::GetShape(const uint8_t& depth) const
    {
        return resolvePart<GUIShape>(
            SHAPE, depth, [](const GUIAnimState& anim, const uint8_t& d) { return anim.GetShape(d); },
            [this] { return owner ? shapeGoal(shapeName) : &parts->shape; });
    }

    // Differs from GetShape only when the goal's own part is used and there is an owner: then
    // shapeMarkName is looked up instead of shapeName. An inheriting goal gets the same plain
    // shape from its source as GetShape does.
    const GUIShape* GUIAnimGoal::GetShapeMark(const uint8_t& depth) const
    {
        return resolvePart<GUIShape>(
            SHAPE, depth, [](const GUIAnimState& anim, const uint8_t& d) { return anim.GetShape(d); },
            [this] { return owner ? shapeGoal(shapeMarkName) : &parts->shape; });
    }

    const GUIOptions* GUIAnimGoal::GetOptions(const uint8_t& depth) const
    {
        return resolvePart<GUIOptions>(
            OPTIONS, depth, [](const GUIAnimState& anim, const uint8_t& d) { return anim.GetOptions(d); },
            [this]() -> const GUIOptions* {
                if (!owner)
                    return &parts->options;
                const GUIOptions* goal = owner->FindOptionsGoal(optionsName);
                return goal ? goal : &owner->GetCurrentState().options;
            });
    }

    // Common path of the four texture getters below. value selects the inherit spec, state the set
    // asked of the inherited state; the two must belong together. A name without a texture goal
    // falls back to the owner's own textures for that state.
    const GUITextures* GUIAnimGoal::textures(const Value& value, const GUITextureState::Enumeration& state,
                                             const std::wstring& name, const uint8_t& depth) const
    {
        return resolvePart<GUITextures>(
            value, depth, [state](const GUIAnimState& anim, const uint8_t& d) { return anim.GetAni(state, d); },
            [this, state, &name]() -> const GUITextures* {
                if (!owner)
                    return &parts->GetTextures(state);
                const GUITextures* goal = owner->FindTextureGoal(name);
                return goal ? goal : &owner->GetTextures(state);
            });
    }

    const GUITextures* GUIAnimGoal::GetAniNormal(const uint8_t& depth) const
    {
        return textures(ANI_NORMAL, GUITextureState::NORMAL, aniNormalName, depth);
    }
    const GUITextures* GUIAnimGoal::GetAniMark(const uint8_t& depth) const
    {
        return textures(ANI_MARK, GUITextureState::MARK, aniMarkName, depth);
    }
    const GUITextures* GUIAnimGoal::GetAniShape(const uint8_t& depth) const
    {
        return textures(ANI_SHAPE, GUITextureState::SHAPE, aniShapeName, depth);
    }
    const GUITextures* GUIAnimGoal::GetAniBackground(const uint8_t& depth) const
    {
        return textures(ANI_BACKGROUND, GUITextureState::BACKGROUND, aniBackgroundName, depth);
    }

    // Returns the address of the switch that was found, not of a copy. The lambda's explicit const
    // bool& return type is needed for that: without it the lambda would return a temporary bool.
    // own must likewise be a member, as the result may point at it.
    const bool* GUIAnimGoal::resolveSwitch(const Value& value, const uint8_t& depth, const bool& own,
                                           const bool* (GUIAnimState::*getter)(const uint8_t&) const) const
    {
        return &ResolveInheritedBy<AnimSources, GUIAnimState>(
            owner, specs[value], depth, own, *this,
            [getter](const GUIAnimState& anim, const uint8_t& d) -> const bool& { return *(anim.*getter)(d); });
    }

    const bool* GUIAnimGoal::GetInterpolateShape(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_SHAPE, depth, interpolateShape, &GUIAnimState::GetInterpolateShape);
    }
    // Also drops any inheritance for this switch; otherwise the getter could go on returning the
    // inherited value and the one set here would have no effect. The other five setters do the
    // same.
    void GUIAnimGoal::SetInterpolateShape(const bool& value)
    {
        specs[INTERPOLATE_SHAPE].mode = GUIInheritMode::ORG;
        interpolateShape = value;
    }

    const bool* GUIAnimGoal::GetInterpolateOptions(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_OPTIONS, depth, interpolateOptions, &GUIAnimState::GetInterpolateOptions);
    }
    void GUIAnimGoal::SetInterpolateOptions(const bool& value)
    {
        specs[INTERPOLATE_OPTIONS].mode = GUIInheritMode::ORG;
        interpolateOptions = value;
    }

    const bool* GUIAnimGoal::GetInterpolateAniNormal(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_ANI_NORMAL, depth, interpolateAniNormal,
                             &GUIAnimState::GetInterpolateAniNormal);
    }
    void GUIAnimGoal::SetInterpolateAniNormal(const bool& value)
    {
        specs[INTERPOLATE_ANI_NORMAL].mode = GUIInheritMode::ORG;
        interpolateAniNormal = value;
    }

    const bool* GUIAnimGoal::GetInterpolateAniMark(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_ANI_MARK, depth, interpolateAniMark, &GUIAnimState::GetInterpolateAniMark);
    }
    void GUIAnimGoal::SetInterpolateAniMark(const bool& value)
    {
        specs[INTERPOLATE_ANI_MARK].mode = GUIInheritMode::ORG;
        interpolateAniMark = value;
    }

    const bool* GUIAnimGoal::GetInterpolateAniShape(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_ANI_SHAPE, depth, interpolateAniShape, &GUIAnimState::GetInterpolateAniShape);
    }
    void GUIAnimGoal::SetInterpolateAniShape(const bool& value)
    {
        specs[INTERPOLATE_ANI_SHAPE].mode = GUIInheritMode::ORG;
        interpolateAniShape = value;
    }

    const bool* GUIAnimGoal::GetInterpolateAniBackground(const uint8_t& depth) const
    {
        return resolveSwitch(INTERPOLATE_ANI_BACKGROUND, depth, interpolateAniBackground,
                             &GUIAnimState::GetInterpolateAniBackground);
    }
    void GUIAnimGoal::SetInterpolateAniBackground(const bool& value)
    {
        specs[INTERPOLATE_ANI_BACKGROUND].mode = GUIInheritMode::ORG;
        interpolateAniBackground = value;
    }

    // The clones arrive with the owners of the source's waypoints, so they are bound to this
    // goal's owner afterwards.
    void GUIAnimGoal::AssignWPFromTo(const GUIAnimState* other)
    {
        GUIAnimState::AssignWPFromTo(other);
        SetWindow(owner);
    }

    // Call it before writing to the parts, and do not keep the reference across SetWindow, which
    // may drop the block.
    GUIAnimParts& GUIAnimGoal::writableParts()
    {
        // A copy shares the parts of its source until one of them writes.
        if (!parts)
            parts = std::make_shared<GUIAnimParts>();
        else if (parts.use_count() > 1)
            parts = std::make_shared<GUIAnimParts>(*parts);
        return *parts;
    }

    // With a window the block is dropped, as the getters then resolve through the owner; without
    // one a default block is made if none is there, because the getters dereference it.
    void GUIAnimGoal::SetWindow(IGUIElementOwner* window)
    {
        owner = window;
        if (window)
            parts.reset();
        else if (!parts)
            parts = std::make_shared<GUIAnimParts>();
        // Waypoint goals resolve their parts through their own owner, so the change is passed
        // down, through nested waypoints too. States that are not goals are skipped by the cast.
        for (const Waypoints* list : {&wpToThis, &wpFromThis})
            for (const auto& waypoint : *list)
                if (auto* goal = dynamic_cast<GUIAnimGoal*>(waypoint->anim.get()))
                    goal->SetWindow(window);
    }

    // A snapshot by value of what the goal resolves to now; later changes to the goal or its owner
    // do not reach it. Switches and waypoints are not carried over, so the result has those of a
    // new GUIAnim.
    GUIAnim GUIAnimGoal::ToAnim() const
    {
        GUIAnim out;
        out.SetName(GetName());
        for (const GUITextureState::Enumeration state :
             {GUITextureState::NORMAL, GUITextureState::MARK, GUITextureState::SHAPE, GUITextureState::BACKGROUND})
        {
            const GUITextures& source = *GetAni(state, 0);
            // Blending a set with itself at 1 fills the target through the same Blend call that
            // Interpolate uses for a held part.
            out.GetTextures(state).Blend(source, source, 1.0f);
        }
        out.shape = *GetShape(0);
        out.options = *GetOptions(0);
        return out;
    }
}
