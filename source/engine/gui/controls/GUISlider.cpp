/*
 * Keeps a value within a range and shows it as the position of a knob window along a rail. Button
 * clicks, knob drags, rail clicks and held direction actions all end in SetValue, which clamps and
 * snaps the value, places the knob, emits the change signals and refreshes the label.
 * UpdateSliderPosition turns the value into a knob position, and onSliderMoved does the reverse.
 * The parts are looked up by name at each use, so their names must be set and the subwindows
 * present before connectParts runs.
 */
#include "engine/gui/controls/GUISlider.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/input/Cursor.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        void guiSliderLogLine(const GUISlider& slider, const wchar_t* text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUISlider::Load", L" ID: ",
                                 slider.GetObjectId(), L" ", slider.GetName(), text);
        }

        // Width (mean of top and bottom edges) and height (mean of the side edges) of a quad.
        cml::vector2f extent(const QUAD<float>& q)
        {
            // Opposite edges are averaged, so the result also holds for a rotated or slightly
            // uneven quad, where corner coordinates alone would not give the size.
            return cml::vector2f(((q.P1 - q.P0).length() + (q.P2 - q.P3).length()) * 0.5f,
                                 ((q.P2 - q.P1).length() + (q.P0 - q.P3).length()) * 0.5f);
        }

        cml::vector2f centre(const QUAD<float>& q)
        {
            return (q.P0 + q.P1 + q.P2 + q.P3) * 0.25f;
        }

        // The unit vector from a to b, or nothing for a degenerate edge.
        cml::vector2f direction(const cml::vector2f& a, const cml::vector2f& b)
        {
            const cml::vector2f d = b - a;
            const float length = d.length();
            return length > 0.0f ? cml::vector2f(d / length) : cml::vector2f(0.0f, 0.0f);
        }
    }

    GUISlider::GUISlider(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::SLIDER;
    }

    GUISlider::GUISlider(const GUISlider& src, bool withSubWindows) : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::SLIDER;
        applyVlg(src, withSubWindows);
    }

    GUISlider::~GUISlider() = default;

    GUISlider* GUISlider::Clone() const
    {
        return new GUISlider(*this, false);
    }

    GUISlider* GUISlider::CloneWithSubWindows() const
    {
        return new GUISlider(*this, true);
    }

    // Returns null for an empty name or a part that is not there. All parts are optional, so
    // callers have to check the result.
    std::shared_ptr<GUIWindow> GUISlider::part(const std::wstring& name) const
    {
        std::shared_ptr<GUIWindow> found;
        if (!name.empty())
            GetSubWindow(found, name);
        return found;
    }

    std::shared_ptr<GUIWindow> GUISlider::GetLabelWindow() const
    {
        return part(labelName);
    }

    // May run repeatedly, as it does in Load after a prefab was applied. Disconnecting first keeps
    // one connection per part; a doubled one would make a single click step twice.
    void GUISlider::connectParts()
    {
        for (const std::wstring* name : {&minusName, &plusName})
            if (const std::shared_ptr<GUIWindow> button = part(*name))
            {
                button->Clicked.disconnect(this);
                button->Clicked.connect(this, &GUISlider::onPlusMinusClicked);
            }
        if (const std::shared_ptr<GUIWindow> knob = part(sliderName))
        {
            knob->Moved.disconnect(this);
            knob->Moved.connect(this, &GUISlider::onSliderMoved);
        }
        if (const std::shared_ptr<GUIWindow> rail = part(railName))
        {
            rail->Clicked.disconnect(this);
            rail->Clicked.connect(this, &GUISlider::onRailClicked);
        }
    }

    void GUISlider::applyVlg(const GUISlider& src, bool withSubWindows)
    {
        // The names are left alone when the slider is applied to itself; the steps after the copy
        // still run and bring parts, label and knob up to date.
        const bool other = &src != this;
        if (other)
        {
            minusName = src.minusName;
            plusName = src.plusName;
            sliderName = src.sliderName;
        }
        minimum = src.minimum;
        maximum = src.maximum;
        value = src.value;
        granularity = src.granularity;
        plusMinusChange = src.plusMinusChange;
        vertical = src.vertical;
        if (other)
            railName = src.railName;
        canChangeSliderSize = src.canChangeSliderSize;
        if (other)
            labelName = src.labelName;
        autoUpdateLabel = src.autoUpdateLabel;
        GUIWindow::applyVlg(src, withSubWindows);
        // Parts can be found only once the base copy has brought in the subwindows, so connecting,
        // labelling and placing the knob come after it.
        connectParts();
        if (autoUpdateLabel)
            updateLabel();
        UpdateSliderPosition();
    }

    void GUISlider::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiSliderLogLine(*this, L": Loading started!");
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            if (const auto* slider = dynamic_cast<const GUISlider*>(found.get()))
                applyVlg(*slider, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"SLIDER_PARAMS"))
        {
            params->GetAttributeValue(minusName, L"MINUS");
            params->GetAttributeValue(plusName, L"PLUS");
            params->GetAttributeValue(sliderName, L"SLIDER");
            params->GetAttributeValue(railName, L"SLIDER_RAIL");
            // Needs the four names read just above. The label is not connected to anything, so its
            // name can follow later.
            connectParts();
            params->GetAttributeValue(labelName, L"LABEL");
            params->GetAttributeValue(autoUpdateLabel, L"AUTO_UPDATE_LABEL");
            params->GetAttributeValue(maximum, L"MAX_VALUE");
            params->GetAttributeValue(minimum, L"MIN_VALUE");
            // Stored as read, without the clamping and snapping that SetValue does.
            params->GetAttributeValue(value, L"ACT_VALUE");
            params->GetAttributeValue(canChangeSliderSize, L"CAN_CHANGE_SLIDER_SIZE");
            params->GetAttributeValue(plusMinusChange, L"PLUS_MINUS_CHANGE");
            params->GetAttributeValue(granularity, L"GRANULARITY");
            params->GetAttributeValue(vertical, L"VERTICAL");
            bool horizontal = true;
            // HORIZONTAL is the opposite of VERTICAL and wins when both are given; without it the
            // direction read before stays.
            if (params->GetAttributeValue(horizontal, L"HORIZONTAL"))
                vertical = !horizontal;
            UpdateSliderPosition();
        }
        if (autoUpdateLabel)
            updateLabel();
        guiSliderLogLine(*this, L": Loading finished!");
    }

    // A range whose minimum lies above its maximum collapses to the minimum. A NaN also ends up at
    // the minimum, because of the order of the arguments.
    float GUISlider::clampToRange(const float& v) const
    {
        if (minimum > maximum)
            return minimum;
        return std::max(minimum, std::min(v, maximum));
    }

    // Rounds to the nearest multiple of granularity, counted from 0 and not from the minimum. With
    // granularity 4 and a range of 1 to 10, 5 becomes 4, while 10 rounds to 12 and is clamped back
    // to 10. Without a positive granularity the value comes back unchanged and unclamped.
    float GUISlider::Snap(const float& v) const
    {
        if (!(granularity > 0.0f))
            return v;
        // The quotient stays in single precision so that positive values snap as they always
        // did; the floor in double precision rounds negatives the same way and cannot overflow
        // for a tiny granularity. Rounding may pass the range's ends, so it is clamped again.
        const float quotient = v / granularity;
        // Adding 0.5 before the floor sends halves upwards: 2.5 steps become 3, and -2.5 become
        // -2.
        const double steps = std::floor(double(quotient) + 0.5);
        return clampToRange(float(steps * double(granularity)));
    }

    bool GUISlider::SetValue(const float& newValue)
    {
        float v = clampToRange(newValue);
        v = Snap(v);
        // A change of 0.0001 or less counts as none: the value stays, no signal is emitted and the
        // knob is not moved. Callers that must reset the knob do so themselves.
        if (std::fabs(v - value) <= 0.0001f)
            return false;
        const float previous = value;
        value = v;
        // Value and knob are updated before the signals, so listeners find the slider in its new
        // state.
        UpdateSliderPosition();
        SliderChanged.emit(*this, v);
        SliderChangedFrom.emit(*this, v, previous);
        if (autoUpdateLabel)
            updateLabel();
        return true;
    }

    void GUISlider::updateLabel()
    {
        const std::shared_ptr<GUIWindow> label = GetLabelWindow();
        // Leaving here also skips the language connection below, so a slider without a usable
        // label does not subscribe through this call.
        if (!label || !label->GetCurrentState().options.GetCanChangeText(0))
            return;
        std::wstring shown;
        label->GetTextObject().FormatText(shown, value);
        // Connected anew each time, so that a copied slider follows the language too.
        if (TextManager* const texts = MyEngine::GetInstance()->GetTextManager())
        {
            LanguageManager& languages = texts->GetLanguageManager();
            languages.LanguageChanged.disconnect(this);
            languages.LanguageChanged.connect(this, &GUISlider::onLanguageChanged);
        }
    }

    int32_t GUISlider::onLanguageChanged(const std::wstring&)
    {
        if (autoUpdateLabel)
            updateLabel();
        return 0;
    }

    // Moves the knob to match the value. It uses the knob's relative quad, in which 0 to 1 spans
    // the full travel, and keeps the knob's size and angle.
    void GUISlider::UpdateSliderPosition()
    {
        const std::shared_ptr<GUIWindow> knob = part(sliderName);
        if (!knob)
            return;
        GUIShape& shape = knob->GetCurrentState().shape;
        QUAD<float> q = shape.GetRelativ(0);
        const cml::vector2f c = centre(q);
        const cml::vector2f size = extent(q);
        const cml::vector2f zero(0.0f, 0.0f);
        // Clears the absolute part of the shape so that the relative quad alone decides where the
        // knob stands.
        shape.SetAbsolut(QUAD<float>(zero, zero, zero, zero));
        // An empty range has no position along the rail: the knob rests at the minimum's end.
        const float range = maximum - minimum;
        const float f = range != 0.0f ? (value - minimum) / range : 0.0f;
        // Computes the centre so that the knob's edges stay within 0 and 1. With size 0.2 and a
        // range of 0 to 10, value 0 gives 0.1, value 5 gives 0.5 and value 10 gives 0.9.
        cml::vector2f target((1.0f - size[0]) * f + size[0] * 0.5f, (1.0f - size[1]) * f + size[1] * 0.5f);
        if (vertical)
        {
            // Across the direction of travel the knob keeps its present centre. A knob as long as
            // the rail has no room to move, so the value is set to the middle of the range, which
            // matches the 0.5 used in onSliderMoved.
            target[0] = c[0];
            if (size[1] >= 1.0f)
                value = (maximum + minimum) * 0.5f;
        }
        else
        {
            target[1] = c[1];
            if (size[0] >= 1.0f)
                value = (maximum + minimum) * 0.5f;
        }
        // All four corners move by the same amount, which leaves the knob's shape as it was.
        const cml::vector2f shift = target - c;
        q.P0 += shift;
        q.P1 += shift;
        q.P2 += shift;
        q.P3 += shift;
        shape.SetRelativ(q);
        knob->InvalidateFromState();
        Invalidate(true, false, false, false, false);
    }

    void GUISlider::SetSliderSize(const float& size)
    {
        const std::shared_ptr<GUIWindow> knob = part(sliderName);
        if (!knob || !canChangeSliderSize)
            return;
        // The lower limit keeps the edges from collapsing. An edge of length 0 has no direction,
        // so a later call could not make the knob grow again.
        const float s = std::max(std::min(size, 1.0f), 0.001f);
        GUIShape& shape = knob->GetCurrentState().shape;
        QUAD<float> q = shape.GetRelativ(0);
        if (vertical)
        {
            // The edge from P0 to P1 stays fixed and the opposite one moves along the sides. This
            // shifts the centre, which is why the knob is placed anew below.
            q.P3 = q.P0 + direction(q.P0, q.P3) * s;
            q.P2 = q.P1 + direction(q.P1, q.P2) * s;
        }
        else
        {
            q.P1 = q.P0 + direction(q.P0, q.P1) * s;
            q.P2 = q.P3 + direction(q.P3, q.P2) * s;
        }
        shape.SetRelativ(q);
        UpdateSliderPosition();
    }

    int32_t GUISlider::onPlusMinusClicked(GUIWindow& window, const CursorAction::Enumeration& action)
    {
        if (action != CursorAction::ACTION1)
            return 0;
        float step = plusMinusChange;
        // A step smaller than the granularity could be snapped straight back. With granularity 5
        // and a change of 1, 10 would go to 11 and return to 10; raised to 5, it reaches 15.
        if (granularity > 0.0f && step <= granularity)
            step = granularity;
        // The name is checked at the time of the click, so a window that is no longer named as a
        // button does nothing.
        if (window.GetName() == minusName)
            SetValue(value - step);
        else if (window.GetName() == plusName)
            SetValue(value + step);
        return 0;
    }

    int32_t GUISlider::onSliderMoved(GUIWindow&, const cml::vector2f&)
    {
        const std::shared_ptr<GUIWindow> knob = part(sliderName);
        const std::shared_ptr<GUIWindow> rail = part(railName);
        if (!knob || !rail)
            return 0;
        const cml::vector2f uv = rail->GetQuad().GetUV(centre(knob->GetQuad()));
        const cml::vector2f size = extent(knob->GetCurrentState().shape.GetRelativ(0));
        // Reverses the formula of UpdateSliderPosition: a centre at 0.3 with size 0.2 gives 0.2 /
        // 0.8 = 0.25, or 2.5 in a range of 0 to 10. A knob that fills the rail takes 0.5, which
        // also avoids dividing by zero.
        const float t = size[0] >= 1.0f ? 0.5f : std::clamp((uv[0] - size[0] * 0.5f) / (1.0f - size[0]), 0.0f, 1.0f);
        const float s = size[1] >= 1.0f ? 0.5f : std::clamp((uv[1] - size[1] * 0.5f) / (1.0f - size[1]), 0.0f, 1.0f);
        SetValue(Snap(minimum + (maximum - minimum) * (vertical ? s : t)));
        // SetValue leaves the knob alone when the value does not change. This call puts a knob
        // dragged off the rail or between two steps back in its place.
        UpdateSliderPosition();
        return 0;
    }

    int32_t GUISlider::onRailClicked(GUIWindow& window, const CursorAction::Enumeration& action)
    {
        if (action != CursorAction::ACTION1 || window.GetName() != railName)
            return 0;
        // Brings the draw state up to date before the grab point is read from it.
        window.UpdateDrawState();
        const cml::vector2f uv = window.GetDrawState().grabPoint;
        // The full rail maps to the full range without regard to the knob's size: a click at 0.25
        // in a range of 0 to 10 gives 2.5.
        SetValue(Snap(minimum + (maximum - minimum) * (vertical ? uv[1] : uv[0])));
        UpdateSliderPosition();
        return 0;
    }

    void GUISlider::OnCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                                 GUICursorEventProcessed& processed)
    {
        GUIWindow::OnCursorHold(cursor, action, processed);
        if (action != CursorAction::ACTIONUP && action != CursorAction::ACTIONDOWN &&
            action != CursorAction::ACTIONLEFT && action != CursorAction::ACTIONRIGHT)
            return;
        // Marked as processed before the value is looked at, so the slider claims a direction
        // action even when it does not move.
        processed.Add(GetSharedPtr(), true);
        float a = std::fabs(cursor.GetActionValueTimeScaled(action));
        if (action == CursorAction::ACTIONDOWN || action == CursorAction::ACTIONRIGHT)
            a = -a;
        // Without a value on the action there is no direction to step in.
        if (a == 0.0f)
            return;
        // With a granularity, a call moves by one step however large the action value is;
        // otherwise by the maximum times that value. Down and right have a negative sign and so
        // raise the value: with maximum 10 and 0.05 on ACTIONRIGHT, the step is -0.5 and the value
        // grows by 0.5.
        const float step = granularity > 0.0f ? std::copysign(granularity, a) : maximum * a;
        SetValue(value - step);
    }

    void GUISlider::RemoveAllSubWindows(bool keepParts)
    {
        if (!keepParts)
        {
            GUIWindow::RemoveAllSubWindows(false);
            return;
        }
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
        {
            const std::wstring& name = child->GetName();
            // Children bearing one of the five part names stay, so the slider still works after
            // its other content is removed.
            if (name != minusName && name != plusName && name != sliderName && name != railName && name != labelName)
                RemoveSubWindow(child);
        }
    }
}
