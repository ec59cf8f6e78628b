/*
 * Runs a puzzle whose pieces are dragged with the cursor to their end places inside one game
 * window. Loading reads the speeds and the pieces, and each start puts the pieces back to their
 * start values. A press grabs the topmost piece under the cursor, cursor moves shift its goal, and
 * the release decides whether it counts as placed. Pick-up and release both recount the placed
 * pieces, and the recount ends the game on success. Piece rectangles are fractions of the window
 * from 0 to 1. The piece list is kept sorted because it is drawn forwards and searched backwards
 * for the piece to grab.
 */
#include "game/minigames/PuzzleMinigame.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/Transform2D.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameSprites.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>
#include <cmath>

namespace Minigames
{
    namespace
    {
        // The unit square, clockwise from its top left. Unturned pieces are laid out in it before
        // BuildQuads maps them onto the window's quad.
        const Engine::QUAD<float> kPieceUnitArea(cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f),
                                                 cml::vector2f(1.0f, 1.0f), cml::vector2f(0.0f, 1.0f));

        // Every piece made takes the next layer, so that later pieces lie above earlier ones.
        uint32_t nextLayer = 0;

        cml::vector2f Centre(const Engine::RECTANGLE<float>& r)
        {
            return cml::vector2f((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
        }

        // Callers pass window fractions, so the result is not a screen length: on a window of 800
        // by 400, a distance of 0.1 is 80 units across but only 40 down.
        float Distance(const cml::vector2f& a, const cml::vector2f& b)
        {
            const cml::vector2f d = a - b;
            return std::sqrt(d[0] * d[0] + d[1] * d[1]);
        }

        // One infinite or NaN edge is enough to reject the rectangle, since it would spread into
        // the centres, distances and hit tests computed from it.
        bool Finite(const Engine::RECTANGLE<float>& r)
        {
            return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
        }

        // Reads into a copy, so that a rectangle with a bad edge leaves the caller's default whole
        // instead of half overwritten. An absent element leaves it untouched and logs nothing.
        void ReadRect(const Engine::XML::Node& element, const wchar_t* key, Engine::RECTANGLE<float>& out)
        {
            const Engine::XML::Node* node = element.FindChild(key);
            if (!node)
                return;
            Engine::RECTANGLE<float> read = out;
            read.Load(*node, false);
            if (Finite(read))
                out = read;
            else
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Minigames::PuzzleMinigame",
                                    L" ", key, L" is not finite and keeps its default", Engine::XML::Location(*node));
        }
    }

    // ---- pieces ----

    PuzzleMinigame::PuzzleTeil::PuzzleTeil()
        : layer(nextLayer++), spawnShape(std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>())
    {
        position.running = rotation.running = colour.running = true;
    }

    // Start, goal and current value are all set to the same thing, so a piece left in mid-move by
    // an earlier run jumps back instead of gliding.
    void PuzzleMinigame::PuzzleTeil::Reset()
    {
        position.Set(startRect, startRect, startRect, 1.0f, true);
        colour.Set(startColor, startColor, startColor, 1.0f, true);
        rotation.Set(startRotation, startRotation, startRotation, false);
        // The rotation is marked as finished by hand. The step is set to 1 before the two signals
        // go out, so that listeners already find it at its end.
        rotation.t = 1.0f;
        rotation.reachedEnd.emit(rotation);
        rotation.changed.emit(rotation);
        // Fixed pieces count as in place from the start. A moveable one does not, even if it
        // starts at its goal: only Drop can place it.
        inPlace = !moveable;
        grabbed = false;
        Wake();
    }

    // Sets a new goal and leaves the motion to Update. Without the wake-up a piece at rest would
    // keep the goal but never approach it, because Update skips sleeping pieces.
    void PuzzleMinigame::PuzzleTeil::MoveTo(const Engine::RECTANGLE<float>& rectangle, const float& speed)
    {
        InterpolateTo(position, rectangle, speed);
        Wake();
    }

    void PuzzleMinigame::PuzzleTeil::RotateTo(const float& angle, const float& speed)
    {
        InterpolateTo(rotation, angle, speed);
        Wake();
    }

    void PuzzleMinigame::PuzzleTeil::ColorTo(const Engine::ColorRGBA& goal, const float& speed)
    {
        InterpolateTo(colour, goal, speed);
        Wake();
    }

    // True gives the rectangle as it is drawn now, false the one the piece is heading for. Drawing
    // and picking need the first, while Drag and Drop work with the second so that a piece lagging
    // behind the cursor does not distort them.
    Engine::RECTANGLE<float> PuzzleMinigame::PuzzleTeil::GetRect(const bool& current) const
    {
        return current ? position.GetValue() : position.to;
    }

    void PuzzleMinigame::PuzzleTeil::Update(const float& delta)
    {
        if (!awake)
            return;
        // Each Update call stands on the left of its ||, so it runs even when an earlier one has
        // already reported a change. Swapping the operands would stall the colour or rotation
        // while the piece moves.
        bool changed = position.Update(delta) != 0;
        changed = colour.Update(delta) != 0 || changed;
        changed = rotation.Update(delta) != 0 || changed;
        bool animated = false;
        if (animation)
        {
            changed = animation->Update(delta) || changed;
            // A running animation of more than one step keeps the piece awake even in frames where
            // its picture does not change yet.
            animated = !animation->IsPaused() && animation->GetPlayLength() > 1;
        }
        // Adds up over several updates until BuildQuads clears it, so a change made between two
        // draws is not lost.
        stale = stale || changed;
        // Awake for one more step after the last change, which is when the values settle.
        awake = changed || animated;
    }

    // ---- the kind ----

    PuzzleMinigame::PuzzleMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void PuzzleMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        // One connection to the game window carries the drawing and the whole drag: press, release
        // and cursor movement.
        WindowConnection connection;
        connection.windows.emplace_back(gameWindowName, Engine::GUIDrawStep::POST_BACKGROUND);
        connection.places.push_back(Engine::XML::Location(params));
        connection.events = ConnectTo::DRAW | ConnectTo::ACTION_START | ConnectTo::ACTION_STOP | ConnectTo::ACTION_MOVE;
        windowConnections.push_back(std::move(connection));
        params.GetAttributeValue(minDistance, L"MIN_DISTANCE");
        ReadFiniteAttribute(params, moveSpeed, L"MOVE_SPEED");
        ReadFiniteAttribute(params, rotationSpeed, L"ROTATION_SPEED");
        ReadFiniteAttribute(params, alignSpeed, L"ALIGN_SPEED");
        ReadFiniteAttribute(params, alignRotationSpeed, L"ALIGN_ROTATION_SPEED");
        params.GetAttributeValue(rotateByDistanceToGoal, L"ROTATE_BY_DISTANCE_TO_GOAL");
        ReadFiniteAttribute(params, colorChangeSpeed, L"COLOR_CHANGE_SPEED");
        ReadFiniteAttribute(params, winColorChangeSpeed, L"WIN_COLOR_CHANGE_SPEED");
        params.GetAttributeValue(lockIn, L"LOCK_IN");
        params.GetAttributeValue(moveToEndPos, L"MOVE_TO_END_POS");
        for (const Engine::XML::Node* element : params.GetChildren(L"PUZZLE_TEIL", false))
            loadPiece(*element);
        if (const Engine::XML::Node* list = params.FindChild(L"DONE_COUNT"))
            list->GetPropertyValues(doneCounters);
        if (const Engine::XML::Node* list = params.FindChild(L"TODO_COUNT"))
            list->GetPropertyValues(todoCounters);
        if (std::none_of(pieces.begin(), pieces.end(), [](const auto& piece) { return piece->moveable; }))
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::PuzzleMinigame::loadGameParamsImpl", L" minigame \"", GetName(),
                                L"\" has no piece to move: it can only be skipped or given up",
                                Engine::XML::Location(params));
    }

    void PuzzleMinigame::loadPiece(const Engine::XML::Node& element)
    {
        auto piece = std::make_shared<PuzzleTeil>();
        ReadRect(element, L"START_POS", piece->startRect);
        ReadRect(element, L"END_POS", piece->endRect);
        if (const Engine::XML::Node* option = element.FindChild(L"DRAW_OPTION"))
            piece->drawParams.Load(*option);
        element.GetAttributeValue(piece->moveable, L"MOVEABLE");
        element.GetAttributeValue(piece->id, L"ID");
        // Replaces the running number the constructor gave the piece. DrawOrderLess compares both
        // sorts of number on one scale.
        element.GetAttributeValue(piece->layer, L"EBENE");
        element.GetAttributeValue(piece->placeParticles, L"PARTIKEL");
        element.GetAttributeValue(piece->winParticles, L"PARTIKEL_AT_WIN");
        element.GetAttributeValue(piece->winSound, L"SOUND_AT_WIN");
        element.GetAttributeValue(piece->placeSound, L"SOUND");
        ReadFiniteAttribute(element, piece->startRotation, L"START_ROTATION");
        ReadFiniteAttribute(element, piece->endRotation, L"END_ROTATION");
        element.GetAttributeValue(piece->pixelSelect, L"PIXEL_SELECT");
        piece->waitFor = ReadIds(element, L"WAIT_FOR");
        std::wstring name;
        if (element.GetAttributeValue(name, L"ANIMATION"))
            animationManagers->CloneAnimation2DFromList(piece->animation, name);
        ReadColours(element, piece->startColor, piece->endColor, piece->winColor);
        // The piece keeps the address of this minigame's flag, so it must not be woken after the
        // minigame is gone.
        piece->kindAwake = &piecesAwake;
        pieces.push_back(std::move(piece));
    }

    // Orders from bottom to top: done pieces, then loose ones, then the grabbed one; the layer
    // decides within the first two groups. A done piece of layer 9 thus lies below a loose one of
    // layer 5. The grabbed test on a comes first so that a piece never sorts before itself, which
    // std::stable_sort requires.
    bool PuzzleMinigame::DrawOrderLess(const std::shared_ptr<PuzzleTeil>& a, const std::shared_ptr<PuzzleTeil>& b)
    {
        if (a->grabbed)
            return false;
        if (b->grabbed)
            return true;
        if (a->IsDone() != b->IsDone())
            return a->IsDone();
        return a->layer < b->layer;
    }

    // Needed after a change to a grabbed or done state that should show, as drawing and picking
    // trust the list order. Pieces of equal layer keep their previous order.
    void PuzzleMinigame::SortPieces()
    {
        std::stable_sort(pieces.begin(), pieces.end(), DrawOrderLess);
    }

    // The pieces are reset before sorting because the order depends on their grabbed and done
    // states. The final check brings the counters up to date for the new run.
    void PuzzleMinigame::startImpl()
    {
        drawKey.Forget();
        grabbedPiece.reset();
        for (const std::shared_ptr<PuzzleTeil>& piece : pieces)
            piece->Reset();
        SortPieces();
        CheckProgress();
    }

    void PuzzleMinigame::endImpl()
    {
    }

    void PuzzleMinigame::updateImpl(const Engine::TimeMeasure& time)
    {
        if (!piecesAwake)
            return;
        // Cleared before the loop and only raised inside it, so a single piece still awake is
        // enough to bring the next frame back here, and a puzzle at rest costs one test.
        piecesAwake = false;
        const float delta = time.GetDeltaF(false);
        for (const std::shared_ptr<PuzzleTeil>& piece : pieces)
        {
            piece->Update(delta);
            piecesAwake = piecesAwake || piece->awake;
        }
    }

    // The upright box around the quad's four corners, whichever way the window is turned. Without
    // a window it is empty, which Relative checks for.
    Engine::RECTANGLE<float> PuzzleMinigame::WindowBounds() const
    {
        if (!gameWindow)
            return {0.0f, 0.0f, 0.0f, 0.0f};
        const Engine::QUAD<float>& quad = gameWindow->GetQuad();
        const cml::vector2f corners[] = {quad.P0, quad.P1, quad.P2, quad.P3};
        Engine::RECTANGLE<float> bounds{corners[0][0], corners[0][1], corners[0][0], corners[0][1]};
        for (const cml::vector2f& corner : corners)
        {
            bounds.left = std::min(bounds.left, corner[0]);
            bounds.right = std::max(bounds.right, corner[0]);
            bounds.top = std::min(bounds.top, corner[1]);
            bounds.bottom = std::max(bounds.bottom, corner[1]);
        }
        return bounds;
    }

    cml::vector2f PuzzleMinigame::Relative(const cml::vector2f& screen) const
    {
        // Measured from the window's own top left, so that a game window anywhere on the screen
        // keeps the grabbed point under the cursor.
        const Engine::RECTANGLE<float> bounds = WindowBounds();
        const float width = bounds.right - bounds.left;
        const float height = bounds.bottom - bounds.top;
        // Written as a negated comparison so that a NaN size is caught along with zero and
        // negative ones, before the division.
        if (!(width > 0.0f) || !(height > 0.0f))
            return cml::vector2f(0.0f, 0.0f);
        // With the window's left edge at 100 and a width of 800, a cursor at 300 gives 0.25.
        // Points outside the window give values below 0 or above 1; Drag does the limiting.
        return cml::vector2f((screen[0] - bounds.left) / width, (screen[1] - bounds.top) / height);
    }

    // Rebuilds the quads first, so a hit test sees the piece where it is now and not where it was
    // last drawn. The result is appended; callers that want one piece alone clear the list
    // beforehand.
    bool PuzzleMinigame::Geometry(PuzzleTeil& piece, std::vector<Engine::SpriteQuad>& quads) const
    {
        if (!BuildQuads(piece))
            return false;
        quads.insert(quads.end(), piece.spawnShape->quads.begin(), piece.spawnShape->quads.end());
        return true;
    }

    bool PuzzleMinigame::BuildQuads(PuzzleTeil& piece) const
    {
        // May be cleared at once because the quads are either rebuilt or emptied below. A rebuild
        // caused by a hit test therefore also serves the next draw.
        piece.stale = false;
        if (!piece.animation || !gameWindow)
        {
            piece.spawnShape->quads.clear();
            return false;
        }
        Engine::SpriteDrawParams params = piece.drawParams;
        Engine::ColorRGBA windowColour;
        gameWindow->GetDrawState().GetColor(windowColour, static_cast<Engine::GUIColorFlags::Enumeration>(99));
        params.color = piece.colour.GetValue() * windowColour;
        // Refilled in place, never replaced: the same shape object is handed to the particle
        // recipes as the place to spawn at.
        std::vector<Engine::SpriteQuad>& own = piece.spawnShape->quads;
        own.clear();
        const Engine::RECTANGLE<float> rect = piece.GetRect(true);
        // Degrees to radians: 90 becomes about 1.571.
        const float angle = piece.rotation.GetValue() * 0.017453292f;
        if (angle == 0.0f)
        {
            piece.animation->DrawInRect(own, Engine::Transform2D(rect, 0.0f, cml::vector2f(0.5f, 0.5f)), params,
                                        Engine::Animation2D::kCurrentStep);
            gameWindow->TransformSpriteVertices(own, kPieceUnitArea, true);
        }
        else
        {
            // Sizes measured on the screen keep a turned piece's proportions on a window that is
            // not square.
            const Engine::QUAD<float>& quad = gameWindow->GetQuad();
            const cml::vector2f centre = quad.GetPoint(Centre(rect));
            // Subtracting the mapped origin leaves a pure size. On a window at (100, 50) of 800 by
            // 400, a piece of 0.2 by 0.1 maps to (260, 90), less (100, 50), which is 160 by 40.
            // The rectangle below is already in screen coordinates, so this branch does not
            // transform the vertices again.
            const cml::vector2f size = quad.GetPoint(cml::vector2f(rect.right - rect.left, rect.bottom - rect.top)) -
                                       quad.GetPoint(cml::vector2f(0.0f, 0.0f));
            const Engine::RECTANGLE<float> screen{centre[0] - size[0] * 0.5f, centre[1] - size[1] * 0.5f,
                                                  centre[0] + size[0] * 0.5f, centre[1] + size[1] * 0.5f};
            piece.animation->DrawInRect(own, Engine::Transform2D(screen, angle, cml::vector2f(0.5f, 0.5f)), params,
                                        Engine::Animation2D::kCurrentStep);
        }
        return true;
    }

    void PuzzleMinigame::onDrawImpl(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration&, bool&)
    {
        // Quads are rebuilt only for pieces that moved since the last draw, or all of them when the
        // game window moved or changed its colour.
        const bool windowChanged = gameWindow && drawKey.Changed(*gameWindow);
        Engine::ISprite* sprite = SpriteOf(window);
        for (const std::shared_ptr<PuzzleTeil>& piece : pieces)
        {
            // Done even when there is no sprite to draw with, so the shapes used for particles
            // stay current.
            if (piece->stale || windowChanged)
                BuildQuads(*piece);
            if (sprite)
                for (const Engine::SpriteQuad& quad : piece->spawnShape->quads)
                    sprite->DrawQuad(quad);
        }
    }

    // Searches from the end of the list, where the topmost piece lies. Fixed and locked pieces are
    // passed over rather than blocking the cursor, so a loose piece below them can still be
    // grabbed.
    void PuzzleMinigame::PickUp(const cml::vector2f& cursor)
    {
        std::vector<Engine::SpriteQuad> quads;
        for (auto at = pieces.rbegin(); at != pieces.rend(); ++at)
        {
            PuzzleTeil& piece = **at;
            if (!piece.animation || !piece.moveable || (piece.inPlace && lockIn))
                continue;
            quads.clear();
            Geometry(piece, quads);
            if (!HitQuads(quads, cursor, piece.pixelSelect))
                continue;
            // Taken before SortPieces, which moves the list's entries and leaves the iterator on
            // some other piece. The reference stays good because it names the piece itself, not
            // its slot in the list.
            grabbedPiece = *at;
            piece.grabbed = true;
            SortPieces();
            piece.inPlace = false;
            // Where the piece was gripped, relative to its unturned rectangle as drawn now. Drag
            // keeps this point under the cursor.
            grabOffset = piece.GetRect(true).GetUV(Relative(cursor));
            // Lifting a placed piece lowers the count. This call cannot end the game, as the
            // grabbed piece is moveable and not in place.
            CheckProgress();
            return;
        }
    }

    void PuzzleMinigame::Drag(const cml::vector2f& cursor)
    {
        if (!grabbedPiece)
            return;
        PuzzleTeil& piece = *grabbedPiece;
        const cml::vector2f at = Relative(cursor);
        // Shifts the goal, not the drawn rectangle. With a goal from 0.2 to 0.4 gripped in its
        // middle and the cursor at 0.5, the shift is 0.2 and the new goal runs from 0.4 to 0.6.
        const Engine::RECTANGLE<float> target = piece.GetRect(false);
        const cml::vector2f grip = target.GetPoint(grabOffset);
        const float dx = at[0] - grip[0];
        const float dy = at[1] - grip[1];
        Engine::RECTANGLE<float> moved{target.left + dx, target.top + dy, target.right + dx, target.bottom + dy};
        // Pushes the rectangle back inside the window without changing its size, so the opposite
        // edge must move before this one is overwritten: -0.1 to 0.2 becomes 0 to 0.3. A piece
        // wider than the window ends flush right, since that test comes second.
        if (moved.left < 0.0f)
        {
            moved.right -= moved.left;
            moved.left = 0.0f;
        }
        if (moved.right > 1.0f)
        {
            moved.left -= moved.right - 1.0f;
            moved.right = 1.0f;
        }
        if (moved.top < 0.0f)
        {
            moved.bottom -= moved.top;
            moved.top = 0.0f;
        }
        if (moved.bottom > 1.0f)
        {
            moved.top -= moved.bottom - 1.0f;
            moved.bottom = 1.0f;
        }
        piece.MoveTo(moved, moveSpeed);
        if (!rotateByDistanceToGoal)
            return;
        const cml::vector2f centre = Centre(piece.GetRect(false));
        const float ds = Distance(centre, Centre(piece.startRect));
        const float de = Distance(centre, Centre(piece.endRect));
        // Start, end and present centre coincide, and the share below would be 0 / 0.
        if (ds + de == 0.0f)
            return;
        // The angle follows the share of the way covered: the start rotation at the start, the end
        // rotation at the end. From 90 to 0 degrees with ds 0.3 and de 0.1 the share is 0.75,
        // giving 22.5.
        piece.RotateTo(piece.startRotation + (piece.endRotation - piece.startRotation) * ds / (ds + de), rotationSpeed);
    }

    void PuzzleMinigame::Drop()
    {
        if (!grabbedPiece)
            return;
        // A pointer of its own keeps the piece usable to the end, whatever happens to grabbedPiece
        // meanwhile.
        const std::shared_ptr<PuzzleTeil> piece = grabbedPiece;
        piece->grabbed = false;
        piece->inPlace = false;
        const Engine::RECTANGLE<float> bounds = WindowBounds();
        const float width = bounds.right - bounds.left;
        const float height = bounds.bottom - bounds.top;
        // Turns the screen distance into a window fraction by averaging both axes. A minimum of 40
        // on a window of 800 by 400 gives (0.05 + 0.1) / 2 = 0.075.
        const float threshold =
            (static_cast<float>(minDistance) / width + static_cast<float>(minDistance) / height) * 0.5f;
        // Measured from the goal, so a quick drop counts where the cursor left the piece, even if
        // the drawn piece is still on its way.
        const float distance = Distance(Centre(piece->GetRect(false)), Centre(piece->endRect));
        // Ids that name no piece are no reason to wait.
        const bool waiting = std::any_of(pieces.begin(), pieces.end(), [&piece](const auto& other) {
            // If several moveable pieces share a listed id, all of them must be in place first. A
            // piece refused for this reason stays loose where it was dropped and can be tried
            // again.
            return other != piece && other->moveable && !other->inPlace &&
                   std::find(piece->waitFor.begin(), piece->waitFor.end(), other->id) != piece->waitFor.end();
        });
        if (distance < threshold && !waiting)
        {
            piece->inPlace = true;
            // Without this option the piece still counts as placed but stays where it was let go,
            // with its angle and colour unchanged.
            if (moveToEndPos)
            {
                piece->MoveTo(piece->endRect, alignSpeed);
                piece->RotateTo(piece->endRotation, alignRotationSpeed);
                piece->ColorTo(piece->endColor, colorChangeSpeed);
                SortPieces();
            }
            for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(piece->placeParticles))
                recipe->SpawnAtObject(partikelManagers, true, piece->spawnShape);
            for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(piece->placeSound))
                entry->Play(0.0f);
        }
        // Runs after the placing above, so that on the last piece the win colour set there
        // replaces the end colour as the goal.
        CheckProgress();
        grabbedPiece.reset();
    }

    void PuzzleMinigame::onActionStartImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                           const Engine::CursorAction::Enumeration& action)
    {
        if (action == Engine::CursorAction::ACTION1)
            PickUp(cursor.GetPosition());
    }

    void PuzzleMinigame::onActionStopImpl(Engine::GUIWindow&, Engine::Cursor&,
                                          const Engine::CursorAction::Enumeration& action)
    {
        if (action == Engine::CursorAction::ACTION1)
            Drop();
    }

    void PuzzleMinigame::onCursorMoveImpl(Engine::GUIWindow&, Engine::Cursor& cursor, const cml::vector2f&)
    {
        // Cursor moves also arrive with no button held. With the button held but nothing grabbed,
        // Drag returns by itself.
        if (cursor.GetActionValue(Engine::CursorAction::ACTION1) != 0.0f)
            Drag(cursor.GetPosition());
    }

    // Counts moveable pieces only and shows the numbers each time, then stops unless all are
    // placed. It must run after inPlace has been updated, as it reads nothing else to judge the
    // game.
    void PuzzleMinigame::CheckProgress()
    {
        size_t total = 0;
        size_t placed = 0;
        for (const std::shared_ptr<PuzzleTeil>& piece : pieces)
            if (piece->moveable)
            {
                ++total;
                placed += piece->inPlace ? 1 : 0;
            }
        ShowPlaced(*this, doneCounters, todoCounters, placed, total);
        if (placed < total)
            return;
        // Set before finish(), so that the outcome is already known when the game is ended.
        result = GameResult::SUCCESS;
        // The win effects go to the fixed pieces too, not just to those that were counted.
        for (const std::shared_ptr<PuzzleTeil>& piece : pieces)
        {
            piece->ColorTo(piece->winColor, winColorChangeSpeed);
            for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(piece->winParticles))
                recipe->SpawnAtObject(partikelManagers, true, piece->spawnShape);
            for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(piece->winSound))
                entry->Play(0.0f);
        }
        finish();
    }
}
