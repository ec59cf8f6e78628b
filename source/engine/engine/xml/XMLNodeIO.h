#pragma once

#include "engine/engine/debug/Log.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
    class Object;

    namespace XML
    {
        class Attribute;
        class Node;
        class Property;

        // The reading and writing side of Node: the parts that touch a node's members directly,
        // shared between reading text, reading files and writing.
        class NodeReader
        {
        public:
            // Replaces the name without announcing a rename: a node being read is not renamed,
            // it gets its name for the first time.
            static void SetNameQuietly(Node& node, std::wstring_view name);

            // Replaces every "XML_INCLUDE" child by the root element of the document it names,
            // appended last. An include of a file that is being read already is skipped.
            static void ReadIncludes(Node& node, bool removeUnreadable);

            static std::vector<Node>& Children(Node& node);
            static std::vector<Attribute>& Attributes(Node& node);

            // Reads node from the bytes of a file in UTF-8 or a single-byte code page (0, 850,
            // 1252, 28591, 65001) as Deserialize reads their decoded text.
            static bool DeserializeBytes(Node& node, std::string_view bytes, uint32_t codePage, bool removeUnreadable);

            // The same for UTF-16 bytes after their byte-order mark.
            static bool DeserializeUtf16(Node& node, std::string_view bytes, bool littleEndian, bool removeUnreadable);

            // Whether text is one of the strings stored in node's subtree.
            static bool Holds(const Node& node, const std::wstring& text);
        };

        // The log unit of document reading and writing: category "XML", file "Logs\XMLNode.log".
        namespace NodeLog
        {
            const std::wstring& Category();
            LogOutput* Output();

            inline bool Wanted(int level, int verbosity)
            {
                return Log::IsWanted(level, verbosity, Category());
            }
        }
    }
}
