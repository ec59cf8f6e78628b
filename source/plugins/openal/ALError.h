#pragma once

#include <string>

namespace OpenAL
{
    // The name of an OpenAL error code.
    std::wstring GetALErrorString(int code);

    // Reads OpenAL's error; when there is one, writes it as an error line under the method's name.
    // Returns the code.
    int CheckALError(const wchar_t* method);
}
