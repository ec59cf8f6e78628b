#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reflected enumerations: an enumeration declared once as a text such as
// "NONE = 0, CPU_READ = 4, CPU_WRITE = 8", which gives both the enumerators in code and the tables
// that turn the same words in data files into values and back.
//
// Grammar: entries separated by ','; "NAME" takes a running counter, "NAME = VALUE" sets it (the
// counter continues at VALUE + 1). A value is decimal, hexadecimal when it holds an x anywhere, or
// (with aliases enabled) the name of an earlier entry.
namespace Engine
{
    // Ordered by the names' UTF-16 code units: FromString falls back to the name that sorts last.
    using EnumNameValues = std::map<std::wstring, int32_t>;
    // Ordered by value: FlagsToString writes names in ascending value.
    using EnumValueNames = std::map<int32_t, std::wstring>;

    EnumNameValues ParseEnumNameValues(const std::string& declaration, bool aliases, bool alsoWithoutPrefix);
    EnumValueNames ParseEnumValueNames(const std::string& declaration, const EnumNameValues* knownNames);
    // entry: in the trimmed entry, out the trimmed name. value: in the counter, out the value.
    // False when the value was the name of a known entry (an alias), true otherwise.
    bool ParseEnumEntry(std::wstring& entry, int32_t& value, const EnumNameValues* knownNames);
    // Drops everything up to and including the first '_'; whether a non-empty name is left.
    bool StripEnumPrefix(std::wstring& name);

    // How a declaration is parsed: plainly, with each name also registered without its prefix
    // ("VKC_SPACE" also as "SPACE"), or with aliases that are read but never written back.
    enum class EnumParsing
    {
        Plain,
        ShortNames,
        Aliases
    };

    // The two tables of one enumeration and the lookups on them.
    class EnumTables
    {
    public:
        EnumTables(const std::string& declaration, EnumParsing parsing);

        // A declared name; else a declared decimal number; else the value of the name that sorts
        // last (so a word that is no number reads as 0 when 0 is declared). Never fails.
        int32_t FromString(const std::wstring& text) const;
        // The name of a declared value (the last one declared for it); empty for any other value.
        std::wstring ToString(int32_t value) const;

        // Starting from 0, each word sets the bits of its value; "!" before a word clears them.
        int32_t FlagsFromList(const std::vector<std::wstring>& words) const;
        // The words of a blank-separated text through FlagsFromList.
        int32_t FlagsFromString(const std::wstring& text) const;
        // Every name whose bits are all set in flags, in ascending value, each followed by a blank.
        std::wstring FlagsToString(int32_t flags) const;
        std::vector<std::wstring> FlagsToList(int32_t flags) const;

        const EnumNameValues& NameValues() const { return nameValues; }
        const EnumValueNames& ValueNames() const { return valueNames; }

    private:
        EnumNameValues nameValues;
        EnumValueNames valueNames;
    };

    // The accessors of one enumeration. Declaration supplies the type Enumeration and the text
    // DeclarationText; the tables are built on first use, which makes them complete before any
    // reader sees them whatever the order of static initialisation, and read-only afterwards.
    template <typename Declaration, EnumParsing Parsing = EnumParsing::Plain>
    struct ReflectedEnum : Declaration
    {
        using Enumeration = typename Declaration::Enumeration;

        static const EnumTables& Tables()
        {
            static const EnumTables tables(Declaration::DeclarationText, Parsing);
            return tables;
        }

        static Enumeration FromString(const std::wstring& text) { return Enumeration(Tables().FromString(text)); }
        static std::wstring ToString(const Enumeration& value) { return Tables().ToString(value); }

        static Enumeration FlagsFromList(const std::vector<std::wstring>& words)
        {
            return Enumeration(Tables().FlagsFromList(words));
        }
        static Enumeration FlagsFromString(const std::wstring& text)
        {
            return Enumeration(Tables().FlagsFromString(text));
        }
        static std::wstring FlagsToString(const Enumeration& flags) { return Tables().FlagsToString(flags); }
        static std::vector<std::wstring> FlagsToList(const Enumeration& flags) { return Tables().FlagsToList(flags); }
    };
}

// Declares the holder Name: the enumerators come from the declaration itself, and the same
// characters become its text, so code and data files always use the same words. Parsing is one
// of Plain, ShortNames, Aliases.
//   ENGINE_REFLECTED_ENUM(FileCompression, Plain, UNCOMPRESSED,COMPRESSED,UNKNOWN);
// gives FileCompression::Enumeration, FileCompression::COMPRESSED, FileCompression::FromString...
#define ENGINE_REFLECTED_ENUM(Name, Parsing, ...)                                                                      \
    struct Name##_Declaration                                                                                          \
    {                                                                                                                  \
        enum Enumeration : int32_t                                                                                     \
        {                                                                                                              \
            __VA_ARGS__                                                                                                \
        };                                                                                                             \
        static constexpr const char* DeclarationText = #__VA_ARGS__;                                                   \
    };                                                                                                                 \
    struct Name : ::Engine::ReflectedEnum<Name##_Declaration, ::Engine::EnumParsing::Parsing>                          \
    {                                                                                                                  \
    }
