/*
 * Tests how level categories are built from XML and how their entries behave afterwards. A loader
 * turns a parsed document into a tree of categories, and each category may carry a level entry
 * with parameters, goals, statistics and highscores. The tests follow the values of a run from its
 * own statistics to the entry and the entry above, and from there into profile files and back.
 * Later tests need real files, so their fixture adds a writable folder to the mounts.
 */
#include "../FreeLevelsFixture.h"
#include "../MahjonggFixture.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "support/CountingFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace Mahjongg;
    using MahjonggTest::Parse;
    using Misc::Category;
    using Profils = Misc::ProfilManager<Misc::BaseProfil>;
    using Entry = MahjonggLevelCategories;

    // Every call parses and builds a new tree, which lets tests obtain a second, independent copy
    // of the same entries. The result is null when the document has no tree for the type.
    std::shared_ptr<Category> FreeTree(const std::wstring& file, LevelType::Enumeration type = LevelType::NORMAL)
    {
        MahjonggFreeLevelCategoriesLoader loader(type);
        return loader.Load(Parse(file));
    }

    // Searches below the direct children too. Null stands for two cases: no category of that name,
    // or a category without a level entry.
    std::shared_ptr<Entry> Find(Category& root, const std::wstring& name)
    {
        const std::shared_ptr<Category> found = root.FindCategory(name, true);
        return found ? found->GetItem<Entry>() : nullptr;
    }

    std::vector<std::wstring> CategoryNames(const std::vector<std::shared_ptr<Entry>>& entries)
    {
        std::vector<std::wstring> names;
        for (const auto& entry : entries)
            names.push_back(entry->GetName());
        return names;
    }

    const std::wstring& kFile = MahjonggTest::kFreeLevelsFile;
}

TEST(MahjonggLevelCategoriesLoader, EachLoaderFindsItsTree)
{
    const auto normal = FreeTree(kFile);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->GetVarName(), L"CATEGORY_NORMAL");
    EXPECT_EQ(CategoryNames(normal->GetItems<Entry>(true)),
              (std::vector<std::wstring>{L"bridge", L"lantern", L"lantern_deep"}));
    // The type given to the loader selects the tree, not the levels in it: lantern sits in the
    // normal tree although its own type is DRAGON, and there is still no dragon tree.
    EXPECT_EQ(FreeTree(kFile, LevelType::DRAGON), nullptr);
    EXPECT_EQ(FreeTree(kFile, LevelType::PHARAO), nullptr);

    // FREE_LEVELS serves only when FREE_LEVELS_NORMAL is missing, and only NORMAL.
    const std::wstring plain = L"<C><FREE_LEVELS><CATEGORY NAME=\"only\"/></FREE_LEVELS></C>";
    const auto fallback = FreeTree(plain);
    ASSERT_NE(fallback, nullptr);
    // The categories keep the element name they were read from, so the fallback tree reports
    // CATEGORY without a suffix.
    EXPECT_EQ(fallback->GetVarName(), L"CATEGORY");
    EXPECT_EQ(CategoryNames(fallback->GetItems<Entry>(true)), std::vector<std::wstring>{L"only"});
    EXPECT_EQ(FreeTree(plain, LevelType::DRAGON), nullptr);
    EXPECT_EQ(FreeTree(plain, LevelType::PHARAO), nullptr);
    EXPECT_EQ(
        FreeTree(L"<C><FREE_LEVELS_DRAGON><CATEGORY_DRAGON NAME=\"d\"/></FREE_LEVELS_DRAGON></C>", LevelType::DRAGON)
            ->GetItems<Entry>(true)
            .size(),
        1u);

    // A story loader picks its tree by chapter name, and the category elements carry that name as
    // a suffix. A chapter the document lacks gives null, as with the free lists.
    MahjonggLevelCategoriesLoader story(L"CHAPTER_ONE");
    const auto chapter = story.Load(Parse(kFile));
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(CategoryNames(chapter->GetItems<Entry>(L"CATEGORY_CHAPTER_ONE")), std::vector<std::wstring>{L"first"});
    MahjonggLevelCategoriesLoader missing(L"CHAPTER_TWO");
    EXPECT_EQ(missing.Load(Parse(kFile)), nullptr);
}

TEST(MahjonggLevelCategories, AnEntryReadsItsKeysAndAlwaysHasAHardGoal)
{
    const auto tree = FreeTree(kFile);
    ASSERT_NE(tree, nullptr);
    const auto bridge = Find(*tree, L"bridge");
    const auto lantern = Find(*tree, L"lantern");
    const auto deep = Find(*tree, L"lantern_deep");
    ASSERT_TRUE(bridge && lantern && deep);

    EXPECT_EQ(bridge->GetTextIdLevel(), L"LEVEL_BRIDGE");
    EXPECT_EQ(lantern->GetTextIdLevel(), L"lantern");
    EXPECT_TRUE(bridge->IsUnlocked());
    EXPECT_FALSE(lantern->IsUnlocked());
    EXPECT_EQ(bridge->GetParams().levelFile, L"level\\bridge.xml");
    EXPECT_FALSE(bridge->GetParams().checkGoalsOnly);
    EXPECT_EQ(lantern->GetParams().levelFile, L"level\\lantern.xml") << "no PARAMS: the entry's own keys";
    EXPECT_EQ(lantern->GetParams().type, LevelType::DRAGON);
    EXPECT_EQ(bridge->GetBackgroundType(), L"DUSK");
    EXPECT_EQ(bridge->GetStonesType(), L"JADE");
    EXPECT_EQ(lantern->GetBackgroundType(), L"");
    EXPECT_EQ(bridge->GetNextLevel(), L"lantern");
    EXPECT_FLOAT_EQ(bridge->GetMaxMana(), 250.0f);
    EXPECT_FLOAT_EQ(lantern->GetMaxMana(), 500.0f);
    EXPECT_FALSE(bridge->IsShowAufgaben());
    EXPECT_TRUE(lantern->IsShowAufgaben());
    EXPECT_TRUE(bridge->HasPreStartUnlocks());
    EXPECT_EQ(bridge->GetPreStartUnlocks().names, std::vector<std::wstring>{L"SEEN_BRIDGE"});
    EXPECT_FALSE(lantern->HasPreStartUnlocks());

    // Only an upper bound on points: a WIN goal for all stars joins it. A hard time goal does not.
    ASSERT_EQ(bridge->GetGoals().GetGoals().size(), 2u);
    // The added goal is appended, so the goal from the file keeps index 0.
    EXPECT_NE(dynamic_cast<MahjonggLevelGoalWin*>(bridge->GetGoals().GetGoals()[1].get()), nullptr);
    EXPECT_EQ(bridge->GetGoals().GetGoals()[1]->GetStars(), 7);
    EXPECT_EQ(lantern->GetGoals().GetGoals().size(), 1u);
    // The goals point at the parameters of the entry instead of holding their own, so a later
    // change to the entry's parameters reaches them at once.
    EXPECT_EQ(bridge->GetGoals().GetGoals()[0]->GetParams(), &bridge->GetParams());
}

TEST(MahjonggLevelCategories, RunStatisticsReachTheGoalsTheEntryAndTheEntryAbove)
{
    const auto tree = FreeTree(kFile);
    const auto lantern = Find(*tree, L"lantern");
    const auto deep = Find(*tree, L"lantern_deep");
    // Starts at a value no run can have, so the 0 expected after CreateStatistik must have been
    // written by the call. Before a run exists the call reports false.
    float played = -1.0f;
    EXPECT_FALSE(deep->GetPlayedTime(played));
    EXPECT_EQ(deep->GetStatistik(), nullptr);

    deep->CreateStatistik();
    ASSERT_NE(deep->GetStatistik(), nullptr);
    EXPECT_TRUE(deep->GetPlayedTime(played));
    EXPECT_EQ(played, 0.0f);
    // Holding the first run here keeps it alive after the second CreateStatistik, so the
    // comparison of the two pointers further down cannot be fooled by a reused address.
    const std::shared_ptr<Misc::BaseStatistik> run = deep->GetStatistik();
    // The run is shared by the entry, its parameters and its goals. One change is visible through
    // all of them.
    EXPECT_EQ(deep->GetParams().statistik, run);
    for (const auto& goal : deep->GetGoals().GetGoals())
        EXPECT_EQ(goal->GetStatistik(), run);

    run->ChangeValue(L"PLAYED_TIME", 12.5, Misc::StatistikChangeType::INCREMENT, true, true);
    // SET_INC_PARENT sets the value in the run and adds only the difference to the statistics
    // above. Setting 300 and then 450 passes on 300 + 150, so the entry shows 450 and not 750.
    run->ChangeValue(L"POINTS", 300, Misc::StatistikChangeType::SET_INC_PARENT, true, true);
    run->ChangeValue(L"POINTS", 450, Misc::StatistikChangeType::SET_INC_PARENT, true, true);
    EXPECT_TRUE(deep->GetPlayedTime(played));
    EXPECT_EQ(played, 12.5f);
    EXPECT_EQ(deep->GetEntryStatistik()->GetValue(L"POINTS"), 450.0);
    // lantern_deep lies below lantern, and the same difference travels on to that entry.
    EXPECT_EQ(lantern->GetEntryStatistik()->GetValue(L"POINTS"), 450.0);

    // A second run starts from nothing; the entries keep adding.
    deep->CreateStatistik();
    EXPECT_NE(deep->GetStatistik(), run);
    // CreateStatistik has to point the goals at the new run as well, or they would go on judging
    // the finished one.
    EXPECT_EQ(deep->GetGoals().GetGoals()[0]->GetStatistik(), deep->GetStatistik());
    deep->GetStatistik()->ChangeValue(L"POINTS", 100, Misc::StatistikChangeType::SET_INC_PARENT, true, true);
    // The new run begins at 0, so setting 100 passes on 100: 450 + 100 = 550.
    EXPECT_EQ(deep->GetEntryStatistik()->GetValue(L"POINTS"), 550.0);
    EXPECT_EQ(lantern->GetEntryStatistik()->GetValue(L"POINTS"), 550.0);
}

TEST(MahjonggLevelCategories, ProfileHooksWriteOnlyWhatDiffersAndHighscoresAreGlobal)
{
    const auto tree = FreeTree(kFile);
    const auto bridge = Find(*tree, L"bridge");

    Engine::XML::Node untouched(L"ITEM");
    bridge->SaveProfil(untouched);
    EXPECT_TRUE(untouched.IsEmpty(true)) << "default unlocked and no statistics";

    // A profile that stores nothing for the entry leaves it at its default.
    bridge->LoadProfil(Engine::XML::Node(L"ITEM"));
    EXPECT_TRUE(bridge->IsUnlocked());

    Engine::XML::Node stored(L"ITEM");
    stored.AddAttribute(Engine::XML::Attribute(L"UNLOCKED", false));
    Engine::XML::Node values(L"STATISTIK");
    values.AddAttribute(Engine::XML::Attribute(L"POINTS", 70.0));
    stored.AddChild(values);
    // Puts in a value that the stored node lacks. If loading merged the node into the present
    // statistics, OLD would survive.
    bridge->GetEntryStatistik()->ChangeValue(L"OLD", 1, Misc::StatistikChangeType::SET, false, true);
    bridge->LoadProfil(stored);
    EXPECT_FALSE(bridge->IsUnlocked());
    EXPECT_EQ(bridge->GetEntryStatistik()->GetValue(L"POINTS"), 70.0);
    EXPECT_FALSE(bridge->GetEntryStatistik()->HasValue(L"OLD")) << "cleared before it is read";

    Engine::XML::Node saved(L"ITEM");
    bridge->SaveProfil(saved);
    // Starts as the opposite of the stored value, so false can only come from the attribute.
    bool unlocked = true;
    EXPECT_TRUE(saved.GetAttributeValue(unlocked, L"UNLOCKED"));
    EXPECT_FALSE(unlocked);
    ASSERT_NE(saved.FindChild(L"STATISTIK"), nullptr);
    double points = 0.0;
    EXPECT_TRUE(saved.FindChild(L"STATISTIK")->GetAttributeValue(points, L"POINTS"));
    EXPECT_EQ(points, 70.0);

    // Reset goes back to the default of the entry, unlocked, and not to the state last loaded.
    bridge->ResetProfil();
    EXPECT_TRUE(bridge->IsUnlocked());
    EXPECT_FALSE(bridge->GetEntryStatistik()->HasValue(L"POINTS"));

    // Highscores go through the hooks for all players.
    Engine::XML::Node none(L"ITEM");
    bridge->SaveGlobal(none);
    EXPECT_EQ(none.FindChild(L"HIGHSCORES"), nullptr);
    // Six scores in mixed order meet a list from which five come back. 60 is added last and must
    // still be in front, so the order comes from the score and not from the time of adding.
    for (double score : {10.0, 30.0, 20.0, 50.0, 40.0, 60.0})
    {
        auto entry = std::make_shared<Misc::BaseHighscore>();
        entry->SetScore(score);
        bridge->GetHighscores().AddHighscore(entry);
    }
    Engine::XML::Node scores(L"ITEM");
    bridge->SaveGlobal(scores);
    ASSERT_NE(scores.FindChild(L"HIGHSCORES"), nullptr);
    // The tree is a temporary and is gone after this statement; the entry lives on through its own
    // shared pointer. Being a fresh entry, it can have its scores from the loaded node alone.
    const auto other = Find(*FreeTree(kFile), L"bridge");
    other->LoadGlobal(scores);
    ASSERT_EQ(other->GetHighscores().GetEntries().size(), 5u);
    EXPECT_EQ(other->GetHighscores().GetEntries().front()->GetScore(), 60.0);
    // A node without HIGHSCORES empties the list; scores from an earlier load do not stay behind.
    other->LoadGlobal(Engine::XML::Node(L"ITEM"));
    EXPECT_TRUE(other->GetHighscores().GetEntries().empty());
    bridge->ResetGlobal();
    EXPECT_TRUE(bridge->GetHighscores().GetEntries().empty());
}

namespace
{
    // Leaves the categories named "BARE" without a level entry.
    class PartialLoader : public MahjonggFreeLevelCategoriesLoader
    {
    public:
        PartialLoader() : MahjonggFreeLevelCategoriesLoader(LevelType::NORMAL) {}
        // Null is an allowed result. The category is still created and its children are still
        // read, which the test below relies on to find b1 under BARE.
        std::shared_ptr<Misc::BaseCategoryItem> CreateItem(const Engine::XML::Node& node, Category& owner) override
        {
            std::wstring name;
            node.GetAttributeValue(name, L"NAME");
            return name == L"BARE" ? nullptr : MahjonggFreeLevelCategoriesLoader::CreateItem(node, owner);
        }
    };
}

TEST(MahjonggLevelCategories, GetItemsSkipsCategoriesWithoutALevelEntry)
{
    PartialLoader loader;
    const auto tree = loader.Load(Parse(L"<C><FREE_LEVELS_NORMAL NAME=\"ROOTS\"><CATEGORY_NORMAL NAME=\"BARE\">"
                                        L"<CATEGORY_NORMAL NAME=\"b1\"/></CATEGORY_NORMAL>"
                                        L"<CATEGORY_NORMAL NAME=\"a\"/></FREE_LEVELS_NORMAL></C>"));
    ASSERT_NE(tree, nullptr);
    // Without recursion just the direct children count: BARE has no entry and is skipped, which
    // leaves a.
    EXPECT_EQ(CategoryNames(tree->GetItems<Entry>(false)), std::vector<std::wstring>{L"a"});
    // Entries of the direct children come before those further down. That puts a ahead of b1,
    // although b1 stands earlier in the document.
    EXPECT_EQ(CategoryNames(tree->GetItems<Entry>(true)), (std::vector<std::wstring>{L"a", L"b1"}));
    EXPECT_EQ(CategoryNames(tree->GetItems<Entry>(L"CATEGORY_NORMAL")), (std::vector<std::wstring>{L"a", L"b1"}));
    // A name that matches no category gives an empty list, not an error.
    EXPECT_TRUE(tree->FindCategory(L"BARE", false)->GetItems<Entry>(L"NOTHING").empty());
    EXPECT_EQ(tree->FindCategory(L"BARE", false)->GetItem<Entry>(), nullptr);
    EXPECT_NE(tree->FindCategory(L"a", false)->GetItem<Entry>(), nullptr);
}

namespace
{
    // A writable content folder, so that profile files can be written and read back.
    class CategoryFiles : public ::testing::Test
    {
    protected:
        // Mounted as writable, which the false at the end stands for; SaveToDisc needs a folder it
        // can write to.
        CategoryFiles() { save = TestSupport::MountList::MountFolder(folder.Root(), 1, false); }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        // Kept so that a test can take this mount away again and put a read-only one in its place.
        std::shared_ptr<Engine::IFileSystem> save;
    };
}

TEST_F(CategoryFiles, ThePreviewNameFollowsTileSetLevelTypeAndLayout)
{
    folder.Write("layout.xml", std::string("<LEVEL><STONE X=\"1\"/></LEVEL>"));
    const auto tree = FreeTree(L"<C><FREE_LEVELS_NORMAL><CATEGORY_NORMAL NAME=\"a\" LEVEL_FILE=\"layout.xml\"/>"
                               L"<CATEGORY_NORMAL NAME=\"b\" LEVEL_FILE=\"layout.xml\" TYPE=\"DRAGON\"/>"
                               L"</FREE_LEVELS_NORMAL></C>");
    const auto a = Find(*tree, L"a");
    const auto b = Find(*tree, L"b");
    const std::wstring classic = a->GetPreviewFileName(L"CLASSIC");
    // rfind with position 0 can match at the start alone, so this tests for a prefix. The 12 below
    // is the length of _preview.png.
    EXPECT_EQ(classic.rfind(L"Previews\\Level_", 0), 0u);
    EXPECT_EQ(classic.substr(classic.size() - 12), L"_preview.png");
    // The same inputs must give the same name again, or a preview stored under it could not be
    // found later.
    EXPECT_EQ(a->GetPreviewFileName(L"CLASSIC"), classic);
    EXPECT_NE(a->GetPreviewFileName(L"JADE"), classic);
    // Both entries use the same layout file and differ in TYPE, so the type must be part of the
    // name.
    EXPECT_NE(b->GetPreviewFileName(L"CLASSIC"), classic);
    // The path stays the same and just the content changes. The name must therefore depend on what
    // is in the layout file.
    folder.Write("layout.xml", std::string("<LEVEL><STONE X=\"2\"/></LEVEL>"));
    EXPECT_NE(a->GetPreviewFileName(L"CLASSIC"), classic);
}

TEST_F(CategoryFiles, ATextFileNamedByThreeLoaderRunsIsOpenedOnce)
{
    const auto names = TestSupport::MountCounting(
        2, {{L"names.lng", "<TEXTE><TEXT NAME=\"CATEGORY_TEST_NAME\" LANG=\"ENG\">\"|first|\"</TEXT></TEXTE>"}});
    // The document holds text files but no category tree. The loaders return null and must have
    // read the texts all the same, and the name that does not exist must not stop them.
    const std::wstring file = L"<C><TEXT_FILE FILE_NAME=\"names.lng\"/><TEXT_FILE FILE_NAME=\"missing.lng\"/></C>";
    Engine::TextManager* texts = Engine::MyEngine::GetInstance()->GetTextManager();
    EXPECT_EQ(FreeTree(file), nullptr);
    EXPECT_EQ(FreeTree(file, LevelType::DRAGON), nullptr);
    MahjonggLevelCategoriesLoader story(L"NONE");
    EXPECT_EQ(story.Load(Parse(file)), nullptr);
    EXPECT_EQ(names->Opens(L"names.lng"), 1);
    ASSERT_TRUE(Engine::MyEngine::GetInstance()->GetLanguageManager()->SetActiveLanguage(L"ENG"));
    EXPECT_EQ(texts->GetText(L"CATEGORY_TEST_NAME").GetString(), L"first");

    // Under another mount list the name may mean another file: it is read again.
    names->Write(L"names.lng", "<TEXTE><TEXT NAME=\"CATEGORY_TEST_NAME\" LANG=\"ENG\">\"|second|\"</TEXT></TEXTE>");
    // An empty file system is enough to change the mount list. names.lng is still found in the
    // first one, whose count goes from 1 to 2, and the new text replaces the old.
    TestSupport::MountCounting(3, {});
    EXPECT_EQ(FreeTree(file), nullptr);
    EXPECT_EQ(names->Opens(L"names.lng"), 2);
    EXPECT_EQ(texts->GetText(L"CATEGORY_TEST_NAME").GetString(), L"second");
}

TEST_F(CategoryFiles, SavingDuringARunWritesTheValuesOfThatMoment)
{
    auto profils = std::make_shared<Profils>(10u, 0u, std::wstring(), false);
    profils->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"player"));
    const auto tree = FreeTree(kFile);
    // Connects the entries with the profiles, so that SaveToDisc writes their current values.
    tree->SetProfilManager(profils);
    const auto bridge = Find(*tree, L"bridge");
    bridge->CreateStatistik();
    // Plays the given number of pairs. PAIRS_REMOVED is incremented, while SET_INC_PARENT wants
    // the new total, so the current points are read first and 10 is added. Three rounds give 10,
    // 20 and 30.
    const auto pairs = [&bridge](int count) {
        for (int i = 0; i < count; ++i)
        {
            bridge->GetStatistik()->ChangeValue(L"PAIRS_REMOVED", 1, Misc::StatistikChangeType::INCREMENT, true, true);
            const double points = bridge->GetStatistik()->GetValue(L"POINTS") + 10;
            bridge->GetStatistik()->ChangeValue(L"POINTS", points, Misc::StatistikChangeType::SET_INC_PARENT, true,
                                                true);
        }
    };
    pairs(3);
    ASSERT_TRUE(profils->SaveToDisc(L"first.prf"));
    // The same run goes on without a new CreateStatistik, so the second file must hold the totals
    // 3 + 4 = 7 and 70, while the first stays at 3 and 30.
    pairs(4);
    ASSERT_TRUE(profils->SaveToDisc(L"second.prf"));

    // Loads into a new manager and a new tree, so the values can come from the file alone. The
    // results go out through references because ASSERT_TRUE needs a function that returns void.
    const auto readBack = [](const std::wstring& path, double& pairsRemoved, double& points) {
        auto loaded = std::make_shared<Profils>(10u, 0u, std::wstring(), false);
        ASSERT_TRUE(loaded->LoadFromDisc(path));
        const auto copy = FreeTree(kFile);
        copy->SetProfilManager(loaded);
        const auto entry = Find(*copy, L"bridge");
        pairsRemoved = entry->GetEntryStatistik()->GetValue(L"PAIRS_REMOVED");
        points = entry->GetEntryStatistik()->GetValue(L"POINTS");
        // Detaches the tree while the manager still exists; both go out of scope right after.
        copy->SetProfilManager(nullptr);
    };
    double pairsRemoved = 0.0;
    double points = 0.0;
    readBack(L"first.prf", pairsRemoved, points);
    EXPECT_EQ(pairsRemoved, 3.0);
    EXPECT_EQ(points, 30.0);
    readBack(L"second.prf", pairsRemoved, points);
    EXPECT_EQ(pairsRemoved, 7.0);
    EXPECT_EQ(points, 70.0);

    // A save that cannot be written leaves the earlier file as it was.
    const std::string before = folder.Read("second.prf");
    // Swaps the writable mount for a read-only one on the same folder. The old file stays where it
    // is, but the save finds nowhere to write.
    Engine::FileSystems::Remove(save);
    TestSupport::MountList::MountFolder(folder.Root(), 1, true);
    // Changes the values first, so a file that was written after all would differ from the copy
    // taken before.
    pairs(1);
    {
        MahjonggTest::LogLines log;
        EXPECT_FALSE(profils->SaveToDisc(L"second.prf"));
    }
    EXPECT_EQ(folder.Read("second.prf"), before);
    tree->SetProfilManager(nullptr);
}
