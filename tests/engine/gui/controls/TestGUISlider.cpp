/*
 * Checks how a slider turns direct requests, button clicks, rail clicks, knob drags and size
 * changes into one value, and how that value comes back in the knob's place, the label's text and
 * two signals. The fixture builds a slider with its part windows from markup and puts it into a
 * GUI system of its own. The tests call the slider or emit the signals of its parts directly, then
 * compare the value with the log and the parts. The expected numbers follow from the range, the
 * granularity and the knob's share of the width.
 */
#include "engine/gui/CursorTestSupport.h"

#include "engine/gui/controls/GUISlider.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::MakeWindow;
using GUITest::Parse;

namespace
{
    // Keeps the reports of both change signals in the order they arrive. The base class
    // disconnects the slots when the log is destroyed; the fixture declares the log after the
    // system, so the log goes first.
    class ValueLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onChanged(GUISlider&, float value)
        {
            changed.push_back(value);
            return 0;
        }
        int32_t onChangedFrom(GUISlider&, float value, float previous)
        {
            from.emplace_back(value, previous);
            return 0;
        }
        std::vector<float> changed;
        std::vector<std::pair<float, float>> from;
    };

    // A slider 200 by 20 pixels with a knob a tenth as wide, a rail over its whole width, minus
    // and plus buttons, a label showing the value and one window that is no part.
    class Sliders : public ::testing::Test
    {
    protected:
        // Runs once, before the first test of the suite. The label refers to this text by its id,
        // so it has to be known before Make loads a label. The two languages use different words
        // so that a language switch can be seen in the label.
        static void SetUpTestSuite()
        {
            MyEngine::GetInstance()->GetTextManager()->Load(
                Parse(L"<TEXTE><TEXT NAME=\"GUI_TEST_SLIDER\" LANG=\"GER\">\"|Wert {0:.0f}|\"</TEXT>"
                      L"<TEXT NAME=\"GUI_TEST_SLIDER\" LANG=\"ENG\">\"|Value {0:.0f}|\"</TEXT></TEXTE>"));
        }

        // params become attributes of SLIDER_PARAMS. knobWidth is the right edge of the knob's
        // relative shape, and as its left edge is 0 it is also the knob's share of the slider:
        // "0.1" is 20 of the 200 pixels.
        std::shared_ptr<GUISlider> Make(const std::wstring& params, const std::wstring& knobWidth = L"0.1")
        {
            // The label needs the option CAN_CHANGE_TEXT, or the slider could not write its value
            // there. OTHER is there only as a child that no slider attribute names.
            const std::wstring children =
                L"<WINDOW NAME=\"KNOB\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"S\"><RELATIV L=\"0\" T=\"0\" "
                L"R=\"" +
                knobWidth +
                L"\" B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" "
                L"SHAPE=\"S\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>"
                L"<WINDOW NAME=\"RAIL\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"S\"><RELATIV L=\"0\" T=\"0\" "
                L"R=\"1\" B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" "
                L"SHAPE=\"S\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>"
                L"<WINDOW NAME=\"MINUS\"/><WINDOW NAME=\"PLUS\"/><WINDOW NAME=\"OTHER\"/>"
                L"<WINDOW NAME=\"LABEL\"><WINDOW_PARAMS><OPTION_GOALS><OPTION_GOAL NAME=\"O\" CAN_CHANGE_TEXT=\"1\"/>"
                L"</OPTION_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" OPTIONS=\"O\"/></ANIM_GOALS>"
                L"<TEXT_PARAM TEXT_ID=\"GUI_TEST_SLIDER\"/></WINDOW_PARAMS>"
                L"</WINDOW>";
            auto slider = std::make_shared<GUISlider>(&system);
            // A constructor cannot know the shared pointer that will own the object, so the slider
            // is given it here, before it loads its children.
            slider->SetSharedPtr(slider);
            slider->Load(Parse(L"<WINDOW NAME=\"SL\"><SLIDER_PARAMS " + params + L"/>" + children + L"</WINDOW>"),
                         false, nullptr);
            GUITest::PlacePixels(*slider, 0, 0, 200, 20);
            system.AddTopLevelWindow(slider);
            // Connected after loading and placing, so the log holds only what a test causes
            // afterwards.
            slider->SliderChanged.connect(&log, &ValueLog::onChanged);
            slider->SliderChangedFrom.connect(&log, &ValueLog::onChangedFrom);
            return slider;
        }

        // The result stays null when no child has the name. One test relies on that to see that a
        // window was removed; the helpers below use the result unchecked and need the part to
        // exist.
        static std::shared_ptr<GUIWindow> Part(const GUISlider& slider, const std::wstring& name)
        {
            std::shared_ptr<GUIWindow> found;
            slider.GetSubWindow(found, name);
            return found;
        }

        // Returns the knob's corners as shares of the slider. P0 to P1 spans its width and P0 to
        // P3 its thickness.
        static QUAD<float> Knob(const GUISlider& slider)
        {
            return Part(slider, L"KNOB")->GetCurrentState().shape.GetRelativ(0);
        }

        static std::wstring Label(const GUISlider& slider)
        {
            std::wstring text;
            return Part(slider, L"LABEL")->GetText(text);
        }

        // Ties each role to a child window by name. It ends with a blank so that tests can append
        // further attributes.
        static constexpr const wchar_t* kParts =
            L"MINUS=\"MINUS\" PLUS=\"PLUS\" SLIDER=\"KNOB\" SLIDER_RAIL=\"RAIL\" LABEL=\"LABEL\" ";

        GUISystem system;
        ValueLog log;
    };
}

TEST_F(Sliders, SetValueClampsSnapsAndReportsChanges)
{
    // params is appended to kParts and start is loaded as ACT_VALUE. changed is both the expected
    // return value of SetValue and whether a signal is expected.
    struct Case
    {
        const wchar_t* params;
        float start;
        float asked;
        float expected;
        bool changed;
    };
    // Snapping comes before the limit: 10 with steps of 4 is 2.5 steps, which rounds up to 12 and
    // is then cut to 10, while 9 is 2.25 steps and gives 8. A difference of 0.00005 counts as no
    // change. If the minimum lies above the maximum, the minimum wins, so 3 becomes 5.
    const std::vector<Case> cases = {
        {L"GRANULARITY=\"1\" MIN_VALUE=\"-10\"", 0.0f, 2.5f, 3.0f, true},
        {L"GRANULARITY=\"1\" MIN_VALUE=\"-10\"", 0.0f, 2.4f, 2.0f, true},
        // Negative values round to the nearest step as positive ones do.
        {L"GRANULARITY=\"1\" MIN_VALUE=\"-10\"", 0.0f, -1.2f, -1.0f, true},
        {L"GRANULARITY=\"1\" MIN_VALUE=\"-10\"", 0.0f, -1.6f, -2.0f, true},
        // The defaults snap to hundreds.
        {L"", 0.0f, 40.0f, 0.0f, false},
        {L"", 0.0f, 60.0f, 100.0f, true},
        // A step beyond the end of the range stays on the rail.
        {L"MAX_VALUE=\"10\" GRANULARITY=\"4\"", 0.0f, 10.0f, 10.0f, true},
        {L"MAX_VALUE=\"10\" GRANULARITY=\"4\"", 0.0f, 9.0f, 8.0f, true},
        // A tiny granularity does not overflow.
        {L"GRANULARITY=\"1e-30\"", 0.0f, 50.0f, 50.0f, true},
        {L"GRANULARITY=\"0\"", 3.0f, 3.00005f, 3.0f, false},
        {L"GRANULARITY=\"0\" MIN_VALUE=\"5\" MAX_VALUE=\"1\"", 0.0f, 3.0f, 5.0f, true},
    };
    for (const Case& c : cases)
    {
        auto slider = Make(std::wstring(kParts) + c.params + L" ACT_VALUE=\"" + std::to_wstring(c.start) + L"\"");
        // All cases share one log, so it is emptied before each request; otherwise the count below
        // would include earlier cases.
        log.changed.clear();
        EXPECT_EQ(slider->SetValue(c.asked), c.changed) << c.params << " " << c.asked;
        EXPECT_NEAR(slider->value, c.expected, 1e-4f) << c.params << " " << c.asked;
        EXPECT_EQ(log.changed.size(), c.changed ? 1u : 0u);
    }
}

TEST_F(Sliders, AChangeReportsTheValueBeforeAndShowsItInTheLabel)
{
    auto slider = Make(std::wstring(kParts) + L"GRANULARITY=\"1\" ACT_VALUE=\"20\"");
    EXPECT_EQ(Label(*slider), L"Wert 20") << "the loaded value is shown";
    ASSERT_TRUE(slider->SetValue(42.0f));
    // The new value comes first in the pair, the one before it second.
    EXPECT_EQ(log.from, (std::vector<std::pair<float, float>>{{42.0f, 20.0f}}));
    EXPECT_EQ(Label(*slider), L"Wert 42");
    // A language switch shows the value in the new language at once.
    LanguageManager& languages = MyEngine::GetInstance()->GetTextManager()->GetLanguageManager();
    // The text manager is reached through a singleton, so the active language outlives this test.
    // It is put back below, as other tests expect the German text.
    const std::wstring before = languages.GetActiveLanguage() ? languages.GetActiveLanguage()->GetName() : L"GER";
    ASSERT_TRUE(languages.SetActiveLanguage(L"ENG"));
    EXPECT_EQ(Label(*slider), L"Value 42");
    ASSERT_TRUE(languages.SetActiveLanguage(before));
    // The knob's centre lies at 0.05 + 0.9 × 0.42.
    const QUAD<float> knob = Knob(*slider);
    EXPECT_NEAR((knob.P0[0] + knob.P2[0]) * 0.5f, 0.05f + 0.9f * 0.42f, 1e-4f);

    // A label that may not change its text keeps it.
    Part(*slider, L"LABEL")->GetCurrentState().options.SetCanChangeText(false);
    slider->SetValue(50.0f);
    EXPECT_EQ(Label(*slider), L"Wert 42");
}

TEST_F(Sliders, KnobPlacementAtTheEdgesOfTheRange)
{
    // A knob as wide as the slider sets the middle without a signal.
    auto full = Make(std::wstring(kParts) + L"GRANULARITY=\"0\" ACT_VALUE=\"10\"", L"1");
    EXPECT_FLOAT_EQ(full->value, 50.0f);
    EXPECT_TRUE(log.changed.empty());

    // An empty range puts the knob at its minimum end.
    auto empty = Make(std::wstring(kParts) + L"MIN_VALUE=\"3\" MAX_VALUE=\"3\" ACT_VALUE=\"3\"");
    EXPECT_NEAR(Knob(*empty).P0[0], 0.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(Knob(*empty).P1[0]));
}

TEST_F(Sliders, PlusAndMinusStepByAtLeastTheGranularity)
{
    // The wanted change of 1 is smaller than the granularity of 5, so a click moves by 5: up to
    // 55, then down twice to 45.
    auto slider = Make(std::wstring(kParts) + L"PLUS_MINUS_CHANGE=\"1\" GRANULARITY=\"5\" ACT_VALUE=\"50\"");
    auto plus = Part(*slider, L"PLUS");
    auto minus = Part(*slider, L"MINUS");
    plus->Clicked.emit(*plus, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(slider->value, 55.0f);
    minus->Clicked.emit(*minus, CursorAction::ACTION1);
    minus->Clicked.emit(*minus, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(slider->value, 45.0f);
    // The second action is no step, so the value stays.
    minus->Clicked.emit(*minus, CursorAction::ACTION2);
    EXPECT_FLOAT_EQ(slider->value, 45.0f);

    // A change of 7 from 0 is 1.4 steps of 5 and snaps to 5.
    auto coarse = Make(std::wstring(kParts) + L"PLUS_MINUS_CHANGE=\"7\" GRANULARITY=\"5\"");
    auto coarsePlus = Part(*coarse, L"PLUS");
    coarsePlus->Clicked.emit(*coarsePlus, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(coarse->value, 5.0f);
}

TEST_F(Sliders, RailClicksAndDragsReachTheMinimum)
{
    auto slider = Make(std::wstring(kParts) + L"GRANULARITY=\"1\" ACT_VALUE=\"60\"");
    auto rail = Part(*slider, L"RAIL");
    rail->GetDrawState().grabPoint = cml::vector2f(0.0f, 0.5f);
    rail->Clicked.emit(*rail, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    // A rail click takes the grab point's share of the rail as the share of the range, so 0.75
    // gives 75. The knob's half width is not counted here; with it the result would be 78.
    rail->GetDrawState().grabPoint = cml::vector2f(0.75f, 0.5f);
    rail->Clicked.emit(*rail, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(slider->value, 75.0f);

    // Dragged to the left end: the knob's half width counts, so the minimum is reached.
    auto knob = Part(*slider, L"KNOB");
    // A drag is played by hand: the shape is set as if the knob had been moved, then the knob is
    // told of it and Moved is emitted. A centre at 0.05 gives 0 and one at 0.95 gives 100.
    GUIShape& shape = knob->GetCurrentState().shape;
    shape.SetRelativ(GUITest::Rect(0.0f, 0.0f, 0.1f, 1.0f));
    knob->InvalidateFromState();
    knob->Moved.emit(*knob, cml::vector2f(-1.0f, 0.0f));
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    shape.SetRelativ(GUITest::Rect(0.9f, 0.3f, 1.0f, 1.3f));
    knob->InvalidateFromState();
    knob->Moved.emit(*knob, cml::vector2f(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(slider->value, 100.0f);
    EXPECT_NEAR(Knob(*slider).P0[1], 0.3f, 1e-5f) << "the knob keeps its place across the axis";
}

TEST_F(Sliders, PartsStayKnobSizeIsBoundedAndMissingPartsDisableOnlyTheirUse)
{
    auto slider = Make(std::wstring(kParts) + L"VERTICAL=\"1\" HORIZONTAL=\"1\" ACT_VALUE=\"0\"");
    EXPECT_FALSE(slider->vertical) << "HORIZONTAL wins";
    slider->SetSliderSize(0.5f);
    QUAD<float> knob = Knob(*slider);
    EXPECT_NEAR(knob.P1[0] - knob.P0[0], 0.5f, 1e-5f);
    EXPECT_NEAR(knob.P3[1] - knob.P0[1], 1.0f, 1e-5f) << "thickness kept";
    // A size of 0 is raised to 0.001, so the knob keeps some width.
    slider->SetSliderSize(0.0f);
    knob = Knob(*slider);
    EXPECT_NEAR(knob.P1[0] - knob.P0[0], 0.001f, 1e-5f);

    // The five windows named as parts survive the removal; only OTHER goes.
    slider->RemoveAllSubWindows(true);
    EXPECT_EQ(slider->GetSubWindowCount(), 5u);
    EXPECT_EQ(Part(*slider, L"OTHER"), nullptr);

    // Without a knob, values still change; without plus, minus still works.
    auto partial = Make(L"MINUS=\"MINUS\" PLUS=\"NONE\" SLIDER=\"NONE\" GRANULARITY=\"1\" ACT_VALUE=\"5\"");
    EXPECT_TRUE(partial->SetValue(7.0f));
    auto minus = Part(*partial, L"MINUS");
    minus->Clicked.emit(*minus, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(partial->value, 6.0f);
    partial->SetSliderSize(0.5f);
    EXPECT_EQ(Label(*partial), L"Wert {0:.0f}") << "no label named: the window keeps its text";
}

TEST_F(Sliders, ACopyKeepsItsPartsConnected)
{
    auto slider = Make(std::wstring(kParts) + L"GRANULARITY=\"1\" ACT_VALUE=\"30\"");
    std::shared_ptr<GUIWindow> copy = GUIWindow::CloneShared(slider, true);
    auto* copied = dynamic_cast<GUISlider*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->value, 30.0f);
    // The copy's button has to drive the copy. If it were still tied to the source, the source
    // would go to 31 and the copy would stay at 30.
    auto plus = Part(*copied, L"PLUS");
    plus->Clicked.emit(*plus, CursorAction::ACTION1);
    EXPECT_FLOAT_EQ(copied->value, 31.0f);
    EXPECT_FLOAT_EQ(slider->value, 30.0f);
}
