/*
 * Checks that the free level chooser wraps round at both ends of its list and holds on to its
 * choice by name when the list is replaced.
 */
#include "game/mahjongg/FreeLevelsFixture.h"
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

    // Goes through the real category loader, so the chooser gets entries in the order the loader
    // yields them.
    std::shared_ptr<Category> FreeTree(const std::wstring& file)
    {
        MahjonggFreeLevelCategoriesLoader loader(LevelType::NORMAL);
        return loader.Load(Parse(file));
    }

    const std::wstring& kFile = MahjonggTest::kFreeLevelsFile;
}

TEST(FreeLevelChooser, StepsRoundTheEntriesAndKeepsItsChoiceWhenTheListIsRenewed)
{
    const auto tree = FreeTree(kFile);
    FreeLevelChooser chooser(nullptr);
    EXPECT_EQ(chooser.GetChosen(), nullptr);
    // Stepping without entries must simply do nothing.
    chooser.Step(1);
    chooser.SetEntries(tree->GetItems<Entry>(true));
    ASSERT_TRUE(chooser.GetChosen());
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"bridge");
    // One back from the first entry lands on the last; two forward from there pass "bridge" and
    // stop at "lantern".
    chooser.Step(-1);
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern_deep");
    chooser.Step(2);
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    // An unknown name is refused and leaves the choice alone.
    EXPECT_FALSE(chooser.Choose(L"nobody"));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    // A new list that holds the chosen name keeps it; one without it starts at its first entry.
    chooser.SetEntries(FreeTree(kFile)->GetItems<Entry>(true));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"lantern");
    chooser.SetEntries(FreeTree(L"<C><FREE_LEVELS><CATEGORY NAME=\"only\"/></FREE_LEVELS></C>")->GetItems<Entry>(true));
    EXPECT_EQ(chooser.GetChosen()->GetName(), L"only");
}
