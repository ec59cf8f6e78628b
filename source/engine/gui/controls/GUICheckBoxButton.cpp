/*
 * Keeps a checked state and shows it by blending the window to one of two anim goals. A click
 * arrives in OnCursorStop, which lets the base window judge it and calls SetChecked if the one-way
 * mode allows the change; Load uses SetChecked too for its CHECKED attribute. SetChecked reads
 * goals, speeds and group at the moment of the call, so they have to be set before it. Copying
 * goes through applyVlg, which bypasses SetChecked.
 */
#include "engine/gui/controls/GUICheckBoxButton.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/SearchWindowParams.h"

namespace Engine
{
    namespace
    {
        void logLine(const GUICheckBoxButton& box, const std::wstring& text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUICheckBoxButton::Load", L" ID: ",
                                 box.GetObjectId(), L" ", box.GetName(), text);
        }
    }

    GUICheckBoxButton::GUICheckBoxButton(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::CHECKBOX;
    }

    // The base constructor gets only the system; applyVlg does the copying. Connections to the
    // box's own three signals are not taken over.
    GUICheckBoxButton::GUICheckBoxButton(const GUICheckBoxButton& src, bool withSubWindows)
        : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::CHECKBOX;
        applyVlg(src, withSubWindows);
    }

    GUICheckBoxButton::~GUICheckBoxButton() = default;

    GUICheckBoxButton* GUICheckBoxButton::Clone() const
    {
        return new GUICheckBoxButton(*this, false);
    }

    GUICheckBoxButton* GUICheckBoxButton::CloneWithSubWindows() const
    {
        return new GUICheckBoxButton(*this, true);
    }

    void GUICheckBoxButton::applyVlg(const GUICheckBoxButton& src, bool withSubWindows)
    {
        checkState = src.checkState;
        checkSpeed = src.checkSpeed;
        uncheckSpeed = src.uncheckSpeed;
        oneWayClick = src.oneWayClick;
        if (&src != this)
        {
            checkGroup = src.checkGroup;
            checkedGoal = src.checkedGoal;
            uncheckedGoal = src.uncheckedGoal;
        }
        GUIWindow::applyVlg(src, withSubWindows);
    }

    void GUICheckBoxButton::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        logLine(*this, L": Loading started!");
        // The prefab comes first so that the attributes read below override it.
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
            if (const auto* box = dynamic_cast<const GUICheckBoxButton*>(found.get()))
                applyVlg(*box, true);
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"CHECKBOX_PARAMS"))
        {
            params->GetAttributeValue(checkedGoal, L"GOAL_CHECKED");
            params->GetAttributeValue(uncheckedGoal, L"GOAL_UNCHECKED");
            params->GetAttributeValue(checkSpeed, L"SPEED_CHECK");
            params->GetAttributeValue(uncheckSpeed, L"SPEED_UNCHECK");
            // CHECKED takes effect at once, which is why goals and speeds are read above it.
            // ONE_WAY_CLICK and CHECKGROUP follow, so this call works with the values held before,
            // such as those of a prefab.
            bool checked = false;
            if (params->GetAttributeValue(checked, L"CHECKED"))
                SetChecked(checked);
            params->GetAttributeValue(oneWayClick, L"ONE_WAY_CLICK");
            if (const XML::Node* group = params->FindChild(L"CHECKGROUP"))
                group->GetPropertyValues(checkGroup);
        }
        logLine(*this, L": Loading finished!");
    }

    void GUICheckBoxButton::SetChecked(const bool& checked)
    {
        const int32_t next = checked ? 1 : -1;
        const int32_t old = checkState;
        checkState = next;
        // A box never set holds 0, so SetChecked(false) on it is a change to -1 with blend and
        // signals; repeating the call stops here.
        if (old == next)
            return;
        BlendToAnimGoalParams request(checked ? checkedGoal : uncheckedGoal, checked ? checkSpeed : uncheckSpeed, 0.0f,
                                      GUIDelayDelType::DEL_ALL, false);
        BlendToAnimGoal(request);
        // The names are looked up at each check, and a box listed in its own group is passed over.
        // The calls below pass false and so never enter this branch: two boxes that name each
        // other do not recurse.
        if (checked && oneWayClick > 0 && GetGUISystem())
            for (const std::wstring& name : checkGroup)
            {
                std::vector<std::shared_ptr<GUIWindow>> found;
                GetGUISystem()->FindWindows(found, SearchWindowParams(name, true, true));
                for (const std::shared_ptr<GUIWindow>& window : found)
                    if (window.get() != this && window->GetType() == GUIWindowType::CHECKBOX)
                        if (auto* box = dynamic_cast<GUICheckBoxButton*>(window.get()))
                            box->SetChecked(false);
            }
        CheckChanged.emit(*this, checked);
        if (checked)
            Checked.emit(*this);
        else
            Unchecked.emit(*this);
    }

    bool GUICheckBoxButton::OnCursorStop(Cursor& cursor, const CursorAction::Enumeration& action,
                                         GUICursorEventProcessed& processed, const bool& releasedOver)
    {
        const bool click = GUIWindow::OnCursorStop(cursor, action, processed, releasedOver);
        bool changed = false;
        if (action == CursorAction::ACTION1 && click)
        {
            // State 0 is treated like -1. With oneWayClick 0, clicks take a new box from 0 to 1,
            // -1 and 1 again; with 1 they stop at 1.
            if (checkState == 1)
            {
                if (oneWayClick <= 0)
                {
                    SetChecked(false);
                    changed = true;
                }
            }
            else if (oneWayClick >= 0)
            {
                SetChecked(true);
                changed = true;
            }
        }
        // Added for any action, with false when the state stayed. The result is the base window's
        // verdict, whether or not the state changed.
        processed.Add(GetSharedPtr(), changed);
        return click;
    }
}
