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

    // A pile of seven rows of one-card layouts; a layout of a row continues the one or two layouts
    // above it, which name it in NEXT. With closeCircle the last row names the top again.
    inline std::wstring Pyramid(const std::wstring& name = L"P", const std::wstring& attributes = L"",
                                bool closeCircle = false)
    {
        std::wstring text = L"<STAPEL NAME=\"" + name + L"\" ROOT_ANORDNUNG=\"R1_0\" " + attributes + L">";
        for (int row = 1; row <= 7; ++row)
            for (int i = 0; i < row; ++i)
            {
                text +=
                    L"<ANORDNUNG NAME=\"R" + std::to_wstring(row) + L"_" + std::to_wstring(i) + L"\" MAX_CARDS=\"1\">";
                if (row < 7)
                    text += L"<NEXT>\"|R" + std::to_wstring(row + 1) + L"_" + std::to_wstring(i) + L"|\" \"|R" +
                            std::to_wstring(row + 1) + L"_" + std::to_wstring(i + 1) + L"|\"</NEXT>";
                else if (closeCircle)
                    text += L"<NEXT>\"|R1_0|\"</NEXT>";
                text += L"</ANORDNUNG>";
            }
        return text + L"</STAPEL>";
    }

    inline std::wstring Attribute(const Engine::XML::Node& node, const wchar_t* key)
    {
        const Engine::XML::Attribute* attribute = node.GetAttribute(key);
        return attribute ? attribute->GetValue() : L"<none>";
    }
}
