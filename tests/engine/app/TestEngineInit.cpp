/*
 * Runs the engine's complete start-up against a temporary program folder and checks which settings
 * win, which signals fire and what remains after a failure. StartUpFolder writes the files and
 * makes the folder current, and Registrar answers the engine's signals with a fake window and
 * renderer while recording the progress steps. Init then reads the files and starts the devices.
 * The three run functions do the work inside child processes and return 0 when their checks hold
 * and 2 otherwise, which becomes the exit code the tests look at.
 */
#include "engine/engine/app/ApplicationParams.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/TextureSettings.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/LanguageManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "platform/win32/window/MessageBox.h"

#include "support/FakeRenderer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
    // A window that creates nothing on the desktop. It records whether it was shown, and it can
    // fail its Init with a chosen text.
    class FakeWindow : public IWindow
    {
    public:
        explicit FakeWindow(DisplayBaseParams* params) : IWindow(L"FakeWindow", params) {}

        bool Init() override
        {
            // Throwing, instead of returning false, takes the engine through its error path, the
            // one that puts up a message box.
            if (failWith)
                throw error(failWith);
            initialised = true;
            return true;
        }
        bool UpdateMode() override { return true; }
        void Show(bool show) override { shown = show; }
        void SetTitle(const std::wstring&) override {}
        cml::vector2i GetClientSize() override { return {800, 600}; }
        void* GetHandle() override { return nullptr; }
        bool ProcessMessages(int&) override { return true; }

        // Null lets Init succeed. The value has to be set before the display starts; Registrar
        // does so right after making the window.
        const wchar_t* failWith = nullptr;
        bool shown = false;
    };

    class FakeRenderer : public Fakes::Renderer
    {
    public:
        // Passes the engine instance along, so that the registrar can make the renderer from the
        // display's parameters alone.
        explicit FakeRenderer(DisplayBaseParams* params) : Fakes::Renderer(params, MyEngine::GetInstance()) {}
    };

    // Stands in for the program's plug-in registrar, and watches the engine's start-up.
    class Registrar : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit Registrar(MyEngine& engine) : engine(engine)
        {
            // The slots have to be connected before Init is called, because Init emits the signals
            // for file systems, plug-ins and progress while it runs.
            engine.registerFileSystemsSignal.connect(this, &Registrar::onRegisterFileSystems);
            engine.registerPluginsSignal.connect(this, &Registrar::onRegisterPlugins);
            engine.releasePluginsSignal.connect(this, &Registrar::onReleasePlugins);
            engine.initProgressSignal.connect(this, &Registrar::onProgress);
        }

        int32_t onRegisterFileSystems()
        {
            // Kept in a member because onReleasePlugins has to unregister this same object.
            nativeType = std::make_shared<WinFS::WinFileSystem>();
            FileSystems::RegisterType(nativeType);
            return 0;
        }

        int32_t onRegisterPlugins()
        {
            // Both fakes get the display's own parameters, so they share its settings instead of
            // holding a set of their own.
            DisplayBaseParams* const params = &engine.GetDisplay()->GetParams();
            window = std::make_shared<FakeWindow>(params);
            // Copied here and not in the constructor, so a test can still set windowError after
            // making the registrar, provided it does so before Init.
            window->failWith = windowError;
            engine.GetDisplay()->InstallWindow(window);
            renderer = std::make_shared<FakeRenderer>(params);
            engine.GetDisplay()->InstallRenderer(renderer);
            // What the command line and the configuration had set by now.
            threadsAtPlugins = engine.GetThreads();
            return 0;
        }

        int32_t onReleasePlugins()
        {
            Display* const display = engine.GetDisplay();
            // The window is taken out only if the renderer could be removed first, and released
            // becomes true only if both worked.
            released = display->UninstallRenderer(renderer) && display->UninstallWindow(window);
            FileSystems::UnregisterType(nativeType);
            return 0;
        }

        int32_t onProgress(const MyEngineInitProgress::Enumeration& progress)
        {
            // Steps are kept as plain numbers in the order they arrive. The tests below expect 0
            // to 4 first, then 5 at the end of a good start or 6 after a failed one.
            steps.push_back(progress);
            return 0;
        }

        MyEngine& engine;
        std::shared_ptr<IFileSystem> nativeType;
        std::shared_ptr<FakeWindow> window;
        std::shared_ptr<IRenderer> renderer;
        const wchar_t* windowError = nullptr;
        // The -1 stands until onRegisterPlugins runs, so a signal that never came cannot pass for
        // a thread setting.
        int32_t threadsAtPlugins = -1;
        bool released = false;
        std::vector<int> steps;
    };

    // Refuses the display's start: the signal passes its flag by reference, and setting it to true
    // cancels.
    class Canceller : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onStart(bool& cancel)
        {
            cancel = true;
            return 0;
        }
    };

    // The program's folder with its start-up, parameter, environment and configuration files,
    // and a user folder for the save folder; the engine is made there.
    struct StartUpFolder
    {
        StartUpFolder()
        {
            // Several settings are given twice with different values, so the result shows which
            // source won. The frame limit is 30 in the attribute and 60 in the element, the
            // suspend time 1234 in the texture settings and 250 on the command line, and the
            // effect folder Shaders as an attribute and Fx on the command line.
            program.Write(
                "Init.ini",
                "<INIT_FILE>"
                "<INIT CONFIG_FILE_PARTS=\"SOUND INPUT\" COMMAND_LINE_OVERRIDE=\"-MAX_FPS 30\" "
                "COMMAND_LINE_EX=\" -LANGUAGE ENG\" EFFECT_ROOT_FOLDER=\"Shaders\\\">"
                "<COMMAND_LINE_OVERRIDE>\"|-THREADS UPDATE |\" \"|-MAX_FPS 60|\" \"|-TEXTURE_OVERRIDE_AUTO_SUSPEND_TIME 250|\" \"|-EFFECT_ROOT_FOLDER Fx|\"</COMMAND_LINE_OVERRIDE>"
                "</INIT>"
                "<ENVIRONMENT><VARIABLE KEY=\"FROM_INIT\" VALUE=\"1\"/></ENVIRONMENT>"
                "<TEXTURE_PARAMS SUSPEND_ON_TEX_CREATE=\"1\" DEFAULT_AUTO_SUSPEND_TIME=\"1234\"/>"
                "<DEFAULT_CONFIG><SOUND MUSIC_VOLUME=\"10\"/><DISPLAY>"
                "<ACTUAL_MODE RESOLUTION=\"640 480\"/></DISPLAY></DEFAULT_CONFIG>"
                "</INIT_FILE>");
            program.Write("app_params_game.app", "<APP_PARAMS PRODUCT_NAME=\"Tiles\" SAVE_DIRECTORY=\"TilesSave\"/>");
            program.Write("auto_environment_game.env", "<ENV><VARIABLE KEY=\"FROM_ENV_FILE\" VALUE=\"1\"/></ENV>");
            // CONFIG_FILE_PARTS names SOUND and INPUT only. The DISPLAY and LANGUAGE sections here
            // are bait: neither the resolution 1 1 nor the language XXX may show up later.
            program.Write("config.cfg", "<CONFIG><DISPLAY><ACTUAL_MODE RESOLUTION=\"1 1\"/></DISPLAY>"
                                        "<SOUND SOUND_VOLUME=\"20\"/><INPUT DBL_CLICK_TIME=\"321\"/>"
                                        "<LANGUAGE ACTIVE_LANGUAGE=\"XXX\"/></CONFIG>");
            // The files are looked up in the current folder, so this must happen before the engine
            // instance is first asked for.
            std::filesystem::current_path(program.Path());
            // Both variables point into the temporary user folder, so that the save folder is not
            // made in the home of whoever runs the tests.
            environment.Set("HOME", user.Path().string());
            environment.Set("XDG_DATA_HOME", (user.Path() / "data").string());
        }

        MyEngineInitParams Params() const
        {
            MyEngineInitParams params;
            params.saveFileSystemType = FileSystemType::NATIVE;
            return params;
        }

        // Members are destroyed in reverse order, so the environment goes before the folders its
        // variables point to.
        TestSupport::TempFolder program;
        TestSupport::TempFolder user;
        TestSupport::ScopedEnvironment environment;
    };

    // Tells whether the stored display section still holds the 640 480 of the built-in defaults
    // and not the 1 1 of config.cfg. A missing node or attribute counts as a failure.
    bool defaultDisplayKept(MyEngine& engine)
    {
        const XML::Node* mode = engine.GetDisplay()->GetParams().storedNode.GetChild(L"ACTUAL_MODE", -1, true);
        std::wstring resolution;
        return mode && mode->GetAttributeValue(resolution, L"RESOLUTION") && resolution == L"640 480";
    }

    bool hasVariable(MyEngine& engine, const std::wstring& name)
    {
        // The variable has to exist and to read as true; a missing one leaves the answer false.
        bool value = false;
        return engine.GetEnvironment()->GetBool(name, value) && value;
    }

    // The engine hears key-up on both signal sets of the key input, and key-down on the console's.
    bool keysConnected(MyEngine& engine)
    {
        // Needed for the last check, as the toggle key opens the console in debug mode only.
        engine.SetDebugMode(true);
        IKeyInput* const keys = engine.GetKeyInput();
        ProcessedList processed(L"Init");
        bool heard = true;
        for (KeyInputSignals& set : keys->signals)
        {
            // Switched on again for each signal set, so each has to deliver its own F4 key-up to
            // clear it. Otherwise the first set would hide a second one that is not connected.
            engine.SetDebugRun(true);
            set.KeyUp.emit(*keys->GetState(false), VirtualKeyCode::VKC_F4, processed);
            heard = heard && !engine.IsDebugRun();
        }
        // The toggle key closes an open console, so this expects one that is still closed, as it
        // is in a freshly started engine.
        keys->signals[1].KeyDown.emit(*keys->GetState(true), VirtualKeyCode::VKC_OEM_5, processed);
        return heard && engine.IsConsoleOpen();
    }

    int runReadsEveryFileInOrderAndReportsEachStep()
    {
        // The order of these lines counts: the folder has to be current before the instance is
        // made, and the registrar connected before Init runs.
        StartUpFolder folder;
        MyEngine& engine = *MyEngine::GetInstance();
        Registrar registrar(engine);
        const bool ok = engine.Init(folder.Params());

        // A good start reports 0 to 5, each once and in order.
        const bool progress = registrar.steps == std::vector<int>{0, 1, 2, 3, 4, 5};
        const bool files = engine.GetApplicationParams()->GetProductName() == L"Tiles" &&
                           hasVariable(engine, L"FROM_ENV_FILE") && hasVariable(engine, L"FROM_INIT");
        // The element replaces the attribute's text; the command line came before the back ends.
        const bool commandLine = registrar.threadsAtPlugins == MyEngineThreads::UPDATE &&
                                 engine.GetRenderPeriod() == 1.0 / 60.0 &&
                                 engine.GetLanguageManager()->GetPendingLanguageName().empty();
        // The texture settings and the effect root folder: "Init.ini" first, then the command line over it.
        const bool textures = Engine::TextureSettings::SUSPEND_ON_TEX_CREATE.load() &&
                              Engine::TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load() == 250u &&
                              Engine::EffectManager::GetEffectRootFolder() == L"Fx";
        // The defaults of every section, then only the asked-for sections of the user's file.
        const Engine::SoundBaseParams& sound = *engine.GetSoundManager()->GetParams();
        // The music volume 10 comes from the defaults and the sound volume 20 from config.cfg.
        // Both being present shows that the user's file is laid over the defaults and does not
        // replace the whole section.
        const bool config = sound.musicVolume == 10.0f && sound.soundVolume == 20.0f &&
                            engine.GetInputManager()->GetParams()->dblClickTime == 321u && defaultDisplayKept(engine) &&
                            engine.GetLanguageManager()->GetPendingLanguageName() != L"XXX";
        const auto& list = FileSystems::Get();
        // The save file system has to stand first in the list, ahead of the others.
        const bool saveFirst = !list.empty() && list.front() == engine.GetApplicationParams()->GetSaveFileSystem();
        const bool devices =
            engine.IsInitialised() && registrar.window->shown && engine.GetInputManager()->IsInitialised();
        // A second Init must return false and report nothing, so the number of steps stays at 6.
        const bool once = !engine.Init(folder.Params()) && registrar.steps.size() == 6;
        // keysConnected comes last because it turns on debug mode and opens the console, which the
        // checks above should not see.
        return ok && progress && files && commandLine && textures && config && saveFirst && devices && once &&
                       keysConnected(engine)
                   ? 0
                   : 2;
    }

    int runACancelledStartFailsYetTheBackEndsAreReleased()
    {
        StartUpFolder folder;
        MyEngine& engine = *MyEngine::GetInstance();
        Registrar registrar(engine);
        Canceller canceller;
        // The display exists before Init, so the canceller can be connected in time.
        engine.GetDisplay()->startSignal.connect(&canceller, &Canceller::onStart);
        const bool ok = engine.Init(folder.Params());
        // Steps 0 to 4 still run, so the plug-ins are registered by the time the start is refused;
        // then 6 comes in place of 5.
        const bool progress = registrar.steps == std::vector<int>{0, 1, 2, 3, 4, 6};
        const bool nothingStarted =
            !engine.IsInitialised() && !engine.GetInputManager()->IsInitialised() && !registrar.window->shown;
        // The failed Init leaves the back ends installed until Release emits the signal that makes
        // the registrar remove them.
        engine.Release();
        return !ok && progress && nothingStarted && registrar.released ? 0 : 2;
    }

    int runAnErrorWhileStartingIsShownAndFailsTheStart()
    {
        StartUpFolder folder;
        // Declared ahead of the observer, which writes to it through a reference and may be called
        // until Init returns.
        std::wstring shown;
        Platform::SetMessageBoxObserver(
            [&](const std::wstring& text, const std::wstring& caption, UINT) { shown = caption + L": " + text; });
        MyEngine& engine = *MyEngine::GetInstance();
        Registrar registrar(engine);
        registrar.windowError = L"no window today";
        const bool ok = engine.Init(folder.Params());
        // The empty check guards back(), which has no defined result on an empty vector.
        const bool progress = !registrar.steps.empty() && registrar.steps.back() == 6;
        // Init has to catch the window's exception and return false. The observer joins caption
        // and text, so the caption Error! and the thrown text give the string compared here.
        return !ok && progress && shown == L"Error!: no window today" ? 0 : 2;
    }
}

// Init runs once per engine, and the engine once per process: each case has a child process.
class EngineInitDeathTest : public ::testing::Test
{
protected:
    // In this style the child starts the test program anew instead of carrying on from a fork, so
    // it gets an engine that no earlier test has touched.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EngineInitDeathTest, ReadsEveryFileInOrderAndReportsEachStep)
{
    // _Exit ends the child without running static destructors or exit handlers, so the code comes
    // from the checks alone and not from the engine's shutdown.
    EXPECT_EXIT(std::_Exit(runReadsEveryFileInOrderAndReportsEachStep()), ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineInitDeathTest, ACancelledStartFailsYetTheBackEndsAreReleased)
{
    EXPECT_EXIT(std::_Exit(runACancelledStartFailsYetTheBackEndsAreReleased()), ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineInitDeathTest, AnErrorWhileStartingIsShownAndFailsTheStart)
{
    EXPECT_EXIT(std::_Exit(runAnErrorWhileStartingIsShownAndFailsTheStart()), ::testing::ExitedWithCode(0), "");
}
