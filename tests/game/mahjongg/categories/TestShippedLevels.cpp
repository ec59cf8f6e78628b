/*
 * Checks the shipped level lists against the files they depend on. The fixture mounts the data and
 * the built content, and the tests load the category files through the same loaders that build the
 * free play trees. One test gathers the text ids per language and then asks every goal of every
 * listed level for its texts, so a missing translation or layout fails with the level's name. The
 * other pins the content of the normal list.
 */
#include "../MahjonggFixture.h"

#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/io/FileSystems.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"

#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

namespace
{
    using namespace Mahjongg;

    // The shipped data and the content the build makes, as the game mounts them.
    class ShippedLevels : public ::testing::Test
    {
    protected:
        // The built content gets a different priority from the data folder, and both are mounted
        // read-only, so the tests cannot alter shipped files.
        ShippedLevels()
        {
            for (const auto& [folder, priority] : {std::pair{MAHJONGG_DATA_DIR, 1}, std::pair{MAHJONGG_CONTENT_DIR, 2}})
            {
                const std::string path = TestSupport::BesideTestExecutable(folder);
                TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), priority, true);
            }
        }

        // The ids of a text file by language.
        static std::map<std::wstring, std::set<std::wstring>> Ids(const std::wstring& file)
        {
            // The function returns a map, so a failed load can be recorded but not end the test
            // here. The map then stays empty and the callers fail on their count of languages. An
            // id listed twice for a language counts once.
            Engine::XML::Node texts;
            EXPECT_TRUE(texts.Load(file)) << std::string(file.begin(), file.end());
            std::map<std::wstring, std::set<std::wstring>> ids;
            for (const Engine::XML::Node* text : texts.GetChildren(L"TEXT", false))
            {
                std::wstring name;
                std::wstring language;
                text->GetAttributeValue(name, L"NAME");
                text->GetAttributeValue(language, L"LANG");
                ids[language].insert(name);
            }
            return ids;
        }

        TestSupport::MountList mounts;
    };
}

TEST_F(ShippedLevels, EveryGoalOfTheFreePlayListHasItsTextsInBothLanguages)
{
    std::map<std::wstring, std::set<std::wstring>> ids = Ids(L"texte_ziele_de.lng");
    for (auto& [language, names] : Ids(L"texte_ziele_en.lng"))
        ids[language].insert(names.begin(), names.end());
    // Exactly two keys are allowed, so a misspelt LANG in either file would show up as a third
    // language.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[L"GER"], ids[L"ENG"]) << "the two files hold the same ids";

    // The level names come from the text files every category file names.
    std::map<std::wstring, std::set<std::wstring>> levelNames;
    // Collects the names from all category files before any level is checked, so a level may have
    // its name in the text file of another list.
    for (const Engine::FileEntry& entry :
         Engine::FileSystems::FindFiles(L"level\\categories*.cat", Engine::FileSearchFlags::DEFAULT))
    {
        Engine::XML::Node document;
        ASSERT_TRUE(document.Load(entry, true));
        for (const Engine::XML::Node* textFile : document.GetChildren(L"TEXT_FILE", false))
        {
            std::wstring file;
            textFile->GetAttributeValue(file, L"FILE_NAME");
            for (auto& [language, names] : Ids(file))
                levelNames[language].insert(names.begin(), names.end());
        }
    }
    ASSERT_EQ(levelNames.size(), 2u);

    // Counts the files visited. If the search found nothing, the checks inside the loop would not
    // run at all and the test would pass without it.
    size_t files = 0;
    for (const Engine::FileEntry& entry :
         Engine::FileSystems::FindFiles(L"level\\categories*.cat", Engine::FileSearchFlags::DEFAULT))
    {
        ++files;
        Engine::XML::Node document;
        ASSERT_TRUE(document.Load(entry, true));
        // Tries every type on every file. A null tree just means that this file has no list of
        // that type, so it is skipped and not reported.
        for (const LevelType::Enumeration type : {LevelType::NORMAL, LevelType::DRAGON, LevelType::PHARAO})
        {
            MahjonggFreeLevelCategoriesLoader loader(type);
            const std::shared_ptr<Misc::Category> tree = loader.Load(document);
            if (!tree)
                continue;
            for (const std::shared_ptr<MahjonggLevelCategories>& level : tree->GetItems<MahjonggLevelCategories>(true))
            {
                const std::string name(level->GetName().begin(), level->GetName().end());
                for (const wchar_t* language : {L"GER", L"ENG"})
                    EXPECT_EQ(levelNames[language].count(level->GetTextIdLevel()), 1u) << name;
                // The search serves as a test for existence: the layout named by the level must be
                // found in one of the mounts.
                EXPECT_FALSE(Engine::FileSystems::FindFiles(level->GetParams().levelFile, 0).empty()) << name;
                // Statistics make every kind say something; goal tiles and none ask for both win texts.
                for (const bool goalsOnly : {false, true})
                {
                    // GetParams gives access to the entry's own parameters, which its goals read
                    // too. The flag is set before the run is created, and both values are tried
                    // because the win text depends on it.
                    level->GetParams().checkGoalsOnly = goalsOnly;
                    level->CreateStatistik();
                    for (const auto& goal : level->GetGoals().GetGoals())
                        for (const auto mode :
                             {GoalTextMode::INPROGRESS, GoalTextMode::AUSWERTUNG, GoalTextMode::ZIELE})
                        {
                            GoalText text;
                            // False means that the goal has nothing to say in this mode, which is
                            // allowed. A goal that does give a text must name an id known in both
                            // languages.
                            if (!goal->BuildText(text, mode))
                                continue;
                            for (const wchar_t* language : {L"GER", L"ENG"})
                                EXPECT_EQ(ids[language].count(text.id), 1u)
                                    << name << ": " << std::string(text.id.begin(), text.id.end());
                        }
                }
            }
        }
    }
    EXPECT_EQ(files, 3u) << "the normal, dragon and pharaoh lists";
    // Looking in one language is enough, since both sets of ids were found equal above.
    for (const wchar_t* bonus : {L"BONUS_1", L"BONUS_2", L"BONUS_3", L"BONUS_4"})
        EXPECT_EQ(ids[L"ENG"].count(bonus), 1u);
}

TEST_F(ShippedLevels, TheFreePlayListHoldsTheSixNormalLayoutsWithEveryGoalKindOfANormalLevel)
{
    Engine::XML::Node document;
    ASSERT_TRUE(document.Load(std::wstring(L"level\\categories.cat")));
    MahjonggFreeLevelCategoriesLoader loader(LevelType::NORMAL);
    const std::shared_ptr<Misc::Category> tree = loader.Load(document);
    ASSERT_NE(tree, nullptr);
    std::vector<std::wstring> names;
    std::set<std::string> kinds;
    for (const auto& level : tree->GetItems<MahjonggLevelCategories>(L"CATEGORY_NORMAL"))
    {
        names.push_back(level->GetName());
        EXPECT_TRUE(level->IsUnlocked());
        for (const auto& goal : level->GetGoals().GetGoals())
        {
            // typeid on a reference to a polymorphic object gives its real class, not the declared
            // goal type. The set keeps each class once, so its size is the number of different
            // goal kinds.
            const auto& shippedGoal = *goal;
            kinds.insert(typeid(shippedGoal).name());
        }
    }
    // The order is part of the expectation: CLASSIC comes first, then the other six by name.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"CLASSIC", L"bridge", L"crossroads", L"lantern", L"mosaic", L"spiral",
                                                L"waves"}));
    EXPECT_EQ(kinds.size(), 7u) << "every kind but the pharaoh's";
    const auto crossroads = tree->FindCategory(L"crossroads", false)->GetItem<MahjonggLevelCategories>();
    EXPECT_EQ(crossroads->GetStonesType(), L"JADE");
    EXPECT_EQ(crossroads->GetBackgroundType(), L"DUSK");
    EXPECT_TRUE(crossroads->GetParams().checkGoalsOnly);
}
