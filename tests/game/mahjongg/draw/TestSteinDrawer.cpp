/*
 * Checks the drawer that turns tiles into a sorted list of items, draws them as sprite quads and
 * finds the tile under a point. Tests change tiles directly and call SetDirty, after which the
 * next use rebuilds the list; the rebuild counter shows whether that happened. Rebuilding also
 * sets each tile's screenQuad, which the hit tests depend on. Selection, hover and hint glow are
 * read while drawing, so they show without a rebuild request.
 */
#include "game/mahjongg/draw/SteinDrawer.h"

#include "game/mahjongg/MahjonggPropertys.h"

#include "../LevelFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Mahjongg::DrawItemKind;
    using Mahjongg::PosRotEbene;
    using Mahjongg::Stein;
    using Mahjongg::SteinDrawer;

    void ExpectRect(const Engine::RECTANGLE<float>& rect, float left, float top, float right, float bottom)
    {
        EXPECT_FLOAT_EQ(rect.left, left);
        EXPECT_FLOAT_EQ(rect.top, top);
        EXPECT_FLOAT_EQ(rect.right, right);
        EXPECT_FLOAT_EQ(rect.bottom, bottom);
    }

    class DrawerTest : public MahjonggTest::LevelFixture
    {
    protected:
        // No perspective and a fixed offset, all set with speed 0 so that no glide is under way.
        // Each layer moves 4 to the left and 6 up. There is no camera, so the drawer is given its
        // window directly.
        DrawerTest()
        {
            settings->usePerspective = false;
            drawer = std::make_shared<SteinDrawer>(&tiles, &places, &glow, settings);
            drawer->SetWindow(board);
            drawer->SetOffset(cml::vector2f(100.0f, 100.0f), 0.0f);
            drawer->SetLayerShift(cml::vector2f(-4.0f, -6.0f), 0.0f);
        }
        // The drawer points into the vector, so it is released before the tiles are deleted.
        ~DrawerTest() override
        {
            drawer.reset();
            for (Stein* tile : tiles)
                delete tile;
        }

        // Numbers the tiles by their place in the vector, starting at 0. The vector changes
        // without the drawer noticing, hence SetDirty. Neighbour lists stay empty until Recount is
        // called.
        Stein* Add(float x, float y, int layer, const std::wstring& type = L"T1")
        {
            tiles.push_back(new Stein(x, y, layer, Mahjongg::SteinKind::NORMAL, static_cast<unsigned>(tiles.size()),
                                      &facesHidden, settings));
            tiles.back()->typeName = type;
            drawer->SetDirty();
            return tiles.back();
        }

        void Recount()
        {
            // The lists are emptied first so that a repeated call starts afresh and cannot leave a
            // neighbour listed twice or one that no longer applies.
            for (Stein* tile : tiles)
                for (auto* list : {&tile->left, &tile->right, &tile->onTop, &tile->leftAtRest, &tile->rightAtRest,
                                   &tile->onTopAtRest})
                    list->clear();
            Mahjongg::BaseLevel::computeNeighbours(tiles, 1.25f);
            drawer->SetDirty();
        }

        // Draws one frame and returns just the quads with the given texture. Clearing first keeps
        // earlier frames out of the counts.
        std::vector<Engine::SpriteQuad> Drawn(const wchar_t* texture)
        {
            sprite->quads.clear();
            drawer->Render();
            return sprite->With(Texture(texture));
        }

        std::vector<Stein*> tiles;
        std::vector<Mahjongg::BoardPlace> places;
        // The drawer reads this through a pointer, so a test changes the hint's strength by
        // assigning to it.
        float glow = 0.0f;
        bool facesHidden = false;
        std::shared_ptr<SteinDrawer> drawer;
    };
}

TEST_F(DrawerTest, ItemsOfOneHeightAreDrawnFarBeforeNear)
{
    settings->boardSum = cml::vector2f(0.0f, 0.0f);
    // L = (0, 0) - 100 D = (400, 600): the tile at x 0 is farther than the one at x 1.
    Stein* near = Add(1.0f, 0.0f, 0);
    // Added after the near tile on purpose of the check: plain insertion order would give the
    // wrong answer. Seen from x 400, this tile is 400 away and the other, one step of 36 nearer,
    // is 364.
    Stein* far = Add(0.0f, 0.0f, 0);
    drawer->Rebuild();
    std::vector<const Stein*> faces;
    // Caps are items of kind FACE too, so the texture is what singles out the real faces.
    for (const auto& entry : drawer->GetDrawList())
        if (entry.item->kind == DrawItemKind::FACE && entry.item->texture.lock() == Texture(L"face_a"))
            faces.push_back(entry.item->tile);
    EXPECT_EQ(faces, (std::vector<const Stein*>{far, near}));
}

TEST_F(DrawerTest, OverlaysShowBySelectionHoverAndGlowAndBlockedTilesAreDimmedButNotTheirOverlays)
{
    Stein* left = Add(0.0f, 0.0f, 0);
    Stein* middle = Add(1.0f, 0.0f, 0);
    Add(2.0f, 0.0f, 0);
    // Fills the neighbour lists; without them the middle tile would not count as blocked and
    // nothing would be dimmed.
    Recount();
    EXPECT_TRUE(Drawn(L"mark").empty());
    EXPECT_TRUE(Drawn(L"hover").empty());

    // No SetDirty follows these flags, so the overlays have to be picked by the tile's state at
    // drawing time.
    middle->selected = true;
    middle->hover = true;
    EXPECT_EQ(Drawn(L"mark").size(), 1u);
    EXPECT_TRUE(Drawn(L"hover").empty()) << "a selected tile shows no hover";
    middle->selected = false;
    EXPECT_EQ(Drawn(L"hover").size(), 1u);

    // The middle one is blocked on both sides.
    const Engine::ColorRGBA dim = settings->notMoveableColor;
    // Three faces share one texture, so the count of dimmed ones shows that the two end tiles keep
    // their normal colour.
    std::vector<Engine::SpriteQuad> faces = Drawn(L"face_a");
    ASSERT_EQ(faces.size(), 3u);
    int dimmed = 0;
    for (const auto& face : faces)
        dimmed += face.vertices[0].color.r == dim.r ? 1 : 0;
    EXPECT_EQ(dimmed, 1);
    // The hover flag is still set on the blocked middle tile, which makes this the overlay of a
    // dimmed face.
    const std::vector<Engine::SpriteQuad> hover = Drawn(L"hover");
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(hover[0].vertices[0].color.r, 1.0f) << "overlays keep the normal colour";

    left->hint = true;
    EXPECT_TRUE(Drawn(L"tip").empty()) << "no glow, no hint";
    // The glow is used directly as the hint's alpha: 0.4 here appears in all four corners, while 0
    // draws no quad.
    glow = 0.4f;
    const std::vector<Engine::SpriteQuad> tip = Drawn(L"tip");
    ASSERT_EQ(tip.size(), 1u);
    for (const auto& vertex : tip[0].vertices)
        EXPECT_FLOAT_EQ(vertex.color.a, 0.4f);
}

TEST_F(DrawerTest, TheUpperTileWinsWhereQuadsOverlapAndARemovedTileIsDrawnButNeverHit)
{
    Stein* lower = Add(0.0f, 0.0f, 0);
    Stein* upper = Add(0.5f, 0.0f, 1);
    Recount();
    // The quads read below do not exist until a rebuild has computed them.
    drawer->Rebuild();
    const Engine::RECTANGLE<float> a = lower->screenQuad.GetBoundingRect();
    const Engine::RECTANGLE<float> b = upper->screenQuad.GetBoundingRect();
    // The middle of the area both quads cover. At zoom 1 the lower one spans x 96 to 140 and the
    // upper one 110 to 154, so the point lies at x 125.
    const cml::vector2f overlap((std::max(a.left, b.left) + std::min(a.right, b.right)) / 2.0f,
                                (std::max(a.top, b.top) + std::min(a.bottom, b.bottom)) / 2.0f);
    SteinDrawer::Entry hit;
    ASSERT_TRUE(drawer->HitTest(hit, overlap));
    EXPECT_EQ(hit.item->tile, upper);
    EXPECT_FALSE(hit.item->freeNow && !hit.item->freeAtRest);

    // The flag takes the tile out of hit testing but not out of drawing, so a click reaches the
    // tile below while the removed one is still visible.
    upper->removed = true;
    drawer->SetDirty();
    ASSERT_TRUE(drawer->HitTest(hit, overlap));
    EXPECT_EQ(hit.item->tile, lower);
    EXPECT_EQ(Drawn(L"face_a").size(), 2u) << "still flying away, still drawn";
    // A point outside every tile is reported by the return value.
    EXPECT_FALSE(drawer->HitTest(hit, cml::vector2f(-1000.0f, -1000.0f)));
}

TEST_F(DrawerTest, ACleanBoardIsNotRebuilt)
{
    Add(0.0f, 0.0f, 0);
    drawer->Render();
    const size_t built = drawer->GetRebuildCount();
    // Drawing, hit testing and an update without elapsed time must all reuse the existing list. A
    // rebuild in any of them would be repeated every frame.
    drawer->Render();
    SteinDrawer::Entry hit;
    drawer->HitTest(hit, cml::vector2f(0.0f, 0.0f));
    drawer->Update(0.0);
    EXPECT_EQ(drawer->GetRebuildCount(), built);
    // The items hold finished screen quads, so a new zoom makes them stale and costs exactly one
    // rebuild.
    drawer->SetZoom(cml::vector2f(2.0f, 2.0f), 0.0f);
    drawer->Render();
    EXPECT_EQ(drawer->GetRebuildCount(), built + 1);
}

TEST_F(DrawerTest, TheBoardRectangleGrowsWithTheLayerAndTheFirstOneOutlivesAnEmptyBoard)
{
    Stein* tile = Add(0.0f, 0.0f, 0);
    Engine::RECTANGLE<float> rect;
    drawer->GetBoardRect(rect, true);
    // The rectangle is measured in grid steps of 36 x 59, not in the size of the tile's picture,
    // and leaves out the drawer's offset.
    ExpectRect(rect, 0.0f, 0.0f, 36.0f, 59.0f);
    Engine::RECTANGLE<float> first;
    drawer->GetFirstBoardRect(first);
    ExpectRect(first, rect.left, rect.top, rect.right, rect.bottom);

    // Two equal key frames at time 0 put the tile on layer 4 at once. The rectangle then grows by
    // half a step on each side: 18 of 36 across and 29.5 of 59 down.
    tile->SetKeyFrames({{PosRotEbene(0, 0, 4, 0, 1, 1), 0.0f}, {PosRotEbene(0, 0, 4, 0, 1, 1), 0.0f}});
    drawer->GetBoardRect(rect, true);
    ExpectRect(rect, -18.0f, -29.5f, 54.0f, 88.5f);

    // With its only tile removed the board has no extent, and the caller's rectangle keeps the
    // last usable values instead of collapsing.
    tile->removed = true;
    drawer->GetBoardRect(rect, true);
    ExpectRect(rect, -18.0f, -29.5f, 54.0f, 88.5f);
    // The first rectangle was fixed by the first measurement, so neither the move to layer 4 nor
    // the removal alters it.
    drawer->GetFirstBoardRect(first);
    ExpectRect(first, 0.0f, 0.0f, 36.0f, 59.0f);
}

TEST_F(DrawerTest, UnderAWindowWithAPassColourOfItsOwnTheBoardDrawsWithAPlainSettingAndPutsTheOldOneBack)
{
    Add(0.0f, 0.0f, 0);
    const Engine::ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    Engine::SpriteParam previous;
    // Red stands for a setting left active by somebody else; it must be easy to tell from the
    // plain white one.
    sprite->SetSpriteParam(previous, Engine::SpriteParam(0, Engine::SpriteShader::NORMAL_TEX_1to8, red));
    Drawn(L"face_a");
    ASSERT_FALSE(sprite->extraColors.empty());
    EXPECT_EQ(sprite->extraColors.back(), red) << "without the flag the current setting stays";

    auto parent = MakeWindow(L"PARENT", 0.0f, 0.0f, 800.0f, 600.0f);
    parent->AddSubWindow(board);
    // The flag sits on the parent, not on the board's own window, so the drawer has to take the
    // windows above it into account.
    parent->GetCurrentState().options.SetSetExtraPassColor(true);
    sprite->extraColors.clear();
    Drawn(L"face_a");
    ASSERT_FALSE(sprite->extraColors.empty());
    for (const Engine::ColorRGBA& colour : sprite->extraColors)
        EXPECT_EQ(colour, Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    // The plain setting lasts only for the board's own drawing; whatever is drawn next finds the
    // red one again.
    EXPECT_EQ(sprite->GetSpriteParam().extraColor, red);
    // Undoes the nesting and the red setting, so the fixture is left as it was found.
    parent->RemoveSubWindow(board);
    sprite->SetSpriteParam(previous, Engine::SpriteParam());
}

// The tiles come to rest before the board's window has faded in: the window's later colour still
// reaches them, without a change of the tiles asking for it.
TEST_F(DrawerTest, TheBoardWindowsFadeReachesTilesAtRest)
{
    Add(0.0f, 0.0f, 0);
    // Only the window changes here and below, and SetDirty is not called. The drawer has to notice
    // the different colour by itself.
    board->GetCurrentState().options.SetAlpha(0.5f);
    board->InvalidateFromState();
    const std::vector<Engine::SpriteQuad> faded = Drawn(L"face_a");
    ASSERT_FALSE(faded.empty());
    EXPECT_FLOAT_EQ(faded[0].vertices[0].color.a, 0.5f);
    const size_t built = drawer->GetRebuildCount();

    board->GetCurrentState().options.SetAlpha(1.0f);
    board->InvalidateFromState();
    const std::vector<Engine::SpriteQuad> shown = Drawn(L"face_a");
    ASSERT_FALSE(shown.empty());
    EXPECT_FLOAT_EQ(shown[0].vertices[0].color.a, 1.0f);
    // A second draw with the same colour: a drawer that rebuilt on every frame would reach built +
    // 2.
    Drawn(L"face_a");
    EXPECT_EQ(drawer->GetRebuildCount(), built + 1) << "a window whose colour stays is not rebuilt again";
}
