#include "engine/engine/core/Object.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>

namespace Engine
{
    namespace
    {
        // Objects may be made on worker threads as well; ids must stay unique across all of them.
        std::atomic<uint32_t> next_object_id{0};

        // The ids of this thread's reservation not handed out yet: [reservedNext, reservedEnd).
        thread_local uint32_t reservedNext = 0;
        thread_local uint32_t reservedEnd = 0;

        uint32_t TakeObjectId()
        {
            if (reservedNext != reservedEnd)
                return reservedNext++;
            return next_object_id.fetch_add(1, std::memory_order_relaxed);
        }

        const std::wstring kNameAttribute = L"NAME";

        // The decimal digits of an id. std::to_wstring formats through swprintf, which cost a
        // loader making thousands of unnamed objects more than the rest of their names.
        std::wstring DecimalText(uint32_t value)
        {
            wchar_t digits[10];
            wchar_t* const end = digits + 10;
            wchar_t* first = end;
            do
            {
                *--first = wchar_t(L'0' + value % 10);
                value /= 10;
            } while (value != 0);
            return std::wstring(first, end);
        }

        // Renames are frequent; their line is switched on through the console switch of this
        // category, although the line itself carries none.
        const std::wstring kRenameCategory = L"NAME";

        void LogRename(const std::wstring& oldName, const std::wstring& nowName)
        {
            if (Log::ReportingLevel(LogLevel::DBG) < LogThreshold::L3 || !Log::IsToConsole(kRenameCategory))
                return;
            Log(LogLevel::DBG, LogThreshold::L3).Begin(nullptr)
                << L"Engine::Name::SetName" << L" " << oldName << L" renamed to " << nowName;
        }
    }

    namespace ComponentDetail
    {
        std::string ReadableTypeName(const std::type_info& type, bool isClass)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            std::string readable = (status == 0 && demangled) ? demangled : type.name();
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

    Object::Object() : id(TakeObjectId())
    {
    }

    Object::Object(const std::wstring& name) : Object()
    {
        AttachName(name);
    }

    Object::Object(std::wstring&& name) : Object()
    {
        AttachName(std::move(name));
    }

    Object::IdReservation::IdReservation(uint32_t count) : outerNext(reservedNext), outerEnd(reservedEnd)
    {
        reservedNext = next_object_id.fetch_add(count, std::memory_order_relaxed);
        reservedEnd = reservedNext + count;
    }

    Object::IdReservation::~IdReservation()
    {
        // Unused ids return only when they are the last ones taken; otherwise they stay unused,
        // which costs nothing but numbers.
        uint32_t expected = reservedEnd;
        next_object_id.compare_exchange_strong(expected, reservedNext, std::memory_order_relaxed);
        reservedNext = outerNext;
        reservedEnd = outerEnd;
    }

    Object::Object(const XML::Node& node) : Object()
    {
        if (const XML::Attribute* name = node.GetAttribute(kNameAttribute))
            AttachName(name->GetValue());
    }

    Object::Object(const Object& other) : Object()
    {
        CloneComponentsOf(other);
    }

    Object::~Object()
    {
        ClearComponents();
    }

    Object& Object::operator=(const Object& other)
    {
        if (this == &other)
            return *this;
        // Both carry just their own name, and nobody listens to this one: the text is copied into
        // the name there is, which is what a fresh clone of the other's name would hold. A blend
        // copies whole window states, each made of several named parts, many times a second.
        if (firstInline && other.firstInline && !more && !other.more && !InlineName()->name_changed.has_connections())
        {
            InlineName()->name = other.InlineName()->name;
            return *this;
        }
        ClearComponents();
        CloneComponentsOf(other);
        return *this;
    }

    Object& Object::operator=(Object&& other) noexcept
    {
        if (this == &other)
            return *this;
        ClearComponents();
        if (other.firstInline)
        {
            new (nameStorage) Name(std::move(*other.InlineName()), this);
            firstInline = true;
            firstType = other.firstType;
            other.ReleaseFirst();
        }
        else
        {
            std::swap(firstType, other.firstType);
            std::swap(firstOnHeap, other.firstOnHeap);
        }
        more = std::move(other.more);
        if (IComponent* const taken = First())
            taken->owner = this;
        if (more)
        {
            for (ComponentSlot& slot : *more)
                slot.component->owner = this;
        }
        return *this;
    }

    IComponent* Object::First() const
    {
        if (firstInline)
            return InlineName();
        return firstType ? firstOnHeap : nullptr;
    }

    IComponent* Object::FindComponent(const std::type_info& type) const
    {
        if (firstType && *firstType == type)
            return First();
        if (!more)
            return nullptr;
        for (const ComponentSlot& slot : *more)
        {
            if (*slot.type == type)
                return slot.component.get();
        }
        return nullptr;
    }

    void Object::StoreComponent(const std::type_info& type, std::unique_ptr<IComponent> component)
    {
        if (!component)
            return;
        if (!firstType)
        {
            firstType = &type;
            firstOnHeap = component.release();
            return;
        }
        if (!more)
            more = std::make_unique<std::vector<ComponentSlot>>();
        more->push_back({&type, std::move(component)});
    }

    Name* Object::AttachName(const std::wstring& name)
    {
        return AttachName(std::wstring(name));
    }

    Name* Object::AttachName(std::wstring&& name)
    {
        return AttachName(InPlaceText{}, [&name] { return std::move(name); });
    }

    void Object::ReleaseFirst()
    {
        if (firstInline)
            std::destroy_at(InlineName());
        else if (firstType)
            delete firstOnHeap;
        firstOnHeap = nullptr;
        firstType = nullptr;
        firstInline = false;
    }

    void Object::ClearComponents()
    {
        more.reset();
        ReleaseFirst();
    }

    void Object::CloneComponentsOf(const Object& other)
    {
        // A name kept in the object is cloned into the copy's own storage; the clone is what
        // Name::Clone makes, a name without listeners.
        if (other.firstInline)
            AttachName(other.InlineName()->name);
        else if (other.firstType)
            StoreComponent(*other.firstType, std::unique_ptr<IComponent>(other.firstOnHeap->Clone(this)));
        if (!other.more)
            return;
        for (const ComponentSlot& slot : *other.more)
            StoreComponent(*slot.type, std::unique_ptr<IComponent>(slot.component->Clone(this)));
    }

    Object* Object::Clone() const
    {
        return new Object(*this);
    }

    void Object::Save(XML::Node& node) const
    {
        if (!HasComponent<Name>())
            return;
        node.AddAttribute(XML::Attribute(kNameAttribute, GetName()));
    }

    void Object::Load(const XML::Node& node)
    {
        std::wstring name;
        if (!node.GetAttributeValue(name, kNameAttribute))
            return;
        if (HasComponent<Name>())
            SetName(name);
        else
            AttachName(name);
    }

    const std::wstring& Object::GetName() const
    {
        // Readers compare the names of every attribute of an element: the name kept in the
        // object itself needs no search by type.
        if (firstInline)
            return InlineName()->name;
        return GetComponent<Name>()->name;
    }

    bool Object::SetName(const std::wstring& name)
    {
        return GetComponent<Name>()->SetName(name);
    }

    Name::Name(const std::wstring& name, Object* owner) : IComponent(owner), name(name)
    {
    }

    Name::Name(std::wstring&& name, Object* owner) : IComponent(owner), name(std::move(name))
    {
    }

    Name::Name(Name&& other, Object* newOwner) : IComponent(newOwner), name(std::move(other.name))
    {
        other.name_changed.MoveTo(name_changed);
    }

    Name::~Name() = default;

    Name* Name::Clone(Object* newOwner) const
    {
        return new Name(name, newOwner);
    }

    bool Name::SetName(const std::wstring& newName)
    {
        // Blends set the name they already hold in every frame: no copy for those.
        if (name == newName)
        {
            LogRename(name, name);
            return true;
        }
        const std::wstring old = std::move(name);
        name = newName;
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

    NamedObject::NamedObject(std::wstring&& name) : Object(std::move(name))
    {
    }

    NamedObject::NamedObject(const XML::Node& node) : Object(node)
    {
        SetDefaultName();
    }

    void NamedObject::SetDefaultName()
    {
        if (HasComponent<Name>())
            return;
        AttachName(DecimalText(GetObjectId()));
    }
}
