/*
 * Checks a single strip without the manager's queue: how it steps through pages that can or cannot
 * show, and how it answers calls that do not fit its state. A table drives the stepping, with each
 * row giving the pages, the calls with their expected answers, and the index and unlock counters
 * afterwards. The strip must be started first, and each call works on the state the one before has
 * left.
 */
#include "game/tutorial/TutorialStrip.h"

#include "game/tutorial/TutorialFixture.h"

#include <gtest/gtest.h>

using namespace TutorialTest;
using Tutorial::TutorialStrip;

namespace
{
    // Names the strip's stepping calls, so that a row of the table can spell out a whole run as
    // data.
    enum class Step
    {
        Start,
        Next,
        Prev,
    };

    // An unlock count of -1 means that the counter was never touched: a strip still running has
    // counted its start but not its showing.
    struct RunCase
    {
        const char* name;
        // One letter per page: S shows, H cannot show.
        std::wstring pages;
        std::vector<std::pair<Step, int>> steps;
        // The page index the strip stands at afterwards (-1 once it ended).
        int index;
        int startUnlocks;
        int shownUnlocks;
    };

    class StripRuns : public TutorialFixture, public ::testing::WithParamInterface<RunCase>
    {
    };

    TEST_P(StripRuns, RunThroughPagesThatCanAndCannotShow)
    {
        const RunCase& run = GetParam();
        // Loaded without pages, since the row supplies them; each unlock adds 1, so a start or an
        // end counted twice would read 2.
        Load(Strip(L"S", L"", L"",
                   L"<UNLOCK_ON_START TYPE=\"INC\" COUNTER=\"1\">\"|ON_START|\"</UNLOCK_ON_START>"
                   L"<UNLOCK_ON_SHOWN TYPE=\"INC\" COUNTER=\"1\">\"|ON_SHOWN|\"</UNLOCK_ON_SHOWN>"));
        Bind();
        const std::shared_ptr<TutorialStrip> strip = manager->FindStrip(L"S");
        // Pages are appended in code because a run mixes two page classes. Any letter other than S
        // gives a page that cannot show.
        for (const wchar_t letter : run.pages)
            strip->GetPages().push_back(letter == L'S' ? std::make_shared<Tutorial::TutorialPage>(manager.get())
                                                       : std::make_shared<HiddenPage>(manager.get()));
        // Every answer is checked, not just the last, because a wrong step in the middle could
        // still end at the right index.
        for (const auto& [step, expected] : run.steps)
        {
            const int result = step == Step::Start  ? strip->Start()
                               : step == Step::Next ? strip->NextPage()
                                                    : strip->PrevPage();
            EXPECT_EQ(result, expected) << run.name;
        }
        EXPECT_EQ(strip->GetCurrentPageIndex(), run.index) << run.name;
        EXPECT_EQ(UnlockValue(L"ON_START"), run.startUnlocks) << run.name;
        EXPECT_EQ(UnlockValue(L"ON_SHOWN"), run.shownUnlocks) << run.name;
    }

    // Plain ints, as the steps pair each call with an int and the strip's answers are compared as
    // ints.
    constexpr int kRunning = TutorialStrip::RUNNING;
    constexpr int kEnded = TutorialStrip::ENDED;

    // In "SHS" the start stands at 0, the first step passes over 1 to reach 2, and the next one
    // runs off the end. In "HHS" the start already lands on 2, and going back finds nothing to
    // show at 1 or 0, so the strip ends and counts as shown. Test names in GoogleTest may not
    // contain spaces, so the rows are numbered Case0 to Case3 and their sentences appear in the
    // failure messages instead.
    INSTANTIATE_TEST_SUITE_P(
        Table, StripRuns,
        ::testing::Values(RunCase{"a page that cannot show is passed over",
                                  L"SHS",
                                  {{Step::Start, kRunning}, {Step::Next, kRunning}, {Step::Next, kEnded}},
                                  -1,
                                  1,
                                  1},
                          RunCase{"back on the first page changes nothing",
                                  L"SS",
                                  {{Step::Start, kRunning}, {Step::Prev, kRunning}},
                                  0,
                                  1,
                                  -1},
                          RunCase{"back past pages that cannot show ends",
                                  L"HHS",
                                  {{Step::Start, kRunning}, {Step::Prev, kEnded}},
                                  -1,
                                  1,
                                  1},
                          RunCase{"a strip without pages ends at once", L"", {{Step::Start, kEnded}}, -1, 1, 1}),
        [](const ::testing::TestParamInfo<RunCase>& info) { return "Case" + std::to_string(info.index); });

    class StripStates : public TutorialFixture
    {
    };

    TEST_F(StripStates, PauseAndResumeOnlyActInTheirStateAndAResumeWithoutPageEnds)
    {
        Load(Strip(L"S", Page(L"ONE") + Page(L"TWO")));
        Bind();
        const std::shared_ptr<TutorialStrip> strip = manager->FindStrip(L"S");
        // A call that does not fit answers with the state the strip is in and changes nothing.
        EXPECT_EQ(strip->Pause(), TutorialStrip::STOPPED);
        ASSERT_EQ(strip->Start(), TutorialStrip::RUNNING);
        EXPECT_EQ(strip->Resume(), TutorialStrip::RUNNING);
        EXPECT_EQ(strip->Pause(), TutorialStrip::PAUSED);
        EXPECT_EQ(strip->Pause(), TutorialStrip::PAUSED);
        EXPECT_FALSE(strip->GetCurrentPage()->IsShown());
        EXPECT_EQ(strip->Resume(), TutorialStrip::RUNNING);
        EXPECT_TRUE(strip->GetCurrentPage()->IsShown());
        strip->Pause();
        strip->Stop();
        // Stopping has taken the current page away, so there is nothing to resume. ENDED is only
        // the answer to the call; the strip's own state remains STOPPED.
        EXPECT_EQ(strip->Resume(), TutorialStrip::ENDED);
        EXPECT_EQ(strip->State, TutorialStrip::STOPPED);
    }
}
