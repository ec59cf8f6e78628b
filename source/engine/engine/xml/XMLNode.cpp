/*
 * Holds an element tree in memory: building, copying, moving, searching and pruning nodes that
 * store their children by value in a vector. Lookups pass through two filters, name and
 * visibility, and the const and non-const forms share one templated walk each. Because children
 * sit inside the vector, adding or removing one may move its siblings, so pointers and references
 * handed out earlier last only until the child list changes. For the same reason, assignments and
 * additions first bring their source into locals, since it may live in the very tree being
 * altered.
 */
#include "engine/engine/xml/XMLNode.h"

#include "engine/engine/xml/XMLReadAble.h"

#include <algorithm>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            // Makes a separate condition object, so that changing one node's condition through its
            // pointer leaves the copy alone. Null stays null, which means always readable. Copying
            // the children vector runs the copy constructor for each child, so this happens at
            // every depth.
            std::shared_ptr<ReadAble> CopyCondition(const std::shared_ptr<ReadAble>& condition)
            {
                return condition ? std::make_shared<ReadAble>(*condition) : nullptr;
            }

            // A node keeps a name even when something took its components away (a move, or an
            // assignment through the Object base), so that naming it again cannot fail.
            void Rename(Node& node, const std::wstring& name)
            {
                if (node.HasComponent<Name>())
                    node.SetName(name);
                else
                    node.AddComponent(new Name(name, &node));
            }
        }

        Node::Node() : NamedObject(std::wstring())
        {
        }

        Node::Node(const std::wstring& name) : NamedObject(name)
        {
        }

        Node::Node(std::wstring&& name) : NamedObject(std::move(name))
        {
        }

        // The base is named explicitly: a Node argument would otherwise pick the constructor that
        // reads an object from an XML node.
        Node::Node(const Node& other)
            : NamedObject(static_cast<const NamedObject&>(other)), attributes(other.attributes),
              properties(other.properties), children(other.children), readable(CopyCondition(other.readable)),
              sourceFile(other.sourceFile), sourceLine(other.sourceLine)
        {
        }

        // The base is copied, not moved, so the source keeps its name while its content and
        // condition leave it. Being noexcept matters to std::vector: when the child list grows, it
        // then moves nodes to the new storage instead of deep-copying every subtree.
        Node::Node(Node&& other) noexcept
            : NamedObject(static_cast<const NamedObject&>(other)), attributes(std::move(other.attributes)),
              properties(std::move(other.properties)), children(std::move(other.children)),
              readable(std::move(other.readable)), sourceFile(other.sourceFile), sourceLine(other.sourceLine)
        {
        }

        Node::~Node() = default;

        Node& Node::operator=(const Node& other)
        {
            if (this == &other)
                return *this;
            // Copied first: other may live inside this node's subtree, which Clear destroys.
            Node copy(other);
            // From here on other may already be destroyed, so only copy is read below.
            Clear();
            Rename(*this, copy.GetName());
            children = std::move(copy.children);
            properties = std::move(copy.properties);
            attributes = std::move(copy.attributes);
            readable = std::move(copy.readable);
            sourceFile = copy.sourceFile;
            sourceLine = copy.sourceLine;
            return *this;
        }

        Node& Node::operator=(Node&& other) noexcept
        {
            // Without this test a self-move would lose the name: the content would be taken out
            // and put back, but renaming other to an empty string would blank this very node.
            if (this == &other)
                return *this;
            // Taken out first: other may live inside this node's subtree, which is replaced below.
            auto takenAttributes = std::move(other.attributes);
            auto takenProperties = std::move(other.properties);
            auto takenChildren = std::move(other.children);
            auto takenCondition = std::move(other.readable);
            const uint32_t takenFile = other.sourceFile;
            const uint32_t takenLine = other.sourceLine;
            // Both this and the renaming of other must come before children is replaced, as that
            // destroys the old subtree and possibly other with it. Afterwards other has an empty
            // name and no content or condition, but still its file and line.
            NamedObject::operator=(std::move(other));
            Rename(other, std::wstring());
            attributes = std::move(takenAttributes);
            properties = std::move(takenProperties);
            children = std::move(takenChildren);
            readable = std::move(takenCondition);
            sourceFile = takenFile;
            sourceLine = takenLine;
            return *this;
        }

        void Node::Clear()
        {
            Rename(*this, std::wstring());
            children.clear();
            attributes.clear();
            properties.clear();
            readable.reset();
            sourceFile = 0;
            sourceLine = 0;
        }

        Attribute& Node::AddAttribute(const Attribute& attribute)
        {
            attributes.push_back(attribute);
            return attributes.back();
        }

        Attribute* Node::GetAttribute(std::wstring_view name)
        {
            // The cast is sound because this overload runs on a non-const node, so the attribute
            // found is not const either.
            return const_cast<Attribute*>(std::as_const(*this).GetAttribute(name));
        }

        // A linear search in stored order, so with duplicates the earliest wins: after adding
        // a="1" and then a="2", asking for a gives "1".
        const Attribute* Node::GetAttribute(std::wstring_view name) const
        {
            const auto found = std::find_if(attributes.begin(), attributes.end(),
                                            [name](const Attribute& attribute) { return attribute.GetName() == name; });
            return found == attributes.end() ? nullptr : &*found;
        }

        bool Node::GetAttributeValue(std::wstring& value, std::wstring_view name) const
        {
            const Attribute* attribute = GetAttribute(name);
            if (!attribute)
                return false;
            value = attribute->GetValue();
            return true;
        }

        Property& Node::AddProperty(const Property& property)
        {
            properties.push_back(property);
            return properties.back();
        }

        Property* Node::GetProperty(unsigned index)
        {
            // The index is unsigned, so a caller's -1 arrives as a huge number and yields null.
            return index < properties.size() ? &properties[index] : nullptr;
        }

        const Property* Node::GetProperty(unsigned index) const
        {
            return index < properties.size() ? &properties[index] : nullptr;
        }

        // Appends to out without clearing it, so values from several nodes can be gathered in one
        // list.
        int Node::GetPropertyValues(std::vector<std::wstring>& out) const
        {
            for (const Property& property : properties)
                out.push_back(property.GetValue());
            return static_cast<int>(properties.size());
        }

        int Node::GetPropertyValues(std::set<std::wstring>& out) const
        {
            for (const Property& property : properties)
                out.insert(property.GetValue());
            // Equal values merge in the set but not in the result: properties "a", "a", "b" return
            // 3 and add at most two entries.
            return static_cast<int>(properties.size());
        }

        Node& Node::AddChild(const Node& child)
        {
            // Copied before the vector may grow: child may be one of this node's own children.
            Node copy(child);
            children.push_back(std::move(copy));
            return children.back();
        }

        Node& Node::AddChild(Node&& child)
        {
            // Taken out before push_back can reallocate, as child may already be stored here. In
            // that case the emptied original stays in the list under its name, beside the new last
            // child.
            Node taken(std::move(child));
            children.push_back(std::move(taken));
            return children.back();
        }

        bool Node::RemoveChild(const Node* child)
        {
            // Compares addresses, not content, so an equal node elsewhere does not match and null
            // finds nothing. Walking from the back reaches recently added children first.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
            {
                if (&*it != child)
                    continue;
                // A reverse iterator's base() points one past its element, hence the step. With
                // three children and it on index 1, it.base() is index 2 and std::next(it).base()
                // is index 1, the one to erase.
                children.erase(std::next(it).base());
                return true;
            }
            return false;
        }

        bool Node::RemoveChildren(std::wstring_view name, const bool& ignoreReadAble)
        {
            const size_t before = children.size();
            // Handled apart because Matches accepts any child for an empty name, so the filter
            // below would still spare the unreadable ones.
            if (name.empty())
            {
                children.clear();
                return before != 0;
            }
            std::erase_if(children,
                          [&](const Node& child) { return Matches(child, name) && IsVisible(child, ignoreReadAble); });
            return children.size() != before;
        }

        bool Node::IsVisible(const Node& child, bool ignoreReadAble)
        {
            // With ignoreReadAble set, the condition is not evaluated at all.
            return ignoreReadAble || child.IsReadable();
        }

        bool Node::IsReadable() const
        {
            // Evaluated anew on each call, so two lookups may see different children. Only this
            // node's own condition counts, not those of its ancestors.
            return !readable || readable->IsReadable();
        }

        bool Node::Matches(const Node& child, std::wstring_view name)
        {
            return name.empty() || child.GetName() == name;
        }

        // Self is Node or const Node, which lets one body serve both forms of GetChild and
        // FindChild.
        template <typename Self, typename Result>
        Result* Node::ChildAt(Self& self, std::wstring_view name, int index, bool ignoreReadAble)
        {
            int position = 0;
            int matches = 0;
            for (auto& child : self.children)
            {
                // Counted before the visibility test, so hidden children use up positions in the
                // unnamed search. With A hidden, then B and C, index 0 and index 1 both give B,
                // and index 2 gives C.
                const int here = position++;
                if (!IsVisible(child, ignoreReadAble))
                    continue;
                if (name.empty())
                {
                    if (here >= index)
                        return &child;
                    continue;
                }
                // Here only visible children of the name count. For x, y, x and index 1, the first
                // x makes matches 1, which is not above 1; the second makes it 2 and is returned.
                // A negative index is passed by the first match.
                if (child.GetName() == name && ++matches > index)
                    return &child;
            }
            return nullptr;
        }

        Node* Node::GetChild(std::wstring_view name, int index, const bool& ignoreReadAble)
        {
            return ChildAt<Node, Node>(*this, name, index, ignoreReadAble);
        }

        const Node* Node::GetChild(std::wstring_view name, int index, const bool& ignoreReadAble) const
        {
            return ChildAt<const Node, const Node>(*this, name, index, ignoreReadAble);
        }

        Node* Node::FindChild(std::wstring_view name)
        {
            // An empty name is allowed and gives the first readable child, whatever it is called.
            return ChildAt<Node, Node>(*this, name, 0, false);
        }

        const Node* Node::FindChild(std::wstring_view name) const
        {
            return ChildAt<const Node, const Node>(*this, name, 0, false);
        }

        unsigned Node::GetChildCount(std::wstring_view name, const bool& ignoreReadAble) const
        {
            // Neither filter could reject a child here, so the size is the answer without a walk.
            if (name.empty() && ignoreReadAble)
                return static_cast<unsigned>(children.size());
            return static_cast<unsigned>(std::count_if(children.begin(), children.end(), [&](const Node& child) {
                // The name is tested first, so conditions of children with other names are not
                // evaluated.
                return Matches(child, name) && IsVisible(child, ignoreReadAble);
            }));
        }

        // Returns pointers into the child vector in document order. They dangle once children are
        // added or erased, so collect again after such a change.
        template <typename Self, typename Result>
        std::vector<Result*> Node::CollectChildren(Self& self, std::wstring_view name, bool ignoreReadAble)
        {
            std::vector<Result*> found;
            for (auto& child : self.children)
            {
                if (Matches(child, name) && IsVisible(child, ignoreReadAble))
                    found.push_back(&child);
            }
            return found;
        }

        std::vector<Node*> Node::GetChildren(std::wstring_view name, const bool& ignoreReadAble)
        {
            return CollectChildren<Node, Node>(*this, name, ignoreReadAble);
        }

        std::vector<const Node*> Node::GetChildren(std::wstring_view name, const bool& ignoreReadAble) const
        {
            return CollectChildren<const Node, const Node>(*this, name, ignoreReadAble);
        }

        bool Node::IsEmpty(const bool& ignoreName) const
        {
            // Unreadable children count as content too. A read condition or a place in a file does
            // not, so a node having only those is still empty.
            if (!children.empty() || !attributes.empty() || !properties.empty())
                return false;
            return ignoreName || GetName().empty();
        }
    }
}
