/*
 * Shows the sub windows of one panel as a row with one current entry, placing them by goals for
 * before, current and after. Buttons, direction actions and swipes arrive through the cursor
 * signals hooked up in connectParts and lead, like the select methods, to SetIndex, which wraps or
 * clamps the index, requests the goals and emits Selected. The parts are looked up by name on each
 * use, whereas entries is a list that takeEntries reads from the panel. Names and sub windows must
 * therefore be in place before takeEntries, and the entries before SetIndex.
 */
#include "engine/gui/controls/GUIChoosePanel.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/input/Cursor.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kLastSlot = 0x7FFFFFFF;

        void guiChoosePanelLogLine(const GUIChoosePanel& panel, const wchar_t* text)
        {
            GUIWindowLog().Write(LogLevel::INFO, LogThreshold::L3, L"Engine::GUIChoosePanel::Load", L" ID: ",
                                 panel.GetObjectId(), L" ", panel.GetName(), text);
        }

        // A vector attribute: two floats, a single value giving (value, 0).
        void readVector(const XML::Node& node, const wchar_t* key, cml::vector2f& out)
        {
            // Without the attribute out keeps its value, so a default or a prefab's vector
            // survives.
            if (const XML::Attribute* attribute = node.GetAttribute(key))
            {
                float values[2] = {0.0f, 0.0f};
                attribute->GetValueList(L' ').GetFloat2(values, true);
                out = cml::vector2f(values[0], values[1]);
            }
        }

        // GUIWINDOW into name, the text properties appended to goals.
        void readPart(const XML::Node& params, const wchar_t* key, std::wstring& name, std::vector<std::wstring>& goals)
        {
            // Goals already in the list, such as those of a prefab, stay ahead of the new ones,
            // and firstGoal takes the first match. With A from the prefab and B from the node, a
            // window that has both uses A.
            if (const XML::Node* element = params.FindChild(key))
            {
                element->GetAttributeValue(name, L"GUIWINDOW");
                for (const XML::Property& property : element->GetProperties())
                    goals.push_back(property.GetValue());
            }
        }

        // The first goal of the list the window has; empty when it has none.
        const std::wstring* firstGoal(const GUIWindow& window, const std::vector<std::wstring>& goals)
        {
            for (const std::wstring& goal : goals)
                if (window.FindAnimGoal(goal))
                    return &goal;
            // Null tells request to leave the window alone. A found goal is returned as a pointer
            // into the list, valid only while the list is unchanged.
            return nullptr;
        }

        void request(GUIWindow& window, const std::vector<std::wstring>& goals, const float& speed)
        {
            if (const std::wstring* goal = firstGoal(window, goals))
            {
                GUIWindow::BlendToAnimGoalParams params(*goal, speed, 0.0f, GUIDelayDelType::DEL_ALL, false);
                window.BlendToAnimGoal(params);
            }
        }
    }

    GUIChoosePanel::GUIChoosePanel(GUISystem* system) : GUIWindow(system)
    {
        type = GUIWindowType::CHOOSEPANEL;
    }

    // connectParts has to follow applyVlg, which brings the part names and, if asked for, the sub
    // windows. Parts that are not found are left out there.
    GUIChoosePanel::GUIChoosePanel(const GUIChoosePanel& src, bool withSubWindows) : GUIWindow(src.GetGUISystem())
    {
        type = GUIWindowType::CHOOSEPANEL;
        applyVlg(src, withSubWindows);
        connectParts();
        SetIndex(0, false);
    }

    GUIChoosePanel::~GUIChoosePanel() = default;

    GUIChoosePanel* GUIChoosePanel::Clone() const
    {
        return new GUIChoosePanel(*this, false);
    }

    GUIChoosePanel* GUIChoosePanel::CloneWithSubWindows() const
    {
        return new GUIChoosePanel(*this, true);
    }

    // Gives null for an empty name, so callers test the result before use.
    std::shared_ptr<GUIWindow> GUIChoosePanel::part(const std::wstring& name) const
    {
        std::shared_ptr<GUIWindow> found;
        if (!name.empty())
            GetSubWindow(found, name);
        return found;
    }

    void GUIChoosePanel::connectParts()
    {
        // Disconnecting first lets this run again on the same windows, as when a copied panel is
        // loaded afterwards. Otherwise a handler could be connected twice and one press would move
        // two entries.
        if (const std::shared_ptr<GUIWindow> panel = part(panelName))
        {
            panel->CursorStart.disconnect(this);
            panel->CursorHold.disconnect(this);
            panel->CursorStop.disconnect(this);
            panel->CursorMove.disconnect(this);
            panel->CursorStart.connect(this, &GUIChoosePanel::onPanelCursorStart, kLastSlot);
            panel->CursorHold.connect(this, &GUIChoosePanel::onPanelCursorHold, kLastSlot);
            panel->CursorStop.connect(this, &GUIChoosePanel::onPanelCursorStop, kLastSlot);
            panel->CursorMove.connect(this, &GUIChoosePanel::onPanelCursorMove, kLastSlot);
        }
        if (const std::shared_ptr<GUIWindow> next = part(nextName))
        {
            next->CursorStart.disconnect(this);
            next->CursorStart.connect(this, &GUIChoosePanel::onNextCursorStart, kLastSlot);
        }
        if (const std::shared_ptr<GUIWindow> previous = part(previousName))
        {
            previous->CursorStart.disconnect(this);
            previous->CursorStart.connect(this, &GUIChoosePanel::onPreviousCursorStart, kLastSlot);
        }
    }

    // The list is a snapshot: AddSubWindow and RemoveSubWindow of this class keep it in step,
    // while a change made directly on the panel shows only after the next call. Without a panel it
    // is empty.
    void GUIChoosePanel::takeEntries()
    {
        entries.clear();
        if (const std::shared_ptr<GUIWindow> panel = part(panelName))
            entries = panel->GetSubWindows();
    }

    void GUIChoosePanel::applyVlg(const GUIChoosePanel& src, bool withSubWindows)
    {
        // The base copy runs before takeEntries so that the panel can be found among this window's
        // own sub windows. The entries of src are not copied, as they belong to its panel, and the
        // choice starts again at 0.
        GUIWindow::applyVlg(src, withSubWindows);
        previousName = src.previousName;
        nextName = src.nextName;
        panelName = src.panelName;
        blendSpeed = src.blendSpeed;
        loop = src.loop;
        previousGoals = src.previousGoals;
        nextGoals = src.nextGoals;
        currentGoals = src.currentGoals;
        swiping = src.swiping;
        swipeMovement = src.swipeMovement;
        swipeAbsolute = src.swipeAbsolute;
        swipeRelative = src.swipeRelative;
        useSwipe = src.useSwipe;
        takeEntries();
        SetIndex(0, false);
    }

    void GUIChoosePanel::Load(const XML::Node& node, bool prefabApplied, GUIWindow* owner)
    {
        guiChoosePanelLogLine(*this, L": Loading started!");
        // A prefab of another window type still supplies its plain window part; the panel's own
        // fields then keep their values.
        if (const std::shared_ptr<GUIWindow> found = FindLoadPrefab(node, prefabApplied, owner))
        {
            if (const auto* panel = dynamic_cast<const GUIChoosePanel*>(found.get()))
                applyVlg(*panel, true);
            else
                GUIWindow::applyVlg(*found, true);
        }
        GUIWindow::Load(node, true, nullptr);
        if (const XML::Node* params = node.FindChild(L"CHOOSEPANEL_PARAMS"))
        {
            readPart(*params, L"PREVIOUS", previousName, previousGoals);
            readPart(*params, L"NEXT", nextName, nextGoals);
            readPart(*params, L"PANEL", panelName, currentGoals);
            params->GetAttributeValue(loop, L"LOOP");
            params->GetAttributeValue(blendSpeed, L"BLEND_SPEED");
            params->GetAttributeValue(useSwipe, L"USE_SWIPE");
            readVector(*params, L"SWIPE_LR_ABS", swipeAbsolute);
            readVector(*params, L"SWIPE_LR_REL", swipeRelative);
        }
        // These wait until the node's sub windows and part names are loaded. applyVlg does not
        // connect the parts, so connectParts is needed here even after a prefab.
        takeEntries();
        connectParts();
        SetIndex(0, false);
        guiChoosePanelLogLine(*this, L": Loading finished!");
    }

    // Works in three steps: bring the index into range, request the goals of the old arrangement
    // with speed 0, then request those of the new one with blendSpeed. Returns whether the index
    // changed, so a forced call for the same index emits Selected and still returns false.
    bool GUIChoosePanel::SetIndex(const int32_t& requested, const bool& onlyOnChange)
    {
        const unsigned long old = currentIndex;
        const int64_t n = int64_t(entries.size());
        int64_t i = requested;
        int wrap = 0;
        // With five entries and loop, -1 becomes ((-1 % 5) + 5) % 5 = 4 and 5 becomes 0; without
        // loop they become 0 and 4. An empty list gives 0. wrap remembers the side that was
        // crossed, because the new index alone no longer tells the direction.
        if (i < 0)
        {
            if (n > 0 && loop)
            {
                wrap = -1;
                i = ((i % n) + n) % n;
            }
            else
                i = 0;
        }
        if (i >= n)
        {
            if (n == 0)
                i = 0;
            else if (loop)
            {
                wrap = 1;
                i %= n;
            }
            else
                i = n - 1;
        }
        // Compared after wrapping or clamping, so a step beyond the end without loop finds the old
        // index and does nothing, with no signal.
        if (uint64_t(i) == old && onlyOnChange)
            return false;

        // A copy: a slot of a blend may change the entries.
        const std::vector<std::shared_ptr<GUIWindow>> list = entries;
        for (size_t k = 0; k < list.size(); ++k)
            request(*list[k], k == old ? currentGoals : k < old ? previousGoals : nextGoals, 0.0f);
        // On a wrap the chosen entry has to come in from the side of the movement. Going from 4 to
        // 0 among five entries, the loop above put entry 0 on the previous side; this moves it to
        // the next side before it blends to current.
        if (wrap != 0 && i >= 0 && i < n)
            request(*list[size_t(i)], wrap > 0 ? nextGoals : previousGoals, 0.0f);
        // Cleared first so that an empty list ends with no window and index 0.
        currentWindow.reset();
        currentIndex = 0;
        for (size_t k = 0; k < list.size(); ++k)
        {
            if (int64_t(k) == i)
            {
                currentWindow = list[k];
                currentIndex = static_cast<unsigned long>(i);
                request(*list[k], currentGoals, blendSpeed);
            }
            else
                request(*list[k], int64_t(k) < i ? previousGoals : nextGoals, blendSpeed);
        }
        // The counterpart for the entry that leaves: in the step from 4 to 0 the loop sent entry 4
        // to the next side, and this sends it to the previous side instead. The size test matters
        // after a removal, when old can lie past the end.
        if (wrap != 0 && old < list.size() && int64_t(old) != i)
            request(*list[old], wrap > 0 ? previousGoals : nextGoals, blendSpeed);
        // The local pointer keeps the window alive during the signal even if a slot changes the
        // selection.
        std::shared_ptr<GUIWindow> chosen = currentWindow;
        Selected.emit(*this, chosen, currentIndex);
        return currentIndex != old;
    }

    // False means either that the window is no entry or that it is already the current one.
    bool GUIChoosePanel::SelectWindow(std::shared_ptr<GUIWindow> window)
    {
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k] == window)
                return SetIndex(int32_t(k), true);
        return false;
    }

    // Among entries of the same name the first one wins.
    bool GUIChoosePanel::SelectWindowByName(const std::wstring& name)
    {
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k]->GetName() == name)
                return SetIndex(int32_t(k), true);
        return false;
    }

    bool GUIChoosePanel::AddSubWindow(std::shared_ptr<GUIWindow> child)
    {
        const std::shared_ptr<GUIWindow> panel = part(panelName);
        // The child is passed on as a copy of the pointer, since it is still needed for entries
        // or, if there is no panel or it refuses, for the base window.
        if (panel && child && panel->AddSubWindow(child))
        {
            entries.push_back(child);
            // The newcomer stands last, so repeating the current index gives it its goals: with
            // entry 1 current, a new entry 3 goes to the next side. If nothing was current, entry
            // 0 is chosen.
            SetIndex(currentWindow ? int32_t(currentIndex) : 0, false);
            return true;
        }
        return GUIWindow::AddSubWindow(std::move(child));
    }

    bool GUIChoosePanel::RemoveSubWindow(std::shared_ptr<GUIWindow> child)
    {
        const std::shared_ptr<GUIWindow> panel = part(panelName);
        // A child the panel does not give up is tried as a direct sub window of this one.
        if (!panel || !child || !panel->RemoveSubWindow(child))
            return GUIWindow::RemoveSubWindow(std::move(child));
        // k stays put after an erase because the following entry has moved into its place.
        for (size_t k = 0; k < entries.size();)
        {
            if (entries[k] != child)
            {
                ++k;
                continue;
            }
            entries.erase(entries.begin() + std::ptrdiff_t(k));
            // k below currentIndex means currentIndex is at least 1, so the decrement cannot wrap.
            // With entry 2 current, removing entry 0 makes it entry 1. If the current entry itself
            // goes, the one before it is chosen, or index 0 if it was the first; an entry behind
            // the current one needs no new selection.
            if (k < currentIndex)
            {
                // The current entry moved down by one and stays the choice.
                --currentIndex;
                SetIndex(int32_t(currentIndex), false);
            }
            else if (k == currentIndex)
                SetIndex(k > 0 ? int32_t(k) - 1 : 0, false);
        }
        return true;
    }

    void GUIChoosePanel::RemoveAllSubWindows(bool keepParts)
    {
        if (keepParts)
        {
            // A copy is walked because RemoveSubWindow erases from entries. The panel, the buttons
            // and other direct sub windows stay.
            const std::vector<std::shared_ptr<GUIWindow>> list = entries;
            for (const std::shared_ptr<GUIWindow>& entry : list)
                RemoveSubWindow(entry);
            return;
        }
        GUIWindow::RemoveAllSubWindows(false);
    }

    // ---- cursor input ----

    int32_t GUIChoosePanel::onPreviousCursorStart(GUIWindow&, Cursor&, const CursorAction::Enumeration& action,
                                                  GUICursorEventProcessed& processed)
    {
        if (action != CursorAction::ACTION1 || processed.IsProcessed())
            return 0;
        // The press counts as handled even if the index cannot move.
        processed.Add(GetSharedPtr(), true);
        // The cast comes before the subtraction, so index 0 gives -1, which SetIndex wraps or
        // clamps, and not a huge unsigned number.
        SetIndex(int32_t(currentIndex) - 1, true);
        return 0;
    }

    int32_t GUIChoosePanel::onNextCursorStart(GUIWindow&, Cursor&, const CursorAction::Enumeration& action,
                                              GUICursorEventProcessed& processed)
    {
        if (action != CursorAction::ACTION1 || processed.IsProcessed())
            return 0;
        processed.Add(GetSharedPtr(), true);
        SetIndex(int32_t(currentIndex) + 1, true);
        return 0;
    }

    int32_t GUIChoosePanel::onPanelCursorStart(GUIWindow&, Cursor&, const CursorAction::Enumeration& action,
                                               GUICursorEventProcessed& processed)
    {
        if (processed.IsProcessed())
            return 0;
        // A direction counts as handled only if the index really changed, so at the end of a row
        // without loop it is added with false. A swipe start is handled at once, before any
        // movement.
        bool handled = false;
        if (action == CursorAction::ACTIONLEFT || action == CursorAction::ACTIONUP)
            handled = SetIndex(int32_t(currentIndex) - 1, true);
        if (action == CursorAction::ACTIONRIGHT || action == CursorAction::ACTIONDOWN)
            handled = SetIndex(int32_t(currentIndex) + 1, true) || handled;
        if (action == CursorAction::ACTION1 && useSwipe)
        {
            swiping = true;
            swipeMovement = cml::vector2f(0.0f, 0.0f);
            handled = true;
        }
        processed.Add(GetSharedPtr(), handled);
        return 0;
    }

    int32_t GUIChoosePanel::onPanelCursorHold(GUIWindow&, Cursor&, const CursorAction::Enumeration& action,
                                              GUICursorEventProcessed& processed)
    {
        if (processed.IsProcessed())
            return 0;
        // Holding a direction moves nothing; it is only marked as handled, since the step was made
        // when the action started.
        const bool direction = action == CursorAction::ACTIONUP || action == CursorAction::ACTIONDOWN ||
                               action == CursorAction::ACTIONLEFT || action == CursorAction::ACTIONRIGHT;
        processed.Add(GetSharedPtr(), direction);
        return 0;
    }

    int32_t GUIChoosePanel::onPanelCursorStop(GUIWindow&, Cursor&, const CursorAction::Enumeration& action,
                                              GUICursorEventProcessed& processed)
    {
        // Unlike the other handlers this one does not ask IsProcessed: the swipe must end even if
        // another slot has handled the stop, or later moves would go on swiping.
        if (action != CursorAction::ACTION1 || !useSwipe)
            return 0;
        swiping = false;
        swipeMovement = cml::vector2f(0.0f, 0.0f);
        processed.Add(GetSharedPtr(), true);
        return 0;
    }

    int32_t GUIChoosePanel::onPanelCursorMove(GUIWindow& window, Cursor& cursor, const cml::vector2f&,
                                              GUICursorEventProcessed& processed)
    {
        if (!swiping || !useSwipe || processed.IsProcessed())
            return 0;
        const QUAD<float> quad = window.GetQuad();
        // Opposite edges are averaged, so a quad that is not a rectangle still yields one width
        // and one height.
        const float width = (quad.GetEdgeLength(0) + quad.GetEdgeLength(2)) * 0.5f;
        const float height = (quad.GetEdgeLength(1) + quad.GetEdgeLength(3)) * 0.5f;
        swipeMovement += cursor.GetDelta();
        const cml::vector2f v(swipeAbsolute[0] + swipeRelative[0] * width,
                              swipeAbsolute[1] + swipeRelative[1] * height);
        const float vv = v[0] * v[0] + v[1] * v[1];
        // t is the movement's share along v, where 1 is a full swipe to the next entry and -1 one
        // to the previous; movement across v adds nothing. With v (-100, 0) and a movement of
        // (-120, 30), t is 12000 / 10000 = 1.2. A zero v would divide by zero, so t is then 1.
        const float t = vv == 0.0f ? 1.0f : (swipeMovement[0] * v[0] + swipeMovement[1] * v[1]) / vv;
        if (std::fabs(t) >= 1.0f)
        {
            SetIndex(int32_t(currentIndex) + (t >= 1.0f ? 1 : -1), true);
            // The surplus is dropped, so one event moves at most one entry, but swiping goes on
            // and a long drag can step several times.
            swipeMovement = cml::vector2f(0.0f, 0.0f);
        }
        processed.Add(GetSharedPtr(), true);
        return 0;
    }
}
