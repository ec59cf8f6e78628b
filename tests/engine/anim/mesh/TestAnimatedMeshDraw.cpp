/*
 * Checks how a mesh is placed into a destination rectangle and turned into triangles. The fit
 * tests first compare the bare transform that GetFitTransform derives from bounds, destination and
 * per-axis flags, then run the same fit through FitToRect on a posed mesh. The last two tests
 * cover the other inputs of drawing: the UV rectangle a face gets from its texture, and the
 * triangle list that Draw refills from the complete faces.
 */
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/render/texture/Texture2D.h"

#include "support/FakeRenderer.h"
#include "support/MemoryTextures.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

using namespace Engine::AnimatedMesh2D;
using Engine::RECTANGLE;
using Engine::SpriteDrawType;
using MeshFixtures::Near;
using MeshFixtures::ReadMesh;

TEST(AnimatedMeshFit, DrawTypeFlagsChooseScaleAndPlace)
{
    constexpr uint32_t kInside = SpriteDrawType::USE_STRETCHFAKTOR;
    constexpr uint32_t kCover = SpriteDrawType::USE_STRETCHFAKTOR_INV;
    constexpr uint32_t kBack = SpriteDrawType::ALIGN_BACK;
    constexpr uint32_t kFront = SpriteDrawType::ALIGN_FRONT;
    const RECTANGLE<float> wide(0.0f, 0.0f, 100.0f, 50.0f);
    const RECTANGLE<float> square(0.0f, 0.0f, 200.0f, 200.0f);
    // The flags are given per axis, x before y. The wide bounds are 100 by 50 and the square is
    // 200 by 200, so the plain scales are 2 and 4; the inside flag takes the smaller for both axes
    // and the covering flag the larger. Covering makes the width 400, which leaves -200 to share
    // out: centring gives left = -100, aligning back gives -200.
    struct Case
    {
        const char* what;
        RECTANGLE<float> bounds, destination;
        uint32_t x, y;
        float scaleX, scaleY, left, top;
    } cases[] = {
        {"stretched", wide, square, 0, 0, 2, 4, 0, 0},
        {"inside, centred", wide, square, kInside, kInside, 2, 2, 0, 50},
        {"inside, at the bottom", wide, square, kInside, kInside | kBack, 2, 2, 0, 100},
        {"inside, front wins over back", wide, square, kInside, kInside | kBack | kFront, 2, 2, 0, 0},
        {"covering, centred", wide, square, kCover, kCover, 4, 4, -100, 0},
        {"covering, at the right", wide, square, kCover | kBack, kCover, 4, 4, -200, 0},
        {"inside by the other axis only", wide, square, 0, kInside, 2, 2, 0, 50},
        {"around the origin", RECTANGLE<float>(-10, -10, 10, 10), RECTANGLE<float>(0, 0, 20, 20), 0, 0, 1, 1, 10, 10},
        {"moved destination", wide, RECTANGLE<float>(30, 40, 130, 90), 0, 0, 1, 1, 30, 40},
        {"flat bounds keep scale 1", RECTANGLE<float>(0, 5, 100, 5), square, 0, 0, 2, 1, 0, -5},
    };
    for (const Case& c : cases)
    {
        // The position also has to undo the origin of the bounds. Bounds starting at -10 with
        // scale 1 need position 10 to land on 0, and flat bounds at y = 5 need -5. A height of 0
        // can't be divided by, hence the scale of 1 on that axis.
        const Transform fit = AnimatedMesh::GetFitTransform(c.bounds, c.destination, c.x, c.y);
        EXPECT_TRUE(Near(fit.scale, c.scaleX, c.scaleY)) << c.what;
        EXPECT_TRUE(Near(fit.position, c.left, c.top)) << c.what;
        EXPECT_EQ(fit.rotation, 0.0f);
    }
}

TEST(AnimatedMeshFit, FitPosesTheMeshByItsBindBoundsWhateverTheAnimationDoes)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="10 10"/><VERTEX ID="2" POSITION="30 20"/></VERTICES>
        <BONES><BONE ID="1"><VERTEXWEIGHT VERTEX="1"/><VERTEXWEIGHT VERTEX="2"/></BONE></BONES>
        <ANIMATIONS><ANIMATION NAME="away"><ANIMATED_BONE BONE="1"><KEY POSITION="10 0"/></ANIMATED_BONE></ANIMATION></ANIMATIONS>)");
    EXPECT_FLOAT_EQ(mesh->GetBindBounds().right, 30.0f);
    EXPECT_FLOAT_EQ(mesh->GetCurrentBounds().right, 0.0f) << "no pose has run yet";
    ASSERT_TRUE(mesh->AddInstance(L"away"));

    const RECTANGLE<float> destination(0.0f, 0.0f, 40.0f, 20.0f);
    // The bind bounds (10, 10) to (30, 20) fill 40 by 20 at scale 2 with position (-20, -20). The
    // animation adds 10 to x before that, so vertex 1 goes from (20, 10) to (20, 0) and vertex 2
    // ends at x = 60, outside the destination.
    mesh->FitToRect(destination, Engine::SpriteDrawParams(), true, true, true);
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 1), 20.0f, 0.0f)) << "moved by the animation inside the fixed frame";
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 2), 60.0f, 20.0f));

    // With the last argument false the frame follows the pose: the posed bounds (20, 10) to (40,
    // 20) get position (-40, -20), and the animation's shift cancels out.
    mesh->FitToRect(destination, Engine::SpriteDrawParams(), true, true, false);
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 1), 0.0f, 0.0f)) << "fitted by the posed bounds";
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 2), 40.0f, 20.0f));
    mesh->UpdateBounds(false, true);
    EXPECT_FLOAT_EQ(mesh->GetCurrentBounds().right, 40.0f);
}

TEST(AnimatedMeshFit, FaceTextureThatIsAPartMapsItsUVsIntoThePart)
{
    // The part covers x 128 to 256 and y 0 to 64 of a 512 texture. Its UV (1, 1) is therefore
    // 256/512 and 64/512 of the storage, and its UV (0, 0) starts at 128/512.
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer{&params};
    auto storage = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    Engine::Texture2DInfo description;
    description.width = 512;
    description.height = 512;
    ASSERT_TRUE(storage->CreateFromUserEingabe(description).ok);
    auto part = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    ASSERT_TRUE(
        part->CreatePartFromTexture(
                TestSupport::Element(L"TEX_PART",
                                     {{L"NAME", L"part"}, {L"L", L"128"}, {L"T", L"0"}, {L"R", L"256"}, {L"B", L"64"}}),
                storage)
            .ok);

    Face face;
    face.texture = std::make_shared<Texture>();
    face.texture->texture = part;
    {
        // The mapped rectangle holds the texture itself, so it has to go out of scope before
        // part.reset() below; otherwise the texture would live on and the second half would test
        // nothing.
        const FaceTextureRect mapped = AnimatedMesh::GetTextureRect(face);
        EXPECT_EQ(mapped.texture, part);
        EXPECT_TRUE(Near(mapped.Map(cml::vector2f(1.0f, 1.0f)), 0.5f, 0.125f));
        EXPECT_TRUE(Near(mapped.Map(cml::vector2f(0.0f, 0.0f)), 0.25f, 0.0f));
    }

    part.reset();
    const FaceTextureRect gone = AnimatedMesh::GetTextureRect(face);
    EXPECT_FALSE(gone.texture);
    EXPECT_TRUE(Near(gone.Map(cml::vector2f(1.0f, 0.5f)), 1.0f, 0.5f)) << "a lost texture draws over the unit square";
}

TEST(AnimatedMeshDraw, EveryCompleteFaceBecomesOneTriangleAtTheFittedPositions)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="0 0"/><VERTEX ID="2" POSITION="10 0"/><VERTEX ID="3" POSITION="0 10"/><VERTEX ID="4" POSITION="10 10"/></VERTICES>
        <FACES>
          <FACE VERTEX_0="1" VERTEX_1="2" VERTEX_2="3" UV_2="0.25 0.5"/>
          <FACE VERTEX_0="2" VERTEX_1="4" VERTEX_2="99"/>
          <FACE VERTEX_0="2" VERTEX_1="4" VERTEX_2="3"/>
        </FACES>)");
    Engine::SpriteDrawParams params;
    params.color = Engine::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f);
    // Five leftover entries show that Draw replaces the list's contents instead of appending to
    // them.
    std::vector<Engine::SpriteTriangle> triangles(5);

    // The vertices span 10 by 10 and the destination 20 by 20 at (100, 200), so each position is
    // doubled and then moved by (100, 200).
    mesh->Draw(triangles, RECTANGLE<float>(100.0f, 200.0f, 120.0f, 220.0f), params, true, false, true);
    ASSERT_EQ(triangles.size(), 2u) << "refilled, without the face whose corner is missing";
    const Engine::SpriteTriangle& first = triangles[0];
    EXPECT_FALSE(first.texture);
    EXPECT_TRUE(Near(first.vertices[0].position, 100.0f, 200.0f));
    EXPECT_TRUE(Near(first.vertices[1].position, 120.0f, 200.0f));
    EXPECT_TRUE(Near(first.vertices[2].position, 100.0f, 220.0f));
    EXPECT_TRUE(Near(first.vertices[2].texCoord, 0.25f, 0.5f)) << "without a texture, the UVs over the unit square";
    EXPECT_EQ(first.vertices[1].color, params.color);
    // This is the third face of the document, moved up because the second was skipped; its middle
    // corner is vertex 4 at (10, 10).
    EXPECT_TRUE(Near(triangles[1].vertices[1].position, 120.0f, 220.0f));
}
