#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    // A window that is checked or unchecked. Each state shows through an anim goal of the box;
    // a group of boxes with a positive one-way click behaves as radio buttons.
    class GUICheckBoxButton : public GUIWindow
    {
    public:
        explicit GUICheckBoxButton(GUISystem* system = nullptr);
        GUICheckBoxButton(const GUICheckBoxButton& src, bool withSubWindows);
        ~GUICheckBoxButton() override;

        GUICheckBoxButton* Clone() const override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        GUICheckBoxButton* CloneWithSubWindows() const override;
        bool OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action, GUICursorEventProcessed& processed,
                          const bool& releasedOver) override;

        // A change blends to the state's goal, unchecks the group when checking with a positive
        // one-way click, then emits CheckChanged and Checked or Unchecked.
        void SetChecked(const bool& checked);
        // The state is copied without being applied: no goal request, no signal.
        void applyVlg(const GUICheckBoxButton& src, bool withSubWindows);

        bool IsChecked() const { return checkState == 1; }

        SigSlot::signal2<GUICheckBoxButton&, bool, SigSlot::multi_threaded_local> CheckChanged;
        SigSlot::signal1<GUICheckBoxButton&, SigSlot::multi_threaded_local> Checked;
        SigSlot::signal1<GUICheckBoxButton&, SigSlot::multi_threaded_local> Unchecked;

        // 1 checked, -1 unchecked, 0 never set.
        int32_t checkState = 0;
        std::wstring checkedGoal;
        std::wstring uncheckedGoal;
        float checkSpeed = 0.0f;
        float uncheckSpeed = 0.0f;
        // Above 0 a click only checks, below 0 it only unchecks, 0 toggles.
        int32_t oneWayClick = 0;
        std::vector<std::wstring> checkGroup;
    };
}
