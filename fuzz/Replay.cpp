// The program the fuzz targets become without libFuzzer: fuzz_replay TARGET FILE_OR_FOLDER... runs
// the named target once over each file it is given, folders searched recursively in name order, so
// that the corpora and every input that once failed are replayed by the ordinary test run. A
// failure is whatever ends the process (a sanitizer report, an uncaught exception, an abort) or a
// file that can not be read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Each target's entry point, by the name its batch gives it.
#define MAHJONGG_FUZZ_TARGET(name) extern "C" int MahjonggFuzz_##name(const uint8_t* data, size_t size);
#include "FuzzTargetList.h"
#undef MAHJONGG_FUZZ_TARGET

namespace
{
    namespace fs = std::filesystem;

    using EntryPoint = int (*)(const uint8_t* data, size_t size);

    struct Target
    {
        std::string_view name;
        EntryPoint run;
    };

    constexpr Target kTargets[] = {
#define MAHJONGG_FUZZ_TARGET(name) {#name, &MahjonggFuzz_##name},
#include "FuzzTargetList.h"
#undef MAHJONGG_FUZZ_TARGET
    };

    EntryPoint find(std::string_view name)
    {
        for (const Target& target : kTargets)
        {
            if (target.name == name)
                return target.run;
        }
        return nullptr;
    }

    // Files whose names start with a dot (".keep") hold no input.
    bool isInput(const fs::path& path)
    {
        return path.filename().string().rfind('.', 0) != 0;
    }

    bool collect(const fs::path& path, std::vector<fs::path>& files)
    {
        std::error_code error;
        if (fs::is_regular_file(path, error))
        {
            files.push_back(path);
            return true;
        }
        if (!fs::is_directory(path, error))
            return false;
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
        {
            if (entry.is_regular_file() && isInput(entry.path()))
                found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
        return !error;
    }

    bool run(EntryPoint target, const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return false;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return false;
        // libFuzzer never hands an empty input over as a null pointer; neither does this.
        static const uint8_t empty = 0;
        const uint8_t* const data = bytes.empty() ? &empty : reinterpret_cast<const uint8_t*>(bytes.data());
        target(data, bytes.size());
        return true;
    }
}

int main(int argc, char** argv)
{
    const EntryPoint target = argc >= 2 ? find(argv[1]) : nullptr;
    if (argc < 3 || !target)
    {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FILE_OR_FOLDER...\ntargets:");
        for (const Target& known : kTargets)
            std::fprintf(stderr, " %.*s", static_cast<int>(known.name.size()), known.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::string name = std::string("fuzz_replay ") + argv[1];
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i)
    {
        if (!collect(argv[i], files))
        {
            std::fprintf(stderr, "%s: %s is neither a readable file nor a folder\n", name.c_str(), argv[i]);
            return 1;
        }
    }
    for (const fs::path& file : files)
    {
        // Named before the run, so that the file is known when the run takes the process down.
        std::fprintf(stderr, "%s: %s\n", name.c_str(), file.string().c_str());
        if (!run(target, file))
        {
            std::fprintf(stderr, "%s: can not read %s\n", name.c_str(), file.string().c_str());
            return 1;
        }
    }
    std::printf("%s: ran %zu files\n", name.c_str(), files.size());
    return 0;
}
