/*
 * Animates one playing card and keeps its undo history. A setter stores the requested target and
 * speed, then either starts an interpolator or leaves the request waiting on one timer that the
 * pose parts share; when that timer runs out, SetWaitTimer replays what waits. step moves
 * interpolators, flight, mark, timers and trail on by one frame, reports whether something changed
 * and decides last whether the card may rest. Setters that start motion call wake first, because a
 * resting card skips step. Init has to follow construction, as it supplies the weak self pointer,
 * the style and the card set.
 */
#include "game/solitaire/table/Karte.h"

#include "engine/engine/math/Randomizer.h"
#include "engine/engine/math/Spline.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/BusyCards.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <sstream>

namespace Solitaire
{
    namespace
    {
        // Indices into pendingSpeeds, whose array has one element per slot. A new slot needs a
        // larger array there, and a replay line in SetWaitTimer if it can wait.
        enum SpeedSlot
        {
            kPosition,
            kRotation,
            kFace,
            kLock,
            kScale,
            kAlpha,
            kKey
        };

        // Leaves from, to and t alone, so it can switch on an interpolator that has nowhere to go
        // yet. Most starters below only set a new target and rely on the constructor having called
        // this.
        template <typename I>
        void startRunning(I& interp, float speed)
        {
            interp.running = true;
            interp.speed = speed;
        }

        bool differs(const cml::vector4f& a, const cml::vector4f& b)
        {
            return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
        }

        // Exact comparison without a tolerance: even the smallest step of an interpolator counts
        // as a change and gets the card drawn again.
        bool same(const float& a, const float& b)
        {
            return a == b;
        }

        template <int N>
        bool same(const cml::vector<float, cml::fixed<N, -1>>& a, const cml::vector<float, cml::fixed<N, -1>>& b)
        {
            for (int i = 0; i < N; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }

        // Steps one interpolator; true when its value changed.
        template <typename I>
        bool advance(I& interp, const float& dt)
        {
            // The copy has to be taken before Update. A value set outside Update is not noticed
            // here, which is why jumps raise the changed flag themselves.
            const auto before = interp.value;
            interp.Update(dt);
            return !same(before, interp.value);
        }

        // Still on its way to a different value: needs the frame.
        template <typename I>
        bool moving(const I& interp)
        {
            return interp.running && interp.speed > 0.0f && interp.t < 1.0f && !same(interp.from, interp.to);
        }

        // The name doubles as the key into the card set's cardParams. EXTRA and BONUS cards end in
        // their number, so number 3 ends in "_3"; the other colours end in the text of their
        // value.
        std::wstring cardName(KartenFarbe::Enumeration colour, KartenWert::Enumeration value, int number)
        {
            const std::wstring prefix = KartenFarbe::ToString(colour) + L"_";
            if (colour == KartenFarbe::EXTRA || colour == KartenFarbe::BONUS)
                return prefix + std::to_wstring(number);
            return prefix + KartenWert::ToString(value);
        }

        // Writes four numbers separated by spaces, the form readVector takes apart again. The
        // stream's default precision keeps six significant digits, so 0.1234567 is written as
        // 0.123457.
        std::wstring vectorText(const cml::vector4f& v)
        {
            std::wostringstream text;
            text << v[0] << L' ' << v[1] << L' ' << v[2] << L' ' << v[3];
            return text.str();
        }
    }

    Karte::Karte(const int& valueOrNumber, const int& colourValue, const unsigned char& background, const int& id,
                 std::shared_ptr<StyleManager> manager)
        : KartenObjekt(id, std::move(manager)), background(background), position(cml::vector2f(0.0f, 0.0f)),
          alpha(1.0f), rotation(0.0f), scale(1.0f), markOffset(cml::vector2f(0.0f, 0.0f)), markAngle(0.0f),
          colour(KartenFarbe::Enumeration(colourValue)), face(0.0f), lock(cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f)),
          key(cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f))
    {
        // EXTRA and BONUS cards have no value of their own: the first argument becomes their
        // number and the value is fixed to ASS. For the other colours it is the value and number
        // stays 0. Both must be set before cardName reads them.
        const bool numbered = colour == KartenFarbe::EXTRA || colour == KartenFarbe::BONUS;
        value = numbered ? KartenWert::ASS : KartenWert::Enumeration(valueOrNumber);
        number = numbered ? valueOrNumber : 0;
        SetName(cardName(colour, value, number));
        // startFloat, startVector and the two mark restarts never set running, so these
        // interpolators have to be running from the start. rotation is missing here because
        // startRotation sets the flag itself.
        startRunning(position, 1.0f);
        startRunning(alpha, 1.0f);
        startRunning(scale, 1.0f);
        startRunning(face, 1.0f);
        startRunning(lock, 1.0f);
        startRunning(key, 1.0f);
        startRunning(markOffset, 4.0f);
        startRunning(markAngle, 4.0f);
        if (styleManager)
        {
            styleManager->StyleChanged.connect(this, &Karte::OnStyleChanged);
            styleManager->KartensetChanged.connect(this, &Karte::OnKartensetChanged);
        }
        // The end signals keep a marked card swinging: reaching one end starts the way to the
        // next.
        markAngle.reachedEnd.connect(this, &Karte::onMarkAngleEnd);
        markOffset.reachedEnd.connect(this, &Karte::onMarkOffsetEnd);
    }

    Karte::~Karte()
    {
        // The busy list refers to cards by plain reference, so a dying card must take itself out.
        // Leave applies only while the card is listed, whereas Forget is called for any card that
        // has a list.
        if (busyList)
        {
            if (busyListed)
                busyList->Leave(*this);
            busyList->Forget(*this);
        }
    }

    // Needs a busyList; wake tests for it before calling. busyListed keeps the card from joining
    // twice when several setters run in one frame.
    void Karte::noteWork()
    {
        if (!busyListed)
            busyList->Join(*this);
        markPickStale();
    }

    // Looks the box up anew through the stamp and the place in the list instead of keeping a
    // pointer. The result can be null, so callers test it.
    PickBox* Karte::pickBox() const
    {
        return busyList ? busyList->BoxOf(busyStamp, busyOrder) : nullptr;
    }

    // Only flags the box. step fills it again at the end of the card's next active frame.
    void Karte::markPickStale()
    {
        if (PickBox* box = pickBox())
            box->stale = true;
    }

    // Refuses a pointer that is null or belongs to another card. self is weak, so the card does
    // not keep itself alive.
    void Karte::Init(std::shared_ptr<Karte> selfPointer)
    {
        if (selfPointer.get() != this)
            return;
        self = selfPointer;
        if (!styleManager)
            return;
        // The style must be set before the card set is taken, because OnKartensetChanged reads its
        // layoutSpeed to arrange the stack.
        if (std::shared_ptr<Style> current = styleManager->GetActualStyle())
            style = current;
        OnKartensetChanged(styleManager->GetActualKartenset());
    }

    // A null style is ignored and the card keeps the one it has.
    int32_t Karte::OnStyleChanged(std::shared_ptr<Style> newStyle)
    {
        if (newStyle)
            style = std::move(newStyle);
        markPickStale();
        return 0;
    }

    // Takes over the size first and then arranges the whole stack from its first base card, since
    // the layout follows the new size. Without a style the arranging speed is 1. A null set leaves
    // everything as it was.
    int32_t Karte::OnKartensetChanged(std::shared_ptr<Kartenset> set)
    {
        if (!set)
            return 0;
        cardSet = std::move(set);
        width = cardSet->currentSize[0];
        height = cardSet->currentSize[1];
        markPickStale();
        StackList bases;
        GetBaseCards(bases);
        if (!bases.empty() && bases.front().card)
            bases.front().card->Anordnen(style ? style->layoutSpeed : 1.0f);
        // The card set's shape is a pattern shared through cardParams; the card takes a clone that
        // it owns alone.
        const auto params = cardSet->cardParams.find(GetName());
        if (params != cardSet->cardParams.end() && params->second && params->second->spawnShape)
            particleSpawn.reset(params->second->spawnShape->Clone());
        return 0;
    }

    // Puts the interpolator at its end at once. changed has to be raised by hand, because advance
    // compares only across its own Update and would report nothing for a jump.
    void Karte::jump(Interp1& interp)
    {
        interp.SetPosition(1.0f);
        changed = true;
    }

    // The pattern shared by the pose setters. The request is stored first, so that SetWaitTimer
    // can replay it. A delay restarts the one shared timer, also for other parts already waiting.
    // Without a delay, a part that still waits only gets its stored request replaced: move to A
    // with delay 0.5, then to B with delay 0, and the card goes to B once the timer ends.
    void Karte::SetPosition(const cml::vector2f& target, const float& speed, const float& delay)
    {
        wake();
        pendingPosition = target;
        pendingSpeeds[kPosition] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::POSITION;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::POSITION))
            return;
        startPosition(target, speed);
    }

    // A target within 0.1 of the present one on both axes does not count as new, so repeated
    // layout calls do not restart a move under way. With a speed of 0 or less, the card still
    // jumps to the end of the move it already has.
    void Karte::startPosition(const cml::vector2f& target, const float& speed)
    {
        const bool newTarget =
            std::fabs(target[0] - position.to[0]) > 0.1f || std::fabs(target[1] - position.to[1]) > 0.1f;
        if (speed <= 0.0f)
        {
            if (newTarget)
            {
                position.from = position.value;
                position.to = target;
                changed = true;
            }
            position.SetPosition(1.0f);
            return;
        }
        if (!newTarget)
            return;
        // Speed is given as distance, while the interpolator runs over a fraction of the way,
        // hence the division. With speed 1000, a limit of 500 and a multiplier of 1, a way of 250
        // gives 4 and 500 gives 2; 2000 also gives 2, so long ways take no longer than one at the
        // limit. A distance of 0 keeps the raw speed and avoids dividing by zero.
        const float distance = cml::length(target - position.value);
        float interpSpeed = speed;
        if (distance > 0.0f && style)
            interpSpeed = speed / std::min(distance, style->layoutLinearDistanceLimit) * style->layoutSpeedMultiplier;
        position.from = position.value;
        position.t = 0.0f;
        position.to = target;
        startRunning(position, interpSpeed);
        changed = true;
    }

    void Karte::SetRotation(const float& requested, const float& speed, const float& delay, const bool& normalize)
    {
        wake();
        float angle = requested;
        // Brings the angle into -90 to 90 by half turns, treating a card turned by 180 degrees as
        // equal: 200 becomes 20 and -100 becomes 80, while exactly 90 stays. fmod comes first so
        // that the loops take two steps at most, even for huge angles. Infinite and NaN angles
        // pass through unchanged.
        if (normalize && std::isfinite(angle))
        {
            angle = std::fmod(angle, 360.0f);
            while (angle > 90.0f)
                angle -= 180.0f;
            while (angle < -90.0f)
                angle += 180.0f;
        }
        pendingRotation = angle;
        pendingSpeeds[kRotation] = speed;
        pendingNormalize = normalize;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::ROTATION;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::ROTATION))
            return;
        startRotation(angle, speed);
    }

    // Unlike the position, a rotation starts over on every call, even towards the same angle. from
    // is the angle shown now, so a call during a turn continues without a visible leap.
    void Karte::startRotation(const float& angle, const float& speed)
    {
        rotation.from = rotation.value;
        rotation.t = 0.0f;
        rotation.to = angle;
        rotation.exponent = 0.5f;
        rotation.running = true;
        if (speed <= 0.0f)
            jump(rotation);
        else
            rotation.speed = speed;
    }

    // Starts from the value shown now. A speed of 0 or less leaves the interpolator's old speed in
    // place, and the caller is expected to jump afterwards.
    void Karte::startFloat(Interp1& interp, const float& target, const float& speed)
    {
        interp.from = interp.value;
        interp.t = 0.0f;
        interp.to = target;
        if (speed > 0.0f)
            interp.speed = speed;
    }

    void Karte::SetScale(const float& target, const float& speed, const float& delay)
    {
        wake();
        pendingScale = target;
        pendingSpeeds[kScale] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::SCALE;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::SCALE))
            return;
        startFloat(scale, target, speed);
        if (speed <= 0.0f)
            jump(scale);
    }

    void Karte::SetAlpha(const float& target, const float& speed, const float& delay)
    {
        wake();
        pendingAlpha = target;
        pendingSpeeds[kAlpha] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::ALPHA;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::ALPHA))
            return;
        startFloat(alpha, target, speed);
        if (speed <= 0.0f)
            jump(alpha);
    }

    void Karte::SetVisible(const bool& faceUp, const float& speed, const float& delay)
    {
        wake();
        pendingFaceUp = faceUp;
        pendingSpeeds[kFace] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::VISIBILITY;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::VISIBILITY))
            return;
        startVisible(faceUp, speed);
    }

    // Compares with the face's target, not its present value: asking again for the side a card is
    // already turning to does not restart the turn. Face runs from 0 for hidden to 1 for face up,
    // with 0.5 as the border.
    void Karte::startVisible(const bool& faceUp, const float& speed)
    {
        if (faceUp != (face.to > 0.5f))
            startFloat(face, faceUp ? 1.0f : 0.0f, speed);
        // A jump lands on the target even when nothing was asked to change.
        if (speed <= 0.0f)
            jump(face);
    }

    // The four-component counterpart of startFloat, except that an unchanged target does not
    // restart the run. The jump for a speed of 0 or less is built in.
    void Karte::startVector(Interp4& interp, const cml::vector4f& target, const float& speed)
    {
        if (differs(target, interp.to))
        {
            interp.from = interp.value;
            interp.t = 0.0f;
            interp.to = target;
            if (speed > 0.0f)
                interp.speed = speed;
        }
        if (speed <= 0.0f)
        {
            interp.SetPosition(1.0f);
            changed = true;
        }
    }

    void Karte::SetLock(const cml::vector4f& target, const float& speed, const float& delay)
    {
        wake();
        pendingLock = target;
        pendingSpeeds[kLock] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::LOCK;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::LOCK))
            return;
        startVector(lock, target, speed);
    }

    void Karte::SetKey(const cml::vector4f& target, const float& speed, const float& delay)
    {
        wake();
        pendingKey = target;
        pendingSpeeds[kKey] = speed;
        if (delay > 0.0f)
        {
            waitTimer = delay;
            pendingFlags |= KartenChange::KEY;
            return;
        }
        if (waitTimer > 0.0f && (pendingFlags & KartenChange::KEY))
            return;
        startVector(key, target, speed);
    }

    // Sets the timer and adds the given parts to those waiting. When it drops from above 0 to 0 or
    // less, the stored requests are replayed. waitTimer must be 0 before that, or the setters
    // would see a running timer and merely store the request again. The flags are cleared last,
    // after the replay has read them.
    void Karte::SetWaitTimer(const float& time, const int& changes)
    {
        wake();
        const float old = waitTimer;
        waitTimer = time;
        pendingFlags |= changes;
        if (old > 0.0f && time <= 0.0f)
        {
            waitTimer = 0.0f;
            const int waiting = pendingFlags;
            if (waiting & KartenChange::POSITION)
                SetPosition(pendingPosition, pendingSpeeds[kPosition], 0.0f);
            if (waiting & KartenChange::VISIBILITY)
                SetVisible(pendingFaceUp, pendingSpeeds[kFace], 0.0f);
            if (waiting & KartenChange::SCALE)
                SetScale(pendingScale, pendingSpeeds[kScale], 0.0f);
            if (waiting & KartenChange::ROTATION)
                SetRotation(pendingRotation, pendingSpeeds[kRotation], 0.0f, pendingNormalize);
            if (waiting & KartenChange::LOCK)
                SetLock(pendingLock, pendingSpeeds[kLock], 0.0f);
            if (waiting & KartenChange::KEY)
                SetKey(pendingKey, pendingSpeeds[kKey], 0.0f);
            if (waiting & KartenChange::ALPHA)
                SetAlpha(pendingAlpha, pendingSpeeds[kAlpha], 0.0f);
        }
        if (waitTimer <= 0.0f)
            pendingFlags = 0;
    }

    // Works on its own timer, apart from the pose. A call without delay while that timer runs only
    // replaces the value to come, so the switch still happens when the timer ends.
    void Karte::SetEnabled(const bool& valueToTake, const float& delay)
    {
        wake();
        pendingEnabled = valueToTake;
        if (delay > 0.0f)
            enableTimer = delay;
        else if (enableTimer <= 0.0f)
            enabled = valueToTake;
    }

    // Replaces a running flight; null ends it and leaves the card where it is. The start pose is
    // taken from the values shown now, and ADD_ROT and MULT_SCALE later measure from it.
    void Karte::SetFlyPath(std::unique_ptr<FlyPath> path)
    {
        wake();
        flyPath = std::move(path);
        if (!flyPath)
            return;
        flyPath->startPosition = position.value;
        flyPath->startRotation = rotation.value;
        flyPath->startScale = scale.value;
        flyPath->progress = 0.0f;
    }

    // The restarts choose their swing by the current mark, so they come after the base class call.
    void Karte::SetMark(const int& flags, const float& time)
    {
        wake();
        KartenObjekt::SetMark(flags, time);
        restartWobble();
        restartShake();
    }

    // Passing null releases the pile but keeps pileName at the last pile's name.
    void Karte::SetStapel(std::shared_ptr<Kartenstapel> newPile)
    {
        pile = std::move(newPile);
        if (pile)
            pileName = pile->GetName();
        tooltipDirty = true;
    }

    void Karte::SetDepthHoldTime(const float& time)
    {
        wake();
        depthHoldTime = time;
    }

    // With current the place the card is drawn from, otherwise the target. A position still
    // waiting for the timer shows in neither.
    cml::vector2f Karte::GetPosition(const bool& current) const
    {
        return current ? position.value : position.to;
    }

    // A waiting turn decides before the running one, so callers see the side the card will end on.
    bool Karte::IsVisible() const
    {
        if (pendingFlags & KartenChange::VISIBILITY)
            return pendingFaceUp;
        return face.to > 0.5f;
    }

    // A lock counts as set as soon as one of its four components differs from 0.
    bool Karte::IsLocked() const
    {
        if (pendingFlags & KartenChange::LOCK)
            return cml::length(pendingLock) > 0.0f;
        return cml::length_squared(lock.to) > 0.0f;
    }

    bool Karte::HasKey() const
    {
        if (pendingFlags & KartenChange::KEY)
            return cml::length(pendingKey) > 0.0f;
        return cml::length_squared(key.to) > 0.0f;
    }

    namespace
    {
        struct Swing
        {
            float rotation = 0.0f;
            cml::vector2f offset{0.0f, 0.0f};
            float speed = -1.0f;
        };

        // The wobble and shake of a mark; a negative speed keeps the interpolator's own.
        Swing swingOf(int mark, const Style* style)
        {
            Swing swing;
            if (!style)
                return swing;
            // The two hint marks take their swing from the style's hint values at a fixed speed of
            // 4; other marks use their highlight. With neither, the swing stays zero and the card
            // is brought back to its plain pose.
            if (mark == MarkFlags::TIPP1 || mark == MarkFlags::TIPP2)
            {
                swing.rotation = style->hintRotation.current;
                swing.offset = style->hintOffset.current;
                swing.speed = 4.0f;
            }
            else if (const StyleHighlight* highlight = style->GetHighlight(MarkFlags::Enumeration(mark)))
            {
                swing.rotation = highlight->rotation;
                swing.offset = highlight->offset;
                swing.speed = highlight->speed;
            }
            return swing;
        }
    }

    // Swings to the side opposite the present angle. For a rotation of 3 the angle goes from 0 to
    // 3, then -3, then 3 again, as onMarkAngleEnd calls this at each end. With a zero swing the
    // target is 0, which settles the card.
    void Karte::restartWobble()
    {
        const Swing swing = swingOf(mark, style.get());
        markAngle.from = markAngle.value;
        markAngle.t = 0.0f;
        markAngle.to = markAngle.value > 0.0f ? -swing.rotation : swing.rotation;
        if (swing.speed >= 0.0f)
            markAngle.speed = swing.speed;
    }

    void Karte::restartShake()
    {
        const Swing swing = swingOf(mark, style.get());
        const float x = swing.offset[0];
        const float y = swing.offset[1];
        const bool sx = markOffset.value[0] > 0.0f;
        const bool sy = markOffset.value[1] > 0.0f;
        bool nx = sx;
        bool ny = !sy;
        // An offset along one axis flips that axis: for (2, 0) the card goes from 2 to -2 and
        // back. With both axes in use, the two random bits pick one of four corners, and the draw
        // repeats until it differs from the present one, so the shake never stands still. The sign
        // comes from nx and ny alone, hence fabs below.
        if (x != 0.0f && y == 0.0f)
        {
            nx = !sx;
            ny = sy;
        }
        else if (x != 0.0f && y != 0.0f)
        {
            do
            {
                const uint32_t r = TableRandom().Next() & 3u;
                nx = r == 1u || r == 3u;
                ny = r == 2u || r == 3u;
            } while (nx == sx && ny == sy);
        }
        markOffset.from = markOffset.value;
        markOffset.t = 0.0f;
        markOffset.to = cml::vector2f(nx ? std::fabs(x) : -std::fabs(x), ny ? std::fabs(y) : -std::fabs(y));
        if (swing.speed >= 0.0f)
            markOffset.speed = swing.speed;
    }

    // Without a mark nothing restarts, so the interpolator stays at its end and the card can come
    // to rest.
    int32_t Karte::onMarkAngleEnd(Interp1&)
    {
        if (mark != MarkFlags::NONE)
            restartWobble();
        return 0;
    }

    int32_t Karte::onMarkOffsetEnd(Interp2&)
    {
        if (mark != MarkFlags::NONE)
            restartShake();
        return 0;
    }

    // Any new kind of pending work has to be added here, or the card falls asleep in the middle of
    // it. A mark whose markTime is -10 or less has no time limit and does not keep the card awake
    // by itself; its swing does, through moving.
    bool Karte::computeRest() const
    {
        return !changed && !flyPath && waitTimer <= 0.0f && enableTimer <= 0.0f && depthHoldTime <= 0.0f &&
               !(mark != MarkFlags::NONE && markTime > -10.0f) && !trailMoving && !moving(position) &&
               !moving(rotation) && !moving(face) && !moving(alpha) && !moving(scale) && !moving(lock) &&
               !moving(key) && !moving(markAngle) && !moving(markOffset);
    }

    bool Karte::step(const float& dt)
    {
        // The flag is taken and cleared before any work, so a jump made during this step raises it
        // again. computeRest then sees it, and the card stays awake for one more frame.
        bool result = changed;
        changed = false;
        // Goes before the interpolators, and reports through result because its jumps happen
        // outside their Update.
        applyFlyPath(dt, result);
        // The |= matters: || would skip the remaining interpolators as soon as one had changed.
        result |= advance(position, dt);
        result |= advance(rotation, dt);
        result |= advance(face, dt);
        result |= advance(alpha, dt);
        result |= advance(scale, dt);
        result |= advance(lock, dt);
        result |= advance(key, dt);
        result |= advance(markAngle, dt);
        result |= advance(markOffset, dt);
        // Counts down timed marks only. On expiry markTime becomes -11, which is below the limit
        // of -10, and mark is cleared before the restarts so that they swing back instead of on.
        if (mark != MarkFlags::NONE && markTime > -10.0f)
        {
            markTime -= dt;
            if (markTime <= 0.0f)
            {
                markTime = -11.0f;
                mark = MarkFlags::NONE;
                restartShake();
                restartWobble();
            }
        }
        if (waitTimer > 0.0f)
        {
            // Passing the reduced time lets SetWaitTimer notice the end and replay the requests.
            // The interpolators have already advanced, so a released move takes its first step in
            // the next frame.
            SetWaitTimer(waitTimer - dt, 0);
            result = true;
        }
        if (enableTimer > 0.0f)
        {
            enableTimer -= dt;
            if (enableTimer <= 0.0f)
            {
                enabled = pendingEnabled;
                result = true;
            }
        }
        if (depthHoldTime > 0.0f)
            depthHoldTime -= dt;
        const bool trailShown = trailMoving;
        recordTrail(dt);
        // A drawn trail fades every frame, and the frame it goes the card must be drawn without it.
        result = result || trailShown || trailMoving;
        // Must come after everything above: setters called on the way clear atRest through wake
        // and may have started new moves.
        atRest = computeRest();
        // Only unmoved records are left, which draw nothing; a resting card keeps none.
        if (atRest)
            trail.clear();
        if (PickBox* box = pickBox())
            fillPickBox(*box);
        return result;
    }

    void Karte::applyFlyPath(const float& dt, bool& result)
    {
        if (!flyPath)
            return;
        // During the delay the card stays under its other moves. Progress starts in the frame in
        // which the delay reaches 0.
        flyPath->delay -= dt;
        if (flyPath->delay > 0.0f)
            return;
        flyPath->progress += flyPath->speed * dt;
        if (flyPath->path)
        {
            const FlyRoute::Pose pose = flyPath->path->PoseAt(flyPath->end, flyPath->progress);
            const cml::vector2f target(pose[0], pose[1]);
            const float pointRotation = pose[2];
            const float pointScale = pose[3];
            const float blend = flyPath->blend;
            // use selects which parts the route drives. Position closes in by the blend share of
            // the gap each frame: from 100 towards 200 with a blend of 0.25 it goes to 125. The
            // setters are given speed 0 so that the card is there at once.
            if (flyPath->use & AnordnungUse::USE_POS)
            {
                SetPosition(position.value + (target - position.value) * blend, 0.0f, 0.0f);
                result = true;
            }
            if (flyPath->use & AnordnungUse::USE_ROT)
            {
                // With ADD_ROT the route's angle is added to the one the flight began with and
                // blend plays no part: a start of 10 and a point of 30 give 40. MULT_SCALE below
                // treats the starting scale likewise, as a factor.
                const float angle = (flyPath->use & AnordnungUse::ADD_ROT)
                                        ? flyPath->startRotation + pointRotation
                                        : rotation.value + (pointRotation - rotation.value) * blend;
                SetRotation(angle, 0.0f, 0.0f, false);
                result = true;
            }
            if (flyPath->use & AnordnungUse::USE_SCALE)
            {
                const float newScale = (flyPath->use & AnordnungUse::MULT_SCALE)
                                           ? flyPath->startScale * pointScale
                                           : scale.value + (pointScale - scale.value) * blend;
                SetScale(newScale, 0.0f, 0.0f);
                result = true;
            }
        }
        // Checked after the pose is applied, so the last point still takes effect. A flight
        // without a route moves nothing and merely runs out.
        if (flyPath->progress >= 1.0f)
            flyPath.reset();
    }

    void Karte::recordTrail(const float& dt)
    {
        if (!style)
            return;
        // The record is dated with the clock before this frame's time is added.
        const double taken = trail.Clock();
        trail.Advance(dt);
        trailTimer += dt;
        if (trailTimer > style->positionSaveInterval)
        {
            // Subtracting the interval instead of setting 0 carries the rest over: with an
            // interval of 0.05 and frames of 0.02, the third frame reaches 0.06, records, and
            // leaves 0.01. One frame adds one record at most, however long it was.
            trailTimer -= style->positionSaveInterval;
            TrailRecord record;
            record.born = taken;
            GetRect(record.rect, true, camera);
            record.rotation = markAngle.value + rotation.value;
            // Cards that spin while moving make one full turn over the way, so t of 0.25 adds 90
            // degrees.
            if (rotatesOnMove())
                record.rotation += position.t * 360.0f;
            record.faceUp = face.value > 0.5f;
            if (!trail.empty())
            {
                const TrailRecord& last = trail.back();
                // Compared with the previous record only: an edge shifted by more than 0.1, or a
                // different rotation or side, marks the record as moved. Records of a still card
                // stay unmoved, which lets the trail die out and the card rest.
                record.moved = std::fabs(last.rect.left - record.rect.left) > 0.1f ||
                               std::fabs(last.rect.right - record.rect.right) > 0.1f ||
                               std::fabs(last.rect.top - record.rect.top) > 0.1f ||
                               std::fabs(last.rect.bottom - record.rect.bottom) > 0.1f ||
                               last.rotation != record.rotation || last.faceUp != record.faceUp;
            }
            // A style that records every frame over a long span would grow the trail and its
            // draws without end: the trail holds at most kMaxTrail records.
            if (record.rect.GetWidth() > 0.0f && record.rect.GetHeight() > 0.0f)
                trail.push_back(record);
        }
        // The oldest records are at the front.
        while (!trail.empty() && trail.Age(trail.front()) > style->positionSaveSpan)
            trail.pop_front();
        trailMoving = trail.AnyMoved();
    }

    void Karte::SaveState(Engine::XML::Node& node)
    {
        node.AddAttribute(Engine::XML::Attribute(L"VISIBLE", IsVisible() ? L"1" : L"0"));
        node.AddAttribute(Engine::XML::Attribute(L"LOCK", vectorText(lock.to)));
        node.AddAttribute(Engine::XML::Attribute(L"KEY", vectorText(key.to)));
    }

    void Karte::readVector(const Engine::XML::Node& node, const wchar_t* name, bool lockNotKey)
    {
        std::wstring text;
        if (!node.GetAttributeValue(text, name))
            return;
        cml::vector4f read(0.0f, 0.0f, 0.0f, 0.0f);
        std::wistringstream stream(text);
        int count = 0;
        float number = 0.0f;
        // Takes up to four numbers and leaves the missing ones at 0, so "1 0.5" gives (1, 0.5, 0,
        // 0). Reading stops at the first piece that is no number; if nothing was read, the card
        // keeps its value and a warning is logged.
        while (count < 4 && stream >> number)
            read[count++] = number;
        if (count == 0)
        {
            ValueWarning(node, name, text, L"holds no number: the card keeps its own");
            return;
        }
        if (lockNotKey)
            SetLock(read, 0.0f, 0.0f);
        else
            SetKey(read, 0.0f, 0.0f);
    }

    // Loaded values are applied with speed 0 and without delay, so the card does not animate into
    // its saved state. A missing attribute leaves that part alone.
    void Karte::LoadState(const Engine::XML::Node& node)
    {
        std::wstring text;
        if (node.GetAttributeValue(text, L"VISIBLE"))
        {
            if (text == L"1" || text == L"true" || text == L"TRUE")
                SetVisible(true, 0.0f, 0.0f);
            else if (text == L"0" || text == L"false" || text == L"FALSE")
                SetVisible(false, 0.0f, 0.0f);
            else
                ValueWarning(node, L"VISIBLE", text, L"is no truth value: the card keeps its face");
        }
        readVector(node, L"LOCK", true);
        readVector(node, L"KEY", false);
    }

    void Karte::TakeSnapshot()
    {
        UndoObjekt::TakeSnapshot();
        Append(spareRecords.Take(*this));
    }

    // Overwrites the record at the current history index in place, without adding a step. Nothing
    // happens when the index points at no record.
    void Karte::UpdateSnapshot()
    {
        if (index >= 0 && index < GetCount())
            spareRecords.Refill(entries[static_cast<size_t>(index)], *this);
    }

    // Hands the record to the spares, so that a later TakeSnapshot can fill its storage again.
    void Karte::recordDropped(std::unique_ptr<UndoData> record)
    {
        spareRecords.Keep(std::move(record));
    }

    Karte::KartenUndoData::KartenUndoData(Karte& source)
    {
        Fill(source);
    }

    // Must write every field, because a reused record still holds old values. Waiting requests are
    // preferred to targets, and targets to the values shown, so undo leads to where the card was
    // heading and not to a pose in mid-move.
    void Karte::KartenUndoData::Fill(Karte& source)
    {
        card = &source;
        owner = &source;
        position = (source.pendingFlags & KartenChange::POSITION) ? source.pendingPosition : source.position.to;
        rotation = (source.pendingFlags & KartenChange::ROTATION) ? source.pendingRotation : source.rotation.to;
        colour = source.colour;
        value = source.value;
        number = source.number;
        looseDepth = source.looseDepth;
        // Two owner_before tests that both fail mean the same owner. This compares the piles
        // without locking the weak pointer and skips an assignment that would only touch the
        // reference counts.
        if (pile.owner_before(source.pile) || source.pile.owner_before(pile))
            pile = source.pile;
        pileName = source.pileName;
        faceUp = source.IsVisible();
        alpha = (source.pendingFlags & KartenChange::ALPHA) ? source.pendingAlpha : source.alpha.to;
        scale = (source.pendingFlags & KartenChange::SCALE) ? source.pendingScale : source.scale.to;
        enabled = source.enableTimer > 0.0f ? source.pendingEnabled : source.enabled;
        zielStatus = source.zielStatus;
        wildcard = source.wildcard;
        joker = source.joker;
        lock = (source.pendingFlags & KartenChange::LOCK) ? source.pendingLock : source.lock.to;
        key = (source.pendingFlags & KartenChange::KEY) ? source.pendingKey : source.key.to;
        noShading = source.noShading;
        if (styleManager != source.styleManager)
            styleManager = source.styleManager;
        LinkWeakly(below, source.below);
        LinkWeakly(above, source.above);
    }

    void Karte::KartenUndoData::Restore()
    {
        // card is a plain pointer, so the record may only be restored while its card lives.
        Karte& c = *card;
        const std::shared_ptr<Style> currentStyle = styleManager ? styleManager->GetActualStyle() : c.style;
        // Stands in when there is no style. It has to be a named local, as speeds refers to it to
        // the end of the method.
        const StyleSettings defaults;
        const StyleSettings& speeds = currentStyle ? static_cast<const StyleSettings&>(*currentStyle) : defaults;
        // Ends the shared timer and clears its flags. Otherwise the setters below, called without
        // delay, would only replace waiting requests and the card would go back late.
        c.SetWaitTimer(0.0f, KartenChange::POSITION | KartenChange::VISIBILITY | KartenChange::SCALE |
                                 KartenChange::LOCK | KartenChange::KEY | KartenChange::ROTATION | KartenChange::ALPHA);
        c.below.clear();
        // A linked card that no longer exists comes back as a null entry, so the others keep their
        // index.
        for (const std::weak_ptr<Karte>& entry : below)
            c.below.push_back(entry.lock());
        c.above.clear();
        for (const std::weak_ptr<Karte>& entry : above)
            c.above.push_back(entry.lock());
        c.SetPosition(position, speeds.layoutSpeedUndo, 0.0f);
        c.SetRotation(rotation, speeds.layoutSpeedUndo, 0.0f, true);
        c.colour = colour;
        c.value = value;
        c.number = number;
        c.looseDepth = looseDepth;
        c.SetVisible(faceUp, speeds.undoVisibilitySpeed, 0.0f);
        // The name is restored from the record itself, so it is right even when the pile is gone
        // and lock gives null.
        c.pileName = pileName;
        c.pile = pile.lock();
        c.SetAlpha(alpha, speeds.undoAlphaSpeed, 0.0f);
        c.SetScale(scale, speeds.undoAlphaSpeed, 0.0f);
        c.SetLock(lock, speeds.undoAlphaSpeed, 0.0f);
        c.SetKey(key, speeds.undoAlphaSpeed, 0.0f);
        c.depthHoldTime = -1.0f;
        // While an enable timer runs, only the value to come is replaced, and step applies it when
        // the timer ends.
        c.pendingEnabled = enabled;
        if (c.enableTimer <= 0.0f)
            c.enabled = enabled;
        c.zielStatus = zielStatus;
        c.wildcard = wildcard;
        c.joker = joker;
        c.noShading = noShading;
    }
}
