#pragma once

#include "engine/engine/core/Object.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Animation2D;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class PartikelSpawnObject;
}

namespace Solitaire
{
    class Kartenset;

    // An image of a card set: an animation of the set's own animation manager, shared, not copied.
    using CardImage = std::shared_ptr<Engine::Animation2D>;

    // Which images draw one kind of card (KARTEN_TEXTUR), or a template of them
    // (KARTEN_TEXTUR_VORLAGE). Unless the entry names them, the motion-blur images show the front.
    class KartenDrawParams : public Engine::NamedObject
    {
    public:
        // Reads an entry or a template; templates come from the card set, images from its manager.
        KartenDrawParams(const Engine::XML::Node& element, Kartenset& set);
        ~KartenDrawParams() override;

        // Takes every image, the aspect ratio and a clone of the spawn shape; name and
        // completeness stay.
        void CopyFrom(const KartenDrawParams& other);

        std::map<int, CardImage> shadows;
        CardImage back;
        CardImage front;
        std::vector<CardImage> additional;
        std::vector<CardImage> random;
        CardImage joker;
        CardImage wildcard;
        CardImage mark;
        CardImage invalid;
        CardImage shape;
        CardImage motionBlur;
        CardImage motionBlurBack;
        std::map<int, CardImage> locks;
        std::map<int, CardImage> keys;
        CardImage ignoreBonus;
        float aspectRatio = -1.0f;
        bool complete = false;
        // HERZ_DAME, or EXTRA_3 for the numbered colours; empty for an incomplete entry.
        std::wstring cardName;
        std::shared_ptr<Misc::PartikelSpawnObject> spawnShape;

    private:
        void read(const Engine::XML::Node& element, Kartenset& set);
    };

    // Which images draw one kind of pile (STAPEL_TEXTUR), or a template of them
    // (STAPEL_TEXTUR_VORLAGE), with the symbols an empty pile shows for its accept rules.
    class KartenStapelDrawParams : public Engine::NamedObject
    {
    public:
        static constexpr int kValueSymbols = AcceptWert::AW_NULL;
        static constexpr int kColourSymbols = AcceptFarbe::AF_NULL;

        KartenStapelDrawParams(const Engine::XML::Node& element, Kartenset& set);
        ~KartenStapelDrawParams() override;

        // Takes every image, the symbols, the aspect ratio and a clone of the spawn shape; pile
        // kind and completeness stay.
        void CopyFrom(const KartenStapelDrawParams& other);

        CardImage pile;
        std::vector<CardImage> additional;
        std::vector<CardImage> random;
        std::array<CardImage, kValueSymbols> valueSymbols;
        std::array<CardImage, kColourSymbols> colourSymbols;
        CardImage mark;
        CardImage shape;
        float aspectRatio = 0.0f;
        bool complete = false;
        StapelTyp::Enumeration pileKind = StapelTyp::ST_NULL;
        std::shared_ptr<Misc::PartikelSpawnObject> spawnShape;

    private:
        void read(const Engine::XML::Node& element, Kartenset& set);
    };
}
