/*
 * Reads and writes the user configuration as one XML tree with a child element per section. Each
 * ConfigSection brings its own load and save callbacks, and this code decides the order, the
 * element names and which parts take part. Save builds the tree through Build, compares it with
 * the stored file and writes only when they differ. Read goes the other way and hands each section
 * its element.
 */
#include "engine/engine/app/UserConfig.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/debug/Log.h"

namespace Engine
{
    namespace
    {
        const std::wstring kUserConfigLogCategory = L"ENGINE";

        // The file order of the sections, whatever order the owners are listed in.
        constexpr ConfigFilePart::Enumeration kFileOrder[] = {ConfigFilePart::DISPLAY, ConfigFilePart::INPUT,
                                                              ConfigFilePart::SOUND, ConfigFilePart::LANGUAGE};

        // parts can combine several bits; a single shared bit is enough.
        bool wanted(int32_t parts, ConfigFilePart::Enumeration part)
        {
            return (parts & part) != 0;
        }

        // Sections listed as SOUND, DISPLAY are visited as DISPLAY, SOUND. A part that is not in
        // kFileOrder is never visited, so a new section needs an entry there.
        template <typename Visit>
        void inFileOrder(const std::vector<ConfigSection>& sections, Visit visit)
        {
            for (const ConfigFilePart::Enumeration part : kFileOrder)
            {
                for (const ConfigSection& section : sections)
                {
                    if (section.part == part)
                        visit(section);
                }
            }
        }

        void logNotSaved(const std::wstring& fileName, const wchar_t* reason)
        {
            if (!Log::IsWanted(LogLevel::ERR, LogThreshold::L0, kUserConfigLogCategory))
                return;
            Log line(LogLevel::ERR, LogThreshold::L0, kUserConfigLogCategory);
            line.Begin(nullptr) << L"Engine::MyEngine::SaveConfig \"" << fileName << L"\" not saved: " << reason;
        }

        // Whether the save folder's file already reads as config: the settings are saved as they
        // change (a language switch saves at once, three times while the game starts), and every
        // rewrite waits for the disk.
        bool alreadyStored(const std::wstring& fileName, const XML::Node& config,
                           const std::shared_ptr<IFileSystem>& saveFileSystem)
        {
            if (!saveFileSystem->Exists(fileName))
                return false;
            // A file that cannot be loaded counts as different and gets rewritten. Both trees are
            // serialized with the same settings, so the layout of the stored file does not matter.
            XML::Node stored;
            if (!stored.Load(FileEntry(fileName, saveFileSystem), true))
                return false;
            std::wstring storedText;
            std::wstring configText;
            return stored.Serialize(storedText, 0, true) && config.Serialize(configText, 0, true) &&
                   storedText == configText;
        }
    }

    // A value that is not one of the single parts in kFileOrder gives an empty name.
    std::wstring UserConfig::SectionName(ConfigFilePart::Enumeration part)
    {
        for (const ConfigFilePart::Enumeration known : kFileOrder)
        {
            if (known == part)
                return ConfigFilePart::ToString(part);
        }
        return {};
    }

    void UserConfig::Read(const XML::Node& root, int32_t parts, const std::vector<ConfigSection>& sections)
    {
        inFileOrder(sections, [&](const ConfigSection& section) {
            if (!wanted(parts, section.part) || !section.load)
                return;
            // A section without an element in the file is not loaded, so its owner keeps the
            // current values.
            if (const XML::Node* child = root.FindChild(SectionName(section.part)))
                section.load(*child);
        });
    }

    XML::Node UserConfig::Build(int32_t parts, const std::vector<ConfigSection>& sections)
    {
        XML::Node config(L"CONFIG");
        inFileOrder(sections, [&](const ConfigSection& section) {
            XML::Node element(SectionName(section.part));
            // The callback runs for unwanted parts too; their element is then dropped.
            if (section.save)
                section.save(element);
            if (wanted(parts, section.part))
                config.AddChild(std::move(element));
        });
        return config;
    }

    bool UserConfig::Save(const std::wstring& fileName, int32_t parts, const std::vector<ConfigSection>& sections,
                          const std::shared_ptr<IFileSystem>& saveFileSystem)
    {
        if (fileName.empty())
        {
            logNotSaved(fileName, L"no file name");
            return false;
        }
        const XML::Node config = Build(parts, sections);
        // Nothing to write counts as success, and this is settled before a writable file system is
        // asked for.
        if (config.IsEmpty(true))
            return true;
        if (!saveFileSystem || !saveFileSystem->IsWritable())
        {
            logNotSaved(fileName, L"no writable save file system");
            return false;
        }
        if (alreadyStored(fileName, config, saveFileSystem))
            return true;
        return config.Save(fileName, 0, true, saveFileSystem);
    }
}
