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

        // What one read may take. A read is the outermost document a thread reads, a file or a
        // text, with every document it includes. The game's content nests a few dozen levels and
        // reads some hundred includes and a few megabytes at a time; the limits lie far above
        // that and far below what overflows the stack or exhausts the memory, so a damaged or
        // hostile document is refused with a log line instead of taking the program down.
        namespace ReadLimits
        {
            // Elements inside each other, counted on through included documents. Reading goes a
            // call deeper for each level: some 35,000 levels overflow the stack of the optimised
            // build, 20,000 that of the sanitizer build.
            constexpr unsigned maxDepth = 1000;
            // Documents inside each other through includes. Each one read inside another costs
            // some kilobytes of stack (16 KB in the sanitizer build); content nests a handful.
            constexpr unsigned maxNestedDocuments = 64;
            // Include elements followed in one read. Each one searches the mounted file systems,
            // and documents that include each other several times without forming a circle
            // multiply their cost with every level.
            constexpr unsigned maxIncludes = 4096;
            // Elements made in one read, a few hundred bytes each.
            constexpr uint64_t maxElements = 4000000;
            // Bytes of document files taken in by one read, inflated.
            constexpr uint64_t maxBytes = uint64_t{256} << 20;
        }

        // What the read under way on a thread has taken so far.
        struct ReadBudget
        {
            // Elements open, included documents' counted on from the include's own level.
            unsigned depth = 0;
            unsigned includes = 0;
            uint64_t elements = 0;
            uint64_t bytes = 0;
            // A count passed its limit: the whole read stops and fails.
            bool exceeded = false;
            // The document being built nests too deep: that document stops and fails.
            bool tooDeep = false;

            bool Stopped() const { return exceeded || tooDeep; }
        };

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

            // The budget of the read under way on this thread. A ReadScope lives for each
            // document read; the outermost one starts the counts afresh.
            static ReadBudget& Budget();
            class ReadScope
            {
            public:
                ReadScope();
                ~ReadScope();
                ReadScope(const ReadScope&) = delete;
                ReadScope& operator=(const ReadScope&) = delete;
            };

            // The name of the innermost file being read on this thread, empty when a text is
            // read on its own.
            static std::wstring FileBeingRead();
            // Its number in the list of file names the elements read from it keep (0 for none).
            static uint32_t FileNumberBeingRead();
            // The name behind such a number; empty for 0.
            static const std::wstring& FileName(uint32_t number);
            // Where an element read stands: the number of its file and the line of its start tag.
            static void SetPlace(Node& node, uint32_t file, uint32_t line);
            // Where a read error stands, for the end of its log line: " (file, line n)", either
            // part left out when unknown (line 0).
            static std::wstring Location(size_t line);
            static std::wstring Location(const std::wstring& file, size_t line);
            // Marks the read as over its budget and says why, naming the file being read.
            static void Exceed(const std::wstring& why);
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
