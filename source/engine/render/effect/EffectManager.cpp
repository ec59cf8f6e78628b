/*
 * Loads effect definitions from XML and finds the effect and include files they name. Loading by
 * file name resolves the path, parses the document and passes its root to the node overload, which
 * takes in the default macros before it creates and registers effects. File lookups try the name
 * as given, then the effect root folder, and go through the mounted file systems in list order.
 * While a node is being loaded, the bytes of include files are kept in a map so that effects can
 * share them.
 */
#include "engine/render/effect/EffectManager.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/Clock.h"

#include <optional>
#include <vector>

namespace Engine
{
    namespace
    {
        const UnitLog& FileLog()
        {
            // Created on first use and never deleted, so the log can still be written to while
            // static objects are being destroyed.
            static const UnitLog* const log = new UnitLog(L"FILEIO", L"Logs\\EffectManager.log");
            return *log;
        }

        bool Found(const std::wstring& name)
        {
            // An empty name counts as not found without a search.
            return !name.empty() && !FileSystems::FindFiles(name, 0).empty();
        }

        // Nothing is normalised: a root ending in a backslash gives two in a row.
        std::wstring InRootFolder(const std::wstring& name)
        {
            return EffectManager::GetEffectRootFolder() + L"\\" + name;
        }

        // Opens name from the first file system of the mount list that has it: whether it opened,
        // or nothing when none has it.
        std::optional<bool> openFirstFound(File& file, const std::wstring& name)
        {
            if (name.empty())
                return std::nullopt;
            // The collected entries go unused: only the return value counts, since the entry to
            // open is built from the name as asked.
            std::vector<FileEntry> found;
            for (const auto& fileSystem : FileSystems::Get())
                if (fileSystem->FindFiles(name, found))
                    return file.Open(FileEntry(name, fileSystem));
            return std::nullopt;
        }
    }

    EffectManager::EffectManager(IRenderer* renderer) : renderer(renderer)
    {
    }

    EffectManager::~EffectManager() = default;

    const UnitLog& EffectManager::Log()
    {
        static const UnitLog* const log = new UnitLog(L"EFFECT", L"Logs\\Effect.log");
        return *log;
    }

    std::wstring& EffectManager::GetEffectRootFolder()
    {
        static std::wstring folder;
        // Assigning through the returned reference changes the folder for every later lookup.
        return folder;
    }

    void EffectManager::ReadMacros(const XML::Node& node, Effect::Macros& list)
    {
        for (const XML::Node* macro : node.GetChildren(L"MACRO", false))
        {
            std::wstring name;
            std::wstring definition;
            // Repeated names are all kept; ShaderPreprocessor::Run lets the later pair win.
            if (macro->GetAttributeValue(name, L"NAME") && macro->GetAttributeValue(definition, L"DEFINITION"))
                list.emplace_back(std::move(name), std::move(definition));
        }
    }

    void EffectManager::AddDefaultMacro(Effect::Macros& list, const std::wstring& name, const std::wstring& definition)
    {
        list.emplace_back(name, definition);
    }

    void EffectManager::Load(const XML::Node& node)
    {
        // Counts nested loads instead of setting a flag: an inner Load takes the depth from 1 to 2
        // and back to 1, which leaves the map alone, and only the outermost one reaches 0 and
        // clears it. As a destructor it also runs when an exception leaves Load.
        struct Loading
        {
            EffectManager& manager;
            explicit Loading(EffectManager& manager) : manager(manager) { ++manager.loadDepth; }
            ~Loading()
            {
                if (--manager.loadDepth == 0)
                    manager.loadedIncludes.clear();
            }
        } loading(*this);
        // Appended to the macros already there, so the defaults of several definition files add
        // up.
        if (const XML::Node* defaults = node.GetChild(L"DEFAULT_MACROS", 0, false))
            ReadMacros(*defaults, defaultMacros);
        const DWORD start = GetTickCount();
        for (const XML::Node* element : node.GetChildren(L"EFFECT", false))
        {
            std::wstring name;
            // An effect that has since been destroyed leaves an expired pointer and is loaded
            // anew. An element without NAME skips this check and goes on to creation.
            if (element->GetAttributeValue(name, L"NAME") && !GetEffect(name).expired())
                continue;
            // The shared pointer takes ownership at once, so an effect whose CreateFromNode fails
            // is freed at the end of the pass.
            std::shared_ptr<Effect> effect(newEffectImpl());
            if (effect && effect->CreateFromNode(*element))
                AddEffect(effect);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        Log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::EffectManager::Load ",
                    static_cast<float>(elapsed / 1000.0), L"s");
    }

    void EffectManager::Load(const std::wstring& fileName)
    {
        std::wstring path;
        if (Found(fileName))
            path = fileName;
        else if (Found(InRootFolder(fileName)))
            path = InRootFolder(fileName);
        else
        {
            FileLog().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::EffectManager::Load ", fileName, L" not found!");
            return;
        }
        XML::Node document;
        if (document.Load(path))
            Load(document);
    }

    bool EffectManager::LoadEffectFile(File& file, const std::wstring& name)
    {
        // A file that is there but does not open ends the lookup: the root folder is no fallback
        // for it, and it is no "not found".
        for (const std::wstring& path : {name, InRootFolder(name)})
            if (const std::optional<bool> opened = openFirstFound(file, path))
                return *opened;
        FileLog().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::EffectManager::LoadEffectFile ", name,
                        L" not found!");
        return false;
    }

    bool EffectManager::OpenFirstFound(File& file, const std::wstring& name)
    {
        // Folds "no file system has it" and "found but did not open" into one false;
        // LoadEffectFile needs the difference and calls the helper directly.
        return openFirstFound(file, name).value_or(false);
    }

    bool EffectManager::ReadIncludeFile(const std::wstring& name, std::shared_ptr<FileBuffer>& out)
    {
        // The key is the name as written, so two spellings of one file are two entries. Callers
        // asking for the same name get the same buffer, not a copy.
        if (const auto known = loadedIncludes.find(name); known != loadedIncludes.end())
        {
            out = known->second;
            return true;
        }
        File file;
        // A failed read is not remembered: the next request for the name searches again.
        if (!LoadEffectFile(file, name) || !file.GetFileBuffer(out) || !out)
            return false;
        // Outside Load no guard would empty the map again.
        if (loadDepth > 0)
            loadedIncludes.emplace(name, out);
        return true;
    }

    bool EffectManager::LoadEffectFileFromNode(File& file, const XML::Node& node)
    {
        file.Load(node, GetEffectRootFolder());
        return file.IsAttached();
    }
}
