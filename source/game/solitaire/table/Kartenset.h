#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Vector.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/SolitaireTableEnums.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class TextureManager;
}

namespace Solitaire
{
    // One complete look of the cards and piles, read from a card-set file: the images in an
    // animation manager of its own, the drawing entries of every card and pile kind, the card
    // size at both ends of the scale range, the highlight colours and the particle emitters the
    // game starts on its events.
    class Kartenset : public Engine::NamedObject
    {
    public:
        // The emitters by event, in the order of emitterNames.
        enum Emitter
        {
            TIP,
            TO_ZIEL,
            MOVED,
            MOVE,
            ADDPOINTS,
            REMOVEPOINTS,
            ADDMULTIPLIER,
            REMOVEMULTIPLIER,
            ADDCOMBO,
            ENDCOMBO,
            MAXCOMBO,
            EXTRACARD_EXPOSED,
            BONUSCARD_EXPOSED,
            UNLOCKED,
            UNKEYED,
            SHUFFLE,
            SHUFFLE_CARDS,
            ADDCARDS_STAPEL,
            ADDCARDS_CARDS,
            AUFDECKEN_CARD,
            REMOVE_CARD,
            REMOVE_STAPEL,
            kEmitters
        };

        // The root element of a card-set file; an empty one gives every default.
        explicit Kartenset(const Engine::XML::Node& root);
        // Gives its animation manager back to the engine.
        ~Kartenset() override;
        Kartenset(const Kartenset&) = delete;
        Kartenset& operator=(const Kartenset&) = delete;

        std::shared_ptr<KartenDrawParams> FindKartenDrawParamsVorlage(const std::wstring& name) const;
        std::shared_ptr<KartenStapelDrawParams> FindKartenStapelDrawParamsVorlage(const std::wstring& name) const;

        // While a table shows the set, its pictures stay awake however long the table rests (its
        // cached picture does not use them, the next move does at once); once the table is left
        // they go to sleep when idle, as every other picture.
        void KeepImages(bool kept);

        // The animation of that name, looked up once; a name the manager lacks gets one WAR line
        // per card set naming the element's file and line, beside the manager's own line.
        CardImage FindImage(const Engine::XML::Node& element, const std::wstring& name);

        // A face hit test reads the texels of the face when this is set.
        bool useTextureCheck = false;
        std::map<std::wstring, std::shared_ptr<KartenDrawParams>> cardParams;
        std::map<StapelTyp::Enumeration, std::shared_ptr<KartenStapelDrawParams>> pileParams;
        // Width and height in table units, set by the style manager from the two ends below.
        cml::vector2f currentSize{88.0f, 128.0f};
        cml::vector2f smallSize{88.0f, 128.0f};
        cml::vector2f largeSize{88.0f, 128.0f};
        cml::vector2f offsetMultiplier{1.0f, 1.0f};
        Engine::ColorRGBA tipColor1{0.0f, 1.0f, 1.0f, 1.0f};
        Engine::ColorRGBA tipColor2{1.0f, 0.0f, 1.0f, 1.0f};
        Engine::ColorRGBA markColor{0xFFFFFF00u};
        Engine::ColorRGBA selectColor1{0x8000FF00u};
        Engine::ColorRGBA selectColor2{0x80FF0000u};
        std::array<std::wstring, kEmitters> emitterNames;
        // (family name, name in the family) pairs of KARTENSET_SETS.
        std::vector<std::pair<std::wstring, std::wstring>> families;
        std::map<std::wstring, std::shared_ptr<KartenDrawParams>> cardTemplates;
        std::map<std::wstring, std::shared_ptr<KartenStapelDrawParams>> pileTemplates;
        std::weak_ptr<Engine::AnimationManager> animations;
        std::weak_ptr<Engine::TextureManager> textures;

    private:
        void readSizes(const Engine::XML::Node& root);
        void readImages(const Engine::XML::Node& root);
        void readEntries(const Engine::XML::Node& root);

        std::set<std::wstring> missingImages;
    };
}
