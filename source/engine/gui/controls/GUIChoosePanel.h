#pragma once

#include "engine/engine/math/Vector.h"
#include "engine/gui/window/GUIWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    // A carousel: the subwindows of one part window, the panel window, are its entries, and one
    // of them is current. Entries before the current one blend to the previous goals, the
    // current one to the current goals, those after it to the next goals. Previous and next
    // buttons, the direction actions and swiping over the panel window step through them.
    class GUIChoosePanel : public GUIWindow
    {
    public:
        explicit GUIChoosePanel(GUISystem* system = nullptr);
        GUIChoosePanel(const GUIChoosePanel& src, bool withSubWindows);
        ~GUIChoosePanel() override;

        GUIChoosePanel* Clone() const override;
        using GUIWindow::Load;
        void Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner) override;
        // Into the panel window as a new entry when it takes the window, else the choose panel's own.
        bool AddSubWindow(std::shared_ptr<GUIWindow> child) override;
        bool RemoveSubWindow(std::shared_ptr<GUIWindow> child) override;
        // With keepParts only the entries go; the buttons and the panel window stay.
        void RemoveAllSubWindows(bool keepParts) override;
        GUIChoosePanel* CloneWithSubWindows() const override;

        // Arranges the entries around the requested index (wrapped with loop, else clamped) and
        // emits Selected; with onlyOnChange an unchanged index does nothing. True when the
        // current index changed.
        bool SetIndex(const int32_t& requested, const bool& onlyOnChange);
        // False for a window or name that is no entry.
        bool SelectWindow(std::shared_ptr<GUIWindow> window);
        bool SelectWindowByName(const std::wstring& name);
        void GetCurrentWindow(std::shared_ptr<GUIWindow>& out) const { out = currentWindow; }
        unsigned long GetCurrentIndex() const { return currentIndex; }
        const std::vector<std::shared_ptr<GUIWindow>>& GetEntries() const { return entries; }
        void applyVlg(const GUIChoosePanel& src, bool withSubWindows);

        int32_t onPreviousCursorStart(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                      GUICursorEventProcessed& processed);
        int32_t onNextCursorStart(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed);
        int32_t onPanelCursorStart(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                   GUICursorEventProcessed& processed);
        int32_t onPanelCursorHold(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed);
        int32_t onPanelCursorStop(GUIWindow& window, Cursor& cursor, const CursorAction::Enumeration& action,
                                  GUICursorEventProcessed& processed);
        int32_t onPanelCursorMove(GUIWindow& window, Cursor& cursor, const cml::vector2f& movement,
                                  GUICursorEventProcessed& processed);

        // The choose panel, the current entry (empty without entries) and its index.
        SigSlot::signal3<GUIChoosePanel&, std::shared_ptr<GUIWindow>&, unsigned long, SigSlot::multi_threaded_local>
            Selected;

        std::wstring previousName;
        std::wstring nextName;
        std::wstring panelName;
        bool loop = false;
        float blendSpeed = 1.0f;
        std::vector<std::wstring> previousGoals;
        std::vector<std::wstring> nextGoals;
        std::vector<std::wstring> currentGoals;
        bool useSwipe = true;
        bool swiping = false;
        cml::vector2f swipeMovement{0.0f, 0.0f};
        // Pixels, and fractions of the panel window's width and height; their sum is the
        // movement one step needs.
        cml::vector2f swipeAbsolute{0.0f, 0.0f};
        cml::vector2f swipeRelative{-0.5f, 0.0f};

    private:
        std::shared_ptr<GUIWindow> part(const std::wstring& name) const;
        void connectParts();
        void takeEntries();

        std::shared_ptr<GUIWindow> currentWindow;
        unsigned long currentIndex = 0;
        std::vector<std::shared_ptr<GUIWindow>> entries;
    };
}
