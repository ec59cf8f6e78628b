#pragma once

#include <string>

namespace Engine
{
    // The one exception type for fatal errors. It is deliberately not derived from
    // std::exception: callers catch it by reference and read the wide message directly.
    class error
    {
    public:
        // Writes the message to the debugger output at once, so a fatal error is visible even
        // when nobody catches it.
        explicit error(const std::wstring& message);

        std::wstring message;
    };
}
