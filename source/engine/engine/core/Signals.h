#pragma once

#include "platform/win32/thread/CriticalSection.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// Signals and slots. A signal is a member of the class that emits it; a slot is a member function
// of a class derived from has_slots. Both ends know each other, so whichever dies first takes its
// connections with it. Connections are called in ascending priority (unsigned, 0x7FFFFFFF being
// the ordinary one) and an emission stops at the first slot that answers 1.
namespace SigSlot
{
    // One re-entrant lock per signal and per slot owner. A copy gets a lock of its own and
    // assignment keeps it: a lock is never shared between two objects.
    class multi_threaded_local
    {
    public:
        multi_threaded_local();
        multi_threaded_local(const multi_threaded_local&);
        multi_threaded_local& operator=(const multi_threaded_local&) { return *this; }
        virtual ~multi_threaded_local();

        virtual void lock() const;
        virtual void unlock() const;

    private:
        mutable CRITICAL_SECTION criticalSection;
        bool initialised = false;
    };

    // Holds a signal's or an owner's lock for one scope, exceptions included. The policy's own
    // lock is called directly: the object may be a slot owner of another thread that is still
    // being built or torn down, and a class deriving from has_slots may have a lock() of its own.
    template <class mt_policy>
    class lock_scope
    {
    public:
        explicit lock_scope(const mt_policy* object) : object(object) { this->object->mt_policy::lock(); }
        ~lock_scope() { object->mt_policy::unlock(); }
        lock_scope(const lock_scope&) = delete;
        lock_scope& operator=(const lock_scope&) = delete;

    private:
        const mt_policy* object;
    };

    namespace detail
    {
        // Taken before any signal or owner lock by every operation that changes both ends of a
        // connection. Signal-side work nests signal then owner, owner-side work owner then
        // signal; with this lock in front the two can never wait for each other.
        CRITICAL_SECTION& connection_graph_section();
    }

    template <class mt_policy = multi_threaded_local>
    class has_slots;

    template <class mt_policy, class... Args>
    class _signal_base_n;

    template <class mt_policy = multi_threaded_local>
    class _signal_base : public mt_policy
    {
    public:
        virtual bool has_connections() const = 0;
        // Removes the owner's connections without touching the owner; only the owner's own
        // disconnect_all calls it.
        virtual void drop_target(has_slots<mt_policy>* owner) = 0;
        // Appends, unsorted, a copy of each of old_owner's connections bound to new_owner; only
        // the owner's copy construction calls it.
        virtual void duplicate_target(const has_slots<mt_policy>* old_owner, has_slots<mt_policy>* new_owner) = 0;
    };

    // Base of every slot owner: it remembers the signals connected to it and leaves them all when
    // it dies. A derived copy constructor chooses between the copying base constructor (the copy
    // listens wherever the source does) and the default one (the copy listens nowhere).
    template <class mt_policy>
    class has_slots : public mt_policy
    {
    public:
        has_slots() = default;
        has_slots(const has_slots& source);
        // Connections belong to the object, not to its value: assignment keeps them as they are.
        has_slots& operator=(const has_slots&) { return *this; }
        ~has_slots() override { disconnect_all(); }

        void disconnect_all();

    private:
        template <class, class...>
        friend class _signal_base_n;

        void signal_connect(_signal_base<mt_policy>* signal);
        void signal_disconnect(_signal_base<mt_policy>* signal);

        std::set<_signal_base<mt_policy>*> connectedSignals;
    };

    // A connection record. It lives in one signal's list; an emission that began before its removal
    // may still hold it, and skips it once the flag says it is gone.
    class _connection_base
    {
    public:
        explicit _connection_base(uint32_t priority) : priority(priority) {}
        virtual ~_connection_base() = default;

        uint32_t get_priority() const { return priority; }
        bool is_connected() const { return connected.load(std::memory_order_acquire); }
        void mark_disconnected() { connected.store(false, std::memory_order_release); }

    private:
        const uint32_t priority;
        std::atomic<bool> connected{true};
    };

    template <class mt_policy, class... Args>
    class _connection_base_n : public _connection_base
    {
    public:
        using _connection_base::_connection_base;

        virtual has_slots<mt_policy>* get_target() const = 0;
        virtual int32_t emit(Args... args) const = 0;
        virtual std::unique_ptr<_connection_base_n> clone() const = 0;
        virtual std::unique_ptr<_connection_base_n> duplicate(has_slots<mt_policy>* new_owner) const = 0;
    };

    template <class T, class mt_policy, class... Args>
    class _connection_n final : public _connection_base_n<mt_policy, Args...>
    {
    public:
        using member_type = int32_t (T::*)(Args...);

        _connection_n(uint32_t priority, T* target, has_slots<mt_policy>* owner, member_type member)
            : _connection_base_n<mt_policy, Args...>(priority), target(target), owner(owner), member(member)
        {
        }

        has_slots<mt_policy>* get_target() const override { return owner; }

        int32_t emit(Args... args) const override { return (target->*member)(std::forward<Args>(args)...); }

        std::unique_ptr<_connection_base_n<mt_policy, Args...>> clone() const override
        {
            return std::make_unique<_connection_n>(this->get_priority(), target, owner, member);
        }

        std::unique_ptr<_connection_base_n<mt_policy, Args...>> duplicate(
            has_slots<mt_policy>* new_owner) const override
        {
            return std::make_unique<_connection_n>(this->get_priority(), as_target(new_owner), new_owner, member);
        }

    private:
        // The new owner is still inside its has_slots copy constructor, so its T part does not
        // exist yet: the cast only fixes the address the slots are called on later.
        __attribute__((no_sanitize("vptr"))) static T* as_target(has_slots<mt_policy>* new_owner)
        {
            return static_cast<T*>(new_owner);
        }

        T* target;
        // The target as its has_slots base, kept from the moment of connection: an owner being
        // torn down compares against this without converting a half-destroyed T.
        has_slots<mt_policy>* owner;
        member_type member;
    };

    struct connection_priority_less
    {
        template <class record_handle>
        bool operator()(const record_handle& a, const record_handle& b) const
        {
            return a->get_priority() < b->get_priority();
        }
    };

    template <class mt_policy, class... Args>
    class _signal_base_n : public _signal_base<mt_policy>
    {
    public:
        using connection_type = _connection_base_n<mt_policy, Args...>;
        using connections_list = std::vector<std::shared_ptr<connection_type>>;

        _signal_base_n() = default;
        _signal_base_n(const _signal_base_n& source);
        // Connections belong to the signal, not to its value: assignment keeps them as they are.
        _signal_base_n& operator=(const _signal_base_n&) { return *this; }
        ~_signal_base_n() override { disconnect_all(); }

        // The slot may be declared by a base of the target's class; it is then called through
        // that base, as declared.
        template <class T, class U>
        void connect(T* target, int32_t (U::*member)(Args...), const uint32_t& priority = 0x7FFFFFFF);

        // Inline up to the slot count: most emissions find no slot, and a call would cost more
        // than the test.
        void emit(Args... args) const
        {
            if (count.load(std::memory_order_acquire) != 0)
                emit_to_slots(std::forward<Args>(args)...);
        }
        void disconnect(has_slots<mt_policy>* owner);
        void disconnect_all();

        bool has_connections() const override;
        void drop_target(has_slots<mt_policy>* owner) override;
        void duplicate_target(const has_slots<mt_policy>* old_owner, has_slots<mt_policy>* new_owner) override;

    private:
        void emit_to_slots(Args... args) const;
        void insert(std::shared_ptr<connection_type> record);
        connections_list snapshot() const;
        bool remove_target(const has_slots<mt_policy>* owner);
        void reserve_one_more();
        // Called under the signal's lock after every change of the list.
        void publish_count() { count.store(connections.size(), std::memory_order_release); }

        connections_list connections;
        // The list's length, readable without the lock: most signals have no slot most of the
        // time, and an emission with nothing to call should cost no lock and no copy.
        std::atomic<std::size_t> count{0};
    };

    template <class mt_policy = multi_threaded_local>
    class signal0 : public _signal_base_n<mt_policy>
    {
    };

    template <class A1, class mt_policy = multi_threaded_local>
    class signal1 : public _signal_base_n<mt_policy, A1>
    {
    };

    template <class A1, class A2, class mt_policy = multi_threaded_local>
    class signal2 : public _signal_base_n<mt_policy, A1, A2>
    {
    };

    template <class A1, class A2, class A3, class mt_policy = multi_threaded_local>
    class signal3 : public _signal_base_n<mt_policy, A1, A2, A3>
    {
    };

    template <class A1, class A2, class A3, class A4, class mt_policy = multi_threaded_local>
    class signal4 : public _signal_base_n<mt_policy, A1, A2, A3, A4>
    {
    };

    template <class A1, class A2, class A3, class A4, class A5, class mt_policy = multi_threaded_local>
    class signal5 : public _signal_base_n<mt_policy, A1, A2, A3, A4, A5>
    {
    };

    template <class A1, class A2, class A3, class A4, class A5, class A6, class mt_policy = multi_threaded_local>
    class signal6 : public _signal_base_n<mt_policy, A1, A2, A3, A4, A5, A6>
    {
    };

    template <class A1, class A2, class A3, class A4, class A5, class A6, class A7,
              class mt_policy = multi_threaded_local>
    class signal7 : public _signal_base_n<mt_policy, A1, A2, A3, A4, A5, A6, A7>
    {
    };

    // The fixed-arity names of the machinery, the policy always last.
    template <class mt_policy = multi_threaded_local>
    using _signal_base0 = _signal_base_n<mt_policy>;
    template <class A1, class mt_policy = multi_threaded_local>
    using _signal_base1 = _signal_base_n<mt_policy, A1>;
    template <class A1, class A2, class mt_policy = multi_threaded_local>
    using _signal_base2 = _signal_base_n<mt_policy, A1, A2>;
    template <class A1, class A2, class A3, class mt_policy = multi_threaded_local>
    using _signal_base3 = _signal_base_n<mt_policy, A1, A2, A3>;
    template <class A1, class A2, class A3, class A4, class mt_policy = multi_threaded_local>
    using _signal_base4 = _signal_base_n<mt_policy, A1, A2, A3, A4>;
    template <class A1, class A2, class A3, class A4, class A5, class mt_policy = multi_threaded_local>
    using _signal_base5 = _signal_base_n<mt_policy, A1, A2, A3, A4, A5>;
    template <class A1, class A2, class A3, class A4, class A5, class A6, class mt_policy = multi_threaded_local>
    using _signal_base6 = _signal_base_n<mt_policy, A1, A2, A3, A4, A5, A6>;
    template <class A1, class A2, class A3, class A4, class A5, class A6, class A7,
              class mt_policy = multi_threaded_local>
    using _signal_base7 = _signal_base_n<mt_policy, A1, A2, A3, A4, A5, A6, A7>;

    template <class mt_policy = multi_threaded_local>
    using _connection_base0 = _connection_base_n<mt_policy>;
    template <class A1, class mt_policy = multi_threaded_local>
    using _connection_base1 = _connection_base_n<mt_policy, A1>;
    template <class A1, class A2, class mt_policy = multi_threaded_local>
    using _connection_base2 = _connection_base_n<mt_policy, A1, A2>;
    template <class A1, class A2, class A3, class mt_policy = multi_threaded_local>
    using _connection_base3 = _connection_base_n<mt_policy, A1, A2, A3>;
    template <class A1, class A2, class A3, class A4, class mt_policy = multi_threaded_local>
    using _connection_base4 = _connection_base_n<mt_policy, A1, A2, A3, A4>;
    template <class A1, class A2, class A3, class A4, class A5, class mt_policy = multi_threaded_local>
    using _connection_base5 = _connection_base_n<mt_policy, A1, A2, A3, A4, A5>;
    template <class A1, class A2, class A3, class A4, class A5, class A6, class mt_policy = multi_threaded_local>
    using _connection_base6 = _connection_base_n<mt_policy, A1, A2, A3, A4, A5, A6>;
    template <class A1, class A2, class A3, class A4, class A5, class A6, class A7,
              class mt_policy = multi_threaded_local>
    using _connection_base7 = _connection_base_n<mt_policy, A1, A2, A3, A4, A5, A6, A7>;

    template <class T, class mt_policy = multi_threaded_local>
    using _connection0 = _connection_n<T, mt_policy>;
    template <class T, class A1, class mt_policy = multi_threaded_local>
    using _connection1 = _connection_n<T, mt_policy, A1>;
    template <class T, class A1, class A2, class mt_policy = multi_threaded_local>
    using _connection2 = _connection_n<T, mt_policy, A1, A2>;
    template <class T, class A1, class A2, class A3, class mt_policy = multi_threaded_local>
    using _connection3 = _connection_n<T, mt_policy, A1, A2, A3>;
    template <class T, class A1, class A2, class A3, class A4, class mt_policy = multi_threaded_local>
    using _connection4 = _connection_n<T, mt_policy, A1, A2, A3, A4>;
    template <class T, class A1, class A2, class A3, class A4, class A5, class mt_policy = multi_threaded_local>
    using _connection5 = _connection_n<T, mt_policy, A1, A2, A3, A4, A5>;
    template <class T, class A1, class A2, class A3, class A4, class A5, class A6,
              class mt_policy = multi_threaded_local>
    using _connection6 = _connection_n<T, mt_policy, A1, A2, A3, A4, A5, A6>;
    template <class T, class A1, class A2, class A3, class A4, class A5, class A6, class A7,
              class mt_policy = multi_threaded_local>
    using _connection7 = _connection_n<T, mt_policy, A1, A2, A3, A4, A5, A6, A7>;

    // ---- has_slots ----

    template <class mt_policy>
    has_slots<mt_policy>::has_slots(const has_slots& source) : mt_policy(source)
    {
        // The source is not locked: the graph lock already keeps every signal and owner still.
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        try
        {
            for (_signal_base<mt_policy>* signal : source.connectedSignals)
            {
                connectedSignals.insert(signal);
                signal->duplicate_target(&source, this);
            }
        }
        catch (...)
        {
            // No destructor runs for a half-built owner: leave no signal pointing at it.
            disconnect_all();
            throw;
        }
    }

    template <class mt_policy>
    void has_slots<mt_policy>::disconnect_all()
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        for (_signal_base<mt_policy>* signal : connectedSignals)
            signal->drop_target(this);
        connectedSignals.clear();
    }

    template <class mt_policy>
    void has_slots<mt_policy>::signal_connect(_signal_base<mt_policy>* signal)
    {
        lock_scope<mt_policy> lock(this);
        connectedSignals.insert(signal);
    }

    template <class mt_policy>
    void has_slots<mt_policy>::signal_disconnect(_signal_base<mt_policy>* signal)
    {
        lock_scope<mt_policy> lock(this);
        connectedSignals.erase(signal);
    }

    // ---- signals ----

    template <class mt_policy, class... Args>
    _signal_base_n<mt_policy, Args...>::_signal_base_n(const _signal_base_n& source) : _signal_base<mt_policy>(source)
    {
        // The source is not locked: the graph lock already keeps every signal and owner still.
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        try
        {
            connections.reserve(source.connections.size());
            for (const auto& record : source.connections)
            {
                std::shared_ptr<connection_type> copy = record->clone();
                record->get_target()->signal_connect(this);
                connections.push_back(std::move(copy));
            }
            publish_count();
        }
        catch (...)
        {
            // No destructor runs for a half-built signal: leave no owner pointing at it.
            disconnect_all();
            throw;
        }
    }

    template <class mt_policy, class... Args>
    template <class T, class U>
    void _signal_base_n<mt_policy, Args...>::connect(T* target, int32_t (U::*member)(Args...), const uint32_t& priority)
    {
        static_assert(std::is_base_of_v<has_slots<mt_policy>, T>, "a slot's owner must derive from has_slots");
        static_assert(std::is_base_of_v<U, T>, "a slot must be a member of its owner's class or of one of its bases");

        // Calling a base's slot through the base itself, rather than through a member pointer
        // converted to the derived class, keeps the call exactly as declared. A base that is no
        // slot owner of its own can not stand as the target, so the derived class does then.
        using slot_class = std::conditional_t<std::is_base_of_v<has_slots<mt_policy>, U>, U, T>;
        slot_class* const slot_target = target;
        has_slots<mt_policy>* const owner = target;
        insert(std::make_shared<_connection_n<slot_class, mt_policy, Args...>>(priority, slot_target, owner, member));
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::emit_to_slots(Args... args) const
    {
        // Slots run on a copy of the list and without any lock held, so they may connect,
        // disconnect, emit or destroy anything, this signal and its owner included.
        const connections_list calls = snapshot();
        for (const auto& record : calls)
        {
            if (!record->is_connected())
                continue;
            if (record->emit(args...) == 1)
                return;
        }
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::disconnect(has_slots<mt_policy>* owner)
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        if (remove_target(owner))
            owner->signal_disconnect(this);
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::disconnect_all()
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        connections_list removed;
        removed.swap(connections);
        publish_count();
        for (const auto& record : removed)
        {
            record->mark_disconnected();
            record->get_target()->signal_disconnect(this);
        }
    }

    template <class mt_policy, class... Args>
    bool _signal_base_n<mt_policy, Args...>::has_connections() const
    {
        // The count is published under the lock after every change, so reading it answers as the
        // list did at that moment, without taking the lock.
        return count.load(std::memory_order_acquire) != 0;
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::drop_target(has_slots<mt_policy>* owner)
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        remove_target(owner);
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::duplicate_target(const has_slots<mt_policy>* old_owner,
                                                              has_slots<mt_policy>* new_owner)
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        // Only the records that were there before: the duplicates go behind them.
        const std::size_t existing = connections.size();
        for (std::size_t index = 0; index < existing; ++index)
        {
            if (connections[index]->get_target() != old_owner)
                continue;
            reserve_one_more();
            connections.push_back(std::shared_ptr<connection_type>(connections[index]->duplicate(new_owner)));
        }
        publish_count();
    }

    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::insert(std::shared_ptr<connection_type> record)
    {
        Platform::CriticalSectionLock graph(detail::connection_graph_section());
        lock_scope<mt_policy> lock(this);
        // Everything that can throw comes before the record enters the list, so a failure
        // leaves the signal and the owner as they were.
        reserve_one_more();
        record->get_target()->signal_connect(this);
        // The list is in order unless an owner's copy appended its duplicates; in order, the place
        // after the last record of equal priority is where the stable sort would put the new one,
        // without sorting the whole list on every connect.
        const connection_priority_less less;
        if (std::is_sorted(connections.begin(), connections.end(), less))
        {
            const auto place = std::upper_bound(connections.begin(), connections.end(), record, less);
            connections.insert(place, std::move(record));
        }
        else
        {
            connections.push_back(std::move(record));
            std::stable_sort(connections.begin(), connections.end(), less);
        }
        publish_count();
    }

    template <class mt_policy, class... Args>
    auto _signal_base_n<mt_policy, Args...>::snapshot() const -> connections_list
    {
        lock_scope<mt_policy> lock(this);
        return connections;
    }

    // Removes every record of the owner, walking from the back so that the places still to be
    // visited do not move. Answers whether there was any.
    template <class mt_policy, class... Args>
    bool _signal_base_n<mt_policy, Args...>::remove_target(const has_slots<mt_policy>* owner)
    {
        bool removed = false;
        for (std::size_t index = connections.size(); index-- > 0;)
        {
            if (connections[index]->get_target() != owner)
                continue;
            connections[index]->mark_disconnected();
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
            removed = true;
        }
        publish_count();
        return removed;
    }

    // Growing the list ahead of an append keeps the append itself from throwing.
    template <class mt_policy, class... Args>
    void _signal_base_n<mt_policy, Args...>::reserve_one_more()
    {
        if (connections.size() < connections.capacity())
            return;
        connections.reserve(std::max<std::size_t>(4, connections.capacity() * 2));
    }
}
