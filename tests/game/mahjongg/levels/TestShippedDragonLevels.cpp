/*
 * Follows the dragon's category file down to playable boards. The fixture mounts the data and
 * content folders. The test then gathers the text ids of both languages and holds the entries of
 * the tree against them. For the level entries it goes on to read the parameters, load the layout
 * they name and build a board from it, so a wrong file name, text id or tile count fails here.
 */
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "../MahjonggFixture.h"
#include "BoardLevel.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <set>

// The dragon's free-play tree: its levels name layouts that the build made, with an odd number of
// types, and texts that both languages have.
namespace
{
    // Turns each char into one wide character without decoding, so it expects plain ASCII paths.
    std::wstring DragonLevelsWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    class ShippedDragonLevels : public MahjonggTest::ContentFolder
    {
    protected:
        // The folders have to be mounted before a test body loads "level\\..." files, which are
        // named relative to them.
        ShippedDragonLevels()
        {
            TestSupport::MountList::MountFolder(DragonLevelsWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)),
                                                2, true);
            TestSupport::MountList::MountFolder(
                DragonLevelsWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 3, true);
            settings = MakeSettings();
        }

        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };
}

TEST_F(ShippedDragonLevels, TheTreeNamesTheDragonLayoutsAndTextsOfBothLanguages)
{
    Engine::XML::Node document;
    ASSERT_TRUE(document.Load(std::wstring(L"level\\categories_dragon.cat")));
    const Engine::XML::Node* root = document.FindChild(L"FREE_LEVELS_DRAGON");
    ASSERT_TRUE(root);

    // Language to the ids it has. The files are merged, so an id may come from whichever text file
    // holds it.
    std::map<std::wstring, std::set<std::wstring>> texts;
    for (const Engine::XML::Node* file : document.GetChildren(L"TEXT_FILE", false))
    {
        std::wstring name;
        ASSERT_TRUE(file->GetAttributeValue(name, L"FILE_NAME"));
        Engine::XML::Node lines;
        ASSERT_TRUE(lines.Load(name)) << std::string(name.begin(), name.end());
        for (const Engine::XML::Node* text : lines.GetChildren(L"TEXT", false))
        {
            // Declared anew for each text, so a missing attribute cannot inherit the value of the
            // text before it.
            std::wstring id;
            std::wstring language;
            text->GetAttributeValue(id, L"NAME");
            text->GetAttributeValue(language, L"LANG");
            texts[language].insert(id);
        }
    }
    // Must stop the test: with an empty map the language loop below would check nothing and still
    // pass.
    ASSERT_EQ(texts.size(), 2u) << "German and English";

    // Serves as the list of permitted layouts and as the list of required ones, with the tile
    // count of each.
    const std::map<std::wstring, size_t> expected = {{L"level\\meadow.xml", 72}, {L"level\\steps.xml", 64}};
    std::set<std::wstring> found;
    std::vector<const Engine::XML::Node*> entries = root->GetChildren(L"CATEGORY_DRAGON", false);
    // The root has a title of its own, so it joins the list for the text check and leaves the loop
    // before the level checks.
    entries.push_back(root);
    for (const Engine::XML::Node* entry : entries)
    {
        std::wstring id;
        ASSERT_TRUE(entry->GetAttributeValue(id, L"TEXT_ID_LEVEL"));
        for (const auto& [language, ids] : texts)
            EXPECT_TRUE(ids.count(id)) << std::string(id.begin(), id.end()) << " in "
                                       << std::string(language.begin(), language.end());
        const Engine::XML::Node* paramsNode = entry->FindChild(L"PARAMS");
        if (entry == root)
            continue;
        ASSERT_TRUE(paramsNode);
        Mahjongg::LevelTypeParams params(*paramsNode);
        EXPECT_EQ(params.type, Mahjongg::LevelType::DRAGON);
        EXPECT_EQ(entry->GetChildren(L"GOAL", false).size(), 3u);
        // Guards the at() further down, which throws for a file that is not in the table.
        ASSERT_TRUE(expected.count(params.levelFile)) << std::string(params.levelFile.begin(), params.levelFile.end());
        found.insert(params.levelFile);

        Engine::XML::Node layout;
        ASSERT_TRUE(layout.Load(params.levelFile));
        uint32_t kinds = 0;
        ASSERT_TRUE(layout.GetAttributeValue(kinds, L"DIFF_STONE_COUNT"));
        EXPECT_EQ(kinds % 2, 1u);
        // The level takes the address of params, so params is declared first and outlives it.
        MahjonggTest::BoardLevel level(&params, settings);
        level.Load(layout);
        EXPECT_EQ(level.tiles.size(), expected.at(params.levelFile));
        level.Recount();
        // IsFree yields a bool, which adds 0 or 1 per tile. The check below is a lower bound, not
        // an exact count.
        size_t free = 0;
        for (const Mahjongg::Stein* tile : level.tiles)
            free += tile->IsFree(true);
        EXPECT_GE(free, 4u);
    }
    // Layouts outside the table were refused above, so equal sizes mean that both were used. If
    // all levels named meadow.xml, found would hold 1 name against 2.
    EXPECT_EQ(found.size(), expected.size());
}
