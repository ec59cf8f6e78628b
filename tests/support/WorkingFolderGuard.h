#pragma once

#include <filesystem>

namespace TestSupport
{
    // Puts the working folder back however a test that changes it ends.
    class WorkingFolderGuard
    {
    public:
        WorkingFolderGuard() : saved(std::filesystem::current_path()) {}
        ~WorkingFolderGuard() { std::filesystem::current_path(saved); }

        WorkingFolderGuard(const WorkingFolderGuard&) = delete;
        WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

    private:
        const std::filesystem::path saved;
    };
}
