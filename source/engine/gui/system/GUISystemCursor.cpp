/*
 * Routes each cursor event to one window and moves the input between windows for the keyboard. A
 * press searches for the window under the cursor and makes it the focus and hot window, and its
 * settings decide whether it gets the input as well. Holds and moves go to the hot window, else
 * the focus window, else the input window, and the matching release empties the hot slot so that
 * the next press is accepted. The cursor handlers hold stepLock throughout, and the slot setters
 * take a lock of their own. Changes that may alter what lies under the cursor raise cursorRecheck,
 * which focusCheck consumes.
 */
#include "engine/gui/system/GUISystem.h"

#include "engine/gui/controls/GUIToolTip.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputStates.h"

#include <algorithm>
#include <cmath>

// How the cursor reaches the windows: the window under it (focus), the window a press started on
// (hot) and the window that takes input without a position; keyboard moves of the input.
namespace Engine
{
    const UnitLog& GUISystemLog();

    namespace
    {
        constexpr int32_t kGUISystemCursorSlotPriority = 0x7FFFFFFF;
        const std::wstring kSystemKey = L"GUISYSTEM";
        const std::wstring kWindowKey = L"GUI";

        // Cursor events and the update run one at a time.
        class StepScope
        {
        public:
            // Leaving in the destructor covers the early returns of the handlers. A thread that
            // already holds the critical section may enter it again, so a handler called from a
            // window's slot does not block itself.
            explicit StepScope(CRITICAL_SECTION& lock) : lock(lock) { EnterCriticalSection(&lock); }
            ~StepScope() { LeaveCriticalSection(&lock); }
            // A copy would leave the lock a second time for a single enter.
            StepScope(const StepScope&) = delete;
            StepScope& operator=(const StepScope&) = delete;

        private:
            CRITICAL_SECTION& lock;
        };

        std::array<int32_t, 2> truncated(const cml::vector2f& position)
        {
            // The cast cuts towards zero: 12.9 becomes 12 and -0.5 becomes 0.
            return {int32_t(position[0]), int32_t(position[1])};
        }

        const wchar_t* targetLabel(const std::shared_ptr<GUIWindow>& hot, const std::shared_ptr<GUIWindow>& focus)
        {
            // The order must match the choice of target in CursorHold and CursorMove, or the log
            // names the wrong role. With neither window given, the target is the input window.
            if (hot)
                return L" Hot: ";
            return focus ? L" Focus: " : L" SendInputTo: ";
        }

        // A path sorts before every path it begins: subwindows come before their window.
        bool pathBefore(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
        {
            const size_t common = std::min(a.size(), b.size());
            for (size_t i = 0; i < common; ++i)
                if (a[i] != b[i])
                    return a[i] < b[i];
            // When one path begins the other, the longer one goes first: {0, 2} comes before {0},
            // and both come before {1}. Equal paths give false both ways, as the sort requires.
            return a.size() > b.size();
        }

        cml::vector2f centreOf(GUIWindow& window)
        {
            // The quad is a cached value and may date from before the window moved, so it is
            // refreshed before its middle is taken.
            window.UpdateDrawState();
            return window.GetDrawState().quad.GetPoint(cml::vector2f(0.5f, 0.5f));
        }
    }

    // ---- window slots ----

    void GUISystem::SetFocusWindow(std::shared_ptr<GUIWindow> window)
    {
        ReadWriteLock::ExclusiveScope hold(focusLock);
        // Setting the same window again does nothing, so neither the window nor the tooltips hear
        // of it.
        if (window == focusWindow)
            return;
        std::shared_ptr<GUIWindow> answer;
        if (const std::shared_ptr<GUIWindow> previous = focusWindow)
        {
            // Disconnected before the window is told, because a FocusLost emitted from within
            // SetFocus would otherwise lead through onFocusWindowLost back into this method.
            previous->FocusLost.disconnect(this);
            previous->SetFocus(answer, false);
        }
        // Emptied before the new window is asked, so code running inside its SetFocus finds no
        // focus window instead of the one that has just lost it.
        focusWindow.reset();
        if (window)
        {
            // The window may hand the focus on, or refuse it.
            window->SetFocus(answer, true);
            focusWindow = answer;
            if (focusWindow)
                focusWindow->FocusLost.connect(this, &GUISystem::onFocusWindowLost, kGUISystemCursorSlotPriority);
        }
        // The tooltips are told once the slot is settled, and they get null when nothing has the
        // focus. The loop runs over a copy, so a tip may leave the set during its call.
        for (GUIToolTip* tip : std::vector<GUIToolTip*>(toolTips))
            tip->SetToolTipWindow(focusWindow);
    }

    int32_t GUISystem::onFocusWindowLost(GUIWindow& window)
    {
        // A signal from a window that no longer holds the slot must not take the focus from its
        // successor.
        if (&window == focusWindow.get())
            SetFocusWindow(nullptr);
        return 0;
    }

    void GUISystem::SetHotWindow(std::shared_ptr<GUIWindow> window)
    {
        // Unlike the focus and input slots, this one tells no window and connects no signal. It
        // decides where holds, moves and the release go, and blocks further presses while it is
        // filled.
        ReadWriteLock::ExclusiveScope hold(hotLock);
        hotWindow = std::move(window);
    }

    void GUISystem::SetInputWindow(std::shared_ptr<GUIWindow> window)
    {
        ReadWriteLock::ExclusiveScope hold(inputLock);
        // Without this setting, giving the input to the window that already has it runs the whole
        // release and set again, signals included.
        if (properties.sendInputChangeOnChangeOnly && window == inputWindow)
            return;
        std::shared_ptr<GUIWindow> answer;
        if (const std::shared_ptr<GUIWindow> previous = inputWindow)
        {
            previous->InputLost.disconnect(this);
            previous->SetInput(answer, false);
        }
        inputWindow.reset();
        // Goes out even when no window held the input before, so a listener must not take it as
        // proof that one did.
        InputWindowReleased.emit();
        if (window)
        {
            window->SetInput(answer, true);
            inputWindow = answer;
            if (inputWindow)
            {
                inputWindow->InputLost.connect(this, &GUISystem::onInputWindowLost, kGUISystemCursorSlotPriority);
                // The signal passes a reference the slots may write to. Handing out a copy keeps
                // inputWindow unchanged by that.
                std::shared_ptr<GUIWindow> taken = inputWindow;
                InputWindowSet.emit(taken);
            }
        }
    }

    int32_t GUISystem::onInputWindowLost(GUIWindow& window)
    {
        if (&window == inputWindow.get())
            SetInputWindow(nullptr);
        return 0;
    }

    // ---- finding the window under the cursor ----

    std::shared_ptr<GUIWindow>& GUISystem::FindWindowAt(std::shared_ptr<GUIWindow>& out, const int32_t& x,
                                                        const int32_t& y, const bool& flag)
    {
        out.reset();
        // A copy: a window's test may end in slots that change the list.
        const std::vector<std::shared_ptr<GUIWindow>> windows = GetTopLevelWindows();
        // The front window is last in the list, so the walk runs backwards and the first hit wins.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            if ((*window)->HitTestInScreen(out, x, y, flag ? 1 : 0))
                return out;
        return out;
    }

    void GUISystem::focusCheck()
    {
        if (!cursorRecheck)
            return;
        // Cleared before the search, so a change that slots make during it marks the flag anew.
        // When a drag ends the check early, the next move or window change raises it again.
        cursorRecheck = false;
        const std::shared_ptr<GUIWindow> previous = focusWindow;
        // A window being dragged keeps the focus even where the cursor runs ahead of it.
        if (previous && !previous->IsNotDragged())
            return;
        std::shared_ptr<GUIWindow> found;
        // Uses the position stored by the last move, so a window that slides under a resting
        // cursor gets the focus without a new move.
        FindWindowAt(found, cursorPosition[0], cursorPosition[1], true);
        SetFocusWindow(found);
        const std::shared_ptr<GUIWindow> now = focusWindow;
        if (now == previous)
            return;
        if (now)
            GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::focusCheck", L" Focus: ",
                                 now->GetName());
        else
            GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::focusCheck",
                                 L" Nothing Under Cursor!");
    }

    void GUISystem::AddUserFocusParams(std::shared_ptr<SearchWindowParamsList> list)
    {
        if (!list)
            return;
        // Lists are compared by pointer, so two separate lists with equal contents both stay in
        // the set.
        if (std::find(userFocusParams.begin(), userFocusParams.end(), list) == userFocusParams.end())
            userFocusParams.push_back(std::move(list));
        // Without the flag focusCheck would return at once, and a window the new list bars could
        // keep the focus until something else raised it.
        cursorRecheck = true;
        focusCheck();
    }

    void GUISystem::ClearUserFocusParams()
    {
        userFocusParams.clear();
        // Windows that were barred may be reached again, so the search is repeated at once.
        cursorRecheck = true;
        focusCheck();
    }

    // ---- cursor events ----

    void GUISystem::CursorStart(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list)
    {
        StepScope step(stepLock);
        // Another action is still pressed.
        if (hotWindow)
            return;
        // A press is marked as taken even when no window lies under it, whereas CursorStartDBL
        // marks the list once it has found one.
        list.Process(kSystemKey);
        // CursorStop compares against this, so that another action's release does not end the
        // press.
        lastCursorAction = action;
        const std::array<int32_t, 2> at = truncated(cursor.GetPosition());
        std::shared_ptr<GUIWindow> found;
        // The search is made at the press itself, since the focus may be out of date while a
        // recheck is still pending.
        SetFocusWindow(FindWindowAt(found, at[0], at[1], true));
        // Read back instead of using found, because SetFocusWindow stores the window that accepted
        // the focus, which may be another or none. The local pointer also keeps the window alive
        // while its slots run.
        const std::shared_ptr<GUIWindow> window = focusWindow;
        if (!window)
        {
            GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::CursorStart",
                                 L" Nothing under Cursor!", L" X: ", at[0], L" Y: ", at[1]);
            // A press on empty ground takes the input away. Where only a double click gives the
            // input and no window has it, the call is left out, and with it a release signal.
            if (!properties.setInputWindowOnDblOnly || inputWindow)
                SetInputWindow(nullptr);
            return;
        }
        GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::CursorStart", L" Focus/Hot: ",
                             window->GetName(), L" X: ", at[0], L" Y: ", at[1]);
        SetHotWindow(window);
        const TriState::Enumeration own = window->GetCurrentState().options.GetOverrideSetInputWindowOnDblOnly(0);
        // The window's own setting wins, and T_NONE defers to the system's: T_NONE with the
        // system's set gives true, while T_TRUE gives true either way.
        const bool onDoubleOnly =
            own == TriState::T_TRUE || (own == TriState::T_NONE && properties.setInputWindowOnDblOnly);
        // With double click only, a single press on another window takes the input from its holder
        // without passing it on. A press on the holder itself leaves it the input.
        if (onDoubleOnly && window != inputWindow)
            SetInputWindow(nullptr);
        else
            SetInputWindow(window);
        window->BringToFront(nullptr);
        GUICursorEventProcessed processed;
        window->SendCursorStart(cursor, action, processed);
        if (processed.IsProcessed())
            list.Process(kWindowKey);
    }

    void GUISystem::CursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list)
    {
        StepScope step(stepLock);
        if (hotWindow)
            return;
        lastCursorAction = action;
        const std::array<int32_t, 2> at = truncated(cursor.GetPosition());
        std::shared_ptr<GUIWindow> found;
        SetFocusWindow(FindWindowAt(found, at[0], at[1], true));
        const std::shared_ptr<GUIWindow> window = focusWindow;
        if (window)
        {
            GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::CursorStartDBL", L" Focus/Hot: ",
                                 window->GetName(), L" X: ", at[0], L" Y: ", at[1]);
            list.Process(kSystemKey);
            // The window is hot while its handler runs, so a press arriving from one of its slots
            // is ignored.
            SetHotWindow(window);
            window->BringToFront(nullptr);
            GUICursorEventProcessed processed;
            window->SendCursorStartDBL(cursor, action, processed);
            if (processed.IsProcessed())
                list.Process(kWindowKey);
        }
        // A double click gives the input whatever the double-click-only settings say, and over
        // empty ground it releases it. This comes after the event, whereas CursorStart settles the
        // input before sending.
        SetInputWindow(window);
        // A double-click press gets no hold or release of its own.
        SetHotWindow(nullptr);
    }

    void GUISystem::CursorHold(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list)
    {
        StepScope step(stepLock);
        const std::shared_ptr<GUIWindow> hot = hotWindow;
        const std::shared_ptr<GUIWindow> focus = focusWindow;
        // The pressed window comes first, so it keeps getting holds after the cursor has left it
        // and the focus lies elsewhere.
        const std::shared_ptr<GUIWindow> target = hot ? hot : (focus ? focus : inputWindow);
        if (!target)
            return;
        GUISystemLog().Write(LogLevel::DBG, LogThreshold::L4, L"Engine::GUISystem::CursorHold", targetLabel(hot, focus),
                             target->GetName());
        list.Process(kSystemKey);
        GUICursorEventProcessed processed;
        target->SendCursorHold(cursor, action, processed);
        if (processed.IsProcessed())
            list.Process(kWindowKey);
    }

    void GUISystem::CursorStop(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list)
    {
        StepScope step(stepLock);
        const std::shared_ptr<GUIWindow> hot = hotWindow;
        // Only the release of the action that made the window hot counts.
        if (!hot || action != lastCursorAction)
            return;
        const std::array<int32_t, 2> at = truncated(cursor.GetPosition());
        GUISystemLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUISystem::CursorStop", L" Hot: ",
                             hot->GetName(), L" X: ", at[0], L" Y: ", at[1]);
        list.Process(kSystemKey);
        GUICursorEventProcessed processed;
        // The last argument is false when the focus has moved off the pressed window. It reflects
        // the last focus search, as none is made here.
        hot->SendCursorStop(cursor, action, processed, hot == focusWindow);
        if (processed.IsProcessed())
            list.Process(kWindowKey);
        // Emptied after the event, so the window's slots still find it hot. If it stayed filled,
        // CursorStart would refuse every later press.
        SetHotWindow(nullptr);
        // Releasing ACTION2 takes the input from whichever window holds it, even if the same press
        // has just given it.
        if (action == CursorAction::ACTION2)
            SetInputWindow(nullptr);
    }

    void GUISystem::CursorMove(Cursor& cursor, const cml::vector2f& position, ProcessedList& list)
    {
        StepScope step(stepLock);
        // The move goes to the windows as they were before it.
        const std::shared_ptr<GUIWindow> focus = focusWindow;
        const std::shared_ptr<GUIWindow> input = inputWindow;
        const std::shared_ptr<GUIWindow> hot = hotWindow;
        cursorRecheck = true;
        // Must be stored before focusCheck, which searches at this position.
        cursorPosition = truncated(position);
        // With constantFocusCheck the move only raises the flag and leaves the search to a later
        // call of focusCheck.
        if (!properties.constantFocusCheck)
            focusCheck();
        // A move from window A onto window B is still sent to A, even if focusCheck has just given
        // B the focus. B gets the next one.
        if (const std::shared_ptr<GUIWindow> target = hot ? hot : (focus ? focus : input))
        {
            GUISystemLog().Write(LogLevel::DBG, LogThreshold::L4, L"Engine::GUISystem::CursorMove",
                                 targetLabel(hot, focus), target->GetName(), L" X: ", cursorPosition[0], L" Y: ",
                                 cursorPosition[1]);
            list.Process(kSystemKey);
            GUICursorEventProcessed processed;
            // The window gets the position with its fractions, not the truncated copy kept for the
            // search.
            target->SendCursorMove(cursor, position, processed);
            if (processed.IsProcessed())
                list.Process(kWindowKey);
        }
        // The tooltips hear of the move after the window it went to.
        for (GUIToolTip* tip : std::vector<GUIToolTip*>(toolTips))
            tip->SetCursorPosition(position);
    }

    // ---- keyboard navigation ----

    namespace
    {
        std::vector<GUIWindow::FocusCandidate> collectCandidates(const GUISystem& system)
        {
            std::vector<GUIWindow::FocusCandidate> out;
            const POLYGON<float> clip(system.GetScreenQuad());
            const std::vector<std::shared_ptr<GUIWindow>> windows = system.GetTopLevelWindows();
            // Paths count from the front: of three top-level windows the last in the list gets
            // {0}, so its subtree comes first in FocusNext's order.
            uint32_t i = 0;
            for (auto window = windows.rbegin(); window != windows.rend(); ++window, ++i)
                (*window)->CollectFocusCandidates(out, {i}, clip);
            return out;
        }

        // The candidate holding the window, else the first.
        const GUIWindow::FocusCandidate& holdingOrFirst(const std::vector<GUIWindow::FocusCandidate>& candidates,
                                                        const std::shared_ptr<GUIWindow>& window)
        {
            // The list must not be empty, because front() is the fallback. The result refers into
            // the caller's vector and lasts no longer than that.
            for (const GUIWindow::FocusCandidate& candidate : candidates)
                if (candidate.window == window)
                    return candidate;
            return candidates.front();
        }
    }

    bool GUISystem::FocusNext(const bool& forward, const bool& bringToFront, const float& minVisibleShare)
    {
        std::vector<GUIWindow::FocusCandidate> candidates = collectCandidates(*this);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const GUIWindow::FocusCandidate& a, const GUIWindow::FocusCandidate& b) {
                             return pathBefore(a.path, b.path);
                         });
        // Going backwards is the same walk over the reversed order.
        if (!forward)
            std::reverse(candidates.begin(), candidates.end());
        if (candidates.empty())
            return false;
        const std::shared_ptr<GUIWindow> input = inputWindow;
        std::shared_ptr<GUIWindow> taken;
        const auto own =
            std::find_if(candidates.begin(), candidates.end(),
                         [&input](const GUIWindow::FocusCandidate& c) { return input && c.window == input; });
        if (own != candidates.end())
        {
            const size_t start = size_t(own - candidates.begin());
            for (size_t step = 1; step <= candidates.size(); ++step)
            {
                // Wraps round the end: with four candidates and the input at 2 the walk tries 3,
                // 0, 1 and then 2 again. The start is accepted whatever its visible share, so the
                // loop ends with a window taken.
                const size_t index = (start + step) % candidates.size();
                if (index == start || candidates[index].visibleShare > minVisibleShare)
                {
                    taken = candidates[index].window;
                    break;
                }
            }
        }
        else
            taken = holdingOrFirst(candidates, focusWindow).window;
        SetInputWindow(taken);
        // The slot is read again, since the window asked may have refused the input or handed it
        // on.
        if (bringToFront)
            if (const std::shared_ptr<GUIWindow> now = inputWindow)
                now->BringToFront(nullptr);
        return true;
    }

    bool GUISystem::MoveFocus(const cml::vector2f& direction, const bool& bringToFront, const float& minVisibleShare)
    {
        const std::vector<GUIWindow::FocusCandidate> candidates = collectCandidates(*this);
        const std::shared_ptr<GUIWindow> input = inputWindow;
        std::shared_ptr<GUIWindow> taken;
        // The direction counts only with an input window and at least three candidates. Otherwise
        // the input goes to the focus window if it is a candidate, else to the first one.
        if (candidates.size() >= 3 && input)
        {
            const cml::vector2f from = centreOf(*input);
            const cml::vector2f d = MyMath::NormalizedDirection(direction, cml::vector2f(0.0f, 0.0f));
            std::shared_ptr<GUIWindow> best = input;
            // A score must exceed this small positive value, so windows behind the input window or
            // at right angles to the direction are not chosen.
            float bestScore = 0.001f;
            for (const GUIWindow::FocusCandidate& candidate : candidates)
            {
                if (candidate.window == input || !(candidate.visibleShare > minVisibleShare))
                    continue;
                const cml::vector2f v = centreOf(*candidate.window) - from;
                const float distance = v.length();
                // A window centred on the input window lies in no direction.
                if (!(distance > 0.0f))
                    continue;
                // The cosine of the angle to the direction, divided by the distance in hundreds of
                // pixels. For a direction of length one, a window 200 pixels straight ahead scores
                // 0.5, while one 100 pixels away at 45 degrees scores about 0.71 and wins. On a
                // tie the earlier candidate stays.
                const float score = ((v[1] / distance) * d[1] + (v[0] / distance) * d[0]) / (distance / 100.0f);
                if (score > bestScore)
                {
                    bestScore = score;
                    best = candidate.window;
                }
            }
            // No candidate scored, so the input stays where it is and no signal goes out.
            if (best == input)
                return false;
            taken = best;
        }
        else if (!candidates.empty())
            taken = holdingOrFirst(candidates, focusWindow).window;
        else
            return false;
        SetInputWindow(taken);
        // The window the input moved to comes forward, so that it is not left behind others.
        if (bringToFront)
            if (const std::shared_ptr<GUIWindow> now = inputWindow)
                now->BringToFront(nullptr);
        return true;
    }
}
