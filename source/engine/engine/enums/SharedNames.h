#pragma once

#include "engine/engine/math/Vector.h"

// Names shared by readers and writers of the same files, and one shared point. All are constant
// initialised, so they are ready before any static initialiser runs; the names are plain
// character arrays that turn into std::wstring wherever one is wanted.
namespace Engine
{
    // The read-condition element of an XML data file.
    inline constexpr wchar_t XMLReadableName[] = L"XML_READABLE";
    // The attribute that drops children whose read condition is false while a file is read.
    inline constexpr wchar_t XMLRemoveReadableName[] = L"XML_REMOVE_READABLE";
    // The include element of an XML data file.
    inline constexpr wchar_t XMLIncludeName[] = L"XML_INCLUDE";
    // Stands for a blank in an element name: written in place of each blank, read back as one.
    inline constexpr wchar_t XMLBlankReplacement[] = L"%&";
    // Joins the lines of multi-line description texts.
    inline constexpr wchar_t LineSeparator[] = L"\n";
    // "No position given": far outside any screen, for calls that take points they may ignore.
    inline constexpr cml::vector2f NoPoint(-1000.0f, -1000.0f);
}
