/*
 * Builds, owns and tears down the single engine object, through which the rest of the program
 * reaches its managers. GetInstance creates it on first use; the constructor sets up the
 * environment, application parameters and timers and then runs the registered Builder, and Install
 * puts managers in place. The manager getters throw while their manager is missing, so code
 * running during construction or after Release must expect that. Release drops everything in a
 * fixed order, and the destructor calls it as well. Stop records the exit code once, and the lock
 * methods act only while the workers run.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/TypedConsoleCommand.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/FileSystems.h"

#include <string>

namespace Engine
{
    namespace
    {
        // The engine being built on this thread: managers that ask for the engine while it builds
        // them get it from here instead of starting a second construction.
        thread_local MyEngine* engineUnderConstruction = nullptr;

        // Marks the engine as being built for the lifetime of the scope, and clears the mark even
        // when a builder throws. It resets to null instead of restoring an earlier value, so
        // scopes must not be nested on one thread. Copying is deleted because a copy's destructor
        // would clear the mark too early.
        class ConstructionScope
        {
        public:
            explicit ConstructionScope(MyEngine* engine) { engineUnderConstruction = engine; }
            ~ConstructionScope() { engineUnderConstruction = nullptr; }
            ConstructionScope(const ConstructionScope&) = delete;
            ConstructionScope& operator=(const ConstructionScope&) = delete;
        };

        // A getter that finds its manager missing; the error tells the debugger output itself.
        template <typename T>
        T* required(const std::shared_ptr<T>& manager, const wchar_t* message)
        {
            if (!manager)
                throw error(message);
            // The caller only borrows this pointer. The engine may drop its reference in Release
            // or when another manager is installed, so it should not be kept across either.
            return manager.get();
        }

        // Removes every entry holding the manager the weak pointer names.
        template <typename T>
        void releaseFrom(std::vector<std::shared_ptr<T>>& list, const std::weak_ptr<T>& manager)
        {
            // The strong reference keeps the manager alive until the list has been updated; if it
            // was the last owner, destruction happens on return and not in the middle of the
            // erase. An expired pointer returns early, because comparing with null would remove
            // empty entries instead.
            const std::shared_ptr<T> released = manager.lock();
            if (!released)
                return;
            std::erase(list, released);
        }

        // Texts of the errors thrown by the getters below when the manager has not been installed
        // or was already released.
        const wchar_t* const kNoInputManager = L"No InputManger created!";
        const wchar_t* const kNoDisplay = L"No DisplayClass created!";
        const wchar_t* const kNoSoundManager = L"No Default SoundManager created!";

        // The engine once its construction finished.
        MyEngine* builtEngine = nullptr;
    }

    // Made on first use and never destroyed: the engine still logs while statics are torn down.
    const UnitLog& MyEngine::log()
    {
        static const UnitLog* const unitLog = new UnitLog(L"ENGINE", L"Logs\\MyEngine.log");
        return *unitLog;
    }

    // Entering the initialisation of a static again from within itself is undefined, hence the
    // check before it. The mark is per thread: another thread asking during construction sees null
    // there, goes on to the static and waits until the constructor has finished.
    MyEngine* MyEngine::GetInstance()
    {
        if (engineUnderConstruction)
            return engineUnderConstruction;
        static MyEngine engine;
        return &engine;
    }

    // Being local to the function, the pointer is initialised on first use, so SetBuilder also
    // works when it is called while another source file's statics are being initialised.
    MyEngine::Builder& MyEngine::builder()
    {
        static Builder build = nullptr;
        return build;
    }

    // Before the engine exists this only stores the function, and the constructor runs it later.
    // Once the engine is built the function runs at once, and again on each further call with a
    // non-null builder. Null clears the stored builder and returns false.
    bool MyEngine::SetBuilder(Builder build)
    {
        builder() = build;
        // The engine was asked for before the application library's turn came: it gets its
        // managers now.
        if (builtEngine && build)
        {
            const ConstructionScope building(builtEngine);
            (builtEngine->*build)();
        }
        return build != nullptr;
    }

    // The engine answers console commands, but only connects to its own manager once it is up.
    MyEngine::MyEngine()
        : ConsoleCommandReceiver(false), console(&ConsoleWindow::Get()), renderTimer(L"TIMER_RENDER", false),
          updateTimer(L"TIMER_UPDATE", false), inputTimer(L"TIMER_INPUT", false)
    {
        // Must come before anything that might call GetInstance, which would otherwise enter the
        // unfinished static again.
        const ConstructionScope building(this);
        registerConsoleCommands();
        environmentSource = std::make_unique<LiveValues>(*this);
        environment.reset(new Environment);
        applicationParams.reset(new ApplicationParams);
        switchTimersToPerformanceCounter();
        // Runs last so that managers made by the builder already find the environment, the
        // application parameters and the timers. Without a builder the engine comes up with no
        // managers, and their getters throw until Install is called.
        if (const Builder build = builder())
            (this->*build)();
        // Set only after the builder has returned. A SetBuilder call made during construction
        // therefore just stores its function, and an engine whose construction threw is never
        // recorded as built.
        builtEngine = this;
    }

    // Release may already have run by then. A second pass finds the pointers null and the lists
    // empty, though it clears the file systems and emits the plug-in signal again.
    MyEngine::~MyEngine()
    {
        Release();
        builtEngine = nullptr;
    }

    // All three timers get the same settings, so a further timer has to be added to both loops.
    void MyEngine::switchTimersToPerformanceCounter()
    {
        for (Timer* timer : {&updateTimer, &renderTimer, &inputTimer})
            timer->SetFpsHistory(true, true, 100);
        for (Timer* timer : {&updateTimer, &renderTimer, &inputTimer})
            timer->counter.Init(true);
    }

    // Takes the engine down from the GUI towards the basic services. Each reset gives up only the
    // engine's own reference, so a manager that is also held elsewhere lives on. Afterwards the
    // getters throw, while the LiveValues methods fall back to empty values.
    void MyEngine::Release()
    {
        guiSystem.reset();
        guiSystems.clear();
        animatedMeshManager.reset();
        animatedMeshManagers.clear();
        animationManager.reset();
        animationManagers.clear();
        textureAnimations = nullptr;
        inputControllerManager.reset();
        // The parameters let go of the save file system before the list of file systems is
        // cleared. The check is needed because an earlier Release has already dropped the
        // parameters.
        if (applicationParams)
            applicationParams->SetSaveFileSystem(nullptr);
        FileSystems::Clear();
        // Emitted while the input, font, display and sound managers are still held, so handlers
        // can reach them; the GUI, mesh and animation managers are gone by now.
        releasePluginsSignal.emit();
        inputManager.reset();
        fontManager.reset();
        display.reset();
        soundManager.reset();
        textManager.reset();
        languageManager.reset();
        applicationParams.reset();
        environment.reset();
        cursor.reset();
        applicationCommands.reset();
        // The history owns its entries through raw pointers, so each is deleted before the list is
        // emptied, and consoleCurrent is set to null along with them.
        for (TypedConsoleCommand* line : consoleHistory)
            delete line;
        consoleHistory.clear();
        consoleCurrent = nullptr;
    }

    void MyEngine::loadPlugin(const std::wstring& name)
    {
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::loadPlugin", L" ", name);
    }

    // Does no registration itself: whoever is connected to the signal does the work during emit,
    // so a handler connected later misses this round.
    void MyEngine::registerAllLoadedPlugins()
    {
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::registerAllLoadedPlugins");
        registerPluginsSignal.emit();
    }

    // This getter and those down to GetCursor share one rule: they never return null but throw
    // when the manager is missing. Code that has to cope without a GUI system can use
    // GetGUISystemPtr instead.
    InputManager* MyEngine::GetInputManager() const
    {
        return required(inputManager, kNoInputManager);
    }

    ApplicationParams* MyEngine::GetApplicationParams() const
    {
        return required(applicationParams, L"No ApplicationParams created!");
    }

    Environment* MyEngine::GetEnvironment() const
    {
        return required(environment, L"No Environment created!");
    }

    FontManager* MyEngine::GetFontManager() const
    {
        return required(fontManager, L"No Default FontManager created!");
    }

    TextManager* MyEngine::GetTextManager() const
    {
        return required(textManager, L"No Default TextManager created!");
    }

    LanguageManager* MyEngine::GetLanguageManager() const
    {
        return required(languageManager, L"No Default LanguageManager created!");
    }

    AnimationManager* MyEngine::GetAnimationManager() const
    {
        return required(animationManager, L"No Default AnimationManager created!");
    }

    AnimatedMesh2D::AnimatedMeshManager* MyEngine::GetAnimatedMeshManager() const
    {
        return required(animatedMeshManager, L"No Default AnimatedMeshManager created!");
    }

    Display* MyEngine::GetDisplay() const
    {
        return required(display, kNoDisplay);
    }

    GUISystem* MyEngine::GetGUISystem() const
    {
        return required(guiSystem, L"No Default GUISystem created!");
    }

    SoundManager* MyEngine::GetSoundManager() const
    {
        return required(soundManager, kNoSoundManager);
    }

    InputControllerManager* MyEngine::GetInputControllerManager() const
    {
        return required(inputControllerManager, L"No InputControllerManager created!");
    }

    Cursor* MyEngine::GetCursor() const
    {
        return required(cursor, L"No Cursor created!");
    }

    // Removes the manager from the list of additional ones only. If it is also the default in
    // animationManager, it stays alive and GetAnimationManager still returns it.
    void MyEngine::ReleaseAnimationManager(std::weak_ptr<AnimationManager> manager)
    {
        releaseFrom(animationManagers, manager);
    }

    void MyEngine::ReleaseAnimatedMeshManager(std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> manager)
    {
        releaseFrom(animatedMeshManagers, manager);
    }

    // The argument's type selects which manager is replaced. In each overload the engine gives up
    // its reference to the previous manager, and installing null makes the matching getter throw
    // again.
    void MyEngine::Install(std::shared_ptr<Cursor> manager)
    {
        cursor = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<LanguageManager> manager)
    {
        languageManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<TextManager> manager)
    {
        textManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<InputManager> manager)
    {
        inputManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<InputControllerManager> manager)
    {
        inputControllerManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<FontManager> manager)
    {
        fontManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<Display> manager)
    {
        display = std::move(manager);
    }

    // Sets the default manager only; the animatedMeshManagers list, from which
    // ReleaseAnimatedMeshManager removes entries, is not touched.
    void MyEngine::Install(std::shared_ptr<AnimatedMesh2D::AnimatedMeshManager> manager)
    {
        animatedMeshManager = std::move(manager);
    }

    void MyEngine::Install(std::shared_ptr<SoundManager> manager)
    {
        soundManager = std::move(manager);
    }

    // Does not throw: without a GUI system the result is an expired pointer. Holding it does not
    // keep the system alive, so it must be locked before each use.
    std::weak_ptr<GUISystem> MyEngine::GetGUISystemPtr() const
    {
        return guiSystem;
    }

    // The default system comes first, followed by the additional ones in list order, with empty
    // entries left out. The pointers are borrowed and the vector is a snapshot that does not
    // follow later changes.
    std::vector<GUISystem*> MyEngine::GetAllGUISystems() const
    {
        std::vector<GUISystem*> all;
        if (guiSystem)
            all.push_back(guiSystem.get());
        for (const auto& system : guiSystems)
        {
            if (system)
                all.push_back(system.get());
        }
        return all;
    }

    std::array<int, 4> MyEngine::LiveValues::GetProductVersion() const
    {
        // Built-in variables can be read before the parameters are made or after Release, so this
        // gives zeros where GetApplicationParams would throw. The text getters below return an
        // empty string for the same reason.
        if (!engine.applicationParams)
            return {0, 0, 0, 0};
        const ApplicationParams::Version& version = engine.applicationParams->GetProductVersion();
        return {version[0], version[1], version[2], version[3]};
    }

    std::wstring MyEngine::LiveValues::GetProductName() const
    {
        return engine.applicationParams ? engine.applicationParams->GetProductName() : std::wstring();
    }

    std::wstring MyEngine::LiveValues::GetSavePath() const
    {
        return engine.applicationParams ? engine.applicationParams->GetSavePath() : std::wstring();
    }

    std::wstring MyEngine::LiveValues::GetWorkingDirectory() const
    {
        return engine.applicationParams ? engine.applicationParams->GetWorkingDirectory() : std::wstring();
    }

    std::wstring MyEngine::LiveValues::GetApplicationDirectory() const
    {
        return engine.applicationParams ? engine.applicationParams->GetApplicationDirectory() : std::wstring();
    }

    std::array<float, 2> MyEngine::LiveValues::GetCursorPosition() const
    {
        return {0.0f, 0.0f};
    }

    std::array<uint32_t, 2> MyEngine::LiveValues::GetScreenSize() const
    {
        return {0, 0};
    }

    // Total time and step come from the update timer, while GetRenderDeltaTime reads the render
    // timer, so the two steps can differ within one frame.
    double MyEngine::LiveValues::GetElapsedTime() const
    {
        return engine.updateTimer.total;
    }

    double MyEngine::LiveValues::GetDeltaTime() const
    {
        return engine.updateTimer.delta;
    }

    double MyEngine::LiveValues::GetRenderDeltaTime() const
    {
        return engine.renderTimer.delta;
    }

    // The first call wins: after Stop(3), a later Stop(0) returns -1 and the exit code stays 3.
    // The return value is the state, not the code passed in.
    int32_t MyEngine::Stop(int32_t code)
    {
        {
            // Checking and setting under one lock lets only one of several simultaneous callers
            // store its code. The scope ends before the log is written, so no other caller waits
            // for that output.
            const std::lock_guard<std::mutex> hold(stopLock);
            if (state == -1)
                return state;
            exitCode = code;
            state = -1;
        }
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::Stop", L" Return Value", code);
        return state;
    }

    // Does nothing while the workers are not running. Each call needs an UnlockRender with the
    // same flag, and workersRunning must not change in between, or a lock would stay held or be
    // released without having been taken.
    void MyEngine::LockRender(const bool& exclusive)
    {
        if (!workersRunning)
            return;
        if (exclusive)
            renderLock.LockExclusive();
        else
            renderLock.LockShared();
    }

    void MyEngine::UnlockRender(const bool& exclusive)
    {
        if (!workersRunning)
            return;
        if (exclusive)
            renderLock.UnlockExclusive();
        else
            renderLock.UnlockShared();
    }

    // Acts on updateLock, which is separate from renderLock. The flag must match the mode in which
    // the lock was taken, since shared and exclusive holds are released differently.
    void MyEngine::UnlockUpdate(const bool& exclusive)
    {
        if (!workersRunning)
            return;
        if (exclusive)
            updateLock.UnlockExclusive();
        else
            updateLock.UnlockShared();
    }
}
