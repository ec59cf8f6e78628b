/*
 * Checks the geometry of single tiles and board places without a drawer: where they land on the
 * screen and which items they produce, in which order, height, texture and alpha. Tests set up a
 * view and the slice settings, call Build, and inspect the returned list. Building also stores the
 * tile's screenQuad, so some tests build just for that. The fixture turns perspective and slices
 * off, and each test switches on what it examines.
 */
#include "game/mahjongg/board/Stein.h"

#include "game/mahjongg/MahjonggPropertys.h"

#include "../LevelFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Mahjongg::DrawItemKind;
    using Mahjongg::Stein;
    using Item = Mahjongg::SteinDrawItem;

    class GeometryTest : public MahjonggTest::LevelFixture
    {
    protected:
        // With both slice bounds at 0 the lists hold no SLICE items, so tests can name the
        // remaining ones by index.
        GeometryTest()
        {
            settings->usePerspective = false;
            settings->maxSlices = {0, 0, 0};
            settings->minSlices = {0, 0, 0};
        }

        std::unique_ptr<Stein> Tile(float x, float y, int layer, const std::wstring& type = L"T1")
        {
            auto tile = std::make_unique<Stein>(x, y, layer, Mahjongg::SteinKind::NORMAL, 0, &facesHidden, settings);
            tile->typeName = type;
            return tile;
        }

        // Runs the tile through the current view in plain white. As a side effect it updates the
        // tile's screenQuad.
        std::vector<Item> Build(Stein& tile)
        {
            std::vector<Item> items;
            tile.BuildDrawItems(view.zoom, view.offset, view.origin, Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f),
                                view.layerShift, items, nullptr);
            return items;
        }

        static std::vector<DrawItemKind> Kinds(const std::vector<Item>& items)
        {
            std::vector<DrawItemKind> kinds;
            for (const Item& item : items)
                kinds.push_back(item.kind);
            return kinds;
        }

        static size_t Count(const std::vector<Item>& items, DrawItemKind kind)
        {
            return static_cast<size_t>(
                std::count_if(items.begin(), items.end(), [kind](const Item& item) { return item.kind == kind; }));
        }

        // In order: zoom, offset, perspective origin and shift per layer. The shift is not zero,
        // so an item at the wrong height also lands at the wrong place.
        Mahjongg::BoardView view{{1.0f, 1.0f}, {10.0f, 20.0f}, {0.0f, 0.0f}, {-4.0f, -6.0f}};
        bool facesHidden = false;
    };
}

TEST_F(GeometryTest, EveryLayerShiftsByTheZoomedShiftAndPerspectiveScalesAboutTheOrigin)
{
    // GetScreenRect uses the tile's own layer as height, while the face drawn by Build lies one
    // higher, at layer + 1.
    auto tile = Tile(2.0f, 1.0f, 2);
    // O + Z (S (x, y) + h D) at h = 2: (10 + 72 - 8, 20 + 59 - 12), size W.
    Engine::RECTANGLE<float> rect = tile->GetScreenRect(view.zoom, view.offset, view.origin, view.layerShift);
    EXPECT_FLOAT_EQ(rect.left, 74.0f);
    EXPECT_FLOAT_EQ(rect.top, 67.0f);
    EXPECT_FLOAT_EQ(rect.GetWidth(), 44.0f);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 60.0f);

    // From here on offset and shift are zero, leaving the perspective as the sole influence. The
    // face of a layer 2 tile has height 3, so its scale is 1 + 3 x 0.1 = 1.3.
    settings->usePerspective = true;
    settings->scaleMultEbene = 0.1f;
    view.offset = cml::vector2f(0.0f, 0.0f);
    view.layerShift = cml::vector2f(0.0f, 0.0f);
    auto origin = Tile(0.0f, 0.0f, 2);
    const std::vector<Item> items = Build(*origin);
    // The cap is of the same kind but lies 0.001 lower, so the exact height finds the face.
    const auto face = std::find_if(items.begin(), items.end(), [](const Item& item) {
        return item.kind == DrawItemKind::FACE && item.height == 3.0f;
    });
    ASSERT_NE(face, items.end());
    const Engine::RECTANGLE<float> drawn = face->quad.GetBoundingRect();
    EXPECT_FLOAT_EQ(drawn.GetWidth(), 1.3f * 44.0f);
    EXPECT_FLOAT_EQ(drawn.GetHeight(), 1.3f * 60.0f);
    auto away = Tile(1.0f, 1.0f, 2);
    // The items are not needed; the call is made to fill screenQuad. The position scales like the
    // size: 36 becomes 46.8 and 59 becomes 76.7.
    Build(*away);
    const cml::vector2f corner = away->screenQuad.P0;
    EXPECT_FLOAT_EQ(corner[0], 1.3f * 36.0f);
    EXPECT_FLOAT_EQ(corner[1], 1.3f * 59.0f);
}

TEST_F(GeometryTest, ATileBuildsShadowCapFaceAndOverlaysInOrderAndNothingWhenInvisibleOrUnknown)
{
    auto tile = Tile(0.0f, 0.0f, 0);
    std::vector<Item> items = Build(*tile);
    EXPECT_EQ(Kinds(items), (std::vector<DrawItemKind>{DrawItemKind::SHADOW, DrawItemKind::FACE, DrawItemKind::FACE,
                                                       DrawItemKind::HINT, DrawItemKind::HOVER, DrawItemKind::MARK}));
    // The small gap gives cap and face a definite order when items are sorted by height.
    EXPECT_FLOAT_EQ(items[1].height, 1.0f - 0.001f) << "the cap under the face";
    EXPECT_EQ(items[1].texture.lock(), Texture(L"cap"));
    EXPECT_EQ(items[2].texture.lock(), Texture(L"face_a"));
    // Clicks are tested against screenQuad, so it has to match the face as drawn.
    EXPECT_EQ(items[2].quad, tile->screenQuad);
    EXPECT_TRUE(items[0].tileItem && items[0].tile == tile.get());

    // Both key frames have alpha 0, so the tile is invisible at any time on the track.
    tile->SetKeyFrames(
        {{Mahjongg::PosRotEbene(0, 0, 0, 0, 0.0f, 1), 0.0f}, {Mahjongg::PosRotEbene(0, 0, 0, 0, 0.0f, 1), 1.0f}});
    EXPECT_TRUE(Build(*tile).empty()) << "alpha 0";

    // A type the stone set does not know yields no items at all, not even a shadow. With faces
    // hidden the type no longer matters, and one neutral item takes the place of cap and face.
    auto unknown = Tile(0.0f, 0.0f, 0, L"NOPE");
    EXPECT_TRUE(Build(*unknown).empty());
    facesHidden = true;
    items = Build(*unknown);
    ASSERT_EQ(Count(items, DrawItemKind::FACE), 1u);
    EXPECT_EQ(items[1].texture.lock(), Texture(L"neutral"));
}

TEST_F(GeometryTest, SlicesFollowTheirBoundsAndHalfATileSharesItsAlphaWithoutAShadow)
{
    auto tile = Tile(0.0f, 0.0f, 0);
    // Face and shadow lie one layer apart: the shift (-4, -6) is about 7.2 units long.
    settings->maxSlices = {5, 5, 5};
    settings->minSlices = {0, 0, 0};
    // The shift's length is the root of 16 + 36, about 7.2. One slice every 2 pixels makes 3.6,
    // which is cut to 3.
    settings->sliceEveryNPixel = {2, 2, 2};
    EXPECT_EQ(Count(Build(*tile), DrawItemKind::SLICE), 3u + 2u) << "7.2 / 2 slices and two band starts";

    // At one slice per pixel there would be 7, so the maximum of 5 takes over. The two band starts
    // are counted on top of it.
    settings->sliceEveryNPixel = {1, 1, 1};
    EXPECT_EQ(Count(Build(*tile), DrawItemKind::SLICE), 5u + 2u) << "at most MAX_SLICES";

    // Without a shift the side has no length and would need no slices, so the 3 can come from the
    // minimum alone.
    view.layerShift = cml::vector2f(0.0f, 0.0f);
    settings->minSlices = {3, 3, 3};
    EXPECT_EQ(Count(Build(*tile), DrawItemKind::SLICE), 3u + 2u) << "no length, MIN_SLICES";

    // A maximum of 0 beats the minimum of 3 and also removes the two band starts.
    settings->maxSlices = {0, 0, 0};
    EXPECT_EQ(Count(Build(*tile), DrawItemKind::SLICE), 0u);

    settings->maxSlices = {5, 5, 5};
    settings->minSlices = {0, 0, 0};
    view.layerShift = cml::vector2f(-4.0f, -6.0f);
    // A half transparent tile is many layers on top of each other, so its alpha is divided among
    // them to keep the stack from looking solid.
    const Mahjongg::PosRotEbene half(0, 0, 0, 0, 0.5f, 1);
    tile->SetKeyFrames({{half, 0.0f}, {half, 1.0f}});
    const std::vector<Item> items = Build(*tile);
    EXPECT_EQ(items[0].kind, DrawItemKind::SHADOW);
    // The shadow stays in the list at alpha 0, so the other items keep their positions.
    EXPECT_EQ(items[0].normal.color.a, 0.0f);
    // 5 slices and 2 band starts: 0.5 / 7 for everything after the shadow.
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_FLOAT_EQ(items[i].normal.color.a, 0.5f / 7.0f) << i;
}

TEST_F(GeometryTest, ACoveredTileShowsItsFaceBelowItsCapAndNoOverlays)
{
    auto tile = Tile(0.0f, 0.0f, 1);
    // Covering lowers the face to the tile's base, height 1 instead of 2 on this layer, and puts
    // the cap 0.001 above it. The cap therefore hides the face.
    tile->covered = true;
    const std::vector<Item> items = Build(*tile);
    EXPECT_EQ(Kinds(items), (std::vector<DrawItemKind>{DrawItemKind::SHADOW, DrawItemKind::FACE, DrawItemKind::FACE}));
    EXPECT_FLOAT_EQ(items[1].height, 1.0f);
    EXPECT_EQ(items[1].texture.lock(), Texture(L"face_a"));
    EXPECT_FLOAT_EQ(items[2].height, 1.001f);
    EXPECT_EQ(items[2].texture.lock(), Texture(L"cap"));
}

TEST_F(GeometryTest, AnEmptyLitPlaceIsAGhostAndAnEmptyGroundPlaceAFaintShadow)
{
    Mahjongg::BoardPlace ghost(Mahjongg::PosRotEbene(1, 1, 1, 0, 1, 1), settings);
    // An empty place stands in for the missing tile: it gets a neutral face and overlays, but its
    // items are not marked as belonging to a tile. The shadow follows the face here, unlike in a
    // tile's list.
    ghost.occupied = false;
    std::vector<Item> items;
    const Engine::ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    ghost.BuildDrawItems(view.zoom, view.offset, view.origin, white, view.layerShift, items, nullptr);
    EXPECT_EQ(Kinds(items), (std::vector<DrawItemKind>{DrawItemKind::FACE, DrawItemKind::SHADOW, DrawItemKind::HINT,
                                                       DrawItemKind::HOVER, DrawItemKind::MARK}));
    EXPECT_EQ(items[0].texture.lock(), Texture(L"neutral"));
    EXPECT_FALSE(items[0].tileItem);

    // On layer 0 with alpha 0 there is no ghost. The shadow's 0.25 is a value of its own, as the
    // pose's alpha would make it invisible.
    Mahjongg::BoardPlace ground(Mahjongg::PosRotEbene(0, 0, 0, 0, 0, 1), settings);
    ground.occupied = false;
    items.clear();
    ground.BuildDrawItems(view.zoom, view.offset, view.origin, white, view.layerShift, items, nullptr);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, DrawItemKind::SHADOW);
    EXPECT_FLOAT_EQ(items[0].normal.color.a, 0.25f);

    // Once a tile stands on the ground place, the place adds nothing, so no second shadow appears
    // under the tile's own.
    ground.occupied = true;
    items.clear();
    ground.BuildDrawItems(view.zoom, view.offset, view.origin, white, view.layerShift, items, nullptr);
    EXPECT_TRUE(items.empty());
}

TEST_F(GeometryTest, SettingThePoseFromAScreenRectangleInvertsTheScreenRectangle)
{
    for (const bool perspective : {false, true})
    {
        settings->usePerspective = perspective;
        settings->scaleMultEbene = 0.1f;
        // Unequal zooms, a shifted origin and a layer shift together, so that a term missing from
        // the inverse cannot cancel out.
        view = {{0.8f, 0.7f}, {15.0f, -3.0f}, {200.0f, 100.0f}, {-3.0f, -5.0f}};
        auto tile = Tile(0.0f, 0.0f, 3);
        // Takes left, top and width. The width alone fixes the scale, and the height follows from
        // the tile's proportions, so it is not compared. Position and scale are solved for the
        // tile's current layer, which stays 3.
        tile->SetPoseFromScreenRect(321.0f, 123.0f, 50.0f, view.zoom, view.offset, view.origin, view.layerShift);
        const Engine::RECTANGLE<float> rect = tile->GetScreenRect(view.zoom, view.offset, view.origin, view.layerShift);
        // The way back multiplies what was divided before, so float rounding calls for a
        // tolerance.
        EXPECT_NEAR(rect.left, 321.0f, 1e-3f);
        EXPECT_NEAR(rect.top, 123.0f, 1e-3f);
        EXPECT_NEAR(rect.GetWidth(), 50.0f, 1e-3f);
        EXPECT_FLOAT_EQ(tile->GetPose().ebene, 3.0f);
        EXPECT_TRUE(tile->poseChanged);
        EXPECT_FLOAT_EQ(tile->track.time, 1.0f) << "the pose is held, not about to be reached";
        EXPECT_TRUE(tile->track.IsAtEnd());
    }
}

TEST_F(GeometryTest, SliceCountsBeyondTheBoundAndAZeroPixelStepAreReadAsTheBoundWithOneLineEach)
{
    // Has to exist before the settings are loaded, because it collects the lines written while it
    // is alive.
    MahjonggTest::LogLines log;
    settings->LoadSteinSets(
        MahjonggTest::Parse(L"<S MAX_SLICES=\"8 1000\" MIN_SLICES=\"70\" SLICE_EVERY_N_PIXEL=\"0\"/>"));
    EXPECT_EQ(settings->maxSlices.low, 8u);
    EXPECT_EQ(settings->maxSlices.high, Mahjongg::MahjonggPropertys::kMaxSlices);
    EXPECT_EQ(settings->minSlices.current, Mahjongg::MahjonggPropertys::kMaxSlices);
    EXPECT_EQ(settings->sliceEveryNPixel.current, 1u);
    EXPECT_EQ(log.Count("MAX_SLICES out of range"), 1u) << log.text;
    EXPECT_EQ(log.Count("MIN_SLICES out of range"), 1u);
    EXPECT_EQ(log.Count("SLICE_EVERY_N_PIXEL out of range"), 1u);

    // The minimum was just read as the bound itself; resetting it shows that the count below is
    // limited by the maximum.
    settings->minSlices = {0, 0, 0};
    // The side is now about 721 units long and would take 721 slices at one per pixel. The result
    // of 64 also shows that the high value is in force, not the low 8.
    view.layerShift = cml::vector2f(-400.0f, -600.0f);
    auto tile = Tile(0.0f, 0.0f, 0);
    EXPECT_EQ(Count(Build(*tile), DrawItemKind::SLICE), 64u + 2u) << "a long side, at most the bound";
}
