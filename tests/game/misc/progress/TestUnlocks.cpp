/*
 * Exercises named unlock counters: conditions that read them, actions that write them, and the
 * values kept in a player. Conditions and actions are loaded from XML or built by small helpers
 * and then given to the manager, which compares or changes the counters and signals its writes to
 * a relay. A counter counts as unlocked once it reaches its threshold. With profiles attached, a
 * change of player resets the counters before the new player's stored values are loaded. The later
 * tests check this order and what stays in the player when a manager goes.
 */
#include "ProgressTestSupport.h"

#include "game/misc/progress/Unlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace ProgressTests;
using Misc::ChangeUnlocks;
using Misc::NeededUnlocks;
using Misc::UnlockCompareType;
using Misc::UnlockManager;

namespace
{
    // Builds a condition with a single entry and no XML, so the comparison is tested apart from
    // the parsing.
    NeededUnlocks Condition(const std::wstring& name, UnlockCompareType::Enumeration type, int32_t value)
    {
        NeededUnlocks condition;
        condition.entries.push_back({name, value, type});
        return condition;
    }

    ChangeUnlocks Action(const std::wstring& xml)
    {
        ChangeUnlocks action;
        action.Load(Parse(xml));
        return action;
    }

    int32_t ValueOf(const UnlockManager& unlocks, const std::wstring& name)
    {
        const std::shared_ptr<Misc::Unlock> unlock = unlocks.Get(name);
        EXPECT_TRUE(unlock) << std::string(name.begin(), name.end());
        // An unknown unlock fails the test at the check above. The odd number returned matches no
        // expected value, so the caller's comparison fails as well instead of reading through an
        // empty pointer.
        return unlock ? unlock->GetValue() : -12345;
    }
}

TEST(UnlockConditions, EveryCompareTypeOnRegisteredAndUnknownUnlocks)
{
    UnlockManager unlocks;
    unlocks.Load(Parse(L"<U><UNLOCK NAME=\"X\" DEFAULT_VALUE=\"6\" UNLOCK_AT=\"3\"/>"
                       L"<UNLOCK NAME=\"L\" DEFAULT_VALUE=\"2\" UNLOCK_AT=\"3\"/></U>"));
    struct Case
    {
        UnlockCompareType::Enumeration type;
        int32_t value;
        // 6 is above the threshold 3.
        bool onX; // X = 6, unlocked
        // 2 is below the threshold 3.
        bool onL; // L = 2, locked
        // An unknown name is compared as a locked counter with the value 0.
        bool onUnknown;
    };
    // The bit types ask whether the combined bits are nonzero: 6 AND 2 is 2 and holds, 6 AND 1 is
    // 0 and fails. NOR and NAND negate that answer rather than the bits. 6 NOR 0 therefore fails,
    // although flipping the bits of 6 would leave a nonzero number. The last row uses a type
    // number without a name, which none of the three unlocks satisfies.
    const Case cases[] = {
        {UnlockCompareType::UNLOCKED, 0, true, false, false},
        {UnlockCompareType::LOCKED, 0, false, true, true},
        {UnlockCompareType::SAME, 6, true, false, false},
        {UnlockCompareType::SAME, 0, false, false, true},
        {UnlockCompareType::GREATER, 5, true, false, false},
        {UnlockCompareType::GREATER, 0, true, true, false},
        {UnlockCompareType::GREATER, -1, true, true, true},
        {UnlockCompareType::SMALLER, 6, false, true, true},
        {UnlockCompareType::SMALLER, 0, false, false, false},
        {UnlockCompareType::GREATER_SAME, 6, true, false, false},
        {UnlockCompareType::GREATER_SAME, 0, true, true, true},
        {UnlockCompareType::SMALLER_SAME, 2, false, true, true},
        {UnlockCompareType::SMALLER_SAME, 0, false, false, true},
        {UnlockCompareType::OR, 0, true, true, false},
        {UnlockCompareType::OR, 8, true, true, true},
        {UnlockCompareType::AND, 1, false, false, false},
        {UnlockCompareType::AND, 2, true, true, false},
        {UnlockCompareType::NOR, 0, false, false, true},
        {UnlockCompareType::NAND, 1, true, true, true},
        {UnlockCompareType::NAND, 4, false, true, true},
        {UnlockCompareType::Enumeration(11), 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
        EXPECT_EQ(c.onX, unlocks.CheckNeededUnlocks(Condition(L"X", c.type, c.value)));
        EXPECT_EQ(c.onL, unlocks.CheckNeededUnlocks(Condition(L"L", c.type, c.value)));
        EXPECT_EQ(c.onUnknown, unlocks.CheckNeededUnlocks(Condition(L"UNKNOWN", c.type, c.value)));
    }
    // A condition reads unknown names without creating them.
    EXPECT_FALSE(unlocks.Get(L"UNKNOWN"));
}

TEST_F(ProgressFiles, ConditionsCombineEntriesAndSubConditions)
{
    UnlockManager unlocks;
    const Engine::XML::Node file = File(L"conditions.xml");
    struct Case
    {
        const wchar_t* name;
        bool holds;
    };
    // A condition with nothing to check holds, even when it combines by OR. As soon as there is an
    // entry, OR needs one that holds, so a single failing entry makes it fail.
    const Case cases[] = {{L"EMPTY", true},
                          {L"OR_NO_ENTRIES", true},
                          {L"OR_ONE_FAILING", false},
                          {L"NESTED_OR", true},
                          {L"NESTED_AND", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        NeededUnlocks condition;
        condition.Load(Named(file, c.name));
        EXPECT_EQ(c.holds, unlocks.CheckNeededUnlocks(condition));
    }
    // A condition that was never loaded behaves like an empty one.
    EXPECT_TRUE(unlocks.CheckNeededUnlocks(NeededUnlocks()));
    NeededUnlocks nested;
    nested.Load(Named(file, L"NESTED_AND"));
    EXPECT_FALSE(nested.IsEmpty());
    EXPECT_EQ(2u, nested.subs.size());
}

TEST(UnlockConditions, UndeclaredTypeTextsFollowTheEnumerationRule)
{
    struct Case
    {
        const wchar_t* text;
        UnlockCompareType::Enumeration compare;
        Misc::UnlockChangeType::Enumeration change;
    };
    // A declared name or number is taken as it is. An unknown word gives UNLOCKED for conditions
    // and CHANGE for actions. The two enumerations number their names differently, so "3" means
    // GREATER in one and OR in the other, and each text is run through both.
    const Case cases[] = {
        {L"NAND", UnlockCompareType::NAND, Misc::UnlockChangeType::NAND},
        {L"3", UnlockCompareType::GREATER, Misc::UnlockChangeType::OR},
        {L"NOT_A_TYPE", UnlockCompareType::UNLOCKED, Misc::UnlockChangeType::CHANGE},
        // A number that is not declared: the name that sorts last.
        {L"99", UnlockCompareType::UNLOCKED, Misc::UnlockChangeType::SET},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        NeededUnlocks condition;
        condition.Load(Parse(std::wstring(L"<N><UNLOCKED NAME=\"A\" TYPE=\"") + c.text + L"\"/></N>"));
        ASSERT_EQ(1u, condition.entries.size());
        EXPECT_EQ(c.compare, condition.entries[0].type);
        EXPECT_EQ(c.change, Action(std::wstring(L"<C TYPE=\"") + c.text + L"\">\"|A|\"</C>").type);
    }
}

TEST(UnlockActions, ThresholdsOperationsAndCreation)
{
    UnlockManager unlocks;
    unlocks.Load(Parse(L"<U><UNLOCK NAME=\"LEVEL\" UNLOCK_AT=\"3\" DEFAULT_VALUE=\"1\"/>"
                       L"<UNLOCK NAME=\"BITS\" DEFAULT_VALUE=\"7\"/></U>"));
    // The threshold itself already unlocks: 0 to 2 are locked, 3 and 4 are not. The loop leaves
    // LEVEL at 4.
    for (int32_t value = 0; value <= 4; ++value)
    {
        unlocks.SetUnlockValue(L"LEVEL", value, false, 0);
        EXPECT_EQ(value >= 3, unlocks.IsUnlocked(L"LEVEL")) << value;
    }
    unlocks.ChangeUnlocks(Action(L"<C UNLOCK=\"0\">\"|LEVEL|\"</C>"));
    // Locking takes the value from 4 back to the default of 1, not to 0.
    EXPECT_EQ(1, ValueOf(unlocks, L"LEVEL"));
    // Names alone: CHANGE with the unlock flag set.
    unlocks.ChangeUnlocks(Action(L"<C>\"|LEVEL|\"</C>"));
    // Unlocking raises the value from 1 to the threshold of 3.
    EXPECT_EQ(3, ValueOf(unlocks, L"LEVEL"));

    // NEW isn't registered. The action creates it and counts from 0.
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"INC\" COUNTER=\"2\">\"|NEW|\"</C>"));
    EXPECT_EQ(2, ValueOf(unlocks, L"NEW"));
    EXPECT_TRUE(unlocks.IsUnlocked(L"NEW"));

    // These operations build on one another, so their order matters. NAND clears the counter's
    // bits: 7 without 4 is 3.
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"NAND\" COUNTER=\"4\">\"|BITS|\"</C>"));
    EXPECT_EQ(3, ValueOf(unlocks, L"BITS"));
    // The two NOR results fit adding the flipped bits of the counter: -1 flips to 0, and -2 flips
    // to 1, a bit that 3 already has.
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"NOR\" COUNTER=\"-1\">\"|BITS|\"</C>"));
    EXPECT_EQ(3, ValueOf(unlocks, L"BITS"));
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"NOR\" COUNTER=\"-2\">\"|BITS|\"</C>"));
    EXPECT_EQ(3, ValueOf(unlocks, L"BITS"));
    // 3 AND 2 leaves 2, and 2 OR 5 then sets all three bits again for 7.
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"AND\" COUNTER=\"2\">\"|BITS|\"</C>"));
    EXPECT_EQ(2, ValueOf(unlocks, L"BITS"));
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"OR\" COUNTER=\"5\">\"|BITS|\"</C>"));
    EXPECT_EQ(7, ValueOf(unlocks, L"BITS"));
}

TEST(UnlockActions, CountersWrapAroundInsteadOfOverflowing)
{
    UnlockManager unlocks;
    // Setting an unknown name creates the unlock, so nothing needs to be loaded first.
    unlocks.SetUnlockValue(L"C", INT_MAX, false, 0);
    unlocks.ChangeUnlocks(Action(L"<C TYPE=\"INC\" COUNTER=\"2\">\"|C|\"</C>"));
    // Signed overflow is undefined in C++, so the sum has to be made in a way that wraps. One step
    // past INT_MAX is INT_MIN, and the second gives INT_MIN + 1.
    EXPECT_EQ(INT_MIN + 1, ValueOf(unlocks, L"C"));
    unlocks.IncUnlockValue(L"C", -3, false, 0);
    // Three steps down cross the border again: INT_MIN, INT_MAX, INT_MAX - 1.
    EXPECT_EQ(INT_MAX - 1, ValueOf(unlocks, L"C"));
}

TEST_F(ProgressFiles, NestedActionsFollowInOrderAndEveryWriteIsRelayed)
{
    UnlockManager unlocks;
    Relay relay(unlocks);
    const Engine::XML::Node file = File(L"conditions.xml");
    ChangeUnlocks action;
    action.Load(Named(file, L"IN_ORDER"));
    // The outer action and its three nested ones make the four writes expected below.
    ASSERT_EQ(3u, action.nested.size());
    unlocks.ChangeUnlocks(action);
    // CHANGE_UNLOCKS children come after all CHANGE_UNLOCK children.
    EXPECT_EQ(relay.changes, (std::vector<std::wstring>{L"COUNTER+10", L"COUNTER+15", L"COUNTER+31", L"COUNTER+30"}));

    // A write that changes nothing is relayed too.
    relay.changes.clear();
    unlocks.SetUnlockValue(L"COUNTER", 30, false, 0);
    EXPECT_EQ(relay.changes, (std::vector<std::wstring>{L"COUNTER+30"}));
    // Changes reach the relay in any case, but global events need THROW_GLOBAL_EVENTS, which
    // wasn't loaded here.
    EXPECT_TRUE(relay.events.empty());
}

TEST_F(ProgressFiles, TheFirstDefinitionOfANameWinsAcrossFiles)
{
    UnlockManager unlocks;
    unlocks.LoadFromFiles(L"unlocks*.unl", Engine::FileSearchFlags::DEFAULT);
    EXPECT_EQ(1, ValueOf(unlocks, L"SHARED"));
    EXPECT_EQ(1, unlocks.Get(L"SHARED")->GetThreshold());
    EXPECT_EQ(2, ValueOf(unlocks, L"CHAPTER_2"));
    // SHARED counts once however many files define it.
    EXPECT_EQ(5u, unlocks.GetAll().size());
}

TEST(UnlockEvents, ThrowGlobalEventsReportsEveryChangeWithTheName)
{
    UnlockManager unlocks;
    Relay relay(unlocks);
    unlocks.Load(Parse(L"<U THROW_GLOBAL_EVENTS=\"1\"><UNLOCK NAME=\"A\"/></U>"));
    // Drops whatever loading the file may have thrown, so the list below holds only the change
    // under test.
    relay.events.clear();
    relay.eventData.clear();
    unlocks.SetUnlocked(L"A", true, false, false);
    // Has to be fatal, since the next line reads the first entry of the event data.
    ASSERT_EQ(relay.events, (std::vector<std::wstring>{L"UNLOCK_MANAGER/ON_LOCK_CHANGED"}));
    // The event data is an address without a type. It points to the unlock's name as a wide
    // string, so it must be cast back to exactly that.
    EXPECT_EQ(L"A", *static_cast<const std::wstring*>(relay.eventData[0]));
    // A later file without the key leaves it set.
    unlocks.Load(Parse(L"<U/>"));
    EXPECT_TRUE(unlocks.IsThrowingGlobalEvents());
}

TEST(UnlockProfiles, APlayerChangeResetsThenLoadsAndTemporaryUnlocksAreNeverStored)
{
    auto profils = MakeProfils();
    auto unlocks = std::make_shared<UnlockManager>(true);
    unlocks->Load(Parse(L"<U><UNLOCK NAME=\"A\" UNLOCK_AT=\"2\"/><UNLOCK NAME=\"B\" DEFAULT_VALUE=\"4\"/>"
                        L"<UNLOCK NAME=\"T\" TEMPORARY=\"1\"/></U>"));
    unlocks->SetProfilManager(profils);
    const auto first = AddPlayer(*profils, L"first", true);
    // Gives the first player a changed value, an unlocked temporary unlock and one that no file
    // defines.
    unlocks->SetUnlockValue(L"A", 5, false, 0);
    unlocks->SetUnlocked(L"T", true, false, false);
    unlocks->SetUnlockValue(L"NEW", 9, false, 0);

    // Connected only now, so the list starts with the switch to the second player.
    Relay relay(*unlocks);
    const auto second = AddPlayer(*profils, L"second", true);
    // The second player stores nothing: one reset per unlock.
    EXPECT_EQ(relay.changes, (std::vector<std::wstring>{L"A-0", L"B+4", L"NEW-0", L"T-0"}));
    EXPECT_FALSE(unlocks->IsUnlocked(L"T"));

    relay.changes.clear();
    profils->SetActiveProfil(first);
    // Four resets come first, then the three stored values. B is written again although the reset
    // had already given it 4. T appears only among the resets, as nothing was stored for it.
    EXPECT_EQ(relay.changes, (std::vector<std::wstring>{L"A-0", L"B+4", L"NEW-0", L"T-0", L"A+5", L"B+4", L"NEW+9"}));
    EXPECT_FALSE(unlocks->IsUnlocked(L"T"));
    const Engine::XML::Node* stored = first->GetVariables().GetChild(L"UNLOCKS", -1, false);
    ASSERT_TRUE(stored);
    // A, B and NEW, leaving out the temporary T.
    EXPECT_EQ(3u, stored->GetAttributes().size());
    EXPECT_FALSE(stored->GetAttribute(L"T"));
}

TEST(UnlockProfiles, StoredValuesCreateUnknownUnlocksAndAChildElementWinsOverTheAttribute)
{
    auto profils = MakeProfils();
    const auto player = AddPlayer(*profils, L"player", true);
    player->SetVariable(
        Parse(L"<UNLOCKS A=\"3\" STORED_ONLY=\"8\"><A COUNTER=\"6\"/><CHILD_ONLY COUNTER=\"2\"/></UNLOCKS>"));
    UnlockManager unlocks;
    unlocks.Load(Parse(L"<U><UNLOCK NAME=\"A\"/></U>"));
    // The player is already active and filled, so attaching the profiles has to load the values at
    // once.
    unlocks.SetProfilManager(profils);
    // The attribute says 3 and the child element 6, and the child wins.
    EXPECT_EQ(6, ValueOf(unlocks, L"A"));
    EXPECT_EQ(8, ValueOf(unlocks, L"STORED_ONLY"));
    EXPECT_EQ(2, ValueOf(unlocks, L"CHILD_ONLY"));

    // Both written forms read back.
    for (bool byName : {true, false})
    {
        SCOPED_TRACE(byName);
        UnlockManager writer(byName);
        writer.SetProfilManager(profils);
        writer.SetUnlockValue(L"W", 11, false, 0);
        // Writes the values while the writer is still alive, as the reader below loads before the
        // writer's scope ends.
        writer.updateProfil();
        UnlockManager reader(true);
        reader.SetProfilManager(profils);
        EXPECT_EQ(11, ValueOf(reader, L"W"));
    }
}

// The game's profiles are written when their last holder lets go, after the unlock manager went:
// a minigame's result unlocks were never saved.
TEST(UnlockProfiles, AManagerThatGoesBeforeTheProfilesAreWrittenLeavesItsValuesInThePlayer)
{
    auto profils = MakeProfils();
    const auto player = AddPlayer(*profils, L"player", true);
    {
        // The scope ends this manager without a call to updateProfil, so its destruction has to
        // store the values.
        UnlockManager unlocks;
        unlocks.SetProfilManager(profils);
        unlocks.SetUnlocked(L"GAME_SUCCESS", true, false, false);
        // The third argument makes this unlock temporary, in contrast to the line above.
        unlocks.SetUnlocked(L"JUST_NOW", true, true, false);
    }
    const Engine::XML::Node* stored = player->GetVariables().GetChild(L"UNLOCKS", -1, false);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->GetAttribute(L"GAME_SUCCESS"));
    // Unlocking a name that no file defined gives it the value 1.
    EXPECT_EQ(stored->GetAttribute(L"GAME_SUCCESS")->GetValue(), L"1");
    EXPECT_FALSE(stored->GetAttribute(L"JUST_NOW")) << "a temporary unlock is never stored";
}
