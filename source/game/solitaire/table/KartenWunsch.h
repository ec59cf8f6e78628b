#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Solitaire
{
    class Anordnung;
    class Karte;

    // The wrap-around of a pile: from the highest value a rule may go on to the lowest and back.
    struct WrapAround
    {
        WrapWert::Enumeration lowest = WrapWert::ASS;
        WrapWert::Enumeration highest = WrapWert::KOENIG;
        bool on = false;

        // On, and neither bound switched off by NICHT.
        bool IsActive() const { return on && lowest != WrapWert::NICHT && highest != WrapWert::NICHT; }
        bool operator==(const WrapAround& other) const = default;
    };

    // A wish for one place of a layout (element WUNSCH): which card the deal should put there, by a
    // colour rule and a value rule that may refer to the card below, and what that card is given.
    class KartenWunschVorlage : public Engine::NamedObject
    {
    public:
        KartenWunschVorlage(Anordnung* layout, const Engine::XML::Node& node, const unsigned& defaultPosition,
                            const unsigned& defaultExtraNumber);
        explicit KartenWunschVorlage(Anordnung* layout);
        // Every field, the number and the automatic flag included, for another layout.
        KartenWunschVorlage(const KartenWunschVorlage& other, Anordnung* layout);

        void Save(Engine::XML::Node& node, const bool& lowerPosition) const;
        bool operator==(const KartenWunschVorlage& other) const;

        AcceptFarbe::Enumeration colourRule = AcceptFarbe::ALLES;
        AcceptWert::Enumeration valueRule = AcceptWert::ALLES;
        uint32_t extraNumber = 0;
        uint32_t position = 0;
        int8_t visible = 0;
        cml::vector4f key{0.0f, 0.0f, 0.0f, 0.0f};
        cml::vector4f lock{0.0f, 0.0f, 0.0f, 0.0f};
        float wildcard = -1.0f;
        float joker = -1.0f;
        // From one counter of the process, never reset: the deal finds the cards kept for it by this.
        int32_t number;
        std::wstring userName;
        Anordnung* layout;
        bool automatic = false;

    private:
        // Object's Save writes a plain object; a wish template is written with its position, so
        // the one-argument form stays out of reach.
        using Engine::NamedObject::Save;

        static int32_t nextNumber();
    };

    // What one wish asks for in one dealing situation: its rules resolved against the card below.
    struct KartenWunsch
    {
        // Every field but colour, value and card.
        void FillFrom(const KartenWunschVorlage& wish);

        int32_t colour = AcceptFarbe::ALLES;
        int32_t value = AcceptWert::ALLES;
        uint32_t extraNumber = 0;
        int8_t visible = 0;
        cml::vector4f key{0.0f, 0.0f, 0.0f, 0.0f};
        cml::vector4f lock{0.0f, 0.0f, 0.0f, 0.0f};
        float wildcard = -1.0f;
        float joker = -1.0f;
        int32_t number = 0;
        std::shared_ptr<Karte> card;
        std::wstring userName;

        // Whether the card fulfils the wish over the card below; EXTRA and BONUS compare numbers.
        static bool Matches(const KartenWunsch& wish, std::shared_ptr<Karte> card, std::shared_ptr<Karte> below,
                            const WrapAround& wrap);
    };

    // A colour rule seen from the card below.
    int ResolveFarbe(const AcceptFarbe::Enumeration& rule, const KartenFarbe::Enumeration& below);
    // A value rule seen from the card below: how many results (0, 1 or 2) it gives in out1, out2.
    int ResolveWert(const AcceptWert::Enumeration& rule, const KartenWert::Enumeration& below, const WrapAround& wrap,
                    const bool& pairs, int& out1, int& out2);
    // Whether a card of that colour and value fulfils both rules over below, which may be empty.
    bool MatchesRule(const int& colourRule, const int& valueRule, const int& colour, const int& value,
                     std::shared_ptr<Karte> below, const WrapAround& wrap);
}
