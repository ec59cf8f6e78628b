#pragma once

#include "engine/engine/core/ReflectedEnum.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

// Typed reads of the attributes of the card table's files. Each read returns whether the element
// has the attribute and leaves the output alone when it has not. A text that does not read as
// written keeps what the XML value parser makes of it and writes one WAR line naming the file, the
// element's line, the key and the text; nothing throws.
namespace Solitaire::TableFile
{
    bool ReadFloat(const Engine::XML::Node& element, const wchar_t* key, float& out);
    bool ReadDouble(const Engine::XML::Node& element, const wchar_t* key, double& out);
    // Written 0 or 1.
    bool ReadBool(const Engine::XML::Node& element, const wchar_t* key, bool& out);
    bool ReadInt(const Engine::XML::Node& element, const wchar_t* key, int32_t& out);
    // A leading minus wraps, so "-1" is the count without limit (all bits set).
    bool ReadUnsigned(const Engine::XML::Node& element, const wchar_t* key, uint32_t& out);
    bool ReadText(const Engine::XML::Node& element, const wchar_t* key, std::wstring& out);
    // Two numbers; a missing second repeats the first, or is 0 with noRepeat.
    bool ReadFloat2(const Engine::XML::Node& element, const wchar_t* key, cml::vector2f& out, bool noRepeat);

    // The blank-separated numbers of the attribute, as many as it holds; none when it is missing.
    std::vector<float> ReadFloatList(const Engine::XML::Node& element, const wchar_t* key);
    std::vector<int32_t> ReadIntList(const Engine::XML::Node& element, const wchar_t* key);
    std::vector<uint32_t> ReadUnsignedList(const Engine::XML::Node& element, const wchar_t* key);
    // Hexadecimal numbers, as colours AARRGGBB are written.
    std::vector<uint32_t> ReadHexList(const Engine::XML::Node& element, const wchar_t* key);

    // One value by name, or a declared number; anything else takes the enumeration's fallback.
    bool ReadEnumValue(const Engine::XML::Node& element, const wchar_t* key, const Engine::EnumTables& tables,
                       int32_t& out);
    // Blank-separated names from an empty set; "!" before a name clears its bits.
    bool ReadFlagsValue(const Engine::XML::Node& element, const wchar_t* key, const Engine::EnumTables& tables,
                        int32_t& out);

    template <typename E>
    bool ReadEnum(const Engine::XML::Node& element, const wchar_t* key, typename E::Enumeration& out)
    {
        int32_t value = out;
        const bool present = ReadEnumValue(element, key, E::Tables(), value);
        out = typename E::Enumeration(value);
        return present;
    }

    template <typename E>
    bool ReadFlags(const Engine::XML::Node& element, const wchar_t* key, typename E::Enumeration& out)
    {
        int32_t value = out;
        const bool present = ReadFlagsValue(element, key, E::Tables(), value);
        out = typename E::Enumeration(value);
        return present;
    }
}
