#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <atomic>

namespace Platform
{
    // The reference count of the Direct3D objects: made with one reference, destroyed when
    // Release drops the last. Derived keeps its destructor private and befriends this.
    template <typename Derived>
    class RefCounted
    {
    public:
        ULONG AddRef() { return ++references; }

        ULONG Release()
        {
            const ULONG left = --references;
            if (left == 0)
                delete static_cast<Derived*>(this);
            return left;
        }

    protected:
        RefCounted() = default;
        ~RefCounted() = default;

    private:
        std::atomic<ULONG> references{1};
    };
}
