#include "game/solitaire/game/Kartenmanager.h"

#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

namespace Solitaire
{
    Kartenmanager::~Kartenmanager() { Clear(); }

    std::shared_ptr<Kartenstapel> Kartenmanager::GetStapelVorlage(const std::wstring& name) const
    {
        for (const std::shared_ptr<Kartenstapel>& templ : vorlagen)
            if (templ->GetName() == name)
                return templ;
        return nullptr;
    }

    std::shared_ptr<Karte> Kartenmanager::GetKarteById(const int& id) const
    {
        if (id >= 0 && id < static_cast<int>(karten.size()) && karten[id] && karten[id]->GetId() == id)
            return karten[id];
        for (const std::shared_ptr<Karte>& card : karten)
            if (card->GetId() == id)
                return card;
        return nullptr;
    }

    void Kartenmanager::Clear()
    {
        for (const std::shared_ptr<Karte>& card : karten)
        {
            card->RemoveAllLinks(false, true, true);
            card->SetStapel(nullptr);
        }
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->ReleaseAnordnungen();
        for (const std::shared_ptr<Kartenstapel>& pile : vorlagen)
            pile->ReleaseAnordnungen();
        karten.clear();
        stapel.clear();
        vorlagen.clear();
    }
}
