/*
 * Changes the engine's global file-system list for as long as one object lives. The constructor
 * registers the file-system type before creating the two mounts, and the destructor takes out
 * those same two mounts.
 */
#pragma once

#include "engine/engine/io/FileSystems.h"
#include "engine/render/EffectManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace Bench
{
    // The game's data folder mounted read-only, with its effects, and a fresh save folder above it
    // for what the engine writes (compiled effects); unmounted and deleted again at the end.
    class MountedData
    {
    public:
        MountedData(const std::string& dataFolder, const std::string& name)
        {
            // The process id keeps parallel runs apart; two objects alive in one process need
            // different names, or they would share one folder.
            save = std::filesystem::temp_directory_path() / ("mahjongg_" + name + "_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(save);
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            data = Engine::FileSystems::Create(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, Wide(dataFolder), true));
            saved = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 10, Wide(save.string() + "/"), false));
            Engine::FileSystems::Add(data);
            Engine::FileSystems::Add(saved);
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        }

        ~MountedData()
        {
            // Both mounts go before the delete, so the engine no longer lists the folder when its
            // files vanish.
            Engine::FileSystems::Remove(data);
            Engine::FileSystems::Remove(saved);
            std::filesystem::remove_all(save);
        }

        // A copy would unmount and delete the same folder a second time.
        MountedData(const MountedData&) = delete;
        MountedData& operator=(const MountedData&) = delete;

        // Turns each byte into one wide character without decoding, so paths must be ASCII.
        static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    private:
        std::filesystem::path save;
        std::shared_ptr<Engine::IFileSystem> data;
        std::shared_ptr<Engine::IFileSystem> saved;
    };
}
