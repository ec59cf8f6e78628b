/*
 * Checks options goals: options read from XML in which each option also has a spec that says where
 * its value comes from. ORG means the goal's own value, ACTUAL the window's current options, LAST
 * the history, and USE_FROM another goal by name. Keys and inherit elements are worked through in
 * reading order, and the getters follow the spec at the moment they are called. A goal therefore
 * reacts to later changes of its window, while one without a window answers its own values.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;

namespace
{
    class OptionsGoals : public ::testing::Test
    {
    protected:
        // Goals without a NAME share one key in the window, so each of them replaces the one
        // before. A returned reference must be used before the next such call.
        GUIOptionsGoal& Add(const std::wstring& xml)
        {
            auto goal = std::make_shared<GUIOptionsGoal>(Parse(xml), &window);
            window.GetOptionsGoals()[goal->GetName()] = goal;
            return *goal;
        }

        // What ACTUAL reads. It is a reference to the live state, so a test can change it after
        // the goals were loaded.
        GUIOptions& Current() { return window.GetCurrentState().options; }

        GUIWindow window;
    };

    using Mode = GUIInheritMode::Enumeration;
}

// A key stores the value and sets the spec of its option to ORG, so that the goal answers with
// what was written.
TEST_F(OptionsGoals, KeysSetTheirOptionsAndResetTheirSpecs)
{
    struct Case
    {
        const wchar_t* xml;
        std::function<void(const GUIOptionsGoal&)> check;
    };
    const std::vector<Case> cases = {
        {L"<G TEXT_ID=\"HELLO\"/>",
         [](const GUIOptionsGoal& g) {
             EXPECT_EQ(g.GetTextId(0), L"HELLO");
             // Giving a text id also switches on its setting during a blend; the next case shows
             // that an explicit 0 behind it switches this off again.
             EXPECT_TRUE(g.GetSetTextIdOnInterpolate(0));
             EXPECT_EQ(g.GetSpec(GUIOptionsGoal::SET_TEXT_ID_ON_INTERPOLATE).mode, GUIInheritMode::ORG);
         }},
        {L"<G TEXT_ID=\"HELLO\" SET_TEXT_ID_ON_INTERPOLATE=\"0\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_FALSE(g.GetSetTextIdOnInterpolate(0)); }},
        {L"<G MOVER_BLEND_VERH=\"0.25\" ANIMATOR_BLEND_VERH=\"0.75\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_FLOAT_EQ(g.GetAnimatorBlendVerh(0), 0.75f); }},
        {L"<G MOVER_BLEND_VERH=\"0.25\" ANIMATOR_BLEND_VERH=\"0.75\"><MOVER_BLEND_VERH_INHERT USE=\"ACTUAL\"/></G>",
         [](const GUIOptionsGoal& g) {
             // The inherit element of the mover's share leaves the spec of the animator's share as
             // its own key set it.
             EXPECT_EQ(g.GetSpec(GUIOptionsGoal::ANIMATOR_BLEND_VERH).mode, GUIInheritMode::ORG);
         }},
        {L"<G INPUT_FOCUS_FLAGS=\"IGNORE_SUBS\" FOCUS_FLAGS=\"TO_PARENT\"/>",
         [](const GUIOptionsGoal& g) {
             // IGNORE_SUBS reads as 4 and TO_PARENT as 1. INPUT_FOCUS_FLAGS fills both sets, then
             // FOCUS_FLAGS replaces the focus set alone. In the next case the exclamation mark
             // takes a flag out again: 1 + 4 - 1 = 4.
             EXPECT_EQ(g.GetInputFlags(0), 4);
             EXPECT_EQ(g.GetFocusFlags(0), 1);
         }},
        {L"<G INPUT_FLAGS=\"TO_PARENT IGNORE_SUBS !TO_PARENT\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_EQ(g.GetInputFlags(0), 4); }},
        {L"<G DRAW_STEPS=\"ALL_TEXTS WINDOW\"/>",
         [](const GUIOptionsGoal& g) {
             // ALL_TEXTS stands for three steps, which take its place in the list ahead of WINDOW.
             const GUIOptions::DrawSteps expected = {GUIDrawStep::PRE_TEXTS, GUIDrawStep::TEXTS,
                                                     GUIDrawStep::POST_TEXTS, GUIDrawStep::WINDOW};
             EXPECT_EQ(g.GetDrawSteps(0), expected);
         }},
        // Stored files rely on an unknown piece meaning WINDOW.
        {L"<G DRAW_STEPS=\"NO_SUCH_STEP\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_EQ(g.GetDrawSteps(0), GUIOptions::DrawSteps{GUIDrawStep::WINDOW}); }},
        {L"<G DRAW_STEPS=\"\"><DEFAULT_INHERT USE=\"ACTUAL\"/></G>",
         [](const GUIOptionsGoal& g) {
             EXPECT_TRUE(g.GetDrawSteps(0).empty());
             // The option has a key of its own, so the DEFAULT_INHERT behind it does not take it
             // over.
             EXPECT_EQ(g.GetSpec(GUIOptionsGoal::DRAW_STEPS).mode, GUIInheritMode::ORG);
         }},
        {L"<G COLOR=\"FF8000\"/>",
         [](const GUIOptionsGoal& g) {
             // Six digits are read as red, green and blue: FF gives 1, 80 gives 128 / 255, 00
             // gives 0. Alpha is not written and becomes 0, not 1. With eight digits, as in the
             // next case, the first pair is the alpha.
             const ColorRGBA& c = g.GetColor(0);
             EXPECT_FLOAT_EQ(c.r, 1.0f);
             EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-6);
             EXPECT_FLOAT_EQ(c.b, 0.0f);
             EXPECT_FLOAT_EQ(c.a, 0.0f);
         }},
        {L"<G COLOR=\"0x80FFFFFF\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_NEAR(g.GetColor(0).a, 128.0f / 255.0f, 1e-6); }},
        {L"<G COLOR=\"nothex\"/>", [](const GUIOptionsGoal& g) { EXPECT_FLOAT_EQ(g.GetColor(0).r, 0.0f); }},
        {L"<G><EXTRA_PASS_COLOR>\"|GLOW|\" \"|1 0 0 1|\" \"|ODD|\"</EXTRA_PASS_COLOR></G>",
         [](const GUIOptionsGoal& g) {
             // The pieces are taken in pairs of name and colour, so the last name, which has no
             // colour, is dropped.
             ASSERT_EQ(g.GetExtraPassColor(0).size(), 1u);
             EXPECT_EQ(g.GetExtraPassColor(0).begin()->first, L"GLOW");
         }},
        {L"<G SOUND_ON_CLICK_ACTION1=\"Click\"/>",
         [](const GUIOptionsGoal& g) { EXPECT_EQ(g.GetSound(GUISoundEvent::CLICK_ACTION1, 0), L"Click"); }},
        // More keys than a reader keeps the names of: each is still read.
        {L"<G VISIBLE=\"0\" ENABLED=\"0\" DRAW_SUBWINDOWS=\"0\" CHECK_PIXELS=\"1\" CAN_BRING_TO_FRONT=\"0\" "
         L"MOUSE_MOVE=\"1\" MOUSE_SIZE=\"1\" FREE_MOUSE_SIZE=\"1\" DRAW_IN_CLIENT_AREA_ONLY=\"1\" "
         L"BLEND_IN_TIME=\"2\" BLEND_OUT_TIME=\"3\" EBENE=\"4\" EBENE_INPUT=\"5\" DRAW_TEXT=\"0\" USE_FFD=\"1\" "
         L"USE_FFD_HQ=\"1\" MAX_SIZER_DIST=\"6\" TIME=\"7\" ALPHA=\"0.25\" SOUND_ON_CLICK_ACTION1=\"Click\"/>",
         [](const GUIOptionsGoal& g) {
             EXPECT_FALSE(g.GetVisible(0));
             EXPECT_TRUE(g.GetCheckPixels(0));
             EXPECT_FLOAT_EQ(g.GetEbeneInput(0), 5.0f);
             EXPECT_FLOAT_EQ(g.GetAlpha(0), 0.25f);
             EXPECT_EQ(g.GetSound(GUISoundEvent::CLICK_ACTION1, 0), L"Click");
             EXPECT_EQ(g.GetSpec(GUIOptionsGoal::ALPHA).mode, GUIInheritMode::ORG);
         }},
    };
    for (const Case& c : cases)
    {
        // The trace needs narrow characters; copying them one by one is enough for the ASCII text
        // of the table.
        SCOPED_TRACE(std::string(c.xml, c.xml + std::wcslen(c.xml)));
        c.check(Add(c.xml));
    }
}

TEST_F(OptionsGoals, EachOptionFollowsItsOwnSpec)
{
    // These values differ from what the goals below write themselves, so each answer shows whether
    // it came from the goal or from the window.
    Current().SetAlpha(0.3f);
    Current().SetVisible(false);
    Current().SetSound(L"Whoosh", GUISoundEvent::MOVE);
    Current().SetFocusFlags(GUIInputFlags::TO_PARENT);
    Current().SetModulateTextColor(true);

    // DEFAULT_INHERT covers the options without a key, here sound and focus flags. VISIBLE has a
    // key and stays 1 although the window is set to invisible.
    const GUIOptionsGoal& defaults = Add(L"<G NAME=\"D\" VISIBLE=\"1\" ALPHA=\"0.9\"><DEFAULT_INHERT USE=\"ACTUAL\"/>"
                                         L"<ALPHA_INHERT USE=\"ACTUAL\"/></G>");
    EXPECT_TRUE(defaults.GetVisible(0));
    EXPECT_FLOAT_EQ(defaults.GetAlpha(0), 0.3f); // the inherit element after its key wins
    EXPECT_EQ(defaults.GetSound(GUISoundEvent::MOVE, 0), L"Whoosh");
    EXPECT_EQ(defaults.GetFocusFlags(0), GUIInputFlags::TO_PARENT);

    // The joint element for both flag sets gives way to the key for the input flags and takes
    // effect only on the focus flags.
    const GUIOptionsGoal& flags = Add(L"<G NAME=\"F\" INPUT_FLAGS=\"IGNORE_SUBS\">"
                                      L"<INPUT_FOCUS_FLAGS_FLAGSINHERT USE=\"ACTUAL\"/></G>");
    EXPECT_EQ(flags.GetInputFlags(0), GUIInputFlags::IGNORE_SUBS);
    EXPECT_EQ(flags.GetFocusFlags(0), GUIInputFlags::TO_PARENT);

    // Inheriting DRAW_TEXT must not spread to the text colour switch, for which the window would
    // answer true.
    const GUIOptionsGoal& text = Add(L"<G NAME=\"T\" MODULATE_TEXT_COLOR=\"0\"><DRAW_TEXT_INHERT USE=\"ACTUAL\"/></G>");
    EXPECT_FALSE(text.GetModulateTextColor(0));

    // A sound's inherit element, found among other children, overrides the goal's own cue.
    const GUIOptionsGoal& sound =
        Add(L"<G NAME=\"M\" SOUND_ON_MOVE=\"Own\" SOUND_ON_VISIBLE=\"Seen\">"
            L"<TEXT_AREA_REL_INHERT USE=\"ACTUAL\"/><SOUND_ON_MOVE_INHERT USE=\"ACTUAL\"/></G>");
    EXPECT_EQ(sound.GetSound(GUISoundEvent::MOVE, 0), L"Whoosh");
    EXPECT_EQ(sound.GetSound(GUISoundEvent::VISIBLE, 0), L"Seen");

    GUIOptionsGoal& set = Add(L"<G NAME=\"S\"><DEFAULT_INHERT USE=\"ACTUAL\"/></G>");
    // A setter also turns the spec of its option back to the goal's own value. Without that the
    // new value would stay hidden behind ACTUAL. Options that were not set, like visible, go on
    // following the window.
    set.SetMouseSize(true);
    set.SetSound(L"Mine", GUISoundEvent::MOVE);
    EXPECT_TRUE(set.GetMouseSize(0));
    EXPECT_EQ(set.GetSound(GUISoundEvent::MOVE, 0), L"Mine");
    EXPECT_FALSE(set.GetVisible(0));
}

TEST_F(OptionsGoals, NameFollowsAnotherGoalAndEndlessChainsAnswerTheOwnValue)
{
    Add(L"<G NAME=\"A\" ALPHA=\"0.1\"><ALPHA_INHERT USE_FROM=\"B\"/></G>");
    Add(L"<G NAME=\"B\" ALPHA=\"0.2\"><ALPHA_INHERT USE_FROM=\"A\"/></G>");
    const GUIOptionsGoal& c = Add(L"<G NAME=\"C\" ALPHA=\"0.3\"><ALPHA_INHERT USE_FROM=\"NOBODY\"/></G>");
    Current().SetAlpha(0.7f);
    const float a = window.FindOptionsGoal(L"A")->GetAlpha(0);
    // Either value is accepted, as only the end of the chain matters. Exact comparison is fine,
    // because the value is passed on without arithmetic.
    EXPECT_TRUE(a == 0.1f || a == 0.2f) << a;
    EXPECT_FLOAT_EQ(c.GetAlpha(0), 0.7f); // no such goal: the current options

    // A template of the GUI system has no window and answers its own values.
    const GUIOptionsGoal tmpl(
        Parse(L"<G ALPHA=\"0.4\"><DEFAULT_INHERT USE=\"ACTUAL\"/><ALPHA_INHERT USE=\"LAST\"/></G>"), nullptr);
    // Neither ACTUAL nor LAST has anything to ask without a window, so both options fall back to
    // the goal.
    EXPECT_FLOAT_EQ(tmpl.GetAlpha(0), 0.4f);
    EXPECT_TRUE(tmpl.GetVisible(0));
}

TEST_F(OptionsGoals, AnAdoptedTemplateKeepsWhatTheElementLeavesOutAndBlendsFollowTheCurrentOptions)
{
    const GUIOptionsGoal tmpl(
        Parse(L"<G NAME=\"BUTTON\" ALPHA=\"0.5\" TEXT_ID=\"OK\"><COLOR_INHERT USE=\"ACTUAL\"/></G>"), nullptr);
    // The template is copied, then tied to the window, then loaded over. Load touches only what
    // the element contains: name and visible change, while alpha, text id and the colour's spec
    // remain.
    auto goal = std::make_shared<GUIOptionsGoal>(tmpl);
    goal->SetOwner(&window);
    goal->Load(Parse(L"<G NAME=\"MINE\" VISIBLE=\"0\"/>"));
    EXPECT_EQ(goal->GetName(), L"MINE");
    EXPECT_FLOAT_EQ(goal->GetAlpha(0), 0.5f);
    EXPECT_EQ(goal->GetTextId(0), L"OK");
    EXPECT_FALSE(goal->GetVisible(0));
    EXPECT_EQ(goal->GetSpec(GUIOptionsGoal::COLOR).mode, GUIInheritMode::ACTUAL);

    // The goal's colour comes from the current options at every step of a blend.
    GUIOptions start = Current();
    start.SetColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    GUIOptions target;
    Current().SetColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    target.Blend(start, *goal, 0.5f, nullptr);
    EXPECT_NEAR(target.GetColor(0).r, 0.5f, 1e-5);
    // Same start and same t, but red is now 0 on both sides, so the mix drops from 0.5 to 0. A
    // colour kept from the first blend would still give 0.5.
    Current().SetColor(ColorRGBA(0.0f, 1.0f, 1.0f, 1.0f));
    target.Blend(start, *goal, 0.5f, nullptr);
    EXPECT_NEAR(target.GetColor(0).r, 0.0f, 1e-5);
}
