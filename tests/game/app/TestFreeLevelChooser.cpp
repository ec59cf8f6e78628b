#include "game/mahjongg/MahjonggFixture.h"

#include "game/app/FreeLevelChooser.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using namespace Mahjongg;
    using MahjonggTest::Parse;
    using Misc::Category;
    using Entry = MahjonggLevelCategories;

    std::shared_ptr<Category> FreeTree(const std::wstring& file)
    {
        MahjonggFreeLevelCategoriesLoader loader(LevelType::NORMAL);
        return loader.Load(Parse(file));
    }

    // Two levels below a chapter entry, the second with a child of its own.
    const std::wstring kFile =
        L"<CATEGORIES>"
        L"<FREE_LEVELS_NORMAL NAME=\"FREE\">"
        L"<CATEGORY_NORMAL NAME=\"bridge\" TEXT_ID_LEVEL=\"LEVEL_BRIDGE\" DEFAULT_UNLOCKED=\"1\" BACKGROUND_TYPE=\"DUSK\""
        L" STONES_TYPE=\"JADE\" NEXT_LEVEL=\"lantern\" MAX_MANA=\"250\" SHOW_AUFGABEN=\"0\">"
        L"<PARAMS LEVEL_FILE=\"level\\bridge.xml\" CHECK_GOALS_ONLY=\"0\"/>"
        L"<UNLOCK_ON_PRE_START UNLOCK=\"1\">\"|SEEN_BRIDGE|\"</UNLOCK_ON_PRE_START>"
        L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"500\" STARS=\"STAR2\"/>"
        L"</CATEGORY_NORMAL>"
        L"<CATEGORY_NORMAL NAME=\"lantern\" LEVEL_FILE=\"level\\lantern.xml\" TYPE=\"DRAGON\">"
        L"<GOAL TYPE=\"TIME\" MIN_TIME=\"10\"/>"
        L"<CATEGORY_NORMAL NAME=\"lantern_deep\"/>"
        L"</CATEGORY_NORMAL>"
        L"</FREE_LEVELS_NORMAL>"
        L"<FREE_LEVELS NAME=\"PLAIN\"><CATEGORY NAME=\"only\"/></FREE_LEVELS>"
        L"<CHAPTER_ONE NAME=\"C1\"><CATEGORY_CHAPTER_ONE NAME=\"first\"/></CHAPTER_ONE>"
        L"</CATEGORIES>";
}

TEST(FreeLevelChooser, StepsRoundTheEntriesAndKeepsItsChoiceWhenTheListIsRenewed)
{
    const auto tree = FreeTree(kFile);
    FreeLevelChooser chooser(nullptr);
    EXPECT_EQ(chooser.GetChosen(), nullptr);
    chooser.Step(1);
    chooser.SetEntries(tree->GetItems<Entry>(true));
    ASSERT_TRUE(chooser.GetChosen());
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"bridge");
    chooser.Step(-1);
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern_deep");
    chooser.Step(2);
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    EXPECT_FALSE(chooser.Choose(L"nobody"));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    // A new list that holds the chosen name keeps it; one without it starts at its first entry.
    chooser.SetEntries(FreeTree(kFile)->GetItems<Entry>(true));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    chooser.SetEntries(FreeTree(L"<C><FREE_LEVELS><CATEGORY NAME=\"only\"/></FREE_LEVELS></C>")->GetItems<Entry>(true));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"only");
}
