/*
 * Draws, picks, measures and steps the cards and piles of the table. Stepping runs the piles first
 * and then the busy cards, and piles with a dynamic position are placed again afterwards. Such
 * piles follow the screen instead of the table, so the table's rectangle leaves them out and
 * drawing can do so too. Picking and stepping both rely on busyCards, which syncBusy has to bring
 * in line with the card list beforehand.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/game/Drawer.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/BusyCards.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/win32/system/Clock.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        bool holdsNoCard(const Kartenstapel& pile)
        {
            std::vector<std::shared_ptr<Karte>> cards;
            pile.GetKarten(cards, true, true);
            return cards.empty();
        }

        // The last entry of that name wins, as a later STAPEL_POS overrides an earlier one.
        const DynamicStapelPos* dynamicPosOf(const std::vector<DynamicStapelPos>& poses, const std::wstring& name)
        {
            const DynamicStapelPos* found = nullptr;
            for (const DynamicStapelPos& pos : poses)
                if (pos.name == name)
                    found = &pos;
            return found;
        }
    }

    void Kartenmanager::QueueRender(const DrawParams& params, RenderQueue& queue)
    {
        // PickObjekt hands this stamp on to busyCards, so a pick refers to the frame queued last.
        renderStamp = static_cast<uint32_t>(GetTickCount());
        queue.stamp = renderStamp;
        const bool cards = params.drawFlags & 1;
        const bool piles = params.drawFlags & 2;
        // Bit 1 asks for cards and bit 2 for piles; bit 4 adds the piles with a dynamic position
        // and the cards on them. So 7 queues the whole table, and 3 queues it without the dynamic
        // piles.
        if (params.drawFlags & 4)
        {
            if (piles)
                for (const std::shared_ptr<Kartenstapel>& pile : stapel)
                {
                    bool hidden = false;
                    for (const DynamicStapelPos& pos : dynamicStapelPoses)
                        hidden = hidden || (!pos.drawIfLeer && pos.name == pile->GetName());
                    // An empty pile is skipped only if a click on it does nothing either. The walk
                    // through its cards stands last, so it runs only for piles that pass the two
                    // cheap tests.
                    if (hidden && pile->clickOnEmpty == RestHolen::NICHTS && holdsNoCard(*pile))
                        continue;
                    pile->QueueRender(params, queue);
                }
            if (cards)
                for (const std::shared_ptr<Karte>& card : karten)
                    card->QueueRender(params, queue);
            return;
        }
        if (piles)
            for (const std::shared_ptr<Kartenstapel>& pile : stapel)
                if (!dynamicPosOf(dynamicStapelPoses, pile->GetName()))
                    pile->QueueRender(params, queue);
        if (cards)
            for (const std::shared_ptr<Karte>& card : karten)
            {
                const std::shared_ptr<Kartenstapel> pile = card->GetStapel();
                // A card that lies on no pile has no dynamic position and is drawn here as well.
                if (!pile || !dynamicPosOf(dynamicStapelPoses, pile->GetName()))
                    card->QueueRender(params, queue);
            }
    }

    // Returns 3 for a card on a pile, 1 for a card without a pile, 2 for a pile hit beside its
    // cards and 0 for nothing. With 0 both output pointers keep what the caller had in them, so
    // the result has to be tested first.
    int Kartenmanager::PickObjekt(const HitTestParams& params, std::shared_ptr<Karte>& karte,
                                  std::shared_ptr<Kartenstapel>& stapelOut, const std::vector<StackEntry>& exclude)
    {
        // The card drawn on top: the greatest depth, and of equal depths the later in the list, as
        // a stable sort by depth walked from its end finds it; read from the cards' pick boxes.
        syncBusy();
        if (Karte* const best = busyCards->Pick(params, renderStamp, exclude))
        {
            karte = best->GetSelf();
            stapelOut = karte->GetStapel();
            return stapelOut ? 3 : 1;
        }
        // Piles in list order, the last drawn one under the point; an undrawn pile still places
        // its particles, as queueing does.
        DrawParams draw(params.camera);
        draw.drawFlags = 7;
        // Nothing draws this queue: the piles are queued only for what they do along the way.
        RenderQueue unused;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (!pile->drawStapel)
                pile->QueueRender(draw, unused);
        for (auto pile = stapel.rbegin(); pile != stapel.rend(); ++pile)
            if ((*pile)->drawStapel && (*pile)->GetOverlap(params) != 0.0f)
            {
                karte.reset();
                stapelOut = *pile;
                return 2;
            }
        return 0;
    }

    void Kartenmanager::GetTableRect(Engine::RECTANGLE<float>& rect) const
    {
        rect = Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f);
        // The zero rectangle must not enter the union: piles reaching from 100 to 500 would
        // otherwise give 0 to 500. It remains only when no pile counts.
        bool first = true;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            // Dynamic piles are placed by way of the camera, and the camera is fitted to this
            // rectangle. Counting them would let their position act back on itself.
            if (dynamicPosOf(dynamicStapelPoses, pile->GetName()))
                continue;
            Engine::RECTANGLE<float> bounds;
            pile->GetBoundingRect(bounds, true);
            if (first)
                rect = bounds;
            else
            {
                rect.left = std::min(rect.left, bounds.left);
                rect.top = std::min(rect.top, bounds.top);
                rect.right = std::max(rect.right, bounds.right);
                rect.bottom = std::max(rect.bottom, bounds.bottom);
            }
            first = false;
        }
    }

    void Kartenmanager::ApplyDynamicStapelPoses()
    {
        if (!camera)
            return;
        // Entries are applied in list order, so the last one of a name stands, as in dynamicPosOf.
        for (const DynamicStapelPos& pos : dynamicStapelPoses)
        {
            const std::shared_ptr<Kartenstapel> pile = GetStapel(pos.name);
            if (!pile)
                continue;
            const std::shared_ptr<Kartenset> set = styleManager ? styleManager->GetActualKartenset() : nullptr;
            if (!pos.isEndSize)
            {
                pile->SetScale(pos.scale);
                pile->SetOffsetFactor(1.0f / pos.scale);
            }
            else if (set && set->currentSize[1] > 0.0f)
            {
                // The card height the set would have at that scale parameter, on the reference screen.
                const float h = set->smallSize[1] + (set->largeSize[1] - set->smallSize[1]) * pos.scale;
                // The tighter side of the screen decides: 1280 by 720 gives the smaller of 720/768
                // = 0.9375 and 1280/1024 = 1.25. A card height of 96 then becomes 90 pixels.
                const float f =
                    std::min(float(camera->GetScreenHeight()) / 768.0f, float(camera->GetScreenWidth()) / 1024.0f);
                const float pixels = h * f;
                // Dividing by the zoom cancels the camera's own enlargement. With 90 pixels, a
                // current card height of 120 and zoom 1.5, the scale is 0.5 while the offset
                // factor, which leaves the zoom out, is 0.75.
                pile->SetScale(pixels / set->currentSize[1] / camera->zoom.value);
                pile->SetOffsetFactor(pixels / set->currentSize[1]);
            }
            // Asked for only after the new scale is set, because half of the resulting height is
            // taken off y: a target at 300 with a height of 80 puts the pile at 260.
            Engine::RECTANGLE<float> shown;
            pile->GetRect(shown, camera);
            const cml::vector2f at = camera->ScreenToWorld(pos.position, false);
            pile->SetPosition(cml::vector2f(at[0], at[1] - (shown.bottom - shown.top) * 0.5f));
            pile->renderIndex = pos.renderIndex;
        }
    }

    bool Kartenmanager::UpdateTable(const float& animDt)
    {
        const bool changed = stepTable(animDt);
        if (!dynamicStapelPoses.empty())
            ApplyDynamicStapelPoses();
        // Only the stepping counts as a change; placing the dynamic piles does not.
        return changed;
    }

    void Kartenmanager::syncBusy()
    {
        // A cheap fingerprint of the card list: its length, its storage and its two end cards. An
        // exchange in the middle leaves all of these alike, so code that replaces cards in place
        // must set busyStale, as Restore does.
        const BusySource source{karten.size(), karten.data(), karten.empty() ? nullptr : karten.front().get(),
                                karten.empty() ? nullptr : karten.back().get()};
        if (!busyCards)
            busyCards = std::make_shared<BusyCards>();
        if (busyStale || !(source == busySource))
        {
            busyCards->Adopt(karten, busyCards);
            busySource = source;
            busyStale = false;
        }
    }

    bool Kartenmanager::stepTable(const float& animDt)
    {
        // The index moves on only past an entry that stays, since erasing pulls the next one into
        // its place. A delay of exactly 0 still waits: 0.5 with steps of 0.25 sounds in the third
        // step.
        for (size_t i = 0; i < delayedSounds.size();)
        {
            delayedSounds[i].delay -= animDt;
            if (delayedSounds[i].delay >= 0.0f)
            {
                ++i;
                continue;
            }
            CreateCue(delayedSounds[i].cue);
            delayedSounds.erase(delayedSounds.begin() + static_cast<std::ptrdiff_t>(i));
        }
        bool changed = false;
        // Cards turn up and piles fill only after something stirred: every change of a pile moves,
        // turns or unlocks a card, which wakes it. The piles look once more in the frame after.
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            pile->freeCardsSettled = !tableStirred;
            // Update stands to the left of the ||, otherwise the first changed pile would keep the
            // later ones from stepping.
            changed = pile->Update(animDt) || changed;
        }
        // Cleared after the piles have read it and before the cards step, so what the cards stir
        // up now is still set when the piles look in the next call.
        tableStirred = false;
        // Only the cards with work to do step, in the order of the card list.
        syncBusy();
        changed = busyCards->Step(animDt, tableStirred) || changed;
        if (changed)
            if (const std::shared_ptr<Drawer> shown = drawer.lock())
                shown->SetDirty();
        return changed;
    }
}
