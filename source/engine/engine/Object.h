#pragma once

#include "engine/engine/Error.h"
#include "engine/engine/Signals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    class Object;

    // A small attachment that adds data to an object without changing its class.
    class IComponent
    {
    public:
        explicit IComponent(Object* owner) : owner(owner) {}
        virtual ~IComponent() = default;

        // A new heap component of the same type, attached to newOwner.
        virtual IComponent* Clone(Object* newOwner) const = 0;

        // Not owning: the component may outlive its owner only if someone else holds it, and must
        // not touch the owner then.
        Object* owner;

    protected:
        IComponent(const IComponent&) = default;
        IComponent& operator=(const IComponent&) = default;
    };

    // Internal pieces of the component templates, kept out of the header's way.
    namespace ComponentDetail
    {
        // The readable form of a type name, as a developer would write it ("class Engine::Name").
        std::string ReadableTypeName(const std::type_info& type, bool isClass);

        [[noreturn]] void ThrowNotFound(const std::string& readableName);
        [[noreturn]] void ThrowAlreadyExists(const std::string& readableName);

        template <typename T>
        std::string ReadableTypeName()
        {
            return ReadableTypeName(typeid(T), std::is_class_v<T>);
        }
    }

    // Base of nearly every engine and game class: a process-wide unique id and at most one
    // component per component type.
    class Object
    {
    public:
        Object();
        explicit Object(const std::wstring& name);
        // Attaches a name when the node has a NAME attribute.
        explicit Object(const XML::Node& node);
        // A copy has a new id and clones of the source's components.
        Object(const Object& other);
        virtual ~Object();

        // Replaces the components by clones made for this object; the id stays.
        Object& operator=(const Object& other);
        // Takes over the other object's components; both ids stay.
        Object& operator=(Object&& other) noexcept;

        virtual Object* Clone() const;
        // Writes the name, when there is one, as the attribute NAME.
        virtual void Save(XML::Node& node) const;
        // Reads the attribute NAME, renaming or naming the object; nothing without it.
        virtual void Load(const XML::Node& node);

        uint32_t GetObjectId() const { return id; }

        // Takes ownership of component; a second component of the same type is refused with
        // Engine::error and the offered one is freed.
        template <typename T>
        T* AddComponent(T* component);

        // Throws Engine::error when the object has no component of type T.
        template <typename T>
        T* GetComponent() const;

        template <typename T>
        bool HasComponent() const
        {
            return FindComponent(typeid(T)) != nullptr;
        }

        const std::wstring& GetName() const;
        bool SetName(const std::wstring& name);

    private:
        // One component and the type it was added as. Nearly every object carries just one, its
        // name, which therefore sits in the object itself: documents are made of hundreds of
        // thousands of named elements and attributes.
        struct ComponentSlot
        {
            const std::type_info* type = nullptr;
            std::unique_ptr<IComponent> component;
        };

        IComponent* FindComponent(const std::type_info& type) const;
        void StoreComponent(const std::type_info& type, std::unique_ptr<IComponent> component);
        void ClearComponents();
        void CloneComponentsOf(const Object& other);

        uint32_t id;
        ComponentSlot first;
        std::vector<ComponentSlot> more;
    };

    // The component that names an object and announces renames to whoever listens.
    class Name : public IComponent
    {
    public:
        Name(const std::wstring& name, Object* owner);
        ~Name() override;

        Name(const Name&) = delete;
        Name& operator=(const Name&) = delete;

        // The clone keeps the name but none of the listeners.
        Name* Clone(Object* newOwner) const override;

        // Stores newName and announces a change to the listeners, any of which may refuse it by
        // writing the old name back. Returns whether the object now carries newName.
        bool SetName(const std::wstring& newName);

        std::wstring name;
        // (owner, old name, the stored name which already holds the new one)
        SigSlot::signal3<Object&, const std::wstring&, std::wstring&, SigSlot::multi_threaded_local> name_changed;
    };

    // Ties a shared object of type T to the object that carries the tag.
    template <typename T>
    class TagComponentShared : public IComponent
    {
    public:
        TagComponentShared(Object* owner, std::shared_ptr<T> tagged)
            : IComponent(owner), tagged(std::move(tagged))
        {
        }

        // The clone shares the same T; no copy of T is made.
        TagComponentShared* Clone(Object* newOwner) const override
        {
            return new TagComponentShared(newOwner, tagged);
        }

        std::shared_ptr<T> tagged;
    };

    // An object that always has a name: by default the decimal text of its id.
    class NamedObject : public Object
    {
    public:
        NamedObject();
        explicit NamedObject(const std::wstring& name);
        explicit NamedObject(const XML::Node& node);
        NamedObject(const NamedObject& other) = default;

        NamedObject& operator=(const NamedObject& other) = default;
        NamedObject& operator=(NamedObject&& other) noexcept = default;

        void SetDefaultName();
    };

    template <typename T>
    T* Object::AddComponent(T* component)
    {
        // Owned from the start, so a refused component does not leak.
        std::unique_ptr<IComponent> owned(component);
        if (FindComponent(typeid(T)))
            ComponentDetail::ThrowAlreadyExists(ComponentDetail::ReadableTypeName<T>());
        StoreComponent(typeid(T), std::move(owned));
        return component;
    }

    template <typename T>
    T* Object::GetComponent() const
    {
        IComponent* const found = FindComponent(typeid(T));
        if (!found)
            ComponentDetail::ThrowNotFound(ComponentDetail::ReadableTypeName<T>());
        // Stored under T by AddComponent, or as a clone of such a component.
        return static_cast<T*>(found);
    }
}
