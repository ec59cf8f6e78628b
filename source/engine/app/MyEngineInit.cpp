/*
 * Starts the engine in a fixed order: mount file systems, load parameters and variables, read the
 * init file and the user's configuration, apply the command line, register plugins, then bring up
 * the devices. Init drives these steps and reports them through initProgressSignal. They share
 * initParams, a copy of the caller's parameters that the init file may change, so later steps use
 * the changed values. Settings are layered: defaults first, then the user's file, then the command
 * line. The save folder's file system is created before the configuration is read, and is rebuilt
 * whenever the save path changes.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/engine/core/PrintableExcerpt.h"
#include "engine/anim/ffd/FFD.h"
#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/CommandLine.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/Cursor.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/LanguageManager.h"

#include "platform/win32/window/MessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Engine
{
    namespace
    {
        // The engine's own parameter files are read with their conditions kept: the variables
        // the conditions test are being defined by those very files.
        bool loadDocument(XML::Node& document, const FileEntry& entry)
        {
            return document.Load(entry, false);
        }

        // The entry names no file system, only a path, unlike the entries returned by FindFiles.
        bool loadDocument(XML::Node& document, const std::wstring& path)
        {
            return loadDocument(document, FileEntry(path, nullptr));
        }

        // A start-up file counts as usable if its root has at least one of these children. A new
        // section read in readInitFile belongs here too, or a file holding only that section would
        // be rejected.
        const wchar_t* const kSections[] = {L"INIT",       L"APP_PARAMS", L"ENVIRONMENT",   L"TEXTURE_PARAMS",
                                            L"FFD_PARAMS", L"LOG_PARAMS", L"DEFAULT_CONFIG"};
        // What a start-up file that can not be used leaves: a window of a common size.
        const wchar_t* const kBuiltInDefaults =
            L"<DEFAULT_CONFIG><DISPLAY><ACTUAL_MODE RESOLUTION=\"1024 768\" "
            L"WINDOW_SIZE=\"1024 768\" FULLSCREEN=\"0\"/></DISPLAY></DEFAULT_CONFIG>";

        // Appends the property values in their order and ignores the property names. What the list
        // already holds stays, so plugins passed in by the caller are kept in front of those from
        // the init file.
        void appendTextParts(const XML::Node& node, std::vector<std::wstring>& list)
        {
            for (const XML::Property& property : node.GetProperties())
                list.push_back(property.GetValue());
        }
    }

    // Returns true only when the devices came up and finishInit ran. A second call after success
    // returns false and changes nothing. A failure of the devices leaves initialised false and
    // reports INIT_FAILED.
    bool MyEngine::Init(const MyEngineInitParams& params)
    {
        if (initialised)
            return false;
        log().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::MyEngine::Init", L" Start");
        // Copied before anything is read, because readInitSection overwrites and extends these
        // values while the caller's object stays as it was.
        initParams = params;

        // Listeners get their turn before the parameter list is mounted and before the first file
        // is searched for.
        registerFileSystemsSignal.emit();
        mountFileSystems();
        emitProgress(MyEngineInitProgress::FIRST_FILESYSTEMS_ADDED);

        loadAppParamsEnvironment();
        emitProgress(MyEngineInitProgress::APP_ENVIRONMENT_LOADED);

        readInitFile();
        // The kind of save path must be set before CreateSaveFileSystem asks for the path. On a
        // first start it also comes before onSavePathChanged is connected, so this change does not
        // trigger a rebuild.
        GetApplicationParams()->SetSavePathKind(APP_SAVE_PATH::Enumeration(initParams.appSavePath));
        // FileSystemType::END stands for no save file system. Creating it here, ahead of
        // readConfigFile, lets a configuration stored in the save folder be found.
        if (initParams.saveFileSystemType != FileSystemType::END)
            CreateSaveFileSystem(initParams.saveFileSystemType, initParams.saveFileSystemPriority);
        readConfigFile();
        emitProgress(MyEngineInitProgress::CONFIG_LOADED);

        // The command line may name another effect root folder.
        EffectManager::GetEffectRootFolder() = initParams.effectRootFolder;
        // Comes after both configuration files, so an option given here wins over the value they
        // set. Plugins named on the command line are also loaded here, ahead of their registration
        // below.
        ParseCommandLine(initParams.commandLine);
        emitProgress(MyEngineInitProgress::COMMANDLINE_PARSED);

        registerAllLoadedPlugins();
        emitProgress(MyEngineInitProgress::ALL_PLUGINS_REGISTERED);

        XML::Node soundList;
        // A sound description that does not load is passed over, and the sound manager's
        // parameters keep what they had.
        if (loadDocument(soundList, initParams.soundParamsFile))
            GetSoundManager()->GetParams()->soundFileDescription = soundList;

        ConnectConsole(consoleCommandManager);
        showConsoleAsAsked();

        bool ready = false;
        try
        {
            // Device start-up can fail in two ways. An Engine error is logged if a log target is
            // on and shown in a message box; a plain false is only written to the log. Both end in
            // INIT_FAILED and a false result.
            ready = initialiseDevices();
        }
        catch (const error& failure)
        {
            if (Log::ReportingLevel(LogLevel::ERR) >= LogThreshold::L0 && (Log::ToConsole() || Log::ToOutput()))
                Log(LogLevel::ERR, LogThreshold::L0).Begin(log().GetOutput())
                    << L"Engine::MyEngine::Init" << L" " << failure.message;
            MessageBoxW(nullptr, failure.message.c_str(), L"Error!", MB_OK);
            emitProgress(MyEngineInitProgress::INIT_FAILED);
            return false;
        }

        if (!ready)
        {
            log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::MyEngine::Init", L" Failed!");
            emitProgress(MyEngineInitProgress::INIT_FAILED);
            return false;
        }
        finishInit();
        return initialised;
    }

    void MyEngine::emitProgress(MyEngineInitProgress::Enumeration progress)
    {
        initProgressSignal.emit(progress);
    }

    void MyEngine::mountFileSystems()
    {
        for (const FileSystemParams& description : initParams.fileSystems)
        {
            // The list's first use mounts the working folder.
            FileSystems::Get();
            FileSystems::Mount(description);
        }
    }

    // Runs twice during a start: first ahead of the init file, then from initialiseDevices. The
    // second pass also finds files in file systems mounted in between, by the init file or for the
    // save folder, and it reads the earlier files again. Loading must therefore bear repetition.
    // Files that do not load are skipped.
    void MyEngine::loadAppParamsEnvironment()
    {
        log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::MyEngine::loadAppParamsEnvironment");
        for (const FileEntry& entry : FileSystems::FindFiles(L"app_params*.app", 0))
        {
            XML::Node document;
            if (loadDocument(document, entry))
                GetApplicationParams()->Load(document);
        }
        for (const FileEntry& entry : FileSystems::FindFiles(L"auto_environment_*.env", 0))
        {
            XML::Node document;
            if (loadDocument(document, entry))
                GetEnvironment()->Load(document);
        }
    }

    // Tells three cases apart. An empty path or a file that no mounted file system has is passed
    // over silently. A file that exists but does not load, or has none of the known sections, is
    // logged as an error and the built-in defaults are used. Otherwise the sections present are
    // applied.
    void MyEngine::readInitFile()
    {
        XML::Node root;
        const std::wstring& path = initParams.initFile;
        if (path.empty())
            return;
        const FileSystems::List& mounted = FileSystems::Get();
        // Existence is tested separately from loading, so that an absent file stays silent and
        // only a broken one is reported.
        const bool exists = std::any_of(mounted.begin(), mounted.end(),
                                        [&](const auto& fileSystem) { return fileSystem->Exists(path); });
        if (!exists)
            return;
        const bool loaded = loadDocument(root, path);
        const bool known = loaded && std::any_of(std::begin(kSections), std::end(kSections),
                                                 [&](const wchar_t* name) { return root.FindChild(name); });
        if (!known)
        {
            // Without it the display would open at whatever size its parameters start with.
            log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::MyEngine::readInitFile", L" ", path,
                        loaded ? L" (root " + PrintableExcerpt(root.GetName()) + L") has none of its sections"
                               : std::wstring(L" does not load"),
                        L": the built-in defaults are used!");
            XML::Node defaults;
            // The root of the built-in text is DEFAULT_CONFIG itself, so it is passed on directly,
            // just as the section found in a real file is at the end of this method.
            if (defaults.Deserialize(kBuiltInDefaults, false, true))
                readDefaultConfig(defaults);
            return;
        }
        // INIT goes first because it can mount further file systems and change file names before
        // the other sections are applied.
        if (const XML::Node* init = root.FindChild(L"INIT"))
            readInitSection(*init);
        if (const XML::Node* application = root.FindChild(L"APP_PARAMS"))
            GetApplicationParams()->Load(*application);
        if (const XML::Node* environmentSection = root.FindChild(L"ENVIRONMENT"))
            GetEnvironment()->Load(*environmentSection);
        if (const XML::Node* textures = root.FindChild(L"TEXTURE_PARAMS"))
            TextureManager::LoadParams(*textures);
        if (const XML::Node* ffd = root.FindChild(L"FFD_PARAMS"))
            FFD::LoadSettings(*ffd);
        if (const XML::Node* logParams = root.FindChild(L"LOG_PARAMS"))
            Log::LoadParams(*logParams);
        if (const XML::Node* defaults = root.FindChild(L"DEFAULT_CONFIG"))
            readDefaultConfig(*defaults);
    }

    // Changes initParams in place. The order of the command line steps matters: the override
    // attribute replaces the caller's text, the extension is added to the result, and an override
    // child node then discards both and builds the line from its own properties.
    void MyEngine::readInitSection(const XML::Node& init)
    {
        init.GetAttributeValue(initParams.configFile, L"CONFIG_FILE");
        std::wstring parts;
        if (init.GetAttributeValue(parts, L"CONFIG_FILE_PARTS"))
            initParams.configFileParts = ConfigFilePart::FlagsFromString(parts);
        init.GetAttributeValue(initParams.commandLine, L"COMMAND_LINE_OVERRIDE");
        std::wstring extension;
        // Joined without a separator, so the extension must bring its own leading blank: "-a" and
        // " -b" give "-a -b", while "-a" and "-b" give "-a-b".
        if (init.GetAttributeValue(extension, L"COMMAND_LINE_EX"))
            initParams.commandLine += extension;
        init.GetAttributeValue(initParams.soundParamsFile, L"SOUND_PARAMS_FILE");
        if (const XML::Node* plugins = init.FindChild(L"PLUGINS"))
            appendTextParts(*plugins, initParams.plugins);
        if (const XML::Node* fallbacks = init.FindChild(L"FALLBACK_PLUGINS"))
            appendTextParts(*fallbacks, initParams.fallbackPlugins);
        if (const XML::Node* override = init.FindChild(L"COMMAND_LINE_OVERRIDE"))
        {
            initParams.commandLine.clear();
            // The parts are likewise joined as they stand and in the order of the properties, so
            // blanks between options have to be part of the values.
            for (const XML::Property& part : override->GetProperties())
                initParams.commandLine += part.GetValue();
        }
        for (const XML::Node* fileSystem : init.GetChildren(L"FILE_SYSTEM", false))
        {
            // The first use of the list mounts the working folder, so this call puts it there
            // ahead of the file system described by the node.
            FileSystems::Get();
            FileSystems::Mount(FileSystemParams(*fileSystem));
        }
        init.GetAttributeValue(initParams.effectRootFolder, L"EFFECT_ROOT_FOLDER");
    }

    // Must run before readConfigFile, so that the user's values replace the defaults and not the
    // other way round. Init keeps this order by reading the init file first.
    void MyEngine::readDefaultConfig(const XML::Node& defaults)
    {
        // The defaults of every section, whatever parts the user's file is read for.
        UserConfig::Read(defaults, ConfigFilePart::ALL, configSections());
    }

    void MyEngine::readConfigFile()
    {
        // The save folder is searched first: the user's copy wins over the one beside the program.
        XML::Node root;
        if (loadDocument(root, initParams.configFile))
            UserConfig::Read(root, initParams.configFileParts, configSections());
    }

    // Writes the parts chosen by configFileParts, the same mask that readConfigFile uses, so what
    // is saved matches what is read back at the next start.
    bool MyEngine::SaveConfig()
    {
        return UserConfig::Save(initParams.configFile, initParams.configFileParts, configSections(),
                                GetApplicationParams()->GetSaveFileSystem());
    }

    // Pairs each configuration part with the functions that load and save it, for use by both
    // UserConfig::Read and UserConfig::Save. The getters run only when a function is called, not
    // while the list is built. The functions capture this, so the list must not outlive the
    // engine. A new part needs an entry here to be read or saved.
    std::vector<ConfigSection> MyEngine::configSections()
    {
        return {
            {ConfigFilePart::DISPLAY, [this](const XML::Node& node) { GetDisplay()->GetParams().Load(node); },
             [this](XML::Node& node) { GetDisplay()->GetParams().Save(node); }},
            {ConfigFilePart::INPUT, [this](const XML::Node& node) { GetInputManager()->Load(node); },
             [this](XML::Node& node) { GetInputManager()->Save(node); }},
            {ConfigFilePart::SOUND, [this](const XML::Node& node) { GetSoundManager()->Load(node); },
             [this](XML::Node& node) { GetSoundManager()->Save(node); }},
            {ConfigFilePart::LANGUAGE, [this](const XML::Node& node) { GetLanguageManager()->Load(node); },
             [this](XML::Node& node) { GetLanguageManager()->Save(node); }},
        };
    }

    // Called by Init and again by onSavePathChanged. Without a file system it returns early and
    // leaves the remembered type, priority and signal connection as they were.
    void MyEngine::CreateSaveFileSystem(int32_t type, int32_t priority)
    {
        ApplicationParams* const application = GetApplicationParams();
        const std::wstring savePath = application->GetSavePath();
        // No save folder could be named (an unknown kind, a user folder the system does not
        // have): no save file system, rather than one on the working folder.
        application->SetSaveFileSystem(
            savePath.empty() ? nullptr : FileSystems::Create(FileSystemParams(type, priority, savePath, false)));
        const std::shared_ptr<IFileSystem> saveFileSystem = application->GetSaveFileSystem();
        if (!saveFileSystem)
            return;
        // Remembered for onSavePathChanged, which has to build the replacement with the same type
        // and priority but is told only about the path.
        saveFileSystemType = type;
        saveFileSystemPriority = priority;
        FileSystems::Add(saveFileSystem);
        // Connected exactly once, however often the save file system is made.
        application->savePathChangedSignal.disconnect(this);
        application->savePathChangedSignal.connect(this, &MyEngine::onSavePathChanged, 0x7FFFFFFF);
    }

    int32_t MyEngine::onSavePathChanged(const APP_SAVE_PATH::Enumeration& /*kind*/, const std::wstring& /*path*/)
    {
        ApplicationParams* const application = GetApplicationParams();
        if (!application->GetSaveFileSystem())
            return 0;
        // The old file system is removed before the new one is made, because CreateSaveFileSystem
        // overwrites the pointer by which the old one can be found in the list.
        FileSystems::Remove(application->GetSaveFileSystem());
        CreateSaveFileSystem(saveFileSystemType, saveFileSystemPriority);
        return 0;
    }

    // Splits the text once and hands the same table to the options here and to the log, texture
    // and deformation settings at the end. The result is always true.
    bool MyEngine::ParseCommandLine(const std::wstring& commandLine)
    {
        const CommandLineTable table = SplitCommandLine(commandLine);
        CommandLineOptions options;
        // The options start from the current values, so copying them back after Apply keeps a
        // setting the command line does not mention.
        options.renderPeriod = renderPeriod;
        options.updatePeriod = updatePeriod;
        options.inputPeriod = inputPeriod;
        options.threads = threads;
        options.disableFocusChange = disableFocusChange;
        options.Apply(table);

        renderPeriod = options.renderPeriod;
        updatePeriod = options.updatePeriod;
        inputPeriod = options.inputPeriod;
        threads = options.threads;
        disableFocusChange = options.disableFocusChange;
        for (const std::wstring& plugin : options.plugins)
            loadPlugin(plugin);
        // The separate given flag tells an option set to false from one that is absent, so
        // debugMode can be switched off as well as on. The graphics profiler follows it, and
        // toggleConsole opens the console only while it is set.
        if (options.debugModeGiven)
        {
            debugMode = options.debugMode;
            GraphicsDebugProfiler::GetInstance().enabled = debugMode;
        }
        if (options.showConsoleGiven)
        {
            showConsole = options.showConsole;
            showConsoleAsAsked();
        }
        if (options.language)
            GetLanguageManager()->RequestLanguage(*options.language);
        if (options.effectRootFolder)
            EffectManager::GetEffectRootFolder() = *options.effectRootFolder;

        Log::ApplyParams(table);
        TextureManager::ApplyParams(table);
        FFD::ApplyCommandLine(table);
        return true;
    }

    bool MyEngine::initialiseDevices()
    {
        // The second pass over parameter and environment files comes before the display starts, so
        // the devices start with the values it loads.
        loadAppParamsEnvironment();
        Display* const shown = GetDisplay();
        if (!shown->Init())
            return false;
        // Connected only after the display's Init has succeeded, and ahead of the remaining
        // devices, so changes of window activity reach the engine while those start.
        shown->GetWindow()->activeSignal.connect(this, &MyEngine::onWindowActive, 0x7FFFFFFF);
        // Each device only while all before it came up.
        return GetInputManager()->Init() && GetSoundManager()->Init() && GetInputControllerManager()->Init() &&
               GetCursor()->Init();
    }

    void MyEngine::finishInit()
    {
        // Set before the window is shown and the success signal sent, so code reacting to either
        // already finds the engine initialised. Init returns this same flag.
        initialised = true;
        GetDisplay()->GetWindow()->Show(true);
        // The key handlers need the input manager, which initialiseDevices has started by now.
        // Until this point the engine's own keys, such as the console toggle, have no effect.
        connectKeyHandlers();
        log().Write(LogLevel::DBG, LogThreshold::L0, L"Engine::MyEngine::Init", L" Succeded!");
        emitProgress(MyEngineInitProgress::INIT_SUCCEDDED);
    }
}
