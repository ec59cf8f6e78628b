/*
 * Checks the quads a card hands over for drawing, the depth it takes among other cards and the
 * overlap it reports for a point or an area. The drawing tests build a texture page and a table
 * around it, set a card's state with jumps, and read back the quads of one Render call. Quads are
 * told apart by where their texture coordinates lie on the page, so the tests can compare plain
 * lists of image names in drawing order. The depth and overlap tests need no page and use a bare
 * table. Depths are computed once for a pass number, so a test must raise that number to see a
 * change.
 */
#include "engine/render/sprite/SpriteVertex.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/RenderQueue.h"

#include "../table/CardSetFixture.h"
#include "CardFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Solitaire;
using CardTest::Table;

namespace
{
    const Engine::ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

    // Cards of 100 x 100 whose HERZ_DAME face is transparent in its top-left 10 x 10 texels.
    class KarteDraw : public CardSetTest::CardFolder
    {
    protected:
        // The page starts as opaque white, so a colour read from a quad is the colour the card
        // gave it. Only alpha bytes are cleared: texel x = 2, y = 1 has its alpha at (256 + 2) * 4
        // + 3 = 1035. The page is written here so that it exists before a test body calls
        // MakeTable.
        KarteDraw()
        {
            std::vector<uint8_t> rgba(256 * 128 * 4, 0xFF);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    rgba[static_cast<size_t>((y * 256 + x) * 4 + 3)] = 0;
            folder.Write("page.png", TestSupport::EncodeRGBA(256, 128, rgba, FIF_PNG));
        }

        // The extra attributes land inside the KARTEN_TEXTUR element, before its closing mark.
        // Shadow and lock share the image LOCK, and mark and key share PILE, so an image name
        // alone does not say which part was drawn; the tests rely on the order of the quads for
        // that.
        std::unique_ptr<Table> MakeTable(const std::wstring& entryAttributes = L"")
        {
            auto set = std::make_shared<Kartenset>(CardSet(
                L"DEFAULT_SIZE=\"100 100\" COLOR_MARK=\"80FFFFFF\"",
                L"<KARTEN_TEXTUR KARTEN_FARBE=\"HERZ\" KARTEN_WERT=\"DAME\" KARTEN_TEXTUR=\"HERZ_DAME\" BACK=\"BACK\" "
                L"JOKER=\"BACK\" MARK=\"PILE\" SHADOW_0=\"LOCK\" LOCK_0=\"LOCK\" KEY_0=\"PILE\" " +
                    entryAttributes + L"/>"));
            auto table = std::make_unique<Table>(L"<STYLE NAME=\"TEST\"/>", set);
            table->style->newShadowMode = true;
            // The first entry serves a resting card and the second a lifted one. Their alphas,
            // 0.25 and 0.5, differ so that a test can tell which entry was used.
            table->style->shadowOffset = {cml::vector2f(5.0f, 10.0f), cml::vector2f(20.0f, 20.0f)};
            table->style->shadowColor = {Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.25f),
                                         Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.5f)};
            // The two reds, 0.5 and 0.25, show which shading index a card took; an unshaded card
            // shows 1.
            table->style->shading = {Engine::ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f),
                                     Engine::ColorRGBA(0.25f, 0.25f, 0.25f, 1.0f)};
            return table;
        }

        // Speed and delay are zero, so the card is in place and face up at once and can be drawn
        // without an Update. The position is the card's centre: at y = 100 a card 100 high reaches
        // from 50 to 150.
        std::shared_ptr<Karte> FaceUp(Table& table, const cml::vector2f& at = cml::vector2f(200.0f, 100.0f))
        {
            const auto card = table.Card(KartenWert::DAME, KartenFarbe::HERZ);
            card->SetPosition(at, 0.0f, 0.0f);
            card->SetVisible(true, 0.0f, 0.0f);
            return card;
        }

        // Which image of the page a quad shows, by its left texel.
        static std::string Image(const Engine::SpriteQuad& quad)
        {
            // Starts at the right edge of the page and takes the smallest u, so the order of the
            // corners in the quad does not matter.
            float u = 1.0f;
            for (const Engine::SpriteVertex& vertex : quad.vertices)
                u = std::min(u, vertex.texCoord[0]);
            // Back from the 0 to 1 range to texels of the 256 wide page. A left edge at u = 0.5
            // gives 128, which is below 132 and so counts as BACK.
            const float texel = u * 256.0f;
            if (texel < 44.0f)
                return "FACE";
            if (texel < 132.0f)
                return "BACK";
            if (texel < 211.0f)
                return "PILE";
            return "LOCK";
        }

        static std::vector<std::string> Images(const std::vector<Engine::SpriteQuad>& quads)
        {
            std::vector<std::string> names;
            for (const Engine::SpriteQuad& quad : quads)
                names.push_back(Image(quad));
            return names;
        }

        static Engine::RECTANGLE<float> Bounds(const Engine::SpriteQuad& quad)
        {
            return quad.GetPositionQuad().GetBoundingRect();
        }

        // Uses a new list for each call and runs no Update, so the quads show the card as it
        // stands at that moment.
        std::vector<Engine::SpriteQuad> Draw(Karte& card)
        {
            std::vector<Engine::SpriteQuad> quads;
            card.Render(DrawParams(nullptr), quads);
            return quads;
        }
    };

    using Names = std::vector<std::string>;
}

// The shadow must come first in the list, or it would cover the face.
TEST_F(KarteDraw, AFaceUpCardDrawsItsShadowAtTheStyleOffsetThenItsFace)
{
    const auto table = MakeTable();
    const auto card = FaceUp(*table);
    const auto quads = Draw(*card);
    ASSERT_EQ(Images(quads), (Names{"LOCK", "FACE"}));
    // The picture's ratio, 88 : 128, fits into the 100 x 100 box: 68.75 wide.
    const Engine::RECTANGLE<float> face = Bounds(quads[1]);
    // The position is the centre, so the left edge lies half of 68.75 to its left, at 165.625.
    EXPECT_FLOAT_EQ(face.left, 200.0f - 34.375f);
    EXPECT_FLOAT_EQ(face.top, 50.0f);
    // The horizontal offset of 5 is a percentage of the drawn width, 5% of 68.75 = 3.4375, and not
    // 5 units.
    EXPECT_FLOAT_EQ(Bounds(quads[0]).left, face.left + 0.05f * 68.75f);
    // The vertical offset of 10 moves the top from 50 to 60.
    EXPECT_FLOAT_EQ(Bounds(quads[0]).top, 60.0f);
    // Shadow colour times the shaded card colour.
    EXPECT_NEAR(quads[0].vertices[0].color.a, 0.25f, 1e-4f);
    EXPECT_NEAR(quads[1].vertices[0].color.r, 0.5f, 1e-4f);
}

// With the new shadow mode off, 4 samples times 2 rings give 8 shadow quads, and the face makes 9.
// These shadows use the face's own image instead of the shadow image.
TEST_F(KarteDraw, TheSoftShadowDrawsTheFaceSamplesTimesRingsInFullColour)
{
    const auto table = MakeTable();
    table->style->newShadowMode = false;
    table->style->shadowSamples = {4, 4};
    table->style->shadowRings = {2, 2};
    const auto card = FaceUp(*table);
    const auto quads = Draw(*card);
    ASSERT_EQ(quads.size(), 9u);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Image(quads[i]), "FACE");
        EXPECT_NEAR(quads[i].vertices[0].color.a, 0.25f, 1e-4f);
    }
    // The card itself comes last and at full alpha, on top of its eight shadow quads.
    EXPECT_NEAR(quads[8].vertices[0].color.a, 1.0f, 1e-4f);
}

TEST_F(KarteDraw, BackTurnAndTransparencyDecideWhatIsDrawnAndQueued)
{
    const auto table = MakeTable();
    const auto down = table->Card(KartenWert::DAME, KartenFarbe::HERZ);
    // The card has not been turned or moved yet, and its back is the only quad: no shadow goes
    // with it.
    EXPECT_EQ(Images(Draw(*down)), (Names{"BACK"}));

    const auto turning = table->Card(KartenWert::DAME, KartenFarbe::HERZ);
    turning->SetVisible(true, 1.0f, 0.0f);
    // Half of the turn puts the card edge on. Its rectangle has no width, and Render adds no quad
    // for it.
    turning->Update(0.5f);
    Engine::RECTANGLE<float> rect;
    turning->GetRect(rect, true, nullptr);
    EXPECT_FLOAT_EQ(rect.GetWidth(), 0.0f);
    EXPECT_TRUE(Draw(*turning).empty());

    const auto clear = FaceUp(*table);
    clear->SetAlpha(0.0f, 0.0f, 0.0f);
    RenderQueue queue;
    const DrawParams params(nullptr);
    turning->QueueRender(params, queue);
    clear->QueueRender(params, queue);
    // Being queued and being drawn are separate decisions: the card seen edge on is queued
    // although it yields no quads, while the card with alpha 0 is left out of the queue.
    ASSERT_EQ(queue.entries.size(), 1u);
    EXPECT_EQ(queue.entries[0]->object, turning);
}

TEST_F(KarteDraw, SymbolsAndTheMarkFollowTheFace)
{
    const auto table = MakeTable();
    // Green has no red in it, so the mark quad can be told from the white key quad that uses the
    // same image.
    table->cardSet->tipColor1 = Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    const auto card = FaceUp(*table);
    card->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    card->SetKey(cml::vector4f(0.5f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    // A negative time keeps the mark until it is changed.
    card->SetMark(MarkFlags::TIPP1, -10.0f);
    const auto quads = Draw(*card);
    // A locked card is not shaded.
    ASSERT_EQ(Images(quads), (Names{"LOCK", "FACE", "PILE", "LOCK", "PILE"}));
    EXPECT_NEAR(quads[1].vertices[0].color.r, 1.0f, 1e-4f);
    // The key's alpha is the first component of its vector, 0.5. The order after the face is key,
    // lock, mark.
    EXPECT_NEAR(quads[2].vertices[0].color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(quads[4].vertices[0].color.r, 0.0f, 1e-4f);
    EXPECT_NEAR(quads[4].vertices[0].color.g, 1.0f, 1e-4f);
}

TEST_F(KarteDraw, TheMarkOfALiftedStackFadesWithTheLevel)
{
    const auto table = MakeTable();
    // The alpha falls by a third for each level after the first: level 2 gives 1 - 1/3. Level 10
    // would fall below zero and is held at the minimum of 0.2.
    table->style->markFalloff = 3;
    table->style->markMinimum = 0.2f;
    const struct
    {
        int level;
        float alpha;
    } cases[] = {{1, 1.0f}, {2, 2.0f / 3.0f}, {3, 1.0f / 3.0f}, {10, 0.2f}};
    for (const auto& c : cases)
    {
        const auto card = FaceUp(*table);
        // No mark is set here; lifting alone brings the mark image into the list.
        card->SetOnTop(c.level, false);
        const auto quads = Draw(*card);
        ASSERT_EQ(Images(quads), (Names{"LOCK", "FACE", "PILE"})) << c.level;
        // COLOR_MARK carries alpha 0x80.
        EXPECT_NEAR(quads[2].vertices[0].color.a, c.alpha * 128.0f / 255.0f, 1e-3f) << c.level;
        // The lifted shadow.
        EXPECT_NEAR(quads[0].vertices[0].color.a, 0.5f, 1e-4f);
    }
}

TEST_F(KarteDraw, ShadingTakesThePilesColourAndColourZeroForAnyOtherIndex)
{
    const auto table = MakeTable();
    // The style has two shading colours, so 2 is the first index out of range and 65535 the
    // largest a uint16_t can hold. Both must fall back to colour zero instead of reading past the
    // end.
    const struct
    {
        uint16_t index;
        float red;
    } cases[] = {{0, 0.5f}, {1, 0.25f}, {2, 0.5f}, {65535, 0.5f}};
    for (const auto& c : cases)
    {
        const auto pile = std::make_shared<Kartenstapel>(1, table->manager);
        pile->abschattung = c.index;
        const auto card = FaceUp(*table);
        card->SetStapel(pile);
        const auto quads = Draw(*card);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_NEAR(quads[1].vertices[0].color.r, c.red, 1e-4f) << c.index;
        // Switching the shading off leaves the face white, whatever index the pile carries.
        card->SetNoAbschattung(true);
        EXPECT_NEAR(Draw(*card)[1].vertices[0].color.r, 1.0f, 1e-4f) << c.index;
    }
}

TEST_F(KarteDraw, TheTextureCheckHitsOnlyOpaqueTexelsOfTheFaceOrTheJokerImage)
{
    const auto table = MakeTable();
    table->cardSet->useTextureCheck = true;
    const auto card = FaceUp(*table);
    const auto hit = [&card](float x, float y) {
        // The point passed on lies half a unit left of and above the one named, so hit(167, 52)
        // asks for (166.5, 51.5).
        const HitTestParams params(cml::vector2f(x - 0.5f, y - 0.5f), nullptr);
        return card->GetOverlap(params);
    };
    // The face spans 165.6 to 234.4 across and 50 to 150 down; 68.75 wide for 88 texels.
    EXPECT_EQ(hit(167.0f, 52.0f), 0.0f);
    EXPECT_EQ(hit(200.0f, 100.0f), 1.0f);
    // About 18 texels in from the left, past the 10 transparent ones, though still in the top
    // rows.
    EXPECT_EQ(hit(180.0f, 52.0f), 1.0f);
    // Right of the face's edge at 234.4, but inside the 100 wide card box, which ends at 250.
    EXPECT_EQ(hit(240.0f, 100.0f), 0.0f);
    // The check now reads the joker image, which is opaque at the corner where the face is clear,
    // so the point that missed before hits.
    card->joker = true;
    EXPECT_EQ(hit(167.0f, 52.0f), 1.0f);
    EXPECT_EQ(Images(Draw(*card)), (Names{"LOCK", "BACK"}));
    // A disabled card is not hit even in its middle.
    card->SetEnabled(false, 0.0f);
    EXPECT_EQ(hit(200.0f, 100.0f), 0.0f);
}

TEST_F(KarteDraw, TheImageRatioFitsIntoTheCardBox)
{
    // The attribute replaces the picture's own ratio of 88 : 128. In a box 100 high, 0.5 gives a
    // width of 50.
    const auto table = MakeTable(L"KARTEN_VERH=\"0.5\"");
    const auto card = FaceUp(*table, cml::vector2f(0.0f, 0.0f));
    Engine::RECTANGLE<float> rect;
    card->GetRect(rect, true, nullptr);
    EXPECT_FLOAT_EQ(rect.GetWidth(), 50.0f);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 100.0f);

    // Through a camera: zoomed and moved.
    const auto camera = std::make_shared<Camera>(10.0f, 1.0f);
    // Zoom doubles the card to 100 x 200. The offset is not zoomed: the centre lands at 30 and the
    // left edge at 30 - 50 = -20.
    camera->zoom.value = 2.0f;
    camera->offsetX.value = 30.0f;
    card->GetRect(rect, true, camera);
    EXPECT_FLOAT_EQ(rect.left, 30.0f - 50.0f);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 200.0f);
}

TEST(KarteDepth, CardsLieOneAboveTheHighestBelowThemAndLiftedOnesAboveAll)
{
    Table table;
    const auto pile = std::make_shared<Kartenstapel>(1, table.manager);
    pile->renderIndex = 2;
    const auto a = table.Card();
    const auto c = table.Card();
    const auto d = table.Card();
    const auto e = table.Card();
    for (const auto& card : {a, c, d, e})
    {
        card->SetStapel(pile);
        card->SetPosition(cml::vector2f(0.0f, 0.0f), 0.0f, 0.0f);
    }
    c->AddBelowLink(a);
    d->AddBelowLink(c);
    e->AddBelowLink(a);
    e->AddBelowLink(d);
    // The pile's index 2 puts a at 3, c at 4 and d at 5. Card e lies on both a and d and takes the
    // higher: 5 + 1 = 6. The call also settles the depths of the cards below, which the next lines
    // read without computing.
    EXPECT_EQ(e->ComputeDepth(1), 6.0f);
    EXPECT_EQ(a->GetDepth(), 3.0f);
    EXPECT_EQ(d->GetDepth(), 5.0f);

    // One computation a pass: a change shows in the next pass.
    e->SetOnTop(1, false);
    EXPECT_EQ(e->ComputeDepth(1), 6.0f);
    // Lifting replaces the depth found from the links: 1001, not 1006.
    EXPECT_EQ(e->ComputeDepth(2), 1001.0f);

    // A card on no pile takes its loose depth, whatever it lies on.
    e->SetStapel(nullptr);
    // 100000 + 1, plus 1000 while the card is still lifted. The links to a and d remain but no
    // longer count.
    e->looseDepth = 100000;
    EXPECT_EQ(e->ComputeDepth(3), 101001.0f);
    e->SetOnTop(0, false);
    EXPECT_EQ(e->ComputeDepth(4), 100001.0f);

    // A card on its way rises by up to 50.
    a->SetPosition(cml::vector2f(500.0f, 0.0f), 1.0f, 0.0f);
    // No time has passed since the move began, so the whole rise applies: 3 + 50.
    EXPECT_EQ(a->ComputeDepth(5), 53.0f);
}

TEST(KarteDepth, AHeldDepthSurvivesAMoveToAnotherPile)
{
    Table table;
    const auto low = std::make_shared<Kartenstapel>(1, table.manager);
    const auto high = std::make_shared<Kartenstapel>(2, table.manager);
    low->renderIndex = 0;
    high->renderIndex = 40;
    const auto card = table.Card();
    card->SetStapel(low);
    card->SetPosition(cml::vector2f(0.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_EQ(card->ComputeDepth(1), 1.0f);
    // The hold is set before the change of pile and keeps the depth already computed, 1.
    card->SetDepthHoldTime(0.5f);
    card->SetStapel(high);
    // Pass 2 is a new computation, so the 1 comes from the hold and not from the result of pass 1.
    EXPECT_EQ(card->ComputeDepth(2), 1.0f);
    // 0.6 seconds outlast the hold of 0.5; the next pass then takes the new pile's 40 + 1.
    Table::Run(*card, 0.6f);
    EXPECT_EQ(card->ComputeDepth(3), 41.0f);
}

TEST(KarteOverlap, NotByCentreTheSquaredWidthOfTheOverlapWins)
{
    Table table;
    // Without drawing entries the card fills a square of its width: 0 to 88 across, 20 to 108 down.
    const auto card = table.Card();
    card->SetPosition(cml::vector2f(44.0f, 64.0f), 0.0f, 0.0f);
    card->SetVisible(true, 0.0f, 0.0f);
    HitTestParams params(cml::vector2f(0.0f, 0.0f), nullptr);
    params.byCentre = false;
    // The first area covers 78 to 88 of the card, 10 squared = 100, though it reaches only one
    // unit down into it. The second covers 84 to 88 over the full height and gets just 4 squared =
    // 16. The third starts at 100, right of the card's edge at 88.
    const struct
    {
        Engine::RECTANGLE<float> area;
        float overlap;
    } cases[] = {
        {Engine::RECTANGLE<float>(78.0f, 0.0f, 100.0f, 21.0f), 100.0f},
        {Engine::RECTANGLE<float>(84.0f, 0.0f, 90.0f, 200.0f), 16.0f},
        {Engine::RECTANGLE<float>(100.0f, 0.0f, 120.0f, 200.0f), 0.0f},
    };
    for (const auto& c : cases)
    {
        params.area = c.area;
        EXPECT_FLOAT_EQ(card->GetOverlap(params), c.overlap) << c.area.left;
    }
}
