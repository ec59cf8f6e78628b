/*
 * Reads the text of an enumeration declaration into two maps, one from name to value and one from
 * value to name, and answers conversions from them. Both parsers cut the text at commas and hand
 * each piece to ParseEnumEntry together with a running counter, which the entry either takes or
 * replaces. The EnumTables constructor runs both parsers; its lookups afterwards only read the
 * maps. The flag conversions use the same tables: reading goes word by word through FromString,
 * writing tests each declared value against the flags.
 */
#include "engine/engine/core/ReflectedEnum.h"

#include "engine/engine/core/StringHelpers.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>

namespace Engine
{
    namespace
    {
        // Every piece between commas, the empty ones and the one after a final comma included,
        // converted and trimmed.
        std::vector<std::wstring> declarationEntries(const std::string& declaration)
        {
            std::vector<std::wstring> entries;
            size_t begin = 0;
            while (true)
            {
                const size_t comma = declaration.find(',', begin);
                const size_t end = comma == std::string::npos ? declaration.size() : comma;
                std::wstring entry = ToWide(declaration.substr(begin, end - begin), 0);
                TrimBlanks(entry);
                entries.push_back(std::move(entry));
                // The test comes after the piece is stored, so the last piece is kept and an empty
                // declaration still yields one empty entry.
                if (comma == std::string::npos)
                    return entries;
                begin = comma + 1;
            }
        }

        bool isNumberSpace(wchar_t c)
        {
            return c == L' ' || (c >= L'\t' && c <= L'\r');
        }

        // Leading space and an optional sign, as the C library's number readers skip them.
        size_t skipSpaceAndSign(const std::wstring& text, bool& negative)
        {
            size_t pos = 0;
            while (pos < text.size() && isNumberSpace(text[pos]))
                ++pos;
            negative = pos < text.size() && text[pos] == L'-';
            if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+'))
                ++pos;
            return pos;
        }

        // A signed decimal number read up to the first non-digit, held to the 32-bit range.
        int32_t readDecimalValue(const std::wstring& text)
        {
            bool negative = false;
            size_t pos = skipSpaceAndSign(text, negative);
            // The magnitude is built positive in 64 bits, so -2147483648 can reach its limit of
            // 2147483648 before the sign is applied. Clamping after each digit keeps the next
            // multiplication far inside 64 bits, however long the text is.
            const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
            int64_t number = 0;
            for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos)
                number = std::min<int64_t>(number * 10 + (text[pos] - L'0'), limit);
            return static_cast<int32_t>(negative ? -number : number);
        }

        // A decimal number as a wide input stream reads it in the classic locale; 0 when none.
        int32_t streamNumber(const std::wstring& text)
        {
            std::wistringstream stream(text);
            stream.imbue(std::locale::classic());
            int32_t number = 0;
            stream >> number;
            return number;
        }

        uint32_t bitsOf(int32_t value)
        {
            return static_cast<uint32_t>(value);
        }

        // The value after an entry's, in the 32 bits the values live in: an entry at the top of
        // the range is followed by the bottom of it, as hexadecimal values wrap already.
        int32_t nextCounter(int32_t value)
        {
            return static_cast<int32_t>(bitsOf(value) + 1u);
        }
    }

    bool ParseEnumEntry(std::wstring& entry, int32_t& value, const EnumNameValues* knownNames)
    {
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos)
            return true;

        std::wstring valueText = entry.substr(equals + 1);
        entry.erase(equals);
        TrimBlanks(entry);
        TrimBlanks(valueText);

        // Names are tried before numbers, since a name such as MAX holds an x and would otherwise
        // be read as hexadecimal.
        if (knownNames)
        {
            const auto known = knownNames->find(valueText);
            if (known != knownNames->end())
            {
                value = known->second;
                return false;
            }
        }
        const bool hexadecimal = valueText.find_first_of(L"xX") != std::wstring::npos;
        // A hexadecimal value's 32 bits are the value.
        value = hexadecimal ? static_cast<int32_t>(ParseHexUnsigned(valueText)) : readDecimalValue(valueText);
        return true;
    }

    // Only the first underscore counts: A_B_C leaves B_C, while A_ leaves an empty name and
    // answers false.
    bool StripEnumPrefix(std::wstring& name)
    {
        const size_t underscore = name.find(L'_');
        if (underscore == std::wstring::npos)
            return false;
        name.erase(0, underscore + 1);
        TrimBlanks(name);
        return !name.empty();
    }

    // With aliases on, the table being filled is also the one searched, so an alias finds only
    // entries to its left: A = 4, B = A, C gives 4, 4 and 5. A repeated full name keeps its last
    // value.
    EnumNameValues ParseEnumNameValues(const std::string& declaration, bool aliases, bool alsoWithoutPrefix)
    {
        EnumNameValues table;
        int32_t counter = 0;
        for (std::wstring name : declarationEntries(declaration))
        {
            int32_t value = counter;
            ParseEnumEntry(name, value, aliases ? &table : nullptr);
            table[name] = value;
            // A short name never displaces an entry, but a later full name of the same spelling does.
            std::wstring shortName = name;
            if (alsoWithoutPrefix && StripEnumPrefix(shortName))
                table.emplace(shortName, value);
            counter = nextCounter(value);
        }
        return table;
    }

    EnumValueNames ParseEnumValueNames(const std::string& declaration, const EnumNameValues* knownNames)
    {
        EnumValueNames table;
        int32_t counter = 0;
        for (std::wstring name : declarationEntries(declaration))
        {
            int32_t value = counter;
            // An alias is read but never written: its value keeps the earlier name.
            if (!ParseEnumEntry(name, value, knownNames))
                continue;
            table[value] = name;
            counter = nextCounter(value);
        }
        return table;
    }

    // nameValues is declared before valueNames and so is filled first, which alias parsing needs
    // because the second pass looks names up in the finished table. Short names enter only the
    // first table, so ToString gives the full name.
    EnumTables::EnumTables(const std::string& declaration, EnumParsing parsing)
        : nameValues(
              ParseEnumNameValues(declaration, parsing == EnumParsing::Aliases, parsing == EnumParsing::ShortNames)),
          valueNames(ParseEnumValueNames(declaration, parsing == EnumParsing::Aliases ? &nameValues : nullptr))
    {
    }

    int32_t EnumTables::FromString(const std::wstring& text) const
    {
        const auto named = nameValues.find(text);
        if (named != nameValues.end())
            return named->second;
        // Text without a number reads as 0, which counts only if 0 is declared. With just CPU_READ
        // = 4 and CPU_WRITE = 8, the word junk reads as 0, no entry has that value, and the last
        // name in order, CPU_WRITE, supplies 8.
        const int32_t number = streamNumber(text);
        if (valueNames.count(number) != 0)
            return number;
        return nameValues.empty() ? 0 : nameValues.rbegin()->second;
    }

    std::wstring EnumTables::ToString(int32_t value) const
    {
        const auto named = valueNames.find(value);
        return named == valueNames.end() ? std::wstring() : named->second;
    }

    int32_t EnumTables::FlagsFromList(const std::vector<std::wstring>& words) const
    {
        uint32_t flags = 0;
        // Words apply from left to right, so their order matters: with CPU_READ = 4 and CPU_WRITE
        // = 8, the words CPU_READ, CPU_WRITE, !CPU_READ give 4, then 12, then 8.
        for (const std::wstring& word : words)
        {
            if (!word.empty() && word[0] == L'!')
                flags &= ~bitsOf(FromString(word.substr(1)));
            else
                flags |= bitsOf(FromString(word));
        }
        return static_cast<int32_t>(flags);
    }

    int32_t EnumTables::FlagsFromString(const std::wstring& text) const
    {
        return FlagsFromList(Split(text, L' '));
    }

    std::wstring EnumTables::FlagsToString(int32_t flags) const
    {
        std::wstring text;
        for (const std::wstring& name : FlagsToList(flags))
            text += name + L' ';
        return text;
    }

    // A name declared as 0 has no bits to miss, so it is listed whatever the flags are: with NONE
    // = 0, CPU_READ = 4 and CPU_WRITE = 8, flags 12 gives all three names. Bits that no listed
    // name covers are lost. The map orders signed values, so a value with the top bit set comes
    // before the non-negative ones.
    std::vector<std::wstring> EnumTables::FlagsToList(int32_t flags) const
    {
        std::vector<std::wstring> names;
        for (const auto& [value, name] : valueNames)
            if ((bitsOf(value) & bitsOf(flags)) == bitsOf(value))
                names.push_back(name);
        return names;
    }
}
