// The command line: split into options, applied to the engine's own settings, the log's and the
// free-form deformation's, and the file-system list of ADD_FILESYSTEM read (but not mounted:
// mounting folders the input names would let a fuzz run read anywhere on the disk).
#include "FuzzSupport.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/app/CommandLine.h"
#include "engine/engine/debug/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    const FuzzSupport::GlobalSettingsGuard guard;

    Engine::CommandLineTable table = Engine::SplitCommandLine(FuzzSupport::Text(data, size));
    const auto fileSystems = table.find(L"ADD_FILESYSTEM");
    if (fileSystems != table.end())
    {
        Engine::ReadFileSystemList(fileSystems->second);
        table.erase(fileSystems);
    }
    Engine::CommandLineOptions options;
    options.Apply(table);
    Engine::Log::ApplyParams(table);
    Engine::FFD::ApplyCommandLine(table);
    return 0;
}
