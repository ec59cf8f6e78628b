#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class IFileSystem;

    // Blank-separated names of one reflected enumeration to a bit mask: starting from 0 each name
    // sets its bits, "!NAME" clears them ("ALL !LANGUAGE" gives 0xF7). A word that is no name is
    // read as the enumeration reads any text.
    template <typename ReflectedEnumeration>
    int32_t FlagsFromString(const std::wstring& text)
    {
        return ReflectedEnumeration::Tables().FlagsFromString(text);
    }

    // One section of the user configuration and the object that owns its settings: the engine
    // does not read the settings itself, it hands each section to its owner.
    struct ConfigSection
    {
        ConfigFilePart::Enumeration part;
        std::function<void(const XML::Node&)> load;
        std::function<void(XML::Node&)> save;
    };

    // The user's display, input, sound and language settings in one file ("config.cfg") below
    // the root CONFIG, in the sections DISPLAY, INPUT, SOUND and LANGUAGE, always in that order.
    // A parts mask (ConfigFilePart) says which sections are read and written.
    class UserConfig
    {
    public:
        // The element name of a section; empty for a value that is not one of the four parts.
        static std::wstring SectionName(ConfigFilePart::Enumeration part);

        // Hands the first readable child of each wanted section's name to its owner, in file
        // order. The root's own name is not checked.
        static void Read(const XML::Node& root, int32_t parts, const std::vector<ConfigSection>& sections);

        // CONFIG with a copy of every wanted section. Every owner saves its section, wanted or
        // not, so that saving has the same effects whatever the mask.
        static XML::Node Build(int32_t parts, const std::vector<ConfigSection>& sections);

        // Writes Build's result as fileName into the save file system. True when written, when the
        // file there already reads as that result (it is left as it is), or when no section was
        // wanted (nothing to write). Without a file name or a save file system it
        // logs and writes nothing: no file without a name, and no user settings anywhere but in
        // the save folder.
        static bool Save(const std::wstring& fileName, int32_t parts, const std::vector<ConfigSection>& sections,
                         const std::shared_ptr<IFileSystem>& saveFileSystem);
    };
}
