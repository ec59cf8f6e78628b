// Reflected-enumeration declaration texts: the first byte picks how the rest is parsed (plainly,
// with short names, with aliases), the tables are built and every name and value looked up.
#include "FuzzSupport.h"

#include "engine/engine/core/ReflectedEnum.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Engine::EnumParsing parsing = static_cast<Engine::EnumParsing>(data[0] % 3);
    const std::string declaration(FuzzSupport::Bytes(data + 1, size - 1));

    const Engine::EnumNameValues names = Engine::ParseEnumNameValues(
        declaration, parsing == Engine::EnumParsing::Aliases, parsing == Engine::EnumParsing::ShortNames);
    Engine::ParseEnumValueNames(declaration, &names);

    const Engine::EnumTables tables(declaration, parsing);
    std::wstring words;
    for (const auto& [name, value] : tables.NameValues())
    {
        FuzzSupport::Check(tables.FromString(name) == value, "a declared name reads as its value");
        words += name + L" !";
    }
    for (const auto& [value, name] : tables.ValueNames())
    {
        FuzzSupport::Check(tables.ToString(value) == name, "a declared value writes as its name");
        tables.FlagsToString(value);
    }
    tables.FlagsFromString(words);
    tables.FlagsToList(-1);
    tables.FromString(std::wstring(declaration.begin(), declaration.end()));
    return 0;
}
