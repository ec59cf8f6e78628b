#include "engine/engine/app/MyEngine.h"

#include "engine/anim/AnimatedMeshManager.h"
#include "engine/anim/AnimationManager.h"
#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/app/Display.h"
#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/app/IWindow.h"
#include "engine/engine/debug/TypedConsoleCommand.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/render/IRenderer.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"

#include <string>

namespace Engine
{
    namespace
    {
        // The engine being built on this thread: managers that ask for the engine while it builds
        // them get it from here instead of starting a second construction.
        thread_local MyEngine* engineUnderConstruction = nullptr;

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
            return manager.get();
        }

        // Removes every entry holding the manager the weak pointer names.
        template <typename T>
        void releaseFrom(std::vector<std::shared_ptr<T>>& list, const std::weak_ptr<T>& manager)
        {
            const std::shared_ptr<T> released = manager.lock();
            if (!released)
                return;
            std::erase(list, released);
        }

        template <typename T>
        std::weak_ptr<T> createIn(std::vector<std::shared_ptr<T>>& list)
        {
            list.push_back(std::make_shared<T>());
            return list.back();
        }

        const wchar_t* const kNoInputManager = L"No InputManger created!";
        const wchar_t* const kNoDisplay = L"No DisplayClass created!";
        const wchar_t* const kNoSoundManager = L"No Default SoundManager created!";
    }

    // Made on first use and never destroyed: the engine still logs while statics are torn down.
    const UnitLog& MyEngine::log()
    {
        static const UnitLog* const unitLog = new UnitLog(L"ENGINE", L"Logs\\MyEngine.log");
        return *unitLog;
    }

    MyEngine* MyEngine::GetInstance()
    {
        if (engineUnderConstruction)
            return engineUnderConstruction;
        static MyEngine engine;
        return &engine;
    }

    // The engine answers console commands, but only connects to its own manager once it is up.
    MyEngine::MyEngine()
        : ConsoleCommandReceiver(false)
        , console(&ConsoleWindow::Get())
        , renderTimer(L"TIMER_RENDER", false)
        , updateTimer(L"TIMER_UPDATE", false)
        , inputTimer(L"TIMER_INPUT", false)
    {
        const ConstructionScope building(this);
        registerConsoleCommands();
        createManagers();
        switchTimersToPerformanceCounter();
        display->GetParams().title = L"$(PRODUCT_NAME)";
        if (display->HasWindow())
            display->GetWindow()->SetTitle(display->GetParams().title);
    }

    MyEngine::~MyEngine()
    {
        Release();
    }

    void MyEngine::createManagers()
    {
        cursor.reset(new Cursor);
        environment.reset(new Environment);
        applicationParams.reset(new ApplicationParams);
        applicationParams->productNameChangedSignal.connect(this, &MyEngine::onProductNameChanged, 0x7FFFFFFF);
        languageManager.reset(new LanguageManager);
        textManager.reset(new TextManager);
        inputManager.reset(new InputManager);
        inputControllerManager.reset(new InputControllerManager);
        fontManager.reset(new FontManager);
        display.reset(new Display);
        animationManager.reset(new AnimationManager);
        animatedMeshManager.reset(new AnimatedMesh2D::AnimatedMeshManager);
        guiSystem.reset(new GUISystem);
        soundManager.reset(new SoundManager);
    }

    void MyEngine::switchTimersToPerformanceCounter()
    {
        for (Timer* timer : {&updateTimer, &renderTimer, &inputTimer})
            timer->SetFpsHistory(true, true, 100);
        for (Timer* timer : {&updateTimer, &renderTimer, &inputTimer})
            timer->counter.Init(true);
    }

    void MyEngine::Release()
    {
        guiSystem.reset();
        guiSystems.clear();
        animatedMeshManager.reset();
        animatedMeshManagers.clear();
        animationManager.reset();
        animationManagers.clear();
        inputControllerManager.reset();
        if (applicationParams)
            applicationParams->SetSaveFileSystem(nullptr);
        FileSystems::Clear();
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
        for (TypedConsoleCommand* line : consoleHistory)
            delete line;
        consoleHistory.clear();
        consoleCurrent = nullptr;
    }

    void MyEngine::loadPlugin(const std::wstring& name)
    {
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::loadPlugin", L" ", name);
    }

    void MyEngine::registerAllLoadedPlugins()
    {
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::registerAllLoadedPlugins");
        registerPluginsSignal.emit();
    }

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

    IRenderer* MyEngine::GetRenderer() const
    {
        return required(display, kNoDisplay)->GetRenderer();
    }

    TextureManager* MyEngine::GetTextureManager() const
    {
        return required(display, kNoDisplay)->GetRenderer()->GetTextureManager();
    }

    GUISystem* MyEngine::GetGUISystem() const
    {
        return required(guiSystem, L"No Default GUISystem created!");
    }

    SoundManager* MyEngine::GetSoundManager() const
    {
        return required(soundManager, kNoSoundManager);
    }

    ISound* MyEngine::GetSound() const
    {
        return required(soundManager, kNoSoundManager)->GetSound();
    }

    InputControllerManager* MyEngine::GetInputControllerManager() const
    {
        return required(inputControllerManager, L"No InputControllerManager created!");
    }

    Cursor* MyEngine::GetCursor() const
    {
        return required(cursor, L"No Cursor created!");
    }

    IKeyInput* MyEngine::GetKeyInput() const
    {
        return required(inputManager, kNoInputManager)->GetKeyInput();
    }

    IMouseInput* MyEngine::GetMouseInput() const
    {
        return required(inputManager, kNoInputManager)->GetMouseInput();
    }

    IJoyInput* MyEngine::GetJoyInput() const
    {
        return required(inputManager, kNoInputManager)->GetJoyInput();
    }

    KeyState* MyEngine::GetKeyState() const
    {
        return GetKeyInput()->GetState(false);
    }

    MouseState* MyEngine::GetMouseState() const
    {
        return GetMouseInput()->GetState(false);
    }

    std::weak_ptr<AnimationManager> MyEngine::CreateAnimationManager()
    {
        return createIn(animationManagers);
    }

    void MyEngine::ReleaseAnimationManager(std::weak_ptr<AnimationManager> manager)
    {
        releaseFrom(animationManagers, manager);
    }

    std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> MyEngine::CreateAnimatedMeshManager()
    {
        return createIn(animatedMeshManagers);
    }

    void MyEngine::ReleaseAnimatedMeshManager(std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> manager)
    {
        releaseFrom(animatedMeshManagers, manager);
    }

    std::weak_ptr<GUISystem> MyEngine::CreateGUISystem()
    {
        return createIn(guiSystems);
    }

    void MyEngine::ReleaseGUISystem(std::weak_ptr<GUISystem> system)
    {
        releaseFrom(guiSystems, system);
    }

    std::weak_ptr<GUISystem> MyEngine::GetGUISystemPtr() const
    {
        return guiSystem;
    }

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
        if (!engine.cursor)
            return {0.0f, 0.0f};
        const cml::vector2f& position = engine.cursor->GetPosition();
        return {position.x(), position.y()};
    }

    std::array<uint32_t, 2> MyEngine::LiveValues::GetScreenSize() const
    {
        if (!engine.display)
            return {0, 0};
        const DisplayMode& mode = engine.display->GetParams().currentMode;
        return {static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height)};
    }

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

    int32_t MyEngine::onProductNameChanged(const std::wstring& /*productName*/)
    {
        if (!display)
            return 0;
        const std::wstring& title = display->GetParams().title;
        if (title.starts_with(L"$(PRODUCT_NAME") && display->HasWindow())
            display->GetWindow()->SetTitle(title);
        return 0;
    }

    int32_t MyEngine::onWindowActive(const bool& active)
    {
        if (disableFocusChange)
            return 0;
        hasFocus = active;
        focusSignal.emit(hasFocus);
        GetSound()->SetFocus(hasFocus);
        return 0;
    }
}
