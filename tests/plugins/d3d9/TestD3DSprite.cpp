/*
 * Draws sprites, triangles, points and lines with Direct3D 9 and checks either the pixels read
 * back or the sprite's own bookkeeping. A draw normally goes into a queue of triangles. Flush()
 * turns that queue into batches, writes their vertices into a ring buffer and raises the shared
 * FrameStatistics counters, where "sprites" counts triangles. Tests that look at pixels therefore
 * queue their draws first and then take the picture with Frame(), while tests of batching flush
 * and read the counters. The device loss and reset tests check that the queue outlives the vertex
 * buffer.
 */
#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "plugins/d3d9/D3DSprite.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "SpriteFixture.h"
#include "support/XMLElement.h"

#include <cmath>

using Engine::ColorRGBA;
using Engine::FrameStatistics;
using Engine::RECTANGLE;
using Engine::SpriteDrawParams;
using Engine::SpriteFlags;
using Engine::SpriteParam;
using Engine::SpriteShader;
using Engine::SpriteVertex;
using Engine::Transform2D;
using cml::vector2f;

using namespace SpriteTesting;

// A texture drawn at its own size must map texel to pixel with no filtering blur. The comparison
// is exact, so a shift of half a pixel between texels and pixels would already fail here.
TEST_F(SpriteTest, ASpriteCoversExactlyItsPixelsWithItsTexels)
{
    auto texture = Texture(16, 16, Pattern);
    // The sprite starts at (8, 8) and is 16 wide and high, so it covers pixels 8 to 23 on both
    // axes. Column 7 and column 24 are the first ones outside, and the same holds for the rows.
    ASSERT_TRUE(sprite->Draw(texture, Transform2D(vector2f(8, 8), vector2f(16, 16)), SpriteDrawParams()));
    const Platform::Image image = Frame();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(At(image, 8 + x, 8 + y), RGB(Pattern(x, y))) << x << "," << y;
    for (const auto& [x, y] : {std::pair{7, 8}, {24, 8}, {8, 7}, {8, 24}, {23, 24}, {24, 23}})
        EXPECT_EQ(At(image, x, y), kBackground) << x << "," << y;
    // A sprite is two triangles, and both use the same texture, so they fit one draw call.
    EXPECT_EQ(FrameStatistics::sprites.load(), 2u);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
}

TEST_F(SpriteTest, ARotatedSpriteTurnsAboutItsCentre)
{
    // 20 x 10 at (40, 40) turned a quarter: 10 x 20 about (50, 45).
    sprite->Draw(Solid(ColorRGBA(1, 1, 1, 1)),
                 Transform2D(vector2f(40, 40), vector2f(20, 10), 1.5707964f, vector2f(0.5f, 0.5f),
                             Engine::Transform2DFlags::RELATIV_TO_SIZE),
                 SpriteDrawParams());
    // The turned box spans x 45 to 55 and y 35 to 55. The two white points lie in it but outside
    // the unturned box, whose rows are 40 to 49. Points (42, 45) and (57, 45) lie in the unturned
    // box alone, so a missing rotation fails on both sides. (50, 33) is just above the turned top
    // edge.
    const Platform::Image image = Frame();
    EXPECT_EQ(At(image, 50, 36), 0xFFFFFFu);
    EXPECT_EQ(At(image, 46, 53), 0xFFFFFFu);
    EXPECT_EQ(At(image, 42, 45), kBackground);
    EXPECT_EQ(At(image, 57, 45), kBackground);
    EXPECT_EQ(At(image, 50, 33), kBackground);
}

TEST_F(SpriteTest, AFramedPanelKeepsItsCornersUnscaled)
{
    // Red 8 x 8 corners, a green rest.
    auto texture = Texture(32, 32, [](int x, int y) {
        const bool corner = (x < 8 || x >= 24) && (y < 8 || y >= 24);
        return corner ? ColorRGBA(1, 0, 0, 1) : ColorRGBA(0, 1, 0, 1);
    });
    // The frame keeps 8 texels on each side at 8 pixels. The panel covers x 10 to 109 and y 10 to
    // 69, so its corners are 10 to 17 and 102 to 109 across, 10 to 17 and 62 to 69 down. The 16
    // texels between them stretch to 84 pixels across and 44 down.
    SpriteDrawParams frame;
    frame.drawTypeX = frame.drawTypeY = Engine::SpriteDrawType::FRAME;
    frame.frames = cml::vector4f(8, 8, 8, 8);
    sprite->Draw(texture, Transform2D(vector2f(10, 10), vector2f(100, 60)), frame);
    const Platform::Image image = Frame();
    for (const auto& [x, y] : {std::pair{10, 10}, {17, 17}, {102, 10}, {109, 69}, {10, 62}})
        EXPECT_EQ(At(image, x, y), 0xFF0000u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{30, 12}, {12, 30}, {60, 40}, {105, 40}, {60, 66}})
        EXPECT_EQ(At(image, x, y), 0x00FF00u) << x << "," << y;
    // Next to a corner the stretched edge starts: its filter still reaches a little of the corner.
    for (const auto& [x, y] : {std::pair{19, 12}, {12, 19}, {100, 60}})
    {
        // Across, one texel is 84 / 16 = 5.25 pixels wide. The middle of pixel 19 is 1.5 pixels
        // past the corner, about 0.29 texel, so a linear filter still mixes in roughly a fifth of
        // red. Green must outweigh red, but an exact green cannot be asked for.
        const uint32_t colour = At(image, x, y);
        EXPECT_GT(colour >> 8 & 0xFF, colour >> 16) << x << "," << y;
    }
}

TEST_F(SpriteTest, PointsShowTheDotAndLinesCoverTheirWidth)
{
    AlphaBlending();
    // The point's position is its centre, so size 10 at (30, 30) covers pixels 25 to 34 on both
    // axes.
    sprite->DrawPoint(SpriteVertex(vector2f(30, 30), ColorRGBA(1, 1, 1, 1)), 10.0f);
    sprite->DrawLine(SpriteVertex(vector2f(60, 20), ColorRGBA(1, 1, 1, 1)),
                     SpriteVertex(vector2f(70, 20), ColorRGBA(1, 1, 1, 1)), 2.0f);
    const Platform::Image image = Frame();
    // A disc of diameter 10: its middle and the middle of each side, not its corners.
    for (const auto& [x, y] : {std::pair{30, 30}, {25, 30}, {34, 30}, {30, 25}, {30, 34}})
        EXPECT_EQ(At(image, x, y), 0xFFFFFFu) << x << "," << y;
    for (const auto& [x, y] : {std::pair{25, 25}, {34, 34}, {24, 30}, {35, 30}})
        EXPECT_EQ(At(image, x, y), kBackground) << x << "," << y;
    // The line covers (60, 19) to (70, 21).
    for (const auto& [x, y] : {std::pair{60, 19}, {69, 19}, {60, 20}, {69, 20}})
        EXPECT_EQ(At(image, x, y), 0xFFFFFFu) << x << "," << y;
    // One pixel past each end and each side: the line has no caps, and its width of 2 is split
    // evenly about y = 20, which gives rows 19 and 20.
    for (const auto& [x, y] : {std::pair{59, 20}, {70, 20}, {65, 18}, {65, 21}})
        EXPECT_EQ(At(image, x, y), kBackground) << x << "," << y;
}

TEST_F(SpriteTest, ATwoColouredLineBlendsAlongItsLength)
{
    // The colour is interpolated between the two end vertices. At pixel 70 the middle is 70.5, or
    // 0.505 of the way, so red is about 126 and blue about 129, both within the tolerances below.
    // Pixel 21 is at 0.015, which leaves blue near 4.
    sprite->DrawLine(SpriteVertex(vector2f(20, 60), ColorRGBA(1, 0, 0, 1)),
                     SpriteVertex(vector2f(120, 60), ColorRGBA(0, 0, 1, 1)), 4.0f);
    const Platform::Image image = Frame();
    const auto red = [&](int x) { return static_cast<int>(At(image, x, 60) >> 16); };
    const auto blue = [&](int x) { return static_cast<int>(At(image, x, 60) & 0xFF); };
    EXPECT_GT(red(21), 245);
    EXPECT_LT(blue(21), 10);
    EXPECT_NEAR(red(70), 125, 4);
    EXPECT_NEAR(blue(70), 130, 4);
    EXPECT_GT(blue(119), 245);
    EXPECT_GT(red(40), red(60));
}

TEST_F(SpriteTest, FlagsReachTheShader)
{
    AlphaBlending();
    // Green at half alpha under a red vertex colour where asked; the background is black here.
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    // One row of the table: the sprite parameters to set, the vertex colour to draw with and the
    // pixel expected over black, as 0xRRGGBB.
    struct Case
    {
        const char* name;
        uint32_t flags;
        ColorRGBA vertex;
        ColorRGBA extra;
        uint32_t expected;
    };
    const ColorRGBA white(1, 1, 1, 1);
    // Expected values follow from the texel, green 1 at alpha 0.5. Blended over black it gives
    // 0.5, or 0x80, and with its alpha ignored 0xFF. An extra colour of 0.5 halves the green
    // before blending, 0.5 * 0.5 = 0.25, or 0x40. The last row passes that extra colour without
    // its flag, so it must have no effect.
    const Case cases[] = {
        {"texel times colour, blended", 0, white, white, 0x008000},
        {"no alpha channel", SpriteFlags::FORCE_NO_ALPHA_CHANNEL, white, white, 0x00FF00},
        {"colour only keeps the texel's alpha", SpriteFlags::FORCE_DRAW_COLOR_ONLY, ColorRGBA(1, 0, 0, 1), white,
         0x800000},
        {"extra colour multiplies", SpriteFlags::FORCE_USE_EXTRA_COLOR, white, ColorRGBA(0.5f, 0.5f, 0.5f, 1),
         0x004000},
        {"extra colour off", 0, white, ColorRGBA(0.5f, 0.5f, 0.5f, 1), 0x008000},
    };
    auto texture = Solid(ColorRGBA(0, 1, 0, 0.5f));
    float x = 0;
    for (const Case& c : cases)
    {
        // The parameters change between draws that end up in one frame. Each sprite has to be
        // drawn with the parameters in force when it was submitted, or the later cases would
        // repaint the meaning of the earlier ones.
        Set(c.flags, SpriteShader::NORMAL_TEX_1to8, c.extra);
        SpriteDrawParams params;
        params.color = c.vertex;
        sprite->Draw(texture, Transform2D(vector2f(x, 0), vector2f(10, 10)), params);
        x += 20;
    }
    const Platform::Image image = Frame();
    x = 0;
    for (const Case& c : cases)
    {
        // The sprites are 10 wide and 20 apart, so x + 5 is the middle of each one, away from its
        // edges. The channels are compared one by one, blue, green, then red, with room for
        // rounding in the blend.
        const uint32_t got = At(image, static_cast<int>(x) + 5, 5);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(c.expected >> shift & 0xFF), 2)
                << c.name;
        x += 20;
    }
}

TEST_F(SpriteTest, EightTexturesPerBatchAndOnePerBatchForTheSingleTextureShader)
{
    std::vector<std::shared_ptr<D3D9::D3DTexture2D>> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(Solid(ColorRGBA(static_cast<float>(i) / 10.0f, 1, 1, 1)));
    // Sixteen triangles: the first eight textures twice over, then the ninth and tenth.
    for (int i = 0; i < 14; ++i)
        Triangle(ten[static_cast<size_t>(i % 8)], static_cast<float>(4 * i));
    Triangle(ten[8], 60);
    Triangle(ten[9], 64);
    sprite->Flush();
    EXPECT_EQ(sprite->GetTextureCount(), 8);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 2u);
    // The ninth texture finds no free slot and starts a second batch, which holds ten[8] and
    // ten[9].
    EXPECT_EQ(sprite->GetLastBatchSlots(), 2);
    EXPECT_EQ(FrameStatistics::sprites.load(), 16u);

    // The counters add up over a test, so they are cleared before the second half counts its own
    // calls.
    FrameStatistics::ResetRender();
    Set(0, SpriteShader::NORMAL_TEX_1);
    // With one texture per batch each change of texture ends the batch: 0 0, 1, 0, 2 2 makes four.
    // The second run of texture 0 is not joined to the first, because without sorting the
    // submission order is kept.
    for (size_t i : {0, 0, 1, 0, 2, 2})
        Triangle(ten[i]);
    sprite->Flush();
    EXPECT_EQ(sprite->GetTextureCount(), 1);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 4u);
}

TEST_F(SpriteTest, PartsOfOneTextureShareASlotAndShowTheirOwnTexels)
{
    auto parent = Texture(32, 32, Pattern);
    // The left and the right half of the top 16 rows.
    std::vector<std::shared_ptr<D3D9::D3DTexture2D>> parts;
    // Right and bottom are exclusive, so L 0 to R 16 is 16 texels wide and the second part starts
    // at texel 16 with no overlap.
    for (const auto& [left, right] : {std::pair{L"0", L"16"}, {L"16", L"32"}})
    {
        auto part = std::make_shared<D3D9::D3DTexture2D>(renderer.get());
        ASSERT_TRUE(
            part->CreatePartFromTexture(
                    TestSupport::Element(L"TEX_PART",
                                         {{L"NAME", left}, {L"L", left}, {L"T", L"0"}, {L"R", right}, {L"B", L"16"}}),
                    parent)
                .ok);
        parts.push_back(part);
    }
    // Both parts are views of the parent's texture. Slots have to be matched by this handle and
    // not by the D3DTexture2D object, or two parts would take two slots.
    ASSERT_EQ(parts[0]->GetHandle(), parts[1]->GetHandle());
    Triangle(parts[0]);
    Triangle(parts[1], 10);
    sprite->Flush();
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
    EXPECT_EQ(sprite->GetLastBatchSlots(), 1);

    // Drawn whole, each part shows its rectangle of the parent.
    sprite->Draw(parts[0], Transform2D(vector2f(40, 40), vector2f(16, 16)), SpriteDrawParams());
    // Texture coordinates are relative to the part, so this sprite's left column must show column
    // 16 of the parent.
    sprite->Draw(parts[1], Transform2D(vector2f(60, 40), vector2f(16, 16)), SpriteDrawParams());
    const Platform::Image image = Frame();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            ASSERT_EQ(At(image, 40 + x, 40 + y), RGB(Pattern(x, y))) << x << "," << y;
            ASSERT_EQ(At(image, 60 + x, 40 + y), RGB(Pattern(16 + x, y))) << x << "," << y;
        }

    // The single-texture shader too draws the parts of one page in one batch.
    FrameStatistics::ResetRender();
    Set(0, SpriteShader::NORMAL_TEX_1);
    // The objects alternate while the handle stays the same. If a change of object ended the
    // batch, this would take three draw calls.
    Triangle(parts[0]);
    Triangle(parts[1], 10);
    Triangle(parts[0], 20);
    sprite->Flush();
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
}

TEST_F(SpriteTest, TheRingWrapsBetweenTwoTrianglesUnderADiscardLock)
{
    // Leaves room for exactly one triangle at the end of the ring. The quad needs two, six
    // vertices, so its second triangle has to go to the start.
    sprite->SetWritePosition(D3D9::D3DSprite::kRingVertices - 3, D3DLOCK_NOOVERWRITE);
    Engine::SpriteQuad quad;
    const ColorRGBA white(1, 1, 1, 1);
    quad.vertices[0] = SpriteVertex(vector2f(0, 0), white);
    quad.vertices[1] = SpriteVertex(vector2f(10, 0), white);
    quad.vertices[2] = SpriteVertex(vector2f(0, 10), white);
    quad.vertices[3] = SpriteVertex(vector2f(10, 10), white);
    quad.texture = Solid(white);
    sprite->DrawQuad(quad, 0);
    const Platform::Image image = Frame();
    // The wrap splits the quad into two draw calls, since a batch is one continuous run of
    // vertices. The first fills the last three places, the second takes 0 to 2, so writing
    // continues at 3. The discard lock is for the wrap alone: afterwards the mode is back to
    // NOOVERWRITE, which promises the driver that vertices still in use are left untouched.
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 2u);
    EXPECT_EQ(sprite->GetWritePosition(), 3u);
    EXPECT_EQ(sprite->GetLockMode(), static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    // Both halves arrived: the upper right one from the ring's end, the lower left one from its start.
    EXPECT_EQ(At(image, 8, 2), 0xFFFFFFu);
    EXPECT_EQ(At(image, 2, 8), 0xFFFFFFu);
}

TEST_F(SpriteTest, CullingKeepsWhatTouchesTheTarget)
{
    Set(SpriteFlags::FORCE_CULL_SPRITES);
    ASSERT_EQ(sprite->GetRenderTargetDesc().Width, static_cast<UINT>(kWidth));
    auto texture = Solid(ColorRGBA(1, 1, 1, 1));
    const ColorRGBA white(1, 1, 1, 1);
    // Calls the Impl method directly because its result tells whether the triangle was queued or
    // culled.
    const auto triangle = [&](vector2f a, vector2f b, vector2f c) {
        return sprite->drawTriangleImpl(SpriteVertex(a, white), SpriteVertex(b, white), SpriteVertex(c, white),
                                        texture);
    };
    const float w = static_cast<float>(kWidth);
    // Triangles are culled by strict comparison: a corner at x = w still counts as touching, while
    // w + 1 is outside. The third triangle has every corner off the target yet covers it, so
    // testing corners alone would wrongly drop it.
    EXPECT_TRUE(triangle({w, 50}, {w + 40, 50}, {w + 40, 80})) << "a corner on the right edge";
    EXPECT_FALSE(triangle({w + 1, 50}, {w + 40, 50}, {w + 40, 80})) << "wholly right of the target";
    EXPECT_TRUE(triangle({-1000, -1000}, {3000, -1000}, {-1000, 3000})) << "covering the target with no corner inside";

    // Draws a 10 x 10 box at scale 1 with its left edge at x. Boxes follow a tighter rule than
    // triangles: a left edge at w covers no pixel and is culled.
    const auto draw = [&](float x) {
        const RECTANGLE<float> source(0, 0, 10, 10);
        return sprite->drawImpl(Engine::SpriteDraw(vector2f(x, 0), vector2f(1, 1), &source, 0.0f, vector2f(), white,
                                                   cml::vector4f(), cml::vector4f(), vector2f(), texture));
    };
    EXPECT_FALSE(draw(w)) << "a box that only touches the right edge";
    EXPECT_TRUE(draw(w - 1)) << "a box one pixel inside";
    // Two triangles were accepted, plus one box of two triangles. The culled ones must leave
    // nothing in the queue.
    EXPECT_EQ(sprite->GetQueue().size(), 4u);

    // Without culling everything is queued.
    Set(SpriteFlags::FORCE_NO_CULL_SPRITES);
    EXPECT_TRUE(triangle({w + 1, 50}, {w + 40, 50}, {w + 40, 80}));
}

TEST_F(SpriteTest, AnEmptyTextureDrawsTheCheckerboard)
{
    // There is no texture to take a size from, so the source rectangle gives it: 32 x 32 at scale
    // 1.
    const RECTANGLE<float> source(0, 0, 32, 32);
    ASSERT_TRUE(sprite->drawImpl(Engine::SpriteDraw(vector2f(0, 0), vector2f(1, 1), &source, 0.0f, vector2f(),
                                                    ColorRGBA(1, 1, 1, 1), cml::vector4f(), cml::vector4f(), vector2f(),
                                                    nullptr)));
    const Platform::Image image = Frame();
    // The squares are 8 pixels wide, white where column plus row is even. (31, 23) is in column 3,
    // row 2, so it is black.
    EXPECT_EQ(At(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(image, 8, 0), 0x000000u);
    EXPECT_EQ(At(image, 8, 8), 0xFFFFFFu);
    EXPECT_EQ(At(image, 31, 23), 0x000000u);
}

TEST_F(SpriteTest, WhileNothingCanDrawTheQueueWaitsButStaysBounded)
{
    auto texture = Solid(ColorRGBA(1, 1, 1, 1));
    // Losing the device releases the vertex buffer. Flush() then still returns true and keeps the
    // queue, so waiting does not count as an error.
    renderer->LostDeviceSignal.emit();
    ASSERT_EQ(sprite->GetVertexBuffer(), nullptr);
    Triangle(texture);
    EXPECT_TRUE(sprite->Flush());
    EXPECT_EQ(sprite->GetQueue().size(), 1u);
    // With the triangle already waiting, this submits the limit plus 101, so 101 must be dropped.
    // These are shifted by 1 in x, which tells them apart from the first triangle at x = 0.
    for (size_t i = 0; i < D3D9::D3DSprite::kMaxQueuedTriangles + 100; ++i)
        Triangle(texture, 1);
    EXPECT_EQ(sprite->GetQueue().size(), D3D9::D3DSprite::kMaxQueuedTriangles);
    // The oldest went first.
    EXPECT_EQ(sprite->GetQueue().front().corners[0].vertex.position, vector2f(1, 0));

    renderer->ResetDeviceSignal.emit();
    ASSERT_NE(sprite->GetVertexBuffer(), nullptr);
    EXPECT_EQ(sprite->GetWritePosition(), 0u);
    sprite->Flush();
    EXPECT_TRUE(sprite->GetQueue().empty());
    // Everything still queued is drawn once the buffer is back, and the dropped triangles are
    // never counted.
    EXPECT_EQ(FrameStatistics::sprites.load(), static_cast<uint32_t>(D3D9::D3DSprite::kMaxQueuedTriangles));
}

TEST_F(SpriteTest, WithoutAnEffectTheQueueWaits)
{
    // A second sprite object that gets its device objects but no Init(), so it has a vertex buffer
    // and no effect. A missing effect must hold the queue back just as a missing buffer does.
    D3D9::D3DSprite fresh(renderer.get());
    fresh.CreateDeviceObjects();
    ASSERT_NE(fresh.GetVertexBuffer(), nullptr);
    ASSERT_EQ(fresh.GetCurrentEffect(), nullptr);
    const ColorRGBA white(1, 1, 1, 1);
    EXPECT_TRUE(fresh.drawTriangleImpl(SpriteVertex(vector2f(0, 0), white), SpriteVertex(vector2f(4, 0), white),
                                       SpriteVertex(vector2f(0, 4), white), Solid(white)));
    EXPECT_TRUE(fresh.Flush());
    EXPECT_EQ(fresh.GetQueue().size(), 1u);
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 0u);
    // Nor is there anything to draw an empty texture with before Init made the checkerboard.
    EXPECT_FALSE(fresh.drawTriangleImpl(SpriteVertex(vector2f(0, 0), white), SpriteVertex(vector2f(4, 0), white),
                                        SpriteVertex(vector2f(0, 4), white), nullptr));
}

TEST_F(SpriteTest, WithoutBatchingEverySubmissionIsDrawnAtOnce)
{
    Set(SpriteFlags::FORCE_NO_BATCHING);
    auto texture = Solid(ColorRGBA(1, 1, 1, 1));
    // The sprite's two triangles count as one submission and share a draw call. The single
    // triangle after it adds a second call, which makes three triangles in two calls.
    sprite->Draw(texture, Transform2D(vector2f(0, 0), vector2f(8, 8)), SpriteDrawParams());
    EXPECT_TRUE(sprite->GetQueue().empty());
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
    Triangle(texture);
    EXPECT_TRUE(sprite->GetQueue().empty());
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 2u);
    EXPECT_EQ(FrameStatistics::sprites.load(), 3u);
}

TEST_F(SpriteTest, ADeviceResetStartsTheRingAgain)
{
    auto texture = Solid(ColorRGBA(1, 1, 1, 1));
    Triangle(texture);
    Triangle(texture);
    sprite->Flush();
    // Two triangles of three vertices each.
    EXPECT_EQ(sprite->GetWritePosition(), 6u);
    // Setting a mode resets the device even though the size is unchanged. The new vertex buffer
    // holds nothing from before, so writing must restart at 0 and not carry on at 6.
    ASSERT_TRUE(renderer->SetMode(Windowed(kWidth, kHeight), window.get()));
    EXPECT_EQ(sprite->GetWritePosition(), 0u);
    EXPECT_EQ(sprite->GetLockMode(), static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    ASSERT_NE(sprite->GetVertexBuffer(), nullptr);
    Triangle(texture);
    sprite->Flush();
    EXPECT_EQ(sprite->GetWritePosition(), 3u);
}

TEST_F(SpriteTest, ShaderKindsChooseTheirSubEffectsAndTheScreenSizeReachesThem)
{
    const std::shared_ptr<Engine::Effect> sprites = renderer->GetEffectManager()->GetEffect(L"SPRITES").lock();
    ASSERT_TRUE(sprites);
    const std::shared_ptr<Engine::Effect> normal = sprites->GetSubEffect(L"NORMAL").lock();
    EXPECT_EQ(sprite->GetCurrentEffect(), normal);
    Set(0, SpriteShader::NORMAL_TEX_1);
    EXPECT_EQ(sprite->GetCurrentEffect(), sprites->GetSubEffect(L"DEFAULT").lock());
    // Until deformed windows share their matrix texture, deformed sprites draw undeformed.
    Set(0, SpriteShader::FFD_TEX_1to8);
    // No shared matrix texture exists in this test, so the FFD shader kind falls back to the
    // NORMAL sub-effect.
    EXPECT_EQ(sprite->GetCurrentEffect(), normal);

    Triangle(Solid(ColorRGBA(1, 1, 1, 1)));
    sprite->Flush();
    Engine::Effect::Float4 size{};
    // The vector holds width, height and their reciprocals. The expected values use the same float
    // divisions, so they can be compared exactly.
    ASSERT_TRUE(normal->GetVector4(L"g_ScreenSize", size));
    EXPECT_EQ(size, (Engine::Effect::Float4{160.0f, 120.0f, 1.0f / 160.0f, 1.0f / 120.0f}));
}

TEST_F(SpriteTest, SortingByTextureJoinsBatchesAndTrianglesKeepTheirFirstSecondUserVector)
{
    Set(SpriteFlags::FORCE_SORT_TEXTURE, SpriteShader::NORMAL_TEX_1);
    auto a = Solid(ColorRGBA(1, 0, 0, 1));
    auto b = Solid(ColorRGBA(0, 1, 0, 1));
    // In submission order a, b, a, b would need four single-texture batches. Sorting brings equal
    // textures together and leaves two.
    for (const auto& texture : {a, b, a, b})
        Triangle(texture);
    sprite->Flush();
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 2u);

    // The last two arguments are ffdParams and userParams. The corners get different values in
    // both, to show which of them is taken from the first corner for the whole triangle and which
    // stays per corner.
    SpriteVertex first(vector2f(0, 0), ColorRGBA(1, 1, 1, 1), vector2f(), cml::vector4f(1, 1, 1, 1),
                       cml::vector4f(7, 7, 7, 7));
    SpriteVertex other(vector2f(4, 0), ColorRGBA(1, 1, 1, 1), vector2f(), cml::vector4f(2, 2, 2, 2),
                       cml::vector4f(9, 9, 9, 9));
    ASSERT_TRUE(sprite->drawTriangleImpl(first, other, other, a));
    const D3D9::D3DSprite::QueuedTriangle& queued = sprite->GetQueue().back();
    for (const auto& corner : queued.corners)
        EXPECT_EQ(corner.vertex.userParams, cml::vector4f(7, 7, 7, 7));
    EXPECT_EQ(queued.corners[2].vertex.ffdParams, cml::vector4f(2, 2, 2, 2));
}

TEST_F(SpriteTest, AFailedDeclarationLeavesNothingToDrawUntilTheNextReset)
{
    // Makes the next creation of a vertex declaration fail, once. The reset below uses that
    // failure up, so the second reset succeeds.
    Platform::FailVertexDeclarations(Device(), 1);
    renderer->LostDeviceSignal.emit();
    renderer->ResetDeviceSignal.emit();
    // The buffer is missing although it was the declaration that failed: the device objects exist
    // together or not at all, so a null buffer is enough to tell that nothing can be drawn.
    EXPECT_EQ(sprite->GetVertexBuffer(), nullptr);
    Triangle(Solid(ColorRGBA(1, 1, 1, 1)));
    sprite->Flush();
    EXPECT_EQ(sprite->GetQueue().size(), 1u);

    renderer->LostDeviceSignal.emit();
    renderer->ResetDeviceSignal.emit();
    ASSERT_NE(sprite->GetVertexBuffer(), nullptr);
    sprite->Flush();
    EXPECT_TRUE(sprite->GetQueue().empty());
    // The triangle queued during the failure is drawn now, and the earlier Flush() added no draw
    // call.
    EXPECT_EQ(FrameStatistics::drawCalls.load(), 1u);
}
