/*
 * Checks the geometry behind sprites: how BuildSpriteQuads cuts one request into pieces, which
 * angle DirectionAngle gives, and how SpriteVertex::Set scales texture coordinates. A request is a
 * Transform2D for the destination, a source rectangle and SpriteDrawParams; the result is a list
 * of SpriteDraw records with position, scale, source and centre. AlongX and Framed make parameters
 * for tiled and framed requests, Build runs them without a texture, and ExpectPieces compares the
 * pieces along x. Turned sprites are checked through Pivot, since pieces stay joined only if they
 * rotate about one common point.
 */
#include "engine/render/sprite/SpriteGeometry.h"

#include "support/XMLElement.h"
#include "engine/render/TextureTestRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Engine;
using cml::vector2f;

namespace
{
    constexpr uint32_t kCount = SpriteDrawType::USE_COUNT;
    constexpr uint32_t kMirror = SpriteDrawType::MIRROR;
    constexpr uint32_t kFront = SpriteDrawType::ALIGN_FRONT;
    constexpr uint32_t kBack = SpriteDrawType::ALIGN_BACK;
    constexpr uint32_t kFrame = SpriteDrawType::FRAME;

    // One piece along x: source u0..u1 starting at t, sigma destination units per source unit.
    struct XPiece
    {
        // sigma is negative for a mirrored piece, which then runs from t towards smaller x: {0,
        // 40, -1.25, 100} covers 100 down to 50. So t is the place of u0, which need not be the
        // left edge.
        float u0, u1, sigma, t;
    };

    std::vector<SpriteDraw> Build(const Transform2D& transform, const SpriteDrawParams& params,
                                  const RECTANGLE<float>& source)
    {
        std::vector<SpriteDraw> out;
        BuildSpriteQuads(out, transform, params, source, nullptr);
        return out;
    }

    // Along y the count and the subdivision are 1 and the type stays at its default, so y is one
    // plain stretch and differences come from x alone.
    SpriteDrawParams AlongX(uint32_t type, float number, uint32_t subdivide = 1)
    {
        SpriteDrawParams params;
        params.drawTypeX = type;
        params.number = vector2f(number, 1);
        params.subdivide = cml::vector2u(subdivide, 1);
        return params;
    }

    void ExpectPieces(const std::vector<SpriteDraw>& draws, const std::vector<XPiece>& expected)
    {
        // This keeps expected[i] in range, but it leaves only the helper: the calling test goes on
        // after a wrong count.
        ASSERT_EQ(draws.size(), expected.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(draws[i].source.left, expected[i].u0, 1e-3f);
            EXPECT_NEAR(draws[i].source.right, expected[i].u1, 1e-3f);
            EXPECT_NEAR(draws[i].scale[0], expected[i].sigma, 1e-3f);
            EXPECT_NEAR(draws[i].position[0], expected[i].t, 1e-3f);
        }
    }

    // Where a record's rotation point lies on the screen.
    vector2f Pivot(const SpriteDraw& draw)
    {
        // centre is measured from the record's own position, so pieces at different positions can
        // share one rotation point. A piece at 50 with centre 50 turns about 100.
        return draw.position + draw.centre;
    }

    void ExpectGeometryNear(const vector2f& a, const vector2f& b, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(a[0], b[0], tolerance);
        EXPECT_NEAR(a[1], b[1], tolerance);
    }

    const float kThird = 100.0f / 3.0f;
}

// A 100 x 10 destination over a source 40 (or 30) wide along x.
TEST(BuildTiledSprite, PiecesAlongOneAxis)
{
    struct Case
    {
        const char* name;
        float sourceWidth;
        SpriteDrawParams params;
        std::vector<XPiece> pieces;
    };
    // At scale 1, 100 units hold 3.33 repetitions of 30. Three whole ones leave 0.33, and side is
    // half of that, 0.1667 or 5 units at each end, so the pieces start at 0, 5, 35, 65 and 95.
    const float n = 100.0f / 30.0f;
    const float side = (n - 3.0f) / 2.0f;
    // With a count the scale is 100 / (count x source width). A count of 2.5 gives 1, and the
    // spare half repetition is split into 10 units at each end unless an align bit puts it at one
    // end. The rounded row turns 3.33 into 3, hence 100 / 90. Clamping at a count of 4 gives
    // 0.625, and the one image fills the last 25 units. The border row stretches a single source
    // unit over each outer third. A count of 0.5 gives scale 5 and shows source 10 to 30.
    const Case cases[] = {
        {"stretched once", 40, AlongX(0, 1), {{0, 40, 2.5f, 0}}},
        {"2.5 times, rest split",
         40,
         AlongX(kCount, 2.5f),
         {{30, 40, 1, 0}, {0, 40, 1, 10}, {0, 40, 1, 50}, {0, 10, 1, 90}}},
        {"2.5 times from the front",
         40,
         AlongX(kCount | kFront, 2.5f),
         {{0, 40, 1, 0}, {0, 40, 1, 40}, {0, 20, 1, 80}}},
        {"2.5 times from the back", 40, AlongX(kCount | kBack, 2.5f), {{20, 40, 1, 0}, {0, 40, 1, 20}, {0, 40, 1, 60}}},
        {"mirrored twice", 40, AlongX(kCount | kMirror, 2), {{0, 40, 1.25f, 0}, {0, 40, -1.25f, 100}}},
        {"mirrored twice in halves",
         40,
         AlongX(kCount | kMirror, 2, 2),
         {{0, 20, 1.25f, 0}, {20, 40, 1.25f, 25}, {0, 20, -1.25f, 100}, {20, 40, -1.25f, 75}}},
        {"scale rounded to a count",
         30,
         AlongX(SpriteDrawType::USE_SCALE | kCount, 1),
         {{0, 30, 100.0f / 90.0f, 0}, {0, 30, 100.0f / 90.0f, kThird}, {0, 30, 100.0f / 90.0f, 2 * kThird}}},
        {"scale alone keeps the fraction",
         30,
         AlongX(SpriteDrawType::USE_SCALE, 1),
         {{30 - side * 30, 30, 1, 0},
          {0, 30, 1, side * 30},
          {0, 30, 1, side * 30 + 30},
          {0, 30, 1, side * 30 + 60},
          {0, side * 30, 1, 100 - side * 30}}},
        {"clamped to the back", 40, AlongX(SpriteDrawType::CLAMP | kCount | kBack, 4), {{0, 40, 0.625f, 75}}},
        {"bordered",
         40,
         AlongX(SpriteDrawType::BORDER | kCount, 3),
         {{0, 1, kThird, 0}, {0, 40, 100.0f / 120.0f, kThird}, {39, 40, kThird, 2 * kThird}}},
        {"half a repetition shows the middle half", 40, AlongX(kCount, 0.5f), {{10, 30, 5, 0}}},
        {"subdivided stretch",
         40,
         AlongX(0, 1, 4),
         {{0, 10, 2.5f, 0}, {10, 20, 2.5f, 25}, {20, 30, 2.5f, 50}, {30, 40, 2.5f, 75}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SpriteDraw> draws =
            Build(Transform2D(vector2f(0, 0), vector2f(100, 10)), c.params, RECTANGLE<float>(0, 0, c.sourceWidth, 10));
        ExpectPieces(draws, c.pieces);
        // The y axis has 10 source units on 10 destination units, so its scale must stay 1
        // whatever the row does along x.
        for (const SpriteDraw& draw : draws)
        {
            EXPECT_EQ(draw.source.top, 0.0f);
            EXPECT_EQ(draw.source.bottom, 10.0f);
            EXPECT_EQ(draw.scale[1], 1.0f);
        }
    }
}

TEST(BuildTiledSprite, DefaultRecordCarriesTheRequest)
{
    SpriteDrawParams params;
    params.color = ColorRGBA(1, 0, 0, 0.5f);
    params.ffdParams = cml::vector4f(1, 2, 3, 4);
    params.userParams = cml::vector4f(5, 6, 7, 8);
    const std::vector<SpriteDraw> draws =
        Build(Transform2D(vector2f(7, 9), vector2f(64, 16)), params, RECTANGLE<float>(2, 4, 34, 12));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].position, vector2f(7, 9));
    // The source from (2, 4) to (34, 12) is 32 x 8, and 64 / 32 = 16 / 8 = 2. The far corner below
    // is (7 + 64, 9 + 16) = (71, 25).
    EXPECT_EQ(draws[0].scale, vector2f(2, 2));
    EXPECT_EQ(draws[0].source.left, 2.0f);
    EXPECT_EQ(draws[0].source.bottom, 12.0f);
    EXPECT_EQ(draws[0].color, params.color);
    EXPECT_EQ(draws[0].ffdParams, params.ffdParams);
    EXPECT_EQ(draws[0].userParams, params.userParams);
    // The quad's corners and texture coordinates (texel units without a texture).
    const SpriteQuad quad = draws[0].GetQuad();
    EXPECT_EQ(quad.vertices[3].position, vector2f(71, 25));
    EXPECT_EQ(quad.vertices[3].texCoord, vector2f(34, 12));
    EXPECT_EQ(quad.vertices[2].position, vector2f(7, 25));
}

TEST(BuildTiledSprite, SubdivisionMultipliesBothAxes)
{
    SpriteDrawParams params;
    // Three parts along x times three along y make nine records out of a single stretch.
    params.subdivide = cml::vector2u(3, 3);
    EXPECT_EQ(Build(Transform2D(vector2f(0, 0), vector2f(90, 90)), params, RECTANGLE<float>(0, 0, 30, 30)).size(), 9u);
}

TEST(BuildTiledSprite, StretchFactorKeepsTheAspectAndTheRotationPoint)
{
    // A 40 x 10 source into 200 x 25: y scales by 2.5, x would by 5, so x shrinks to 100.
    const Transform2D place(vector2f(0, 0), vector2f(200, 25), 0.3f, vector2f(0.5f, 0.5f),
                            Transform2DFlags::RELATIV_TO_SIZE);
    struct Case
    {
        uint32_t type;
        // The shrunk sprite leaves 100 of the 200 units free: ALIGN_FRONT starts it at 0, no align
        // bit puts half of the free space in front, and ALIGN_BACK all of it.
        float left;
    };
    for (const Case& c :
         {Case{SpriteDrawType::USE_STRETCHFAKTOR | kFront, 0}, Case{SpriteDrawType::USE_STRETCHFAKTOR, 50},
          Case{SpriteDrawType::USE_STRETCHFAKTOR | kBack, 100},
          // The inverse one grows the smaller scale; here x is the larger, so nothing changes.
          Case{SpriteDrawType::USE_STRETCHFAKTOR_INV | kFront, 0}})
    {
        SCOPED_TRACE(c.type);
        const std::vector<SpriteDraw> draws = Build(place, AlongX(c.type, 1), RECTANGLE<float>(0, 0, 40, 10));
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_FLOAT_EQ(draws[0].position[0], c.left);
        EXPECT_FLOAT_EQ(draws[0].scale[0], c.type & SpriteDrawType::USE_STRETCHFAKTOR_INV ? 5.0f : 2.5f);
        // The rotation point is the middle of the requested 200 x 25, not of the shrunk sprite, so
        // centre makes up for the shift: 0 + 100, 50 + 50 and 100 + 0 along x.
        ExpectGeometryNear(Pivot(draws[0]), vector2f(100, 12.5f));
    }
}

TEST(BuildTiledSprite, TurnedPiecesShareOneRotationPointAndStayJoined)
{
    const Transform2D place(vector2f(10, 20), vector2f(100, 10), 0.7f, vector2f(0.5f, 0.5f),
                            Transform2DFlags::RELATIV_TO_SIZE);
    const std::vector<SpriteDraw> draws = Build(place, AlongX(kCount | kMirror, 2.5f), RECTANGLE<float>(0, 0, 40, 10));
    // 2.5 repetitions give a quarter, two whole ones and a quarter. Their common point is (10 +
    // 50, 20 + 5) = (60, 25).
    ASSERT_EQ(draws.size(), 4u);
    for (const SpriteDraw& draw : draws)
        ExpectGeometryNear(Pivot(draw), vector2f(60, 25));
    // The far edge of one piece is the near edge of the next, wherever the flips put them.
    const QUAD<float> whole = place.GetQuad();
    float covered = 0.0f;
    for (const SpriteDraw& draw : draws)
    {
        const QUAD<float> q = draw.GetPositionQuad();
        // GetUV takes a screen point back to the 0..1 range of the turned whole, which removes the
        // rotation. A flipped piece has u1 below u0, hence fabs in the sum; the shares 0.1, 0.4,
        // 0.4 and 0.1 add up to 1.
        const float u0 = whole.GetUV(q.P0)[0];
        const float u1 = whole.GetUV(q.P1)[0];
        covered += std::fabs(u1 - u0);
        EXPECT_NEAR(whole.GetUV(q.P0)[1], 0.0f, 1e-3f);
        EXPECT_NEAR(whole.GetUV(q.P3)[1], 1.0f, 1e-3f);
    }
    EXPECT_NEAR(covered, 1.0f, 1e-3f);
}

TEST(BuildTiledSprite, BitsThatExcludeEachOther)
{
    struct Case
    {
        const char* name;
        SpriteDrawParams params;
        // The request with the losing bits left out. It has to build the same pieces, compared
        // with == and no tolerance.
        SpriteDrawParams same;
    };
    const uint32_t CLAMP = SpriteDrawType::CLAMP;
    const uint32_t BORDER = SpriteDrawType::BORDER;
    const Case cases[] = {
        {"front wins over back", AlongX(kCount | kFront | kBack, 2.5f), AlongX(kCount | kFront, 2.5f)},
        {"stretch factor wins over its inverse",
         AlongX(SpriteDrawType::USE_STRETCHFAKTOR | SpriteDrawType::USE_STRETCHFAKTOR_INV, 1),
         AlongX(SpriteDrawType::USE_STRETCHFAKTOR, 1)},
        {"clamp switches mirror off", AlongX(kCount | CLAMP | kMirror, 3), AlongX(kCount | CLAMP, 3)},
        {"border switches mirror off", AlongX(kCount | BORDER | kMirror, 3), AlongX(kCount | BORDER, 3)},
        {"below one repetition mirror does nothing", AlongX(kCount | kMirror, 0.5f), AlongX(kCount, 0.5f)},
        {"below one repetition border does nothing", AlongX(kCount | BORDER, 0.5f), AlongX(kCount, 0.5f)},
        {"without a count the tiling bits do nothing", AlongX(kMirror | CLAMP | BORDER | kBack, 3), AlongX(0, 3)},
    };
    // 100 x 20 over a 40 x 10 source: x scales more than y, so the stretch factor acts.
    const Transform2D place(vector2f(0, 0), vector2f(100, 20));
    // With the plain stretch factor both scales become 2 and the sprite 80 wide, while the inverse
    // would raise y to 2.5, so the row that sets both bits shows which one won.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SpriteDraw> a = Build(place, c.params, RECTANGLE<float>(0, 0, 40, 10));
        const std::vector<SpriteDraw> b = Build(place, c.same, RECTANGLE<float>(0, 0, 40, 10));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].position, b[i].position);
            EXPECT_EQ(a[i].scale, b[i].scale);
            EXPECT_EQ(a[i].source.left, b[i].source.left);
            EXPECT_EQ(a[i].source.right, b[i].source.right);
        }
    }
}

// Data files can ask for what cannot be drawn: nothing is built, nothing hangs.
TEST(BuildTiledSprite, RequestsWithoutExtentOrWithoutBoundDrawNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Ordered comparisons with NaN are false, so a check such as number <= 0 does not catch it;
    // the row with this count expects that it is turned away all the same.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        RECTANGLE<float> source;
        SpriteDrawParams params;
    };
    SpriteDrawParams huge;
    huge.subdivide = cml::vector2u(70000, 1);
    // 300 parts are within the bound for each axis, but 300 x 300 = 90,000 exceed
    // kMaxSpritePieces, so the product has to be checked too. huge is over the bound on x alone.
    SpriteDrawParams wide;
    wide.subdivide = cml::vector2u(300, 300);
    const Case cases[] = {
        {"source without width", RECTANGLE<float>(5, 0, 5, 10), SpriteDrawParams()},
        {"source without height", RECTANGLE<float>(0, 5, 10, 5), SpriteDrawParams()},
        {"source of infinite width", RECTANGLE<float>(0, 0, inf, 10), SpriteDrawParams()},
        {"count 0", RECTANGLE<float>(0, 0, 10, 10), AlongX(kCount, 0)},
        {"count not a number", RECTANGLE<float>(0, 0, 10, 10), AlongX(kCount, nan)},
        {"scale 0 makes an endless count", RECTANGLE<float>(0, 0, 10, 10),
         AlongX(SpriteDrawType::USE_SCALE | kCount, 0)},
        {"scale 0 without count", RECTANGLE<float>(0, 0, 10, 10), AlongX(SpriteDrawType::USE_SCALE, 0)},
        {"a billion repetitions", RECTANGLE<float>(0, 0, 10, 10), AlongX(kCount, 1e9f)},
        {"too many subdivisions", RECTANGLE<float>(0, 0, 10, 10), huge},
        {"too many pieces over both axes", RECTANGLE<float>(0, 0, 10, 10), wide},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SpriteDraw> out;
        BuildSpriteQuads(out, Transform2D(vector2f(0, 0), vector2f(100, 100)), c.params, c.source, nullptr);
        EXPECT_TRUE(out.empty());
    }

    // The bound itself is reachable.
    SpriteDrawParams most;
    // 256 x 256 = 65,536 is exactly kMaxSpritePieces, so the bound itself is allowed and only
    // larger counts are refused.
    most.subdivide = cml::vector2u(256, 256);
    EXPECT_EQ(Build(Transform2D(vector2f(0, 0), vector2f(100, 100)), most, RECTANGLE<float>(0, 0, 10, 10)).size(),
              kMaxSpritePieces);
}

namespace
{
    // frames holds the border width and height on the destination first, then both in source
    // units: {16, 16, 8, 8} shows 8 source units on 16 destination units, a scale of 2.
    SpriteDrawParams Framed(uint32_t x, uint32_t y, cml::vector4f frames, vector2f number = vector2f(1, 1))
    {
        SpriteDrawParams params;
        params.drawTypeX = x;
        params.drawTypeY = y;
        params.frames = frames;
        params.number = number;
        return params;
    }
}

TEST(BuildFramedSprite, NineSlicesKeepTheirCorners)
{
    struct Case
    {
        const char* name;
        // A negative border is a share of the destination size: -0.25 x 100 = 25. Borders that
        // would overlap are cut to half of it: 80 + 80 is more than 100, so each gets 50, and
        // likewise 30 of the height 60.
        cml::vector4f frames;
        vector2f corner; // destination size of the top-left corner
        vector2f middle; // destination size of the middle
    };
    const Case cases[] = {
        {"borders 8", {8, 8, 8, 8}, {8, 8}, {84, 44}},
        {"border width a quarter of the width", {-0.25f, 8, 8, 8}, {25, 8}, {50, 44}},
        {"borders cut to half", {80, 80, 8, 8}, {50, 30}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SpriteDraw> draws = Build(Transform2D(vector2f(0, 0), vector2f(100, 60)),
                                                    Framed(kFrame, kFrame, c.frames), RECTANGLE<float>(0, 0, 32, 32));
        // Nine records are expected even in the last row, where the middle has no size left. They
        // come row by row: 0 is the top left corner, 4 the middle and 8 the bottom right corner.
        ASSERT_EQ(draws.size(), 9u);
        const SpriteDraw& corner = draws[0];
        EXPECT_EQ(corner.position, vector2f(0, 0));
        EXPECT_EQ(corner.source.right, 8.0f);
        EXPECT_EQ(corner.source.bottom, 8.0f);
        // Scale times the 8 source units of the border is the drawn size: for the quarter border
        // 25 / 8 = 3.125 along x.
        ExpectGeometryNear(vector2f(corner.scale[0] * 8, corner.scale[1] * 8), c.corner);
        const SpriteDraw& middle = draws[4];
        ExpectGeometryNear(middle.position, c.corner);
        EXPECT_EQ(middle.source.left, 8.0f);
        EXPECT_EQ(middle.source.right, 24.0f);
        // The source has 32 - 2 x 8 = 16 units left for the middle. With borders of 8 the
        // destination leaves 100 - 16 = 84 by 60 - 16 = 44.
        ExpectGeometryNear(vector2f(middle.scale[0] * 16, middle.scale[1] * 16), c.middle);
        const SpriteDraw& last = draws[8];
        ExpectGeometryNear(last.position, vector2f(100, 60) - c.corner);
        EXPECT_EQ(last.source.left, 24.0f);
        EXPECT_EQ(last.source.bottom, 32.0f);
    }
}

TEST(BuildFramedSprite, ScaledFramesRepeatAtTheCornersScale)
{
    const uint32_t scaled = kFrame | SpriteDrawType::USE_SCALE;
    const std::vector<SpriteDraw> draws = Build(Transform2D(vector2f(0, 0), vector2f(100, 60)),
                                                Framed(scaled, scaled, {16, 16, 8, 8}), RECTANGLE<float>(0, 0, 32, 32));
    // The corners have scale 16 / 8 = 2. Along x the middle is 100 - 32 = 68 wide and its 16
    // source units cover 32 at that scale, so it takes 2.125 repetitions and more than one piece.
    ASSERT_GT(draws.size(), 9u);
    for (const SpriteDraw& draw : draws)
    {
        EXPECT_FLOAT_EQ(std::fabs(draw.scale[0]), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(draw.scale[1]), 2.0f);
    }
}

TEST(BuildFramedSprite, OneAxisFrameTilesItsMiddle)
{
    const std::vector<SpriteDraw> draws =
        Build(Transform2D(vector2f(0, 0), vector2f(100, 20)),
              Framed(kFrame | kMirror | kCount, 0, {8, 0, 8, 0}, vector2f(3, 1)), RECTANGLE<float>(0, 0, 32, 32));
    // The borders leave 84 units for three repetitions of 16 source units: 28 each, a scale of
    // 1.75. The second one is mirrored and runs from 64 back to 36, so it has the same start as
    // the third, which runs from 64 on to 92.
    ExpectPieces(draws, {{0, 8, 1, 0}, {8, 24, 1.75f, 8}, {8, 24, -1.75f, 64}, {8, 24, 1.75f, 64}, {24, 32, 1, 92}});
    // There is no frame along y, so the 32 source units are stretched over 20 in the border pieces
    // as well as in the middle.
    for (const SpriteDraw& draw : draws)
        EXPECT_FLOAT_EQ(draw.scale[1], 20.0f / 32.0f);
}

TEST(BuildFramedSprite, TurnsAsOnePieceAndIgnoresMovingTheCentre)
{
    const SpriteDrawParams params = Framed(kFrame, kFrame, {8, 8, 8, 8});
    const Transform2D turned(vector2f(0, 0), vector2f(100, 60), 0.4f, vector2f(0.5f, 0.5f),
                             Transform2DFlags::RELATIV_TO_SIZE);
    const std::vector<SpriteDraw> draws = Build(turned, params, RECTANGLE<float>(0, 0, 32, 32));
    ASSERT_EQ(draws.size(), 9u);
    for (const SpriteDraw& draw : draws)
        ExpectGeometryNear(Pivot(draw), vector2f(50, 30));
    // The top-left corner's right edge is the top edge's left edge.
    ExpectGeometryNear(draws[0].GetPositionQuad().P1, draws[1].GetPositionQuad().P0);
    // P2 is the corner opposite P0, so the middle's far corner has to be the point where the
    // bottom right corner piece begins.
    ExpectGeometryNear(draws[4].GetPositionQuad().P2, draws[8].GetPositionQuad().P0);

    Transform2D moved = turned;
    // A framed sprite disregards this flag, so adding it must leave the positions exactly as they
    // were.
    moved.flags |= Transform2DFlags::MOVE_ROTCENTER_TO_POSITION;
    const std::vector<SpriteDraw> same = Build(moved, params, RECTANGLE<float>(0, 0, 32, 32));
    ASSERT_EQ(same.size(), draws.size());
    for (size_t i = 0; i < same.size(); ++i)
        EXPECT_EQ(same[i].position, draws[i].position);
}

TEST(SpriteLines, DirectionAngles)
{
    struct Case
    {
        vector2f direction;
        // Radians from the x axis towards positive y, without negative results here: (0, -5) gives
        // 3/2 pi where atan2 would give -pi/2. The length of the direction does not matter.
        float angle;
    };
    for (const Case& c : {Case{{1, 0}, 0.0f}, Case{{0, 1}, 1.5707964f}, Case{{0, -5}, 4.712389f},
                          Case{{-2, 0}, 3.1415927f}, Case{{1, 1}, 0.7853982f}, Case{{-1, -1}, 3.926991f}})
        EXPECT_NEAR(DirectionAngle(c.direction), c.angle, 1e-5f) << c.direction[0] << "," << c.direction[1];
}

TEST_F(TextureTest, SpriteVertexCoordinatesCountInTheTexelsOfTheTextureThatHoldsThem)
{
    using TestSupport::Element;
    auto parent = MakeCreated(64, 32);
    // This part starts at x = 16 of its parent but has no texels of its own. Its coordinates count
    // from the parent's corner: 16 / 64 = 0.25, with no offset for the part added.
    auto shared = MakeTexture();
    ASSERT_TRUE(
        shared
            ->CreatePartFromTexture(
                Element(L"TEX_PART", {{L"NAME", L"shared"}, {L"L", L"16"}, {L"T", L"0"}, {L"R", L"32"}, {L"B", L"16"}}),
                parent)
            .ok);
    // CUT gives the part its own texels and POW2 pads its width from 3 to 4, so (3, 2) becomes 3 /
    // 4 = 0.75 and 2 / 2 = 1. The part cut without POW2 keeps its width of 3 and reaches 1 on both
    // axes.
    auto cutPow2 = MakeTexture();
    ASSERT_TRUE(cutPow2
                    ->CreatePartFromTexture(Element(L"TEX_PART", {{L"NAME", L"cut2"},
                                                                  {L"CUT", L"1"},
                                                                  {L"POW2", L"1"},
                                                                  {L"L", L"0"},
                                                                  {L"T", L"0"},
                                                                  {L"R", L"3"},
                                                                  {L"B", L"2"}}),
                                            parent)
                    .ok);
    auto cut = MakeTexture();
    ASSERT_TRUE(
        cut->CreatePartFromTexture(
               Element(L"TEX_PART",
                       {{L"NAME", L"cut"}, {L"CUT", L"1"}, {L"L", L"0"}, {L"T", L"0"}, {L"R", L"3"}, {L"B", L"2"}}),
               parent)
            .ok);
    // The 0.75 in the table depends on this padded width, so it is made sure of before the rows
    // run.
    ASSERT_EQ(cutPow2->GetTextureWidth(), 4);

    struct Case
    {
        const char* name;
        std::shared_ptr<Engine::Texture2D> texture;
        // True means that coord is already in the units of the result, so Set must not divide it
        // by a texture size. Without a texture there is no size to divide by, and coord stays as
        // well.
        bool absolute;
        vector2f coord;
        vector2f expected;
    };
    const Case cases[] = {
        {"the root's image", parent, false, {16, 8}, {0.25f, 0.25f}},
        {"a part without texels of its own counts in its parent's", shared, false, {16, 8}, {0.25f, 0.25f}},
        {"a cut power-of-two part counts in its padded texture", cutPow2, false, {3, 2}, {0.75f, 1.0f}},
        {"a cut part counts in its image", cut, false, {3, 2}, {1.0f, 1.0f}},
        {"absolute coordinates stay", parent, true, {0.5f, 0.25f}, {0.5f, 0.25f}},
        {"no texture", nullptr, false, {16, 8}, {16, 8}},
    };
    for (const Case& c : cases)
    {
        SpriteVertex v;
        v.Set(vector2f(1, 2), c.coord, ColorRGBA(1, 0, 0, 1), c.absolute, cml::vector4f(1, 2, 3, 4), cml::vector4f(),
              c.texture);
        EXPECT_EQ(v.texCoord, c.expected) << c.name;
        EXPECT_EQ(v.position, vector2f(1, 2)) << c.name;
        EXPECT_EQ(v.ffdParams, cml::vector4f(1, 2, 3, 4)) << c.name;
    }
}
