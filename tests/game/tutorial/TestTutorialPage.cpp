/*
 * Checks what a shown page does: when it appears, which clicks and events turn it, which
 * conditions let it show and how its text is put together. Most tests load a strip named S, bind
 * the manager to the fixture's windows and player, start the strip and compare the text shown in
 * the text window. Clicks are emitted straight on the windows, and time passes only through Update
 * calls. The tables of cases run through parameterized tests, one test for each row.
 */
#include "game/tutorial/TutorialPage.h"

#include "game/tutorial/TutorialFixture.h"

#include "engine/text/TextManager.h"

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
            // The tested links sit on the middle page, so a turn either way has a page to reach
            // and can be told from no turn at all.
            Load(Strip(L"S", Page(L"ONE") + Page(L"TWO", turns) + Page(L"THREE")));
            Bind();
            manager->StartTutorial(Request(L"S"));
            manager->NextPage();
            // Makes sure the click starts from TWO. A fatal check like this needs a function
            // returning void, and it leaves only this helper, not the calling test.
            ASSERT_EQ(ShownTextId(), L"TWO");
        }

        // Emits the window's signal directly, so neither a cursor position nor the window's place
        // on the display matters.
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
        // 1.5 s is short of the delay of 2 s, and the 0.5 s below completes it exactly: the page
        // appears once the full delay is reached, not only after it is passed. Until then the box
        // is sent to ANI_OFF rather than left as it was.
        manager->Update(1.5f);
        EXPECT_EQ(ShownTextId(), L"");
        manager->Update(0.5f);
        EXPECT_EQ(ShownTextId(), L"LATER");
        EXPECT_EQ(box->GetRunningRequest().goalName, L"ANI_ON");
    }

    // The rows of the table fill the fields by position, so their order must match the table.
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

    // A link without CURSOR_ACTION answers to ACTION1 only: in the table ACTION2 on NEXT_WIN
    // leaves page TWO in place.
    const std::wstring kTwoWindows = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"NEXT_WIN\"/></NEXT_PAGE>"
                                     L"<PREV_PAGE><ON_CLICK GUIWINDOW=\"PREV_WIN\"/></PREV_PAGE>";
    // Both links wait for the same window and the same action. Only one turn may follow, and
    // forward wins, so the click leads to THREE.
    const std::wstring kOneWindow = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></NEXT_PAGE>"
                                    L"<PREV_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></PREV_PAGE>";
    // The same window may serve both ways when the actions differ: ACTION1 turns forward and
    // ACTION2 back.
    const std::wstring kBoxBothWays = L"<NEXT_PAGE><ON_CLICK GUIWINDOW=\"TUT_BOX\"/></NEXT_PAGE><PREV_PAGE>"
                                      L"<ON_CLICK GUIWINDOW=\"TUT_BOX\" CURSOR_ACTION=\"ACTION2\"/></PREV_PAGE>";

    // The tests are named by index, because the descriptions hold spaces, which GoogleTest does
    // not accept in test names. The description appears in the failure message instead.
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
        // Fetched before the strip starts, to compare the same page before, during and after it is
        // shown.
        const std::shared_ptr<Tutorial::TutorialPage> first = manager->FindStrip(L"S")->GetPages()[0];
        EXPECT_FALSE(first->IsNextPageEvent(L"GO"));
        manager->StartTutorial(Request(L"S"));
        EXPECT_TRUE(first->IsNextPageEvent(L"GO"));
        // A second appearance connects nothing twice: one click turns one page.
        first->Show();
        // Had the second Show doubled the connection, this one click would turn twice and run past
        // TWO, the last page.
        Click(L"NEXT_WIN", Engine::CursorAction::ACTION1);
        EXPECT_EQ(ShownTextId(), L"TWO");
        EXPECT_FALSE(first->IsNextPageEvent(L"GO"));
        // TWO has no click link of its own. If the hidden first page still listened, this click
        // would turn beyond the last page and end the strip, so S being active proves that the
        // page let go.
        Click(L"NEXT_WIN", Engine::CursorAction::ACTION1);
        EXPECT_EQ(Active(), L"S");
    }

    // bound tells whether the manager gets a player before the page is asked, and shows is the
    // expected answer.
    struct ConditionCase
    {
        const char* name;
        std::wstring conditions;
        bool bound;
        bool shows;
    };

    class ShowConditions : public TutorialPages, public ::testing::WithParamInterface<ConditionCase>
    {
    };

    // Player "A" holds CASUAL_MODE "1" and LEVEL "Bridge".
    TEST_P(ShowConditions, APageShowsByThePlayersValues)
    {
        const ConditionCase& test = GetParam();
        player->SetValue(L"CASUAL_MODE", L"1");
        player->SetValue(L"LEVEL", L"Bridge");
        Load(Strip(L"S", Page(L"ONE", test.conditions)));
        // Without Bind the manager has no player to read, so a comparison fails, and NOT turns
        // that failure into a pass.
        if (test.bound)
            Bind();
        // Asks the page directly. The strip is never started, so the result depends on the
        // conditions alone.
        EXPECT_EQ(manager->FindStrip(L"S")->GetPages()[0]->CanShow(), test.shows) << test.name;
    }

    // For this player the first condition holds and the other two fail: kNotCasual reverses a
    // match, and kOtherLevel differs from the stored "Bridge" in the case of one letter.
    const std::wstring kCasual = L"<PROFIL_VALUE NAME=\"CASUAL_MODE\" VALUE=\"1\"/>";
    const std::wstring kNotCasual = L"<PROFIL_VALUE NAME=\"CASUAL_MODE\" VALUE=\"1\" NOT=\"1\"/>";
    const std::wstring kOtherLevel = L"<PROFIL_VALUE NAME=\"LEVEL\" VALUE=\"bridge\"/>";

    // All conditions must hold unless AND is 0, when one is enough. So kCasual with kNotCasual
    // fails as AND, while kOtherLevel with kCasual passes as OR. A list without entries lets the
    // page show.
    INSTANTIATE_TEST_SUITE_P(
        Table, ShowConditions,
        ::testing::Values(
            ConditionCase{"no conditions", L"", true, true},
            ConditionCase{"an empty list", L"<SHOW_CONDITIONS/>", true, true},
            ConditionCase{"AND, all hold", L"<SHOW_CONDITIONS>" + kCasual + L"</SHOW_CONDITIONS>", true, true},
            ConditionCase{"AND, one fails", L"<SHOW_CONDITIONS>" + kCasual + kNotCasual + L"</SHOW_CONDITIONS>", true,
                          false},
            ConditionCase{"OR, none holds",
                          L"<SHOW_CONDITIONS AND=\"0\">" + kNotCasual + kOtherLevel + L"</SHOW_CONDITIONS>", true,
                          false},
            ConditionCase{"OR, one holds",
                          L"<SHOW_CONDITIONS AND=\"0\">" + kOtherLevel + kCasual + L"</SHOW_CONDITIONS>", true, true},
            ConditionCase{"compared exactly", L"<SHOW_CONDITIONS>" + kOtherLevel + L"</SHOW_CONDITIONS>", true, false},
            ConditionCase{"a missing value reads empty",
                          L"<SHOW_CONDITIONS><PROFIL_VALUE NAME=\"NONE\" VALUE=\"\"/></SHOW_CONDITIONS>", true, true},
            ConditionCase{"NOT without a player", L"<SHOW_CONDITIONS>" + kNotCasual + L"</SHOW_CONDITIONS>", false,
                          true},
            ConditionCase{"without a player", L"<SHOW_CONDITIONS>" + kCasual + L"</SHOW_CONDITIONS>", false, false}),
        [](const ::testing::TestParamInfo<ConditionCase>& info) { return "Case" + std::to_string(info.index); });

    TEST_F(TutorialPages, APageWhoseConditionFailsIsPassedOverAndTheTemplateGivesNone)
    {
        // The first five characters of the built page are "<PAGE", and replacing them adds a NAME,
        // so the page can serve as the template COND. The player has no value X, so the condition
        // fails wherever it applies.
        Load(
            L"<PREFAB><PAGES>" +
            Page(L"T", L"<SHOW_CONDITIONS><PROFIL_VALUE NAME=\"X\" VALUE=\"1\"/></SHOW_CONDITIONS>")
                .replace(0, 5, L"<PAGE NAME=\"COND\"") +
            L"</PAGES></PREFAB>" +
            Strip(L"S", Page(L"ONE") +
                            Page(L"TWO", L"<SHOW_CONDITIONS><PROFIL_VALUE NAME=\"X\" VALUE=\"1\"/></SHOW_CONDITIONS>") +
                            L"<PAGE PREFAB=\"COND\" TEXT_ID=\"THREE\"/>"));
        Bind();
        manager->StartTutorial(Request(L"S"));
        EXPECT_EQ(ShownTextId(), L"ONE");
        // A single turn goes from ONE to THREE: TWO fails its own condition and is skipped, while
        // the last page shows although its template carries the same condition.
        manager->NextPage();
        EXPECT_EQ(ShownTextId(), L"THREE") << "conditions are never taken from a template";
    }

    // page holds the XML of the whole page, and shown is the text expected in the text window.
    struct TextCase
    {
        const char* name;
        std::wstring page;
        std::wstring shown;
    };

    class ComposedTexts : public TutorialPages, public ::testing::WithParamInterface<TextCase>
    {
    };

    TEST_P(ComposedTexts, PartsAreTheBasesArgumentsOrJoinedWithoutOne)
    {
        const TextCase& test = GetParam();
        Load(Strip(L"S", test.page));
        Bind();
        manager->StartTutorial(Request(L"S"));
        EXPECT_EQ(ShownTextId(), test.shown) << test.name;
    }

    // The parts are numbered from 3, so their texts cannot be mistaken for the placeholder indices
    // 0 to 2. Two parts read "3" and "4", and inner follows after them as the last part.
    std::wstring TextPage(const std::wstring& base, int parts, const std::wstring& inner = L"")
    {
        std::wstring children;
        for (int i = 0; i < parts; ++i)
            children += L"<TEXT TEXT=\"" + std::to_wstring(i + 3) + L"\"/>";
        return L"<PAGE TEXT=\"" + base + L"\">" + children + inner +
               L"<CONTENT GUIWINDOW_TEXT=\"TUT_TEXT\" GUIWINDOW_TUTORIAL=\"TUT_BOX\" BLEND_TO_ANIMGOAL=\"ANI_ON\"/>"
               L"</PAGE>";
    }

    // In the first row {0} is "3" and {1} is "4", whatever their order in the base. Six parts
    // would be "3" to "8", but only the first five are used. A base with more placeholders than
    // parts stays as written. In the last row the nested part fills its own base first, "({0})"
    // with x giving "(x)", and is then joined after "3".
    INSTANTIATE_TEST_SUITE_P(
        Table, ComposedTexts,
        ::testing::Values(TextCase{"two placeholders", TextPage(L"{1} after {0}", 2), L"4 after 3"},
                          TextCase{"empty base joins", TextPage(L"", 2), L"34"},
                          TextCase{"six parts use five", TextPage(L"", 6), L"34567"},
                          TextCase{"three placeholders, two parts", TextPage(L"{0} {1} {2}", 2), L"{0} {1} {2}"},
                          TextCase{"parts of parts",
                                   TextPage(L"", 1, L"<TEXT_PART TEXT=\"({0})\"><TEXT TEXT=\"x\"/></TEXT_PART>"),
                                   L"3(x)"}),
        [](const ::testing::TestParamInfo<TextCase>& info) { return "Case" + std::to_string(info.index); });

    TEST_F(TutorialPages, ALanguageSwitchRebuildsTheTextOfTheShownPageOnly)
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::TextManager* const texts = engine->GetTextManager();
        // Goes into the text manager of the engine instance, not into an object of the fixture, so
        // the language set here outlasts the page and is set back to GER at the end.
        texts->Load(Parse(L"<TEXTE><TEXT NAME=\"TEST_COST\" LANG=\"GER\">\"|Kostet {0}|\"</TEXT>"
                          L"<TEXT NAME=\"TEST_COST\" LANG=\"ENG\">\"|Costs {0}|\"</TEXT></TEXTE>"));
        texts->OnLanguageChanged(L"GER");
        const std::wstring page = L"<PAGE TEXT_ID=\"TEST_COST\"><TEXT TEXT=\"7\"/><CONTENT GUIWINDOW_TEXT=\"TUT_TEXT\" "
                                  L"GUIWINDOW_TUTORIAL=\"TUT_BOX\" BLEND_TO_ANIMGOAL=\"ANI_ON\"/></PAGE>";
        Load(Strip(L"S", page + page));
        Bind();
        manager->StartTutorial(Request(L"S"));
        EXPECT_EQ(ShownTextId(), L"Kostet 7");
        // The text manager has to switch before the signal goes out, because the page rebuilds its
        // text on the signal and would otherwise read the German entry again.
        texts->OnLanguageChanged(L"ENG");
        engine->languageChangedSignal.emit(L"ENG");
        EXPECT_EQ(ShownTextId(), L"Costs 7");
        // The hidden first page leaves the text of the second alone.
        manager->NextPage();
        // Both pages write to the same text window and have the same text, so a marker is needed
        // to see whether the hidden page writes there.
        Win(L"TUT_TEXT")->GetTextObject().SetText(L"mark", false);
        // Called directly on the hidden page, so the check covers the handler itself and not
        // merely whether it is connected.
        manager->FindStrip(L"S")->GetPages()[0]->onLanguageChanged(L"ENG");
        EXPECT_EQ(ShownTextId(), L"mark");
        texts->OnLanguageChanged(L"GER");
    }
}
