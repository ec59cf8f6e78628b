/*
 * Builds windows from XML text and checks the names, subwindows, goals, animators and text that
 * loading gives them. Templates are read into a GUI system first; windows then refer to them by
 * PREFAB and are compared with both their own element and the template. Each test declares the
 * system ahead of its windows, which are created with its address. Some tests load repeatedly into
 * one system or window, so later steps build on what earlier ones left.
 */
#include "engine/gui/WindowTestSupport.h"

#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"

#include <gtest/gtest.h>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // Templates named by PREFAB must already be in the system. An unknown name is no error: the
    // window is then built from its own element.
    std::shared_ptr<GUIWindow> LoadWindow(GUISystem& system, const std::wstring& xml)
    {
        return GUISystem::CreateWindow(Parse(xml), &system, nullptr);
    }

    // Lists direct children only, in the window's order, so comparing the result checks order and
    // count as well as names.
    std::vector<std::wstring> SubNames(const GUIWindow& window)
    {
        std::vector<std::wstring> names;
        for (const auto& child : window.GetSubWindows())
            names.push_back(child->GetName());
        return names;
    }

    // Names no ACTUAL_GOAL, so a window with this list starts on its one goal.
    const wchar_t* const kGoal = L"<ANIM_GOALS><ANIM_GOAL NAME=\"ON\"/></ANIM_GOALS>";
}

TEST(GUIWindowLoad, ChildPrefabsNameEarlierSiblingsAndTemplateSubwindows)
{
    GUISystem system;
    system.Load(
        Parse(std::wstring(L"<GUI><PREFAB><WINDOW NAME=\"FRAME\"><WINDOW_PARAMS>") + kGoal +
              L"</WINDOW_PARAMS><WINDOW NAME=\"INNER\"><WINDOW NAME=\"DEEP\"/></WINDOW></WINDOW></PREFAB></GUI>"));
    // The template's subwindows come first, then the element's own children in reading order. A is
    // complete before B is read, so B copies A1 along with it, and C finds INNER among the
    // subwindows that MAIN took from FRAME.
    const auto window =
        LoadWindow(system, L"<WINDOW NAME=\"MAIN\" PREFAB=\"FRAME\">"
                           L"<WINDOW NAME=\"A\"><WINDOW NAME=\"A1\"/></WINDOW>"
                           L"<WINDOW NAME=\"B\" PREFAB=\"A\"/>"       // an earlier sibling
                           L"<WINDOW NAME=\"C\" PREFAB=\"INNER\"/>"   // a subwindow copied from the template
                           L"<WINDOW NAME=\"D\" PREFAB=\"NOWHERE\"/>" // no template: built from itself
                           L"</WINDOW>");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetName(), L"MAIN") << "the element's name wins over the template's";
    EXPECT_EQ(SubNames(*window), (std::vector<std::wstring>{L"INNER", L"A", L"B", L"C", L"D"}));
    std::shared_ptr<GUIWindow> found;
    EXPECT_EQ(SubNames(*window->GetSubWindow(found, L"B")), std::vector<std::wstring>{L"A1"});
    EXPECT_EQ(SubNames(*window->GetSubWindow(found, L"C")), std::vector<std::wstring>{L"DEEP"});
    EXPECT_EQ(window->GetSubWindow(found, L"D")->GetSubWindowCount(), 0u);
    EXPECT_EQ(window->GetCurrentGoalName(), L"ON") << "the template's goal";
    std::shared_ptr<GUIWindow> prefab;
    EXPECT_EQ(system.GetPrefab(prefab, L"FRAME")->GetSubWindowCount(), 1u) << "the template stays as it was";
}

// The named-entry rule, the same for every list: one table of lists read in turn onto one window.
TEST(GUIWindowLoad, NamedEntriesStartFromOverwritePrefabOrThemselves)
{
    // The rows run on one window and each starts from what the row before left, so their order
    // matters. The goals held after each row are G H, then G H X for three rows, then G H S X,
    // then X, then Y.
    GUISystem system;
    system.Load(Parse(
        L"<GUI><PREFAB><OPTION_GOALS><OPTION_GOAL NAME=\"SHARED\" ALPHA=\"0.25\"/></OPTION_GOALS></PREFAB></GUI>"));
    GUIWindow window(&system);
    struct Case
    {
        // Usually the children of the list element. Text that begins with a blank continues the
        // open tag instead and has to close that tag itself.
        const wchar_t* list;
        const wchar_t* name;
        float alpha;
        float ebene;
        // Goals on the window after the row, including those left by earlier rows.
        size_t count;
    };
    const Case cases[] = {
        {L"<OPTION_GOAL NAME=\"G\" ALPHA=\"0.5\" EBENE=\"2\"/><OPTION_GOAL NAME=\"H\" EBENE=\"4\"/>", L"G", 0.5f, 2.0f,
         2},
        // The second entry of a name replaces the first; with PREFAB naming it, it starts as its copy.
        {L"<OPTION_GOAL NAME=\"X\" ALPHA=\"0.3\"/><OPTION_GOAL NAME=\"X\" PREFAB=\"X\" EBENE=\"5\"/>", L"X", 0.3f, 5.0f,
         3},
        // OVERWRITE starts from the window's entry; without it the entry starts anew.
        {L"<OPTION_GOAL NAME=\"G\" OVERWRITE=\"1\" EBENE=\"7\"/>", L"G", 0.5f, 7.0f, 3},
        {L"<OPTION_GOAL NAME=\"G\" EBENE=\"8\"/>", L"G", 1.0f, 8.0f, 3},
        // PREFAB from the GUI system's shared set; an entry without NAME is skipped.
        {L"<OPTION_GOAL NAME=\"S\" PREFAB=\"SHARED\"/><OPTION_GOAL PREFAB=\"SHARED\"/>", L"S", 0.25f, 0.0f, 4},
        // CLEAR empties the list, but OVERWRITE still finds the entry as it was before it.
        {L" CLEAR=\"1\"><OPTION_GOAL NAME=\"X\" OVERWRITE=\"1\"/>", L"X", 0.3f, 5.0f, 1},
        // PREFAB naming an entry that the CLEAR removed finds it among those before the list.
        {L" CLEAR=\"1\"><OPTION_GOAL NAME=\"Y\" PREFAB=\"X\"/>", L"Y", 0.3f, 5.0f, 1},
    };
    for (const Case& c : cases)
    {
        // A list that begins with a blank carries attributes of the list element.
        const std::wstring open = c.list[0] == L' ' ? L"<W><OPTION_GOALS" : L"<W><OPTION_GOALS>";
        window.LoadOptionsGoals(Parse(open + c.list + L"</OPTION_GOALS></W>"));
        const GUIOptionsGoal* goal = window.FindOptionsGoal(c.name);
        ASSERT_NE(goal, nullptr) << c.list;
        // Holds for the entry copied from the shared set too: the copy belongs to the window that
        // loaded it.
        EXPECT_EQ(goal->GetOwner(), &window);
        EXPECT_FLOAT_EQ(goal->GetAlpha(0), c.alpha) << c.list;
        EXPECT_FLOAT_EQ(goal->GetEbene(0), c.ebene) << c.list;
        EXPECT_EQ(window.GetOptionsGoals().size(), c.count) << c.list;
    }
}

// ACTUAL_GOAL wins if a goal has that name, then DEFAULT, then the first by name. The second row
// lists C before B and still starts on B, so reading order does not count; the last row names an
// absent goal and falls back to C.
TEST(GUIWindowLoad, StartGoalChoice)
{
    GUISystem system;
    struct Case
    {
        const wchar_t* params;
        const wchar_t* goal;
    };
    const Case cases[] = {
        {L"<ANIM_GOALS><ANIM_GOAL NAME=\"B\"/><ANIM_GOAL NAME=\"DEFAULT\"/></ANIM_GOALS>", L"DEFAULT"},
        {L"<ANIM_GOALS><ANIM_GOAL NAME=\"C\"/><ANIM_GOAL NAME=\"B\"/></ANIM_GOALS>", L"B"},
        {L"<ANIM_GOALS><ANIM_GOAL NAME=\"C\"/><ANIM_GOAL NAME=\"DEFAULT\"/></ANIM_GOALS>\" ACTUAL_GOAL=\"C", L"C"},
        {L"<ANIM_GOALS><ANIM_GOAL NAME=\"C\"/></ANIM_GOALS>\" ACTUAL_GOAL=\"MISSING", L"C"},
    };
    for (const Case& c : cases)
    {
        // The ACTUAL_GOAL cases close the attribute list inside the text.
        std::wstring params = c.params;
        std::wstring attributes;
        if (const size_t quote = params.find(L"\" ACTUAL_GOAL"); quote != std::wstring::npos)
        {
            // Skips the quote and the blank, then adds the closing quote that the row leaves out.
            // This has to come before the next line, which cuts the attribute off params.
            attributes = params.substr(quote + 2) + L"\"";
            params = params.substr(0, quote);
        }
        const auto window =
            LoadWindow(system, L"<WINDOW><WINDOW_PARAMS " + attributes + L">" + params + L"</WINDOW_PARAMS></WINDOW>");
        EXPECT_EQ(window->GetCurrentGoalName(), c.goal) << c.params;
        EXPECT_FALSE(window->HasNoGoalYet());
        EXPECT_FALSE(window->IsBlending());
        EXPECT_TRUE(window->GetAnimGoalHistory().empty()) << "no history";
    }
    const auto none = LoadWindow(system, L"<WINDOW><WINDOW_PARAMS/></WINDOW>");
    EXPECT_TRUE(none->HasNoGoalYet());

    // A template's goal stays unless ACTUAL_GOAL names another one.
    system.Load(
        Parse(L"<GUI><PREFAB><WINDOW NAME=\"T\"><WINDOW_PARAMS ACTUAL_GOAL=\"Z\"><ANIM_GOALS>"
              L"<ANIM_GOAL NAME=\"A\"/><ANIM_GOAL NAME=\"Z\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW></PREFAB></GUI>"));
    // By name order A would be chosen, so Z shows that the copy keeps the template's goal when its
    // own params name none.
    EXPECT_EQ(LoadWindow(system, L"<WINDOW PREFAB=\"T\"><WINDOW_PARAMS/></WINDOW>")->GetCurrentGoalName(), L"Z");
    EXPECT_EQ(
        LoadWindow(system, L"<WINDOW PREFAB=\"T\"><WINDOW_PARAMS ACTUAL_GOAL=\"A\"/></WINDOW>")->GetCurrentGoalName(),
        L"A");
}

TEST(GUIWindowLoad, AnimatorsFFDAndTextParams)
{
    GUISystem system;
    system.Load(
        Parse(L"<GUI><PREFAB><ANIMATORS><ANIMATOR NAME=\"SPIN\" TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-5 5\"/></ANIMATORS>"
              L"<TEXT_PARAMS><TEXT_PARAM NAME=\"T\" TEXT=\"shared\"/></TEXT_PARAMS></PREFAB></GUI>"));
    const auto window = LoadWindow(system, L"<WINDOW><WINDOW_PARAMS><MOVERS><MOVER DISTANCE=\"1\"/></MOVERS>"
                                           L"<ANIMATORS><ANIMATOR PREFAB=\"SPIN\"/></ANIMATORS>"
                                           L"<TEXT_PARAM PREFAB=\"T\"/></WINDOW_PARAMS></WINDOW>");
    ASSERT_EQ(window->GetAnimators().size(), 2u) << "MOVERS and ANIMATORS fill one list";
    // The mover takes index 0, so the rotator is at index 1. Its entry gives no TYPE; the class
    // comes from the SPIN template.
    EXPECT_NE(std::dynamic_pointer_cast<GUIWindowRotatorLinear>(window->GetAnimators()[1]), nullptr);
    std::wstring text;
    EXPECT_EQ(window->GetText(text), L"shared");

    // Loads again into the same window, which still holds two animators and the shared text. CLEAR
    // on ANIMATORS empties the list that MOVERS fills as well, so neither the old entries nor the
    // new mover remain.
    window->Load(
        Parse(L"<WINDOW><WINDOW_PARAMS><MOVERS><MOVER/></MOVERS><ANIMATORS CLEAR=\"1\"/>"
              L"<TEXT_PARAM PREFAB=\"UNKNOWN\" TEXT=\"own\"/><FFD_PARAM PREFAB=\"UNKNOWN\"/></WINDOW_PARAMS></WINDOW>"),
        false, nullptr);
    EXPECT_TRUE(window->GetAnimators().empty()) << "CLEAR on the second list removes the first's";
    EXPECT_EQ(window->GetText(text), L"own") << "an unknown PREFAB loads onto the present text";
    EXPECT_FALSE(window->GetFFD().IsEnabled());
}

// Copies of a template hold its shape and options goals until one of them writes a goal; a goal
// that inherits from its window is the copy's own from the start.
TEST(GUIWindowLoad, TemplateCopiesShareOwnGoalsUntilOneWritesThem)
{
    GUISystem system;
    system.Load(Parse(L"<GUI><PREFAB><WINDOW NAME=\"T\"><WINDOW_PARAMS>"
                      L"<SHAPE_GOALS><SHAPE_GOAL NAME=\"PLACE\"><RELATIV L=\"0\" T=\"0\" R=\"0.5\" B=\"0.5\"/>"
                      L"</SHAPE_GOAL></SHAPE_GOALS>"
                      L"<OPTION_GOALS><OPTION_GOAL NAME=\"ON\" ALPHA=\"0.5\"/>"
                      L"<OPTION_GOAL NAME=\"FOLLOW\" ALPHA=\"0.25\"><ALPHA_INHERT USE=\"ACTUAL\"/></OPTION_GOAL>"
                      L"</OPTION_GOALS>"
                      L"<ANIM_GOALS><ANIM_GOAL NAME=\"G\" SHAPE=\"PLACE\" OPTIONS=\"ON\"/></ANIM_GOALS>"
                      L"</WINDOW_PARAMS></WINDOW></PREFAB></GUI>"));
    std::shared_ptr<GUIWindow> prefab;
    ASSERT_NE(system.GetPrefab(prefab, L"T"), nullptr);
    const auto first = LoadWindow(system, L"<WINDOW NAME=\"A\" PREFAB=\"T\"/>");
    const auto second = LoadWindow(system, L"<WINDOW NAME=\"B\" PREFAB=\"T\"/>");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // These compare addresses, so equality means one shared object and not just equal values. They
    // must come before the writes below, which end the sharing.
    EXPECT_EQ(first->FindShapeGoal(L"PLACE"), prefab->FindShapeGoal(L"PLACE"));
    EXPECT_EQ(second->FindOptionsGoal(L"ON"), prefab->FindOptionsGoal(L"ON"));
    const GUIOptionsGoal* follow = first->FindOptionsGoal(L"FOLLOW");
    ASSERT_NE(follow, nullptr);
    EXPECT_NE(follow, prefab->FindOptionsGoal(L"FOLLOW"));
    EXPECT_EQ(follow->GetOwner(), first.get()) << "an inheriting goal answers through its own window";

    const QUAD<float> moved(RECTANGLE<float>(0.25f, 0.25f, 1.0f, 1.0f));
    // Reaching a goal through the list for writing gives this window its own object, so the
    // template and the sibling keep theirs.
    first->GetShapeGoals()[L"PLACE"]->SetRelativ(moved);
    first->GetOptionsGoals()[L"ON"]->SetAlpha(0.75f);
    // The template writes its own as well, after the copies were made.
    prefab->GetOptionsGoals()[L"ON"]->SetAlpha(0.125f);
    // Read after the first copy was moved, so a write that reached the shared goal would show up
    // here as well and the comparison with it would still pass. The check against moved.P0 catches
    // that case: the template's left edge is 0, the moved one 0.25.
    const QUAD<float> original = prefab->FindShapeGoal(L"PLACE")->GetRelativ(0);
    for (const auto& window : {second, prefab})
    {
        SCOPED_TRACE(window->GetName());
        GUITest::ExpectQuadNear(window->FindShapeGoal(L"PLACE")->GetRelativ(0), original);
        EXPECT_NE(window->FindShapeGoal(L"PLACE")->GetRelativ(0).P0[0], moved.P0[0]);
    }
    // One goal name now has three values: 0.75 in the first copy, 0.125 in the template, and the
    // loaded 0.5 in the second copy, which neither write may reach.
    EXPECT_FLOAT_EQ(second->FindOptionsGoal(L"ON")->GetAlpha(0), 0.5f) << "a sibling keeps the template's value";
    EXPECT_FLOAT_EQ(prefab->FindOptionsGoal(L"ON")->GetAlpha(0), 0.125f);
    EXPECT_FLOAT_EQ(first->FindOptionsGoal(L"ON")->GetAlpha(0), 0.75f);
    EXPECT_EQ(first->FindShapeGoal(L"PLACE")->GetOwner(), first.get());
    // The copy's anim goal finds the copy's own shape now, its sibling's the shared one.
    GUITest::ExpectQuadNear(first->FindAnimGoal(L"G")->GetShape(0)->GetRelativ(0), moved);
    // G refers to its shape and options by name and finds them through its own window, so it needs
    // no change when a goal stops being shared.
    GUITest::ExpectQuadNear(second->FindAnimGoal(L"G")->GetShape(0)->GetRelativ(0), original);
    EXPECT_FLOAT_EQ(second->FindAnimGoal(L"G")->GetOptions(0)->GetAlpha(0), 0.5f);
}
