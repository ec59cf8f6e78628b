/*
 * Holds the text values of elements and the lists made by splitting such a text at a delimiter. A
 * PropertyList splits once, when it is constructed, and then works on its own items; Join puts
 * them together again and stores the result through target. That pointer leads either to the
 * list's private copy or to the text of the property it is bound to. Since the destructor calls
 * Join, a bound property changes at the latest when its list ends, and it must outlive the list.
 */
#include "engine/engine/xml/XMLProperty.h"

#include <cstdlib>
#include <cwctype>
#include <limits>

namespace Engine
{
    namespace XML
    {
        Property::Property(const uint32_t& number, const int& radix)
        {
            SetULong(number, radix);
        }

        bool Property::Write(std::wstring& out) const
        {
            out += L"\"|";
            out += value;
            out += L"|\"";
            return true;
        }

        uint32_t Property::GetULong(const int& radix) const
        {
            const unsigned long long parsed = std::wcstoull(value.c_str(), nullptr, radix);
            // The conversion does not report a minus sign, so it is looked for separately, past
            // the same white space that wcstoull skips. "-1" gives 4294967295 by wrapping, and
            // "4294967296" gives the same value by saturating.
            size_t first = 0;
            while (first < value.size() && std::iswspace(static_cast<wint_t>(value[first])))
                ++first;
            const bool negative = first < value.size() && value[first] == L'-';
            // A negated number wraps as it does in 32 bits; a positive one too large saturates.
            if (negative || parsed <= std::numeric_limits<uint32_t>::max())
                return static_cast<uint32_t>(parsed);
            return std::numeric_limits<uint32_t>::max();
        }

        void Property::SetULong(const uint32_t& v, const int& radix)
        {
            value.clear();
            // Radix 0 would divide by zero and radix 1 would never bring rest down to 0; above 36
            // the letters run out.
            if (radix < 2 || radix > 36)
                return;
            uint32_t rest = v;
            // Digits come out lowest first, hence the insertion at the front: 255 in radix 16
            // gives 'f' with rest 15, then 'f' with rest 0, so "ff". The test stands at the end so
            // that 0 still writes "0".
            do
            {
                const uint32_t digit = rest % static_cast<uint32_t>(radix);
                value.insert(value.begin(), static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + digit - 10));
                rest /= static_cast<uint32_t>(radix);
            } while (rest != 0);
        }

        PropertyList Property::EditValueList(const wchar_t& delimiter)
        {
            // Here *this is not const, which selects the bound constructor; in GetValueList it is
            // const, which selects the copying one. Text set on the property while the bound list
            // lives is overwritten when the list ends.
            return PropertyList(*this, delimiter);
        }

        PropertyList Property::GetValueList(const wchar_t& delimiter) const
        {
            return PropertyList(*this, delimiter);
        }

        Attribute::Attribute(const std::wstring& name)
        {
            AttachName(name);
        }

        Attribute::Attribute(const std::wstring& name, const std::wstring& value) : Property(value)
        {
            AttachName(name);
        }

        Attribute::Attribute(TakeTexts, std::wstring&& name, std::wstring&& value) : Property(std::move(value))
        {
            AttachName(std::move(name));
        }

        bool Attribute::Write(std::wstring& out) const
        {
            out += GetName();
            out += L"=\"";
            out += GetValue();
            out += L"\"";
            return true;
        }

        PropertyList::PropertyList(const Property& source, const wchar_t& delimiter)
            : delimiter(delimiter), copy(source.value), target(&copy)
        {
            Split(copy);
        }

        PropertyList::PropertyList(Property& source, const wchar_t& delimiter)
            : delimiter(delimiter), target(&source.value)
        {
            Split(source.value);
        }

        // A target that points at the other list's own copy must be turned to this object's copy,
        // or it would dangle once the other is gone; a bound target is taken over as it is. The
        // other list is left empty and aimed at itself, so its destructor does not touch the
        // property.
        PropertyList::PropertyList(PropertyList&& other) noexcept
            : items(std::move(other.items)), delimiter(other.delimiter), copy(std::move(other.copy)),
              target(other.target == &other.copy ? &copy : other.target)
        {
            other.items.clear();
            other.target = &other.copy;
        }

        PropertyList::~PropertyList()
        {
            Join();
        }

        // Appends to items, which are still empty because only the constructors call it. With ';'
        // the text "a;;b" gives "a" from 0 to 1, nothing from 2 to 2, and "b" from 3 to 4; start
        // is then 5, past the size, and the loop ends. An empty text gives no items.
        void PropertyList::Split(const std::wstring& text)
        {
            size_t start = 0;
            while (start <= text.size())
            {
                size_t end = text.find(delimiter, start);
                if (end == std::wstring::npos)
                    end = text.size();
                if (end > start)
                    items.emplace_back(text.substr(start, end - start));
                start = end + 1;
            }
        }

        // Can be called at any time to bring the target up to date before the list ends. Empty
        // items keep their delimiters here, so items "a", "" and "b" become "a;;b", although a
        // later Split would drop the middle one.
        std::wstring& PropertyList::Join()
        {
            std::wstring joined;
            for (size_t i = 0; i < items.size(); ++i)
            {
                if (i > 0)
                    joined += delimiter;
                joined += items[i].GetValue();
            }
            *target = std::move(joined);
            return *target;
        }

        // Gives null past the end. The pointer leads into the items, so SetValues and SetFloat2
        // invalidate it, and a change made through it reaches the target at the next Join.
        Property* PropertyList::GetItem(const unsigned& index)
        {
            return index < items.size() ? &items[index] : nullptr;
        }

        const Property* PropertyList::GetItem(const unsigned& index) const
        {
            return index < items.size() ? &items[index] : nullptr;
        }

        std::vector<std::wstring> PropertyList::GetValues() const
        {
            std::vector<std::wstring> values;
            values.reserve(items.size());
            for (const Property& item : items)
                values.push_back(item.GetValue());
            return values;
        }

        std::set<std::wstring> PropertyList::GetValueSet() const
        {
            std::set<std::wstring> values;
            for (const Property& item : items)
                values.insert(item.GetValue());
            return values;
        }

        // Changes the items only; the target keeps its old text until Join.
        void PropertyList::SetValues(const std::vector<std::wstring>& values)
        {
            items.clear();
            items.reserve(values.size());
            for (const std::wstring& value : values)
                items.emplace_back(value);
        }

        float* PropertyList::GetFloat2(float out[2], bool noRepeat) const
        {
            // With noRepeat false, the single item "1.5" fills both places with 1.5; with true,
            // the second is 0. An empty list gives zeros either way.
            return ReadFixed(out, 2, noRepeat);
        }

        void PropertyList::SetFloat2(const float values[2])
        {
            // Drops all earlier items, however many there were, so the list has exactly two
            // afterwards.
            items.assign(2, Property());
            items[0].SetValue(values[0]);
            items[1].SetValue(values[1]);
        }

        float* PropertyList::GetFloat3(float out[3], bool noRepeat) const
        {
            return ReadFixed(out, 3, noRepeat);
        }

        float* PropertyList::GetFloat4(float out[4], bool noRepeat) const
        {
            return ReadFixed(out, 4, noRepeat);
        }

        int32_t* PropertyList::GetInt2(int32_t out[2], bool noRepeat) const
        {
            return ReadFixed(out, 2, noRepeat);
        }

        uint32_t* PropertyList::GetULong2(uint32_t out[2]) const
        {
            return ReadFixed(out, 2, true);
        }
    }
}
