#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/StepDue.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/render/display/Display.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/postprocess/StillFrame.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/IRenderer.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/TextureSettings.h"
#include "engine/sound/ISound.h"
#include "engine/text/FontManager.h"
#include "engine/text/TextManager.h"
#include "engine/text/LanguageManager.h"
#include "game/app/GameMenus.h"
#include "game/app/LocaleLanguage.h"
#include "game/menues/MenuManager.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/MahjonggSettings.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/app/ValueChoice.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/misc/MusicManager.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/settings/ProfileSettings.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/SplashScreen.h"
#include "game/stories/StoryManager.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteParam.h"
#include "engine/input/IInput.h"
#include "engine/input/InputStates.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Statistik.h"
#include "game/minigames/Minigamemanager.h"
#include "game/solitaire/screen/CardGameScreen.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/heap/HeapSetup.h"
#include "platform/win32/system/Clock.h"

#include <chrono>
#include <cmath>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>

namespace Mahjongg
{
    namespace
    {
        // While the goals of a level are shown, the level waits.
        const wchar_t* const kGoalsMenu = L"ZIELE";
        // The running level's own screen.
        const wchar_t* const kRunningLevelMenu = L"INGAME";
        // Where Debian keeps the DejaVu fonts, searched after every folder of the game's own.
        const wchar_t* const kSystemFonts = L"/usr/share/fonts/truetype/dejavu/";
        constexpr int32_t kSystemFontsPriority = 1000;
        // The game's fonts, of the system's files, for when no font file of its own can be used.
        const wchar_t* const kFallbackFonts =
            L"<FONTFILE DEFAULT_FONT=\"DEFAULT\" DEFAULT_FACTORY=\"FT_FONT_FACTORY\"><RESOURCES>"
            L"<FONT_RESOURCE NAME=\"DejaVu Sans\"><FILE FILE_NAME=\"DejaVuSans.ttf\"/></FONT_RESOURCE>"
            L"<FONT_RESOURCE NAME=\"DejaVu Sans Bold\"><FILE FILE_NAME=\"DejaVuSans-Bold.ttf\"/></FONT_RESOURCE>"
            L"</RESOURCES><FACTORYS><FONT_FACTORY NAME=\"FT_FONT_FACTORY\" TEXTURE_SIZE=\"512\" MULTIPLIKATOR=\"1\"/>"
            L"</FACTORYS><FONTS><FONT NAME=\"DEFAULT\" TYPE=\"FT_FONT_FACTORY\" FONT_NAME=\"DejaVu Sans\" HEIGHT=\"15\"/>"
            L"<FONT NAME=\"DEFAULT_BOLD\" TYPE=\"FT_FONT_FACTORY\" FONT_NAME=\"DejaVu Sans Bold\" HEIGHT=\"15\">"
            L"<NAME_ALIASES>\"|BOLD|\"</NAME_ALIASES></FONT>"
            L"<FONT NAME=\"SMALL\" TYPE=\"FT_FONT_FACTORY\" FONT_NAME=\"DejaVu Sans\" HEIGHT=\"11\">"
            L"<NAME_ALIASES>\"|KLEIN|\"\"|TINY|\"</NAME_ALIASES></FONT>"
            L"<FONT NAME=\"BIG\" TYPE=\"FT_FONT_FACTORY\" FONT_NAME=\"DejaVu Sans Bold\" HEIGHT=\"28\">"
            L"<NAME_ALIASES>\"|GROSS|\"\"|TITLE|\"</NAME_ALIASES></FONT></FONTS></FONTFILE>";
    }

    namespace
    {
        // Taken as the program's statics are made, close to the start of the process.
        const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

        long long MillisecondsSinceStart()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                         kProcessStart)
                .count();
        }

        constexpr float kUpdateMaxStep = 0.5f;
        constexpr double kFirstQualityTick = 5.0;
    }

    // The splash shows while the managers are made and the data loads, in a fixed order: each
    // file finds what the earlier ones gave (fonts before texts, menus before what hangs on their
    // windows, the unlocks before the map, the tile sets before the tile-set catalogue).
    StoryMahjonggGame::StoryMahjonggGame() : musicManager(std::make_unique<Misc::MusicManager>())
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS &= ~kKeptTextureSlot;
        std::unique_ptr<Misc::SplashScreen> splash = OpenSplash();
        if (splash)
            splash->ShowBranding(L"\\branding\\", kBrandingSeconds);
        const auto step = [&splash](const float progress) {
            if (splash)
                splash->Step(progress, true);
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Loading ",
                                std::to_wstring(progress), L" after ", std::to_wstring(MillisecondsSinceStart()),
                                L" ms");
        };

        engine->renderSignal.connect(this, &StoryMahjonggGame::onRender, 0x7FFFFFFF);
        engine->updateSignal.connect(this, &StoryMahjonggGame::onUpdate, 0x7FFFFFFF);
        if (engine->HasCursor())
            engine->GetCursor()->StartSignal.connect(this, &StoryMahjonggGame::onCursorClickSound, 0x7FFFFFFF);
        try
        {
            engine->GetKeyInput()->signals[0].KeyDown.connect(this, &StoryMahjonggGame::onKey, 0x7FFFFFFF);
        }
        catch (const Engine::error&)
        {
            // No key input: no keys to listen to.
        }
        mahjonggPropertys = std::make_shared<MahjonggPropertys>();
        gameMenus = std::make_unique<GameMenus>();
        gameMenus->GetManager()->MenuEvent.connect(this, &StoryMahjonggGame::onMenuAction, 0x7FFFFFFF);
        gameMenus->GetManager()->ActionStarting.connect(this, &StoryMahjonggGame::onDialogResult, 0x7FFFFFFF);
        gameMenus->GetManager()->MenuChanging.connect(this, &StoryMahjonggGame::onMenuChanging, 0x7FFFFFFF);
        gameMenus->GetManager()->MenuChanged.connect(this, &StoryMahjonggGame::onMenuChanged, 0x7FFFFFFF);
        ConnectGUIDrawing();
        levelTimer = engine->GetUpdateTimer().CreateTimerSlot(L"INGAME_TIMER");
        noFocusTimer = engine->GetUpdateTimer().CreateTimerSlot(L"TIMER_NO_FOCUS");
        if (noFocusTimer)
            noFocusTimer->use_real_delta = true;
        updateMaxStepBefore = engine->GetUpdateTimer().max_step;
        engine->GetUpdateTimer().max_step = kUpdateMaxStep;
        qualityTimer = engine->GetUpdateTimer().CreateTimerSlot(L"SUSPEND");
        if (qualityTimer)
        {
            qualityTimer->use_real_delta = true;
            qualityTimer->fired.connect(this, &StoryMahjonggGame::onQualityTimer, 0x7FFFFFFF);
        }
        // Read at once; names are written as elements.
        profilManager = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(kMaxProfils, 0u, L"profile.prf", true);
        chapterMap = std::make_shared<Misc::Map<6>>();
        chapterMap->ItemClicked.connect(this, &StoryMahjonggGame::onMapItemClicked, 0x7FFFFFFF);
        chapterMap->ItemFocusChanged.connect(this, &StoryMahjonggGame::onMapItemFocusChanged, 0x7FFFFFFF);
        if (Engine::Display* const display = engine->GetDisplay())
            display->modeChangedSignal.connect(this, &StoryMahjonggGame::onDisplayModeChanged, 0x7FFFFFFF);
        unlockManager = std::make_shared<Misc::UnlockManager>(true);
        storyManager =
            std::make_shared<Stories::StoryManager>(engine->GetGUISystem(), gameMenus->GetManager(), unlockManager);
        achivementManager = std::make_shared<Misc::AchivementManager>(true);
        backgroundManager = std::make_unique<BackgroundManager>(unlockManager);
        stonesManager = std::make_unique<StonesManager>(unlockManager, mahjonggPropertys);
        // The tutorial manager comes here, then the music manager (made first, for the
        // settings' sliders), then the minigame manager.
        partikelManager = std::make_unique<Misc::PartikelManager>(engine->GetGUISystemPtr().lock());

        step(0.0f);
        LoadFonts();
        step(0.05f);
        LoadTexts();
        step(0.1f);
        {
            Engine::XML::Node music;
            music.Load(std::wstring(L"music.msc"));
            musicManager->Load(music);
        }
        step(0.15f);
        LoadCursorTexture();
        step(0.2f);
        LoadInput();
        step(0.25f);
        LoadCursor();
        step(0.3f);
        // The start and level screens are there before the menus, which name their windows.
        LoadStartScreen();
        loadLevelScreen();
        gameMenus->Load();
        step(0.35f);
        unlockManager->LoadFromFiles(L"unlocks*.unl", Engine::FileSearchFlags::DEFAULT);
        unlockManager->SetProfilManager(profilManager);
        step(0.4f);
        storyManager->LoadFromFiles(L"story*.str", Engine::FileSearchFlags::DEFAULT);
        step(0.5f);
        chapterMap->LoadFromFiles(L"map*.map", Engine::FileSearchFlags::DEFAULT);
        chapterMap->Init(unlockManager, engine->GetGUISystemPtr());
        step(0.55f);
        // The minigames load after the tutorial (CreateMinigames), whose strips they start.
        step(0.65f);
        step(0.7f);
        LoadAchivements();
        LoadPostProcesses();
        stillFrame = std::make_unique<Engine::StillFrame>(postprocessManager.get());
        LoadLevelCategories();
        cardGameScreen =
            std::make_unique<Solitaire::CardGameScreen>(gameMenus->GetManager(), engine->GetInitParams().commandLine);
        cardGameScreen->LoadGames(L"minigames*.mini");
        step(0.75f);
        // The tile sets come with the settings; the tile-set catalogue chooses among them.
        LoadMahjonggPropertys();
        LoadBackgrounds();
        step(0.8f);
        LoadStones();
        backgroundChoice = std::make_unique<ValueChoice<BackgroundManager>>(backgroundManager.get(), L"O_HGS",
                                                                            L"OPTIONEN_CHOOSE_BACKGROUNDITEM_PREFAB");
        stonesChoice = std::make_unique<ValueChoice<StonesManager>>(stonesManager.get(), L"O_SETS",
                                                                    L"OPTIONEN_CHOOSE_STONESITEM_PREFAB");
        LoadParticles();
        LoadGameStyle();
        step(0.85f);
        CreateSettings();
        goalWindows = CollectGoalWindows(evaluationGoalWindows);
        for (size_t rows = 0; rows < goalWindows.size(); ++rows)
            goalRowStacks[rows] = GoalRowStack(goalWindows[rows]);
        tasksWindow = FindWindow(L"I_AUFGABEN");
        StartMenus();
        CreateOptionSettings();
        CreateTutorial();
        CreateMinigames();
        connectLevelWindows();
        unlockManager->LockChanged.connect(this, &StoryMahjonggGame::onUnlockChanged, 0x7FFFFFFF);
        profilManager->ActiveProfilChanged.connect(this, &StoryMahjonggGame::onActiveProfilChanged, 0x7FFFFFFF);
        onActiveProfilChanged(profilManager->GetActiveProfil(), nullptr);
        engine->focusSignal.connect(this, &StoryMahjonggGame::onFocusChanged, 0x7FFFFFFF);
        onFocusChanged(engine->HasFocus());
        step(1.0f);
        if (qualityTimer)
            qualityTimer->Start(kFirstQualityTick);
    }

    std::unique_ptr<Misc::SplashScreen> StoryMahjonggGame::OpenSplash()
    {
        try
        {
            Engine::MyEngine::GetInstance()->GetRenderer();
        }
        catch (const Engine::error&)
        {
            // No renderer: nothing to show the loading on.
            return nullptr;
        }
        Engine::XML::Node file;
        LoadOptional(file, L"splash.spl");
        return std::make_unique<Misc::SplashScreen>(file, false);
    }

    void StoryMahjonggGame::LoadCursorTexture()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::XML::Node textures;
        if (!LoadOptional(textures, L"cursor.tex"))
            return;
        try
        {
            Engine::TextureManager* const manager = engine->GetTextureManager();
            manager->Load(textures, engine->GetTextureAnimations(), Engine::TextureManager::GetBaseLoadParams());
            cursorTexture = manager->GetTexture2D(L"TEX_CURSOR");
        }
        catch (const Engine::error&)
        {
            // No renderer: the cursor keeps the desktop's arrow.
        }
    }

    void StoryMahjonggGame::LoadAchivements()
    {
        achivementManager->LoadFromFiles(L"achivement*.acv", Engine::FileSearchFlags::DEFAULT);
        // The pop-ups spawn their recipes in the game's particle manager, which outlives them (a
        // handle that owns nothing).
        const std::shared_ptr<Misc::PartikelManager> particles(std::shared_ptr<void>(), partikelManager.get());
        achivementManager->Init(profilManager, Engine::MyEngine::GetInstance()->GetGUISystemPtr(), particles,
                                unlockManager);
    }

    void StoryMahjonggGame::LoadGameStyle()
    {
        Engine::XML::Node file;
        if (LoadOptional(file, L"gamestyle.sty"))
            gameStyle.Load(file);
    }

    bool StoryMahjonggGame::LoadOptional(Engine::XML::Node& node, const wchar_t* file)
    {
        const std::vector<Engine::FileEntry> found =
            Engine::FileSystems::FindFiles(file, Engine::FileSearchFlags::DEFAULT);
        return !found.empty() && node.Load(found.front(), true);
    }

    std::shared_ptr<Engine::GUIWindow> StoryMahjonggGame::FindWindow(const std::wstring& path)
    {
        std::shared_ptr<Engine::GUIWindow> found;
        Engine::MyEngine::GetInstance()->GetGUISystem()->GetWindow(found, path);
        return found;
    }

    // The menus take over the start screen's windows: they hide them at once and blend in the
    // main menu. Without menus the start screen blends in by itself.
    void StoryMahjonggGame::StartMenus()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        if (gameMenus->Start())
        {
            musicManager->SetMenuManager(gameMenus->GetManager());
            // The menus' "Quit" throws the exit event.
            std::shared_ptr<Engine::GUIWindow> quit;
            if (engine->GetGUISystem()->GetWindow(quit, L"QUIT"))
                quit->Clicked.disconnect(this);
            return;
        }
        gameMenus.reset();
        if (const std::shared_ptr<Engine::GUIWindow> play = FindWindow(L"START_PANEL|PLAY"))
            play->Clicked.connect(this, &StoryMahjonggGame::onStartScreenPlay, 0x7FFFFFFF);
        for (const std::shared_ptr<Engine::GUIWindow>& window : startScreen)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_ON", 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                             false);
            window->BlendToAnimGoal(request);
        }
    }

    void StoryMahjonggGame::CreateSettings()
    {
        soundVolume = std::make_unique<Misc::VolumeSlider<Misc::BaseProfil>>(L"SOUND_VOLUME", L"O_SOUND_SLIDER",
                                                                             L"SOUND_VOLUME", 75.0f);
        musicVolume = std::make_unique<Misc::VolumeSlider<Misc::BaseProfil>>(L"MUSIC_VOLUME", L"O_MUSIK_SLIDER",
                                                                             L"MUSIC_VOLUME", 50.0f);
        // The option screens' boxes are not there yet and are left out.
        tutorialSwitch = std::make_unique<Misc::TutorialSwitch<Misc::BaseProfil>>(L"SHOW_TUTORIALS", L"TUT_TUTORIAL",
                                                                                  L"H_TUT_AKT", L"NP_TUTORIAL");
        soundVolume->SetProfilManager(profilManager);
        musicVolume->SetProfilManager(profilManager);
        tutorialSwitch->SetProfilManager(profilManager);
        languageSwitch = std::make_unique<Misc::LanguageSwitch<Misc::BaseProfil>>(L"LANGUAGE");
        languageSwitch->AddChoosePanel(L"SM_LANGUAGE");
    }

    void StoryMahjonggGame::LoadStartScreen()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        Engine::XML::Node document;
        if (document.Load(std::wstring(L"GUI\\start.gui")))
            gui->Load(document);
        for (const std::shared_ptr<Engine::GUIWindow>& window : gui->GetTopLevelWindows())
        {
            if (std::find(before.begin(), before.end(), window) != before.end())
                continue;
            startScreen.push_back(window);
        }
        std::shared_ptr<Engine::GUIWindow> quit;
        if (gui->GetWindow(quit, L"QUIT"))
            quit->Clicked.connect(this, &StoryMahjonggGame::onQuitClicked, 0x7FFFFFFF);
    }

    int32_t StoryMahjonggGame::onQuitClicked(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        Engine::MyEngine::GetInstance()->Stop(0);
        return 0;
    }

    // The default GUI system draws through the renderer's sprite drawer.
    void StoryMahjonggGame::ConnectGUIDrawing()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        try
        {
            Engine::IRenderer* const renderer = engine->GetRenderer();
            Engine::GUISystem* const gui = engine->GetGUISystem();
            gui->SetSprite(renderer->GetSprite());
            gui->SetRenderer(renderer);
        }
        catch (const Engine::error&)
        {
            // No renderer: the screens are not drawn.
        }
    }

    void StoryMahjonggGame::LoadParticles()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // The particles' window over every screen, loaded before the particle file names it.
        Engine::GUISystem* const gui = engine->GetGUISystem();
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        Engine::XML::Node windows;
        if (windows.Load(std::wstring(L"GUI\\partikel.gui")))
            gui->Load(windows);
        for (const std::shared_ptr<Engine::GUIWindow>& window : gui->GetTopLevelWindows())
            if (std::find(before.begin(), before.end(), window) == before.end())
                partikelWindows.push_back(window);
        partikelTime = std::make_shared<Engine::TimeMeasure>(L"PARTIKEL");
        partikelTime->max_step = kPartikelMaxStep;
        if (!engine->GetUpdateTimer().Add(partikelTime))
            partikelTime.reset();

        partikelManager =
            std::make_unique<Misc::PartikelManager>(Engine::MyEngine::GetInstance()->GetGUISystemPtr().lock());
        partikelManager->LoadFile(L"partikel\\partikel.par");
        Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
            << L"Particles: prefabs " << partikelManager->GetAll().size() << L", splines "
            << partikelManager->GetSplinePrefabs().size() << L", sounds " << partikelManager->GetSoundPrefabs().size()
            << L", spawn parameters " << partikelManager->GetSpawnParamsPrefabs().size() << L", force fields "
            << partikelManager->GetForceFieldPrefabs().size();
    }

    void StoryMahjonggGame::LoadMahjonggPropertys()
    {
        if (!mahjonggPropertys)
            mahjonggPropertys = std::make_shared<MahjonggPropertys>();
        // A missing file reads as an empty node, which changes nothing. The second file is an
        // option the game does not ship.
        for (const wchar_t* file : {L"propertys.cfg", L"default_propertys.cfg"})
        {
            Engine::XML::Node settings;
            LoadOptional(settings, file);
            mahjonggPropertys->Load(settings);
        }
    }

    std::wstring StoryMahjonggGame::DescribeSteinSets(const MahjonggPropertys& settings)
    {
        std::wstring names;
        for (const auto& [name, set] : settings.GetSteinSets())
            names +=
                (names.empty() ? L" " : L", ") + name + L" (" + std::to_wstring(set->GetTypes().size()) + L" types)";
        const std::wstring active = settings.HasSteinSet() ? settings.GetSteinSet()->GetName() : L"none";
        return L"Tile sets:" + (names.empty() ? L" none" : names) + L"; active: " + active;
    }

    void StoryMahjonggGame::LoadPostProcesses()
    {
        try
        {
            // Made after the start screen is loaded, so that a hook between GUI draws finds its window.
            postprocessManager =
                std::make_unique<Engine::PostprocessManager>(Engine::MyEngine::GetInstance()->GetGUISystemPtr());
        }
        catch (const Engine::error&)
        {
            // No renderer or no post-process renderer: frames go out as drawn.
            return;
        }
        Engine::XML::Node definitions;
        if (definitions.Load(std::wstring(L"postprocess.pp")))
            postprocessManager->Load(definitions);
        Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
            << L"Post-processing: " << postprocessManager->GetAll().size() << L" post-processes, "
            << postprocessManager->GetActive().size() << L" active";
    }

    void StoryMahjonggGame::LoadFonts()
    {
        Engine::FontManager* const fonts = Engine::MyEngine::GetInstance()->GetFontManager();
        // In name order: an earlier file's font, style or resource keeps its name against a later one's.
        bool found = false;
        bool loaded = false;
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"font*.fnt", Engine::FileSearchFlags::DEFAULT))
        {
            found = true;
            Engine::XML::Node file;
            if (!file.Load(entry, false))
                continue;
            fonts->Load(file);
            loaded = loaded || file.GetName() == L"FONTFILE";
        }
        if (loaded)
            return;
        // Without a font file every text would be blank.
        Engine::Log(Engine::LogLevel::ERR, Engine::LogThreshold::L0).Begin(nullptr)
            << L"Mahjongg::StoryMahjonggGame::LoadFonts"
            << (found ? L" no font file (font*.fnt) loads" : L" no font file (font*.fnt) found")
            << L": the texts use the system's DejaVu Sans!";
        Engine::FileSystems::Mount(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, kSystemFontsPriority, kSystemFonts, true));
        Engine::XML::Node fallback;
        if (fallback.Deserialize(kFallbackFonts, false, true))
            fonts->Load(fallback);
    }

    void StoryMahjonggGame::LoadInput()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // In name order, each name once: an earlier file's control keeps its name against a later one's.
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"input*.put", Engine::FileSearchFlags::DEFAULT))
        {
            Engine::XML::Node controls;
            if (controls.Load(entry, false))
                engine->GetInputControllerManager()->Load(controls, entry.path);
        }
    }

    void StoryMahjonggGame::LoadCursor()
    {
        Engine::XML::Node cursor;
        if (cursor.Load(L"cursor.cur"))
            Engine::MyEngine::GetInstance()->GetCursor()->Load(cursor);
    }

    void StoryMahjonggGame::LoadTexts()
    {
        Engine::TextManager* const texts = Engine::MyEngine::GetInstance()->GetTextManager();
        Engine::LanguageManager* const languages = Engine::MyEngine::GetInstance()->GetLanguageManager();
        // Neither the configuration nor the command line asked for a language: a first start.
        const bool asked =
            languages && (languages->GetActiveLanguage() || !languages->GetPendingLanguageName().empty());
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"texte*.lng", Engine::FileSearchFlags::DEFAULT))
            texts->LoadFile(entry);
        if (languages && !asked &&
            !languages->SetActiveLanguage(LanguageForLocale([](const char* name) { return std::getenv(name); })))
            languages->SetActiveLanguage(kEnglish);
    }

    StoryMahjonggGame::~StoryMahjonggGame()
    {
        // The menus share the windows of the screens, which go with the renderer; the tutorial's
        // pages hold windows too and write the players' shown strips.
        minigameManager.reset();
        storyManager.reset();
        tutorialManager.reset();
        musicManager->SetMenuManager(nullptr);
        cardGameScreen.reset();
        gameMenus.reset();
        chooserLinks.clear();
        levelPreviewCache.clear();
        backgroundChoice.reset();
        stonesChoice.reset();
        runningLevel.reset();
        // The level holds tiles of the tile sets and windows of the GUI system.
        closeLevelScreen();
        // The copy of a background under the level screen is gone with it; the trees store their
        // levels' state into the profiles before the profiles are written.
        backgroundManager.reset();
        stonesManager.reset();
        freeLevels.clear();
        Engine::Timer& updateTimer = Engine::MyEngine::GetInstance()->GetUpdateTimer();
        for (const std::shared_ptr<Engine::TimerSlot>& slot : {qualityTimer, levelTimer, noFocusTimer})
            if (slot)
                updateTimer.Remove(slot);
        updateTimer.max_step = updateMaxStepBefore;
        // The settings hold the manager; it writes the profiles when the last of them lets go.
        soundVolume.reset();
        musicVolume.reset();
        tutorialSwitch.reset();
        languageSwitch.reset();
        if (partikelTime)
            Engine::MyEngine::GetInstance()->GetUpdateTimer().Remove(partikelTime);
        for (const std::shared_ptr<Engine::GUIWindow>& window : partikelWindows)
            Engine::MyEngine::GetInstance()->GetGUISystem()->RemoveTopLevelWindow(window);
        partikelWindows.clear();
        // The manager writes the profiles as it goes, after the user configuration.
        profilManager.reset();
        if (mahjonggPropertys)
            mahjonggPropertys->ReleaseTextureManager();
        // The screen goes with the game, and with it the managers its file had the GUI system
        // create: their pictures must not outlive the renderer that made them.
        if (!startScreen.empty())
        {
            Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
            for (const std::shared_ptr<Engine::GUIWindow>& window : startScreen)
                gui->RemoveTopLevelWindow(window);
            startScreen.clear();
            gui->SetTextureManager(nullptr);
            gui->SetAnimationManager(nullptr);
        }
    }

    float StoryMahjonggGame::QualityFromFps(float fps)
    {
        return std::clamp((fps - 20.0f) / 20.0f, 0.0f, 1.0f);
    }

    std::pair<float, float> StoryMahjonggGame::MinutesAndSeconds(double seconds)
    {
        const double rounded = seconds + 0.5;
        const long long whole = static_cast<long long>(std::fabs(rounded));
        const float sign = rounded < 0.0 ? -1.0f : 1.0f;
        return {sign * static_cast<float>(whole / 60), static_cast<float>(whole % 60)};
    }

    bool StoryMahjonggGame::PausedLook(bool levelEnded, bool clockPaused, bool focus, const std::wstring& activeMenu,
                                       bool levelStrip)
    {
        const bool paused = (!levelEnded && clockPaused) || !focus;
        const bool playing = activeMenu == L"INGAME" && !levelEnded && focus;
        const bool shown = levelStrip || activeMenu == kGoalsMenu;
        return paused && !playing && !shown;
    }

    bool StoryMahjonggGame::levelStripRuns() const
    {
        if (!tutorialManager || !tutorialManager->IsTutorialRunning())
            return false;
        static const std::set<std::wstring> kBoardStrips = {
            L"INGAME",  L"BONUS",         L"BONUS_1",       L"BONUS_2",       L"BONUS_3",
            L"BONUS_4", L"BONUS_1_READY", L"BONUS_2_READY", L"BONUS_3_READY", L"BONUS_4_READY"};
        const std::wstring strip = tutorialManager->GetActiveTutorialName();
        return kBoardStrips.count(strip) != 0 ||
               (runningLevel && strip == LevelTutorialName(runningLevel->GetParams()));
    }

    void StoryMahjonggGame::applyPausedLook(BaseLevel& running)
    {
        const bool ended = running.GetState() == LevelState::WON || running.GetState() == LevelState::LOST;
        const bool covered =
            PausedLook(ended, levelTimer && levelTimer->paused != 0, Engine::MyEngine::GetInstance()->HasFocus(),
                       activeMenuName(), levelStripRuns());
        if (covered == running.AreFacesHidden())
            return;
        running.SetFacesHidden(covered);
        // The drawers build the tiles' pictures anew, as for a change of the tile set.
        if (mahjonggPropertys && mahjonggPropertys->HasSteinSet())
            mahjonggPropertys->emit(*mahjonggPropertys->GetSteinSet());
    }

    int32_t StoryMahjonggGame::onQualityTimer(Engine::TimerSlot& slot, double overshoot)
    {
        if (!slot.running)
            slot.Start(kQualityPeriod);
        // A tick that came very late says more about the stall than about the frame rate.
        if (overshoot >= 1.0)
            return 0;
        Engine::BaseTexture::Clock = static_cast<uint32_t>(GetTickCount());
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        const uint64_t suspendedBefore = Engine::BaseTexture::SuspendCount();
        try
        {
            // Going over every texture (hundreds, each behind its lock) to find none idle is most
            // of what a level at rest does here: the textures tell when one may be.
            Engine::IRenderer* const renderer = engine->GetRenderer();
            if (!texturesChecked || Engine::BaseTexture::AutoSuspendCheckDue())
            {
                texturesChecked = true;
                Engine::BaseTexture::BeginAutoSuspendCheck();
                renderer->autoSuspendCheckSignal.emit();
            }
        }
        catch (const Engine::error&)
        {
            // No renderer yet: nothing to suspend.
        }
        // Pictures of a screen the player left have gone to sleep: the driver's storage for them
        // is free, but the heap keeps freed memory for the next load, and a card page is tens of
        // megabytes the menu does not need.
        if (Engine::BaseTexture::SuspendCount() != suspendedBefore)
            Platform::ReturnFreedHeap();
        // A screen at rest keeps its frames and its steps come at the rest pace: the step rate says
        // nothing of what drawing costs then, and a quality that followed it would change the
        // resting board's look. Nor does the rate of frames drawn again only in part (a hover
        // over two tiles): they cost a fraction of the whole board, which the quality prices.
        const uint64_t kept = Engine::FrameStatistics::keptFrames.load();
        const uint64_t parts = Engine::FrameStatistics::partFrames.load();
        const uint64_t drawn = Engine::FrameStatistics::drawnFrames.load();
        const bool resting = kept != keptAtQualityTick;
        const bool partly = parts != partsAtQualityTick;
        returnHeapOnceSettled(resting && drawn == drawnAtQualityTick);
        keptAtQualityTick = kept;
        partsAtQualityTick = parts;
        drawnAtQualityTick = drawn;
        if (mahjonggPropertys && runningLevel && levelBoard && !resting && !partly)
            mahjonggPropertys->SetQuality(QualityFromFps(engine->GetRenderTimer().GetFps()));
        return 0;
    }

    void StoryMahjonggGame::returnHeapOnceSettled(const bool settled)
    {
        if (heapReturning.valid() && heapReturning.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L2, L"Freed heap returned in ",
                                std::to_wstring(heapReturning.get()), L" ms");
        if (!settled || heapReturnedAfterStart || heapReturning.valid())
            return;
        // Given back while the screen rests, the pages cost no frame; the next load that needs
        // them faults them in again, a small part of its reading and building. The C library
        // walks the whole heap for it, tens of milliseconds on a busy machine, under the heap's
        // lock: on a worker, the main thread waits only if it takes a large block meanwhile (the
        // small ones come from the program's own heap).
        heapReturnedAfterStart = true;
        heapReturning = std::async(std::launch::async, [] {
            const auto start = std::chrono::steady_clock::now();
            Platform::ReturnFreedHeap();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        });
    }

    int32_t StoryMahjonggGame::onKey(Engine::KeyState& keys, Engine::VirtualKeyCode::Enumeration key,
                                     Engine::ProcessedList&)
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // Return would start a minigame the story has not reached from any screen (a typed name,
        // a focused button): it is a developer key beside the others.
        if (!engine->IsDebugMode())
            return 0;
        if (key == Engine::VirtualKeyCode::VKC_F1 && keys.GetKeyDownTime(Engine::VirtualKeyCode::VKC_SHIFT) != 0)
        {
            spriteBatching = !spriteBatching;
            try
            {
                Engine::SpriteParam param = engine->GetRenderer()->GetSprite()->GetDefaultSpriteParam();
                param.flags &= ~static_cast<uint32_t>(Engine::SpriteFlags::FORCE_BATCHING |
                                                      Engine::SpriteFlags::FORCE_NO_BATCHING);
                param.flags |=
                    spriteBatching ? Engine::SpriteFlags::FORCE_BATCHING : Engine::SpriteFlags::FORCE_NO_BATCHING;
                engine->GetRenderer()->GetSprite()->SetDefaultSpriteParam(param);
            }
            catch (const Engine::error&)
            {
                // No renderer: only the overlay's line changes.
            }
        }
        if (key == Engine::VirtualKeyCode::VKC_RETURN && GetMinigameManager())
            minigameManager->StartNextMinigame();
        if (key == Engine::VirtualKeyCode::VKC_F9 && runningBoard())
            takeScreenshot();
        return 0;
    }

    int32_t StoryMahjonggGame::onCursorClickSound(Engine::Cursor&, const Engine::CursorAction::Enumeration& action,
                                                  Engine::ProcessedList&)
    {
        if (action != Engine::CursorAction::ACTION1)
            return 0;
        try
        {
            Engine::MyEngine::GetInstance()->GetSound()->CreatePlayAble(L"KLICK", 0.0f);
        }
        catch (const Engine::error&)
        {
            // No sound: the click is silent.
        }
        return 0;
    }

    int32_t StoryMahjonggGame::onUpdate(Engine::Timer& timer)
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        const float dt = timer.GetDeltaF(true);
        engine->GetSound()->Update(dt);
        engine->GetGUISystem()->Update(timer);
        if (gameMenus)
            gameMenus->Update(dt);
        if (tutorialManager)
            tutorialManager->Update(dt);
        musicManager->Update(dt);
        if (storyManager)
            storyManager->Update(timer);
        if (minigameManager)
            minigameManager->Update(timer);
        if (partikelManager && partikelTime)
            partikelManager->Update(*partikelTime);
        if (achivementManager)
            achivementManager->Update(timer);
        if (levelBoard)
            updateLevelFrame(dt);
        else
            updateRunningLevel();
        countDownResult(dt);
        countPoints(dt);
        countDownNotMoveable(dt);
        updateTasksSide();
        refreshDirtyPictures();
        loadMinigamesAtRest();
        return 0;
    }

    void StoryMahjonggGame::logMinigamesLoaded() const
    {
        MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Minigames loaded after ",
                            std::to_wstring(MillisecondsSinceStart()), L" ms");
    }

    template <typename... T>
    void StoryMahjonggGame::showValues(const wchar_t* name, std::vector<float>& shown, const T&... values)
    {
        // The head-up display shows its numbers whole: a value that moves within one (the points
        // running down with the time) leaves its text alone.
        // Compared where they stand: a frame at rest allocates nothing.
        const std::array<float, sizeof...(T)> now = {
            static_cast<float>(std::nearbyint(static_cast<double>(values)))...};
        if (std::equal(now.begin(), now.end(), shown.begin(), shown.end()))
            return;
        const std::shared_ptr<Engine::GUIWindow> window = FindWindow(name);
        if (!window)
            return;
        shown.assign(now.begin(), now.end());
        std::wstring text;
        window->GetTextObject().FormatText(text, values...);
    }

    void StoryMahjonggGame::updateLevelFrame(const float& dt)
    {
        double d = levelTimer ? std::min(levelTimer->GetDelta(false), static_cast<double>(dt)) : dt;
        // The level waits while its goals are shown, and stands still under a tutorial strip, a
        // story or a minigame.
        if ((runningLevel && activeMenuName() == kGoalsMenu) || tutorialHoldsLevel() || minigameHoldsLevel() ||
            (storyManager && storyManager->IsStoryCurrent()))
            d = 0.0;
        // The level's screen may take longer to come than the board's fly-in: the player's time
        // begins once the goals were left, not when the fly-in ends.
        if (goalsAwaited && goalsShown && activeMenuName() == kRunningLevelMenu)
            goalsAwaited = false;
        if (levelBoard)
        {
            levelBoard->HoldStart(goalsAwaited);
            applyPausedLook(*levelBoard);
        }
        stepLevel(d);
        BaseLevel* const running = levelBoard.get();
        if (!running)
            return updateRunningLevel();
        // The shown points run up to the level's; the last half point is taken at once, so that
        // the display comes to rest. A long step moves at most the whole gap.
        const double target = running->GetShownPoints();
        shownPoints += (target - shownPoints) * std::min(d * 5.0, 1.0);
        if (std::fabs(target - shownPoints) < 0.5)
            shownPoints = target;
        showValues(L"I_POINTS", shownPointsText, shownPoints);
        if (const LevelTypeParams* const params = running->GetLevelParams())
            showValues(L"I_COMBO", shownComboText, static_cast<float>(params->comboLength));
        // Read unrounded, as the goal rows counting the same time down read it: the clock turns in
        // the step they do, and a second at rest draws one frame.
        if (runningLevel && !freePlay)
            if (const std::shared_ptr<Misc::BaseStatistik>& run = runningLevel->GetParams().statistik)
            {
                const std::pair<float, float> time = MinutesAndSeconds(run->GetValue(L"PLAYED_TIME"));
                showValues(L"I_TIME", shownTimeText, time.first, time.second);
            }
        updateRunningLevel();
    }

    void StoryMahjonggGame::countDownResult(const float& step)
    {
        if (resultDelay <= 0.0f)
            return;
        resultDelay -= step;
        if (resultDelay > 0.0f)
        {
            Engine::StepDue::Within(resultDelay);
            return;
        }
        resultDelay = -1.0f;
        if (gameMenus)
            gameMenus->GetManager()->SetActiveMenu(L"AUSWERTUNG", -1.0);
    }

    void StoryMahjonggGame::drawFrame(const bool& part, const bool& again)
    {
        Engine::IRenderer* const renderer = Engine::MyEngine::GetInstance()->GetRenderer();
        Engine::RTClearParams clear;
        clear.color = Engine::ColorRGBA(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
        clear.clearDepth = true;
        clear.clearStencil = true;
        renderer->Clear(clear);
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        if (again)
            gui->DrawAgain();
        else
            gui->Draw();
        if (!postprocessManager)
            return;
        Engine::ProfilerEventScope event(L"POSTPROCESS");
        // A part drawn again must land in the frame's own target, which keeps the rest.
        Engine::PostProcessParams params{{}, 0xFFFFFFFF};
        params.keepFrame = part;
        postprocessManager->Process(params);
        if (!postProcessedFrameLogged && !postprocessManager->GetActive().empty())
        {
            postProcessedFrameLogged = true;
            std::wstring names;
            for (const auto& postProcess : postprocessManager->GetActive())
                names += L" " + postProcess->GetName();
            Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
                << L"Post-processing every frame with" << names;
        }
    }

    int32_t StoryMahjonggGame::onRender(Engine::Timer& /*timer*/)
    {
        // A frame nothing changed is not drawn again: the window keeps showing the last one.
        if (stillFrame && !stillFrame->NeedsDrawing())
        {
            ++Engine::FrameStatistics::keptFrames;
            return 0;
        }
        // Until the screens draw into it, a frame is the cleared back buffer.
        Engine::IRenderer* const renderer = Engine::MyEngine::GetInstance()->GetRenderer();
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        // Where only a few windows changed, the frame is drawn again there only.
        bool part = stillFrame && stillFrame->BeginPart(*renderer, *gui);
        renderer->BeginScene();
        if (part)
            stillFrame->DrawParts(*renderer, [this](const bool first) { drawFrame(true, !first); });
        else
            drawFrame(false);
        if (part && !stillFrame->EndPart(*renderer, *gui))
        {
            part = false;
            gui->SetRedraw(true);
            drawFrame(false);
        }
        // The statistics overlay's letters are blended over the frame, as the screens' will be.
        if (!overlayBlend.lock())
        {
            overlayBlend = renderer->CreateBlendState();
            if (const std::shared_ptr<Engine::BlendState> blend = overlayBlend.lock())
            {
                Engine::RenderTargetBlendState& target = blend->renderTargets[0];
                target.blendEnable = true;
                target.srcBlend = Engine::BlendFactor::SRC_ALPHA;
                target.destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
                target.destBlendAlpha = Engine::BlendFactor::INV_SRC_ALPHA;
            }
        }
        renderer->SetBlendState(overlayBlend.lock());
        Engine::MyEngine::GetInstance()->DrawStatistics(std::wstring(L"Batching (Shift F1): ") +
                                                        (spriteBatching ? L"ON" : L"OFF") + L"\n");
        renderer->ResetBlendState();
        renderer->EndScene();
        // The overlay is drawn only in frames drawn whole (the debug mode draws every frame so).
        if (part)
            renderer->PresentParts(stillFrame->GetParts());
        else
            renderer->Present();
        ++Engine::FrameStatistics::drawnFrames;
        ++Engine::FrameStatistics::presentedFrames;
        if (stillFrame)
            stillFrame->Drawn();
        Engine::BaseTexture::PictureDrawn();
        if (levelAskedAt && levelBoard)
        {
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - *levelAskedAt;
            levelAskedAt.reset();
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L2, L"level's first frame after ",
                                std::to_wstring(took.count()), L" ms, ",
                                std::to_wstring(Platform::PageFaults() - levelAskedFaults), L" page faults");
        }
        // A player without a profile meets the first player's creation (or the players' list) first.
        if (const std::wstring menu = interactiveLogged ? std::wstring() : activeMenuName();
            menu == L"HAUPTMENU" || menu == L"PROFILANLEGEN" || menu == L"PROFIL")
        {
            interactiveLogged = true;
            keptFramesAtLastMinigame = Engine::FrameStatistics::keptFrames.load();
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0,
                                menu == L"HAUPTMENU" ? std::wstring(L"main menu") : L"first menu " + menu,
                                L" interactive after ", std::to_wstring(MillisecondsSinceStart()), L" ms");
        }
        return 0;
    }
}
