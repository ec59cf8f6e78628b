/*
 * Turns a node tree back into XML text, appended to a string the caller owns. Serialize writes one
 * element in the order start tag with attributes, properties, children, end tag, and calls itself
 * one level deeper for the children it keeps. The small helpers each append one piece, so text
 * once written is not taken back. No line break follows an element's end; the caller adds it after
 * each child.
 */
#include "engine/engine/xml/XMLNode.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLReadAble.h"
#include "engine/engine/xml/XMLTextScan.h"
#include "engine/engine/xml/XMLToken.h"

#include <algorithm>
#include <optional>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            // A blank can not stand in an element name: it would end the name.
            std::wstring WrittenName(const std::wstring& name)
            {
                return name.find(L' ') == std::wstring::npos
                           ? name
                           : ReplaceAll(name, L" ", std::wstring(Syntax<wchar_t>::escapedBlank.View()));
            }

            void WriteAttribute(std::wstring& out, const Attribute& attribute)
            {
                out.append(attribute.GetName());
                out.append(L"=\"");
                AppendEscaped(out, attribute.GetValue());
                out.push_back(L'"');
            }

            void WriteProperty(std::wstring& out, const Property& property)
            {
                out.append(L"\"|");
                AppendEscaped(out, property.GetValue());
                out.append(L"|\"");
            }

            void Indent(std::wstring& out, int depth)
            {
                // A negative depth counts as 0: cast to size_t as it is, -1 would ask for a huge
                // run of tabs.
                out.append(static_cast<size_t>(std::max(depth, 0)), L'\t');
            }
        }

        // The condition is written as a last child "XML_READABLE" without adding it to the tree,
        // so a const node can be written and the tree is the same afterwards.
        bool Node::Serialize(std::wstring& out, int depth, bool removeUnreadable) const
        {
            std::optional<Node> condition;
            if (readable)
            {
                condition.emplace(std::wstring(Syntax<wchar_t>::readableElement.View()));
                // Save returns false for a condition that always holds; dropping the node keeps it
                // out of the text and out of hasChildren.
                if (!readable->Save(*condition))
                    condition.reset();
            }
            const bool hasCondition = condition.has_value();
            // Children are counted before removeUnreadable is applied, so an element whose
            // children are all skipped still gets its end tag on a line of its own.
            const bool hasChildren = !children.empty() || hasCondition;
            const std::wstring name = WrittenName(GetName());

            Indent(out, depth);
            out.push_back(L'<');
            out.append(name);
            for (const Attribute& attribute : attributes)
            {
                out.push_back(L' ');
                WriteAttribute(out, attribute);
            }
            // The short form needs at least one attribute; an element with nothing in it gets a
            // start tag, one blank and an end tag instead.
            if (!hasChildren && properties.empty() && !attributes.empty())
            {
                out.append(L"/>");
                return true;
            }

            out.push_back(L'>');
            out.push_back(hasChildren ? L'\n' : L' ');
            if (!properties.empty() && hasChildren)
                Indent(out, depth);
            for (size_t i = 0; i < properties.size(); ++i)
            {
                WriteProperty(out, properties[i]);
                out.push_back(i + 1 == properties.size() && hasChildren ? L'\n' : L' ');
            }
            for (const Node& child : children)
            {
                // Only children are tested here; the node Serialize is first called on is written
                // whatever its own condition says.
                if (removeUnreadable && !child.IsReadable())
                    continue;
                child.Serialize(out, depth + 1, removeUnreadable);
                out.push_back(L'\n');
            }
            if (hasCondition)
            {
                condition->Serialize(out, depth + 1, removeUnreadable);
                out.push_back(L'\n');
            }
            if (hasChildren)
                Indent(out, depth);
            out.append(L"</");
            out.append(name);
            out.push_back(L'>');
            return true;
        }
    }
}
