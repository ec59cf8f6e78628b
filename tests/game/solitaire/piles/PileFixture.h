#pragma once

#include "game/solitaire/cards/CardFixture.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <memory>
#include <string>

// A card manager over the test table: piles read from a level node, cards it can find by id.
namespace PileTest
{
    struct Game
    {
        Game() { Solitaire::ResetLayoutRandom(); }

        // Reads the templates and piles of the level text.
        void Read(const std::wstring& level) { manager.ReadStapel(CardTest::Node(level), L"level.xml"); }

        std::shared_ptr<Solitaire::Kartenstapel> Pile(const std::wstring& name) const
        {
            for (const auto& pile : manager.stapel)
                if (pile->GetName() == name)
                    return pile;
            return nullptr;
        }

        std::shared_ptr<Solitaire::Karte> Card(int value = Solitaire::KartenWert::ASS,
                                               int colour = Solitaire::KartenFarbe::HERZ)
        {
            auto card = table.Card(value, colour);
            manager.karten.push_back(card);
            return card;
        }

        // The text a node writes, to compare written nodes whole.
        static std::wstring Text(const Engine::XML::Node& node)
        {
            std::wstring text;
            node.Serialize(text, 0, false);
            return text;
        }

        static std::wstring Saved(const Solitaire::Kartenstapel& pile)
        {
            Engine::XML::Node node(L"STAPEL");
            pile.Save(node);
            return Text(node);
        }

        CardTest::Table table;
        Solitaire::Kartenmanager manager{table.manager};
    };

    inline std::wstring Attribute(const Engine::XML::Node& node, const wchar_t* key)
    {
        const Engine::XML::Attribute* attribute = node.GetAttribute(key);
        return attribute ? attribute->GetValue() : L"<none>";
    }
}
