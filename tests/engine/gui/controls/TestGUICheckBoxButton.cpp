/*
 * Drives check boxes through SetChecked, simulated clicks and XML loading, and checks the state
 * they take, the goal they go to and the signals they send. The fixture's Make loads a box whose
 * two goals have different left edges, registers it with the GUI system and joins it to the log.
 * Click sends it a cursor release, and Left tells from its position which goal was applied.
 * checkState is 0 until the first set, then 1 for checked and -1 for unchecked.
 */
#include "engine/gui/CursorTestSupport.h"

#include "engine/gui/controls/GUICheckBoxButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::AddGoal;
using GUITest::Parse;

namespace
{
    // The signals of all connected boxes go into one list with the box's name in front, so the
    // order between boxes can be checked as well.
    class CheckLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        void Listen(GUICheckBoxButton& box)
        {
            box.CheckChanged.connect(this, &CheckLog::onChanged);
            box.Checked.connect(this, &CheckLog::onChecked);
            box.Unchecked.connect(this, &CheckLog::onUnchecked);
        }
        int32_t onChanged(GUICheckBoxButton& box, bool checked)
        {
            events.push_back(box.GetName() + (checked ? L" changed 1" : L" changed 0"));
            return 0;
        }
        int32_t onChecked(GUICheckBoxButton& box)
        {
            events.push_back(box.GetName() + L" checked");
            return 0;
        }
        int32_t onUnchecked(GUICheckBoxButton& box)
        {
            events.push_back(box.GetName() + L" unchecked");
            return 0;
        }
        std::vector<std::wstring> events;
    };

    class CheckBoxes : public ::testing::Test
    {
    protected:
        // A box with goals ON (left) and OFF (right), reachable by clicks, registered with the
        // GUI system so that group searches find it.
        std::shared_ptr<GUICheckBoxButton> Make(const std::wstring& name, const std::wstring& params = L"")
        {
            // The goals are added before Load, because the loaded parameters refer to them by name
            // and a CHECKED attribute applies one straight away.
            auto box = std::make_shared<GUICheckBoxButton>(&system);
            box->SetSharedPtr(box);
            AddGoal(*box, L"ON", 0.0f, 0.0f, 0.1f, 0.1f);
            AddGoal(*box, L"OFF", 0.5f, 0.0f, 0.6f, 0.1f);
            box->Load(Parse(L"<WINDOW NAME=\"" + name +
                            L"\"><CHECKBOX_PARAMS GOAL_CHECKED=\"ON\" "
                            L"GOAL_UNCHECKED=\"OFF\" " +
                            params + L"/></WINDOW>"),
                      false, nullptr);
            // Set by hand, as no cursor movement has given the box the focus here.
            box->GetDrawState().hasFocus = true;
            system.AddTopLevelWindow(box);
            // Connected last, so signals sent while loading stay out of the log.
            log.Listen(*box);
            return box;
        }

        bool Click(GUICheckBoxButton& box, CursorAction::Enumeration action = CursorAction::ACTION1)
        {
            // The return value tells whether the box took the event, which is separate from
            // whether its state changed.
            GUICursorEventProcessed processed;
            box.SendCursorStop(cursor, action, processed, true);
            return processed.IsProcessed();
        }

        // The left edge is 0.0 at ON and 0.5 at OFF.
        static float Left(GUICheckBoxButton& box) { return box.GetCurrentState().shape.GetRelativ(0).P0[0]; }

        // Members are destroyed in reverse order, so the log disconnects before the system is torn
        // down.
        GUITest::RecordedSound sound;
        Cursor cursor;
        GUISystem system;
        CheckLog log;
    };
}

TEST_F(CheckBoxes, AFirstSetIsAChangeAndThePresentStateEmitsNothing)
{
    auto box = Make(L"A");
    EXPECT_EQ(box->checkState, 0);
    // The state goes from 0 to -1, so even a set to false counts as a change and is signalled; the
    // repeated call finds -1 already there.
    box->SetChecked(false);
    EXPECT_EQ(box->checkState, -1);
    EXPECT_EQ(box->GetCurrentGoalName(), L"OFF");
    // The goal's shape is in effect as soon as the call returns, without an update in between.
    EXPECT_FLOAT_EQ(Left(*box), 0.5f);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"A changed 0", L"A unchecked"}));
    box->SetChecked(false);
    EXPECT_EQ(log.events.size(), 2u);
    box->SetChecked(true);
    EXPECT_FLOAT_EQ(Left(*box), 0.0f);
    EXPECT_EQ(log.events.back(), L"A checked");
}

TEST_F(CheckBoxes, AOneWayGroupActsAsRadioButtons)
{
    // The group is a child element, which the fixture's Make cannot take, as it adds attributes
    // only.
    auto make = [&](const std::wstring& name) {
        auto box = std::make_shared<GUICheckBoxButton>(&system);
        box->SetSharedPtr(box);
        AddGoal(*box, L"ON", 0.0f, 0.0f, 0.1f, 0.1f);
        AddGoal(*box, L"OFF", 0.5f, 0.0f, 0.6f, 0.1f);
        box->Load(Parse(L"<WINDOW NAME=\"" + name +
                        L"\"><CHECKBOX_PARAMS GOAL_CHECKED=\"ON\" GOAL_UNCHECKED=\"OFF\" ONE_WAY_CLICK=\"1\">"
                        L"<CHECKGROUP>\"|A|\" \"|B|\" \"|C|\"</CHECKGROUP></CHECKBOX_PARAMS></WINDOW>"),
                  false, nullptr);
        box->GetDrawState().hasFocus = true;
        system.AddTopLevelWindow(box);
        log.Listen(*box);
        return box;
    };
    auto a = make(L"A");
    auto b = make(L"B");
    auto c = make(L"C");
    // The list includes the box itself, so A has to skip its own name when it unchecks the others.
    ASSERT_EQ(a->checkGroup.size(), 3u);
    a->SetChecked(true);
    // Checking A has already moved B and C from 0 to -1; those signals are cleared so that only
    // the click's remain.
    log.events.clear();

    EXPECT_TRUE(Click(*b));
    EXPECT_EQ(a->checkState, -1);
    EXPECT_EQ(b->checkState, 1);
    EXPECT_EQ(c->checkState, -1) << "checking A unchecked it";
    // The old choice is given up before the new one is announced, so listeners do not see two
    // checked boxes. C was at -1 already and stays silent.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"A changed 0", L"A unchecked", L"B changed 1", L"B checked"}));
    log.events.clear();
    // A one-way click can check but not uncheck, so the group keeps its choice.
    Click(*b);
    EXPECT_EQ(b->checkState, 1);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(CheckBoxes, ClickDirectionsAndActions)
{
    // Without a one-way click a group is left alone.
    auto free = Make(L"F", L"ONE_WAY_CLICK=\"0\"");
    // Given directly after loading; the box still toggles, 0 to 1 to -1, and G stays checked.
    free->checkGroup = {L"G"};
    auto other = Make(L"G");
    other->SetChecked(true);
    Click(*free);
    EXPECT_EQ(free->checkState, 1);
    EXPECT_EQ(other->checkState, 1);
    Click(*free);
    EXPECT_EQ(free->checkState, -1);

    // With -1 the one way is downwards: a click leaves 0 alone and turns 1 into -1.
    auto offOnly = Make(L"O", L"ONE_WAY_CLICK=\"-1\"");
    Click(*offOnly);
    EXPECT_EQ(offOnly->checkState, 0) << "a click cannot check it";
    offOnly->SetChecked(true);
    Click(*offOnly);
    EXPECT_EQ(offOnly->checkState, -1);

    auto secondary = Make(L"S");
    // Only the action differs from the clicks above, so this shows that ACTION2 does not work the
    // box.
    Click(*secondary, CursorAction::ACTION2);
    EXPECT_EQ(secondary->checkState, 0);
}

TEST_F(CheckBoxes, LoadAppliesCheckedAndIgnoresATemplateOfAnotherKind)
{
    // The prefab name leads to a plain window below the owner. It has no check box settings to
    // offer, so the values checked below come from the element itself.
    auto plain = GUITest::MakeWindow(L"PLAIN", &system);
    auto owner = GUITest::MakeWindow(L"OWNER", &system);
    owner->AddSubWindow(plain);
    auto box = std::make_shared<GUICheckBoxButton>(&system);
    box->SetSharedPtr(box);
    AddGoal(*box, L"ON", 0.0f, 0.0f, 0.1f, 0.1f);
    // CHECKED takes effect during Load, which is why the ON goal was added before it.
    box->Load(Parse(L"<WINDOW NAME=\"X\" PREFAB=\"PLAIN\"><CHECKBOX_PARAMS GOAL_CHECKED=\"ON\" CHECKED=\"1\" "
                    L"SPEED_CHECK=\"2\"/></WINDOW>"),
              false, owner.get());
    EXPECT_EQ(box->checkState, 1);
    EXPECT_EQ(box->checkedGoal, L"ON");
    EXPECT_FLOAT_EQ(box->checkSpeed, 2.0f);
    EXPECT_EQ(box->GetType(), GUIWindowType::CHECKBOX);

    // A copy keeps the state without a signal.
    log.Listen(*box);
    // The caller owns the clone.
    std::unique_ptr<GUICheckBoxButton> copy(box->Clone());
    EXPECT_EQ(copy->checkState, 1);
    EXPECT_EQ(copy->checkedGoal, L"ON");
    EXPECT_TRUE(log.events.empty());
}
