/*
 * Turns the root element of a card-set file into a ready set of sizes, colours, pictures and
 * drawing entries. The constructor reads in a fixed order: plain values first, then the pictures,
 * then the templates and last the entries, because an entry is built with the half-made set in
 * hand and asks it for templates and images. Faulty input does not stop the reading: a bad size
 * falls back, an incomplete entry is left out and a lacking image is reported and drawn without.
 * The managers are held weakly, so they are locked before use and their absence is a normal case.
 */
#include "game/solitaire/table/Kartenset.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/table/TableFileValues.h"

namespace Solitaire
{
    namespace
    {
        // Attribute and default name of every emitter, in the order of Kartenset::Emitter.
        struct EmitterKey
        {
            const wchar_t* attribute;
            const wchar_t* name;
        };

        // The row number is the Emitter value, so a new enumerator needs its row at the same
        // place. A row too few still compiles and leaves null pointers at the end, which the
        // constructor would then assign to a std::wstring. The two texts are kept apart because
        // they may differ, as in the first row.
        constexpr EmitterKey kEmitterKeys[Kartenset::kEmitters] = {
            {L"TIP_EMITTER", L"TIPP_EMITTER"},
            {L"TO_ZIEL_EMITTER", L"TO_ZIEL_EMITTER"},
            {L"MOVED_EMITTER", L"MOVED_EMITTER"},
            {L"MOVE_EMITTER", L"MOVE_EMITTER"},
            {L"ADDPOINTS_EMITTER", L"ADDPOINTS_EMITTER"},
            {L"REMOVEPOINTS_EMITTER", L"REMOVEPOINTS_EMITTER"},
            {L"ADDMULTIPLIER_EMITTER", L"ADDMULTIPLIER_EMITTER"},
            {L"REMOVEMULTIPLIER_EMITTER", L"REMOVEMULTIPLIER_EMITTER"},
            {L"ADDCOMBO_EMITTER", L"ADDCOMBO_EMITTER"},
            {L"ENDCOMBO_EMITTER", L"ENDCOMBO_EMITTER"},
            {L"MAXCOMBO_EMITTER", L"MAXCOMBO_EMITTER"},
            {L"EXTRACARD_EXPOSED_EMITTER", L"EXTRACARD_EXPOSED_EMITTER"},
            {L"BONUSCARD_EXPOSED_EMITTER", L"BONUSCARD_EXPOSED_EMITTER"},
            {L"UNLOCKED_EMITTER", L"UNLOCKED_EMITTER"},
            {L"UNKEYED_EMITTER", L"UNKEYED_EMITTER"},
            {L"SHUFFLE_EMITTER", L"SHUFFLE_EMITTER"},
            {L"SHUFFLE_CARDS_EMITTER", L"SHUFFLE_CARDS_EMITTER"},
            {L"ADDCARDS_STAPEL_EMITTER", L"ADDCARDS_STAPEL_EMITTER"},
            {L"ADDCARDS_CARDS_EMITTER", L"ADDCARDS_CARDS_EMITTER"},
            {L"AUFDECKEN_CARD_EMITTER", L"AUFDECKEN_CARD_EMITTER"},
            {L"REMOVE_CARD_EMITTER", L"REMOVE_CARD_EMITTER"},
            {L"REMOVE_STAPEL_EMITTER", L"REMOVE_STAPEL_EMITTER"},
        };

        // Stands in for a width and height pair that is not above 0. The same numbers are spelled
        // out in the warnings of readSizes and in the member defaults, so they change together.
        constexpr cml::vector2f kFallbackSize{88.0f, 128.0f};

        // The auto-suspend slot the game leaves out of its check, and the default one.
        constexpr uint32_t kKeptSlots = 0x40000000u;
        constexpr uint32_t kIdleSlots = 1u;

        // Takes the first number of the list and ignores the rest. An empty list leaves out
        // untouched, which keeps the default colour the member was declared with.
        void ReadColour(const Engine::XML::Node& root, const wchar_t* key, Engine::ColorRGBA& out)
        {
            const std::vector<uint32_t> numbers = TableFile::ReadHexList(root, key);
            if (!numbers.empty())
                out = Engine::ColorRGBA(numbers.front());
        }

        std::weak_ptr<Engine::TextureManager> NewTextureManager()
        {
            // Without a renderer the set reads its entries without pictures.
            const Engine::Display* const display = Engine::MyEngine::GetInstance()->GetDisplay();
            // HasRenderer is asked before GetRenderer is used; the empty pointer returned here
            // makes KeepImages do nothing.
            if (!display || !display->HasRenderer())
                return {};
            return display->GetRenderer()->CreateTextureManager();
        }
    }

    Kartenset::Kartenset(const Engine::XML::Node& root) : NamedObject(root)
    {
        // The default names go in before readSizes, which reads the attributes over them.
        for (int emitter = 0; emitter < kEmitters; ++emitter)
            emitterNames[static_cast<size_t>(emitter)] = kEmitterKeys[emitter].name;
        readSizes(root);
        readImages(root);
        readEntries(root);
    }

    Kartenset::~Kartenset()
    {
        // The entries hold the images they draw; the manager's own list is of no further use.
        cardParams.clear();
        pileParams.clear();
        cardTemplates.clear();
        pileTemplates.clear();
        // The pointer is expired when readImages got no manager, and then there is nothing to give
        // back.
        if (!animations.expired())
            Engine::MyEngine::GetInstance()->ReleaseAnimationManager(animations);
    }

    void Kartenset::readSizes(const Engine::XML::Node& root)
    {
        // a b c d = small width, small height, large width, large height: the first number sets
        // all four, the second b and d, the third c and d, the fourth d.
        const std::vector<float> size = TableFile::ReadFloatList(root, L"DEFAULT_SIZE");
        // Starting from the defaults, "100 150" gives 100 150 for both sizes, and "100 150 200"
        // gives small 100 150 and large 200 200, since the third number also replaces the large
        // height.
        float ends[4] = {smallSize[0], smallSize[1], largeSize[0], largeSize[1]};
        if (!size.empty())
            ends[0] = ends[1] = ends[2] = ends[3] = size[0];
        if (size.size() > 1)
            ends[1] = ends[3] = size[1];
        if (size.size() > 2)
            ends[2] = ends[3] = size[2];
        if (size.size() > 3)
            ends[3] = size[3];
        // The piles divide positions by the card size.
        for (int end = 0; end < 2; ++end)
            if (!(ends[2 * end] > 0.0f && ends[2 * end + 1] > 0.0f))
            {
                // The attribute is sure to exist here: the defaults are above 0, so a bad value
                // can only have come from it. The pair is replaced whole even if one number is
                // bad: "0 128" spreads to 0 128 0 128, which gives two warnings and 88 128 for
                // both sizes. The negated test also catches a NaN.
                ValueWarning(root, L"DEFAULT_SIZE", root.GetAttribute(L"DEFAULT_SIZE")->GetValue(),
                             end == 0 ? L"has a small size not above 0, it stays 88 128"
                                      : L"has a large size not above 0, it stays 88 128");
                ends[2 * end] = kFallbackSize[0];
                ends[2 * end + 1] = kFallbackSize[1];
            }
        smallSize.set(ends[0], ends[1]);
        largeSize.set(ends[2], ends[3]);
        // The set starts at the small end until the style manager picks a size.
        currentSize = smallSize;

        const std::vector<float> multiplier = TableFile::ReadFloatList(root, L"VERSCHIEBUNG_MULT");
        // One number serves both axes, a second replaces the vertical one: "0.5" gives 0.5 0.5 and
        // "0.5 2" gives 0.5 2. Piles multiply the style's card offset by this.
        if (!multiplier.empty())
            offsetMultiplier.set(multiplier[0], multiplier[0]);
        if (multiplier.size() > 1)
            offsetMultiplier[1] = multiplier[1];

        ReadColour(root, L"TIP_COLOR1", tipColor1);
        ReadColour(root, L"TIP_COLOR2", tipColor2);
        ReadColour(root, L"COLOR_MARK", markColor);
        ReadColour(root, L"COLOR_SELECT1", selectColor1);
        ReadColour(root, L"COLOR_SELECT2", selectColor2);

        if (const Engine::XML::Node* sets = root.FindChild(L"KARTENSET_SETS"))
        {
            // Attributes are paired by their position and their names are not looked at, so their
            // order in the file matters. With five attributes the first four make two pairs and
            // the fifth is dropped.
            const std::vector<Engine::XML::Attribute>& pairs = sets->GetAttributes();
            for (size_t at = 0; at + 1 < pairs.size(); at += 2)
                families.emplace_back(pairs[at].GetValue(), pairs[at + 1].GetValue());
        }

        for (int emitter = 0; emitter < kEmitters; ++emitter)
            TableFile::ReadText(root, kEmitterKeys[emitter].attribute, emitterNames[static_cast<size_t>(emitter)]);
        TableFile::ReadBool(root, L"USE_TEXTURE_CHECK", useTextureCheck);
    }

    void Kartenset::readImages(const Engine::XML::Node& root)
    {
        textures = NewTextureManager();
        animations = Engine::MyEngine::GetInstance()->CreateAnimationManager();
        const std::shared_ptr<Engine::AnimationManager> manager = animations.lock();
        // Without a manager the set stays usable, but FindImage then returns null for whatever
        // name it is asked.
        if (!manager)
            return;
        // The texture manager is handed over before Load, so that it is in place when the pictures
        // are read.
        manager->SetTextureManager(textures);
        manager->Load(root);
    }

    void Kartenset::readEntries(const Engine::XML::Node& root)
    {
        // Every template before the entries, so an entry finds a template wherever it stands.
        for (const Engine::XML::Node* element : root.GetChildren(L"KARTEN_TEXTUR_VORLAGE", false))
        {
            auto made = std::make_shared<KartenDrawParams>(*element, *this);
            // std::move is just a cast here, so made still holds its object while the name is
            // read; the pointer moves in the assignment itself. A later template of the same name
            // replaces the earlier one.
            cardTemplates[made->GetName()] = std::move(made);
        }
        for (const Engine::XML::Node* element : root.GetChildren(L"KARTEN_TEXTUR", false))
        {
            auto made = std::make_shared<KartenDrawParams>(*element, *this);
            // An incomplete entry is missing from the map altogether, so whoever looks up a card
            // must expect to find nothing.
            if (made->complete)
                cardParams[made->cardName] = std::move(made);
        }
        for (const Engine::XML::Node* element : root.GetChildren(L"STAPEL_TEXTUR_VORLAGE", false))
        {
            auto made = std::make_shared<KartenStapelDrawParams>(*element, *this);
            pileTemplates[made->GetName()] = std::move(made);
        }
        for (const Engine::XML::Node* element : root.GetChildren(L"STAPEL_TEXTUR", false))
        {
            auto made = std::make_shared<KartenStapelDrawParams>(*element, *this);
            // There is one entry for a pile kind, and the last complete one in the file wins.
            if (made->complete)
                pileParams[made->pileKind] = std::move(made);
        }
    }

    void Kartenset::KeepImages(bool kept)
    {
        const std::shared_ptr<Engine::TextureManager> manager = textures.lock();
        if (!manager)
            return;
        // This reaches the textures the manager knows at the moment of the call; one added later
        // is not touched until the next call. Textures already gone are skipped.
        for (const std::weak_ptr<Engine::Texture2D>& known : manager->GetAllTextures2D())
            if (const std::shared_ptr<Engine::Texture2D> texture = known.lock())
                texture->AutoSuspendSlots(kept ? kKeptSlots : kIdleSlots);
    }

    std::shared_ptr<KartenDrawParams> Kartenset::FindKartenDrawParamsVorlage(const std::wstring& name) const
    {
        // An unknown name gives null. The find keeps the map unchanged, where operator[] would add
        // an empty template.
        const auto found = cardTemplates.find(name);
        return found == cardTemplates.end() ? nullptr : found->second;
    }

    std::shared_ptr<KartenStapelDrawParams> Kartenset::FindKartenStapelDrawParamsVorlage(const std::wstring& name) const
    {
        const auto found = pileTemplates.find(name);
        return found == pileTemplates.end() ? nullptr : found->second;
    }

    CardImage Kartenset::FindImage(const Engine::XML::Node& element, const std::wstring& name)
    {
        const std::shared_ptr<Engine::AnimationManager> manager = animations.lock();
        CardImage found = manager ? manager->GetAnimation2D(name) : nullptr;
        // The insert succeeds just the first time a name fails, so ten entries naming the same
        // lacking image write one line, with the place of the first. The name is recorded after a
        // failed lookup, not before, and null is returned on the later calls as well.
        if (!found && missingImages.insert(name).second)
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<", element.GetName(),
                                 L"> names the image \"", name, L"\" that the card set \"", GetName(),
                                 L"\" lacks, drawn without it", Engine::XML::Location(element));
        return found;
    }
}
