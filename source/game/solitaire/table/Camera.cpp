/*
 * Maps between table and screen, where a screen coordinate is the table coordinate times the zoom
 * plus an offset, and keeps the view fitted to the cards. Both offsets and the zoom are
 * interpolators with a current value and a target. Each setter runs its request through FitToCards
 * together with the targets of the other two, then moveTo starts a timed move or jumps. The fit
 * only acts on an active camera with a window, so requests otherwise pass unfitted, the zoom still
 * being clamped.
 */
#include "game/solitaire/table/Camera.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/Display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Solitaire
{
    namespace
    {
        // The cards rectangle before anyone names one: far beyond any table.
        const float kFarLow = std::bit_cast<float>(uint32_t(0xFDFFFFFFu));
        const float kFarHigh = std::bit_cast<float>(uint32_t(0x7DFFFFFFu));
    }

    bool Camera::FitState::operator==(const FitState& other) const
    {
        // Bitwise, so that a NaN anywhere counts as a change.
        return window == other.window && std::memcmp(quad.data(), other.quad.data(), sizeof quad) == 0 &&
               std::memcmp(interpolators.data(), other.interpolators.data(), sizeof interpolators) == 0 &&
               std::memcmp(cards.data(), other.cards.data(), sizeof cards) == 0 &&
               std::memcmp(&maxZoom, &other.maxZoom, sizeof maxZoom) == 0 && active == other.active &&
               alignTop == other.alignTop;
    }

    Camera::Camera(const float& speed, const float& exponent)
        : speed(speed), exponent(exponent), cardsRect{kFarLow, kFarLow, kFarHigh, kFarHigh}
    {
        for (Engine::LinearInterpolation<float, float>* interpolation : {&offsetX, &offsetY, &zoom})
        {
            interpolation->running = true;
            interpolation->speed = speed;
            interpolation->exponent = exponent;
        }
    }

    Camera::~Camera()
    {
        window.reset();
    }

    // With useTarget the answer is where the point will be once the running move has ended,
    // otherwise where it is now. Zoom 2 and offset 10 take 5 to 20.
    cml::vector2f Camera::WorldToScreen(const cml::vector2f& point, const bool& useTarget) const
    {
        const float z = useTarget ? zoom.to : zoom.value;
        return cml::vector2f(point[0] * z + (useTarget ? offsetX.to : offsetX.value),
                             point[1] * z + (useTarget ? offsetY.to : offsetY.value));
    }

    cml::vector2f Camera::ScreenToWorld(const cml::vector2f& point, const bool& useTarget)
    {
        // With a window, the point is a fraction of its rectangle: 0.5 in a window from 100 to 900
        // means pixel 500, which zoom 2 and offset 10 turn into 245. Without a window it is taken
        // as pixels. Only then does this directly invert WorldToScreen.
        cml::vector2f screen = point;
        if (window)
        {
            const Engine::RECTANGLE<float> rect = windowRect();
            screen = cml::vector2f(rect.left + (rect.right - rect.left) * point[0],
                                   rect.top + (rect.bottom - rect.top) * point[1]);
        }
        const float z = useTarget ? zoom.to : zoom.value;
        return cml::vector2f((screen[0] - (useTarget ? offsetX.to : offsetX.value)) / z,
                             (screen[1] - (useTarget ? offsetY.to : offsetY.value)) / z);
    }

    // Uses the window unchecked, so callers test it first.
    Engine::RECTANGLE<float> Camera::windowRect()
    {
        return window->GetQuad().GetBoundingRect();
    }

    float Camera::clampZoom(float value) const
    {
        // The lower bound is the smallest normal positive float. It turns zero or negative
        // requests into a positive zoom, which the divisions by the zoom depend on.
        return std::max(std::min(value, maxZoom), std::numeric_limits<float>::min());
    }

    bool Camera::moveTo(Engine::LinearInterpolation<float, float>& target, float value, float timeFactor,
                        double threshold)
    {
        // Measured against the old target before it is overwritten. The result therefore tells
        // whether the destination changed, not whether the view still has to travel.
        const double distance = std::fabs(static_cast<double>(target.to) - static_cast<double>(value));
        const float moveSpeed = speed * timeFactor;
        // A timed move starts from the current value, so a new request in the middle of a move
        // causes no jump. A timeFactor of 0 places the value at once.
        if (moveSpeed > 0.0f)
        {
            target.from = target.value;
            target.t = 0.0f;
            target.to = value;
            target.speed = moveSpeed;
        }
        else
        {
            target.SetPosition(value, value, 1.0f);
        }
        return distance > threshold;
    }

    bool Camera::SetOffsetX(const float& x, const float& timeFactor)
    {
        cml::vector2f offset(x, offsetY.to);
        float z = zoom.to;
        // Only the horizontal part of the fit is used here. The vertical offset and the zoom it
        // may have changed are local copies and are dropped.
        const float fitted = FitToCards(offset, z) ? offset[0] : x;
        return moveTo(offsetX, fitted, timeFactor, 0.1);
    }

    bool Camera::SetOffsetY(const float& y, const float& timeFactor)
    {
        cml::vector2f offset(offsetX.to, y);
        float z = zoom.to;
        const float fitted = FitToCards(offset, z) ? offset[1] : y;
        return moveTo(offsetY, fitted, timeFactor, 0.1);
    }

    bool Camera::SetZoom(const float& requested, const float& timeFactor)
    {
        float z = clampZoom(requested);
        cml::vector2f offset(offsetX.to, offsetY.to);
        FitToCards(offset, z);
        return moveTo(zoom, z, timeFactor, 0.001);
    }

    // Gathers what the fit reads together with the current values. Anything new that FitToCards
    // depends on must be added here and to the comparison, or SetWindow would skip a refit that is
    // needed.
    Camera::FitState Camera::currentState()
    {
        FitState state;
        state.window = window.get();
        if (window)
        {
            // The quad itself: comparing it costs less than deriving the rectangle.
            const Engine::QUAD<float>& screen = window->GetQuad();
            state.quad = {screen.P0[0], screen.P0[1], screen.P1[0], screen.P1[1],
                          screen.P2[0], screen.P2[1], screen.P3[0], screen.P3[1]};
        }
        state.interpolators = {offsetX.to, offsetX.value, offsetY.to, offsetY.value, zoom.to, zoom.value};
        state.cards = cardsRect;
        state.maxZoom = maxZoom;
        state.active = active;
        state.alignTop = alignTop;
        return state;
    }

    void Camera::SetWindow(const std::shared_ptr<Engine::GUIWindow>& newWindow)
    {
        if (newWindow != window)
            window = newWindow;
        if (!active)
            return;
        // The refit below only ever moves the values to fitted targets; when nothing it reads
        // changed since the last one, it would change nothing.
        const FitState before = currentState();
        if (hasFitted && before == fitted)
            return;
        // A time factor of 0 makes these jumps. If a timed move has changed a value since the last
        // fit, this call ends the move at its fitted target.
        SetOffsetX(offsetX.to, 0.0f);
        SetOffsetY(offsetY.to, 0.0f);
        SetZoom(zoom.to, 0.0f);
        // Taken after the refit, because the setters change the very values being compared; the
        // state from before would not match on the next call.
        fitted = currentState();
        hasFitted = true;
    }

    // The order is left, top, right, bottom. The new rectangle is kept even when no fit follows,
    // so a later fit uses it.
    void Camera::SetCardsRect(const float rect[4])
    {
        if (rect[0] == cardsRect[0] && rect[1] == cardsRect[1] && rect[2] == cardsRect[2] && rect[3] == cardsRect[3])
            return;
        std::copy(rect, rect + 4, cardsRect.begin());
        cml::vector2f offset(offsetX.to, offsetY.to);
        float z = zoom.to;
        if (!FitToCards(offset, z))
            return;
        // Time factor 1 moves the view at the camera's own speed. Each setter fits once more,
        // against a zoom target that is still the old one here; that does no harm, since the
        // fitted zoom does not depend on the zoom passed in.
        SetOffsetX(offset[0], 1.0f);
        SetOffsetY(offset[1], 1.0f);
        SetZoom(z, 1.0f);
    }

    // Adjusts offset and zoom so that the cards rectangle fits the window. Both parameters are
    // input and output: they carry the wished view in and the fitted one out.
    bool Camera::FitToCards(cml::vector2f& offset, float& z)
    {
        if (!active || !window)
            return false;
        const Engine::RECTANGLE<float> screen = windowRect();
        const float cL = cardsRect[0], cT = cardsRect[1], cR = cardsRect[2], cB = cardsRect[3];
        const float cw = cR - cL;
        const float ch = cB - cT;
        // A table without extent, or a window without one, has nothing to fit: the view stays.
        if (!(cw > 0.0f) || !(ch > 0.0f) || !(screen.right > screen.left) || !(screen.bottom > screen.top))
            return false;

        float ox = offset[0];
        float oy = offset[1];
        const float wl = (screen.left - ox) / z, wr = (screen.right - ox) / z;
        const float wt = (screen.top - oy) / z, wb = (screen.bottom - oy) / z;
        // The incoming zoom cancels out, leaving the smaller of window width / cards width and
        // window height / cards height. A window of 800 by 600 and cards of 400 by 200 give 2,
        // because the width is the tighter side. A requested zoom is thus replaced, not merely
        // limited.
        const float fittedZoom = cw / ch > (wr - wl) / (wb - wt) ? z * (wr - wl) / cw : z * (wb - wt) / ch;
        bool changed = !(fittedZoom == z);
        const float zf = clampZoom(fittedZoom);
        z = zf;

        const float fl = (screen.left - ox) / zf, fr = (screen.right - ox) / zf;
        // The view is wider than the cards, so they are centred. With a window from 0 to 800, zoom
        // 1, cards from 0 to 400 and offset 0, the offset becomes 200 and the cards span 200 to
        // 600. Equal gaps count as no change.
        if (fr - fl > cw)
        {
            if ((fr - cR) != (cL - fl))
            {
                ox -= ((cL - fl) - (fr - cR)) * 0.5f * zf;
                changed = true;
            }
        }
        else if (cL > fl)
        {
            // Empty space left of the cards is closed by moving them to the window's left edge. A
            // gap of 50 table units at zoom 2 shifts the offset by 100 pixels.
            ox -= (cL - fl) * zf;
            changed = true;
        }
        else if (fr > cR)
        {
            ox -= (cR - fr) * zf;
            changed = true;
        }

        const float ft = (screen.top - oy) / zf, fb = (screen.bottom - oy) / zf;
        // The same rules as for the width, applied to the height.
        if (fb - ft > ch)
        {
            if ((fb - cB) != (cT - ft))
            {
                oy -= ((cT - ft) - (fb - cB)) * 0.5f * zf;
                changed = true;
            }
        }
        else if (cT > ft)
        {
            oy -= (cT - ft) * zf;
            changed = true;
        }
        else if (fb > cB)
        {
            oy -= (cB - fb) * zf;
            changed = true;
        }

        if (alignTop)
        {
            // The gap is in table units; in pixels it is the gap times the zoom.
            const float top = (screen.top - oy) / zf;
            oy -= (cT - top) * zf;
        }
        offset = cml::vector2f(ox, oy);
        return changed;
    }

    void Camera::ShowArea(const cml::vector2f& topLeft, const cml::vector2f& bottomRight,
                          const Engine::RECTANGLE<int>& windowRect, const float& timeFactor, const bool& cover)
    {
        const float aw = bottomRight[0] - topLeft[0];
        const float ah = bottomRight[1] - topLeft[1];
        const float w = static_cast<float>(windowRect.right - windowRect.left);
        const float h = static_cast<float>(windowRect.bottom - windowRect.top);
        const float rx = aw / w;
        const float ry = ah / h;
        // rx and ry are table units per pixel. Showing the whole area takes the larger one,
        // covering the window the smaller. An area of 400 by 200 in a window of 800 by 600 gives
        // zoom 2, or 3 with cover.
        const bool widthRules = cover ? !(ry < rx) : rx > ry;
        SetZoom(widthRules ? 1.0f / rx : 1.0f / ry, timeFactor);
        // Read back from the target, since SetZoom may have clamped or fitted the request. The
        // offsets must match the zoom really used, so the zoom is set first.
        const float z = zoom.to;
        float ox = -topLeft[0] * z;
        float oy = -topLeft[1] * z;
        // Centres the other axis. In the example above, 200 spare pixels of height give a shift of
        // 100, while cover overhangs the width by 400 and shifts it by -200.
        if (widthRules)
            oy += (h - ah * z) * 0.5f;
        else
            ox += (w - aw * z) * 0.5f;
        SetOffsetX(ox, timeFactor);
        SetOffsetY(oy, timeFactor);
    }

    unsigned long Camera::GetScreenWidth()
    {
        if (window)
            window->GetQuad();
        // The right edge serves as the width, which holds while the render rectangle starts at 0.
        return Engine::MyEngine::GetInstance()->GetDisplay()->GetRenderRectangle().right;
    }

    unsigned long Camera::GetScreenHeight()
    {
        if (window)
            window->GetQuad();
        return Engine::MyEngine::GetInstance()->GetDisplay()->GetRenderRectangle().bottom;
    }
}
