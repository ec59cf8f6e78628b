// Pile templates and piles of a level node: the input's STAPEL_VORLAGE and STAPEL children are read
// by a card manager over a style with a plain card set. Then 52 cards are put through each pile's
// layout chain, the chain is relinked and its wishes resolved, and every pile is written and the
// written level read back; it must give as many templates and piles, under the same names.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>

namespace
{
    std::shared_ptr<Solitaire::StyleManager> MakeStyles()
    {
        auto styles = std::make_shared<Solitaire::StyleManager>();
        auto style = std::make_shared<Solitaire::Style>(std::wstring(L"FUZZ"));
        styles->AddStyle(style);
        styles->SetActualStyle(style);
        Engine::XML::Node setNode(L"KARTENSET");
        auto set = std::make_shared<Solitaire::Kartenset>(setNode);
        styles->AddKartenset(set);
        styles->SetActualKartenset(set);
        return styles;
    }

    std::vector<std::wstring> Names(const Solitaire::Kartenmanager& manager)
    {
        std::vector<std::wstring> names;
        for (const auto* piles : {&manager.stapelVorlagen, &manager.stapel})
        {
            for (const auto& pile : *piles)
                names.push_back(pile->GetName());
            names.emplace_back(L"|");
        }
        return names;
    }

    void Write(const Solitaire::Kartenmanager& manager, Engine::XML::Node& level)
    {
        for (const auto& [element, piles] :
             {std::pair{L"STAPEL_VORLAGE", &manager.stapelVorlagen}, std::pair{L"STAPEL", &manager.stapel}})
            for (const auto& pile : *piles)
            {
                Engine::XML::Node child(element);
                pile->Save(child);
                level.AddChild(std::move(child));
            }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    const auto styles = MakeStyles();
    Solitaire::Kartenmanager manager(styles);
    manager.ReadStapel(root, L"input.xml");
    for (const auto& pile : manager.stapel)
    {
        const auto rootLayout = pile->GetRootAnordnung();
        if (!rootLayout)
            continue;
        for (int i = 0; i < 52; ++i)
        {
            auto card =
                std::make_shared<Solitaire::Karte>(i % 13, i / 13, 0, static_cast<int>(manager.karten.size()), styles);
            card->Init(card);
            manager.karten.push_back(card);
            Solitaire::KartenWunsch first, second;
            rootLayout->GetNextKartenWunsch(first, second);
            if (!rootLayout->AddKarteToChain(card))
                break;
        }
        rootLayout->LinkKarten();
        FuzzSupport::Check(rootLayout->CountChainKarten() >= rootLayout->GetKartenList().size(),
                           "the chain counts the root's cards");
        std::vector<Solitaire::KartenWunsch> wishes;
        pile->GetKartenWuensche(wishes);
        uint32_t up = 0, down = 0;
        Solitaire::AcceptFarbe::Enumeration colour;
        Solitaire::AcceptWert::Enumeration value;
        pile->GetInitKarten(up, down, colour, value);
    }
    Engine::XML::Node level(L"LEVEL");
    Write(manager, level);
    Solitaire::Kartenmanager again(styles);
    again.ReadStapel(level, L"written.xml");
    FuzzSupport::Check(Names(again) == Names(manager), "a written level reads back to the same piles");
    return 0;
}
