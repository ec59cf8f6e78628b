/*
 * Runs spawn recipes and spawn shapes against small XML documents and checks which particles come
 * out. A test parses its text into a PartikelManager, fetches a recipe by name, calls Spawn with
 * the managers to take prefabs from, and then looks at the recipe's own list or at the live list
 * after a frame. A recipe draws from its attribute texts, settings such as COUNT included, so
 * several checks allow for draws that make nothing. The shape tests ask for spawn points directly,
 * without a recipe.
 */
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSounds.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/display/DisplayParams.h"

#include "support/FakeRenderer.h"
#include "support/LogLines.h"
#include "support/MemoryTextures.h"

#include "ParticleRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

using Misc::Partikel;
using Misc::PartikelManager;
using Misc::PartikelToSpawn;
using ParticleTests::Frame;
using ParticleTests::Parse;

namespace
{
    // The comma expression calls FileSystems::Get() while the globals of this file are set up and
    // keeps only the true, so the call comes before the MyEngine::GetInstance() in the last test.
    const bool kSpawnRecipesFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // Particle prefabs A and B, long-lived, and whatever recipes the test adds.
    std::wstring File(const std::wstring& recipes, const std::wstring& prefabs = L"<PARTIKEL NAME=\"A\"/>"
                                                                                 L"<PARTIKEL NAME=\"B\"/>")
    {
        // The recipes stand beside PREFABS, not inside it. PATH runs flat from (0, 0) to (1, 0),
        // so a y other than 0 on a particle's path must come from the recipe's positions.
        return L"<R><PREFABS><SPLINE_PREFABS><SPLINE NAME=\"PATH\"><CONTROLPOINT DATA=\"0 0\" POSITION=\"0\"/>"
               L"<CONTROLPOINT DATA=\"1 0\" POSITION=\"1\"/></SPLINE></SPLINE_PREFABS><PARTIKEL_PREFABS>" +
               prefabs + L"</PARTIKEL_PREFABS></PREFABS>" + recipes + L"</R>";
    }

    std::vector<std::shared_ptr<Partikel>> Joined(PartikelManager& manager)
    {
        // A frame of zero seconds gives the manager its turn to take in new particles without
        // using up any lifetime. The result is a copy, so a loop over it does not depend on the
        // manager's own list.
        Frame(manager, 0.0);
        return manager.GetLiveParticles();
    }
}

TEST(PartikelSounds, PlayCountNamesArePlayedFromTheSettingsTextsToo)
{
    Misc::PartikelSounds sound(nullptr);
    sound.Load(Parse(L"<ON_KILL A=\"BEEP\" PLAY_COUNT=\"2\"/>"));
    EXPECT_EQ((std::vector<std::wstring>{L"BEEP", L"2"}), sound.soundNames);
    sound.Play();
    EXPECT_EQ(2u, sound.playedCount);
    sound.playCount = 0;
    sound.Play();
    EXPECT_EQ(2u, sound.playedCount);
    // The names cap the plays: nine are asked for but only BEEP and 2 are there, so playedCount
    // goes from 2 to 4. The count of 0 before it added nothing.
    sound.playCount = 9;
    sound.Play();
    EXPECT_EQ(4u, sound.playedCount);
}

TEST(SpawnRecipes, ACountOfThreeMayStartOnePrefabThreeTimes)
{
    PartikelManager manager;
    manager.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"A\" X=\"B\" COUNT=\"3\"/>")));
    const auto recipe = manager.GetPartikelToSpawn(L"A");
    ASSERT_NE(nullptr, recipe);
    // Each draw picks among the texts A, B and 3, and the last makes no particle. With even odds a
    // run gives three of one prefab in 2 of 27 cases, so thirty runs are tried, and the fixed seed
    // repeats the same std::rand sequence.
    std::srand(7);
    bool threeOfOne = false;
    for (int run = 0; run < 30; ++run)
    {
        recipe->Spawn({&manager}, true);
        std::set<std::wstring> names;
        size_t made = 0;
        for (const auto& particle : Joined(manager))
        {
            names.insert(particle->GetName());
            particle->dead = true;
            ++made;
        }
        // A frame with real time lets the manager drop the particles marked dead above. If they
        // stayed, made would count earlier runs too and pass the limit of 3.
        Frame(manager, 1.0 / 60.0);
        EXPECT_LE(made, 3u);
        threeOfOne = threeOfOne || (made == 3 && names.size() == 1);
    }
    EXPECT_TRUE(threeOfOne);
}

TEST(SpawnRecipes, AnInactiveRunLetsGoAndKillsOnlyWithKillAtEnd)
{
    for (const bool kill : {false, true})
    {
        PartikelManager manager;
        manager.Load(Parse(File(std::wstring(L"<PARTIKEL_TO_SPAWN NAME=\"A\" COUNT=\"2\" KILL_AT_END=\"") +
                                (kill ? L"1" : L"0") + L"\"/>")));
        const auto recipe = manager.GetPartikelToSpawn(L"A");
        recipe->Spawn({&manager}, true);
        // Only the name "A" of the three names makes a particle.
        const size_t started = recipe->spawned.size();
        recipe->Spawn({&manager}, false);
        EXPECT_TRUE(recipe->spawned.empty());
        for (const auto& particle : Joined(manager))
            EXPECT_EQ(kill, particle->IsDead());
        // Compared with started, not with COUNT, because a draw may hit a settings text. Killed
        // particles are still listed after the single zero-second frame.
        EXPECT_EQ(started, manager.GetLiveParticles().size());
    }
}

TEST(SpawnRecipes, SubRecipesAreTakenByProbabilityUpToTheMaximum)
{
    PartikelManager manager;
    manager.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"TOP\" MAX_SPAWN=\"1\">"
                            L"<PARTIKEL_TO_SPAWN NAME=\"A\" PROPABILITY=\"1\"/>"
                            L"<PARTIKEL_TO_SPAWN NAME=\"B\" PROPABILITY=\"1\"/></PARTIKEL_TO_SPAWN>")));
    const auto recipe = manager.GetPartikelToSpawn(L"TOP");
    ASSERT_EQ(2u, recipe->subRecipes.size());
    TestSupport::LogLines log;
    // Both sub-recipes have probability 1, but taking the first already reaches MAX_SPAWN, so the
    // second never runs.
    for (int run = 0; run < 10; ++run)
        recipe->Spawn({&manager}, true);
    // The texts of its settings are among the first's prefab names: not every run makes one, and
    // a run that draws one (the probability's "1" too) says nothing about it.
    EXPECT_FALSE(recipe->subRecipes[0].first->spawned.empty());
    EXPECT_TRUE(recipe->subRecipes[1].first->spawned.empty());
    EXPECT_FALSE(log.Has("names no particle")) << log.text;

    recipe->KillSpawned();
    EXPECT_TRUE(recipe->subRecipes[0].first->spawned.empty());
    for (const auto& particle : Joined(manager))
        EXPECT_TRUE(particle->IsDead());
}

TEST(SpawnRecipes, APrefabIsTakenFromTheFirstManagerThatHoldsIt)
{
    PartikelManager first;
    PartikelManager second;
    first.Load(Parse(File(L"", L"<PARTIKEL NAME=\"B\"/>")));
    second.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"A\" X=\"B\" COUNT=\"40\"/>")));
    // The first manager holds only B, the second both A and B. A drawn B is found in the first and
    // goes no further, and a drawn A is passed on, so the second's own B stays unused.
    second.GetPartikelToSpawn(L"A")->Spawn({&first, &second}, true);
    for (const auto& particle : Joined(first))
        EXPECT_EQ(L"B", particle->GetName());
    for (const auto& particle : Joined(second))
        EXPECT_EQ(L"A", particle->GetName());
    EXPECT_FALSE(first.GetLiveParticles().empty());
    EXPECT_FALSE(second.GetLiveParticles().empty());
}

TEST(SpawnRecipes, RecipesAnswerToTheirAliasesAndRunsOnSplinesAndPositions)
{
    PartikelManager manager;
    manager.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"A\"><NAME X=\"INTRO\" Y=\"START\"/>"
                            L"<STARTPOS MIN=\"0.5 0.5\" MAX=\"0.5 0.5\"/><GOALPOS MIN=\"0.5 0.9\" MAX=\"0.5 0.9\"/>"
                            L"<SPLINES A=\"PATH\"/></PARTIKEL_TO_SPAWN>")));
    const auto recipe = manager.GetPartikelToSpawn(L"START");
    ASSERT_NE(nullptr, recipe);
    EXPECT_TRUE(recipe->AnswersTo(L"A") && recipe->AnswersTo(L"INTRO"));
    EXPECT_FALSE(recipe->AnswersTo(L"intro"));
    EXPECT_EQ(nullptr, manager.GetPartikelToSpawn(L"NONE"));

    recipe->Spawn({&manager}, true);
    ASSERT_EQ(1u, recipe->spawned.size());
    const auto& path = recipe->spawned[0]->splineToFollow;
    ASSERT_NE(nullptr, path);
    // MIN equals MAX in both positions, so nothing is random here. PATH itself stays at y 0; the
    // particle's curve is fitted to begin at y 0.5 and to end at y 0.9.
    EXPECT_NEAR(0.5f, path->GetValue(0.0f).data[1], 1e-4f);
    EXPECT_NEAR(0.9f, path->GetValue(path->length).data[1], 1e-4f);
}

TEST(SpawnRecipes, ARecipeRunAtEveryMatchHoldsOnlyLivingParticles)
{
    PartikelManager manager;
    manager.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"A\"/>", L"<PARTIKEL NAME=\"A\"><LIFETIME MIN=\"0.1\" "
                                                                L"MAX=\"0.1\"/></PARTIKEL>")));
    const auto recipe = manager.GetPartikelToSpawn(L"A");
    for (int run = 0; run < 100; ++run)
    {
        Frame(manager, 0.05);
        recipe->Spawn({&manager}, true);
    }
    // At 0.05 seconds a frame a life of 0.1 lasts two frames, so the newest particle and at most
    // two older ones remain. If the dead were kept, the list would grow towards 100.
    EXPECT_LE(recipe->spawned.size(), 3u);
    for (const auto& particle : recipe->spawned)
        EXPECT_FALSE(particle->IsDead());
}

TEST(SpawnRecipes, SpawnInSubWindowPicksANamedSubwindow)
{
    auto system = std::make_shared<Engine::GUISystem>();
    auto parent = std::make_shared<Engine::GUIWindow>(system.get());
    auto left = std::make_shared<Engine::GUIWindow>(system.get());
    auto right = std::make_shared<Engine::GUIWindow>(system.get());
    left->SetName(L"LEFT");
    right->SetName(L"RIGHT");
    ASSERT_TRUE(parent->AddSubWindow(left) && parent->AddSubWindow(right));
    PartikelManager manager(system);
    manager.Load(Parse(File(L"<PARTIKEL_TO_SPAWN NAME=\"A\" COUNT=\"20\"><WINDOWS X=\"LEFT\" Y=\"RIGHT\"/>"
                            L"</PARTIKEL_TO_SPAWN>")));
    const auto recipe = manager.GetPartikelToSpawn(L"A");
    recipe->SpawnInSubWindow({&manager}, true, parent);
    std::set<Engine::GUIWindow*> used;
    for (const auto& particle : recipe->spawned)
        used.insert(particle->spawnWindow.get());
    // One call has to use both windows, so the choice is made for each particle and not once for
    // the run.
    EXPECT_EQ((std::set<Engine::GUIWindow*>{left.get(), right.get()}), used);

    // The particles of the first run may still be held, so back() is what reaches the newest one.
    recipe->SpawnInWindow({&manager}, true, parent);
    EXPECT_EQ(parent, recipe->spawned.back()->spawnWindow);
}

TEST(SpawnShapes, ASplineShapeSpreadsIndicesAlongTheCurve)
{
    Misc::PartikelSpawnSpline shape(Parse(L"<SPLINE><CONTROLPOINT DATA=\"0 0\" POSITION=\"0\"/>"
                                          L"<CONTROLPOINT DATA=\"4 0\" POSITION=\"1\"/></SPLINE>"));
    // Slot 6 shifts the points along x. Index 2 of 4 lies halfway on the curve from 0 to 4, so the
    // point is 10 + 2 = 12, while the direction leaves out the shift: 2 - 0.5 = 1.5.
    shape.transform[6] = 10.0f;
    const float expected[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    for (int index = 0; index <= 4; ++index)
    {
        cml::vector2f point;
        cml::vector2f direction;
        ASSERT_TRUE(shape.GetSpawnPoint(point, direction, index, 4));
        EXPECT_NEAR(10.0f + expected[index], point[0], 1e-4f) << index;
        EXPECT_NEAR(expected[index] - 0.5f, direction[0], 1e-4f) << index;
    }
    // Clone hands over a raw pointer that the caller owns. The copy needs its own spline object,
    // or a change to one curve would show in both shapes.
    const std::unique_ptr<Misc::PartikelSpawnObject> copy(shape.Clone());
    EXPECT_NE(shape.spline, static_cast<Misc::PartikelSpawnSpline&>(*copy).spline);

    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Misc::PartikelSpawnSpline>(
                           Misc::PartikelSpawnObject::Create(Parse(L"<S TYPE=\"SPLINE\"/>"))));
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<Misc::PartikelSpawnSpriteTrisQuads>(
                           Misc::PartikelSpawnObject::Create(Parse(L"<S/>"))));
}

TEST(SpawnShapes, ATransparentSpriteGivesNoPointAndTheChildStaysAtItsParent)
{
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer(&params, Engine::MyEngine::GetInstance());
    auto shape = std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>();
    Engine::SpriteQuad quad;
    quad.texture = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    shape->quads = {quad};
    cml::vector2f point(-1.0f, -1.0f);
    cml::vector2f direction;
    EXPECT_FALSE(shape->GetSpawnPoint(point, direction, 0, -1));

    PartikelManager manager;
    manager.Load(Parse(L"<R><PREFABS><PARTIKELSPAWNPARAMS_PREFABS><PARTIKELSPAWNPARAM NAME=\"C\" A=\"C\"/>"
                       L"</PARTIKELSPAWNPARAMS_PREFABS><PARTIKEL_PREFABS><PARTIKEL NAME=\"C\"/></PARTIKEL_PREFABS>"
                       L"</PREFABS></R>"));
    const auto parent = ParticleTests::Started(manager, [](Partikel& p) {
        p.positionSource = ParticleTests::Constant(3.0f, 4.0f);
        p.spawnParamNames = {L"C"};
        p.childrenSource = Misc::RandomRange(1.0f, 1.0f);
    });
    parent->SetSpawnObject(shape);
    parent->EmitChildren(false);
    const auto children = Joined(manager);
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(cml::vector2f(3.0f, 4.0f), children[0]->position);
}
