/*
 * Checks what GameStyle takes from a gamestyle.sty file: mana numbers, the casual time multiplier
 * and the stone set rules. ReadStyle writes the text into a fresh mounted folder, loads it and
 * returns the style together with the multiplier and the debug lines caught meanwhile. The
 * multiplier is a global rather than part of the style, so it is saved before loading and restored
 * afterwards.
 */
#include "game/mahjongg/GameStyle.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/misc/CasualTime.h"

#include "support/DebugLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
    struct Read
    {
        Mahjongg::GameStyle style;
        float casual = 0.0f;
        std::string complaints;
    };

    // The style of a "gamestyle.sty" with that text; without text, of none at all.
    Read ReadStyle(const char* text)
    {
        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        if (text)
            folder.Write("gamestyle.sty", text);
        TestSupport::MountList::MountFolder(folder.Root(), 1, true);
        // Also the value expected where a file does not name the multiplier: the cases count on
        // finding 2 here, so a test that changes it must put it back.
        const float before = Misc::CasualTimeMultiplier;
        Read read;
        TestSupport::DebugLines lines;
        Engine::XML::Node file;
        // Without a file the load fails and the style keeps the values it was constructed with.
        if (file.Load(std::wstring(L"gamestyle.sty")))
            read.style.Load(file);
        // Must be copied before the restore below, or each case would see the old value.
        read.casual = Misc::CasualTimeMultiplier;
        read.complaints = lines.text;
        Misc::CasualTimeMultiplier = before;
        return read;
    }
}

TEST(GameStyle, ChangesOnlyWhatTheFileNamesAndKeepsANumberThatIsNotFinite)
{
    using Gains = std::array<float, 4>;
    struct Case
    {
        const char* text;
        Gains manaAdd;
        Gains manaNeeded;
        float casual;
    };
    // Each row lists the full arrays, so untouched slots are checked too. In the third,
    // MANA_ADD_NORMAL turns slot 0 from 25 to 5 and MANA_NEEDED_BONUS_4 turns slot 3 from 500 to
    // 400. In the last, 1e999 is beyond the range of a double and "many" is no number, so all
    // defaults stay.
    const Case cases[] = {
        {nullptr, {25, 50, 100, 0}, {50, 150, 250, 500}, 2.0f},
        {"<S MANA_NEEDED_BONUS_2=\"90\"/>", {25, 50, 100, 0}, {50, 90, 250, 500}, 2.0f},
        {"<S MANA_ADD_NORMAL=\"5\" MANA_ADD_LEER=\"1\" MANA_NEEDED_BONUS_4=\"400\" CASUAL_TIME_MULTIPLIER=\"3\"/>",
         {5, 50, 100, 1},
         {50, 150, 250, 400},
         3.0f},
        {"<S MANA_ADD_GOAL=\"nan\" CASUAL_TIME_MULTIPLIER=\"inf\" MANA_NEEDED_BONUS_1=\"1e999\" "
         "MANA_ADD_BONUS=\"many\"/>",
         {25, 50, 100, 0},
         {50, 150, 250, 500},
         2.0f},
    };
    for (const Case& c : cases)
    {
        const Read read = ReadStyle(c.text);
        const std::string what = c.text ? c.text : "(no file)";
        EXPECT_EQ(read.style.manaAdd, c.manaAdd) << what;
        EXPECT_EQ(read.style.manaNeededBonus, c.manaNeeded) << what;
        EXPECT_FLOAT_EQ(read.casual, c.casual) << what;
        EXPECT_TRUE(read.style.stoneSetRules.empty());
    }
    // Index 3 is the row of unusable numbers; a row inserted above it shifts this.
    const std::string complaints = ReadStyle(cases[3].text).complaints;
    EXPECT_NE(complaints.find("MANA_ADD_GOAL is not a finite number (gamestyle.sty, line 1)"), std::string::npos)
        << complaints;
    for (const char* key : {"CASUAL_TIME_MULTIPLIER", "MANA_NEEDED_BONUS_1", "MANA_ADD_BONUS"})
        EXPECT_NE(complaints.find(std::string(key) + " is not a finite number"), std::string::npos) << key;
}

TEST(GameStyle, EachStoneSetRuleNamesItsSetAndItsUnlocksWhereItHasThem)
{
    const Read read = ReadStyle("<S>\n"
                                "<SET_STONESET_ON STONE_SET=\"GOLD\"><NEEDED_UNLOCKS>"
                                "<UNLOCKED NAME=\"CHAPTER_2\"/></NEEDED_UNLOCKS></SET_STONESET_ON>\n"
                                "<SET_STONESET_ON STONE_SET=\"CLASSIC\"/>\n"
                                "</S>");
    // Asserted, not expected, because the lines below index into the list. The rules keep the
    // order of the file.
    ASSERT_EQ(read.style.stoneSetRules.size(), 2u);
    EXPECT_EQ(read.style.stoneSetRules[0].StoneSet, L"GOLD");
    ASSERT_EQ(read.style.stoneSetRules[0].NeededUnlocks.entries.size(), 1u);
    EXPECT_EQ(read.style.stoneSetRules[0].NeededUnlocks.entries[0].name, L"CHAPTER_2");
    EXPECT_EQ(read.style.stoneSetRules[1].StoneSet, L"CLASSIC");
    EXPECT_TRUE(read.style.stoneSetRules[1].NeededUnlocks.IsEmpty());
}
