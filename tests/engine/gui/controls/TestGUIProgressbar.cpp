#include "engine/gui/WindowTestSupport.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/controls/GUIProgressbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::AddGoal;
using GUITest::MakeWindow;
using GUITest::Parse;

namespace
{
    class FractionLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onProgress(GUIProgressbar&, float fraction)
        {
            shown.push_back(fraction);
            return 0;
        }
        std::vector<float> shown;
    };

    // A progress bar with the bar window BAR, whose goals E, H and F put its right edge at 0,
    // 0.5 and 1, and a further child OTHER.
    class Progress : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bar->SetSharedPtr(bar);
            AddGoal(*barWindow, L"E", 0.0f, 0.0f, 0.0f, 1.0f);
            AddGoal(*barWindow, L"H", 0.0f, 0.0f, 0.5f, 1.0f);
            AddGoal(*barWindow, L"F", 0.0f, 0.0f, 1.0f, 1.0f);
            bar->AddSubWindow(barWindow);
            bar->AddSubWindow(MakeWindow(L"OTHER"));
            bar->ProgressChanged.connect(&log, &FractionLog::onProgress);
        }

        void Load(const std::wstring& params)
        {
            bar->Load(Parse(L"<WINDOW NAME=\"P\"><PROGRESSBAR_PARAMS BALKEN=\"BAR\" " + params +
                            L"</PROGRESSBAR_PARAMS></WINDOW>"),
                      false, nullptr);
        }

        float Right() const { return barWindow->GetCurrentState().shape.GetRelativ(0).P2[0]; }

        std::shared_ptr<GUIProgressbar> bar = std::make_shared<GUIProgressbar>();
        std::shared_ptr<GUIWindow> barWindow = MakeWindow(L"BAR");
        FractionLog log;
    };
}

TEST_F(Progress, TheBarWindowsStandBetweenTheStopsOfTheFraction)
{
    struct Case
    {
        const wchar_t* params;
        float fraction;
        float right;
    };
    const std::vector<Case> cases = {
        {L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\">", 0.25f, 0.25f},
        // The first interval that holds the fraction wins, at its end.
        {L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\"><ANIMGOAL PERCENT=\"50\" ANIMGOAL=\"H\"/>", 0.5f, 0.5f},
        {L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\"><ANIMGOAL PERCENT=\"50\" ANIMGOAL=\"H\"/>", 0.75f, 0.75f},
    };
    for (const Case& c : cases)
    {
        bar = std::make_shared<GUIProgressbar>();
        barWindow = MakeWindow(L"BAR");
        SetUp();
        Load(c.params);
        bar->SetPercent(c.fraction, true);
        EXPECT_NEAR(Right(), c.right, 1e-4f) << c.params << " at " << c.fraction;
        EXPECT_FLOAT_EQ(log.shown.back(), c.fraction);
    }
    ASSERT_EQ(bar->goalStops.size(), 3u);
    EXPECT_FLOAT_EQ(bar->goalStops[1].first, 0.5f);
    EXPECT_EQ(bar->goalStops[1].second, L"H");
}

TEST_F(Progress, OneStopMovesNothingButStillReports)
{
    Load(L"ANIMGOAL_0=\"E\">");
    ASSERT_TRUE(barWindow->SetStartGoal(L"H"));
    log.shown.clear();
    bar->SetPercent(0.3f, true);
    EXPECT_FLOAT_EQ(Right(), 0.5f);
    EXPECT_EQ(log.shown, std::vector<float>{0.3f});
}

TEST_F(Progress, ABlendKeepsOneRateWhateverTheDistance)
{
    Load(L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\" SPEED=\"0.5\" ACT_VALUE=\"0.2\">");
    bar->SetValue(0.7f, false);
    EXPECT_TRUE(barWindow->IsBlending());
    EXPECT_NEAR(barWindow->GetRunningRequest().speedMultiplier, 1.0f, 1e-4f);
    EXPECT_EQ(barWindow->GetRunningRequest().goalName, L"F");
    bar->SetValue(0.2f, true);
    bar->SetValue(0.45f, false);
    EXPECT_NEAR(barWindow->GetRunningRequest().speedMultiplier, 2.0f, 1e-4f);
    // The same shown fraction again shows nothing.
    const size_t reports = log.shown.size();
    bar->SetValue(0.45f, false);
    EXPECT_EQ(log.shown.size(), reports);
}

TEST_F(Progress, ATargetChangedMidEaseEasesOnFromWhereTheBarStands)
{
    // SPEED 1: a change crosses the whole range in 1 s, a shorter one in its share of that.
    Load(L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\" SPEED=\"1\">");
    struct Step
    {
        float value; // set before the step; negative sets nothing
        double seconds;
        float right;
    };
    // Each change restarts the ease from the bar's edge of the moment towards the new target.
    const std::vector<Step> steps = {
        {0.8f, 0.4, 0.4f},    // 0 -> 0.8 over 0.8 s: halfway
        {0.2f, 0.3, 0.3f},    // 0.4 -> 0.2 over 0.6 s: halfway
        {0.6f, 0.2, 0.45f},   // 0.3 -> 0.6 over 0.4 s: halfway
        {0.9f, 0.15, 0.675f}, // 0.45 -> 0.9 over 0.3 s: halfway
        {-1.0f, 0.15, 0.9f},  // there
        {-1.0f, 0.5, 0.9f},   // and rests there
    };
    TimeMeasure time{0.0, 0.0};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        if (steps[i].value >= 0.0f)
            bar->SetValue(steps[i].value, false);
        time.delta = steps[i].seconds;
        barWindow->Update(time, true);
        EXPECT_NEAR(Right(), steps[i].right, 1e-4f) << "step " << i;
    }
    EXPECT_FALSE(barWindow->IsBlending());
    EXPECT_EQ(barWindow->GetCurrentGoalName(), L"F");
    // The bar window blended towards one goal object all along.
    const std::shared_ptr<GUIAnimGoal> goal = barWindow->GetRunningRequest().goal;
    ASSERT_NE(goal, nullptr);
    bar->SetValue(0.1f, false);
    EXPECT_EQ(barWindow->GetRunningRequest().goal.get(), goal.get());
}

TEST_F(Progress, EveryPartTheStopsDoNotShareBlendsAndSharedPartsFollowTheStops)
{
    Load(L"ANIMGOAL_0=\"ES\" ANIMGOAL_100=\"FS\" SPEED=\"1\">");
    // The bar window's options DIM (alpha 0.2) and LIT (alpha 1); the stops ES and FS take the
    // options named by each case, their shapes those of E and F.
    for (const auto& [name, alpha] : {std::pair{L"DIM", 0.2f}, std::pair{L"LIT", 1.0f}})
        barWindow->GetOptionsGoals()[name] = std::make_shared<GUIOptionsGoal>(
            Parse(std::wstring(L"<OPTION_GOAL NAME=\"") + name + L"\" ALPHA=\"" + std::to_wstring(alpha) + L"\"/>"),
            barWindow.get());
    struct Case
    {
        const wchar_t* emptyOptions;
        const wchar_t* fullOptions;
        float alphaHalfway; // after half of the blend from 0 to 0.8
        float alphaThere;
    };
    // The bar stands at ES; 0.8 of the way from DIM to LIT is an alpha of 0.84.
    const Case cases[] = {
        {L"DIM", L"LIT", 0.2f + (0.84f - 0.2f) * 0.5f, 0.84f}, // between the stops' own options
        {L"DIM", L"DIM", 0.2f, 0.2f},                          // a shared part, as the stops name it
    };
    for (const Case& c : cases)
    {
        barWindow->GetAnimGoals().erase(L"ES");
        barWindow->GetAnimGoals().erase(L"FS");
        AddGoal(*barWindow, L"ES", 0.0f, 0.0f, 0.0f, 1.0f, std::wstring(L"OPTIONS=\"") + c.emptyOptions + L"\"");
        AddGoal(*barWindow, L"FS", 0.0f, 0.0f, 1.0f, 1.0f, std::wstring(L"OPTIONS=\"") + c.fullOptions + L"\"");
        bar->SetValue(0.0f, true);
        bar->SetValue(0.8f, false);
        TimeMeasure time{0.0, 0.0};
        time.delta = 0.4;
        barWindow->Update(time, true);
        EXPECT_NEAR(Right(), 0.4f, 1e-4f) << c.emptyOptions << c.fullOptions;
        EXPECT_NEAR(barWindow->GetCurrentState().options.GetAlpha(0), c.alphaHalfway, 1e-4f)
            << c.emptyOptions << c.fullOptions;
        barWindow->Update(time, true);
        EXPECT_NEAR(Right(), 0.8f, 1e-4f);
        EXPECT_NEAR(barWindow->GetCurrentState().options.GetAlpha(0), c.alphaThere, 1e-4f)
            << c.emptyOptions << c.fullOptions;
    }
}

TEST_F(Progress, ABarWindowCopiedMidBlendBlendsOnAfterItsSourceIsGone)
{
    Load(L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\" SPEED=\"1\">");
    bar->SetValue(0.8f, false);
    TimeMeasure time{0.0, 0.0};
    time.delta = 0.4;
    barWindow->Update(time, true);
    std::shared_ptr<GUIWindow> copy = GUIWindow::CloneShared(barWindow, false);
    ASSERT_TRUE(copy->IsBlending());
    // The copy's goal reads its parts through the copy, not through the window it came from.
    ASSERT_NE(copy->GetRunningRequest().goal, nullptr);
    EXPECT_EQ(copy->GetRunningRequest().goal->GetOwner(), copy.get());
    bar.reset();
    barWindow.reset();
    copy->Update(time, true);
    EXPECT_NEAR(copy->GetCurrentState().shape.GetRelativ(0).P2[0], 0.8f, 1e-4f);
    EXPECT_FALSE(copy->IsBlending());
}

TEST_F(Progress, ValuesAndFractionsAreBoundedAsEachCallPromises)
{
    Load(L"MAX_VALUE=\"10\">");
    bar->SetPercent(1.5f, true);
    EXPECT_FLOAT_EQ(bar->value, 15.0f);
    EXPECT_FLOAT_EQ(bar->GetShownFraction(), 1.0f);
    bar->SetValue(15.0f, true);
    EXPECT_FLOAT_EQ(bar->value, 10.0f);
    bar->SetValue(-1.0f, true);
    EXPECT_FLOAT_EQ(bar->value, 0.0f);
    // A maximum of 0 shows an empty bar instead of dividing by nothing.
    bar->maximum = 0.0f;
    bar->SetValue(3.0f, true);
    EXPECT_FLOAT_EQ(log.shown.back(), 0.0f);
}

TEST_F(Progress, PercentOnTheParametersIsAFraction)
{
    Load(L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\" PERCENT=\"50\">");
    EXPECT_FLOAT_EQ(bar->GetShownFraction(), 1.0f);
    EXPECT_NEAR(Right(), 1.0f, 1e-4f);
}

TEST_F(Progress, RemovingAllButThePartsKeepsTheBarWindows)
{
    Load(L">");
    bar->RemoveAllSubWindows(true);
    ASSERT_EQ(bar->GetSubWindowCount(), 1u);
    EXPECT_EQ(bar->GetSubWindows().front()->GetName(), L"BAR");
    bar->RemoveAllSubWindows(false);
    EXPECT_EQ(bar->GetSubWindowCount(), 0u);
}

TEST_F(Progress, TheBackgroundFrameFollowsTheFraction)
{
    auto animation = std::make_shared<Animation2D>(L"anim", nullptr);
    animation->order = {0, 1, 2, 3};
    animation->SetPlayType(AnimPlayMode::LOOP | AnimPlayMode::FORWARD_BACKWARD);
    bar->GetCurrentState().GetTextures(GUITextureState::BACKGROUND).SetAnimation(animation);
    Load(L"SET_BACKGROUND_ANIMATION_TO_PERCENT=\"1\">");
    bar->SetPercent(0.5f, true);
    EXPECT_FLOAT_EQ(animation->position, 3.0f);
}

TEST_F(Progress, ACopyShowsItsSourcesValue)
{
    Load(L"ANIMGOAL_0=\"E\" ANIMGOAL_100=\"F\" ACT_VALUE=\"0.25\">");
    std::shared_ptr<GUIWindow> copy = GUIWindow::CloneShared(bar, true);
    auto* copied = dynamic_cast<GUIProgressbar*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->barNames, bar->barNames);
    std::shared_ptr<GUIWindow> copiedBar;
    copy->GetSubWindow(copiedBar, L"BAR");
    ASSERT_NE(copiedBar, nullptr);
    EXPECT_NEAR(copiedBar->GetCurrentState().shape.GetRelativ(0).P2[0], 0.25f, 1e-4f);
}
