#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <memory>
#include <string>

namespace Engine
{
    // Chooses a number from a range through its part windows: a knob dragged along a rail, a
    // rail click, minus and plus buttons, or the held direction actions. The parts are looked up
    // by name at each use, so any of them may be missing.
    class GUISlider : public GUIWindow
    {
    public:
        explicit GUISlider(GUISystem* system = nullptr);
        GUISlider(const GUISlider& src, bool withSubWindows);
        ~GUISlider() override;

        GUISlider* Clone() const override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        // With keepParts the five part windows stay.
        void RemoveAllSubWindows(bool keepParts) override;
        GUISlider* CloneWithSubWindows() const override;
        void OnCursorHold(Cursor& cursor, const CursorAction::Enumeration& action,
                          GUICursorEventProcessed& processed) override;

        // Clamps and snaps; false, with no signal, for a change of 0.0001 or less.
        bool SetValue(const float& value);
        // Places the knob for the value; a knob that fills the slider sets the middle of the range.
        void UpdateSliderPosition();
        // The knob's length along the axis as a fraction of the slider, in [0.001, 1].
        void SetSliderSize(const float& size);
        std::shared_ptr<GUIWindow> GetLabelWindow() const;
        void applyVlg(const GUISlider& src, bool withSubWindows);

        // v to the nearest multiple of the granularity, inside the range.
        float Snap(const float& v) const;

        int32_t onPlusMinusClicked(GUIWindow& window, const CursorAction::Enumeration& action);
        int32_t onSliderMoved(GUIWindow& window, const cml::vector2f& movement);
        int32_t onRailClicked(GUIWindow& window, const CursorAction::Enumeration& action);
        // The label's text is formatted with the value: a language switch formats it anew.
        int32_t onLanguageChanged(const std::wstring& language);

        SigSlot::signal2<GUISlider&, float, SigSlot::multi_threaded_local> SliderChanged;
        // The new value, then the one before.
        SigSlot::signal3<GUISlider&, float, float, SigSlot::multi_threaded_local> SliderChangedFrom;

        std::wstring minusName;
        std::wstring plusName;
        std::wstring sliderName;
        std::wstring railName;
        std::wstring labelName;
        float minimum = 0.0f;
        float maximum = 100.0f;
        float value = 0.0f;
        // 0 or less: no snapping.
        float granularity = 100.0f;
        float plusMinusChange = 1.0f;
        bool vertical = false;
        bool canChangeSliderSize = true;
        bool autoUpdateLabel = true;

    private:
        std::shared_ptr<GUIWindow> part(const std::wstring& name) const;
        void connectParts();
        void updateLabel();
        float clampToRange(const float& v) const;
    };
}
