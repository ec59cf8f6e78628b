#pragma once

#include <cstdint>

// The few fixed-width Windows scalar types the stand-ins use. Windows' LONG and DWORD are 32 bits
// wide on every Windows target, so they stay 32 bits here, where long is 64.
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using LONG = int32_t;
using DWORD = uint32_t;
using PVOID = void*;
using WORD = uint16_t;
using UINT = uint32_t;
using SHORT = int16_t;

// A window: the console window or one made by CreateWindowExW. Null means none.
struct HWND__;
using HWND = HWND__*;

// A loaded module: a library from LoadLibraryW; null names the program's own executable.
struct SystemLibraryHandle;
using HMODULE = SystemLibraryHandle*;
