#pragma once

#include "engine/engine/core/Error.h"

#include <functional>
#include <string>

namespace TestSupport
{
    // The message of the Engine::error the call throws, or "(no error)".
    inline std::wstring ErrorMessageOf(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const Engine::error& e)
        {
            return e.message;
        }
        return L"(no error)";
    }
}
