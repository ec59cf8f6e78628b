/*
 * Drives an InputControllerManager with faked key and mouse states and checks which controls
 * start, update and stop, and who hears of it. The fixture loads three controls from XML and
 * registers a recorder. Each helper changes the fake state first and then calls the manager's
 * event handler, because a control is judged by the state and not by the key named in the event.
 * Hooks that reach a recorder end up in one shared log, so most tests compare that log, order
 * included. Later tests call a control's check directly, set the clock by hand, or save and load a
 * bare element.
 */
#include "InputFakes.h"

#include "engine/input/ActiveInputElement.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"

#include "platform/win32/system/Clock.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace Engine;
using InputFakes::Parse;

namespace
{
    // Notes every hook it hears as "<name> <hook> <control>", and consumes what it is told to.
    class Recorder : public ActiveInputElement
    {
    public:
        Recorder(std::vector<std::wstring>& log, const std::wstring& name) : log(log) { SetName(name); }

        bool onControlStart(InputControl& control, ProcessedList&) override
        {
            return note(L"start " + control.GetName());
        }
        bool onControlUpdate(InputControl& control, ProcessedList&) override
        {
            return note(L"update " + control.GetName());
        }
        bool onControlStop(InputControl& control, ProcessedList&) override
        {
            return note(L"stop " + control.GetName());
        }
        bool onKeyDown(KeyState&, VirtualKeyCode::Enumeration, ProcessedList&) override { return note(L"keydown"); }

        // Logs first, then runs the callback, and reads consume last. A callback may therefore
        // change the manager, or even this recorder's answer, without disturbing the order of the
        // log.
        bool note(const std::wstring& what)
        {
            log.push_back(GetName() + L" " + what);
            if (onHook)
                onHook();
            return consume;
        }

        // A reference, so several recorders write to one vector and their relative order can be
        // compared. The vector has to outlive each recorder that uses it.
        std::vector<std::wstring>& log;
        bool consume = false;
        // Runs in the middle of the manager's routing, which lets a test change the list of
        // elements while it is being walked.
        std::function<void()> onHook;
    };

    class InputControllerManagerTest : public InputFakes::EngineInputs
    {
    protected:
        void SetUp() override
        {
            EngineInputs::SetUp();
            // One control per kind of behaviour: a single key, a mouse axis that accepts both
            // directions, and one without any combo that no input can start.
            manager.Load(
                Parse(L"<CONTROLS>"
                      L"<CONTROL NAME=\"KEY_A\"><KOMBO><KEYCOMBO>\"|VKC_A|\"</KEYCOMBO></KOMBO></CONTROL>"
                      L"<CONTROL NAME=\"AXIS\"><KOMBO><MOUSEAXIS_KOMBO>\"|X|\" \"|PLUS_MINUS|\"</MOUSEAXIS_KOMBO>"
                      L"</KOMBO></CONTROL>"
                      L"<CONTROL NAME=\"NOTHING\"/>"
                      L"</CONTROLS>"));
            manager.AddControlElement(&watcher);
        }

        void KeyDown(int key)
        {
            // The state has to show the key before the handler runs. With the two swapped, the
            // check made during the event would still find the key up and start nothing.
            keys().down.insert(key);
            ProcessedList list(L"KEYDOWN");
            manager.onKeyDown(keys(), VirtualKeyCode::Enumeration(key), list);
        }

        void KeyUp(int key)
        {
            // Taken out before the event for the same reason: the control stops only because its
            // combo no longer holds in the state.
            keys().down.erase(key);
            ProcessedList list(L"KEYUP");
            manager.onKeyUp(keys(), VirtualKeyCode::Enumeration(key), list);
        }

        void MouseMove(int32_t sum)
        {
            // Replaces the sum instead of adding to it, and the value stays until a test changes
            // it. Later updates see the same movement again.
            mouse().sumX = sum;
            ProcessedList list(L"MOUSEMOVE");
            manager.onMouseMove(mouse(), list);
        }

        bool Active(const std::wstring& name) { return manager.Get(name)->IsActive(); }

        // Declared ahead of watcher, which keeps a reference to it, so it is destroyed after
        // watcher.
        std::vector<std::wstring> log;
        InputControllerManager manager;
        Recorder watcher{log, L"W"};
    };
}

TEST_F(InputControllerManagerTest, TheFirstDefinitionOfANameStays)
{
    manager.Load(Parse(L"<MORE CHECK_ON_EVENT=\"0\"><CONTROL NAME=\"KEY_A\"><KOMBO/></CONTROL>"
                       L"<CONTROL NAME=\"NEW\"/></MORE>"));
    // Three controls from SetUp plus NEW make four; the second KEY_A adds none.
    EXPECT_EQ(manager.GetAll().size(), 4u);
    ASSERT_EQ(manager.Get(L"KEY_A")->combos.size(), 1u);
    // The later KEY_A has a combo without keys, so one key here shows that the first definition
    // was neither replaced nor merged.
    EXPECT_EQ(manager.Get(L"KEY_A")->combos[0].keys.size(), 1u);
    // The root's attribute takes effect although one of the controls under it was refused.
    EXPECT_FALSE(manager.IsCheckOnEvent());
}

TEST_F(InputControllerManagerTest, NamesThatAreNoKeysButtonsOrAxesAreSkippedWithALineNamingTheFile)
{
    // Has to exist before Load, since it gathers the lines written while loading.
    const TestSupport::DebugLines lines;
    manager.Load(Parse(L"<MORE><CONTROL NAME=\"TYPO\"><KOMBO>"
                       L"<KEYCOMBO>\"|VKC_NOPE|\" \"|VKC_B|\" \"|66|\"</KEYCOMBO>"
                       L"<KEYCOMBO>\"|VKC_GONE|\"</KEYCOMBO>"
                       L"<KEYCOMBO INPUT_MODE=\"UP\"/>"
                       L"<MOUSEBUTTON_KOMBO>\"|THUMB|\"</MOUSEBUTTON_KOMBO>"
                       L"<MOUSEAXIS_KOMBO>\"|Q|\" \"|PLUS|\" \"|Y|\" \"|MINUS|\"</MOUSEAXIS_KOMBO>"
                       L"</KOMBO></CONTROL></MORE>"),
                 L"keys.put");
    const InputKombo& combo = manager.Get(L"TYPO")->combos.at(0);
    // The known names stay; an entry whose only name was unknown would hold for any key and goes,
    // while one that names nothing still means any key.
    ASSERT_EQ(combo.keys.size(), 2u);
    // VKC_B was given once by name and once as the number 66. Both forms are read, and the
    // duplicate is kept.
    EXPECT_EQ(combo.keys[0].keyCodes,
              (std::vector<VirtualKeyCode::Enumeration>{VirtualKeyCode::VKC_B, VirtualKeyCode::VKC_B}));
    // This is the nameless UP entry. It moved up to index 1 because the VKC_GONE entry before it
    // was dropped.
    EXPECT_TRUE(combo.keys[1].keyCodes.empty());
    EXPECT_TRUE(combo.mouseButtons.empty());
    ASSERT_EQ(combo.mouseAxes.size(), 1u);
    // An unknown axis takes its partner with it: the pair Q and PLUS goes, the pair Y and MINUS
    // stays.
    EXPECT_EQ(combo.mouseAxes[0].axes.size(), 1u);
    // One line for each unknown name: VKC_NOPE, VKC_GONE, THUMB and Q.
    EXPECT_EQ(lines.Count("Engine::InputKombo::Load keys.put: "), 4u) << lines.text;
    for (const char* line : {"KEYCOMBO names \"VKC_NOPE\", which is unknown: skipped!", "KEYCOMBO names \"VKC_GONE\"",
                             "MOUSEBUTTON_KOMBO names \"THUMB\"", "MOUSEAXIS_KOMBO names \"Q\""})
        EXPECT_TRUE(lines.Has(line)) << line << "\n" << lines.text;
}

TEST_F(InputControllerManagerTest, ControlsFollowEventsAndOnlyActiveOnesAreUpdated)
{
    KeyDown(VirtualKeyCode::VKC_A);
    EXPECT_TRUE(Active(L"KEY_A"));
    manager.Update(0.01f);
    manager.Update(0.01f);
    KeyUp(VirtualKeyCode::VKC_A);
    // Started and stopped between two updates: no update.
    KeyDown(VirtualKeyCode::VKC_A);
    KeyUp(VirtualKeyCode::VKC_A);
    manager.Update(0.01f);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"W start KEY_A", L"W update KEY_A", L"W update KEY_A", L"W stop KEY_A",
                                              L"W start KEY_A", L"W stop KEY_A"}));
    // Of the three updates only the last ran with the key up, so exactly one step was added. The
    // literal stays a float because 0.01 as a double is a different number.
    EXPECT_DOUBLE_EQ(manager.Get(L"KEY_A")->GetState().inactiveTime, 0.01f);
    EXPECT_FALSE(Active(L"NOTHING"));
}

TEST_F(InputControllerManagerTest, AConsumedKeyEventChecksNoControl)
{
    Recorder first(log, L"FIRST");
    // Lower numbers are asked earlier.
    first.SetPriority(0);
    first.consume = true;
    manager.AddKeyElement(&first);
    KeyDown(VirtualKeyCode::VKC_A);
    EXPECT_FALSE(Active(L"KEY_A"));
    first.consume = false;
    // The key is still down: the next unconsumed event finds it.
    ProcessedList list(L"KEYHOLD");
    manager.onKeyHold(keys(), VirtualKeyCode::VKC_A, list);
    EXPECT_TRUE(Active(L"KEY_A"));
    // The recorder is a local and ends before the fixture's manager, which was given only its
    // address.
    manager.RemoveKeyElement(&first);
}

TEST_F(InputControllerManagerTest, WithoutCheckOnEventTheNextUpdateChecksAndUpdatesAtOnce)
{
    manager.SetCheckOnEvent(false);
    KeyDown(VirtualKeyCode::VKC_A);
    EXPECT_FALSE(Active(L"KEY_A"));
    // The event was not lost, only put off: it leaves this flag set for the next update.
    EXPECT_TRUE(manager.IsCheckPending());
    // The pending check comes first and the updates follow in the same call, hence both a start
    // and an update in the log.
    manager.Update(0.01f);
    EXPECT_TRUE(Active(L"KEY_A"));
    EXPECT_FALSE(manager.IsCheckPending());
    EXPECT_EQ(log, (std::vector<std::wstring>{L"W start KEY_A", L"W update KEY_A"}));
}

TEST_F(InputControllerManagerTest, AnAxisControlIsCheckedAgainWhileItMoves)
{
    MouseMove(5);
    EXPECT_TRUE(Active(L"AXIS"));
    manager.Update(0.01f);
    EXPECT_TRUE(Active(L"AXIS"));
    EXPECT_FLOAT_EQ(manager.Get(L"AXIS")->GetState().value, 5.0f);
    mouse().sumX = -8;
    // The update hook runs before the re-check, so the control is told of an update and then takes
    // the new value, -8 with its sign.
    manager.Update(0.01f);
    EXPECT_FLOAT_EQ(manager.Get(L"AXIS")->GetState().value, -8.0f);
    // The plug-in cleared its sums: the re-check after the update finds no movement.
    mouse().sumX = 0;
    manager.Update(0.01f);
    EXPECT_FALSE(Active(L"AXIS"));
    // The third update is still reported, because the control was active when that call began; the
    // stop comes from the re-check behind it.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"W start AXIS", L"W update AXIS", L"W update AXIS", L"W update AXIS",
                                              L"W stop AXIS"}));
}

TEST_F(InputControllerManagerTest, AControlIsEvaluatedOncePerCounterValue)
{
    const auto control = manager.Get(L"KEY_A");
    // The counter is static and may have been raised by earlier events, so it is set back to match
    // the stamp of a control that was never evaluated.
    InputControllerManager::EventCounter = 0;
    keys().down.insert(VirtualKeyCode::VKC_A);
    // Before the first event the counter equals a new control's stamp: nothing is evaluated.
    control->Check(true, nullptr);
    EXPECT_FALSE(control->IsActive());

    // The first check at this value finds the key up and uses the value up. The second check is
    // ignored although the key is down by then.
    ++InputControllerManager::EventCounter;
    keys().down.clear();
    control->Check(true, nullptr);
    keys().down.insert(VirtualKeyCode::VKC_A);
    control->Check(true, nullptr);
    EXPECT_FALSE(control->IsActive());

    ++InputControllerManager::EventCounter;
    control->Check(false, nullptr);
    EXPECT_TRUE(control->IsActive());
    // Without notify nobody heard of it, and the next notifying check sees no change.
    ++InputControllerManager::EventCounter;
    control->Check(true, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputControllerManagerTest, ElementsAreAskedByPriorityAndRemovalsDuringRoutingHold)
{
    // Never given a priority, so it keeps the default, the largest 32-bit number, and is asked
    // last.
    Recorder unset(log, L"UNSET");
    Recorder five(log, L"FIVE");
    Recorder zero(log, L"ZERO");
    Recorder removed(log, L"REMOVED");
    Recorder alsoFive(log, L"ALSO_FIVE");
    // Uses the base class hooks at priority 1. The elements behind it still hear the event, so
    // those hooks do not consume.
    ActiveInputElement plain;
    five.SetPriority(5);
    zero.SetPriority(0);
    removed.SetPriority(3);
    alsoFive.SetPriority(5);
    plain.SetPriority(1);
    manager.RemoveControlElement(&watcher);
    for (ActiveInputElement* element :
         std::vector<ActiveInputElement*>{&unset, &five, &zero, &removed, &plain, &alsoFive})
        manager.AddControlElement(element);
    // Adding an element twice must not make it hear twice, and adding null must change nothing;
    // the log below shows each name once.
    manager.AddControlElement(&five);
    manager.AddControlElement(nullptr);
    // REMOVED has priority 3 and is still waiting when ZERO hears the start, so it must be skipped
    // in the same round. The callback runs again on the stop, when there is nothing left to
    // remove.
    zero.onHook = [&] { manager.RemoveControlElement(&removed); };

    KeyDown(VirtualKeyCode::VKC_A);
    // Equal priorities keep the order in which they were added: FIVE before ALSO_FIVE.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"ZERO start KEY_A", L"FIVE start KEY_A", L"ALSO_FIVE start KEY_A",
                                              L"UNSET start KEY_A"}));

    log.clear();
    // Consuming ends the round, so neither ALSO_FIVE nor UNSET hears the stop.
    five.consume = true;
    KeyUp(VirtualKeyCode::VKC_A);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"ZERO stop KEY_A", L"FIVE stop KEY_A"}));
}

TEST_F(InputControllerManagerTest, StartAndStopTicksComeFromTheTickCount)
{
    Platform::SetManualClock(true);
    Platform::SetTickCount(5000);
    KeyDown(VirtualKeyCode::VKC_A);
    Platform::AdvanceManualClock(std::chrono::milliseconds(120));
    KeyUp(VirtualKeyCode::VKC_A);
    Platform::AdvanceManualClock(std::chrono::milliseconds(80));
    KeyDown(VirtualKeyCode::VKC_A);
    const InputControlState& state = manager.Get(L"KEY_A")->GetState();
    // The ticks run 5000 for the first start, 5000 + 120 = 5120 for the stop and 5120 + 80 = 5200
    // for the second start, which moves the first one into previousStartTick.
    EXPECT_EQ(state.previousStartTick, 5000u);
    EXPECT_EQ(state.stopTick, 5120u);
    EXPECT_EQ(state.startTick, 5200u);
    EXPECT_EQ(state.startStamp, InputControllerManager::EventCounter);
    // Gives the real clock back to the tests that follow. The checks above are EXPECT and not
    // ASSERT, so this line is reached even when one of them fails.
    Platform::SetManualClock(false);
}

TEST(ActiveInputElement, SavesItsPriorityAlwaysAndLoadsIt)
{
    ActiveInputElement element;
    XML::Node saved(L"ELEMENT");
    element.Save(saved);
    EXPECT_EQ(saved.GetAttribute(L"NAME")->GetValue(), L"UNNAMED");
    ASSERT_NE(saved.GetAttribute(L"PRIORITY"), nullptr);
    // 2^32 - 1, the default that sorts behind every smaller priority. It is written out even
    // though nobody set it.
    EXPECT_EQ(saved.GetAttribute(L"PRIORITY")->GetValue(), L"4294967295");

    element.Load(Parse(L"<ELEMENT NAME=\"MENU\" PRIORITY=\"12\"/>"));
    EXPECT_EQ(element.GetName(), L"MENU");
    EXPECT_EQ(element.GetPriority(), 12u);
    // A missing attribute leaves the priority as it was and does not reset it to the default.
    element.Load(Parse(L"<ELEMENT/>"));
    EXPECT_EQ(element.GetPriority(), 12u);
}
