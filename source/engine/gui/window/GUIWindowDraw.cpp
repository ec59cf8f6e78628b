/*
 * Render draws a window tree: createStencils first walks it and hands stencil bits to clipping
 * windows, then Draw runs each window's steps in their configured order and descends through
 * DrawSubWindows. The steps draw vertices from caches that BuildTextureVertices and
 * BuildTextVertices refill under cacheLock. The stencil bookkeeping is kept per thread and shared
 * by the trees of one StencilPass, so a later tree can go on from the bits already taken.
 * CollectArea and TextChangeArea work from the same caches to tell which part of the screen the
 * windows cover or a text change touches.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindowLog.h"
#include "engine/gui/window/StencilPass.h"
#include "engine/gui/window/SubWindowSnapshot.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/text/TextDrawCache.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/ColorKey.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

// Drawing a window tree: the draw steps, the vertex caches of textures and texts, and the
// stencil bits that clip subwindows to a window's shape.
namespace Engine
{
    // The shared pass of StencilPass: the highest bit a tree took since the last clear, and
    // the first bit each top-level tree took, which its rebuilds in the same pass take again
    // so that a saved test state of an enclosing window keeps its bit.
    struct SharedStencil
    {
        // Set by a StencilPass made with shared true. While it is false Render starts from bit 0
        // and records no base.
        bool open = false;
        int32_t taken = 0;
        // A walk that follows on from the bits taken, and whether it found them run out.
        bool following = false;
        bool ranOut = false;
        // Filled by Render after a tree's stencils are built and searched by stencilBaseOf; the
        // pointers are only compared, not followed.
        std::vector<std::pair<const GUIWindow*, int32_t>> bases;
    };

    namespace
    {
        // Bit 0 is the cleared base of a stencil scope; the buffer has eight bits.
        constexpr int32_t kHighestStencilBit = 7;

        // Counts texture and text rebuilds together. Atomic because it is one counter for the
        // whole process, whereas the stencil state below is per thread.
        std::atomic<uint64_t> vertexBuilds{0};

        // Within one stencil pass: whether the buffer was cleared yet. It is cleared when the
        // first clipping window is met, so a tree that clips nothing costs no clear.
        thread_local bool stencilCleared = false;

        thread_local SharedStencil sharedStencil;

        // A root that was not recorded gets 0, so a tree drawn outside a shared pass is rebuilt
        // from the first bit.
        int32_t stencilBaseOf(const GUIWindow* root)
        {
            for (const auto& [window, base] : sharedStencil.bases)
                if (window == root)
                    return base;
            return 0;
        }

        // Edges 0 and 2 face each other. For a window pulled out of shape the mean stands in for
        // its width: edges of 100 and 80 give 90.
        float guiWindowDrawMeanWidth(const QUAD<float>& quad)
        {
            return (quad.GetEdgeLength(0) + quad.GetEdgeLength(2)) * 0.5f;
        }

        float guiWindowDrawMeanHeight(const QUAD<float>& quad)
        {
            return (quad.GetEdgeLength(1) + quad.GetEdgeLength(3)) * 0.5f;
        }

        // A mirrored window has left beyond right or top beyond bottom; putting the sides in order
        // lets the comparisons below work for it as well.
        RECTANGLE<float> normalised(const RECTANGLE<float>& r)
        {
            return RECTANGLE<float>(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                                    std::max(r.top, r.bottom));
        }

        bool overlapsWithArea(const RECTANGLE<float>& a, const RECTANGLE<float>& b)
        {
            const RECTANGLE<float> x = normalised(a);
            const RECTANGLE<float> y = normalised(b);
            // Strict comparison, so touching is not overlapping: 0..10 and 10..20 give 10 > 10,
            // which is false. A rectangle without area therefore overlaps nothing, which
            // DrawSubWindows uses as its empty clip.
            return std::min(x.right, y.right) > std::max(x.left, y.left) &&
                   std::min(x.bottom, y.bottom) > std::max(x.top, y.top);
        }

        ISprite* spriteOf(const GUISystem* system)
        {
            return system ? system->GetSprite() : nullptr;
        }

        IRenderer* rendererOf(const GUISystem* system)
        {
            return system ? system->GetRenderer() : nullptr;
        }

        // Where a point of a window's relative space goes on screen, and what its vertex carries
        // for the deforming shader: under an FFD window the point is taken into that window's
        // relative space, placed on its quad, and the vertex names the grid's part of the matrix
        // texture (x, y) beside the point (z, w); elsewhere the vertex carries the point in x, y.
        struct VertexPlacer
        {
            QUAD<float> target;
            QUAD<float> toTarget;
            // False with ffd true means the window is its own FFD window, so its relative space
            // already is the grid's space and toTarget stays unused.
            bool mapped = false;
            bool ffd = false;
            cml::vector2f origin{0.0f, 0.0f};

            cml::vector2f Relative(const cml::vector2f& r) const { return mapped ? toTarget.GetPoint(r) : r; }

            // With movePosition false only ffdParams is written and the position stays as laid
            // out, which BuildTextVertices asks for when the text is not scaled.
            void Place(SpriteVertex& vertex, const cml::vector2f& r, const bool& movePosition = true) const
            {
                const cml::vector2f rr = Relative(r);
                if (movePosition)
                    vertex.position = target.GetPoint(rr);
                vertex.ffdParams =
                    ffd ? cml::vector4f(origin[0], origin[1], rr[0], rr[1]) : cml::vector4f(rr[0], rr[1], 0.0f, 0.0f);
            }
        };

        // Takes the window's quad from drawState as it stands. A missing grid or matrix part
        // leaves the origin at 0, 0 with ffd still true.
        VertexPlacer makePlacer(GUIWindow& window)
        {
            VertexPlacer placer;
            const QUAD<float>& quad = window.GetDrawState().quad;
            placer.target = quad;
            GUIWindow* const ffdWindow = window.GetFFDWindow();
            if (!ffdWindow)
                return placer;
            placer.ffd = true;
            if (const std::shared_ptr<FFD> grid = ffdWindow->GetFFD().GetFFD())
                if (const std::shared_ptr<SharedTexturePart> part = grid->GetMatrixPart())
                    placer.origin = cml::vector2f(float(part->rect.left), float(part->rect.top));
            if (ffdWindow != &window)
            {
                const QUAD<float>& outer = ffdWindow->GetQuad();
                placer.target = outer;
                // The window's quad expressed in the FFD window's relative space. For a window
                // covering the right half of it, the point (0.5, 0.5) becomes (0.75, 0.5); with a
                // matrix part at left 16 and top 4 the vertex then carries (16, 4, 0.75, 0.5).
                placer.toTarget = outer.GetUVQuad(quad);
                placer.mapped = true;
            }
            return placer;
        }

        // Sprites keep the turn of an upright one, so that a mirrored window is not culled by a
        // device that culls counter-clockwise triangles whatever the rasterizer state says.
        float turn(const cml::vector2f& a, const cml::vector2f& b, const cml::vector2f& c)
        {
            // Twice the signed area of the triangle. The points (0,0), (10,0), (0,10) give 100;
            // mirrored in x to (10,0), (0,0), (10,10) they give -100, and the sprite is turned
            // back.
            return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        }

        void faceFront(SpriteQuad& quad)
        {
            if (turn(quad.vertices[0].position, quad.vertices[1].position, quad.vertices[3].position) < 0.0f)
            {
                // Whole vertices change places, so each corner keeps its own texture coordinates
                // and colour: the picture stays as it was and only the winding is reversed.
                // GetRandomVisiblePoint has to allow for this order.
                std::swap(quad.vertices[0], quad.vertices[1]);
                std::swap(quad.vertices[2], quad.vertices[3]);
            }
        }

        void faceFront(SpriteTriangle& triangle)
        {
            if (turn(triangle.vertices[0].position, triangle.vertices[1].position, triangle.vertices[2].position) <
                0.0f)
                std::swap(triangle.vertices[1], triangle.vertices[2]);
        }

        // The state a stencil test draws with: only where the bit is set.
        std::shared_ptr<DepthStencilState> makeTestState(IRenderer& renderer, const int32_t& bit)
        {
            const std::shared_ptr<DepthStencilState> state = renderer.CreateDepthStencilState().lock();
            if (!state)
                return nullptr;
            state->depthEnable = false;
            state->depthWrite = false;
            state->stencilEnable = true;
            // The test is set with a reference of all ones, so EQUAL under this mask passes
            // exactly where the bit is set. Bit 2 gives mask 4: a stencil value of 7 passes and 3
            // does not.
            state->stencilReadMask = 1u << bit;
            // Drawing under the test leaves the bits alone, so later steps and subwindows can
            // still test against them.
            state->stencilWriteMask = 0u;
            state->frontFace.func = ComparisonFunc::EQUAL;
            state->backFace.func = ComparisonFunc::EQUAL;
            return state;
        }

        void releaseState(IRenderer& renderer, const std::shared_ptr<DepthStencilState>& state)
        {
            if (state)
                renderer.ReleaseDepthStencilState(state);
        }
    }

    uint64_t GUIWindow::GetVertexBuildCount()
    {
        return vertexBuilds.load();
    }

    // The state of the surrounding pass. It is put back when the inner pass ends, so passes can be
    // nested on one thread.
    struct StencilPass::Saved
    {
        SharedStencil shared;
        bool cleared = false;
    };

    StencilPass::StencilPass(const bool& shared)
        : saved(std::make_unique<Saved>(Saved{std::move(sharedStencil), stencilCleared}))
    {
        // Moving out leaves the old flags and counts in place, so the state is assigned anew and
        // not only opened.
        sharedStencil = SharedStencil{};
        sharedStencil.open = shared;
        stencilCleared = false;
    }

    StencilPass::~StencilPass()
    {
        sharedStencil = std::move(saved->shared);
        // The flag goes back together with the bits it belongs to. Restoring one without the other
        // would let a tree follow on bits that were never cleared, or clear them needlessly.
        stencilCleared = saved->cleared;
    }

    void GUIWindow::Render()
    {
        if (!system)
            return;
        const RECTANGLE<float> screen = system->GetScreenQuad().GetBoundingRect();
        int32_t base = 0;
        bool built = false;
        // Following on needs an open shared pass, a buffer cleared in it and at least one free
        // bit. If the earlier trees took bits 1 and 2, this one starts at 3 and their bits stay
        // valid.
        if (sharedStencil.open && stencilCleared && sharedStencil.taken < kHighestStencilBit)
        {
            // Over the earlier trees' bits, without a clear; a tree that needs more bits than are
            // left is built again after one.
            int32_t nextBit = sharedStencil.taken;
            sharedStencil.following = true;
            sharedStencil.ranOut = false;
            createStencils(nextBit, 0, screen, true);
            sharedStencil.following = false;
            built = !sharedStencil.ranOut;
            // The base is the count before this tree, so it is read before taken is raised to
            // nextBit. The failed attempt goes back to 0, because the build below starts over from
            // a clear.
            base = built ? sharedStencil.taken : 0;
            if (built)
                sharedStencil.taken = nextBit;
        }
        // Reached without a shared pass, for the first clipping tree of one, when all seven bits
        // are gone, or when the tree ran out of bits on the way.
        if (!built)
        {
            int32_t nextBit = 0;
            createStencils(nextBit, 0, screen, true);
        }
        // Recorded before Draw, since a draw step inside it may call for a rebuild that looks this
        // base up.
        if (sharedStencil.open)
            sharedStencil.bases.emplace_back(this, base);
        Draw(screen);
        if (IRenderer* renderer = rendererOf(system))
            renderer->ResetDepthStencilState();
    }

    void GUIWindow::Draw(const RECTANGLE<float>& clip)
    {
        if (!IsShown())
            return;
        ++FrameStatistics::drawnWindows;
        // Called for its effect: the rectangle read just below has to match the window's current
        // place.
        GetQuad();
        const GUIOptions& options = current.options;
        bool inView = overlapsWithArea(drawState.rectangle, clip);
        // The deformation can carry the picture outside the window's own rectangle, so a window
        // whose mover is in motion is drawn even if that rectangle misses the clip.
        if (!inView && ffd.IsEnabled())
            if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
                inView = mover->IsMoving();
        const bool drawSubWindows = options.GetDrawSubwindows(0);
        const bool hasSlots = DrawStep.has_connections();
        IRenderer* const renderer = rendererOf(system);
        // A frame drawn again in parts keeps what lies outside the part being drawn: a window
        // whose own picture lies wholly there leaves its steps out, and its subwindows decide for
        // themselves. A text cursor's blink is counted where it is drawn, so its window draws.
        if (inView && renderer && renderer->HasFrameClip() && !text.IsCursorVisible())
        {
            refreshCachesForArea();
            RECTANGLE<float> own;
            bool any = false;
            // If ownArea returns false the area has no known bounds and the window draws. A window
            // with bounds but no points in them has nothing to show and leaves its steps out too.
            if (ownArea(own, any) && (!any || renderer->FrameClipMisses(own)))
            {
                inView = false;
                ++FrameStatistics::windowsOutsidePart;
            }
        }
        // The enclosing window's stencil test, set again once this scope gave its stencil back.
        const std::shared_ptr<DepthStencilState> enclosingTest =
            ownStencilBuffer && renderer ? renderer->GetDepthStencilState() : nullptr;
        // Stencils of such a window are not part of the enclosing tree's walk, so they are built
        // here, just before they are needed.
        if (ownStencilBuffer)
            rebuildStencil(false);
        // Read after the rebuild above, which may give this window another bit. Without a bit the
        // mask is 0 and all steps draw untested.
        const uint32_t stencilMask = stencilBit >= 0 ? uint32_t(options.GetActivateStencil(0)) : 0u;
        ProfilerEventScope marker(GetName());
        const GUIOptions::DrawSteps steps = options.GetDrawSteps(0);
        if (!steps.empty())
            UpdateDrawState();

        std::shared_ptr<DepthStencilState> saved;
        bool begun = false;
        for (const GUIDrawStep::Enumeration step : steps)
        {
            const bool masked = (stencilMask & uint32_t(step)) != 0;
            switch (step)
            {
            case GUIDrawStep::PRE_WINDOW:
            case GUIDrawStep::POST_WINDOW:
            case GUIDrawStep::PRE_BACKGROUND:
            case GUIDrawStep::POST_BACKGROUND:
            case GUIDrawStep::PRE_TEXTS:
            case GUIDrawStep::POST_TEXTS:
            case GUIDrawStep::PRE_SUBWINDOWS:
            case GUIDrawStep::POST_SUBWINDOWS:
            {
                const bool subStep = step == GUIDrawStep::PRE_SUBWINDOWS || step == GUIDrawStep::POST_SUBWINDOWS;
                // Slots of the two subwindow steps run for a window out of view as well, since
                // subwindows may be visible where their parent is not.
                if (!hasSlots || !(inView || (subStep && drawSubWindows)))
                    break;
                if (masked)
                    beginStencilTest(saved, begun);
                if (EmitDrawStep(step))
                {
                    // Game code may have drawn into the stencil buffer.
                    endStencilTest(saved, begun);
                    rebuildStencil(true);
                }
                break;
            }
            case GUIDrawStep::WINDOW:
            case GUIDrawStep::BACKGROUND:
            case GUIDrawStep::TEXTS:
                if (!inView)
                    break;
                if (masked)
                    beginStencilTest(saved, begun);
                else
                    endStencilTest(saved, begun);
                if (step == GUIDrawStep::WINDOW)
                    DrawWindowTextures();
                else if (step == GUIDrawStep::BACKGROUND)
                    DrawBackgroundTextures();
                else
                    DrawText();
                break;
            // Not tied to inView: each subwindow tests its own rectangle against the clip.
            case GUIDrawStep::SUBWINDOWS:
                if (!drawSubWindows)
                    break;
                if (masked)
                    beginStencilTest(saved, begun);
                else
                    endStencilTest(saved, begun);
                DrawSubWindows(clip);
                break;
            default:
                break;
            }
        }
        endStencilTest(saved, begun);
        if (ownStencilBuffer)
        {
            // The own scope may have cleared the buffer and written its bits over those of the
            // enclosing one, so that scope is built again. The build ends with the stencil test
            // off, hence the enclosing test is set once more after it.
            rebuildStencil(true);
            if (renderer && enclosingTest)
                renderer->SetDepthStencilState(enclosingTest->lastStencilRef, enclosingTest);
        }
        bool drew = false;
        // Kept together with the draw serial, so CollectArea can tell an area drawn in the current
        // frame from a leftover of an earlier one.
        drawnAreaBounded = ownArea(drawnArea, drew);
        drawnAreaEmpty = !drew;
        drawnSerial = system ? system->GetDrawSerial() : 0;
    }

    // Adds the areas of a window and its subwindows to area. With now set it measures the present
    // state, bringing caches up to date first; otherwise it reports what the last Draw noted. It
    // returns false if some part has no known bounds, and any tells whether area holds something
    // yet. A hidden window adds nothing and counts as bounded.
    bool GUIWindow::CollectArea(RECTANGLE<float>& area, bool& any, const bool& now)
    {
        bool bounded = true;
        if (now)
        {
            if (!IsShown())
                return true;
            refreshCachesForArea();
            bounded = ownArea(area, any);
            if (!current.options.GetDrawSubwindows(0))
                return bounded;
        }
        else if (system && drawnSerial == system->GetDrawSerial())
        {
            if (!drawnAreaEmpty)
            {
                if (any)
                    area.Unite(drawnArea);
                else
                    area = drawnArea;
                any = true;
            }
            bounded = drawnAreaBounded;
        }
        for (const std::shared_ptr<GUIWindow>& child : GetSubWindows())
            bounded = child->CollectArea(area, any, now) && bounded;
        return bounded;
    }

    // Finds what part of the screen a changed text touches, so that less than the whole window
    // need be redrawn. It returns false when that can't be told: the text is not drawn, its cursor
    // is visible, slots or a deformation are involved, or nothing is known of the glyphs on
    // screen. True with any unchanged means there is nothing new to show.
    bool GUIWindow::TextChangeArea(RECTANGLE<float>& area, bool& any)
    {
        if (!current.options.GetDrawText(0) || text.IsCursorVisible() || DrawStep.has_connections() || GetFFDWindow())
            return false;
        // Must come before the shared lock: the refresh may rebuild the text, which takes the same
        // lock exclusively. That rebuild also moves the glyphs on screen into shown.
        refreshCachesForArea();
        ReadWriteLock::SharedScope hold(cacheLock);
        const GUIText::DrawCache& cache = text.GetDrawCache(IsEnabled() ? 0 : 1);
        if (cache.dirty || !cache.shown.known)
            return false;
        // The glyphs built now are the ones drawn last.
        if (cache.shown.drawn)
            return true;
        const auto add = [&area, &any](const RECTANGLE<float>& bounds) {
            if (any)
                area.Unite(bounds);
            else
                area = bounds;
            any = true;
        };
        const std::vector<GUIText::DrawCache::Shown::Glyph>& before = cache.shown.glyphs;
        const std::vector<SpriteQuad>& now = cache.quads;
        for (size_t i = 0; i < std::max(before.size(), now.size()); ++i)
        {
            // Glyphs are compared by position in the list. Adding a letter at the end leaves the
            // earlier ones equal and adds only the new one's bounds. A changed glyph adds both
            // bounds, the old place to be wiped and the new one to be drawn.
            if (i < before.size() && i < now.size() && before[i].print == GUIText::Print(now[i]))
                continue;
            if (i < before.size())
                add(before[i].bounds);
            if (i < now.size())
                add(GUIText::Bounds(now[i]));
        }
        return true;
    }

    void GUIWindow::refreshCachesForArea()
    {
        // What drawing would rebuild first, in the same order, so that it finds the caches clean.
        GetQuad();
        if (!current.options.GetDrawSteps(0).empty())
            UpdateDrawState();
        const bool rebuild = !system || system->GetLazyUpdates() != GUILazyUpdateMode::NEVER;
        const auto refresh = [this](GUITextures& set, const float& factor) {
            // The same conditions as in drawTextureLayers: a layer needs a picture, and the second
            // one must be active. If the two drifted apart, the area would be measured on caches
            // that drawing replaces afterwards.
            if ((set.animation[0] || set.animesh[0]) && set.IsChanged(0))
                BuildTextureVertices(set, 0, factor);
            if (set.secondLayerActive && (set.animation[1] || set.animesh[1]) && set.IsChanged(1))
                BuildTextureVertices(set, 1, factor);
        };
        if (rebuild)
        {
            refresh(current.GetTextures(GUITextureState::NORMAL), 1.0f);
            if (drawState.markBlendTime > 0.0f || drawState.hasFocus || drawState.isInput)
                refresh(current.GetTextures(GUITextureState::MARK), GetMarkBlend());
        }
        // Rebuilt whatever the update mode says, as DrawBackgroundTextures does; the other sets
        // keep their old vertices in mode NEVER.
        refresh(current.GetTextures(GUITextureState::BACKGROUND), 1.0f);
        if (rebuild && current.options.GetDrawText(0))
        {
            const size_t look = IsEnabled() ? 0 : 1;
            text.UpdateFontStyle(GetMarkBlend());
            if (text.GetDrawCache(look).dirty)
                BuildTextVertices(look, 1.0f);
        }
    }

    // Measures the window's own picture without its subwindows: the rectangle plus the cached
    // vertices, which may reach beyond it. It rebuilds nothing, so the caches must be current when
    // it is called. It extends what area already holds if any is true. The result false means the
    // points found do not bound what is drawn.
    bool GUIWindow::ownArea(RECTANGLE<float>& area, bool& any)
    {
        const auto addPoint = [&area, &any](const cml::vector2f& point) {
            // The first point replaces the rectangle; extending a fresh one would pull in whatever
            // its initial values cover.
            if (!any)
                area = RECTANGLE<float>(point[0], point[1], point[0], point[1]);
            any = true;
            area.left = std::min(area.left, point[0]);
            area.top = std::min(area.top, point[1]);
            area.right = std::max(area.right, point[0]);
            area.bottom = std::max(area.bottom, point[1]);
        };
        // A window without a size draws nothing of its own there.
        const RECTANGLE<float> box = normalised(drawState.rectangle);
        if (box.GetWidth() > 0.0f && box.GetHeight() > 0.0f)
        {
            addPoint(cml::vector2f(box.left, box.top));
            addPoint(cml::vector2f(box.right, box.bottom));
        }
        const auto addQuads = [&addPoint](const std::vector<SpriteQuad>& quads) {
            for (const SpriteQuad& quad : quads)
                for (const SpriteVertex& vertex : quad.vertices)
                    addPoint(vertex.position);
        };
        const auto addTriangles = [&addPoint](const std::vector<SpriteTriangle>& triangles) {
            for (const SpriteTriangle& triangle : triangles)
                for (const SpriteVertex& vertex : triangle.vertices)
                    addPoint(vertex.position);
        };
        // The caches drawing uses; the others may hold where the window was long ago.
        const auto addSet = [&addQuads, &addTriangles](const GUITextures& set) {
            // An inactive second layer is not drawn, so its cached vertices do not count.
            for (size_t layer = 0; layer < (set.secondLayerActive ? 2u : 1u); ++layer)
            {
                addQuads(set.drawCache[layer].quads);
                addTriangles(set.drawCache[layer].triangles);
                addTriangles(set.drawCache[layer].meshTriangles);
            }
        };
        {
            ReadWriteLock::SharedScope hold(cacheLock);
            addSet(current.GetTextures(GUITextureState::NORMAL));
            if (drawState.markBlendTime > 0.0f || drawState.hasFocus || drawState.isInput)
                addSet(current.GetTextures(GUITextureState::MARK));
            addSet(current.GetTextures(GUITextureState::BACKGROUND));
            if (current.options.GetDrawText(0))
                addQuads(text.GetDrawCache(IsEnabled() ? 0 : 1).quads);
        }
        // Game code may draw anything in its steps, and a deformation moves the vertices.
        return !DrawStep.has_connections() && !GetFFDWindow();
    }

    void GUIWindow::DrawSubWindows(const RECTANGLE<float>& clip)
    {
        SortSubWindows();
        // Ordered first, because the clip may come in mirrored and is intersected with a rectangle
        // that is in order.
        RECTANGLE<float> childClip = normalised(clip);
        if (current.options.GetDrawInClientAreaOnly(0))
            if (!RECTANGLE<float>::Intersect(childClip, childClip, normalised(drawState.rectangle)))
                childClip = RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f);
        // A DrawStep slot may change the tree: the walk goes over a snapshot.
        for (GUIWindow* const child : SubWindowSnapshot(*this))
            child->Draw(childClip);
    }

    // Sets up the shader and extra pass colour for a texture or text step. Each caller closes it
    // with EndExtraPassColor once its drawing is done, and checks for the sprite beforehand, since
    // this returns silently without one.
    void GUIWindow::beginTextureStep()
    {
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        const GUISystemProperty& properties = system->GetProperties();
        if (GUIWindow* ffdWindow = GetFFDWindow())
        {
            // The vertices refer to the grid's part of the matrix texture, so the texture has to
            // hold the current deformation before they are drawn. It belongs to the FFD window,
            // which may be an ancestor of this one.
            ffdWindow->ffd.UpdateMatrixTexture();
            sprite->SetShader(properties.ffdShader);
        }
        else if (sprite->GetSpriteParam().shader != properties.drawShader)
            sprite->SetShader(properties.drawShader);
        BeginExtraPassColor(*sprite);
    }

    void GUIWindow::drawVertexCache(const GUITextures::DrawCache& cache, const uint32_t& subdivide)
    {
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        // Held while the sprite reads the vectors, so that no rebuild can empty them underneath.
        // The rebuild in the caller has to be over by now, as it needs the lock exclusively.
        ReadWriteLock::SharedScope hold(cacheLock);
        if (!cache.quads.empty())
            sprite->DrawQuads(cache.quads, subdivide);
        if (!cache.triangles.empty())
            sprite->DrawTriangles(cache.triangles, subdivide);
    }

    // Draws the first layer and over it the second, if active. With rebuild false the vertices go
    // out as they are, even when changed; factor enters the vertex colours only at a rebuild and
    // has no effect on a clean cache.
    void GUIWindow::drawTextureLayers(GUITextures& set, const bool& normalSet, const float& factor, const bool& rebuild)
    {
        // Every caller, the stencil shape's among them, decides on the cache's dirty flag.
        settleFrameCaches();
        const auto hasPicture = [&set](const uint8_t layer) {
            return bool(set.animation[layer]) || bool(set.animesh[layer]);
        };
        if (hasPicture(0))
        {
            if (rebuild && set.IsChanged(0))
                BuildTextureVertices(set, 0, factor);
            drawVertexCache(set.drawCache[0], set.subdivide[0]);
        }
        if (set.secondLayerActive && hasPicture(1))
        {
            if (rebuild && set.IsChanged(1))
                BuildTextureVertices(set, 1, factor);
            drawVertexCache(set.drawCache[1], normalSet ? set.subdivide[1] : set.subdivide[0]);
        }
    }

    void GUIWindow::DrawWindowTextures()
    {
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        beginTextureStep();
        settleFrameCaches();
        const bool rebuild = !system || system->GetLazyUpdates() != GUILazyUpdateMode::NEVER;
        drawTextureLayers(current.GetTextures(GUITextureState::NORMAL), true, 1.0f, rebuild);
        // The marked look is laid over the normal one, not in its place. Its strength is the mark
        // blend, which goes into the vertex alpha.
        if (drawState.markBlendTime > 0.0f || drawState.hasFocus || drawState.isInput)
            drawTextureLayers(current.GetTextures(GUITextureState::MARK), false, GetMarkBlend(), rebuild);
        EndExtraPassColor(*sprite);
    }

    void GUIWindow::DrawBackgroundTextures()
    {
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        beginTextureStep();
        settleFrameCaches();
        GUITextures& set = current.GetTextures(GUITextureState::BACKGROUND);
        // The background passes true here and so follows changes even in update mode NEVER.
        drawTextureLayers(set, false, 1.0f, true);
        EndExtraPassColor(*sprite);
    }

    void GUIWindow::DrawText()
    {
        if (!current.options.GetDrawText(0))
            return;
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        beginTextureStep();
        settleFrameCaches();
        const size_t look = IsEnabled() ? 0 : 1;
        if (!system || system->GetLazyUpdates() != GUILazyUpdateMode::NEVER)
        {
            // Comes before the dirty test, so a font change it makes for the current blend can
            // still lead to a rebuild in this frame.
            text.UpdateFontStyle(GetMarkBlend());
            if (text.GetDrawCache(look).dirty)
                BuildTextVertices(look, 1.0f);
        }
        {
            ReadWriteLock::SharedScope hold(cacheLock);
            GUIText::DrawCache& cache = text.GetDrawCache(look);
            // What a picture of the window shows is not on the screen. Drawing alone writes the
            // flag, and the rebuild reading it holds the lock whole.
            if (system && system->IsDrawingFrame())
                cache.shown.drawn = true;
            const bool cursorShown = text.IsCursorVisible();
            // With the cursor visible and the blink off, just the quads marked -1 are left out.
            // The caches do not change for a blink; only the choice made here does.
            const bool allGlyphs = !cursorShown || (system && system->GetBlink());
            bool cursorGlyph = false;
            for (size_t i = 0; i < cache.quads.size(); ++i)
            {
                const bool isCursor = i < cache.markers.size() && cache.markers[i] == -1;
                cursorGlyph = cursorGlyph || isCursor;
                if (allGlyphs || !isCursor)
                    sprite->DrawQuad(cache.quads[i]);
            }
            // The system is told in the dark half of the blink too, because cursorGlyph is set
            // before the choice to draw.
            if (system && cursorShown && cursorGlyph)
                system->NoteTextCursorDrawn(this);
        }
        EndExtraPassColor(*sprite);
    }

    // Refills one layer's cache. The picture is laid out in an upright rectangle, each vertex is
    // turned into coordinates of that rectangle, and these are placed through the layer's drawQuad
    // on the window's real quad or that of its FFD window. Only two layers exist, so a higher
    // index is ignored.
    void GUIWindow::BuildTextureVertices(GUITextures& set, const uint8_t& layer, const float& factor)
    {
        if (layer > 1)
            return;
        ++vertexBuilds;
        // The flags of the other caches must not be raised after this one is clean.
        settleFrameCaches();
        ReadWriteLock::ExclusiveScope hold(cacheLock);
        GUITextures::DrawCache& cache = set.drawCache[layer];
        cache.dirty = false;
        const std::shared_ptr<Animation2D>& animation = set.animation[layer];
        // Remembers which animation step these vertices show; without an animation the no-frame
        // mark is stored instead.
        cache.frame = animation ? animation->GetShownStep(animation->position) : GUITextures::DrawCache::kNoFrame;

        const SpriteDrawParams& params = set.options[layer];
        const ColorRGBA& windowColor = drawState.color;
        // The alphas multiply: a picture alpha of 1, window alpha 0.5, layer alpha 0.5 and factor
        // 0.5 leave 0.125. Unlike the alpha, the colour channels are not touched by layerAlpha or
        // factor.
        ColorRGBA color(params.color.r * windowColor.r, params.color.g * windowColor.g, params.color.b * windowColor.b,
                        params.color.a * drawState.alpha * set.layerAlpha[layer] * factor);
        cache.color = color;

        const QUAD<float>& drawQuad = set.drawQuad[layer];
        const QUAD<float> layerQuad = drawState.quad.GetSubQuad(drawQuad);
        // Upright and anchored at P0, whatever the turn of the layer's quad. Its size sets the
        // scale the picture is laid out in; place() divides by it again, so a turned or skewed
        // window still gets its exact corners.
        const RECTANGLE<float> frame(layerQuad.P0[0], layerQuad.P0[1],
                                     layerQuad.P0[0] + guiWindowDrawMeanWidth(layerQuad),
                                     layerQuad.P0[1] + guiWindowDrawMeanHeight(layerQuad));
        const VertexPlacer placer = makePlacer(*this);
        const auto place = [&](SpriteVertex& vertex) {
            const cml::vector2f uv = frame.GetUV(vertex.position);
            placer.Place(vertex, drawQuad.GetPoint(uv));
            vertex.color = color;
        };

        // Cleared even if there is no animation, so a picture taken away does not go on being
        // drawn from the cache.
        cache.quads.clear();
        if (animation)
        {
            animation->DrawInRect(cache.quads, Transform2D(frame), params, Animation2D::kCurrentStep);
            for (SpriteQuad& quad : cache.quads)
            {
                for (SpriteVertex& vertex : quad.vertices)
                    place(vertex);
                // Only possible after all corners are placed, as a mirrored quad reverses them on
                // the way.
                faceFront(quad);
            }
        }
        cache.triangles.clear();
        if (const std::shared_ptr<AnimatedMesh2D::AnimatedMesh>& mesh = set.animesh[layer])
        {
            mesh->Draw(cache.triangles, frame, params, true, false, false);
            for (SpriteTriangle& triangle : cache.triangles)
            {
                for (SpriteVertex& vertex : triangle.vertices)
                    place(vertex);
                faceFront(triangle);
            }
        }
    }

    // Lays the text out and caches one quad per glyph for the given look, 0 for an enabled window
    // and 1 for a disabled one. A scaled text is laid out in an enlarged or reduced rectangle and
    // then mapped back into the text area, which yields the glyph size. The order matters: the old
    // glyphs are noted in shown before the quads are cleared.
    void GUIWindow::BuildTextVertices(const size_t& look, const float& factor)
    {
        if (look > 1)
            return;
        ++vertexBuilds;
        settleFrameCaches();
        // A text that names no font, or one that is gone, is laid out and drawn in the default
        // font; taking it marks the caches stale, so it comes before this rebuild.
        text.UseDefaultFontIfNone();
        ReadWriteLock::ExclusiveScope hold(cacheLock);
        GUIText::DrawCache& cache = text.GetDrawCache(look);
        FormattedText& formatted = text.GetFormattedText();
        std::wstring shown;
        text.GetText(shown);
        formatted.SetText(shown);
        formatted.SetCursor(text.IsCursorVisible(), text.GetCursorPos(), text.GetCursorChar());
        // The glyphs about to go are on the screen if they were drawn since they were built; a
        // rebuild before that leaves the older ones, which still are.
        if (cache.shown.drawn)
        {
            cache.shown.glyphs.clear();
            cache.shown.glyphs.reserve(cache.quads.size());
            for (const SpriteQuad& quad : cache.quads)
                cache.shown.glyphs.push_back({GUIText::Print(quad), GUIText::Bounds(quad)});
            cache.shown.known = true;
            cache.shown.drawn = false;
        }
        cache.quads.clear();
        cache.markers.clear();
        cache.dirty = false;
        // The cache is left empty but clean, so an empty text is not rebuilt each frame. A visible
        // cursor still needs its glyph and goes on.
        if (shown.empty() && !text.IsCursorVisible())
            return;

        const GUIOptions& options = current.options;
        const QUAD<float>& area = options.GetTextAreaRel(0);
        const QUAD<float> textQuad = drawState.quad.GetSubQuad(area);
        const float width = guiWindowDrawMeanWidth(textQuad);
        const float height = guiWindowDrawMeanHeight(textQuad);
        const float quadWidth = guiWindowDrawMeanWidth(drawState.quad);
        const float quadHeight = guiWindowDrawMeanHeight(drawState.quad);
        cml::vector2f reference;
        options.GetTextScaleRefSize(reference, 0);
        // A window without width or height would divide by zero; a ratio of 1 leaves it unscaled.
        const float rx = quadWidth > 0.0f ? reference[0] / quadWidth : 1.0f;
        const float ry = quadHeight > 0.0f ? reference[1] / quadHeight : 1.0f;
        float sx = 1.0f;
        float sy = 1.0f;
        const RECTANGLE<float> frame(textQuad.P0[0], textQuad.P0[1], textQuad.P0[0] + width, textQuad.P0[1] + height);
        if (options.GetTextScaleMode(0) == GUITextScaleMode::FIT)
        {
            formatted.SetRectangle(frame);
            formatted.Layout();
            const RECTANGLE<float> bounds = formatted.GetBounds(true);
            const float fx = width > 0.0f ? bounds.GetWidth() / width : 1.0f;
            const float fy = height > 0.0f ? bounds.GetHeight() / height : 1.0f;
            // The larger ratio decides, so the text fits both ways and keeps its proportions.
            // Bounds of 300 by 20 in an area of 100 by 40 give 3 and 0.5: the layout becomes 300
            // by 120, and mapping it back shrinks the text to a third. Ratios below 1 enlarge a
            // small text instead.
            sx = sy = std::max(fx, fy);
            // Written as a negated comparison so that a NaN is caught as well, which sx <= 0 would
            // let through.
            if (!(sx > 0.0f) || !std::isfinite(sx))
                sx = sy = 1.0f;
        }
        else
            textScaleFactors(options.GetTextScaleMode(0), rx, ry, sx, sy);
        if (!std::isfinite(sx) || sx <= 0.0f)
            sx = 1.0f;
        if (!std::isfinite(sy) || sy <= 0.0f)
            sy = 1.0f;
        const RECTANGLE<float> layout(frame.left, frame.top, frame.left + width * sx, frame.top + height * sy);
        const RECTANGLE<float>& laidOut = formatted.GetRectangle();
        // Setting an equal rectangle is skipped. In FIT mode the rectangle compared is the
        // unscaled frame set above.
        if (laidOut.left != layout.left || laidOut.top != layout.top || laidOut.right != layout.right ||
            laidOut.bottom != layout.bottom)
            formatted.SetRectangle(layout);
        TextDrawCache& glyphs = text.GetTextDrawCache(look);
        if (glyphs.GetFont().expired())
            glyphs.SetFont(formatted.GetFont());
        formatted.UpdateDrawCache(glyphs);

        const bool modulate = options.GetModulateTextColor(0);
        const bool pixelExact = (formatted.flags & 512) == 0;
        const bool scaled = sx != 1.0f || sy != 1.0f;
        const VertexPlacer placer = makePlacer(*this);
        const auto round = [](const cml::vector2f& p) {
            // Halves go up: 2.5 becomes 3 and -1.5 becomes -1.
            return cml::vector2f(std::floor(p[0] + 0.5f), std::floor(p[1] + 0.5f));
        };
        const std::vector<SpriteDraw>& draws = glyphs.GetDraws();
        const std::vector<TextDrawCache::LetterInfo>& letters = glyphs.GetLetterInfos();
        cache.quads.reserve(draws.size());
        cache.markers.reserve(draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            SpriteQuad quad = draws[i].GetQuad();
            for (SpriteVertex& vertex : quad.vertices)
            {
                ColorRGBA c = vertex.color;
                if (modulate)
                    c = ColorRGBA(c.r * drawState.color.r, c.g * drawState.color.g, c.b * drawState.color.b,
                                  c.a * drawState.alpha);
                // Applied whether or not the window's colour modulates the text, so the caller's
                // factor fades it in both cases.
                c.a *= factor;
                vertex.color = c;
                if (pixelExact)
                    vertex.position = round(vertex.position);
                // The laid-out point in the layout rectangle, then in the text area, then in the
                // window's relative space.
                const cml::vector2f inLayout = layout.GetUV(vertex.position);
                const cml::vector2f relative = area.GetPoint(inLayout);
                // Unscaled glyphs keep their rounded layout position and get just the shader
                // parameters. Scaled ones move, which puts them off the pixel grid again, hence
                // the second rounding below.
                placer.Place(vertex, relative, scaled);
                if (scaled && pixelExact)
                    vertex.position = round(vertex.position);
            }
            faceFront(quad);
            cache.quads.push_back(quad);
            // One marker per quad, with the letter's index in the raw text. A quad without letter
            // info gets -1, which DrawText treats as the text cursor.
            cache.markers.push_back(i < letters.size() ? letters[i].rawIndex : -1);
        }
    }

    // ---- stencil ----

    void GUIWindow::createStencils(int32_t& nextBit, const int32_t& parentBit, const RECTANGLE<float>& clip,
                                   const bool& isRoot)
    {
        // Reset before the early returns, so a window that is hidden or cannot draw does not keep
        // testing a bit from an earlier build.
        stencilBit = -1;
        if (!IsShown())
            return;
        ISprite* const sprite = spriteOf(system);
        IRenderer* const renderer = rendererOf(system);
        if (!sprite || !renderer)
            return;
        const GUISystemProperty& properties = system->GetProperties();
        std::unique_ptr<ProfilerEventScope> rootMarker;
        if (isRoot)
        {
            rootMarker = std::make_unique<ProfilerEventScope>(L"createStencilBuffer");
            // A build of its own starts from an uncleared buffer. A following one keeps the flag,
            // since a clear would wipe the earlier trees' bits.
            if (!sharedStencil.following)
                stencilCleared = false;
        }
        {
            ProfilerEventScope marker(GetName() + L"_STENCIL");
            GetQuad();
            const GUIOptions& options = current.options;
            const bool clips = options.GetDrawInClientAreaOnly(0);
            int32_t childBit = parentBit;
            if (clips && !stencilCleared)
            {
                // Bit 0 set everywhere, colour and depth untouched.
                sprite->Flush();
                RTClearParams clear;
                clear.clearColor = false;
                clear.clearDepth = false;
                clear.clearStencil = true;
                clear.stencil = 1;
                renderer->Clear(clear);
                stencilCleared = true;
            }
            if (clips)
            {
                // Bits 1 to 7 are available, so the eighth clipping window of a scope finds none.
                // In a following walk this only means starting over with all seven.
                if (nextBit + 1 > kHighestStencilBit && sharedStencil.following)
                {
                    // The tree is built again from a clear.
                    sharedStencil.ranOut = true;
                    return;
                }
                if (nextBit + 1 > kHighestStencilBit)
                {
                    // No bit left in this scope: the children stay clipped by the enclosing
                    // window's bit.
                    GUIWindowLog().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::GUIWindow::createStencils",
                                         L" no stencil bit left for \"", GetName(),
                                         L"\"; its subwindows stay clipped by the enclosing window");
                    // Bit 0 is set everywhere and clips nothing, so a parent bit of 0 is no
                    // clipping at all and becomes -1.
                    stencilBit = parentBit > 0 ? parentBit : -1;
                }
                else
                {
                    // A window outside the clip skips the drawing but still gets its bit below.
                    // The bit stays unset across the buffer, so whatever is tested against it is
                    // rejected.
                    if (overlapsWithArea(drawState.rectangle, clip))
                    {
                        sprite->Flush();
                        sprite->SetShader(properties.stencilShader);
                        const std::shared_ptr<DepthStencilState> previousDepth = renderer->GetDepthStencilState();
                        const std::shared_ptr<BlendState> previousBlend = renderer->GetBlendState();
                        const std::shared_ptr<DepthStencilState> write = renderer->CreateDepthStencilState().lock();
                        const std::shared_ptr<BlendState> noColour = renderer->CreateBlendState().lock();
                        if (write && noColour)
                        {
                            write->depthEnable = false;
                            write->depthWrite = false;
                            write->stencilEnable = true;
                            // Reading the parent's bit confines the shape to the enclosing window;
                            // writing only the new bit leaves the others as they are. With
                            // parentBit 1 and nextBit 1 the read mask is 2 and the write mask 4.
                            write->stencilReadMask = 1u << parentBit;
                            write->stencilWriteMask = 1u << (nextBit + 1);
                            for (StencilFace* face : {&write->frontFace, &write->backFace})
                            {
                                face->func = ComparisonFunc::EQUAL;
                                face->failOp = StencilOp::KEEP;
                                face->depthFailOp = StencilOp::KEEP;
                                face->passOp = StencilOp::REPLACE;
                            }
                            // The shape is to leave its mark in the stencil buffer alone, so the
                            // colour writes of all targets are switched off.
                            for (RenderTargetBlendState& target : noColour->renderTargets)
                                target.renderTargetWriteMask = 0;
                            // With all ones as reference, EQUAL asks for the parent's bit being
                            // set and REPLACE sets the new one; the masks pick the single bits out
                            // of it.
                            renderer->SetDepthStencilState(int32_t(0xFFFFFFFF), write);
                            renderer->SetBlendState(noColour);
                            drawStencilShape();
                            // The shape has to reach the device while the writing state is still
                            // set; flushed later, it would be drawn in colour and without its bit.
                            sprite->Flush();
                            renderer->SetBlendState(previousBlend);
                            if (previousDepth)
                                renderer->SetDepthStencilState(previousDepth->lastStencilRef, previousDepth);
                            else
                                renderer->ResetDepthStencilState();
                        }
                        if (write)
                            renderer->ReleaseDepthStencilState(write);
                        if (noColour)
                            renderer->ReleaseBlendState(noColour);
                        sprite->SetShader(properties.stencilShader);
                    }
                    ++nextBit;
                    stencilBit = nextBit;
                    childBit = nextBit;
                }
            }
            if (options.GetDrawSubwindows(0))
            {
                RECTANGLE<float> childClip = clip;
                if (clips)
                    childClip.Unite(drawState.rectangle);
                SortSubWindows();
                for (GUIWindow* const child : SubWindowSnapshot(*this))
                    if (!child->ownStencilBuffer)
                        child->createStencils(nextBit, childBit, childClip, false);
            }
        }
        if (isRoot)
        {
            // A following walk leaves this to Render, which still needs the old value as the
            // tree's base.
            if (!sharedStencil.following)
                sharedStencil.taken = nextBit;
            if (stencilCleared)
                sprite->Flush();
            sprite->SetShader(properties.drawShader);
            // The walk ends with depth and stencil off. This is the state beginStencilTest later
            // saves and endStencilTest returns to between masked steps.
            if (const std::shared_ptr<DepthStencilState> off = renderer->CreateDepthStencilState().lock())
            {
                off->depthEnable = false;
                off->depthWrite = false;
                off->stencilEnable = false;
                off->stencilReadMask = 1;
                renderer->SetDepthStencilState(int32_t(0xFFFFFFFF), off);
                renderer->ReleaseDepthStencilState(off);
            }
        }
    }

    void GUIWindow::drawStencilShape()
    {
        ISprite* const sprite = spriteOf(system);
        if (!sprite)
            return;
        UpdateDrawState();
        beginTextureStep();
        GUITextures& shape = current.GetTextures(GUITextureState::SHAPE);
        // A window without a shape animation clips to its normal picture.
        GUITextures& set = shape.animation[0] ? shape : current.GetTextures(GUITextureState::NORMAL);
        // Rebuilds changed vertices in every update mode. The build is then clean for the drawing
        // that follows, if that uses the same set.
        drawTextureLayers(set, false, 1.0f, true);
        EndExtraPassColor(*sprite);
    }

    // Builds the stencils of the scope this window belongs to. With restore false the search
    // starts at the window itself; with true its own scope is passed over. The parent is called
    // with false, so the climb ends at the nearest ancestor with its own stencil buffer, or else
    // at the root.
    void GUIWindow::rebuildStencil(const bool& restore)
    {
        if (!system)
            return;
        if (ownStencilBuffer && !restore)
        {
            int32_t nextBit = 0;
            createStencils(nextBit, 0, system->GetScreenQuad().GetBoundingRect(), true);
            return;
        }
        if (parent)
        {
            parent->rebuildStencil(false);
            return;
        }
        // From a clear, over the bits the first build of the pass gave the tree.
        int32_t nextBit = stencilBaseOf(this);
        createStencils(nextBit, 0, system->GetScreenQuad().GetBoundingRect(), true);
    }

    void GUIWindow::beginStencilTest(std::shared_ptr<DepthStencilState>& saved, bool& begun)
    {
        if (stencilBit < 0)
            return;
        ISprite* const sprite = spriteOf(system);
        IRenderer* const renderer = rendererOf(system);
        if (!sprite || !renderer)
            return;
        // Only the first masked step in a row saves the state. A second save would store the
        // window's own test, and endStencilTest would leave that test switched on.
        if (!begun)
        {
            saved = renderer->GetDepthStencilState();
            begun = true;
        }
        // What was collected before must be drawn under the old state, not under the test.
        sprite->Flush();
        const std::shared_ptr<DepthStencilState> test = makeTestState(*renderer, stencilBit);
        if (!test)
            return;
        renderer->SetDepthStencilState(int32_t(0xFFFFFFFF), test);
        releaseState(*renderer, test);
    }

    void GUIWindow::endStencilTest(std::shared_ptr<DepthStencilState>& saved, bool& begun)
    {
        if (!begun)
            return;
        // Safe to call without a matching begin: begun is false then and nothing happens. Clearing
        // it here lets a later masked step save anew.
        begun = false;
        IRenderer* const renderer = rendererOf(system);
        if (ISprite* const sprite = spriteOf(system))
            sprite->Flush();
        if (renderer)
        {
            // The saved state goes back with the reference it was last set with, since the same
            // masks with another reference would test something else.
            if (saved)
                renderer->SetDepthStencilState(saved->lastStencilRef, saved);
            else
                renderer->ResetDepthStencilState();
        }
        saved.reset();
    }

    // ---- placing game code's sprites ----

    void GUIWindow::TransformSpriteVertices(std::vector<SpriteQuad>& quads, const QUAD<float>& area,
                                            const bool& relative) const
    {
        // GetQuad may not be called on a const window, yet placing needs the current quad; the
        // cast is there for that.
        GUIWindow& self = const_cast<GUIWindow&>(*this);
        const QUAD<float>& quad = self.GetQuad();
        const QUAD<float> inArea = quad.GetSubQuad(area);
        const RECTANGLE<float> frame(inArea.P0[0], inArea.P0[1], inArea.P0[0] + guiWindowDrawMeanWidth(inArea),
                                     inArea.P0[1] + guiWindowDrawMeanHeight(inArea));
        const VertexPlacer placer = makePlacer(self);
        const bool ownFFD = self.GetFFDWindow() == this;
        for (SpriteQuad& sprite : quads)
            for (SpriteVertex& vertex : sprite.vertices)
            {
                // Under its own FFD the given relative point is used directly as the grid point,
                // and the area plays no part in it.
                if (relative && ownFFD)
                {
                    const cml::vector2f r = vertex.position;
                    placer.Place(vertex, r);
                    continue;
                }
                // Relative points are taken to the screen first, so both kinds share the last
                // step: from the screen through the upright frame into the area, and from there
                // onto the target quad.
                if (relative)
                    vertex.position = quad.GetPoint(vertex.position);
                placer.Place(vertex, area.GetPoint(frame.GetUV(vertex.position)));
            }
    }

    // Picks a random point where the window's picture is visible. The sprites are tried in random
    // order, each as likely as the next whatever its size, and the first with a visible texel
    // gives the point. The result false leaves screen and relative untouched; it means no
    // animation in the first layer or no visible texel.
    bool GUIWindow::GetRandomVisiblePoint(cml::vector2f& screen, cml::vector2f& relative,
                                          const GUITextureState::Enumeration& which)
    {
        UpdateDrawState();
        settleFrameCaches();
        GUITextures* set = &current.GetTextures(which);
        if (!set->animation[0])
            set = &current.GetTextures(GUITextureState::NORMAL);
        if (!set->animation[0])
            return false;
        if (set->IsChanged(0))
            BuildTextureVertices(*set, 0, 1.0f);
        // Copied so the lock is held briefly and the shuffle does not disturb the drawing order in
        // the cache.
        std::vector<SpriteQuad> sprites;
        {
            ReadWriteLock::SharedScope hold(cacheLock);
            sprites = set->drawCache[0].quads;
        }
        // The C library's generator, so that callers that seed it repeat their picks.
        for (size_t i = sprites.size(); i > 1; --i)
            std::swap(sprites[i - 1], sprites[size_t(std::rand()) % i]);
        for (const SpriteQuad& sprite : sprites)
        {
            const std::shared_ptr<Texture2D>& texture = sprite.texture;
            if (!texture)
                continue;
            Texture2DVisibleTexels* const texels =
                texture->HasComponent<Texture2DVisibleTexels>()
                    ? texture->GetComponent<Texture2DVisibleTexels>()
                    : texture->AddComponent(new Texture2DVisibleTexels(texture.get()));
            const cml::vector2f scale = SpriteVertex::TexelScale(texture.get());
            const RECTANGLE<int> storage = texture->GetStorageRect();
            float u0 = sprite.vertices[0].texCoord[0];
            float v0 = sprite.vertices[0].texCoord[1];
            float u1 = u0;
            float v1 = v0;
            // The smallest and largest coordinates are taken over all corners, because a mirrored
            // picture or a turned quad has them in another order.
            for (const SpriteVertex& vertex : sprite.vertices)
            {
                u0 = std::min(u0, vertex.texCoord[0]);
                u1 = std::max(u1, vertex.texCoord[0]);
                v0 = std::min(v0, vertex.texCoord[1]);
                v1 = std::max(v1, vertex.texCoord[1]);
            }
            const auto texel = [](float t, float s) { return s > 0.0f ? t / s : 0.0f; };
            // Texture coordinates become whole texels, rounded against float error, and then
            // relative to the texture's storage. A scale of 1/256 turns 0.5 into texel 128; with
            // storage.left at 100 that is column 28.
            const RECTANGLE<int> rect(int(std::floor(texel(u0, scale[0]) + 0.5f)) - storage.left,
                                      int(std::floor(texel(v0, scale[1]) + 0.5f)) - storage.top,
                                      int(std::floor(texel(u1, scale[0]) + 0.5f)) - storage.left,
                                      int(std::floor(texel(v1, scale[1]) + 0.5f)) - storage.top);
            if (rect.right <= rect.left || rect.bottom <= rect.top)
                continue;
            int32_t x = 0;
            int32_t y = 0;
            if (!texels->GetRandomVisibleTexel(x, y, rect))
                continue;
            // The middle of the texel as a share of the rectangle: the first of four columns gives
            // 0.125. It lies strictly between 0 and 1, so the point does not fall on the sprite's
            // edge.
            const float s = (float(x - rect.left) + 0.5f) / float(rect.right - rect.left);
            const float t = (float(y - rect.top) + 0.5f) / float(rect.bottom - rect.top);
            // Each corner's weight follows the corner of the texture rectangle it shows, whatever
            // order the corners were turned into.
            screen = cml::vector2f(0.0f, 0.0f);
            for (const SpriteVertex& vertex : sprite.vertices)
            {
                const bool right = vertex.texCoord[0] > (u0 + u1) * 0.5f;
                const bool lower = vertex.texCoord[1] > (v0 + v1) * 0.5f;
                // Bilinear weights that add up to 1. With s 0.25 and t 0.5 the right corners count
                // 0.125 each and the left ones 0.375 each.
                screen += vertex.position * ((right ? s : 1.0f - s) * (lower ? t : 1.0f - t));
            }
            relative = drawState.quad.GetUV(screen);
            return true;
        }
        return false;
    }
}
