/*
 * Computes which textured pieces cover a placed rectangle and appends them to the caller's list. A
 * request framed on either axis is cut into up to nine slices, and each slice goes through the
 * same tiling code as an unframed request. Tiling works out a list of segments for x and for y
 * separately, then emits one piece for each pair of them. Points and lines are expressed as placed
 * rectangles and take the same path, ending as transformed vertex quads. A request that cannot be
 * tiled is logged and skipped before it adds anything.
 */
#include "engine/render/sprite/SpriteGeometry.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        constexpr float kPi = 3.1415927f;

        // One span along an axis: source u0..u1 starts at destination t, sigma destination units
        // per source unit (negative: laid out backwards from t).
        struct Segment
        {
            // Source 0..64 over destination 0..128 has sigma 2 and t 0; mirrored it has sigma -2
            // and t 128.
            float sigma;
            float t;
            float u0;
            float u1;
        };

        bool Has(uint32_t bits, uint32_t flag)
        {
            return (bits & flag) != 0;
        }

        // Guards values that are divided by later; negative ones pass.
        bool Usable(float value)
        {
            return std::isfinite(value) && value != 0.0f;
        }

        // Rounds halves up and never goes below one repetition: 2.5 gives 3, 0.2 gives 1.
        float RoundCount(float n)
        {
            return std::max(1.0f, std::trunc(n + 0.5f));
        }

        // Render size over window size of the display's current mode, or the user's scale.
        cml::vector2f ScaleFactor(const SpriteDrawParams& params)
        {
            // The factor is worked out for each request but takes effect only through the SCALE_
            // options. Only the window factor needs the engine and its display to exist.
            if (!Has(params.scaleOptions, SpriteScaleOptions::USE_RENDERWINDOWVERH))
                return params.userScale;
            const DisplayModeFullscreen& mode = MyEngine::GetInstance()->GetDisplay()->GetCurrentMode();
            return cml::vector2f(mode.renderWindowFactorX, mode.renderWindowFactorY);
        }

        // The request's rectangle under the scale options, and its rotation centre relative to
        // the scaled position (the size already applied, FROM_SCREEN not yet).
        struct Placement
        {
            cml::vector2f factor;
            cml::vector2f pos;
            cml::vector2f size;
            cml::vector2f centre;

            Placement(const Transform2D& transform, const SpriteDrawParams& params) : factor(ScaleFactor(params))
            {
                pos = transform.position;
                size = transform.size;
                if (Has(params.scaleOptions, SpriteScaleOptions::SCALE_RECT_POS))
                    pos = cml::vector2f(pos[0] * factor[0], pos[1] * factor[1]);
                if (Has(params.scaleOptions, SpriteScaleOptions::SCALE_RECT_SIZE))
                    size = cml::vector2f(size[0] * factor[0], size[1] * factor[1]);
                // Has to follow the size scaling, because a relative centre is a fraction of the
                // scaled size: size 100, factor 1.5 and centre 0.5 give 75. An absolute centre is
                // not scaled.
                centre = transform.centre;
                if (Has(transform.flags, Transform2DFlags::RELATIV_TO_SIZE))
                    centre = cml::vector2f(centre[0] * size[0], centre[1] * size[1]);
            }
        };

        // One axis of a tiled request after the count and stretch steps.
        struct Axis
        {
            uint32_t type;
            float p;
            float length;
            float s0;
            float s1;
            float count;
            uint32_t pieces;

            float Extent() const { return s1 - s0; }
            bool Counted() const { return Has(type, SpriteDrawType::USE_COUNT); }
            bool Clamped() const { return Has(type, SpriteDrawType::CLAMP | SpriteDrawType::BORDER); }
            // The share of the spare space that lies before the content: none, all, or half when
            // no alignment is set; ALIGN_FRONT wins over ALIGN_BACK. The unit is the caller's:
            // repetitions in Segments, a plain fraction of 1 in the stretch step.
            float Front(float space) const
            {
                if (Has(type, SpriteDrawType::ALIGN_FRONT))
                    return 0.0f;
                return Has(type, SpriteDrawType::ALIGN_BACK) ? space : space / 2.0f;
            }

            // How many segments Segments will make, without making them.
            double SegmentCount() const
            {
                // An upper limit, since partial pieces and border strips count even when they turn
                // out empty: 2.5 repetitions of 4 pieces give 10, while front-aligned tiling makes
                // 9. Computed in double so that the product of two huge axes can still be
                // compared.
                const double n = pieces < 2 ? 1.0 : pieces;
                if (!Counted())
                    return n;
                if (count < 1.0f)
                    return 1.0;
                if (Clamped())
                    return 3.0;
                return std::trunc(static_cast<double>(count)) * n + 2.0;
            }

            // Needs a usable extent and count, which BuildTiledSprite checks first, as both are
            // divisors here. Pieces split the plain stretch and whole repetitions only; cropped,
            // clamped and partial segments stay in one piece.
            std::vector<Segment> Segments() const
            {
                std::vector<Segment> out;
                const float e = Extent();
                const uint32_t n = pieces;
                if (!Counted())
                {
                    const float sigma = length / e;
                    if (n < 2)
                        out.push_back({sigma, p, s0, s1});
                    else
                        for (uint32_t i = 0; i < n; ++i)
                            out.push_back({sigma, p + length * static_cast<float>(i) / static_cast<float>(n),
                                           s0 + e * static_cast<float>(i) / static_cast<float>(n),
                                           s0 + e * static_cast<float>(i + 1) / static_cast<float>(n)});
                    return out;
                }
                // Destination length of one repetition: length 200, source extent 50 and count 2
                // give tile 100 and sigma 2.
                const float tile = length / count;
                const float sigma = length / e / count;
                if (count < 1.0f)
                {
                    // Less than one repetition crops the source instead of leaving a gap. Count
                    // 0.5 of source 0..64 shows 32 units across the full length: 16..48 centred,
                    // 0..32 aligned to the front, 32..64 to the back.
                    const float visible = e * count;
                    float u0 = (s0 + s1 - visible) / 2.0f;
                    if (Has(type, SpriteDrawType::ALIGN_FRONT))
                        u0 = s0;
                    else if (Has(type, SpriteDrawType::ALIGN_BACK))
                        u0 = s1 - visible;
                    out.push_back({sigma, p, u0, u0 + visible});
                    return out;
                }
                if (Clamped())
                {
                    // The source appears once and the other count - 1 repetitions are margin.
                    // Length 300 with count 3, centred, puts it at 100..200. BORDER fills each
                    // margin with the outermost source unit; as that strip is 1 unit wide, its
                    // sigma equals the margin's length. CLAMP alone leaves the margins empty.
                    const float front = Front(count - 1.0f);
                    const float back = (count - 1.0f) - front;
                    const bool border = Has(type, SpriteDrawType::BORDER);
                    if (border && front != 0.0f)
                        out.push_back({front * tile, p, s0, s0 + 1.0f});
                    out.push_back({sigma, p + front * tile, s0, s1});
                    if (border && back != 0.0f)
                        out.push_back({back * tile, p + length - back * tile, s1 - 1.0f, s1});
                    return out;
                }
                const float whole = std::trunc(count);
                // The fraction is split between both ends by the alignment: 2.5 centred gives a
                // quarter repetition in front, two whole ones and a quarter behind.
                const float rest = count - whole;
                const float front = Front(rest);
                const float back = rest - front;
                const bool mirror = Has(type, SpriteDrawType::MIRROR);
                // Tells whether the next repetition is mirrored. The first is not, so under MIRROR
                // the front piece has to be.
                bool flip = false;
                // The front piece ends with the source start, where the first repetition begins.
                if (front != 0.0f)
                    out.push_back(mirror ? Segment{-sigma, p + front * tile, s0, s0 + front * e}
                                         : Segment{sigma, p, s1 - front * e, s1});
                for (float k = 0.0f; k < whole; k += 1.0f)
                {
                    const bool flipped = mirror && flip;
                    const float start = p + (k + front) * tile;
                    if (n < 2)
                        out.push_back(flipped ? Segment{-sigma, start + tile, s0, s1} : Segment{sigma, start, s0, s1});
                    else
                        for (uint32_t i = 0; i < n; ++i)
                        {
                            const float fi = static_cast<float>(i) / static_cast<float>(n);
                            const float u0 = s0 + e * fi;
                            const float u1 = s0 + e * static_cast<float>(i + 1) / static_cast<float>(n);
                            // A mirrored repetition still walks the source upwards but is laid out
                            // from its far end: with two pieces, the first source half covers the
                            // second half of the tile.
                            out.push_back(flipped ? Segment{-sigma, start + tile - tile * fi, u0, u1}
                                                  : Segment{sigma, start + tile * fi, u0, u1});
                        }
                    flip = !flip;
                }
                // After the loop flip holds the direction the next repetition would have. After
                // two whole ones it is false and the piece shows the start of the source; after
                // one, mirrored, it shows the source end, laid backwards from the end of the span.
                if (back != 0.0f)
                    out.push_back(mirror && flip ? Segment{-sigma, p + count * tile, s1 - back * e, s1}
                                                 : Segment{sigma, p + (count - back) * tile, s0, s0 + back * e});
                return out;
            }
        };

        // Returns nothing, so the void builders can log and leave in one statement.
        void Refuse(const wchar_t* why)
        {
            SpriteLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::BuildTiledSprite", L" request skipped: ",
                              why);
        }
    }

    const UnitLog& SpriteLog()
    {
        // Created on first use and never deleted, so it can still be written to while other
        // statics are destroyed.
        static const UnitLog* const log = new UnitLog(L"SPRITE", L"Logs\\Sprite.log");
        return *log;
    }

    void BuildSpriteQuads(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                          const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture)
    {
        // One framed axis is enough; the framed builder then treats the other as a single band.
        if (Has(params.drawTypeX | params.drawTypeY, SpriteDrawType::FRAME))
            BuildFramedSprite(out, transform, params, source, std::move(texture));
        else
            BuildTiledSprite(out, transform, params, source, std::move(texture));
    }

    // Works in a fixed order: placement, repetition counts, stretch matching, size check,
    // segments, pieces. Each refusal comes before the first append, so a skipped request leaves
    // out as it was.
    void BuildTiledSprite(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                          const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture)
    {
        const Placement placed(transform, params);
        const cml::vector2f factor = placed.factor;
        cml::vector2f pos = placed.pos;
        const cml::vector2f size = placed.size;
        cml::vector2f c = placed.centre;
        // A FROM_SCREEN centre shares the position's coordinates and is made relative first,
        // because the next step shifts by a relative centre. Position 100 with a relative centre
        // of 20 then starts at 80 and still turns about 100.
        if (Has(transform.flags, Transform2DFlags::FROM_SCREEN))
            c -= pos;
        if (Has(transform.flags, Transform2DFlags::MOVE_ROTCENTER_TO_POSITION))
            pos -= c;

        // The loop below rewrites USE_SCALE into USE_COUNT, but the stretch step still has to know
        // which of them was asked for.
        const uint32_t original[2] = {params.drawTypeX, params.drawTypeY};
        Axis axes[2] = {
            {params.drawTypeX, pos[0], size[0], source.left, source.right, 1.0f, params.subdivide[0]},
            {params.drawTypeY, pos[1], size[1], source.top, source.bottom, 1.0f, params.subdivide[1]},
        };
        for (int a = 0; a < 2; ++a)
        {
            Axis& axis = axes[a];
            if (!Usable(axis.Extent()))
                return Refuse(L"source extent 0 or not finite");
            if (Has(axis.type, SpriteDrawType::USE_SCALE))
            {
                // Under USE_SCALE number is the size of a repetition relative to the source:
                // length 256, extent 64 and number 2 give 2 repetitions. USE_COUNT on top rounds
                // to whole ones. From here on the axis is handled as a counted one.
                float n = axis.length / (axis.Extent() * params.number[a]);
                if (Has(axis.type, SpriteDrawType::USE_COUNT))
                    n = RoundCount(n);
                axis.count = n;
                axis.type = (axis.type & ~static_cast<uint32_t>(SpriteDrawType::USE_SCALE)) | SpriteDrawType::USE_COUNT;
            }
            else
                axis.count = axis.Counted() ? params.number[a] : 1.0f;
            // Repetitions grow with the factor, so fewer fit: count 4 at factor 2 becomes 2. This
            // follows the rounding and can bring a fraction back.
            if (Has(params.scaleOptions, SpriteScaleOptions::SCALE_PARAMS))
                axis.count /= factor[a];
        }
        // A second loop, because each axis is compared with the finished count of the other; y
        // also sees what x has just changed. m and o are destination units per source unit.
        // USE_STRETCHFAKTOR brings the larger one down to the smaller, USE_STRETCHFAKTOR_INV the
        // smaller up to the larger, and an axis with USE_SCALE adapts in both directions.
        for (int a = 0; a < 2; ++a)
        {
            Axis& axis = axes[a];
            const Axis& other = axes[1 - a];
            if (!Usable(axis.count) || !Usable(other.count))
                return Refuse(L"count 0 or not finite");
            const float m = axis.length / (axis.count * axis.Extent());
            const float o = other.length / (other.Extent() * other.count);
            const bool scaled = Has(original[a], SpriteDrawType::USE_SCALE);
            bool adjust = false;
            if (Has(axis.type, SpriteDrawType::USE_STRETCHFAKTOR))
                adjust = m > o || (m < o && scaled);
            else if (Has(axis.type, SpriteDrawType::USE_STRETCHFAKTOR_INV))
                adjust = m < o || (m > o && scaled);
            if (!adjust)
                continue;
            if (scaled)
            {
                // A scaled axis changes its count, not its length: m 4 against o 2 doubles the
                // repetitions, and the length computed below comes out unchanged unless the count
                // was rounded.
                axis.count = (m / o) * axis.count;
                if (Has(original[a], SpriteDrawType::USE_COUNT))
                    axis.count = RoundCount(axis.count);
                if (!Usable(axis.count))
                    return Refuse(L"count 0 or not finite");
            }
            // Length 200 over extent 50 with count 1 has m 4; against o 2 it becomes 100, and
            // centred it starts 50 later. The centre moves back by the same amount, so the
            // rotation point stays put. Under the INV flag the new length can exceed the requested
            // one.
            const float stretched = axis.count * axis.Extent() * o;
            const float moved = (axis.length - stretched) * axis.Front(1.0f);
            axis.p += moved;
            c[a] -= moved;
            axis.length = stretched;
        }
        // Checked on the estimate, before any segment is allocated.
        if (axes[0].SegmentCount() * axes[1].SegmentCount() > static_cast<double>(kMaxSpritePieces))
            return Refuse(L"too many pieces");

        const std::vector<Segment> xs = axes[0].Segments();
        const std::vector<Segment> ys = axes[1].Segments();
        // The rotation point in the position's coordinates. Each piece takes it relative to its
        // own start (pivot 100, piece at 130: -30), so all pieces turn together as one sprite.
        const cml::vector2f pivot(axes[0].p + c[0], axes[1].p + c[1]);
        out.reserve(out.size() + xs.size() * ys.size());
        for (const Segment& x : xs)
            for (const Segment& y : ys)
            {
                const RECTANGLE<float> rect(x.u0, y.u0, x.u1, y.u1);
                const cml::vector2f at(x.t, y.t);
                out.emplace_back(at, cml::vector2f(x.sigma, y.sigma), &rect, transform.angle, pivot - at, params.color,
                                 params.ffdParams, params.userParams, cml::vector2f(), texture);
            }
    }

    // Cuts destination and source into matching bands and tiles each pair of them. Borders are
    // limited to half of the destination and half of the source, so opposite ones cannot overlap.
    // Slices are tiled separately: one that is refused does not remove the others.
    void BuildFramedSprite(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                           const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture)
    {
        SpriteDrawParams copy = params;
        // Scaling is applied once, here; left in the copy, the options would act again on every
        // slice.
        copy.scaleOptions = SpriteScaleOptions::NONE;
        copy.userScale = cml::vector2f(1.0f, 1.0f);
        copy.subdivide = cml::vector2u(1u, 1u);

        float sx = params.frames[2];
        float sy = params.frames[3];
        if (texture)
        {
            sx *= texture->GetScaleX();
            sy *= texture->GetScaleY();
        }
        const Placement placed(transform, params);
        float bx = params.frames[0];
        float by = params.frames[1];
        // Here the option widens the borders. The slices no longer carry it, so their counts are
        // not divided by the factor.
        if (Has(params.scaleOptions, SpriteScaleOptions::SCALE_PARAMS))
        {
            bx *= placed.factor[0];
            by *= placed.factor[1];
        }
        const cml::vector2f pos = placed.pos;
        const cml::vector2f size = placed.size;
        const cml::vector2f pivot =
            Has(transform.flags, Transform2DFlags::FROM_SCREEN) ? placed.centre : pos + placed.centre;

        const bool frameX = Has(params.drawTypeX, SpriteDrawType::FRAME);
        const bool frameY = Has(params.drawTypeY, SpriteDrawType::FRAME);
        const uint32_t strip = SpriteDrawType::FRAME | SpriteDrawType::USE_STRETCHFAKTOR;
        const float sourceW = source.right - source.left;
        const float sourceH = source.bottom - source.top;
        if (frameX && frameY)
        {
            // A negative border is a fraction of the placed size: -0.25 of 200 gives 50.
            if (bx < 0.0f)
                bx = -bx * size[0];
            if (by < 0.0f)
                by = -by * size[1];
            bx = std::min(bx, size[0] / 2.0f);
            by = std::min(by, size[1] / 2.0f);
            sx = std::min(sx, sourceW / 2.0f);
            sy = std::min(sy, sourceH / 2.0f);
            if (Has(params.drawTypeX | params.drawTypeY, SpriteDrawType::USE_STRETCHFAKTOR))
            {
                // Restores the requested ratio of the borders by shrinking one of them. Borders 20
                // and 10 cut to 10 and 10 by a small rectangle become 10 and 5.
                const float aspect = params.frames[0] / params.frames[1];
                if (bx / by > aspect)
                    bx = aspect * by;
                else if (bx / by < aspect)
                    by = bx / aspect;
            }
        }
        if (frameX)
        {
            // Repeated because the limits above are applied only when both axes are framed.
            bx = std::min(size[0] / 2.0f, bx);
            sx = std::min(sourceW / 2.0f, sx);
            // Gives the middle the scale of the border: 16 destination units from 8 source units
            // make it repeat at scale 2.
            if (Has(copy.drawTypeX, SpriteDrawType::USE_SCALE))
                copy.number[0] = bx / sx;
            copy.drawTypeX &= ~strip;
        }
        if (frameY)
        {
            by = std::min(size[1] / 2.0f, by);
            sy = std::min(sourceH / 2.0f, sy);
            if (Has(copy.drawTypeY, SpriteDrawType::USE_SCALE))
                copy.number[1] = by / sy;
            copy.drawTypeY &= ~strip;
        }
        copy.frames = cml::vector4f(bx, by, sx, sy);

        // Columns and rows: three where the axis is framed, else the whole span.
        struct Band
        {
            float d0, d1, s0, s1;
            bool edge;
        };
        auto bands = [](bool framed, float p, float length, float border, float s0, float s1, float sourceBorder) {
            std::vector<Band> out;
            if (!framed)
                out.push_back({p, p + length, s0, s1, false});
            else
            {
                // Length 100 with border 10 and source 0..64 with border 8 pair 0..10 with 0..8,
                // 10..90 with 8..56 and 90..100 with 56..64.
                out.push_back({p, p + border, s0, s0 + sourceBorder, true});
                out.push_back({p + border, p + length - border, s0 + sourceBorder, s1 - sourceBorder, false});
                out.push_back({p + length - border, p + length, s1 - sourceBorder, s1, true});
            }
            return out;
        };
        const std::vector<Band> columns = bands(frameX, pos[0], size[0], bx, source.left, source.right, sx);
        const std::vector<Band> rows = bands(frameY, pos[1], size[1], by, source.top, source.bottom, sy);
        for (const Band& row : rows)
            for (const Band& column : columns)
            {
                // A slice without source texels (borders of half the source) shows nothing.
                if (column.s1 == column.s0 || row.s1 == row.s0)
                    continue;
                SpriteDrawParams piece = copy;
                // A border is stretched exactly once across its width. Along the other axis it
                // keeps the requested draw type, so a top edge still repeats sideways; a corner is
                // fixed on both axes.
                if (column.edge)
                {
                    piece.drawTypeX = SpriteDrawType::USE_COUNT;
                    piece.number[0] = 1.0f;
                }
                if (row.edge)
                {
                    piece.drawTypeY = SpriteDrawType::USE_COUNT;
                    piece.number[1] = 1.0f;
                }
                // The shared pivot is handed over in the position's coordinates, hence
                // FROM_SCREEN; each slice makes it relative to its own corner.
                const Transform2D place(cml::vector2f(column.d0, row.d0),
                                        cml::vector2f(column.d1 - column.d0, row.d1 - row.d0), transform.angle, pivot,
                                        Transform2DFlags::FROM_SCREEN);
                BuildTiledSprite(out, place, piece, RECTANGLE<float>(column.s0, row.s0, column.s1, row.s1), texture);
            }
    }

    void BuildSpriteVertexQuads(const Transform2D& transform, const SpriteDrawParams& params,
                                const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture,
                                std::vector<SpriteQuad>& out)
    {
        std::vector<SpriteDraw> draws;
        BuildSpriteQuads(draws, transform, params, source, std::move(texture));
        // GetQuad applies each piece's matrix, so the quads carry final positions and no angle or
        // centre.
        for (const SpriteDraw& draw : draws)
            out.push_back(draw.GetQuad());
    }

    // Radians from -pi/2 to 3pi/2. atan covers only directions with positive x, so pi is added for
    // negative x: (-1, 1) gives -pi/4 + pi = 3pi/4. Vertical directions are handled apart, as dy /
    // dx would divide by 0, and a zero vector gives pi/2.
    float DirectionAngle(const cml::vector2f& direction)
    {
        const float l = direction.length();
        if (l == 0.0f)
            return kPi / 2.0f;
        const float dx = direction[0] / l;
        const float dy = direction[1] / l;
        if (dx > 0.0f)
            return std::atan(dy / dx);
        if (dx < 0.0f)
            return std::atan(dy / dx) + kPi;
        return dy < 0.0f ? 4.712389f : 1.5707964f;
    }

    // Position 100 with size 10 starts at 95, so the square is centred on the point.
    Transform2D PointTransform(const cml::vector2f& position, const float& size)
    {
        return Transform2D(position, cml::vector2f(size, size), 0.0f, cml::vector2f(0.5f, 0.5f),
                           Transform2DFlags::RELATIV_TO_SIZE | Transform2DFlags::MOVE_ROTCENTER_TO_POSITION);
    }

    // The centre (0, 0.5) is the middle of the near edge and is moved onto a. The rectangle then
    // turns about a until the middle of its far edge meets b; width lies half on each side.
    Transform2D SegmentTransform(const cml::vector2f& a, const cml::vector2f& b, const float& width)
    {
        const cml::vector2f d = b - a;
        return Transform2D(a, cml::vector2f(d.length(), width), DirectionAngle(d), cml::vector2f(0.0f, 0.5f),
                           Transform2DFlags::RELATIV_TO_SIZE | Transform2DFlags::MOVE_ROTCENTER_TO_POSITION);
    }

    RECTANGLE<float> ImageRectOf(const Texture2D& texture)
    {
        const RECTANGLE<int>& r = texture.GetImageRect();
        return RECTANGLE<float>(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                                static_cast<float>(r.bottom));
    }

    SpriteDrawParams ColouredSpriteParams(const ColorRGBA& color)
    {
        SpriteDrawParams params;
        params.color = color;
        return params;
    }

    void PointToSpriteQuads(std::vector<SpriteQuad>& out, const SpriteVertex& vertex, const float& size,
                            std::shared_ptr<Texture2D> texture)
    {
        // The source rectangle comes from the texture, so without one there is nothing to place.
        // Only the position and colour of the vertex are used.
        if (!texture)
            return;
        const RECTANGLE<float> rect = ImageRectOf(*texture);
        BuildSpriteVertexQuads(PointTransform(vertex.position, size), ColouredSpriteParams(vertex.color), rect, texture,
                               out);
    }

    void LineToSpriteQuads(std::vector<SpriteQuad>& out, const SpriteVertex& a, const SpriteVertex& b,
                           const float& startWidth, std::shared_ptr<Texture2D> texture, const float& /*endWidth*/)
    {
        // Equal ends have no direction and no length. Otherwise the whole segment takes startWidth
        // and the colour of a.
        if (!texture || a.position == b.position)
            return;
        const RECTANGLE<float> rect = ImageRectOf(*texture);
        BuildSpriteVertexQuads(SegmentTransform(a.position, b.position, startWidth), ColouredSpriteParams(a.color),
                               rect, texture, out);
    }
}
