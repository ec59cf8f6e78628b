/*
 * Turns the tiles and places of a board into height-sorted textured quads and draws them into one
 * GUI window. The setters steer four interpolated view vectors, Update advances them and marks the
 * drawer dirty, and Rebuild then makes items, drawList, records and recordBoxes anew. Draw list
 * entries point into items and index into records, so these containers are only valid as a set and
 * change together under the exclusive lock. Render, the hit tests and AddTileArea call Rebuild
 * before they take the shared lock. What changes from frame to frame, such as selection, hover and
 * hint glow, is decided in Render without a rebuild.
 */
#include "game/mahjongg/draw/SteinDrawer.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"

#include <algorithm>

namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kSteinDrawerSlotPriority = 0x7FFFFFFF;
        const Engine::QUAD<float> kUnitArea(cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f),
                                            cml::vector2f(1.0f, 1.0f), cml::vector2f(0.0f, 1.0f));

        // The window's own GUI system is asked first and the engine's only when that yields no
        // sprite. The result may be null, so the caller has to check it.
        Engine::ISprite* SpriteOf(Engine::GUIWindow& window)
        {
            if (Engine::GUISystem* system = window.GetGUISystem())
                if (Engine::ISprite* sprite = system->GetSprite())
                    return sprite;
            // An Engine::error raised on this way ends as null, which makes Render skip the board
            // instead of passing the exception on.
            try
            {
                Engine::GUISystem* system = Engine::MyEngine::GetInstance()->GetGUISystem();
                return system ? system->GetSprite() : nullptr;
            }
            catch (const Engine::error&)
            {
                return nullptr;
            }
        }

        // A window from the board's upwards that draws with an extra pass colour of its own.
        bool HasOwnPassColour(const Engine::GUIWindow& window)
        {
            for (const Engine::GUIWindow* at = &window; at; at = at->GetParent())
                if (at->GetCurrentState().options.GetSetExtraPassColor(0))
                    return true;
            return false;
        }

        void Paint(Engine::SpriteQuad& quad, const Engine::ColorRGBA& colour)
        {
            for (Engine::SpriteVertex& vertex : quad.vertices)
                vertex.color = colour;
        }
    }

    // settings is dereferenced here and later without a check, so it must not be null; tiles,
    // places and hintGlow may be null and are then skipped.
    SteinDrawer::SteinDrawer(std::vector<Stein*>* tiles, std::vector<BoardPlace>* places, const float* hintGlow,
                             std::shared_ptr<MahjonggPropertys> settings)
        : tiles(tiles), places(places), hintGlow(hintGlow), settings(std::move(settings))
    {
        // running alone does not count as a glide: IsMoving and setVector also ask for a non-zero
        // speed and a position below 1.
        for (VectorInterpolation* value : {&zoom, &offset, &origin, &layerShift})
            value->running = true;
        // The parameter of the same name was moved from in the initialiser list, so the member has
        // to be reached through this.
        this->settings->connect(this, &SteinDrawer::onTileSetChanged, kSteinDrawerSlotPriority);
    }

    SteinDrawer::~SteinDrawer() = default;

    int32_t SteinDrawer::onTileSetChanged(SteinSet&)
    {
        SetDirty();
        return 0;
    }

    // Only marks the drawer and asks for a redraw; the work waits for the next Rebuild, so several
    // changes before it cost one rebuild.
    void SteinDrawer::SetDirty()
    {
        dirty = true;
        if (window)
            window->RequestRedraw();
    }

    // An included drawer's items are copied into this drawer's list, so a change over there makes
    // this list stale too. The question runs down through all inclusions, which therefore must not
    // form a circle.
    bool SteinDrawer::IsDirty() const
    {
        return dirty ||
               std::any_of(included.begin(), included.end(), [](const auto& entry) { return entry.second->IsDirty(); });
    }

    // The records carry the old window's transform and colour, so they have to be built again. A
    // null window is allowed: Rebuild then stops before it makes records, and Render draws
    // nothing.
    void SteinDrawer::SetWindow(std::shared_ptr<Engine::GUIWindow> value)
    {
        window = std::move(value);
        dirty = true;
    }

    // Chooses between leaving a vector alone, jumping to the target and gliding there. A negative
    // speed jumps only while the vector stands; during a glide it takes the gliding branch like a
    // positive one.
    void SteinDrawer::setVector(VectorInterpolation& value, const Vector& target, const float& speed)
    {
        const bool moving = value.running && value.speed != 0.0f && value.GetPosition() < 1.0f;
        // A camera refits every frame its window moves: what already stands at the target stays
        // at rest instead of gliding from there to there, and the board is not marked as changed.
        if (!moving && value.GetValue() == target && value.to == target)
            return;
        if (speed == 0.0f || (speed < 0.0f && !moving))
        {
            // Speed 0 keeps the vector from counting as moving. The board is marked here because
            // no glide will follow to report the change.
            value.Set(target, target, target, 1.0f, false);
            value.speed = 0.0f;
            SetDirty();
            return;
        }
        // The glide starts from the present value, so a new target in the middle of a glide causes
        // no jump. The board is not marked here; Update does so once the value really changes.
        value.Set(value.GetValue(), target, value.GetValue(), 0.0f, false);
        value.speed = speed;
        value.running = true;
    }

    void SteinDrawer::SetZoom(const Vector& target, const float& speed)
    {
        setVector(zoom, target, speed);
    }
    void SteinDrawer::SetOffset(const Vector& target, const float& speed)
    {
        setVector(offset, target, speed);
    }
    void SteinDrawer::SetOrigin(const Vector& target, const float& speed)
    {
        setVector(origin, target, speed);
    }
    void SteinDrawer::SetLayerShift(const Vector& target, const float& speed)
    {
        setVector(layerShift, target, speed);
    }

    // Gives the values as they stand in the middle of a glide, not the targets, so a rebuild
    // during a glide shows the in-between view.
    BoardView SteinDrawer::GetView() const
    {
        return {zoom.GetValue(), offset.GetValue(), origin.GetValue(), layerShift.GetValue()};
    }

    bool SteinDrawer::IsMoving() const
    {
        for (const VectorInterpolation* value : {&zoom, &offset, &origin, &layerShift})
            if (value->running && value->speed != 0.0f && value->GetPosition() < 1.0f)
                return true;
        return false;
    }

    void SteinDrawer::Update(const double& dt)
    {
        bool changed = false;
        const float step = static_cast<float>(dt);
        // Update stands to the left of ||, so a change already seen does not short-circuit the
        // vectors that follow. With the operands swapped, only the first changing vector would
        // advance in a frame.
        for (VectorInterpolation* value : {&zoom, &offset, &origin, &layerShift})
            if (!value->IsResting(step))
                changed = (value->Update(step) & VectorInterpolation::Changed) != 0 || changed;
        if (changed)
            SetDirty();
    }

    // Appends to into and takes no lock itself; Rebuild holds the locks around it. The owner
    // travels with the items so that the hit tests can tell this board's items from those of
    // included drawers.
    void SteinDrawer::buildItems(const BoardView& view, const Engine::ColorRGBA& colour, std::vector<DrawItem>& into,
                                 SteinDrawer* owner)
    {
        if (tiles)
            for (Stein* tile : *tiles)
                tile->BuildDrawItems(view.zoom, view.offset, view.origin, colour, view.layerShift, into, owner);
        if (places)
            for (BoardPlace& place : *places)
                place.BuildDrawItems(view.zoom, view.offset, view.origin, colour, view.layerShift, into, owner);
    }

    // Opaque white is the answer without a window. Rebuild stores the result and Render compares
    // against it, so both must get the colour through this one function.
    Engine::ColorRGBA SteinDrawer::windowColour() const
    {
        Engine::ColorRGBA colour(1.0f, 1.0f, 1.0f, 1.0f);
        if (window)
            window->UpdateDrawState().GetColor(colour, static_cast<Engine::GUIColorFlags::Enumeration>(
                                                           Engine::GUIColorFlags::USE_COLOR_VALUE |
                                                           Engine::GUIColorFlags::USE_ALPHA_VALUE |
                                                           Engine::GUIColorFlags::R | Engine::GUIColorFlags::G |
                                                           Engine::GUIColorFlags::B | Engine::GUIColorFlags::A));
        return colour;
    }

    void SteinDrawer::Rebuild()
    {
        if (!IsDirty())
            return;
        // The guard ends with this function, which lets callers take the shared lock right after
        // it. Calling Rebuild with the lock already held would mean waiting for oneself.
        Engine::ReadWriteLock::ExclusiveScope guard(lock);
        dirty = false;
        ++rebuilds;
        items.clear();
        drawList.clear();
        records.clear();
        recordBoxes.clear();
        const Engine::ColorRGBA colour = windowColour();
        builtColour = colour;
        // Without a tile set the lists stay empty although dirty is cleared; onTileSetChanged
        // marks the drawer again when the set changes.
        if (settings->HasSteinSet())
        {
            buildItems(GetView(), colour, items, this);
            for (auto& [key, other] : included)
            {
                // Clears the other drawer's dirty flag, without which IsDirty would stay true here
                // and every frame would rebuild. Its own lock is taken only afterwards, since its
                // Rebuild takes that lock too.
                other->Rebuild();
                Engine::ReadWriteLock::ExclusiveScope inner(other->lock);
                // The other board keeps its own view but takes this window's colour. Only its own
                // tiles and places are added, not those of drawers it includes in turn.
                other->buildItems(other->GetView(), colour, items, other.get());
            }
        }
        // Lower items are drawn first and, at equal height, those with the larger distance. Items
        // with (height, distance) of (1, 2), (0, 3), (0, 7) come out as (0, 7), (0, 3), (1, 2).
        // Full ties keep the build order. The sort must come before the draw list takes pointers
        // into items.
        std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.height != b.height)
                return a.height < b.height;
            return a.distance > b.distance;
        });
        if (!window)
            return;
        std::vector<Engine::SpriteDraw> pieces;
        for (const DrawItem& item : items)
        {
            // An item whose texture has expired gets no entry, so it is neither drawn nor found by
            // a hit test. The local pointer keeps the texture alive while its quads are built.
            const std::shared_ptr<Engine::Texture2D> texture = item.texture.lock();
            if (!texture)
                continue;
            pieces.clear();
            Engine::BuildSpriteQuads(pieces, item.placement, item.normal, Engine::ImageRectOf(*texture), texture);
            for (const Engine::SpriteDraw& piece : pieces)
            {
                // records.size() is the index the next push fills. One item can give several
                // pieces, so record and item indices drift apart and each entry needs both.
                drawList.push_back({records.size(), &item});
                records.push_back(piece.GetQuad());
            }
        }
        // The board space is the window's screen space; a window that deforms its quad carries
        // the vertices onto it.
        window->TransformSpriteVertices(records, kUnitArea, false);
        // Measured after TransformSpriteVertices, because the clip tests in Render compare places
        // on the screen.
        recordBoxes.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            const Engine::RECTANGLE<float> box = records[i].GetPositionQuad().GetBoundingRect();
            recordBoxes.push_back(box);
            // The first box replaces the old bounds. Uniting it with the initial zero rectangle
            // would stretch a board at 100 to 200 into 0 to 200.
            if (i == 0)
                recordBounds = box;
            else
                recordBounds.Unite(box);
        }
    }

    void SteinDrawer::Render()
    {
        if (!visible)
            return;
        // The window's colour is baked into the records: a fade of the window that ends after the
        // tiles came to rest would otherwise leave the board drawn in its last faded colour.
        if (!dirty && windowColour() != builtColour)
            dirty = true;
        Rebuild();
        Engine::ReadWriteLock::SharedScope guard(lock);
        Engine::ProfilerEventScope event(L"RENDER_STEINE");
        if (!window)
            return;
        Engine::ISprite* const sprite = SpriteOf(*window);
        if (!sprite || records.empty())
            return;
        // A frame drawn again in a part the board does not reach: walking every tile would
        // draw nothing that shows.
        const Engine::GUISystem* const system = window->GetGUISystem();
        // Without a renderer no clip is known and the whole list is drawn.
        const Engine::IRenderer* const renderer = system ? system->GetRenderer() : nullptr;
        if (renderer && renderer->FrameClipMisses(recordBounds))
            return;
        ++tileWalks;
        // A part of the frame (a clock's turn over the board, a hover) shows a few tiles: the
        // others would be handed to the sprite only for the clip to throw them away.
        const bool part = renderer && renderer->HasFrameClip();
        Engine::SpriteParam previous;
        // A window chain with a pass colour is drawn with default sprite parameters. previous
        // receives the ones in force and is set again after the loop, so the loop must not be left
        // by a return.
        const bool plain = HasOwnPassColour(*window);
        if (plain)
            sprite->SetSpriteParam(previous, Engine::SpriteParam());
        const float glow = hintGlow ? *hintGlow : 0.0f;
        const bool dimBlocked = settings->showNotMoveable;
        for (const Entry& entry : drawList)
        {
            if (part && renderer->FrameClipMisses(recordBoxes[entry.record]))
                continue;
            const DrawItem& item = *entry.item;
            Engine::SpriteQuad& quad = records[entry.record];
            // Painting in every walk also wipes out the alpha that a HINT quad received in an
            // earlier frame. An item that is not free takes its second colour only while
            // showNotMoveable is on.
            Paint(quad, (item.freeNow || !dimBlocked) ? item.normal.color : item.notMoveable.color);
            bool draw = true;
            // The flags are read from the tile or place itself, so selecting or hovering needs a
            // redraw but no rebuild. A selected tile shows its mark instead of its hover, and a
            // place shows neither mark nor hint. Faces, slices and shadows are drawn without a
            // condition.
            switch (item.kind)
            {
            case DrawItemKind::MARK:
                draw = item.tileItem && item.tile->selected;
                break;
            case DrawItemKind::HOVER:
                draw = item.tileItem ? (item.tile->hover && !item.tile->selected) : item.place->hover;
                break;
            case DrawItemKind::HINT:
                draw = glow != 0.0f && item.tileItem && item.tile->hint;
                if (draw)
                    for (Engine::SpriteVertex& vertex : quad.vertices)
                        vertex.color.a = glow;
                break;
            default:
                break;
            }
            if (draw)
            {
                sprite->DrawQuad(quad, 0);
                ++quadsDrawn;
            }
        }
        if (plain)
        {
            Engine::SpriteParam ignored;
            sprite->SetSpriteParam(ignored, previous);
        }
    }

    // Walks the draw list backwards, so the first match is the one drawn on top. out is written
    // only on a hit, and its item pointer is good only until the next rebuild.
    bool SteinDrawer::HitTest(Entry& out, const Vector& point)
    {
        Rebuild();
        Engine::ReadWriteLock::SharedScope guard(lock);
        if (!window)
            return false;
        for (auto entry = drawList.rbegin(); entry != drawList.rend(); ++entry)
        {
            const DrawItem& item = *entry->item;
            // Tiles of included drawers are in the list as well but belong to another drawer.
            // removed is read live, so a tile taken off since the last build no longer answers.
            if (item.kind != DrawItemKind::FACE || item.drawer != this || !item.tileItem || item.tile->removed)
                continue;
            // The quad itself is tested rather than its bounding box, so the empty corners around
            // a turned tile do not count as hits.
            if (records[entry->record].GetPositionQuad().Contains(point))
            {
                out = *entry;
                return true;
            }
        }
        return false;
    }

    // any carries over between calls, which lets a caller gather several tiles in one area, while
    // the result speaks for this tile alone. Quads of every kind count, shadows and overlays
    // included.
    bool SteinDrawer::AddTileArea(Engine::RECTANGLE<float>& area, bool& any, const Stein& tile)
    {
        Rebuild();
        Engine::ReadWriteLock::SharedScope guard(lock);
        bool found = false;
        for (const Entry& entry : drawList)
        {
            if (!entry.item->tileItem || entry.item->tile != &tile)
                continue;
            const Engine::RECTANGLE<float> quad = records[entry.record].GetPositionQuad().GetBoundingRect();
            if (any)
                area.Unite(quad);
            else
                area = quad;
            any = found = true;
        }
        return found;
    }

    // The same backward walk as HitTest, but over the faces that places have built; out again
    // holds only until the next rebuild.
    bool SteinDrawer::HitTestPlace(Entry& out, const Vector& point)
    {
        Rebuild();
        Engine::ReadWriteLock::SharedScope guard(lock);
        if (!window)
            return false;
        for (auto entry = drawList.rbegin(); entry != drawList.rend(); ++entry)
        {
            const DrawItem& item = *entry->item;
            if (item.kind != DrawItemKind::FACE || item.drawer != this || item.tileItem)
                continue;
            if (records[entry->record].GetPositionQuad().Contains(point))
            {
                out = *entry;
                return true;
            }
        }
        return false;
    }

    void SteinDrawer::GetBoardRect(Engine::RECTANGLE<float>& out, const bool& onlyPresent)
    {
        bool found = false;
        Engine::RECTANGLE<float> box;
        const auto add = [&](const float& x, const float& y, const float& layer) {
            // A tile fills one unit cell, widened on all sides by an eighth per layer. At x 2, y 3
            // and layer 2, e is 0.25 and the rectangle runs from (1.75, 2.75) to (3.25, 4.25).
            const float e = 0.125f * layer;
            const Engine::RECTANGLE<float> one(x - e, y - e, x + 1.0f + e, y + 1.0f + e);
            if (found)
                box.Unite(one);
            else
                box = one;
            found = true;
        };
        if (tiles)
            for (const Stein* tile : *tiles)
                if (!onlyPresent || !tile->removed)
                {
                    const PosRotEbene& pose = tile->GetTargetPose();
                    add(pose.x, pose.y, pose.ebene);
                }
        if (places)
            for (const BoardPlace& place : *places)
                if (!onlyPresent || place.framed || place.pose.alpha != 0.0f)
                    add(place.pose.x, place.pose.y, place.pose.ebene);
        // lastRect is all zeros until some call has found a tile or place. rectangleKnown is left
        // alone, so an empty board does not use up the first rectangle.
        if (!found)
        {
            // The first rectangle stays: the camera frames the full board with it.
            out = lastRect;
            return;
        }
        // Without a tile set the step is 1 and the result stays in board units.
        const Vector step = settings->HasSteinSet() ? settings->GetSteinSet()->GetShift() : Vector(1.0f, 1.0f);
        box.left *= step[0];
        box.right *= step[0];
        box.top *= step[1];
        box.bottom *= step[1];
        lastRect = box;
        // Fixed once, by whichever call first finds something, and with that call's choice of
        // onlyPresent.
        if (!rectangleKnown)
        {
            firstRect = box;
            rectangleKnown = true;
        }
        out = box;
    }

    // Calls GetBoardRect only for its side effect of filling firstRect. On a board that has been
    // empty so far the result is the zero rectangle, and a later call tries again.
    void SteinDrawer::GetFirstBoardRect(Engine::RECTANGLE<float>& out)
    {
        if (!rectangleKnown)
        {
            Engine::RECTANGLE<float> ignored;
            GetBoardRect(ignored, true);
        }
        out = firstRect;
    }

    void SteinDrawer::AddDrawer(std::shared_ptr<SteinDrawer> drawer)
    {
        // Including itself would send IsDirty into endless recursion.
        if (!drawer || drawer.get() == this)
            return;
        // std::move is only a cast; the pointer is taken by the assignment, after the key has been
        // read. Adding a drawer twice keeps one entry. The map is ordered by address, not by order
        // of adding, which decides full ties in the sort.
        included[drawer.get()] = std::move(drawer);
        dirty = true;
    }
}
