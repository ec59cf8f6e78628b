/*
 * Advances the game by one frame and reacts to what lies under the cursor. Update steps the table,
 * counts time and time points while result is 0, and then runs hoverPass or, with a card being
 * dragged, dragHoverPass. ScheduleCheck only marks a check as pending and chooses its delay; a
 * later Update counts that down, then fits the camera, recounts the goal piles, replaces a waiting
 * snapshot and looks for moves. The two hover passes share the tooltip object, and marks left by a
 * drag are cleared by the next plain pass.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/text/TextManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        uint32_t systemTicks()
        {
            return static_cast<uint32_t>(GetTickCount());
        }

        // A card shows its face while a turn waits to start or once it is more than half turned.
        bool showsFace(const Karte& card)
        {
            return card.IsVisible();
        }
    }

    // One value for all managers: the pause between two hover passes counts across them.
    uint32_t Kartenmanager::lastInputTime = 0;
    // The clock is called through a pointer, so another source of ticks can take its place.
    uint32_t (*Kartenmanager::tickCount)() = systemTicks;

    void Kartenmanager::growByMargins(Engine::RECTANGLE<float>& rect) const
    {
        // Width and height are taken before an edge moves, otherwise the right margin would be a
        // share of the already widened table. From 0 to 1000 with shares 0.1 and 0.2 the result is
        // -100 to 1200.
        const float w = rect.right - rect.left;
        const float h = rect.bottom - rect.top;
        const std::array<float, 4>& share = params.extraSpace;
        rect.left -= share[0] * w;
        rect.top -= share[1] * h;
        rect.right += share[2] * w;
        rect.bottom += share[3] * h;
    }

    void Kartenmanager::FitTable()
    {
        if (!camera)
            return;
        Engine::RECTANGLE<float> r;
        GetTableRect(r);
        if (params.newBorderCalc)
            growByMargins(r);
        // The camera gets the union of the base rectangle and the present piles: a base of 0 to
        // 800 and piles from 50 to 900 give 0 to 900. The base itself stays unchanged, so the view
        // goes back when the piles shrink, but never below the base.
        const float t[4] = {std::min(tableRect.left, r.left), std::min(tableRect.top, r.top),
                            std::max(tableRect.right, r.right), std::max(tableRect.bottom, r.bottom)};
        camera->SetCardsRect(t);
    }

    void Kartenmanager::releaseTooltip()
    {
        // Without a shown tooltip nothing is emitted, so this can be called in every frame without
        // flooding the listeners.
        if (!tooltipObjekt)
            return;
        tooltipObjekt.reset();
        TooltipChanged.emit(std::wstring(), false);
    }

    // The first time drives the game clock, points and check delay, the second the animations.
    // With both at 0 nothing advances, yet a pending check that is due is still carried out;
    // ScheduleCheck and TakeSnapshot rely on that. Without a camera the call does nothing at all.
    void Kartenmanager::Update(const double& dt, const double& animDt, const cml::vector2f& cursor, const bool& force)
    {
        if (!camera)
            return;
        const float frame = static_cast<float>(animDt);
        const bool changed = stepTable(frame);
        // Collected until a hover pass really runs, so that a change in a frame the pause skips is
        // not forgotten.
        if (changed)
            tableChangedSinceHover = true;
        // The display closes a share of the gap in each frame: from 0 towards 100 with a frame
        // time of 0.1 it shows 50, then 75.
        for (size_t i = 0; i < scores.size(); ++i)
            displayScores[i] += (scores[i] - displayScores[i]) * frame * 5.0f;
        if (result == 0)
        {
            if (gameStyle)
            {
                // The score for TIME is a rate: -2 with a step of 0.5 adds -1 point.
                const float points = gameStyle->GetScore(ScoreEvent::TIME, true) * static_cast<float>(dt);
                if (points != 0.0f)
                    AddScore(ScoreEvent::TIME, points);
            }
            playTime += static_cast<float>(dt);
            if (statistik && dt != 0.0)
                statistik->ChangeValue(L"TIME", dt, Misc::StatistikChangeType::INCREMENT, true, true);
            // A still cursor over a still table finds what it found before: a table at rest does
            // no work, not even a look at the clock.
            const bool moved = tableChangedSinceHover || dragKarte || cursor[0] != hoverCursor[0] ||
                               cursor[1] != hoverCursor[1] || (tooltipObjekt && tooltipObjekt->IsTooltipDirty());
            // At most one pass per 100 ticks, even with force. The unsigned difference survives
            // the wrap of the counter: from 4294967290 to 100 it is 106. The clock is read last,
            // only when the other conditions hold.
            if ((dt != 0.0 || force) && (moved || force) && tickCount() - lastInputTime > 100u)
            {
                hoverCursor = cursor;
                tableChangedSinceHover = false;
                if (dragKarte)
                    dragHoverPass(cursor);
                else
                    hoverPass(dt, cursor);
                // Read again after the pass, so the pause starts at its end however long it took.
                lastInputTime = tickCount();
            }
        }
        else
            releaseTooltip();
        // Takes the present piles with their margins as the new base rectangle, dropping the old
        // one. FitTable comes after that, since it can only widen the base it finds.
        if (refitPending)
        {
            Engine::RECTANGLE<float> r;
            GetTableRect(r);
            growByMargins(r);
            tableRect = r;
            const float rect[4] = {r.left, r.top, r.right, r.bottom};
            camera->SetCardsRect(rect);
            FitTable();
            refitPending = false;
        }
        if (checkPending)
        {
            // A negative timer is due at once. A timer of 1 with steps of 0.5 comes due in the
            // second call, and a step of 0 leaves it where it is.
            if (checkTimer > 0.0f)
                checkTimer -= static_cast<float>(dt);
            if (checkTimer <= 0.0f)
            {
                checkTimer = -1.0f;
                // Cleared before the work starts: a check scheduled from within it then stays
                // pending for a later call instead of being wiped out here.
                checkPending = false;
                FitTable();
                UpdateZielKarten(true);
                // The goal piles are counted first, because the record stores their counts. During
                // TakeSnapshot the index still points to the previous step, and replacing it now
                // would overwrite that step with the new table.
                if (snapshotPending && !inSnapshot)
                {
                    snapshotPending = false;
                    UpdateSnapshot();
                }
                FindMoves();
                UpdateStatistik();
                if (params.autoCheckEnd)
                    CheckLost();
            }
        }
        // Placed last, because the check and the refit above may have changed the camera the
        // positions are derived from.
        if (!dynamicStapelPoses.empty())
            ApplyDynamicStapelPoses();
    }

    void Kartenmanager::hoverPass(const double& dt, const cml::vector2f& cursor)
    {
        ClearAcceptMarks();
        const HitTestParams pick(cursor, camera);
        std::shared_ptr<Karte> card;
        std::shared_ptr<Kartenstapel> pile;
        FindDropTarget(pick, card, pile, {});
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float speed = style ? style->layoutSpeed : 1.0f;
        // Takes the mark from the card hovered so far and lays it out again. With a game time of
        // 0, as in a forced call, the layout is left alone.
        auto dropHover = [&] {
            if (!hoverKarte)
                return;
            hoverKarte->SetMark(MarkFlags::NONE, -10.0f);
            if (dt != 0.0)
                hoverKarte->Anordnen(speed);
            hoverKarte.reset();
        };
        // The card hovered already is left as it is. A new one takes over only if it shows its
        // face; a hidden card, like no card at all, just ends the old hover.
        if (card && card != hoverKarte)
        {
            if (showsFace(*card))
            {
                const int flags = pile && pile->IsMoveable(card) ? GetMoveMarkFlags(card) : int(MarkFlags::UNDER_MOUSE);
                card->SetMark(flags, -10.0f);
                if (hoverKarte)
                {
                    hoverKarte->SetMark(MarkFlags::NONE, -10.0f);
                    if (dt != 0.0)
                        hoverKarte->Anordnen(speed);
                }
                if (dt != 0.0)
                    card->Anordnen(speed);
                hoverKarte = card;
            }
            else
                dropHover();
        }
        else if (!card)
            dropHover();
        // The card's tooltip goes before that of the pile it lies on.
        const std::shared_ptr<KartenObjekt> shown =
            card ? std::static_pointer_cast<KartenObjekt>(card) : std::static_pointer_cast<KartenObjekt>(pile);
        // The text is fetched and sent only for a new object or a changed text, not in every pass.
        if (shown && (shown != tooltipObjekt || shown->IsTooltipDirty()))
        {
            tooltipObjekt = shown;
            bool flag = true;
            shown->GetTooltip(tooltipText, true, true, flag);
            TooltipChanged.emit(tooltipText, true);
        }
        else if (!shown)
            releaseTooltip();
    }

    void Kartenmanager::dragHoverPass(const cml::vector2f& cursor)
    {
        const HitTestParams pick(cursor, camera);
        std::shared_ptr<Karte> target;
        std::shared_ptr<Kartenstapel> pile;
        // The dragged cards are passed as excluded, since they lie under the cursor themselves and
        // would hide the target.
        const int found = FindDropTarget(pick, target, pile, dragStack);
        if (found == 0 || (!pile && !target))
        {
            releaseTooltip();
            ClearAcceptMarks();
            return;
        }
        const bool several = dragStack.size() > 1;
        auto showFor = [&](const std::shared_ptr<KartenObjekt>& object, const bool accepts) {
            if (object == tooltipObjekt && !object->IsTooltipDirty())
                return;
            tooltipObjekt = object;
            bool flag = true;
            object->GetTooltip(tooltipText, true, true, flag);
            // The key depends on the answer and on the number of dragged cards: 3 cards that are
            // accepted give WIRD_AKZEPTIERT_STAPEL, a single refused one
            // WIRD_NICHTAKZEPTIERT_KARTE.
            const wchar_t* key = accepts ? (several ? L"WIRD_AKZEPTIERT_STAPEL" : L"WIRD_AKZEPTIERT_KARTE")
                                         : (several ? L"WIRD_NICHTAKZEPTIERT_STAPEL" : L"WIRD_NICHTAKZEPTIERT_KARTE");
            if (!tooltipText.empty())
                tooltipText += L'\n';
            tooltipText += TableText(key);
            TooltipChanged.emit(tooltipText, true);
        };
        if (target)
        {
            // Over a card of the pile the drag came from there is nothing to accept or refuse, so
            // no tooltip is shown.
            if (target->GetStapel() != dragKarte->GetStapel())
            {
                const std::shared_ptr<Kartenstapel> holder = target->GetStapel();
                showFor(target, holder && holder->Accepts(dragStack, target));
            }
            else
                releaseTooltip();
        }
        else if (pile)
            showFor(pile, pile->Accepts(dragStack, nullptr));
        if (pile == acceptStapel && target == acceptKarte)
            return;
        ClearAcceptMarks();
        acceptStapel = pile;
        // Beside the cards of a pile its first card carries the mark. For the pile the drag came
        // from, the following test takes that back and the pile itself is marked.
        acceptKarte = target ? target : (pile ? pile->GetFirstKarte() : nullptr);
        if (pile == dragQuellStapel || (!acceptKarte && target))
            acceptKarte = target;
        const bool accepts = pile && pile->Accepts(dragStack, target);
        const int flag = accepts ? MarkFlags::ACCEPT : MarkFlags::DONT_ACCEPT;
        if (acceptKarte)
            acceptKarte->SetMark(flag, -10.0f);
        else if (acceptStapel)
            acceptStapel->SetMark(flag, -10.0f);
    }

    void Kartenmanager::ClearAcceptMarks()
    {
        if (acceptKarte)
            acceptKarte->SetMark(MarkFlags::NONE, -10.0f);
        if (acceptStapel)
            acceptStapel->SetMark(MarkFlags::NONE, -10.0f);
        acceptStapel.reset();
        acceptKarte.reset();
    }

    void Kartenmanager::ScheduleCheck()
    {
        // Settles a check that is already due before its timer is set anew below. With a game time
        // of 0 and no force no hover pass runs, so the cursor given here has no effect.
        Update(0.0, 0.0, cml::vector2f(0.0f, 0.0f), false);
        // Only an extra card can lie free as one, so a table without any skips the piles' walks.
        bool extra = false;
        if (std::any_of(karten.begin(), karten.end(),
                        [](const std::shared_ptr<Karte>& card) { return card->GetFarbe() == KartenFarbe::EXTRA; }))
            for (const std::shared_ptr<Kartenstapel>& pile : stapel)
                if (pile->CheckExtraKarten(false))
                {
                    extra = true;
                    break;
                }
        bool special = false;
        for (const std::shared_ptr<Karte>& card : karten)
        {
            // Plain cards are never special wherever they lie: their moveability is not asked.
            if (!card->wildcard && !card->joker && card->GetFarbe() != KartenFarbe::BONUS)
                continue;
            const std::shared_ptr<Kartenstapel> pile = card->GetStapel();
            // Only an uncovered card that can be moved counts as special.
            if (!pile || !card->GetAbove().empty() || !pile->IsMoveable(card))
                continue;
            const StapelTyp::Enumeration kind = pile->kind;
            // The combined pile is home to wildcards and jokers alike, so neither delays the check
            // while lying there.
            const bool wildHome = kind == StapelTyp::WILDCARD || kind == StapelTyp::WILDCARD_JOKER;
            const bool jokerHome = kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER;
            if ((card->wildcard && !wildHome) || (card->joker && !jokerHome) ||
                (card->GetFarbe() == KartenFarbe::BONUS && kind != StapelTyp::BONUS))
            {
                special = true;
                break;
            }
        }
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float checkWin = style ? style->checkWinTime : 2.0f;
        checkPending = true;
        // A timer is only raised once it has run low, so repeated calls do not keep pushing the
        // check away. With a checkWin of 2, a special card lifts a timer below 1 to 2, and an
        // extra card lifts one below 0.5 to 1. Otherwise the wait follows the automatic moves, 3
        // of them at 0.2 each giving 0.6, or the check is due in the next Update.
        if (special)
        {
            if (checkTimer < checkWin * 0.5f)
                checkTimer = checkWin;
        }
        else if (extra)
        {
            if (checkTimer < checkWin * 0.25f)
                checkTimer = checkWin * 0.5f;
        }
        else if (style && style->autoCheckAutoFinish && autoMoveCount != -1)
            checkTimer = static_cast<float>(autoMoveCount) * style->turnUpWait;
        else
            checkTimer = -1.0f;
    }
}
