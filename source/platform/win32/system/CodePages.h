#pragma once

#include <cstdint>

// Stand-in for the Windows code-page conversions. Wide text is UTF-16, one code unit per wchar_t.
//
// Known code pages: 0 (the ANSI page, which is Windows-1252 here), 1252, 850, 28591 (ISO 8859-1)
// and 65001 (UTF-8). Any other page is refused: the call returns 0.
//
// Both functions follow the Windows contract: a count of -1 means "up to and including the
// terminating zero", a destination size of 0 asks for the size needed, and a destination that is
// too small makes the call fail with 0. Zero bytes and zero units inside the given length are
// converted like any other character.

constexpr unsigned int CP_ACP = 0;
constexpr unsigned int CP_UTF8 = 65001;

// Bytes to UTF-16 units. Invalid UTF-8 becomes U+FFFD (one per maximal invalid sequence);
// characters outside the basic plane become surrogate pairs. Returns the number of units written
// (or needed), 0 on failure. No flags are supported; pass 0.
int MultiByteToWideChar(unsigned int codePage, uint32_t flags, const char* bytes, int byteCount, wchar_t* wide,
                        int wideCount);

// UTF-16 units to bytes. In a single-byte page a character the page lacks becomes *defaultChar,
// or '?' without one, and *usedDefaultChar (when given) tells whether that happened. UTF-8 writes
// unpaired surrogates as U+FFFD and, as on Windows, refuses a default character or a used-default
// flag (the call fails). Returns the number of bytes written (or needed), 0 on failure.
int WideCharToMultiByte(unsigned int codePage, uint32_t flags, const wchar_t* wide, int wideCount, char* bytes,
                        int byteCount, const char* defaultChar, bool* usedDefaultChar);
