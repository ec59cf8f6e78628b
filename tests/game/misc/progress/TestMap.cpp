/*
 * Checks how a map turns unlocks into item states, states into window animations, and window
 * clicks and focus into item events. Tests load map and item definitions from XML, call Init to
 * attach unlocks and GUI, and then change unlocks or emit window signals. A changed unlock updates
 * the item states at once unless the map is set to manual checking. Results are read from the
 * items, from the goals running on the windows and from recorders for the map's own signals and
 * the global events.
 */
#include "ProgressTestSupport.h"

#include "engine/gui/WindowTestSupport.h"
#include "engine/gui/system/GUISystem.h"
#include "game/misc/progress/Map.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ProgressTests;
using Misc::UnlockManager;
using Map = Misc::Map<6>;
using Item = Misc::MapItem<6>;
using Request = Engine::GUIWindow::BlendToAnimGoalParams;

namespace
{
    template <class T>
    std::wstring MapNames(const std::vector<std::shared_ptr<T>>& entries)
    {
        // Every name is followed by a blank, including the last one, so expected strings end in a
        // blank. The order is kept, which lets one comparison check content and sorting together.
        std::wstring names;
        for (const auto& entry : entries)
            names += entry->GetName() + L" ";
        return names;
    }

    // What a map relays.
    class MapEvents : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // All three signals go into one list, so the order between clicks, focus and state changes
        // can be compared too.
        explicit MapEvents(Map& map)
        {
            map.StateChanged.connect(this, &MapEvents::onState);
            map.ItemClicked.connect(this, &MapEvents::onClicked);
            map.ItemFocusChanged.connect(this, &MapEvents::onFocus);
        }
        int32_t onState(Item& item, const unsigned long& newState, const unsigned long& oldState)
        {
            // The old state comes first although the signal passes the new one first: "ITEM 6>0"
            // is a change from 6 to 0.
            events.push_back(item.GetName() + L" " + std::to_wstring(oldState) + L">" + std::to_wstring(newState));
            return 0;
        }
        int32_t onClicked(Item& item)
        {
            events.push_back(item.GetName() + L" clicked");
            return 0;
        }
        int32_t onFocus(Item& item, const bool& focus)
        {
            events.push_back(item.GetName() + (focus ? L" focus" : L" unfocus"));
            return 0;
        }
        std::vector<std::wstring> events;
    };

    class MapTest : public ProgressFiles
    {
    protected:
        // Registers the unlocks that the conditions in kThreeStates name.
        MapTest() { unlocks->Load(Parse(L"<U><UNLOCK NAME=\"A\"/><UNLOCK NAME=\"B\"/><UNLOCK NAME=\"C\"/></U>")); }

        // A top-level window with anim goals of these names.
        std::shared_ptr<Engine::GUIWindow> AddWindow(const std::wstring& name, const std::vector<std::wstring>& goals,
                                                     Engine::GUIWindow* parent = nullptr)
        {
            auto window = GUITest::MakeWindow(name, gui.get());
            for (const std::wstring& goal : goals)
                GUITest::AddGoal(*window, goal, 0.0f, 0.0f, 1.0f, 1.0f);
            // A parent makes the window a sub window instead of a top-level one. This allows two
            // windows of the same name in different places.
            if (parent)
                EXPECT_TRUE(parent->AddSubWindow(window));
            else
                EXPECT_TRUE(gui->AddTopLevelWindow(window));
            return window;
        }

        void Set(const std::wstring& name, bool unlocked) { unlocks->SetUnlocked(name, unlocked, false, false); }

        // Emits the window's signal directly, so no cursor position or hit test is involved.
        static void Click(Engine::GUIWindow& window) { window.Clicked.emit(window, Engine::CursorAction::ACTION1); }

        static std::wstring Goal(const Engine::GUIWindow& window) { return window.GetRunningRequest().goalName; }

        std::shared_ptr<Engine::GUISystem> gui = std::make_shared<Engine::GUISystem>();
        std::shared_ptr<UnlockManager> unlocks = std::make_shared<UnlockManager>(true);
        // Declared last and therefore destroyed first, while the fixture still holds the unlocks
        // and the GUI.
        Map map;
    };

    // State 0 needs A, state 1 needs B and state 2 needs C, each with its own goal. States 3 to 5
    // are left out, so they have neither a condition nor a goal. The text has to stand inside a
    // MAP_ITEM element.
    const wchar_t* const kThreeStates =
        L"<STATE_OFF><NEEDED_UNLOCKS><UNLOCKED NAME=\"A\"/></NEEDED_UNLOCKS><BLEND_ANIM_GOAL GOAL=\"OFF\"/></STATE_OFF>"
        L"<STATE_LOCKED><NEEDED_UNLOCKS><UNLOCKED NAME=\"B\"/></NEEDED_UNLOCKS>"
        L"<BLEND_ANIM_GOAL GOAL=\"LOCKED\"/></STATE_LOCKED>"
        L"<STATE_UNLOCKED><NEEDED_UNLOCKS><UNLOCKED NAME=\"C\"/></NEEDED_UNLOCKS>"
        L"<BLEND_ANIM_GOAL GOAL=\"UNLOCKED\"/></STATE_UNLOCKED>";
}

TEST_F(MapTest, TheStateIsTheEndOfTheRunOfFulfilledConditionsFromStateZero)
{
    AddWindow(L"FALLBACK", {L"OFF", L"LOCKED", L"UNLOCKED"});
    AddWindow(L"PLAIN", {L"OFF", L"LOCKED", L"UNLOCKED"});
    map.Load(Parse(std::wstring(L"<MAP><MAP_ITEM NAME=\"FALLBACK\" USE_SMALLER_BLEND_ANIMS_IF_NESS=\"1\">") +
                   kThreeStates + L"</MAP_ITEM><MAP_ITEM NAME=\"PLAIN\">" + kThreeStates +
                   L"</MAP_ITEM><MAP_ITEM NAME=\"NUMBERED\"><STATE_1/><STATE_LOCKED><NEEDED_UNLOCKS>"
                   L"<UNLOCKED NAME=\"UNKNOWN\"/></NEEDED_UNLOCKS></STATE_LOCKED></MAP_ITEM></MAP>"));
    map.Init(unlocks, gui);
    struct Case
    {
        bool a, b, c;
        unsigned long state;
    };
    // The state climbs from 0 while the next condition holds and stops at the first that fails.
    // With A and B it reaches 1. With A and C it stays 0, as the gap at B hides C. With all three
    // it runs on to 5, because states without a condition count as fulfilled. It is 0 even when
    // the condition of state 0 itself fails.
    const Case cases[] = {{true, true, true, 5},
                          {false, true, true, 0},
                          {true, false, true, 0},
                          {true, true, false, 1},
                          {true, false, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.b) + std::to_string(c.c));
        Set(L"A", c.a);
        Set(L"B", c.b);
        Set(L"C", c.c);
        EXPECT_EQ(c.state, map.Get(L"FALLBACK")->GetState());
        EXPECT_EQ(c.state, map.Get(L"PLAIN")->GetState());
    }
    // STATE_1 wins over STATE_LOCKED.
    EXPECT_EQ(5u, map.Get(L"NUMBERED")->GetState());

    // The last case left only A set, so the items now pass through state 1 when B is set and jump
    // to state 5 when C is set.
    Set(L"A", true);
    Set(L"B", true);
    Set(L"C", true);
    // States 3 to 5 name no goal: only the item that may fall back shows state 2.
    EXPECT_EQ(L"UNLOCKED", Goal(*map.Get(L"FALLBACK")->GetGUIWindow()));
    // PLAIN got LOCKED on its way through state 1. State 5 gives it no new goal, so that one
    // stays.
    EXPECT_EQ(L"LOCKED", Goal(*map.Get(L"PLAIN")->GetGUIWindow()));
}

TEST_F(MapTest, ChangeUnlockAppliesTheActionsOfTheStateAndWithTheFlagOfAllLowerOnes)
{
    // Gives each of the six states an action that unlocks its own name, S0 to S5, so the recorded
    // changes tell which states were applied.
    std::wstring states;
    for (int index = 0; index < 6; ++index)
        states += L"<STATE_" + std::to_wstring(index) + L"><CHANGE_UNLOCK>\"|S" + std::to_wstring(index) +
                  L"|\"</CHANGE_UNLOCK></STATE_" + std::to_wstring(index) + L">";
    map.Load(Parse(L"<MAP MANUAL_CHECK_ONLY=\"1\"><MAP_ITEM NAME=\"ONE\">" + states +
                   L"</MAP_ITEM><MAP_ITEM NAME=\"ALL\" UNLOCK_SMALLER_UNLOCKS_TOO=\"1\">" + states +
                   L"</MAP_ITEM></MAP>"));
    Relay relay(*unlocks);
    // Comes before Init, when the item has no unlocks to act on, and must leave no trace in the
    // relay.
    map.Get(L"ONE")->ChangeUnlock(3);
    map.Init(unlocks, gui);
    // 7 lies above the highest state and is treated as 5, which gives S5.
    map.Get(L"ONE")->ChangeUnlock(7);
    // With the flag, the actions of states 0, 1 and 2 follow in rising order.
    map.Get(L"ALL")->ChangeUnlock(2);
    EXPECT_EQ(relay.changes, (std::vector<std::wstring>{L"S5+1", L"S0+1", L"S1+1", L"S2+1"}));
}

TEST_F(MapTest, ActivationByClickIsExclusiveAndSwallowsTheFirstClick)
{
    const auto first = AddWindow(L"FIRST", {});
    const auto second = AddWindow(L"SECOND", {});
    AddWindow(L"SUB", {});
    AddWindow(L"PLAIN_SUB", {});
    // With SUBS_USE_THIS_AS_ROOT set to 0 the sub items find their windows at the top level, where
    // SUB and PLAIN_SUB were added.
    map.Load(Parse(L"<MAP THROW_GLOBAL_EVENTS=\"1\">"
                   L"<MAP_ITEM NAME=\"FIRST\" USE_ACTIVATE=\"1\" ACTIVATE_SUBS=\"1\" SUBS_USE_THIS_AS_ROOT=\"0\">"
                   L"<MAP_ITEM NAME=\"SUB\" USE_ACTIVATE=\"1\"/></MAP_ITEM>"
                   L"<MAP_ITEM NAME=\"SECOND\" USE_ACTIVATE=\"1\"/>"
                   L"<MAP_ITEM NAME=\"PLAIN\" GUIWINDOW=\"SECOND\" ACTIVATE_SUBS=\"1\" SUBS_USE_THIS_AS_ROOT=\"0\">"
                   L"<MAP_ITEM NAME=\"PLAIN_SUB\" USE_ACTIVATE=\"1\"/></MAP_ITEM></MAP>"));
    map.Init(unlocks, gui);
    MapEvents events(map);
    Relay relay(*unlocks);

    // The click only activates SECOND and isn't reported as an item click. PLAIN listens to the
    // same window and does report it.
    Click(*second);
    EXPECT_TRUE(map.Get(L"SECOND")->IsActive());
    Click(*first);
    EXPECT_TRUE(map.Get(L"FIRST")->IsActive());
    EXPECT_FALSE(map.Get(L"SECOND")->IsActive());
    // ACTIVATE_SUBS hands the activation of FIRST down to its sub item.
    EXPECT_TRUE(map.Get(L"FIRST")->GetSubItems()[0]->IsActive());
    // PLAIN shares SECOND's window but has no activation: its clicks are reported at once.
    EXPECT_EQ(events.events, (std::vector<std::wstring>{L"PLAIN clicked"}));
    // FIRST is active by now, so this click gets through.
    Click(*first);
    EXPECT_EQ(L"FIRST clicked", events.events.back());

    // Without USE_ACTIVATE the flag does not reach the sub items.
    map.Get(L"PLAIN")->SetActive(true);
    EXPECT_FALSE(map.Get(L"PLAIN")->GetSubItems()[0]->IsActive());
    // PLAIN has no activation of its own, yet calling SetActive on it still takes the activation
    // away from FIRST.
    EXPECT_FALSE(map.Get(L"FIRST")->IsActive());

    // Thrown as global events with the item's address.
    const size_t before = relay.events.size();
    first->FocusGained.emit(*first);
    first->FocusLost.emit(*first);
    ASSERT_EQ(before + 2, relay.events.size());
    EXPECT_EQ(L"MAP/ON_ITEM_FOCUS_CHANGED", relay.events.back());
    // The event carries a plain address, so both sides are compared as void pointers.
    EXPECT_EQ(static_cast<const void*>(map.Get(L"FIRST").get()), relay.eventData.back());
    EXPECT_EQ(L"MAP/ON_ITEM_CLICKED", relay.events[0]);
    EXPECT_EQ(events.events.back(), L"FIRST unfocus");
}

TEST_F(MapTest, FocusActivatesWhenAskedTo)
{
    const auto window = AddWindow(L"HOVER", {});
    map.Load(Parse(L"<MAP><MAP_ITEM NAME=\"HOVER\" USE_ACTIVATE=\"1\" ACTIVATE_ON_FOCUS=\"1\"/></MAP>"));
    map.Init(unlocks, gui);
    MapEvents events(map);
    window->FocusGained.emit(*window);
    EXPECT_TRUE(map.Get(L"HOVER")->IsActive());
    window->FocusLost.emit(*window);
    EXPECT_FALSE(map.Get(L"HOVER")->IsActive());
    // Unlike an activating click, the focus change that activates the item is still reported.
    EXPECT_EQ(events.events, (std::vector<std::wstring>{L"HOVER focus", L"HOVER unfocus"}));
}

TEST_F(MapTest, FilesAddPrefabsRenamesCategoriesAndSortOrder)
{
    const auto level1 = AddWindow(L"LEVEL_1_WINDOW", {L"LOCKED", L"TEMPLATE_LOCKED"});
    // Two windows share this name. The one at the top level is a decoy that shows whether the sub
    // item really searches below its item's window.
    AddWindow(L"TEMPLATE_STAR", {});
    const auto star = AddWindow(L"TEMPLATE_STAR", {}, level1.get());
    map.LoadFromFiles(L"map*.map", Engine::FileSearchFlags::DEFAULT);
    map.Init(unlocks, gui);

    EXPECT_EQ(L"BONUS_A BONUS_B LATER LEVEL_1 LEVEL_2 ", MapNames(map.GetAll()));
    // Equal SORT_IDs in name order; items without one by creation.
    EXPECT_EQ(L"LEVEL_1 LEVEL_2 BONUS_B BONUS_A LATER ", MapNames(map.GetItemsSorted()));
    EXPECT_TRUE(map.GetPrefab(L"LEVEL_PREFAB"));
    EXPECT_FALSE(map.Get(L"LEVEL_PREFAB"));
    // A prefab is only a pattern: it isn't listed among the items and has no state of its own.
    EXPECT_EQ(Item::kNoState, map.GetPrefab(L"LEVEL_PREFAB")->GetState());

    // A category holds registered items of its own and earlier files only, each once.
    EXPECT_EQ(L"CHAPTER_1 CHAPTER_2 ", MapNames(map.GetCategories()));
    EXPECT_EQ(L"CHAPTER_2 CHAPTER_1 ", MapNames(map.GetCategoriesSorted()));
    EXPECT_EQ(L"LEVEL_1 LEVEL_2 ", MapNames(map.GetCategories()[0]->GetItemsSorted()));
    EXPECT_EQ(L"LATER LEVEL_1 ", MapNames(map.GetCategories()[1]->GetAll()));
    EXPECT_EQ(2u, map.Get(L"LEVEL_1")->GetCategories().size());

    const auto item1 = map.Get(L"LEVEL_1");
    const auto item2 = map.Get(L"LEVEL_2");
    EXPECT_EQ(L"LEVEL_1_WINDOW", item1->GetGUIWindowName());
    EXPECT_EQ(level1, item1->GetGUIWindow());
    // Only the name can be compared here, as no window called LEVEL_2_WINDOW was added.
    EXPECT_EQ(L"LEVEL_2_WINDOW", item2->GetGUIWindowName());
    EXPECT_EQ(L"L1_KEY", item1->GetNeededUnlocks(1).entries[0].name);
    // Without REKURSIV the sub items keep the prefab's names.
    EXPECT_EQ(L"TEMPLATE_KEY", item1->GetSubItems()[0]->GetNeededUnlocks(1).entries[0].name);
    EXPECT_EQ(L"L2_KEY", item2->GetSubItems()[0]->GetNeededUnlocks(1).entries[0].name);
    // Sub items look below their item's window.
    EXPECT_EQ(star, item1->GetSubItems()[0]->GetGUIWindow());
    // An item made from a prefab gets sub items of its own, so changing them can't reach the
    // prefab.
    EXPECT_NE(item1->GetSubItems()[0], map.GetPrefab(L"LEVEL_PREFAB")->GetSubItems()[0]);

    Set(L"L1_KEY", true);
    EXPECT_EQ(1u, item1->GetState());
    // The window knows both LOCKED and TEMPLATE_LOCKED, so this shows which of the two the item
    // asked for.
    EXPECT_EQ(L"LOCKED", Goal(*level1));
    EXPECT_EQ(0u, item2->GetState());
}

TEST_F(MapTest, ManualCheckOnlyLeavesItemsUnevaluatedAndShowingNothing)
{
    const auto window = AddWindow(L"ITEM", {L"OFF", L"LOCKED", L"UNLOCKED"});
    map.Load(Parse(std::wstring(L"<MAP MANUAL_CHECK_ONLY=\"1\"><MAP_ITEM NAME=\"ITEM\" USE_ACTIVATE=\"1\">") +
                   kThreeStates + L"</MAP_ITEM></MAP>"));
    map.Init(unlocks, gui);
    MapEvents events(map);
    EXPECT_EQ(Item::kNoState, map.Get(L"ITEM")->GetState());
    Set(L"A", true);
    EXPECT_EQ(Item::kNoState, map.Get(L"ITEM")->GetState());
    map.Get(L"ITEM")->SetActive(true);
    // Neither activating the item nor applying the states shows anything while no state has been
    // worked out.
    map.ApplyAllStatesNow();
    EXPECT_EQ(L"", Goal(*window));
    EXPECT_TRUE(events.events.empty());

    map.UpdateAllStates();
    // 6 is kNoState, one past the last state. Reaching state 0 from there counts as a change, so
    // it is reported and its goal is shown.
    EXPECT_EQ(events.events, (std::vector<std::wstring>{L"ITEM 6>0"}));
    EXPECT_EQ(L"OFF", Goal(*window));
}

TEST_F(MapTest, StoredRequestsDeleteWaitingRequestsAtEveryStateChange)
{
    const auto window = AddWindow(L"ITEM", {L"OFF", L"LOCKED", L"UNLOCKED"});
    const auto further = AddWindow(L"FURTHER", {L"OFF", L"LOCKED", L"UNLOCKED"});
    map.Load(Parse(std::wstring(L"<MAP THROW_GLOBAL_EVENTS=\"1\"><MAP_ITEM NAME=\"ITEM\"><WINDOWS>\"|FURTHER|\" "
                                L"\"|MISSING|\"</WINDOWS>") +
                   kThreeStates + L"</MAP_ITEM></MAP>"));
    // Connected before Init so that the first evaluation of the item is counted as well.
    Relay relay(*unlocks);
    map.Init(unlocks, gui);
    // The name without a window is left out of the list, which keeps FURTHER alone.
    ASSERT_EQ(1u, map.Get(L"ITEM")->GetWindows().size());
    Set(L"A", true);
    // Switching B moves the item between states 1 and 0, twice each way, so each stored request is
    // used a second time.
    for (bool b : {true, false, true, false})
    {
        SCOPED_TRACE(b);
        for (const auto& target : {window, further})
        {
            Request waiting(L"UNLOCKED", 1.0f, 100.0f, Engine::GUIDelayDelType::NONE, false);
            target->BlendToAnimGoal(waiting);
            // Makes sure there is something to delete before the state changes.
            ASSERT_EQ(1u, target->GetDelayedRequests().size());
        }
        Set(L"B", b);
        EXPECT_TRUE(window->GetDelayedRequests().empty());
        EXPECT_TRUE(further->GetDelayedRequests().empty());
    }
    // Every state change is thrown with the item's address.
    size_t thrown = 0;
    for (size_t index = 0; index < relay.events.size(); ++index)
    {
        if (relay.events[index] != L"MAP/ON_STATE_CHANGED")
            continue;
        ++thrown;
        EXPECT_EQ(static_cast<const void*>(map.Get(L"ITEM").get()), relay.eventData[index]);
    }
    // One change from no state at Init and four from switching B. Setting A adds none, since the
    // state was already 0 while A was locked.
    EXPECT_EQ(5u, thrown);
}

TEST_F(MapTest, PrefabsThatGrowExponentiallyStopAtTheLimitWithOneErrorLine)
{
    std::wstring text = L"<MAP><PREFABS><MAP_ITEM NAME=\"P0\"/>";
    // Each level holds ten copies of the one before, so the item counts run 1, 11, 111 and so on.
    // P4 has 11111 items, P5 has 111111, and P6 would need over a million.
    for (int level = 1; level <= 6; ++level)
    {
        text += L"<MAP_ITEM NAME=\"P" + std::to_wstring(level) + L"\">";
        for (int child = 0; child < 10; ++child)
            text += L"<MAP_ITEM PREFAB=\"P" + std::to_wstring(level - 1) + L"\"/>";
        text += L"</MAP_ITEM>";
    }
    text += L"</PREFABS><MAP_ITEM NAME=\"BIG\" PREFAB=\"P6\"/><MAP_ITEM NAME=\"SMALL\"/></MAP>";
    std::string lines;
    Platform::SetDebugOutputObserver([&](const std::string& line) { lines += line; });
    map.Load(Parse(text));
    // The observer writes to the local string, so it has to be removed before the string goes out
    // of scope.
    Platform::SetDebugOutputObserver({});
    // P5 reaches the limit; from there on nothing more is made in this load.
    EXPECT_TRUE(map.GetPrefab(L"P5"));
    EXPECT_FALSE(map.GetPrefab(L"P6"));
    EXPECT_FALSE(map.Get(L"BIG"));
    // SMALL uses no prefab but stands after the point where the limit was reached, so it isn't
    // made either.
    EXPECT_FALSE(map.Get(L"SMALL"));
    size_t errors = 0;
    // Counts how often the phrase occurs in the collected output. The search resumes one character
    // further on, or it would find the same place forever.
    for (size_t at = lines.find("more than"); at != std::string::npos; at = lines.find("more than", at + 1))
        ++errors;
    EXPECT_EQ(1u, errors);
    // The next file has the whole allowance again.
    map.Load(Parse(L"<MAP><MAP_ITEM NAME=\"NEXT\" PREFAB=\"P4\"/></MAP>"));
    ASSERT_TRUE(map.Get(L"NEXT"));
    EXPECT_EQ(10u, map.Get(L"NEXT")->GetSubItems().size());
}
