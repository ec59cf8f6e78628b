#include "engine/gui/window/GUIWindow.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/render/texture/Texture2D.h"

// Which window lies under a point: the subtree's topmost window for input, within the clip of
// the ancestors that draw in their client area only, and over a visible texel where asked.
namespace Engine
{
    namespace
    {
        // The texel of texture at the parameters (tu, tv) of its storage rectangle, truncated;
        // parameters that point outside the rectangle find nothing.
        bool opaqueTexelAt(Texture2D& texture, const cml::vector2f& tuv)
        {
            if (!(tuv[0] >= 0.0f && tuv[1] >= 0.0f))
                return false;
            const RECTANGLE<int> storage = texture.GetStorageRect();
            const float x = float(storage.left) + float(storage.right - storage.left) * tuv[0];
            const float y = float(storage.top) + float(storage.bottom - storage.top) * tuv[1];
            if (!(x >= 0.0f && y >= 0.0f))
                return false;
            ColorRGBA texel;
            // A texture whose texels cannot be read shows nothing to hit.
            return texture.GetTexel(texel, int32_t(uint32_t(x)), int32_t(uint32_t(y))) && texel.a != 0.0f;
        }

        bool insideUnit(const cml::vector2f& uv)
        {
            return uv[0] >= 0.0f && uv[0] < 1.0f && uv[1] >= 0.0f && uv[1] < 1.0f;
        }
    }

    std::shared_ptr<GUIWindow>& GUIWindow::HitTest(std::shared_ptr<GUIWindow>& out, const int32_t& x, const int32_t& y,
                                                   const int32_t& mode, const POLYGON<float>& clip)
    {
        out.reset();
        const GUIOptions& options = current.options;
        if (mode != 0 && !IsVisibleForUser())
            return out;
        const bool askChildren = (mode == 0 || options.GetDrawSubwindows(0)) &&
                                 !(mode == 1 && (options.GetFocusFlags(0) & GUIInputFlags::IGNORE_SUBS));
        // The quad is brought up to date before the subwindow lock is taken: docking lays out the
        // children under that lock.
        const QUAD<float> quad = GetQuad();
        const cml::vector2f point{float(x), float(y)};
        const bool clientOnly = options.GetDrawInClientAreaOnly(0);
        // A point outside the client area lies outside every child's clip: the children need not
        // be asked, and the intersection need not be made.
        if (askChildren && (!clientOnly || (quad.Contains(point) && clip.Contains(point))))
        {
            SortSubWindows();
            ReadWriteLock::SharedScopeWithWorkers hold(subWindowLock);
            if (!inputOrder.empty())
            {
                // An empty intersection must clip everything away, so the clip starts empty
                // rather than as a copy that an empty result would leave standing.
                POLYGON<float> clientClip;
                if (clientOnly)
                    clientClip.Intersect(clip, POLYGON<float>(quad));
                const POLYGON<float>& childClip = clientOnly ? clientClip : clip;
                for (auto child = inputOrder.rbegin(); child != inputOrder.rend(); ++child)
                    if ((*child)->HitTest(out, x, y, mode, childClip))
                        return out;
            }
        }

        const RECTANGLE<float> bounds = quad.GetBoundingRect();
        if (point[0] < bounds.left || point[0] > bounds.right || point[1] < bounds.top || point[1] > bounds.bottom)
            return out;
        if (!clip.Contains(point) || !quad.Contains(point))
            return out;
        if (mode == 1 && (options.GetFocusFlags(0) & GUIInputFlags::IGNORE_THIS))
            return out;
        if (!IsEnabled() || !IsAllowedByUserFocusParams())
            return out;
        if (options.GetCheckPixels(0) && !hitsVisibleTexel(point))
            return out;
        out = GetSharedPtr();
        return out;
    }

    std::shared_ptr<GUIWindow>& GUIWindow::HitTestInScreen(std::shared_ptr<GUIWindow>& out, const int32_t& x,
                                                           const int32_t& y, const int32_t& mode)
    {
        // Left untriangulated: only the few windows whose quads hold the point ask it.
        const POLYGON<float> screen(system ? system->GetScreenQuad() : GUISystem::GetRenderQuad());
        return HitTest(out, x, y, mode, screen);
    }

    bool GUIWindow::IsAllowedByUserFocusParams()
    {
        if (!system)
            return true;
        for (const std::shared_ptr<SearchWindowParamsList>& list : system->GetUserFocusParams())
        {
            // AND alone, or INVERT alone, asks every search to match; the other two pairs ask
            // for one match.
            const bool every = list->all != list->invert;
            bool result = every;
            for (const SearchWindowParams& search : list->params)
            {
                const bool match = MatchesSearchParams(search);
                result = every ? (result && match) : (result || match);
            }
            if (!result)
                return false;
        }
        return true;
    }

    bool GUIWindow::hitsVisibleTexel(const cml::vector2f& point)
    {
        settleFrameCaches();
        const GUITextures& shapeSet = current.GetTextures(GUITextureState::SHAPE);
        const GUITextureState::Enumeration which =
            (shapeSet.animation[0] || shapeSet.animesh[0]) ? GUITextureState::SHAPE : GUITextureState::NORMAL;
        if (current.GetTextures(which).IsChanged(0))
            RefreshDrawCache();
        const GUITextures::DrawCache& cache = current.GetTextures(which).drawCache[0];
        ReadWriteLock::SharedScopeWithWorkers hold(cacheLock);
        for (const SpriteQuad& sprite : cache.quads)
        {
            if (!sprite.texture)
                continue;
            const QUAD<float> positions = sprite.GetPositionQuad();
            if (!positions.Contains(point))
                continue;
            const cml::vector2f uv = positions.GetUV(point);
            if (!insideUnit(uv))
                continue;
            const QUAD<float> coords(sprite.vertices[0].texCoord, sprite.vertices[1].texCoord,
                                     sprite.vertices[3].texCoord, sprite.vertices[2].texCoord);
            if (opaqueTexelAt(*sprite.texture, coords.GetPoint(uv)))
                return true;
        }
        for (const SpriteTriangle& sprite : cache.triangles)
        {
            if (!sprite.texture)
                continue;
            const TRIANGLE<float> positions(sprite.vertices[0].position, sprite.vertices[1].position,
                                            sprite.vertices[2].position);
            if (!positions.Contains(point))
                continue;
            const cml::vector2f uv = positions.GetUV(point);
            if (!insideUnit(uv))
                continue;
            const TRIANGLE<float> coords(sprite.vertices[0].texCoord, sprite.vertices[1].texCoord,
                                         sprite.vertices[2].texCoord);
            if (opaqueTexelAt(*sprite.texture, coords.GetPoint(uv)))
                return true;
        }
        return false;
    }
}
