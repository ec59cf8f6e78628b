#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/mahjongg/board/BoardPlace.h"
#include "game/mahjongg/draw/DrawItem.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Mahjongg
{
    class MahjonggPropertys;
    class SteinSet;
    class Stein;

    // Draws one board into one GUI window: keeps the view the camera animates, rebuilds a sorted
    // list of quads when anything on the board changed, draws it with the colour and overlay
    // decisions of the frame, answers the hit test and reports the board's rectangle.
    class SteinDrawer : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using DrawItem = SteinDrawItem;
        using Vector = cml::vector2f;
        using VectorInterpolation = Engine::LinearInterpolation<Vector, float>;

        // Where a drawn quad came from: its vertex record and its item.
        struct Entry
        {
            size_t record = 0;
            const DrawItem* item = nullptr;
        };

        // tiles, places and hintGlow belong to the level and outlive the drawer.
        SteinDrawer(std::vector<Stein*>* tiles, std::vector<BoardPlace>* places, const float* hintGlow,
                    std::shared_ptr<MahjonggPropertys> settings);
        ~SteinDrawer() override;

        SteinDrawer(const SteinDrawer&) = delete;
        SteinDrawer& operator=(const SteinDrawer&) = delete;

        void SetWindow(std::shared_ptr<Engine::GUIWindow> window);
        const std::shared_ptr<Engine::GUIWindow>& GetWindow() const { return window; }

        // Speed 0, or a negative speed while the value stands, jumps to the target.
        void SetZoom(const Vector& target, const float& speed);
        void SetOffset(const Vector& target, const float& speed);
        void SetOrigin(const Vector& target, const float& speed);
        void SetLayerShift(const Vector& target, const float& speed);
        BoardView GetView() const;

        void Update(const double& dt);
        // Whether zoom, offset, origin or layer shift still glide towards their targets.
        bool IsMoving() const;
        // Builds the items, the draw list and the vertex records anew when dirty.
        void Rebuild();
        void Render();
        // The topmost face of a present tile of this drawer under the point.
        bool HitTest(Entry& out, const Vector& point);
        bool HitTestPlace(Entry& out, const Vector& point);
        // Adds to area (any: whether it holds something yet) where the tile's quads lie on
        // screen, as drawn now; false when none of them is drawn.
        bool AddTileArea(Engine::RECTANGLE<float>& area, bool& any, const Stein& tile);
        // The board's extent in board units scaled by the tile set's step; every tile (and
        // place) when onlyPresent is false. An empty board gives the last rectangle.
        void GetBoardRect(Engine::RECTANGLE<float>& out, const bool& onlyPresent);
        void GetFirstBoardRect(Engine::RECTANGLE<float>& out);
        void AddDrawer(std::shared_ptr<SteinDrawer> drawer);

        void LockShared() { lock.LockShared(); }
        void LockExclusive() { lock.LockExclusive(); }
        void UnlockShared() { lock.UnlockShared(); }
        void UnlockExclusive() { lock.UnlockExclusive(); }

        // Set by whoever changed what the drawer shows.
        void SetDirty();
        bool IsDirty() const;

        // The fractions (left, right, top, bottom) of the window the camera fits the board into.
        Engine::RECTANGLE<float> fitArea{1.0f, 1.0f, 1.0f, 1.0f};
        bool visible = true;

        const std::vector<DrawItem>& GetItems() const { return items; }
        const std::vector<Entry>& GetDrawList() const { return drawList; }
        const std::vector<Engine::SpriteQuad>& GetRecords() const { return records; }
        // How often the items were built, for those who check that a clean board is not rebuilt.
        size_t GetRebuildCount() const { return rebuilds; }
        // How often a render went over the tiles to draw them.
        size_t GetTileWalks() const { return tileWalks; }
        // How many quads the renders handed to the sprite, all walks together.
        size_t GetQuadsDrawn() const { return quadsDrawn; }

    private:
        int32_t onTileSetChanged(SteinSet& set);
        void setVector(VectorInterpolation& value, const Vector& target, const float& speed);
        // The window's colour and alpha as the records take them.
        Engine::ColorRGBA windowColour() const;
        // The items of tiles and places with the given view into items.
        void buildItems(const BoardView& view, const Engine::ColorRGBA& colour, std::vector<DrawItem>& into,
                        SteinDrawer* owner);

        Engine::ReadWriteLock lock;
        std::vector<Stein*>* tiles;
        std::vector<BoardPlace>* places;
        const float* hintGlow;
        bool dirty = true;
        // The window's colour the records were built with.
        Engine::ColorRGBA builtColour{1.0f, 1.0f, 1.0f, 1.0f};
        std::vector<DrawItem> items;
        std::vector<Entry> drawList;
        std::vector<Engine::SpriteQuad> records;
        // Where the records lie on the screen, all of them.
        Engine::RECTANGLE<float> recordBounds{0.0f, 0.0f, 0.0f, 0.0f};
        // Each record's bounding rectangle on the screen, by record.
        std::vector<Engine::RECTANGLE<float>> recordBoxes;
        std::shared_ptr<Engine::GUIWindow> window;
        std::shared_ptr<MahjonggPropertys> settings;
        VectorInterpolation zoom{Vector(1.0f, 1.0f)};
        VectorInterpolation offset{Vector(0.0f, 0.0f)};
        VectorInterpolation origin{Vector(0.0f, 0.0f)};
        VectorInterpolation layerShift{Vector(-100.0f, -100.0f)};
        bool rectangleKnown = false;
        Engine::RECTANGLE<float> lastRect{0.0f, 0.0f, 0.0f, 0.0f};
        Engine::RECTANGLE<float> firstRect{0.0f, 0.0f, 0.0f, 0.0f};
        std::map<SteinDrawer*, std::shared_ptr<SteinDrawer>> included;
        size_t rebuilds = 0;
        size_t tileWalks = 0;
        size_t quadsDrawn = 0;
    };
}
