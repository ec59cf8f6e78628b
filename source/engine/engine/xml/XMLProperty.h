#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/xml/XMLNumberText.h"

#include <cstdint>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class NodeReader;
        class PropertyList;

        // One text value of an element. Typed values read and write as wide string streams in the
        // classic locale do, so files read the same whatever the user's locale is; numbers are
        // read without building a stream.
        class Property : public Object
        {
        public:
            Property() = default;
            explicit Property(const std::wstring& value) : value(value) {}
            explicit Property(std::wstring&& value) : value(std::move(value)) {}
            template <typename Make>
            Property(InPlaceText, Make&& make) : value(std::forward<Make>(make)())
            {
            }
            // The number written in radix, as SetULong writes it.
            Property(const uint32_t& number, const int& radix);
            Property(const Property& other) = default;
            Property& operator=(const Property& other) = default;

            Property* Clone() const override { return new Property(*this); }
            // Appends "|value|" in double quotes; nothing is escaped.
            virtual bool Write(std::wstring& out) const;

            const std::wstring& GetValue() const { return value; }

            // Leading white space is skipped and anything after the number ignored; a bool reads
            // the digits 0 and 1 only.
            template <typename T>
            T GetValue() const;

            // Default stream formatting: bool as 1 or 0, six significant digits for floating point.
            template <typename T>
            void SetValue(const T& v);

            // Reads as the C library's wcstoul does, limited to 32 bits.
            uint32_t GetULong(const int& radix) const;
            // Writes in radix with lower-case letters above 9; an unusable radix gives the empty text.
            void SetULong(const uint32_t& v, const int& radix);

            // A list bound to this property: its items are written back when the list is destroyed.
            PropertyList EditValueList(const wchar_t& delimiter);
            // A list over a private copy; this property never changes.
            PropertyList GetValueList(const wchar_t& delimiter) const;

        private:
            friend class PropertyList;
            friend class NodeReader;

            std::wstring value;
        };

        // A named value of an element; the name is the attribute's Name component.
        class Attribute : public Property
        {
        public:
            explicit Attribute(const std::wstring& name);
            Attribute(const std::wstring& name, const std::wstring& value);
            Attribute(const std::wstring& name, const wchar_t* value) : Attribute(name, std::wstring(value)) {}
            // Takes both texts over instead of copying them.
            struct TakeTexts
            {
            };
            Attribute(TakeTexts, std::wstring&& name, std::wstring&& value);
            // Both texts are made where they are stored, the value first.
            template <typename MakeName, typename MakeValue>
            Attribute(InPlaceText, MakeName&& makeName, MakeValue&& makeValue)
                : Property(InPlaceText{}, std::forward<MakeValue>(makeValue))
            {
                AttachName(InPlaceText{}, std::forward<MakeName>(makeName));
            }

            template <typename T>
            requires std::is_arithmetic_v<T> Attribute(const std::wstring& name, const T& value) : Attribute(name)
            {
                SetValue(value);
            }

            Attribute(const Attribute& other) = default;
            // Moves copy as well: a moved-from attribute must keep its name.
            Attribute& operator=(const Attribute& other) = default;

            Attribute* Clone() const override { return new Attribute(*this); }
            // Appends name="value"; nothing is escaped.
            bool Write(std::wstring& out) const override;
        };

        // One property's text split at a delimiter into items. Empty pieces are dropped, so a
        // bound list writes its property back in normal form.
        class PropertyList
        {
        public:
            // Works on a private copy of the source's text.
            PropertyList(const Property& source, const wchar_t& delimiter);
            // Bound to the source: the destructor writes the items back into it.
            PropertyList(Property& source, const wchar_t& delimiter);
            // The moved-from list lets go of its target, so only one list writes back.
            PropertyList(PropertyList&& other) noexcept;
            PropertyList(const PropertyList&) = delete;
            PropertyList& operator=(const PropertyList&) = delete;
            PropertyList& operator=(PropertyList&&) = delete;
            ~PropertyList();

            // The items joined by one delimiter between neighbours, stored in the target.
            std::wstring& Join();

            Property* GetItem(const unsigned& index);
            const Property* GetItem(const unsigned& index) const;
            unsigned GetItemCount() const { return static_cast<unsigned>(items.size()); }
            std::vector<std::wstring> GetValues() const;
            std::set<std::wstring> GetValueSet() const;
            // One item per string, empty ones included.
            void SetValues(const std::vector<std::wstring>& values);

            // Fixed-count reads: a missing item is 0 with noRepeat, else the last value read.
            float* GetFloat2(float out[2], bool noRepeat) const;
            // Replaces the items by the two values written as float texts.
            void SetFloat2(const float values[2]);
            float* GetFloat3(float out[3], bool noRepeat) const;
            float* GetFloat4(float out[4], bool noRepeat) const;
            int32_t* GetInt2(int32_t out[2], bool noRepeat) const;
            // Every missing item is 0.
            uint32_t* GetULong2(uint32_t out[2]) const;

        private:
            void Split(const std::wstring& text);

            template <typename T>
            T* ReadFixed(T* out, unsigned count, bool noRepeat) const;

            std::vector<Property> items;
            wchar_t delimiter;
            std::wstring copy;
            std::wstring* target;
        };

        template <typename T>
        T Property::GetValue() const
        {
            if constexpr (kReadsAsNumber<T>)
            {
                return ReadNumberText<T>(value);
            }
            else
            {
                std::wistringstream stream(value);
                stream.imbue(std::locale::classic());
                T result{};
                stream >> result;
                return result;
            }
        }

        template <typename T>
        void Property::SetValue(const T& v)
        {
            std::wostringstream stream;
            stream.imbue(std::locale::classic());
            stream << v;
            value = stream.str();
        }

        template <typename T>
        T* PropertyList::ReadFixed(T* out, unsigned count, bool noRepeat) const
        {
            T last{};
            for (unsigned i = 0; i < count; ++i)
            {
                if (i < items.size())
                {
                    last = items[i].GetValue<T>();
                    out[i] = last;
                }
                else
                {
                    out[i] = noRepeat ? T{} : last;
                }
            }
            return out;
        }
    }
}
