#pragma once

#include "engine/engine/debug/Log.h"

#include <mutex>
#include <string>

namespace Engine
{
    // The log of one unit of the engine: its category and its own file beside "Logs\log.log".
    // The file is opened when the first line wants it and kept until the process ends, since
    // units still log while statics are torn down.
    class UnitLog
    {
    public:
        UnitLog(std::wstring category, std::wstring fileName)
            : category(std::move(category)), fileName(std::move(fileName))
        {
        }

        UnitLog(const UnitLog&) = delete;
        UnitLog& operator=(const UnitLog&) = delete;

        const std::wstring& GetCategory() const { return category; }

        LogOutput* GetOutput() const
        {
            std::call_once(opened, [this] { output = new Output2FILEStream(fileName); });
            return output;
        }

        bool IsWanted(int level, int verbosity) const { return Log::IsWanted(level, verbosity, category); }

        // One line of the pieces in order, built only when the category wants it.
        template <typename... Pieces>
        void Write(int level, int verbosity, const Pieces&... pieces) const
        {
            if (!IsWanted(level, verbosity))
                return;
            Log line(level, verbosity, category);
            line.Begin(GetOutput());
            (line << ... << pieces);
        }

    private:
        const std::wstring category;
        const std::wstring fileName;
        mutable std::once_flag opened;
        mutable LogOutput* output = nullptr;
    };
}
