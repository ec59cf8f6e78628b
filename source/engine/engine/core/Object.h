#pragma once

#include "engine/engine/core/Error.h"
#include "engine/engine/core/Signals.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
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

    // Asks a constructor to store the text that make() returns as it is made, without moving it
    // from a temporary. Readers making hundreds of thousands of named objects at once use it.
    struct InPlaceText
    {
    };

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

    // A signal that exists only once someone connects to it. Most objects are never listened
    // to, so they carry one pointer instead of a signal with its lock. Creation is safe against
    // a connection, an emission or a test for connections on another thread; the holder is
    // destroyed like the signal it stands for, which drops every connection.
    template <class Signal>
    class LazySignal
    {
    public:
        LazySignal() = default;
        ~LazySignal() { delete signal.load(std::memory_order_acquire); }

        LazySignal(const LazySignal&) = delete;
        LazySignal& operator=(const LazySignal&) = delete;

        template <class T, class Member>
        void connect(T* target, Member member, const uint32_t& priority = 0x7FFFFFFF)
        {
            Made().connect(target, member, priority);
        }

        template <class Owner>
        void disconnect(Owner* owner)
        {
            if (Signal* made = signal.load(std::memory_order_acquire))
                made->disconnect(owner);
        }

        void disconnect_all()
        {
            if (Signal* made = signal.load(std::memory_order_acquire))
                made->disconnect_all();
        }

        bool has_connections() const
        {
            const Signal* made = signal.load(std::memory_order_acquire);
            return made && made->has_connections();
        }

        template <class... Args>
        void emit(Args&&... args) const
        {
            if (const Signal* made = signal.load(std::memory_order_acquire))
                made->emit(std::forward<Args>(args)...);
        }

    private:
        friend class Name;

        Signal& Made()
        {
            Signal* made = signal.load(std::memory_order_acquire);
            if (made)
                return *made;
            auto fresh = std::make_unique<Signal>();
            if (signal.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel))
                return *fresh.release();
            // Another thread was first; its signal is the one.
            return *made;
        }

        // Hands the signal, connections and all, to other: the connected slots know it by its
        // address, which does not change.
        void MoveTo(LazySignal& other)
        {
            delete other.signal.exchange(signal.exchange(nullptr, std::memory_order_acq_rel),
                                         std::memory_order_acq_rel);
        }

        std::atomic<Signal*> signal{nullptr};
    };

    // The component that names an object and announces renames to whoever listens.
    class Name : public IComponent
    {
    public:
        Name(const std::wstring& name, Object* owner);
        Name(std::wstring&& name, Object* owner);
        template <typename Make>
        Name(InPlaceText, Make&& make, Object* owner) : IComponent(owner), name(std::forward<Make>(make)())
        {
        }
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
        LazySignal<SigSlot::signal3<Object&, const std::wstring&, std::wstring&, SigSlot::multi_threaded_local>>
            name_changed;

    private:
        friend class Object;

        // Moves the name and its listeners into an object's own storage for names.
        Name(Name&& other, Object* newOwner);
    };

    // Base of nearly every engine and game class: a process-wide unique id and at most one
    // component per component type.
    class Object
    {
    public:
        Object();
        explicit Object(const std::wstring& name);
        explicit Object(std::wstring&& name);
        template <typename Make>
        Object(InPlaceText, Make&& make) : Object()
        {
            AttachName(InPlaceText{}, std::forward<Make>(make));
        }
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

        // While one lives, objects made on its thread take their ids from a run of count ids
        // taken from the process-wide counter at once, in order; ids it does not hand out go
        // back to the counter when nothing else took ids meanwhile. Reading a document makes
        // hundreds of thousands of objects in one go, and a shared counter stepped for each of
        // them would cost more than making most of them.
        class IdReservation
        {
        public:
            explicit IdReservation(uint32_t count);
            ~IdReservation();
            IdReservation(const IdReservation&) = delete;
            IdReservation& operator=(const IdReservation&) = delete;

        private:
            uint32_t outerNext;
            uint32_t outerEnd;
        };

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

    protected:
        // Adds a new Name component, as AddComponent(new Name(name, this)) does, but keeps it in
        // the object itself when it is the first component.
        Name* AttachName(const std::wstring& name);
        Name* AttachName(std::wstring&& name);
        template <typename Make>
        Name* AttachName(InPlaceText, Make&& make);

    private:
        // One component and the type it was added as.
        struct ComponentSlot
        {
            const std::type_info* type = nullptr;
            std::unique_ptr<IComponent> component;
        };

        IComponent* FindComponent(const std::type_info& type) const;
        void StoreComponent(const std::type_info& type, std::unique_ptr<IComponent> component);
        void ClearComponents();
        void ReleaseFirst();
        void CloneComponentsOf(const Object& other);
        IComponent* First() const;
        Name* InlineName() const { return std::launder(reinterpret_cast<Name*>(nameStorage)); }

        uint32_t id;
        // Nearly every object carries just one component, its name, which therefore sits in the
        // object itself: documents are made of hundreds of thousands of named elements and
        // attributes, and a heap block for each of their names would cost more than the rest.
        // The first component is the one in nameStorage when firstInline is set, else the one
        // firstOnHeap points to.
        bool firstInline = false;
        const std::type_info* firstType = nullptr;
        std::unique_ptr<std::vector<ComponentSlot>> more;
        union
        {
            IComponent* firstOnHeap = nullptr;
            alignas(Name) mutable unsigned char nameStorage[sizeof(Name)];
        };
    };

    // Ties a shared object of type T to the object that carries the tag.
    template <typename T>
    class TagComponentShared : public IComponent
    {
    public:
        TagComponentShared(Object* owner, std::shared_ptr<T> tagged) : IComponent(owner), tagged(std::move(tagged)) {}

        // The clone shares the same T; no copy of T is made.
        TagComponentShared* Clone(Object* newOwner) const override { return new TagComponentShared(newOwner, tagged); }

        std::shared_ptr<T> tagged;
    };

    // An object that always has a name: by default the decimal text of its id.
    class NamedObject : public Object
    {
    public:
        NamedObject();
        explicit NamedObject(const std::wstring& name);
        explicit NamedObject(std::wstring&& name);
        template <typename Make>
        NamedObject(InPlaceText, Make&& make) : Object(InPlaceText{}, std::forward<Make>(make))
        {
        }
        explicit NamedObject(const XML::Node& node);
        NamedObject(const NamedObject& other) = default;

        NamedObject& operator=(const NamedObject& other) = default;
        NamedObject& operator=(NamedObject&& other) noexcept = default;

        void SetDefaultName();
    };

    template <typename Make>
    Name* Object::AttachName(InPlaceText, Make&& make)
    {
        if (firstType)
            return AddComponent(new Name(InPlaceText{}, std::forward<Make>(make), this));
        Name* const attached = new (nameStorage) Name(InPlaceText{}, std::forward<Make>(make), this);
        firstType = &typeid(Name);
        firstInline = true;
        return attached;
    }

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
