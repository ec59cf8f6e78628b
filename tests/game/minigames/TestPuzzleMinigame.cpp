/*
 * Tests the jigsaw minigame's rules for dragging, snapping, sorting and winning, without reading
 * any pixels. A test builds the puzzle from XML, starts it through the manager and fetches the
 * running kind. Most tests then set the grab by hand, let Drag move the piece and Drop decide
 * whether it locks in. Positions are fractions of the game window, whereas Drag takes screen
 * points, so the tests convert through WindowBounds. Pieces are looked up by id, because sorting
 * changes their places in the list.
 */
#include "MinigameFixture.h"

#include "game/minigames/PuzzleMinigame.h"

#include <cmath>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;
using Minigames::PuzzleMinigame;

namespace
{
    class Puzzle : public MinigameFixture
    {
    protected:
        // The reference points into the minigame that Get finds under the name. The text in more
        // goes before GAME_PARAMS, as a sibling element, which is where the sound definitions
        // belong.
        PuzzleMinigame& PlayPieces(const std::wstring& name, const std::wstring& pieces,
                                   const std::wstring& params = L"", const std::wstring& more = L"")
        {
            Load(
                GameOfType(L"PUZZLE", name, L"", more + L"<GAME_PARAMS " + params + L">" + pieces + L"</GAME_PARAMS>"));
            Play(name);
            auto* kind = dynamic_cast<PuzzleMinigame*>(Get(name).get());
            EXPECT_TRUE(kind);
            Step(0.02);
            return *kind;
        }

        // The piece with the id, wherever sorting put it.
        static std::shared_ptr<PuzzleMinigame::PuzzleTeil> Piece(PuzzleMinigame& kind, uint32_t id)
        {
            for (const auto& piece : kind.pieces)
                if (piece->id == id)
                    return piece;
            // An id that names no piece gives null, which DragTo would dereference, so its callers
            // pass ids from their own XML.
            return nullptr;
        }

        // Held at the centre and dragged so that its centre comes to the window-relative point.
        static void DragTo(PuzzleMinigame& kind, uint32_t id, float x, float y)
        {
            // The grab is set directly instead of through PickUp, so neither the piece's picture
            // nor what lies on top of it matters. All three fields are needed: the held piece, its
            // flag and the grab point within it.
            kind.grabbedPiece = Piece(kind, id);
            kind.grabbedPiece->grabbed = true;
            // Half of the piece's width and height: a piece 0.1 wide dragged to x = 0.55 gets its
            // left edge at 0.5.
            kind.grabOffset = cml::vector2f(0.5f, 0.5f);
            const Engine::RECTANGLE<float> bounds = kind.WindowBounds();
            kind.Drag(cml::vector2f(bounds.left + x * (bounds.right - bounds.left),
                                    bounds.top + y * (bounds.bottom - bounds.top)));
        }
    };

    // A piece a tenth of the window in size, starting in the top left corner. Its end place has
    // its centre at (0.55, 0.55), the point the tests drag to.
    std::wstring PuzzleTeilXml(uint32_t id, const std::wstring& attributes = L"", const std::wstring& inner = L"")
    {
        return L"<PUZZLE_TEIL ID=\"" + std::to_wstring(id) + L"\" " + attributes +
               L"><START_POS L=\"0\" T=\"0\" R=\"0.1\" B=\"0.1\"/><END_POS L=\"0.5\" T=\"0.5\" R=\"0.6\" B=\"0.6\"/>" +
               inner + L"</PUZZLE_TEIL>";
    }
}

TEST_F(Puzzle, ADropSnapsOnlyStrictlyInsideTheThreshold)
{
    // Piece 2 stays loose throughout, so that placing piece 1 does not win and end the game
    // between the cases.
    PuzzleMinigame& kind = PlayPieces(L"P", PuzzleTeilXml(1) + PuzzleTeilXml(2), L"ALIGN_SPEED=\"0\"");
    const Engine::RECTANGLE<float> bounds = kind.WindowBounds();
    ASSERT_GT(bounds.right - bounds.left, 0.0f);
    // Ten pixels as a fraction of the width and of the height, averaged. In a window of 1000 x 500
    // that is (0.01 + 0.02) / 2 = 0.015.
    const float threshold = (10.0f / (bounds.right - bounds.left) + 10.0f / (bounds.bottom - bounds.top)) * 0.5f;
    struct Case
    {
        float offset;
        bool inPlace;
    };
    const Case cases[] = {{threshold * 1.001f, false}, {threshold * 0.999f, true}, {0.3f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        // Only x is off, so the distance from the end place is the offset itself.
        DragTo(kind, 1, 0.55f + c.offset, 0.55f);
        kind.Drop();
        EXPECT_EQ(Piece(kind, 1)->inPlace, c.inPlace);
        if (c.inPlace)
        {
            EXPECT_NEAR(Piece(kind, 1)->GetRect(true).left, 0.5f, 1e-6f) << "it glides onto its end place";
            // Loosened by hand so that the next case starts with a piece that is not in place.
            Piece(kind, 1)->inPlace = false;
        }
    }
}

TEST_F(Puzzle, APieceWaitsForAnotherAndTheLastInPlaceWins)
{
    PuzzleMinigame& kind =
        PlayPieces(L"P",
                   PuzzleTeilXml(1, L"SOUND=\"PLACED\" SOUND_AT_WIN=\"WON\"", L"<WAIT_FOR>\"|2|\"\"|77|\"</WAIT_FOR>") +
                       PuzzleTeilXml(2),
                   L"ALIGN_SPEED=\"0\"",
                   L"<SOUND_TO_PLAY NAME=\"PLACED\"><SOUNDS>\"|SNAP|\"</SOUNDS></SOUND_TO_PLAY>"
                   L"<SOUND_TO_PLAY NAME=\"WON\"><SOUNDS>\"|GLOW|\"</SOUNDS></SOUND_TO_PLAY>");
    // Exactly on its end place, so only the wait for piece 2 can keep it from locking in.
    DragTo(kind, 1, 0.55f, 0.55f);
    kind.Drop();
    EXPECT_FALSE(Piece(kind, 1)->inPlace) << "piece 2 is loose; the id 77 names no piece";
    EXPECT_NEAR(Piece(kind, 1)->GetRect(true).left, 0.5f, 1e-6f) << "it stays where it was dropped";
    DragTo(kind, 2, 0.55f, 0.55f);
    kind.Drop();
    EXPECT_TRUE(Piece(kind, 2)->inPlace);
    // Piece 1 already lies on its end place, but placing piece 2 does not win the game: piece 1
    // has to be dropped again.
    EXPECT_EQ(Get(L"P")->state, MinigameState::PLAYING);
    DragTo(kind, 1, 0.551f, 0.55f);
    kind.Drop();
    EXPECT_TRUE(Piece(kind, 1)->inPlace);
    // SNAP comes from piece 1's SOUND and GLOW from its SOUND_AT_WIN; piece 2 names no sounds.
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"SNAP", L"GLOW"}));
    EXPECT_EQ(Get(L"P")->result, GameResult::SUCCESS);
    EXPECT_EQ(Get(L"P")->state, MinigameState::ENDED);
}

TEST_F(Puzzle, ADraggedPieceStaysInsideTheWindowAndFollowsAtItsSpeed)
{
    PuzzleMinigame& wide =
        PlayPieces(L"P", L"<PUZZLE_TEIL ID=\"1\"><START_POS L=\"0\" T=\"0.2\" R=\"1.5\" B=\"0.4\"/></PUZZLE_TEIL>" +
                             PuzzleTeilXml(2));
    // The centre at 0.1 asks for a left edge at 0.1 - 0.75 = -0.65. Moving that to 0 puts the
    // right edge at 1.5, and moving the right edge back to 1 leaves the left at -0.5.
    DragTo(wide, 1, 0.1f, -0.5f);
    const Engine::RECTANGLE<float> moved = Piece(wide, 1)->GetRect(true);
    EXPECT_FLOAT_EQ(moved.right, 1.0f) << "left is tested before right: a piece wider than the window ends at 1";
    EXPECT_FLOAT_EQ(moved.top, 0.0f);
    EXPECT_NEAR(moved.right - moved.left, 1.5f, 1e-5f);
    // The first game is ended and stepped on before the second one starts.
    manager->EndMinigame(GameResult::CANCEL);
    Step(0.1);

    PuzzleMinigame& slow = PlayPieces(L"Q", PuzzleTeilXml(1) + PuzzleTeilXml(2), L"MOVE_SPEED=\"2\"");
    // This asks for the left edge to go from 0 to 0.4. Speed 2 means two whole moves a second,
    // whatever their length, so a quarter second covers half: 0.2.
    DragTo(slow, 1, 0.45f, 0.05f);
    Step(0.25);
    EXPECT_NEAR(Piece(slow, 1)->GetRect(true).left, 0.2f, 1e-3f) << "half way after a quarter second at speed 2";
    // The same target again, now from 0.2: half of the remaining 0.2 brings the edge to 0.3.
    DragTo(slow, 1, 0.45f, 0.05f);
    Step(0.25);
    EXPECT_NEAR(Piece(slow, 1)->GetRect(true).left, 0.3f, 1e-3f) << "a new move restarts from where the piece is";
}

TEST_F(Puzzle, PiecesSortGrabbedLastThenDoneBeforeLooseThenByLayerKeepingTheirOrder)
{
    PuzzleMinigame& kind = PlayPieces(
        L"P", PuzzleTeilXml(1, L"EBENE=\"5\"") + PuzzleTeilXml(2, L"EBENE=\"1\"") + PuzzleTeilXml(3, L"EBENE=\"1\"") +
                  PuzzleTeilXml(4, L"EBENE=\"0\" MOVEABLE=\"0\"") + PuzzleTeilXml(5, L"EBENE=\"1\""));
    auto order = [&kind] {
        std::vector<uint32_t> ids;
        for (const auto& piece : kind.pieces)
            ids.push_back(piece->id);
        return ids;
    };
    // Piece 4 cannot be moved and counts as done. Pieces 2, 3 and 5 share layer 1 and keep their
    // XML order, and piece 1 on layer 5 comes last.
    EXPECT_EQ(order(), (std::vector<uint32_t>{4, 2, 3, 5, 1}));
    Piece(kind, 2)->grabbed = true;
    // Setting the flag sorts nothing by itself. Once sorted, the grabbed piece 2 passes even piece
    // 1 on the higher layer.
    kind.SortPieces();
    EXPECT_EQ(order(), (std::vector<uint32_t>{4, 3, 5, 1, 2}));
}

TEST_F(Puzzle, APuzzleWithoutMoveablePiecesIsWonAtTheStartButDoesNotFinishThere)
{
    // Started directly through the manager, so that the result can be read right after the start,
    // before any step.
    Load(GameOfType(L"PUZZLE", L"P", L"", L"<GAME_PARAMS>" + PuzzleTeilXml(1, L"MOVEABLE=\"0\"") + L"</GAME_PARAMS>"));
    ASSERT_TRUE(manager->StartMinigame(L"P"));
    EXPECT_EQ(Get(L"P")->result, GameResult::SUCCESS);
    Step(1.5);
    EXPECT_EQ(Get(L"P")->state, MinigameState::PLAYING);
}

TEST_F(Puzzle, InAGameWindowAwayFromTheTopLeftTheGrabbedPointStaysUnderTheCursor)
{
    // Written out in full because the game needs its own window, FRAMED, which covers the middle
    // half of the screen each way.
    Load(L"<MINIGAME NAME=\"P\" TYPE=\"PUZZLE\" GAME_WINDOW=\"FRAMED\" GUI_WINDOW=\"OVERLAY\" START_TIMER=\"1\" "
         L"END_TIMER=\"1\"><GAME_PARAMS ALIGN_SPEED=\"0\">" +
         PuzzleTeilXml(1) + PuzzleTeilXml(2) + L"</GAME_PARAMS></MINIGAME>");
    // The window's prefab has to be in the minigame's own GUI system before the game is started.
    Get(L"P")->guiSystem->Load(
        Parse(L"<GUI><PREFAB><WINDOW NAME=\"FRAMED\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\">"
              L"<RELATIV L=\"0.25\" T=\"0.25\" R=\"0.75\" B=\"0.75\"/></SHAPE_GOAL></SHAPE_GOALS>"
              L"<ANIM_GOALS><ANIM_GOAL NAME=\"DEFAULT\" SHAPE=\"P\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>"
              L"</PREFAB></GUI>"));
    Play(L"P");
    Step(0.02);
    auto& kind = dynamic_cast<PuzzleMinigame&>(*Get(L"P"));
    const Engine::RECTANGLE<float> bounds = kind.WindowBounds();
    ASSERT_GT(bounds.left, 0.0f);
    ASSERT_GT(bounds.top, 0.0f);
    // The inverse of Relative: it turns a fraction of the window into a screen point. Leaving out
    // bounds.left and bounds.top would go unnoticed in a window at the screen's corner.
    auto screen = [&bounds](float x, float y) {
        return cml::vector2f(bounds.left + x * (bounds.right - bounds.left),
                             bounds.top + y * (bounds.bottom - bounds.top));
    };
    const cml::vector2f corner = kind.Relative(screen(0.0f, 0.0f));
    EXPECT_NEAR(corner[0], 0.0f, 1e-5f);
    EXPECT_NEAR(corner[1], 0.0f, 1e-5f);
    // Held at its centre and moved by nothing, the piece does not jump.
    auto piece = kind.pieces.back();
    kind.grabbedPiece = piece;
    piece->grabbed = true;
    // The point (0.05, 0.05) within a piece from 0 to 0.1 gives the offset (0.5, 0.5), worked out
    // here from the cursor instead of being preset.
    kind.grabOffset = piece->GetRect(true).GetUV(kind.Relative(screen(0.05f, 0.05f)));
    kind.Drag(screen(0.05f, 0.05f));
    EXPECT_NEAR(piece->GetRect(true).left, 0.0f, 1e-5f);
    // Ten times the window fraction, 0.05 to 0.55, shifts the piece by 0.5 each way, exactly onto
    // its end place.
    kind.Drag(screen(0.55f, 0.55f));
    kind.Drop();
    EXPECT_TRUE(piece->inPlace) << "released over its place it snaps in";
}
