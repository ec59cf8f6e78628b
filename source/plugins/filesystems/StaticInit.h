#pragma once

#include <memory>

namespace Engine
{
    class IFileSystem;
}

namespace FileSystemPlugins
{
    // Registers a prototype as its file-system type for as long as it lives. Only a prototype
    // this record registered is unregistered again: the type may have been taken by someone else
    // first.
    class TypeRegistration
    {
    public:
        explicit TypeRegistration(std::shared_ptr<Engine::IFileSystem> prototype);
        ~TypeRegistration();

        TypeRegistration(const TypeRegistration&) = delete;
        TypeRegistration& operator=(const TypeRegistration&) = delete;

        bool IsRegistered() const { return registered; }

    private:
        std::shared_ptr<Engine::IFileSystem> prototype;
        bool registered = false;
    };
}

namespace WinFS
{
    // Installs the folder file system as the type NATIVE.
    class StaticInitClass : public FileSystemPlugins::TypeRegistration
    {
    public:
        StaticInitClass();
    };
}

namespace GOBFS
{
    // Installs the GOB archive file system as the type GOB.
    class StaticInitClass : public FileSystemPlugins::TypeRegistration
    {
    public:
        StaticInitClass();
    };
}
