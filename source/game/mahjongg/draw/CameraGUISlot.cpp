/*
 * Keeps a board fitted into a window by turning changes of view, window or board into one pending
 * refit. The window and level signals, the setters and the interpolations advanced in Update only
 * mark the refit and its speed; FitBoard later does the work and hands zoom, offset, origin and
 * layer shift to the drawers. Render asks for the fit just before drawing, and Update does so only
 * for a refit that was held back. FitBoard also leaves behind the scroll bounds and the zoomed-in
 * flag that SetScroll relies on.
 */
#include "game/mahjongg/draw/CameraGUISlot.h"

#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/BaseLevel.h"

#include <algorithm>
#include <cmath>

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;
    }

    // The settings must not be null, as clampZoom and FitBoard read them unchecked. The level may
    // be null but is not owned, so it must outlive the slot's use of it. The body goes through
    // this-> because the window parameters have been moved from by then.
    CameraGUISlot::CameraGUISlot(BaseLevel* level, const Vector& scroll, const Vector& shiftDirection,
                                 std::shared_ptr<MahjonggPropertys> settings,
                                 std::shared_ptr<Engine::GUIWindow> fitWindow,
                                 std::shared_ptr<Engine::GUIWindow> drawWindow, const float& zoom)
        : settings(std::move(settings)), shiftDirection(shiftDirection), zoom(zoom), scroll(scroll),
          fitWindow(std::move(fitWindow)), drawWindow(std::move(drawWindow)), level(level)
    {
        if (this->fitWindow)
            this->fitWindow->Changed.connect(this, &CameraGUISlot::onWindowChanged, kSlotPriority);
        if (this->drawWindow)
            this->drawWindow->DrawStep.connect(this, &CameraGUISlot::onDrawStep, kSlotPriority);
        if (level)
            level->MoveDone.connect(this, &CameraGUISlot::onMoveDone, kSlotPriority);
    }

    CameraGUISlot::~CameraGUISlot() = default;

    // Drawers render in the order they were added. Adding one requests no refit, so a drawer added
    // after a fit keeps its own view until the next refit.
    void CameraGUISlot::AddDrawer(const bool& fit, const bool& render, std::shared_ptr<SteinDrawer> drawer)
    {
        if (!drawer)
            return;
        drawer->SetWindow(drawWindow);
        drawers.push_back({std::move(drawer), fit, render});
    }

    void CameraGUISlot::RemoveDrawer(const std::shared_ptr<SteinDrawer>& drawer)
    {
        std::erase_if(drawers, [&drawer](const DrawerEntry& entry) { return entry.drawer == drawer; });
    }

    // Several requests before one fit merge, and an immediate one wins: once refitSpeed is 0 it
    // stays 0 until FitBoard sets it back to 1. From 1, a request with speed 2 leaves 1, a request
    // with 0 gives 0, and a later one with 2 still gives 0. The size of a non-zero speed is not
    // passed on.
    void CameraGUISlot::requestRefit(const float& speed)
    {
        refitPending = true;
        refitSpeed = (refitSpeed != 0.0f && speed != 0.0f) ? std::max(refitSpeed, 1.0f) : 0.0f;
    }

    void CameraGUISlot::Update(const double& dt)
    {
        // The time since the click stops at kAimWait, since IsRefitHeld only asks whether that
        // time has passed.
        const float step = static_cast<float>(dt);
        sinceClick = std::min(sinceClick + step, kAimWait);
        // The refit that waited for the player runs as soon as the player lets it.
        if (moveRefitHeld)
            FitUnlessHeld();
        // A camera at rest is passed over: a fixed carried tile's camera rests for its whole walk.
        if (!scroll.IsResting(step) && (scroll.Update(step) & VectorInterpolation::Changed))
            requestRefit(scroll.speed);
        if (!zoom.IsResting(step) && (zoom.Update(step) & Engine::LinearInterpolation<float, float>::Changed))
            requestRefit(zoom.speed);
        if (!shiftDirection.IsResting(step) && (shiftDirection.Update(step) & VectorInterpolation::Changed))
            requestRefit(shiftDirection.speed);
    }

    // Speed chooses how the goal is reached: above 0 glides, 0 jumps, and below 0 glides only if a
    // motion was already under way. So -2 during a glide continues towards the new goal at speed
    // 2, while -2 at rest sets the goal at once.
    template <typename T>
    void CameraGUISlot::startChange(Engine::LinearInterpolation<T, float>& value, const T& goal, const float& speed,
                                    const float& factor)
    {
        // Taken before the restart, so that it tells of the motion this call interrupts.
        const bool moving = value.running && value.GetPosition() < 1.0f;
        value.RestartFromValue();
        if (speed != 0.0f && (speed > 0.0f || moving))
        {
            value.SetTo(goal);
            value.speed = std::fabs(speed);
            value.running = true;
            return;
        }
        // A jump leaves the value at rest, and Update passes over values at rest, so the refit has
        // to be requested here. A glide gets its refits from Update.
        value.from = value.to = value.value = goal;
        value.t = 1.0f;
        value.running = false;
        requestRefit(factor);
    }

    // The lower limit is applied last and wins if the two cross. With limits 0.5 and 1, a value of
    // 2 gives 1 and 0.2 gives 0.5.
    float CameraGUISlot::clampZoom(const float& value) const
    {
        const float lowest = minZoomFromSettings ? settings->minScaleWindow : minZoom;
        const float highest = maxZoomFromSettings ? settings->maxScaleWindow : maxZoom;
        return std::max(lowest, std::min(value, highest));
    }

    void CameraGUISlot::SetZoom(const float& value, const float& speed)
    {
        if (!zoomAllowed)
            return;
        startChange(zoom, clampZoom(value), speed, zoomFactor);
    }

    // While zoomed in, scrolling works even with scrollAllowed off, and the goal is not limited.
    // Otherwise the goal is kept within the bounds of the last fit; before the first fit these are
    // all 0, which makes every goal 0.
    void CameraGUISlot::SetScroll(const Vector& value, const float& speed)
    {
        if (!scrollAllowed && !zoomedIn)
            return;
        Vector goal = value;
        if (!zoomedIn)
        {
            goal[0] = std::max(scrollBounds[0], std::min(goal[0], scrollBounds[2]));
            goal[1] = std::max(scrollBounds[1], std::min(goal[1], scrollBounds[3]));
        }
        startChange(scroll, goal, speed, scrollFactor);
    }

    void CameraGUISlot::SetShiftDirection(const Vector& direction, const float& speed)
    {
        if (!shiftAllowed)
            return;
        startChange(shiftDirection, direction, speed, shiftFactor);
    }

    void CameraGUISlot::GetScroll(Vector& out, const bool& goal) const
    {
        out = goal ? scroll.to : scroll.GetValue();
    }

    void CameraGUISlot::GetShiftDirection(Vector& out, const bool& goal) const
    {
        out = goal ? shiftDirection.to : shiftDirection.GetValue();
    }

    int32_t CameraGUISlot::onWindowChanged(Engine::GUIWindow&)
    {
        requestRefit(windowChangeFactor);
        return 0;
    }

    int32_t CameraGUISlot::onDrawStep(Engine::GUIWindow&, const Engine::GUIDrawStep::Enumeration& step, bool&)
    {
        if (step == Engine::GUIDrawStep::PRE_SUBWINDOWS)
            Render();
        return 0;
    }

    // Sets the speed directly, so a refit after a move jumps unless FitUnlessHeld had to hold it
    // back. moveRefit is what makes the refit one that can be held.
    int32_t CameraGUISlot::onMoveDone()
    {
        refitPending = true;
        refitSpeed = 0.0f;
        moveRefit = true;
        return 0;
    }

    // Only a refit with a move in it can be held, but requests merged into it wait as well. A
    // selected tile holds it without a time limit; the cursor holds it only briefly, so a click
    // 0.4 seconds ago still does and one a full second ago does not. The cursor starts far outside
    // any window, so it holds nothing before the first NoteCursor.
    bool CameraGUISlot::IsRefitHeld() const
    {
        if (!refitPending || !moveRefit)
            return false;
        if (level && level->GetSelectedStein())
            return true;
        return sinceClick < kAimWait && fitWindow && fitWindow->GetQuad().Contains(cursor);
    }

    void CameraGUISlot::FitUnlessHeld()
    {
        if (!refitPending)
            return;
        if (IsRefitHeld())
        {
            moveRefitHeld = true;
            return;
        }
        // The player has been looking at the old view in the meantime, so the jump set by
        // onMoveDone is replaced by a glide.
        if (moveRefitHeld)
            refitSpeed = 1.0f;
        FitBoard();
    }

    // Asks every drawer, including those that are neither fitted nor rendered here.
    bool CameraGUISlot::IsSettled() const
    {
        if (refitPending)
            return false;
        for (const DrawerEntry& entry : drawers)
            if (entry.drawer->IsMoving())
                return false;
        return true;
    }

    void CameraGUISlot::Render()
    {
        // Fitting comes first so that this frame already shows the new view.
        FitUnlessHeld();
        for (const DrawerEntry& entry : drawers)
            if (entry.render)
                entry.drawer->Render();
    }

    // Without a fit window the drawers stay as they are, yet the pending refit still counts as
    // done.
    void CameraGUISlot::FitBoard()
    {
        if (!refitPending)
            return;
        if (fitWindow)
            for (const DrawerEntry& entry : drawers)
            {
                if (!entry.fit)
                    continue;
                SteinDrawer& drawer = *entry.drawer;
                Engine::RECTANGLE<float> board;
                if (settings->autoCenter)
                    drawer.GetBoardRect(board, true);
                else
                    drawer.GetFirstBoardRect(board);
                const float w = board.GetWidth();
                const float h = board.GetHeight();
                float fittedW = 1.25f * w;
                float fittedH = 1.25f * h;
                if (useMargins)
                {
                    const bool perspective = settings->usePerspective;
                    const Vector& rel = perspective ? settings->extraScaleRel3D : settings->extraScaleRelOrth;
                    const Vector& abs = perspective ? settings->extraScaleAbs3D : settings->extraScaleAbsOrth;
                    const Vector& least = perspective ? settings->extraScaleMinAbs3D : settings->extraScaleMinAbsOrth;
                    // The margin grows with the board but has a lower limit. For a width of 800
                    // with 0.1 relative, 20 absolute and a minimum of 150, the margin is max(100,
                    // 150), which makes 950.
                    fittedW = w + std::max(rel[0] * w + abs[0], least[0]);
                    fittedH = h + std::max(rel[1] * h + abs[1], least[1]);
                }
                // A board of no extent has no scale to fit it with.
                if (!(fittedW > 0.0f && fittedH > 0.0f))
                    continue;
                const Engine::RECTANGLE<float>& cut = drawer.fitArea;
                const Engine::QUAD<float> area = fitWindow->GetQuad().GetSubQuad(
                    Engine::QUAD<float>(Engine::RECTANGLE<float>(cut.left, cut.top, cut.right, cut.bottom)));
                // Opposite edges are averaged, and from here on the area counts as an upright
                // rectangle that starts at P0.
                const float areaW = (area.GetEdgeLength(0) + area.GetEdgeLength(2)) * 0.5f;
                const float areaH = (area.GetEdgeLength(1) + area.GetEdgeLength(3)) * 0.5f;
                const float x0 = area.P0[0];
                const float y0 = area.P0[1];
                const float z = clampZoom(zoom.GetValue());
                zoomedIn = z > 1.0f;
                // The tighter direction decides, so the board with its margin fits both ways at
                // zoom 1: an area of 1000 by 600 and a fitted board of 1250 by 1000 give min(0.8,
                // 0.6) = 0.6. The limit below comes after the zoom, so zooming can't exceed it
                // either.
                float s = std::min(areaW / fittedW, areaH / fittedH) * z;
                s = std::min(s, limitFromSettings ? settings->maxScaleGes : scaleLimit);
                // Puts the board's centre on the area's centre. With an area from 0 to 1000, a
                // board from 100 to 900 and scale 0.5, ox is 500 - 250 = 250 and the board covers
                // 300 to 700.
                const float ox = x0 + areaW / 2.0f - (board.left + w / 2.0f) * s;
                const float oy = y0 + areaH / 2.0f - (board.top + h / 2.0f) * s;
                // How far the centred board may move until an edge reaches the 10 percent border
                // of the area. In the example above that is 100 - 300 = -200 to 900 - 700 = 200.
                // With several fitted drawers the bounds of the last one remain.
                scrollBounds[0] = (x0 + 0.1f * areaW) - (board.left * s + ox);
                scrollBounds[1] = (y0 + 0.1f * areaH) - (board.top * s + oy);
                scrollBounds[2] = (x0 + areaW - 0.1f * areaW) - (board.right * s + ox);
                scrollBounds[3] = (y0 + areaH - 0.1f * areaH) - (board.bottom * s + oy);
                // A board wider than the inner 80 percent has crossed bounds, for example 100 and
                // -100, and takes their middle. As the board is centred, that middle is 0 too, so
                // a scroll outlasts a fit only while zoomed in.
                if (!zoomedIn)
                {
                    const Vector middle(
                        scrollBounds[2] < scrollBounds[0] ? (scrollBounds[0] + scrollBounds[2]) / 2.0f : 0.0f,
                        scrollBounds[3] < scrollBounds[1] ? (scrollBounds[1] + scrollBounds[3]) / 2.0f : 0.0f);
                    scroll.Set(middle, middle, middle, 1.0f, false);
                }
                const Vector shifted = scroll.GetValue();
                drawer.SetZoom(Vector(s, s), refitSpeed);
                drawer.SetOffset(Vector(ox + shifted[0], oy + shifted[1]), refitSpeed);
                // The fractions span the area inside its 10 percent border: 0 lies at 10 percent,
                // 0.5 in the centre and 1 at 90 percent.
                Vector originPoint(x0 + 0.1f * areaW + originFractions[0] * 0.8f * areaW,
                                   y0 + 0.1f * areaH + originFractions[1] * 0.8f * areaH);
                if (!customOrigin && !originFromWindow)
                    originPoint = Vector(x0 + 0.5f * areaW, y0 + 0.5f * areaH);
                // Overrides both points above; here the fractions span the whole window, without
                // the border.
                if (originFromWindow)
                {
                    Engine::GUIWindow& from = originWindow ? *originWindow : *fitWindow;
                    originPoint = from.GetQuad().GetPoint(originFractions);
                }
                drawer.SetOrigin(originPoint, refitSpeed);
                // Only the direction's angle counts, its length comes from the settings: (3, 4)
                // with a maximum shift of 10 becomes (6, 8). A zero direction is kept apart to
                // avoid dividing by zero, and gives no shift.
                Vector direction = shiftDirection.GetValue();
                const float length = std::hypot(direction[0], direction[1]);
                direction = length > 0.0f ? direction / length : Vector(0.0f, 0.0f);
                drawer.SetLayerShift(direction * settings->maxShift.current, 0.0f);
            }
        // Reset only after the loop, because each fitted drawer needs the same refitSpeed. It must
        // return to 1, since requestRefit would keep a 0 and no later refit could glide.
        refitPending = false;
        refitSpeed = 1.0f;
        moveRefit = false;
        moveRefitHeld = false;
    }
}
