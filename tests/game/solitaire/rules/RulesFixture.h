#pragma once

#include "../piles/PileFixture.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A table of piles, each with one root layout "R", read from short attribute texts; cards laid on
// them face up or down, linked as the layouts link them.
namespace RulesTest
{
    using Solitaire::KartenFarbe;
    using Solitaire::KartenWert;
    using CardPtr = std::shared_ptr<Solitaire::Karte>;
    using PilePtr = std::shared_ptr<Solitaire::Kartenstapel>;
    using Stack = std::vector<Solitaire::StackEntry>;

    struct Table
    {
        // Pile name and its attributes, in table order.
        using PileText = std::pair<const wchar_t*, std::wstring>;

        // more: further level text as it is, such as a pile without a root layout.
        explicit Table(std::initializer_list<PileText> piles, const std::wstring& more = L"")
        {
            std::wstring text = L"<LEVEL>" + more;
            for (const PileText& pile : piles)
            {
                std::wstring attributes = pile.second;
                const std::wstring lists = TakeLists(attributes);
                text += std::wstring(L"<STAPEL NAME=\"") + pile.first + L"\" ROOT_ANORDNUNG=\"R\" " + attributes +
                        L"><ANORDNUNG NAME=\"R\"/>" + lists + L"</STAPEL>";
            }
            game.Read(text + L"</LEVEL>");
        }

        // The pile-name lists, written as attributes here for short, become the elements a file has.
        static std::wstring TakeLists(std::wstring& attributes)
        {
            std::wstring children;
            for (const std::wstring key : {L"QUELLSTAPEL", L"ZIELSTAPEL", L"VERKNÜPFT", L"AUTO_FILL", L"PAIR_GOAL"})
            {
                size_t at = attributes.find(key + L"=\"");
                // IS_ZIELSTAPEL is no list.
                while (at != std::wstring::npos && at > 0 && attributes[at - 1] != L' ')
                    at = attributes.find(key + L"=\"", at + 1);
                if (at == std::wstring::npos)
                    continue;
                const size_t from = at + key.size() + 2;
                const size_t to = attributes.find(L'"', from);
                std::wstring names;
                size_t start = from;
                while (start < to)
                {
                    size_t end = attributes.find(L' ', start);
                    if (end == std::wstring::npos || end > to)
                        end = to;
                    if (end > start)
                        names += L"\"|" + attributes.substr(start, end - start) + L"|\" ";
                    start = end + 1;
                }
                children += L"<" + key + L">" + names + L"</" + key + L">";
                attributes.erase(at, to + 1 - at);
            }
            return children;
        }

        PilePtr Pile(const wchar_t* name) const { return game.Pile(name); }

        // A card laid on the pile's chain and the chain linked again.
        CardPtr Put(const wchar_t* pile, int value, int colour, bool faceUp = true)
        {
            CardPtr card = game.Card(value, colour);
            card->SetVisible(faceUp, 0.0f, 0.0f);
            const auto root = Pile(pile)->GetRootAnordnung();
            EXPECT_TRUE(root->AddKarteToChain(card));
            root->LinkKarten();
            return card;
        }

        // Cards of one colour, values in the order given, the last one on top.
        std::vector<CardPtr> Run(const wchar_t* pile, std::initializer_list<int> values, int colour, bool faceUp = true)
        {
            std::vector<CardPtr> cards;
            for (const int value : values)
                cards.push_back(Put(pile, value, colour, faceUp));
            return cards;
        }

        // The card with every card lying on it.
        static Stack Taken(const CardPtr& card)
        {
            Stack stack;
            card->GetStack(stack, false, 0, -1);
            return stack;
        }

        // The values of the cards on the pile's chain, bottom first.
        std::wstring Chain(const wchar_t* pile) const
        {
            std::vector<CardPtr> cards;
            Pile(pile)->GetKarten(cards, true, true);
            std::wstring text;
            for (const CardPtr& card : cards)
                text += std::to_wstring(static_cast<int>(card->GetWert())) + L" ";
            return text;
        }

        PileTest::Game game;
    };
}
