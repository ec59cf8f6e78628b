/*
 * Checks which texture manager an animated mesh manager hands out, and that its meshes find their
 * textures there by name. Each test gets a fresh fake renderer installed on the engine's display,
 * while the engine itself is a singleton shared by the tests. A mesh manager starts with the
 * renderer's texture manager, switches to one of its own on request, and falls back when that one
 * is gone.
 */
#include "MeshFixtures.h"

#include "engine/anim/AnimatedMesh.h"
#include "engine/anim/AnimatedMeshManager.h"
#include "engine/engine/app/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/Texture2D.h"

#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

using namespace Engine::AnimatedMesh2D;

namespace
{
    // The list of file systems outlives the engine, whose release empties it.
    const bool fileSystemsBeforeEngine = (Engine::FileSystems::Get(), true);

    class Renderer : public Fakes::Renderer
    {
    public:
        using Fakes::Renderer::Renderer;
        // As a device loss or another owner might.
        void DropTextureManagers() { textureManagers.clear(); }
        Engine::TextureManager* TextureManagerAt(size_t index) const { return textureManagers.at(index).get(); }
    };

    // A renderer with a texture manager of its own on the engine's display, for one test.
    class MeshManagerTest : public ::testing::Test
    {
    protected:
        // Objects local to a test body are destroyed before this fixture, so a mesh manager
        // releases its texture manager while the renderer is still installed.
        MeshManagerTest()
        {
            renderer->InstallTextureManager();
            EXPECT_TRUE(engine->GetDisplay()->InstallRenderer(renderer));
        }
        ~MeshManagerTest() override { engine->GetDisplay()->UninstallRenderer(renderer); }

        // Must stay declared before the renderer, whose initializer uses it.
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
    // The count is 1, not 2, because the manager installed by the fixture is not in this list.
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
    Engine::TextureManager* const own = manager.GetTextureManager();
    EXPECT_NE(own, renderers);
    EXPECT_EQ(renderer->TextureManagerAt(0), own);
}

TEST_F(MeshManagerTest, ReleasedElsewhereItFallsBackToTheRenderers)
{
    AnimatedMeshManager manager;
    manager.CreateTextureManager();
    // Empties the renderer's list behind the mesh manager's back; its destructor later runs in
    // this state too.
    renderer->DropTextureManagers();
    EXPECT_EQ(manager.GetTextureManager(), renderer->GetTextureManager());
}

TEST_F(MeshManagerTest, MadeTwiceOnlyTheSecondIsReleasedAtTheEnd)
{
    Engine::TextureManager* first = nullptr;
    {
        AnimatedMeshManager manager;
        manager.CreateTextureManager();
        first = manager.GetTextureManager();
        manager.CreateTextureManager();
        // The first one is still alive in the list, so the two addresses cannot coincide by reuse.
        EXPECT_NE(manager.GetTextureManager(), first);
        EXPECT_EQ(renderer->TextureManagerCount(), 2u);
    }
    // Of the two made, the end of the scope removes only the latest; the first stays with the
    // renderer.
    EXPECT_EQ(renderer->TextureManagerCount(), 1u);
    EXPECT_EQ(renderer->TextureManagerAt(0), first);
}

TEST_F(MeshManagerTest, MeshFindsItsTexturesInItsManagersTextureManager)
{
    AnimatedMeshManager manager;
    manager.CreateTextureManager();
    auto texture = manager.GetTextureManager()->CreateTexture2D();
    texture->SetName(L"skin");
    ASSERT_TRUE(manager.GetTextureManager()->AddBaseTexture(texture));

    AnimatedMesh mesh(&manager);
    // No texture is called "nothing", yet entry 4 is kept, with an expired pointer.
    mesh.Load(MeshFixtures::Parse(LR"(<ANIMATED_MESH><TEXTURES><TEXTUR ID="3" TEXTURE="skin"/><TEXTUR ID="4" TEXTURE="nothing"/></TEXTURES></ANIMATED_MESH>)"));
    EXPECT_EQ(mesh.GetTextureById(3)->texture.lock(), texture);
    EXPECT_TRUE(mesh.GetTextureById(4)->texture.expired());

    AnimatedMesh copy(mesh);
    EXPECT_EQ(copy.GetManager(), &manager);
    EXPECT_EQ(copy.GetTextureById(3)->texture.lock(), texture);

    // Renamed after loading, to tell the two sources of a written name apart: entry 3 takes it
    // from the live texture, while entry 4 has none and keeps the name it was read with.
    texture->SetName(L"renamed skin");
    const std::wstring text = MeshFixtures::Written(mesh);
    EXPECT_NE(text.find(L"<TEXTUR ID=\"3\" TEXTURE=\"renamed skin\"/>"), std::wstring::npos) << "the live texture's name";
    EXPECT_NE(text.find(L"<TEXTUR ID=\"4\" TEXTURE=\"nothing\"/>"), std::wstring::npos);
}
