#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/EngineCoreEnums.h"

#include <array>
#include <memory>
#include <string>

namespace Engine
{
    class IFileSystem;

    namespace XML
    {
        class Node;
    }

    // The application's identity and folders: where the executable lies, the working folder,
    // product name and versions from the executable's version block, and the save folder that
    // holds the user's files. "APP_PARAMS" of "Init.ini" and "app_params*.app" files override the
    // version block; listeners hear when name, version or save folder change.
    class ApplicationParams : public Object
    {
    public:
        using Version = std::array<int32_t, 4>;

        // Reads the folders of the process and the executable's version block.
        ApplicationParams();
        ~ApplicationParams() override;

        // VERSION, FILE_VERSION, DESCRIPTION (child text), PRODUCT_NAME, SAVE_DIRECTORY, COPYRIGHT,
        // HOMEPAGE, HOMEPAGE_UPDATE, APP_SAVE_PATH. Absent keys change nothing; a signal goes out
        // only for what really changed (the version signal whenever VERSION is given).
        void Load(const XML::Node& node) override;

        // The save folder of the current kind, ending with "\"; empty for an unknown kind and for
        // a user folder the environment can not name (a path must never be built around an
        // unexpanded "%APPDATA%").
        std::wstring GetSavePath() const;
        // Always announces the kind and its path, changed or not.
        void SetSavePathKind(const APP_SAVE_PATH::Enumeration& kind);
        APP_SAVE_PATH::Enumeration GetSavePathKind() const { return appSavePath; }

        const std::wstring& GetWorkingDirectory() const { return workingDirectory; }
        const std::wstring& GetProductName() const { return productName; }
        const std::wstring& GetSaveDirectory() const { return saveDirectory; }
        const Version& GetProductVersion() const { return productVersion; }
        const std::wstring& GetProductVersionText() const { return productVersionText; }
        const Version& GetFileVersion() const { return fileVersion; }
        const std::wstring& GetFileVersionText() const { return fileVersionText; }
        const std::wstring& GetDescription() const { return description; }
        const std::wstring& GetCopyright() const { return copyright; }
        const std::wstring& GetHomepage() const { return homepage; }
        const std::wstring& GetUpdatePage() const { return updatePage; }
        const std::wstring& GetApplicationDirectory() const { return applicationDirectory; }
        const std::wstring& GetExecutableName() const { return executableName; }
        const std::wstring& GetExecutablePath() const { return executablePath; }

        const std::shared_ptr<IFileSystem>& GetSaveFileSystem() const { return saveFileSystem; }
        void SetSaveFileSystem(std::shared_ptr<IFileSystem> fileSystem) { saveFileSystem = std::move(fileSystem); }

        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> productNameChangedSignal;
        SigSlot::signal2<const APP_SAVE_PATH::Enumeration&, const std::wstring&, SigSlot::multi_threaded_local>
            savePathChangedSignal;
        SigSlot::signal4<const int32_t&, const int32_t&, const int32_t&, const int32_t&, SigSlot::multi_threaded_local>
            versionChangedSignal;

    private:
        void readVersionBlock();
        void readFixedVersions(const void* block);
        void readVersionStrings(const void* block);
        void applyVersionString(const std::wstring& name, const std::wstring& value);
        void emitVersion();
        std::wstring userFolderPath(const wchar_t* variable) const;

        std::wstring workingDirectory;
        std::wstring productName;
        std::wstring saveDirectory;
        Version productVersion{};
        std::wstring productVersionText;
        Version fileVersion{};
        std::wstring fileVersionText;
        std::wstring description;
        std::wstring copyright;
        std::wstring homepage;
        std::wstring updatePage;
        std::wstring applicationDirectory;
        std::wstring executableName;
        std::wstring executablePath;
        APP_SAVE_PATH::Enumeration appSavePath = APP_SAVE_PATH::EXE;
        std::shared_ptr<IFileSystem> saveFileSystem;
    };
}
