/*
 * Poses an animated mesh loaded from XML, draws it through the Direct3D 9 sprite drawer and checks
 * single pixels of the frame read back. SetUp mounts the content folders, opens the display,
 * clears the back buffer and loads first the textures, then the mesh. A test adds an animation
 * instance, lets the mesh append its triangles to a vector, hands them to the sprite and calls
 * Frame. The places to look at are computed from the triangles themselves, so geometry and picture
 * are checked against each other.
 */
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "plugins/d3d9/D3DSprite.h"
#include "RendererFixture.h"
#include "support/ImageFixtures.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"

#include <fstream>
#include <string>
#include <vector>

using Engine::AnimatedMesh2D::AnimatedMesh;
using Engine::AnimatedMesh2D::AnimatedMeshManager;
using Engine::RECTANGLE;
using Engine::SpriteDrawParams;
using Engine::SpriteDrawType;
using Engine::SpriteTriangle;

namespace
{
    // The example figure of the game's content, with the atlas the build paints for it, drawn
    // through the Direct3D 9 sprite drawer.
    class SpriteMeshTest : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            // The getter returns a reference to a setting shared by the whole process, so this
            // assignment would reach later tests. TearDown puts the old folder back, and
            // GoogleTest runs it even when an ASSERT ends SetUp early.
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            for (const std::string& folder : {std::string(MAHJONGG_DATA_DIR), std::string(MAHJONGG_CONTENT_DIR)})
                TestSupport::MountList::MountFolder(std::wstring(folder.begin(), folder.end()), 0, true);
            TestSupport::MountList::MountFolder(save.Root(), 10, false);
            InitDisplay();
            sprite = dynamic_cast<D3D9::D3DSprite*>(renderer->GetSprite());
            ASSERT_NE(sprite, nullptr);
            ASSERT_NE(sprite->GetCurrentEffect(), nullptr);
            ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);

            Engine::XML::Node textures;
            ASSERT_TRUE(textures.Load(L"Meshes\\FigureTextures.xml"));
            meshes.GetTextureManager()->Load(textures, nullptr, Engine::TextureManager::GetBaseLoadParams());
            Engine::XML::Node description;
            ASSERT_TRUE(description.Load(L"Meshes\\Figure.xml"));
            const Engine::XML::Node* element = description.GetChild(L"ANIMATED_MESH", 0, false);
            ASSERT_NE(element, nullptr);
            mesh = std::make_unique<AnimatedMesh>(&meshes);
            mesh->Load(*element);
        }

        void TearDown() override
        {
            // The mesh goes while the renderer still stands. As a member it would otherwise live
            // until the fixture is destroyed, after RendererFixture::TearDown.
            mesh.reset();
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            RendererFixture::TearDown();
        }

        // Flushes before reading, so that the triangles given to the sprite have reached the back
        // buffer. The returned pixels come straight from the device; the PNG named by keepAs is a
        // by-product.
        Platform::Image Frame(const std::string& keepAs)
        {
            EXPECT_TRUE(sprite->Flush());
            Platform::Image image = Platform::ReadBackBuffer(Device());
            std::ofstream(keepAs, std::ios::binary)
                << TestSupport::EncodeRGBA(image.width, image.height, image.rgba, FIF_PNG);
            return image;
        }

        static constexpr uint32_t kBackground = 0x203040u;
        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TestSupport::TempFolder save;
        TextureSettingsScope restore;
        D3D9::D3DSprite* sprite = nullptr;
        AnimatedMeshManager meshes;
        std::unique_ptr<AnimatedMesh> mesh;
    };

    // The mean of the three corners lies inside any triangle that has an area, so a pixel taken
    // there belongs to the face and not to its edge. Corners (0,0), (30,0) and (0,30) give
    // (10,10).
    cml::vector2f Centre(const SpriteTriangle& triangle)
    {
        return (triangle.vertices[0].position + triangle.vertices[1].position + triangle.vertices[2].position) *
               (1.0f / 3.0f);
    }

    // Takes the channels from 0xAARRGGBB and ignores alpha. The background 0x203040 has a blue of
    // 64, far under 180, and so cannot pass for the figure.
    bool IsFigureBlue(uint32_t argb)
    {
        const uint32_t r = (argb >> 16) & 0xFF;
        const uint32_t g = (argb >> 8) & 0xFF;
        const uint32_t b = argb & 0xFF;
        return b > 180 && r < 90 && g < 110;
    }
}

TEST_F(SpriteMeshTest, SwingingUpperBodyShowsWhereThePosePutsIt)
{
    const auto swing = mesh->AddInstance(L"swing");
    ASSERT_TRUE(swing);
    swing->time = 1.0f;

    SpriteDrawParams params;
    params.drawTypeX = SpriteDrawType::USE_STRETCHFAKTOR;
    params.drawTypeY = SpriteDrawType::USE_STRETCHFAKTOR;
    std::vector<SpriteTriangle> triangles;
    mesh->Draw(triangles, RECTANGLE<float>(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)), params,
               true, false, true);
    // The count must hold before back() and front() are used, since both are undefined on an empty
    // vector.
    ASSERT_EQ(triangles.size(), 18u);
    ASSERT_TRUE(triangles.back().texture) << "the atlas part \"figure\" was found";
    ASSERT_TRUE(sprite->DrawTriangles(triangles));
    const Platform::Image image = Frame("mesh_readback.png");

    // The last faces are the head; turned 30 degrees about the middle bone, it leans right.
    const cml::vector2f head = Centre(triangles.back());
    EXPECT_GT(head[0], kWidth * 0.7f);
    const uint32_t headPixel = image.PixelARGB(static_cast<int>(head[0]), static_cast<int>(head[1]));
    EXPECT_TRUE(IsFigureBlue(headPixel)) << std::hex << headPixel;
    // Samples the same height reflected about the vertical middle: a head at 0.75 of the width is
    // looked for at 0.25. The mask drops alpha, which the clear set to 0xFF and kBackground does
    // not contain.
    const uint32_t mirrored =
        image.PixelARGB(static_cast<int>(kWidth - head[0]), static_cast<int>(head[1])) & 0xFFFFFFu;
    EXPECT_EQ(mirrored, kBackground) << "nothing where the head would be had it swung the other way";

    // The feet stay on the root bone, red, under the centre of the frame.
    const cml::vector2f feet = Centre(triangles.front());
    EXPECT_NEAR(feet[0], kWidth * 0.5f, 10.0f);
    const uint32_t feetPixel = image.PixelARGB(static_cast<int>(feet[0]), static_cast<int>(feet[1]));
    EXPECT_GT((feetPixel >> 16) & 0xFF, 180u) << std::hex << feetPixel;
}
