/*
 * Checks the geometry of animation frames without reading pixels: how large a frame's box is,
 * which texels a requested rectangle of that box covers, and which sprite draws a step turns into.
 * Frames are built directly or from XML and then go through ClipFrameRect or GetDrawParts. Parts
 * refer to textures weakly, and a part whose texture is absent still takes its place in the frame.
 */
#include "engine/anim/AnimationFixture.h"
#include "engine/engine/enums/AnimationEnums.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"

#include <gtest/gtest.h>

using Engine::Animation2D;
using Engine::RECTANGLE;

namespace
{
    // left, right, top, bottom
    RECTANGLE<float> Rect(float left, float right, float top, float bottom)
    {
        // The constructor takes left, top, right, bottom, so the middle two arguments change
        // places here.
        return RECTANGLE<float>(left, top, right, bottom);
    }
}

using AnimationFrames = AnimationTest;

TEST_F(AnimationFrames, BoxIsTheRectangleAtFullSize)
{
    const auto full = Sheet(L"full", 64, 32);
    const auto half = Sheet(L"half", 64, 32, 0.5f);
    const cml::vector2f none(0.0f, 0.0f);
    const Animation2D::Frame fullFrame(Rect(0, 64, 0, 32), none, none, full);
    EXPECT_EQ(fullFrame.width, 64);
    EXPECT_EQ(fullFrame.height, 32);
    const Animation2D::Frame halfFrame(Rect(0, 64, 0, 32), none, none, half);
    // At half size one texel stands for two box pixels: 64 / 0.5 = 128 and 32 / 0.5 = 64.
    EXPECT_EQ(halfFrame.width, 128);
    EXPECT_EQ(halfFrame.height, 64);
    EXPECT_EQ(halfFrame.parts[0].scale, cml::vector2f(0.5f, 0.5f));
    const Animation2D::Frame offset(Rect(0, 10, 0, 10), cml::vector2f(2.0f, 3.0f), cml::vector2f(-4.0f, -5.0f),
                                    std::weak_ptr<Engine::Texture2D>());
    // The corner offsets point inwards from the box's edges to the part, so they widen the box: 10
    // + 2 + 4 = 16 and 10 + 3 + 5 = 18.
    EXPECT_EQ(offset.width, 16);
    EXPECT_EQ(offset.height, 18);
}

TEST_F(AnimationFrames, ClipSplitsARequestIntoVisibleParts)
{
    const auto full = Sheet(L"full", 64, 32);
    const auto half = Sheet(L"half", 64, 32, 0.5f);
    const cml::vector2f none(0.0f, 0.0f);

    // One part filling a 64 x 32 box from texels 100..164, 10..42.
    const Animation2D::Frame single(Rect(100, 164, 10, 42), none, none, full);
    // Two halves side by side from different places of the texture.
    Animation2D::Frame pair;
    pair.width = 64;
    pair.height = 32;
    // The left part ends 32 before the box's right edge and the right part starts 32 after its
    // left edge, so they meet at x = 32 without overlap.
    pair.parts.emplace_back(Rect(0, 32, 0, 32), none, cml::vector2f(-32.0f, 0.0f), full);
    pair.parts.emplace_back(Rect(200, 232, 0, 32), cml::vector2f(32.0f, 0.0f), none, full);
    // A texture loaded at half size: a 64 x 32 box from 32 x 16 texels.
    const Animation2D::Frame small(Rect(0, 32, 0, 16), none, none, half);

    // What one visible part must give: source in texels of its texture, move as the scaled offset
    // from the request's corner, scale as drawn pixels per texel.
    struct Expected
    {
        RECTANGLE<float> source;
        cml::vector2f move;
        cml::vector2f scale;
    };
    struct Case
    {
        const char* what;
        const Animation2D::Frame* frame;
        RECTANGLE<float> request;
        cml::vector2f scale;
        std::vector<Expected> draws;
    };
    // In the seam case the request 16..48 takes 16..32 from the left part and the first 16 pixels
    // of the right one, texels 200..216, which land 32 - 16 = 16 from the request's edge. With two
    // halves the offset of 32 is doubled by the scale to 64. A request that only meets a part's
    // edge, such as 64..128 against a box ending at 64, gives no clip for it. The half-size
    // texture needs 1 / 0.5 = 2 drawn pixels per texel.
    const Case cases[] = {
        {"whole box",
         &single,
         Rect(0, 64, 0, 32),
         {2.0f, 3.0f},
         {{Rect(100, 164, 10, 42), {0.0f, 0.0f}, {2.0f, 3.0f}}}},
        {"right half",
         &single,
         Rect(32, 64, 0, 32),
         {1.0f, 1.0f},
         {{Rect(132, 164, 10, 42), {0.0f, 0.0f}, {1.0f, 1.0f}}}},
        {"bottom left quarter",
         &single,
         Rect(0, 32, 16, 32),
         {1.0f, 1.0f},
         {{Rect(100, 132, 26, 42), {0.0f, 0.0f}, {1.0f, 1.0f}}}},
        {"two halves",
         &pair,
         Rect(0, 64, 0, 32),
         {2.0f, 1.0f},
         {{Rect(0, 32, 0, 32), {0.0f, 0.0f}, {2.0f, 1.0f}}, {Rect(200, 232, 0, 32), {64.0f, 0.0f}, {2.0f, 1.0f}}}},
        {"the right part only touches the left half",
         &pair,
         Rect(0, 32, 0, 32),
         {1.0f, 1.0f},
         {{Rect(0, 32, 0, 32), {0.0f, 0.0f}, {1.0f, 1.0f}}}},
        {"a request across the seam",
         &pair,
         Rect(16, 48, 0, 32),
         {1.0f, 1.0f},
         {{Rect(16, 32, 0, 32), {0.0f, 0.0f}, {1.0f, 1.0f}}, {Rect(200, 216, 0, 32), {16.0f, 0.0f}, {1.0f, 1.0f}}}},
        {"outside the box", &single, Rect(64, 128, 0, 32), {1.0f, 1.0f}, {}},
        {"half-size texture draws twice as large",
         &small,
         Rect(0, 64, 0, 32),
         {1.0f, 1.0f},
         {{Rect(0, 32, 0, 16), {0.0f, 0.0f}, {2.0f, 2.0f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Animation2D::PartClip> clips = Animation2D::ClipFrameRect(*c.frame, c.request, c.scale);
        ASSERT_EQ(clips.size(), c.draws.size());
        for (size_t i = 0; i < clips.size(); ++i)
        {
            EXPECT_FLOAT_EQ(clips[i].source.left, c.draws[i].source.left);
            EXPECT_FLOAT_EQ(clips[i].source.right, c.draws[i].source.right);
            EXPECT_FLOAT_EQ(clips[i].source.top, c.draws[i].source.top);
            EXPECT_FLOAT_EQ(clips[i].source.bottom, c.draws[i].source.bottom);
            EXPECT_FLOAT_EQ(clips[i].move[0], c.draws[i].move[0]);
            EXPECT_FLOAT_EQ(clips[i].move[1], c.draws[i].move[1]);
            EXPECT_FLOAT_EQ(clips[i].scale[0], c.draws[i].scale[0]);
            EXPECT_FLOAT_EQ(clips[i].scale[1], c.draws[i].scale[1]);
        }
    }
}

TEST_F(AnimationFrames, BoxWithoutAreaDrawsNothing)
{
    const auto full = Sheet(L"full", 64, 32);
    // Without FRAME_SIZE the box stays 0 x 0: it is not worked out from the part's 64 x 32 texels.
    Animation2D::Frame frame(ParseElement(L"<FRAME TEXTUR=\"full\"><FRAME_PART TEX_RECT=\"0 0 64 32\"/></FRAME>"),
                             nullptr, {});
    ASSERT_EQ(frame.parts.size(), 1u);
    EXPECT_EQ(frame.width, 0);
    EXPECT_TRUE(Animation2D::ClipFrameRect(frame, Rect(0, 64, 0, 32), {1.0f, 1.0f}).empty());
    // Now only the height is zero, and one zero side is enough to give no clips.
    frame.width = 64;
    EXPECT_TRUE(Animation2D::ClipFrameRect(frame, Rect(0, 64, 0, 32), {1.0f, 1.0f}).empty());
}

TEST_F(AnimationFrames, FrameElementReadsPartsInStoredPixels)
{
    const auto full = Sheet(L"full", 64, 32);
    const auto half = Sheet(L"half", 64, 32, 0.5f);
    // TEX_RECT and RB are multiplied by the texture's scale, FRAME_SIZE is not. With half,
    // TEX_RECT 2 4 34 34 (left, top, right, bottom) becomes 1 2 17 17 and RB -32 -2 becomes -16
    // -1.
    const Animation2D::Frame frame(ParseElement(L"<FRAME FRAME_SIZE=\"64 32\" TEXTUR=\"half\">"
                                                L"<FRAME_PART TL=\"0 0\" RB=\"-32 -2\" TEX_RECT=\"2 4 34 34\"/>"
                                                L"<FRAME_PART TEXTUR=\"full\" TL=\"32\" TEX_RECT=\"0 0 32\"/>"
                                                L"<FRAME_PART TEXTUR=\"nowhere\" TEX_RECT=\"0 0 8 8\"/>"
                                                L"</FRAME>"),
                                   nullptr, {});
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 32);
    ASSERT_EQ(frame.parts.size(), 3u);

    const Animation2D::FramePart& first = frame.parts[0];
    EXPECT_EQ(first.texture.lock(), half) << "the frame's texture";
    EXPECT_EQ(first.scale, cml::vector2f(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(first.rect.left, 1.0f);
    EXPECT_FLOAT_EQ(first.rect.right, 17.0f);
    EXPECT_FLOAT_EQ(first.rect.top, 2.0f);
    EXPECT_FLOAT_EQ(first.rect.bottom, 17.0f);
    EXPECT_EQ(first.bottomRight, cml::vector2f(-16.0f, -1.0f));

    const Animation2D::FramePart& second = frame.parts[1];
    EXPECT_EQ(second.texture.lock(), full);
    // Numbers left out at the end read as 0: TL 32 is (32, 0), and three numbers in TEX_RECT leave
    // the bottom at 0.
    EXPECT_EQ(second.topLeft, cml::vector2f(32.0f, 0.0f));
    EXPECT_FLOAT_EQ(second.rect.right, 32.0f);
    EXPECT_FLOAT_EQ(second.rect.bottom, 0.0f);

    // A name that no place has leaves the part without texture, default or not.
    EXPECT_TRUE(frame.parts[2].texture.expired());
    EXPECT_EQ(frame.parts[2].scale, cml::vector2f(1.0f, 1.0f));
}

TEST_F(AnimationFrames, TexturesAreFoundOwnFirstThenOwnerThenEngine)
{
    Engine::AnimationManager owner;
    const bool create = true;
    const std::shared_ptr<Engine::TextureManager> owners = owner.GetTextureManager(create).lock();
    ASSERT_NE(owners, nullptr);
    const std::shared_ptr<Engine::TextureManager> own = renderer->CreateTextureManager().lock();

    // The names overlap: a is among the engine's textures only, b also among the owner's, c in the
    // owner's and the own manager. A hit in the wrong place returns a different texture object, so
    // comparing pointers shows the order of the search.
    const auto engineOnly = Sheet(L"a", 8, 8);
    const auto engineB = Sheet(L"b", 8, 8);
    const auto ownerB = Sheet(L"b", 8, 8, 1.0f, owners.get());
    const auto ownerC = Sheet(L"c", 8, 8, 1.0f, owners.get());
    const auto ownC = Sheet(L"c", 8, 8, 1.0f, own.get());

    EXPECT_EQ(Animation2D::FindTexture(L"a", &owner, own).lock(), engineOnly);
    EXPECT_EQ(Animation2D::FindTexture(L"b", &owner, own).lock(), ownerB);
    EXPECT_EQ(Animation2D::FindTexture(L"c", &owner, own).lock(), ownC);
    // An empty own manager or a null owner is passed over, and the search goes on with the next
    // place.
    EXPECT_EQ(Animation2D::FindTexture(L"c", &owner, {}).lock(), ownerC);
    EXPECT_EQ(Animation2D::FindTexture(L"b", nullptr, {}).lock(), engineB);
    EXPECT_TRUE(Animation2D::FindTexture(L"d", &owner, own).expired());
}

TEST_F(AnimationFrames, DrawPartsOfTheShownStep)
{
    const auto full = Sheet(L"full", 64, 32);
    const cml::vector2f none(0.0f, 0.0f);
    Animation2D animation(L"parts", nullptr);
    // Frame 0: one part; frame 1: two halves from different texels.
    animation.frames.emplace_back(Rect(0, 64, 0, 32), none, none, full);
    Animation2D::Frame pair;
    pair.width = 64;
    pair.height = 32;
    pair.parts.emplace_back(Rect(0, 32, 0, 32), none, cml::vector2f(-32.0f, 0.0f), full);
    pair.parts.emplace_back(Rect(0, 32, 0, 32), cml::vector2f(32.0f, 0.0f), none, std::weak_ptr<Engine::Texture2D>());
    animation.frames.push_back(pair);
    // The order holds indices into frames. Nothing is loaded here, so it is set by hand.
    animation.order = {0, 1};
    animation.playType = Engine::AnimPlayMode::LOOP;

    // Drawn twice as large: 128 x 64 at (10, 20), turning about the middle.
    const Engine::Transform2D place(cml::vector2f(10.0f, 20.0f), cml::vector2f(128.0f, 64.0f), 30.0f,
                                    cml::vector2f(64.0f, 32.0f));
    std::vector<Engine::SpriteDraw> draws;
    animation.GetDrawParts(draws, place, Engine::SpriteDrawParams(), Animation2D::kCurrentStep);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, full);
    EXPECT_EQ(draws[0].position, cml::vector2f(10.0f, 20.0f));
    EXPECT_EQ(draws[0].scale, cml::vector2f(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(draws[0].source.right, 64.0f);

    // Step 3 wraps to step 1 with LOOP: the pair, the right half moved by half the drawn width.
    animation.GetDrawParts(draws, place, Engine::SpriteDrawParams(), 3);
    // The list is replaced, not added to: the one draw of the earlier call is gone.
    ASSERT_EQ(draws.size(), 2u);
    // 10 + 32 * 2 = 74. The centre is relative to a part's own position, so the right part's is 64
    // smaller in x and both halves turn about the same point.
    EXPECT_EQ(draws[1].position, cml::vector2f(74.0f, 20.0f));
    EXPECT_EQ(draws[1].position + draws[1].centre, draws[0].position + draws[0].centre) << "one rotation centre";
    EXPECT_EQ(draws[1].texture, nullptr) << "a part without texture keeps its place";

    std::vector<Engine::SpriteQuad> quads;
    animation.position = 1.0f;
    animation.DrawInRect(quads, place, Engine::SpriteDrawParams(), Animation2D::kCurrentStep);
    EXPECT_EQ(quads.size(), 2u);

    Animation2D empty(L"empty", nullptr);
    // An animation without frames empties the list, which still held two draws.
    empty.GetDrawParts(draws, place, Engine::SpriteDrawParams(), 0);
    EXPECT_TRUE(draws.empty());
}
