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
#include <map>

namespace
{
    // The chain walks visit a layout once per path that leads to it; a NEXT graph of many
    // crossing paths is walked here only while the paths stay few.
    constexpr uint64_t kMaxPaths = 4096;

    uint64_t CountPaths(const Solitaire::Anordnung& layout, std::map<const Solitaire::Anordnung*, uint64_t>& known)
    {
        const auto found = known.find(&layout);
        if (found != known.end())
            return found->second;
        uint64_t paths = 1;
        for (const auto& next : layout.GetNext())
            paths = std::min(kMaxPaths + 1, paths + CountPaths(*next, known));
        known[&layout] = paths;
        return paths;
    }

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
        for (const auto* piles : {&manager.vorlagen, &manager.stapel})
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
             {std::pair{L"STAPEL_VORLAGE", &manager.vorlagen}, std::pair{L"STAPEL", &manager.stapel}})
            for (const auto& pile : *piles)
            {
                Engine::XML::Node child(element);
                pile->Save(child);
                level.AddChild(std::move(child));
            }
    }

    // Whether every layout of the piles is reached by few paths from any layout.
    bool FewPaths(const Solitaire::Kartenmanager& manager)
    {
        for (const auto* piles : {&manager.vorlagen, &manager.stapel})
            for (const auto& pile : *piles)
            {
                std::map<const Solitaire::Anordnung*, uint64_t> known;
                for (const auto& [name, layout] : pile->GetAnordnungen())
                    if (CountPaths(*layout, known) > kMaxPaths)
                        return false;
            }
        return true;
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
        std::map<const Solitaire::Anordnung*, uint64_t> known;
        if (!rootLayout || CountPaths(*rootLayout, known) > kMaxPaths)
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
    // Writing compares layouts with their templates' along the chain, path by path as well.
    if (!FewPaths(manager))
        return 0;
    Engine::XML::Node level(L"LEVEL");
    Write(manager, level);
    Solitaire::Kartenmanager again(styles);
    again.ReadStapel(level, L"written.xml");
    FuzzSupport::Check(Names(again) == Names(manager), "a written level reads back to the same piles");
    return 0;
}
