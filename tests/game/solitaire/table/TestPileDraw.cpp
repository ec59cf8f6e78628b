/*
 * Checks what a pile draws and where: its picture, the symbols for the cards it accepts when
 * empty, the mark, and the rectangle behind drawing and hit testing. The fixture builds a card
 * set, a table over it and one pile; each test then changes the pile's public fields and looks at
 * the result. Most checks count the quads of a direct Render call, since each picture adds one
 * quad.
 */
#include "CardSetFixture.h"
#include "game/solitaire/cards/CardFixture.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"

#include "engine/render/sprite/SpriteVertex.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using CardSetTest::CardFolder;

namespace
{
    // A tableau pile over a card set whose tableau shows the 70 x 100 picture "PILE" with a colour
    // and a value symbol for HERZ and ASS, and whose foundation is twice as wide as high.
    class PileDraw : public CardFolder
    {
    protected:
        // The order matters: the table takes the finished card set, and the pile takes the table's
        // manager. The accept rules match the two symbols of the set, so the pile starts with
        // three quads.
        PileDraw()
        {
            set = std::make_shared<Kartenset>(
                CardSet(L"", L"<STAPEL_TEXTUR STAPEL_TYP=\"TABLEAU\" STAPEL_TEXTUR=\"PILE\" "
                             L"ACCEPTS_FARBE_HERZ=\"LOCK\" ACCEPTS_WERT_ASS=\"BACK\" MARK=\"HERZ_DAME\"/>"
                             L"<STAPEL_TEXTUR STAPEL_TYP=\"BASIS\" STAPEL_TEXTUR=\"BACK\" KARTEN_VERH=\"2\"/>"));
            table = std::make_unique<CardTest::Table>(L"<STYLE NAME=\"TEST\"/>", set);
            pile = std::make_shared<Kartenstapel>(0, table->manager);
            pile->Init(pile);
            pile->acceptColourEmpty = AcceptFarbe::HERZ;
            pile->acceptValueEmpty = AcceptWert::ASS;
        }

        // Renders straight into a list, without camera or render queue.
        std::vector<Engine::SpriteQuad> Quads()
        {
            DrawParams params(nullptr);
            std::vector<Engine::SpriteQuad> quads;
            pile->Render(params, quads);
            return quads;
        }

        std::shared_ptr<Kartenset> set;
        std::unique_ptr<CardTest::Table> table;
        std::shared_ptr<Kartenstapel> pile;
    };
}

TEST_F(PileDraw, ThePictureAndItsTwoSymbolsAtHalfAlphaAndNoSymbolForARulePastItsTable)
{
    pile->position = cml::vector2f(100.0f, 200.0f);
    std::vector<Engine::SpriteQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].vertices[0].color.a, 1.0f);
    EXPECT_NEAR(quads[1].vertices[0].color.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(quads[2].vertices[0].color.a, 128.0f / 255.0f, 1e-6f);
    // The picture fills the pile's rectangle, centred on its position.
    Engine::RECTANGLE<float> rect;
    pile->GetRect(rect, nullptr);
    EXPECT_NEAR((rect.left + rect.right) / 2.0f, 100.0f, 1e-4f);
    EXPECT_NEAR((rect.top + rect.bottom) / 2.0f, 200.0f, 1e-4f);
    EXPECT_NEAR(rect.GetWidth() / rect.GetHeight(), 0.7f, 1e-4f) << "the picture's proportions";
    EXPECT_NEAR(quads[0].vertices[0].position[0], rect.left, 1e-3f);

    // A mark draws the mark picture in the mark colour on top.
    pile->SetMark(MarkFlags::TIPP1, -11.0f);
    // The mark adds one quad to the three from before.
    EXPECT_EQ(Quads().size(), 4u);
    pile->SetMark(MarkFlags::NONE, -11.0f);

    struct Case
    {
        // Plain integers, which print readably on failure and are cast to the enumerations when
        // set.
        int colour;
        int value;
        size_t quads;
    };
    // A null rule or a colour without a picture, such as KARO, loses only its own symbol and
    // leaves two quads. NICHTS in either rule removes both symbols, which leaves the pile picture
    // alone.
    for (const Case& c :
         {Case{AcceptFarbe::AF_NULL, AcceptWert::ASS, 2}, Case{AcceptFarbe::HERZ, AcceptWert::AW_NULL, 2},
          Case{AcceptFarbe::NICHTS, AcceptWert::ASS, 1}, Case{AcceptFarbe::HERZ, AcceptWert::NICHTS, 1},
          Case{AcceptFarbe::KARO, AcceptWert::ASS, 2}})
    {
        pile->acceptColourEmpty = AcceptFarbe::Enumeration(c.colour);
        pile->acceptValueEmpty = AcceptWert::Enumeration(c.value);
        EXPECT_EQ(Quads().size(), c.quads) << c.colour << " " << c.value;
    }

    // DRAW_STAPEL 0: never queued, nothing drawn.
    pile->drawStapel = false;
    // Queueing and direct rendering are checked separately, as each has to respect the switch.
    DrawParams params(nullptr);
    RenderQueue queue;
    pile->QueueRender(params, queue);
    EXPECT_TRUE(queue.entries.empty());
    EXPECT_TRUE(Quads().empty());
}

TEST_F(PileDraw, TheRectangleKeepsThePictureProportionsAndTheCameraMapsIt)
{
    pile->kind = StapelTyp::BASIS;
    pile->cardSize = cml::vector2f(1.0f, 2.0f);
    pile->scale = 3.0f;
    Engine::RECTANGLE<float> rect;
    pile->GetRect(rect, nullptr);
    // The width is card width times scale, 1 * 3. The height follows from the picture ratio of 2,
    // so it is 3 / 2 = 1.5 and not 2 * 3.
    EXPECT_FLOAT_EQ(rect.GetWidth(), 3.0f);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 1.5f);

    // A kind without pictures: the card size times the scale.
    pile->kind = StapelTyp::RESERVE;
    pile->GetRect(rect, nullptr);
    EXPECT_FLOAT_EQ(rect.GetWidth(), 3.0f);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 6.0f);
    EXPECT_TRUE(Quads().empty());

    auto camera = std::make_shared<Camera>(10.0f, 1.0f);
    camera->zoom.value = 0.5f;
    camera->offsetX.value = 10.0f;
    camera->offsetY.value = 20.0f;
    pile->position = cml::vector2f(4.0f, 8.0f);
    pile->GetRect(rect, camera);
    // The camera scales first and then shifts: the centre lands at 4 * 0.5 + 10 = 12, and the
    // width of 3 shrinks to 1.5, so the left edge is at 12 - 0.75 = 11.25.
    EXPECT_FLOAT_EQ(rect.left, 4.0f * 0.5f + 10.0f - 0.75f);
    EXPECT_FLOAT_EQ(rect.bottom, 8.0f * 0.5f + 20.0f + 1.5f);

    // By centre a point on the edge hits; by area the squared width of the common part.
    HitTestParams edge(cml::vector2f(rect.left - 0.5f, rect.top - 0.5f), camera);
    EXPECT_EQ(pile->GetOverlap(edge), 1.0f);
    HitTestParams outside(cml::vector2f(rect.left - 0.6f, rect.top), camera);
    EXPECT_EQ(pile->GetOverlap(outside), 0.0f);
    HitTestParams area(cml::vector2f(0.0f, 0.0f), camera);
    area.byCentre = false;
    // The common strip is 0.25 wide, so the result is 0.25 * 0.25 = 0.0625, although the strip is
    // 3 high.
    area.area = Engine::RECTANGLE<float>(rect.right - 0.25f, rect.top, rect.right + 5.0f, rect.bottom);
    EXPECT_FLOAT_EQ(pile->GetOverlap(area), 0.0625f);
}
