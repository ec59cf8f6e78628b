/*
 * Scrolls the items of a content window inside its viewport and keeps sliders and animation goals
 * in step with the position. One fraction per axis describes that position: 0 shows the start of
 * the items' common extent, 1 its end. Slider changes, drags and item changes end in ScrollTo or
 * scrollWith, which move the items and then update the sliders and goals; direction actions go
 * through a slider. Content window and sliders are looked up by name on each use, so either may be
 * absent. Moving items and setting sliders can raise the signals handled here, so busy is held
 * meanwhile and ScrollTo then returns at once.
 */
#include "engine/gui/controls/GUIPanel.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/input/Cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kGUIPanelLastSlot = 0x7FFFFFFF;

        void guiPanelLogLine(const GUIPanel& panel, const wchar_t* text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIPanel::Load", L" ID: ",
                                 panel.GetObjectId(), L" ", panel.GetName(), text);
        }

        // A two-float attribute; a missing second item is 0.
        bool readPair(const XML::Node& node, const wchar_t* key, cml::vector2f& out)
        {
            // Without the attribute, out keeps its value, so a setting taken over from a prefab or
            // a wider attribute survives.
            const XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            float values[2] = {0.0f, 0.0f};
            attribute->GetValueList(L' ').GetFloat2(values, true);
            out = cml::vector2f(values[0], values[1]);
            return true;
        }

        // The order of the four goals is the index UpdateScrollGoals computes: 0 for no scrolling,
        // 1 horizontal, 2 vertical, 3 both. Change the two together.
        void readGoals(const XML::Node& node, GUIPanel::ScrollGoals& goals)
        {
            node.GetAttributeValue(goals[0], L"ANIM_GOAL_NO_SCROLL");
            node.GetAttributeValue(goals[1], L"ANIM_GOAL_HOR_SCROLL");
            node.GetAttributeValue(goals[2], L"ANIM_GOAL_VER_SCROLL");
            node.GetAttributeValue(goals[3], L"ANIM_GOAL_ALL_SCROLL");
        }

        void readSliders(const XML::Node& node, std::vector<std::wstring>& names, GUIPanel::ScrollGoals& goals,
                         cml::vector2f& granularity, cml::vector2f& plusMinus)
        {
            readGoals(node, goals);
            // The combined attribute is read first, so SET_GRANULARITY or SET_PLUS_MINUS, when
            // present, overrides its half of the setting.
            cml::vector2f both;
            if (readPair(node, L"SET_PLUS_MINUS_GRANULARITY", both))
            {
                granularity = both;
                plusMinus = both;
            }
            readPair(node, L"SET_GRANULARITY", granularity);
            readPair(node, L"SET_PLUS_MINUS", plusMinus);
            // The names are added to those already in the list, so sliders taken over from a
            // prefab stay and the same name can occur twice.
            for (const XML::Property& property : node.GetProperties())
                names.push_back(property.GetValue());
        }

        // The step of a pair as a fraction of a slider's range; -1 for none.
        float stepFraction(const cml::vector2f& pair, const size_t& count)
        {
            // The first item of the pair is a number of items per step, the second is taken off
            // the item count. With the pair (1, 3) and 8 items the step is 1 / (8 - 3) = 0.2 of
            // the range. With 3 items or fewer there is no step, which also keeps the divisor
            // above zero.
            const float n = float(count);
            return n > pair[1] ? pair[0] / (n - pair[1]) : -1.0f;
        }

        // The share of the extent the viewport shows along one axis; 1 when it does not scroll.
        float visibleRatio(const float& view, const float& extent, const bool& hasItems)
        {
            // A view of 100 over an extent of 400 gives 0.25. An empty extent makes the ratio
            // infinite or NaN; the negated comparison catches both and yields 1, as does a
            // difference of at most one pixel. Callers test for exactly 1 before dividing by 1 -
            // ratio.
            const float ratio = view / extent;
            if (!hasItems || !(ratio <= 1.0f) || std::fabs(view - extent) <= 1.0f)
                return 1.0f;
            return ratio;
        }

        float clamp01(const float& v)
        {
            return std::max(0.0f, std::min(v, 1.0f));
        }

        // Null when no subwindow has the name or when the window that has it is not a slider;
        // callers skip such names.
        std::shared_ptr<GUISlider> sliderNamed(const GUIWindow& panel, const std::wstring& name)
        {
            std::shared_ptr<GUIWindow> found;
            panel.GetSubWindow(found, name);
            return std::dynamic_pointer_cast<GUISlider>(found);
        }

        void requestGoal(GUIWindow& window, const std::wstring& goal)
        {
            // An empty goal means that the window keeps whatever animation state it is in.
            if (goal.empty())
                return;
            GUIWindow::BlendToAnimGoalParams request(goal, 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
            window.BlendToAnimGoal(request);
        }
    }

    // The items, their extent and the viewport, all in screen pixels.
    struct GUIPanel::Geometry
    {
        // A snapshot taken by measure. It goes stale once items move, unless the extent is shifted
        // along with them as scrollWith does.
        std::shared_ptr<GUIWindow> content;
        WindowList items;
        RECTANGLE<float> extent;
        bool hasItems = false;
        float width = 0.0f;
        float height = 0.0f;
        cml::vector2f centre{0.0f, 0.0f};

        float ExtentWidth() const { return extent.right - extent.left; }
        float ExtentHeight() const { return extent.bottom - extent.top; }
        bool ScrollsHorizontally() const
        {
            // The same test as visibleRatio: the extent must exceed the viewport by more than one
            // pixel. With a viewport of 100, an extent of 100.5 does not scroll and one of 102
            // does.
            return hasItems && width / ExtentWidth() <= 1.0f && std::fabs(width - ExtentWidth()) > 1.0f;
        }
        bool ScrollsVertically() const
        {
            return hasItems && height / ExtentHeight() <= 1.0f && std::fabs(height - ExtentHeight()) > 1.0f;
        }
    };

    GUIPanel::GUIPanel(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::PANEL;
    }

    GUIPanel::GUIPanel(const GUIPanel& src, bool withSubWindows) : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::PANEL;
        // The content window can only be found once its name has been copied. applyVlg connects
        // the sliders and the items but not the cursor signals of the content window, so those are
        // connected after it.
        applyVlg(src, withSubWindows);
        connectContentSignals();
    }

    GUIPanel::~GUIPanel() = default;

    GUIPanel* GUIPanel::Clone() const
    {
        return new GUIPanel(*this, false);
    }

    GUIPanel* GUIPanel::CloneWithSubWindows() const
    {
        return new GUIPanel(*this, true);
    }

    // Null when no name is set or no subwindow has it. Since the lookup is repeated for each call,
    // a replaced content window is picked up, but its signals still have to be connected.
    std::shared_ptr<GUIWindow> GUIPanel::GetContentWindow() const
    {
        std::shared_ptr<GUIWindow> found;
        if (!contentName.empty())
            GetSubWindow(found, contentName);
        return found;
    }

    bool GUIPanel::GetItemsRect(RECTANGLE<float>& out) const
    {
        Geometry geometry;
        // The result of measure is not needed: without a content window hasItems keeps its initial
        // false, which is what the caller gets back.
        measure(geometry);
        out = geometry.extent;
        return geometry.hasItems;
    }

    // Fills in the geometry from the current layout and returns false, with only the content
    // pointer set, when there is no content window. A content window without items still succeeds,
    // with an extent of zero size.
    bool GUIPanel::measure(Geometry& out) const
    {
        out.content = GetContentWindow();
        if (!out.content)
            return false;
        out.items = out.content->GetSubWindows();
        out.extent = RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f);
        out.hasItems = !out.items.empty();
        // What ComputeQuadUncached gives, with the content window's part computed once rather
        // than once per item; a docked item is laid out by its parent and asks it itself.
        QUAD<float> parentQuad;
        if (out.hasItems)
            out.content->ComputeQuadUncached(parentQuad, false);
        bool first = true;
        for (const std::shared_ptr<GUIWindow>& item : out.items)
        {
            QUAD<float> quad;
            if (item->GetCurrentState().options.GetDockType(0) != GUIDockType::NONE)
                item->ComputeQuadUncached(quad, false);
            else
                item->GetCurrentState().shape.ComputeQuad(quad, parentQuad);
            // All four corners count, so a rotated item contributes its full bounding box.
            for (const cml::vector2f* corner : {&quad.P0, &quad.P1, &quad.P2, &quad.P3})
            {
                const float x = (*corner)[0];
                const float y = (*corner)[1];
                // The very first corner starts the extent. Starting from the zero rectangle
                // instead would pull the screen origin into it.
                if (first)
                {
                    out.extent = RECTANGLE<float>(x, y, x, y);
                    first = false;
                    continue;
                }
                out.extent.left = std::min(out.extent.left, x);
                out.extent.right = std::max(out.extent.right, x);
                out.extent.top = std::min(out.extent.top, y);
                out.extent.bottom = std::max(out.extent.bottom, y);
            }
        }
        const QUAD<float> view = out.content->GetQuad();
        // Opposite edges are averaged, which gives one width and one height even when the quad is
        // not a true rectangle.
        out.width = (view.GetEdgeLength(0) + view.GetEdgeLength(2)) * 0.5f;
        out.height = (view.GetEdgeLength(1) + view.GetEdgeLength(3)) * 0.5f;
        out.centre = view.GetPoint(cml::vector2f(0.5f, 0.5f));
        return true;
    }

    // The offset is in screen pixels and applies to each item alike, so the items keep their
    // places relative to each other. Positive values move them right and down.
    void GUIPanel::moveItems(const std::shared_ptr<GUIWindow>& content, const WindowList& items,
                             const cml::vector2f& delta)
    {
        content->GetQuad();
        content->GetColor();
        content->GetAlpha();
        content->IsEnabled();
        const QUAD<float> view = content->GetQuad();
        // Before the content window has a size (a panel loaded with its items, before its first
        // layout) a move relative to it would be a division by zero: the items stay.
        if (!(view.GetEdgeLength(0) > 0.0f) || !(view.GetEdgeLength(1) > 0.0f))
            return;
        for (const std::shared_ptr<GUIWindow>& item : items)
        {
            item->GetCurrentState().shape.Move(view, delta);
            item->Invalidate(true, true, true, true, false);
        }
    }

    void GUIPanel::ScrollTo(const float& horizontal, const float& vertical)
    {
        // A request that arrives during the panel's own move or slider update is dropped, not
        // queued. Without this, the signals raised by a scroll would start further scrolls.
        if (busy != 0)
            return;
        Geometry g;
        if (measure(g))
            scrollWith(g, horizontal, vertical);
    }

    // Every item moves by the same offset, so the extent moves with them and need not be
    // measured again for the sliders.
    void GUIPanel::scrollWith(Geometry& g, const float& horizontal, const float& vertical)
    {
        {
            // Moving an item can raise QuadChanged or Moved, whose slots lead back to this panel;
            // they do nothing while busy is held.
            BusyScope hold(busy);
            horizontalFraction = horizontal;
            verticalFraction = vertical;
            // The offset from the viewport's centre to the point of the extent that should lie
            // there. With a viewport from 0 to 100, an extent from 0 to 300 and a fraction of 0.5,
            // it is 0 + 50 + 0.5 * 200 - 50 = 100. The items move by -100 and the extent then runs
            // from -100 to 200.
            const float dx = g.extent.left + g.width * 0.5f + horizontal * (g.ExtentWidth() - g.width) - g.centre[0];
            const float dy = g.extent.top + g.height * 0.5f + vertical * (g.ExtentHeight() - g.height) - g.centre[1];
            // Offsets up to a hundredth of a pixel are ignored, so repeating a scroll to the same
            // fraction does not touch the items.
            if (std::fabs(double(dx)) > 0.01 || std::fabs(double(dy)) > 0.01)
            {
                moveItems(g.content, g.items, cml::vector2f(-dx, -dy));
                g.extent =
                    RECTANGLE<float>(g.extent.left - dx, g.extent.top - dy, g.extent.right - dx, g.extent.bottom - dy);
            }
        }
        // The sliders are updated even when no item moved, because the size of the extent, the
        // item count or the drag state may have changed. The hold keeps a slider's change signal
        // from scrolling again.
        BusyScope hold(busy);
        updateSliders(g);
    }

    // Makes the sliders follow the items, where ScrollTo makes the items follow the fractions. It
    // suits callers that have already placed the items themselves, and it runs even while busy is
    // held.
    void GUIPanel::UpdateSliders()
    {
        BusyScope hold(busy);
        Geometry g;
        if (measure(g))
            updateSliders(g);
    }

    void GUIPanel::updateSliders(const Geometry& g)
    {
        const size_t n = g.items.size();
        float travelX = g.ExtentWidth() - g.width;
        // Extent and viewport of equal size would divide by zero below. The substitute has no
        // effect on the result, since such a direction does not scroll and its position is
        // replaced by the middle.
        if (travelX == 0.0f)
            travelX = 1.0f;
        float travelY = g.ExtentHeight() - g.height;
        if (travelY == 0.0f)
            travelY = 1.0f;
        // The reverse of the calculation in scrollWith: a viewport from 0 to 100 over an extent
        // from -100 to 200 gives (50 - (-100 + 50)) / 200 = 0.5.
        float px = (g.centre[0] - (g.extent.left + g.width * 0.5f)) / travelX;
        float py = (g.centre[1] - (g.extent.top + g.height * 0.5f)) / travelY;
        float kx = 1.0f;
        float ky = 1.0f;
        const bool hs = g.ScrollsHorizontally();
        const bool vs = g.ScrollsVertically();
        if (hs)
            kx = g.width / g.ExtentWidth();
        else
            px = 0.5f;
        if (vs)
            ky = g.height / g.ExtentHeight();
        else
            py = 0.5f;
        // While the items are being dragged the step is -1, which makes the slider's granularity
        // negative or zero, so the knob can follow the cursor without steps. The next update after
        // the drag sets the real step again.
        const float gh = dragging ? -1.0f : stepFraction(horizontalGranularity, n);
        const float gv = dragging ? -1.0f : stepFraction(verticalGranularity, n);
        const float ph = stepFraction(horizontalPlusMinus, n);
        const float pv = stepFraction(verticalPlusMinus, n);

        const auto update = [this](const std::vector<std::wstring>& names, const float& plusMinus,
                                   const float& granularity, const float& knob, const float& fraction) {
            // A copy: a slider's slot may change the list.
            const std::vector<std::wstring> list = names;
            for (const std::wstring& name : list)
            {
                const std::shared_ptr<GUISlider> slider = sliderNamed(*this, name);
                if (!slider)
                    continue;
                // Steps and positions are fractions up to here and are scaled by each slider's own
                // maximum. A step of 0.2 on a slider with a maximum of 50 becomes 10.
                const float m = slider->maximum;
                // A fraction of -1 stands for no setting, and a slider with a positive maximum
                // then keeps its own plusMinusChange.
                if (m * plusMinus >= 0.0f)
                    slider->plusMinusChange = m * plusMinus;
                const float step = m * granularity;
                if (step != slider->granularity)
                {
                    // The current value is set again so that it is brought in line with the new
                    // granularity before the new position is applied.
                    slider->granularity = step;
                    slider->SetValue(slider->value);
                }
                slider->SetSliderSize(knob);
                slider->SetValue(fraction * m);
            }
        };
        // A direction that cannot scroll shows its knob in the middle; that is no position the
        // items should take at the next scroll, so its fraction stays as it was.
        const float keptH = horizontalFraction;
        const float keptV = verticalFraction;
        // A slider's change signal still writes its fraction while busy is held; only the scroll
        // that follows is suppressed. That is how the panel takes over a value the slider has
        // adjusted, and why the fractions had to be saved before these calls.
        update(horizontalSliderNames, ph, gh, kx, px);
        update(verticalSliderNames, pv, gv, ky, py);
        if (!hs)
            horizontalFraction = keptH;
        if (!vs)
            verticalFraction = keptV;
        // Without a slider nothing else tells the fraction where the items were moved to (by a
        // drag or a scroll to a window): the next scroll keeps them there.
        if (hs && horizontalSliderNames.empty())
            horizontalFraction = px;
        if (vs && verticalSliderNames.empty())
            verticalFraction = py;
        UpdateScrollGoals(hs, vs);
    }

    void GUIPanel::UpdateScrollGoals(const bool& horizontal, const bool& vertical)
    {
        // With autoScroll a direction counts only if it is enabled and the items overflow in it.
        // Without autoScroll the enabled flags alone decide, even when everything fits.
        bool h = horizontal && scrollHorizontal;
        bool v = vertical && scrollVertical;
        if (!autoScroll)
        {
            h = scrollHorizontal;
            v = scrollVertical;
        }
        // Goals are requested only when the state changes, so a running blend is not restarted by
        // each scroll. goalsPending forces one request even when the state is the same.
        if (!goalsPending && h == lastHorizontal && v == lastVertical)
            return;
        lastHorizontal = h;
        lastVertical = v;
        goalsPending = false;
        const size_t which = h && v ? 3 : h ? 1 : v ? 2 : 0;
        if (const std::shared_ptr<GUIWindow> content = GetContentWindow())
            requestGoal(*content, contentGoals[which]);
        const auto blend = [this, which](const std::vector<std::wstring>& names, const ScrollGoals& goals) {
            for (const std::wstring& name : std::vector<std::wstring>(names))
            {
                std::shared_ptr<GUIWindow> window;
                GetSubWindow(window, name);
                if (window)
                    requestGoal(*window, goals[which]);
            }
        };
        blend(horizontalSliderNames, horizontalSliderGoals);
        blend(verticalSliderNames, verticalSliderGoals);
    }

    // Accepts items at any depth below the content window, but not the content window itself.
    bool GUIPanel::isInContent(const std::shared_ptr<GUIWindow>& window) const
    {
        const std::shared_ptr<GUIWindow> content = GetContentWindow();
        if (!content || !window)
            return false;
        for (const GUIWindow* above = window->GetParent(); above; above = above->GetParent())
            if (above == content.get())
                return true;
        return false;
    }

    void GUIPanel::ScrollIntoView(const std::shared_ptr<GUIWindow>& window)
    {
        if (!isInContent(window))
            return;
        {
            BusyScope hold(busy);
            const std::shared_ptr<GUIWindow> content = GetContentWindow();
            const WindowList items = content->GetSubWindows();
            const RECTANGLE<float> rc = content->GetQuad().GetBoundingRect();
            const RECTANGLE<float> rw = window->GetQuad().GetBoundingRect();
            float dy = 0.0f;
            // The smallest shift that brings the window in: with the viewport's bottom at 100 and
            // the window's at 130, the items move up by 30. A window that sticks out on both sides
            // is aligned at its bottom, and likewise at its right.
            if (rw.bottom > rc.bottom)
                dy = -(rw.bottom - rc.bottom);
            else if (rc.top > rw.top)
                dy = rc.top - rw.top;
            float dx = 0.0f;
            if (rw.right > rc.right)
                dx = -(rw.right - rc.right);
            else if (rc.left > rw.left)
                dx = rc.left - rw.left;
            if (std::fabs(dx) > 0.01f || std::fabs(dy) > 0.01f)
                moveItems(content, items, cml::vector2f(dx, dy));
        }
        // The items were moved directly, so the fractions are now brought up to date from where
        // the items ended up.
        UpdateSliders();
    }

    void GUIPanel::ScrollWindowTo(const std::shared_ptr<GUIWindow>& window, const cml::vector2f& position)
    {
        if (!isInContent(window))
            return;
        {
            BusyScope hold(busy);
            const std::shared_ptr<GUIWindow> content = GetContentWindow();
            const WindowList items = content->GetSubWindows();
            const RECTANGLE<float> rc = content->GetQuad().GetBoundingRect();
            const RECTANGLE<float> rw = window->GetQuad().GetBoundingRect();
            // The position is a fraction of the viewport, and the window's centre goes there. With
            // a viewport from 0 to 200, a position of 0.5 and a window centred at 260, the target
            // is 100 and the items move by -160. The result is not limited to the scroll range.
            const cml::vector2f target(rc.left + position[0] * (rc.right - rc.left),
                                       rc.top + position[1] * (rc.bottom - rc.top));
            const cml::vector2f centre((rw.left + rw.right) * 0.5f, (rw.top + rw.bottom) * 0.5f);
            const cml::vector2f d = target - centre;
            if (std::fabs(d[0]) > 0.01f || std::fabs(d[1]) > 0.01f)
                moveItems(content, items, d);
        }
        UpdateSliders();
    }

    // Looks at the first name only and gives null when that is no slider, unlike directionSlider,
    // which goes on to the later names.
    std::shared_ptr<GUISlider> GUIPanel::GetFirstSlider(const bool& horizontal) const
    {
        const std::vector<std::wstring>& names = horizontal ? horizontalSliderNames : verticalSliderNames;
        if (names.empty())
            return nullptr;
        return sliderNamed(*this, names.front());
    }

    void GUIPanel::connectItem(GUIWindow& item)
    {
        // Disconnecting first allows this to be called again for the same item, as happens when a
        // prefab is applied and the loading is then completed.
        item.QuadChanged.disconnect(this);
        item.Moved.disconnect(this);
        item.QuadChanged.connect(this, &GUIPanel::onItemQuadChanged, kGUIPanelLastSlot);
        item.Moved.connect(this, &GUIPanel::onMovingSubW, kGUIPanelLastSlot);
    }

    void GUIPanel::disconnectItem(GUIWindow& item)
    {
        item.QuadChanged.disconnect(this);
        item.Moved.disconnect(this);
    }

    void GUIPanel::ConnectContentWindows()
    {
        if (const std::shared_ptr<GUIWindow> content = GetContentWindow())
            for (const std::shared_ptr<GUIWindow>& item : content->GetSubWindows())
                connectItem(*item);
    }

    void GUIPanel::connectSliders()
    {
        for (const std::wstring& name : horizontalSliderNames)
            if (const std::shared_ptr<GUISlider> slider = sliderNamed(*this, name))
            {
                // A name can be listed twice, and this runs again after a prefab, so the old
                // connection goes before the new one is made.
                slider->SliderChanged.disconnect(this);
                slider->SliderChanged.connect(this, &GUIPanel::onHorizontalSliderChanged, kGUIPanelLastSlot);
            }
        for (const std::wstring& name : verticalSliderNames)
            if (const std::shared_ptr<GUISlider> slider = sliderNamed(*this, name))
            {
                slider->SliderChanged.disconnect(this);
                slider->SliderChanged.connect(this, &GUIPanel::onVerticalSliderChanged, kGUIPanelLastSlot);
            }
    }

    void GUIPanel::connectContentSignals()
    {
        if (const std::shared_ptr<GUIWindow> content = GetContentWindow())
        {
            content->CursorStart.disconnect(this);
            content->CursorHold.disconnect(this);
            content->CursorStart.connect(this, &GUIPanel::onContentCursorStart, kGUIPanelLastSlot);
            content->CursorHold.connect(this, &GUIPanel::onContentCursorHold, kGUIPanelLastSlot);
        }
    }

    void GUIPanel::applyVlg(const GUIPanel& src, bool withSubWindows)
    {
        // The base part comes first, since the subwindows it copies are the ones the slider and
        // content names below are looked up among.
        GUIWindow::applyVlg(src, withSubWindows);
        horizontalSliderNames = src.horizontalSliderNames;
        verticalSliderNames = src.verticalSliderNames;
        if (&src != this)
            contentName = src.contentName;
        horizontalFraction = src.horizontalFraction;
        verticalFraction = src.verticalFraction;
        scrollOnPanel = src.scrollOnPanel;
        autoScroll = src.autoScroll;
        scrollHorizontal = src.scrollHorizontal;
        scrollVertical = src.scrollVertical;
        lastHorizontal = src.lastHorizontal;
        lastVertical = src.lastVertical;
        horizontalGranularity = src.horizontalGranularity;
        verticalGranularity = src.verticalGranularity;
        horizontalPlusMinus = src.horizontalPlusMinus;
        verticalPlusMinus = src.verticalPlusMinus;
        contentGoals = src.contentGoals;
        horizontalSliderGoals = src.horizontalSliderGoals;
        verticalSliderGoals = src.verticalSliderGoals;
        // These calls need the names copied above. The scroll comes last, so that the items and
        // sliders take on the copied fractions and goals.
        connectSliders();
        ConnectContentWindows();
        ScrollTo(horizontalFraction, verticalFraction);
    }

    void GUIPanel::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiPanelLogLine(*this, L": Loading started!");
        // The prefab is applied before the node is read, so the node's own settings override it. A
        // prefab that is not a panel contributes only its general window settings.
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            if (const auto* panel = dynamic_cast<const GUIPanel*>(found.get()))
                applyVlg(*panel, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"PANEL_PARAMS"))
        {
            params->GetAttributeValue(autoScroll, L"AUTO_SCROLL");
            params->GetAttributeValue(scrollVertical, L"SCROLL_VERTICAL");
            params->GetAttributeValue(scrollHorizontal, L"SCROLL_HORIZONTAL");
            params->GetAttributeValue(scrollOnPanel, L"SCROLL_ON_PANEL");
            if (const XML::Node* sliders = params->FindChild(L"SLIDERS_HORIZONTAL"))
                readSliders(*sliders, horizontalSliderNames, horizontalSliderGoals, horizontalGranularity,
                            horizontalPlusMinus);
            if (const XML::Node* sliders = params->FindChild(L"SLIDERS_VERTICAL"))
                readSliders(*sliders, verticalSliderNames, verticalSliderGoals, verticalGranularity, verticalPlusMinus);
            if (const XML::Node* content = params->FindChild(L"PANEL"))
            {
                readGoals(*content, contentGoals);
                // The properties are read after the attribute and each replaces the name, so with
                // several the last one wins.
                content->GetAttributeValue(contentName, L"PANEL");
                for (const XML::Property& property : content->GetProperties())
                    contentName = property.GetValue();
            }
            connectSliders();
        }
        // Done even without PANEL_PARAMS, because the content name may have come from the prefab.
        connectContentSignals();
        ConnectContentWindows();
        // The items stay where loading placed them, and the sliders are set to show that position.
        UpdateSliders();
        guiPanelLogLine(*this, L": Loading finished!");
    }

    bool GUIPanel::AddSubWindow(std::shared_ptr<GUIWindow> child)
    {
        const std::shared_ptr<GUIWindow> content = GetContentWindow();
        // A new window goes to the content window first. If there is none or it refuses the
        // window, the panel takes it as a part of its own, and it does not scroll.
        if (content && child && content->AddSubWindow(child))
        {
            connectItem(*child);
            // The extent may have grown. The items already there are left in place, and the
            // sliders show the new proportions.
            UpdateSliders();
            return true;
        }
        return GUIWindow::AddSubWindow(std::move(child));
    }

    bool GUIPanel::RemoveSubWindow(std::shared_ptr<GUIWindow> child)
    {
        const std::shared_ptr<GUIWindow> content = GetContentWindow();
        if (content && child && content->RemoveSubWindow(child))
        {
            disconnectItem(*child);
            // The extent may have shrunk, so the remaining items are moved to match the stored
            // fractions; otherwise the view could be left past their end.
            ScrollTo(horizontalFraction, verticalFraction);
            return true;
        }
        return GUIWindow::RemoveSubWindow(std::move(child));
    }

    void GUIPanel::RemoveAllSubWindows(bool keepParts)
    {
        if (const std::shared_ptr<GUIWindow> content = GetContentWindow())
        {
            // The scroll is taken back while the items still exist. The second call, with the
            // content window empty, moves nothing but leaves the fractions at 0 and updates the
            // sliders and goals.
            ScrollTo(0.0f, 0.0f);
            for (const std::shared_ptr<GUIWindow>& item : content->GetSubWindows())
                disconnectItem(*item);
            content->RemoveAllSubWindows(false);
            ScrollTo(0.0f, 0.0f);
        }
        // The content window and the sliders are subwindows of the panel too, so they go only in
        // this case.
        if (!keepParts)
            GUIWindow::RemoveAllSubWindows(false);
    }

    int32_t GUIPanel::onHorizontalSliderChanged(GUISlider& slider, float value)
    {
        // A value of 25 with a maximum of 100 gives 0.25. The fraction is stored even while busy
        // is held, which updateSliders relies on; a maximum of 0 counts as the start.
        horizontalFraction = slider.maximum != 0.0f ? value / slider.maximum : 0.0f;
        ScrollTo(horizontalFraction, verticalFraction);
        return 0;
    }

    int32_t GUIPanel::onVerticalSliderChanged(GUISlider& slider, float value)
    {
        verticalFraction = slider.maximum != 0.0f ? value / slider.maximum : 0.0f;
        ScrollTo(horizontalFraction, verticalFraction);
        return 0;
    }

    int32_t GUIPanel::onItemQuadChanged(GUIWindow&)
    {
        // An item that changes its quad on its own may change the extent, so the scroll is
        // repeated to keep the fractions valid for the new size.
        if (busy == 0)
            ScrollTo(horizontalFraction, verticalFraction);
        return 0;
    }

    // ---- cursor input ----

    void GUIPanel::OnCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed)
    {
        GUIWindow::OnCursorMove(cursor, movement, processed);
        if (!scrollOnPanel || processed.IsProcessed())
            return;
        Geometry g;
        if (!measure(g))
            return;
        const std::vector<GUICursorEventProcessed::Entry>& entries = processed.GetEntries();
        // Only a cursor event that the content window took part in drags the items; moving over a
        // slider does not.
        if (std::none_of(entries.begin(), entries.end(),
                         [&g](const GUICursorEventProcessed::Entry& entry) { return entry.window == g.content; }))
            return;
        if (cursor.GetActionValue(CursorAction::ACTION1) == 0.0f)
            return;
        const float rx = visibleRatio(g.width, g.ExtentWidth(), g.hasItems);
        const float ry = visibleRatio(g.height, g.ExtentHeight(), g.hasItems);
        const cml::vector2f d = cursor.GetDelta();
        // The movement as a fraction of the scroll range. For an extent of 400, a viewport of 100
        // and a delta of 30 it is 30 / 400 / 0.75 = 0.1, the same as 30 / 300, so the items keep
        // pace with the cursor. It is subtracted because dragging right reveals what lies to the
        // left.
        const float dh = rx == 1.0f ? 0.0f : d[0] / g.ExtentWidth() / (1.0f - rx);
        const float dv = ry == 1.0f ? 0.0f : d[1] / g.ExtentHeight() / (1.0f - ry);
        const float h = clamp01(horizontalFraction - dh);
        const float v = clamp01(verticalFraction - dv);
        // Set only when the position really changes, so a press without movement, or a pull beyond
        // an end, does not trigger the final alignment in OnCursorStop.
        if (h != horizontalFraction || v != verticalFraction)
            dragMoved = true;
        dragging = true;
        // scrollWith does not test busy itself. It reuses the geometry measured above, which saves
        // a second pass over the items.
        if (busy == 0)
            scrollWith(g, h, v);
        processed.Add(GetSharedPtr(), true);
    }

    bool GUIPanel::OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action,
                                GUICursorEventProcessed& processed, const bool& releasedOver)
    {
        const bool click = GUIWindow::OnCursorStop(cursor, action, processed, releasedOver);
        if (action != CursorAction::ACTION1)
            return click;
        // Cleared before the scrolls below, so that updateSliders applies the real granularity
        // again.
        dragging = false;
        if (scrollOnPanel && GetContentWindow() && !processed.IsProcessed())
        {
            if (dragMoved)
            {
                // The first scroll lets the sliders settle on their steps, and the second moves
                // the items to what the sliders then show. If a slider turns 0.4 into 0.5, the
                // items follow to 0.5. A direction without a slider keeps its fraction.
                ScrollTo(horizontalFraction, verticalFraction);
                float h = horizontalFraction;
                float v = verticalFraction;
                if (const std::shared_ptr<GUISlider> slider = GetFirstSlider(true))
                    h = slider->maximum != 0.0f ? slider->value / slider->maximum : 0.0f;
                if (const std::shared_ptr<GUISlider> slider = GetFirstSlider(false))
                    v = slider->maximum != 0.0f ? slider->value / slider->maximum : 0.0f;
                ScrollTo(h, v);
            }
            dragMoved = false;
        }
        return click;
    }

    int32_t GUIPanel::onMovingSubW(GUIWindow& item, const cml::vector2f& move)
    {
        if (busy != 0)
            return 0;
        Geometry g;
        if (!measure(g))
            return 0;
        // The extent before the move: the moved item's corners taken back by the move. Reading
        // the quads may announce their change; that must not scroll in the middle of the count.
        RECTANGLE<float> before;
        bool first = true;
        {
            // busy is held only for the count and must be released before the ScrollTo at the end,
            // which would otherwise return without effect.
            BusyScope counting(busy);
            for (const std::shared_ptr<GUIWindow>& other : g.items)
            {
                const QUAD<float> quad = other->GetQuad();
                for (cml::vector2f corner : {quad.P0, quad.P1, quad.P2, quad.P3})
                {
                    if (other.get() == &item)
                        corner += move;
                    if (first)
                    {
                        before = RECTANGLE<float>(corner[0], corner[1], corner[0], corner[1]);
                        first = false;
                        continue;
                    }
                    before.left = std::min(before.left, corner[0]);
                    before.right = std::max(before.right, corner[0]);
                    before.top = std::min(before.top, corner[1]);
                    before.bottom = std::max(before.bottom, corner[1]);
                }
            }
        }
        // Goes on only if the extent kept its size to within 0.1 pixels. A move that stretches or
        // shrinks the extent is not treated as scrolling here.
        if (!(std::fabs(g.ExtentWidth() - (before.right - before.left)) < 0.1f &&
              std::fabs(g.ExtentHeight() - (before.bottom - before.top)) < 0.1f))
            return 0;
        const float rx = visibleRatio(g.width, g.ExtentWidth(), g.hasItems);
        const float ry = visibleRatio(g.height, g.ExtentHeight(), g.hasItems);
        // With an extent of 300, a viewport of 100 and a move of 20, the fraction changes by 20 /
        // 300 / (2 / 3) = 0.1.
        const float mh = rx == 1.0f ? 0.0f : move[0] / g.ExtentWidth() / (1.0f - rx);
        const float mv = ry == 1.0f ? 0.0f : move[1] / g.ExtentHeight() / (1.0f - ry);
        const float h = clamp01(horizontalFraction + mh);
        const float v = clamp01(verticalFraction + mv);
        GUIWindowLog().Write(LogLevel::DBG, LogThreshold::L2, L"Engine::GUIPanel::onMovingSubW",
                             L" Single Window Moved: ", item.GetName(), L" Absolut: ", move[0], L" ", move[1],
                             L" Relativ: ", mh, L" ", mv);
        ScrollTo(h, v);
        return 0;
    }

    std::shared_ptr<GUISlider> GUIPanel::directionSlider(const CursorAction::Enumeration& action) const
    {
        const bool upDown = action == CursorAction::ACTIONUP || action == CursorAction::ACTIONDOWN;
        // Up and down use the vertical slider if that direction scrolls, else the horizontal one.
        // Left and right use the horizontal slider unless only the vertical direction scrolls. A
        // panel that scrolls one way therefore responds to all four directions. The flags are
        // those last set by UpdateScrollGoals.
        bool vertical = upDown ? lastVertical : (!lastHorizontal && lastVertical);
        const std::vector<std::wstring>& names = vertical ? verticalSliderNames : horizontalSliderNames;
        for (const std::wstring& name : names)
            if (std::shared_ptr<GUISlider> slider = sliderNamed(*this, name))
                return slider;
        return nullptr;
    }

    namespace
    {
        bool isDirection(const CursorAction::Enumeration& action)
        {
            return action == CursorAction::ACTIONUP || action == CursorAction::ACTIONDOWN ||
                   action == CursorAction::ACTIONLEFT || action == CursorAction::ACTIONRIGHT;
        }

        // Down and right are negative, up and left positive. Callers subtract the amount, so down
        // and right raise the slider's value.
        float directionAmount(const Cursor& cursor, const CursorAction::Enumeration& action)
        {
            const float a = std::fabs(cursor.GetActionValueTimeScaled(action));
            return action == CursorAction::ACTIONDOWN || action == CursorAction::ACTIONRIGHT ? -a : a;
        }
    }

    int32_t GUIPanel::onContentCursorStart(GUIWindow&, Cursor& cursor, const CursorAction::Enumeration& action,
                                           GUICursorEventProcessed& processed)
    {
        if (!isDirection(action) || processed.IsProcessed())
            return 0;
        const float a = directionAmount(cursor, action);
        bool changed = false;
        // A slider with steps is left alone here and moves in onContentCursorHold instead. Without
        // steps, a maximum of 100 and an amount of -0.02 for right raise the value by 2.
        if (const std::shared_ptr<GUISlider> slider = directionSlider(action))
            if (slider->granularity <= 0.0f)
                changed = slider->SetValue(slider->value - slider->maximum * a);
        // The panel is recorded even when nothing moved; changed then stays false, for instance
        // when no slider was found.
        processed.Add(GetSharedPtr(), changed);
        return 0;
    }

    int32_t GUIPanel::onContentCursorHold(GUIWindow&, Cursor& cursor, const CursorAction::Enumeration& action,
                                          GUICursorEventProcessed& processed)
    {
        if (!isDirection(action) || processed.IsProcessed())
            return 0;
        const float a = directionAmount(cursor, action);
        bool changed = false;
        if (const std::shared_ptr<GUISlider> slider = directionSlider(action))
        {
            // With steps only the sign of the input counts, and each call moves one full step: a
            // granularity of 25 and down turn a value of 50 into 75. Without steps the distance
            // follows the strength of the input, scaled by time.
            const float step = slider->granularity > 0.0f ? std::copysign(slider->granularity, a) : slider->maximum * a;
            changed = slider->SetValue(slider->value - step);
        }
        processed.Add(GetSharedPtr(), changed);
        return 0;
    }
}
