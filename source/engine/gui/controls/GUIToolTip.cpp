/*
 * Runs a tooltip from the first wait to its place on the screen. SetToolTipWindow takes the window
 * to serve and starts the countdown, Update runs it down, and at its end UpdateToolTip sets text,
 * size and position before Show requests the blend. A new window, a far cursor move or a parameter
 * switched off hides it again. contentDirty and placementDirty carry pending work to
 * UpdateToolTip, which Update also calls at each step to keep a visible tooltip current.
 * registeredIn records the GUI system whose set holds the object, so that leaving always addresses
 * that same system.
 */
#include "engine/gui/controls/GUIToolTip.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        void guiToolTipLogLine(const GUIToolTip& tip, const wchar_t* text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIToolTip::Load", L" ID: ",
                                 tip.GetObjectId(), L" ", tip.GetName(), text);
        }

        // A vector attribute: two floats, or one for both components.
        void guiToolTipReadVector(const XML::Node& node, const wchar_t* key, cml::vector2f& out)
        {
            // A missing attribute leaves out as it was, so callers put the default there first.
            if (const XML::Attribute* attribute = node.GetAttribute(key))
            {
                float values[2];
                attribute->GetValueList(L' ').GetFloat2(values, false);
                out = cml::vector2f(values[0], values[1]);
            }
        }

        // Corners run from the top left by way of the top right and bottom right to the bottom
        // left. With 0 for both sizes it serves as the empty quad.
        QUAD<float> rectQuad(const float& width, const float& height)
        {
            return QUAD<float>(cml::vector2f(0.0f, 0.0f), cml::vector2f(width, 0.0f), cml::vector2f(width, height),
                               cml::vector2f(0.0f, height));
        }
    }

    GUIToolTip::GUIToolTip(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::TOOLTIP;
        if (system)
        {
            system->RegisterToolTip(this);
            registeredIn = system;
        }
    }

    // The base is built with the system alone; the settings follow through applyVlg. The copy
    // registers itself separately, because registration belongs to the object and is not among the
    // copied values.
    GUIToolTip::GUIToolTip(const GUIToolTip& src) : GUIWindow(src.GetGUISystem())
    {
        if (GetGUISystem())
        {
            GetGUISystem()->RegisterToolTip(this);
            registeredIn = GetGUISystem();
        }
        type = GUIWindowType::TOOLTIP;
        applyVlg(src, false);
    }

    GUIToolTip::~GUIToolTip()
    {
        // Both links to this object are cut here: the system's set and the slot on the served
        // window's parameter. Either one left behind would call a destroyed tooltip.
        if (registeredIn)
            registeredIn->UnregisterToolTip(this);
        disconnectServed();
    }

    GUIToolTip* GUIToolTip::Clone() const
    {
        return new GUIToolTip(*this);
    }

    // Does the same as Clone: the copy constructor passes false for the subwindows.
    GUIToolTip* GUIToolTip::CloneWithSubWindows() const
    {
        return new GUIToolTip(*this);
    }

    void GUIToolTip::SetGUISystem(GUISystem* value)
    {
        // The old system is left before the base class changes its pointer, and registeredIn stays
        // null in between, so the tooltip is never recorded in two sets. Passing null only leaves.
        if (registeredIn)
            registeredIn->UnregisterToolTip(this);
        registeredIn = nullptr;
        GUIWindow::SetGUISystem(value);
        if (value)
        {
            value->RegisterToolTip(this);
            registeredIn = value;
        }
    }

    void GUIToolTip::DetachGUISystem(GUISystem* value)
    {
        // A detached tooltip leaves the set, so no system calls it after its own end.
        if (registeredIn)
            registeredIn->UnregisterToolTip(this);
        // Cleared so that the destructor does not unregister a second time.
        registeredIn = nullptr;
        GUIWindow::DetachGUISystem(value);
    }

    void GUIToolTip::applyVlg(const GUIToolTip& src, bool withSubWindows)
    {
        GUIWindow::applyVlg(src, withSubWindows);
        // Raised rather than copied: the receiver has to fill its own text and place its own
        // shape, whatever the source had already finished.
        contentDirty = true;
        placementDirty = true;
        toolTipId = src.toolTipId;
        remainingWait = src.remainingWait;
        waitTime = src.waitTime;
        ownWaitTime = src.ownWaitTime;
        canFitText = src.canFitText;
        onRequest = src.onRequest;
        offRequest = src.offRequest;
        enabled = src.enabled;
        posOffset = src.posOffset;
        fallbackPosOffset = src.fallbackPosOffset;
        sizeOffset = src.sizeOffset;
        defaultSizeAbsolut = src.defaultSizeAbsolut;
        defaultSizeRelativ = src.defaultSizeRelativ;
        anchor = src.anchor;
        fallbackAnchor = src.fallbackAnchor;
        cursorPosition = src.cursorPosition;
        restPosition = src.restPosition;
        maxMoveDistance = src.maxMoveDistance;
        shown = src.shown;
        changePosAndSize = src.changePosAndSize;
    }

    // Values are layered: first those of the prefab, then the node's own attributes over them. An
    // attribute that is absent therefore keeps the prefab's or the present value.
    void GUIToolTip::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiToolTipLogLine(*this, L": Loading started!");
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            // A tooltip prefab hands over the tooltip settings too; any other window type can give
            // only its window part.
            if (const auto* tip = dynamic_cast<const GUIToolTip*>(found.get()))
                applyVlg(*tip, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        // Passes true because the prefab was already applied above; applying it again would be
        // repeated work over the same values.
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"TOOLTIP_PARAMS"))
        {
            unsigned long id = 0;
            if (params->GetAttributeValue(id, L"TOOLTIP_ID"))
                toolTipId = uint32_t(id);
            params->GetAttributeValue(ownWaitTime, L"WAITTIMER");
            params->GetAttributeValue(maxMoveDistance, L"MAX_MOVE_DISTANCE");
            params->GetAttributeValue(changePosAndSize, L"CHANGE_POS_AND_SIZE");
            guiToolTipReadVector(*params, L"SIZE_OFFSET_ABSOLUT", sizeOffset);
            params->GetAttributeValue(canFitText, L"CAN_FIT_TEXT");
            guiToolTipReadVector(*params, L"POS_OFFSET_ABSOLUT", posOffset);
            // The fallback starts equal to the main offset, replacing even one that came from a
            // prefab. If neither fallback attribute is given, both pairs stay equal, and correct()
            // then slides the tooltip instead of placing it anew.
            fallbackPosOffset = posOffset;
            guiToolTipReadVector(*params, L"POS_OFFSET_ABSOLUT_AUSWEICH", fallbackPosOffset);
            guiToolTipReadVector(*params, L"ANCHOR_RELATIV", anchor);
            fallbackAnchor = anchor;
            guiToolTipReadVector(*params, L"ANCHOR_RELATIV_AUSWEICH", fallbackAnchor);
            guiToolTipReadVector(*params, L"DEFAULT_SIZE_RELATIV", defaultSizeRelativ);
            guiToolTipReadVector(*params, L"DEFAULT_SIZE_ABSOLUT", defaultSizeAbsolut);
            params->GetAttributeValue(enabled, L"ENABLED");
            if (const XML::Node* element = params->FindChild(L"BLENDGOAL_ON"))
                onRequest = BlendToAnimGoalParams(*element);
            if (const XML::Node* element = params->FindChild(L"BLENDGOAL_OFF"))
                offRequest = BlendToAnimGoalParams(*element);
        }
        guiToolTipLogLine(*this, L": Loading finished!");
    }

    // Looks the parameter up at each use instead of keeping a pointer. The id is compared as well,
    // so a parameter returned for another id counts as none. The lookup uses the present
    // toolTipId, so disconnectServed finds the connected parameter only while that id is
    // unchanged.
    GUIToolTippParam* GUIToolTip::servedParam() const
    {
        if (!servedWindow)
            return nullptr;
        GUIToolTippParam* param = servedWindow->GetToolTipParam(toolTipId);
        return param && param->toolTipId == toolTipId ? param : nullptr;
    }

    void GUIToolTip::disconnectServed()
    {
        if (GUIToolTippParam* param = servedParam())
            param->EnableChanged.disconnect(this);
    }

    double GUIToolTip::waitFor(const GUIToolTippParam* param) const
    {
        // A negative waitTimer means the parameter sets no wait: -1 gives ownWaitTime, while 0 is
        // a real value and shows the tooltip without delay.
        if (param && param->waitTimer >= 0.0)
            return param->waitTimer;
        return ownWaitTime;
    }

    // Switches to another window, or to none with null. The old window is hidden and disconnected
    // before the new one is looked at, and a window without a parameter for this tooltip id is not
    // kept.
    void GUIToolTip::SetToolTipWindow(std::shared_ptr<GUIWindow> window)
    {
        if (shown)
            Show(false);
        // Must come before the reset, because servedParam finds the parameter through
        // servedWindow.
        disconnectServed();
        servedWindow.reset();
        if (window)
        {
            GUIToolTippParam* param = window->GetToolTipParam(toolTipId);
            if (param && param->toolTipId == toolTipId)
            {
                servedWindow = std::move(window);
                param->EnableChanged.connect(this, &GUIToolTip::onParamEnableChanged, kSlotPriority);
            }
        }
        GUIToolTippParam* param = servedParam();
        // Both sides have to agree: the parameter's enable and the tooltip's own enabled. A
        // disabled parameter still leaves the window served and connected, so switching it on
        // later can arm the tooltip.
        armed = param && param->enable && enabled;
        waitTime = armed ? waitFor(param) : ownWaitTime;
        if (servedWindow && armed)
        {
            remainingWait = waitTime;
            WindowSet.emit(*this, *servedWindow);
        }
        else
            Show(false);
        // The distance allowed by maxMoveDistance counts from here until Show(true) sets a new
        // rest position.
        restPosition = cursorPosition;
        contentDirty = true;
    }

    void GUIToolTip::SetCursorPosition(const cml::vector2f& position)
    {
        cursorPosition = position;
        // Measured from restPosition and not from the previous call, so small steps add up. With a
        // limit of 10 and a rest at (100, 100), a cursor at (108, 108) is about 11.3 away: a shown
        // tooltip blends off, a hidden one starts its wait again.
        if (maxMoveDistance >= 0.0f && (position - restPosition).length() > maxMoveDistance)
        {
            if (shown)
            {
                Show(false);
                placementDirty = true;
                return;
            }
            remainingWait = waitTime;
        }
        placementDirty = true;
    }

    void GUIToolTip::Show(const bool& show)
    {
        // Repeated calls end here, so callers may ask for Show(false) without checking the state
        // and no second blend is requested.
        if (show == shown)
            return;
        // Each use gets a fresh copy: the call spends the copy's delete type, and the stored
        // request must remove waiting requests every time, not only the first.
        if (show)
        {
            restPosition = cursorPosition;
            shown = true;
            BlendToAnimGoalParams request = onRequest;
            BlendToAnimGoal(request);
        }
        else
        {
            shown = false;
            BlendToAnimGoalParams request = offRequest;
            BlendToAnimGoal(request);
        }
    }

    // Reacts while the window is still served: switching the parameter on starts a full wait
    // again, switching it off disarms and hides at once.
    int32_t GUIToolTip::onParamEnableChanged(GUIWindow&, const bool& value)
    {
        if (value && enabled)
        {
            armed = true;
            waitTime = waitFor(servedParam());
            remainingWait = waitTime;
        }
        else
        {
            armed = false;
            Show(false);
        }
        return 0;
    }

    void GUIToolTip::Update(TimeMeasure& time, const bool& parentVisible)
    {
        UpdateToolTip();
        // The wait passes below zero once, which makes Show(true) happen once per countdown. A
        // wait of 0.5 with steps of 0.2 goes 0.3, 0.1, -0.1 and shows at the third step.
        if (servedWindow && armed && remainingWait >= 0.0)
        {
            remainingWait -= double(time.GetDeltaF(false));
            if (remainingWait < 0.0)
            {
                // The call at the top of Update may still have been held back by the wait. This
                // one sees it expired, so text, size and position are ready before the blend
                // begins.
                UpdateToolTip();
                Show(true);
            }
            else
                StepDue::Within(remainingWait);
        }
        GUIWindow::Update(time, parentVisible);
    }

    // The reference for moving and resizing the shape: the parent, else the whole screen, else an
    // empty quad when there is no system either.
    QUAD<float> GUIToolTip::parentQuad()
    {
        if (GetParent())
            return GetParent()->GetQuad();
        if (GetGUISystem())
            return GetGUISystem()->GetScreenQuad();
        return rectQuad(0.0f, 0.0f);
    }

    // Computed afresh because place and correct change the shape and the next measurement has to
    // see the result.
    QUAD<float> GUIToolTip::ownQuad()
    {
        QUAD<float> quad = rectQuad(0.0f, 0.0f);
        ComputeQuadUncached(quad, false);
        return quad;
    }

    // Moves the shape so that the anchor point, a fraction of its own rectangle, lands on the
    // cursor plus the offset. For left 100, right 200 and anchor 0.5 the point is 150; with the
    // cursor at 300 and an offset of 20 the move is 170, which puts the point at 320. Repeating
    // the call moves it by 0.
    void GUIToolTip::place(const cml::vector2f& useAnchor, const cml::vector2f& useOffset)
    {
        const RECTANGLE<float> r = ownQuad().GetBoundingRect();
        const cml::vector2f point(r.left + (r.right - r.left) * useAnchor[0],
                                  r.top + (r.bottom - r.top) * useAnchor[1]);
        GetCurrentState().shape.Move(parentQuad(), cursorPosition - point + useOffset);
        InvalidateFromState();
    }

    // Brings an overflowing tooltip back by one of two ways: if a separate fallback is set, it is
    // placed anew with that; otherwise it is shifted by exactly the overflow.
    void GUIToolTip::correct(const cml::vector2f& overflow)
    {
        if (anchor != fallbackAnchor || posOffset != fallbackPosOffset)
        {
            cml::vector2f useAnchor(0.0f, 0.0f);
            cml::vector2f useOffset = posOffset;
            for (int axis = 0; axis < 2; ++axis)
                if (overflow[axis] != 0.0f)
                {
                    useAnchor[axis] = fallbackAnchor[axis];
                    useOffset[axis] = fallbackPosOffset[axis];
                }
            place(useAnchor, useOffset);
        }
        else
        {
            GetCurrentState().shape.Move(parentQuad(), overflow);
            InvalidateFromState();
        }
    }

    void GUIToolTip::UpdateToolTip()
    {
        GUIToolTippParam* served = servedParam();
        // Nothing is filled in while the wait still runs; contentDirty stays raised until then.
        if (served && served->enable && remainingWait <= 0.0)
        {
            // Handlers of TextQuery get this copy, so their changes last for this call only.
            // fitText is read from it after the signal, which lets a handler decide about the fit.
            GUIToolTippParam param(*served);
            if (contentDirty)
            {
                if (changePosAndSize)
                {
                    GUIShape& shape = GetCurrentState().shape;
                    // A negative size in the parameter means the tooltip's default, judged for
                    // each component alone; 0 is taken as a size.
                    const auto pick = [](const float& own, const float& fallback) {
                        return own >= 0.0f ? own : fallback;
                    };
                    shape.SetRelativ(rectQuad(pick(param.defaultSizeRelativ[0], defaultSizeRelativ[0]),
                                              pick(param.defaultSizeRelativ[1], defaultSizeRelativ[1])));
                    shape.SetAbsolut(rectQuad(pick(param.defaultSizeAbsolut[0], defaultSizeAbsolut[0]),
                                              pick(param.defaultSizeAbsolut[1], defaultSizeAbsolut[1])));
                    InvalidateFromState();
                    placementDirty = true;
                }
                GetCurrentState().GetTextures(GUITextureState::BACKGROUND).SetAnimation(param.GetAnimation());
            }
            std::wstring text;
            param.GetText(text);
            std::wstring old;
            GetTextObject().GetText(old);
            TextQuery.emit(*this, *servedWindow, param, text);
            GetTextObject().SetText(text, false);
            // The fit is repeated only for a new text or new content, since this code runs at
            // every update of a visible tooltip.
            if ((text != old || contentDirty) && changePosAndSize && param.fitText && canFitText)
            {
                FitShapeToText();
                GetCurrentState().shape.Resize(parentQuad(), sizeOffset, 2, true);
                InvalidateFromState();
                placementDirty = true;
            }
            contentDirty = false;
        }
        // Needs a system for the screen rectangle. Without one, or with changePosAndSize off, the
        // flag stays raised.
        if (placementDirty && changePosAndSize && GetGUISystem())
        {
            const RECTANGLE<float> screen = GetGUISystem()->GetScreenQuad().GetBoundingRect();
            place(anchor, posOffset);
            const cml::vector2f far = ownQuad().GetPoint(cml::vector2f(1.0f, 1.0f));
            // Zero or negative: with the screen's right edge at 800 and the tooltip's at 830, the
            // horizontal value is -30, the way back to the left.
            const cml::vector2f over(std::min(screen.right - far[0], 0.0f), std::min(screen.bottom - far[1], 0.0f));
            if (over != cml::vector2f(0.0f, 0.0f))
                correct(over);
            // Measured again after the first correction and checked last, so the top left corner
            // wins when the tooltip slides. At 900 wide on a screen of 800 it first slides to -100
            // and then back to 0.
            const cml::vector2f near = ownQuad().GetPoint(cml::vector2f(0.0f, 0.0f));
            const cml::vector2f under(std::max(screen.left - near[0], 0.0f), std::max(screen.top - near[1], 0.0f));
            if (under != cml::vector2f(0.0f, 0.0f))
                correct(under);
            placementDirty = false;
        }
    }
}
