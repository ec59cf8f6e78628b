/*
 * Decides whether an element counts as readable, from a condition tree tested against the engine's
 * environment variables. Load builds the tree from an element and its nested elements, Save writes
 * it back in the same shape, and IsReadable evaluates it. The flag unconditional links the three:
 * Load clears it as soon as it finds something to test, and while it is set Save writes nothing
 * and IsReadable returns true at once. A condition with sub-conditions is decided by them alone;
 * otherwise its own variable decides.
 */
#include "engine/engine/xml/XMLReadAble.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    namespace XML
    {
        namespace
        {
            const std::wstring kSubConditionElement = L"READABLE";

            // Deeper nesting than any real file needs; beyond it "READABLE" elements are ignored
            // so that a hostile file cannot exhaust the stack.
            constexpr unsigned kMaxDepth = 64;

            template <typename T>
            void ReadAttribute(const Node& element, const wchar_t* name, T& field, bool& unconditional)
            {
                // The flag is only ever cleared here, so one attribute that is found is enough to
                // make the condition count.
                if (element.GetAttributeValue(field, name))
                    unconditional = false;
            }
        }

        void ReadAble::Load(const Node& element)
        {
            Load(element, 0);
        }

        void ReadAble::Load(const Node& element, unsigned depth)
        {
            // An element at the depth limit still has its attributes read; only its nested
            // elements are left out.
            if (depth < kMaxDepth)
            {
                for (const Node* child : element.GetChildren(kSubConditionElement, true))
                {
                    ReadAble sub;
                    sub.Load(*child, depth + 1);
                    subConditions.push_back(std::move(sub));
                }
            }
            // Needed even when the element has no attributes: IsReadable looks at this flag first
            // and would otherwise never reach the sub-conditions.
            if (!subConditions.empty())
                unconditional = false;
            ReadAttribute(element, L"DEFAULT", defaultValue, unconditional);
            ReadAttribute(element, L"INVERT", invert, unconditional);
            ReadAttribute(element, L"INVERT_SUBS", invertSubs, unconditional);
            ReadAttribute(element, L"AND_SUBS", andSubs, unconditional);
            ReadAttribute(element, L"KEY", key, unconditional);
            ReadAttribute(element, L"VALUE", value, unconditional);
        }

        bool ReadAble::Save(Node& element) const
        {
            if (unconditional)
                return false;
            // All six attributes are written, including those that were absent when the condition
            // was loaded.
            element.AddAttribute(Attribute(L"DEFAULT", defaultValue));
            element.AddAttribute(Attribute(L"INVERT", invert));
            element.AddAttribute(Attribute(L"INVERT_SUBS", invertSubs));
            element.AddAttribute(Attribute(L"AND_SUBS", andSubs));
            element.AddAttribute(Attribute(L"KEY", key));
            element.AddAttribute(Attribute(L"VALUE", value));
            for (const ReadAble& sub : subConditions)
            {
                // An always-true sub-condition is written as an empty element too: dropping it
                // would change what an OR over the sub-conditions gives when the file is read again.
                Node subElement(kSubConditionElement);
                sub.Save(subElement);
                element.AddChild(std::move(subElement));
            }
            return true;
        }

        bool ReadAble::IsReadable() const
        {
            if (unconditional)
                return true;
            if (!subConditions.empty())
                return SubConditionsHold();
            return VariableHolds();
        }

        bool ReadAble::SubConditionsHold() const
        {
            // Starts at the value that leaves the result open: true for AND, false for OR. With
            // AND over true and false, combined goes true, true, false, and invertSubs then turns
            // that into true.
            bool combined = andSubs;
            for (const ReadAble& sub : subConditions)
            {
                const bool holds = sub.IsReadable();
                combined = andSubs ? (combined && holds) : (combined || holds);
            }
            return invertSubs ? !combined : combined;
        }

        bool ReadAble::VariableHolds() const
        {
            // The engine instance and its environment must exist by now; Load and Save do not need
            // them.
            const Environment& environment = *MyEngine::GetInstance()->GetEnvironment();
            if (!value.empty())
            {
                // A variable that can not be read gives defaultValue as it stands, without
                // applying invert.
                std::wstring text;
                if (!environment.GetString(key, text))
                    return defaultValue;
                // Comparing with invert flips the result only when invert is set: text "a" against
                // value "b" is false, and false != true gives true.
                return (text == value) != invert;
            }
            // Without a value to compare with, the variable itself is read as a bool.
            bool set = false;
            if (!environment.GetBool(key, set))
                return defaultValue;
            return set != invert;
        }
    }
}
