#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/xml/XMLNode.h"

#include <string>

namespace Menues
{
    // NAME renames the object, which carries its id as name until then.
    inline void ReadName(Engine::Object& object, const Engine::XML::Node& node)
    {
        std::wstring name;
        if (node.GetAttributeValue(name, L"NAME"))
            object.SetName(name);
    }

    // A tri-state name; an absent key leaves the value.
    inline bool ReadTriState(const Engine::XML::Node& node, const std::wstring& key, Engine::TriState::Enumeration& out)
    {
        std::wstring text;
        if (!node.GetAttributeValue(text, key))
            return false;
        out = Engine::TriState::FromString(text);
        return true;
    }

    template <typename Enum>
    bool ReadEnum(const Engine::XML::Node& node, const std::wstring& key, typename Enum::Enumeration& out)
    {
        std::wstring text;
        if (!node.GetAttributeValue(text, key))
            return false;
        out = Enum::FromString(text);
        return true;
    }

    // A bool attribute that is present and true.
    inline bool IsSet(const Engine::XML::Node& node, const std::wstring& key)
    {
        bool value = false;
        return node.GetAttributeValue(value, key) && value;
    }
}
