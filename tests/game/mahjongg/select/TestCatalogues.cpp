/*
 * Tests the managers that let a player choose a background or a tile set from an XML catalogue.
 * The first tests cover the shared selection rules: defaults, locked entries, sorting, temporary
 * choices, and how a choice reaches the active profile and the ValueChanged listeners. The later
 * ones look at what a choice causes outside the manager: a prefab copied into a window, a
 * thumbnail copied from an animation, a tile set made active in the settings. The window and
 * animation tests work on the engine's shared instance and take out again what they put in.
 */
#include "../MahjonggFixture.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace Mahjongg;
    using MahjonggTest::Parse;
    using Profils = Misc::ProfilManager<Misc::BaseProfil>;

    // Keeps the order of the entries, so a comparison checks the sorting as well as the content.
    std::vector<std::wstring> CatalogueNames(const std::vector<std::shared_ptr<Background>>& entries)
    {
        std::vector<std::wstring> names;
        for (const auto& entry : entries)
            names.push_back(entry->GetName());
        return names;
    }

    // Writes down every change the manager announces as (new, previous) names.
    class ChangeLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onChanged(std::shared_ptr<Background> now, std::shared_ptr<Background> before)
        {
            // "B<A" means that B replaced A, and "-" stands for no entry on that side.
            changes.push_back((now ? now->GetName() : L"-") + L"<" + (before ? before->GetName() : L"-"));
            return 0;
        }
        // Logs the sets that the settings announce, which is separate from the manager's own
        // change signal.
        int32_t onSet(SteinSet& set)
        {
            sets.push_back(set.GetName());
            return 0;
        }
        std::vector<std::wstring> changes;
        std::vector<std::wstring> sets;
    };

    // A (locked behind the unlock "OPEN_A"), B and C, no default.
    const std::wstring kCatalogue = L"<BACKGROUNDS>"
                                    L"<BACKGROUND NAME=\"C\" SORT_ID=\"2\"/>"
                                    L"<BACKGROUND NAME=\"A\" SORT_ID=\"1\" GUI=\"A_LOOK\"><NEEDED_UNLOCKS>"
                                    L"<UNLOCKED NAME=\"OPEN_A\"/></NEEDED_UNLOCKS></BACKGROUND>"
                                    L"<BACKGROUND NAME=\"B\" SORT_ID=\"1\"/>"
                                    L"<BACKGROUND NAME=\"A\" GUI=\"SECOND_A\"/>"
                                    L"</BACKGROUNDS>";

    // Gives a fresh manager per call, so profiles do not carry over between tests. The tests add
    // their own.
    std::shared_ptr<Profils> MakeProfils()
    {
        return std::make_shared<Profils>(10u, 0u, std::wstring(), false);
    }
}

TEST(ValueSelectManager, TheDefaultIsTheFirstUnlockedEntryAndIsWrittenOnlyWhenItChangesSomething)
{
    auto unlocks = std::make_shared<Misc::UnlockManager>(true);
    BackgroundManager manager(unlocks);
    manager.Load(Parse(kCatalogue));
    // Four entries are written but A appears twice, which leaves three.
    ASSERT_EQ(manager.GetAll().size(), 3u);
    EXPECT_EQ(manager.Get(L"A")->GetGUI(), L"A_LOOK") << "the second A is dropped";
    EXPECT_EQ(manager.Get(L"B")->GetGUI(), L"B") << "GUI defaults to the name";
    EXPECT_FALSE(manager.Get(L"A")->IsUnlocked());
    // C stands first in the file, yet B is the default: A is locked, and B comes before C both by
    // name and by SORT_ID.
    EXPECT_EQ(manager.GetDefaultValue(), L"B");
    // The plain list follows the names, not the file, where C precedes B.
    EXPECT_EQ(CatalogueNames(manager.GetUnlockedValues()), (std::vector<std::wstring>{L"B", L"C"}));
    EXPECT_EQ(CatalogueNames(manager.GetUnlockedValuesSorted()), (std::vector<std::wstring>{L"B", L"C"}));

    auto profils = MakeProfils();
    auto first = std::make_shared<Misc::BaseProfil>(L"first");
    auto second = std::make_shared<Misc::BaseProfil>(L"second");
    profils->AddProfil(true, first);
    profils->AddProfil(false, second);
    // The active profile has no stored background yet, so binding selects the default and writes
    // it there.
    manager.Setup(profils);
    EXPECT_EQ(manager.GetValueName(), L"B");
    EXPECT_TRUE(manager.Get(L"B")->IsSelected());
    EXPECT_EQ(first->GetValue(L"BACKGROUND"), L"B");
    // The new profile has no stored value either, but B is already selected. Nothing changes, so
    // nothing is written to it.
    profils->SetActiveProfil(second);
    EXPECT_EQ(manager.GetValueName(), L"B");
    EXPECT_FALSE(second->HasValue(L"BACKGROUND"));

    // A stored name that no entry has falls back to the default; a locked entry is taken when named.
    second->SetValue(L"BACKGROUND", L"NOBODY");
    // The second profile is already active; going to the first and back makes the manager read the
    // stored name again.
    profils->SetActiveProfil(first);
    profils->SetActiveProfil(second);
    EXPECT_EQ(manager.GetValueName(), L"B");
    second->SetValue(L"BACKGROUND", L"A");
    // The same detour as above, now with the locked A stored.
    profils->SetActiveProfil(first);
    profils->SetActiveProfil(second);
    EXPECT_EQ(manager.GetValueName(), L"A");

    // Binding the same manager again keeps one connection.
    manager.SetProfilManager(profils);
    // Connected this late so that only the last switch is logged. The second profile had A and the
    // first still holds B, hence exactly one entry "B<A".
    ChangeLog log;
    manager.ValueChanged.connect(&log, &ChangeLog::onChanged);
    profils->SetActiveProfil(first);
    EXPECT_EQ(log.changes, std::vector<std::wstring>{L"B<A"});
}

// B and D share SORT_ID 1 and keep their relative order, then come C with 2 and A with 3.
// DEFAULT_VALUE beats the first entry, and entries without needed unlocks are available even with
// no unlock manager.
TEST(ValueSelectManager, SortIdsOrderTheSortedListStably)
{
    BackgroundManager manager(nullptr);
    manager.Load(Parse(L"<BG DEFAULT_VALUE=\"C\"><BACKGROUND NAME=\"A\" SORT_ID=\"3\"/>"
                       L"<BACKGROUND NAME=\"B\" SORT_ID=\"1\"/><BACKGROUND NAME=\"C\" SORT_ID=\"2\"/>"
                       L"<BACKGROUND NAME=\"D\" SORT_ID=\"1\"/></BG>"));
    EXPECT_EQ(manager.GetDefaultValue(), L"C");
    EXPECT_EQ(CatalogueNames(manager.GetUnlockedValues()), (std::vector<std::wstring>{L"A", L"B", L"C", L"D"}));
    EXPECT_EQ(CatalogueNames(manager.GetUnlockedValuesSorted()), (std::vector<std::wstring>{L"B", L"D", L"C", L"A"}));
}

// Starts from A, the default that Setup selects and stores. Two temporary choices in a row must
// still lead back to A, not to B.
TEST(ValueSelectManager, TemporaryChoicesRememberTheFirstValueAndLeaveTheProfile)
{
    BackgroundManager manager(nullptr);
    manager.Load(Parse(L"<BG><BACKGROUND NAME=\"A\"/><BACKGROUND NAME=\"B\"/><BACKGROUND NAME=\"C\"/></BG>"));
    auto profils = MakeProfils();
    auto player = std::make_shared<Misc::BaseProfil>(L"player");
    profils->AddProfil(true, player);
    manager.Setup(profils);
    ChangeLog log;
    // Connected after Setup, so the initial selection of A is not in the log.
    manager.ValueChanged.connect(&log, &ChangeLog::onChanged);

    manager.SetTemporaryValueByName(L"B");
    manager.SetTemporaryValueByName(L"C");
    EXPECT_EQ(manager.GetValueName(), L"C");
    // The second temporary choice leaves the remembered value alone; otherwise B would stand here.
    EXPECT_EQ(manager.GetPreviousValue(), manager.Get(L"A"));
    // The profile keeps the last permanent choice while a temporary one is in force.
    EXPECT_EQ(player->GetValue(L"BACKGROUND"), L"A");
    EXPECT_FALSE(manager.Get(L"B")->IsSelected());

    // A permanent choice ends the temporary state, so the remembered value is empty afterwards.
    manager.SetValue(manager.GetPreviousValue());
    EXPECT_EQ(manager.GetValueName(), L"A");
    EXPECT_EQ(manager.GetPreviousValue(), nullptr);
    // The same value again still announces itself.
    manager.SetValue(manager.Get(L"A"));
    // "C<B" shows that listeners get the value actually replaced, not the remembered A.
    EXPECT_EQ(log.changes, (std::vector<std::wstring>{L"B<A", L"C<B", L"A<C", L"A<A"}));
}

// Covers a catalogue file that does not exist. Setup still receives the node whose loading failed,
// and neither an unknown nor an empty name may select anything or crash.
TEST(ValueSelectManager, AnEmptyCatalogueSelectsNothing)
{
    BackgroundManager manager(nullptr);
    Engine::XML::Node missing;
    EXPECT_FALSE(missing.Load(std::wstring(L"no_such_catalogue.bg")));
    manager.Setup(MakeProfils(), &missing);
    manager.SetValueByName(L"A");
    manager.SetTemporaryValueByName(L"");
    EXPECT_EQ(manager.GetValue(), nullptr);
    EXPECT_EQ(manager.GetValueName(), L"");
    EXPECT_TRUE(manager.GetDefaultValue().empty());
}

// Builds a background window with one old child, then checks that choosing an entry swaps that
// child for a copy of the entry's prefab.
TEST(Background, ChoosingOneCopiesItsPrefabUnderTheBackgroundWindow)
{
    Engine::GUISystem* screen = Engine::MyEngine::GetInstance()->GetGUISystem();
    ASSERT_NE(screen, nullptr);
    auto target = std::make_shared<Engine::GUIWindow>(screen);
    // The manager is never handed this window. It has to find it through the screen, so the name
    // and the registration as a top-level window must be in place before the first choice.
    target->GetComponent<Engine::Name>()->SetName(L"DRAW_BACKGROUND");
    target->SetSharedPtr(target);
    auto old = std::make_shared<Engine::GUIWindow>(screen);
    old->GetComponent<Engine::Name>()->SetName(L"OLD");
    old->SetSharedPtr(old);
    target->AddSubWindow(old);
    ASSERT_TRUE(screen->AddTopLevelWindow(target));

    {
        // The inner scope destroys the manager while the window is still on the screen.
        BackgroundManager manager(nullptr);
        ASSERT_NE(manager.GetGUISystem(), nullptr);
        // The prefab has to be loaded before DUSK is chosen, because the copy is made at that
        // moment.
        manager.GetGUISystem()->Load(Parse(L"<GUI><PREFAB><WINDOW NAME=\"DUSK_LOOK\"><WINDOW NAME=\"CLOUDS\"/>"
                                           L"</WINDOW></PREFAB></GUI>"));
        // DUSK names its prefab, while BARE has no GUI attribute and falls back to its own name,
        // for which no prefab was loaded.
        manager.Load(Parse(L"<BG><BACKGROUND NAME=\"DUSK\" GUI=\"DUSK_LOOK\"/><BACKGROUND NAME=\"BARE\"/></BG>"));

        // No prefab: the choice is made, the window stays as it is.
        manager.SetValueByName(L"BARE");
        EXPECT_EQ(manager.GetValueName(), L"BARE");
        std::shared_ptr<Engine::GUIWindow> found;
        EXPECT_NE(target->GetSubWindow(found, L"OLD"), nullptr);

        // No profile manager was set up, so this also shows that a choice takes effect without
        // one.
        manager.SetValueByName(L"DUSK");
        EXPECT_EQ(target->GetSubWindow(found, L"OLD"), nullptr);
        ASSERT_NE(target->GetSubWindow(found, L"DUSK_LOOK"), nullptr);
        EXPECT_NE(found->GetSubWindow(found, L"CLOUDS"), nullptr) << "a deep copy";
        std::shared_ptr<Engine::GUIWindow> prefab;
        manager.GetGUISystem()->GetPrefab(prefab, L"DUSK_LOOK");
        // The search for CLOUDS stored its result in found, so the copy has to be fetched again
        // before it is compared with the prefab.
        target->GetSubWindow(found, L"DUSK_LOOK");
        EXPECT_NE(found, prefab);

        // Choosing it again makes one copy, not two.
        manager.SetValue(nullptr);
        manager.SetValueByName(L"DUSK");
        size_t copies = 0;
        // Counts direct children only. A copy left over from the first choice would make this 2.
        for (const auto& child : target->GetSubWindows())
            copies += child->GetName() == L"DUSK_LOOK" ? 1 : 0;
        EXPECT_EQ(copies, 1u);
    }
    // The screen outlives this test, so the window must not stay on it for later ones.
    screen->RemoveTopLevelWindow(target);
}

// Three entries cover the three cases: THUMB wins over ANIMATION, ANIMATION steps in when there is
// no THUMB, and an unknown animation gives no thumbnail.
TEST(Background, TheThumbnailIsACopyOfThumbElseOfAnimation)
{
    Engine::AnimationManager* animations = Engine::MyEngine::GetInstance()->GetAnimationManager();
    // Registered without a texture, as the checks compare only names and identity.
    for (const wchar_t* name : {L"TEST_BG_PICTURE", L"TEST_BG_THUMB"})
        animations->Add(animations->CreateAnimationFromTexture(name, nullptr));
    BackgroundManager manager(nullptr);
    manager.Load(Parse(L"<BG><BACKGROUND NAME=\"BOTH\" ANIMATION=\"TEST_BG_PICTURE\" THUMB=\"TEST_BG_THUMB\"/>"
                       L"<BACKGROUND NAME=\"PICTURE\" ANIMATION=\"TEST_BG_PICTURE\"/>"
                       L"<BACKGROUND NAME=\"NONE\" ANIMATION=\"NO_SUCH_ANIMATION\"/></BG>"));
    const auto both = manager.Get(L"BOTH")->GetThumbnail();
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetName(), L"TEST_BG_THUMB");
    // The same name but a different object, so the registered animation itself is not handed out.
    EXPECT_NE(both, animations->Get(L"TEST_BG_THUMB")) << "a copy";
    ASSERT_TRUE(manager.Get(L"PICTURE")->GetThumbnail());
    EXPECT_EQ(manager.Get(L"PICTURE")->GetThumbnail()->GetName(), L"TEST_BG_PICTURE");
    EXPECT_FALSE(manager.Get(L"NONE")->GetThumbnail());
    // The animation manager belongs to the engine, so the test names are removed for the tests
    // that follow.
    for (const wchar_t* name : {L"TEST_BG_PICTURE", L"TEST_BG_THUMB"})
        animations->Remove(std::wstring(name));
}

namespace
{
    // Writes a chain of files: sets.xml lists a.tset and b.tset, which define SET_A and SET_B. The
    // catalogue in the test only has to name sets.xml.
    class StonesCatalogue : public MahjonggTest::ContentFolder
    {
    protected:
        StonesCatalogue()
        {
            Write("a.tset", std::string("<STEINSET NAME=\"SET_A\"><TYP NAME=\"X\"/></STEINSET>"));
            Write("b.tset", std::string("<STEINSET NAME=\"SET_B\"><TYP NAME=\"X\"/></STEINSET>"));
            Write("sets.xml", std::string("<STEINSETS><STEINSET_FILE FILE_NAME=\"a.tset\"/>"
                                          "<STEINSET_FILE FILE_NAME=\"b.tset\"/></STEINSETS>"));
        }
    };
}

// Follows a choice from the manager into the settings: the entry's SET attribute names the tile
// set that becomes active.
TEST_F(StonesCatalogue, ATileSetChoiceActivatesItsSetOnce)
{
    auto settings = MakeSettings();
    StonesManager manager(nullptr, settings);
    manager.Load(Parse(L"<STONES_LIST DEFAULT_VALUE=\"JADE\"><SET_FILE FILE_NAME=\"sets.xml\"/>"
                       L"<SET_FILE FILE_NAME=\"missing.xml\"/>"
                       L"<STONES NAME=\"CLASSIC\" SET=\"SET_A\"/><STONES NAME=\"JADE\" SET=\"SET_B\"/>"
                       L"<STONES NAME=\"GHOST\" SET=\"NOT_LOADED\"/></STONES_LIST>"));
    // Two sets from sets.xml; the missing file is skipped without stopping the load.
    ASSERT_EQ(settings->GetSteinSets().size(), 2u);
    // Loading alone does not apply the default JADE. The settings stay on SET_A until a choice is
    // made.
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"SET_A");
    ChangeLog log;
    // Connected after loading, so the log holds only what the choices below cause.
    settings->connect(&log, &ChangeLog::onSet);

    manager.SetValueByName(L"JADE");
    EXPECT_EQ(log.sets, std::vector<std::wstring>{L"SET_B"});
    // The entry exists although its set does not, so the manager's value moves to GHOST while the
    // tiles stay on SET_B.
    manager.SetTemporaryValueByName(L"GHOST");
    EXPECT_EQ(settings->GetSteinSet()->GetName(), L"SET_B") << "a set that is not loaded changes nothing";
    EXPECT_EQ(manager.GetValueName(), L"GHOST");
    // The remembered value is JADE, so SET_B is activated and announced again although it never
    // stopped being active. Two entries in all show that GHOST added none.
    manager.SetValue(manager.GetPreviousValue());
    EXPECT_EQ(log.sets, (std::vector<std::wstring>{L"SET_B", L"SET_B"}));
}
