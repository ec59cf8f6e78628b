/*
 * Stores an error's text and echoes it while constructing.
 */
#include "engine/engine/core/Error.h"

#include "platform/win32/system/DebugOutput.h"

namespace Engine
{
    error::error(const std::wstring& text) : message(text)
    {
        // Output stops at an embedded null.
        OutputDebugStringW(message.c_str());
    }
}
