#pragma once

#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <memory>
#include <string>

namespace TestSupport
{
    // Gives a test the process-wide mount list to itself: the folder file system is registered
    // (before the list is first used, so the working folder is mounted as usual), the list is
    // emptied, and both are put back as they were when the test ends.
    class MountList
    {
    public:
        MountList()
        {
            registeredHere = Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            saved = Engine::FileSystems::Get();
            Engine::FileSystems::Clear();
        }

        ~MountList()
        {
            Engine::FileSystems::Clear();
            for (const auto& fileSystem : saved)
                Engine::FileSystems::Add(fileSystem);
            if (registeredHere)
                Engine::FileSystems::UnregisterType(Engine::FileSystems::GetTypes().at(Engine::FileSystemType::NATIVE));
        }

        MountList(const MountList&) = delete;
        MountList& operator=(const MountList&) = delete;

        // The list as it was before the test emptied it.
        const Engine::FileSystems::List& Saved() const { return saved; }

        // Mounts a folder file system on root and returns it.
        static std::shared_ptr<Engine::IFileSystem> MountFolder(const std::wstring& root, int32_t priority,
                                                                bool readOnly)
        {
            auto fileSystem = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, priority, root, readOnly));
            Engine::FileSystems::Add(fileSystem);
            return fileSystem;
        }

    private:
        bool registeredHere = false;
        Engine::FileSystems::List saved;
    };
}
