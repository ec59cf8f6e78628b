/*
 * Turns the pose of a tile or of an unoccupied place into the textured quads that draw it.
 * BuildDrawItems of both classes follows one path: a Mapping made from the view and the active
 * tile set places rectangles at chosen heights, the colour helpers prepare a normal and a dimmed
 * tint, and a Builder appends the items to the caller's list. The number of slices follows from
 * how far apart the bottom and the top lie on the screen. GetScreenRect and SetPoseFromScreenRect
 * use the same Mapping forwards and backwards, so its formula must be changed in both directions
 * at once.
 */
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/BoardPlace.h"
#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/board/SteinSet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Where the quads of a tile lie: a pose at a height h (a layer value) maps to the rectangle
// C + p(h) * (Z * (S * (x, y) + h * D) - (C - O)) of size p(h) * Z * W * scale, turned about its
// centre, with p(h) = 1 + SCALEMULTEBENE * h under perspective and 1 without.
namespace Mahjongg
{
    namespace
    {
        struct Mapping
        {
            cml::vector2f zoom;
            cml::vector2f offset;
            cml::vector2f origin;
            cml::vector2f shift;
            cml::vector2f size;
            cml::vector2f step;
            bool perspective;
            float perLayer;

            Mapping(const cml::vector2f& zoom, const cml::vector2f& offset, const cml::vector2f& origin,
                    const cml::vector2f& shift, const MahjonggPropertys& settings)
                : zoom(zoom), offset(offset), origin(origin), shift(shift), size(settings.GetSteinSet()->GetSize()),
                  step(settings.GetSteinSet()->GetShift()), perspective(settings.usePerspective),
                  perLayer(settings.scaleMultEbene)
            {
            }

            // With perLayer 0.1, height 0 gives 1 and height 2 gives 1.2. A negative perLayer can
            // bring the result to 0, which SetPoseFromScreenRect tests for before it divides.
            float Scale(const float& h) const { return perspective ? 1.0f + perLayer * h : 1.0f; }

            // Without perspective the origin cancels out. On one axis, zoom 2, offset 10, step 40,
            // x 3, shift 5 and h 1 give 10 + 2 * (120 + 5) = 260. With origin 100 and p = 1.1 the
            // corner moves away from the origin, to 100 + 1.1 * (250 - 90) = 276.
            Engine::RECTANGLE<float> Rect(const PosRotEbene& pose, const float& h) const
            {
                const float p = Scale(h);
                const cml::vector2f extent(p * zoom[0] * size[0] * pose.scale, p * zoom[1] * size[1] * pose.scale);
                // The corner does not depend on pose.scale, so a scaled tile grows away from it
                // and the inverse can solve scale and position separately.
                const cml::vector2f corner(
                    origin[0] + p * (zoom[0] * (step[0] * pose.x + h * shift[0]) - (origin[0] - offset[0])),
                    origin[1] + p * (zoom[1] * (step[1] * pose.y + h * shift[1]) - (origin[1] - offset[1])));
                return {corner, extent};
            }

            // The pose holds its rotation in degrees, the transform gets radians. The pivot is
            // relative to the size and so stays the centre at whatever scale.
            Engine::Transform2D Place(const PosRotEbene& pose, const float& h) const
            {
                return Engine::Transform2D(Rect(pose, h), pose.rotation * std::numbers::pi_v<float> / 180.0f,
                                           cml::vector2f(0.5f, 0.5f), Engine::Transform2DFlags::RELATIV_TO_SIZE);
            }
        };

        struct Colours
        {
            Engine::SpriteDrawParams normal;
            Engine::SpriteDrawParams notMoveable;
        };

        Engine::SpriteDrawParams WithColour(const Engine::ColorRGBA& colour)
        {
            Engine::SpriteDrawParams params;
            params.color = colour;
            return params;
        }

        Colours TileColours(const Engine::ColorRGBA& board, const float& alpha, const MahjonggPropertys& settings)
        {
            Engine::ColorRGBA normal = board;
            normal.a *= alpha;
            Engine::ColorRGBA dimmed = board * settings.notMoveableColor;
            dimmed.a *= alpha;
            return {WithColour(normal), WithColour(dimmed)};
        }

        // Below an alpha of 0.99 the shadow turns fully transparent at once instead of fading with
        // the tile; its item is still added. Both tints are equal, so a blocked tile's shadow is
        // not dimmed.
        Colours ShadowColours(const Colours& colours, const float& alpha)
        {
            const Engine::SpriteDrawParams shadow =
                alpha >= 0.99f ? colours.normal : WithColour(Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
            return {shadow, shadow};
        }

        // Under perspective the four corners move by different amounts; the longest way counts, so
        // that the slices are dense enough for the widest gap.
        float Corner(const Engine::QUAD<float>& a, const Engine::QUAD<float>& b)
        {
            float longest = 0.0f;
            for (const auto& [p, q] : {std::pair{a.P0, b.P0}, {a.P1, b.P1}, {a.P2, b.P2}, {a.P3, b.P3}})
                longest = std::max(longest, std::hypot(p[0] - q[0], p[1] - q[1]));
            return longest;
        }

        // One slice for every sliceEveryNPixel of length, rounded down: a length of 37 with one
        // every 5 gives 7.4 and so 7 slices, if the bounds allow it. The outer max lets the
        // minimum win over a smaller maximum.
        unsigned SliceCount(const float& length, const MahjonggPropertys& settings)
        {
            const float every = static_cast<float>(std::max(settings.sliceEveryNPixel.current, 1u));
            const float most = static_cast<float>(std::min(settings.maxSlices.current, MahjonggPropertys::kMaxSlices));
            const float least = static_cast<float>(std::min(settings.minSlices.current, MahjonggPropertys::kMaxSlices));
            const float n = std::max(least, std::min(length / every, most));
            return n > 0.0f ? static_cast<unsigned>(n) : 0u;
        }

        // Keeps slices off both ends of the tile. The lowest, at 0.005, stays above the shadow at
        // 0.0001 and a covered tile's cap at 0.001; the highest, at 0.995, stays below an upright
        // tile's cap at 0.999.
        float Inside(const float& f)
        {
            return std::clamp(f, 0.005f, 0.995f);
        }

        // The shared builder of tiles and ghost places: the caller says what the tile looks like.
        struct Builder
        {
            const Mapping& map;
            const PosRotEbene& pose;
            std::vector<SteinDrawItem>& items;
            SteinDrawer* drawer;
            // One of tile and place is set and the other null; Add picks the item's constructor by
            // tile.
            Stein* tile;
            BoardPlace* place;
            bool freeNow;
            bool freeAtRest;
            float distance;

            void Add(const Engine::Transform2D& placement, const Colours& colours,
                     std::weak_ptr<Engine::Texture2D> texture, const float& height, const DrawItemKind& kind)
            {
                if (tile)
                    items.emplace_back(placement, colours.normal, colours.notMoveable, std::move(texture), height, tile,
                                       kind, freeNow, freeAtRest, distance, drawer);
                else
                    items.emplace_back(placement, colours.normal, colours.notMoveable, std::move(texture), height,
                                       place, kind, freeNow, freeAtRest, distance, drawer);
            }

            // The n slices and one per side-list entry; reversed for a covered tile in its own look.
            void Slices(const unsigned& n, const std::vector<DepthSlice>& sides, const Colours& colours,
                        const SteinSet& set, const int& kind, const bool& reversed)
            {
                // With n = 4 the heights are 0.005, 0.25, 0.5 and 0.75, or reversed 0.995, 0.75,
                // 0.5 and 0.25. With n = 0 the loop does not run, so nothing is divided by zero.
                for (unsigned i = 0; i < n; ++i)
                {
                    const float f = Inside(static_cast<float>(i) / static_cast<float>(n));
                    const float at = reversed ? Inside(static_cast<float>(n - i) / static_cast<float>(n)) : f;
                    // The texture is looked up by f, not by at: a reversed tile reads its list
                    // from the start while its heights go down.
                    Add(map.Place(pose, pose.ebene + at), colours, set.GetSliceTexture(kind, reversed, f),
                        pose.ebene + at, DrawItemKind::SLICE);
                }
                for (const DepthSlice& side : sides)
                {
                    // An entry is drawn at the lower edge of its stretch. Turned over, the stretch
                    // from 0.2 to 0.6 becomes 0.4 to 0.8, so that edge is 1 - endAt = 0.4.
                    const float at = reversed ? Inside(1.0f - side.endAt) : Inside(side.start);
                    Add(map.Place(pose, pose.ebene + at), colours, side.texture, pose.ebene + at, DrawItemKind::SLICE);
                }
            }

            void Overlays(const Engine::Transform2D& face, const Colours& colours, const SteinSet& set)
            {
                // Both tints are the normal one, so the overlays of a tile that can not be moved
                // are not dimmed. The three are added whatever the tile's flags say.
                const Colours overlay{colours.normal, colours.normal};
                Add(face, overlay, set.GetTipTexture(), pose.ebene + 1.0f, DrawItemKind::HINT);
                Add(face, overlay, set.GetHoverTexture(), pose.ebene + 1.0f, DrawItemKind::HOVER);
                Add(face, overlay, set.GetMarkTexture(), pose.ebene + 1.0f, DrawItemKind::MARK);
            }
        };

        // Both colour sets share their alpha among the slices and everything drawn after them.
        void ShareAlpha(Colours& colours, const size_t& pieces)
        {
            // Translucent pieces add up where they overlap, so each gets only a part: an alpha of
            // 0.5 over 4 slices and 1 side entry becomes 0.1. Opaque colours stay as they are.
            if (colours.normal.color.a >= 1.0f || pieces == 0)
                return;
            colours.normal.color.a /= static_cast<float>(pieces);
            colours.notMoveable.color.a /= static_cast<float>(pieces);
        }

        // Measures from the board sum moved against the layer shift. A sum of (10, 8) and a shift
        // of (0.05, 0.02) give the point (5, 6), which is 5 away from a pose at (2, 2).
        float Distance(const MahjonggPropertys& settings, const cml::vector2f& shift, const PosRotEbene& pose)
        {
            const float lx = settings.boardSum[0] - 100.0f * shift[0];
            const float ly = settings.boardSum[1] - 100.0f * shift[1];
            return std::hypot(lx - pose.x, ly - pose.y);
        }
    }

    void Stein::BuildDrawItems(const cml::vector2f& zoom, const cml::vector2f& offset, const cml::vector2f& origin,
                               const Engine::ColorRGBA& boardColor, const cml::vector2f& layerShift,
                               std::vector<SteinDrawItem>& items, SteinDrawer* drawer)
    {
        const PosRotEbene pose = GetPose();
        // An invisible tile adds no items, and screenQuad keeps its value from the last drawing.
        if (pose.alpha == 0.0f)
            return;
        const SteinSet& set = *settings->GetSteinSet();
        const Mapping map(zoom, offset, origin, layerShift, *settings);
        Colours colours = TileColours(boardColor, pose.alpha, *settings);
        const bool hidden = facesHidden && *facesHidden && !covered;
        const std::shared_ptr<MahjonggTyp> typ = GetTyp();
        // The neutral look needs no type, so a tile whose type the active set lacks is still drawn
        // while the faces are hidden.
        if (!hidden && !typ)
            return;
        Builder build{map,           pose,         items,
                      drawer,        this,         nullptr,
                      IsFree(false), IsFree(true), Distance(*settings, layerShift, pose)};

        const Engine::Transform2D shadow = map.Place(pose, pose.ebene + 0.0001f);
        // Added before ShareAlpha, so the shadow takes the undivided colours; slices, cap, face
        // and overlays take the shared ones.
        build.Add(shadow, ShadowColours(colours, pose.alpha), set.GetShadowTexture(), pose.ebene + 0.0001f,
                  DrawItemKind::SHADOW);
        const Engine::Transform2D face = map.Place(pose, pose.ebene + 1.0f);
        // Set before the slices, because their count is measured from it. It is the top of the
        // tile even when covered, although the face is then drawn at the bottom.
        screenQuad = face.GetQuad();

        const int ownKind = static_cast<int>(kind);
        const bool reversed = !hidden && covered;
        if (settings->maxSlices.current != 0)
        {
            const unsigned n = SliceCount(Corner(screenQuad, shadow.GetQuad()), *settings);
            // A hidden tile borrows the slices of kind 0, so its sides do not give its kind away.
            const std::vector<DepthSlice>& sides = hidden ? set.GetSlices(0, false) : set.GetSlices(ownKind, covered);
            ShareAlpha(colours, sides.size() + n);
            build.Slices(n, sides, colours, set, hidden ? 0 : ownKind, reversed);
        }

        if (hidden)
        {
            build.Add(face, colours, set.GetNeutralTexture(), pose.ebene + 1.0f, DrawItemKind::FACE);
            build.Overlays(face, colours, set);
            return;
        }
        const std::weak_ptr<Engine::Texture2D> cap = typ->GetPrecapTexture(ownKind);
        if (covered)
        {
            // Turned over, the face lies at the bottom with the cap 0.001 above it, the reverse of
            // the upright order below. No overlays are added, so a covered tile shows no hint,
            // hover or mark.
            const Engine::Transform2D low = map.Place(pose, pose.ebene);
            build.Add(low, colours, typ->GetTexture(ownKind), pose.ebene, DrawItemKind::FACE);
            if (!cap.expired())
                build.Add(low, colours, cap, pose.ebene + 0.001f, DrawItemKind::FACE);
            return;
        }
        if (!cap.expired())
            build.Add(face, colours, cap, pose.ebene + 1.0f - 0.001f, DrawItemKind::FACE);
        build.Add(face, colours, typ->GetTexture(ownKind), pose.ebene + 1.0f, DrawItemKind::FACE);
        build.Overlays(face, colours, set);
    }

    // Uses the layer height without the face's + 1 and leaves the rotation out, so the result
    // differs from the bounds of screenQuad.
    Engine::RECTANGLE<float> Stein::GetScreenRect(const cml::vector2f& zoom, const cml::vector2f& offset,
                                                  const cml::vector2f& origin, const cml::vector2f& layerShift) const
    {
        const PosRotEbene& pose = GetPose();
        return Mapping(zoom, offset, origin, layerShift, *settings).Rect(pose, pose.ebene);
    }

    // Undoes Mapping::Rect axis by axis. With the numbers given there, a corner of 276 leads to
    // (276 - 100) / 1.1 + 90 = 250, then 250 / 2 - 5 = 120 and 120 / 40 = 3, the x it came from.
    // No height is asked for, because one scale sets both extents.
    void Stein::SetPoseFromScreenRect(const float& x, const float& y, const float& width, const cml::vector2f& zoom,
                                      const cml::vector2f& offset, const cml::vector2f& origin,
                                      const cml::vector2f& layerShift)
    {
        const Mapping map(zoom, offset, origin, layerShift, *settings);
        PosRotEbene pose = GetPose();
        const float h = pose.ebene;
        const float p = map.Scale(h);
        const float across = p * zoom[0] * map.size[0];
        if (across != 0.0f)
            pose.scale = width / across;
        const float corner[2] = {x, y};
        float* const position[2] = {&pose.x, &pose.y};
        for (int axis = 0; axis < 2; ++axis)
        {
            const float scaled = zoom[axis] * map.step[axis];
            // An axis that can not be inverted keeps its old position instead of dividing by zero.
            if (p == 0.0f || scaled == 0.0f)
                continue;
            const float inZoom = (corner[axis] - origin[axis]) / p + (origin[axis] - offset[axis]);
            *position[axis] = (inZoom / zoom[axis] - h * layerShift[axis]) / map.step[axis];
        }
        // Two equal frames make the current and the target pose the same. The time must be set
        // afterwards, because setKeyFrames starts the track at 0.
        setKeyFrames({{pose, 0.0f}, {pose, 1.0f}});
        // The pose is held, not about to be reached: the track stands at its end.
        track.SetTime(1.0f);
        poseChanged = true;
    }

    // An unoccupied place has no type to show, so it takes the neutral face and the slices of kind
    // 0. Both free flags come from blocked.
    void BoardPlace::BuildDrawItems(const cml::vector2f& zoom, const cml::vector2f& offset, const cml::vector2f& origin,
                                    const Engine::ColorRGBA& boardColor, const cml::vector2f& layerShift,
                                    std::vector<SteinDrawItem>& items, SteinDrawer* drawer)
    {
        if (occupied)
            return;
        const SteinSet& set = *settings->GetSteinSet();
        const Mapping map(zoom, offset, origin, layerShift, *settings);
        Builder build{
            map, pose, items, drawer, nullptr, this, !blocked, !blocked, Distance(*settings, layerShift, pose)};
        if (pose.alpha != 0.0f)
        {
            Colours colours = TileColours(boardColor, pose.alpha, *settings);
            const Engine::Transform2D shadow = map.Place(pose, pose.ebene + 0.0001f);
            const Engine::Transform2D face = map.Place(pose, pose.ebene + 1.0f);
            build.Add(face, colours, set.GetNeutralTexture(), pose.ebene + 1.0f, DrawItemKind::FACE);
            build.Add(shadow, ShadowColours(colours, pose.alpha), set.GetShadowTexture(), pose.ebene + 0.0001f,
                      DrawItemKind::SHADOW);
            build.Overlays(face, colours, set);
            // The slices come last here, so only they take the shared alpha; face, shadow and
            // overlays were added with the full one.
            if (settings->maxSlices.current != 0)
            {
                const unsigned n = SliceCount(Corner(face.GetQuad(), shadow.GetQuad()), *settings);
                const std::vector<DepthSlice>& sides = set.GetSlices(0, false);
                ShareAlpha(colours, sides.size() + n);
                build.Slices(n, sides, colours, set, 0, false);
            }
            return;
        }
        const bool onGround = pose.ebene == 0.0f;
        const bool supported =
            std::all_of(below.begin(), below.end(), [](const BoardPlace* under) { return under->occupied; });
        if (!onGround || !supported)
            return;
        // The pose's alpha is 0 on this path, so the tint is built from the board colour alone;
        // TileColours would make it fully transparent.
        const Engine::ColorRGBA faint = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.25f) * boardColor;
        build.Add(map.Place(pose, pose.ebene + 0.0001f),
                  {WithColour(faint), WithColour(faint * settings->notMoveableColor)}, set.GetShadowTexture(),
                  pose.ebene + 0.0001f, DrawItemKind::SHADOW);
    }

    // The quad is computed once and does not follow later changes of placement. The tile is passed
    // as a plain pointer, so it must outlive the item.
    SteinDrawItem::SteinDrawItem(const Engine::Transform2D& placement, const Engine::SpriteDrawParams& normal,
                                 const Engine::SpriteDrawParams& notMoveable, std::weak_ptr<Engine::Texture2D> texture,
                                 const float& height, Stein* tile, const DrawItemKind& kind, const bool& freeNow,
                                 const bool& freeAtRest, const float& distance, SteinDrawer* drawer)
        : placement(placement), quad(placement.GetQuad()), normal(normal), notMoveable(notMoveable),
          texture(std::move(texture)), height(height), tileItem(true), tile(tile), kind(kind), freeNow(freeNow),
          freeAtRest(freeAtRest), distance(distance), drawer(drawer)
    {
    }

    SteinDrawItem::SteinDrawItem(const Engine::Transform2D& placement, const Engine::SpriteDrawParams& normal,
                                 const Engine::SpriteDrawParams& notMoveable, std::weak_ptr<Engine::Texture2D> texture,
                                 const float& height, BoardPlace* place, const DrawItemKind& kind, const bool& freeNow,
                                 const bool& freeAtRest, const float& distance, SteinDrawer* drawer)
        : placement(placement), quad(placement.GetQuad()), normal(normal), notMoveable(notMoveable),
          texture(std::move(texture)), height(height), tileItem(false), place(place), kind(kind), freeNow(freeNow),
          freeAtRest(freeAtRest), distance(distance), drawer(drawer)
    {
    }
}
