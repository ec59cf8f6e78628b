/*
 * Exercises a choose panel, a carousel in which the current entry goes to goal C, the entries
 * before it to P and those after it to N. The fixture's Make loads a panel, places it in pixels
 * and connects two logs, one for goals reached at once and one for the Selected signal. Tests then
 * step it by buttons, index, swipes or removal and compare the index, the goals and the logs.
 * Clear drops what the preparation logged, so it belongs right before the step under test.
 */
#include "engine/gui/controls/PanelTestSupport.h"

#include "engine/gui/controls/GUIChoosePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;

namespace
{
    class SelectedLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onSelected(GUIChoosePanel&, std::shared_ptr<GUIWindow>& window, unsigned long index)
        {
            // An empty panel reports a null window, logged as "-", so that case appears as "- 0".
            events.push_back((window ? window->GetName() : std::wstring(L"-")) + L" " + std::to_wstring(index));
            return 0;
        }
        std::vector<std::wstring> events;
    };

    // A choose panel CP (400 by 100 pixels) with the buttons PREV and NEXT and the panel window
    // PW over its whole area holding the entries E0 to E4, each with the goals P (before the
    // current entry), C (current) and N (after it).
    class ChoosePanels : public ::testing::Test
    {
    protected:
        ChoosePanels() { system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f)); }

        // The loaded element builds a window named PW in any case, so another panelName makes the
        // panel refer to a window that does not exist.
        std::shared_ptr<GUIChoosePanel> Make(const std::wstring& params, size_t count = 5,
                                             const std::wstring& panelName = L"PW")
        {
            std::wstring entries;
            for (size_t i = 0; i < count; ++i)
                entries += L"<WINDOW NAME=\"E" + std::to_wstring(i) +
                           L"\"><WINDOW_PARAMS><ANIM_GOALS><ANIM_GOAL NAME=\"P\"/><ANIM_GOAL NAME=\"C\"/>"
                           L"<ANIM_GOAL NAME=\"N\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>";
            auto panel = std::make_shared<GUIChoosePanel>(&system);
            panel->SetSharedPtr(panel);
            panel->Load(Parse(L"<WINDOW NAME=\"CP\"><CHOOSEPANEL_PARAMS " + params +
                              L"><PREVIOUS GUIWINDOW=\"PREV\">\"|P|\"</PREVIOUS><NEXT GUIWINDOW=\"NEXT\">\"|N|\"</NEXT>"
                              L"<PANEL GUIWINDOW=\"" +
                              panelName +
                              L"\">\"|C|\"</PANEL></CHOOSEPANEL_PARAMS><WINDOW NAME=\"PREV\"/><WINDOW NAME=\"NEXT\"/>"
                              L"<WINDOW NAME=\"PW\">" +
                              entries + L"</WINDOW></WINDOW>"),
                        false, nullptr);
            GUITest::PlacePixels(*panel, 0, 0, 400, 100);
            system.AddTopLevelWindow(panel);
            // Holds the panel window of the latest Make, so with two panels in a test the cursor
            // events go to the newer one.
            panelWindow = Part(*panel, L"PW");
            GUITest::PlacePixels(*panelWindow, 0, 0, 400, 100);
            // Connected after loading, so the first arrangement is not logged. Entries added later
            // are not listened to.
            for (const std::shared_ptr<GUIWindow>& entry : panel->GetEntries())
                goals.Listen(*entry);
            panel->Selected.connect(&selected, &SelectedLog::onSelected);
            return panel;
        }

        static std::shared_ptr<GUIWindow> Part(const GUIWindow& panel, const std::wstring& name)
        {
            std::shared_ptr<GUIWindow> found;
            panel.GetSubWindow(found, name);
            return found;
        }

        // Where each entry blends to: the running request's goal.
        static std::wstring Targets(const GUIChoosePanel& panel)
        {
            // One letter per entry in order: PPCNN means that the third of five entries is
            // current.
            std::wstring out;
            for (const std::shared_ptr<GUIWindow>& entry : panel.GetEntries())
                out += entry->GetRunningRequest().goalName;
            return out;
        }

        void Press(const GUIChoosePanel& panel, const std::wstring& button)
        {
            // The button is looked up in the panel passed in, so a cloned panel is worked by its
            // own button.
            auto window = Part(panel, button);
            GUICursorEventProcessed processed;
            window->CursorStart.emit(*window, cursor, CursorAction::ACTION1, processed);
            // A press is taken even at the end of a panel that does not loop, where no step
            // follows.
            EXPECT_TRUE(processed.IsProcessed());
        }

        void Clear()
        {
            goals.events.clear();
            selected.events.clear();
        }

        // Members are built in this order and destroyed in reverse, so the screen exists before
        // the system and the logs disconnect before either goes.
        GUITest::KnownScreen screen;
        GUISystem system;
        Cursor cursor;
        std::shared_ptr<GUIWindow> panelWindow;
        GUITest::GoalLog goals;
        SelectedLog selected;
    };
}

TEST_F(ChoosePanels, LoadingArrangesTheEntriesAroundTheFirst)
{
    auto panel = Make(L"BLEND_SPEED=\"2\"");
    EXPECT_EQ(panel->GetEntries().size(), 5u);
    EXPECT_EQ(Targets(*panel), L"CNNNN");
    // The blend speed is passed on with each request instead of being written into the goals.
    EXPECT_FLOAT_EQ(panel->GetEntries()[0]->GetRunningRequest().speedMultiplier, 2.0f);
    std::shared_ptr<GUIWindow> current;
    panel->GetCurrentWindow(current);
    EXPECT_EQ(current->GetName(), L"E0");
}

TEST_F(ChoosePanels, ButtonsStepWrapOrStopAtTheEnds)
{
    struct Case
    {
        const char* what;
        const wchar_t* params;
        int32_t start;
        const wchar_t* button;
        unsigned long index;
        const wchar_t* targets;
        // The goals set at once, in order, of the entry that became current.
        std::vector<std::wstring> currentSnaps;
        bool emitted;
    };
    // In a plain step the entry is first set at the goal it was heading for, E2 at N, and blends
    // to C from there. In a wrap it is then also set on the opposite side: E0 finishes P, jumps to
    // N and blends in from there.
    const std::vector<Case> cases = {
        {"next at the end", L"", 4, L"NEXT", 4, L"PPPPC", {}, false},
        {"previous at the start", L"", 0, L"PREV", 0, L"CNNNN", {}, false},
        // Entry 0 slides in from the side the step comes from; entry 4 leaves the other way.
        {"next wraps", L"LOOP=\"1\"", 4, L"NEXT", 0, L"CNNNP", {L"E0 P", L"E0 N"}, true},
        {"previous wraps", L"LOOP=\"1\"", 0, L"PREV", 4, L"NPPPC", {L"E4 N", L"E4 P"}, true},
        {"next steps", L"", 1, L"NEXT", 2, L"PPCNN", {L"E2 N"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = Make(c.params);
        // With true as the second argument, a panel already at this index does nothing.
        panel->SetIndex(c.start, true);
        Clear();
        Press(*panel, c.button);
        EXPECT_EQ(panel->GetCurrentIndex(), c.index);
        EXPECT_EQ(Targets(*panel), c.targets);
        EXPECT_EQ(selected.events.size(), c.emitted ? 1u : 0u);
        std::vector<std::wstring> snaps;
        const std::wstring name = L"E" + std::to_wstring(c.index);
        // The log holds the snaps of all entries. The space in the prefix keeps E1 from matching a
        // name such as E10, and rfind from position 0 tests for a prefix.
        for (const std::wstring& event : goals.events)
            if (event.rfind(name + L" ", 0) == 0)
                snaps.push_back(event);
        EXPECT_EQ(snaps, c.currentSnaps);
    }
}

TEST_F(ChoosePanels, SetIndexWrapsOrClampsAndReappliesOnRequest)
{
    struct Case
    {
        int32_t requested;
        bool loop;
        unsigned long index;
    };
    // With five entries and looping, -7 becomes -7 + 10 = 3 and 12 becomes 12 - 10 = 2. Without
    // looping they stop at 0 and 4.
    for (const Case& c : std::vector<Case>{{-7, true, 3}, {-7, false, 0}, {12, true, 2}, {12, false, 4}})
    {
        auto panel = Make(c.loop ? L"LOOP=\"1\"" : L"");
        panel->SetIndex(c.requested, true);
        EXPECT_EQ(panel->GetCurrentIndex(), c.index) << c.requested << " loop " << c.loop;
    }

    auto panel = Make(L"");
    panel->SetIndex(2, true);
    Clear();
    EXPECT_FALSE(panel->SetIndex(2, true));
    EXPECT_TRUE(selected.events.empty());
    // The result tells whether the index changed, so it is false here too, although the
    // arrangement is applied again and signalled.
    EXPECT_FALSE(panel->SetIndex(2, false));
    EXPECT_EQ(selected.events, std::vector<std::wstring>{L"E2 2"});
    EXPECT_EQ(goals.events, (std::vector<std::wstring>{L"E0 P", L"E1 P", L"E2 C", L"E3 N", L"E4 N"}))
        << "every entry set at once where it stands";
    EXPECT_EQ(Targets(*panel), L"PPCNN");

    EXPECT_TRUE(panel->SelectWindowByName(L"E4"));
    EXPECT_FALSE(panel->SelectWindowByName(L"nobody"));
    // The NEXT button is a subwindow of the panel but not one of its entries, so it cannot be
    // chosen.
    EXPECT_FALSE(panel->SelectWindow(Part(*panel, L"NEXT")));
    EXPECT_EQ(panel->GetCurrentIndex(), 4u);
}

TEST_F(ChoosePanels, SwipingStepsOncePerHalfAPanelWidth)
{
    auto panel = Make(L"");
    const auto event = [&](const CursorAction::Enumeration& action, bool stop) {
        GUICursorEventProcessed processed;
        if (stop)
            panelWindow->CursorStop.emit(*panelWindow, cursor, action, processed);
        else
            panelWindow->CursorStart.emit(*panelWindow, cursor, action, processed);
        return processed.IsProcessed();
    };
    const auto move = [&](float dx, float dy) {
        const cml::vector2f from = cursor.GetPosition();
        // The cursor is moved before the signal is sent, so its own position and the one passed
        // along agree.
        cursor.SetPosition(cml::vector2f(from[0] + dx, from[1] + dy));
        GUICursorEventProcessed processed;
        panelWindow->CursorMove.emit(*panelWindow, cursor, cursor.GetPosition(), processed);
        return processed.IsProcessed();
    };
    cursor.SetPosition(cml::vector2f(300.0f, 50.0f));
    EXPECT_TRUE(event(CursorAction::ACTION1, false));
    // A step takes half of the 400 pixels, that is 200. At 199 nothing has happened yet, and one
    // more pixel to the left moves on to the next entry.
    EXPECT_TRUE(move(-199.0f, 0.0f)) << "every move of a swipe is taken";
    EXPECT_EQ(panel->GetCurrentIndex(), 0u);
    move(-1.0f, 0.0f);
    EXPECT_EQ(panel->GetCurrentIndex(), 1u);
    move(0.0f, -300.0f);
    EXPECT_EQ(panel->GetCurrentIndex(), 1u) << "vertical movement does not count";
    // The distance is counted from the last step, so 200 pixels back to the right undo it.
    move(200.0f, 0.0f);
    EXPECT_EQ(panel->GetCurrentIndex(), 0u);
    EXPECT_TRUE(event(CursorAction::ACTION1, true));
    // 300 pixels would be enough for a step, so the unchanged index shows that the release ended
    // the swipe.
    EXPECT_FALSE(move(-300.0f, 0.0f)) << "no swipe after the release";
    EXPECT_EQ(panel->GetCurrentIndex(), 0u);

    // Direction actions step; held ones are only taken.
    EXPECT_TRUE(event(CursorAction::ACTIONRIGHT, false));
    EXPECT_EQ(panel->GetCurrentIndex(), 1u);
    // Up steps backwards, as left does, and right steps forwards.
    EXPECT_TRUE(event(CursorAction::ACTIONUP, false));
    EXPECT_EQ(panel->GetCurrentIndex(), 0u);
    EXPECT_FALSE(event(CursorAction::ACTIONLEFT, false)) << "nothing before the first entry";

    // Both swipe vectors zero: every move steps.
    auto eager = Make(L"SWIPE_LR_REL=\"0\"");
    cursor.SetPosition(cml::vector2f(300.0f, 50.0f));
    event(CursorAction::ACTION1, false);
    move(0.0f, 1.0f);
    move(0.0f, 1.0f);
    EXPECT_EQ(eager->GetCurrentIndex(), 2u);
}

TEST_F(ChoosePanels, RemovingAnEntryKeepsTheChoice)
{
    auto panel = Make(L"LOOP=\"1\"");
    panel->SetIndex(3, true);
    Clear();
    // The entry lies inside the panel window, yet it is removed through the choose panel itself.
    EXPECT_TRUE(panel->RemoveSubWindow(panel->GetEntries()[1]));
    std::shared_ptr<GUIWindow> current;
    panel->GetCurrentWindow(current);
    EXPECT_EQ(current->GetName(), L"E3");
    // E3 moves from index 3 to 2 because an entry before it is gone. The window chosen is the
    // same, but the new index is still signalled.
    EXPECT_EQ(panel->GetCurrentIndex(), 2u);
    EXPECT_EQ(selected.events.back(), L"E3 2");

    // The first entry while a later one is current: no wrap to the last entry.
    panel->RemoveSubWindow(panel->GetEntries()[0]);
    // Looping is on here, so a plain step back from index 0 would end at E4.
    panel->GetCurrentWindow(current);
    EXPECT_EQ(current->GetName(), L"E3");

    // The current first entry: the next one takes its place.
    auto first = Make(L"");
    first->RemoveSubWindow(first->GetEntries()[0]);
    first->GetCurrentWindow(current);
    EXPECT_EQ(current->GetName(), L"E1");
    EXPECT_EQ(first->GetCurrentIndex(), 0u);

    // The current later entry: the one before it.
    first->SetIndex(2, true);
    first->RemoveSubWindow(first->GetEntries()[2]);
    first->GetCurrentWindow(current);
    EXPECT_EQ(current->GetName(), L"E2");

    first->RemoveAllSubWindows(true);
    EXPECT_TRUE(first->GetEntries().empty());
    // The entries are removed, but the panel keeps its parts: the two buttons and the panel
    // window.
    EXPECT_EQ(first->GetSubWindowCount(), 3u);
    EXPECT_EQ(panelWindow->GetSubWindowCount(), 0u);
    first->GetCurrentWindow(current);
    EXPECT_EQ(current, nullptr);

    // Added entries join the carousel after the current one.
    auto added = GUITest::MakeWindow(L"NEW", &system);
    EXPECT_TRUE(first->AddSubWindow(added));
    EXPECT_EQ(first->GetEntries().size(), 1u);
    first->GetCurrentWindow(current);
    // With no current entry left, the added one becomes current by itself.
    EXPECT_EQ(current, added);
}

TEST_F(ChoosePanels, MissingPartsKeepWhatWorks)
{
    auto panel = Make(L"", 3, L"MISSING");
    EXPECT_TRUE(panel->GetEntries().empty());
    Clear();
    EXPECT_FALSE(panel->SetIndex(2, false));
    // There is nothing to arrange, but the call still signals index 0 with a null window.
    EXPECT_EQ(selected.events, std::vector<std::wstring>{L"- 0"});
    // Without a panel window to hold it, the added window becomes a direct subwindow: the three
    // built by Make plus this one.
    EXPECT_TRUE(panel->AddSubWindow(GUITest::MakeWindow(L"own", &system)));
    EXPECT_EQ(panel->GetSubWindowCount(), 4u);

    // A copy without subwindows has no parts and no entries; one with them steps on its own.
    auto loaded = Make(L"");
    std::shared_ptr<GUIWindow> bare = GUIWindow::CloneShared(loaded, false);
    EXPECT_TRUE(dynamic_cast<GUIChoosePanel&>(*bare).GetEntries().empty());
    // The deep copy has to find its parts among its own subwindows. If it kept pointers to the
    // original's, pressing its button would step the loaded panel.
    std::shared_ptr<GUIWindow> deep = GUIWindow::CloneShared(loaded, true);
    auto& copy = dynamic_cast<GUIChoosePanel&>(*deep);
    EXPECT_EQ(copy.GetEntries().size(), 5u);
    Press(copy, L"NEXT");
    EXPECT_EQ(copy.GetCurrentIndex(), 1u);
    EXPECT_EQ(loaded->GetCurrentIndex(), 0u);
}
