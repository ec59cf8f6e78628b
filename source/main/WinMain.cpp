#include "main/WinMain.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/LogFolder.h"
#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/MyEngineInitParams.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/sprite/SpriteParam.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/misc/Video.h"
#include "main/PluginRegistrar.h"
#include "platform/win32/system/Clock.h"
#include "platform/win32/system/CodePages.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/system/EnvironmentStrings.h"
#include "platform/win32/window/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
    void logTheLogFolder();

    constexpr double kStepPeriod = 1.0 / 120.0;

    Engine::MyEngineInitParams startParameters(const char* commandLine)
    {
        const std::vector<Engine::FileSystemParams> archives = {
            Engine::FileSystemParams(Engine::FileSystemType::GOB, 0, L"mahjong*.gob", false)};
        return Engine::MyEngineInitParams(Engine::FileSystemType::NATIVE, archives, L"", L"",
                                          Engine::ToWide(commandLine ? commandLine : "", CP_ACP), L"config.cfg",
                                          Engine::ConfigFilePart::ALL, L"Init.ini", L"sounds.tload",
                                          Engine::APP_SAVE_PATH::APPDATA, L"Effects\\");
    }

    void reportError(const std::wstring& text)
    {
        if (Engine::Log::ReportingLevel(Engine::LogLevel::ERR) >= Engine::LogThreshold::L0 && Engine::Log::ToConsole())
        {
            Engine::Log line(Engine::LogLevel::ERR, Engine::LogThreshold::L0);
            line.Begin(nullptr) << L"WinMain" << L" " << text;
        }
        OutputDebugStringW(text.c_str());
        MessageBoxW(nullptr, text.c_str(), L"Error!", MB_OK);
    }

    // Everything between the engine's start and its release. Whatever leaves it by an exception
    // is destroyed on the way out, in reverse order of construction.
    void runGame(Engine::MyEngine& engine, const char* commandLine, int& exitCode)
    {
        engine.SetRenderPeriod(kStepPeriod);
        engine.SetUpdatePeriod(kStepPeriod);
        engine.SetInputPeriod(kStepPeriod);
        const auto params = std::make_unique<Engine::MyEngineInitParams>(startParameters(commandLine));
        const auto video = std::make_unique<Misc::Video>(L"intro.wmv");
        if (!engine.Init(*params))
        {
            // The window was closed during the intro: an end, as during loading, not a failure.
            if (engine.GetState() == -1)
                exitCode = 0;
            return;
        }
        logTheLogFolder();
        engine.GetConsoleInput().ConnectSignals();
        auto game = std::make_unique<Mahjongg::StoryMahjonggGame>();
        exitCode = engine.Start();
        engine.SaveConfig();
        game.reset();
    }
}

namespace
{
    // Whether files can be made in the folder, which is made when missing.
    bool takesFiles(const std::filesystem::path& folder)
    {
        std::error_code failure;
        std::filesystem::create_directories(folder, failure);
        const std::filesystem::path probe = folder / ".write-probe";
        std::FILE* const file = std::fopen(probe.c_str(), "wb");
        if (!file)
            return false;
        std::fclose(file);
        std::filesystem::remove(probe, failure);
        return true;
    }

    // The logs go to the program's folder when it is writable; a program installed where the
    // player cannot write keeps them in its save folder.
    void chooseLogFolder(Engine::MyEngine& engine)
    {
        if (takesFiles("Logs"))
            return;
        std::wstring userData;
        if (!Platform::ExpandEnvironmentText(L"%APPDATA%", userData))
            return;
        const std::wstring folder = userData + L"\\" + engine.GetApplicationParams()->GetSaveDirectory() + L"\\Logs";
        std::wstring path = folder;
        std::replace(path.begin(), path.end(), L'\\', L'/');
        if (takesFiles(Platform::Utf16UnitsToUtf8(path)))
            Engine::SetLogFolder(folder);
    }

    void logTheLogFolder()
    {
        if (Engine::Log::ReportingLevel(Engine::LogLevel::INFO) < Engine::LogThreshold::L0)
            return;
        Engine::Log line(Engine::LogLevel::INFO, Engine::LogThreshold::L0);
        line.Begin(nullptr) << L"WinMain the logs are written to " << Engine::GetLogFolder();
    }
}

void SetCurrentDirectoryToApplication()
{
    const std::wstring executable = Platform::ModuleFileName();
    const size_t separator = executable.rfind(L'\\');
    const std::wstring folder =
        separator == std::wstring::npos ? Platform::CurrentDirectory() : executable.substr(0, separator);
    SetCurrentDirectoryW(folder.c_str());
}

int WinMain(HINSTANCE, HINSTANCE, char* commandLine, int)
{
    SetCurrentDirectoryToApplication();
    // Textures load suspended and go to sleep when unused, which keeps the many level and
    // minigame images from filling video memory; sprites keep to the one-texture shader.
    Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = true;
    Engine::TextureSettings::DEFAULT_AUTO_SUSPEND = true;
    Engine::BaseTexture::Clock = static_cast<uint32_t>(GetTickCount());
    Engine::SpriteParam::SetSingleTextureShader(true);

    // Made on the first pass and destroyed at process exit, before the engine it made.
    static STATIC_INIT registrar;
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    chooseLogFolder(*engine);

    int exitCode = -1;
    try
    {
        runGame(*engine, commandLine, exitCode);
    }
    catch (const uint32_t&)
    {
    }
    catch (const unsigned long& code)
    {
        // The window was closed while the game loaded: an end, not a failure.
        exitCode = static_cast<int>(code);
    }
    catch (const Engine::error& failure)
    {
        reportError(failure.message);
    }
    catch (const std::exception& failure)
    {
        reportError(Engine::ToWide(failure.what(), CP_ACP));
    }
    engine->Release();
    return exitCode;
}
