#pragma once

#include <atomic>
#include <cstdint>

namespace Engine
{
    // Process-wide texture settings. "Init.ini", the command line and the program entry set
    // them before any texture exists; textures only read them.
    struct TextureSettings
    {
        static inline std::atomic<bool> SUSPEND_ON_TEX_CREATE{false};
        static inline std::atomic<bool> SUSPEND_ON_TEX_LOAD{false};
        static inline std::atomic<bool> DEFAULT_AUTO_SUSPEND{false};
        static inline std::atomic<uint32_t> DEFAULT_AUTO_SUSPEND_TIME{5000};
        static inline std::atomic<bool> MODIFY_INTERNAL_TIMER_ON_RESUME{true};
        // A texture is suspended automatically only when its own slot mask shares a bit with this.
        static inline std::atomic<uint32_t> ACTIVE_AUTO_SUSPEND_SLOTS{0xFFFFFFFFu};
    };

    // The textures' millisecond clock. Textures read it for their auto-suspend bookkeeping; only
    // the program entry and the game's quality timer move it, so time stands still for textures
    // between those moments. Before anyone sets it, the first read takes the tick count.
    class TextureClock
    {
    public:
        operator uint32_t() const;
        TextureClock& operator=(uint32_t milliseconds);

    private:
        mutable std::atomic<uint32_t> value{0};
        mutable std::atomic<bool> started{false};
    };
}
