#pragma once

#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace Engine::XML
{
    class Node;
}

namespace Solitaire
{
    // The rules of one game: the root attributes of its level file over the defaults.
    struct KartenmanagerParams
    {
        KartenmanagerParams() { SetDefaults(); }

        // Every field that has a default; the name, the game style and ADDCARDS_RANDOM stay.
        void SetDefaults();
        // An absent attribute leaves its field as it is.
        void Load(const Engine::XML::Node& node);

        // Whether the deck holds cards of this colour and value.
        bool IsDeckFarbe(const int& colour) const;
        bool IsDeckWert(const int& value) const;

        AcceptFarbe::Enumeration deckFarbe;
        AcceptWert::Enumeration deckWertLow;
        AcceptWert::Enumeration deckWertHigh;
        uint32_t anzahlKarten;
        uint32_t sternTyp;
        int32_t anzNotInGoal;
        int32_t anzNotInGoal2;
        std::wstring name;
        std::wstring gameStyleName;
        float globalMakeKartenVisibleVerh;
        float globalMakeWildcardVerh;
        float globalMakeJokerVerh;
        bool useRightMouse;
        bool useDoubleClick;
        bool autoCheckEnd;
        std::wstring removeZielStapelName;
        std::wstring shuffleStapelName;
        std::wstring specialStapelName;
        bool dblClickZielOnly;
        bool alternateCardCreation;
        // Left, top, right, bottom: shares of the table's width and height.
        std::array<float, 4> extraSpace;
        bool newBorderCalc;
        StapelTyp::Enumeration showStapelTyp;
        StapelTyp::Enumeration removeQuellStapelTyp;
        std::wstring addCardsStapelName;
        std::set<std::wstring> checkAddCardsShuffleStapel;
        // A level that does not mention it adds its cards in order.
        bool addCardsRandom = false;
        float scaleParam;
    };

    // A pile placed relative to the window rather than on the table (one STAPEL_POS).
    struct DynamicStapelPos
    {
        DynamicStapelPos() = default;
        DynamicStapelPos(const Engine::XML::Node& node, const std::wstring& fileName);

        std::wstring name;
        // Without POSITION_REL the pile stands in the window's centre.
        cml::vector2f position{0.5f, 0.5f};
        float renderIndex = 0.5f;
        float scale = 1.0f;
        bool isEndSize = false;
        bool drawIfLeer = true;
        std::wstring sourceFile;
    };
}
