#pragma once

#include <filesystem>
#include <string>

namespace TestSupport
{
    // Folders of the source and build trees reach the tests as paths relative to the test
    // executable: an absolute path compiled in would differ between clones and miss the compiler
    // cache. This turns such a path into an absolute one, wherever the test runs from.
    inline std::string BesideTestExecutable(const std::string& relative)
    {
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        std::string absolute = (folder / relative).lexically_normal().string();
        // Callers append file names straight to folder paths.
        if (!relative.empty() && relative.back() == '/' && absolute.back() != '/')
            absolute += '/';
        return absolute;
    }
}
