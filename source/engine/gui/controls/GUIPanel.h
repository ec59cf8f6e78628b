#pragma once

#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/gui/window/GUIWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUISlider;

    // Shows the subwindows of one part window, the content window, through that window and
    // scrolls them by moving them. Two fractions (0 left or top end, 1 right or bottom end) say
    // which part of the items' bounding rectangle shows. Named sliders act as scroll bars, the
    // content window's and the sliders' anim goals show which directions can scroll, and the
    // cursor scrolls by dragging the content or an item and by the direction actions.
    class GUIPanel : public GUIWindow
    {
    public:
        // The four goal names of a part: for no, horizontal, vertical and all scrolling.
        using ScrollGoals = std::array<std::wstring, 4>;

        explicit GUIPanel(GUISystem* system = nullptr);
        GUIPanel(const GUIPanel& src, bool withSubWindows);
        ~GUIPanel() override;

        GUIPanel* Clone() const override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        // Into the content window when it exists (the item is connected), else the panel's own.
        bool AddSubWindow(std::shared_ptr<GUIWindow> child) override;
        bool RemoveSubWindow(std::shared_ptr<GUIWindow> child) override;
        // Empties the content window; without keepParts the panel's own parts go as well.
        void RemoveAllSubWindows(bool keepParts) override;
        GUIPanel* CloneWithSubWindows() const override;
        bool OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action, GUICursorEventProcessed& processed,
                          const bool& releasedOver) override;
        void OnCursorMove(Cursor& cursor, const cml::vector2f& movement, GUICursorEventProcessed& processed) override;

        // Fractions outside [0, 1] scroll beyond the extent.
        void ScrollTo(const float& horizontal, const float& vertical);
        void UpdateSliders();
        void UpdateScrollGoals(const bool& horizontal, const bool& vertical);
        // The least offset that shows the window whole; a window larger than the viewport is
        // aligned at its bottom and right edges.
        void ScrollIntoView(const std::shared_ptr<GUIWindow>& window);
        // The window's centre to that relative position of the content window.
        void ScrollWindowTo(const std::shared_ptr<GUIWindow>& window, const cml::vector2f& position);
        std::shared_ptr<GUISlider> GetFirstSlider(const bool& horizontal) const;
        // Reconnects every item of the content window.
        void ConnectContentWindows();
        void applyVlg(const GUIPanel& src, bool withSubWindows);

        std::shared_ptr<GUIWindow> GetContentWindow() const;
        // The bounding rectangle of the items' quads without animators; false (and all zero)
        // without items.
        bool GetItemsRect(RECTANGLE<float>& out) const;
        float GetHorizontalFraction() const { return horizontalFraction; }
        float GetVerticalFraction() const { return verticalFraction; }
        bool IsDragging() const { return dragging; }

        int32_t onHorizontalSliderChanged(GUISlider& slider, float value);
        int32_t onVerticalSliderChanged(GUISlider& slider, float value);
        int32_t onItemQuadChanged(GUIWindow& item);
        int32_t onMovingSubW(GUIWindow& item, const cml::vector2f& move);
        int32_t onContentCursorStart(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                     GUICursorEventProcessed& processed);
        int32_t onContentCursorHold(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                    GUICursorEventProcessed& processed);

        std::vector<std::wstring> horizontalSliderNames;
        std::vector<std::wstring> verticalSliderNames;
        std::wstring contentName;
        bool autoScroll = true;
        bool scrollHorizontal = true;
        bool scrollVertical = true;
        ScrollGoals contentGoals;
        ScrollGoals horizontalSliderGoals;
        ScrollGoals verticalSliderGoals;
        // (items per step, items visible); the step is none while there are not more items than
        // visible ones.
        cml::vector2f horizontalGranularity{0.0f, 0.0f};
        cml::vector2f verticalGranularity{0.0f, 0.0f};
        cml::vector2f horizontalPlusMinus{kNoStep, kNoStep};
        cml::vector2f verticalPlusMinus{kNoStep, kNoStep};
        bool scrollOnPanel = true;

        // The plus-minus pair that never gives a step.
        static constexpr float kNoStep = 3.4028235e38f;

    private:
        struct Geometry;

        // Holds the busy count raised for one scope.
        class BusyScope
        {
        public:
            explicit BusyScope(int32_t& count) : count(count) { ++count; }
            ~BusyScope() { --count; }
            BusyScope(const BusyScope&) = delete;
            BusyScope& operator=(const BusyScope&) = delete;

        private:
            int32_t& count;
        };

        bool measure(Geometry& out) const;
        void scrollWith(Geometry& g, const float& horizontal, const float& vertical);
        void updateSliders(const Geometry& g);
        void moveItems(const std::shared_ptr<GUIWindow>& content, const WindowList& items, const cml::vector2f& delta);
        void connectSliders();
        void connectContentSignals();
        void connectItem(GUIWindow& item);
        void disconnectItem(GUIWindow& item);
        bool isInContent(const std::shared_ptr<GUIWindow>& window) const;
        std::shared_ptr<GUISlider> directionSlider(const CursorAction::Enumeration& action) const;

        int32_t busy = 0;
        bool goalsPending = true;
        bool lastHorizontal = false;
        bool lastVertical = false;
        float horizontalFraction = 0.0f;
        float verticalFraction = 0.0f;
        bool dragging = false;
        bool dragMoved = false;
    };
}
