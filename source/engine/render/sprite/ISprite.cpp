/*
 * Turns sprites, points, lines, quads and triangles into the pieces that the back end draws
 * through drawImpl and drawTriangleImpl. Three settings are kept side by side: the default, the
 * one last requested and the effective one resolved from both. A change of the effective setting
 * flushes the queued sprites before the back end is told of it. Init has to run before points or
 * lines are drawn without a texture of their own, since it makes the dot and white textures they
 * fall back on. Points and lines switch to the eight-texture shader for the length of the call.
 */
#include "engine/render/sprite/ISprite.h"

#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/render/IRenderer.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/render/texture/TextureManager.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        // Closes the profiler event it opened, on every way out.
        class ProfilerEvent
        {
        public:
            explicit ProfilerEvent(const wchar_t* name)
            {
                GraphicsDebugProfiler::Holder& holder = GraphicsDebugProfiler::GetInstance();
                if (holder.IsActive())
                {
                    // Remembering the profiler here pairs the end with the begin even if the
                    // holder becomes inactive in between.
                    profiler = holder.profiler;
                    profiler->BeginEvent(name);
                }
            }
            // A copy would end the same event a second time.
            ProfilerEvent(const ProfilerEvent&) = delete;
            ProfilerEvent& operator=(const ProfilerEvent&) = delete;
            ~ProfilerEvent()
            {
                if (profiler)
                    profiler->EndEvent();
            }

        private:
            GraphicsDebugProfiler* profiler = nullptr;
        };

        // Remembers the current shader kind, draws with the eight-texture one and restores it.
        class MultiTextureShader
        {
        public:
            // The old shader is read in the initialiser list, before the body replaces it.
            explicit MultiTextureShader(ISprite& sprite) : sprite(sprite), before(sprite.GetSpriteParam().shader)
            {
                sprite.SetShader(SpriteShader::NORMAL_TEX_1to8);
            }
            MultiTextureShader(const MultiTextureShader&) = delete;
            MultiTextureShader& operator=(const MultiTextureShader&) = delete;
            // Restoring goes through SetShader, so sprites queued under the eight-texture shader
            // are flushed before the old one returns. If that shader was already set, neither call
            // changes anything and the queue is left to grow.
            ~MultiTextureShader() { sprite.SetShader(before); }

        private:
            ISprite& sprite;
            int before;
        };

        // The coordinates are ignored; they are there to fit the callback type makeTexture takes.
        ColorRGBA White(int, int)
        {
            return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        }

        // A disc of radius 15.5 about the middle of the 32 x 32 texels.
        ColorRGBA Dot(int x, int y)
        {
            // 15.5 is the midpoint of the indices 0 to 31. The outermost ring of texels stays
            // clear: (0, 15) is about 15.508 away, just beyond the radius, while (1, 15) is about
            // 14.509 away and white.
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            return std::sqrt(dx * dx + dy * dy) <= 15.5f ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)
                                                         : ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
        }

        // 8 x 8 cells, the one at the origin white.
        ColorRGBA Checker(int x, int y)
        {
            // Texel (8, 0) gives 1 + 0 and is black, (8, 8) gives 1 + 1 and is white again. Black
            // cells are opaque.
            return (x / 8 + y / 8) % 2 == 1 ? ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f) : ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }

    ISprite::ISprite(const std::wstring& name, IRenderer* renderer)
        : Object(name), defaultParam(), currentParam(), effectiveParam(), renderer(renderer)
    {
    }

    // The three textures stay in the texture manager's list of created textures, which may
    // already be gone when the renderer lets go of its drawer: only the references are dropped.
    ISprite::~ISprite() = default;

    bool ISprite::Init()
    {
        // The back end comes first: if it fails, no texture is made.
        if (!initImpl())
            return false;
        // A texture that can not be made does not fail Init; the pointer may stay null, and the
        // drawing methods cope with that.
        whiteTexture = makeTexture(16, White);
        dotTexture = makeTexture(32, Dot);
        checkerTexture = makeTexture(32, Checker);
        return true;
    }

    // Fills a square texture by asking the callback for each texel. The result is null when the
    // manager gives no texture; when creating or locking it fails, the texture is returned
    // unfilled.
    std::shared_ptr<Texture2D> ISprite::makeTexture(int size, ColorRGBA (*texel)(int x, int y))
    {
        std::shared_ptr<Texture2D> texture = renderer->GetTextureManager()->CreateTexture2D();
        if (!texture)
            return texture;
        Texture2DInfo info;
        info.format = DisplayFormat::ARGB8_U;
        info.width = size;
        info.height = size;
        // The order matters: the lock is tried only on a texture that was created, and Unlock runs
        // only after a lock that succeeded.
        if (texture->CreateFromUserEingabe(info).ok &&
            texture->Lock(RECTANGLE<int>(0, 0, size, size), LockFlags::WRITE, 0))
        {
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    texture->SetLockedTexel(texel(x, y), x, y);
            texture->Unlock(0);
        }
        return texture;
    }

    // Settles a request against the default. Each switch ends up as exactly one flag of its FORCE
    // / FORCE_NO pair, so two resolved settings can be compared by their flags alone. The shader
    // comes from the request only, and the extra colours of both are multiplied.
    SpriteParam ISprite::Resolve(const SpriteParam& requested, const SpriteParam& fallback)
    {
        SpriteParam resolved(0, requested.shader, fallback.extraColor * requested.extraColor);
        const auto pick = [&resolved](bool force, uint32_t yes, uint32_t no) { resolved.flags |= force ? yes : no; };
        pick(requested.IsSortTexture(&fallback), SpriteFlags::FORCE_SORT_TEXTURE, SpriteFlags::FORCE_NO_SORT_TEXTURE);
        pick(requested.IsCullSprites(&fallback), SpriteFlags::FORCE_CULL_SPRITES, SpriteFlags::FORCE_NO_CULL_SPRITES);
        pick(requested.IsBatching(&fallback), SpriteFlags::FORCE_BATCHING, SpriteFlags::FORCE_NO_BATCHING);
        pick(requested.IsDrawColorOnly(&fallback), SpriteFlags::FORCE_DRAW_COLOR_ONLY,
             SpriteFlags::FORCE_NO_DRAW_COLOR_ONLY);
        pick(requested.IsAlphaChannel(&fallback), SpriteFlags::FORCE_ALPHA_CHANNEL,
             SpriteFlags::FORCE_NO_ALPHA_CHANNEL);
        pick(requested.IsUseExtraColor(&fallback), SpriteFlags::FORCE_USE_EXTRA_COLOR,
             SpriteFlags::FORCE_NO_USE_EXTRA_COLOR);
        return resolved;
    }

    void ISprite::SetSpriteParam(SpriteParam& previous, const SpriteParam& requested)
    {
        const ProfilerEvent event(L"ISprite::SetSpriteParam()");
        // Hands back the request, not the resolved setting, so a caller can pass it in again later
        // and have it resolved afresh. It is filled in even when nothing changes.
        previous = currentParam;
        const SpriteParam resolved = Resolve(requested, defaultParam);
        // Compares resolved settings: two requests that differ in form but resolve alike cause no
        // flush.
        const bool changed = resolved.flags != effectiveParam.flags || resolved.shader != effectiveParam.shader ||
                             resolved.extraColor != effectiveParam.extraColor;
        if (!changed)
            return;
        // What is queued was meant for the old setting.
        Flush();
        // The back end call takes no arguments, so the new setting has to be in place before it.
        currentParam = requested;
        effectiveParam = resolved;
        applySpriteParamImpl();
    }

    int ISprite::SetShader(const int& shader)
    {
        const int before = effectiveParam.shader;
        if (before == shader)
            return before;
        SpriteParam previous;
        // Built from the request rather than the effective setting: the latter would pin every
        // flag that was left to the default and multiply the default's extra colour in a second
        // time.
        SetSpriteParam(previous, SpriteParam(currentParam.flags, static_cast<SpriteShader::Enumeration>(shader),
                                             currentParam.extraColor));
        return before;
    }

    void ISprite::SetExtraColor(ColorRGBA& previous, const ColorRGBA& color)
    {
        previous = effectiveParam.extraColor;
        if (previous == color)
            return;
        SpriteParam ignored;
        // Flags and shader are those of the last request, so flags left to the default stay open.
        SetSpriteParam(ignored, SpriteParam(currentParam.flags, currentParam.shader, color));
    }

    void ISprite::SetDefaultSpriteParam(const SpriteParam& param)
    {
        const bool matters = param.flags != defaultParam.flags || param.shader != defaultParam.shader;
        // Stored before SetSpriteParam is called, because that resolves against this member.
        defaultParam = param;
        if (!matters)
            return;
        SpriteParam ignored;
        // The same request is resolved again, as flags it leaves open may now come out
        // differently. If they do not, SetSpriteParam returns without a flush.
        SetSpriteParam(ignored, currentParam);
    }

    bool ISprite::Draw(std::shared_ptr<Texture2D> texture, const Transform2D& transform, const SpriteDrawParams& params,
                       const RECTANGLE<float>* source)
    {
        // Without a source rectangle the size has to come from the texture, so one of the two is
        // required. With a rectangle, a null texture is passed on.
        if (!source && !texture)
            return false;
        // Has to be worked out before the texture pointer is moved away below.
        const RECTANGLE<float> rect = source ? *source : ImageRectOf(*texture);
        std::vector<SpriteDraw> draws;
        BuildSpriteQuads(draws, transform, params, rect, std::move(texture));
        bool drawn = false;
        // One sprite can become several pieces. The call stands left of the || so that each piece
        // is drawn; the other way round, the first success would skip the rest. The result is true
        // when at least one piece was drawn.
        for (const SpriteDraw& draw : draws)
            drawn = drawImpl(draw) || drawn;
        return drawn;
    }

    bool ISprite::DrawTriangles(const std::vector<SpriteTriangle>& triangles, const unsigned& level)
    {
        // Stays false for an empty list; one triangle drawn is enough for true.
        bool drawn = false;
        for (const SpriteTriangle& triangle : triangles)
            drawn = DrawTriangle(triangle, level) || drawn;
        return drawn;
    }

    bool ISprite::DrawQuads(const std::vector<SpriteQuad>& quads, const unsigned& level)
    {
        bool drawn = false;
        for (const SpriteQuad& quad : quads)
            drawn = DrawQuad(quad, level) || drawn;
        return drawn;
    }

    // Splits the quad along the diagonal from corner 0 to corner 3 into the triangles 0-1-3 and
    // 0-3-2. Corners 0 and 3 therefore have to lie opposite each other: the vertices do not run
    // around the edge.
    bool ISprite::DrawQuad(const SpriteQuad& quad, const unsigned& level)
    {
        const SpriteVertex* v = quad.vertices;
        // Level 0 needs no subdivision, and going straight to the back end saves copying the
        // texture pointer for each triangle.
        if (level == 0)
        {
            // Kept in a variable so that the second triangle is drawn whatever the first one
            // returned.
            const bool first = drawTriangleImpl(v[0], v[1], v[3], quad.texture);
            return drawTriangleImpl(v[0], v[3], v[2], quad.texture) || first;
        }
        const bool first = DrawTriangle(v[0], v[1], v[3], quad.texture, level);
        return DrawTriangle(v[0], v[3], v[2], quad.texture, level) || first;
    }

    bool ISprite::DrawTriangle(const SpriteTriangle& triangle, const unsigned& level)
    {
        const SpriteVertex* v = triangle.vertices;
        if (level == 0)
            return drawTriangleImpl(v[0], v[1], v[2], triangle.texture);
        return DrawTriangle(v[0], v[1], v[2], triangle.texture, level);
    }

    bool ISprite::DrawTriangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                               std::shared_ptr<Texture2D> texture, const unsigned& level)
    {
        return subdivide(a, b, c, texture, level, 0);
    }

    // Splits the triangle at its edge midpoints into four, and each of those again, until depth
    // reaches level. That makes 4 to the power of level triangles: 1 at level 0, 4 at level 1, 64
    // at level 3. Keep levels low, as the cost grows at the same rate.
    bool ISprite::subdivide(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c,
                            const std::shared_ptr<Texture2D>& texture, const unsigned& level, const unsigned& depth)
    {
        if (depth >= level)
            return drawTriangleImpl(a, b, c, texture);
        const SpriteVertex ab = SpriteVertex::Lerp(a, b, 0.5f);
        const SpriteVertex bc = SpriteVertex::Lerp(b, c, 0.5f);
        const SpriteVertex ca = SpriteVertex::Lerp(c, a, 0.5f);
        const unsigned next = depth + 1;
        // Three corner triangles and then the middle one. Their vertices are listed so that all
        // four keep the winding of a, b, c.
        const bool first = subdivide(a, ab, ca, texture, level, next);
        const bool second = subdivide(b, bc, ab, texture, level, next);
        const bool third = subdivide(c, ca, bc, texture, level, next);
        const bool fourth = subdivide(ab, bc, ca, texture, level, next);
        // Here every part must succeed, unlike in the list methods, where one is enough. The four
        // results are gathered first so that a failure does not keep the others from being drawn.
        return first && second && third && fourth;
    }

    bool ISprite::DrawPoint(const SpriteVertex& vertex, const float& size, std::shared_ptr<Texture2D> texture)
    {
        return DrawPoints(std::vector<SpriteVertex>{vertex}, size, std::move(texture));
    }

    bool ISprite::DrawPoints(const std::vector<SpriteVertex>& vertices, const float& size,
                             std::shared_ptr<Texture2D> texture)
    {
        // Held for the whole loop, so the shader is switched once per call and not once per point.
        const MultiTextureShader shader(*this);
        const std::shared_ptr<Texture2D> used = texture ? texture : dotTexture;
        for (const SpriteVertex& vertex : vertices)
            Draw(used, PointTransform(vertex.position, size), ColouredSpriteParams(vertex.color), nullptr);
        return true;
    }

    bool ISprite::DrawLine(const SpriteVertex& a, const SpriteVertex& b, const float& startWidth,
                           std::shared_ptr<Texture2D> texture, const float& endWidth)
    {
        return DrawLines(std::vector<SpriteVertex>{a, b}, startWidth, std::move(texture), endWidth);
    }

    // Draws a segment between each pair of neighbouring vertices, so four vertices give three
    // segments. A segment of one colour and one width is a single sprite; otherwise its quads are
    // built here and their vertices adjusted one by one.
    bool ISprite::DrawLines(const std::vector<SpriteVertex>& vertices, const float& startWidth,
                            std::shared_ptr<Texture2D> texture, const float& endWidth)
    {
        const MultiTextureShader shader(*this);
        // A negative end width means that startWidth holds along the whole line.
        const bool varying = endWidth >= 0.0f && endWidth != startWidth;
        const std::shared_ptr<Texture2D> used = texture ? texture : whiteTexture;
        // Starting at 1 lets an empty list or a single vertex fall through without drawing, with
        // no size() - 1 to underflow.
        for (size_t i = 1; i < vertices.size(); ++i)
        {
            const SpriteVertex& a = vertices[i - 1];
            const SpriteVertex& b = vertices[i];
            // A segment without length has no direction to draw along.
            if (a.position == b.position)
                continue;
            const bool gradient = a.color != b.color;
            const Transform2D placement = SegmentTransform(a.position, b.position, startWidth);
            if (!gradient && !varying)
            {
                Draw(used, placement, ColouredSpriteParams(a.color), nullptr);
                continue;
            }
            // ImageRectOf below dereferences the texture; the plain path above leaves this check
            // to Draw.
            if (!used)
                continue;
            std::vector<SpriteDraw> draws;
            BuildSpriteQuads(draws, placement, ColouredSpriteParams(a.color), ImageRectOf(*used), used);
            // The quad of the whole segment, against which the vertices of every piece are
            // measured. Measuring each piece against itself would restart the gradient and the
            // taper at every seam.
            const QUAD<float> whole = placement.GetQuad();
            for (const SpriteDraw& draw : draws)
            {
                // A local copy: the changes below do not reach the entries in draws.
                SpriteQuad quad = draw.GetQuad();
                for (SpriteVertex& v : quad.vertices)
                {
                    // Position along the segment, 0 at a and 1 at b. It is taken before the vertex
                    // is moved, since colour and width both depend on it.
                    const float u = whole.GetUV(v.position)[0];
                    if (gradient)
                        v.color = ColorRGBA::Lerp(a.color, b.color, u);
                    if (varying)
                    {
                        // The point of the centre line level with this vertex.
                        const cml::vector2f middle = whole.GetPoint(cml::vector2f(u, 0.5f));
                        // With widths 4 and 10, u = 0.25 gives 0.75 * 4 + 0.25 * 10 = 5.5.
                        const float width = (1.0f - u) * startWidth + u * endWidth;
                        // Only the direction from the centre line is kept, so the vertex stays on
                        // its side and moves to half the new width. With the middle at (10, 0), a
                        // vertex at (10, 2) and a width of 7, it ends at (10, 3.5).
                        cml::vector2f offset = v.position - middle;
                        offset.normalize();
                        v.position = middle + offset * (width / 2.0f);
                    }
                }
                // Goes out as triangles because the vertices now carry colours and positions of
                // their own, which the placement and the single colour given to BuildSpriteQuads
                // do not describe.
                DrawQuad(quad, 0);
            }
        }
        return false;
    }
}
