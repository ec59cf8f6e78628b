/*
 * Watches one configured pile for the change between empty and filled, and collects piles by kind
 * or by name. The lookups walk the pile list from front to back, so their results keep its order
 * and are empty when nothing matches.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

namespace Solitaire
{
    void Kartenmanager::CheckSpecialStapel(const bool& report)
    {
        const std::shared_ptr<Kartenstapel> pile = GetStapel(params.specialStapelName);
        if (!pile)
        {
            NoSpecialStapel.emit();
            return;
        }
        std::vector<std::shared_ptr<Karte>> cards;
        // Without a root arrangement the list stays empty, so such a pile counts as empty.
        if (const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung())
            root->GetKarten(true, true, cards);
        const bool empty = cards.empty();
        if (report && empty != specialStapelEmpty)
        {
            if (empty)
                SpecialStapelEmpty.emit(*pile);
            else
                SpecialStapelFilled.emit(*pile);
        }
        // Stored even when report is false: a silent call sets the state the next reporting call
        // compares with. If true is stored and the pile now holds 3 cards, SpecialStapelFilled
        // goes out once, not on every call.
        specialStapelEmpty = empty;
    }

    std::vector<std::shared_ptr<Kartenstapel>> Kartenmanager::GetStapelByTyp(const StapelTyp::Enumeration& kind) const
    {
        std::vector<std::shared_ptr<Kartenstapel>> out;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (pile->kind == kind)
                out.push_back(pile);
        return out;
    }

    std::vector<std::shared_ptr<Kartenstapel>> Kartenmanager::GetStapelList(const std::wstring& name) const
    {
        return GetStapelListByNames({name});
    }

    std::vector<std::shared_ptr<Kartenstapel>> Kartenmanager::GetStapelListByNames(
        const std::set<std::wstring>& names) const
    {
        std::vector<std::shared_ptr<Kartenstapel>> out;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (names.count(pile->GetName()) != 0)
                out.push_back(pile);
        return out;
    }
}
