#pragma once

// The resolution of one inherited goal value, shared by the goal classes' sources.

#include "engine/engine/core/Object.h"
#include "engine/gui/elements/GUIInherit.h"
#include "engine/gui/elements/IGUIElementOwner.h"

#include <cstdint>

namespace Engine
{
    // Sources supplies, for one element kind, the window's current element (Current), the
    // element of the anim goal at a history offset (InHistory) and the goal of a name (Named, null
    // when the window has none).
    // get(element, depth) reads the value from one source element. The goal's name is looked up
    // only for a report: every getter of a goal passes here.
    template <typename Sources, typename Element, typename T, typename Get>
    const T& ResolveInheritedBy(const IGUIElementOwner* owner, const GUIInheritSpec& spec, const uint8_t& depth,
                                const T& own, const Object& goal, const Get& get)
    {
        // A goal without a window (a template of the GUI system) has nothing to inherit from.
        if (!owner)
            return own;
        switch (spec.mode)
        {
        case GUIInheritMode::LAST:
        {
            const int32_t index = owner->GetAnimGoalHistoryPosition() - int32_t(depth);
            if (index < 0 || index >= owner->GetAnimGoalHistoryLength())
                return own;
            if (depth >= GUIInheritGuard::kDepthLimit)
            {
                GUIInheritGuard::ReportEndless(L"LAST", goal.GetName());
                return own;
            }
            const uint8_t next = uint8_t(depth + 1);
            return get(Sources::InHistory(*owner, -int32_t(depth)), next);
        }
        case GUIInheritMode::ACTUAL:
            return get(Sources::Current(*owner), 0);
        case GUIInheritMode::NAME:
        {
            const Element* named = Sources::Named(*owner, spec.GetGoalName());
            if (!named)
                return get(Sources::Current(*owner), 0);
            const GUIInheritGuard::NameHop hop;
            if (!hop.Allowed())
            {
                GUIInheritGuard::ReportEndless(L"NAME", goal.GetName());
                return own;
            }
            return get(*named, 0);
        }
        default:
            return own;
        }
    }

    template <typename Sources, typename Element, typename T>
    const T& ResolveInherited(const IGUIElementOwner* owner, const GUIInheritSpec& spec, const uint8_t& depth,
                              const T& own, const Object& goal, const T& (Element::*getter)(const uint8_t&) const)
    {
        return ResolveInheritedBy<Sources, Element>(
            owner, spec, depth, own, goal,
            [getter](const Element& element, const uint8_t& d) -> const T& { return (element.*getter)(d); });
    }
}
