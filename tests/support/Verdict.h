#pragma once

#include <cstdio>
#include <initializer_list>

namespace TestSupport
{
    struct Condition
    {
        const char* what;
        bool holds;
    };

    // Whether every condition holds. A child of a death test folds its conditions into one exit
    // code; each one that fails is written to standard error, which the test shows, so that a
    // failure says what broke.
    inline bool AllHold(std::initializer_list<Condition> conditions)
    {
        bool all = true;
        for (const Condition& condition : conditions)
        {
            if (condition.holds)
                continue;
            std::fprintf(stderr, "Failed: %s\n", condition.what);
            all = false;
        }
        return all;
    }
}
