/*
 * Runs the drawing and settings logic of ISprite against a back end that only records.
 * RecordingSprite implements the virtual calls, so a test calls DrawQuad, DrawPoint or DrawLine on
 * it and then reads which draws, triangles, flushes and applies came out. SpriteTest provides the
 * parameters, the renderer and the sprite, and its SetUp installs the texture manager; tests that
 * need the white or the dot texture call Init first. The single texture switch is shared by the
 * whole process and is set through a guard object.
 */
#include "engine/render/sprite/ISprite.h"

#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using cml::vector2f;

namespace
{
    // A back end that records what the base hands it.
    class RecordingSprite : public ISprite
    {
    public:
        explicit RecordingSprite(IRenderer* renderer) : ISprite(L"RECORDING", renderer) {}

        bool Flush() override
        {
            ++flushes;
            return true;
        }
        bool ClearQueue() override { return true; }
        bool CreateCachedSprites(std::shared_ptr<CachedSprites>&) override { return false; }
        bool BeginCaching(std::shared_ptr<CachedSprites>&) override { return false; }
        bool EndCaching(std::shared_ptr<CachedSprites>) override { return false; }
        bool drawImpl(const SpriteDraw& draw) override
        {
            draws.push_back(draw);
            // The shader is noted at the moment of the draw because DrawPoint switches it for the
            // draw and puts the old one back; reading it afterwards would show the restored kind.
            shadersAtDraw.push_back(effectiveParam.shader);
            return true;
        }
        bool drawTriangleImpl(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                              std::shared_ptr<Texture2D> texture) override
        {
            triangles.push_back(SpriteTriangle{{a, b, c}, texture});
            return true;
        }
        void applySpriteParamImpl() override { ++applies; }
        bool initImpl() override
        {
            initialised = true;
            return true;
        }

        int flushes = 0;
        int applies = 0;
        std::vector<SpriteDraw> draws;
        std::vector<int> shadersAtDraw;
        std::vector<SpriteTriangle> triangles;
    };

    // The switch is process-wide: every test leaves it off again.
    struct ISpriteSingleTextureShader
    {
        explicit ISpriteSingleTextureShader(bool on) { SpriteParam::SetSingleTextureShader(on); }
        // The destructor also runs when an ASSERT leaves the test early. It writes false and not
        // the value found before, so these guards must not be nested.
        ~ISpriteSingleTextureShader() { SpriteParam::SetSingleTextureShader(false); }
    };

    class SpriteTest : public ::testing::Test
    {
    protected:
        // SetUp runs after the members are built, so the sprite exists before the texture manager
        // does. Init therefore belongs in the test body.
        void SetUp() override { renderer.InstallTextureManager(); }

        SpriteQuad Quad() const
        {
            // Corners go row by row: 0 top left, 1 top right, 2 bottom left, 3 bottom right, so
            // the main diagonal is 0 to 3. The colours differ, and a blended value shows which
            // corners it came from.
            SpriteQuad quad;
            quad.vertices[0] = SpriteVertex(vector2f(0, 0), ColorRGBA(1, 0, 0, 1));
            quad.vertices[1] = SpriteVertex(vector2f(8, 0), ColorRGBA(0, 1, 0, 1));
            quad.vertices[2] = SpriteVertex(vector2f(0, 8), ColorRGBA(0, 0, 1, 1));
            quad.vertices[3] = SpriteVertex(vector2f(8, 8), ColorRGBA(1, 1, 1, 1));
            return quad;
        }

        // Members are built in this order and destroyed in reverse. renderer takes the address of
        // params and sprite that of renderer, so each must be declared after what it points to.
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params};
        RecordingSprite sprite{&renderer};
    };

    ColorRGBA Texel(Texture2D& texture, int x, int y)
    {
        // 9 is no value a test expects, so a GetTexel that fails and writes nothing cannot pass
        // for a match.
        ColorRGBA colour(9, 9, 9, 9);
        EXPECT_TRUE(texture.GetTexel(colour, x, y));
        return colour;
    }
}

TEST_F(SpriteTest, QuadsSplitAlongTheMainDiagonalAndSubdivideByFour)
{
    EXPECT_TRUE(sprite.DrawQuad(Quad(), 0));
    ASSERT_EQ(sprite.triangles.size(), 2u);
    // Both triangles contain corners 0 and 3: the first is 0, 1, 3 and the second is 0, 3, 2.
    const SpriteTriangle& first = sprite.triangles[0];
    const SpriteTriangle& second = sprite.triangles[1];
    EXPECT_EQ(first.vertices[1].position, vector2f(8, 0));
    EXPECT_EQ(first.vertices[2].position, vector2f(8, 8));
    EXPECT_EQ(second.vertices[1].position, vector2f(8, 8));
    EXPECT_EQ(second.vertices[2].position, vector2f(0, 8));

    sprite.triangles.clear();
    EXPECT_TRUE(sprite.DrawQuads({Quad()}, 2));
    // Each level splits a triangle into four: 2 x 4 x 4 = 32.
    EXPECT_EQ(sprite.triangles.size(), 32u);

    // One level: the corner triangle at the first vertex ends at the edge midpoints, every field halved.
    sprite.triangles.clear();
    EXPECT_TRUE(
        sprite.DrawTriangle(SpriteTriangle{{Quad().vertices[0], Quad().vertices[1], Quad().vertices[3]}, nullptr}, 1));
    ASSERT_EQ(sprite.triangles.size(), 4u);
    // The middle of (0, 0) and (8, 0) is (4, 0), and red and green average to (0.5, 0.5, 0, 1).
    // The third corner lies halfway along the diagonal to (8, 8).
    EXPECT_EQ(sprite.triangles[0].vertices[1].position, vector2f(4, 0));
    EXPECT_EQ(sprite.triangles[0].vertices[1].color, ColorRGBA(0.5f, 0.5f, 0, 1));
    EXPECT_EQ(sprite.triangles[0].vertices[2].position, vector2f(4, 4));
    EXPECT_FALSE(sprite.DrawQuads({}, 0));
}

TEST_F(SpriteTest, ASettingThatChangesNothingFlushesNothing)
{
    SpriteParam previous;
    // The flag here switches batching off, as IsBatching shows below. It differs from the starting
    // state, so the first call is a real change that costs one flush and one apply.
    const SpriteParam batched(SpriteFlags::FORCE_NO_BATCHING, SpriteShader::NORMAL_TEX_1to8);
    sprite.SetSpriteParam(previous, batched);
    EXPECT_EQ(sprite.flushes, 1);
    EXPECT_EQ(sprite.applies, 1);
    EXPECT_FALSE(sprite.GetEffectiveSpriteParam().IsBatching());
    sprite.SetSpriteParam(previous, batched);
    // previous receives the setting that was in force as it was requested: the one flag, not the
    // six bits that Resolve makes of it.
    EXPECT_EQ(previous.flags, static_cast<uint32_t>(SpriteFlags::FORCE_NO_BATCHING));
    EXPECT_EQ(sprite.flushes, 1);

    // The effective kind, asked again.
    EXPECT_EQ(sprite.SetShader(SpriteShader::NORMAL_TEX_1to8), SpriteShader::NORMAL_TEX_1to8);
    EXPECT_EQ(sprite.flushes, 1);
    // SetShader returns the kind in force before the call, so the old kind comes back here while
    // the new one shows in the effective setting.
    EXPECT_EQ(sprite.SetShader(SpriteShader::FFD_TEX_1to8), SpriteShader::NORMAL_TEX_1to8);
    EXPECT_EQ(sprite.flushes, 2);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().shader, SpriteShader::FFD_TEX_1to8);
}

TEST(SpriteSetting, UnderTheSingleTextureSwitchTheShaderNeverChanges)
{
    // Declared first and so destroyed last: the switch stays on for the whole life of the sprite.
    const ISpriteSingleTextureShader on(true);
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer{&params};
    RecordingSprite sprite(&renderer);
    SpriteParam previous;
    sprite.SetSpriteParam(previous, SpriteParam());
    // SetSpriteParam may flush on its own account, so the count is taken after it and only the
    // SetShader calls are measured.
    const int flushes = sprite.flushes;
    for (int kind : {SpriteShader::NORMAL_TEX_1, SpriteShader::NORMAL_TEX_1to8, SpriteShader::FFD_TEX_1to8})
        EXPECT_EQ(sprite.SetShader(kind), SpriteShader::NORMAL_TEX_1);
    EXPECT_EQ(sprite.flushes, flushes);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().shader, SpriteShader::NORMAL_TEX_1);
}

TEST_F(SpriteTest, ExtraColourIsMultipliedByTheDefaultOne)
{
    struct Case
    {
        ColorRGBA byDefault;
        ColorRGBA effective;
    };
    for (const Case& c : {Case{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}}, Case{{0.5f, 1, 1, 1}, {0.25f, 0.5f, 0.5f, 1}}})
    {
        // A new sprite for each row keeps the colours of the previous row out. Channels are
        // multiplied one by one: in the second row red is 0.5 x 0.5 = 0.25, green and blue are 0.5
        // x 1.
        RecordingSprite drawer(&renderer);
        drawer.SetDefaultSpriteParam(SpriteParam(0, SpriteShader::NORMAL_TEX_1to8, c.byDefault));
        ColorRGBA previous;
        drawer.SetExtraColor(previous, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
        EXPECT_EQ(drawer.GetEffectiveSpriteParam().extraColor, c.effective);
    }
}

TEST(SpriteSetting, EveryPairResolvesToOneBitByRequestThenDefaultThenFallback)
{
    // Each of the six settings has an on bit and an off bit, and exactly one of the two comes out.
    // Batching shows the order: the request says no, the default says yes, and the request wins.
    // Sorting comes from the request, culling and the alpha channel from the default; colour only
    // and extra colour are named by neither and fall back to off.
    const SpriteParam requested(SpriteFlags::FORCE_SORT_TEXTURE | SpriteFlags::FORCE_NO_BATCHING);
    const SpriteParam byDefault(SpriteFlags::FORCE_BATCHING | SpriteFlags::FORCE_CULL_SPRITES |
                                SpriteFlags::FORCE_NO_ALPHA_CHANNEL);
    const uint32_t flags = ISprite::Resolve(requested, byDefault).flags;
    EXPECT_EQ(flags,
              static_cast<uint32_t>(SpriteFlags::FORCE_SORT_TEXTURE | SpriteFlags::FORCE_CULL_SPRITES |
                                    SpriteFlags::FORCE_NO_BATCHING | SpriteFlags::FORCE_NO_DRAW_COLOR_ONLY |
                                    SpriteFlags::FORCE_NO_ALPHA_CHANNEL | SpriteFlags::FORCE_NO_USE_EXTRA_COLOR));
    // Neither decides: sorting and culling off, batching and the alpha channel on.
    EXPECT_EQ(ISprite::Resolve(SpriteParam(), SpriteParam()).flags,
              static_cast<uint32_t>(SpriteFlags::FORCE_NO_SORT_TEXTURE | SpriteFlags::FORCE_NO_CULL_SPRITES |
                                    SpriteFlags::FORCE_BATCHING | SpriteFlags::FORCE_NO_DRAW_COLOR_ONLY |
                                    SpriteFlags::FORCE_ALPHA_CHANNEL | SpriteFlags::FORCE_NO_USE_EXTRA_COLOR));
}

TEST_F(SpriteTest, InitMakesTheWhiteDotAndCheckerTextures)
{
    ASSERT_TRUE(sprite.Init());
    std::shared_ptr<Texture2D> white = sprite.GetWhiteTexture();
    std::shared_ptr<Texture2D> dot = sprite.GetDotTexture();
    std::shared_ptr<Texture2D> checker = sprite.GetCheckerTexture();
    ASSERT_TRUE(white && dot && checker);
    EXPECT_EQ(white->GetImageWidth(), 16);
    EXPECT_EQ(dot->GetImageWidth(), 32);
    EXPECT_EQ(Texel(*white, 15, 15), ColorRGBA(1, 1, 1, 1));

    const ColorRGBA clear(0, 0, 0, 0);
    const ColorRGBA opaque(1, 1, 1, 1);
    EXPECT_EQ(Texel(*dot, 0, 15), clear); // 15.5078 from the middle
    EXPECT_EQ(Texel(*dot, 0, 16), clear);
    // The centre of texel (1, 15) is (1.5, 15.5), 14.51 from the middle at (16, 16), and still
    // belongs to the dot. One texel further left the distance is 15.51 and the texel is clear.
    EXPECT_EQ(Texel(*dot, 1, 15), opaque);
    EXPECT_EQ(Texel(*dot, 16, 16), opaque);
    // The colour changes after 8 texels: (8, 0) is one step from the white (0, 0) and black, (8,
    // 8) is two steps away and white again.
    EXPECT_EQ(Texel(*checker, 8, 0), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(Texel(*checker, 8, 8), opaque);
    EXPECT_EQ(Texel(*checker, 0, 0), opaque);
}

TEST_F(SpriteTest, DrawHandsEveryPieceToTheBackEnd)
{
    // Without a texture the source rectangle has to be given: nullptr for both is refused, while
    // the call below passes a rectangle and draws.
    EXPECT_FALSE(sprite.Draw(nullptr, Transform2D(vector2f(0, 0), vector2f(10, 10)), SpriteDrawParams(), nullptr));
    SpriteDrawParams twice;
    twice.drawTypeX = SpriteDrawType::USE_COUNT;
    twice.number = vector2f(2, 1);
    const RECTANGLE<float> source(0, 0, 4, 4);
    EXPECT_TRUE(sprite.Draw(nullptr, Transform2D(vector2f(0, 0), vector2f(10, 10)), twice, &source));
    // Two repetitions along x and one along y make two pieces, and drawImpl gets one call for
    // each.
    EXPECT_EQ(sprite.draws.size(), 2u);
}

TEST_F(SpriteTest, PointsAreSquaresOfTheDotTextureDrawnWithEightTextures)
{
    ASSERT_TRUE(sprite.Init());
    SpriteParam previous;
    // Starting from NORMAL_TEX_1 makes both steps visible: the switch to the other kind for the
    // draw, and the way back after it.
    sprite.SetSpriteParam(previous, SpriteParam(0, SpriteShader::NORMAL_TEX_1));
    EXPECT_TRUE(sprite.DrawPoint(SpriteVertex(vector2f(30, 40), ColorRGBA(1, 0, 0, 1)), 10.0f));
    ASSERT_EQ(sprite.draws.size(), 1u);
    const SpriteDraw& point = sprite.draws[0];
    EXPECT_EQ(point.texture, sprite.GetDotTexture());
    EXPECT_EQ(point.color, ColorRGBA(1, 0, 0, 1));
    const QUAD<float> square = point.GetPositionQuad();
    // Half of the size 10 goes to each side of (30, 40). P2 is the corner opposite P0; in
    // SpriteQuad that corner is vertices[3].
    EXPECT_EQ(square.P0, vector2f(25, 35));
    EXPECT_EQ(square.P2, vector2f(35, 45));
    EXPECT_EQ(sprite.shadersAtDraw[0], SpriteShader::NORMAL_TEX_1to8);
    EXPECT_EQ(sprite.GetEffectiveSpriteParam().shader, SpriteShader::NORMAL_TEX_1);
}

TEST_F(SpriteTest, LinesDrawOneRectangleForEverySegment)
{
    ASSERT_TRUE(sprite.Init());
    const ColorRGBA red(1, 0, 0, 1);
    EXPECT_FALSE(sprite.DrawLines({SpriteVertex(vector2f(0, 0), red)}, 2.0f));
    EXPECT_TRUE(sprite.draws.empty());

    EXPECT_FALSE(sprite.DrawLines(
        {SpriteVertex(vector2f(0, 0), red), SpriteVertex(vector2f(10, 0), red), SpriteVertex(vector2f(10, 10), red)},
        2.0f));
    ASSERT_EQ(sprite.draws.size(), 2u);
    EXPECT_EQ(sprite.draws[0].texture, sprite.GetWhiteTexture());
    const QUAD<float> first = sprite.draws[0].GetPositionQuad();
    // Width 2 puts 1 on each side of the line from (0, 0) to (10, 0), so opposite corners are (0,
    // -1) and (10, 1).
    EXPECT_NEAR(first.P0[0], 0.0f, 1e-5f);
    EXPECT_NEAR(first.P0[1], -1.0f, 1e-5f);
    EXPECT_NEAR(first.P2[0], 10.0f, 1e-5f);
    EXPECT_NEAR(first.P2[1], 1.0f, 1e-5f);

    // A segment without length has no direction: nothing is drawn for it.
    sprite.draws.clear();
    sprite.DrawLine(SpriteVertex(vector2f(5, 5), red), SpriteVertex(vector2f(5, 5), red), 2.0f);
    EXPECT_TRUE(sprite.draws.empty());
    EXPECT_TRUE(sprite.triangles.empty());
}

TEST_F(SpriteTest, LinesBlendColoursAndWidthsAlongEachSegment)
{
    ASSERT_TRUE(sprite.Init());
    const ColorRGBA red(1, 0, 0, 1);
    const ColorRGBA blue(0, 0, 1, 1);
    // The last argument is the width at the end. Widths 2 and 4 give half widths 1 and 2, hence y
    // = -1 at the start and y = -2 and 2 at the end. A SpriteDraw carries one colour, so the blend
    // from red to blue goes out as two triangles.
    sprite.DrawLine(SpriteVertex(vector2f(0, 0), red), SpriteVertex(vector2f(10, 0), blue), 2.0f, nullptr, 4.0f);
    EXPECT_TRUE(sprite.draws.empty());
    ASSERT_EQ(sprite.triangles.size(), 2u);
    // The first triangle: near top, far top, far bottom.
    const SpriteVertex* v = sprite.triangles[0].vertices;
    EXPECT_EQ(v[0].color, red);
    EXPECT_EQ(v[1].color, blue);
    EXPECT_NEAR(v[0].position[1], -1.0f, 1e-4f);
    EXPECT_NEAR(v[1].position[1], -2.0f, 1e-4f);
    EXPECT_NEAR(v[2].position[1], 2.0f, 1e-4f);
    EXPECT_NEAR(v[2].position[0], 10.0f, 1e-4f);

    // A negative end width keeps the start width; equal colours then go through Draw.
    sprite.triangles.clear();
    sprite.DrawLine(SpriteVertex(vector2f(0, 0), red), SpriteVertex(vector2f(10, 0), red), 2.0f, nullptr, -1.0f);
    EXPECT_TRUE(sprite.triangles.empty());
    EXPECT_EQ(sprite.draws.size(), 1u);
}

TEST_F(SpriteTest, PointAndLineQuadsForCallersThatKeepQuads)
{
    ASSERT_TRUE(sprite.Init());
    std::vector<SpriteQuad> quads;
    PointToSpriteQuads(quads, SpriteVertex(vector2f(50, 50), ColorRGBA(1, 1, 1, 1)), 10.0f, nullptr);
    // Without a texture the list stays empty; the same call with the dot texture gives one quad, 5
    // to each side of (50, 50).
    EXPECT_TRUE(quads.empty());
    PointToSpriteQuads(quads, SpriteVertex(vector2f(50, 50), ColorRGBA(1, 1, 1, 1)), 10.0f, sprite.GetDotTexture());
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].vertices[0].position, vector2f(45, 45));
    EXPECT_EQ(quads[0].vertices[3].position, vector2f(55, 55));
    EXPECT_EQ(quads[0].vertices[3].texCoord, vector2f(1, 1));

    quads.clear();
    LineToSpriteQuads(quads, SpriteVertex(vector2f(0, 0), ColorRGBA(1, 0, 0, 1)),
                      SpriteVertex(vector2f(0, -10), ColorRGBA(0, 0, 1, 1)), 2.0f, sprite.GetWhiteTexture(), 6.0f);
    ASSERT_EQ(quads.size(), 1u);
    // Pointing up: the quad runs from (0, 0) to (0, -10), two wide, in the first colour throughout.
    const QUAD<float> up = quads[0].GetPositionQuad();
    // P2 lies at the far end, and x = 1 there means a half width of 1: the end width of 6 has no
    // effect, nor has the blue of the second point.
    EXPECT_NEAR(up.P0[0], -1.0f, 1e-4f);
    EXPECT_NEAR(up.P1[1], -10.0f, 1e-4f);
    EXPECT_NEAR(up.P2[0], 1.0f, 1e-4f);
    EXPECT_EQ(quads[0].vertices[3].color, ColorRGBA(1, 0, 0, 1));
}
