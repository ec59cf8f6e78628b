/*
 * Turns the attribute texts of XML elements into numbers, lists, enumeration values and flags, and
 * warns when a text is not cleanly of its type. Number reads go through readNumber or readList,
 * which fetch the text and leave the conversion to a parser passed in. That parser stores a value
 * in either case and reports separately whether the text was good. A bad text therefore still
 * counts as present: the output is written, a warning is logged and the read returns true.
 */
#include "game/solitaire/table/TableFileValues.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "game/solitaire/SolitaireLog.h"

#include <cwctype>
#include <locale>
#include <sstream>

namespace Solitaire::TableFile
{
    namespace
    {
        // Reads as the XML value parser does; true only when the whole text (blanks aside) is one
        // number of that type. On failure value holds what the parser yields.
        template <typename T>
        bool parseWhole(const std::wstring& text, T& value)
        {
            std::wistringstream stream(text);
            // The classic locale fixes the point as decimal sign; under another global locale
            // "0.5" could end at the point.
            stream.imbue(std::locale::classic());
            // An empty text ends the read before anything is stored, so the zero has to be set
            // here.
            value = T{};
            stream >> value;
            // A number out of range also fails but leaves the nearest limit: 99999999999 read as
            // int32_t gives 2147483647.
            if (stream.fail())
                return false;
            // Blanks after the number are allowed, anything else is not: "12 " is whole, while
            // "12px" gives 12 and false.
            stream >> std::ws;
            return stream.eof();
        }

        // Counts are 32 bits; read wide so that a leading minus wraps as the parser does.
        bool parseUnsigned(const std::wstring& text, uint32_t& value)
        {
            unsigned long wide = 0;
            const bool whole = parseWhole(text, wide);
            // Keeps the low 32 bits: "-1" sets every bit of wide and ends up as 4294967295, which
            // counts as whole.
            value = static_cast<uint32_t>(wide);
            return whole;
        }

        bool isHexNumber(const std::wstring& text)
        {
            size_t at = 0;
            // The prefix is skipped only when something follows it, so a bare "0x" fails at the x.
            // "0x1F" and "1F" both pass.
            if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X'))
                at = 2;
            if (at == text.size())
                return false;
            for (; at < text.size(); ++at)
                if (!std::iswxdigit(text[at]))
                    return false;
            return true;
        }

        template <typename T>
        std::wstring asText(const T& value)
        {
            std::wostringstream stream;
            // Prints in the notation the parser reads, without the digit grouping another locale
            // might add.
            stream.imbue(std::locale::classic());
            stream << value;
            return stream.str();
        }

        // Null means that the attribute is missing; an empty text gives a pointer to an empty
        // string, so callers can tell the two apart.
        const std::wstring* attributeText(const Engine::XML::Node& element, const wchar_t* key)
        {
            const Engine::XML::Attribute* attribute = element.GetAttribute(key);
            return attribute ? &attribute->GetValue() : nullptr;
        }

        template <typename T, typename Parse>
        bool readNumber(const Engine::XML::Node& element, const wchar_t* key, T& out, Parse parse)
        {
            const std::wstring* text = attributeText(element, key);
            if (!text)
                return false;
            // The parser has filled out by the time the warning is built, so the message shows the
            // value actually used.
            if (!parse(*text, out))
                ValueWarning(element, key, *text, L"is no number, read as " + asText(out));
            return true;
        }

        template <typename T, typename Parse>
        std::vector<T> readList(const Engine::XML::Node& element, const wchar_t* key, Parse parse)
        {
            std::vector<T> numbers;
            const std::wstring* text = attributeText(element, key);
            if (!text)
                return numbers;
            bool whole = true;
            for (const std::wstring& item : Engine::XML::Property(*text).GetValueList(L' ').GetValues())
            {
                T number{};
                // The parser stands first so that it runs for each item even after a bad one. As
                // integers, "1 x 3" gives 1, 0, 3, and the bad item keeps its place.
                whole = parse(item, number) && whole;
                numbers.push_back(number);
            }
            if (!whole)
            {
                std::wstring read;
                for (const T& number : numbers)
                    read += (read.empty() ? L"" : L" ") + asText(number);
                ValueWarning(element, key, *text, L"holds no numbers only, read as \"" + read + L"\"");
            }
            return numbers;
        }

        bool parseHex(const std::wstring& text, uint32_t& value)
        {
            // The value comes from the XML property; isHexNumber only decides whether a warning is
            // due.
            value = Engine::XML::Property(text).GetULong(16);
            return isHexNumber(text);
        }

        bool isDeclared(const Engine::EnumTables& tables, const std::wstring& word)
        {
            if (tables.NameValues().count(word) != 0)
                return true;
            // A number is accepted only when the enumeration declares that value.
            int32_t number = 0;
            return parseWhole(word, number) && tables.ValueNames().count(number) != 0;
        }
    }

    bool ReadFloat(const Engine::XML::Node& element, const wchar_t* key, float& out)
    {
        return readNumber(element, key, out, parseWhole<float>);
    }

    bool ReadDouble(const Engine::XML::Node& element, const wchar_t* key, double& out)
    {
        return readNumber(element, key, out, parseWhole<double>);
    }

    bool ReadBool(const Engine::XML::Node& element, const wchar_t* key, bool& out)
    {
        // The stream reads bools as digits: "true" gives false and "2" gives true, both with a
        // warning.
        return readNumber(element, key, out, parseWhole<bool>);
    }

    bool ReadInt(const Engine::XML::Node& element, const wchar_t* key, int32_t& out)
    {
        return readNumber(element, key, out, parseWhole<int32_t>);
    }

    bool ReadUnsigned(const Engine::XML::Node& element, const wchar_t* key, uint32_t& out)
    {
        return readNumber(element, key, out, parseUnsigned);
    }

    bool ReadText(const Engine::XML::Node& element, const wchar_t* key, std::wstring& out)
    {
        return element.GetAttributeValue(out, key);
    }

    bool ReadFloat2(const Engine::XML::Node& element, const wchar_t* key, cml::vector2f& out, bool noRepeat)
    {
        // Checked first because an empty list could not tell a missing attribute from one without
        // numbers.
        if (!element.GetAttribute(key))
            return false;
        const std::vector<float> numbers = ReadFloatList(element, key);
        const float first = numbers.empty() ? 0.0f : numbers[0];
        out[0] = first;
        // Numbers after the second are ignored: "0.5 2 7" gives 0.5 and 2. An empty list gives 0
        // for both.
        out[1] = numbers.size() > 1 ? numbers[1] : (noRepeat ? 0.0f : first);
        return true;
    }

    std::vector<float> ReadFloatList(const Engine::XML::Node& element, const wchar_t* key)
    {
        return readList<float>(element, key, parseWhole<float>);
    }

    std::vector<int32_t> ReadIntList(const Engine::XML::Node& element, const wchar_t* key)
    {
        return readList<int32_t>(element, key, parseWhole<int32_t>);
    }

    std::vector<uint32_t> ReadUnsignedList(const Engine::XML::Node& element, const wchar_t* key)
    {
        return readList<uint32_t>(element, key, parseUnsigned);
    }

    std::vector<uint32_t> ReadHexList(const Engine::XML::Node& element, const wchar_t* key)
    {
        return readList<uint32_t>(element, key, parseHex);
    }

    bool ReadEnumValue(const Engine::XML::Node& element, const wchar_t* key, const Engine::EnumTables& tables,
                       int32_t& out)
    {
        const std::wstring* text = attributeText(element, key);
        if (!text)
            return false;
        out = tables.FromString(*text);
        // The converted value alone does not show whether the word was known, so the tables are
        // asked again.
        if (!isDeclared(tables, *text))
            ValueWarning(element, key, *text, L"is no name, read as " + tables.ToString(out));
        return true;
    }

    bool ReadFlagsValue(const Engine::XML::Node& element, const wchar_t* key, const Engine::EnumTables& tables,
                        int32_t& out)
    {
        const std::wstring* text = attributeText(element, key);
        if (!text)
            return false;
        const std::vector<std::wstring> words = Engine::XML::Property(*text).GetValueList(L' ').GetValues();
        out = tables.FlagsFromList(words);
        // The "!" is cut off before the lookup, since the tables hold the bare names.
        for (const std::wstring& word : words)
            if (!isDeclared(tables, word[0] == L'!' ? word.substr(1) : word))
            {
                ValueWarning(element, key, *text,
                             L"holds an unknown name, read as \"" + tables.FlagsToString(out) + L"\"");
                // One warning is enough, as it quotes the whole text.
                break;
            }
        return true;
    }
}
