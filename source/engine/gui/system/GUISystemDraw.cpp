/*
 * Changes are gathered as entries per window, and each entry says whether the whole window, an
 * area of it or its text changed. A caller can ask for the resulting rectangles before drawing,
 * since Draw takes the list over and starts a fresh one, and can check afterwards that the windows
 * stayed inside them. Drawing goes through one routine that picks by caching mode between
 * replaying a kept picture and rendering the windows anew. The step lock is held over a draw,
 * while the change lock guards only the lists and is let go before windows are called.
 */
#include "engine/gui/system/GUISystem.h"

#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/window/StencilPass.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/display/Display.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/gui/system/GUIWindowPicture.h"
#include "engine/render/texture/Texture2D.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <mutex>

// Drawing a user interface, and keeping its picture once it stands still: as the drawer's
// recorded draw calls or as a texture.
namespace Engine
{
    namespace
    {
        // The states the windows' drawing assumes: the sprite effect's passes set neither, and
        // the device culls counter-clockwise triangles, which a mirrored window has.
        class DrawStates
        {
        public:
            // premultiplied: the colours already carry their alpha, as in a recorded picture.
            DrawStates(IRenderer& renderer, const bool premultiplied = false)
                : renderer(renderer), previousBlend(renderer.GetBlendState()),
                  previousRasterizer(renderer.GetRasterizerState())
            {
                blend = renderer.CreateBlendState().lock();
                if (blend)
                {
                    RenderTargetBlendState& target = blend->renderTargets[0];
                    target.blendEnable = true;
                    target.srcBlend = premultiplied ? BlendFactor::ONE : BlendFactor::SRC_ALPHA;
                    target.destBlend = BlendFactor::INV_SRC_ALPHA;
                    // Alpha adds up as coverage instead of being multiplied by itself: two layers
                    // of alpha 0.5 leave 0.5 + 0.5 * 0.5 = 0.75. A picture recorded into a texture
                    // needs this to be blended onto the frame later.
                    target.srcBlendAlpha = BlendFactor::ONE;
                    target.destBlendAlpha = BlendFactor::INV_SRC_ALPHA;
                    renderer.SetBlendState(blend);
                }
                rasterizer = renderer.CreateRasterizerState().lock();
                if (rasterizer)
                {
                    rasterizer->cullMode = CullMode::NONE;
                    renderer.SetRasterizerState(rasterizer);
                }
            }
            DrawStates(const DrawStates&) = delete;
            DrawStates& operator=(const DrawStates&) = delete;
            ~DrawStates()
            {
                if (blend)
                {
                    // The earlier state goes back first, so the renderer is no longer set to the
                    // one being released.
                    renderer.SetBlendState(previousBlend);
                    renderer.ReleaseBlendState(blend);
                }
                if (rasterizer)
                {
                    renderer.SetRasterizerState(previousRasterizer);
                    renderer.ReleaseRasterizerState(rasterizer);
                }
            }

        private:
            IRenderer& renderer;
            std::shared_ptr<BlendState> previousBlend;
            std::shared_ptr<RasterizerState> previousRasterizer;
            std::shared_ptr<BlendState> blend;
            std::shared_ptr<RasterizerState> rasterizer;
        };

        // Whether the window is drawn with its tree: it and every window above it shown, each
        // of those drawing its subwindows, and the topmost one a top-level window of the system.
        bool drawnInTree(const GUISystem& system, const GUIWindow& window)
        {
            if (!window.IsShown())
                return false;
            // A window without a parent is its own top, so it still has to be in the system's list
            // to count as drawn.
            const GUIWindow* top = &window;
            for (const GUIWindow* above = window.GetParent(); above; above = above->GetParent())
            {
                if (!above->IsShown() || !above->GetCurrentState().options.GetDrawSubwindows(0))
                    return false;
                top = above;
            }
            const std::vector<std::shared_ptr<GUIWindow>> topLevel = system.GetTopLevelWindows();
            return std::any_of(topLevel.begin(), topLevel.end(),
                               [top](const std::shared_ptr<GUIWindow>& window) { return window.get() == top; });
        }

        // Shared by the full pass, a window drawn alone and the kept texture, so that all three
        // use the same shader.
        SpriteParam guiSpriteParam(const GUISystemProperty& properties)
        {
            return SpriteParam(0, properties.drawShader, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }

    // Passing null disconnects and leaves the system without a renderer. The same renderer again
    // only rewrites the property: the caches stay, and the signal is not connected twice.
    void GUISystem::SetRenderer(IRenderer* value)
    {
        if (connectedRenderer == value)
        {
            properties.renderer = value;
            return;
        }
        if (connectedRenderer)
            connectedRenderer->destroyedSignal.disconnect(this);
        // What was kept belongs to the old renderer, so it goes before the new one takes its
        // place.
        DropCaches();
        connectedRenderer = value;
        properties.renderer = value;
        if (value)
            value->destroyedSignal.connect(this, &GUISystem::onRendererDestroyed, 0x7FFFFFFF);
    }

    int32_t GUISystem::onRendererDestroyed()
    {
        // The recorded draw list and the texture belong to the renderer's drawer and device.
        DropCaches();
        // Forgetting the pointer keeps a later SetRenderer from disconnecting from a renderer that
        // is gone. With the sprite cleared too, Draw and DrawAgain return at once.
        connectedRenderer = nullptr;
        properties.renderer = nullptr;
        sprite = nullptr;
        return 0;
    }

    // Neither the redraw flag nor the time of the last change is touched. The next draw finds
    // nothing kept, renders the windows, and may record them again straight away if they have been
    // still long enough.
    void GUISystem::DropCaches()
    {
        cachedDrawCalls.reset();
        cachedTexture.reset();
    }

    // A tick source that has been set replaces the system's millisecond counter. The caching delay
    // is compared with differences of these ticks, so both must use the same unit.
    uint32_t GUISystem::GetTickNow() const
    {
        return tickSource ? tickSource() : uint32_t(GetTickCount());
    }

    // Drawing lowers the flag, so an answer obtained after a draw speaks only of changes noted
    // since then.
    bool GUISystem::IsStill() const
    {
        // A system that can not draw shows nothing that could change.
        if (!sprite || !properties.renderer)
            return true;
        // Every change of a shown window raises the flag, and so does the blink of a text cursor in
        // the last frame when it turns: a picture that was not recorded (a window drew what the
        // recording cannot hold, a text cursor was in it) stays as it was drawn just as well.
        return !redraw.load();
    }

    // Called while windows render; renderWindows empties the list before its pass and publishes it
    // afterwards. A null window is stored as an empty pointer, which noteCursorWindowsChanged
    // later treats as a window it can not find.
    void GUISystem::NoteTextCursorDrawn(GUIWindow* window)
    {
        textCursorDrawn = true;
        std::weak_ptr<GUIWindow> shown;
        if (window)
            shown = window->GetSharedPtr();
        const std::lock_guard<std::mutex> hold(changeLock);
        cursorWindowsDrawing.push_back(std::move(shown));
    }

    void GUISystem::noteCursorWindowsChanged()
    {
        // The windows are locked into a local list first, because NoteWindowChanged takes
        // changeLock itself and a std::mutex must not be locked twice by one thread.
        std::vector<std::shared_ptr<GUIWindow>> shown;
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            for (const std::weak_ptr<GUIWindow>& window : cursorWindows)
                shown.push_back(window.lock());
        }
        // A cursor of a window not known any more: the whole picture.
        if (shown.empty() || std::find(shown.begin(), shown.end(), nullptr) != shown.end())
            SetRedraw(true);
        for (const std::shared_ptr<GUIWindow>& window : shown)
            if (window)
                NoteWindowChanged(*window);
    }

    // Marks the whole window, which overrides any smaller change already noted for it.
    void GUISystem::NoteWindowChanged(GUIWindow& window)
    {
        noteChange(window, nullptr, false);
    }

    // The area is handed on unconverted by GetChangedAreas, so it must be in the same coordinates
    // as the areas the windows collect.
    void GUISystem::NoteWindowChanged(GUIWindow& window, const RECTANGLE<float>& area)
    {
        noteChange(window, &area, false);
    }

    // Only the fact is noted here. Which glyphs differ is worked out in GetChangedAreas, so
    // several text changes before a draw cost one comparison.
    void GUISystem::NoteTextChanged(GUIWindow& window)
    {
        noteChange(window, nullptr, true);
    }

    // Keeps one entry per window and merges into it. Areas are united, so (0, 0, 10, 10) and (20,
    // 0, 30, 10) become (0, 0, 30, 10); a text change is added beside the area; a change without
    // either makes the entry count for the whole window.
    void GUISystem::noteChange(GUIWindow& window, const RECTANGLE<float>* area, const bool text)
    {
        // Once everything counts as changed, single windows add nothing, and the list is left
        // alone until Draw resets it.
        if (!wholeChange.load())
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            const auto known =
                std::find_if(changedWindows.begin(), changedWindows.end(),
                             [&window](const ChangedWindow& changed) { return changed.address == &window; });
            if (known != changedWindows.end())
            {
                // The entry never narrows again: with within false, the branches below ignore
                // later areas and texts until Draw takes the list.
                if (!area && !text)
                    known->within = false;
                else if (known->within && area)
                {
                    if (known->inArea)
                        known->area.Unite(*area);
                    else
                        known->area = *area;
                    known->inArea = true;
                }
                else if (known->within)
                    known->inText = true;
            }
            else if (changedWindows.size() >= kMaxChangedWindows)
                wholeChange = true;
            else
                changedWindows.push_back(ChangedWindow{&window, window.GetSharedPtr(), area || text, area != nullptr,
                                                       text, area ? *area : RECTANGLE<float>()});
        }
        // Raised however the change was recorded, also when the list was full or skipped, since
        // the caching modes look at this flag and not at the list.
        redraw.store(true);
    }

    // Returns false when the whole picture has to be drawn. The areas may then be partly filled
    // and must not be used. It has to be asked before Draw, which empties the list it reads.
    bool GUISystem::GetChangedAreas(std::vector<RECTANGLE<float>>& areas)
    {
        areas.clear();
        // A recorded texture is drawn whole.
        if (properties.cachingMode == GUICachingMode::CACHE_TEXTURE)
            return false;
        // Working on a copy lets the window calls below run without changeLock, which a window
        // needs if it notes a change.
        std::vector<ChangedWindow> changed;
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            if (wholeChange.load())
                return false;
            changed = changedWindows;
        }
        for (const ChangedWindow& entry : changed)
        {
            const std::shared_ptr<GUIWindow> window = entry.window.lock();
            if (entry.within && window && window->GetGUISystem() == this)
            {
                // A text not drawn now, or whose change can not be told glyph by glyph, counts
                // as the whole window; so does one set again to the same glyphs, which leaves
                // nowhere to draw.
                RECTANGLE<float> letters;
                // Stays false when the text compares as unchanged. An entry that also has an area
                // is then still settled by that area alone.
                bool anyLetter = false;
                if (!entry.inText || (drawnInTree(*this, *window) && window->TextChangeArea(letters, anyLetter) &&
                                      (anyLetter || entry.inArea)))
                {
                    // One entry can add two rectangles, its noted area and its changed letters,
                    // and both are kept apart rather than united.
                    if (entry.inArea)
                        areas.push_back(entry.area);
                    if (anyLetter)
                        areas.push_back(letters);
                    continue;
                }
            }
            // A window that is gone or belongs to another system can no longer say here what it
            // covered, so only the whole picture will do.
            if (!window || window->GetGUISystem() != this)
                return false;
            // A window that moved far lies in two places, each drawn again alone. A window not
            // drawn now covers nothing new, whatever it would show.
            for (const bool now : {false, true})
            {
                if (now && !drawnInTree(*this, *window))
                    break;
                RECTANGLE<float> area;
                bool any = false;
                // A window that can not tell its area makes the result unknown, which is different
                // from covering nothing, where the call succeeds and any stays false.
                if (!window->CollectArea(area, any, now))
                    return false;
                if (any)
                    areas.push_back(area);
            }
        }
        // No area at all also means the whole picture, for instance when redraw was raised without
        // any window being listed.
        return !areas.empty();
    }

    // Meant for after Draw: it reads the changes that draw took over, and DrawAgain leaves them in
    // place. Each window changed as a whole must fit inside a single area. One covering 0 to 30
    // across fails against the areas 0 to 20 and 10 to 30, although together they cover it.
    bool GUISystem::ChangedWindowsDrawnInside(const std::vector<RECTANGLE<float>>& areas)
    {
        std::vector<ChangedWindow> drawn;
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            drawn = drawnChanges;
        }
        for (const ChangedWindow& entry : drawn)
        {
            // What such a window drew beyond its changed area was there already.
            if (entry.within)
                continue;
            const std::shared_ptr<GUIWindow> window = entry.window.lock();
            RECTANGLE<float> covered;
            bool any = false;
            // Whatever can not be checked counts as drawn outside, so a window destroyed since the
            // change gives false.
            if (!window || !window->CollectArea(covered, any, false))
                return false;
            const auto holds = [&covered](const RECTANGLE<float>& area) {
                return covered.left >= area.left && covered.top >= area.top && covered.right <= area.right &&
                       covered.bottom <= area.bottom;
            };
            if (any && std::none_of(areas.begin(), areas.end(), holds))
                return false;
        }
        return true;
    }

    // One full pass over the windows, into whatever target is current. It needs a sprite and a
    // renderer, which Draw and DrawAgain check before they get here.
    void GUISystem::renderWindows()
    {
        SpriteParam previous;
        sprite->SetSpriteParam(previous, guiSpriteParam(properties));
        textCursorDrawn = false;
        // Counts passes and not frames: a texture recording thrown away because of a text cursor
        // makes it rise twice in one draw.
        ++drawSerial;
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            cursorWindowsDrawing.clear();
        }
        {
            DrawStates states(*properties.renderer);
            // Declared after the states, so it ends before they are put back.
            StencilPass pass(true);
            const bool wasDrawingFrame = SetDrawingFrame(true);
            // A DrawStep slot may change the list: the walk goes over a copy.
            for (const std::shared_ptr<GUIWindow>& window : GetTopLevelWindows())
                window->Render();
            // Sprites still queued have to go out while the blend state, the rasterizer state and
            // the stencil pass are in force.
            sprite->Flush();
            SetDrawingFrame(wasDrawingFrame);
        }
        textCursorShownLastFrame = textCursorDrawn;
        {
            const std::lock_guard<std::mutex> hold(changeLock);
            // Readers see the finished list of the last pass and not a half-filled one. The older
            // list lands in cursorWindowsDrawing and is cleared by the next pass.
            cursorWindows.swap(cursorWindowsDrawing);
        }
        SpriteParam ignored;
        sprite->SetSpriteParam(ignored, previous);
    }

    // Renders one window outside the frame pass, with the same states and shader. The change list
    // and the kept pictures are not consulted, and the drawing-frame mark is off for the duration
    // and then returns to its former value.
    void DrawWindowAlone(GUISystem& gui, GUIWindow& window)
    {
        ISprite* const sprite = gui.GetSprite();
        IRenderer* const renderer = gui.GetRenderer();
        if (!sprite || !renderer)
            return;
        // Sends out what was queued before, so it is not drawn with the parameters and states set
        // below.
        sprite->Flush();
        SpriteParam previous;
        sprite->SetSpriteParam(previous, guiSpriteParam(gui.GetProperties()));
        {
            DrawStates states(*renderer);
            StencilPass alone(false);
            const bool wasDrawingFrame = gui.SetDrawingFrame(false);
            window.Render();
            sprite->Flush();
            gui.SetDrawingFrame(wasDrawingFrame);
        }
        SpriteParam ignored;
        sprite->SetSpriteParam(ignored, previous);
    }

    void GUISystem::Draw()
    {
        if (!sprite || !properties.renderer)
            return;
        EnterCriticalSection(&stepLock);
        {
            // What changed up to now is drawn by this.
            const std::lock_guard<std::mutex> hold(changeLock);
            // The swap hands the pending changes to ChangedWindowsDrawnInside. What comes back is
            // the list of the draw before, hence the clear. A change noted while the windows
            // render goes into the new list and counts for the next draw.
            drawnChanges.swap(changedWindows);
            changedWindows.clear();
            wholeChange = false;
        }
        drawWindows();
        LeaveCriticalSection(&stepLock);
    }

    // Draws once more without taking over the change list, so pending changes stay pending and
    // drawnChanges still describes the last Draw.
    void GUISystem::DrawAgain()
    {
        if (!sprite || !properties.renderer)
            return;
        EnterCriticalSection(&stepLock);
        drawWindows();
        LeaveCriticalSection(&stepLock);
    }

    // Expects stepLock to be held, as both callers do.
    void GUISystem::drawWindows()
    {
        {
            ProfilerEventScope event(L"GUISystem::Draw()");
            const uint32_t now = GetTickNow();
            switch (properties.cachingMode)
            {
            case GUICachingMode::CACHE_DRAW_CALLS:
            {
                if (cachedDrawCalls && !redraw.load())
                {
                    // The replay sets up the same states as a full pass but calls no window, so
                    // the cursor lists and drawSerial stay as the last pass left them.
                    DrawStates states(*properties.renderer);
                    cachedDrawCalls->Draw();
                    break;
                }
                if (cachedDrawCalls)
                {
                    // Reached only with the flag raised, so the recording is out of date. The wait
                    // for the next one starts now.
                    cachedDrawCalls.reset();
                    lastChangeTick = now;
                }
                // Read and lowered in one step before rendering, so a change made by a window
                // during the pass raises it again and is seen by the next draw.
                if (redraw.exchange(false))
                    lastChangeTick = now;
                bool recording = false;
                std::shared_ptr<CachedSprites> recorded;
                // Strictly longer than the delay: with cachingAfter 1000 and a change at tick
                // 5000, tick 6000 still draws normally and 6001 records. The texture mode below
                // compares with >= and records at 6000.
                if (int64_t(now) - int64_t(lastChangeTick) > int64_t(properties.cachingAfter))
                {
                    // Keeps sprites queued earlier out of the recording.
                    sprite->Flush();
                    // A recording that has begun must be ended. Below, EndCaching is therefore
                    // tested before the text cursor, so a visible cursor discards the result but
                    // does not skip the call.
                    recording = sprite->BeginCaching(recorded);
                }
                renderWindows();
                // A blinking text cursor changes the picture every quarter second.
                if (recording && sprite->EndCaching(recorded) && !textCursorShownLastFrame.load())
                    cachedDrawCalls = recorded;
                break;
            }
            case GUICachingMode::CACHE_TEXTURE:
            {
                if (!(cachedTexture && !redraw.load()))
                {
                    if (cachedTexture)
                    {
                        cachedTexture.reset();
                        lastChangeTick = now;
                    }
                    if (redraw.exchange(false))
                        lastChangeTick = now;
                    std::shared_ptr<RenderToTexture> target;
                    RenderTargetManager* const targets = properties.renderer->GetRenderTargetManager();
                    if (targets && int64_t(now) - int64_t(lastChangeTick) >= int64_t(properties.cachingAfter))
                    {
                        target = targets->CreateRenderToTexture().lock();
                        const QUAD<float> screen = GetRenderQuad();
                        const RECTANGLE<float> bounds = screen.GetBoundingRect();
                        // The conversion cuts off fractions: a width of 800.6 gives a texture 800
                        // wide.
                        const cml::vector2i size(int32_t(bounds.GetWidth()), int32_t(bounds.GetHeight()));
                        if (target && !(target->Create(true, DisplayFormat::DEFAULT, size, DisplayFormat::DEFAULT) &&
                                        target->Begin()))
                        {
                            // If the texture can not be created or begun, the target is given back
                            // and the windows are drawn straight onto the frame, as if the delay
                            // had not passed.
                            targets->ReleaseRenderToTexture(target);
                            target.reset();
                        }
                    }
                    if (target)
                    {
                        // The picture is drawn over transparent black and blended onto the frame.
                        RTClearParams clear;
                        clear.color = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
                        clear.clearDepth = true;
                        clear.clearStencil = true;
                        // Begin has made the texture current, so this clears the texture and not
                        // the frame.
                        properties.renderer->Clear(clear);
                    }
                    renderWindows();
                    if (target)
                    {
                        // Anything still queued must reach the texture before End switches away
                        // from it.
                        sprite->Flush();
                        target->End();
                        // With a text cursor in the picture the texture is not kept. The windows
                        // are drawn a second time, now onto the frame, because the first pass went
                        // only into the texture.
                        if (!textCursorShownLastFrame.load())
                            cachedTexture = target->GetRenderTargetTexture(0).lock();
                        else
                            renderWindows();
                        // The texture pointer was taken before this, and the shared ownership in
                        // cachedTexture keeps it alive without the target.
                        targets->ReleaseRenderToTexture(target);
                    }
                }
                if (cachedTexture && !redraw.load())
                {
                    SpriteParam previous;
                    sprite->SetSpriteParam(previous, guiSpriteParam(properties));
                    {
                        // Recording has already multiplied the colours by their alpha: white at
                        // alpha 0.5 is stored as 0.5. Blending with SRC_ALPHA again would give
                        // 0.25 and darken the interface, while ONE keeps 0.5.
                        DrawStates states(*properties.renderer, true);
                        const RECTANGLE<float> bounds = GetScreenQuad().GetBoundingRect();
                        SpriteDrawParams params;
                        params.color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
                        sprite->Draw(cachedTexture, Transform2D(bounds), params);
                        // Has to happen inside this block, before the premultiplied blend state is
                        // put back.
                        sprite->Flush();
                    }
                    SpriteParam ignored;
                    sprite->SetSpriteParam(ignored, previous);
                }
                break;
            }
            default:
                // Without caching the flag is only lowered, for IsStill. This comes before the
                // pass, so a change made while rendering is not lost.
                redraw = false;
                renderWindows();
                break;
            }
        }
    }
}
