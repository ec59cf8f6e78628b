/*
 * Cursor events enter through the SendCursor functions, which walk from the window they are called
 * on up to the root and run the matching OnCursor handler on each window. The processed object
 * travels along: once it reports a taker, the windows above only add themselves. A press fills
 * drawState with the pressed flag, hold time, grab point, sizer region and click permission. Moves
 * read that state to drag the shape and withdraw the permission, and the release turns what is
 * left into a click and clears the region. Press, move and release therefore share drawState and
 * rely on coming in that order.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/anim/ffd/FFDMover.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/sound/ISound.h"

// The window's side of the cursor: what a press, hold, release and move do to it, how a drag
// moves or sizes it, how a release becomes a click, and the signals and sounds on the way.
namespace Engine
{
    namespace
    {
        // Pressed flags and times are kept for the actions up to ACTIONRIGHT only.
        bool tracked(const CursorAction::Enumeration& action)
        {
            // The sign is tested before the cast and kActionCount itself is refused, so an
            // accepted action can index drawState.pressed and drawState.holdTime.
            return action >= 0 && size_t(action) < GUIWindow::kActionCount;
        }

        // The event went to an earlier window that took it: this one is only recorded.
        bool takenAlready(GUIWindow& window, GUICursorEventProcessed& processed)
        {
            if (!processed.IsProcessed())
                return false;
            // Added with false, so this window makes no claim on the event; the calling handler
            // then returns without touching drawState or emitting a signal.
            processed.Add(window.GetSharedPtr(), false);
            return true;
        }

        float clickTime(const GUISystem* system)
        {
            // A window without a system falls back on the default of a fresh property object, so
            // the click test in OnCursorStop has a limit either way.
            return system ? system->GetProperties().clickTime : GUISystemProperty().clickTime;
        }

        bool useClickTimer(const GUISystem* system)
        {
            return system ? system->GetProperties().useClickTimer : GUISystemProperty().useClickTimer;
        }

        // Dragging by the primary action moves or sizes the window.
        bool dragsWindow(const GUIOptions& options, const int32_t& region)
        {
            // Region 8 can only move, not size. With sizing on and moving off, region 3 gives true
            // and region 8 false; with moving on, the region no longer matters.
            return (options.GetMouseSize(0) && region != 8) || options.GetMouseMove(0);
        }
    }

    std::weak_ptr<ISoundPlayAble> GUIWindow::startEventSound(const GUISoundEvent::Enumeration& event) const
    {
        const std::wstring& name = current.options.GetSound(event, 0);
        // No configured sound is an ordinary case. The empty weak_ptr counts as expired, which is
        // what OnCursorMove tests before it starts the move sound.
        if (name.empty())
            return {};
        try
        {
            return MyEngine::GetInstance()->GetSound()->CreatePlayAble(name, 0.0f);
        }
        catch (const error&)
        {
            // Without a sound plug-in the window stays silent.
            return {};
        }
    }

    void GUIWindow::OnCursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action,
                                     GUICursorEventProcessed& processed)
    {
        if (takenAlready(*this, processed))
            return;
        // A double press is taken whatever the action, unlike the single press, which is taken
        // only when it starts a drag. The windows above are then just recorded.
        processed.Add(GetSharedPtr(), true);
        CursorStartDBL.emit(*this, cursor, action, processed);
        const bool clickAction = action == CursorAction::ACTION1 || action == CursorAction::ACTION2;
        if (clickAction)
        {
            bool allowed = true;
            if (system)
                system->DoubleClickSignal.emit(*this, action, allowed);
            // The system's slots get the flag first and can clear it; the window's own
            // DoubleClicked signal then stays out, while the state below is set all the same.
            if (allowed)
                DoubleClicked.emit(*this, action);
        }
        if (tracked(action))
        {
            drawState.pressed[action] = true;
            drawState.holdTime[action] = 0.0f;
        }
        // The release that ends this second press would otherwise pass the test in OnCursorStop
        // and report a click on top of the double click.
        if (clickAction)
            drawState.clickAllowed[action] = false;
        // With region 9 OnCursorMove drags nothing, although the pressed flag is now set.
        drawState.sizerRegion = 9;
    }

    void GUIWindow::OnCursorStart(Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed)
    {
        if (takenAlready(*this, processed))
            return;
        bool taken = false;
        if (tracked(action))
        {
            drawState.pressed[action] = true;
            drawState.holdTime[action] = 0.0f;
        }
        const GUIOptions& options = current.options;
        const QUAD<float>& quad = GetQuad();
        const cml::vector2f& position = cursor.GetPosition();
        // Kept in the quad's own coordinates, not in pixels, so that OnCursorMove can ask where
        // the grabbed spot lies after the window has moved or changed size.
        drawState.grabPoint = quad.GetUV(position);
        const float relative = options.GetMaxSizerDistRel(0);
        int32_t region =
            drawState.grabPoint[0] < 0.0f ? 9 : QUAD<float>::ClassifyUV(drawState.grabPoint, relative, relative);
        // The border is looked for twice, first with a width relative to the window and then, if
        // that found no sizing region, with one in pixels. A border hit by either measure counts,
        // so a window too small for a useful relative border can still be sized.
        if (region == 8 || region == 9)
        {
            const float pixels = options.GetMaxSizerDist(0);
            region = quad.Classify(position, pixels, pixels);
        }
        drawState.sizerRegion = region;
        if (action == CursorAction::ACTION1)
        {
            // Only a press that can drag is taken. A press on a child that neither moves nor sizes
            // stays free and climbs on, so a movable parent can take it and be dragged by its
            // child.
            if (dragsWindow(options, region))
            {
                taken = true;
                if (ffd.IsEnabled() && options.GetUseFFD(0))
                    if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
                        mover->PickPoints(position, options.GetFFDMassMultiplier(0));
            }
            // Each press grants the permission afresh; a drag in OnCursorMove or a double press
            // withdraws it before the release asks for it.
            drawState.clickAllowed[0] = true;
        }
        else if (action == CursorAction::ACTION2)
            drawState.clickAllowed[1] = true;
        processed.Add(GetSharedPtr(), taken);
        CursorStart.emit(*this, cursor, action, processed);
    }

    void GUIWindow::OnCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                                 GUICursorEventProcessed& processed)
    {
        if (takenAlready(*this, processed))
            return;
        // Holding is never claimed here, so the windows further up get their CursorHold signal
        // too.
        processed.Add(GetSharedPtr(), false);
        CursorHold.emit(*this, cursor, action, processed);
    }

    bool GUIWindow::OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action,
                                 GUICursorEventProcessed& processed, const bool& releasedOver)
    {
        if (takenAlready(*this, processed))
            return false;
        const GUIOptions& options = current.options;
        // Has to be worked out before sizerRegion is set to 9 below, because it depends on the
        // region the press found.
        bool taken = action == CursorAction::ACTION1 && dragsWindow(options, drawState.sizerRegion);
        const float held = tracked(action) ? drawState.holdTime[action] : 0.0f;
        if (tracked(action))
        {
            drawState.pressed[action] = false;
            drawState.releaseTime[action] = 0.0f;
        }
        // The limit is exclusive: with a click time of 0.3 a press held for 0.2 passes and one
        // held for 0.3 does not. An untracked action counts as held for 0. Without the timer the
        // duration is ignored, but focus or input state and a release over the window are still
        // required.
        bool click = (!useClickTimer(system) || clickTime(system) > held) &&
                     (drawState.hasFocus || drawState.isInput) && releasedOver;
        drawState.sizerRegion = 9;
        if (action == CursorAction::ACTION1 || action == CursorAction::ACTION2)
        {
            const size_t which = action == CursorAction::ACTION1 ? 0 : 1;
            if (action == CursorAction::ACTION1 && ffd.IsEnabled())
                if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
                    mover->ReleasePoints();
            click = click && drawState.clickAllowed[which];
            if (click)
            {
                taken = true;
                startEventSound(which == 0 ? GUISoundEvent::CLICK_ACTION1 : GUISoundEvent::CLICK_ACTION2);
                bool allowed = true;
                if (system)
                    system->ClickSignal.emit(*this, action, allowed);
                // A slot that clears the flag only suppresses Clicked: the sound has already
                // started, the event stays taken and the function still returns true.
                if (allowed)
                    Clicked.emit(*this, action);
            }
        }
        processed.Add(GetSharedPtr(), taken);
        CursorStop.emit(*this, cursor, action, processed);
        return click;
    }

    void GUIWindow::OnCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed)
    {
        if (takenAlready(*this, processed))
            return;
        bool taken = false;
        const GUIOptions& options = current.options;
        // Both are needed: the flag outlasts a double press, whose region is 9, and a region alone
        // says nothing about the button still being down.
        if (drawState.pressed[CursorAction::ACTION1] && drawState.sizerRegion != 9)
        {
            const bool followsDelta = options.GetUseFFDHQ(0) && options.GetUseFFD(0) && ffd.IsEnabled();
            // Without the deformation the grabbed spot is kept under the cursor.
            const cml::vector2f drag =
                followsDelta ? cursor.GetDelta()
                             : cml::vector2f(cursor.GetPosition() - GetQuad().GetPoint(drawState.grabPoint));
            // The drag is the gap between the cursor and the grabbed spot, so it corrects itself.
            // With the spot at 150 and the cursor at 157 the window moves by 7, and the next event
            // without cursor motion yields 0 and is not taken.
            if (drag[0] != 0.0f || drag[1] != 0.0f)
            {
                GUIShape& shape = current.shape;
                // A border region on a window that may not be sized falls through to moving.
                if (options.GetMouseSize(0) && drawState.sizerRegion != 8)
                {
                    taken = true;
                    shape.Resize(drawState.parentQuad, drag, uint32_t(drawState.sizerRegion),
                                 !options.GetFreeMouseSize(0));
                    // The shape has changed, so what was derived from it is invalidated before the
                    // Resized slots run and can ask for the new quad.
                    InvalidateFromState();
                    drawState.clickAllowed = {false, false};
                    Resized.emit(*this);
                }
                else if (options.GetMouseMove(0))
                {
                    taken = true;
                    shape.Move(drawState.parentQuad, drag);
                    InvalidateFromState();
                    drawState.clickAllowed = {false, false};
                    // While the sound started by an earlier step is alive it is left running, so a
                    // long drag does not start one per event.
                    if (moveSound.expired())
                        moveSound = startEventSound(GUISoundEvent::MOVE);
                    Moved.emit(*this, cml::vector2f(-cursor.GetDelta()[0], -cursor.GetDelta()[1]));
                }
            }
        }
        processed.Add(GetSharedPtr(), taken);
        CursorMove.emit(*this, cursor, movement, processed);
    }

    namespace
    {
        // Each send walks from the window to the root; a slot may detach a window on the way, so
        // the next one is held before the handler runs. The handler's answer for the first window
        // is returned.
        template <typename Handler>
        bool sendToRoot(std::shared_ptr<GUIWindow> window, const Handler& handler)
        {
            // The walk goes on to the root even after a window took the event; the handlers see
            // that in the processed object and hold back themselves.
            bool first = true;
            bool answer = false;
            for (; window; first = false)
            {
                std::shared_ptr<GUIWindow> next = window->GetParent() ? window->GetParent()->GetSharedPtr() : nullptr;
                const bool result = handler(*window);
                if (first)
                    answer = result;
                window = std::move(next);
            }
            return answer;
        }

        using ActionHandler = void (GUIWindow::*)(Cursor&, const CursorAction::Enumeration&, GUICursorEventProcessed&);

        // For the three handlers that share one signature and return nothing; the false handed to
        // sendToRoot is just a filler answer.
        void sendActionToRoot(GUIWindow& from, ActionHandler handler, Cursor& cursor,
                              const CursorAction::Enumeration& action, GUICursorEventProcessed& processed)
        {
            sendToRoot(from.GetSharedPtr(), [&](GUIWindow& window) {
                (window.*handler)(cursor, action, processed);
                return false;
            });
        }
    }

    void GUIWindow::SendCursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action,
                                       GUICursorEventProcessed& processed)
    {
        sendActionToRoot(*this, &GUIWindow::OnCursorStartDBL, cursor, action, processed);
    }

    void GUIWindow::SendCursorStart(Cursor& cursor, const CursorAction::Enumeration& action,
                                    GUICursorEventProcessed& processed)
    {
        sendActionToRoot(*this, &GUIWindow::OnCursorStart, cursor, action, processed);
    }

    void GUIWindow::SendCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                                   GUICursorEventProcessed& processed)
    {
        sendActionToRoot(*this, &GUIWindow::OnCursorHold, cursor, action, processed);
    }

    bool GUIWindow::SendCursorStop(Cursor& cursor, const CursorAction::Enumeration& action,
                                   GUICursorEventProcessed& processed, const bool& releasedOver)
    {
        // The result tells whether the window the event was sent to was clicked. A click on one of
        // its ancestors is not reported here, only through their signals.
        return sendToRoot(GetSharedPtr(), [&](GUIWindow& window) {
            return window.OnCursorStop(cursor, action, processed, releasedOver);
        });
    }

    void GUIWindow::SendCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed)
    {
        sendToRoot(GetSharedPtr(), [&](GUIWindow& window) {
            window.OnCursorMove(cursor, movement, processed);
            return false;
        });
    }
}
