/*
 * Reads, saves and evaluates wishes for cards, that is, rules for the colour and value a card
 * should have. KartenWunschVorlage is the stored form, and FillFrom carries its details into a
 * KartenWunsch. Matches turns a wish and a card into plain numbers for MatchesRule, which decides
 * whether the card fits, with the card below as reference for relative rules. ResolveFarbe and
 * ResolveWert go the other way and turn a relative rule into the concrete colour and values wanted
 * next.
 */
#include "game/solitaire/table/KartenWunsch.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/TableFileValues.h"

#include <atomic>
#include <cstdlib>
#include <cwctype>

namespace Solitaire
{
    namespace
    {
        // Up to four numbers; the missing ones are 0.
        void readFour(const Engine::XML::Node& node, const wchar_t* key, cml::vector4f& out)
        {
            // A missing attribute keeps the present values; only a present one fills absent
            // numbers with 0.
            if (!node.GetAttribute(key))
                return;
            const std::vector<float> numbers = TableFile::ReadFloatList(node, key);
            for (int i = 0; i < 4; ++i)
                out[i] = i < static_cast<int>(numbers.size()) ? numbers[i] : 0.0f;
        }

        std::wstring fourText(const cml::vector4f& v)
        {
            std::wstring text;
            // Each number is saved as a switch with 0.5 as the limit: (1, 0, 0.7, 0.5) becomes 1 0
            // 1 0.
            for (int i = 0; i < 4; ++i)
                text += v[i] > 0.5f ? L"1 " : L"0 ";
            return text;
        }

        bool isNumber(const std::wstring& text)
        {
            // Digits only, so an empty text, a sign or a decimal point makes it no number.
            if (text.empty())
                return false;
            for (const wchar_t c : text)
                if (!std::iswdigit(c))
                    return false;
            return true;
        }

        bool isRed(const int& colour)
        {
            // Odd colour numbers count as red, so the numbering of the colours must keep red and
            // black alternating.
            return colour % 2 != 0;
        }
    }

    int32_t KartenWunschVorlage::nextNumber()
    {
        static std::atomic<int32_t> counter{0};
        // The atomic step gives each caller its own number, starting at 0, even when several
        // threads create wishes at once.
        return counter++;
    }

    KartenWunschVorlage::KartenWunschVorlage(Anordnung* layout, const Engine::XML::Node& node,
                                             const unsigned& defaultPosition, const unsigned& defaultExtraNumber)
        : extraNumber(defaultExtraNumber), position(defaultPosition), number(nextNumber()), layout(layout)
    {
        Engine::Object::Load(node);
        TableFile::ReadEnum<AcceptFarbe>(node, L"FARBE", colourRule);
        TableFile::ReadEnum<AcceptWert>(node, L"WERT", valueRule);
        std::wstring text;
        // A plain number in WERT is the extra number too; any other text keeps the one handed in.
        if (node.GetAttributeValue(text, L"WERT") && isNumber(text))
            extraNumber = static_cast<uint32_t>(std::wcstoul(text.c_str(), nullptr, 10));
        // Read after WERT, so it has the last word: WERT 7 alone gives 7, and with
        // EXTRA_BONUS_WERT 3 the result is 3.
        TableFile::ReadUnsigned(node, L"EXTRA_BONUS_WERT", extraNumber);
        TableFile::ReadUnsigned(node, L"POSITION", position);
        // Read through a wider integer because visible itself is stored in eight bits.
        int32_t visibleNumber = visible;
        if (TableFile::ReadInt(node, L"VISIBLE", visibleNumber))
            visible = static_cast<int8_t>(visibleNumber);
        TableFile::ReadText(node, L"USERNAME", userName);
        TableFile::ReadFloat(node, L"IS_WILDCARD_PROP", wildcard);
        TableFile::ReadFloat(node, L"IS_JOKER_PROP", joker);
        readFour(node, L"LOCK", lock);
        readFour(node, L"KEY", key);
        automatic = colourRule == AcceptFarbe::EXTRA;
    }

    KartenWunschVorlage::KartenWunschVorlage(Anordnung* layout) : number(nextNumber()), layout(layout)
    {
    }

    // The copy keeps the number of its source instead of drawing a new one, so it still compares
    // equal to it; only the layout is the one handed in.
    KartenWunschVorlage::KartenWunschVorlage(const KartenWunschVorlage& other, Anordnung* layout)
        : Engine::NamedObject(other), colourRule(other.colourRule), valueRule(other.valueRule),
          extraNumber(other.extraNumber), position(other.position), visible(other.visible), key(other.key),
          lock(other.lock), wildcard(other.wildcard), joker(other.joker), number(other.number),
          userName(other.userName), layout(layout), automatic(other.automatic)
    {
    }

    void KartenWunschVorlage::Save(Engine::XML::Node& node, const bool& lowerPosition) const
    {
        Engine::Object::Save(node);
        if (colourRule != AcceptFarbe::ALLES)
            node.AddAttribute(Engine::XML::Attribute(L"FARBE", AcceptFarbe::ToString(colourRule)));
        // Numbered colours are told apart by extraNumber, so it is written in place of the value
        // rule.
        if (colourRule == AcceptFarbe::EXTRA || colourRule == AcceptFarbe::BONUS)
            node.AddAttribute(Engine::XML::Attribute(L"EXTRA_BONUS_WERT", std::to_wstring(extraNumber)));
        else if (valueRule != AcceptWert::ALLES)
            node.AddAttribute(Engine::XML::Attribute(L"WERT", AcceptWert::ToString(valueRule)));
        // With lowerPosition the position must be at least 1, because the unsigned subtraction
        // would wrap around at 0.
        const uint32_t written = lowerPosition ? position - 1 : position;
        node.AddAttribute(Engine::XML::Attribute(L"POSITION", std::to_wstring(written)));
        if (visible != 0)
            node.AddAttribute(Engine::XML::Attribute(L"VISIBLE", std::to_wstring(visible)));
        if (!userName.empty())
            node.AddAttribute(Engine::XML::Attribute(L"USERNAME", userName));
        // -1 stands for not set and is left out, while 0 is a real value and gets written.
        if (wildcard != -1.0f)
            node.AddAttribute(Engine::XML::Attribute(L"IS_WILDCARD_PROP", wildcard));
        if (joker != -1.0f)
            node.AddAttribute(Engine::XML::Attribute(L"IS_JOKER_PROP", joker));
        if (lock != cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f))
            node.AddAttribute(Engine::XML::Attribute(L"LOCK", fourText(lock)));
        if (key != cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f))
            node.AddAttribute(Engine::XML::Attribute(L"KEY", fourText(key)));
    }

    bool KartenWunschVorlage::operator==(const KartenWunschVorlage& other) const
    {
        // The number takes part, so two wishes read separately differ even with the same content.
        // The layout and the object's name are not compared.
        return colourRule == other.colourRule && valueRule == other.valueRule && extraNumber == other.extraNumber &&
               position == other.position && visible == other.visible && key == other.key && lock == other.lock &&
               wildcard == other.wildcard && joker == other.joker && number == other.number &&
               userName == other.userName && automatic == other.automatic;
    }

    // Colour, value and position are not taken over here; the caller has to deal with them.
    void KartenWunsch::FillFrom(const KartenWunschVorlage& wish)
    {
        extraNumber = wish.extraNumber;
        visible = wish.visible;
        key = wish.key;
        lock = wish.lock;
        wildcard = wish.wildcard;
        joker = wish.joker;
        number = wish.number;
        userName = wish.userName;
    }

    bool KartenWunsch::Matches(const KartenWunsch& wish, std::shared_ptr<Karte> card, std::shared_ptr<Karte> below,
                               const WrapAround& wrap)
    {
        if (!card)
            return false;
        // EXTRA and BONUS are compared by number instead of by value, and this is decided
        // separately for the wish and for the card.
        const bool wishNumbered = wish.colour == AcceptFarbe::EXTRA || wish.colour == AcceptFarbe::BONUS;
        const bool cardNumbered = card->GetFarbe() == KartenFarbe::EXTRA || card->GetFarbe() == KartenFarbe::BONUS;
        const int wishValue = wishNumbered ? static_cast<int>(wish.extraNumber) : wish.value;
        const int cardValue = cardNumbered ? card->GetNumber() : static_cast<int>(card->GetWert());
        return MatchesRule(wish.colour, wishValue, card->GetFarbe(), cardValue, std::move(below), wrap);
    }

    int ResolveFarbe(const AcceptFarbe::Enumeration& rule, const KartenFarbe::Enumeration& below)
    {
        switch (rule)
        {
        case AcceptFarbe::ALLE_SELBE_FARBE:
        case AcceptFarbe::FARBE_TOP:
            return below;
        case AcceptFarbe::ALLE_WECHSEL_FARBE:
        case AcceptFarbe::ROT_SCHWARZ:
            // Alternating rules ask for the opposite group: a red card below calls for black.
            return isRed(below) ? AcceptFarbe::SCHWARZ : AcceptFarbe::ROT;
        case AcceptFarbe::FARBE_VORHERIGE_TOP:
            return isRed(below) ? AcceptFarbe::ROT : AcceptFarbe::SCHWARZ;
        default:
            return rule;
        }
    }

    // The return value tells how many outputs were set: 0 leaves both untouched, 1 sets out1 and 2
    // sets both. A 1 may still carry NICHTS, so callers must check out1 as well.
    int ResolveWert(const AcceptWert::Enumeration& rule, const KartenWert::Enumeration& below, const WrapAround& wrap,
                    const bool& pairs, int& out1, int& out2)
    {
        const int b = below;
        const int low = wrap.lowest;
        const int high = wrap.highest;
        const bool active = wrap.IsActive();
        if (pairs)
        {
            // The two cards have to add up: rule number 10 over a card of 3 wants 10 - 1 - 3 = 6.
            // A card that reaches the rule number by itself has no partner.
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                out1 = b < rule ? rule - 1 - b : AcceptWert::NICHTS;
            else if (rule == AcceptWert::ALLES)
                out1 = AcceptWert::ALLES;
            else if (rule == AcceptWert::WERT_TOP)
                out1 = b;
            else if (rule == AcceptWert::GROESSER_ASS)
                out1 = AcceptWert::KLEINER_KOENIG;
            else if (rule > AcceptWert::GROESSER_ASS && rule <= AcceptWert::GROESSER_KOENIG)
            {
                // k is the threshold within the rule group. For k = 5 a card of 2 gives 5 - 1 - 2
                // = 2, while a card of 7 gives the rule one step lower.
                const int k = rule - AcceptWert::GROESSER_ASS;
                out1 = b >= k ? rule - 1 : k - 1 - b;
            }
            else
                out1 = AcceptWert::NICHTS;
            return 1;
        }
        if (rule > AcceptWert::WERT_TOP_PLUS_MINUS)
            return 0;
        switch (rule)
        {
        case AcceptWert::WERT_TOP:
            out1 = b;
            return 1;
        case AcceptWert::WERT_TOP_MINUS:
            // With low 0 and high 12, a card of 0 wants 12 when wrapping is active and nothing
            // when it isn't; a card of 5 wants 4.
            out1 = active && b == low ? high : (b == low ? int(AcceptWert::NICHTS) : b - 1);
            return 1;
        case AcceptWert::WERT_TOP_PLUS:
            out1 = active && b == high ? low : (b == high ? int(AcceptWert::NICHTS) : b + 1);
            return 1;
        case AcceptWert::WERT_TOP_PLUS_MINUS:
            // At either end only one neighbour exists unless wrapping adds the opposite end: with
            // low 0 and high 12, a card of 12 gives 11 and then 0.
            if (b == high)
            {
                out1 = b - 1;
                if (!active)
                    return 1;
                out2 = low;
                return 2;
            }
            if (b == low)
            {
                out1 = b + 1;
                if (!active)
                    return 1;
                out2 = high;
                return 2;
            }
            out1 = b - 1;
            out2 = b + 1;
            return 2;
        default:
            out1 = rule;
            return 1;
        }
    }

    bool MatchesRule(const int& colourRule, const int& valueRule, const int& colour, const int& value,
                     std::shared_ptr<Karte> below, const WrapAround& wrap)
    {
        // EXTRA and BONUS cards fit only the rule of their own name; even a rule open to all
        // colours turns them away.
        if (colour == KartenFarbe::EXTRA && colourRule != AcceptFarbe::EXTRA)
            return false;
        if (colour == KartenFarbe::BONUS && colourRule != AcceptFarbe::BONUS)
            return false;
        // -1 is just a filler for no card below; the cases using f or d test below first, and
        // relative rules then accept.
        const int f = below ? int(below->GetFarbe()) : -1;
        const int d = below ? int(below->GetWert()) : -1;
        bool colourOk = true;
        switch (colourRule)
        {
        case AcceptFarbe::KREUZ:
        case AcceptFarbe::KARO:
        case AcceptFarbe::PIK:
        case AcceptFarbe::HERZ:
        case AcceptFarbe::EXTRA:
        case AcceptFarbe::BONUS:
            colourOk = colour == colourRule;
            break;
        case AcceptFarbe::ROT:
            colourOk = colour == KartenFarbe::KARO || colour == KartenFarbe::HERZ;
            break;
        case AcceptFarbe::SCHWARZ:
            colourOk = colour == KartenFarbe::KREUZ || colour == KartenFarbe::PIK;
            break;
        case AcceptFarbe::ALLE_SELBE_FARBE:
        case AcceptFarbe::FARBE_VORHERIGE_TOP:
            colourOk = !below || isRed(colour) == isRed(f);
            break;
        case AcceptFarbe::ALLE_WECHSEL_FARBE:
            colourOk = !below || isRed(colour) != isRed(f);
            break;
        case AcceptFarbe::ROT_SCHWARZ:
            // This names the suits instead of using isRed, so an EXTRA or BONUS card below matches
            // nothing.
            if (!below)
                colourOk = true;
            else if (f == KartenFarbe::KREUZ || f == KartenFarbe::PIK)
                colourOk = colour == KartenFarbe::KARO || colour == KartenFarbe::HERZ;
            else if (f == KartenFarbe::KARO || f == KartenFarbe::HERZ)
                colourOk = colour == KartenFarbe::KREUZ || colour == KartenFarbe::PIK;
            else
                colourOk = false;
            break;
        case AcceptFarbe::FARBE_TOP:
            colourOk = !below || colour == f;
            break;
        case AcceptFarbe::NICHTS:
            colourOk = false;
            break;
        default:
            break;
        }
        if (!colourOk)
            return false;
        // For numbered cards valueRule is a plain number, so it must not reach the rank rules
        // below.
        if (colourRule == AcceptFarbe::EXTRA || colourRule == AcceptFarbe::BONUS)
            return value == valueRule;
        const int low = wrap.lowest;
        const int high = wrap.highest;
        const bool active = wrap.IsActive();
        if (valueRule >= AcceptWert::ASS && valueRule <= AcceptWert::KOENIG)
            return value == valueRule;
        // The limit itself is included: four steps past KLEINER_ASS accepts values up to 4, and
        // four steps past GROESSER_ASS accepts values from 4 upwards.
        if (valueRule >= AcceptWert::KLEINER_ASS && valueRule <= AcceptWert::KLEINER_KOENIG)
            return value <= valueRule - AcceptWert::KLEINER_ASS;
        if (valueRule >= AcceptWert::GROESSER_ASS && valueRule <= AcceptWert::GROESSER_KOENIG)
            return value >= valueRule - AcceptWert::GROESSER_ASS;
        switch (valueRule)
        {
        case AcceptWert::ZAHLEN:
            return value >= KartenWert::ZWEI && value <= KartenWert::ZEHN;
        case AcceptWert::FIGUREN:
            // The ace counts as a picture card here and is therefore missing from ZAHLEN.
            return value == KartenWert::ASS || (value >= KartenWert::BUBE && value <= KartenWert::KOENIG);
        case AcceptWert::NICHTS:
            return false;
        case AcceptWert::WERT_TOP:
            return !below || value == d;
        case AcceptWert::WERT_TOP_MINUS:
            // Over a card of 5 only 4 fits. With active wrapping from 0 to 12, a 12 also fits over
            // a 0.
            return !below || value == d - 1 || (active && d == low && value == high);
        case AcceptWert::WERT_TOP_PLUS:
            return !below || value == d + 1 || (active && d == high && value == low);
        case AcceptWert::WERT_TOP_PLUS_MINUS:
            return !below || std::abs(d - value) == 1 ||
                   (active && ((d == high && value == low) || (d == low && value == high)));
        // Rules not handled above, ALLES among them, put no limit on the value.
        default:
            return true;
        }
    }
}
