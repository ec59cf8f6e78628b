#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace TestSupport
{
    // Lets a known number of threads meet. Proves that they run at the same time: with fewer
    // threads than parties nobody gets through. The deadline only keeps a broken build from
    // hanging the test run; no result depends on timing.
    class Rendezvous
    {
    public:
        explicit Rendezvous(int parties) : missing(parties) {}

        // True when every party arrived before the deadline.
        bool ArriveAndWait()
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (--missing <= 0)
                allHere.notify_all();
            return allHere.wait_for(lock, std::chrono::seconds(20), [this] { return missing <= 0; });
        }

    private:
        std::mutex mutex;
        std::condition_variable allHere;
        int missing;
    };
}
