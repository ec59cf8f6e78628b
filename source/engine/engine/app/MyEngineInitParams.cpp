/*
 * Builds the engine's start parameters from the values a caller passes, splitting both plug-in
 * lists into separate names.
 */
#include "engine/engine/app/MyEngineInitParams.h"

#include "engine/engine/core/StringHelpers.h"

namespace Engine
{
    // saveFileSystemPriority has no argument here and keeps its default, INT32_MIN. Each list is
    // cut at the bars, so "a|b" becomes two entries; the other values are stored as they come.
    MyEngineInitParams::MyEngineInitParams(int32_t saveFileSystemType, const std::vector<FileSystemParams>& fileSystems,
                                           const std::wstring& plugins, const std::wstring& fallbackPlugins,
                                           const std::wstring& commandLine, const std::wstring& configFile,
                                           int32_t configFileParts, const std::wstring& initFile,
                                           const std::wstring& soundParamsFile, int32_t appSavePath,
                                           const std::wstring& effectRootFolder)
        : saveFileSystemType(saveFileSystemType), fileSystems(fileSystems), plugins(Split(plugins, L'|')),
          fallbackPlugins(Split(fallbackPlugins, L'|')), commandLine(commandLine), configFile(configFile),
          configFileParts(configFileParts), initFile(initFile), soundParamsFile(soundParamsFile),
          appSavePath(appSavePath), effectRootFolder(effectRootFolder)
    {
    }
}
