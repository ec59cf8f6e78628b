/*
 * Reads window search criteria from XML into plain fields that a window search tests later. The
 * list loader builds one criteria set from each SEARCH_PARAM child, through the constructor that
 * runs the single loader. An attribute the document omits leaves its field as it was, so the
 * in-class defaults stand.
 */
#include "engine/gui/window/SearchWindowParams.h"

#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    void SearchWindowParams::Load(const XML::Node& node)
    {
        std::wstring text;
        // Pairs each key with the address of its member, so one loop serves six attributes; text
        // is converted only when the attribute was found.
        for (const auto& [key, field] :
             {std::pair{L"VISIBLE", &visible}, std::pair{L"ENABLED", &enabled}, std::pair{L"IGNORESINPUT", &takesInput},
              std::pair{L"INBLENDANIMGOAL", &blending}, std::pair{L"HASFOCUS", &hasFocus},
              std::pair{L"HASSUBWINDOWS", &hasSubWindows}})
            if (node.GetAttributeValue(text, key))
                *field = TriState::Enumeration(TriState::FromString(text));
        if (node.GetAttributeValue(namePart, L"NAME_INCLUDES"))
            namePartMode = 1;
        if (node.GetAttributeValue(namePart, L"NAME_EXCLUDES"))
            namePartMode = -1;
        if (node.GetAttributeValue(name, L"NAME_IS"))
            nameMode = 1;
        if (node.GetAttributeValue(name, L"NAME_IS_NOT"))
            nameMode = -1;
        node.GetAttributeValue(recursive, L"REKURSIV");
        node.GetAttributeValue(all, L"AND");
        node.GetAttributeValue(invert, L"INVERT");
    }

    void SearchWindowParamsList::Load(const XML::Node& node)
    {
        node.GetAttributeValue(all, L"AND");
        node.GetAttributeValue(invert, L"INVERT");
        // A second Load on the same list adds to the earlier entries.
        for (const XML::Node* element : node.GetChildren(L"SEARCH_PARAM", false))
            params.emplace_back(*element);
    }
}
