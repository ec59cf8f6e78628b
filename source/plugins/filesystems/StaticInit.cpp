/*
 * Ties the registration of the two file-system types to object lifetime: each StaticInitClass
 * hands a fresh prototype to the shared base, which registers it and later takes it back.
 */
#include "plugins/filesystems/StaticInit.h"

#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/WinFileSystem.h"

namespace FileSystemPlugins
{
    TypeRegistration::TypeRegistration(std::shared_ptr<Engine::IFileSystem> prototype)
        : prototype(std::move(prototype))
    {
        // The parameter of the same name has been moved from, so the member must be named
        // explicitly.
        registered = Engine::FileSystems::RegisterType(this->prototype);
    }

    TypeRegistration::~TypeRegistration()
    {
        if (registered)
            Engine::FileSystems::UnregisterType(prototype);
    }
}

namespace WinFS
{
    StaticInitClass::StaticInitClass()
        : TypeRegistration(std::make_shared<WinFileSystem>())
    {
    }
}

namespace GOBFS
{
    StaticInitClass::StaticInitClass()
        : TypeRegistration(std::make_shared<GOB2FileSystem>())
    {
    }
}
