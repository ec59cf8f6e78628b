#pragma once

#include "engine/engine/debug/ConsoleCommand.h"
#include "engine/engine/debug/ConsoleInput.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/app/MyEngineInitParams.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/time/ThreadPool.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/app/UserConfig.h"
#include "engine/engine/enums/EngineCoreEnums.h"
#include "engine/engine/enums/InputEnums.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class ApplicationParams;
    class ConsoleWindow;
    class Cursor;
    class Display;
    class Environment;
    class FontManager;
    class GUISystem;
    class IJoyInput;
    class IKeyInput;
    class IMouseInput;
    class InputControllerManager;
    class InputManager;
    class IRenderer;
    class ISound;
    class ITextureAnimations;
    class KeyState;
    class LanguageManager;
    class MouseState;
    class ProcessedList;
    class SoundManager;
    class TextManager;
    class TextureManager;
    class TypedConsoleCommand;
    class UnitLog;

    namespace AnimatedMesh2D
    {
        class AnimatedMeshManager;
    }

    // The one engine object of the process. It owns the engine-side managers, and every
    // subsystem reaches them through GetInstance and the getters, which throw Engine::error when
    // their manager is missing.
    //
    // The class is declared in the ground library, and each of its members is defined in the
    // lowest library that knows every type the member uses, so that no library calls one above
    // it: the ground (engine_engine) keeps the instance, the stored managers' getters, the console
    // history, the locks and Stop; a getter that reaches through a manager (GetRenderer,
    // GetSound, GetKeyInput...) and Install or Create for a manager that needs its full type live
    // with that manager's subsystem; building the default managers, Init, the main loop, the
    // console line editor, the debug keys and the statistics overlay live in the application
    // library at the top of the engine (engine_app). A program that links the application library
    // gets every default manager on the first GetInstance; one that links only lower subsystems
    // (their tests) gets the ground's parts and puts in the managers it has with Install.
    class MyEngine : public ConsoleCommandReceiver
    {
    public:
        // Built on the first call, destroyed at process exit. While the engine is being built,
        // the managers it creates on the same thread already get it from here.
        static MyEngine* GetInstance();

        MyEngine(const MyEngine&) = delete;
        MyEngine& operator=(const MyEngine&) = delete;
        ~MyEngine() override;

        // Drops the managers and back ends in their fixed order; running it again finds them
        // gone already.
        void Release();

        // Takes the engine to the state in which the main loop can start: mounts the file
        // systems, reads the parameter, environment, start-up and configuration files and the
        // command line, lets the back ends install themselves and initialises display, input,
        // sound, input controls and cursor. Progress goes out on initProgressSignal. A second
        // call after success is refused.
        bool Init(const MyEngineInitParams& params);
        // Every "app_params*.app" into the application parameters, every "auto_environment_*.env"
        // into the environment.
        void loadAppParamsEnvironment();
        // A save file system of that type on the current save folder, added to the mount list;
        // it moves along whenever the save folder changes.
        void CreateSaveFileSystem(int32_t type, int32_t priority);
        int32_t onSavePathChanged(const APP_SAVE_PATH::Enumeration& kind, const std::wstring& path);
        // Applies the engine's own options, then hands the whole table to the log and the
        // free-form deformation settings, which pick up keys of their own. Always true.
        bool ParseCommandLine(const std::wstring& commandLine);
        // Writes the wanted sections of the user configuration under its name into the save
        // folder. True when written, or when no section was wanted.
        bool SaveConfig();
        // Keeps the window title in step when it names the product.
        int32_t onProductNameChanged(const std::wstring& productName);

        // Runs the main loop until the window's quit message or Stop; returns the exit code.
        const int32_t& Start();
        // Ends the main loop after its current pass; a second Stop keeps the first code.
        int32_t Stop(int32_t code);

        // The three steps, run as slots of the main loop's timer or by the workers.
        int32_t onRenderStep(TimerSlot& slot, double overshoot);
        int32_t onUpdateStep(TimerSlot& slot, double overshoot);
        int32_t onInputStep(TimerSlot& slot, double overshoot);

        // While workers run: code that changes what the render step reads takes the render lock
        // exclusively. Nothing happens without workers.
        void LockRender(const bool& exclusive);
        void UnlockRender(const bool& exclusive);
        void UnlockUpdate(const bool& exclusive);
        bool AreWorkersRunning() const { return workersRunning; }

        // The back ends are linked into the program; a named plug-in is only recorded in the log.
        void loadPlugin(const std::wstring& name);
        // Lets the registrar create and install the back ends.
        void registerAllLoadedPlugins();

        InputManager* GetInputManager() const;
        ApplicationParams* GetApplicationParams() const;
        Environment* GetEnvironment() const;
        FontManager* GetFontManager() const;
        TextManager* GetTextManager() const;
        LanguageManager* GetLanguageManager() const;
        AnimationManager* GetAnimationManager() const;
        AnimatedMesh2D::AnimatedMeshManager* GetAnimatedMeshManager() const;
        Display* GetDisplay() const;
        IRenderer* GetRenderer() const;
        TextureManager* GetTextureManager() const;
        GUISystem* GetGUISystem() const;
        SoundManager* GetSoundManager() const;
        ISound* GetSound() const;
        InputControllerManager* GetInputControllerManager() const;
        Cursor* GetCursor() const;
        bool HasCursor() const { return cursor != nullptr; }
        IKeyInput* GetKeyInput() const;
        IMouseInput* GetMouseInput() const;
        IJoyInput* GetJoyInput() const;
        // The game's states of the active key and mouse inputs.
        KeyState* GetKeyState() const;
        MouseState* GetMouseState() const;

        // Puts a default manager in place of the one the engine holds (an empty pointer removes
        // it). The application library installs all of them; a test of a lower subsystem
        // installs the few its code reaches through the engine.
        void Install(std::shared_ptr<Cursor> manager);
        void Install(std::shared_ptr<LanguageManager> manager);
        void Install(std::shared_ptr<TextManager> manager);
        void Install(std::shared_ptr<InputManager> manager);
        void Install(std::shared_ptr<InputControllerManager> manager);
        void Install(std::shared_ptr<FontManager> manager);
        void Install(std::shared_ptr<Display> manager);
        void Install(std::shared_ptr<AnimationManager> manager);
        void Install(std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> manager);
        void Install(std::shared_ptr<GUISystem> manager);
        void Install(std::shared_ptr<SoundManager> manager);

        // The default animation manager as the textures see it: where a texture flagged for a
        // default animation gets one when its loader names no animation manager. Null without one.
        ITextureAnimations* GetTextureAnimations() const { return textureAnimations; }

        // Further managers beside the default ones; the engine holds them until they are
        // released through it (or the engine is).
        std::weak_ptr<AnimationManager> CreateAnimationManager();
        void ReleaseAnimationManager(std::weak_ptr<AnimationManager> manager);
        std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> CreateAnimatedMeshManager();
        void ReleaseAnimatedMeshManager(std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> manager);
        std::weak_ptr<GUISystem> CreateGUISystem();
        void ReleaseGUISystem(std::weak_ptr<GUISystem> system);
        std::weak_ptr<GUISystem> GetGUISystemPtr() const;
        // The default GUI system first, then the further ones in the order they were made.
        std::vector<GUISystem*> GetAllGUISystems() const;

        // Where the environment's built-in variables read the engine's live values; managers that
        // are gone read as zeros and empty texts.
        const IEnvironmentSource& GetEnvironmentSource() const { return *environmentSource; }

        const bool& HasFocus() const { return hasFocus; }
        // Follows the window's activation, unless focus changes are switched off.
        int32_t onWindowActive(const bool& active);

        // The key slots of both signal sets of the key input: the console toggle (0xDC), F7 with
        // Shift or Ctrl for a screenshot, and in debug mode F1 to F4 for the statistics overlay
        // and the game time's pause, step and speed.
        int32_t onKeyDown(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& processed);
        int32_t onKeyUp(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& processed);
        // The console line editor, on the console set: edits, history, completion and Return.
        int32_t onKeyHold(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& processed);
        int32_t onKeyTyped(KeyState& state, const wchar_t& character, ProcessedList& processed);
        // A new empty line; position 0 appends, a negative one counts from the end.
        void AddConsoleHistoryEntry(const int& position);
        // Keeps at most maxConsoleHistory lines (never fewer than 2) and the last one current.
        void TrimConsoleHistory();

        // The engine's console commands (E_, LOG_, SHOW_CONSOLE, F_, T_).
        void DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
        void ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

        // Writes the requested screenshot of the frame just drawn into the save folder and
        // clears the request; false when nothing was requested or nothing could be written.
        bool TakeScreenshot();
        // The statistics overlay's text at the current detail level (F1), one line per item; the
        // extra text of the game closes it from level 1 on.
        std::wstring StatisticsText(const std::wstring& extra) const;
        // Draws the statistics text over the frame with the renderer's sprite drawer, in debug
        // mode and unless the frame is to become a screenshot; the game calls it while it draws.
        void DrawStatistics(const std::wstring& extra);
        // Where the process's memory goes: what the system counts, and the engine's own shares.
        struct MemoryUse
        {
            uint64_t resident = 0;
            uint64_t anonymous = 0;
            // The C library's heap and the small blocks of operator new.
            uint64_t heapInUse = 0;
            uint64_t smallBlocks = 0;
            uint64_t textureCopies = 0;
            uint64_t renderTargets = 0;
            uint64_t atlasPages = 0;
            uint64_t soundBuffers = 0;
        };
        MemoryUse GetMemoryUse() const;
        // The figures in MiB: two lines for the overlay's level 2, or one for the log at exit.
        std::wstring MemoryText(bool oneLine = false) const;
        // "Screenshot_" and the local date and time, e.g. "Screenshot_2024.3.7_9.5.3".
        static std::wstring ScreenshotName();

        bool IsConsoleOpen() const { return consoleOpen; }
        const std::vector<TypedConsoleCommand*>& GetConsoleHistory() const { return consoleHistory; }
        TypedConsoleCommand* GetConsoleCurrent() const { return consoleCurrent; }
        int GetConsoleHistoryIndex() const { return consoleHistoryIndex; }
        uint32_t GetMaxConsoleHistory() const { return maxConsoleHistory; }
        void SetDebugMode(const bool& on) { debugMode = on; }
        int32_t GetStatisticsMode() const { return statisticsMode; }
        bool IsScreenshotRequested() const { return screenshotRequested; }
        const std::wstring& GetScreenshotName() const { return screenshotName; }
        int32_t GetScreenshotFormat() const { return screenshotFormat; }
        bool IsDebugRun() const { return debugRun; }

        ConsoleWindow* GetConsole() const { return console; }
        ConsoleCommandManager& GetConsoleCommandManager() { return consoleCommandManager; }
        ConsoleInput& GetConsoleInput() { return consoleInput; }

        // The periods of the three steps in seconds (1 / frame rate).
        double GetRenderPeriod() const { return renderPeriod; }
        double GetUpdatePeriod() const { return updatePeriod; }
        double GetInputPeriod() const { return inputPeriod; }
        void SetRenderPeriod(const double& seconds) { renderPeriod = seconds; }
        void SetUpdatePeriod(const double& seconds) { updatePeriod = seconds; }
        void SetInputPeriod(const double& seconds) { inputPeriod = seconds; }

        // The steps that run as workers (MyEngineThreads bits).
        int32_t GetThreads() const { return threads; }
        void SetThreads(const int32_t& mask) { threads = mask; }

        bool IsInitialised() const { return initialised; }
        int32_t GetState() const { return state; }
        const MyEngineInitParams& GetInitParams() const { return initParams; }

        Timer& GetRenderTimer() { return renderTimer; }
        Timer& GetUpdateTimer() { return updateTimer; }
        Timer& GetInputTimer() { return inputTimer; }

        // The debug pause's held run and single step, and the single step's length in seconds.
        void SetDebugRun(const bool& run) { debugRun = run; }
        void SetDebugStep(const bool& step) { debugStep = step; }
        bool IsDebugStep() const { return debugStep; }
        void SetDebugStepLength(const double& seconds) { debugStepLength = seconds; }
        double GetDebugStepLength() const { return debugStepLength; }

        // How the main loop and the workers wait between passes. Tests watch the waits here; an
        // empty function restores Sleep.
        static void SetSleepFunction(std::function<void(uint32_t milliseconds)> sleep);
        // The wait of a loop pass for a timer's wait: 80 %, whole milliseconds, at most 100.
        static uint32_t LoopSleepTime(uint32_t waitMilliseconds);
        bool IsDebugMode() const { return debugMode; }
        bool IsFocusChangeDisabled() const { return disableFocusChange; }
        void SetFocusChangeDisabled(const bool& disabled) { disableFocusChange = disabled; }

        // Callables that may veto worker steps; Start asks every one of them.
        std::vector<std::function<bool()>> workerPredicates;

        SigSlot::signal0<SigSlot::multi_threaded_local> registerPluginsSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> registerFileSystemsSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> releasePluginsSignal;
        SigSlot::signal1<const MyEngineInitProgress::Enumeration&, SigSlot::multi_threaded_local> initProgressSignal;
        // The render step, with the render timer; the GUI and the game draw in its slots.
        SigSlot::signal1<Timer&, SigSlot::multi_threaded_local> renderSignal;
        // The update step, with the update timer; the GUI, menus, particles and game advance.
        SigSlot::signal1<Timer&, SigSlot::multi_threaded_local> updateSignal;
        // The active language changed, with its short name: the default language manager's
        // LanguageChanged, for the subsystems below the texts (textures that depend on the
        // language).
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> languageChangedSignal;
        // The developer console's input view opens (true) or closes.
        SigSlot::signal1<const bool&, SigSlot::multi_threaded_local> consoleShownSignal;
        // The line being typed changed.
        SigSlot::signal1<TypedConsoleCommand*, SigSlot::multi_threaded_local> consoleCommandChangedSignal;
        // A line leaves the history; it is deleted after this signal.
        SigSlot::signal1<TypedConsoleCommand*, SigSlot::multi_threaded_local> consoleCommandRemovedSignal;
        // A new line entered the history at a position.
        SigSlot::signal2<TypedConsoleCommand*, const int&, SigSlot::multi_threaded_local> consoleCommandAddedSignal;
        // The window gained (true) or lost the focus.
        SigSlot::signal1<const bool&, SigSlot::multi_threaded_local> focusSignal;
        // The renderer suspends and resumes its resources on these; nothing emits them.
        SigSlot::signal0<SigSlot::multi_threaded_local> suspendSignal;
        SigSlot::signal0<SigSlot::multi_threaded_local> resumeSignal;
        // (sender, event, data): program-wide events of the game-side managers.
        SigSlot::signal3<const std::wstring&, const std::wstring&, const void*, SigSlot::multi_threaded_local>
            globalEventSignal;
        // The same signal under the name the game-side managers throw their events by.
        SigSlot::signal3<const std::wstring&, const std::wstring&, const void*, SigSlot::multi_threaded_local>&
            GlobalEvent = globalEventSignal;

        class WThread;

    private:
        // The values of the ground's own parts; the application's engine adds the cursor's and
        // the display's (ApplicationValues), which read as zeros without it.
        class LiveValues : public IEnvironmentSource
        {
        public:
            explicit LiveValues(const MyEngine& engine) : engine(engine) {}

            std::array<int, 4> GetProductVersion() const override;
            std::wstring GetProductName() const override;
            std::wstring GetSavePath() const override;
            std::wstring GetWorkingDirectory() const override;
            std::wstring GetApplicationDirectory() const override;
            std::array<float, 2> GetCursorPosition() const override;
            std::array<uint32_t, 2> GetScreenSize() const override;
            double GetElapsedTime() const override;
            double GetDeltaTime() const override;
            double GetRenderDeltaTime() const override;

        protected:
            const MyEngine& engine;
        };
        class ApplicationValues;
        class ApplicationCommands;

        // The application library's part of the construction, run on the engine being built (or
        // at once when the engine exists already). The application library sets it while the
        // program starts; without that library there is none.
        using Builder = void (MyEngine::*)();
        static bool SetBuilder(Builder build);
        static Builder& builder();
        static const bool applicationBuilder;

        MyEngine();

        // The engine's unit log, "Logs\MyEngine.log" under "ENGINE", shared by every file of the
        // engine: a second log on the same file would truncate what the first had written.
        static const UnitLog& log();

        // The application library's builder: the default managers, the commands and values that
        // need them.
        void createManagers();
        int32_t onLanguageChanged(const std::wstring& language);
        void createApplicationCommands();
        void registerConsoleCommands();
        void connectKeyHandlers();
        void toggleConsole();
        void completeConsoleLine();
        void executeConsoleLine();
        void editConsoleLine(VirtualKeyCode::Enumeration key, bool control);
        void requestScreenshot(int32_t format);
        void switchTimersToPerformanceCounter();

        // Init's parts, in their order.
        void mountFileSystems();
        void readInitFile();
        void readInitSection(const XML::Node& init);
        void readDefaultConfig(const XML::Node& defaults);
        void readConfigFile();
        // The owners of the sections of the user configuration.
        std::vector<ConfigSection> configSections();
        bool initialiseDevices();
        void finishInit();
        void emitProgress(MyEngineInitProgress::Enumeration progress);
        void showConsoleAsAsked();

        // The main loop's parts.
        struct StepPlan;
        bool workersPossible() const;
        void waitForWorkers(ThreadPool& pool, PTP_WORK work);
        void runMainLoop(Timer& mainTimer);
        void keepWorkerError(std::exception_ptr failure);

        // 0 before the first Start, 1 while the loop runs, -1 once stopped. Workers read it.
        std::atomic<int32_t> state{0};
        int32_t exitCode = 0;
        bool initialised = false;
        bool hasFocus = true;
        std::shared_ptr<InputManager> inputManager;
        std::shared_ptr<InputControllerManager> inputControllerManager;
        std::shared_ptr<FontManager> fontManager;
        std::shared_ptr<ApplicationParams> applicationParams;
        std::shared_ptr<Environment> environment;
        ConsoleWindow* console;
        ConsoleCommandManager consoleCommandManager;
        ConsoleInput consoleInput;
        Timer renderTimer;
        Timer updateTimer;
        Timer inputTimer;
        std::shared_ptr<LanguageManager> languageManager;
        std::shared_ptr<TextManager> textManager;
        std::shared_ptr<GUISystem> guiSystem;
        std::vector<std::shared_ptr<GUISystem>> guiSystems;
        std::shared_ptr<AnimationManager> animationManager;
        std::vector<std::shared_ptr<AnimationManager>> animationManagers;
        std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> animatedMeshManager;
        std::vector<std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager>> animatedMeshManagers;
        std::shared_ptr<Display> display;
        std::shared_ptr<SoundManager> soundManager;
        std::shared_ptr<Cursor> cursor;
        std::vector<TypedConsoleCommand*> consoleHistory;
        TypedConsoleCommand* consoleCurrent = nullptr;
        int consoleHistoryIndex = 0;
        bool showConsole = false;
        uint32_t maxConsoleHistory = 0xFFFFFFFF;
        bool consoleOpen = false;
        // From the press of the toggle key that opened the console until that press's character
        // arrives or another key goes down.
        bool dropToggleCharacter = false;
        double renderPeriod = 1.0 / 6000.0;
        double updatePeriod = 1.0 / 6000.0;
        double inputPeriod = 1.0 / 6000.0;
        bool debugMode = false;
        bool screenshotRequested = false;
        std::wstring screenshotName;
        int32_t screenshotFormat = 0;
        ReadWriteLock updateLock;
        ReadWriteLock renderLock;
        int32_t threads = 0;
        std::shared_ptr<WThread> renderThread;
        std::shared_ptr<WThread> inputThread;
        std::shared_ptr<WThread> updateThread;
        bool debugRun = false;
        bool debugStep = false;
        double debugStepLength = static_cast<double>(1.0f / 30.0f);
        int32_t saveFileSystemType = 0xFF;
        int32_t saveFileSystemPriority = INT32_MIN;
        MyEngineInitParams initParams;
        std::atomic<bool> workersRunning{false};
        int32_t statisticsMode = 0;
        // The overlay's memory lines, asked of the system every kMemoryTextFrames overlays only:
        // the C library counts its heap by walking it.
        mutable std::wstring memoryText;
        mutable uint32_t memoryTextAge = 0;
        bool disableFocusChange = false;
        std::unique_ptr<LiveValues> environmentSource;
        // The console commands that need the subsystems above the ground (the application's).
        std::shared_ptr<ConsoleCommandReceiver> applicationCommands;
        ITextureAnimations* textureAnimations = nullptr;
        // Stop may come from a worker's step while the main loop's pump stops the loop too.
        std::mutex stopLock;
        // The first error that ended a worker; Start throws it on the main thread.
        std::exception_ptr workerError;
    };
}
