#pragma once

// A style manager with one style and a card set without pictures: what the card benchmarks that
// read piles and games, but draw nothing, put them on.
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <memory>

namespace Bench
{
    inline std::shared_ptr<Solitaire::StyleManager> PlainCardStyles()
    {
        auto styles = std::make_shared<Solitaire::StyleManager>();
        auto style = std::make_shared<Solitaire::Style>(std::wstring(L"BENCH"));
        styles->AddStyle(style);
        styles->SetActualStyle(style);
        auto set = std::make_shared<Solitaire::Kartenset>(Engine::XML::Node(L"KARTENSET"));
        styles->AddKartenset(set);
        styles->SetActualKartenset(set);
        return styles;
    }
}
