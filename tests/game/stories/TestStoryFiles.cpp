/*
 * Loads stories through mounted folders, where other tests can hand the manager parsed text. The
 * first two tests let the manager search for story files by pattern, the third hands it parsed
 * stories that name a particle file in the mounted folder. In each the folder is mounted before
 * the load, as that is when the files are looked for. The shipped data is then played like a
 * player would, by unlocks, menu events and steps of time, and the fixture's menus, sounds and
 * windows tell what happened.
 */
#include "StoryFixture.h"

#include "engine/engine/io/FileSystems.h"
#include "support/BuildPaths.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

using namespace StoryTest;

namespace
{
    using StoryFiles = StoryFixture;
}

TEST_F(StoryFiles, ADamagedFileIsSkippedAndTheOthersLoad)
{
    TestSupport::TempFolder folder;
    // The root lacks its opening bracket and the text breaks off inside the STORY tag, so no
    // well-formed document can come of it.
    folder.Write("story_a.str", "STORIES <STORY NAME=\"BROKEN\"");
    folder.Write("story_b.str", "<STORIES><STORY_OPTIONS NEXT_PART_EVENT=\"ON\"/><STORY NAME=\"GOOD\"/></STORIES>");
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    Make();
    manager->LoadFromFiles(L"story*.str", Engine::FileSearchFlags::DEFAULT);
    EXPECT_FALSE(manager->Get(L"BROKEN"));
    EXPECT_TRUE(manager->Get(L"GOOD"));
    // ON comes from story_b.str. That file does not name the stop event, so this one must still
    // have its default.
    EXPECT_EQ(manager->nextPartEvent, L"ON");
    EXPECT_EQ(manager->stopStoryEvent, L"STOP_STORY_EVENT") << "a later file changes only what it names";
}

// The shipped story reads whole (every part finds its windows, every switch its parts), the
// intro waits at once and the others after their chapters, and each plays to its end by
// "Next" with a sound per panel (the closing one strikes the clock and fires), back to the map.
TEST_F(StoryFiles, TheShippedStoryReadsWholeAndEachScenePlaysToTheMap)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 100, true);
    manager = std::make_unique<Stories::StoryManager>(gui.get(), menus, unlocks);
    // Captures the log from before the load on, so that complaints about windows or parts that are
    // not found end up in log.text.
    TestSupport::LogLines log(Engine::LogThreshold::L0);
    manager->LoadFromFiles(L"story*.str", Engine::FileSearchFlags::DEFAULT);
    EXPECT_FALSE(log.Has("WAR")) << log.text;
    EXPECT_FALSE(log.Has("ERR")) << log.text;
    EXPECT_EQ(manager->GetAll().size(), 4u);
    EXPECT_EQ(manager->menuToSetAtEnd, L"SPIELAUSWAHL");
    EXPECT_FLOAT_EQ(manager->removeWindowAfter, 0.5f);
    // Only the intro needs no unlock; the other three stories must not be in the queue yet.
    ASSERT_EQ(manager->GetStartQueue().size(), 1u);
    EXPECT_EQ(manager->GetStartQueue().front()->GetName(), L"STORY_INTRO");
    // A story, the unlock that makes it startable (empty if it is startable from the load on) and
    // how many panels it shows.
    struct Scene
    {
        const wchar_t* name;
        const wchar_t* opens;
        size_t panels;
    };
    // The order counts: each scene ends with its story marked as played, and the next one opens by
    // its own chapter.
    for (const Scene& scene :
         {Scene{L"STORY_INTRO", L"", 4}, Scene{L"STORY_HARBOUR", L"KAPITEL_1_FINISHED", 3},
          Scene{L"STORY_OBSERVATORY", L"KAPITEL_2_FINISHED", 3}, Scene{L"STORY_OUTRO", L"KAPITEL_3_FINISHED", 4}})
    {
        SCOPED_TRACE(std::string(scene.name, scene.name + std::wcslen(scene.name)));
        // Nothing may be startable before the chapter's unlock is set, which also shows that the
        // scene played before has left the queue.
        if (*scene.opens)
        {
            EXPECT_FALSE(manager->HasStartableStory());
            unlocks->SetUnlocked(scene.opens, true, false, false);
        }
        // The sounds and the active menu still stand as the last scene left them. Without
        // clearing, the sounds of two scenes would be counted together.
        sound->waves.clear();
        menus->active = L"HAUPTMENU";
        ASSERT_TRUE(manager->StartNextStory());
        EXPECT_EQ(manager->GetCurrent()->GetName(), scene.name);
        EXPECT_EQ(menus->active, L"STORY");
        // The start itself shows the first panel, so four panels take three events to reach the
        // last one. The event after the loop then ends the story.
        for (size_t panel = 1; panel < scene.panels; ++panel)
            menus->ThrowEvent(L"NEXT_PART_EVENT");
        ASSERT_TRUE(manager->IsStoryCurrent());
        Step(0.1);
        EXPECT_FALSE(manager->GetCurrent()->GetParticles().GetLiveParticles().empty()) << "sparkles on the last panel";
        const std::vector<std::wstring> sounds = Sounds();
        EXPECT_EQ(sounds.size(), scene.panels) << "a sound per panel";
        menus->ThrowEvent(L"NEXT_PART_EVENT");
        EXPECT_FALSE(manager->IsStoryCurrent());
        EXPECT_EQ(menus->active, L"SPIELAUSWAHL");
        EXPECT_TRUE(Unlocked(scene.name));
        // Longer than the 0.5 of removeWindowAfter, so the window of the ended story is gone
        // before the next scene and before the count at the end.
        Step(0.6);
    }
    // An unlock apart from STORY_OUTRO, which the loop has already checked.
    EXPECT_TRUE(Unlocked(L"OUTRO"));
    EXPECT_FALSE(manager->HasStartableStory());
    EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 0u);
}

// Stories of one file that name one particle file each get its recipes; a story file loaded after
// the particle file changed gets the new ones, not those read for the file before.
TEST_F(StoryFiles, StoriesNamingOneParticleFileEachGetItsRecipesAsItStandsAtTheirLoad)
{
    TestSupport::TempFolder folder;
    // Writes fx.par anew with a single spawn recipe of the given name, in place of the one before.
    const auto particleFile = [&folder](const char* recipe) {
        folder.Write("fx.par", std::string("<PARTIKELSYSTEM><PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"SPARK\">"
                                           "<LIFETIME MIN=\"1\" MAX=\"1\"/></PARTIKEL></PARTIKEL_PREFABS></PREFABS>"
                                           "<PARTIKEL_TO_SPAWN NAME=\"") +
                                   recipe + "\" A=\"SPARK\" COUNT=\"3\"/></PARTIKELSYSTEM>");
    };
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(folder.Root(), 100, true);
    Make();
    const auto storyFile = [](const std::wstring& first, const std::wstring& second) {
        std::wstring stories;
        for (const std::wstring& name : {first, second})
            stories += L"<STORY NAME=\"" + name + L"\"><PARTIKELSYSTEM_FILE FILE_NAME=\"fx.par\"/></STORY>";
        return Parse(L"<STORIES>" + stories + L"</STORIES>");
    };
    // Tells whether the story knows FIRST and whether it knows SECOND, so a mix of old and new
    // recipes would show as two trues.
    const auto recipes = [this](const std::wstring& story) {
        Misc::PartikelManager& particles = manager->Get(story)->GetParticles();
        return std::vector<bool>{particles.GetPartikelToSpawn(L"FIRST") != nullptr,
                                 particles.GetPartikelToSpawn(L"SECOND") != nullptr};
    };
    particleFile("FIRST");
    manager->Load(storyFile(L"A1", L"A2"));
    // Changed between the two loads: recipes kept from the first load would give B1 and B2 FIRST.
    particleFile("SECOND");
    manager->Load(storyFile(L"B1", L"B2"));
    // All four are looked at after the second load, so A1 and A2 must also have kept FIRST
    // although the file now says SECOND.
    for (const auto& [story, first] : {std::pair{L"A1", true}, {L"A2", true}, {L"B1", false}, {L"B2", false}})
    {
        SCOPED_TRACE(std::string(story, story + std::wcslen(story)));
        ASSERT_TRUE(manager->Get(story));
        EXPECT_EQ(recipes(story), (std::vector<bool>{first, !first}));
    }
}
