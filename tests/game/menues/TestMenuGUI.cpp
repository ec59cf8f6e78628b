/*
 * Builds single GUIs from XML and calls ActivateDeactivate on them, without a menu around them. A
 * call either sets the window's goal at once or queues a delayed request, which Update later runs
 * when its time has come, and it returns start and end times from which parents and siblings
 * reckon their own delays. The tests check these times and queues, and also how goals are shared,
 * how windows are found, and the sleep timers.
 */
#include "game/menues/MenuTestSupport.h"

#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using MenuTest::MenuFixture;
using MenuTest::Parse;
using Menues::MenuGUI;

namespace
{
    // A GUI on W1 whose activation goal has the given keys, with a sub-GUI on W2 when sub is set.
    std::wstring OneGoal(const std::wstring& goalKeys, const std::wstring& sub = L"", const std::wstring& guiKeys = L"")
    {
        // Only the activation goal takes goalKeys; the goal off has no delay, so a deactivation
        // built from this XML queues nothing because of them.
        return L"<GUI DEFAULT_GOAL_ACTIVATE=\"on\" DEFAULT_GOAL_DEACTIVATE=\"off\" " + guiKeys +
               L"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS><GUI_GOAL ALIAS=\"on\" ANIM_GOAL=\"ON\" " + goalKeys +
               L"/><GUI_GOAL ALIAS=\"off\" ANIM_GOAL=\"OFF\"/>" + sub + L"</GUI>";
    }
}

TEST_F(MenuFixture, GUITimes)
{
    // One call of ActivateDeactivate and its expected result. The parent times are what a
    // surrounding GUI would pass in; start and end are what the call gives back.
    struct Case
    {
        const char* what;
        std::wstring gui;
        double defaultSpeed;
        double speed;
        float parentStart, parentEnd;
        float start, end;
        std::vector<float> delays; // the GUI's queued request, then its first sub-GUI's
    };
    // The sub-GUI has its own delay of 0.1 counted from its parent's start, so it reacts to
    // changes in the outer GUI's delay.
    const std::wstring sub =
        L"<GUI DEFAULT_GOAL_ACTIVATE=\"on\"><GUIWINDOWS>\"|W2|\"</GUIWINDOWS>"
        L"<GUI_GOAL ALIAS=\"on\" ANIM_GOAL=\"ON\" DELAY=\"0.1\" DELAY_TYPE=\"PARENT_STARTED\"/></GUI>";
    // A goal's blend lasts 0.5 at speed 1, so End is Start + 0.5 in the plain rows. A negative
    // speed means DEFAULT_SPEED: at 2 the delay 0.5 becomes 0.25 and the end 0.5. PARENT_FINISHED
    // adds the delay to the parent end: 0.8 + 0.5 = 1.3. With CHILDS_FINISHED the sub-GUI is due
    // at 0.9 and ends at 1.4, so the outer request comes at 1.4 + 0.4 = 1.8 and ends at 2.3.
    const Case cases[] = {
        {"speed 0: at once", OneGoal(L"DELAY=\"0.5\""), 1.0, 0.0, 0.0f, 0.0f, 0.0f, 0.0f, {}},
        {"speed 1", OneGoal(L"DELAY=\"0.5\""), 1.0, 1.0, 0.0f, 0.0f, 0.5f, 1.0f, {0.5f}},
        {"default speed 2 halves delays and blend times",
         OneGoal(L"DELAY=\"0.5\""),
         2.0,
         -1.0,
         0.0f,
         0.0f,
         0.25f,
         0.5f,
         {0.25f}},
        {"PARENT_FINISHED after others ending at 0.8",
         OneGoal(L"DELAY=\"0.5\" DELAY_TYPE=\"PARENT_FINISHED\""),
         1.0,
         1.0,
         0.0f,
         0.8f,
         1.3f,
         1.8f,
         {1.3f}},
        {"PARENT_STARTED in a sub-GUI", OneGoal(L"DELAY=\"0.4\"", sub), 1.0, 1.0, 0.0f, 0.0f, 0.9f, 1.4f, {0.4f, 0.9f}},
        {"CHILDS_FINISHED waits for the sub-GUI",
         OneGoal(L"DELAY=\"0.4\" DELAY_TYPE=\"CHILDS_FINISHED\"", sub),
         1.0,
         1.0,
         0.0f,
         0.0f,
         1.8f,
         2.3f,
         {1.8f, 0.9f}},
        {"PARENT_IGNORE_DELAY keeps the GUI out of the times",
         OneGoal(L"DELAY=\"0.5\" PARENT_IGNORE_DELAY=\"1\""),
         1.0,
         1.0,
         0.3f,
         0.0f,
         0.3f,
         0.0f,
         {0.5f}},
        {"no goal: only the parent start",
         L"<GUI><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></GUI>",
         1.0,
         1.0,
         0.6f,
         0.9f,
         0.6f,
         0.0f,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The manager is shared by all rows, so the default speed is set again for each one, and
        // before the GUI is activated.
        manager->DEFAULT_SPEED = c.defaultSpeed;
        MenuGUI gui(manager.get(), Parse(c.gui));
        const Menues::ActivationTimes times =
            gui.ActivateDeactivate(true, false, c.parentStart, c.parentEnd, c.speed, 0.0f, 0.0f);
        EXPECT_NEAR(times.Start, c.start, 1e-5f);
        EXPECT_NEAR(times.End, c.end, 1e-5f);
        std::vector<float> delays;
        for (const auto& request : gui.GetDelayedRequests())
            delays.push_back(request.delay);
        // The outer GUI's requests come first and those of its sub-GUIs follow, the order in which
        // the table lists them.
        for (const MenuGUI& inner : gui.GetSubGUIs())
            for (const auto& request : inner.GetDelayedRequests())
                delays.push_back(request.delay);
        ASSERT_EQ(delays.size(), c.delays.size());
        for (size_t i = 0; i < delays.size(); ++i)
            EXPECT_NEAR(delays[i], c.delays[i], 1e-5f);
        // An empty queue means that the goal was set at once, so the window must already show it.
        // The row without any goal also has an empty queue; asking for the goal named on leaves it
        // out.
        if (c.delays.empty() && gui.GetGoal(true, L"on"))
        {
            EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"ON");
        }
    }
}

TEST_F(MenuFixture, DelayedRequestsRunWhenDueWithTheGoalCurrentThen)
{
    MenuGUI gui(manager.get(), Parse(OneGoal(L"DELAY=\"0.5\"")));
    gui.ActivateDeactivate(true, false, 0.0f, 0.0f, 1.0, 0.0f, 0.0f);
    // Half of the delay of 0.5 has passed, so the request is still waiting and the window has not
    // changed.
    gui.Update(0.25f);
    EXPECT_EQ(gui.GetDelayedRequests().size(), 1u);
    EXPECT_NE(Win(L"W1")->GetCurrentGoalName(), L"ON");
    // The goal is exchanged while the request waits. The second 0.25 makes it due, and it then
    // runs OFF: the request holds the time, and the goal is looked up only when it runs.
    gui.SetActivateGoal(L"off", Engine::TriState::T_NONE, false);
    gui.Update(0.25f);
    EXPECT_TRUE(gui.GetDelayedRequests().empty());
    // At speed 1 the goal is still blending, so the test looks at the running request and not at
    // the current goal.
    EXPECT_EQ(Win(L"W1")->GetRunningRequest().goalName, L"OFF");

    // A deactivation drops what the activation queued.
    gui.SetActivateGoal(L"on", Engine::TriState::T_NONE, false);
    gui.ActivateDeactivate(true, false, 0.0f, 0.0f, 1.0, 0.0f, 0.0f);
    gui.ActivateDeactivate(false, false, 0.0f, 0.0f, 1.0, 0.0f, 0.0f);
    EXPECT_TRUE(gui.GetDelayedRequests().empty());
}

TEST_F(MenuFixture, ReactivatingAGUIAtRest)
{
    MenuGUI gui(manager.get(), Parse(OneGoal(L"DELAY=\"0.5\"")));
    // Speed 0 puts the GUI at its goal without queueing anything, which is the resting state both
    // later calls start from.
    gui.ActivateDeactivate(true, false, 0.0f, 0.0f, 0.0, 0.0f, 0.0f);
    ASSERT_TRUE(gui.IsAtGoal(true));
    // The second argument skips a GUI that is already at its goal. Not even the parent start of
    // 0.3 is returned, so such a GUI cannot delay the others.
    Menues::ActivationTimes times = gui.ActivateDeactivate(true, true, 0.3f, 0.3f, 1.0, 0.0f, 0.0f);
    EXPECT_EQ(times.Start, 0.0f) << "skipUnchanged: nothing at all";
    // Without skipping, the goal is started again, but its DELAY of 0.5 is not applied and the end
    // stays 0.
    times = gui.ActivateDeactivate(true, false, 0.3f, 0.3f, 1.0, 0.0f, 0.0f);
    EXPECT_EQ(times.End, 0.0f) << "at rest: nothing added to the times";
    EXPECT_TRUE(gui.GetDelayedRequests().empty()) << "the blend starts at once";
}

TEST_F(MenuFixture, SleepTimers)
{
    MenuGUI gui(manager.get(), Parse(OneGoal(L"", L"", L"SET_TO_SLEEP=\"1\" SET_TO_SLEEP_MULT=\"2\"")));
    gui.ActivateDeactivate(false, false, 0.0f, 0.0f, 1.0, 0.0f, 0.0f);
    // The window goes to sleep after SET_TO_SLEEP_MULT times the blend time: 2 * 0.5 = 1.0.
    EXPECT_NEAR(Win(L"W1")->GetSleepTimer(), 2.0f * 0.5f, 1e-5f);
    gui.ActivateDeactivate(true, false, 0.0f, 0.0f, 1.0, 0.0f, 0.0f);
    // Activating again must cancel the timer, or the window would fall asleep while shown; -1
    // stands for no timer.
    EXPECT_EQ(Win(L"W1")->GetSleepTimer(), -1.0f);
}

TEST_F(MenuFixture, AliasesShareOneGoalAlsoInACopy)
{
    MenuGUI gui(manager.get(),
                Parse(L"<GUI><GUI_GOAL ALIAS=\"a\" ANIM_GOAL=\"ON\"><NAME_ALIASES>\"|b|\"</NAME_ALIASES></GUI_GOAL>"
                      L"<GUI_GOAL ANIM_GOAL=\"OFF\"/></GUI>"));
    ASSERT_EQ(gui.GetGoals().size(), 2u) << "the goal without alias is not stored";
    // Both names lead to the same goal object, so a change made through one alias is seen through
    // the other.
    EXPECT_EQ(gui.GetGoals().at(L"a"), gui.GetGoals().at(L"b"));
    const MenuGUI copy(gui);
    // Copying must make new goals and still keep the sharing inside the copy. Separate copies per
    // alias would break the first check, and a plain copy of the pointers the second.
    EXPECT_EQ(copy.GetGoals().at(L"a"), copy.GetGoals().at(L"b"));
    EXPECT_NE(copy.GetGoals().at(L"a"), gui.GetGoals().at(L"a"));
}

TEST_F(MenuFixture, WindowsAreLookedUpOnceAtLoad)
{
    // LATER does not exist yet when the GUI is read. It is left out without an empty place, so W3
    // is at index 0, and loading the window afterwards does not add it.
    MenuGUI gui(manager.get(), Parse(L"<GUI><GUIWINDOWS>\"|LATER|\"\"|W3|\"</GUIWINDOWS></GUI>"));
    system.Load(Parse(L"<GUI>" + MenuTest::Window(L"LATER") + L"</GUI>"));
    ASSERT_EQ(gui.GetWindows().size(), 1u);
    EXPECT_EQ(gui.GetWindows()[0], Win(L"W3"));
}

TEST_F(MenuFixture, BringToFrontRespectsTheWindowsOption)
{
    // The option to come to the front belongs to the window's current goal, so CAN needs a full
    // set of goals of its own with CAN_BRING_TO_FRONT in it.
    const std::wstring front =
        L"<WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/></SHAPE_GOAL>"
        L"</SHAPE_GOALS><OPTION_GOALS><OPTION_GOAL NAME=\"O\" CAN_BRING_TO_FRONT=\"1\"/></OPTION_GOALS>"
        L"<ANIM_GOALS><ANIM_GOAL NAME=\"ON\" SHAPE=\"P\" OPTIONS=\"O\"/></ANIM_GOALS></WINDOW_PARAMS>";
    system.Load(Parse(L"<GUI>" + MenuTest::Window(L"CANNOT") + L"</GUI>"));
    system.Load(Parse(L"<GUI><WINDOW NAME=\"CAN\">" + front + L"</WINDOW></GUI>"));
    // Loaded last, so OTHER begins at the back of the list, which is the front of the screen
    // order. Each row tries to move another window there.
    system.Load(Parse(L"<GUI>" + MenuTest::Window(L"OTHER") + L"</GUI>"));
    const auto last = [this] { return system.GetTopLevelWindows().back()->GetName(); };
    ASSERT_EQ(last(), L"OTHER");
    // CANNOT has to come first: it leaves the order as it was, so CAN still begins behind OTHER.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"CANNOT", L"OTHER"}, {L"CAN", L"CAN"}};
    for (const auto& [name, inFront] : cases)
    {
        MenuGUI gui(manager.get(), Parse(std::wstring(L"<GUI DEFAULT_GOAL_ACTIVATE=\"on\"><GUIWINDOWS>\"|") + name +
                                         L"|\"</GUIWINDOWS><GUI_GOAL ALIAS=\"on\" ANIM_GOAL=\"ON\" "
                                         L"BRING_TO_FRONT=\"1\"/></GUI>"));
        gui.ActivateDeactivate(true, false, 0.0f, 0.0f, 0.0, 0.0f, 0.0f);
        // The goal only asks for the front; the list is read after the top-level windows have been
        // sorted.
        system.SortTopLevelWindows();
        EXPECT_EQ(last(), inFront) << "after " << name;
    }
}
