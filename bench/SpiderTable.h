#pragma once

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <functional>
#include <memory>
#include <string>

// A mid-game Spider table of the card benchmarks: ten columns and eight foundations, and all 104
// cards on the columns, four face down under each, then runs of one suit of varying length, so
// that many cards move and many targets take them.
namespace Bench
{
    inline std::wstring PileNames(const std::wstring& prefix, int count)
    {
        std::wstring text;
        for (int i = 0; i < count; ++i)
            text += L"\"|" + prefix + std::to_wstring(i) + L"|\" ";
        return text;
    }

    inline std::wstring PileElement(const std::wstring& name, const std::wstring& attributes, const std::wstring& lists)
    {
        return L"<STAPEL NAME=\"" + name + L"\" ROOT_ANORDNUNG=\"R\" " + attributes + L"><ANORDNUNG NAME=\"R\"/>" +
               lists + L"</STAPEL>";
    }

    // A card of the manager laid on top of the named pile.
    inline std::shared_ptr<Solitaire::Karte> PutCard(Solitaire::Kartenmanager& manager, const std::wstring& pile,
                                                     int value, int colour, bool faceUp)
    {
        auto card = std::make_shared<Solitaire::Karte>(value, colour, 0, static_cast<int>(manager.karten.size()),
                                                       manager.styleManager);
        card->Init(card);
        card->SetVisible(faceUp, 0.0f, 0.0f);
        manager.karten.push_back(card);
        manager.GetStapel(pile)->AddKarte(true, true, true, card, nullptr);
        return card;
    }

    inline std::wstring SpiderLevel()
    {
        const std::wstring all = PileNames(L"C", 10) + PileNames(L"F", 8);
        std::wstring text = L"<LEVEL>";
        for (int i = 0; i < 8; ++i)
            text +=
                PileElement(L"F" + std::to_wstring(i),
                            L"IS_ZIELSTAPEL=\"ZIEL\" ACCEPT_KARTEN_WERT_LEER=\"STAPEL_GEORDNET_MINUS\" "
                            L"MIN_ACCEPT_STAPEL_SIZE=\"13\" ACCEPT_STAPEL_CHECK=\"0\" ACCEPT_KARTEN_WERT=\"NICHTS\"",
                            L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL>");
        for (int i = 0; i < 10; ++i)
            text += PileElement(L"C" + std::to_wstring(i),
                                L"STAPELTYP=\"TABLEAU\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" "
                                L"MOVE_STAPEL_FARBE=\"FARBE_TOP\" MOVE_STAPEL_WERT=\"WERT_TOP_MINUS\" "
                                L"ACCEPT_STAPEL_CHECK=\"0\"",
                                L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL><ZIELSTAPEL>" + all + L"</ZIELSTAPEL>");
        return text + L"</LEVEL>";
    }

    // put(pile name, value, colour, face up) lays one card.
    inline void DealSpider(const std::function<void(const std::wstring&, int, int, bool)>& put)
    {
        int dealt = 0;
        for (int column = 0; column < 10; ++column)
            for (int i = 0; i < 4; ++i, ++dealt)
                put(L"C" + std::to_wstring(column), (dealt * 7) % 13, dealt % 2 * 2, false);
        int column = 0;
        while (dealt < 104)
        {
            const int length = 2 + column % 5;
            const int top = 12 - (column * 3) % 9;
            for (int i = 0; i < length && dealt < 104; ++i, ++dealt)
                put(L"C" + std::to_wstring(column % 10), top - i, column % 2 * 2, true);
            ++column;
        }
    }
}
