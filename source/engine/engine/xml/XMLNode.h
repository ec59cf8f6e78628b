#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/xml/XMLProperty.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
    class File;
    class IFileSystem;
    struct FileEntry;

    namespace XML
    {
        struct ReadAble;
        struct Token;
        class NodeReader;

        // One element of a document: its name (the Name component), attributes, text properties,
        // child elements held by value, and an optional read condition. A node owns its subtree;
        // copies are deep, and every copy gets its own copy of the condition.
        //
        // Child lookups take ignoreReadAble: unless it is true, a child whose condition is false
        // at this moment does not exist for the lookup.
        class Node : public NamedObject
        {
        public:
            Node();
            explicit Node(const std::wstring& name);
            explicit Node(std::wstring&& name);
            template <typename Make>
            Node(InPlaceText, Make&& make) : NamedObject(InPlaceText{}, std::forward<Make>(make))
            {
            }
            Node(const Node& other);
            Node(Node&& other) noexcept;
            ~Node() override;

            Node& operator=(const Node& other);
            Node& operator=(Node&& other) noexcept;

            Node* Clone() const override { return new Node(*this); }
            using NamedObject::Load;
            using NamedObject::Save;

            // Empty name, no content, no condition, no place in a file.
            void Clear();

            // Appends a copy, even when the name is present already.
            Attribute& AddAttribute(const Attribute& attribute);
            // The first attribute of that name, or null.
            Attribute* GetAttribute(std::wstring_view name);
            const Attribute* GetAttribute(std::wstring_view name) const;
            const std::vector<Attribute>& GetAttributes() const { return attributes; }

            // False, value untouched, when there is no such attribute.
            bool GetAttributeValue(std::wstring& value, std::wstring_view name) const;
            // True whenever the attribute exists, whether or not its text reads as T.
            template <typename T>
            bool GetAttributeValue(T& value, std::wstring_view name) const;

            Property& AddProperty(const Property& property);
            Property* GetProperty(unsigned index);
            const Property* GetProperty(unsigned index) const;
            unsigned GetPropertyCount() const { return static_cast<unsigned>(properties.size()); }
            // Both return the number of properties, not the number of new entries.
            int GetPropertyValues(std::vector<std::wstring>& out) const;
            int GetPropertyValues(std::set<std::wstring>& out) const;
            std::vector<Property>& GetProperties() { return properties; }
            const std::vector<Property>& GetProperties() const { return properties; }

            Node& AddChild(const Node& child);
            Node& AddChild(Node&& child);
            // Erases the child stored at that address; false when it is not a child of this node.
            bool RemoveChild(const Node* child);
            // An empty name erases every child, visible or not; otherwise the visible ones of that
            // name go. True when the number of children changed.
            bool RemoveChildren(std::wstring_view name, const bool& ignoreReadAble);

            // With an empty name: the first visible child at or after position index. With a name:
            // the (index + 1)th visible child of that name, the first for a negative index.
            Node* GetChild(std::wstring_view name, int index, const bool& ignoreReadAble);
            const Node* GetChild(std::wstring_view name, int index, const bool& ignoreReadAble) const;
            // The first visible child of that name, or null.
            Node* FindChild(std::wstring_view name);
            const Node* FindChild(std::wstring_view name) const;
            unsigned GetChildCount(std::wstring_view name, const bool& ignoreReadAble) const;
            std::vector<Node*> GetChildren(std::wstring_view name, const bool& ignoreReadAble);
            std::vector<const Node*> GetChildren(std::wstring_view name, const bool& ignoreReadAble) const;

            bool IsEmpty(const bool& ignoreName) const;

            // Where the element was read: the name of its file, empty when it was read from a text
            // alone or built in code, and the line of its start tag, counted from 1, or 0 when it
            // was built in code. An included document's elements name the included file. Copies
            // keep the place of what they copy.
            const std::wstring& GetFileName() const;
            unsigned GetLine() const { return sourceLine; }

            // Null means always readable.
            const std::shared_ptr<ReadAble>& GetReadAble() const { return readable; }
            void SetReadAble(std::shared_ptr<ReadAble> condition) { readable = std::move(condition); }
            // Whether lookups that respect conditions see this node now.
            bool IsReadable() const;

            // Reading a document. A read that finds no file or no element leaves the node as it
            // was; once the text has elements the node is rebuilt from them. removeUnreadable
            // drops, while reading, elements whose read condition is false.
            //
            // The entry's path through its file system, or through every mounted one without.
            bool Load(const FileEntry& entry, bool removeUnreadable = true);
            bool Load(const std::wstring& path);
            // A copy of an open file.
            bool Load(const File& file);
            // Reads the text by its byte-order mark or the declared encoding.
            bool LoadFromFile(File& file, bool removeUnreadable);
            // headerOnly reads just the declaration, whose attributes then sit on this node.
            bool Deserialize(const std::wstring& text, bool headerOnly, bool removeUnreadable);
            // Builds this node from the element at tokens[index]; leaves index on the element's
            // last token, or at the number of tokens when they ran out.
            Node& load(const std::vector<Token>& tokens, unsigned& index, bool& ok, bool removeUnreadable);

            // Writes the document as UTF-16 into path, in fileSystem when it is writable, else in
            // the first writable one mounted. compression 1 deflates it. False, with a log line,
            // when the file could not be written; an existing file is then left as it was.
            bool Save(const std::wstring& path, int compression = 0, bool removeUnreadable = true,
                      std::shared_ptr<IFileSystem> fileSystem = nullptr) const;
            // Appends this element as text, indented by depth tabs; true.
            bool Serialize(std::wstring& out, int depth, bool removeUnreadable) const;

        private:
            friend class NodeReader;

            template <typename Self, typename Result>
            static Result* ChildAt(Self& self, std::wstring_view name, int index, bool ignoreReadAble);

            template <typename Self, typename Result>
            static std::vector<Result*> CollectChildren(Self& self, std::wstring_view name, bool ignoreReadAble);

            static bool IsVisible(const Node& child, bool ignoreReadAble);
            static bool Matches(const Node& child, std::wstring_view name);

            std::vector<Attribute> attributes;
            std::vector<Property> properties;
            std::vector<Node> children;
            std::shared_ptr<ReadAble> readable;
            // The file by its number in the reader's list of file names (0: none), and the line.
            uint32_t sourceFile = 0;
            uint32_t sourceLine = 0;
        };

        // The end of a log line about something read from node, so that the line names where it
        // stands: " (file, line n)", leaving out what is not known; empty for a node built in code.
        std::wstring Location(const Node& node);
        // The same for a node that may be missing: empty without one.
        inline std::wstring Location(const Node* node)
        {
            return node ? Location(*node) : std::wstring();
        }

        template <typename T>
        bool Node::GetAttributeValue(T& value, std::wstring_view name) const
        {
            const Attribute* attribute = GetAttribute(name);
            if (!attribute)
                return false;
            value = attribute->GetValue<T>();
            return true;
        }
    }
}
