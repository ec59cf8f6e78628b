#pragma once

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
    // The start parameters the program entry hands to MyEngine::Init.
    struct MyEngineInitParams
    {
        // The engine's own defaults: no save file system, every part of "config.cfg".
        MyEngineInitParams() = default;
        // The plug-in lists come as one text each, "|"-separated; empty pieces are skipped.
        MyEngineInitParams(int32_t saveFileSystemType, const std::vector<FileSystemParams>& fileSystems,
                           const std::wstring& plugins, const std::wstring& fallbackPlugins,
                           const std::wstring& commandLine, const std::wstring& configFile, int32_t configFileParts,
                           const std::wstring& initFile, const std::wstring& soundParamsFile, int32_t appSavePath,
                           const std::wstring& effectRootFolder);

        // FileSystemType; END (0xFF) means no save file system.
        int32_t saveFileSystemType = FileSystemType::END;
        // The smallest priority: the save folder is searched first.
        int32_t saveFileSystemPriority = INT32_MIN;
        std::vector<FileSystemParams> fileSystems;
        std::vector<std::wstring> plugins;
        std::vector<std::wstring> fallbackPlugins;
        std::wstring commandLine;
        std::wstring configFile = L"config.cfg";
        // ConfigFilePart bits: which sections of the configuration are read and written.
        int32_t configFileParts = ConfigFilePart::ALL;
        std::wstring initFile = L"Init.ini";
        std::wstring soundParamsFile = L"sounds.tload";
        int32_t appSavePath = APP_SAVE_PATH::APPDATA;
        std::wstring effectRootFolder = L"Effects\\";
    };
}
