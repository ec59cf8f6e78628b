/*
 * Checks on the GPU that sprites drawn through a deformation grid land where the grid puts them.
 * SetUp() bends a grid, writes it into the shared matrix texture and reads the texels back. Each
 * check draws a small white marker, takes the centre of the lit pixels and compares it with a
 * centre computed on the CPU from those same texels. The grid must be complete before it is
 * written, and the texels are read after that, or the two sides would describe different grids.
 */
#include "engine/anim/ffd/FFD.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "plugins/d3d9/D3DSprite.h"
#include "EffectsFixture.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using Engine::ColorRGBA;
using Engine::FFD;
using Engine::SpriteVertex;
using cml::vector2f;

namespace
{
    // A 4 × 4 grid over the window (20, 10)-(140, 100) of the 160 × 120 target, bent at its
    // inner points and along one edge; deformed sprites drawn through it, read back.
    class DeformedSpriteTest : public EffectsFixture
    {
    protected:
        // These four repeat the INIT_QUAD in SetUp(): 20 + 120 = 140 and 10 + 90 = 100.
        // Undeformed() relies on them, so both places have to change together.
        static constexpr float kLeft = 20.0f;
        static constexpr float kTop = 10.0f;
        static constexpr float kWidth = 120.0f;
        static constexpr float kHeight = 90.0f;
        // Half the side of a marker, in grid parameters: about 7 by 5 pixels across.
        static constexpr float kHalf = 0.03f;

        // The order matters: the base fixture provides the renderer, the shared texture must exist
        // before the grid is given it, and the points are moved before WriteMatrixTexture() stores
        // them.
        void SetUp() override
        {
            EffectsFixture::SetUp();
            sprite = dynamic_cast<D3D9::D3DSprite*>(renderer->GetSprite());
            ASSERT_NE(sprite, nullptr);
            ASSERT_TRUE(FFD::CreateSharedMatrixTexture(128, 128));
            Engine::XML::Node node;
            ASSERT_TRUE(node.Deserialize(
                L"<FFD CONTROL_PTS=\"4\"><INIT_QUAD L=\"20\" T=\"10\" R=\"140\" B=\"100\"/></FFD>", false, true));
            grid = std::make_unique<FFD>(node);
            // Node (i, j) starts at (20 + 40i, 10 + 30j), so this one goes from (60, 40) to (68,
            // 34). The uneven offsets make swapped axes or a wrong node show up. The last two
            // moves push a border node and the bottom right corner outwards, past the original
            // window.
            Move(1, 1, 8.0f, -6.0f);
            Move(2, 1, 5.0f, 5.0f);
            Move(2, 2, -7.0f, 6.0f);
            Move(0, 2, -6.0f, 0.0f);
            Move(3, 3, 4.0f, 3.0f);
            grid->SetMatrixTexture(FFD::GetSharedMatrixTexture());
            grid->WriteMatrixTexture();
            ASSERT_FALSE(grid->IsDirty());
            ReadTexels();
        }

        void TearDown() override
        {
            // UseFFD is static and would stay off for later tests if one ended while it was
            // switched off. The grid goes before the base fixture, because its matrix part belongs
            // to a texture of the renderer being torn down.
            FFD::UseFFD = true;
            grid.reset();
            EffectsFixture::TearDown();
        }

        // Shifts a control point by pixels. It changes the grid alone: the matrix texture and the
        // texels copy keep the old position until they are written and read again.
        void Move(int i, int j, float dx, float dy)
        {
            grid->GetPoint(i, j).x += dx;
            grid->GetPoint(i, j).y += dy;
        }

        void ReadTexels()
        {
            // The grid owns just a rectangle of the shared texture. Texels are read at the
            // rectangle's offset but stored from 0, row after row with partWidth as the pitch. Red
            // holds x and green y.
            const auto part = grid->GetMatrixPart();
            const auto page = part->texture.lock();
            ASSERT_TRUE(page);
            const int width = static_cast<int>(part->rect.right - part->rect.left);
            const int height = static_cast<int>(part->rect.bottom - part->rect.top);
            texels.assign(static_cast<size_t>(width * height), vector2f(0.0f, 0.0f));
            partWidth = width;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    ColorRGBA texel;
                    ASSERT_TRUE(page->GetTexel(texel, static_cast<int>(part->rect.left) + x,
                                               static_cast<int>(part->rect.top) + y));
                    texels[static_cast<size_t>(x + y * width)] = vector2f(texel.r, texel.g);
                }
        }

        // The grid evaluated from the written texels as the vertex program does: the Catmull-Rom
        // patch of the vertex's cell over the 4 × 4 texels around it, border texels included.
        vector2f FromTexels(const vector2f& uv) const
        {
            // The first texel of the part holds the number of cells instead of a point: 3 by 3 for
            // 4 x 4 points.
            const int cellsX = static_cast<int>(std::lround(texels[0][0]));
            const int cellsY = static_cast<int>(std::lround(texels[0][1]));
            const float sx = uv[0] * static_cast<float>(cellsX);
            const float sy = uv[1] * static_cast<float>(cellsY);
            // Clamping keeps the parameters at the border in a real cell. u = 1 gives sx = 3,
            // which becomes cell 2 with s = 1, the end of the last cell. A marker corner at u =
            // -0.03 gives cell 0 with s = -0.09, so the patch is continued a little beyond its
            // edge.
            const int cx = std::clamp(static_cast<int>(std::floor(sx)), 0, cellsX - 1);
            const int cy = std::clamp(static_cast<int>(std::floor(sy)), 0, cellsY - 1);
            const float s = sx - static_cast<float>(cx);
            const float t = sy - static_cast<float>(cy);
            vector2f rows[4];
            for (int b = 0; b < 4; ++b)
            {
                // Row 0 is taken by the cell counts, and a border texel surrounds the points.
                // Point (i, j) is therefore at column i + 1, row j + 2, and the four samples start
                // one point before the cell. For the last cell they reach column 5 and row 6.
                const auto at = [&](int a) { return texels[static_cast<size_t>((cx + a) + (cy + 1 + b) * partWidth)]; };
                for (int axis = 0; axis < 2; ++axis)
                    rows[b][axis] = Engine::CatmullRom(at(0)[axis], at(1)[axis], at(2)[axis], at(3)[axis], s);
            }
            vector2f result;
            // The four row results are joined along t in the same way, which completes the
            // two-dimensional patch.
            for (int axis = 0; axis < 2; ++axis)
                result[axis] = Engine::CatmullRom(rows[0][axis], rows[1][axis], rows[2][axis], rows[3][axis], t);
            return result;
        }

        static vector2f Undeformed(const vector2f& uv)
        {
            // For example, (0.5, 0.5) gives (80, 55), the middle of the window.
            return vector2f(kLeft + kWidth * uv[0], kTop + kHeight * uv[1]);
        }

        // The corners of the marker around (u, v): top-left, top-right, bottom-right, bottom-left.
        static std::array<vector2f, 4> MarkerCorners(const vector2f& uv)
        {
            // Going round the marker in this order lets 0, 1, 2 and 0, 2, 3 form its two
            // triangles. DrawMarker() and Covered() both split it that way, so a bent marker has
            // the same diagonal on both sides.
            return {vector2f(uv[0] - kHalf, uv[1] - kHalf), vector2f(uv[0] + kHalf, uv[1] - kHalf),
                    vector2f(uv[0] + kHalf, uv[1] + kHalf), vector2f(uv[0] - kHalf, uv[1] + kHalf)};
        }

        // Draws the marker around (u, v) in white on black and returns the centre of the pixels
        // it covered.
        vector2f DrawMarker(const vector2f& uv, int shader)
        {
            // Clears the previous marker, since every lit pixel counts towards the centre. The
            // checks here are EXPECT because ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
            Engine::SpriteParam previous;
            sprite->SetSpriteParam(
                previous,
                Engine::SpriteParam(0, static_cast<Engine::SpriteShader::Enumeration>(shader), ColorRGBA(1, 1, 1, 1)));
            const auto part = grid->GetMatrixPart();
            const ColorRGBA white(1, 1, 1, 1);
            SpriteVertex v[4];
            const auto corners = MarkerCorners(uv);
            // The position is the undeformed one, used as it stands when no deformation applies.
            // The vector after the texture coordinates tells the vertex program where to look: the
            // part's top left texel in the shared texture, then the vertex's own u and v in the
            // grid.
            for (int k = 0; k < 4; ++k)
                v[k] = SpriteVertex(Undeformed(corners[k]), white, vector2f(0.5f, 0.5f),
                                    cml::vector4f(static_cast<float>(part->rect.left),
                                                  static_cast<float>(part->rect.top), corners[k][0], corners[k][1]));
            sprite->DrawTriangle(v[0], v[1], v[2], sprite->GetWhiteTexture(), 0);
            sprite->DrawTriangle(v[0], v[2], v[3], sprite->GetWhiteTexture(), 0);
            // The triangles are still queued here, so they must be flushed before the back buffer
            // is read.
            EXPECT_TRUE(sprite->Flush());
            const Platform::Image image = Platform::ReadBackBuffer(Device());
            return Centre(image.width, image.height,
                          [&image](int x, int y) { return (image.PixelARGB(x, y) & 0xFFu) > 127u; });
        }

        // The centre of the pixels whose centres the triangles (p0, p1, p2) and (p0, p2, p3) cover.
        static vector2f Covered(const std::array<vector2f, 4>& p)
        {
            // The point is inside when it lies on the same side of all three edges. Both signs are
            // accepted, so the winding does not matter, and a point exactly on an edge counts as
            // inside.
            const auto inside = [](const vector2f& a, const vector2f& b, const vector2f& c, const vector2f& q) {
                const auto edge = [&q](const vector2f& from, const vector2f& to) {
                    return (to[0] - from[0]) * (q[1] - from[1]) - (to[1] - from[1]) * (q[0] - from[0]);
                };
                const float e0 = edge(a, b);
                const float e1 = edge(b, c);
                const float e2 = edge(c, a);
                return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
            };
            return Centre(kTargetWidth, kTargetHeight, [&](int x, int y) {
                // Pixels are tested at their centres, the same half-pixel offset that Centre()
                // adds, so the drawn and the computed centre can be compared directly.
                const vector2f q(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                return inside(p[0], p[1], p[2], q) || inside(p[0], p[2], p[3], q);
            });
        }

        // Averages the centres of the pixels for which covered(x, y) is true. Pixels 10 and 11 of
        // one row give x = 11. An average over many pixels finds the marker's place more finely
        // than a single edge could.
        template <typename Test>
        static vector2f Centre(int width, int height, const Test& covered)
        {
            vector2f sum(0.0f, 0.0f);
            int count = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (covered(x, y))
                    {
                        sum += vector2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                        ++count;
                    }
            // A marker that was not drawn, or fell almost wholly off the target, fails here. With
            // no pixels the sum, still zero, is returned to avoid a division by zero.
            EXPECT_GT(count, 4);
            return count ? sum / static_cast<float>(count) : sum;
        }

        // The marker's corners where the vertex program puts them, and where they stand undeformed.
        std::array<vector2f, 4> DeformedMarker(const vector2f& uv) const
        {
            // Just the corners go through the grid and the sides between them stay straight, as on
            // the GPU, where the deformation is applied per vertex.
            std::array<vector2f, 4> corners = MarkerCorners(uv);
            for (vector2f& corner : corners)
                corner = FromTexels(corner);
            return corners;
        }

        static std::array<vector2f, 4> UndeformedMarker(const vector2f& uv)
        {
            std::array<vector2f, 4> corners = MarkerCorners(uv);
            for (vector2f& corner : corners)
                corner = Undeformed(corner);
            return corners;
        }

        // The area Covered() scans. It has to match the back buffer, whose real size DrawMarker()
        // takes from the image.
        static constexpr int kTargetWidth = 160;
        static constexpr int kTargetHeight = 120;

        // Borrowed from the renderer, which keeps ownership.
        D3D9::D3DSprite* sprite = nullptr;
        std::unique_ptr<FFD> grid;
        // Copy of the grid's part of the matrix texture, partWidth texels to a row, as it was at
        // the end of SetUp().
        std::vector<vector2f> texels;
        int partWidth = 0;
    };

    void ExpectNear(const vector2f& actual, const vector2f& expected, float tolerance)
    {
        EXPECT_NEAR(actual[0], expected[0], tolerance);
        EXPECT_NEAR(actual[1], expected[1], tolerance);
    }
}

TEST_F(DeformedSpriteTest, VerticesFollowTheGrid)
{
    EXPECT_EQ(FFD::GetSharedMatrixTexture()->GetFormat(), Engine::DisplayFormat::ARGB32_D);
    Engine::SpriteParam previous;
    sprite->SetSpriteParam(previous, Engine::SpriteParam(0, Engine::SpriteShader::FFD_TEX_1to8, ColorRGBA(1, 1, 1, 1)));
    const auto sprites = renderer->GetEffectManager()->GetEffect(L"SPRITES").lock();
    ASSERT_TRUE(sprites);
    // SetUp() created the shared matrix texture, so the FFD shader kind gets its own sub-effect
    // here.
    EXPECT_EQ(sprite->GetCurrentEffect(), sprites->GetSubEffect(L"FFD").lock());

    // At the nodes the texels give the control points themselves.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // At a node the patch passes through the control point. If rounding puts u * 3 just
            // below a whole number, the cell before is chosen with s close to 1, which gives the
            // same point within the tolerance.
            const vector2f uv(static_cast<float>(i) / 3.0f, static_cast<float>(j) / 3.0f);
            ExpectNear(FromTexels(uv), vector2f(grid->GetPoint(i, j).x, grid->GetPoint(i, j).y), 1e-3f);
        }

    std::vector<vector2f> samples;
    // These 16 samples are the nodes, including the border, where half of the marker lies beyond
    // the grid's range. The nine after them lie inside the cells, where the curve between the
    // points counts.
    for (const float u : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f})
        for (const float v : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f})
            samples.emplace_back(u, v);
    for (const float u : {0.15f, 0.5f, 0.8f})
        for (const float v : {0.2f, 0.45f, 0.9f})
            samples.emplace_back(u, v);
    for (const vector2f& uv : samples)
    {
        SCOPED_TRACE(testing::Message() << "u " << uv[0] << ", v " << uv[1]);
        const vector2f drawn = DrawMarker(uv, Engine::SpriteShader::FFD_TEX_1to8);
        ExpectNear(drawn, Covered(DeformedMarker(uv)), 0.5f);
    }
    // The deformation shows: the bent middle is more than a pixel away from the undeformed one.
    const vector2f middle = DrawMarker(vector2f(0.5f, 0.5f), Engine::SpriteShader::FFD_TEX_1to8);
    // At the centre the Catmull-Rom weights are 9/16 for the two near points and -1/16 for the
    // outer ones on each axis. With the moves from SetUp() that shifts the middle by about (2.1,
    // 1.6), well over the limit. Without this check a grid too flat to matter could pass the loop
    // above.
    EXPECT_GT(std::abs(middle[0] - Undeformed(vector2f(0.5f, 0.5f))[0]) +
                  std::abs(middle[1] - Undeformed(vector2f(0.5f, 0.5f))[1]),
              1.5f);
}

TEST_F(DeformedSpriteTest, WithoutDeformationTheSameDrawIsUndeformed)
{
    const vector2f uv(0.4f, 0.45f);
    const vector2f expected = Covered(UndeformedMarker(uv));

    // Switched off at the console.
    FFD::UseFFD = false;
    // The shader kind and the vertex data are the same as in the deformed draw, so the switch
    // alone must make the difference.
    ExpectNear(DrawMarker(uv, Engine::SpriteShader::FFD_TEX_1to8), expected, 0.5f);
    FFD::UseFFD = true;
    // Switching back on bends the marker again, which shows that turning the deformation off left
    // the grid and its texture usable.
    ExpectNear(DrawMarker(uv, Engine::SpriteShader::FFD_TEX_1to8), Covered(DeformedMarker(uv)), 0.5f);
    // No matrix texture.
    FFD::GetSharedMatrixTexture().reset();
    // The grid still supplies the part's rectangle for the vertices, but with the shared texture
    // gone the draw must fall back to the plain positions. This comes last because the test does
    // not create the texture again.
    ExpectNear(DrawMarker(uv, Engine::SpriteShader::FFD_TEX_1to8), expected, 0.5f);
}
