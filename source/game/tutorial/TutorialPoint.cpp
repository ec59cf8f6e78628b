/*
 * Works out where points and areas lie, relative to a GUI window or to the whole display, and
 * draws animated arrows from one such point to another. Settings are read from XML, on top of an
 * optional template that the manager holds. Positions are computed anew on request, so an arrow
 * follows its windows without storing coordinates. Update advances the animation, the slide and
 * the pulse; Draw turns that state into a rectangle and an angle through GetPlacement. A change of
 * a connected window's quad travels through the point's Changed signal to the arrow's own,
 * provided the point is the arrow's goal.
 */
#include "game/tutorial/TutorialPoint.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Quad.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialRead.h"

#include <algorithm>
#include <cmath>

namespace Tutorial
{
    namespace
    {
        constexpr uint32_t kPointSlotPriority = 0x7FFFFFFF;
        constexpr float kPi = 3.1415927f;

        // The display's render size; without a display both are 0.
        cml::vector2f RenderSize()
        {
            const Engine::RECTANGLE<float> render = Engine::GUISystem::GetRenderQuad().GetBoundingRect();
            return cml::vector2f(render.GetWidth(), render.GetHeight());
        }

        // A relative point on the render rectangle, in whole pixels.
        cml::vector2f OnDisplay(const cml::vector2f& size, const float& u, const float& v)
        {
            // Whole pixels, as the display's unsigned rectangle gives them; never below 0.
            const float x = std::max(size[0] * u, 0.0f);
            const float y = std::max(size[1] * v, 0.0f);
            // Rounds down, so 0.3 of a width of 1366 (409.8) becomes 409.
            return cml::vector2f(std::floor(x), std::floor(y));
        }

        // The unit is the caller's: GetRect passes fractions for the relative area and pixels for
        // the absolute one. Centre (0.5, 0.5) with size (0.25, 0.5) spans 0.375 to 0.625 across
        // and 0.25 to 0.75 down; a zero size collapses to the centre.
        Engine::QUAD<float> AroundCentre(const float& cx, const float& cy, const float (&size)[2])
        {
            const float left = cx - size[0] * 0.5f;
            const float top = cy - size[1] * 0.5f;
            return Engine::QUAD<float>(Engine::RECTANGLE<float>(left, top, left + size[0], top + size[1]));
        }

        const wchar_t* const kPointWho = L"Tutorial::TutorialPoint";
        const wchar_t* const kArrowWho = L"Tutorial::TutorialPointTo";
    }

    // ---- points ----

    TutorialPoint::TutorialPoint(TutorialManager* manager) : manager(manager)
    {
    }

    TutorialPoint::TutorialPoint(TutorialManager* manager, const Engine::XML::Node& element)
        : Engine::NamedObject(element), manager(manager)
    {
        read(element);
    }

    // The slot base is constructed fresh, so the copy inherits no connection. It needs its own
    // ConnectWindow(true) before it reports changes of its window.
    TutorialPoint::TutorialPoint(const TutorialPoint& other)
        : Engine::NamedObject(other), SigSlot::has_slots<SigSlot::multi_threaded_local>(), manager(other.manager)
    {
        CopyFrom(other);
    }

    TutorialPoint::~TutorialPoint()
    {
        if (connected)
            connected->QuadChanged.disconnect(this);
    }

    // Takes over the settings and the window, but neither the name nor the connection nor the
    // listeners of the signals.
    void TutorialPoint::CopyFrom(const TutorialPoint& other)
    {
        window = other.window;
        windowName = other.windowName;
        for (int i = 0; i < 2; ++i)
        {
            relative[i] = other.relative[i];
            absolute[i] = other.absolute[i];
            areaRelative[i] = other.areaRelative[i];
            areaRelativeCentre[i] = other.areaRelativeCentre[i];
            areaAbsolute[i] = other.areaAbsolute[i];
            areaAbsoluteCentre[i] = other.areaAbsoluteCentre[i];
        }
    }

    void TutorialPoint::read(const Engine::XML::Node& element)
    {
        // The template comes first so that the attributes read afterwards have the last word.
        std::wstring prefab;
        if (manager && element.GetAttributeValue(prefab, L"PREFAB"))
        {
            if (const std::shared_ptr<TutorialPoint> found = manager->GetPointPrefab(prefab))
                CopyFrom(*found);
            else
                TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, kPointWho, L" PREFAB \"", prefab,
                                    L"\" names no point template", Engine::XML::Location(element));
        }
        // A level's windows come with its screen, after the tutorial files were read: a name
        // that finds nothing yet is looked up again when the point's page shows.
        if (element.GetAttributeValue(windowName, L"GUIWINDOW"))
            window = LookUpWindow(windowName);
        // The area is centred on the point unless it gets a centre of its own. This copy therefore
        // has to run before RELATIV_AREA_CENTER is read, and it also replaces a centre that came
        // from the template.
        if (ReadPair(element, L"RELATIV", relative, true, kPointWho))
            std::copy(std::begin(relative), std::end(relative), areaRelativeCentre);
        // The same default for the pixel offset, again ahead of ABSOLUT_AREA_CENTER.
        if (ReadPair(element, L"ABSOLUT", absolute, false, kPointWho))
            std::copy(std::begin(absolute), std::end(absolute), areaAbsoluteCentre);
        ReadPair(element, L"RELATIV_AREA_CENTER", areaRelativeCentre, true, kPointWho);
        ReadPair(element, L"ABSOLUT_AREA_CENTER", areaAbsoluteCentre, false, kPointWho);
        ReadPair(element, L"RELATIV_AREA", areaRelative, true, kPointWho);
        ReadPair(element, L"ABSOLUT_AREA", areaAbsolute, false, kPointWho);
    }

    // The relative part picks a spot on the window or display and the pixel offset is added after
    // it. On a 1920 by 1080 display, relative (0.5, 0.5) with absolute (10, -20) gives (970, 520).
    // Every call emits PositionComputed, so asking for the position is not free of side effects.
    cml::vector2f TutorialPoint::GetPosition()
    {
        cml::vector2f position;
        if (window)
        {
            const Engine::QUAD<float>& quad = window->UpdateDrawState().quad;
            position = quad.GetPoint(cml::vector2f(relative[0], relative[1]));
        }
        else
            position = OnDisplay(RenderSize(), relative[0], relative[1]);
        position += cml::vector2f(absolute[0], absolute[1]);
        PositionComputed.emit(*this, position);
        return position;
    }

    // With a window the area lies around areaRelativeCentre inside that window. Without one that
    // centre is not used: the area lies around the point's own position, turned back into a
    // fraction of the display.
    Engine::RECTANGLE<float> TutorialPoint::GetRect()
    {
        Engine::QUAD<float> screen;
        if (window)
        {
            const Engine::QUAD<float> relativeQuad =
                AroundCentre(areaRelativeCentre[0], areaRelativeCentre[1], areaRelative);
            screen = window->UpdateDrawState().quad.GetSubQuad(relativeQuad);
        }
        else
        {
            const cml::vector2f size = RenderSize();
            // Emits PositionComputed as well, so without a window one call of GetRect raises both
            // signals.
            const cml::vector2f p = GetPosition();
            // The clamp has to precede the cast, because converting a negative float to an
            // unsigned integer is undefined. 12.7 becomes 12 and -3 becomes 0.
            const float px = static_cast<float>(static_cast<uint32_t>(std::max(p[0], 0.0f)));
            const float py = static_cast<float>(static_cast<uint32_t>(std::max(p[1], 0.0f)));
            // Without a display the size is 0; dividing by 1 instead keeps infinities and NaN out
            // of the corners.
            const float cx = px / (size[0] == 0.0f ? 1.0f : size[0]);
            const float cy = py / (size[1] == 0.0f ? 1.0f : size[1]);
            const Engine::QUAD<float> relativeQuad = AroundCentre(cx, cy, areaRelative);
            // Corners are rounded one by one. On 1000 by 800, a point at (500, 400) with a
            // relative area of (0.25, 0.5) gives 375 to 625 across and 200 to 600 down.
            screen = Engine::QUAD<float>(OnDisplay(size, relativeQuad.P0[0], relativeQuad.P0[1]),
                                         OnDisplay(size, relativeQuad.P1[0], relativeQuad.P1[1]),
                                         OnDisplay(size, relativeQuad.P2[0], relativeQuad.P2[1]),
                                         OnDisplay(size, relativeQuad.P3[0], relativeQuad.P3[1]));
        }
        // Adding the pixel quad corner by corner shifts the area by the pixel centre and grows it
        // by the pixel size. With centre (0, 0) and size (20, 10), 375 to 625 becomes 365 to 635.
        screen = screen + AroundCentre(areaAbsoluteCentre[0], areaAbsoluteCentre[1], areaAbsolute);
        // A turned window yields a slanted quad; callers get the upright rectangle that encloses
        // it.
        Engine::RECTANGLE<float> rect = screen.GetBoundingRect();
        RectComputed.emit(*this, rect);
        return rect;
    }

    // Joins or leaves the window's signal. Connecting twice is harmless because the old connection
    // is dropped first. A point without a window name is left untouched.
    void TutorialPoint::ConnectWindow(const bool& connect)
    {
        if (windowName.empty())
            return;
        // Leaves through the remembered pointer, not through window, since the lookup below may
        // put a different window there.
        if (connected)
            connected->QuadChanged.disconnect(this);
        connected = nullptr;
        if (!connect)
            return;
        // The result replaces whatever was found earlier. If the name finds nothing, window is
        // null and the point is placed on the display instead.
        window = LookUpWindow(windowName);
        if (!window)
            return;
        window->QuadChanged.connect(this, &TutorialPoint::onWindowQuadChanged, kPointSlotPriority);
        connected = window.get();
    }

    int32_t TutorialPoint::onWindowQuadChanged(Engine::GUIWindow& /*window*/)
    {
        Changed.emit();
        return 0;
    }

    // ---- arrows ----

    TutorialPointTo::TutorialPointTo(TutorialManager* manager) : manager(manager)
    {
    }

    TutorialPointTo::TutorialPointTo(TutorialManager* manager, const Engine::XML::Node& element)
        : Engine::NamedObject(element), manager(manager)
    {
        read(element);
    }

    TutorialPointTo::TutorialPointTo(const TutorialPointTo& other)
        : Engine::NamedObject(other), SigSlot::has_slots<SigSlot::multi_threaded_local>(), manager(other.manager)
    {
        CopyFrom(other);
    }

    TutorialPointTo::~TutorialPointTo() = default;

    // The points are duplicated, so connecting or changing this arrow's points leaves those of the
    // source alone. Where the source has no start or goal, this arrow keeps its own.
    void TutorialPointTo::CopyFrom(const TutorialPointTo& other)
    {
        show = other.show;
        wobble = other.wobble;
        wobblePhase = other.wobblePhase;
        wobbleSpeed = other.wobbleSpeed;
        std::copy(std::begin(other.wobbleFactors), std::end(other.wobbleFactors), wobbleFactors);
        move = other.move;
        movePosition = other.movePosition;
        moveSpeed = other.moveSpeed;
        moveMaxRel = other.moveMaxRel;
        moveMaxAbs = other.moveMaxAbs;
        sizeRel = other.sizeRel;
        sizeAbs = other.sizeAbs;
        animation = other.animation;
        if (other.start)
            start = std::make_shared<TutorialPoint>(*other.start);
        if (other.goal)
            goal = std::make_shared<TutorialPoint>(*other.goal);
        connectGoal();
    }

    void TutorialPointTo::connectGoal()
    {
        // The goal may have been replaced: every point this arrow listened to is left by
        // has_slots when it goes, and the current goal is joined once.
        if (goal)
        {
            goal->Changed.disconnect(this);
            goal->Changed.connect(this, &TutorialPointTo::onGoalChanged, kPointSlotPriority);
        }
    }

    void TutorialPointTo::read(const Engine::XML::Node& element)
    {
        std::wstring prefab;
        if (manager && element.GetAttributeValue(prefab, L"PREFAB"))
        {
            if (const std::shared_ptr<TutorialPointTo> found = manager->GetPointToPrefab(prefab))
                CopyFrom(*found);
            else
                TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, kArrowWho, L" PREFAB \"", prefab,
                                    L"\" names no arrow template", Engine::XML::Location(element));
        }
        // A START or GOAL child replaces the template's point as a whole; the two are not merged.
        // To build on a point template, the child names its own PREFAB.
        if (const Engine::XML::Node* point = element.GetChild(L"START", -1, false))
            start = std::make_shared<TutorialPoint>(manager, *point);
        if (const Engine::XML::Node* point = element.GetChild(L"GOAL", -1, false))
        {
            if (goal)
                goal->Changed.disconnect(this);
            goal = std::make_shared<TutorialPoint>(manager, *point);
        }
        // Has to follow the replacement above, so that the arrow listens to the goal it ends up
        // with, be it the template's or the element's.
        connectGoal();
        // Without this child the arrow's look and motion stay as the template or the defaults left
        // them.
        const Engine::XML::Node* arrow = element.GetChild(L"PFEIL", -1, false);
        if (!arrow)
            return;
        std::wstring name;
        if (arrow->GetAttributeValue(name, L"ANIMATION"))
            animation = CloneAnimation(name);
        arrow->GetAttributeValue(show, L"SHOW");
        ReadFinite(*arrow, L"SIZE_REL", sizeRel, kArrowWho);
        ReadFinite(*arrow, L"SIZE_ABS", sizeAbs, kArrowWho);
        arrow->GetAttributeValue(move, L"MOVE_PFEIL");
        ReadFinite(*arrow, L"MOVE_SPEED", moveSpeed, kArrowWho);
        ReadFinite(*arrow, L"MOVE_MAX_REL", moveMaxRel, kArrowWho);
        ReadFinite(*arrow, L"MOVE_MAX_ABS", moveMaxAbs, kArrowWho);
        arrow->GetAttributeValue(wobble, L"WOBBLE");
        ReadFinite(*arrow, L"WOBBLE_SPEED", wobbleSpeed, kArrowWho);
        // Length at phase 1 (and 0 unless a second value), width at phase 1 (and 0 unless a fourth).
        float read[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        size_t count = 0;
        if (ReadFinites(*arrow, L"WOBBLE_FAKTOR", read, 4, count, kArrowWho))
        {
            // Slots 0 and 1 hold the length factor at phase 1 and 0, slots 2 and 3 the width
            // factor. The values 1.2 0.8 1 let the length swing between 0.8 and 1.2 at constant
            // width; a single value fixes the length factor and leaves the width factors alone.
            wobbleFactors[0] = wobbleFactors[1] = read[0];
            if (count > 1)
                wobbleFactors[1] = read[1];
            if (count > 2)
                wobbleFactors[2] = wobbleFactors[3] = read[2];
            if (count > 3)
                wobbleFactors[3] = read[3];
        }
    }

    void TutorialPointTo::Update(const float& dt)
    {
        if (animation)
            animation->Update(dt);
        if (move)
        {
            movePosition += dt * moveSpeed;
            // The sign of moveSpeed is the current direction. From 0.9 at speed 2, a dt of 0.1
            // reaches 1.1, is held at 1 and turns back. Without the clamp, a shorter next step
            // could stay outside the range and reverse the direction again.
            if (movePosition <= 0.0f || movePosition >= 1.0f)
            {
                movePosition = std::clamp(movePosition, 0.0f, 1.0f);
                moveSpeed = -moveSpeed;
            }
        }
        // The phase runs from 0 to 2, the way there and back, so speed 1 completes a full pulse
        // per unit of dt. GetPlacement folds it to 0 to 1.
        if (wobble)
            wobblePhase = std::fmod(wobblePhase + wobbleSpeed * dt * 2.0f, 2.0f);
    }

    // Gives the arrow as if it pointed right, plus the angle by which to turn it about the middle
    // of its left edge. The output is filled in only when the result is true.
    bool TutorialPointTo::GetPlacement(Placement& out)
    {
        if (!show || !start || !goal || !animation)
            return false;
        cml::vector2f s = start->GetPosition();
        cml::vector2f g = goal->GetPosition();
        cml::vector2f d = g - s;
        float length = std::hypot(d[0], d[1]);
        // Coinciding points have no direction, and the divisions by length below would fail. The
        // negated comparison also rejects NaN.
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        if (move)
        {
            // Both ends move back from the goal by the same amount, which keeps length and
            // direction. From (100, 100) to (300, 100), with moveMaxRel 0.1, moveMaxAbs 10 and
            // position 1, the shift is 20 + 10 = 30 pixels, giving (70, 100) and (270, 100).
            const cml::vector2f offset = d * (moveMaxRel * movePosition) + (d / length) * (moveMaxAbs * movePosition);
            s -= offset;
            g -= offset;
            d = g - s;
            length = std::hypot(d[0], d[1]);
        }
        const cml::vector2f n = d / length;
        float angle;
        // The arctangent covers only the right half circle, so directions to the left add half a
        // turn, and vertical ones are set directly to avoid dividing by zero. As y grows
        // downwards, a quarter turn points down and three quarters point up.
        if (n[0] < 0.0f)
            angle = std::atan(n[1] / n[0]) + kPi;
        else if (n[0] == 0.0f)
            angle = n[1] >= 0.0f ? 1.5707964f : 4.712389f;
        else
            angle = std::atan(n[1] / n[0]);
        // Half the thickness: a pixel part plus a share of the shorter display side. With sizeAbs
        // 20 and sizeRel 0.1 on 1920 by 1080 this is 10 + 54 = 64.
        float half = sizeAbs * 0.5f;
        if (sizeRel > 0.0f)
        {
            const cml::vector2f render = RenderSize();
            half += std::min(render[0], render[1]) * sizeRel * 0.5f;
        }
        // A still arrow is stretched over the full distance from start to goal, whatever its
        // picture's proportions.
        if (!wobble)
        {
            out.rect = Engine::RECTANGLE<float>(s[0], s[1] - half, s[0] + length, s[1] + half);
            out.angle = angle;
            return true;
        }
        // A pulsing arrow takes its length from the picture's proportions, so it needs a frame
        // with a height to divide by.
        const Engine::Animation2D::Frame* frame = animation->GetCurrentFrame();
        if (!frame || frame->height <= 0)
            return false;
        // Folds the phase into a rise and a fall: 0.5 stays 0.5, and 1.5 comes back as 0.5.
        float p = wobblePhase;
        if (p >= 1.0f)
            p = 2.0f - p;
        const float widthFactor = (wobbleFactors[2] - wobbleFactors[3]) * p + wobbleFactors[3];
        const float lengthFactor = (wobbleFactors[0] - wobbleFactors[1]) * p + wobbleFactors[1];
        // A 200 by 100 frame with half 64 and factor 1 gives 256 pixels. This does not depend on
        // the distance, so the arrow may begin short of the start point or beyond it.
        const float arrowLength =
            static_cast<float>(frame->width) / static_cast<float>(frame->height) * 2.0f * half * lengthFactor;
        const float w = widthFactor * half;
        // From the base point on along the direction, so that the arrow ends at the goal. Turned
        // half round with a negative width, the same corners would come mirrored, and a renderer
        // that culls back faces would drop them; the arrow's picture is the same upside down.
        const cml::vector2f base = s + n * (length - arrowLength);
        out.rect = Engine::RECTANGLE<float>(base[0], base[1] - w, base[0] + arrowLength, base[1] + w);
        out.angle = angle;
        return true;
    }

    void TutorialPointTo::Draw(Engine::GUIWindow& window)
    {
        Placement placement;
        if (!GetPlacement(placement))
            return;
        const std::shared_ptr<Engine::GUISystem> gui = Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock();
        Engine::ISprite* const sprite = gui ? gui->GetSprite() : nullptr;
        if (!sprite)
            return;
        sprite->Flush();
        window.UpdateDrawState();
        Engine::SpriteDrawParams params;
        window.GetDrawState().GetColor(params.color, static_cast<Engine::GUIColorFlags::Enumeration>(
                                                         Engine::GUIColorFlags::ONE | Engine::GUIColorFlags::A |
                                                         Engine::GUIColorFlags::USE_ALPHA_VALUE));
        // The pivot, the middle of the left edge, must match the rectangle from GetPlacement; with
        // another pivot the turned arrow would miss its goal.
        const Engine::Transform2D transform(placement.rect, placement.angle, cml::vector2f(0.0f, 0.5f),
                                            Engine::Transform2DFlags::RELATIV_TO_SIZE);
        animation->Draw(*sprite, transform, params, Engine::Animation2D::kCurrentStep);
        sprite->Flush();
    }

    Engine::RECTANGLE<float> TutorialPointTo::GetGoalRect()
    {
        // Without a goal the result is an empty rectangle at the origin.
        return goal ? goal->GetRect() : Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // The start is connected too, which renews its window lookup, but the arrow listens to the
    // goal alone: a moving start window raises no Changed here and shows up at the next
    // GetPlacement.
    void TutorialPointTo::ConnectWindows(const bool& connect)
    {
        if (start)
            start->ConnectWindow(connect);
        if (goal)
            goal->ConnectWindow(connect);
    }

    int32_t TutorialPointTo::onGoalChanged()
    {
        Changed.emit();
        return 0;
    }
}
