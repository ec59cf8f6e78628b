/*
 * Moves a window from one named look to another and answers questions about the looks it has
 * passed. A request, built in code or read from XML, enters at BlendToAnimGoal, which finds the
 * goal by object, name or history step and then queues it or hands it to startRequest. That either
 * jumps current to the goal or saves the start state and marks a blend as running. After a start,
 * runningRequest names the goal aimed at and the history entry at historyIndex names the goal
 * left, so the old runningRequest must be recorded before it is overwritten.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIInherit.h"
#include "engine/gui/window/GUIWindowLog.h"

#include <algorithm>
#include <array>
#include <cmath>

// Anim-goal requests, the goal history and the getters that read goals through it.
namespace Engine
{
    GUIWindow::BlendToAnimGoalParams::BlendToAnimGoalParams(const XML::Node& node)
    {
        Load(node);
    }

    GUIWindow::BlendToAnimGoalParams::BlendToAnimGoalParams(const std::wstring& goalName, const float& speedMultiplier,
                                                            const float& delay,
                                                            const GUIDelayDelType::Enumeration& delayDelType,
                                                            const bool& fastOnSet)
        : goalName(goalName), speedMultiplier(speedMultiplier), delay(delay), fastOnSet(fastOnSet),
          delayDelType(delayDelType)
    {
    }

    // Builds a request that walks the history instead of naming a goal: goalName keeps its
    // default, and BlendToAnimGoal takes the name from the entry it stops at. A historyDelta of 0
    // means no walk.
    GUIWindow::BlendToAnimGoalParams::BlendToAnimGoalParams(const int32_t& historyDelta, const float& speedMultiplier,
                                                            std::vector<std::wstring> skipNames, const bool& fastOnSet)
        : speedMultiplier(speedMultiplier), fastOnSet(fastOnSet), historyDelta(historyDelta),
          skipNames(std::move(skipNames))
    {
    }

    void GUIWindow::BlendToAnimGoalParams::Load(const XML::Node& node)
    {
        // GOAL and ANIM_GOAL fill the same field, so where an element carries both, the later read
        // decides. The same holds for SPEED_MULTIPLIER and SPEED.
        node.GetAttributeValue(goalName, L"GOAL");
        node.GetAttributeValue(goalName, L"ANIM_GOAL");
        node.GetAttributeValue(speedMultiplier, L"SPEED_MULTIPLIER");
        node.GetAttributeValue(speedMultiplier, L"SPEED");
        node.GetAttributeValue(blendPower, L"BLEND_POW");
        node.GetAttributeValue(delay, L"DELAY");
        node.GetAttributeValue(fastOnSet, L"FAST_ON_SET");
        long delta = historyDelta;
        if (node.GetAttributeValue(delta, L"DELTA"))
            historyDelta = int32_t(delta);
        node.GetAttributeValue(stopAt, L"STOP_AT_PERCENT");
        std::wstring type;
        if (node.GetAttributeValue(type, L"DELAY_DEL_TYPE"))
            delayDelType = GUIDelayDelType::FromString(type);
        // The value of each property is taken, whatever the property is called, and added to the
        // names already held.
        for (const XML::Property& property : node.GetProperties())
            skipNames.push_back(property.GetValue());
    }

    // ---- history ----

    void GUIWindow::AddToHistory(const std::wstring& name)
    {
        // Works like a browser's history: adding after a step back cuts off the entries ahead.
        // With [A, B, C] and index 0, adding D moves the index to 1, shortens the list to [A] and
        // leaves [A, D].
        ++historyIndex;
        if (historyIndex >= 0 && size_t(historyIndex) < history.size())
            history.resize(size_t(historyIndex));
        // A name equal to the last entry is not stored twice; the index steps back so that it
        // still points at that entry.
        if (!history.empty() && history.back() == name)
            --historyIndex;
        else
            history.push_back(name);
        // A window that changes its look all game long (a bar that fills pair by pair) would
        // otherwise keep every goal it ever passed. No walk goes further back than a LAST
        // inheritance can count, so the entries beyond that are let go, a batch at a time.
        constexpr int32_t kKept = int32_t(GUIInheritGuard::kDepthLimit) + 1;
        // Trimming waits until the index reaches twice the kept length, so the erase runs once per
        // batch and not on each call. The size check keeps the erased range inside the list.
        if (historyIndex >= 2 * kKept && int32_t(history.size()) > historyIndex)
        {
            // The index moves down by as much as is erased, so it still points at the same entry.
            // If kKept were 10, an index of 20 would drop 10 entries and become 10.
            const int32_t dropped = historyIndex - kKept;
            history.erase(history.begin(), history.begin() + dropped);
            historyIndex -= dropped;
        }
    }

    std::wstring GUIWindow::GetAnimGoalNameInHistory(const int32_t& offset) const
    {
        // The sum is made in 64 bits so that a large offset cannot overflow. An index outside the
        // list yields ACTUAL, which sends the getters below to the current state unless the window
        // has an anim goal of that name.
        const int64_t index = int64_t(historyIndex) + offset;
        if (index < 0 || index >= int64_t(history.size()))
            return L"ACTUAL";
        return history[size_t(index)];
    }

    const GUIAnimState& GUIWindow::GetAnimInHistory(const int32_t& offset) const
    {
        // A name that is in the history but no longer in animGoals falls back to current too, as
        // does each of the history getters that follow.
        const GUIAnimGoal* goal = FindAnimGoal(GetAnimGoalNameInHistory(offset));
        return goal ? static_cast<const GUIAnimState&>(*goal) : current;
    }

    const GUIShape& GUIWindow::GetShapeInHistory(const int32_t& offset) const
    {
        const GUIAnimGoal* goal = FindAnimGoal(GetAnimGoalNameInHistory(offset));
        return goal ? *goal->GetShape(0) : current.shape;
    }

    const GUIOptions& GUIWindow::GetOptionsInHistory(const int32_t& offset) const
    {
        const GUIAnimGoal* goal = FindAnimGoal(GetAnimGoalNameInHistory(offset));
        return goal ? *goal->GetOptions(0) : current.options;
    }

    const GUITextures& GUIWindow::GetTexturesInHistory(const int32_t& offset,
                                                       const GUITextureState::Enumeration& state) const
    {
        const GUIAnimGoal* goal = FindAnimGoal(GetAnimGoalNameInHistory(offset));
        // The fallback passes false for target, so it yields the pictures shown now and not those
        // of a blend's goal.
        return goal ? *goal->GetAni(state, 0) : GetTextures(state, false);
    }

    // ---- goal getters ----

    const GUIAnimGoal* GUIWindow::FindAnimGoal(const std::wstring& name) const
    {
        const auto found = animGoals.find(name);
        return found == animGoals.end() ? nullptr : found->second.get();
    }

    const GUITexturesGoal* GUIWindow::FindTextureGoal(const std::wstring& name) const
    {
        const auto found = textureGoals.find(name);
        return found == textureGoals.end() ? nullptr : found->second.get();
    }

    const GUITextures& GUIWindow::GetTextureGoal(const std::wstring& name) const
    {
        const GUITexturesGoal* goal = FindTextureGoal(name);
        return goal ? *goal : GetTextures(GUITextureState::NORMAL, false);
    }

    const GUIShapeGoal* GUIWindow::FindShapeGoal(const std::wstring& name) const
    {
        const auto found = shapeGoals.find(name);
        return found == shapeGoals.end() ? nullptr : found->second.get();
    }

    const GUIShape& GUIWindow::GetShapeGoal(const std::wstring& name) const
    {
        const GUIShapeGoal* goal = FindShapeGoal(name);
        return goal ? *goal : current.shape;
    }

    const GUIOptionsGoal* GUIWindow::FindOptionsGoal(const std::wstring& name) const
    {
        const auto found = optionsGoals.find(name);
        return found == optionsGoals.end() ? nullptr : found->second.get();
    }

    const GUITextures& GUIWindow::GetTextures(const GUITextureState::Enumeration& which, const bool& target) const
    {
        if (target && blending)
        {
            // A request may carry its goal as an object that animGoals does not hold, so that
            // object is asked before the name. If neither gives a goal, the current pictures are
            // returned.
            const GUIAnimGoal* goal =
                runningRequest.goal ? runningRequest.goal.get() : FindAnimGoal(runningRequest.goalName);
            if (goal)
                return *goal->GetAni(which, 0);
        }
        settleFrameCaches();
        return current.GetTextures(which);
    }

    GUIToolTippParam* GUIWindow::GetToolTipParam(const unsigned long& id) const
    {
        // The map is walked in name order, so of two params with the same id the one whose name
        // sorts first wins. The caller gets a plain pointer and no ownership.
        for (const auto& [name, param] : toolTipParams)
            if (param->toolTipId == id)
                return param.get();
        return GetDefaultToolTipParam().get();
    }

    // ---- requests ----

    namespace
    {
        // A blend reads its start for the values it leaves and never draws it: the vertices built
        // for the pictures shown stay behind, as copying them is most of the copy's cost.
        void copyWithoutDrawCaches(GUIAnim& to, GUIAnim& from)
        {
            GUITextures* const sets[] = {&from.aniNormal, &from.aniMark, &from.aniShape, &from.aniBackground};
            std::array<GUITextures::DrawCaches, 4> kept;
            // The caches are swapped out, so the assignment copies empty ones, and then swapped
            // back into the sets they came from. That is why from cannot be const although it ends
            // as it began.
            for (size_t n = 0; n < kept.size(); ++n)
                std::swap(kept[n], sets[n]->drawCache);
            to = from;
            for (size_t n = 0; n < kept.size(); ++n)
                std::swap(kept[n], sets[n]->drawCache);
        }
    }

    void GUIWindow::invalidateAfterSet(const bool& fast)
    {
        const GUIOptions& options = current.options;
        Invalidate(current.shape.changed, options.colorFlag.changed || options.textFlag.changed,
                   options.alphaFlag.changed, options.enabledFlag.changed, fast);
    }

    // Drops waiting requests by comparing their delays with that of the new one. With 0.5, 1.0 and
    // 2.0 waiting and a new delay of 1.0, DEL_BEFORE leaves only 2.0, while DEL_AFTER leaves 0.5
    // and 1.0: an equal delay goes with the first and stays with the second.
    void GUIWindow::removeWaitingRequests(BlendToAnimGoalParams& request)
    {
        switch (request.delayDelType)
        {
        case GUIDelayDelType::DEL_ALL:
            delayedRequests.clear();
            break;
        case GUIDelayDelType::DEL_BEFORE:
            std::erase_if(delayedRequests, [&](const BlendToAnimGoalParams& w) { return request.delay >= w.delay; });
            break;
        case GUIDelayDelType::DEL_AFTER:
            std::erase_if(delayedRequests, [&](const BlendToAnimGoalParams& w) { return w.delay > request.delay; });
            break;
        default:
            break;
        }
        // The caller's request is changed here, so the copy that is queued afterwards carries NONE
        // and removes nothing when it is started later.
        request.delayDelType = GUIDelayDelType::NONE;
    }

    void GUIWindow::propagate(BlendToAnimGoalParams& request)
    {
        // A slot may change the tree while the subwindows follow: they are asked from a copy.
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            child->BlendToAnimGoal(request);
    }

    void GUIWindow::startRequest(const BlendToAnimGoalParams& request, const GUIAnimGoal& goal, const bool& fastOnSet)
    {
        ++goalSerial;
        // Without speed the change happens at once: current moves the stopAt share of the way to
        // the goal, and no start state is saved because nothing will be blended from it.
        if (request.speedMultiplier <= 0.0f)
        {
            current.Interpolate(current, request.stopAt, goal, &text);
            // This must run before runningRequest is replaced, since it records the goal that is
            // being left.
            AddToHistory(runningRequest.goalName);
            currentGoalName = request.goalName;
            runningRequest = request;
            // A request without speed is done: the goal object it carried is not needed again.
            runningRequest.goal.reset();
            blendProgress = 0.0f;
            blending = false;
            noGoalYet = false;
            invalidateAfterSet(fastOnSet);
            // The signal comes last, after the state is complete, because a slot may read the
            // window or start another request from here.
            AnimGoalReached.emit(*this, currentGoalName);
            return;
        }
        // The start is saved because the blend changes current as it goes. currentGoalName is left
        // alone on this path, as the new goal has not been reached yet.
        copyWithoutDrawCaches(blendStartState(), current);
        AddToHistory(runningRequest.goalName);
        runningRequest = request;
        blendProgress = 0.0f;
        blending = true;
        noGoalYet = false;
    }

    bool GUIWindow::BlendToAnimGoal(BlendToAnimGoalParams& request)
    {
        // Read before anything starts, because a start can change current.options and with it the
        // answer.
        const bool spread = current.options.GetPropagateBlendGoalsToSubs(0);
        // A request with its own goal object skips the history and the name lookup, and its speed
        // is used as it stands instead of being multiplied by the goal's.
        if (request.goal)
        {
            removeWaitingRequests(request);
            if (request.delay > 0.0f)
                delayedRequests.push_back(request);
            else
                startRequest(request, *request.goal, request.fastOnSet);
            if (spread)
                propagate(request);
            return true;
        }

        // The name is a copy because AddToHistory may cut or shift the list that the found entry
        // lives in.
        std::wstring name = request.goalName;
        const int32_t savedIndex = historyIndex;
        if (request.historyDelta != 0)
        {
            // Steps through the history, passing over the skip names; running out of the history
            // finds no goal.
            const int32_t size = int32_t(history.size());
            // A step too far lands on the nearest end instead of failing: from index 2, a delta of
            // -5 starts at 0. The inner max keeps the clamp's bounds in order for an empty
            // history, where the loop then never runs.
            int32_t index = std::clamp(historyIndex + request.historyDelta, 0, std::max(size - 1, 0));
            const int32_t step = request.historyDelta > 0 ? 1 : -1;
            bool found = false;
            while (index >= 0 && index < size)
            {
                const std::wstring& entry = history[size_t(index)];
                if (std::find(request.skipNames.begin(), request.skipNames.end(), entry) == request.skipNames.end())
                {
                    name = entry;
                    found = true;
                    break;
                }
                // The walk goes on in the direction of the delta. With [A, B, C], index 2, delta
                // -1 and B to be skipped, it tries index 1, then stops at A.
                index += step;
            }
            if (!found)
                return false;
            // Moving the index makes the coming AddToHistory cut the list after the entry that was
            // stepped to.
            historyIndex = index;
        }
        const GUIAnimGoal* goal = FindAnimGoal(name);
        if (!goal)
        {
            // The entry may name a goal the window does not have, so the step is undone and the
            // failed request leaves the history as it was.
            historyIndex = savedIndex;
            return false;
        }
        removeWaitingRequests(request);
        if (request.delay > 0.0f)
            delayedRequests.push_back(request);
        else
        {
            if (name != runningRequest.goalName)
                GUIWindowLog().Write(LogLevel::DBG, LogThreshold::L4, L"Engine::GUIWindow::BlendToAnimGoal", L" ID: ",
                                     GetObjectId(), L" ", GetName(), L" ANIMGOAL: ", name);
            // Both factors count, so a zero in either makes startRequest jump: 2.0 times a goal
            // speed of 0.5 blends at 1.0.
            const float speed = request.speedMultiplier * goal->speed;
            // The started request holds the resolved name and no goal object or history step, so
            // later reads find the goal through animGoals.
            BlendToAnimGoalParams next(name, speed, 0.0f, GUIDelayDelType::DEL_ALL, false);
            next.blendPower = request.blendPower;
            next.stopAt = std::clamp(request.stopAt, 0.0f, 1.0f);
            startRequest(next, *goal, goal->fastFfdOnSetGoal || request.fastOnSet);
        }
        if (spread)
            propagate(request);
        return true;
    }

    namespace
    {
        float remainingOf(const float& stopAt, const float& progress, const float& speed)
        {
            // Guards the division; a request without speed has no time left. Otherwise stopAt 1.0,
            // progress 0.25 and speed 0.5 give 1.5, and a progress past stopAt gives 0.
            if (speed == 0.0f)
                return 0.0f;
            return std::clamp(stopAt - progress, 0.0f, 1.0f) / speed;
        }
    }

    bool GUIWindow::GetBlendState(std::wstring& from, std::wstring& to, float& remaining) const
    {
        // The target name is filled in even when the result is false; from and remaining are then
        // left untouched.
        to = runningRequest.goalName;
        if (!blending)
            return false;
        from = GetAnimGoalNameInHistory(0);
        remaining = remainingOf(runningRequest.stopAt, blendProgress, runningRequest.speedMultiplier);
        return true;
    }

    bool GUIWindow::GetBlendGoalNames(std::wstring& from, std::wstring& to) const
    {
        to = runningRequest.goalName;
        if (!blending)
            return false;
        from = GetAnimGoalNameInHistory(0);
        return true;
    }

    float GUIWindow::GetRemainingBlendTime() const
    {
        float result =
            blending ? remainingOf(runningRequest.stopAt, blendProgress, runningRequest.speedMultiplier) : 0.0f;
        for (const BlendToAnimGoalParams& waiting : delayedRequests)
        {
            float time = waiting.delay;
            if (waiting.goal)
            {
                if (waiting.speedMultiplier != 0.0f)
                    time += runningRequest.stopAt / waiting.speedMultiplier;
            }
            else if (const GUIAnimGoal* goal = FindAnimGoal(waiting.goalName); goal && goal->speed != 0.0f)
                time += runningRequest.stopAt / goal->speed;
            // The longest of the times is kept, not their sum: 0.5 left on the running blend and
            // 2.0 for a waiting request give 2.0.
            result = std::max(result, time);
        }
        return result;
    }

    // Sets the window at a fixed place between two goals and leaves it standing there. Both goals
    // are looked up before anything changes, so a missing one leaves the window as it was.
    bool GUIWindow::SetBlendBetween(const std::wstring& from, const std::wstring& to, const float& t,
                                    const float& power)
    {
        const GUIAnimGoal* fromGoal = FindAnimGoal(from);
        const GUIAnimGoal* toGoal = FindAnimGoal(to);
        if (!fromGoal || !toGoal)
            return false;
        // The power bends the position: a t of 0.5 with power 2 gives 0.25.
        const float position = power != 1.0f ? std::pow(t, power) : t;
        ++goalSerial;
        current.Interpolate(*fromGoal, position, *toGoal, &text);
        AddToHistory(runningRequest.goalName);
        // Added second so that history offset 0 names from, as it does after a normal start.
        AddToHistory(from);
        blendStartState() = fromGoal->ToAnim();
        // With no speed and blending off, from and to are on record but nothing moves on its own.
        runningRequest = BlendToAnimGoalParams(to, 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        blendProgress = 0.0f;
        blending = false;
        noGoalYet = false;
        invalidateAfterSet(fromGoal->fastFfdOnSetGoal);
        return true;
    }

    // Swaps both ends of a blend and keeps its progress, speed and blending flag, so a running
    // blend goes on from the same place between the new goals.
    bool GUIWindow::SwitchBlendGoals(const std::wstring& from, const std::wstring& to)
    {
        const GUIAnimGoal* fromGoal = FindAnimGoal(from);
        const GUIAnimGoal* toGoal = FindAnimGoal(to);
        if (!fromGoal || !toGoal)
            return false;
        const float power = runningRequest.blendPower;
        // The position is worked out from the kept progress with the running power: progress 0.5
        // and power 2 give 0.25.
        const float position = power != 1.0f ? std::pow(blendProgress, power) : blendProgress;
        ++goalSerial;
        current.Interpolate(*fromGoal, position, *toGoal, &text);
        AddToHistory(runningRequest.goalName);
        AddToHistory(from);
        blendStartState() = fromGoal->ToAnim();
        runningRequest.goalName = to;
        noGoalYet = false;
        invalidateAfterSet(fromGoal->fastFfdOnSetGoal);
        return true;
    }

    // Builds a new state and leaves the window alone. Only a missing from goal gives null; a
    // missing to goal, a t of 0 or equal names give the from goal's own state, made by
    // interpolating it with itself.
    std::shared_ptr<GUIAnim> GUIWindow::GetInterpolatedAnim(const std::wstring& from, const std::wstring& to,
                                                            const float& t) const
    {
        const GUIAnimGoal* fromGoal = FindAnimGoal(from);
        if (!fromGoal)
            return nullptr;
        auto result = std::make_shared<GUIAnim>();
        const GUIAnimGoal* toGoal = FindAnimGoal(to);
        if (toGoal && t != 0.0f && to != from)
            result->Interpolate(*fromGoal, t, *toGoal, nullptr);
        else
            result->Interpolate(*fromGoal, 1.0f, *fromGoal, nullptr);
        return result;
    }
}
