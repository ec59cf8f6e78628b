#pragma once

#include "engine/engine/core/Object.h"

#include <memory>

namespace Engine
{
    // Lets an object name itself as a shared pointer: it holds a weak pointer to its owner, and
    // only to its owner. A bound render target unbinds itself through it; the render-target
    // manager hands itself to the render-to-texture objects it makes.
    template <typename T>
    class SharedThisPtrComponent : public IComponent
    {
    public:
        // Keeps shared only when it points to owner itself; otherwise the component stays empty.
        SharedThisPtrComponent(std::shared_ptr<T> shared, Object* owner) : IComponent(owner)
        {
            if (shared && static_cast<const Object*>(shared.get()) == owner)
                self = shared;
        }

        // A clone belongs to another object, so it must not point back to this one's owner.
        SharedThisPtrComponent* Clone(Object* newOwner) const override
        {
            return new SharedThisPtrComponent(nullptr, newOwner);
        }

        std::shared_ptr<T> GetShared() const { return self.lock(); }

    private:
        std::weak_ptr<T> self;
    };
}
