/*
 * Gives card tests a common table: constructing it builds a style and a card set and makes both
 * current, Card then makes cards on that manager, and Run moves a single card through time. The
 * table keeps a pointer to each card it makes, and its destructor unlinks just those. A separate
 * pile type records layout calls instead of moving cards.
 */
#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A style manager with one style and one card set of 88 x 128 cards without pictures, cards made
// on it, and a teardown that unlinks every card so that linked cards do not keep each other.
namespace CardTest
{
    inline Engine::XML::Node Node(const std::wstring& text)
    {
        Engine::XML::Node node;
        EXPECT_TRUE(node.Deserialize(text, false, false)) << std::string(text.begin(), text.end());
        return node;
    }

    class Table
    {
    public:
        explicit Table(const std::wstring& styleText = L"<STYLE NAME=\"TEST\"/>",
                       std::shared_ptr<Solitaire::Kartenset> set = nullptr)
        {
            Solitaire::ResetTableRandom();
            manager = std::make_shared<Solitaire::StyleManager>();
            style = std::make_shared<Solitaire::Style>(Node(styleText));
            manager->AddStyle(style);
            manager->SetActualStyle(style);
            cardSet =
                set ? std::move(set) : std::make_shared<Solitaire::Kartenset>(Node(L"<KARTENSET NAME=\"PLAIN\"/>"));
            manager->AddKartenset(cardSet);
            manager->SetActualKartenset(cardSet);
        }
        ~Table()
        {
            for (const std::shared_ptr<Solitaire::Karte>& card : cards)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
        }
        // A copy would share the same cards, and the first table destroyed would unlink them under
        // the other.
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        std::shared_ptr<Solitaire::Karte> Card(int value = Solitaire::KartenWert::ASS,
                                               int colour = Solitaire::KartenFarbe::HERZ)
        {
            // The fourth argument is the number of cards made so far, so it runs 0, 1, 2 in order
            // of creation. Init needs the finished shared pointer and therefore follows.
            auto card = std::make_shared<Solitaire::Karte>(value, colour, 0, static_cast<int>(cards.size()), manager);
            card->Init(card);
            cards.push_back(card);
            return card;
        }

        // Steps every card in fixed frames.
        static void Run(Solitaire::Karte& card, float seconds, float step = 0.05f)
        {
            // Takes whole steps: 0.12 seconds at 0.05 makes three frames, 0.15 in all. The small
            // tolerance prevents an extra frame when the summed steps end just below the target.
            for (float t = 0.0f; t < seconds - 1e-4f; t += step)
                card.Update(step);
        }

        std::shared_ptr<Solitaire::StyleManager> manager;
        std::shared_ptr<Solitaire::Style> style;
        std::shared_ptr<Solitaire::Kartenset> cardSet;
        std::vector<std::shared_ptr<Solitaire::Karte>> cards;
    };

    // A pile that counts how often it laid its cards out.
    class CountingPile : public Solitaire::Kartenstapel
    {
    public:
        explicit CountingPile(std::shared_ptr<Solitaire::StyleManager> manager) : Kartenstapel(0, std::move(manager)) {}
        // Replaces the real layout, so cards on this pile are not moved by it.
        void Anordnen(const float& speed, const std::vector<std::shared_ptr<Solitaire::Karte>>&, const float&) override
        {
            ++layouts;
            lastSpeed = speed;
        }
        int layouts = 0;
        float lastSpeed = 0.0f;
    };
}
