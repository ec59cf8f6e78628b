/*
 * Numbers objects and keeps their components, keyed by type, in one inline slot plus a vector for
 * further ones. A name is itself a component, so GetName and SetName go through the same lookup
 * and throw on an object without one. Copying clones the components for the new owner and move
 * assignment takes them over, but an id never passes from one object to another.
 */
#include "engine/engine/Object.h"

#include "engine/engine/Log.h"
#include "engine/engine/StringHelpers.h"
#include "engine/engine/XMLNode.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>

namespace Engine
{
    namespace
    {
        // Objects may be made on worker threads as well; ids must stay unique across all of them.
        std::atomic<uint32_t> next_object_id{0};

        const std::wstring nameAttribute = L"NAME";

        // Renames are frequent; their line is switched on through the console switch of this
        // category, although the line itself carries none.
        const std::wstring renameCategory = L"NAME";

        void LogRename(const std::wstring& oldName, const std::wstring& nowName)
        {
            // Tested before the line is built, so a rename costs no formatting unless both the
            // level and the category are switched on.
            if (Log::ReportingLevel(LogLevel::DBG) < LogThreshold::L3 || !Log::IsToConsole(renameCategory))
                return;
            Log(LogLevel::DBG, LogThreshold::L3).Begin(nullptr)
                << L"Engine::Name::SetName" << L" " << oldName << L" renamed to " << nowName;
        }
    }

    namespace ComponentDetail
    {
        // Demangles the compiler's type name, so Engine::Name reads "class Engine::Name"; if
        // demangling fails, the raw name is used.
        std::string ReadableTypeName(const std::type_info& type, bool isClass)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            std::string readable = (status == 0 && demangled) ? demangled : type.name();
            // The demangler allocates with malloc, so the buffer is freed here, after its text was
            // copied; freeing null does nothing.
            std::free(demangled);
            return isClass ? "class " + readable : readable;
        }

        namespace
        {
            [[noreturn]] void ThrowComponentError(const std::string& readableName, const wchar_t* what)
            {
                throw error(L"Component \"" + ToWide(readableName, 0) + L"\"" + what);
            }
        }

        void ThrowNotFound(const std::string& readableName)
        {
            ThrowComponentError(readableName, L" not found!");
        }

        void ThrowAlreadyExists(const std::string& readableName)
        {
            ThrowComponentError(readableName, L" already exists!");
        }
    }

    // The atomic increment hands out the old value in one step: the first object gets 0, and two
    // threads can't draw the same number.
    Object::Object() : id(next_object_id++)
    {
    }

    Object::Object(const std::wstring& name) : Object()
    {
        AddComponent(new Name(name, this));
    }

    Object::Object(const XML::Node& node) : Object()
    {
        std::wstring name;
        if (node.GetAttributeValue(name, nameAttribute))
            AddComponent(new Name(name, this));
    }

    Object::Object(const Object& other) : Object()
    {
        CloneComponentsOf(other);
    }

    Object::~Object() = default;

    Object& Object::operator=(const Object& other)
    {
        // Without this, ClearComponents would destroy the very components that are to be cloned.
        if (this == &other)
            return *this;
        ClearComponents();
        CloneComponentsOf(other);
        return *this;
    }

    Object& Object::operator=(Object&& other) noexcept
    {
        if (this == &other)
            return *this;
        ClearComponents();
        first = std::move(other.first);
        more = std::move(other.more);
        // Moving empties the component pointer but only copies the raw type pointer. Left set, it
        // would make the source's slot look taken while holding nothing.
        other.first.type = nullptr;
        other.more.clear();
        // Components point back at their owner; Name, for one, passes it to its listeners, so it
        // must be this object now.
        if (first.component)
            first.component->owner = this;
        for (ComponentSlot& slot : more)
            slot.component->owner = this;
        return *this;
    }

    IComponent* Object::FindComponent(const std::type_info& type) const
    {
        // Compares the type_info objects by value, not by address, and matches only the exact type
        // a component was added as, not its bases.
        if (first.type && *first.type == type)
            return first.component.get();
        for (const ComponentSlot& slot : more)
        {
            if (*slot.type == type)
                return slot.component.get();
        }
        return nullptr;
    }

    void Object::StoreComponent(const std::type_info& type, std::unique_ptr<IComponent> component)
    {
        // Ignoring null keeps the rule that a slot with a type also has a component, which cloning
        // relies on.
        if (!component)
            return;
        if (!first.type)
        {
            first.type = &type;
            first.component = std::move(component);
            return;
        }
        more.push_back({&type, std::move(component)});
    }

    void Object::ClearComponents()
    {
        more.clear();
        first.component.reset();
        first.type = nullptr;
    }

    // Clones are stored under the type of the original slot, so they are found by the same T.
    // Duplicates aren't checked here: this object must have no components yet.
    void Object::CloneComponentsOf(const Object& other)
    {
        if (other.first.type)
            StoreComponent(*other.first.type, std::unique_ptr<IComponent>(other.first.component->Clone(this)));
        for (const ComponentSlot& slot : other.more)
            StoreComponent(*slot.type, std::unique_ptr<IComponent>(slot.component->Clone(this)));
    }

    // A derived class that doesn't override this is cloned as a plain Object with the same
    // components.
    Object* Object::Clone() const
    {
        return new Object(*this);
    }

    void Object::Save(XML::Node& node) const
    {
        if (!HasComponent<Name>())
            return;
        node.AddAttribute(XML::Attribute(nameAttribute, GetName()));
    }

    void Object::Load(const XML::Node& node)
    {
        std::wstring name;
        if (!node.GetAttributeValue(name, nameAttribute))
            return;
        // An existing name is changed through SetName so that its listeners hear of it.
        if (HasComponent<Name>())
            SetName(name);
        else
            AddComponent(new Name(name, this));
    }

    const std::wstring& Object::GetName() const
    {
        return GetComponent<Name>()->name;
    }

    bool Object::SetName(const std::wstring& name)
    {
        return GetComponent<Name>()->SetName(name);
    }

    Name::Name(const std::wstring& name, Object* owner) : IComponent(owner), name(name)
    {
    }

    Name::~Name() = default;

    Name* Name::Clone(Object* newOwner) const
    {
        return new Name(name, newOwner);
    }

    bool Name::SetName(const std::wstring& newName)
    {
        const std::wstring old = name;
        // Written before the signal, because listeners get a reference to this string and refuse
        // by overwriting it. If "A" becomes "B" and a listener writes "A" back, the result is
        // false.
        name = newName;
        if (old != newName)
            name_changed.emit(*owner, old, name);
        LogRename(old, name);
        return name == newName;
    }

    NamedObject::NamedObject() : Object()
    {
        SetDefaultName();
    }

    NamedObject::NamedObject(const std::wstring& name) : Object(name)
    {
    }

    NamedObject::NamedObject(const XML::Node& node) : Object(node)
    {
        SetDefaultName();
    }

    void NamedObject::SetDefaultName()
    {
        // Keeps a name read from the node; adding a second Name would throw.
        if (HasComponent<Name>())
            return;
        // An object with id 42 is named "42".
        AddComponent(new Name(std::to_wstring(GetObjectId()), this));
    }
}
