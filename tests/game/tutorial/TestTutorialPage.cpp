#include "game/tutorial/TutorialPage.h"

#include "game/tutorial/TutorialFixture.h"

#include <gtest/gtest.h>

using namespace TutorialTest;

namespace
{
    class TutorialPages : public TutorialFixture
    {
    protected:
        // Three pages turned by the click windows the element names.
        void LoadClicks(const std::wstring& turns)
        {
            Load(Strip(L"S", Page(L"ONE") + Page(L"TWO", turns) + Page(L"THREE")));
            Bind();
            manager->StartTutorial(Request(L"S"));
            manager->NextPage();
            ASSERT_EQ(ShownTextId(), L"TWO");
        }

        void Click(const std::wstring& window, const Engine::CursorAction::Enumeration& action)
        {
            const std::shared_ptr<Engine::GUIWindow> target = Win(window);
            target->Clicked.emit(*target, action);
        }
    };

    TEST_F(TutorialPages, ADelayShowsNothingAndTheWaitingGoalUntilItIsOver)
    {
        Load(Strip(L"S", Page(L"LATER", L"", L"DELAY=\"2\"")));
        Bind();
        manager->StartTutorial(Request(L"S"));
        const std::shared_ptr<Engine::GUIWindow> box = Win(L"TUT_BOX");
        EXPECT_EQ(ShownTextId(), L"");
        EXPECT_EQ(box->GetRunningRequest().goalName, L"ANI_OFF");
        manager->Update(1.5f);
        EXPECT_EQ(ShownTextId(), L"");
        manager->Update(0.5f);
        EXPECT_EQ(ShownTextId(), L"LATER");
        EXPECT_EQ(box->GetRunningRequest().goalName, L"ANI_ON");
    }

    struct ClickCase
    {
        const char* name;
        std::wstring turns;
        std::wstring window;
        Engine::CursorAction::Enumeration action;
        // The page shown after the click.
        std::wstring shown;
    };

    class PageClicks : public TutorialPages, public ::testing::WithParamInterface<ClickCase>
    {
    };

    TEST_P(PageClicks, AClickTurnsOnlyTheWayItsWindowServes)
    {
        const ClickCase& click = GetParam();
        LoadClicks(click.turns);
        Click(click.window, click.action);
        EXPECT_EQ(ShownTextId(), click.shown) << click.name;
    }

    const std::wstring kTwoWindows = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"NEXT_WIN\"/></NEXT_PAGE>"
                                     L"<PREV_PAGE><ON_CLICK GUIWINDOW=\"PREV_WIN\"/></PREV_PAGE>";
    const std::wstring kOneWindow = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></NEXT_PAGE>"
                                    L"<PREV_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></PREV_PAGE>";
    const std::wstring kBoxBothWays = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></NEXT_PAGE><PREV_PAGE>"
                                      L"<ON_CLICK GUIWINDOW=\"TUT_BOX\" CURSOR_ACTION=\"ACTION2\"/></PREV_PAGE>";

    INSTANTIATE_TEST_SUITE_P(
        Table, PageClicks,
        ::testing::Values(
            ClickCase{"next window", kTwoWindows, L"NEXT_WIN", Engine::CursorAction::ACTION1, L"THREE"},
            ClickCase{"previous window", kTwoWindows, L"PREV_WIN", Engine::CursorAction::ACTION1, L"ONE"},
            ClickCase{"other action", kTwoWindows, L"NEXT_WIN", Engine::CursorAction::ACTION2, L"TWO"},
            ClickCase{"one window both ways", kOneWindow, L"TUT_BOX", Engine::CursorAction::ACTION1, L"THREE"},
            ClickCase{"right click on the box", kBoxBothWays, L"TUT_BOX", Engine::CursorAction::ACTION2, L"ONE"},
            ClickCase{"left click on the box", kBoxBothWays, L"TUT_BOX", Engine::CursorAction::ACTION1, L"THREE"}),
        [](const ::testing::TestParamInfo<ClickCase>& info) { return "Case" + std::to_string(info.index); });

    TEST_F(TutorialPages, AHiddenPageIgnoresItsEventsAndItsWindows)
    {
        Load(Strip(L"S", Page(L"ONE", L"<NEXT_PAGE EVENT=\"GO\"><ON_CLICK GUIWINDOW=\"NEXT_WIN\"/></NEXT_PAGE>") +
                             Page(L"TWO")));
        Bind();
        const std::shared_ptr<Tutorial::TutorialPage> first = manager->FindStrip(L"S")->GetPages()[0];
        EXPECT_FALSE(first->IsNextPageEvent(L"GO"));
        manager->StartTutorial(Request(L"S"));
        EXPECT_TRUE(first->IsNextPageEvent(L"GO"));
        // A second appearance connects nothing twice: one click turns one page.
        first->Show();
        Click(L"NEXT_WIN", Engine::CursorAction::ACTION1);
        EXPECT_EQ(ShownTextId(), L"TWO");
        EXPECT_FALSE(first->IsNextPageEvent(L"GO"));
        Click(L"NEXT_WIN", Engine::CursorAction::ACTION1);
        EXPECT_EQ(Active(), L"S");
    }
}
