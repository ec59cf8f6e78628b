#pragma once

#include "game/menues/MenuManager.h"
#include "platform/win32/thread/CriticalSection.h"

namespace Menues
{
    // Holds the lock of the manager's steps for a scope, for entry points that may come from the
    // input step; without a manager it holds nothing.
    struct StepGuard
    {
        explicit StepGuard(MenuManager* manager) : section(manager ? &manager->GetStepLock() : nullptr)
        {
            if (section)
                EnterCriticalSection(section);
        }
        ~StepGuard()
        {
            if (section)
                LeaveCriticalSection(section);
        }
        StepGuard(const StepGuard&) = delete;
        StepGuard& operator=(const StepGuard&) = delete;
        CRITICAL_SECTION* section;
    };
}
