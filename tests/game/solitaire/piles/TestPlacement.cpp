/*
 * Checks where a layout puts its cards, where a layout fed by others is centred, and how its guide
 * lines are queued and drawn. Most tests build a Placement, which reads a one-pile level and then
 * overwrites the pile's sizes and random factors so that the expected places are plain numbers.
 * Deal comes next, since it clears the slot jitter, then Path where a spline is wanted, and a
 * layout pass with Anordnen before positions are read back. The centre test builds its own level,
 * because it needs three linked layouts.
 */
#include "PileFixture.h"
#include "engine/engine/math/Spline.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "game/solitaire/table/RenderQueue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // One pile "P" with one layout "A", at the origin: card size 100 x 100 (a card takes no new
    // target closer than 0.1 to its last), step units 1 x 1, no random offset or turn. Places are
    // read back in card sizes.
    struct Placement
    {
        // The text goes unchanged into the ANORDNUNG element, so it must be ready-written
        // attributes. The pile's fields are set after the read, so these values replace whatever
        // the level gave.
        explicit Placement(const std::wstring& layoutAttributes = L"")
        {
            game.Read(L"<LEVEL><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\" " + layoutAttributes +
                      L"/></STAPEL></LEVEL>");
            pile = game.Pile(L"P");
            layout = pile->GetRootAnordnung();
            pile->cardSize = cml::vector2f(100.0f, 100.0f);
            pile->cardOffset = cml::vector2f(1.0f, 1.0f);
            pile->offsetFactor = 1.0f;
            pile->randomOffset = cml::vector2f(0.0f, 0.0f);
            pile->randomRotation = 0.0f;
            pile->position = cml::vector2f(0.0f, 0.0f);
        }

        // Cards by a pattern: d face down, u face up, m face up and marked, x an extra card.
        void Deal(const std::string& pattern)
        {
            // Letters run from the bottom card to the top one. Only d turns a card face down, so
            // an x card is face up too.
            for (char kind : pattern)
            {
                std::shared_ptr<Karte> card = kind == 'x' ? game.Card(0, KartenFarbe::EXTRA) : game.Card();
                card->SetVisible(kind != 'd', 0.0f, 0.0f);
                if (kind == 'm')
                    card->SetMark(MarkFlags::MOVEABLE, -11.0f);
                layout->AddKarte(card);
            }
            // Zeroed slots keep jitter out of the expected places even when a test later raises
            // the random factors; such a test then sets just the slot it wants.
            for (cml::vector2f& slot : layout->slotOffsets)
                slot = cml::vector2f(0.0f, 0.0f);
            for (float& turn : layout->slotRotations)
                turn = 0.0f;
        }

        // A straight path of length 4 downwards.
        void Path()
        {
            auto spline = std::make_shared<Misc::Spline<float>>();
            for (float y : {0.0f, 4.0f})
            {
                Misc::SplineControlPoint point;
                point.Set(Misc::SplineControlPoint::Position, cml::vector3f(0.0f, y, 0.0f));
                spline->points.push_back(point);
            }
            spline->Update();
            layout->spline = spline;
        }

        // Lays the cards out with none excluded and returns each height, bottom card first,
        // divided by the card height of 100.
        std::vector<float> Ys()
        {
            layout->Anordnen(0.0f, {});
            std::vector<float> ys;
            for (const auto& card : layout->GetKartenList())
                ys.push_back(card->GetPosition(false)[1] / 100.0f);
            return ys;
        }

        // Declared first and so destroyed last, after the pile and layout pointers below have been
        // released.
        Game game;
        std::shared_ptr<Kartenstapel> pile;
        std::shared_ptr<Anordnung> layout;
    };

    void ExpectPlacementNear(const std::vector<float>& got, const std::vector<float>& want, const std::string& what)
    {
        // A wrong count leaves this helper before the loop can index past the shorter list; the
        // calling test goes on with its next case.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " place " << i;
    }
}

// A card's place is the place of the card below plus that lower card's step. In "dddmm" the first
// marked card still lies at 0.3, one 0.1 step above the last d, and its own 0.2 step puts the top
// card at 0.5.
TEST(Placement, EachPlaceStepsByTheKindOfTheCardsBelowIt)
{
    struct Case
    {
        const char* what;
        const wchar_t* attributes;
        std::string cards;
        bool path;
        float fillRatio;
        std::vector<float> want;
    };
    // On the path of length 4, a limit of 5 leaves four gaps, so card i lies at 4 * i / 4. With
    // the end switched off there are five gaps of 0.8. Power 2 squares the fraction first: card 1
    // gets 4 * 0.25 * 0.25 = 0.25.
    const Case cases[] = {
        {"three down, two up",
         L"",
         "dddu"
         "u",
         false,
         0.0f,
         {0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
        {"the top two marked step by 0.2", L"", "dddmm", false, 0.0f, {0.0f, 0.1f, 0.2f, 0.3f, 0.5f}},
        {"a hidden extra card takes no step", L"", "uxu", false, 0.0f, {0.0f, 0.1f, 0.1f}},
        {"fill ratio 2 halves the steps", L"", "dduu", false, 2.0f, {0.0f, 0.05f, 0.1f, 0.15f}},
        {"fill ratio 2 leaves the marked step", L"", "mu", false, 2.0f, {0.0f, 0.2f}},
        {"path, limit 5", L"MAX_CARDS=\"5\"", "uuuuu", true, 0.0f, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},
        {"path, end at end off",
         L"MAX_CARDS=\"5\" SPLINE_START_AT_0_END_AT_END=\"1 0\"",
         "uuuuu",
         true,
         0.0f,
         {0.0f, 0.8f, 1.6f, 2.4f, 3.2f}},
        {"path, power 2", L"MAX_CARDS=\"5\" SPLINE_POW=\"2\"", "uuuuu", true, 0.0f, {0.0f, 0.25f, 1.0f, 2.25f, 4.0f}},
    };
    for (const Case& c : cases)
    {
        // A fresh table for each case, so no cards, path or fill ratio carry over.
        Placement table(c.attributes);
        table.Deal(c.cards);
        if (c.path)
            table.Path();
        table.layout->fillRatio = c.fillRatio;
        ExpectPlacementNear(table.Ys(), c.want, c.what);
    }

    // Spaced for the limit of 1024, not for the five cards present: they crowd at the start.
    Placement crowded(L"MAX_CARDS=\"1024\"");
    crowded.Deal("uuuuu");
    crowded.Path();
    // The fifth card lies about 4 * 4 / 1023 = 0.016 along the path, inside the bounds below.
    const std::vector<float> ys = crowded.Ys();
    EXPECT_GT(ys[4], 0.01f);
    EXPECT_LT(ys[4], 0.02f);
}

// A at x 1 and B at x 3 both continue into C. VERH with 0.5 gives 1 + 0.5 * (3 - 1) = 2, the
// median of the two is 2 as well, and MIN and MAX pick 1 and 3.
TEST(Placement, AContinuingLayoutIsAnchoredByItsCentreModes)
{
    struct Case
    {
        const wchar_t* mode;
        float want;
    };
    for (const Case& c : {Case{L"VERH", 2.0f}, Case{L"MEDIAN", 2.0f}, Case{L"MIN", 1.0f}, Case{L"MAX", 3.0f}})
    {
        Game game;
        // CENTER_MODE takes one mode for each axis. The second stays MIN and only x is checked,
        // where A and B differ.
        game.Read(
            std::wstring(L"<LEVEL><STAPEL NAME=\"P\" ROOT_ANORDNUNG=\"A\">"
                         L"<ANORDNUNG NAME=\"A\" MAX_CARDS=\"1\" POSITION=\"1 0\"><NEXT>\"|C|\"</NEXT></ANORDNUNG>"
                         L"<ANORDNUNG NAME=\"B\" MAX_CARDS=\"1\" POSITION=\"3 0\"><NEXT>\"|C|\"</NEXT></ANORDNUNG>"
                         L"<ANORDNUNG NAME=\"C\" CENTER_MODE=\"") +
            c.mode + L" MIN\" CENTER_MODE_VERH=\"0.5\"/></STAPEL></LEVEL>");
        const auto pile = game.Pile(L"P");
        pile->cardSize = cml::vector2f(1.0f, 1.0f);
        pile->cardOffset = cml::vector2f(1.0f, 1.0f);
        pile->offsetFactor = 1.0f;
        pile->position = cml::vector2f(0.0f, 0.0f);
        // Without a card step, A and B hand on their bare positions.
        for (const wchar_t* name : {L"A", L"B"})
            pile->GetAnordnung(name)->deltaVisible = cml::vector3f(0.0f, 0.0f, 0.0f);
        cml::vector2f centre;
        pile->GetAnordnung(L"C")->GetCenter(centre);
        EXPECT_NEAR(centre[0], c.want, 1e-5f) << std::string(c.mode, c.mode + wcslen(c.mode));
    }
}

TEST(Placement, TargetsTakeTheSlotJitterScaledByTheLargerRandomProduct)
{
    Placement table;
    table.Deal("uu");
    table.pile->randomOffset = cml::vector2f(0.1f, 0.2f);
    table.pile->randomRotation = 5.0f;
    table.pile->position = cml::vector2f(10.0f, 20.0f);
    table.pile->cardSize = cml::vector2f(2.0f, 4.0f);
    table.layout->position = cml::vector3f(1.0f, 0.0f, 30.0f);
    table.layout->deltaVisible = cml::vector3f(0.0f, 0.1f, 2.0f);
    table.layout->slotOffsets[1] = cml::vector2f(1.0f, -1.0f);
    table.layout->slotRotations[1] = 0.5f;
    table.layout->Anordnen(0.0f, {});
    // m = max(0.1 * 0, 0.2 * 0.1) = 0.02.
    const auto card = table.layout->GetKartenList()[1];
    // The slot offset of 1 is scaled by m and the card width, giving 12.04; the slot's -1 pulls y
    // down to 20.32. The turn adds the slot's share, 2.5, one step of 2 and the layout's own 30,
    // making 34.5.
    EXPECT_NEAR(card->GetPosition(false)[0], 10.0f + 1.0f * 2.0f + 0.02f * 2.0f, 1e-4f);
    EXPECT_NEAR(card->GetPosition(false)[1], 20.0f + (0.1f - 0.02f) * 4.0f, 1e-4f);
    EXPECT_NEAR(card->GetRotation(false), 0.5f * 5.0f + 2.0f + 30.0f, 1e-4f);

    // An excluded card stays where it is.
    table.layout->position = cml::vector3f(5.0f, 0.0f, 0.0f);
    table.layout->Anordnen(0.0f, {card});
    EXPECT_NEAR(card->GetPosition(false)[0], 10.0f + 2.0f + 0.04f, 1e-4f);
    // The other card follows the layout to 10 + 5 * 2 = 20, its slot jitter still zero from Deal.
    EXPECT_NEAR(table.layout->GetKartenList()[0]->GetPosition(false)[0], 20.0f, 1e-4f);
}

TEST(Placement, GuidesShareOneDepthAboveThePilesAndALongPathDrawsAtMostItsBound)
{
    Placement table(L"MAX_CARDS=\"20\"");
    table.Deal("uu");
    DrawParams params(nullptr);
    params.drawFlags = 7;
    RenderQueue queue;
    table.layout->QueueRender(params, queue);
    EXPECT_TRUE(queue.entries.empty()) << "the game's flags leave the guides out";
    // 15 adds the bit 8 to the flags above, and that bit lets the guides in.
    params.drawFlags = 15;
    table.layout->QueueRender(params, queue);
    // Changed between the two queued entries, so equal depths show that the pile's own index has
    // no part in them.
    table.pile->renderIndex = 1000.0f;
    table.layout->QueueRender(params, queue);
    ASSERT_EQ(queue.entries.size(), 2u);
    EXPECT_EQ(queue.entries[0]->depth, queue.entries[1]->depth);
    EXPECT_GT(queue.entries[0]->depth, 1e38f);

    int lines = 0;
    params.lineDrawer = [&lines](const cml::vector2f&, const cml::vector2f&, const float&, const Engine::ColorRGBA&,
                                 const Engine::ColorRGBA&) { ++lines; };
    std::vector<Engine::SpriteQuad> quads;
    table.layout->Render(params, quads);
    EXPECT_EQ(lines, 3) << "an offset layout of a limit above 9 draws one line and two markers";

    // A path whose length a damaged file made huge.
    table.Path();
    // Set after Path, whose Update has already run; the control points still span only 4.
    table.layout->spline->length = 1e9f;
    lines = 0;
    table.layout->Render(params, quads);
    EXPECT_LE(lines, int(Anordnung::kMaxGuideSegments) + 4);
    EXPECT_TRUE(quads.empty());
}
