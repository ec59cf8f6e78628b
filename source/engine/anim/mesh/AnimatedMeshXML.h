#pragma once

#include "engine/engine/math/Vector.h"
#include "engine/engine/xml/XMLNode.h"

#include <cstdint>
#include <string>

// How the skeletal mesh files spell their values: numbers as the XML properties print and parse
// them, 2D vectors as two numbers separated by one blank, where a single number stands for both.
namespace Engine::AnimatedMesh2D::MeshXML
{
    // Leaves value unchanged when the element has no such attribute.
    inline bool ReadVector(cml::vector2f& value, const XML::Node& node, const std::wstring& name)
    {
        const XML::Attribute* attribute = node.GetAttribute(name);
        if (!attribute)
            return false;
        float pair[2];
        attribute->GetValueList(L' ').GetFloat2(pair, false);
        value.set(pair[0], pair[1]);
        return true;
    }

    template <typename T>
    void WriteValue(XML::Node& node, const std::wstring& name, const T& value)
    {
        XML::Attribute attribute(name);
        attribute.SetValue(value);
        node.AddAttribute(attribute);
    }

    inline void WriteVector(XML::Node& node, const std::wstring& name, const cml::vector2f& value)
    {
        XML::Property x;
        x.SetValue(value[0]);
        XML::Property y;
        y.SetValue(value[1]);
        node.AddAttribute(XML::Attribute(name, x.GetValue() + L" " + y.GetValue()));
    }

    // An unsigned 32-bit ID; the value of a missing attribute stays.
    inline bool ReadId(uint32_t& id, const XML::Node& node, const std::wstring& name)
    {
        unsigned long value = id;
        if (!node.GetAttributeValue(value, name))
            return false;
        id = static_cast<uint32_t>(value);
        return true;
    }

    inline void WriteId(XML::Node& node, const std::wstring& name, const uint32_t& id)
    {
        WriteValue(node, name, static_cast<unsigned long>(id));
    }
}
