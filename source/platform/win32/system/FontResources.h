#pragma once

#include "platform/win32/WinTypes.h"

using HANDLE = void*;

// GDI's private fonts from memory. Here they are only bookkeeping: a process-wide registry keeps
// the face count under the returned handle, not the bytes; the font back end opens its faces from
// the caller's buffer, which the caller keeps while the resource is registered.

// Null for empty or unrecognised data. fontCount (when given) gets 1 for a TrueType or OpenType
// font and the face count of a collection, as its header states.
HANDLE AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* fontCount);
// FALSE for a handle that is not registered.
BOOL RemoveFontMemResourceEx(HANDLE handle);

// The number of font resources registered in the process.
DWORD GetFontMemResourceCount();
