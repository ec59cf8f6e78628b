/*
 * Starts the clock lazily: the first read takes the tick count unless an assignment has already
 * set a value.
 */
#include "engine/render/texture/TextureSettings.h"

#include "platform/win32/system/Clock.h"

namespace Engine
{
    TextureClock::operator uint32_t() const
    {
        if (!started.load(std::memory_order_acquire))
        {
            uint32_t expected = 0;
            // Only a zero is exchanged, so a nonzero value stored by a concurrent assignment
            // survives.
            value.compare_exchange_strong(expected, static_cast<uint32_t>(GetTickCount()));
            started.store(true, std::memory_order_release);
        }
        return value.load();
    }

    TextureClock& TextureClock::operator=(uint32_t milliseconds)
    {
        value.store(milliseconds);
        started.store(true, std::memory_order_release);
        return *this;
    }
}
