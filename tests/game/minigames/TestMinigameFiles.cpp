/*
 * Loads minigame files from mounted folders and checks what the manager holds afterwards. Two
 * tests write tiny files of their own, to see how a damaged file is passed over and how loading at
 * once compares with loading one minigame a call. The others mount the game's data folder and
 * check that chosen minigames were read with their parts, tutorials and offers. In each test the
 * folder has to be mounted and a manager made before the load, because the files are found by a
 * pattern and the minigames read from them are kept by that manager.
 */
#include "MinigameFixture.h"

#include "engine/engine/io/FileSystems.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/minigames/DrehMinigame.h"
#include "game/minigames/HuetchenMinigame.h"
#include "game/minigames/MahjonggMinigame.h"
#include "game/minigames/MemoryMinigame.h"
#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/SolitaireMinigame.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"
#include "game/minigames/UnterschiedeMinigame.h"
#include "support/LogLines.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

using namespace MinigameTest;

namespace
{
    class MinigameFiles : public MinigameFixture
    {
    protected:
        // Puts an empty manager in place of the current one, on the same gui, menus, unlocks and
        // tutorials. A test may call it again to load the same files into a manager that knows
        // none of them yet.
        void MakeManager()
        {
            // The new manager is constructed before the assignment lets go of the old one, so
            // during a second call both exist for a moment on the same menus and unlocks.
            manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, unlocks, tutorials, nullptr);
        }
    };
}

TEST_F(MinigameFiles, ADamagedFileIsSkippedAndTheOthersLoad)
{
    TestSupport::TempFolder folder;
    // The root element has no opening bracket, so the file is not well-formed, while the inner
    // BROKEN element would be on its own. Looking for BROKEN below therefore also checks that
    // nothing is picked out of a file that fails to parse. By name this file comes before the good
    // one, so a load that gave up at the first failure would lose GOOD.
    folder.Write("minigames_a.mini", "MINIGAMES MINIGAME NAME=\"BROKEN\" <MINIGAME NAME=\"BROKEN\"/>");
    folder.Write("minigames_b.mini", "<MINIGAMES><MINIGAME_OPTIONS SKIP_EVENT=\"S\"/><MINIGAME NAME=\"GOOD\" "
                                     "PRIORITY=\"3\"/></MINIGAMES>");
    // Declared after the folder and therefore destroyed before it, since locals go in reverse
    // order: the folder still exists when this object ends.
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    MakeManager();
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    EXPECT_FALSE(manager->Get(L"BROKEN"));
    ASSERT_TRUE(manager->Get(L"GOOD"));
    EXPECT_EQ(manager->skipEvent, L"S");
}

// Made later, the minigames come one a call in file order, with the files' options taken at once,
// and end as a load at once leaves them: sorted, and offered by their unlocks.
TEST_F(MinigameFiles, MinigamesLoadedLaterComeOneACallAndEndAsALoadAtOnceLeavesThem)
{
    TestSupport::TempFolder folder;
    // File order is C, A, B, while the priorities order them A (1), B (2), C (3), so a load that
    // forgot to sort at its end would give itself away. The second A, in the other file, tests
    // that a name is taken once.
    folder.Write("minigames_a.mini", "<MINIGAMES><MINIGAME_OPTIONS SKIP_EVENT=\"S\"/><MINIGAME NAME=\"C\" "
                                     "PRIORITY=\"3\"/><MINIGAME NAME=\"A\" PRIORITY=\"1\"/></MINIGAMES>");
    folder.Write("minigames_b.mini", "<MINIGAMES><MINIGAME_OPTIONS CANCEL_EVENT=\"X\"/><MINIGAME NAME=\"B\" "
                                     "PRIORITY=\"2\"/><MINIGAME NAME=\"A\"/></MINIGAMES>");
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    MakeManager();
    // Joins the names of all minigames and of the queued ones around a bar, so that one string
    // comparison covers both contents and order. It captures the fixture and not a manager, so
    // after the second MakeManager the same lambda reads the new one.
    const auto names = [this] {
        std::wstring all;
        for (const auto& minigame : manager->GetAll())
            all += minigame->GetName();
        std::wstring offered;
        for (const auto& minigame : manager->GetQueue())
            offered += minigame->GetName();
        return all + L"|" + offered;
    };
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    // Taken as a string now, because the manager it describes is replaced before the comparison at
    // the end.
    const std::wstring atOnce = names();
    ASSERT_EQ(manager->GetAll().size(), 3u) << "the second A is dropped";

    MakeManager();
    // Only the options take effect in this call. The minigames wait, so the list is still empty
    // until LoadNext is called.
    manager->LoadFromFilesLater(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    EXPECT_EQ(manager->skipEvent, L"S");
    EXPECT_EQ(manager->cancelEvent, L"X");
    EXPECT_TRUE(manager->GetAll().empty());
    for (const wchar_t* made : {L"C", L"A", L"B"})
    {
        ASSERT_TRUE(manager->IsLoadWaiting());
        // Each call makes one minigame, in file order and not by priority: C comes first although
        // its priority puts it last.
        ASSERT_TRUE(manager->LoadNext());
        EXPECT_TRUE(manager->Get(made));
    }
    EXPECT_TRUE(manager->IsLoadWaiting()) << "the second A waits to be dropped";
    // Works off whatever still waits, here only the second A. After that LoadNext has nothing to
    // make and answers false.
    manager->LoadWaiting();
    EXPECT_FALSE(manager->IsLoadWaiting());
    EXPECT_FALSE(manager->LoadNext());
    EXPECT_EQ(names(), atOnce);
}

TEST_F(MinigameFiles, TheShippedStudyReadsWithItsPrefabsObjectsAndOffer)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    // Widens the path character by character, which presumes a path of plain ASCII.
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    MakeManager();
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    // The cast gives null both for an unknown name and for a minigame of another kind, so the
    // assertion below covers both cases.
    const auto study = std::dynamic_pointer_cast<Minigames::WimmelMinigame>(manager->Get(L"WIMMEL_STUDY"));
    ASSERT_TRUE(study);
    std::shared_ptr<Engine::GUIWindow> prefab;
    for (const wchar_t* name : {L"WIMMEL_GAME", L"WIMMEL_GUI"})
        EXPECT_TRUE(study->guiSystem->GetPrefab(prefab, name)) << std::string(name, name + std::wcslen(name));
    EXPECT_EQ(study->objects.size(), 9u);
    // Eight of the nine are hidden, which leaves exactly one object that is not.
    EXPECT_EQ(std::count_if(study->objects.begin(), study->objects.end(), [](const auto& o) { return o->hidden; }), 8);
    EXPECT_EQ(study->counters.size(), 1u);
    // at() throws when no sound entry came back, which the test framework reports as a failure of
    // this test, where an unchecked index would be undefined behaviour.
    EXPECT_EQ(study->GetSoundsToPlay(L"FOUND").at(0)->sounds.size(), 3u);
    ASSERT_TRUE(study->tutorial);
    EXPECT_EQ(study->tutorial->Name, L"MG_WIMMEL");
    EXPECT_EQ(manager->menuToSet, L"MINIGAME");
    EXPECT_FLOAT_EQ(manager->skipTimer, 60.0f);
    EXPECT_TRUE(manager->GetQueue().empty()) << "offered only once the story sets its unlock";
    // Nothing is updated between this call and the next check, so the queue has to follow the
    // unlock at once.
    unlocks->SetUnlocked(L"MG_WIMMEL_OFFER", true, false, false);
    ASSERT_EQ(manager->GetQueue().size(), 1u);
    EXPECT_EQ(manager->GetQueue().front(), study);
}

// The four picture minigames read whole from the shipped file, each offered by its own unlock;
// none can only be skipped (no warning of a piece, disc, pair or part that can never be done).
TEST_F(MinigameFiles, TheShippedPictureMinigamesReadWholeAndCanEachBeCompleted)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    MakeManager();
    // Created before the load, so that the warnings written while reading are caught.
    TestSupport::LogLines log;
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    // Each phrase belongs to a warning about something that could not be completed. The whole log
    // is printed on failure, so the minigame concerned can be found there.
    for (const char* unfinishable : {"can only be skipped", "refused", "is not one of its", "not finite"})
        EXPECT_EQ(log.Count(unfinishable), 0u) << unfinishable << "\n" << log.text;

    const auto jigsaw = std::dynamic_pointer_cast<Minigames::PuzzleMinigame>(manager->Get(L"PUZZLE_HARBOUR"));
    ASSERT_TRUE(jigsaw);
    EXPECT_EQ(std::count_if(jigsaw->pieces.begin(), jigsaw->pieces.end(), [](const auto& p) { return p->moveable; }),
              12);
    // Pieces that cannot be moved are passed over, since the checks on turning concern only those
    // the player handles.
    for (const auto& piece : jigsaw->pieces)
        if (piece->moveable)
        {
            EXPECT_TRUE(piece->pixelSelect);
            EXPECT_NE(piece->startRotation, 0.0f) << "the pieces lie slightly turned";
            EXPECT_EQ(piece->endRotation, 0.0f);
        }
    EXPECT_TRUE(jigsaw->rotateByDistanceToGoal);
    EXPECT_FLOAT_EQ(jigsaw->alignSpeed, 4.0f);

    const auto discs =
        std::dynamic_pointer_cast<Minigames::ScheibenPuzzleMinigame>(manager->Get(L"SCHEIBEN_MEDALLIONS"));
    ASSERT_TRUE(discs);
    ASSERT_EQ(discs->discs.size(), 4u);
    EXPECT_FLOAT_EQ(discs->minRotationDistance, 10.0f);
    for (const auto& disc : discs->discs)
    {
        EXPECT_FLOAT_EQ(disc->granularity, 15.0f);
        EXPECT_FLOAT_EQ(disc->timeBetweenSounds, 0.15f);
    }

    const auto market =
        std::dynamic_pointer_cast<Minigames::UnterschiedeMinigame>(manager->Get(L"UNTERSCHIEDE_MARKET"));
    ASSERT_TRUE(market);
    EXPECT_EQ(market->pairs.size(), 6u);
    EXPECT_EQ(market->blendGoal, L"ANI_FOUND");

    const auto lantern = std::dynamic_pointer_cast<Minigames::DrehMinigame>(manager->Get(L"DREHBILD_LANTERN"));
    ASSERT_TRUE(lantern);
    ASSERT_EQ(lantern->parts.size(), 9u);
    for (const auto& part : lantern->parts)
    {
        EXPECT_EQ(part->states, (std::vector<std::wstring>{L"ANI_R0", L"ANI_R90", L"ANI_R180", L"ANI_R270"}));
        // The goal is an index into the states compared above, so 0 stands for ANI_R0. This is why
        // the order of that list matters and not only its contents.
        EXPECT_EQ(part->goalState, 0u);
        // The particle entry is looked up by part name, underscore and state name, so renaming a
        // part or a state in the data also means renaming its entry.
        EXPECT_FALSE(lantern->GetPartikelToSpawn(part->GetName() + L"_ANI_R0").empty())
            << "a tile turned upright sparkles";
    }

    // Holds the minigame by its base type, so that four different kinds can go through one loop.
    struct Offer
    {
        const wchar_t* unlock;
        std::shared_ptr<Minigames::Minigame> minigame;
        const wchar_t* tutorial;
    };
    for (const Offer& offer :
         {Offer{L"MG_PUZZLE_OFFER", jigsaw, L"MG_PUZZLE"}, Offer{L"MG_SCHEIBEN_OFFER", discs, L"MG_SCHEIBEN"},
          Offer{L"MG_UNTERSCHIEDE_OFFER", market, L"MG_UNTERSCHIEDE"},
          Offer{L"MG_DREHBILD_OFFER", lantern, L"MG_DREHBILD"}})
    {
        ASSERT_TRUE(offer.minigame->tutorial);
        EXPECT_EQ(offer.minigame->tutorial->Name, offer.tutorial);
        unlocks->SetUnlocked(offer.unlock, true, false, false);
        ASSERT_EQ(manager->GetQueue().size(), 1u);
        EXPECT_EQ(manager->GetQueue().front(), offer.minigame);
        // Taken back so that the next pass again finds a queue of exactly one. Left set, the
        // second pass would see two offers.
        unlocks->SetUnlocked(offer.unlock, false, false, false);
    }
}

// The memory cards, the cups and the small mahjong board read whole from the shipped file: every
// card has a place, and the board has its tile sets, layout and goals.
TEST_F(MinigameFiles, TheShippedCardsCupsAndBoardReadWhole)
{
    // Stands before the mount and the load, so the check for refusals covers everything logged
    // while reading.
    TestSupport::LogLines log;
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    MakeManager();
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    EXPECT_FALSE(log.Has("refused")) << log.text;
    const auto memory = std::dynamic_pointer_cast<Minigames::MemoryMinigame>(manager->Get(L"MEMORY_LANTERNS"));
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->places.size(), 12u);
    ASSERT_EQ(memory->cards.size(), 12u);
    // Matching cards lie side by side in the list: 0 with 1, 2 with 3, up to 10 with 11. The
    // asserted size of 12 keeps card + 1 in range.
    for (size_t card = 0; card < 12; card += 2)
        EXPECT_TRUE(memory->cards[card]->Matches(*memory->cards[card + 1])) << card;
    const auto cups = std::dynamic_pointer_cast<Minigames::HuetchenMinigame>(manager->Get(L"HUETCHEN_CUPS"));
    ASSERT_TRUE(cups);
    EXPECT_EQ(cups->cards.size(), 3u);
    EXPECT_EQ(cups->rounds.size(), 3u);
    EXPECT_TRUE(cups->cards.front()->isGoal);
    const auto board = std::dynamic_pointer_cast<Minigames::MahjonggMinigame>(manager->Get(L"MAHJONGG_KNOT"));
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->settings->HasSteinSet()) << "the game's tile sets";
    EXPECT_EQ(board->levelParams->levelFile, L"level\\minigame_knot.xml");
    EXPECT_EQ(board->goals->GetGoals().size(), 2u);
    // Each pointer is converted to the base type because a braced list needs elements of a single
    // type, here one pair type for three kinds of minigame.
    for (const auto& [minigame, tutorial] : {std::pair{std::shared_ptr<Minigames::Minigame>(memory), L"MG_MEMORY"},
                                             std::pair{std::shared_ptr<Minigames::Minigame>(cups), L"MG_HUETCHEN"},
                                             std::pair{std::shared_ptr<Minigames::Minigame>(board), L"MG_MAHJONGG"}})
    {
        ASSERT_TRUE(minigame->tutorial);
        EXPECT_EQ(minigame->tutorial->Name, tutorial);
    }
}

// The short card game reads with its style, its two goals, its table and goal rows; the card
// screen's games are card minigames too and share one style manager.
TEST_F(MinigameFiles, TheShippedShortCardGameReadsWithItsStyleGoalsAndTable)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    MakeManager();
    TestSupport::LogLines log;
    manager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    const auto cards = std::dynamic_pointer_cast<Minigames::SolitaireMinigame>(manager->Get(L"SOLITAIRE_SHORT"));
    ASSERT_TRUE(cards);
    EXPECT_FALSE(cards->styleManager) << "the card sets are read at the first start";
    // Starts as false, so the check after the call proves that SharedStyles set it through the
    // reference.
    bool loaded = false;
    const auto styles = Minigames::SolitaireMinigame::SharedStyles(cards->styleFile, loaded);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(styles->GetActualKartenset());
    EXPECT_EQ(cards->goals->GetGoals().size(), 2u) << "no win goal added to a hard one";
    // Opens the level file that the minigame names, which shows that the name leads to a readable
    // file in the mounted data and not just that some text was stored.
    Engine::XML::Node level;
    EXPECT_TRUE(level.Load(cards->levelFile));
    EXPECT_EQ(cards->rootWindowName, L"TABLE");
    ASSERT_TRUE(cards->tutorial);
    EXPECT_EQ(cards->tutorial->Name, L"MG_SOLITAIRE");
    std::shared_ptr<Engine::GUIWindow> prefab;
    ASSERT_TRUE(cards->guiSystem->GetPrefab(prefab, L"SOLITAIRE_GAME"));
    // The root window name checked above is only of use if the game prefab really contains a
    // window called TABLE.
    std::shared_ptr<Engine::GUIWindow> table;
    EXPECT_TRUE(prefab->GetSubWindow(table, L"TABLE"));
    ASSERT_TRUE(cards->guiSystem->GetPrefab(prefab, L"SOLITAIRE_GUI"));
    std::shared_ptr<Engine::GUIWindow> row;
    EXPECT_TRUE(prefab->GetSubWindow(row, L"GOAL_INPROGRESS_TEXT_9"));
    const auto klondike = std::dynamic_pointer_cast<Minigames::SolitaireMinigame>(manager->Get(L"SOLITAIRE_KLONDIKE"));
    ASSERT_TRUE(klondike) << "the card screen's games are card minigames too";
    EXPECT_EQ(Minigames::SolitaireMinigame::SharedStyles(klondike->styleFile, loaded), styles)
        << "one style manager for every card game of the file";
    // Checked last, so that it also covers lines logged while the styles and the level were read
    // above.
    EXPECT_FALSE(log.Has("did not load")) << log.text;
}
