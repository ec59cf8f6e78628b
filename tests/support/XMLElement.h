/*
 * Lets a test build an element in one expression; each pair goes to AddAttribute in turn, so a
 * repeated key is passed on twice, not merged here.
 */
#pragma once

#include "engine/engine/xml/XMLNode.h"

#include <string>
#include <utility>
#include <vector>

namespace TestSupport
{
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    // An element with text attributes, in the order given.
    inline Engine::XML::Node Element(const std::wstring& name, const Attributes& attributes = {})
    {
        Engine::XML::Node element(name);
        for (const auto& [key, value] : attributes)
            element.AddAttribute(Engine::XML::Attribute(key, value));
        return element;
    }
}
