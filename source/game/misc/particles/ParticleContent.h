#pragma once

#include <cstdint>
#include <string>

namespace Engine
{
    class UnitLog;

    namespace XML
    {
        class Node;
    }
}

// How the particle readers take values from content, and how they report what they refuse:
// one WAR line in the category "PARTIKEL" that names the method, the value and where it stands,
// after which the reader goes on with the value it had.
namespace Misc
{
    const Engine::UnitLog& PartikelLog();

    // While one lives, the particle readers of its thread name this file in their warnings.
    // Scopes nest; the innermost one names the file.
    class PartikelFileScope
    {
    public:
        explicit PartikelFileScope(const std::wstring& file);
        ~PartikelFileScope();
        PartikelFileScope(const PartikelFileScope&) = delete;
        PartikelFileScope& operator=(const PartikelFileScope&) = delete;

    private:
        const std::wstring* outer;
        std::wstring file;
    };

    // Where a node stands, for a warning: the file being read and the element's name.
    std::wstring ContentPlace(const Engine::XML::Node& node);

    // One WAR line: "method: message (place)". Counted whether or not the log wants the line.
    void WarnContent(const wchar_t* method, const Engine::XML::Node& node, const std::wstring& message);

    // The number of warnings about particle content since the program started.
    uint32_t PartikelContentWarnings();

    // The number in an attribute. False, value untouched, when the node has no such attribute
    // or when the text names a number that is not finite as a float ("inf", "nan", 1e39); the
    // latter with a warning. Any other text reads as the engine's typed readers read it.
    bool ReadFloat(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, float& value);
    bool ReadDouble(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, double& value);

    // The first count numbers of a blank-separated attribute; a missing trailing number repeats
    // the last one given (all 0 for an empty text). Refused as a whole, with a warning, when one
    // of them is not finite.
    bool ReadFloats(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, float* values, int count);
}
