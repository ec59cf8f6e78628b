/*
 * Runs a puzzle of discs that the player turns upright with the cursor. Loading reads the discs
 * and their settings, and a start resets them and turns the moveable ones away from upright. Grab
 * picks a disc and notes its rotation and the cursor's direction, Turn adds the change of
 * direction since then, and Release aligns the disc, may lock it and counts the progress. Drawing
 * and particles share the quads kept in a disc's spawnShape, which are rebuilt when the disc is
 * stale or the game window changed. Whatever alters a disc's look must therefore wake it.
 */
#include "game/minigames/ScheibenPuzzleMinigame.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/Transform2D.h"
#include "engine/render/texture/Texture2D.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameSprites.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Minigames
{
    namespace
    {
        // One degree in radians (pi / 180). Multiplying by it gives radians for cos and sin,
        // dividing by it turns cursor directions back into degrees.
        constexpr float kDiscDegree = 0.017453292f;

        // The whole game window in its own fractions: BuildQuads passes it as the source area when
        // it takes disc quads to the screen.
        const Engine::QUAD<float> kDiscUnitArea(cml::vector2f(0.0f, 0.0f), cml::vector2f(1.0f, 0.0f),
                                                cml::vector2f(1.0f, 1.0f), cml::vector2f(0.0f, 1.0f));
    }

    // ---- discs ----

    ScheibenPuzzleMinigame::Scheibe::Scheibe() : spawnShape(std::make_shared<Misc::PartikelSpawnSpriteTrisQuads>())
    {
    }

    // Puts the disc back to rotation 0 and its start colour with both interpolations stopped. The
    // wake at the end makes the next draw rebuild the quads, which may still show the last round.
    void ScheibenPuzzleMinigame::Scheibe::Reset()
    {
        rotation.Set(0.0f, 0.0f, 0.0f, false);
        rotation.t = 1.0f;
        // The position was written directly above, so the signals are sent by hand.
        rotation.reachedEnd.emit(rotation);
        rotation.changed.emit(rotation);
        rotation.running = false;
        colour.Set(startColor, startColor, startColor, 1.0f, true);
        colour.running = false;
        inPlace = !moveable;
        grabbed = false;
        Wake();
    }

    // Angles are compared and stored in one turn: 370 gives 10, -90 gives 270, 720 gives 360 and
    // -360 gives 0. Upright can thus read as 0 or as 360, and code that tests for it has to accept
    // both ends.
    float ScheibenPuzzleMinigame::Normalized(float angle)
    {
        // A NaN or infinite angle would otherwise pass into the rotation and from there into the
        // vertices.
        if (!std::isfinite(angle))
            return 0.0f;
        // As subtracting or adding whole turns would: a positive multiple of 360 stays 360.
        if (angle > 360.0f)
        {
            angle = std::fmod(angle, 360.0f);
            return angle == 0.0f ? 360.0f : angle;
        }
        // The remainder keeps the sign of the angle, so -450 leaves -90 and becomes 270. A whole
        // number of turns leaves zero and gives plain 0.
        if (angle < 0.0f)
        {
            angle = std::fmod(angle, 360.0f);
            return angle < 0.0f ? angle + 360.0f : 0.0f;
        }
        return angle;
    }

    // Picks among the goal itself and the goal one turn higher or lower, whichever lies nearest to
    // the current rotation. From 350 to 10 the distances are 340, 20 and 700, so the disc runs to
    // 370; from 10 to 350 it runs to -10. The stored target may therefore lie outside [0, 360],
    // which is why GetRotation normalizes what it returns.
    void ScheibenPuzzleMinigame::Scheibe::TurnTo(const float& angle, const float& speed)
    {
        const float a = Normalized(rotation.GetValue());
        const float b = Normalized(angle);
        const float d0 = std::fabs(b - a);
        const float d1 = std::fabs(b + 360.0f - a);
        const float d2 = std::fabs(b - 360.0f - a);
        float target = b - 360.0f;
        if (d0 < d1 && d0 < d2)
            target = b;
        else if (d1 < d0 && d1 < d2)
            target = b + 360.0f;
        rotation.Set(a, target, a, true);
        // Speed 0 means a jump: the interpolation is put at its end and stopped. The start
        // position uses this, and so does dragging with the default rotSpeed of 0, where the disc
        // sticks to the cursor.
        if (speed == 0.0f)
        {
            rotation.SetPosition(1.0f);
            rotation.running = false;
            Wake();
            return;
        }
        rotation.speed = speed;
        rotation.running = true;
        Wake();
    }

    void ScheibenPuzzleMinigame::Scheibe::ColorTo(const Engine::ColorRGBA& goal, const float& speed)
    {
        InterpolateTo(colour, goal, speed);
        Wake();
    }

    // While a turn is still running the two values differ: drawing and grabbing use the current
    // one, Release uses the target.
    float ScheibenPuzzleMinigame::Scheibe::GetRotation(const bool& current) const
    {
        return Normalized(current ? rotation.GetValue() : rotation.to);
    }

    // Advances rotation, colour, animation and the sound pause, then decides whether the disc
    // needs another step. A change marks the quads stale, and only BuildQuads clears that mark.
    void ScheibenPuzzleMinigame::Scheibe::Update(const float& delta)
    {
        if (!awake)
            return;
        bool changed = rotation.Update(delta) != 0;
        // The update stands left of the || so that it runs even when the rotation has already
        // changed; the animation below is ordered the same way.
        changed = colour.Update(delta) != 0 || changed;
        bool animated = false;
        if (animation)
        {
            changed = animation->Update(delta) || changed;
            // A paused animation or one of a single step does not keep the disc awake.
            animated = !animation->IsPaused() && animation->GetPlayLength() > 1;
        }
        // Runs down the pause between two turning sounds. A disc that has stopped turning stays
        // awake until the pause is over, otherwise the countdown would freeze and hold back the
        // next sound.
        if (soundCountdown > 0.0f)
            soundCountdown -= delta;
        stale = stale || changed;
        // Awake for one more step after the last change, which is when the values settle.
        awake = changed || animated || soundCountdown > 0.0f;
    }

    // ---- the kind ----

    ScheibenPuzzleMinigame::ScheibenPuzzleMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    // Asks for draw and cursor events of the game window, then reads the tolerances, speeds, discs
    // and counter names. A start relies on the discs read here.
    void ScheibenPuzzleMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        WindowConnection connection;
        connection.windows.emplace_back(gameWindowName, Engine::GUIDrawStep::POST_BACKGROUND);
        connection.places.push_back(Engine::XML::Location(params));
        connection.events = ConnectTo::DRAW | ConnectTo::ACTION_START | ConnectTo::ACTION_STOP | ConnectTo::ACTION_MOVE;
        windowConnections.push_back(std::move(connection));
        ReadFiniteAttribute(params, minRotationDistance, L"MIN_ROTATION_DISTANCE");
        ReadFiniteAttribute(params, rotSpeed, L"ROT_SPEED");
        ReadFiniteAttribute(params, alignSpeed, L"ALIGN_SPEED");
        ReadFiniteAttribute(params, colorChangeSpeed, L"COLOR_CHANGE_SPEED");
        ReadFiniteAttribute(params, winColorChangeSpeed, L"WIN_COLOR_CHANGE_SPEED");
        // The order of the discs in the file is their drawing order: later ones lie on top, and
        // Grab looks at them first.
        for (const Engine::XML::Node* element : params.GetChildren(L"SCHEIBE", false))
            loadDisc(*element);
        if (const Engine::XML::Node* list = params.FindChild(L"DONE_COUNT"))
            list->GetPropertyValues(doneCounters);
        if (const Engine::XML::Node* list = params.FindChild(L"TODO_COUNT"))
            list->GetPropertyValues(todoCounters);
        if (std::none_of(discs.begin(), discs.end(), [](const auto& disc) { return disc->moveable; }))
            MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                L"Minigames::ScheibenPuzzleMinigame::loadGameParamsImpl", L" minigame \"", GetName(),
                                L"\" has no disc to turn: it can only be skipped or given up",
                                Engine::XML::Location(params));
    }

    // Builds one disc from its element and appends it to the list. Bad numbers in POSITION or
    // CENTER_REL are logged and leave the default, so the disc itself is kept.
    void ScheibenPuzzleMinigame::loadDisc(const Engine::XML::Node& element)
    {
        auto disc = std::make_shared<Scheibe>();
        if (const Engine::XML::Node* position = element.FindChild(L"POSITION"))
        {
            // Read into a copy, so that a rectangle with a single bad side does not replace the
            // default by halves.
            Engine::RECTANGLE<float> read = disc->position;
            read.Load(*position, false);
            if (std::isfinite(read.left) && std::isfinite(read.top) && std::isfinite(read.right) &&
                std::isfinite(read.bottom))
                disc->position = read;
            else
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                    L"Minigames::ScheibenPuzzleMinigame", L" POSITION is not finite and stays empty",
                                    Engine::XML::Location(*position));
        }
        if (const Engine::XML::Node* option = element.FindChild(L"DRAW_OPTION"))
            disc->drawParams.Load(*option);
        element.GetAttributeValue(disc->moveable, L"MOVEABLE");
        element.GetAttributeValue(disc->id, L"ID");
        element.GetAttributeValue(disc->placeParticles, L"PARTIKEL");
        element.GetAttributeValue(disc->winParticles, L"PARTIKEL_AT_WIN");
        element.GetAttributeValue(disc->placeSound, L"SOUND_AT_WIN");
        element.GetAttributeValue(disc->turnSound, L"SOUND");
        ReadFiniteAttribute(element, disc->timeBetweenSounds, L"TIME_BETWEEN_SOUNDS");
        // Release rounds the angle to multiples of this many degrees; with zero or a negative
        // value, such as the default -1, the disc stays at whatever angle it was turned to.
        ReadFiniteAttribute(element, disc->granularity, L"GRANULARITY");
        // Steps wider than a full turn round every release to upright, as one full turn does.
        disc->granularity = std::min(disc->granularity, 360.0f);
        // Ids of discs that have to be in place before this one can lock; Release checks them.
        disc->waitFor = ReadIds(element, L"WAIT_FOR");
        std::wstring name;
        // Without an animation the disc has no quads, and Grab passes over it.
        if (element.GetAttributeValue(name, L"ANIMATION"))
            animationManagers->CloneAnimation2DFromList(disc->animation, name);
        ReadColours(element, disc->startColor, disc->endColor, disc->winColor);
        std::wstring text;
        if (element.GetAttributeValue(text, L"CENTER_REL"))
        {
            std::wistringstream values(text);
            float x = 0.5f;
            float y = 0.0f;
            // One number serves for both axes: "0.3" gives (0.3, 0.3), "0.3 0.7" gives (0.3, 0.7).
            // A text that does not begin with a number is logged and the centre stays at (0.5,
            // 0.5).
            if (values >> x && std::isfinite(x))
            {
                disc->centreRel = cml::vector2f(x, (values >> y && std::isfinite(y)) ? y : x);
            }
            else
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                    L"Minigames::ScheibenPuzzleMinigame", L" CENTER_REL \"", text,
                                    L"\" is not a number and keeps the middle", Engine::XML::Location(element));
        }
        discs.push_back(std::move(disc));
    }

    // Starts a round: lets go of any disc still held, resets them all and turns the moveable ones
    // to a random angle. The progress is counted last, when the inPlace flags are those of the new
    // round.
    void ScheibenPuzzleMinigame::startImpl()
    {
        drawKey.Forget();
        grabbedDisc.reset();
        for (const std::shared_ptr<Scheibe>& disc : discs)
        {
            disc->Reset();
            if (disc->moveable)
            {
                // A draw of 0 gives 90 degrees and one of 4294967295 gives 270. The random sign
                // keeps that range, since -90 is 270 and -270 is 90, so a disc starts at least a
                // quarter turn from upright.
                float turn = 90.0f + static_cast<float>(MinigameRandom().Next()) / (4294967295.0f / 180.0f);
                if (std::rand() % 2 != 0)
                    turn = -turn;
                // With speed 0 the disc already stands turned at the first draw instead of
                // spinning there.
                disc->TurnTo(turn, 0.0f);
            }
            // The first turning sound has to wait out the pause as well.
            disc->soundCountdown = disc->timeBetweenSounds;
        }
        CheckProgress();
    }

    void ScheibenPuzzleMinigame::endImpl()
    {
    }

    // Discs at rest return at once from their update, so a still picture costs little here.
    void ScheibenPuzzleMinigame::updateImpl(const Engine::TimeMeasure& time)
    {
        const float delta = time.GetDeltaF(false);
        for (const std::shared_ptr<Scheibe>& disc : discs)
            disc->Update(delta);
    }

    // Rebuilds the disc's quads and appends a copy to the caller's list. The list is not cleared
    // here; a caller that tests several discs has to do that itself.
    bool ScheibenPuzzleMinigame::Geometry(Scheibe& disc, std::vector<Engine::SpriteQuad>& quads) const
    {
        if (!BuildQuads(disc))
            return false;
        quads.insert(quads.end(), disc.spawnShape->quads.begin(), disc.spawnShape->quads.end());
        return true;
    }

    // Draws the animation into the disc's rectangle, takes the quads to the screen and turns them
    // there. True with no quads is possible, when the animation yields nothing to draw, so callers
    // look at the list too.
    bool ScheibenPuzzleMinigame::BuildQuads(Scheibe& disc) const
    {
        // Cleared before the early return as well, so a disc that cannot be drawn is not tried
        // again on each draw.
        disc.stale = false;
        if (!disc.animation || !gameWindow)
        {
            // Old quads must go, since the draw loop and the particles read this list without
            // looking at the animation.
            disc.spawnShape->quads.clear();
            return false;
        }
        Engine::SpriteDrawParams params = disc.drawParams;
        Engine::ColorRGBA windowColour;
        gameWindow->GetDrawState().GetColor(windowColour, static_cast<Engine::GUIColorFlags::Enumeration>(99));
        // The disc's colour is multiplied by the window's, which is why a change of the window's
        // colour calls for a rebuild.
        params.color = disc.colour.GetValue() * windowColour;
        std::vector<Engine::SpriteQuad>& own = disc.spawnShape->quads;
        own.clear();
        disc.animation->DrawInRect(own, Engine::Transform2D(disc.position), params, Engine::Animation2D::kCurrentStep);
        if (own.empty())
            return true;
        // To the screen first, then the turn: rotating in window fractions would distort the disc
        // wherever the window is not square.
        gameWindow->TransformSpriteVertices(own, kDiscUnitArea, true);
        // The bounds are taken before the turn, so centreRel refers to the upright disc. With
        // bounds from (100, 50) to (300, 250) and the default centre, the disc turns about (200,
        // 150).
        const Engine::RECTANGLE<float> bounds = QuadBounds(own);
        const float cx = bounds.left + (bounds.right - bounds.left) * disc.centreRel[0];
        const float cy = bounds.top + (bounds.bottom - bounds.top) * disc.centreRel[1];
        const float theta = disc.GetRotation(true) * kDiscDegree;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        for (Engine::SpriteQuad& quad : own)
            for (Engine::SpriteVertex& vertex : quad.vertices)
            {
                // Rotates about the centre with y pointing down: at 90 degrees a corner 10 to the
                // right of the centre lands 10 below it. A growing angle thus turns clockwise, the
                // same sense in which Direction grows.
                const float x = vertex.position[0] - cx;
                const float y = vertex.position[1] - cy;
                vertex.position = cml::vector2f(cx + x * c - y * s, cy + x * s + y * c);
            }
        return true;
    }

    void ScheibenPuzzleMinigame::onDrawImpl(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration&, bool&)
    {
        // Quads are rebuilt only for discs that turned since the last draw, or all of them when the
        // game window moved or changed its colour.
        const bool windowChanged = gameWindow && drawKey.Changed(*gameWindow);
        // Without a sprite nothing is drawn, but the quads are still brought up to date for the
        // particles.
        Engine::ISprite* sprite = SpriteOf(window);
        for (const std::shared_ptr<Scheibe>& disc : discs)
        {
            if (disc->stale || windowChanged)
                BuildQuads(*disc);
            if (sprite)
                for (const Engine::SpriteQuad& quad : disc->spawnShape->quads)
                    sprite->DrawQuad(quad);
        }
    }

    // Rebuilds the grabbed disc's quads on each call, so the point follows a game window that has
    // moved. It reads grabbedDisc, which must be set beforehand.
    cml::vector2f ScheibenPuzzleMinigame::GetTurningCentre() const
    {
        std::vector<Engine::SpriteQuad> quads;
        if (!grabbedDisc || !Geometry(*grabbedDisc, quads) || quads.empty())
            return cml::vector2f(0.0f, 0.0f);
        const Engine::RECTANGLE<float> bounds = QuadBounds(quads);
        return cml::vector2f(bounds.left + (bounds.right - bounds.left) * grabbedDisc->centreRel[0],
                             bounds.top + (bounds.bottom - bounds.top) * grabbedDisc->centreRel[1]);
    }

    // atan covers only the right half, so half a turn is added on the left; the results run from
    // -pi/2 to 3pi/2. (1, 0) gives 0, (0, 1) gives pi/2, (-1, 0) gives pi and (0, -1) gives 3pi/2.
    // Straight up the value jumps by a whole turn, which the normalizing in TurnTo takes out
    // again.
    bool ScheibenPuzzleMinigame::Direction(const cml::vector2f& vector, float& radians)
    {
        const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1]);
        // Written as a negation so that a NaN length fails too; radians is left untouched on
        // false, which Grab relies on.
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        const float dx = vector[0] / length;
        const float dy = vector[1] / length;
        if (dx < 0.0f)
            radians = std::atan(dy / dx) + 3.1415927f;
        else if (dx > 0.0f)
            radians = std::atan(dy / dx);
        else
            radians = dy < 0.0f ? 4.712389f : 1.5707964f;
        return true;
    }

    // Takes the topmost loose disc under the cursor and records where the turn begins.
    void ScheibenPuzzleMinigame::Grab(const cml::vector2f& cursor)
    {
        std::vector<Engine::SpriteQuad> quads;
        // Backwards through the drawing order, so that of two overlapping discs the visible one is
        // taken.
        for (auto disc = discs.rbegin(); disc != discs.rend(); ++disc)
        {
            Scheibe& candidate = **disc;
            // A disc in place is locked for the rest of the round.
            if (!candidate.animation || !candidate.moveable || candidate.inPlace)
                continue;
            quads.clear();
            Geometry(candidate, quads);
            if (!HitQuads(quads, cursor, true))
                continue;
            // Set before the centre is asked for below, because GetTurningCentre works on the
            // grabbed disc.
            grabbedDisc = *disc;
            grabRotation = candidate.GetRotation(true);
            candidate.grabbed = true;
            // On the centre itself there is no direction: the grab counts from 0.
            grabAngle = 0.0f;
            Direction(cursor - GetTurningCentre(), grabAngle);
            MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1,
                                L"Minigames::ScheibenPuzzleMinigame::onActionStartImpl", L" Scheibe found!: ",
                                candidate.id, L" Rotation ", grabRotation, L" Offset ", grabAngle / kDiscDegree);
            return;
        }
    }

    void ScheibenPuzzleMinigame::Turn(const cml::vector2f& cursor)
    {
        if (!grabbedDisc)
            return;
        float direction = 0.0f;
        // A cursor on the centre leaves the disc where it stands.
        if (!Direction(cursor - GetTurningCentre(), direction))
            return;
        // Measured from the grab and not from the last move, so rounding does not add up. A disc
        // grabbed at 120 with the cursor to the right (0) stands at 210 once the cursor is below
        // the centre (pi/2). Over the top, from 4.6 to -1.5, the difference is about -349.5
        // degrees, and 120 becomes -229.5, which is 130.5: a small step onward.
        const float turned = grabRotation + (direction - grabAngle) / kDiscDegree;
        grabbedDisc->TurnTo(turned, rotSpeed);
        MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2,
                            L"Minigames::ScheibenPuzzleMinigame::onCursorMoveImpl", L" Scheibe rotate!: ",
                            grabbedDisc->id, L" Rotation Neu ", turned, L" Offsets ", grabAngle / kDiscDegree, L" ",
                            grabRotation);
        // Only the sound is held back; the disc has already been turned. With a pause of zero or
        // less the sound comes with each turn.
        if (grabbedDisc->soundCountdown > 0.0f)
            return;
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(grabbedDisc->turnSound))
            entry->Play(0.0f);
        grabbedDisc->soundCountdown = grabbedDisc->timeBetweenSounds;
    }

    // Lets go of the disc, rounds its angle and locks it if it is near enough to upright and waits
    // for no other disc. A disc that fails either test keeps its aligned angle and stays loose.
    void ScheibenPuzzleMinigame::Release()
    {
        if (!grabbedDisc)
            return;
        // The member is emptied first, so cursor moves that follow no longer turn the disc while
        // it aligns itself.
        const std::shared_ptr<Scheibe> disc = std::move(grabbedDisc);
        grabbedDisc.reset();
        // The target counts, not the current angle: with a rotSpeed above 0 the disc may still lag
        // behind the cursor.
        float a = disc->GetRotation(false);
        // Rounds to the nearest step; the angle is not negative, so adding a half and cutting off
        // is enough. With steps of 45, 100 gives 2.72 and goes to 90, while 350 gives 8.28 and
        // goes to 360.
        if (disc->granularity > 0.0f)
            a = disc->granularity * std::trunc(a / disc->granularity + 0.5f);
        disc->TurnTo(a, alignSpeed);
        MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1,
                            L"Minigames::ScheibenPuzzleMinigame::onActionStopImpl", L" Scheibe rotated!: ", disc->id,
                            L" Rotation Neu ", a, L" Offsets ", grabAngle / kDiscDegree, L" ", grabRotation);
        disc->grabbed = false;
        const float c = disc->GetRotation(false);
        // Upright lies at both ends of the range. With a distance of 10, angles of 5 and 355 pass,
        // 10 and 350 do not.
        if (!(c < minRotationDistance || c > 360.0f - minRotationDistance))
            return;
        // Ids that name no disc are no reason to wait.
        for (const std::shared_ptr<Scheibe>& other : discs)
            if (other != disc && other->moveable && !other->inPlace &&
                std::find(disc->waitFor.begin(), disc->waitFor.end(), other->id) != disc->waitFor.end())
                return;
        MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1,
                            L"Minigames::ScheibenPuzzleMinigame::onActionStopImpl", L" Scheibe in Goal!");
        // From here on Grab passes over the disc, and discs that wait for its id may lock.
        disc->inPlace = true;
        // Closes the remaining gap by the shorter way: from 355 the disc runs on to 360 and not
        // back to 0.
        disc->TurnTo(0.0f, alignSpeed);
        disc->ColorTo(disc->endColor, colorChangeSpeed);
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(disc->placeParticles))
            recipe->SpawnAtObject(partikelManagers, true, disc->spawnShape);
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(disc->placeSound))
            entry->Play(0.0f);
        // Last, as it counts the flag set above and may finish the game.
        CheckProgress();
    }

    void ScheibenPuzzleMinigame::onActionStartImpl(Engine::GUIWindow&, Engine::Cursor& cursor,
                                                   const Engine::CursorAction::Enumeration& action)
    {
        if (action == Engine::CursorAction::ACTION1)
            Grab(cursor.GetPosition());
    }

    void ScheibenPuzzleMinigame::onActionStopImpl(Engine::GUIWindow&, Engine::Cursor&,
                                                  const Engine::CursorAction::Enumeration& action)
    {
        if (action == Engine::CursorAction::ACTION1)
            Release();
    }

    void ScheibenPuzzleMinigame::onCursorMoveImpl(Engine::GUIWindow&, Engine::Cursor& cursor, const cml::vector2f&)
    {
        // The cursor also moves with no button held; only moves with ACTION1 down turn a disc.
        if (cursor.GetActionValue(Engine::CursorAction::ACTION1) != 0.0f)
            Turn(cursor.GetPosition());
    }

    // Counts the moveable discs in place, shows the numbers and finishes the game once none is
    // left. Immovable discs are marked as in place by Reset and are left out of both numbers, so
    // the counters show only the player's work.
    void ScheibenPuzzleMinigame::CheckProgress()
    {
        size_t total = 0;
        size_t placed = 0;
        for (const std::shared_ptr<Scheibe>& disc : discs)
            if (disc->moveable)
            {
                ++total;
                placed += disc->inPlace ? 1 : 0;
            }
        ShowPlaced(*this, doneCounters, todoCounters, placed, total);
        if (placed < total)
            return;
        // Set before finish, which takes no result of its own.
        result = GameResult::SUCCESS;
        // All discs take part in the winning colour and particles, the immovable ones included.
        for (const std::shared_ptr<Scheibe>& disc : discs)
        {
            disc->ColorTo(disc->winColor, winColorChangeSpeed);
            for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(disc->winParticles))
                recipe->SpawnAtObject(partikelManagers, true, disc->spawnShape);
        }
        finish();
    }
}
