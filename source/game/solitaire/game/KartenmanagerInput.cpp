/*
 * Turns presses, moves and releases of the cursor into card play. A press either feeds an armed
 * bonus tool, sends cards off by right click or double click, turns up a card, or picks up a
 * stack. A picked-up stack lives in dragKarte, dragStack and dragQuellStapel until the release,
 * and moves in between shift it with the cursor. The release looks for a pile, asks it to accept
 * the stack and otherwise lays the stack back where it came from. Steps that change the table
 * schedule a check and take a snapshot.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/input/Cursor.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableEffect.h"

#include <algorithm>
#include <cmath>

namespace Solitaire
{
    namespace
    {
        bool holdsCard(const std::vector<StackEntry>& stack, const Karte* card)
        {
            return std::any_of(stack.begin(), stack.end(),
                               [card](const StackEntry& entry) { return entry.card.get() == card; });
        }

        // A right click on a pile of such a kind moves nothing and ends in PressAt as a failed
        // move, with the error sound.
        bool isSpecialHome(const StapelTyp::Enumeration kind)
        {
            return kind == StapelTyp::WILDCARD || kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER ||
                   kind == StapelTyp::BONUS;
        }

        float layoutSpeedOf(const std::shared_ptr<StyleManager>& styles)
        {
            const std::shared_ptr<Style> style = styles ? styles->GetActualStyle() : nullptr;
            return style ? style->layoutSpeed : 1.0f;
        }

        // The point of a card a player can take it by: above the card lying on it, else its centre.
        cml::vector2f grabPoint(const Karte& card, const std::shared_ptr<Camera>& camera)
        {
            Engine::RECTANGLE<float> rect;
            card.GetRect(rect, false, camera);
            cml::vector2f at((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f);
            // Starts at the card's own bottom edge, so a card with nothing on it keeps its centre.
            // With top 100, bottom 200 and a covering card whose top is 130, the free strip is 100
            // to 130 and the point lies at 115.
            float free = rect.bottom;
            for (const std::shared_ptr<Karte>& above : card.GetAbove())
            {
                Engine::RECTANGLE<float> over;
                above->GetRect(over, false, camera);
                free = std::min(free, over.top);
            }
            if (free < rect.bottom)
                at[1] = (rect.top + free) * 0.5f;
            return at;
        }

        cml::vector2f centreOf(const Kartenstapel& pile, const std::shared_ptr<Camera>& camera)
        {
            Engine::RECTANGLE<float> rect;
            pile.GetRect(rect, camera);
            return cml::vector2f((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f);
        }
    }

    void Kartenmanager::countStatistic(const wchar_t* name, const double& value) const
    {
        if (statistik)
            statistik->ChangeValue(name, value, Misc::StatistikChangeType::INCREMENT, true, true);
    }

    void Kartenmanager::countAchievement(const wchar_t* name) const
    {
        if (achivementManager)
            achivementManager->ChangeAchivement(name, 1.0, Misc::AchiveChangeType::INC);
    }

    // With a card or pile given, the effect starts there. With null it plays as a table effect,
    // and since the emitter then indexes emitterNames, the range is tested first.
    void Kartenmanager::startEffect(const int& emitter, const KartenObjekt* at) const
    {
        if (at)
        {
            StartCardEffect(emitter, *at);
            return;
        }
        const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
        if (set && partikelManager && emitter >= 0 && emitter < Kartenset::kEmitters)
            StartTableEffect(partikelManager, set->emitterNames[static_cast<size_t>(emitter)]);
    }

    // Handles a press while a tool is armed. Button 1 disarms it and reports false. A press that
    // doesn't fit leaves the tool armed for another try, so ClickModeDone reports true just for a
    // use that was carried out.
    void Kartenmanager::bonusPress(const HitTestParams& pick, const int& action)
    {
        // Copied because SetClickMode runs before ClickModeDone is emitted, and listeners are to
        // get the mode that was armed, not the new one.
        const ClickMode::Enumeration armed = clickMode;
        if (action == 1)
        {
            SetClickMode(ClickMode::NORMAL);
            ClickModeDone.emit(armed, false);
            return;
        }
        if (action != 0 || (armed != ClickMode::AUFDECKEN && armed != ClickMode::REMOVE))
            return;
        std::shared_ptr<Karte> card;
        std::shared_ptr<Kartenstapel> pile;
        PickObjekt(pick, card, pile, {});
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const bool resets = gameStyle && gameStyle->GetBonusResetsMultiplier();
        if (armed == ClickMode::AUFDECKEN)
        {
            // The tool works on a face-down card, and just on piles of the kind the level's rules
            // name for it.
            if (!card || !pile || card->IsVisible() || pile->kind != params.showStapelTyp)
            {
                PlaySoundEvent(SoundEvent::BONI_ERROR);
                return;
            }
            card->SetVisible(true, style ? style->showSpeed : 2.0f, 0.0f);
            SetClickMode(ClickMode::NORMAL);
            ScheduleCheck();
            startEffect(Kartenset::AUFDECKEN_CARD, card.get());
            PlaySoundEvent(SoundEvent::BONI_MAKE_VISIBLE);
        }
        else
        {
            const std::shared_ptr<Kartenstapel> target = GetStapel(params.removeZielStapelName);
            if (!target || !card || !pile || !card->IsVisible() || pile->kind != params.removeQuellStapelTyp)
            {
                PlaySoundEvent(SoundEvent::BONI_ERROR);
                return;
            }
            // Only the top card may go: a press on a covered one is no use of the tool at all.
            if (gameStyle && gameStyle->GetTopCardsOnly() && !card->GetAbove().empty())
                return;
            // The links are cut before the card changes piles, so that it doesn't arrive still
            // tied to the neighbours it lay with.
            card->RemoveAllLinks(true, true, true);
            // A target that refuses the card leaves it on its pile rather than on none.
            if (!pile->MoveKarte(card, *target))
            {
                PlaySoundEvent(SoundEvent::BONI_ERROR);
                return;
            }
            const float speed = style ? style->layoutSpeed : 1.0f;
            pile->Anordnen(speed, {}, 0.0f);
            target->Anordnen(speed, {}, 0.0f);
            SetClickMode(ClickMode::NORMAL);
            ScheduleCheck();
            startEffect(Kartenset::REMOVE_CARD, card.get());
            startEffect(Kartenset::REMOVE_STAPEL, target.get());
            PlaySoundEvent(SoundEvent::BONI_REMOVE);
        }
        // resets can be true only when gameStyle exists, so the pointer needs no second test here.
        if (resets)
            gameStyle->ResetMultiplier();
        // Each refused or cancelled press has returned by now, so undo gets a step for a used tool
        // and none for a miss.
        TakeSnapshot();
        snapshotPending = true;
        ClickModeDone.emit(armed, true);
    }

    void Kartenmanager::OnActionStart(Engine::Cursor& cursor, const int& action, const unsigned long& doubleClickTime)
    {
        PressAt(cursor.GetPosition(), action, doubleClickTime);
    }

    void Kartenmanager::OnCursorMove(Engine::Cursor& cursor)
    {
        MoveBy(cursor.GetDelta(), cursor.GetActionValue(Engine::CursorAction::ACTION1) != 0.0f);
    }

    void Kartenmanager::OnActionStop(Engine::Cursor& cursor, const int& action)
    {
        ReleaseAt(cursor.GetPosition(), action);
    }

    // Decides what a press means, in a fixed order: armed tool, right click, buttons or game
    // states that do nothing, then the card or empty pile under the cursor.
    void Kartenmanager::PressAt(const cml::vector2f& at, const int& action, const unsigned long& doubleClickTime)
    {
        // A check that is still waiting is brought forward by putting its timer below zero and
        // calling Update with no elapsed time. This comes before the pick, so whatever that Update
        // changes on the table is in place when the press looks for its card.
        if (checkPending && checkTimer > 0.0f)
        {
            checkTimer = -1.0f;
            Update(0.0, 0.0, cml::vector2f(0.0f, 0.0f), false);
        }
        const HitTestParams pick(at, camera);
        if (clickMode != ClickMode::NORMAL)
        {
            bonusPress(pick, action);
            return;
        }
        const uint32_t now = tickCount();
        if (action == 1 && result == 0 && params.useRightMouse)
        {
            // With a limit of 500, presses at 1000 and 1300 are 300 apart and count as double. A
            // last time greater than now means the tick counter has wrapped, and is taken as
            // double too.
            const bool twice =
                params.useDoubleClick && (now - lastRightClickTime < doubleClickTime || lastRightClickTime > now);
            // Three outcomes: 1 for cards moved, 0 for an attempt that moved nothing, and -1 for a
            // click that hit no pile, which stays silent and changes nothing.
            int moved = -1;
            // A double click offers the cards of all ordinary piles to the goals, a single one
            // just those of the pile under the cursor.
            if (twice)
                moved = MoveAllToZiel(nullptr) ? 1 : 0;
            else
            {
                std::shared_ptr<Karte> card;
                std::shared_ptr<Kartenstapel> pile;
                PickObjekt(pick, card, pile, {});
                if (pile)
                    moved = !isSpecialHome(pile->kind) && MoveAllToZiel(pile) ? 1 : 0;
            }
            if (moved == 1)
            {
                PlaySoundEvent(SoundEvent::MOVE);
                ClearAcceptMarks();
                ScheduleCheck();
                TakeSnapshot();
                snapshotPending = true;
            }
            else if (moved == 0)
                PlaySoundEvent(SoundEvent::ERROR_MOVE);
            lastRightClickTime = now;
            lastInputTime = tickCount();
            return;
        }
        // Other buttons, and presses after the game has a result, merely count as input for
        // lastInputTime.
        if (action != 0 || result != 0)
        {
            lastInputTime = tickCount();
            return;
        }
        std::shared_ptr<Karte> card;
        std::shared_ptr<Kartenstapel> pile;
        PickObjekt(pick, card, pile, {});
        if (card)
            cardPress(card, pile, now, doubleClickTime);
        else if (pile)
        {
            // The pick gave a pile but no card. The pile itself decides whether such a click does
            // anything, and only then is a check and an undo step due; ObjektClicked goes out
            // either way.
            const bool done = pile->OnClickLeer();
            if (done)
            {
                ScheduleCheck();
                TakeSnapshot();
                snapshotPending = true;
            }
            ObjektClicked.emit(*pile, done);
        }
        lastInputTime = tickCount();
    }

    // Handles a left press on a card in two stages. First it may send the stack off by itself, on
    // piles that need one click or on a double click. If that didn't happen or a double click
    // failed, the press goes on as an ordinary one that turns a card up or starts a drag.
    void Kartenmanager::cardPress(const std::shared_ptr<Karte>& card, const std::shared_ptr<Kartenstapel>& pile,
                                  const uint32_t& now, const unsigned long& doubleClickTime)
    {
        // Stays empty when the pile doesn't let the card go, and send then treats the press as a
        // failed move without asking a target.
        std::vector<StackEntry> stack;
        bool canMove = false;
        if (pile && pile->IsMoveable(card))
        {
            canMove = true;
            // The whole stack: a drag never pulls a card from under others.
            card->GetStack(stack, false, 0, -1);
        }
        const bool single = pile && pile->singleDoubleClick;
        bool failed = true;
        bool pickUp = true;
        // Shared by the one-click and the double-click path. It captures by reference: clearing
        // failed tells the code below that the press is used up, and on failure that code decides
        // whether a drag may still begin.
        auto send = [&] {
            bool moved = false;
            if (!stack.empty())
                moved = params.dblClickZielOnly ? MoveToZielStapel(stack, 0, true, card, pile)
                                                : MoveToAcceptingStapel(stack, card, pile);
            ObjektClicked.emit(*card, moved);
            if (moved)
            {
                failed = false;
                PlaySoundEvent(SoundEvent::MOVE);
                if (pile != dragQuellStapel)
                {
                    countAchievement(L"CARDS_MOVED");
                    countStatistic(L"CARDS_MOVED", static_cast<double>(stack.size()));
                    startEffect(Kartenset::MOVED, card.get());
                }
                if (lastKarte)
                    lastKarte->SetOnTop(0, true);
                // Drops whatever an earlier press picked up. The cards now lie on their new pile,
                // and a following cursor move must not pull them along.
                dragQuellStapel.reset();
                dragKarte.reset();
                ClearAcceptMarks();
                ScheduleCheck();
                TakeSnapshot();
                snapshotPending = true;
                countStatistic(L"CLICK", 1.0);
                return;
            }
            card->SetMark(MarkFlags::ERROR_, 1.0f);
            PlaySoundEvent(SoundEvent::ERROR_MOVE);
            // On a one-click pile a failed try costs nothing beyond the mark and the sound. A
            // failed double click is also counted and may change the score.
            if (single)
                return;
            countStatistic(L"FAIL_CLICK", 1.0);
            const float points = gameStyle ? gameStyle->GetScore(ScoreEvent::WRONG_DBLCLICK, true) : 0.0f;
            if (points != 0.0f)
            {
                AddScore(ScoreEvent::WRONG_DBLCLICK, points);
                startEffect(Kartenset::REMOVEPOINTS, nullptr);
            }
        };
        // A face-down card on a one-click pile is left out here, so that it can reach the turn-up
        // branch below.
        if (single && card->IsVisible())
        {
            pickUp = false;
            send();
        }
        else if (card == lastKarte && params.useDoubleClick &&
                 (now - lastClickTime < doubleClickTime || lastClickTime > now))
        {
            if (!single)
                countStatistic(L"DBL_CLICK", 1.0);
            send();
        }
        // Stored after the comparison above, which needs the time of the previous press.
        lastClickTime = now;
        // Stops after a successful send and after any try on a one-click pile. A failed double
        // click passes and picks the card up like a plain press.
        if (!failed || !pickUp)
            return;
        // A successful send has counted its CLICK already and returned above, so a press isn't
        // counted twice.
        countStatistic(L"CLICK", 1.0);
        if (!card->IsVisible())
        {
            if (pile && pile->DoClickAction(card))
            {
                ObjektClicked.emit(*card, true);
                ObjektClicked.emit(*pile, true);
                ScheduleCheck();
                TakeSnapshot();
                snapshotPending = true;
            }
        }
        else if (canMove)
        {
            // From here MoveBy and ReleaseAt work on this stack. The link offsets are stored while
            // the cards still lie in place, before the first cursor move shifts the leading card
            // and has the others placed by their links.
            ClearAcceptMarks();
            card->SetMark(MarkFlags::NONE, -10.0f);
            dragKarte = card;
            lastKarte = card;
            dragQuellStapel = pile;
            dragStack = stack;
            for (const StackEntry& entry : dragStack)
                entry.card->StoreLinkOffsets();
            card->SetOnTopStack(1, dragStack);
        }
        else
        {
            // A visible card that can't be moved ends any drag state, so that moving the cursor
            // with the button held drags nothing.
            dragKarte.reset();
            dragQuellStapel.reset();
            dragStack.clear();
            ClearAcceptMarks();
        }
    }

    void Kartenmanager::MoveBy(const cml::vector2f& delta, const bool& held)
    {
        if (result != 0)
            return;
        // Adds up the distance per axis, not the diagonal, and drops fractions: a move of 3.7 and
        // -2.2 counts 3 and then 2. The limit of 4e9 keeps the cast inside the range of uint32_t,
        // and values that aren't finite are skipped.
        for (const float axis : {delta[0], delta[1]})
        {
            const float distance = std::fabs(axis);
            if (distance > 0.0f && std::isfinite(distance))
                countStatistic(L"MOUSE_ODO", static_cast<double>(static_cast<uint32_t>(std::min(distance, 4e9f))));
        }
        if (!held || !dragKarte)
            return;
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float speed = style ? style->layoutSpeedMove : 0.0f;
        // The cursor moves in screen units and cards in table units, so at zoom 2 a cursor step of
        // 10 shifts the card by 5. A missing camera or a zoom that isn't positive counts as 1,
        // which also avoids a division by zero.
        const float zoom = camera && camera->zoom.value > 0.0f ? camera->zoom.value : 1.0f;
        // Only the leading card follows the cursor directly; the rest of the stack is placed
        // relative to it through the links.
        dragKarte->SetPosition(dragKarte->GetPosition(false) + delta / zoom, speed, 0.0f);
        for (const StackEntry& entry : dragStack)
            entry.card->PlaceLinked(speed, &dragStack);
    }

    // Ends a drag. The target must accept the stack before any card is taken off its pile, and a
    // stack that finds no taker is laid out again on the pile it came from.
    void Kartenmanager::ReleaseAt(const cml::vector2f& at, const int& action)
    {
        if (action != 0 || clickMode != ClickMode::NORMAL)
            return;
        const HitTestParams pick(at, camera);
        std::shared_ptr<Karte> onto;
        std::shared_ptr<Kartenstapel> target;
        const int found = FindDropTarget(pick, onto, target, dragStack);
        // Bit 2 says that a pile was found: results 2 and 3 have it, 1 and 0 don't. Without it, or
        // once the game has a result, the stack is aimed back at its own pile.
        if (!(found & 2) || result != 0)
            target = dragQuellStapel;
        if (!dragKarte)
            return;
        ClearAcceptMarks();
        ScheduleCheck();
        const float speed = layoutSpeedOf(styleManager);
        bool accepted = target && target->Accepts(dragStack, onto);
        if (accepted)
        {
            // Read before the links are cut below. It tells putBack where the stack lay, and tells
            // the snapshot test whether a drop on the same pile changed anything.
            const std::shared_ptr<Karte> under = dragKarte->GetKarteBelow(0);
            for (const StackEntry& entry : dragStack)
            {
                Karte& card = *entry.card;
                if (dragQuellStapel)
                    dragQuellStapel->RemoveKarte(false, entry.card);
                card.RemoveLinks(dragStack, true);
                const bool wasWild = card.wildcard;
                // The wild state follows the kind of the target pile, so leaving the wildcard
                // piles clears it and reports the loss once. The joker flag stays with the card,
                // so it is the target's kind alone that decides about the joker signals.
                card.wildcard = target->kind == StapelTyp::WILDCARD || target->kind == StapelTyp::WILDCARD_JOKER;
                if (wasWild && !card.wildcard)
                {
                    WildcardLost.emit(card);
                    SpecialKarteReleased.emit(card);
                }
                if (card.joker && target->kind != StapelTyp::JOKER && target->kind != StapelTyp::WILDCARD_JOKER)
                {
                    JokerDropped.emit(card);
                    SpecialKarteReleased.emit(card);
                }
            }
            // The source is relinked and laid out before the target gets the cards, so that when
            // both are the same pile, the stack joins an order already closed up without it.
            if (dragQuellStapel)
            {
                if (const std::shared_ptr<Anordnung> root = dragQuellStapel->GetRootAnordnung())
                    root->LinkKarten();
                dragQuellStapel->Anordnen(speed, {}, 0.0f);
            }
            if (target->AddKarten(dragStack, onto))
            {
                if (target != dragQuellStapel)
                {
                    countStatistic(L"CARDS_MOVED", static_cast<double>(dragStack.size()));
                    startEffect(Kartenset::MOVED, dragKarte.get());
                    KartenMoved.emit(*dragStack.front().card, dragQuellStapel, target);
                }
                target->Anordnen(speed, {}, 0.0f);
                // The stack back where it lay changes nothing: a step for it would make the next
                // undo look as if it did nothing.
                if (target != dragQuellStapel || (onto && onto != under))
                    TakeSnapshot();
                countAchievement(L"CARDS_MOVED");
                PlaySoundEvent(SoundEvent::MOVE);
            }
            else
            {
                // The pile took back what it said it would take: the stack goes home as a refused drop.
                putBack(dragStack, dragQuellStapel, target, under);
                accepted = false;
                target = dragQuellStapel;
            }
        }
        else
        {
            // A drop on the open table or on the stack's own pile goes home without a mark or a
            // sound; the error is for another pile that refused.
            if (target != dragQuellStapel)
            {
                dragKarte->SetMark(MarkFlags::ERROR_, 1.0f);
                PlaySoundEvent(SoundEvent::ERROR_MOVE);
                countAchievement(L"CARDS_MOVE_ERROR");
            }
            target = dragQuellStapel;
        }
        if (target)
            target->Anordnen(speed, {}, 0.0f);
        dragKarte->SetOnTop(0, true);
        dragQuellStapel.reset();
        // An empty dragKarte is what ends the drag: MoveBy and a later release both stop on it.
        dragKarte.reset();
        lastInputTime = tickCount();
    }

    // Looks for the target under the cursor first and, failing that, for the object the dragged
    // cards cover most. The result is 0 for nothing, 1 for a card without a pile, 2 for a pile and
    // 3 for both.
    int Kartenmanager::FindDropTarget(const HitTestParams& pick, std::shared_ptr<Karte>& karte,
                                      std::shared_ptr<Kartenstapel>& stapelOut, std::vector<StackEntry> exclude)
    {
        const int found = PickObjekt(pick, karte, stapelOut, exclude);
        if (found != 0 || exclude.empty())
            return found;
        DrawParams draw(pick.camera);
        draw.drawFlags = 7;
        RenderQueue queue;
        queue.stamp = renderStamp;
        for (const std::shared_ptr<Karte>& card : karten)
            card->QueueRender(draw, queue);
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->QueueRender(draw, queue);
        // The queue is sorted as for drawing and then walked from its end. Because only a larger
        // overlap replaces the best one, two equal overlaps go to the object later in the queue.
        SortRenderQueue(queue.entries.begin(), queue.entries.end());
        std::vector<Engine::RECTANGLE<float>> rects;
        for (const StackEntry& entry : exclude)
            if (entry.card)
            {
                Engine::RECTANGLE<float> rect;
                entry.card->GetRect(rect, false, pick.camera);
                rects.push_back(rect);
            }
        float best = 0.0f;
        std::shared_ptr<Karte> bestCard;
        std::shared_ptr<Kartenstapel> bestPile;
        for (auto entry = queue.entries.rbegin(); entry != queue.entries.rend(); ++entry)
        {
            const auto card = std::dynamic_pointer_cast<Karte>((*entry)->object);
            const auto pile = card ? nullptr : std::dynamic_pointer_cast<Kartenstapel>((*entry)->object);
            if ((!card && !pile) || (card && holdsCard(exclude, card.get())))
                continue;
            // Each dragged card is measured alone and overlaps are not added up: two cards
            // covering 30 each of one pile lose to a single card covering 40 of another.
            for (const Engine::RECTANGLE<float>& rect : rects)
            {
                HitTestParams area(cml::vector2f(rect.left, rect.top), pick.camera);
                area.area = rect;
                area.byCentre = false;
                const float overlap = card ? card->GetOverlap(area) : pile->GetOverlap(area);
                if (overlap > best)
                {
                    best = overlap;
                    bestCard = card;
                    bestPile = pile;
                }
            }
        }
        if (bestCard)
        {
            karte = bestCard;
            stapelOut = bestCard->GetStapel();
            return stapelOut ? 3 : 1;
        }
        if (bestPile)
        {
            karte.reset();
            stapelOut = bestPile;
            return 2;
        }
        return 0;
    }

    // Gives the points for playing the first move in the list by cursor. Equal points stand for a
    // click, different ones for a drag. The points are usable only when the result is true, since
    // from may be written before a missing target is noticed.
    bool Kartenmanager::GetTestMovePoints(cml::vector2f& from, cml::vector2f& to) const
    {
        if (!camera || zuege.empty())
            return false;
        const Zug& move = zuege.front();
        if (move.isMove && move.karte)
        {
            from = grabPoint(*move.karte, camera);
            if (move.zielKarte)
                to = grabPoint(*move.zielKarte, camera);
            else if (move.zielStapel)
                to = centreOf(*move.zielStapel, camera);
            else
                return false;
        }
        else if (move.isAufdecken && move.karte)
            to = from = grabPoint(*move.karte, camera);
        else if (move.quellStapel)
            to = from = centreOf(*move.quellStapel, camera);
        else
            return false;
        return true;
    }
}
