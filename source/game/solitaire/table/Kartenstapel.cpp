/*
 * Keeps a pile of cards in step with the current style and card set and passes requests on to its
 * layouts, which are held by name. The style manager's signals, and the constructor for the first
 * values, run SetStyle and SetKartenset; both copy what the pile needs and then arrange the cards
 * anew. The card offset needs style and card set together, so whichever arrives second works it
 * out. The links between layouts are made and cleared separately from the layouts themselves.
 */
#include "game/solitaire/table/Kartenstapel.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableFileValues.h"

#include "game/misc/particles/PartikelSpawnObject.h"

#include <algorithm>

namespace Solitaire
{
    Kartenstapel::Kartenstapel(const int& id, Kartenmanager* manager, std::shared_ptr<StyleManager> styleManager)
        : KartenObjekt(id, std::move(styleManager)), manager(manager)
    {
        // The parameter was moved into the base and is empty by now, and it hides the member of
        // the same name, hence this-> throughout. Without a style manager the pile starts with no
        // style and no card set.
        if (!this->styleManager)
            return;
        this->styleManager->StyleChanged.connect(this, &Kartenstapel::SetStyle, 0x7FFFFFFF);
        this->styleManager->KartensetChanged.connect(this, &Kartenstapel::SetKartenset, 0x7FFFFFFF);
        // SetStyle finds no card set yet and skips the offset; SetKartenset then finds the style
        // and works it out.
        SetStyle(this->styleManager->GetActualStyle());
        SetKartenset(this->styleManager->GetActualKartenset());
    }

    Kartenstapel::Kartenstapel(const int& id, std::shared_ptr<StyleManager> styleManager)
        : Kartenstapel(id, nullptr, std::move(styleManager))
    {
    }

    Kartenstapel::~Kartenstapel()
    {
        ReleaseAnordnungen();
    }

    void Kartenstapel::Init(std::shared_ptr<Kartenstapel> newSelf)
    {
        // The constructor cannot do this, as no shared pointer to the pile exists until it has
        // finished. A pointer to another pile is ignored.
        if (newSelf.get() == this)
            self = newSelf;
    }

    void Kartenstapel::takeSpawnShape()
    {
        if (!cardSet)
            return;
        const auto params = cardSet->pileParams.find(kind);
        // The pile owns a clone, so its shape outlives the card set's entries. If the set has no
        // shape for this kind, the present one stays.
        if (params != cardSet->pileParams.end() && params->second && params->second->spawnShape)
            particleSpawn.reset(params->second->spawnShape->Clone());
    }

    void Kartenstapel::takeCardOffset()
    {
        // Both style and cardSet must be set, which the callers check. An offset of 4 10 with a
        // multiplier of 0.5 2 gives 2 20.
        cardOffset = cml::vector2f(style->pileOffset.current[0] * cardSet->offsetMultiplier[0],
                                   style->pileOffset.current[1] * cardSet->offsetMultiplier[1]);
    }

    int32_t Kartenstapel::SetStyle(std::shared_ptr<Style> newStyle)
    {
        if (!newStyle)
            return 0;
        style = std::move(newStyle);
        if (cardSet)
            takeCardOffset();
        randomOffset = style->randomOffset.current;
        randomRotation = style->randomRotation.current;
        // Runs last, after the offset and the random values have been taken over.
        Anordnen(0.0f, {}, 0.0f);
        return 0;
    }

    int32_t Kartenstapel::SetKartenset(std::shared_ptr<Kartenset> set)
    {
        if (!set)
            return 0;
        cardSet = std::move(set);
        if (style)
            takeCardOffset();
        takeSpawnShape();
        cardSize = cardSet->currentSize;
        // The relative position counts in card sizes: 2 1.5 with cards of 88 by 128 gives 176 192.
        // That is why cardSize is taken first and the position follows when the set changes.
        position = cml::vector2f(relativePosition[0] * cardSize[0], relativePosition[1] * cardSize[1]);
        Anordnen(0.0f, {}, 0.0f);
        return 0;
    }

    std::shared_ptr<Anordnung> Kartenstapel::GetAnordnung(const std::wstring& name) const
    {
        const auto found = layouts.find(name);
        return found == layouts.end() ? nullptr : found->second;
    }

    void Kartenstapel::LinkAnordnungen()
    {
        // Two passes, so that no layout resolves its next one while links from an earlier call are
        // still standing.
        for (const auto& [name, layout] : layouts)
            layout->ClearChain();
        for (const auto& [name, layout] : layouts)
            layout->ResolveNext();
    }

    void Kartenstapel::ReleaseAnordnungen()
    {
        for (const auto& [name, layout] : layouts)
            layout->ClearChain();
    }

    void Kartenstapel::GetInitKarten(uint32_t& faceUp, uint32_t& faceDown, AcceptFarbe::Enumeration& colour,
                                     AcceptWert::Enumeration& value) const
    {
        faceUp = initFaceUp;
        faceDown = initFaceDown;
        colour = initColour;
        value = initValue;
        // The automatic extra card comes on top of the configured counts. With 3 face up and 4
        // face down, position 0 gives 3 and 5, another position 4 and 4. Just the outputs change,
        // so repeated calls do not add up.
        if (rootLayout && rootLayout->HasAutoExtraCardWish())
        {
            if (extraCardWishPosition == 0)
                ++faceDown;
            else
                ++faceUp;
        }
    }

    std::shared_ptr<Anordnung> Kartenstapel::FindAnordnung(const std::shared_ptr<Karte>& card) const
    {
        for (const auto& [name, layout] : layouts)
            if (layout->ContainsKarte(card))
                return layout;
        return nullptr;
    }

    bool Kartenstapel::SwapKarten(const std::shared_ptr<Karte>& card1, const std::shared_ptr<Karte>& card2)
    {
        if (!card1 || !card2)
            return false;
        // The piles come from the cards, not from this object, and are fetched before SetStapel
        // changes what GetStapel returns.
        const std::shared_ptr<Kartenstapel> pile1 = card1->GetStapel();
        const std::shared_ptr<Kartenstapel> pile2 = card2->GetStapel();
        if (!pile1 || !pile2)
            return false;
        const std::shared_ptr<Anordnung> layout1 = pile1->FindAnordnung(card1);
        const std::shared_ptr<Anordnung> layout2 = pile2->FindAnordnung(card2);
        if (!layout1 || !layout2)
            return false;
        // The layouts swap first; if they refuse, both cards keep their piles. Nothing is arranged
        // anew here.
        if (!Anordnung::SwapKarten(card1, *layout1, card2, *layout2))
            return false;
        card1->SetStapel(pile2);
        card2->SetStapel(pile1);
        return true;
    }

    void Kartenstapel::GetKartenWuensche(std::vector<KartenWunsch>& out) const
    {
        // The same list goes through the layouts to gather their wishes, and it is not cleared
        // here.
        for (const auto& [name, layout] : layouts)
            layout->GetKartenWuensche(out);
    }

    void Kartenstapel::SetMark(const int& flags, const float& time)
    {
        // The pile itself is marked even if it has no root layout, and then its cards with the
        // same flags and time.
        KartenObjekt::SetMark(flags, time);
        if (!rootLayout)
            return;
        std::vector<std::shared_ptr<Karte>> cards;
        rootLayout->GetKarten(true, true, cards);
        for (const std::shared_ptr<Karte>& card : cards)
            card->SetMark(flags, time);
    }

}
