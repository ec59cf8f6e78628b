#pragma once

#include <string>

namespace Engine
{
    // Where the log files named "Logs\..." go: "Logs" (beside the working folder) until the
    // program names another folder, before the first log file opens.
    void SetLogFolder(const std::wstring& folder);
    const std::wstring& GetLogFolder();
}
