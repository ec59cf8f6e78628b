#pragma once

#include "engine/engine/enums/FoundationEnums.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // Criteria a window search tests each window against. A tri-state criterion at T_NONE, and a
    // name test that is off, count as the value of all; all true asks every criterion to hold,
    // all false at least one; invert negates the outcome.
    struct SearchWindowParams
    {
        // No criterion set.
        explicit SearchWindowParams(const bool& recursive) : recursive(recursive) {}
        // The name criterion: the window's name equals name (nameIs) or differs from it.
        SearchWindowParams(const std::wstring& name, const bool& nameIs, const bool& recursive)
            : nameMode(nameIs ? 1 : -1), name(name), recursive(recursive)
        {
        }

        // A SEARCH_PARAM element.
        explicit SearchWindowParams(const XML::Node& node) { Load(node); }

        // The keys present replace the values; NAME_IS_NOT after NAME_IS and NAME_EXCLUDES after
        // NAME_INCLUDES, so the second of a pair wins.
        void Load(const XML::Node& node);

        TriState::Enumeration visible = TriState::T_NONE;
        TriState::Enumeration enabled = TriState::T_NONE;
        // T_TRUE selects the windows that input reaches.
        TriState::Enumeration takesInput = TriState::T_NONE;
        TriState::Enumeration blending = TriState::T_NONE;
        TriState::Enumeration hasFocus = TriState::T_NONE;
        TriState::Enumeration hasSubWindows = TriState::T_NONE;
        // 1: the name contains namePart, -1: it does not, 0: no test.
        int32_t namePartMode = 0;
        std::wstring namePart;
        // 1: the name equals name, -1: it differs, 0: no test.
        int32_t nameMode = 0;
        std::wstring name;
        // The search goes on into the subwindows of every window, matched or not.
        bool recursive = true;
        bool all = true;
        bool invert = false;
    };

    // A list of search criteria, combined by all and negated by invert.
    struct SearchWindowParamsList
    {
        SearchWindowParamsList() = default;
        explicit SearchWindowParamsList(const XML::Node& node) { Load(node); }
        // AND, INVERT and the SEARCH_PARAM children, appended in document order.
        void Load(const XML::Node& node);

        std::vector<SearchWindowParams> params;
        bool all = true;
        bool invert = false;
    };
}
