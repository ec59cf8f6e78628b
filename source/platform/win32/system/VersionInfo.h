#pragma once

#include "platform/win32/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Stand-in for the version resource of an executable. On Linux the executable's version block is
// compiled into it from the build's project description (name, version, save folder name); no
// other file has one. The three calls read it the way the Windows ones read a resource: the size,
// a copy of the block, then values out of the copy by their Windows paths:
//   "\"                                  the fixed information (VS_FIXEDFILEINFO)
//   "\VarFileInfo\Translation"           the (language, code page) pairs, 4 bytes each
//   "\StringFileInfo\040904b0\Name"      one text value of the translation 0409 / 04b0
// Paths are matched without regard to letter case.

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the block of fileName, 0 when it has none. handle (when given) is set to 0.
DWORD GetFileVersionInfoSizeW(const wchar_t* fileName, DWORD* handle);
// Copies the block into data; fails when length is smaller than the size.
BOOL GetFileVersionInfoW(const wchar_t* fileName, DWORD handle, DWORD length, void* data);
// Points buffer into the copy. length: bytes for the fixed information and the translations,
// units (terminating zero included) for a text value. False when the copy has no such value.
BOOL VerQueryValueW(const void* block, const wchar_t* subBlock, void** buffer, UINT* length);

namespace Platform
{
    // The values of one translation of the block.
    struct VersionStrings
    {
        WORD language = 0;
        WORD codePage = 0;
        std::vector<std::pair<std::wstring, std::wstring>> values;
    };

    struct VersionBlock
    {
        // Major, minor, build, revision.
        std::array<WORD, 4> fileVersion{};
        std::array<WORD, 4> productVersion{};
        std::vector<VersionStrings> translations;
    };

    // The block compiled into this executable.
    VersionBlock CompiledVersionBlock();

    // Tests give the executable another block, or none; RestoreVersionBlock goes back to the
    // compiled one.
    void ReplaceVersionBlock(const VersionBlock& block);
    void RemoveVersionBlock();
    void RestoreVersionBlock();
}
