#include "game/solitaire/game/Kartenmanager.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/TableFileValues.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>

namespace Solitaire
{
    Kartenmanager::Kartenmanager(std::shared_ptr<StyleManager> styleManager) : styleManager(std::move(styleManager))
    {
    }

    Kartenmanager::~Kartenmanager()
    {
        Clear();
    }

    void Kartenmanager::ReadStapel(const Engine::XML::Node& level, const std::wstring& fileName)
    {
        uint32_t starType = 0;
        TableFile::ReadUnsigned(level, L"STERNETYP", starType);
        auto read = [&](const wchar_t* element, std::vector<std::shared_ptr<Kartenstapel>>& into) {
            for (const Engine::XML::Node* child : level.GetChildren(element, false))
            {
                auto pile = std::make_shared<Kartenstapel>(static_cast<int>(into.size()), this, styleManager);
                pile->Init(pile);
                pile->Load(*child, starType);
                pile->sourceFile = fileName;
                into.push_back(std::move(pile));
            }
        };
        read(L"STAPEL_VORLAGE", vorlagen);
        read(L"STAPEL", stapel);
        std::stable_sort(stapel.begin(), stapel.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
    }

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
