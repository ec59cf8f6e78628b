#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    // The effect-source preprocessor: resolves double-quoted #include, evaluates #ifdef/#ifndef
    // blocks with #else and #endif, records #define and #undef and replaces whole tokens by their
    // macro definitions. It works on the text cut into tokens at a fixed delimiter set; every
    // other directive passes through to the compiler.
    //
    // Safe on any input: an include already open in the chain or beyond MaxIncludeDepth stays in
    // the text, as does one that can not be opened; the end of the text closes an open block.
    // Its work is linear in the text it handles, and bounded: a run that would take in more
    // than MaxAddedText characters of included files and macro definitions, follow more than
    // MaxIncludes includes or walk more than MaxBlockScanSteps tokens looking for the ends of
    // conditional blocks stops with a note, leaving the rest of the text as it stands.
    class ShaderPreprocessor
    {
    public:
        using Macros = std::vector<std::pair<std::wstring, std::wstring>>;
        // Fills text with the named file's contents; false when it can not be opened.
        using IncludeOpener = std::function<bool(const std::wstring& name, std::wstring& text)>;
        // Receives the preprocessor's own notes (an include left in the text and why).
        using Note = std::function<void(const std::wstring& line)>;

        static constexpr size_t MaxIncludeDepth = 32;
        // The game's effects, includes spliced in, are a few kilobytes.
        static constexpr size_t MaxAddedText = size_t{1} << 20;
        // Each include is a search of the mounted file systems; the game's effects include one file.
        static constexpr size_t MaxIncludes = 256;
        // Blocks nested inside each other are walked once for every level around them.
        static constexpr size_t MaxBlockScanSteps = size_t{1} << 24;

        // The 16 characters the source is cut at.
        static const std::wstring& Delimiters();

        // macros: later pairs replace earlier ones of the same name. opener may be empty: then
        // every include fails.
        static std::wstring Run(const std::wstring& source, const Macros& macros, const IncludeOpener& opener,
                                const Note& note = {});
    };
}
