/*
 * Fills the image sets for cards and piles from XML elements of a card set. Both read methods work
 * in the same order: copy a named template, work out which card or pile kind the element is for,
 * then let the element's own attributes replace what the template gave. An element without a
 * usable kind stops there and stays incomplete. Images are shared pointers obtained from the card
 * set, while the spawn shape is cloned for each copy.
 */
#include "game/solitaire/table/KartenDrawParams.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/TableFileValues.h"

namespace Solitaire
{
    namespace
    {
        // A missing attribute leaves out unchanged, so a template's image survives. The returned
        // value is the image now in force, whichever source it came from.
        CardImage ReadImage(const Engine::XML::Node& element, const wchar_t* key, Kartenset& set, CardImage& out)
        {
            if (const Engine::XML::Attribute* attribute = element.GetAttribute(key))
                out = set.FindImage(element, attribute->GetValue());
            return out;
        }

        // KEY_0, KEY_1, ... up to the first index the element lacks; an unknown name stores an
        // empty image under its index.
        void ReadIndexed(const Engine::XML::Node& element, const std::wstring& prefix, Kartenset& set,
                         std::map<int, CardImage>& out)
        {
            // A gap ends the reading: with KEY_0 and KEY_2 only KEY_0 is taken. Indices the
            // element doesn't name keep their template images.
            for (int index = 0;; ++index)
            {
                const Engine::XML::Attribute* attribute = element.GetAttribute(prefix + std::to_wstring(index));
                if (!attribute)
                    return;
                out[index] = set.FindImage(element, attribute->GetValue());
            }
        }

        // Every attribute of the child names an image, whatever the attribute's name.
        void ReadList(const Engine::XML::Node& element, const wchar_t* child, Kartenset& set,
                      std::vector<CardImage>& out)
        {
            const Engine::XML::Node* list = element.FindChild(child);
            if (!list)
                return;
            // Found images are added behind those copied from a template; names that give no image
            // are skipped.
            for (const Engine::XML::Attribute& attribute : list->GetAttributes())
                if (CardImage image = set.FindImage(*list, attribute.GetValue()))
                    out.push_back(std::move(image));
        }

        std::shared_ptr<Misc::PartikelSpawnObject> CloneShape(const std::shared_ptr<Misc::PartikelSpawnObject>& shape)
        {
            // Each holder gets its own object, so changing one shape leaves the template's alone.
            // Null stays null.
            return shape ? std::shared_ptr<Misc::PartikelSpawnObject>(shape->Clone()) : nullptr;
        }

        void ReadShape(const Engine::XML::Node& element, std::shared_ptr<Misc::PartikelSpawnObject>& out)
        {
            if (const Engine::XML::Node* shape = element.FindChild(L"PARTIKEL_SPAWN_SHAPE"))
                out = Misc::PartikelSpawnObject::Create(*shape);
        }

        float FrameRatio(const CardImage& image, float fallback)
        {
            // Width divided by height, so a frame of 200 by 300 gives about 0.67. A missing image
            // or frame, or a height of 0, yields the fallback and avoids a division by zero.
            const Engine::Animation2D::Frame* frame = image ? image->GetCurrentFrame() : nullptr;
            if (!frame || frame->height <= 0)
                return fallback;
            return static_cast<float>(frame->width) / static_cast<float>(frame->height);
        }
    }

    KartenDrawParams::KartenDrawParams(const Engine::XML::Node& element, Kartenset& set) : NamedObject(element)
    {
        read(element, set);
    }

    KartenDrawParams::~KartenDrawParams() = default;

    void KartenDrawParams::CopyFrom(const KartenDrawParams& other)
    {
        shadows = other.shadows;
        locks = other.locks;
        keys = other.keys;
        back = other.back;
        front = other.front;
        motionBlur = other.motionBlur;
        motionBlurBack = other.motionBlurBack;
        additional = other.additional;
        random = other.random;
        joker = other.joker;
        wildcard = other.wildcard;
        mark = other.mark;
        invalid = other.invalid;
        shape = other.shape;
        ignoreBonus = other.ignoreBonus;
        aspectRatio = other.aspectRatio;
        spawnShape = CloneShape(other.spawnShape);
    }

    void KartenDrawParams::read(const Engine::XML::Node& element, Kartenset& set)
    {
        std::wstring templateName;
        // The template has to be copied first, or it would overwrite the element's own values. An
        // element that finds itself under that name is not copied.
        if (TableFile::ReadText(element, L"VORLAGE", templateName))
            if (const std::shared_ptr<KartenDrawParams> found = set.FindKartenDrawParamsVorlage(templateName))
                if (found.get() != this)
                    CopyFrom(*found);

        KartenWert::Enumeration value = KartenWert::KW_NULL;
        KartenFarbe::Enumeration colour = KartenFarbe::KF_NULL;
        uint32_t number = 0xFFFFFFFFu;
        TableFile::ReadEnum<KartenWert>(element, L"KARTEN_WERT", value);
        TableFile::ReadEnum<KartenFarbe>(element, L"KARTEN_FARBE", colour);
        TableFile::ReadUnsigned(element, L"KARTEN_NR", number);
        // Without a colour no card name can be formed, so cardName stays empty and complete false,
        // though images copied from a template remain.
        if (colour == KartenFarbe::KF_NULL)
            return;
        if (colour == KartenFarbe::EXTRA || colour == KartenFarbe::BONUS)
            cardName = KartenFarbe::ToString(colour) + L"_" + std::to_wstring(number);
        else if (value == KartenWert::KW_NULL)
            return;
        else
            cardName = KartenFarbe::ToString(colour) + L"_" + KartenWert::ToString(value);

        // The card name doubles as the image name unless KARTEN_TEXTUR gives another.
        std::wstring frontName = cardName;
        TableFile::ReadText(element, L"KARTEN_TEXTUR", frontName);
        // Compared before front is replaced: a blur image equal to the old front follows the new
        // one, while a different one from the template is kept. In a fresh object all three are
        // null, so both blur images follow.
        const bool blurFollows = motionBlur == front;
        const bool blurBackFollows = motionBlurBack == front;
        front = set.FindImage(element, frontName);
        if (blurFollows)
            motionBlur = front;
        if (blurBackFollows)
            motionBlurBack = front;
        // Only an unset ratio is derived from the image; a ratio taken from the template stays.
        if (front && aspectRatio == -1.0f)
            aspectRatio = FrameRatio(front, aspectRatio);

        ReadImage(element, L"BACK", set, back);
        // MOTIONBLUR sets the image for both sides, so MOTIONBLUR_BACK has to be read afterwards
        // to give the back its own.
        if (element.GetAttribute(L"MOTIONBLUR"))
            motionBlurBack = ReadImage(element, L"MOTIONBLUR", set, motionBlur);
        ReadImage(element, L"MOTIONBLUR_BACK", set, motionBlurBack);
        ReadImage(element, L"MARK", set, mark);
        ReadImage(element, L"INVALID", set, invalid);
        ReadImage(element, L"SHAPE", set, shape);
        ReadImage(element, L"JOKER", set, joker);
        ReadImage(element, L"WILDCARD", set, wildcard);
        ReadImage(element, L"IGNORE_BONUS", set, ignoreBonus);
        ReadIndexed(element, L"LOCK_", set, locks);
        ReadIndexed(element, L"KEY_", set, keys);
        ReadIndexed(element, L"SHADOW_", set, shadows);
        ReadList(element, L"ADDITIONAL", set, additional);
        ReadList(element, L"RANDOM", set, random);
        // Read after the image, so a ratio written in the element wins over a derived or copied
        // one.
        TableFile::ReadFloat(element, L"KARTEN_VERH", aspectRatio);
        ReadShape(element, spawnShape);
        complete = true;
    }

    KartenStapelDrawParams::KartenStapelDrawParams(const Engine::XML::Node& element, Kartenset& set)
        : NamedObject(element)
    {
        read(element, set);
    }

    KartenStapelDrawParams::~KartenStapelDrawParams() = default;

    void KartenStapelDrawParams::CopyFrom(const KartenStapelDrawParams& other)
    {
        pile = other.pile;
        additional = other.additional;
        random = other.random;
        valueSymbols = other.valueSymbols;
        colourSymbols = other.colourSymbols;
        mark = other.mark;
        shape = other.shape;
        aspectRatio = other.aspectRatio;
        spawnShape = CloneShape(other.spawnShape);
    }

    void KartenStapelDrawParams::read(const Engine::XML::Node& element, Kartenset& set)
    {
        std::wstring templateName;
        if (TableFile::ReadText(element, L"VORLAGE", templateName))
            if (const std::shared_ptr<KartenStapelDrawParams> found =
                    set.FindKartenStapelDrawParamsVorlage(templateName))
                if (found.get() != this)
                    CopyFrom(*found);

        StapelTyp::Enumeration kind = StapelTyp::ST_NULL;
        TableFile::ReadEnum<StapelTyp>(element, L"STAPEL_TYP", kind);
        // ST_NULL lies behind the last real kind, so this also catches an element that names none.
        // Images copied from a template stay, but pileKind and complete keep their defaults.
        if (kind < 0 || kind >= StapelTyp::ST_NULL)
            return;
        pileKind = kind;
        ReadImage(element, L"STAPEL_TEXTUR", set, pile);
        // Unlike for cards, a pile image with a valid frame replaces the template's ratio too; the
        // old ratio is just the fallback.
        aspectRatio = FrameRatio(pile, aspectRatio);
        ReadImage(element, L"MARK", set, mark);
        ReadImage(element, L"SHAPE", set, shape);
        ReadList(element, L"ADDITIONAL", set, additional);
        ReadList(element, L"RANDOM", set, random);
        // The rule's number is the array index and its name completes the attribute key, so
        // enumeration and array must keep the same order.
        for (int rule = 0; rule < kColourSymbols; ++rule)
        {
            const std::wstring key = L"ACCEPTS_FARBE_" + AcceptFarbe::ToString(AcceptFarbe::Enumeration(rule));
            ReadImage(element, key.c_str(), set, colourSymbols[static_cast<size_t>(rule)]);
        }
        for (int rule = 0; rule < kValueSymbols; ++rule)
        {
            const std::wstring key = L"ACCEPTS_WERT_" + AcceptWert::ToString(AcceptWert::Enumeration(rule));
            ReadImage(element, key.c_str(), set, valueSymbols[static_cast<size_t>(rule)]);
        }
        ReadShape(element, spawnShape);
        TableFile::ReadFloat(element, L"KARTEN_VERH", aspectRatio);
        complete = true;
    }
}
