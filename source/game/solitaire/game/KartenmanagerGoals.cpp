/*
 * Keeps the table consistent with its special cards, locks and goal piles, and reports what has
 * changed. UpdateZielKarten first lets CheckSpecialKarten repeat its passes until nothing moves or
 * opens, or a limit is reached, then counts the goal piles and scores the difference from the
 * counts kept by the previous call. Within a pass, moveableMemo answers which cards can move, so
 * it has to be refreshed or suspended when the table changes under it. Extra cards leave their
 * pile for good, while start wildcards and jokers are built directly on their special pile.
 */
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnInfo.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Achivement.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableEffect.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // A point far from the table's origin, used as the target for cards that fly off and as a
        // position for effects.
        const cml::vector2f kAway(-1000.0f, -1000.0f);

        // The wanted kind wins even when a fallback pile comes earlier in the list; among equals
        // the first counts. The result is null when neither kind exists, so callers have to test
        // it.
        std::shared_ptr<Kartenstapel> firstOf(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                                              const StapelTyp::Enumeration& kind,
                                              const StapelTyp::Enumeration& fallback)
        {
            std::shared_ptr<Kartenstapel> second;
            for (const std::shared_ptr<Kartenstapel>& pile : piles)
            {
                if (pile->kind == kind)
                    return pile;
                if (!second && pile->kind == fallback)
                    second = pile;
            }
            return second;
        }

        // Cards arriving on these piles get no goal effect and no KarteToZiel signal in
        // UpdateZielKarten, even if the pile is a goal.
        bool holdsSpecialCards(const StapelTyp::Enumeration& kind)
        {
            return kind == StapelTyp::WILDCARD || kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER ||
                   kind == StapelTyp::BONUS;
        }

        // Serves both as the key given to cards on goal piles and as the starting value of the
        // per-channel results in CheckSpecialKarten.
        const cml::vector4f kNoKey(0.0f, 0.0f, 0.0f, 0.0f);
    }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetWildcardStapel() const
    {
        return firstOf(stapel, StapelTyp::WILDCARD, StapelTyp::WILDCARD_JOKER);
    }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetJokerStapel() const
    {
        return firstOf(stapel, StapelTyp::JOKER, StapelTyp::WILDCARD_JOKER);
    }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetBonusStapel() const
    {
        // Bonus cards have no shared pile to fall back on, so both arguments name the same kind.
        return firstOf(stapel, StapelTyp::BONUS, StapelTyp::BONUS);
    }

    // Event numbers outside the range up to NONE are ignored. Callers compute some of them, such
    // as UNKEYED1 + i for channels 0 to 3, so the four channel events must stay consecutive in the
    // enumeration.
    void Kartenmanager::PlaySoundEvent(const int& event) const
    {
        if (!gameStyle || event < 0 || event >= SoundEvent::NONE)
            return;
        const SoundCues& cues = gameStyle->GetSoundCues(event);
        if (!cues.first.empty())
            CreateCue(cues.first);
        if (!cues.second.empty())
            CreateCue(cues.second);
    }

    // The number indexes the emitter names of the active card set, so it is checked against
    // kEmitters first; without a card set no effect starts.
    void Kartenmanager::StartCardEffect(const int& emitter, const KartenObjekt& at) const
    {
        const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
        if (set && emitter >= 0 && emitter < Kartenset::kEmitters)
            StartTableEffect(partikelManager, set->emitterNames[emitter], at);
    }

    void Kartenmanager::startPlainEffect(const int& emitter, const cml::vector2f& start) const
    {
        const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
        if (set && emitter >= 0 && emitter < Kartenset::kEmitters)
            StartPlainTableEffect(partikelManager, set->emitterNames[emitter], start, kAway);
    }

    // Returns the number of passes, counting the last one that found nothing to do: a table at
    // rest gives 1. Each pass handles extra cards, then keys, then locks, then free special cards,
    // because each step can release something for the next.
    uint32_t Kartenmanager::CheckSpecialKarten()
    {
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float fadeSpeed = style ? style->fadeOutSpeed : 1.0f;
        const float awayTimer = style ? style->bonusAwayTimer : 1.0f;
        // Each change takes an extra card off, unlocks a card or sends a special card home, once per
        // card: more passes than cards mean a pile that keeps reporting what it cannot give up.
        const size_t maxPasses = karten.size() + 1;
        uint32_t passes = 0;
        for (bool changed = true; changed;)
        {
            if (passes == maxPasses)
            {
                SolitaireLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Solitaire: ", levelFile,
                                     L": the special cards still changed after ", passes, L" passes; the check stops");
                break;
            }
            ++passes;
            changed = false;
            // One look at every card tells what the pass needs to ask at all: most tables hold
            // no extra card and no lock.
            moveableMemo.Refresh(karten);
            if (moveableMemo.AnyExtraOnPile())
            {
                // The call stands left of the ||, so every pile is asked even after an earlier one
                // reported a change.
                for (const std::shared_ptr<Kartenstapel>& pile : stapel)
                    changed = pile->CheckExtraKarten(true) || changed;
                // Cards may have left their piles, so the answers about locks and goal piles below
                // need a fresh look.
                moveableMemo.Refresh(karten);
            }
            const bool anyLocked = moveableMemo.AnyLocked();

            cml::vector4f remaining = kNoKey;
            // Keys are used up on goal piles, and the keys left only matter to locks.
            const bool keysMatter = anyLocked || moveableMemo.AnyOnGoalPile();
            for (const std::shared_ptr<Karte>& card : karten)
            {
                if (!keysMatter)
                    break;
                const Kartenstapel* pile = card->GetStapelPointer();
                // Any goal mode other than NEIN uses up the key. Such a card is skipped before the
                // maximum is taken, so its key no longer holds a lock shut.
                if (pile && pile->goalMode != ZielStapel::NEIN)
                {
                    if (card->HasKey())
                    {
                        PlaySoundEvent(SoundEvent::UNKEYED);
                        const cml::vector4f key = card->GetKey();
                        for (int i = 0; i < 4; ++i)
                            if (key[i] != 0.0f)
                                PlaySoundEvent(SoundEvent::UNKEYED1 + i);
                        StartCardEffect(Kartenset::UNKEYED, *card);
                    }
                    card->SetKey(kNoKey, fadeSpeed, 0.0f);
                    continue;
                }
                if (!anyLocked)
                    continue;
                const cml::vector4f key = card->GetKey();
                // For each channel, the strongest key still off the goal piles is kept. Cards that
                // lie on no pile count here as well.
                for (int i = 0; i < 4; ++i)
                    remaining[i] = std::max(remaining[i], key[i]);
            }

            cml::vector4f opened = kNoKey;
            bool unlocked = false;
            for (const std::shared_ptr<Karte>& card : karten)
            {
                if (!anyLocked)
                    break;
                if (!card->IsLocked())
                    continue;
                // A lock is lowered to the keys that remain. With lock (1, 1, 0, 0) and remaining
                // (1, 0, 0, 0) it becomes (1, 0, 0, 0), and only channel 1 is marked as opened.
                cml::vector4f lock = card->GetLock();
                for (int i = 0; i < 4; ++i)
                    if (lock[i] > remaining[i])
                    {
                        lock[i] = remaining[i];
                        opened[i] = 1.0f;
                    }
                card->SetLock(lock, fadeSpeed, 0.0f);
                if (!card->IsLocked())
                {
                    unlocked = true;
                    changed = true;
                    StartCardEffect(Kartenset::UNLOCKED, *card);
                }
            }
            // Channels are collected from all lowered locks, but they are announced only if at
            // least one card came fully free in this pass, and then once for the whole pass.
            if (unlocked)
            {
                PlaySoundEvent(SoundEvent::UNLOCKED);
                for (int i = 0; i < 4; ++i)
                    if (opened[i] != 0.0f)
                        PlaySoundEvent(SoundEvent::UNLOCKED1 + i);
                LocksOpened.emit(opened);
            }

            // The locks may have changed.
            if (anyLocked)
                moveableMemo.Refresh(karten);
            // The memo is asked by index, so i has to match the card's place in karten as it was
            // at the last Refresh.
            for (size_t i = 0; i < karten.size(); ++i)
            {
                Kartenstapel* const onPile = karten[i]->GetStapelPointer();
                if (!onPile)
                    continue;
                const bool moveable = moveableMemo.IsMoveable(karten, i, *onPile);
                const bool free = moveable && karten[i]->GetAbove().empty();
                // Cards that are covered, fixed or ordinary only get their shading updated; the
                // rest of the loop is for free special cards.
                if (!free || !(karten[i]->wildcard || karten[i]->joker || karten[i]->GetFarbe() == KartenFarbe::BONUS))
                {
                    karten[i]->SetNoAbschattung(moveable);
                    continue;
                }
                // A copy of the pointer, not a reference into karten, keeps the card alive through
                // the moves and signals below.
                const std::shared_ptr<Karte> card = karten[i];
                const std::shared_ptr<Kartenstapel> pile = card->GetStapel();
                const std::shared_ptr<Kartenstapel> wildcardPile = GetWildcardStapel();
                const std::shared_ptr<Kartenstapel> jokerPile = GetJokerStapel();
                const std::shared_ptr<Kartenstapel> bonusPile = GetBonusStapel();
                const StapelTyp::Enumeration kind = pile->kind;
                const float wildcardSpeed = style ? style->layoutSpeedWildcardJoker : 1.0f;
                // Wildcards and jokers fly to their piles alike.
                const auto sendHome = [&](const std::shared_ptr<Kartenstapel>& home) {
                    // A missing or refusing pile leaves changed untouched, so the card does not
                    // cause another pass by itself.
                    if (!home || !sendToSpecialPile(card, *pile, *home))
                        return false;
                    // The memo describes the table before this move. It is suspended so that the
                    // cards still to come in this pass are not judged by outdated answers; the
                    // next pass refreshes it.
                    moveableMemo.Suspend();
                    // The -1 sets every bit of the KartenChange mask, so the wait covers all kinds
                    // of change.
                    card->SetWaitTimer(awayTimer, -1);
                    settleOnSpecialPile(card, *home, wildcardSpeed);
                    changed = true;
                    return true;
                };
                // A card already on a fitting special pile fails the kind test. Without that test
                // it would be sent home again in every pass, and the loop would run to its limit.
                if (free && card->wildcard && kind != StapelTyp::WILDCARD && kind != StapelTyp::WILDCARD_JOKER)
                {
                    if (sendHome(wildcardPile))
                    {
                        PlaySoundEvent(SoundEvent::WILDCARD_FOUND);
                        WildcardFound.emit(*card);
                        SpecialKarteFound.emit(*card);
                    }
                }
                else if (free && card->joker && kind != StapelTyp::JOKER && kind != StapelTyp::WILDCARD_JOKER)
                {
                    if (sendHome(jokerPile))
                    {
                        PlaySoundEvent(SoundEvent::JOKER_FOUND);
                        JokerFound.emit(*card);
                    }
                }
                else if (free && card->GetFarbe() == KartenFarbe::BONUS && kind != StapelTyp::BONUS && bonusPile &&
                         sendToSpecialPile(card, *pile, *bonusPile))
                {
                    // The card has already changed piles here: sendToSpecialPile is the last term
                    // of the condition and runs only when all the others hold.
                    moveableMemo.Suspend();
                    // Grown and shown where the style wants it before it waits, then laid on its pile.
                    const float speed = style ? style->layoutSpeedBonus : 1.0f;
                    card->SetScale((style ? style->bonusFoundScale : 1.0f) * card->GetScale(true), speed, 0.0f);
                    if (style && style->useBonusFoundPosition && camera)
                    {
                        const cml::vector2f at = camera->ScreenToWorld(style->bonusFoundPosition, false);
                        Engine::RECTANGLE<float> shown;
                        pile->GetRect(shown, camera);
                        // Moves the target up by half the height of the pile the card came from.
                        // With top 4, bottom 10 and a target y of 20, the card goes to 20 - 3 =
                        // 17.
                        card->SetPosition(cml::vector2f(at[0], at[1] - (shown.bottom - shown.top) * 0.5f), speed, 0.0f);
                    }
                    card->SetWaitTimer(awayTimer, -1);
                    StartCardEffect(Kartenset::BONUSCARD_EXPOSED, *card);
                    settleOnSpecialPile(card, *bonusPile, speed);
                    changed = true;
                    PlaySoundEvent(SoundEvent::BONUS_FOUND);
                    BonusKarteFound.emit(*card);
                }
                // For a card that was sent home this value dates from before the move; the change
                // triggers another pass, which sets it anew.
                card->SetNoAbschattung(moveable);
            }
            // The table is brought up to date before the next pass judges which cards are free.
            if (changed)
                UpdateTable(0.0f);
        }
        return passes;
    }

    bool Kartenmanager::sendToSpecialPile(const std::shared_ptr<Karte>& card, Kartenstapel& from, Kartenstapel& to)
    {
        // A special pile that refuses the card leaves it where it lay (MoveKarte says so): counted
        // as a change, it would be offered again at every pass.
        return from.MoveKarte(card, to);
    }

    // Comes after the move and after SetWaitTimer, so the layout that starts here falls under the
    // wait already set.
    void Kartenmanager::settleOnSpecialPile(const std::shared_ptr<Karte>& card, Kartenstapel& pile, const float& speed)
    {
        card->StoreLinkOffsets();
        pile.Anordnen(speed, {}, 0.0f);
    }

    // Without report, goal effects, scores and statistics are left out, but the goal status and
    // counts are still stored. A later call with report therefore scores only what changed since.
    // The sounds and signals of CheckSpecialKarten do not depend on report.
    void Kartenmanager::UpdateZielKarten(const bool& report)
    {
        // Has to run before the counting, since it can move cards from one pile to another.
        CheckSpecialKarten();
        for (const std::shared_ptr<Karte>& card : karten)
        {
            const Kartenstapel* pile = card->GetStapelPointer();
            if (!pile)
                continue;
            // The status from the previous call is read before it is overwritten; only the step
            // from another mode to ZIEL counts as an arrival, so a card resting on its goal is not
            // reported again.
            const ZielStapel::Enumeration old = card->zielStatus;
            card->zielStatus = pile->goalMode;
            if (old == ZielStapel::ZIEL || pile->goalMode != ZielStapel::ZIEL || !report ||
                holdsSpecialCards(pile->kind))
                continue;
            StartCardEffect(Kartenset::TO_ZIEL, *card);
            const cml::vector2f at = card->GetPosition(true);
            startPlainEffect(Kartenset::ADDPOINTS, camera ? camera->WorldToScreen(at, false) : at);
            KarteToZiel.emit(*card);
        }

        uint32_t onZiel = 0;
        uint32_t empty = 0;
        uint32_t pending = 0;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            // Empty piles are counted only among those that are not ZIEL. An END pile adds its
            // cards to pending, or counts as empty when it holds none.
            const uint32_t held = pile->CountKarten();
            if (pile->goalMode == ZielStapel::ZIEL)
                onZiel += held;
            else if (held == 0)
                ++empty;
            if (pile->goalMode == ZielStapel::END)
                pending += held;
        }

        if (report && onZiel != zielPlaced && !endSignalled)
        {
            if (onZiel > zielPlaced)
            {
                const uint32_t n = onZiel - zielPlaced;
                PlaySoundEvent(SoundEvent::TO_ZIEL);
                uint32_t count = n;
                float factor = 1.0f;
                // In pair games an even number is scored as pairs at double value. Four cards at
                // 100 points give 2 * 200 instead of 4 * 100, the same sum in half the calls;
                // three cards are scored singly.
                if (anyPairsStapel && n % 2 == 0)
                {
                    count = n / 2;
                    factor = 2.0f;
                }
                for (uint32_t i = 0; i < count && gameStyle; ++i)
                    AddScore(ScoreEvent::MOVE_ON_ZIEL, gameStyle->GetScore(ScoreEvent::MOVE_ON_ZIEL, true) * factor);
                KartenToZiel.emit(n);
                if (achivementManager)
                    achivementManager->ChangeAchivement(L"CARDS_MOVED_TO_GOAL", n, Misc::AchiveChangeType::INC);
            }
            else
            {
                // Cards taken back are booked in one sum: three cards at -50 give one entry of
                // -150. A score of 0 adds no entry and starts no effect.
                const uint32_t n = zielPlaced - onZiel;
                const float points = gameStyle ? gameStyle->GetScore(ScoreEvent::MOVE_FROM_ZIEL, true) * n : 0.0f;
                if (points != 0.0f)
                {
                    AddScore(ScoreEvent::MOVE_FROM_ZIEL, points);
                    startPlainEffect(Kartenset::REMOVEPOINTS, kAway);
                }
                if (achivementManager)
                    achivementManager->ChangeAchivement(L"CARDS_MOVED_FROM_GOAL", n, Misc::AchiveChangeType::INC);
            }
            if (statistik)
            {
                statistik->ChangeValue(L"CARDS_ON_GOAL", onZiel, Misc::StatistikChangeType::SET, true, false);
                statistik->ChangeValue(L"STAPEL_EMPTY", empty, Misc::StatistikChangeType::SET_INC_PARENT, true, false);
            }
        }
        // Stored on every call, whether or not it reported, as the base for the next comparison.
        // With 40 cards on ZIEL piles and 12 on END piles, zielCount is 52.
        zielPlaced = onZiel;
        zielPending = pending;
        zielCount = onZiel + pending;
    }

    // RemoveKarte is the last test, so nothing is taken off before the pointers and the colour
    // have been checked. If the pile does not give up the card, nothing else happens.
    void Kartenmanager::OnExtraKarteFound(std::shared_ptr<Kartenstapel> pile, std::shared_ptr<Karte> card)
    {
        if (!pile || !card || card->GetFarbe() != KartenFarbe::EXTRA || !pile->RemoveKarte(false, card))
            return;
        // Off its pile the card lies on nothing and under nothing.
        card->RemoveAllLinks(false, true, true);
        // The card stays in karten but belongs to no pile, so the special card loop and the goal
        // status loop both pass over it.
        card->SetStapel(nullptr);
        if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung())
            root->LinkKarten();
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        // Supplies timings and targets when no style is active. It lives until the function ends,
        // as the reference below may point to it.
        const Style defaults(L"");
        const Style& values = style ? *style : defaults;
        card->SetWaitTimer(values.extraCardsAwayTimer, -1);
        StartCardEffect(Kartenset::EXTRACARD_EXPOSED, *card);
        card->SetPosition(kAway, values.fadeOutSpeed, 0.0f);
        card->SetAlpha(0.0f, values.fadeToAlpha0Speed, 0.0f);
        card->SetRotation(values.fadeOutRotation, values.fadeOutSpeed, 0.0f, false);
        card->SetScale(values.fadeOutScale, values.fadeOutSpeed, 0.0f);
        // On no pile now, the card would be drawn under the table's cards as it flies off.
        card->looseDepth = 100000;
        // Raised before the statistics and the signal, so the first card found is reported as 1.
        ++extraKartenFound;
        if (statistik)
            statistik->ChangeValue(L"EXTRACARDS_FOUND", extraKartenFound, Misc::StatistikChangeType::MAXIMIZE, true,
                                   true);
        ExtraKarteFound.emit(*card, extraKartenFound, CountAutoExtraCardWishStapel());
        PlaySoundEvent(SoundEvent::EXTRACARD_FOUND);
    }

    // The flag is set only after the pile has taken the card, so AddKarte still sees an ordinary
    // one. Returns null when there is no pile or the pile refuses.
    std::shared_ptr<Karte> Kartenmanager::CreateWildcardKarte(const int& colour, const int& value)
    {
        const std::shared_ptr<Karte> card = createStartKarte(colour, value, GetWildcardStapel(), L"wildcard");
        if (card)
            card->wildcard = true;
        return card;
    }

    std::shared_ptr<Karte> Kartenmanager::CreateJokerKarte(const int& colour, const int& value)
    {
        const std::shared_ptr<Karte> card = createStartKarte(colour, value, GetJokerStapel(), L"joker");
        if (card)
            card->joker = true;
        return card;
    }

    std::shared_ptr<Karte> Kartenmanager::createStartKarte(const int& colour, const int& value,
                                                           const std::shared_ptr<Kartenstapel>& pile,
                                                           const wchar_t* what)
    {
        // The game counts the card it was promised, with or without a place for it.
        ++params.anzahlKarten;
        if (!pile)
        {
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Solitaire: ", levelFile,
                                 L": a start ", what, L" has no pile to lie on; none is made");
            return nullptr;
        }
        // Twins take ids past the count, so the count could name a card that exists.
        int id = 0;
        // With ids 0 to 51 and a twin numbered 53, karten holds 53 cards. The count would give 53
        // a second time, while the highest id plus one gives 54.
        for (const std::shared_ptr<Karte>& other : karten)
            id = std::max(id, other->GetId() + 1);
        // Karte takes the value before the colour, the reverse of this method's own parameters;
        // both are int, so the compiler would not notice a swap.
        auto card = std::make_shared<Karte>(value, colour, static_cast<unsigned char>(0), id, styleManager);
        card->Init(card);
        if (!pile->AddKarte(true, false, false, card, nullptr))
        {
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", pile->GetName(),
                                 L"\" refused a start ", what, L"; none is made");
            return nullptr;
        }
        // Only a card the pile has accepted enters karten; a refused one is released when its last
        // pointer goes.
        karten.push_back(card);
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        pile->Anordnen(style ? style->layoutSpeed : 1.0f, {}, 0.0f);
        if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung())
            root->LinkKarten();
        card->SetVisible(true, 0.0f, 0.0f);
        return card;
    }
}
