/*
 * Checks the actions of tutorial pages from their XML to their effect on the GUI. TYPE picks the
 * kind, a template named by PREFAB fills in first, and the action's own attributes and lists come
 * on top. Windows are kept as paths and looked up when needed, so an action can be read before its
 * windows exist. Focus actions put search records into the GUI system that stay until the page
 * hides, and the last test holds the shipped tutorials to taking them out again.
 */
#include "TutorialFixture.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/gui/window/SearchWindowParams.h"
#include "game/tutorial/TutorialAction.h"

#include "support/BuildPaths.h"
#include "support/MountList.h"

namespace TutorialTest
{
    using TutorialActions = TutorialFixture;

    namespace
    {
        // Holds a single search parameter, so each use adds exactly one record to an action.
        const std::wstring kFocus = L"<PARAMS><SEARCH_PARAM NAME_IS=\"NEXT_WIN\"/></PARAMS>";
    }

    TEST_F(TutorialActions, TheKindFollowsTheTypeExactly)
    {
        struct Case
        {
            const wchar_t* type;
            const char* kind;
        };
        // A type in lower case or none at all is not an error: whatever is not one of the other
        // two names becomes a blend.
        const Case cases[] = {
            {L"TYPE=\"SET_ANIMATION\"", "animation"},
            {L"TYPE=\"CHANGE_FOCUS_PARAMS\"", "focus"},
            {L"TYPE=\"BLEND_TO_ANIMGOAL\"", "blend"},
            {L"TYPE=\"set_animation\"", "blend"},
            {L"", "blend"},
        };
        for (const Case& c : cases)
        {
            // The caller owns what Create returns, hence the unique_ptr.
            std::unique_ptr<Tutorial::IAction> action(
                Tutorial::IAction::Create(manager.get(), Parse(std::wstring(L"<ACTION ") + c.type + L"/>")));
            // Asks for the real class of the object; a question mark would mean that it is none of
            // the three.
            const char* kind = dynamic_cast<Tutorial::SetAnimationToGuiAction*>(action.get()) ? "animation"
                               : dynamic_cast<Tutorial::ChangeGuisystemUserFocusParamsAction*>(action.get()) ? "focus"
                               : dynamic_cast<Tutorial::BlendToAnimGoalAction*>(action.get())                ? "blend"
                                                                                                             : "?";
            EXPECT_STREQ(kind, c.kind);
        }
    }

    TEST_F(TutorialActions, BlendActionsBlendToTheirGoalOrStepBack)
    {
        struct Case
        {
            const wchar_t* attributes;
            bool useGoal;
            int undo;
            const wchar_t* goal;
        };
        // A goal that is given is used, even beside UNDO; with UNDO alone the action steps back.
        // USE_ANIMGOAL and USE_UNDO overrule this either way. They change only which of the two is
        // used: Undo and AnimGoal keep what was read, as the 2 in the last case shows.
        const Case cases[] = {
            {L"ANIMGOAL=\"ANI_ON\"", true, 0, L"ANI_ON"},
            {L"UNDO=\"1\"", false, 1, L""},
            {L"UNDO=\"1\" ANIMGOAL=\"ANI_ON\"", true, 1, L"ANI_ON"},
            {L"ANIMGOAL=\"ANI_ON\" USE_ANIMGOAL=\"0\"", false, 0, L"ANI_ON"},
            {L"ANIMGOAL=\"ANI_ON\" USE_UNDO=\"1\"", false, 0, L"ANI_ON"},
            {L"UNDO=\"2\" USE_UNDO=\"0\"", true, 2, L""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
            Tutorial::BlendToAnimGoalAction action(manager.get(),
                                                   Parse(std::wstring(L"<ACTION ") + c.attributes + L"/>"));
            EXPECT_EQ(action.UseAnimGoal, c.useGoal);
            EXPECT_EQ(action.Undo, c.undo);
            EXPECT_EQ(action.AnimGoal, c.goal);
            EXPECT_EQ(action.Speed, 1.0) << "without SPEED the GUI's usual factor";
        }
    }

    // The box goes ANI_OFF, ANI_ON, ANI_OFF; one step back past ANI_OFF lands on ANI_ON's
    // predecessor only when ANI_OFF is passed over.
    TEST_F(TutorialActions, AStepBackWalksTheHistoryPastTheIgnoredGoals)
    {
        const std::shared_ptr<Engine::GUIWindow> box = Win(L"TUT_BOX");
        // The goals are asked for in turn to give the box a history to walk back through.
        for (const wchar_t* goal : {L"ANI_ON", L"ANI_OFF", L"DEFAULT"})
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
            box->BlendToAnimGoal(request);
        }
        // The way back from the last goal meets ANI_OFF before ANI_ON. As ANI_OFF is on the ignore
        // list, the single step goes on to ANI_ON.
        Tutorial::BlendToAnimGoalAction back(
            manager.get(), Parse(L"<ACTION UNDO=\"1\" SPEED=\"0\"><GUIWINDOWS>\"|TUT_BOX|\"</GUIWINDOWS>"
                                 L"<IGNORE_ANIMGOALS>\"|ANI_OFF|\"</IGNORE_ANIMGOALS></ACTION>"));
        ASSERT_EQ(back.GuiWindows.Resolve().size(), 1u);
        back.Do();
        EXPECT_EQ(box->GetCurrentGoalName(), L"ANI_ON");
        Tutorial::BlendToAnimGoalAction to(
            manager.get(),
            Parse(
                L"<ACTION ANIMGOAL=\"ANI_OFF\" SPEED=\"0\"><GUIWINDOWS>\"|TUT_BOX|\"\"|NO_SUCH|\"</GUIWINDOWS></ACTION>"));
        ASSERT_EQ(to.GuiWindows.Resolve().size(), 1u) << "a path that finds no window is left out";
        // No step of time runs before the check, so the goal must have changed within Do.
        to.Do();
        EXPECT_EQ(box->GetCurrentGoalName(), L"ANI_OFF");
    }

    // A level's windows come with its screen, after the tutorial files were read.
    TEST_F(TutorialActions, WindowsOfALaterScreenAreFoundWhenTheActionRuns)
    {
        Tutorial::BlendToAnimGoalAction action(
            manager.get(), Parse(L"<ACTION ANIMGOAL=\"ANI_ON\"><GUIWINDOWS>\"|LATER|\"</GUIWINDOWS></ACTION>"));
        // Finding nothing is a valid answer here and must not be remembered.
        EXPECT_TRUE(action.GuiWindows.Resolve().empty());
        auto later = std::make_shared<Engine::GUIWindow>();
        later->SetSharedPtr(later);
        later->SetName(L"LATER");
        ASSERT_TRUE(gui->AddTopLevelWindow(later));
        // The same action finds the window now, without being read again, so the path is looked up
        // on each call.
        ASSERT_EQ(action.GuiWindows.Resolve().size(), 1u);
        EXPECT_EQ(action.GuiWindows.Resolve()[0], later);
    }

    TEST_F(TutorialActions, TemplatesOfTheSameKindAreCopiedFirst)
    {
        // Both templates have to be in the manager before an action that names them is built,
        // since they are copied in its constructor.
        Load(
            L"<PREFAB><ACTIONS>"
            L"<ACTION NAME=\"TWO\" ANIMGOAL=\"ANI_ON\" SPEED=\"3\"><GUIWINDOWS>\"|NEXT_WIN|\"\"|PREV_WIN|\"</GUIWINDOWS></ACTION>"
            L"<ACTION NAME=\"FOCUS\" TYPE=\"CHANGE_FOCUS_PARAMS\" CLEAR=\"1\" CLEAR_ONSTOP=\"1\">" +
            kFocus + L"</ACTION></ACTIONS></PREFAB>");
        Tutorial::BlendToAnimGoalAction three(
            manager.get(), Parse(L"<ACTION PREFAB=\"TWO\"><GUIWINDOWS>\"|TUT_BOX|\"</GUIWINDOWS></ACTION>"));
        // Lists add up: two windows from the template and one of its own. SPEED and ANIMGOAL are
        // not given here, so the template's values stay.
        EXPECT_EQ(three.GuiWindows.Resolve().size(), 3u);
        EXPECT_EQ(three.Speed, 3.0);
        EXPECT_EQ(three.AnimGoal, L"ANI_ON");
        Tutorial::BlendToAnimGoalAction other(manager.get(), Parse(L"<ACTION PREFAB=\"FOCUS\"/>"));
        EXPECT_TRUE(other.GuiWindows.Resolve().empty()) << "a template of another kind is ignored";

        Tutorial::ChangeGuisystemUserFocusParamsAction focus(
            manager.get(), Parse(L"<ACTION PREFAB=\"FOCUS\">" + kFocus + L"</ACTION>"));
        EXPECT_TRUE(focus.Clear);
        EXPECT_TRUE(focus.ClearOnStop);
        // One record from the template and one from the action itself.
        ASSERT_EQ(focus.Params.size(), 2u);
        const auto& prefab =
            dynamic_cast<Tutorial::ChangeGuisystemUserFocusParamsAction&>(*manager->GetActionPrefab(L"FOCUS"));
        // Compares the pointers, not what the records say. If the template's record were shared, a
        // change to it through one action would reach the others.
        EXPECT_NE(focus.Params[0], prefab.Params[0]) << "records of its own";
    }

    TEST_F(TutorialActions, FocusActionsNarrowTheFocusWhileThePageShows)
    {
        // Puts a record in beforehand, so that CLEAR has something to remove.
        gui->AddUserFocusParams(std::make_shared<Engine::SearchWindowParamsList>());
        Tutorial::ChangeGuisystemUserFocusParamsAction clear(manager.get(), Parse(L"<ACTION CLEAR=\"1\"/>"));
        clear.Do();
        EXPECT_TRUE(gui->GetUserFocusParams().empty());

        Tutorial::TutorialPage page(
            manager.get(),
            Parse(Page(L"T", L"<ON_SHOW><ACTION TYPE=\"CHANGE_FOCUS_PARAMS\" CLEAR=\"1\" CLEAR_ONSTOP=\"1\">" + kFocus +
                                 L"</ACTION></ON_SHOW><ON_HIDE><ACTION ANIMGOAL=\"ANI_OFF\" SPEED=\"0\">"
                                 L"<GUIWINDOWS>\"|TUT_BOX|\"</GUIWINDOWS></ACTION></ON_HIDE>")));
        page.Show();
        ASSERT_EQ(gui->GetUserFocusParams().size(), 1u);
        // Compares pointers again: unlike the copy made from a template, the GUI system gets the
        // very record that the action holds.
        EXPECT_EQ(gui->GetUserFocusParams()[0],
                  dynamic_cast<Tutorial::ChangeGuisystemUserFocusParamsAction&>(*page.GetShowActions()[0]).Params[0])
            << "the record is shared with the GUI system";
        page.Show();
        EXPECT_EQ(gui->GetUserFocusParams().size(), 1u) << "showing again narrows once";
        // CLEAR_ONSTOP takes the record out when the page goes; without it the user would stay
        // confined to the windows of a page that is no longer there.
        page.Hide();
        EXPECT_TRUE(gui->GetUserFocusParams().empty());
        EXPECT_EQ(Win(L"TUT_BOX")->GetCurrentGoalName(), L"ANI_OFF") << "the hide action ran";
    }

    TEST_F(TutorialActions, EveryShippedFocusActionClearsWhenItsPageGoes)
    {
        TestSupport::MountList mounts;
        const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
        TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
        int focusActions = 0;
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"tutorial*.tut", Engine::FileSearchFlags::DEFAULT))
        {
            Engine::XML::Node document;
            ASSERT_TRUE(document.Load(entry, true));
            // Loaded before the actions below are built, so that templates from this file can be
            // found.
            manager->Load(document);
            // The nodes still to be visited, used as a stack, so that actions are found at any
            // depth. The pointers lead into document and are used up before it goes.
            std::vector<const Engine::XML::Node*> open{&document};
            while (!open.empty())
            {
                const Engine::XML::Node* node = open.back();
                open.pop_back();
                for (const Engine::XML::Node* child : node->GetChildren(L"", true))
                    open.push_back(child);
                std::wstring type;
                if (node->GetName() != L"ACTION" || !node->GetAttributeValue(type, L"TYPE") ||
                    type != L"CHANGE_FOCUS_PARAMS")
                    continue;
                ++focusActions;
                // Builds the action instead of reading CLEAR_ONSTOP from the node, so that a value
                // from a template counts too.
                Tutorial::ChangeGuisystemUserFocusParamsAction action(manager.get(), *node);
                EXPECT_TRUE(action.ClearOnStop) << Engine::XML::Location(*node).c_str();
            }
        }
        // Without this the test would pass if no tutorial file was found or none had a focus
        // action.
        EXPECT_GT(focusActions, 0);
    }
}
