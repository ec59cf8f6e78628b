/*
 * Turns a click on a pile into moves of cards between it and its linked piles. DoClickAction
 * starts from a free face-down card and, as the flags in clickOnFaceDown say, turns it up, deals
 * cards to the linked piles, or both. OnClickLeer works the other way round: it fetches the linked
 * piles' cards back, limited by restCount if its flags ask for that, and can end by calling
 * DoClickAction itself. Both return false only before anything has changed, and both lay this pile
 * out as soon as the cards have been dealt with.
 */
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // Returns the size of the list when the card is not in it, so the result has to be
        // compared with size() before it is used as an index.
        size_t indexIn(const std::vector<std::shared_ptr<Karte>>& cards, const std::shared_ptr<Karte>& card)
        {
            return static_cast<size_t>(std::find(cards.begin(), cards.end(), card) - cards.begin());
        }

        // Without a manager or a game style the move stays silent. The event carries up to two
        // cues, and an empty name stands for no cue.
        void playMoveSounds(Kartenmanager* manager)
        {
            if (!manager || !manager->gameStyle)
                return;
            const SoundCues& cues = manager->gameStyle->GetSoundCues(SoundEvent::MOVE);
            for (const std::wstring* cue : {&cues.first, &cues.second})
                if (!cue->empty())
                    manager->CreateCue(*cue);
        }
    }

    bool Kartenstapel::DoClickAction(std::shared_ptr<Karte> card)
    {
        std::vector<std::shared_ptr<Karte>> uncovered;
        // GetFreeKarten appends: the list is taken afresh each time.
        auto takeUncovered = [this, &uncovered] {
            uncovered.clear();
            GetFreeKarten(uncovered);
        };
        if (card && rootLayout)
            takeUncovered();
        // With no card or no root layout the list is still empty here, so pos equals its size and
        // the test below refuses the click.
        size_t pos = indexIn(uncovered, card);
        if (!card || !rootLayout || pos >= uncovered.size() || card->IsVisible() || card->IsLocked() ||
            clickOnFaceDown == ClickFlags::NICHTS)
            return false;
        const int flags = clickOnFaceDown;
        const std::shared_ptr<Style> look = style;
        // The fixed numbers serve a pile that has no style.
        const float showSpeed = look ? look->showSpeed : 2.0f;
        const float hideSpeed = look ? look->hideSpeed : 4.0f;
        const float wait = look ? look->turnUpWait : 0.75f;
        const float wait2 = look ? look->turnUpWait2 : 0.0f;
        const float layoutSpeed = look ? look->layoutSpeedTurnUp : 1.0f;
        if ((flags & ClickFlags::RESET_MULTIPLIER) && manager && manager->gameStyle)
            manager->gameStyle->ResetMultiplier();
        if ((flags & ClickFlags::MAKE_AUTOTIP) && manager)
            manager->ShowTipp(true, false);
        // With xMULT and a turnCount of 3 the loop runs three times on a pile of 24 cards but
        // twice on a pile of 2. A turnCount of 0 gives no round at all, yet the click still counts
        // as taken.
        uint32_t repeats = (flags & ClickFlags::xMULT) ? turnCount : 1u;
        // A count from the file above the cards there are reads as their number: the loop ends as
        // soon as nothing is left to deal anyway.
        std::vector<std::shared_ptr<Karte>> everything;
        GetKarten(everything, true, true);
        repeats = std::min<uint32_t>(repeats, static_cast<uint32_t>(std::max<size_t>(everything.size(), 1)));
        bool soundPlayed = false;
        for (uint32_t i = 0; i < repeats; ++i)
        {
            // The round before may have moved cards away, so the list is read again. pos keeps the
            // place of the clicked card among the free ones and falls back to the first when the
            // list has become too short.
            takeUncovered();
            if (uncovered.empty())
                break;
            if (pos >= uncovered.size())
                pos = 0;
            std::shared_ptr<Karte> cur = uncovered[pos];
            // Only the first round turns the linked piles face down, and it does so before a card
            // is dealt. Done later, it would cover cards that this click has just turned up.
            if (i == 0 && (flags & ClickFlags::VERKN_VERDECKEN) && manager)
                for (const std::wstring& name : linkedPiles)
                    for (const std::shared_ptr<Kartenstapel>& linked : manager->GetStapelList(name))
                        for (const auto& [layoutName, layout] : linked->GetAnordnungen())
                            layout->SetKartenVisible(false, hideSpeed);
            if ((flags & ClickFlags::MOVE_VERKN_STAPEL) && manager)
            {
                // j sets the start delay, one wait per linked name, and begins at the number of
                // the round. With a wait of 0.75 and three names, round 0 gives the delays 0, 0.75
                // and 1.5, and round 1 gives 0.75, 1.5 and 2.25. Piles found under the same name
                // share a delay.
                uint32_t j = i;
                for (const std::wstring& name : linkedPiles)
                {
                    for (const std::shared_ptr<Kartenstapel>& linked : manager->GetStapelList(name))
                    {
                        takeUncovered();
                        // This leaves only the loop over the piles of one name. The names that
                        // follow find the list empty too and stop at the same place.
                        if (uncovered.empty())
                            break;
                        if (pos >= uncovered.size())
                            pos = 0;
                        cur = uncovered[pos];
                        const float delay = wait * static_cast<float>(j);
                        // Disabled at once, and enabled again for the time delay + wait2 further
                        // down. Each way out of this step has to enable the card, or it would stay
                        // out of play.
                        cur->SetEnabled(false, 0.0f);
                        cur->SetDepthHoldTime(delay);
                        // The card leaves the cards it lay on here, or the next one would
                        // still count as covered.
                        cur->RemoveAllLinks(false, true, true);
                        if (!MoveKarte(cur, *linked))
                        {
                            cur->SetEnabled(true, 0.0f);
                            continue;
                        }
                        cur->StoreLinkOffsets();
                        cur->SetWaitTimer(delay, -1);
                        cur->SetEnabled(true, delay + wait2);
                        if (flags & ClickFlags::AUFDECKEN)
                            cur->SetVisible(true, showSpeed, 0.0f);
                        takeUncovered();
                        if (!uncovered.empty() && pos >= uncovered.size())
                            pos = 0;
                        // The linked pile is laid out in the final round, or earlier when this
                        // card was the last one to deal, since no later round would then reach it.
                        if (i + 1 == repeats || uncovered.empty())
                            linked->Anordnen(layoutSpeed, {}, 0.0f);
                        // One click plays the move sound once, however many cards it deals.
                        if (!soundPlayed)
                        {
                            playMoveSounds(manager);
                            soundPlayed = true;
                        }
                    }
                    ++j;
                }
            }
            // Without MOVE_VERKN_STAPEL this turns the clicked card where it lies. After a deal,
            // cur is the last card that was tried.
            if (flags & ClickFlags::AUFDECKEN)
                cur->SetVisible(true, showSpeed, 0.0f);
        }
        Anordnen(layoutSpeed, {}, 0.0f);
        return true;
    }

    bool Kartenstapel::OnClickLeer()
    {
        if (clickOnEmpty == RestHolen::NICHTS)
            return false;
        const int flags = clickOnEmpty;
        if (flags & RestHolen::VERKN_HOLEN_xMULT)
        {
            // The limit holds only under this flag: a restCount of 2 allows two clicks and refuses
            // the third. The count drops before the linked piles are looked at.
            if (restCount == 0)
                return false;
            --restCount;
        }
        const bool fetch = (flags & RestHolen::VERKN_STAPEL_KARTEN_HOLEN_ALLE) != 0;
        const std::shared_ptr<Style> look = style;
        const float showSpeed = look ? look->showSpeed : 2.0f;
        const float hideSpeed = look ? look->hideSpeed : 4.0f;
        const float layoutSpeed = look ? look->layoutSpeedTurnUp : 1.0f;
        const std::shared_ptr<Kartenstapel> me = self.lock();
        for (const std::wstring& name : linkedPiles)
        {
            const std::shared_ptr<Kartenstapel> linked = manager ? manager->GetStapel(name) : nullptr;
            // A pile that names itself as linked is passed over, as it would otherwise take out
            // and add back its own cards.
            if (!linked || linked == me)
                continue;
            std::vector<std::shared_ptr<Karte>> cards;
            // Without the fetch flag the list stays empty and no card moves, but the layouts below
            // are still brought up to date.
            if (fetch)
                linked->GetKarten(cards, true, true);
            if (flags & RestHolen::STAPEL_MISCHEN)
                DealRandom::Get().Shuffle(cards);
            // Going from the back reverses the order, as when a heap is turned over: cards listed
            // as A, B, C are added as C, B, A.
            for (auto card = cards.rbegin(); card != cards.rend(); ++card)
            {
                linked->RemoveKarte(false, *card);
                (*card)->RemoveAllLinks(false, true, true);
                if (!AddKarte(false, true, true, *card, nullptr))
                {
                    // A refused card is offered to its old pile again, and the log tells whether
                    // that worked. The other cards are still fetched.
                    const bool back = linked->AddKarte(false, true, true, *card, nullptr);
                    SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", GetName(),
                                         L"\" refused card \"", (*card)->GetName(), L"\" from <STAPEL> \"",
                                         linked->GetName(),
                                         back ? L"\": the card went back" : L"\": the card has no place there either");
                    continue;
                }
                (*card)->StoreLinkOffsets();
                if (flags & RestHolen::STAPEL_SICHTBAR)
                    (*card)->SetVisible(true, showSpeed, 0.0f);
                else if (flags & RestHolen::STAPEL_VERDECKEN)
                    (*card)->SetVisible(false, hideSpeed, 0.0f);
            }
            // Both piles link their cards once after the whole transfer instead of after each
            // card, and before they are laid out.
            if (const std::shared_ptr<Anordnung> root = linked->GetRootAnordnung())
                root->LinkKarten();
            if (rootLayout)
                rootLayout->LinkKarten();
            linked->Anordnen(layoutSpeed, {}, 0.0f);
        }
        Anordnen(layoutSpeed, {}, 0.0f);
        if ((flags & RestHolen::DO_KOVA) && rootLayout)
        {
            // The same click deals on from the first free card of the refilled pile. DoClickAction
            // refuses a card that is face up, and its answer does not change the result returned
            // here.
            std::vector<std::shared_ptr<Karte>> uncovered;
            GetFreeKarten(uncovered);
            if (!uncovered.empty())
                DoClickAction(uncovered.front());
        }
        return true;
    }
}
