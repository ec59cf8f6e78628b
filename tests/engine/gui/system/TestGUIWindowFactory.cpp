/*
 * Checks how windows are made from XML by their TYPE, how they are found again by name, path or
 * search criteria, and how they are cast to their control class. The lookup tests share the 11
 * windows of kTrees, where X and B occur twice on purpose. Search results are therefore compared
 * as text that names the parent as well, in the order in which the search returns them.
 */
#include "engine/gui/WindowTestSupport.h"

#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/controls/GUISlider.h"
#include "engine/gui/system/GUISystem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // Two trees: A holds X and B (whose subtree holds another X), C holds B and a deeper X.
    // Only A, B below A and its X1 are hidden where the name says so.
    const wchar_t* const kTrees =
        L"<GUI>"
        L"<WINDOW NAME=\"A\"><WINDOW NAME=\"DEEP\"><WINDOW NAME=\"X\"/></WINDOW><WINDOW NAME=\"X\"/>"
        L"<WINDOW NAME=\"B\"><WINDOW NAME=\"Y\"/></WINDOW></WINDOW>"
        L"<WINDOW NAME=\"C\"><WINDOW NAME=\"B\"><WINDOW NAME=\"HIDDEN\"><WINDOW_PARAMS><OPTION_GOALS>"
        L"<OPTION_GOAL NAME=\"OFF\" VISIBLE=\"0\"/></OPTION_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"OFF\" OPTIONS=\"OFF\"/>"
        L"</ANIM_GOALS></WINDOW_PARAMS><WINDOW NAME=\"UNDER_HIDDEN\"/></WINDOW></WINDOW>"
        L"<WINDOW NAME=\"Q\"/></WINDOW>"
        L"</GUI>";

    // Writes a window as "Y<B", meaning Y directly below B; a top-level window is just its name.
    std::vector<std::wstring> FactoryNames(const std::vector<std::shared_ptr<GUIWindow>>& windows)
    {
        std::vector<std::wstring> names;
        for (const auto& window : windows)
            names.push_back(window->GetName() + (window->GetParent() ? L"<" + window->GetParent()->GetName() : L""));
        return names;
    }

    std::vector<std::wstring> Find(GUISystem& system, const std::wstring& searchElement)
    {
        std::vector<std::shared_ptr<GUIWindow>> out;
        const uint32_t count = system.FindWindows(out, SearchWindowParams(Parse(searchElement)));
        // Holds because the list starts out empty: the returned count is the number of windows
        // found by this call.
        EXPECT_EQ(count, out.size());
        return FactoryNames(out);
    }
}

TEST(GUIWindowFactory, EachTypeMakesItsClassAndAnUnknownTypeAPlainWindow)
{
    GUISystem system;
    // The type is compared with its case: "checkbox" gives a plain window, as do an unknown and an
    // empty type.
    const std::vector<std::pair<const wchar_t*, GUIWindowType::Enumeration>> cases = {
        {L"WINDOW", GUIWindowType::WINDOW},     {L"checkbox", GUIWindowType::WINDOW},
        {L"CHECKBOX", GUIWindowType::CHECKBOX}, {L"PROGRESSBAR", GUIWindowType::PROGRESSBAR},
        {L"SLIDER", GUIWindowType::SLIDER},     {L"TOOLTIP", GUIWindowType::TOOLTIP},
        {L"SOMETHING", GUIWindowType::WINDOW},  {L"", GUIWindowType::WINDOW},
        {L"PANEL", GUIWindowType::PANEL},       {L"CHOOSEPANEL", GUIWindowType::CHOOSEPANEL},
    };
    for (const auto& [type, expected] : cases)
    {
        const auto window = GUISystem::CreateWindow(Parse(std::wstring(L"<WINDOW TYPE=\"") + type + L"\" NAME=\"N\"/>"),
                                                    &system, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetType(), expected) << type;
        EXPECT_EQ(window->GetSharedPtr(), window);
        EXPECT_EQ(window->GetParent(), nullptr) << "added nowhere";
        EXPECT_EQ(window->GetGUISystem(), &system);
    }
}

TEST(GUIWindowFactory, GetWindowByNameAndPath)
{
    GUISystem system;
    system.Load(Parse(kTrees));
    std::shared_ptr<GUIWindow> found;
    // DEEP with its own X comes first in the document, so a plain depth-first walk would return
    // the wrong one.
    EXPECT_EQ(system.GetWindow(found, L"X")->GetParent()->GetName(), L"A") << "a direct subwindow before a deeper one";
    EXPECT_EQ(system.GetWindow(found, L"B")->GetParent()->GetName(), L"A") << "the first tree that holds it";
    EXPECT_EQ(system.GetWindow(found, L"C|B|HIDDEN")->GetName(), L"HIDDEN");
    // Every part of a path is looked up below the window found for the part before it, not in the
    // whole system.
    EXPECT_EQ(system.GetWindow(found, L"A|Q"), nullptr) << "C has a Q, but A has none";
    EXPECT_EQ(system.GetWindow(found, L"NONE"), nullptr);
    EXPECT_EQ(system.GetWindow(found, L"C")->GetName(), L"C");

    EXPECT_NE(system.GetWindow<GUIWindow>(L"C|Q"), nullptr);
    // No TYPE creates this class, so the window is found but the cast fails and gives null.
    struct Other : GUIWindow
    {
    };
    EXPECT_EQ(system.GetWindow<Other>(L"C|Q"), nullptr) << "a window of another class";
}

TEST(GUIWindowFactory, FindWindowsByCriteria)
{
    GUISystem system;
    system.Load(Parse(kTrees));
    // The path form finds every B below every window the first part finds.
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM NAME_IS=\"B|Y\"/>"), std::vector<std::wstring>{L"Y<B"});
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM NAME_IS=\"B\"/>"), (std::vector<std::wstring>{L"B<A", L"B<C"}));
    // The search lists windows in document order and goes down before going on, so DEEP's X comes
    // first here, unlike in GetWindow.
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM NAME_IS=\"A|X\"/>"), (std::vector<std::wstring>{L"X<DEEP", L"X<A"}));
    // NAME_IS_NOT reads "|" as part of a plain name: every window differs from it.
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM NAME_IS_NOT=\"A|X\" REKURSIV=\"0\"/>").size(), 7u);

    // REKURSIV=0 stops one level below the top: A and C, three children of A and two of C make 7.
    // Y, DEEP's X, HIDDEN and UNDER_HIDDEN lie deeper.
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM VISIBLE=\"T_TRUE\" REKURSIV=\"0\"/>"),
              (std::vector<std::wstring>{L"A", L"DEEP<A", L"X<A", L"B<A", L"C", L"B<C", L"Q<C"}));
    // UNDER_HIDDEN has no VISIBLE option of its own; it counts as hidden because its parent is.
    const auto hidden = Find(system, L"<SEARCH_PARAM VISIBLE=\"T_FALSE\"/>");
    EXPECT_EQ(hidden, (std::vector<std::wstring>{L"HIDDEN<B", L"UNDER_HIDDEN<HIDDEN"}));

    std::shared_ptr<GUIWindow> q;
    system.GetWindow(q, L"Q");
    // Written straight into the draw state, which gives Q the focus without the conditions of
    // SetFocus.
    q->GetDrawState().hasFocus = true;
    // With AND=0 one fitting criterion is enough: three names contain "DE", and Q comes in through
    // its focus alone.
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM AND=\"0\" NAME_INCLUDES=\"DE\" HASFOCUS=\"T_TRUE\"/>"),
              (std::vector<std::wstring>{L"DEEP<A", L"HIDDEN<B", L"UNDER_HIDDEN<HIDDEN", L"Q<C"}));
    // Without criteria every window fits under AND, so the inverted search is empty. Under OR
    // nothing fits, so inverting gives all 11.
    EXPECT_TRUE(Find(system, L"<SEARCH_PARAM INVERT=\"1\"/>").empty());
    EXPECT_EQ(Find(system, L"<SEARCH_PARAM INVERT=\"1\" AND=\"0\"/>").size(), 11u);
}

TEST(GUIWindowFactory, SearchParamsXML)
{
    const SearchWindowParams params(Parse(L"<SEARCH_PARAM NAME_IS=\"A\" NAME_IS_NOT=\"B\" NAME_INCLUDES=\"C\" "
                                          L"NAME_EXCLUDES=\"D\" ENABLED=\"T_FALSE\" REKURSIV=\"0\"/>"));
    // The positive and the negative form share one field, and the negative one wins: the mode is
    // -1 and the name is B, not A.
    EXPECT_EQ(params.nameMode, -1);
    EXPECT_EQ(params.name, L"B");
    EXPECT_EQ(params.namePartMode, -1);
    EXPECT_EQ(params.namePart, L"D");
    EXPECT_EQ(params.enabled, TriState::T_FALSE);
    EXPECT_FALSE(params.recursive);
    const SearchWindowParamsList list(Parse(L"<PARAMS AND=\"0\" INVERT=\"1\"><SEARCH_PARAM NAME_IS=\"A\"/>"
                                            L"<SEARCH_PARAM HASFOCUS=\"T_TRUE\"/></PARAMS>"));
    ASSERT_EQ(list.params.size(), 2u);
    EXPECT_EQ(list.params[1].hasFocus, TriState::T_TRUE);
    // AND=0 in the document ends up as all being false.
    EXPECT_FALSE(list.all);
    EXPECT_TRUE(list.invert);
}

TEST(GUIWindowFactory, WindowsAreCastToTheirControlClassOrToNothing)
{
    GUISystem system;
    system.Load(Parse(L"<GUI><WINDOW NAME=\"BAR\" TYPE=\"PROGRESSBAR\"/><WINDOW NAME=\"SLIDE\" TYPE=\"SLIDER\"/>"
                      L"<WINDOW NAME=\"BOX\" TYPE=\"CHECKBOX\"/><WINDOW NAME=\"LIST\" TYPE=\"PANEL\"/>"
                      L"<WINDOW NAME=\"CHOICE\" TYPE=\"CHOOSEPANEL\"/></GUI>"));
    EXPECT_NE(system.GetWindow<GUIPanel>(L"LIST"), nullptr);
    EXPECT_NE(system.GetWindow<GUIChoosePanel>(L"CHOICE"), nullptr);
    // A CHOOSEPANEL is a panel by its type name alone; it cannot be fetched as a GUIPanel.
    EXPECT_EQ(system.GetWindow<GUIPanel>(L"CHOICE"), nullptr);
    EXPECT_EQ(system.GetWindow<GUIProgressbar>(L"LIST"), nullptr);
    EXPECT_NE(system.GetWindow<GUIProgressbar>(L"BAR"), nullptr);
    EXPECT_NE(system.GetWindow<GUISlider>(L"SLIDE"), nullptr);
    EXPECT_NE(system.GetWindow<GUICheckBoxButton>(L"BOX"), nullptr);
    EXPECT_EQ(system.GetWindow<GUISlider>(L"BAR"), nullptr);
    EXPECT_EQ(system.GetWindow<GUICheckBoxButton>(L"SLIDE"), nullptr);
    // An unknown name gives the same null as a wrong class, so a caller cannot tell the two apart.
    EXPECT_EQ(system.GetWindow<GUIProgressbar>(L"MISSING"), nullptr);
}
