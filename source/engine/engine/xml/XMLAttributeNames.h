#pragma once

#include "engine/engine/xml/XMLNode.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace Engine
{
    namespace XML
    {
        // The names of an element's attributes, taken once. A reader that asks an element for
        // dozens of keys, of which it carries two or three, answers most of them from this short
        // list: each search of the attributes themselves takes every attribute's name from its
        // component. Valid while the element is unchanged.
        class AttributeNames
        {
        public:
            explicit AttributeNames(const Node& node)
            {
                const std::vector<Attribute>& attributes = node.GetAttributes();
                if (attributes.size() > kKept)
                {
                    // Too many to keep: every key may be there, and the element is asked.
                    count = kMany;
                    return;
                }
                for (const Attribute& attribute : attributes)
                    names[count++] = attribute.GetName();
            }

            // False only when the element has no attribute of that name.
            bool MayHave(std::wstring_view key) const
            {
                if (count == kMany)
                    return true;
                for (size_t i = 0; i < count; ++i)
                    if (names[i] == key)
                        return true;
                return false;
            }

            // Whether the element has no attribute at all.
            bool Empty() const { return count == 0; }

        private:
            static constexpr size_t kKept = 16;
            static constexpr size_t kMany = kKept + 1;

            std::array<std::wstring_view, kKept> names{};
            size_t count = 0;
        };
    }
}
