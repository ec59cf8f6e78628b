#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableEffect.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace Solitaire
{
    Kartenmanager::KartenmanagerUndoData::KartenmanagerUndoData(Kartenmanager& source)
    {
        Fill(source);
    }

    void Kartenmanager::KartenmanagerUndoData::Fill(Kartenmanager& source)
    {
        manager = &source;
        owner = &source;
        scores = source.scores;
        displayScores = source.displayScores;
        extraKartenFound = source.extraKartenFound;
        zielPlaced = source.zielPlaced;
        zielPending = source.zielPending;
        zielCount = source.zielCount;
        // A card already in its place keeps its count: a step filled again in place mostly holds
        // the same list.
        karten.resize(source.karten.size());
        for (size_t i = 0; i < karten.size(); ++i)
            if (karten[i] != source.karten[i])
                karten[i] = source.karten[i];
    }

    void Kartenmanager::KartenmanagerUndoData::Restore()
    {
        manager->extraKartenFound = extraKartenFound;
        manager->zielPlaced = zielPlaced;
        manager->zielPending = zielPending;
        manager->zielCount = zielCount;
        // Time points and the display follow the running game: only the move-made entries go back.
        for (const int entry : {int(ScoreEvent::ACCUM), int(ScoreEvent::MOVE_ON_ZIEL), int(ScoreEvent::MOVE_FROM_ZIEL),
                                int(ScoreEvent::BASE_SCORE)})
            manager->scores[static_cast<size_t>(entry)] = scores[static_cast<size_t>(entry)];
        manager->karten = karten;
        manager->busyStale = true;
    }

    void Kartenmanager::TakeSnapshot()
    {
        inSnapshot = true;
        ScheduleCheck();
        Update(0.0, 0.0, cml::vector2f(0.0f, 0.0f), false);
        CheckSpecialStapel(true);
        releaseCardsOnlyFrom(index + 1);
        UndoObjekt::TakeSnapshot();
        Append(spareRecords.Take(*this));
        for (const std::shared_ptr<Karte>& card : karten)
            card->TakeSnapshot();
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->TakeSnapshot();
        inSnapshot = false;
        SnapshotTaken.emit();
    }

    void Kartenmanager::releaseCardsOnlyFrom(const int& from)
    {
        const size_t start = static_cast<size_t>(std::max(from, 0));
        if (start >= entries.size())
            return;
        auto listed = [](const std::unique_ptr<UndoData>& entry) {
            const auto* record = dynamic_cast<const KartenmanagerUndoData*>(entry.get());
            return record ? &record->karten : nullptr;
        };
        // Cards are only ever appended to the list, so an entry is usually the present list or
        // the start of it: then it holds no card that left the game.
        const auto inPlay = [this](const std::vector<std::shared_ptr<Karte>>& cards) {
            return cards.size() <= karten.size() && std::equal(cards.begin(), cards.end(), karten.begin());
        };
        bool any = false;
        for (size_t i = start; i < entries.size() && !any; ++i)
            if (const auto* cards = listed(entries[i]))
                any = !inPlay(*cards);
        if (!any)
            return;
        std::unordered_set<const Karte*> kept;
        for (const std::shared_ptr<Karte>& live : karten)
            kept.insert(live.get());
        for (size_t i = 0; i < start; ++i)
            if (const auto* cards = listed(entries[i]))
                for (const std::shared_ptr<Karte>& card : *cards)
                    kept.insert(card.get());
        std::vector<std::shared_ptr<Karte>> orphans;
        for (size_t i = start; i < entries.size(); ++i)
            if (const auto* cards = listed(entries[i]))
                for (const std::shared_ptr<Karte>& card : *cards)
                    if (card && kept.insert(card.get()).second)
                        orphans.push_back(card);
        for (const std::shared_ptr<Karte>& card : orphans)
        {
            card->RemoveAllLinks(false, true, true);
            card->SetStapel(nullptr);
            card->Truncate(0);
        }
    }

    void Kartenmanager::UpdateSnapshot()
    {
        if (index >= 0 && index < GetCount())
            spareRecords.Refill(entries[static_cast<size_t>(index)], *this);
        for (const std::shared_ptr<Karte>& card : karten)
            card->UpdateSnapshot();
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->UpdateSnapshot();
        SnapshotReplaced.emit();
    }

    void Kartenmanager::recordDropped(std::unique_ptr<UndoData> record)
    {
        // A kept record holds no card alive: a card only a dropped step knew is freed now.
        if (auto* kept = dynamic_cast<KartenmanagerUndoData*>(record.get()))
            kept->karten.clear();
        spareRecords.Keep(std::move(record));
    }

    int Kartenmanager::Undo(const int& steps, const bool& asBonus, const bool& countAnyway)
    {
        if (result != 0)
            return 0;
        const int taken = Step(steps);
        snapshotPending = false;
        int moved = 0;
        // The card order is the restored one: every card that lives in the game steps, also one
        // a later step left out of the list.
        for (const std::shared_ptr<Karte>& card : karten)
            moved = std::max(moved, std::abs(card->Step(steps)));
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            moved = std::max(moved, std::abs(pile->Step(steps)));
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float speed = style ? style->layoutSpeedUndo : 2.0f;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->Anordnen(speed, {}, 0.0f);
        if (!asBonus || countAnyway)
        {
            if (statistik)
                statistik->ChangeValue(L"UNDO", static_cast<double>(moved), Misc::StatistikChangeType::INCREMENT, true,
                                       true);
            if (taken < 0 && gameStyle)
            {
                const float points = gameStyle->GetScore(ScoreEvent::UNDO, true) * static_cast<float>(-taken);
                if (points != 0.0f)
                {
                    AddScore(ScoreEvent::UNDO, points);
                    const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
                    if (set)
                        StartTableEffect(partikelManager, set->emitterNames[Kartenset::REMOVEPOINTS]);
                }
            }
        }
        // The goal piles are counted again for the restored table; what that frees or scores was
        // reported when it first happened.
        UpdateZielKarten(false);
        ScheduleCheck();
        if (!asBonus && gameStyle)
            gameStyle->ResetMultiplier();
        CheckSpecialStapel(true);
        UndoDone.emit(steps);
        return taken;
    }
}
