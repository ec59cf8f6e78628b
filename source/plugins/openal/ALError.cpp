/*
 * One function names OpenAL error codes, the other fetches the pending error, logs it with that
 * name and hands the code back.
 */
#include "plugins/openal/ALError.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/enums/FoundationEnums.h"

#include <AL/al.h>

namespace OpenAL
{
    std::wstring GetALErrorString(int code)
    {
        switch (code)
        {
        case AL_NO_ERROR:
            return L"AL_NO_ERROR";
        case AL_INVALID_NAME:
            return L"AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return L"AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return L"AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return L"AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return L"AL_OUT_OF_MEMORY";
        default:
            return L"no such error code";
        }
    }

    int CheckALError(const wchar_t* method)
    {
        // Reading the error also clears it in OpenAL, so this call takes it away from later
        // checks.
        const ALenum code = alGetError();
        if (code == AL_NO_ERROR)
            return code;
        using Engine::Log;
        // The level and console tests gate only the log line; the caller gets the code whether or
        // not anything is written.
        if (Log::ReportingLevel(Engine::LogLevel::ERR) >= Engine::LogThreshold::L0 && Log::ToConsole())
            Log(Engine::LogLevel::ERR, Engine::LogThreshold::L0).Begin(nullptr)
                << method << L" OpenAL Error occured: " << GetALErrorString(code) << L" Nr: " << code;
        return code;
    }
}
