#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace TestSupport
{
    // A fresh folder under the system's temporary folder, removed with everything in it when the
    // test ends. Tests write their fixture files into it by their on-disk (UTF-8) names.
    class TempFolder
    {
    public:
        TempFolder()
        {
            static std::atomic<int> counter{0};
            path = std::filesystem::temp_directory_path() /
                   ("mahjongg_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }

        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
            std::filesystem::remove_all(path, ignored);
        }

        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& Path() const { return path; }

        // The folder as a wide Windows-style path with a trailing separator, for mounting.
        std::wstring Root() const
        {
            const std::string text = path.string() + "/";
            return std::wstring(text.begin(), text.end());
        }

        std::filesystem::path Write(const std::string& relative, const std::string& bytes) const
        {
            const std::filesystem::path file = path / relative;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return file;
        }

        std::string Read(const std::string& relative) const
        {
            std::ifstream in(path / relative, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        bool Exists(const std::string& relative) const { return std::filesystem::exists(path / relative); }

    private:
        std::filesystem::path path;
    };
}
