/*
 * Loads category trees from XML text and checks their order, lookups and active path, then binds
 * trees to profiles and compares what is stored with expected XML. Data goes from the tree into
 * the profile's variables through SaveToProfil, or through SaveToDisc, which also writes the file.
 * It comes back when a tree is bound, the profile is switched or another tree stores the same
 * element. A tree gets a manager pointer that does not own the manager, so it is unbound or
 * destroyed before the manager goes. The last test covers the load order of selectable values.
 */
#include "ProfileTestSupport.h"

#include "engine/engine/core/StringHelpers.h"
#include "game/misc/profile/BaseSelectValue.h"
#include "game/misc/profile/Category.h"

#include "support/LevelCategoriesFake.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ProfileTests;
using Fakes::LevelEntry;
using Misc::BaseProfil;
using Misc::Category;

namespace
{
    Engine::XML::Node CategoryParsed(const std::wstring& text)
    {
        Engine::XML::Node root;
        EXPECT_TRUE(root.Deserialize(text, false, true));
        return root;
    }

    Fakes::LevelLoader& Loader()
    {
        static Fakes::LevelLoader loader;
        return loader;
    }

    std::shared_ptr<Category> Tree(const std::wstring& text)
    {
        std::shared_ptr<Category> root = Loader().Load(CategoryParsed(text));
        EXPECT_TRUE(root);
        return root;
    }

    std::wstring CategoryNames(const std::vector<std::shared_ptr<Category>>& categories)
    {
        std::wstring names;
        for (const auto& category : categories)
            names += category->GetName() + L" ";
        return names;
    }

    // The names of the categories whose items are active, breadth first.
    std::wstring ActiveNames(Category& root)
    {
        // GetCategories does not include the root itself, so the root is asked first.
        std::wstring names = root.GetItem()->IsActive() ? root.GetName() + L" " : L"";
        for (const auto& category : root.GetCategories(true))
        {
            if (category->GetItem()->IsActive())
                names += category->GetName() + L" ";
        }
        return names;
    }

    // Gives the level entry of a category at any depth. The root's own name skips the search, and
    // a name that is found nowhere gives the root's entry too. The result is null when the item is
    // of another class.
    std::shared_ptr<LevelEntry> Entry(Category& root, const std::wstring& name)
    {
        const std::shared_ptr<Category> found = name == root.GetName() ? nullptr : root.FindCategory(name, true);
        return found ? found->GetItem<LevelEntry>() : root.GetItem<LevelEntry>();
    }

    std::wstring Text(const Engine::XML::Node& node)
    {
        std::wstring text;
        node.Serialize(text, 0, true);
        return text;
    }

    // B appears as a child of the root and again below A1, and siblings stand out of alphabetical
    // order, so that both the search rule and the sorting show.
    const wchar_t* const kTwoBranches =
        L"<LEVELS>"
        L"<LEVEL NAME=\"B\"><LEVEL NAME=\"B1\"/></LEVEL>"
        L"<LEVEL NAME=\"A\"><LEVEL NAME=\"A2\"/><LEVEL NAME=\"A1\"><LEVEL NAME=\"B\"/></LEVEL></LEVEL>"
        L"</LEVELS>";
}

TEST(CategoryTree, BuildsNamesAndFindsCategories)
{
    const auto root = Tree(kTwoBranches);
    EXPECT_EQ(root->GetName(), L"ROOT");
    EXPECT_TRUE(root->IsRoot());
    EXPECT_EQ(Tree(L"<LEVELS NAME=\"FREE\"/>")->GetName(), L"FREE");
    EXPECT_FALSE(Loader().Load(CategoryParsed(L"<OTHER/>")));

    EXPECT_EQ(CategoryNames(root->GetCategories(false)), L"A B ");
    // Siblings come sorted by name and levels one after the other: A and B first, then A's
    // children A1 and A2 and B's child B1, and at last the B below A1. The XML has B before A and
    // A2 before A1.
    EXPECT_EQ(CategoryNames(root->GetCategories(true)), L"A B A1 A2 B1 B ");
    // A direct child wins over a deeper one of the same name in an earlier branch.
    const auto b = root->FindCategory(L"B", true);
    EXPECT_EQ(b->GetParent(), root.get());
    EXPECT_FALSE(root->FindCategory(L"A1", false));
    EXPECT_EQ(root->FindCategory(L"A1", true)->GetParent(), root->FindCategory(L"A", false).get());
    EXPECT_TRUE(root->FindCategory(L"A2", true)->IsLeaf());
    EXPECT_FALSE(root->FindCategory(L"A", true)->GetItem()->IsLeaf());

    // The path runs from the top down to the target and leaves out the root.
    const auto path = root->GetPath(root->FindCategory(L"A1", true)->FindCategory(L"B", false));
    EXPECT_EQ(CategoryNames(path), L"A A1 B ");
    EXPECT_EQ(CategoryNames(root->GetCategoriesByVarName(L"LEVEL")), L"A B A1 A2 B1 B ");
}

TEST(CategoryTree, AChildNameTakenTwiceKeepsTheFirst)
{
    // Only the first X is unlocked by default, so the lock state tells which of the two was kept.
    const auto root = Tree(L"<LEVELS><LEVEL NAME=\"X\" DEFAULT_UNLOCKED=\"1\"/><LEVEL NAME=\"X\"/></LEVELS>");
    ASSERT_EQ(root->GetCategories(false).size(), 1u);
    EXPECT_TRUE(root->GetCategories(false)[0]->GetItem()->IsUnlocked());
}

TEST(CategoryTree, TheActivePathFollowsTheXMLAndTheActivationCalls)
{
    const auto root = Tree(L"<LEVELS ACTIVE_CATECORY=\"A1\">"
                           L"<LEVEL NAME=\"B\"><LEVEL NAME=\"B1\"/></LEVEL>"
                           L"<LEVEL NAME=\"A\"><LEVEL NAME=\"A2\"/><LEVEL NAME=\"A1\"/></LEVEL>"
                           L"</LEVELS>");
    const auto a = root->FindCategory(L"A", false);
    EXPECT_EQ(ActiveNames(*root), L"A A1 ");
    EXPECT_EQ(root->GetActiveChild(), a);
    EXPECT_EQ(a->GetActiveChild()->GetName(), L"A1");
    EXPECT_EQ(root->GetActiveLeaf()->GetName(), L"A1");

    // Without deactivating, the old path keeps its flags.
    root->SetActiveItem(false, root->FindCategory(L"B1", true));
    EXPECT_EQ(ActiveNames(*root), L"A B A1 B1 ");
    // The active leaf follows the latest activation, not the leftover flag of A1.
    EXPECT_EQ(root->GetActiveLeaf()->GetName(), L"B1");

    // Clears the flags of both paths and leaves the first child in sorted order, A, active. Its
    // own children stay inactive, so A counts as the active leaf although it has some.
    root->ResetActive(true);
    EXPECT_EQ(ActiveNames(*root), L"A ");
    EXPECT_EQ(root->GetActiveLeaf(), a);

    // Marks B and B1 beside the A that is still active. ResetActive(false) then takes no flag
    // away, unlike the call with true above.
    root->SetActiveByItem(root->FindCategory(L"B1", true)->GetItem().get(), false);
    root->ResetActive(false);
    EXPECT_EQ(ActiveNames(*root), L"A B B1 ");

    // A leaf without children deactivates itself.
    const auto leaf = root->FindCategory(L"B1", true);
    leaf->ResetActive(true);
    EXPECT_FALSE(leaf->GetItem()->IsActive());
}

TEST(CategoryTree, TypedItemsLeaveOutItemsOfOtherClasses)
{
    // Level entries only where the element asks for one.
    class MixedLoader : public Fakes::LevelLoader
    {
    public:
        std::shared_ptr<Misc::BaseCategoryItem> CreateItem(const Engine::XML::Node& node, Category& owner) override
        {
            // GetAttribute is null for a missing attribute, so an element without ENTRY gets a
            // plain item that the typed getters must pass over.
            if (node.GetAttribute(L"ENTRY"))
                return Fakes::LevelLoader::CreateItem(node, owner);
            return std::make_shared<Misc::BaseCategoryItem>(node, &owner);
        }
    } loader;
    const auto root =
        loader.Load(CategoryParsed(L"<LEVELS><LEVEL NAME=\"A\" ENTRY=\"1\"><LEVEL NAME=\"A1\"/>"
                                   L"<LEVEL NAME=\"A2\" ENTRY=\"1\"/></LEVEL><LEVEL NAME=\"B\"/></LEVELS>"));
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->GetItem<LevelEntry>());
    EXPECT_TRUE(root->FindCategory(L"A", false)->GetItem<LevelEntry>());
    std::wstring names;
    // A1 and B hold plain items and drop out: A and A2 are left for the whole tree, and A alone
    // among the root's direct children.
    for (const auto& entry : root->GetItems<LevelEntry>(true))
        names += entry->GetName() + L" ";
    EXPECT_EQ(names, L"A A2 ");
    EXPECT_EQ(root->GetItems<LevelEntry>(false).size(), 1u);
    EXPECT_EQ(root->GetItems<LevelEntry>(L"LEVEL").size(), 2u);
    EXPECT_TRUE(root->GetItems<LevelEntry>(L"OTHER").empty());
}

using CategoryProfiles = SaveFolder;

TEST_F(CategoryProfiles, StoredStateUsesTheElementNamesAndOnlyWhatDiffersFromTheDefaults)
{
    const auto manager = Open();
    const auto anna = std::make_shared<BaseProfil>(L"Anna");
    manager->AddProfil(true, anna);
    // Something stored earlier, which a tree at its defaults leaves alone.
    anna->SetVariable(CategoryParsed(L"<LEVEL NAME=\"ROOT\" KEPT=\"1\"/>"));

    auto root = Tree(L"<LEVELS><LEVEL NAME=\"EASY\" DEFAULT_UNLOCKED=\"1\"><LEVEL NAME=\"TURTLE\"/></LEVEL>"
                     L"<LEVEL NAME=\"HARD\"/></LEVELS>");
    // The deleter does nothing: the unique_ptr in manager stays the owner, and an ordinary
    // shared_ptr would delete the manager a second time.
    root->SetProfilManager(std::shared_ptr<Manager>(manager.get(), [](Manager*) {}));
    EXPECT_TRUE(Entry(*root, L"EASY")->IsUnlocked());
    root->SaveToProfil();
    EXPECT_EQ(Text(*anna->GetVariables().GetChild(L"LEVEL", -1, false)), L"<LEVEL NAME=\"ROOT\" KEPT=\"1\"/>");

    Entry(*root, L"EASY")->SetUnlocked(false);
    // With both flags true the points are stored and also added to the parents, which is why EASY
    // and ROOT show 1234567 below.
    Entry(*root, L"TURTLE")
        ->statistik.ChangeValue(L"POINTS", 1234567, Misc::StatistikChangeType::INCREMENT, true, true);
    root->SaveToProfil();
    // EASY writes UNLOCKED as 0 because its default is 1; TURTLE is locked by default and writes
    // no lock. HARD equals its defaults and is left out. The whole LEVEL element is replaced, so
    // KEPT is gone.
    EXPECT_EQ(Text(*anna->GetVariables().GetChild(L"LEVEL", -1, false)), L"<LEVEL NAME=\"ROOT\">\n"
                                                                         L"\t<STATISTIK POINTS=\"1234567\"/>\n"
                                                                         L"\t<LEVEL UNLOCKED=\"0\" NAME=\"EASY\">\n"
                                                                         L"\t\t<STATISTIK POINTS=\"1234567\"/>\n"
                                                                         L"\t\t<LEVEL NAME=\"TURTLE\">\n"
                                                                         L"\t\t\t<STATISTIK POINTS=\"1234567\"/>\n"
                                                                         L"\t\t</LEVEL>\n"
                                                                         L"\t</LEVEL>\n"
                                                                         L"</LEVEL>");

    // A bound tree stores its state one last time as it goes.
    Entry(*root, L"HARD")->SetUnlocked(true);
    root.reset();
    // Index 1 asks for the second stored child: EASY was there before, HARD came with the last
    // save.
    EXPECT_TRUE(anna->GetVariables().GetChild(L"LEVEL", -1, false)->GetChild(L"LEVEL", 1, false));
}

TEST_F(CategoryProfiles, SaveLeafsOffStoresTheRootItemOnlyWhileLoadingStillDescends)
{
    const auto root = Tree(L"<LEVELS SAVE_LEAFS=\"0\"><LEVEL NAME=\"A\"/></LEVELS>");
    const auto anna = std::make_shared<BaseProfil>(L"Anna");
    // NOBODY and the element without a name match no category, and the load has to pass over them.
    anna->SetVariable(CategoryParsed(L"<LEVEL NAME=\"ROOT\" UNLOCKED=\"1\"><LEVEL NAME=\"A\" UNLOCKED=\"1\"/>"
                                     L"<LEVEL NAME=\"NOBODY\" UNLOCKED=\"1\"/><LEVEL UNLOCKED=\"1\"/></LEVEL>"));
    root->SetProfil(anna);
    EXPECT_TRUE(root->GetItem()->IsUnlocked());
    EXPECT_TRUE(Entry(*root, L"A")->IsUnlocked());

    root->SaveToProfil();
    // SAVE_LEAFS limits the writing only: the element is replaced by the root's line alone, so A's
    // stored lock is dropped although it was loaded.
    EXPECT_EQ(Text(*anna->GetVariables().GetChild(L"LEVEL", -1, false)), L"<LEVEL UNLOCKED=\"1\" NAME=\"ROOT\"/>");
    root->SetProfil(nullptr);
}

TEST_F(CategoryProfiles, AnInnerRootStoresItselfOnceBound)
{
    const auto root = Tree(L"<LEVELS><LEVEL NAME=\"A\"/><LEVEL NAME=\"STORY\" IS_ROOT=\"1\" SAVE_NAME=\"CHAPTERS\">"
                           L"<LEVEL NAME=\"C1\"/></LEVEL></LEVELS>");
    const auto story = root->FindCategory(L"STORY", false);
    ASSERT_TRUE(story->IsRoot());
    const auto manager = Open();
    const auto anna = std::make_shared<BaseProfil>(L"Anna");
    manager->AddProfil(true, anna);
    const auto bound = std::shared_ptr<Manager>(manager.get(), [](Manager*) {});
    // Binding the outer root reaches STORY as well: no call here binds it, yet it writes its
    // CHAPTERS element below.
    root->SetProfilManager(bound);

    Entry(*root, L"A")->SetUnlocked(true);
    Entry(*root, L"STORY")->SetUnlocked(true);
    Entry(*root, L"C1")->SetUnlocked(true);
    // Resetting the outer tree leaves the inner root alone.
    root->ResetProfil();
    EXPECT_FALSE(Entry(*root, L"A")->IsUnlocked());
    EXPECT_TRUE(Entry(*root, L"STORY")->IsUnlocked());

    Entry(*root, L"A")->SetUnlocked(true);
    // SaveToDisc makes the bound trees store into the profile first; SaveToProfil is not called
    // here.
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(Text(*anna->GetVariables().GetChild(L"LEVEL", -1, false)),
              L"<LEVEL NAME=\"ROOT\">\n\t<LEVEL UNLOCKED=\"1\" NAME=\"A\"/>\n</LEVEL>");
    // The inner root writes a separate element named after its SAVE_NAME, and C1 below it takes
    // the same element name. The outer LEVEL element has no trace of STORY.
    EXPECT_EQ(Text(*anna->GetVariables().GetChild(L"CHAPTERS", -1, false)),
              L"<CHAPTERS UNLOCKED=\"1\" NAME=\"STORY\">\n\t<CHAPTERS UNLOCKED=\"1\" NAME=\"C1\"/>\n</CHAPTERS>");
    root->SetProfilManager(nullptr);
    story->SetProfilManager(nullptr);
}

TEST_F(CategoryProfiles, EachProfilGetsItsOwnStateAndANewOneTheDefaults)
{
    Install("two_players.prf");
    const auto manager = Open();
    const auto root = Tree(Engine::ToWide(Fixture("categories.cat"), 65001));
    root->SetProfilManager(std::shared_ptr<Manager>(manager.get(), [](Manager*) {}));
    ASSERT_EQ(manager->GetActiveProfil()->GetName(), L"Ben");
    EXPECT_EQ(root->GetActiveLeaf()->GetName(), L"TURTLE");

    // The highscores are everybody's; read once, when the manager is bound.
    const auto turtle = Entry(*root, L"TURTLE");
    ASSERT_EQ(turtle->highscores.GetEntries().size(), 2u);
    EXPECT_EQ(turtle->highscores.GetEntries()[0]->GetScore(), 1234567.5);
    EXPECT_TRUE(Entry(*root, L"HARD")->IsUnlocked());
    EXPECT_TRUE(Entry(*root, L"EASY")->IsUnlocked());
    EXPECT_EQ(turtle->statistik.GetValue(L"PAIRS_REMOVED"), 0.0);

    // The switch refills the same entries from Anna's stored state. The tree is not rebuilt, so
    // turtle can be used on across profiles.
    manager->SelectProfil(L"Anna");
    EXPECT_FALSE(Entry(*root, L"HARD")->IsUnlocked());
    EXPECT_EQ(turtle->statistik.GetValue(L"POINTS"), 1234567.0);
    EXPECT_EQ(Entry(*root, L"EASY")->statistik.GetValue(L"PAIRS_REMOVED"), 144.0);
    // One more pair on TURTLE also counts for its parent: EASY goes from 144 to 145.
    turtle->statistik.ChangeValue(L"PAIRS_REMOVED", 1, Misc::StatistikChangeType::INCREMENT, true, true);
    EXPECT_EQ(Entry(*root, L"EASY")->statistik.GetValue(L"PAIRS_REMOVED"), 145.0);

    // Passing true makes Cleo the active profile. She has nothing stored, so locks and statistics
    // fall back to the defaults, while the shared highscores keep their two entries.
    ASSERT_TRUE(manager->AddProfil(true, std::make_shared<BaseProfil>(L"Cleo")));
    EXPECT_TRUE(Entry(*root, L"EASY")->IsUnlocked());
    EXPECT_FALSE(Entry(*root, L"TURTLE")->IsUnlocked());
    EXPECT_EQ(turtle->statistik.GetValues().size(), 0u);
    EXPECT_EQ(turtle->highscores.GetEntries().size(), 2u);

    // What Anna did was stored into her profile when she left, and into the file.
    const Engine::XML::Node stored = Stored();
    const Engine::XML::Node* annaStored = stored.GetChild(L"PROFIL", 0, false);
    const Engine::XML::Node* annaTurtle = annaStored->GetChild(L"VARIABLES", -1, false)
                                              ->GetChild(L"LEVEL", -1, false)
                                              ->GetChild(L"LEVEL", -1, false)
                                              ->GetChild(L"LEVEL", -1, false);
    ASSERT_TRUE(annaTurtle);
    // The chain above went through ROOT and EASY down to TURTLE, whose own figure is the 72 loaded
    // plus the 1 added.
    EXPECT_EQ(annaTurtle->GetChild(L"STATISTIK", -1, false)->GetAttribute(L"PAIRS_REMOVED")->GetValue(), L"73");
    // Highscores lie in the VARIABLES directly under the file's root, not in those of a PROFIL,
    // which is how the players share them.
    const Engine::XML::Node* highscores = stored.GetChild(L"VARIABLES", -1, false)
                                              ->GetChild(L"LEVEL", -1, false)
                                              ->GetChild(L"LEVEL", -1, false)
                                              ->GetChild(L"LEVEL", -1, false)
                                              ->GetChild(L"HIGHSCORES", -1, false);
    ASSERT_TRUE(highscores);
    EXPECT_EQ(highscores->GetChild(L"HIGHSCORE", -1, false)->GetAttribute(L"SCORE")->GetValue(), L"1234567.5");
    root->SetProfilManager(nullptr);
}

TEST_F(CategoryProfiles, RootsSharingAStoredElementReloadWhatTheOtherWrote)
{
    const auto manager = Open();
    manager->AddProfil(true, std::make_shared<BaseProfil>(L"Anna"));
    const auto bound = std::shared_ptr<Manager>(manager.get(), [](Manager*) {});
    // Both bound while the profile is active already.
    const wchar_t* const text = L"<LEVELS><LEVEL NAME=\"A\"/></LEVELS>";
    const auto first = Tree(text);
    const auto second = Tree(text);
    // Stored under another name than its elements: it listens for that name.
    const auto renamed = Tree(L"<LEVELS SAVE_NAME=\"OWN\"><LEVEL NAME=\"A\"/></LEVELS>");
    for (const auto& tree : {first, second, renamed})
        tree->SetProfilManager(bound);

    Entry(*first, L"A")->SetUnlocked(true);
    // Storing the element makes second reload at once, without a call on it. The renamed tree is
    // stored as OWN and takes no notice of a change to LEVEL.
    first->SaveToProfil();
    EXPECT_TRUE(Entry(*second, L"A")->IsUnlocked());
    EXPECT_FALSE(Entry(*renamed, L"A")->IsUnlocked());

    // A root does not reload what it writes itself: what it keeps unsaved would be gone.
    Entry(*second, L"A")->statistik.ChangeValue(L"RUN", 5, Misc::StatistikChangeType::INCREMENT, false, false);
    Entry(*second, L"A")->SetUnlocked(false);
    Entry(*second, L"ROOT")->SetUnlocked(true);
    second->SaveToProfil();
    // RUN was changed with both flags false, so it is in no stored element, and a reload would
    // have lost it.
    EXPECT_EQ(Entry(*second, L"A")->statistik.GetValue(L"RUN"), 5.0);
    EXPECT_FALSE(Entry(*first, L"A")->IsUnlocked());
    EXPECT_TRUE(Entry(*first, L"ROOT")->IsUnlocked());

    Misc::BaseProfil& anna = *manager->GetActiveProfil();
    // Setting the variable on the profile itself triggers the reload too, not just a save by a
    // tree. Only the OWN element is touched, so first keeps its state.
    anna.SetVariable(CategoryParsed(L"<OWN NAME=\"ROOT\"><OWN NAME=\"A\" UNLOCKED=\"1\"/></OWN>"));
    EXPECT_TRUE(Entry(*renamed, L"A")->IsUnlocked());
    EXPECT_TRUE(Entry(*first, L"ROOT")->IsUnlocked());
    for (const auto& tree : {first, second, renamed})
        tree->SetProfilManager(nullptr);
}

// A save that finds the trees as they were writes the very same bytes, so does a tree read back
// from them, and every kind of change after a save reaches the next file.
TEST_F(CategoryProfiles, AnUnchangedTreeSavesTheSameBytesAndEveryChangeReachesTheFile)
{
    using Misc::StatistikChangeType;
    const wchar_t* const text = L"<LEVELS><LEVEL NAME=\"EASY\"><LEVEL NAME=\"TURTLE\"/></LEVEL>"
                                L"<LEVEL NAME=\"HARD\"/></LEVELS>";
    std::string first;
    {
        // The block ends the first manager and tree, so that the second pair below has only the
        // file to read from.
        const auto manager = Open();
        manager->AddProfil(true, std::make_shared<BaseProfil>(L"Anna"));
        const auto root = Tree(text);
        root->SetProfilManager(std::shared_ptr<Manager>(manager.get(), [](Manager*) {}));
        const auto turtle = Entry(*root, L"TURTLE");
        // The fractions .25 and .5 used here are exact in binary, so they can go through text and
        // back without a change in the bytes.
        turtle->statistik.ChangeValue(L"POINTS", 1234567.25, StatistikChangeType::INCREMENT, true, true);
        auto score = std::make_shared<Misc::BaseHighscore>();
        score->SetPlayerName(L"Anna");
        score->SetScore(900.5);
        score->SetStatistik(std::make_shared<Misc::BaseStatistik>());
        score->GetStatistik()->ChangeValue(L"TIME", 93.25, StatistikChangeType::SET, false, true);
        turtle->highscores.AddHighscore(score);
        ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
        first = folder.Read("profile.prf");
        ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
        EXPECT_EQ(folder.Read("profile.prf"), first);
        root->SetProfilManager(nullptr);
    }

    const auto manager = Open();
    const auto root = Tree(text);
    root->SetProfilManager(std::shared_ptr<Manager>(manager.get(), [](Manager*) {}));
    ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
    EXPECT_EQ(folder.Read("profile.prf"), first);

    const auto turtle = Entry(*root, L"TURTLE");
    ASSERT_EQ(turtle->highscores.GetEntries().size(), 1u);
    // Held by pointer because a later step adds another highscore, after which index 0 need not be
    // the same entry.
    const std::shared_ptr<Misc::BaseHighscore> kept = turtle->highscores.GetEntries()[0];
    // The steps run in this order on the same tree and their changes add up. The last two alter a
    // highscore through kept, without a call on the tree, so the save has to notice changes inside
    // the entries too.
    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a statistic",
         [&] { turtle->statistik.ChangeValue(L"POINTS", 1, StatistikChangeType::INCREMENT, true, true); }},
        {"a lock", [&] { Entry(*root, L"HARD")->SetUnlocked(true); }},
        {"a new highscore", [&] { turtle->highscores.AddHighscore(std::make_shared<Misc::BaseHighscore>()); }},
        {"a highscore's name", [&] { kept->SetPlayerName(L"Ben"); }},
        {"a highscore's run",
         [&] { kept->GetStatistik()->ChangeValue(L"TIME", 1, StatistikChangeType::SET, false, true); }},
    };
    for (const auto& [change, make] : changes)
    {
        // Read anew for each step, so a step is compared with the file its predecessor left, and
        // one that changes nothing fails.
        const std::string before = folder.Read("profile.prf");
        make();
        ASSERT_TRUE(manager->SaveToDisc(L"profile.prf"));
        EXPECT_NE(folder.Read("profile.prf"), before) << change;
    }
    root->SetProfilManager(nullptr);
}

TEST(SelectValues, LoadReadsTheNameThenTheSortKeyThenTheValue)
{
    class Background : public Misc::BaseSelectValue
    {
    public:
        // Called from Load after the name and the sort key are taken in. Recording both here shows
        // the order: SEA/7 can appear only if they were set before.
        void ReadValue(const Engine::XML::Node& node) override
        {
            seen = GetName() + L"/" + std::to_wstring(GetSortId());
            node.GetAttributeValue(file, L"FILE");
        }
        void OnSelected() override {}
        void OnDeselected() override {}
        std::wstring seen;
        std::wstring file;
    };

    Background plain;
    // Before any Load the object id stands in for the sort key and, as text, for the name.
    EXPECT_EQ(plain.GetSortId(), plain.GetObjectId());
    EXPECT_EQ(plain.GetName(), std::to_wstring(plain.GetObjectId()));
    EXPECT_TRUE(plain.IsUnlocked());
    EXPECT_FALSE(plain.IsSelected());

    Background loaded;
    loaded.Load(CategoryParsed(L"<BACKGROUND NAME=\"SEA\" SORT_ID=\"7\" FILE=\"sea.png\"/>"));
    EXPECT_EQ(loaded.seen, L"SEA/7");
    EXPECT_EQ(loaded.file, L"sea.png");

    Background unsorted;
    const uint32_t id = unsorted.GetSortId();
    unsorted.Load(CategoryParsed(L"<BACKGROUND NAME=\"SKY\"/>"));
    // Without SORT_ID the key from construction stays; Load does not reset it.
    EXPECT_EQ(unsorted.GetSortId(), id);
}
