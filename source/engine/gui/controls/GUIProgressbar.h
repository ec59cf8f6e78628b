#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    // Shows a value between 0 and a maximum by moving its bar windows through a scale of anim
    // goals; it draws no bar of its own.
    class GUIProgressbar : public GUIWindow
    {
    public:
        using GoalStop = std::pair<float, std::wstring>;

        explicit GUIProgressbar(GUISystem* system = nullptr);
        GUIProgressbar(const GUIProgressbar& src, bool withSubWindows);
        ~GUIProgressbar() override;

        GUIProgressbar* Clone() const override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        // With keepParts the bar windows stay.
        void RemoveAllSubWindows(bool keepParts) override;
        GUIProgressbar* CloneWithSubWindows() const override;

        // The value becomes fraction times the maximum, unclamped.
        void SetPercent(const float& fraction, const bool& immediate);
        // The value is clamped to [0, maximum].
        void SetValue(const float& value, const bool& immediate);
        // Shows the present value; speed 0 puts the bar windows there at once.
        void ApplyProgress(const float& speed);
        void applyVlg(const GUIProgressbar& src, bool withSubWindows);

        // The value over the maximum in [0, 1]; 0 for a maximum of 0.
        float GetShownFraction() const;

        SigSlot::signal2<GUIProgressbar&, float, SigSlot::multi_threaded_local> ProgressChanged;

        float maximum = 1.0f;
        float value = 0.0f;
        // The blend speed for a change over the whole range; 0 shows every change at once.
        float speed = 0.0f;
        // Sorted by fraction, ascending.
        std::vector<GoalStop> goalStops;
        std::set<std::wstring> barNames;
        bool backgroundFollows = false;

    private:
        // The goal a bar window blends towards: one per bar window, rewritten for each change, as a
        // bar that fills step by step would otherwise build a goal per step.
        struct BarGoal
        {
            std::weak_ptr<GUIWindow> bar;
            std::shared_ptr<GUIAnimGoal> goal;
        };

        void show(const float& before, const bool& immediate);
        // shapeOnly: the bar's stops differ only in shape, and its goal holds the shape alone.
        const std::shared_ptr<GUIAnimGoal>& goalOf(const std::shared_ptr<GUIWindow>& bar, const bool& shapeOnly);

        std::vector<BarGoal> barGoals;
    };
}
