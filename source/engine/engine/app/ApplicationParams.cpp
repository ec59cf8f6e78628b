/*
 * Gathers the executable's identity and folders in layers, each overriding the one before. The
 * constructor first derives names and folders from the executable's path, then the version block
 * replaces what it provides, and a later Load replaces what its node names. GetSavePath builds the
 * save path afresh from the current kind and folder names on each call, so no stored path can go
 * stale. Load compares that result before and after its changes to decide whether to signal.
 */
#include "engine/engine/app/ApplicationParams.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/EnvironmentStrings.h"
#include "platform/win32/system/Process.h"
#include "platform/win32/system/VersionInfo.h"

#include <cwchar>
#include <locale>
#include <sstream>
#include <vector>

namespace Engine
{
    namespace
    {
        const std::wstring kLogCategory = L"ENGINE";

        // Folders are kept without a closing backslash because GetSavePath adds one: "C:\" is
        // stored as "C:" and comes back as "C:\".
        std::wstring currentDirectory()
        {
            std::wstring folder = Platform::CurrentDirectory();
            if (folder.size() > 1 && folder.back() == L'\\')
                folder.pop_back();
            return folder;
        }

        // Without the separator the whole text comes back, here and in beforeLast, so a bare
        // "Play.exe" still gives a usable name.
        std::wstring afterLast(const std::wstring& text, wchar_t separator)
        {
            const size_t position = text.rfind(separator);
            return position == std::wstring::npos ? text : text.substr(position + 1);
        }

        // Cuts at the last separator only, so "My.Game.exe" gives "My.Game".
        std::wstring beforeLast(const std::wstring& text, wchar_t separator)
        {
            const size_t position = text.rfind(separator);
            return position == std::wstring::npos ? text : text.substr(0, position);
        }

        std::wstring versionText(const ApplicationParams::Version& version)
        {
            // The classic locale keeps digit grouping out: a build number of 12345 must not turn
            // into "12,345" under a user's locale.
            std::wostringstream stream;
            stream.imbue(std::locale::classic());
            stream << version[0] << L'.' << version[1] << L'.' << version[2] << L'.' << version[3];
            return stream.str();
        }

        // Reads the leading number and ignores what follows, so "12b" gives 12. Text without a
        // number, or with one too large for 32 bits, gives 0.
        int32_t readInt(const std::wstring& text)
        {
            std::wistringstream stream(text);
            stream.imbue(std::locale::classic());
            int32_t value = 0;
            stream >> value;
            return stream.fail() ? 0 : value;
        }

        // The first up to four "."-separated numbers go into their places of each target; the
        // places after them keep their numbers.
        void readVersion(const std::wstring& text, std::initializer_list<ApplicationParams::Version*> targets)
        {
            const std::vector<std::wstring> items = Split(text, L'.');
            for (size_t i = 0; i < items.size() && i < 4; ++i)
            {
                for (ApplicationParams::Version* target : targets)
                    (*target)[i] = readInt(items[i]);
            }
        }

        // Does not report whether the attribute was there; it suits members that need no further
        // step when they change.
        void readAttribute(const XML::Node& node, const wchar_t* name, std::wstring& member)
        {
            node.GetAttributeValue(member, name);
        }

        void logUnexpandedFolder(const wchar_t* variable, const std::wstring& expanded)
        {
            // Asking first spares building a line that no one would see.
            if (!Log::IsWanted(LogLevel::WARN, LogThreshold::L0, kLogCategory))
                return;
            Log line(LogLevel::WARN, LogThreshold::L0, kLogCategory);
            line.Begin(nullptr) << L"Engine::ApplicationParams::GetSavePath " << variable << L" names no folder here: "
                                << expanded;
        }
    }

    ApplicationParams::ApplicationParams() : Object(L"APP_PARAMS")
    {
        // Taken once, so a later change of the process's current directory does not show in the
        // save path.
        workingDirectory = currentDirectory();
        executablePath = Platform::ModuleFileName();
        executableName = afterLast(executablePath, L'\\');
        // The file name without its extension stands in for product name and save folder until
        // something better is found, so both are set before the version block is read.
        const std::wstring baseName = beforeLast(executableName, L'.');
        saveDirectory = baseName;
        productName = baseName;
        applicationDirectory = beforeLast(executablePath, L'\\');
        readVersionBlock();
    }

    ApplicationParams::~ApplicationParams() = default;

    void ApplicationParams::readVersionBlock()
    {
        // A size of 0 means there is no version block to read; the names taken from the path then
        // stay in force.
        const DWORD size = GetFileVersionInfoSizeW(executablePath.c_str(), nullptr);
        if (size == 0)
            return;
        // The queries below return pointers into this buffer, so it must outlive both readers;
        // they copy what they keep.
        std::vector<unsigned char> block(size);
        if (!GetFileVersionInfoW(executablePath.c_str(), 0, size, block.data()))
            return;
        readFixedVersions(block.data());
        readVersionStrings(block.data());
    }

    void ApplicationParams::readFixedVersions(const void* block)
    {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block, L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return;
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // Each DWORD packs two 16-bit numbers, the higher one first: 0x00020005 and 0x00070001
        // give 2.5.7.1.
        const auto split = [](DWORD most, DWORD least) {
            return Version{int32_t(most >> 16), int32_t(most & 0xFFFF), int32_t(least >> 16), int32_t(least & 0xFFFF)};
        };
        productVersion = split(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        productVersionText = versionText(productVersion);
        emitVersion();
        fileVersion = split(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        fileVersionText = versionText(fileVersion);
    }

    void ApplicationParams::readVersionStrings(const void* block)
    {
        struct Translation
        {
            WORD language;
            WORD codePage;
        };
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block, L"\\VarFileInfo\\Translation", &value, &length))
            return;
        // The length is in bytes, so dividing it by the size of a pair gives the number of
        // language and code page pairs.
        const auto* translations = static_cast<const Translation*>(value);
        // The order matters: ProductName, InternalName and SavePath all set the save folder, so
        // within one translation the last one present wins.
        const wchar_t* const names[] = {L"ProductName", L"FileDescription", L"LegalCopyright", L"Homepage",
                                        L"UpdatePage",  L"InternalName",    L"SavePath"};
        for (size_t t = 0; t < length / sizeof(Translation); ++t)
        {
            for (const wchar_t* name : names)
            {
                wchar_t path[2048];
                // The key is four hex digits for each half: language 0x0409 with code page 0x04b0
                // reads "\StringFileInfo\040904b0\ProductName".
                std::swprintf(path, 2048, L"\\StringFileInfo\\%04x%04x\\%ls", translations[t].language,
                              translations[t].codePage, name);
                void* text = nullptr;
                UINT units = 0;
                // A string missing from a translation is skipped, keeping the earlier value; one
                // found in a later translation overwrites it.
                if (VerQueryValueW(block, path, &text, &units))
                    applyVersionString(name, static_cast<const wchar_t*>(text));
            }
        }
    }

    void ApplicationParams::applyVersionString(const std::wstring& name, const std::wstring& value)
    {
        if (name == L"ProductName")
        {
            saveDirectory = value;
            productName = value;
        }
        else if (name == L"FileDescription")
            description = value;
        else if (name == L"LegalCopyright")
            copyright = value;
        else if (name == L"Homepage")
            homepage = value;
        else if (name == L"UpdatePage")
            updatePage = value;
        else if (name == L"InternalName" || name == L"SavePath")
            saveDirectory = value;
    }

    // Announces the product version alone; a change to just the file version sends no signal.
    void ApplicationParams::emitVersion()
    {
        versionChangedSignal.emit(productVersion[0], productVersion[1], productVersion[2], productVersion[3]);
    }

    void ApplicationParams::Load(const XML::Node& node)
    {
        // Both must be taken before any attribute is applied, or the comparisons at the end would
        // find nothing changed.
        const std::wstring oldProductName = productName;
        const std::wstring oldSavePath = GetSavePath();

        std::wstring text;
        if (node.GetAttributeValue(text, L"VERSION"))
        {
            readVersion(text, {&productVersion, &fileVersion});
            productVersionText = versionText(productVersion);
            // Both texts show the product version: the file version's own numbers beyond the
            // given ones stay as they were, and only FILE_VERSION brings them into its text.
            fileVersionText = productVersionText;
            emitVersion();
        }
        if (node.GetAttributeValue(text, L"FILE_VERSION"))
        {
            readVersion(text, {&fileVersion});
            fileVersionText = versionText(fileVersion);
        }
        const XML::Node* descriptionNode = node.FindChild(L"DESCRIPTION");
        if (descriptionNode && descriptionNode->GetPropertyCount() > 0)
            description = descriptionNode->GetProperty(0)->GetValue();
        // Unlike ProductName in the version block, this leaves the save folder alone; only
        // SAVE_DIRECTORY moves it.
        readAttribute(node, L"PRODUCT_NAME", productName);
        readAttribute(node, L"SAVE_DIRECTORY", saveDirectory);
        readAttribute(node, L"COPYRIGHT", copyright);
        readAttribute(node, L"HOMEPAGE", homepage);
        readAttribute(node, L"HOMEPAGE_UPDATE", updatePage);
        if (node.GetAttributeValue(text, L"APP_SAVE_PATH"))
            appSavePath = APP_SAVE_PATH::FromString(text);

        if (productName != oldProductName)
            productNameChangedSignal.emit(productName);
        // Compares whole paths, not their parts: under the EXE kind a new SAVE_DIRECTORY is stored
        // but sends no signal, as that path does not contain it.
        const std::wstring savePath = GetSavePath();
        if (savePath != oldSavePath)
            savePathChangedSignal.emit(appSavePath, savePath);
    }

    std::wstring ApplicationParams::userFolderPath(const wchar_t* variable) const
    {
        std::wstring expanded;
        if (!Platform::ExpandEnvironmentText(variable, expanded))
        {
            logUnexpandedFolder(variable, expanded);
            return {};
        }
        return expanded + L"\\" + saveDirectory + L"\\";
    }

    // The kinds under a user folder append the save folder name; EXE and WORKINGDIR use their
    // folder directly. When a user folder can't be named, each call logs the warning again.
    std::wstring ApplicationParams::GetSavePath() const
    {
        switch (appSavePath)
        {
        case APP_SAVE_PATH::USER:
            return userFolderPath(L"%USERPROFILE%");
        case APP_SAVE_PATH::APPDATA:
            return userFolderPath(L"%APPDATA%");
        case APP_SAVE_PATH::ALLUSER:
            return userFolderPath(L"%ALLUSERSPROFILE%");
        case APP_SAVE_PATH::EXE:
            return applicationDirectory + L"\\";
        case APP_SAVE_PATH::WORKINGDIR:
            return workingDirectory + L"\\";
        }
        return {};
    }

    void ApplicationParams::SetSavePathKind(const APP_SAVE_PATH::Enumeration& kind)
    {
        // Set before the path is built, since GetSavePath reads the member. Listeners may receive
        // an empty path.
        appSavePath = kind;
        savePathChangedSignal.emit(appSavePath, GetSavePath());
    }
}
