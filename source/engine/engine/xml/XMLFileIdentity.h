#pragma once

#include <string>
#include <utility>

namespace Engine
{
    class File;
    class IFileSystem;

    namespace XML
    {
        // A file as reads tell files apart: its file system and the path that file system knows
        // it by (in lower case). A file held only in memory has an empty path.
        using FileIdentity = std::pair<const IFileSystem*, std::wstring>;
        FileIdentity IdentityOf(const File& file);
    }
}
