#pragma once

#include "engine/engine/xml/XMLNode.h"

#include <string>

namespace TestSupport
{
    // A compact picture of a document tree: each element as its name, then in brackets its
    // attributes (name=value;), its text properties ('text';) and its children, conditions ignored.
    inline std::wstring Shape(const Engine::XML::Node& node)
    {
        std::wstring out = node.GetName() + L"[";
        for (const Engine::XML::Attribute& attribute : node.GetAttributes())
            out += attribute.GetName() + L"=" + attribute.GetValue() + L";";
        for (const Engine::XML::Property& property : node.GetProperties())
            out += L"'" + property.GetValue() + L"';";
        for (const Engine::XML::Node* child : node.GetChildren(std::wstring(), true))
            out += Shape(*child);
        return out + L"]";
    }
}
