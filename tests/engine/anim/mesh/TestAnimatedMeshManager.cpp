/*
 * Checks who owns and supplies textures for meshes, and how named prototypes become independent
 * copies. An AnimatedMeshManager uses the renderer's texture manager until it creates one of its
 * own, which is registered in the renderer's list and found through it. Descriptions loaded into
 * the manager may ask for that texture manager and register meshes and rule sets, which are then
 * cloned by name and joined with SetMesh. The fixture puts a renderer on the shared engine's
 * display for each test, and the content tests add mounted data folders so that a real description
 * can be loaded and played.
 */
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/texture/Texture2D.h"

#include "support/BuildPaths.h"
#include "support/FakeRenderer.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

using namespace Engine::AnimatedMesh2D;
using MeshFixtures::Instance;

namespace
{
    // The list of file systems outlives the engine, whose release empties it.
    const bool kMeshManagerFileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    // Opens up the inherited list of texture managers, so that tests can empty it behind a mesh
    // manager's back or see which manager stands at which place.
    class Renderer : public Fakes::Renderer
    {
    public:
        using Fakes::Renderer::Renderer;
        // As a device loss or another owner might.
        void DropTextureManagers() { textureManagers.clear(); }
        // The pointer doesn't own anything; the list keeps the texture manager alive, so it is
        // good until the entry is released.
        Engine::TextureManager* TextureManagerAt(size_t index) const { return textureManagers.at(index).get(); }
    };

    // A renderer with a texture manager of its own on the engine's display, for one test.
    class MeshManagerTest : public ::testing::Test
    {
    protected:
        MeshManagerTest()
        {
            renderer->InstallTextureManager();
            EXPECT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
        }
        // The engine is a singleton that outlives the test, so the renderer has to be taken off
        // its display again before the fixture drops it.
        ~MeshManagerTest() override { engine->GetDisplay()->UninstallRenderer(renderer); }

        // Must stay declared before the renderer: members are initialized in declaration order,
        // and the renderer's initializer passes this pointer on.
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        std::shared_ptr<Renderer> renderer = std::make_shared<Renderer>(nullptr, engine);
    };
}

TEST_F(MeshManagerTest, OwnTextureManagerStandsInForTheRenderersWhileItLives)
{
    Engine::TextureManager* const renderers = renderer->GetTextureManager();
    AnimatedMeshManager manager;
    EXPECT_EQ(manager.GetTextureManager(), renderers);

    manager.CreateTextureManager();
    // The count covers the additional managers in the list; the renderer's default one isn't part
    // of it, which is why the own manager is at index 0.
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
    Engine::TextureManager* const own = manager.GetTextureManager();
    EXPECT_NE(own, renderers);
    EXPECT_EQ(renderer->TextureManagerAt(0), own);
}

TEST_F(MeshManagerTest, ReleasedElsewhereItFallsBackToTheRenderers)
{
    AnimatedMeshManager manager;
    manager.CreateTextureManager();
    // The mesh manager isn't told about this. It has to notice that its texture manager is gone
    // and must not hand out the old pointer.
    renderer->DropTextureManagers();
    EXPECT_EQ(manager.GetTextureManager(), renderer->GetTextureManager());
}

// A mesh manager remembers just the texture manager it made last. The earlier one stays in the
// renderer's list, so textures in it remain usable after the mesh manager is destroyed.
TEST_F(MeshManagerTest, MadeTwiceOnlyTheSecondIsReleasedAtTheEnd)
{
    // Declared outside the block so that the survivor can still be identified once the mesh
    // manager has been destroyed.
    Engine::TextureManager* first = nullptr;
    {
        AnimatedMeshManager manager;
        manager.CreateTextureManager();
        first = manager.GetTextureManager();
        manager.CreateTextureManager();
        EXPECT_NE(manager.GetTextureManager(), first);
        EXPECT_EQ(renderer->TextureManagerCount(), 2u);
    }
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
    EXPECT_EQ(renderer->TextureManagerAt(0), first);
}

TEST_F(MeshManagerTest, MeshFindsItsTexturesInItsManagersTextureManager)
{
    AnimatedMeshManager manager;
    manager.CreateTextureManager();
    auto texture = manager.GetTextureManager()->CreateTexture2D();
    // The texture needs its name and its place in the manager before the mesh is loaded, because
    // loading looks it up by that name.
    texture->SetName(L"skin");
    ASSERT_TRUE(manager.GetTextureManager()->AddBaseTexture(texture));

    AnimatedMesh mesh(&manager);
    mesh.Load(MeshFixtures::Parse(
        LR"(<ANIMATED_MESH><TEXTURES><TEXTUR ID="3" TEXTURE="skin"/><TEXTUR ID="4" TEXTURE="nothing"/></TEXTURES></ANIMATED_MESH>)"));
    // The mesh refers to the texture weakly. ID 4 finds nothing and stays expired, but keeps its
    // name so that saving doesn't lose it.
    EXPECT_EQ(mesh.GetTextureById(3)->texture.lock(), texture);
    EXPECT_TRUE(mesh.GetTextureById(4)->texture.expired());

    AnimatedMesh copy(mesh);
    EXPECT_EQ(copy.GetManager(), &manager);
    EXPECT_EQ(copy.GetTextureById(3)->texture.lock(), texture);

    // Saving asks the live texture for its name and falls back to the name that was read when
    // there is no texture, as for ID 4.
    texture->SetName(L"renamed skin");
    const std::wstring text = MeshFixtures::Written(mesh);
    EXPECT_NE(text.find(L"<TEXTUR ID=\"3\" TEXTURE=\"renamed skin\"/>"), std::wstring::npos)
        << "the live texture's name";
    EXPECT_NE(text.find(L"<TEXTUR ID=\"4\" TEXTURE=\"nothing\"/>"), std::wstring::npos);
}

TEST_F(MeshManagerTest, DescriptionsMakeTheTextureManagerOnlyWhenTheyAskForIt)
{
    AnimatedMeshManager manager;
    // A missing key and the value 0 are both tested, since either must leave the renderer's
    // texture manager in use.
    manager.Load(MeshFixtures::Parse(L"<ANIMATED_MESHES/>"));
    manager.Load(MeshFixtures::Parse(LR"(<ANIMATED_MESHES CREATE_NEW_TEXTURE_MANAGER="0"/>)"));
    EXPECT_FALSE(manager.HasOwnTextureManager());
    EXPECT_EQ(renderer->TextureManagerCount(), 0u);
    EXPECT_EQ(manager.GetTextureManager(), renderer->GetTextureManager());

    manager.Load(MeshFixtures::Parse(LR"(<ANIMATED_MESHES CREATE_NEW_TEXTURE_MANAGER="1"/>)"));
    Engine::TextureManager* const own = manager.GetTextureManager();
    manager.Load(MeshFixtures::Parse(L"<ANIMATED_MESHES/>"));
    EXPECT_EQ(manager.GetTextureManager(), own) << "a later description without the key keeps it";
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
}

// Each name is registered twice to see which prototype wins, and each is cloned twice to see that
// starting or renaming one copy affects neither its sibling nor the prototype.
TEST_F(MeshManagerTest, PrototypesByNameGiveIndependentCopies)
{
    AnimatedMeshManager manager;
    manager.Load(MeshFixtures::Parse(LR"(<ANIMATED_MESHES>
        <ANIMATED_MESH NAME="m"><ANIMATIONS><ANIMATION NAME="first"/></ANIMATIONS></ANIMATED_MESH>
        <ANIMATED_MESH NAME="m"><ANIMATIONS><ANIMATION NAME="second"/></ANIMATIONS></ANIMATED_MESH>
        <ANIMATED_ANIMATION NAME="r"><EFFECT_PLAY EFFECT="ADD_INST" INSTANCE_PREFAB="first" INSTANCE_RENAME="one"/></ANIMATED_ANIMATION>
        <ANIMATED_ANIMATION NAME="r"><EFFECT_PLAY EFFECT="ADD_INST" INSTANCE_PREFAB="second"/></ANIMATED_ANIMATION>
        <ANIMATED_ANIMATION NAME="m"/></ANIMATED_MESHES>)"));
    // Meshes and rule sets have registries of their own, so one name may stand in both.
    ASSERT_TRUE(manager.CloneAnimatedAnimations(L"m"));
    // A name is looked up in the registry of the requested kind alone: "r" exists as a rule set,
    // which must not satisfy a request for a mesh.
    EXPECT_FALSE(manager.CloneAnimatedMesh(L"r"));
    EXPECT_FALSE(manager.CloneAnimatedAnimations(L"missing"));

    const auto mesh = manager.CloneAnimatedMesh(L"m");
    const auto other = manager.CloneAnimatedMesh(L"m");
    ASSERT_TRUE(mesh && other);
    EXPECT_NE(mesh, other);
    EXPECT_TRUE(mesh->GetAnimation(L"first")) << "the first prototype of a name stays";
    EXPECT_EQ(mesh->GetManager(), &manager);

    const auto rules = manager.CloneAnimatedAnimations(L"r");
    const auto otherRules = manager.CloneAnimatedAnimations(L"r");
    ASSERT_TRUE(rules && otherRules);
    EXPECT_NE(rules, otherRules);
    // Attaching the mesh starts the rules, and the ADD_INST effect adds an instance at once. The
    // name "one" shows that the first "r" was kept, because the second has no rename.
    rules->SetMesh(mesh);
    ASSERT_EQ(mesh->GetInstances().size(), 1u);
    EXPECT_EQ(mesh->GetInstances()[0]->GetName(), L"one");
    mesh->SetName(L"renamed");
    EXPECT_TRUE(other->GetInstances().empty());
    EXPECT_FALSE(otherRules->IsRunning());
    const auto fresh = manager.CloneAnimatedMesh(L"m");
    ASSERT_TRUE(fresh) << "renaming a copy leaves the prototype's entry";
    EXPECT_TRUE(fresh->GetInstances().empty());
    // Taken after the first copy was started, this shows that the running state didn't leak into
    // the prototype.
    EXPECT_FALSE(manager.CloneAnimatedAnimations(L"r")->IsRunning());
}

namespace
{
    // Widens character by character without decoding, so the path is expected to be plain ASCII.
    std::wstring MeshManagerWide(const std::string& path)
    {
        return std::wstring(path.begin(), path.end());
    }

    // The game's data and the build's painted textures, mounted as the game has them.
    class MeshContentTest : public MeshManagerTest
    {
    protected:
        MeshContentTest()
        {
            TestSupport::MountList::MountFolder(MeshManagerWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)),
                                                200, true);
            TestSupport::MountList::MountFolder(
                MeshManagerWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 100, true);
        }

        // Reads the file anew on each call. A failed load is reported as a test failure here, and
        // the node is returned either way.
        static Engine::XML::Node Description()
        {
            Engine::XML::Node description;
            EXPECT_TRUE(description.Load(std::wstring(L"Meshes/Figure.xml")));
            return description;
        }

        // As a member it is constructed before the constructor body mounts the folders, and
        // destroyed before the base fixture uninstalls the renderer.
        TestSupport::MountList mounts;
    };
}

TEST_F(MeshContentTest, ExampleFigureFindsItsTexturesAndFollowsItsRules)
{
    AnimatedMeshManager manager;
    manager.Load(Description());
    ASSERT_TRUE(manager.HasOwnTextureManager());
    const auto mesh = manager.CloneAnimatedMesh(L"figure");
    ASSERT_TRUE(mesh);
    const auto skin = mesh->GetTextureById(0);
    ASSERT_TRUE(skin);
    // The same name is looked up in both texture managers: the own one must have it, and the
    // renderer's must not.
    EXPECT_EQ(skin->texture.lock(), manager.GetTextureManager()->GetTexture2D(L"figure").lock());
    EXPECT_FALSE(skin->texture.expired()) << "the description's texture file was read before its meshes";
    EXPECT_TRUE(renderer->GetTextureManager()->GetTexture2D(L"figure").expired()) << "in the own texture manager";

    const auto rules = manager.CloneAnimatedAnimations(L"figure_idle");
    ASSERT_TRUE(rules);
    rules->SetMesh(mesh);
    ASSERT_TRUE(Instance(*mesh, L"idle"));
    EXPECT_TRUE(Instance(*mesh, L"idle")->playing);

    // In half-second frames: a nod starts two seconds into each round and lasts a second and a
    // half of frames, three rounds in all.
    std::vector<int> nodStarts;
    std::vector<int> roundEnds;
    int step = 0;
    // The limit of 40 steps ends the loop even if the rules don't stop; they are expected to
    // finish at step 21.
    for (; step < 40 && rules->IsRunning(); ++step)
    {
        // State from before the step is kept, so that a start or a round's end is recorded once,
        // on the step where it changes.
        const bool nodding = Instance(*mesh, L"nodding") != nullptr;
        const uint32_t rounds = rules->GetPlayState().loops;
        // Iterates over a copy, because rules that react to an instance may add or remove
        // instances of the mesh during the loop.
        const std::vector<std::shared_ptr<AnimationInstance>> instances = mesh->GetInstances();
        for (const auto& instance : instances)
            instance->Update(0.5f);
        // The signal is emitted by hand after the instances have moved, in place of the engine's
        // update, which keeps the step at exactly half a second.
        mesh->signalUpdated.emit(*mesh, 0.5f);
        if (!nodding && Instance(*mesh, L"nodding"))
        {
            nodStarts.push_back(step + 1);
            EXPECT_TRUE(Instance(*mesh, L"nodding")->playing);
        }
        if (rules->GetPlayState().loops != rounds)
            roundEnds.push_back(step + 1);
    }
    // A round takes four frames until the nod starts and three frames of nodding, seven in all.
    // The nods thus start at 4, 7 + 4 = 11 and 14 + 4 = 18, and the rounds end at 7, 14 and 21.
    EXPECT_EQ(nodStarts, (std::vector<int>{4, 11, 18}));
    EXPECT_EQ(roundEnds, (std::vector<int>{7, 14, 21}));
    EXPECT_FALSE(rules->IsRunning());
    EXPECT_FALSE(Instance(*mesh, L"nodding"));
    EXPECT_FALSE(Instance(*mesh, L"idle")->playing) << "the figure comes to rest";
}

TEST_F(MeshContentTest, TwoDescriptionsWithTheirOwnTextureManagersReleaseOnlyTheSecond)
{
    Engine::TextureManager* first = nullptr;
    {
        AnimatedMeshManager manager;
        manager.Load(Description());
        first = manager.GetTextureManager();
        // Cloned between the two loads, so its textures come from the first texture manager, which
        // the second load must leave in the renderer's list.
        const auto figure = manager.CloneAnimatedMesh(L"figure");
        manager.Load(Description());
        EXPECT_EQ(renderer->TextureManagerCount(), 2u);
        EXPECT_NE(manager.GetTextureManager(), first);
        EXPECT_FALSE(figure->GetTextureById(0)->texture.expired())
            << "the first description's meshes keep its textures";
    }
    // Destroying the mesh manager releases the second texture manager; the first is still the one
    // at the front of the list.
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
    EXPECT_EQ(renderer->TextureManagerAt(0), first);
}
