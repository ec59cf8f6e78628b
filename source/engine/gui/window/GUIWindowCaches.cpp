/*
 * Keeps a window's derived values, such as quad, colour, alpha and enabled state, in drawState and
 * recomputes them only when read. A change sets "changed" flags, InvalidateFromState turns them
 * into dirty flags through Invalidate, and Invalidate pushes those down to the sub windows. The
 * getters work the other way: a dirty window first asks its parent, so evaluation climbs until it
 * meets a clean ancestor. Docking sits in between, because a parent's layout rewrites the relative
 * corners from which a docked child's quad is computed, and therefore has to run before that child
 * is read.
 */
#include "engine/gui/window/GUIWindow.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/SubWindowSnapshot.h"
#include "engine/text/LanguageManager.h"

#include <algorithm>

// The draw state: dirty flags, their push down the tree, and the values derived on demand.
namespace Engine
{
    namespace
    {
        // Texture sets whose frames raiseFrameCacheFlags marks dirty. A set left out of this list
        // would not be marked there after a quad, colour or alpha change.
        constexpr std::array<GUITextureState::Enumeration, 4> kTextureSets{
            GUITextureState::NORMAL, GUITextureState::MARK, GUITextureState::SHAPE, GUITextureState::BACKGROUND};

        void markFramesDirty(GUITextures& textures)
        {
            textures.drawCache.MarkDirty();
        }

        // Averages two opposite edges, so a skewed quad still yields one width: edges of 10 and 14
        // give 12.
        float meanWidth(const QUAD<float>& quad)
        {
            return (quad.GetEdgeLength(0) + quad.GetEdgeLength(2)) * 0.5f;
        }

        float meanHeight(const QUAD<float>& quad)
        {
            return (quad.GetEdgeLength(1) + quad.GetEdgeLength(3)) * 0.5f;
        }
    }

    // Resets only the "changed" marks, which say what was written since the last Invalidate. The
    // "dirty" marks stay, since they say that a derived value is still out of date, and only the
    // getters clear those.
    void GUIWindow::clearChangeFlags()
    {
        GUIOptions& options = current.options;
        current.shape.changed = false;
        options.colorFlag.changed = false;
        options.alphaFlag.changed = false;
        options.orderFlag.changed = false;
        options.enabledFlag.changed = false;
        options.textFlag.changed = false;
    }

    // Adds the given kinds of staleness to the flags already set and never clears a dirty flag.
    // The walk into the children happens only if something was clean before this call; repeated
    // calls on a dirty window therefore stop here instead of crossing the whole subtree again.
    void GUIWindow::Invalidate(const bool& quad, const bool& color, const bool& alpha, const bool& enabled,
                               const bool& ffd)
    {
        GUIShape& shape = current.shape;
        GUIOptions& options = current.options;
        // What this call dirties that was clean before.
        const bool newQuad = quad && !shape.quadDirty;
        const bool newColor = color && !options.colorFlag.dirty;
        const bool newAlpha = alpha && !options.alphaFlag.dirty;
        const bool newEnabled = enabled && !options.enabledFlag.dirty;
        const bool newFfd = ffd && !shape.deformationReset;
        shape.quadDirty = shape.quadDirty || quad;
        options.colorFlag.dirty = options.colorFlag.dirty || color;
        options.alphaFlag.dirty = options.alphaFlag.dirty || alpha;
        options.enabledFlag.dirty = options.enabledFlag.dirty || enabled;
        shape.deformationReset = shape.deformationReset || ffd;
        const bool after[4] = {shape.quadDirty, options.colorFlag.dirty, options.alphaFlag.dirty,
                               options.enabledFlag.dirty};
        const bool anyDirty = after[0] || after[1] || after[2] || after[3];
        if (!anyDirty && !newFfd && !options.orderFlag.changed)
            return;

        // Only notes that the frames are stale. Marking each texture set and text cache is left to
        // raiseFrameCacheFlags, so many invalidations in a row cost one round of marking.
        textureFramesStale = textureFramesStale || after[0] || after[1] || after[2];
        textFramesStale = true;

        // Moving a window or switching it on or off can alter what lies under the cursor. A quad
        // or enabled flag that was already dirty does not ask again.
        if (system && (newQuad || newEnabled))
            system->SetCursorRecheck(true);
        // Draw order is a matter between siblings, so the mark goes to whoever holds the list: the
        // parent, or the system for a top level window.
        if (options.orderFlag.changed)
        {
            if (parent)
            {
                parent->current.options.orderFlag.dirty = true;
                options.orderFlag.changed = false;
            }
            else if (system)
                system->SetTopLevelOrderDirty(true);
        }

        const bool newlyDirty = newQuad || newColor || newAlpha || newEnabled || newFfd;
        // Must precede the Changed signal: a slot may write new changes to this window, and
        // clearing afterwards would lose them.
        clearChangeFlags();
        if (newlyDirty)
        {
            // Only the redraw request and the signal depend on visible. The children are
            // invalidated either way, so a hidden subtree does not come back with old values.
            if (visible)
            {
                RequestRedraw();
                Changed.emit(*this);
            }
            // The subtree takes what became stale here, as it stood before the Changed slots ran:
            // a slot that already read this window's values has cleaned its flags, but not the
            // children's caches. A slot may have changed the tree, so the walk goes over a snapshot.
            const SubWindowSnapshot children(*this);
            for (GUIWindow* const* child = children.begin(); child != children.end(); ++child)
            {
                if (child + 1 != children.end())
                    SubWindowSnapshot::PrefetchFlags(*child[1]);
                (*child)->Invalidate(after[0], after[1], after[2], after[3], ffd);
            }
        }
        // The FFD receives its new goal in the same frame.
        if (this->ffd.IsEnabled() && options.GetUseFFD(0))
            GetQuad();
        // In every mode but ALLWAYS the values are recomputed right here. In ALLWAYS they stay
        // dirty until a getter asks for them.
        if (system && system->GetLazyUpdates() != GUILazyUpdateMode::ALLWAYS)
            RefreshDrawCache();
    }

    void GUIWindow::raiseFrameCacheFlags() const
    {
        // Only the window's own state is written: windows are never const objects, the getters
        // that settle are const for the elements that ask their owner.
        GUIWindow& window = const_cast<GUIWindow&>(*this);
        if (textureFramesStale)
            for (const GUITextureState::Enumeration set : kTextureSets)
                markFramesDirty(window.current.GetTextures(set));
        if (textFramesStale)
        {
            window.text.GetDrawCache(0).dirty = true;
            window.text.GetDrawCache(1).dirty = true;
        }
        textureFramesStale = false;
        textFramesStale = false;
    }

    // Translates the "changed" marks into arguments for Invalidate. A text change counts as a
    // colour change, and also as a quad change when the window takes its shape from its text.
    void GUIWindow::InvalidateFromState()
    {
        const GUIShape& shape = current.shape;
        const GUIOptions& options = current.options;
        bool quad = shape.changed || (options.GetFitShapeToText(0) && options.textFlag.changed);
        // With pixel checking on, a changed SHAPE or NORMAL texture counts as a change of shape.
        // The textures are not asked when the quad is already known to be stale.
        if (!quad && options.GetCheckPixels(0))
        {
            settleFrameCaches();
            for (const GUITextureState::Enumeration set : {GUITextureState::SHAPE, GUITextureState::NORMAL})
                quad = quad || current.GetTextures(set).IsChanged(0);
        }
        Invalidate(quad, options.colorFlag.changed || options.textFlag.changed, options.alphaFlag.changed,
                   options.enabledFlag.changed, false);
    }

    // Returns the quad this window is placed in: the parent's, or the screen or render quad for a
    // window without a parent. With cached false the parent's quad is computed afresh, animators
    // included, and its drawState.quad is not used. The result is returned by value because the
    // uncached path fills a local.
    QUAD<float> GUIWindow::parentQuadFor(const bool& cached)
    {
        if (!parent)
            return system ? system->GetScreenQuad() : GUISystem::GetRenderQuad();
        layoutParentFirst();
        if (cached)
            return parent->GetQuad();
        QUAD<float> out;
        return parent->ComputeQuadUncached(out, true);
    }

    void GUIWindow::layoutParentFirst()
    {
        // The parent is dereferenced without a test once the window is docked, so callers must
        // have made sure there is one.
        if (current.options.GetDockType(0) == GUIDockType::NONE || parent->current.shape.quadDirty)
            return;
        // A dirty parent lays out when its quad is read; a clean one usually laid out moments ago,
        // in that read, and a layout that moved nothing moves nothing again on the same inputs.
        if (parent->dockLayoutCurrent())
            return;
        parent->LayoutDockedSubWindows();
    }

    // The cache lock is taken shared by every getter and exclusively only by the vertex rebuilds,
    // which leave these values alone: a clean value is returned without it, since every child's
    // read asks its parent again and the lock would cost more than the whole read. Only the
    // engine's workers take it on another thread, so without them the getters leave it alone.
    const QUAD<float>& GUIWindow::GetQuad()
    {
        GUIShape& shape = current.shape;
        if (!shape.quadDirty)
            return drawState.quad;
        ReadWriteLock::SharedScopeWithWorkers hold(cacheLock);
        // Tested again because the flag may have been cleared while this call waited for the lock.
        if (!shape.quadDirty)
            return drawState.quad;
        if (parent)
        {
            // The layout may rewrite this window's relative corners, so it has to come before
            // shape.ComputeQuad reads them.
            layoutParentFirst();
            // Every child asks its parent, which is clean once its own read is over: that answer
            // is taken in place, without the call.
            drawState.parentQuad = parent->current.shape.quadDirty ? parent->GetQuad() : parent->drawState.quad;
        }
        else
            drawState.parentQuad = parentQuadFor(true);
        // Cleared before the work is done, because steps below read this quad again:
        // FitShapeToText calls GetQuad, and children touched by the layout ask their parent. With
        // the flag still set, those reads would start the computation over and recurse.
        shape.quadDirty = false;
        const GUIOptions& options = current.options;
        // Fitting takes two passes. The first computes a provisional quad for FitShapeToText to
        // compare with, and the ComputeQuad after this block then uses the shape it has written.
        if (options.GetFitShapeToText(0))
        {
            shape.ComputeQuad(drawState.quad, drawState.parentQuad);
            drawState.rectangle = drawState.quad.GetBoundingRect();
            FitShapeToText();
        }
        shape.ComputeQuad(drawState.quad, drawState.parentQuad);
        if (!animators.empty() && options.GetAnimatorBlendVerh(0) != 0.0f)
            ApplyAnimatorsToQuad(drawState.quad, drawState.parentQuad);
        if (ffd.IsEnabled() && options.GetUseFFD(0))
        {
            // The mover gets the undeformed quad as its goal. This must happen before the HQ
            // branch, which overwrites the quad with deformed corners.
            if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
                mover->SetGoal(drawState.quad, shape.deformationReset);
            const std::shared_ptr<FFD> grid = ffd.GetFFD();
            if (options.GetUseFFDHQ(0) && grid)
            {
                // Maps the corners of the unit square through the grid, in the order (0,0), (1,0),
                // (1,1), (0,1), so the stored quad follows the current deformation.
                const auto at = [&grid](float u, float v) {
                    return grid->MapPoint(cml::vector2f(u, v), FFD::InterpolMode::DEFAULT);
                };
                drawState.quad = QUAD<float>(at(0.0f, 0.0f), at(1.0f, 0.0f), at(1.0f, 1.0f), at(0.0f, 1.0f));
            }
            shape.deformationReset = false;
        }
        drawState.rectangle = drawState.quad.GetBoundingRect();
        // The layout reads no quad, only the children's corners and dock types and this window's
        // layout area: a move of this window alone leaves it as it was.
        if (subWindowCount.load(std::memory_order_acquire) != 0 && !dockLayoutCurrent())
            LayoutDockedSubWindows();
        // Emitted last, when quad, rectangle and docked children have been brought up to date, so
        // that slots can read them.
        QuadChanged.emit(*this);
        return drawState.quad;
    }

    // Computes the quad into out without reading or writing drawState.quad, and without the FFD
    // mapping that GetQuad applies. It is not free of side effects: a docked window can still make
    // its parent run the layout.
    QUAD<float>& GUIWindow::ComputeQuadUncached(QUAD<float>& out, const bool& withAnimators)
    {
        QUAD<float> parentQuad;
        if (withAnimators || !parent)
            parentQuad = parentQuadFor(false);
        else
        {
            // Without animators all the way up: such a quad does not follow a moving or wobbling
            // parent either.
            layoutParentFirst();
            parent->ComputeQuadUncached(parentQuad, false);
        }
        current.shape.ComputeQuad(out, parentQuad);
        if (withAnimators && !animators.empty() && current.options.GetAnimatorBlendVerh(0) != 0.0f)
            ApplyAnimatorsToQuad(out, parentQuad);
        return out;
    }

    const ColorRGBA& GUIWindow::GetColor()
    {
        GUIOptions& options = current.options;
        if (!options.colorFlag.dirty)
            return drawState.color;
        ReadWriteLock::SharedScopeWithWorkers hold(cacheLock);
        ColorRGBA color = options.GetColor(0);
        if (!animators.empty() && options.GetAnimatorBlendVerh(0) != 0.0f)
            ApplyAnimatorsToColor(color);
        if (parent && options.GetModulateColorFromParent(0))
        {
            const ColorRGBA& above =
                parent->current.options.colorFlag.dirty ? parent->GetColor() : parent->drawState.color;
            // Multiplies channel by channel: a green of 0.5 under a parent's 0.5 becomes 0.25. The
            // parent's colour already holds its own ancestors' share if it modulates too.
            color = ColorRGBA(color.r * above.r, color.g * above.g, color.b * above.b, color.a * above.a);
        }
        drawState.color = color;
        options.colorFlag.dirty = false;
        return drawState.color;
    }

    // Own alpha times the parent's, if modulation is on: 0.5 under 0.5 gives 0.25. This is
    // separate from the alpha channel of GetColor; IsVisibleForUser multiplies the two.
    const float& GUIWindow::GetAlpha()
    {
        GUIOptions& options = current.options;
        if (!options.alphaFlag.dirty)
            return drawState.alpha;
        ReadWriteLock::SharedScopeWithWorkers hold(cacheLock);
        float alpha = options.GetAlpha(0);
        if (parent && options.GetModulateAlphaFromParent(0))
            alpha *= parent->current.options.alphaFlag.dirty ? parent->GetAlpha() : parent->drawState.alpha;
        drawState.alpha = alpha;
        options.alphaFlag.dirty = false;
        return drawState.alpha;
    }

    const bool& GUIWindow::IsEnabled()
    {
        GUIOptions& options = current.options;
        if (!options.enabledFlag.dirty)
            return drawState.enabled;
        // A window is enabled only if it and its whole chain of parents are. When its own option
        // is off, the parent is not asked.
        drawState.enabled =
            options.GetEnabled(0) &&
            (!parent || (parent->current.options.enabledFlag.dirty ? parent->IsEnabled() : parent->drawState.enabled));
        // Cleared before focus and input are given up, so that code reached from SetFocus or
        // SetInput gets the new value from IsEnabled. Both are released as part of this read, not
        // at the moment the option changes.
        options.enabledFlag.dirty = false;
        std::shared_ptr<GUIWindow> out;
        if (!drawState.enabled && drawState.hasFocus)
            SetFocus(out, false);
        if (!drawState.enabled && drawState.isInput)
            SetInput(out, false);
        return drawState.enabled;
    }

    // Brings the four values up to date and returns the live state, not a copy; later reads of
    // this window write into the same object.
    GUIWindow::DrawState& GUIWindow::UpdateDrawState()
    {
        // The getters return at once for a clean value; game code calls this for every window it
        // draws into, every frame, so the flags are tested here before any call.
        const GUIOptions& options = current.options;
        if (current.shape.quadDirty)
            GetQuad();
        if (options.colorFlag.dirty)
            GetColor();
        if (options.alphaFlag.dirty)
            GetAlpha();
        if (options.enabledFlag.dirty)
            IsEnabled();
        return drawState;
    }

    void GUIWindow::RefreshDrawCache()
    {
        GetQuad();
        GetColor();
        IsEnabled();
        GetAlpha();
        const float mark = GetMarkBlend();
        // The vertices themselves are built by the drawing: a stale layer or text layout keeps its
        // dirty flag until then.
        if (current.options.GetDrawText(0))
            text.UpdateFontStyle(mark);
    }

    // Sets the shape to the measured text. GetQuad calls this with the quad flag already cleared,
    // so the read below returns the provisional quad at once.
    void GUIWindow::FitShapeToText()
    {
        GetQuad();
        RECTANGLE<float> extent;
        GetTextExtent(extent);
        const RECTANGLE<float> parentRect = parentQuadFor(true).GetBoundingRect();
        GUIShape& shape = current.shape;
        // Stores the extent as absolute offsets from the parent's top left corner, with 4 units
        // added to the right and bottom. For a parent at 100 and text from 110 to 200, left
        // becomes 10 and right 104. The relative corners are then zeroed so that they add no share
        // of the parent's size.
        shape.SetAbsolut(QUAD<float>(RECTANGLE<float>(extent.left - parentRect.left, extent.top - parentRect.top,
                                                      extent.right - parentRect.left + 4.0f,
                                                      extent.bottom - parentRect.top + 4.0f)));
        const cml::vector2f origin(0.0f, 0.0f);
        shape.SetRelativ(QUAD<float>(origin, origin, origin, origin));
        QUAD<float> fitted;
        shape.ComputeQuad(fitted, drawState.parentQuad);
        // A fit that matches the current quad within the 0.1 tolerance drops the change mark.
        // Otherwise each evaluation would rewrite the shape and invalidate the window again.
        if (fitted.IsEqual(drawState.quad, 0.1f))
            shape.changed = false;
        else
            InvalidateFromState();
    }

    // Chooses the scale from the two axis ratios. With rx 0.5 and ry 2, MINIMUM gives 0.5, MAXIMUM
    // 2 and AVERAGE 1.25 on both axes, while SEPARATE keeps 0.5 and 2. An unlisted mode leaves sx
    // and sy as the caller set them.
    void GUIWindow::textScaleFactors(const GUITextScaleMode::Enumeration& mode, const float& rx, const float& ry,
                                     float& sx, float& sy)
    {
        switch (mode)
        {
        case GUITextScaleMode::X:
            sx = sy = rx;
            break;
        case GUITextScaleMode::Y:
            sx = sy = ry;
            break;
        case GUITextScaleMode::MINIMUM:
            sx = sy = std::min(rx, ry);
            break;
        case GUITextScaleMode::MAXIMUM:
            sx = sy = std::max(rx, ry);
            break;
        case GUITextScaleMode::AVERAGE:
            sx = sy = (rx + ry) * 0.5f;
            break;
        case GUITextScaleMode::SEPARATE:
            sx = rx;
            sy = ry;
            break;
        default:
            break;
        }
    }

    // Measures the text in a temporary FormattedText and returns the rectangle the whole window
    // would need, not just the text area.
    RECTANGLE<float>& GUIWindow::GetTextExtent(RECTANGLE<float>& out)
    {
        // Measured in the font the text will be drawn in.
        text.UseDefaultFontIfNone();
        const GUIOptions& options = current.options;
        QUAD<float> whole;
        // Animators are left out all the way up, so a moving window or parent does not alter the
        // measured size.
        ComputeQuadUncached(whole, false);
        const QUAD<float>& area = options.GetTextAreaRel(0);
        const QUAD<float> textQuad = whole.GetSubQuad(area);
        const float width = meanWidth(textQuad);
        const float height = meanHeight(textQuad);
        cml::vector2f reference;
        options.GetTextScaleRefSize(reference, 0);
        // Ratio of reference size to real size: a 200 wide area with a reference of 400 gives 2,
        // and the text is then laid out in a width of 400. An empty area keeps the factor 1 and
        // avoids a division by zero.
        const float rx = width > 0.0f ? reference[0] / width : 1.0f;
        const float ry = height > 0.0f ? reference[1] / height : 1.0f;
        float sx = 1.0f;
        float sy = 1.0f;
        textScaleFactors(options.GetTextScaleMode(0), rx, ry, sx, sy);
        std::wstring shown;
        text.GetText(shown);
        const FormattedText& style = text.GetFormattedText();
        FormattedText measure(
            shown,
            RECTANGLE<float>(textQuad.P0[0], textQuad.P0[1], textQuad.P0[0] + width * sx, textQuad.P0[1] + height * sy),
            style.flags);
        measure.SetFont(style.GetFont().lock());
        measure.textColour = style.textColour;
        measure.scale = style.scale;
        if (text.IsCursorVisible())
            measure.SetCursor(true, text.GetCursorPos(), text.GetCursorChar());
        out = measure.GetBounds(true);
        // Scales from text area to window. If the area takes half the window's width and the text
        // measures 80, the window needs 160. Left and top stay where they were measured.
        const float w = meanWidth(area);
        const float h = meanHeight(area);
        if (w > 0.0f)
            out.right = out.left + (out.right - out.left) / w;
        if (h > 0.0f)
            out.bottom = out.top + (out.bottom - out.top) / h;
        return out;
    }

    // Docks the children in list order, each taking its strip from what the earlier ones left
    // free. In a free area from 0 to 1, a LEFT child of width 0.25 gets 0 to 0.25, a RIGHT child
    // of 0.5 gets 0.5 to 1, and a FILL child the 0.25 to 0.5 in between. Reordering the list
    // therefore changes the result.
    void GUIWindow::LayoutDockedSubWindows()
    {
        if (subWindowCount.load(std::memory_order_acquire) == 0)
            return;
        // Taken before any input is read: a write during the run leaves the run unsettled.
        const uint64_t serial = DockLayoutInputs::Serial();
        const GUIOptions& options = current.options;
        RECTANGLE<float> free = options.GetLayoutArea(0);
        const bool clamp = options.GetLayoutMinMax(0);
        // Every window's quad read runs this, and most find nothing to move: the list is walked in
        // place, and only the children that moved are kept to be invalidated once the lock is free.
        WindowList moved;
        {
            ReadWriteLock::SharedScopeWithWorkers hold(subWindowLock);
            for (const std::shared_ptr<GUIWindow>& child : subWindows)
            {
                const GUIDockType::Enumeration dock = child->current.options.GetDockType(0);
                // Written for undocked children too, so the mark goes away when a child stops
                // being docked.
                child->current.shape.layoutInput = dock != GUIDockType::NONE;
                if (dock == GUIDockType::NONE)
                    continue;
                const QUAD<float> relativ = child->current.shape.GetRelativ(0);
                const float w = meanWidth(relativ);
                const float h = meanHeight(relativ);
                RECTANGLE<float> rect = free;
                switch (dock)
                {
                case GUIDockType::LEFT:
                    // With clamp on, a strip ends where the free area ends: after a child of 0.6,
                    // a second one of 0.6 gets only 0.4. Without it the strip reaches 1.2 and the
                    // free area turns inside out.
                    rect.right = clamp ? std::min(free.left + w, free.right) : free.left + w;
                    free.left = rect.right;
                    break;
                case GUIDockType::RIGHT:
                    rect.left = clamp ? std::max(free.right - w, free.left) : free.right - w;
                    free.right = rect.left;
                    break;
                case GUIDockType::TOP:
                    rect.bottom = clamp ? std::min(free.top + h, free.bottom) : free.top + h;
                    free.top = rect.bottom;
                    break;
                case GUIDockType::BOTTOM:
                    rect.top = clamp ? std::max(free.bottom - h, free.top) : free.bottom - h;
                    free.bottom = rect.top;
                    break;
                case GUIDockType::FILL:
                {
                    const float x = (free.left + free.right) * 0.5f;
                    const float y = (free.top + free.bottom) * 0.5f;
                    // FILL uses up the free area and leaves a single point in its middle, so later
                    // children are placed from that point.
                    free = RECTANGLE<float>(x, y, x, y);
                    break;
                }
                default:
                    continue;
                }
                QUAD<float> placed = relativ;
                placed.FitToRect(rect);
                // Writing only real differences lets the layout come to rest; a run over unchanged
                // inputs moves nothing and invalidates nobody.
                if (placed != relativ)
                {
                    child->current.shape.SetRelativ(placed);
                    moved.push_back(child);
                }
            }
        }
        // Both fields are set before the children are invalidated, because that can read quads and
        // return to the layout check. A run that moved something does not count as settled.
        dockLayoutSerial = serial;
        dockLayoutSettled = moved.empty();
        for (const std::shared_ptr<GUIWindow>& child : moved)
            child->Invalidate(true, false, false, false, false);
    }

    // Finds the nearest window with an active FFD, starting with this one, or returns null if the
    // chain has none.
    GUIWindow* GUIWindow::GetFFDWindow()
    {
        for (GUIWindow* window = this; window; window = window->parent)
            if (window->ffd.IsEnabled() && window->current.options.GetUseFFD(0))
                return window;
        return nullptr;
    }

    bool GUIWindow::IsShown() const
    {
        const GUIOptions& options = current.options;
        bool shown = options.GetVisible(0);
        // A hidden window with this option stays shown while its FFD is still moving, so the
        // movement can be seen to its end.
        if (!shown && options.GetVisibleOnMoving(0) && ffd.IsEnabled())
            if (const std::shared_ptr<FFD_Mover> mover = ffd.GetMover())
                shown = mover->IsMoving();
        if (!shown || !options.GetVisibleOnLanguageOnly(0))
            return shown;
        const LanguageManager* languages = MyEngine::GetInstance()->GetLanguageManager();
        const std::shared_ptr<Language>& active = languages->GetActiveLanguage();
        // With no active language, the default language's name is compared instead.
        const std::wstring language = active ? active->GetName() : languages->GetDefaultLanguageName();
        return language == options.GetVisibleOnLanguage(0);
    }

    // The override decides alone and skips visibility, language and alpha. Otherwise the window
    // must be shown and the product of its two alphas above zero, so a parent faded to 0 also
    // hides children that modulate from it.
    bool GUIWindow::IsVisibleForUser()
    {
        switch (current.options.GetOverrideVisibleForUser(0))
        {
        case TriState::T_TRUE:
            return true;
        case TriState::T_FALSE:
            return false;
        default:
            return IsShown() && GetColor().a * GetAlpha() > 0.0f;
        }
    }

    bool GUIWindow::IsVisibleInTree(const bool& skipOwnSubWindowFlag)
    {
        for (GUIWindow* window = this; window; window = window->parent)
        {
            if (!window->IsVisibleForUser())
                return false;
            // The flag concerns a window's children. Skipping it for the starting window asks
            // about that window itself; not skipping it asks about its sub windows.
            if (!(window == this && skipOwnSubWindowFlag) && !window->current.options.GetDrawSubwindows(0))
                return false;
        }
        return true;
    }

    bool GUIWindow::IsInputAllowedInTree(const bool& checkSelf) const
    {
        for (const GUIWindow* window = this; window; window = window->parent)
        {
            const GUIOptions& options = window->current.options;
            const int32_t flags = options.GetInputFlags(0);
            // With checkSelf the starting window is tested for IGNORE_THIS alone. Without it, it
            // is treated like an ancestor, which blocks through IGNORE_SUBS or undrawn sub
            // windows; an ancestor's IGNORE_THIS does not block its children.
            if (window == this && checkSelf)
            {
                if (flags & GUIInputFlags::IGNORE_THIS)
                    return false;
                continue;
            }
            if ((flags & GUIInputFlags::IGNORE_SUBS) || !options.GetDrawSubwindows(0))
                return false;
        }
        return true;
    }

    // Share of the mark look, as elapsed time over the blend duration: 0.1 of 0.4 gives 0.25. A
    // duration of zero switches at once, to 1 with focus or input and to 0 without. The ratio is
    // not clamped here.
    float GUIWindow::GetMarkBlend() const
    {
        const GUIOptions& options = current.options;
        if (drawState.hasFocus || drawState.isInput)
        {
            const float t = options.GetBlendInTime(0);
            return t > 0.0f ? drawState.markBlendTime / t : 1.0f;
        }
        const float t = options.GetBlendOutTime(0);
        return t > 0.0f ? drawState.markBlendTime / t : 0.0f;
    }
}
