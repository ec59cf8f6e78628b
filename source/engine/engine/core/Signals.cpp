/*
 * Supplies the locks behind signals and slot owners: a critical section per object, created and
 * deleted with it, and one process-wide section for changes to the connection graph.
 */
#include "engine/engine/core/Signals.h"

namespace SigSlot
{
    multi_threaded_local::multi_threaded_local()
    {
        InitializeCriticalSection(&criticalSection);
        initialised = true;
    }

    // Delegating to the default constructor initialises a fresh section, since a CRITICAL_SECTION
    // must not be copied.
    multi_threaded_local::multi_threaded_local(const multi_threaded_local&) : multi_threaded_local()
    {
    }

    multi_threaded_local::~multi_threaded_local()
    {
        if (!initialised)
            return;
        DeleteCriticalSection(&criticalSection);
        initialised = false;
    }

    void multi_threaded_local::lock() const
    {
        if (initialised)
            EnterCriticalSection(&criticalSection);
    }

    void multi_threaded_local::unlock() const
    {
        if (initialised)
            LeaveCriticalSection(&criticalSection);
    }

    namespace detail
    {
        CRITICAL_SECTION& connection_graph_section()
        {
            // Never freed: signals and owners with static storage may be torn down at exit
            // after a static lock would already be gone.
            static CRITICAL_SECTION* const section = [] {
                // The local static runs this once, on the first call, so signals built during
                // static initialisation find the section ready.
                auto* created = new CRITICAL_SECTION;
                InitializeCriticalSection(created);
                return created;
            }();
            return *section;
        }
    }
}
