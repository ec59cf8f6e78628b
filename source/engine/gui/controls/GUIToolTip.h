#pragma once

#include "engine/gui/window/GUIWindow.h"

#include <memory>
#include <string>

namespace Engine
{
    class GUIToolTippParam;

    // Shows the tooltip of the window the cursor rests on: the GUI system hands it every new
    // focus window and every cursor position; it waits, blends on beside the cursor fitted to
    // the text and inside the screen, and blends off when the window changes or the cursor
    // moves too far. It registers with its GUI system for as long as it belongs to one.
    class GUIToolTip : public GUIWindow
    {
    public:
        explicit GUIToolTip(GUISystem* system);
        explicit GUIToolTip(const GUIToolTip& src);
        ~GUIToolTip() override;

        // Subwindows are never copied.
        GUIToolTip* Clone() const override;
        void SetGUISystem(GUISystem* value) override;
        void DetachGUISystem(GUISystem* value) override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        void Update(TimeMeasure& time, const bool& parentVisible) override;
        GUIToolTip* CloneWithSubWindows() const override;

        // The served window and the armed state are not copied.
        void applyVlg(const GUIToolTip& src, bool withSubWindows);

        void SetToolTipWindow(std::shared_ptr<GUIWindow> window);
        void SetCursorPosition(const cml::vector2f& position);
        void Show(const bool& show);
        void UpdateToolTip();
        int32_t onParamEnableChanged(GUIWindow& window, const bool& enabled);

        const std::shared_ptr<GUIWindow>& GetServedWindow() const { return servedWindow; }
        bool IsArmed() const { return armed; }
        bool IsShown() const { return shown; }
        double GetRemainingWait() const { return remainingWait; }

        // (tooltip, served window, a copy of its parameter, the text about to be shown).
        SigSlot::signal4<GUIToolTip&, GUIWindow&, GUIToolTippParam&, std::wstring&, SigSlot::multi_threaded_local>
            TextQuery;
        SigSlot::signal2<GUIToolTip&, GUIWindow&, SigSlot::multi_threaded_local> WindowSet;

        uint32_t toolTipId = 0;
        double ownWaitTime = 0.0;
        cml::vector2f posOffset{20.0f, 20.0f};
        cml::vector2f fallbackPosOffset{20.0f, 20.0f};
        cml::vector2f sizeOffset{10.0f, 10.0f};
        cml::vector2f defaultSizeAbsolut{100.0f, 33.0f};
        cml::vector2f defaultSizeRelativ{0.0f, 0.0f};
        cml::vector2f anchor{0.0f, 0.0f};
        cml::vector2f fallbackAnchor{0.0f, 0.0f};
        bool enabled = true;
        bool canFitText = true;
        // Negative: the cursor may move any distance.
        float maxMoveDistance = -1.0f;
        bool changePosAndSize = true;
        BlendToAnimGoalParams onRequest{L"ANI_ON", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false};
        BlendToAnimGoalParams offRequest{L"ANI_OFF", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false};

    private:
        // The served window's parameter for the tooltip id; null when none serves.
        GUIToolTippParam* servedParam() const;
        void disconnectServed();
        double waitFor(const GUIToolTippParam* param) const;
        void place(const cml::vector2f& useAnchor, const cml::vector2f& useOffset);
        void correct(const cml::vector2f& overflow);
        QUAD<float> parentQuad();
        QUAD<float> ownQuad();

        std::shared_ptr<GUIWindow> servedWindow;
        bool armed = false;
        double remainingWait = 0.0;
        double waitTime = 0.0;
        cml::vector2f cursorPosition{0.0f, 0.0f};
        cml::vector2f restPosition{0.0f, 0.0f};
        bool shown = false;
        bool contentDirty = true;
        bool placementDirty = true;
        // The GUI system whose set holds the tooltip; it may differ from the window's pointer
        // only while a move between systems runs.
        GUISystem* registeredIn = nullptr;
    };
}
