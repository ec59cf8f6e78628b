/*
 * Loads particle files into managers, checks the prefabs and settings they leave, and runs shipped
 * effects frame by frame. The small cases parse XML text or write files into a mounted temporary
 * folder and need no renderer. The shipped file names textures and animations, so its fixture
 * first mounts the game's folders and installs a fake renderer with a texture manager, and
 * afterwards clears what went into the engine, which outlives each test. Content warnings are
 * counted from the point where a Warnings object is made, so it must stand before the load.
 */
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelForceField.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnParams.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/render/texture/Texture2D.h"

#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include "ParticleFixtures.h"
#include "ParticleRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Misc::PartikelManager;
using ParticleTests::Frame;
using ParticleTests::Parse;

namespace
{
    // The list of file systems is made before anything can make the engine singleton, so that the
    // engine is torn down first at exit: its release empties that list.
    const bool kPartikelManagerFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // Widens character by character without converting an encoding, so the text has to be ASCII.
    std::wstring Wide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // Particle files written into a mounted folder of their own.
    class ParticleFiles : public ::testing::Test
    {
    protected:
        void SetUp() override { TestSupport::MountList::MountFolder(folder.Root(), 100, true); }

        void Write(const std::string& name, const std::string& text) { folder.Write(name, text); }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
    };
}

TEST_F(ParticleFiles, FilesAddUpAndLaterPartsReplaceEarlierOnesButNotParticles)
{
    Write("first.par", "<PARTIKELSYSTEM><PREFABS>"
                       "<SPLINE_PREFABS><SPLINE NAME=\"PATH\"><CONTROLPOINT DATA=\"0 0\"/></SPLINE></SPLINE_PREFABS>"
                       "<PARTIKELSOUND_PREFABS><PARTIKELSOUND NAME=\"S\" A=\"a\"/></PARTIKELSOUND_PREFABS>"
                       "<PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"P\"/></PARTIKELSPAWNPARAMS_PREFABS>"
                       "<FORCEFIELD_PREFABS><FORCEFIELD NAME=\"F\"/></FORCEFIELD_PREFABS>"
                       "<PARTIKEL_PREFABS><PARTIKEL NAME=\"X\" EBENE=\"1\"/><PARTIKEL/></PARTIKEL_PREFABS>"
                       "</PREFABS></PARTIKELSYSTEM>");
    Write(
        "second.par",
        "<PARTIKELSYSTEM><PREFABS>"
        "<SPLINE_PREFABS><SPLINE NAME=\"PATH\"><CONTROLPOINT DATA=\"0 0\"/><CONTROLPOINT DATA=\"1 0\" POSITION=\"1\"/>"
        "</SPLINE></SPLINE_PREFABS>"
        "<PARTIKELSOUND_PREFABS><PARTIKELSOUND NAME=\"S\" A=\"b\" B=\"c\"/></PARTIKELSOUND_PREFABS>"
        "<PARTIKEL_PREFABS><PARTIKEL NAME=\"X\" EBENE=\"2\"/><PARTIKEL NAME=\"Y\" PREFAB=\"X\"/></PARTIKEL_PREFABS>"
        "</PREFABS></PARTIKELSYSTEM>");
    PartikelManager manager;
    ASSERT_TRUE(manager.LoadFile(L"first.par"));
    ASSERT_TRUE(manager.LoadFile(L"second.par"));

    // The later spline takes the place of the earlier one: 2 points, not 1 + 2 = 3.
    EXPECT_EQ(2u, manager.GetSpline(L"PATH")->controlPoints.size());
    // Sounds of one name are added up instead: \"a\" from the first file, \"b\" and \"c\" from the
    // second.
    EXPECT_EQ(3u, manager.GetSound(L"S")->soundNames.size());
    EXPECT_NE(nullptr, manager.GetSpawnParams(L"P"));
    EXPECT_NE(nullptr, manager.GetForceField(L"F"));
    // For particles the first one of a name stays, so EBENE is still 1 and not the 2 of the second
    // file.
    EXPECT_EQ(1.0f, manager.Get(L"X")->layer);
    // A later file extends the prefabs of an earlier one.
    EXPECT_EQ(1.0f, manager.Get(L"Y")->layer);
    // A prefab without a name is kept under its id.
    EXPECT_EQ(3u, manager.GetAll().size());
    EXPECT_EQ(nullptr, manager.GetSpawnParams(L"Q"));
    // Each kind of prefab has names of its own: X is there as a particle, but asking for it as
    // another kind gives null.
    EXPECT_EQ(nullptr, manager.GetPartikelToSpawn(L"X"));
}

TEST_F(ParticleFiles, AMissingOrDamagedFileLeavesWhatLoaded)
{
    Write(
        "good.par",
        "<PARTIKELSYSTEM><PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"X\"/></PARTIKEL_PREFABS></PREFABS></PARTIKELSYSTEM>");
    Write("broken.par", "<PARTIKELSYSTEM><PREFABS><PARTIKEL_PREF");
    PartikelManager manager;
    ParticleTests::Warnings warnings;
    EXPECT_TRUE(manager.LoadFile(L"good.par"));
    EXPECT_FALSE(manager.LoadFile(L"missing.par"));
    // What the load returns for the cut off file is left open; the test only asks that the earlier
    // prefab stays and no other joins it.
    manager.LoadFile(L"broken.par");
    EXPECT_NE(nullptr, manager.Get(L"X"));
    EXPECT_EQ(1u, manager.GetAll().size());
    // A file that cannot be found or parsed does not count as a warning about particle content.
    EXPECT_EQ(0u, warnings.Count());
}

TEST_F(ParticleFiles, TextureAndAnimationFilesWithoutARendererAreSkipped)
{
    Write("p.tex", "<TEXTURES><TEXTUR2D NAME=\"DOT\" FILE_NAME=\"dot.png\"/></TEXTURES>");
    Write("p.anim", "<ANIMATIONS/>");
    // Two of the named files exist and one does not. The prefab stands after them, so it is found
    // only if the load goes on past all three.
    Write("p.par", "<PARTIKELSYSTEM><TEXTURE_FILE FILE_NAME=\"p.tex\"/><ANIMATIONS_FILE FILE_NAME=\"p.anim\"/>"
                   "<TEXTURE_FILE FILE_NAME=\"none.tex\"/>"
                   "<PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"X\"/></PARTIKEL_PREFABS></PREFABS></PARTIKELSYSTEM>");
    PartikelManager manager;
    ParticleTests::Warnings warnings;
    EXPECT_TRUE(manager.LoadFile(L"p.par"));
    EXPECT_NE(nullptr, manager.Get(L"X"));
    EXPECT_EQ(0u, warnings.Count());
}

TEST(PartikelManager, ReadsItsSettings)
{
    // A GUI system without windows: names can be looked up in it, but none is found.
    PartikelManager manager(std::make_shared<Engine::GUISystem>());
    // The values before any load, each of which the file below then changes.
    EXPECT_DOUBLE_EQ(1.0 / 60.0, manager.GetTimeStep());
    EXPECT_EQ(Engine::GUIDrawStep::POST_WINDOW, manager.GetDrawStep());
    EXPECT_FALSE(manager.UsesRelativeCoords());
    EXPECT_TRUE(manager.IsDrawing());
    EXPECT_EQ(1.0f, manager.GetSpawnRate());

    ParticleTests::Warnings warnings;
    manager.Load(
        Parse(L"<R><PROPERTYS WINDOW=\"NOWHERE\" DRAW_ON_STEP=\"ALL_WINDOW\" USE_RELATIV_COORDS=\"1\" DRAW=\"0\" "
              L"SPAWN_RATE=\"0.5\" TIME_STEPS=\"0.02\"><WINDOWS A=\"GONE\"/></PROPERTYS></R>"));
    EXPECT_EQ(Engine::GUIDrawStep::ALL_WINDOW, manager.GetDrawStep());
    EXPECT_TRUE(manager.UsesRelativeCoords());
    EXPECT_FALSE(manager.IsDrawing());
    EXPECT_EQ(0.5f, manager.GetSpawnRate());
    EXPECT_DOUBLE_EQ(0.02, manager.GetTimeStep());
    // Windows that are not there add nothing, without a word.
    EXPECT_EQ(nullptr, manager.GetMainWindow());
    EXPECT_TRUE(manager.GetDrawWindows().empty());
    EXPECT_EQ(0u, warnings.Count());
}

TEST(PartikelManager, TimeStepsThatCouldNotEndAFrameAreRefused)
{
    struct Case
    {
        const wchar_t* text;
        double step;
        uint32_t warnings;
    };
    // Two different answers to a bad step. What is no positive finite number, with 1e999 too large
    // for a double, falls back to the default of 1/60. The positive but too small 0.0001 is raised
    // to the minimum instead. Both give one warning; 0.001 is still taken as it stands.
    const Case cases[] = {
        {L"0.05", 0.05, 0},        {L"0", 1.0 / 60.0, 1},
        {L"-0.1", 1.0 / 60.0, 1},  {L"inf", 1.0 / 60.0, 1},
        {L"nan", 1.0 / 60.0, 1},   {L"1e999", 1.0 / 60.0, 1},
        {L"words", 1.0 / 60.0, 1}, {L"0.0001", PartikelManager::kMinTimeStep, 1},
        {L"0.001", 0.001, 0},
    };
    for (const Case& c : cases)
    {
        PartikelManager manager;
        ParticleTests::Warnings warnings;
        manager.Load(Parse(std::wstring(L"<R><PROPERTYS TIME_STEPS=\"") + c.text + L"\"/></R>"));
        EXPECT_DOUBLE_EQ(c.step, manager.GetTimeStep()) << std::wstring(c.text).size();
        EXPECT_EQ(c.warnings, warnings.Count()) << std::wstring(c.text).size();
    }
}

// The game's own particle file, with the images the build draws, on a renderer without a device.
class ShippedParticles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mounted before any manager is made, since the particle file and the files it names are
        // looked up by relative paths.
        TestSupport::MountList::MountFolder(Wide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 200, true);
        TestSupport::MountList::MountFolder(Wide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 100, true);
        renderer = std::make_shared<Fakes::Renderer>(&params, Engine());
        // The texture manager has to be there before a particle file is loaded, because the
        // TEXTURE_FILE entries put their textures into it.
        renderer->InstallTextureManager();
        ASSERT_TRUE(Engine()->GetDisplay()->InstallRenderer(renderer));
    }

    void TearDown() override
    {
        // Loading puts these animations into the engine's manager, which lives on after the test.
        // Left there, the next test would meet them with the textures of a renderer that is gone.
        // An animation added to the shipped files needs its name here too.
        for (const wchar_t* name : {L"GLOW", L"SPARK", L"RING", L"TWINKLE"})
            Engine()->GetAnimationManager()->Remove(name);
        Engine()->GetDisplay()->UninstallRenderer(renderer);
    }

    static Engine::MyEngine* Engine() { return Engine::MyEngine::GetInstance(); }

    TestSupport::MountList mounts;
    // Declared before the renderer, which keeps their address, so that they are destroyed after
    // it.
    Engine::DisplayBaseParams params;
    std::shared_ptr<Fakes::Renderer> renderer;
};

TEST_F(ShippedParticles, LoadEveryPartTheyNameWithoutAWarning)
{
    PartikelManager manager;
    ParticleTests::Warnings warnings;
    ASSERT_TRUE(manager.LoadFile(L"partikel\\partikel.par"));
    EXPECT_EQ(0u, warnings.Count());

    EXPECT_TRUE(manager.UsesRelativeCoords());
    EXPECT_EQ(Engine::GUIDrawStep::POST_WINDOW, manager.GetDrawStep());
    EXPECT_NEAR(1.0 / 60.0, manager.GetTimeStep(), 1e-9);

    for (const wchar_t* name : {L"GLOW", L"SPARK", L"RING", L"TWINKLE"})
    {
        // The manager hands out a weak pointer; locking it gives null when there is no such
        // texture.
        const std::shared_ptr<Engine::Texture2D> texture = renderer->GetTextureManager()->GetTexture2D(name).lock();
        ASSERT_NE(nullptr, texture) << std::wstring(name).size();
        const std::shared_ptr<Engine::Animation2D> animation = Engine()->GetAnimationManager()->Get(name);
        ASSERT_NE(nullptr, animation) << std::wstring(name).size();
        EXPECT_EQ(std::wstring(name) == L"TWINKLE" ? 4u : 1u, animation->frames.size());
    }

    // The exact counts here and below belong to the shipped file, so a prefab added to it or taken
    // out means changing them.
    EXPECT_EQ(3u, manager.GetSplinePrefabs().size());
    EXPECT_TRUE(manager.GetSpline(L"RING_PATH")->loop);
    for (const wchar_t* name : {L"MANA_SPLINE", L"MANA_SPLINE2"})
    {
        const std::shared_ptr<PartikelManager::Spline> arc = manager.GetSpline(name);
        ASSERT_NE(nullptr, arc);
        EXPECT_EQ(1.0f, arc->length);
        // Both arcs have length 1 and end at (1, 0), a plain form that can be fitted between any
        // two places, as the flight to the goal does with MANA_SPLINE.
        EXPECT_EQ(cml::vector2f(1.0f, 0.0f), arc->GetValue(1.0f).data);
    }
    // The two arcs bend to opposite sides.
    EXPECT_LT(manager.GetSpline(L"MANA_SPLINE")->GetValue(0.5f).data[1] *
                  manager.GetSpline(L"MANA_SPLINE2")->GetValue(0.5f).data[1],
              0.0f);

    EXPECT_EQ(2u, manager.GetSoundPrefabs().size());
    EXPECT_EQ(4u, manager.GetSpawnParamsPrefabs().size());
    const std::shared_ptr<Misc::PartikelSpawnParams> burst = manager.GetSpawnParams(L"BURST_RING");
    ASSERT_NE(nullptr, burst);
    EXPECT_TRUE(burst->circle && burst->killSpawnerOnMaxCount && burst->maxCountDrawn);
    // By the rule of one child fewer than the maximum, a count of 13 makes 12 children.
    EXPECT_EQ(13.0f, burst->maxCountRange.min);
    EXPECT_EQ(1u, manager.GetForceFieldPrefabs().size());

    EXPECT_EQ(14u, manager.GetAll().size());
    // The closing story's fireworks over the map go when the map is left.
    const std::shared_ptr<Misc::PartikelToSpawn> fireworks = manager.GetPartikelToSpawn(L"OUTRO_FIREWORKS");
    ASSERT_NE(nullptr, fireworks);
    EXPECT_TRUE(fireworks->killAtEnd);
    EXPECT_NE(nullptr, manager.Get(L"FIREWORK_ROCKET"));
    for (const wchar_t* ready : {L"BONUS_1_READY", L"BONUS_2_READY", L"BONUS_3_READY", L"BONUS_4_READY"})
        EXPECT_NE(nullptr, manager.Get(ready)) << "a bonus the pairs paid for bursts into stars";
    const std::shared_ptr<Misc::Partikel> star = manager.Get(L"STAR");
    ASSERT_NE(nullptr, star);
    EXPECT_TRUE(star->isCharacter);
    EXPECT_EQ(L'\x2605', star->character);
    const std::shared_ptr<Misc::Partikel> normal = manager.Get(L"STEIN_MATCH_NORMAL");
    const std::shared_ptr<Misc::Partikel> bonus = manager.Get(L"STEIN_MATCH_BONUS");
    const std::shared_ptr<Misc::Partikel> goal = manager.Get(L"STEIN_MATCH_GOAL");
    ASSERT_TRUE(normal && bonus && goal);
    EXPECT_EQ((std::vector<std::wstring>{L"GLOW"}), normal->animationNames);
    // Compares the pointers: both prefabs share one sound object, so a change to it through one
    // would show in the other.
    EXPECT_EQ(normal->sounds[0], goal->sounds[0]);
    ASSERT_NE(nullptr, normal->sounds[0]);
    EXPECT_EQ(L"SPARKLE", normal->sounds[0]->soundNames.front());
    EXPECT_EQ((std::vector<std::wstring>{L"TRAIL", L"STAR_TRAIL"}), bonus->spawnParamNames);
    ASSERT_NE(nullptr, goal->forceField);
    // The force field points back to the prefab that holds it, and with a plain pointer, so the
    // two do not keep each other alive.
    EXPECT_EQ(goal.get(), goal->forceField->owner);
    ASSERT_NE(nullptr, goal->sounds[2]);
    EXPECT_EQ(nullptr, normal->sounds[2]);
    EXPECT_GT(goal->sizeSource.first[0], normal->sizeSource.first[0]);
}

TEST_F(ShippedParticles, AGoalTilesGlowFliesToTheGoalTrailingSparksAndBurstsIntoStars)
{
    PartikelManager manager;
    ASSERT_TRUE(manager.LoadFile(L"partikel\\partikel.par"));
    // Both places are in relative coordinates, with 1 for the full width or height.
    const cml::vector2f start(0.2f, 0.6f);
    const cml::vector2f goal(0.88f, 0.08f);
    const std::shared_ptr<Misc::Partikel> glow =
        manager.ClonePrefabWithFittedSpline(L"STEIN_MATCH_GOAL", L"MANA_SPLINE", start, goal);
    ASSERT_NE(nullptr, glow);
    // The clone comes unstarted. Start puts it on the beginning of the fitted spline, and it is
    // added to the manager only after that.
    glow->Start(Misc::PartikelSpawnInfo());
    EXPECT_NEAR(0.0f, (glow->position - start).length(), 1e-4f);
    manager.AddPartikel(glow);

    size_t mostSparks = 0;
    cml::vector2f last = glow->position;
    // One second at most. A glow still alive by then fails the check after the loop instead of
    // keeping it running.
    for (int frame = 0; frame < 60 && !glow->IsDead(); ++frame)
    {
        // Kept from before the frame, so after the loop it is the last place the glow had while
        // alive, one frame short of its end. That is why the distance to the goal may be up to
        // 0.05.
        last = glow->position;
        Frame(manager, 1.0 / 60.0);
        size_t sparks = 0;
        // The comparison adds 1 or 0. The largest number in any one frame is kept, since sparks
        // come and go during the flight.
        for (const auto& particle : manager.GetLiveParticles())
            sparks += particle->GetName() == L"SPARK";
        mostSparks = std::max(mostSparks, sparks);
    }
    EXPECT_TRUE(glow->IsDead());
    EXPECT_LT((last - goal).length(), 0.05f);
    EXPECT_GT(mostSparks, 5u);
    // Stars made in the frame in which the glow died may still be pending; a frame of zero seconds
    // makes them live without ageing them.
    Frame(manager, 0.0);
    size_t stars = 0;
    for (const auto& particle : manager.GetLiveParticles())
        stars += particle->GetName() == L"STAR";
    EXPECT_GE(stars, 6u);
    EXPECT_LE(stars, 12u);
}

TEST_F(ShippedParticles, TheIntroSpreadsGlowsFromTheMiddleAlongTheRing)
{
    PartikelManager manager;
    ASSERT_TRUE(manager.LoadFile(L"partikel\\partikel.par"));
    const std::shared_ptr<Misc::PartikelToSpawn> intro = manager.GetPartikelToSpawn(L"MAHJONGG_INTRO");
    ASSERT_NE(nullptr, intro);
    // Spawning goes through the prefab and is given the manager that takes the particles. What it
    // made is remembered in the prefab's own list, checked next.
    intro->Spawn({&manager}, true);
    EXPECT_FALSE(intro->spawned.empty());
    for (int frame = 0; frame < 60; ++frame)
        Frame(manager, 1.0 / 60.0);
    size_t glows = 0;
    for (const auto& particle : manager.GetLiveParticles())
        if (particle->GetName() == L"INTRO_GLOW")
        {
            ++glows;
            // Near the ring of radius 0.3 about the middle.
            const float radius = (particle->position - cml::vector2f(0.5f, 0.5f)).length();
            // A band of 0.15 to either side of the ring's 0.3: wide enough for scatter, yet it
            // shuts out a glow that stayed in the middle.
            EXPECT_GT(radius, 0.15f);
            EXPECT_LT(radius, 0.45f);
        }
    // Without this the loop would pass with no glow at all, as the radius is checked only for
    // those found.
    EXPECT_GT(glows, 3u);
}

TEST_F(ShippedParticles, TheClosingFireworksGoOnFiringForSeveralSeconds)
{
    PartikelManager manager;
    ASSERT_TRUE(manager.LoadFile(L"partikel\\partikel.par"));
    const std::shared_ptr<Misc::PartikelToSpawn> fireworks = manager.GetPartikelToSpawn(L"OUTRO_FIREWORKS");
    ASSERT_NE(nullptr, fireworks);
    fireworks->Spawn({&manager}, true);
    // The first volley is over within two and a half seconds; rockets still rise after it.
    size_t lateRockets = 0;
    for (int frame = 0; frame < 6 * 60; ++frame)
    {
        Frame(manager, 1.0 / 60.0);
        // Skips the first three seconds, half a second more than the first volley takes, so that
        // none of its rockets is counted.
        if (frame < 3 * 60)
            continue;
        for (const auto& particle : manager.GetLiveParticles())
            lateRockets += particle->GetName() == L"FIREWORK_ROCKET";
    }
    // A rocket is counted again in each frame it lives through, so the sum is no number of
    // rockets; only its being above zero says anything.
    EXPECT_GT(lateRockets, 0u);
}
