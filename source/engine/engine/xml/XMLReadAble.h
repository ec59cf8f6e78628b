#pragma once

#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;

        // The read condition of an element: while it is false, the element and its subtree do not
        // exist for readers. It tests one environment variable, or combines nested conditions,
        // which then alone decide. A condition nothing was read into always holds.
        struct ReadAble
        {
            ReadAble() = default;
            ReadAble(const ReadAble& other) = default;
            ReadAble& operator=(const ReadAble& other) = default;
            ~ReadAble() = default;

            // Reads an "XML_READABLE" or "READABLE" element; nested "READABLE" children become
            // sub-conditions.
            void Load(const Node& element);
            // Writes all six attributes and the sub-conditions; false, writing nothing, when the
            // condition is unconditional.
            bool Save(Node& element) const;
            // Asks the environment anew on every call.
            bool IsReadable() const;

            std::wstring key;
            std::wstring value;
            bool invert = false;
            bool defaultValue = true;
            std::vector<ReadAble> subConditions;
            bool andSubs = true;
            bool invertSubs = false;
            bool unconditional = true;

        private:
            void Load(const Node& element, unsigned depth);
            bool SubConditionsHold() const;
            bool VariableHolds() const;
        };
    }
}
