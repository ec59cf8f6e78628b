#pragma once

#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine
{
    class IFileSystem;

    namespace XML
    {
        class Node;
    }
}

// What every fuzz target shares: a quiet, fixed engine around the reader under test, and the ways
// the raw input becomes a document, a text or a file in a mounted folder. Every target calls
// Prepare first; it does its work once per process.
namespace FuzzSupport
{
    // Registers the folder and archive file systems, empties the mount list, silences the log
    // (MAHJONGG_FUZZ_LOG=1 keeps it, to see why an input fails) and answers the environment's
    // built-in variables from fixed values, so that a run depends on nothing but its input.
    void Prepare();

    // Puts the default managers a reader reaches through the engine into it, once per process, in
    // the order the application builds them. Below the application library the engine holds only
    // the ground's parts, as in the tests.
    template <typename... Managers>
    void InstallManagers()
    {
        static const bool installed = [] {
            (Engine::MyEngine::GetInstance()->Install(std::make_shared<Managers>()), ...);
            return true;
        }();
        (void)installed;
    }

    // An oracle of a target: a property every input must keep. When it does not, the run ends
    // as a crash would, naming the property.
    void Check(bool holds, const char* property);

    std::string_view Bytes(const uint8_t* data, size_t size);

    // The input as UTF-8, decoded as the engine decodes UTF-8 files (invalid bytes become U+FFFD).
    std::wstring Text(const uint8_t* data, size_t size);

    // Reads the input as the engine reads a document file held in memory: by its byte-order mark
    // or its declaration, inflated when it is a zlib stream. False when there is no element.
    bool ReadDocument(const uint8_t* data, size_t size, Engine::XML::Node& root, bool removeUnreadable = true);

    // The folder every target that needs real files writes its input into, made once per process
    // and removed at its end, mounted as the only entry of the mount list.
    class ScratchFolder
    {
    public:
        static ScratchFolder& Get();

        // Writes bytes as name (which may name sub-folders) into the folder; the path on disk.
        std::filesystem::path Write(const std::string& name, std::string_view bytes) const;
        const std::shared_ptr<Engine::IFileSystem>& FileSystem() const { return fileSystem; }

        ~ScratchFolder();
        ScratchFolder(const ScratchFolder&) = delete;
        ScratchFolder& operator=(const ScratchFolder&) = delete;

    private:
        ScratchFolder();

        std::filesystem::path path;
        std::shared_ptr<Engine::IFileSystem> fileSystem;
    };

    // Puts back, when it ends, the process-wide settings a parameter reader may change: the log's
    // thresholds, switches and category lists, the engine's environment variables and the
    // free-form deformation settings.
    class GlobalSettingsGuard
    {
    public:
        GlobalSettingsGuard();
        ~GlobalSettingsGuard();
        GlobalSettingsGuard(const GlobalSettingsGuard&) = delete;
        GlobalSettingsGuard& operator=(const GlobalSettingsGuard&) = delete;

    private:
        int reporting[4];
        int console[4];
        bool toConsole;
        bool toOutput;
        std::map<std::wstring, bool> consoleCategories;
        std::map<std::wstring, bool> outputCategories;
        Engine::Environment environment;
        double ffdTimeStep;
        float ffdMaxAcceleration;
        float ffdMaxVelocity;
        float ffdDamping;
        bool ffdUse;
    };
}
