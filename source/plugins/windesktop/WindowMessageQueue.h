#pragma once

#include "platform/win32/thread/CriticalSection.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

namespace Input
{
    // One window message as the desktop window's message signal delivers it.
    struct WindowMessageRecord
    {
        HWND window = nullptr;
        uint32_t message = 0;
        uint32_t wParam = 0;
        int32_t lParam = 0;
    };

    // The messages an input has received and not yet turned into events. The window's message
    // thread appends while the input step, which may run as a worker, takes them out; each side
    // holds the lock only for its own short step, never while events are signalled.
    class WindowMessageQueue
    {
    public:
        WindowMessageQueue() { InitializeCriticalSection(&lock); }
        ~WindowMessageQueue() { DeleteCriticalSection(&lock); }

        WindowMessageQueue(const WindowMessageQueue&) = delete;
        WindowMessageQueue& operator=(const WindowMessageQueue&) = delete;

        void Append(const WindowMessageRecord& record)
        {
            const Platform::CriticalSectionLock hold(lock);
            records.push_back(record);
        }

        // Everything queued, in order; the queue is empty afterwards.
        std::vector<WindowMessageRecord> TakeAll()
        {
            std::vector<WindowMessageRecord> taken;
            const Platform::CriticalSectionLock hold(lock);
            taken.swap(records);
            return taken;
        }

    private:
        CRITICAL_SECTION lock;
        std::vector<WindowMessageRecord> records;
    };
}
