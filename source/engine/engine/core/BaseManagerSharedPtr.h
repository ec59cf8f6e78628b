#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "platform/win32/thread/CriticalSection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    // A registry of shared objects keyed by each object's current name. It listens to the name of
    // every object it holds: a rename moves the entry, and a rename into a name the registry
    // already uses is refused by writing the old name back.
    //
    // T derives from Engine::Object and carries an Engine::Name component.
    template <typename T>
    class BaseManagerSharedPtr : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        BaseManagerSharedPtr() { InitializeCriticalSection(&registryLock); }

        // A copy holds the same objects and follows their renames too; it gets none of the
        // source's other connections.
        BaseManagerSharedPtr(const BaseManagerSharedPtr& other) : SigSlot::has_slots<SigSlot::multi_threaded_local>()
        {
            InitializeCriticalSection(&registryLock);
            AdoptEntriesOf(other);
        }

        BaseManagerSharedPtr& operator=(const BaseManagerSharedPtr& other)
        {
            if (this == &other)
                return *this;
            BaseManagerSharedPtr::Clear();
            AdoptEntriesOf(other);
            return *this;
        }

        ~BaseManagerSharedPtr() override
        {
            BaseManagerSharedPtr::Clear();
            DeleteCriticalSection(&registryLock);
        }

        // An empty pointer when nothing is registered under name.
        virtual std::shared_ptr<T> Get(const std::wstring& name) { return std::as_const(*this).Get(name); }

        virtual std::shared_ptr<T> Get(const std::wstring& name) const
        {
            Platform::CriticalSectionLock guard(registryLock);
            const auto found = objects.find(name);
            return found == objects.end() ? nullptr : found->second;
        }

        // Refuses an empty pointer and a name in use, even by the same object. Throws
        // Engine::error when the object has no name.
        virtual bool Add(std::shared_ptr<T> object)
        {
            if (!object)
                return false;
            Name* name = object->template GetComponent<Name>();
            Platform::CriticalSectionLock guard(registryLock);
            // Through the virtual table, so that a derived manager's own lookup takes part.
            if (std::as_const(*this).Get(name->name))
                return false;
            objects.emplace(name->name, object);
            name->name_changed.connect(this, &BaseManagerSharedPtr::onObjectRenamed, kFollowRenamesPriority);
            return true;
        }

        virtual bool Remove(const std::wstring& name)
        {
            std::shared_ptr<T> removed;
            {
                Platform::CriticalSectionLock guard(registryLock);
                const auto found = objects.find(name);
                if (found == objects.end())
                    return false;
                removed = std::move(found->second);
                objects.erase(found);
                StopFollowing(*removed);
            }
            // The object may die here, outside the lock, when the registry held its last pointer.
            return true;
        }

        // Refuses an object that merely shares the name of the stored one.
        virtual bool Remove(std::shared_ptr<T> object)
        {
            if (!object || !object->template HasComponent<Name>())
                return false;
            Platform::CriticalSectionLock guard(registryLock);
            const auto found = objects.find(object->GetName());
            if (found == objects.end() || found->second != object)
                return false;
            objects.erase(found);
            StopFollowing(*object);
            return true;
        }

        virtual void Clear()
        {
            std::map<std::wstring, std::shared_ptr<T>> removed;
            {
                Platform::CriticalSectionLock guard(registryLock);
                removed.swap(objects);
                for (auto& entry : removed)
                    StopFollowing(*entry.second);
            }
            // Objects released here may call back into this registry; it is consistent by now.
        }

        // All objects in ascending name order, compared code unit by code unit.
        virtual std::vector<std::shared_ptr<T>> GetAll() { return std::as_const(*this).GetAll(); }

        virtual std::vector<std::shared_ptr<T>> GetAll() const
        {
            Platform::CriticalSectionLock guard(registryLock);
            std::vector<std::shared_ptr<T>> all;
            all.reserve(objects.size());
            for (const auto& entry : objects)
                all.push_back(entry.second);
            return all;
        }

        // Moves the entry of a renamed object, or refuses the rename by writing oldName back into
        // the object's name. Always 0, so that later listeners see the outcome.
        int32_t onObjectRenamed(Object& object, const std::wstring& oldName, std::wstring& newName)
        {
            Platform::CriticalSectionLock guard(registryLock);
            const auto oldEntry = objects.find(oldName);
            const bool ours = oldEntry != objects.end() && static_cast<Object*>(oldEntry->second.get()) == &object;
            if (!ours || objects.find(newName) != objects.end())
            {
                newName = oldName;
                return 0;
            }
            std::shared_ptr<T> moved = std::move(oldEntry->second);
            objects.erase(oldEntry);
            objects.emplace(newName, std::move(moved));
            return 0;
        }

    private:
        static constexpr uint32_t kFollowRenamesPriority = 0x7FFFFFFF;

        void StopFollowing(T& object)
        {
            // An object whose components were taken by a move has no name left to listen to.
            if (object.template HasComponent<Name>())
                object.template GetComponent<Name>()->name_changed.disconnect(this);
        }

        void AdoptEntriesOf(const BaseManagerSharedPtr& other)
        {
            for (const std::shared_ptr<T>& object : other.GetAll())
            {
                Name* name = object->template GetComponent<Name>();
                Platform::CriticalSectionLock guard(registryLock);
                objects.emplace(name->name, object);
                name->name_changed.connect(this, &BaseManagerSharedPtr::onObjectRenamed, kFollowRenamesPriority);
            }
        }

        std::map<std::wstring, std::shared_ptr<T>> objects;
        mutable CRITICAL_SECTION registryLock;
    };

    // The same registry as a member of a class that should not expose the slot machinery: the
    // registry operations are offered again, and derived members may override them.
    template <typename T>
    class BaseManagerSharedPtrMember : protected BaseManagerSharedPtr<T>
    {
        using Registry = BaseManagerSharedPtr<T>;

    public:
        std::shared_ptr<T> Get(const std::wstring& name) override { return Registry::Get(name); }
        std::shared_ptr<T> Get(const std::wstring& name) const override { return Registry::Get(name); }
        bool Add(std::shared_ptr<T> object) override { return Registry::Add(std::move(object)); }
        bool Remove(const std::wstring& name) override { return Registry::Remove(name); }
        bool Remove(std::shared_ptr<T> object) override { return Registry::Remove(std::move(object)); }
        void Clear() override { Registry::Clear(); }
        std::vector<std::shared_ptr<T>> GetAll() override { return Registry::GetAll(); }
        std::vector<std::shared_ptr<T>> GetAll() const override { return Registry::GetAll(); }
    };
}
