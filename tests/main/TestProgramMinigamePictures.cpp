#include "ProgramMinigameOffer.h"

#include "engine/render/sprite/SpriteVertex.h"
#include "game/minigames/DrehMinigame.h"
#include "game/minigames/MinigameSprites.h"
#include "game/minigames/Minigamemanager.h"
#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"
#include "game/minigames/UnterschiedeMinigame.h"
#include "game/misc/progress/Unlock.h"
#include "game/tutorial/TutorialManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // The shipped game with the desktop's mouse and one picture minigame on offer, played
    // through the minigame screen's play field, which does not start at the screen's top left.
    class ProgramMinigamePictures : public ProgramMinigameOffer
    {
    };

    cml::vector2f Centre(const Engine::RECTANGLE<float>& r)
    {
        return cml::vector2f((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    }
}

// Every piece is pressed at its middle, dragged in steps to its place on the board and released:
// it snaps in although the play field stands away from the screen's corner, and the last one
// completes the picture.
TEST_F(ProgramMinigamePictures, TheJigsawsPiecesAreDraggedOntoTheBoardAndSnapIn)
{
    auto* jigsaw = Open<Minigames::PuzzleMinigame>(L"PUZZLE_HARBOUR", L"MG_PUZZLE_OFFER");
    ASSERT_TRUE(jigsaw);
    const Engine::RECTANGLE<float> field = jigsaw->WindowBounds();
    ASSERT_GT(field.left, 10.0f) << "the play field is framed";
    ASSERT_GT(field.top, 10.0f);
    const auto topmostLoose = [jigsaw] {
        std::shared_ptr<Minigames::PuzzleMinigame::PuzzleTeil> top;
        for (const auto& piece : jigsaw->pieces)
            if (piece->moveable && !piece->inPlace)
                top = piece;
        return top;
    };
    for (int placed = 0; placed < 12; ++placed)
    {
        // The pieces lie on one another: the one drawn last is the one whose middle shows.
        const auto piece = topmostLoose();
        ASSERT_TRUE(piece) << placed << " pieces placed";
        std::vector<Engine::SpriteQuad> quads;
        ASSERT_TRUE(jigsaw->Geometry(*piece, quads));
        // The middle of what is drawn, which an edge piece without tabs on one side has off the
        // middle of its rectangle.
        const cml::vector2f from = Centre(Minigames::QuadBounds(quads));
        const auto onScreen = [&field](const cml::vector2f& relative) {
            return cml::vector2f(field.left + relative[0] * (field.right - field.left),
                                 field.top + relative[1] * (field.bottom - field.top));
        };
        MoveTo(from);
        Button(SDL_MOUSEBUTTONDOWN, from);
        ASSERT_EQ(jigsaw->grabbedPiece, piece) << "the press on its middle takes the piece";
        // Released where the grabbed point lies when the piece is on its place.
        const cml::vector2f to = onScreen(piece->endRect.GetPoint(jigsaw->grabOffset));
        for (int step = 1; step <= 8; ++step)
        {
            const cml::vector2f at = from + (to - from) * (float(step) / 8.0f);
            MoveTo(at);
            // The grabbed point stays under the cursor, measured from the field's corner.
            const cml::vector2f held = onScreen(piece->GetRect(true).GetPoint(jigsaw->grabOffset));
            EXPECT_NEAR(held[0], std::round(at[0]), 1.0f);
            EXPECT_NEAR(held[1], std::round(at[1]), 1.0f);
        }
        Button(SDL_MOUSEBUTTONUP, to);
        ASSERT_TRUE(piece->inPlace) << "piece " << piece->id;
    }
    EXPECT_FALSE(topmostLoose());
    ExpectWonAndEnded(*jigsaw, L"PUZZLE_HARBOUR");
}

// Each disc is grabbed on its face and turned back by circling the cursor about its middle; let
// go near upright it locks in, and the fourth wins.
TEST_F(ProgramMinigamePictures, TheMedallionsAreTurnedUprightByCirclingDrags)
{
    auto* discs = Open<Minigames::ScheibenPuzzleMinigame>(L"SCHEIBEN_MEDALLIONS", L"MG_SCHEIBEN_OFFER");
    ASSERT_TRUE(discs);
    ASSERT_EQ(discs->discs.size(), 4u);
    for (const auto& disc : discs->discs)
    {
        const float turned = disc->GetRotation(true);
        ASSERT_GE(std::min(turned, 360.0f - turned), 89.0f) << "a disc starts turned away from upright";
        std::vector<Engine::SpriteQuad> quads;
        ASSERT_TRUE(discs->Geometry(*disc, quads));
        const Engine::RECTANGLE<float> bounds = Minigames::QuadBounds(quads);
        const cml::vector2f middle = Centre(bounds);
        const float radius = (bounds.right - bounds.left) * 0.3f;
        // Upright is reached by turning the cursor's direction back by the disc's rotation.
        const float start = -1.5707964f;
        const float back = -turned * 0.017453292f;
        const auto at = [&](float angle) { return middle + cml::vector2f(std::cos(angle), std::sin(angle)) * radius; };
        MoveTo(at(start));
        Button(SDL_MOUSEBUTTONDOWN, at(start));
        ASSERT_EQ(discs->grabbedDisc, disc);
        for (int step = 1; step <= 24; ++step)
            MoveTo(at(start + back * float(step) / 24.0f));
        Button(SDL_MOUSEBUTTONUP, at(start + back));
        EXPECT_TRUE(disc->inPlace) << "disc " << disc->id << " at " << disc->GetRotation(false);
    }
    ExpectWonAndEnded(*discs, L"SCHEIBEN_MEDALLIONS");
}

// A difference is found by a click on either picture, once: the ring shows on both sides and the
// count goes down by one; the last wins.
TEST_F(ProgramMinigamePictures, ClicksOnEitherMarketPictureFindEachDifferenceOnce)
{
    auto* market = Open<Minigames::UnterschiedeMinigame>(L"UNTERSCHIEDE_MARKET", L"MG_UNTERSCHIEDE_OFFER");
    ASSERT_TRUE(market);
    ASSERT_EQ(market->pairs.size(), 6u);
    ASSERT_EQ(market->openPairs.size(), 6u) << "every pair's windows are in the pictures";
    const std::wstring root = L"MG_GAME_ROOT|UNTERSCHIEDE_GAME|";
    const auto& [a, b] = market->pairs.front();
    Press(root + L"PIC_B|" + b);
    EXPECT_EQ(market->openPairs.size(), 5u) << "the click on picture B found it";
    Press(root + L"PIC_A|" + a);
    EXPECT_EQ(market->openPairs.size(), 5u) << "found once";
    const std::shared_ptr<Engine::GUIWindow> count = Window(L"MG_GUI_ROOT|UNTERSCHIEDE_GUI|UNTERSCHIEDE_COUNT_TEXT");
    ASSERT_TRUE(count);
    const std::wstring shown = count->GetTextObject().GetStoredText();
    EXPECT_NE(shown.find(L"5"), std::wstring::npos) << std::string(shown.begin(), shown.end());
    for (size_t pair = 1; pair < market->pairs.size(); ++pair)
    {
        const bool left = pair % 2 == 0;
        Press(root + (left ? L"PIC_A|" + market->pairs[pair].first : L"PIC_B|" + market->pairs[pair].second));
    }
    ExpectWonAndEnded(*market, L"UNTERSCHIEDE_MARKET");
}

// A click turns a lantern tile on by a quarter, a right click back; every tile turned upright
// completes the picture.
TEST_F(ProgramMinigamePictures, ClicksTurnTheLanternsTilesUntilEveryOneIsUpright)
{
    auto* lantern = Open<Minigames::DrehMinigame>(L"DREHBILD_LANTERN", L"MG_DREHBILD_OFFER");
    ASSERT_TRUE(lantern);
    ASSERT_EQ(lantern->parts.size(), 9u);
    const std::wstring root = L"MG_GAME_ROOT|DREH_GAME|";
    const auto& first = *lantern->parts.front();
    const int32_t before = first.currentState;
    ASSERT_NE(before, 0) << "no tile starts upright";
    Press(root + first.GetName());
    EXPECT_EQ(first.currentState, (before + 1) % 4);
    Press(root + first.GetName(), SDL_BUTTON_RIGHT);
    EXPECT_EQ(first.currentState, before) << "the right click turns it back";
    for (const auto& part : lantern->parts)
        for (int click = 0; click < 4 && part->currentState != 0; ++click)
            Press(root + part->GetName());
    ExpectWonAndEnded(*lantern, L"DREHBILD_LANTERN");
}
