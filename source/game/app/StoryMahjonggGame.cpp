#include "game/app/StartScreenControls.h"
#include "game/app/StoryMahjonggGame.h"

#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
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
#include "game/app/GameMenus.h"
#include "game/menues/MenuManager.h"
#include "game/app/LevelScreen.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/SteinSet.h"
#include "game/app/FreeLevelChooser.h"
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
#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <map>

namespace Mahjongg
{
    namespace
    {
        // While the goals of a level are shown, the level waits.
        const wchar_t* const kGoalsMenu = L"ZIELE";
    }

    // The managers, screens and the texture quality slot join as the subsystems they rest on
    // (textures, renderer, post-processing, profiles) come into the engine.
    StoryMahjonggGame::StoryMahjonggGame() : musicManager(std::make_unique<Misc::MusicManager>())
    {
        LoadTexts();
        LoadFonts();
        LoadInput();
        LoadStartScreen();
        ConnectGUIDrawing();
        // Read at once; names are written as elements.
        profilManager = std::make_shared<Misc::ProfilManager<Misc::BaseProfil>>(kMaxProfils, 0u, L"profile.prf", true);
        startControls->SetProfilManager(profilManager);
        CreateSettings();
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // Until the menus exist the channels see only the pseudo menu; the menu manager joins
        // the music manager once it is made.
        Engine::XML::Node music;
        if (music.Load(std::wstring(L"music.msc")))
            musicManager->Load(music);
        engine->renderSignal.connect(this, &StoryMahjonggGame::onRender, 0x7FFFFFFF);
        engine->updateSignal.connect(this, &StoryMahjonggGame::onUpdate, 0x7FFFFFFF);
        Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS &= ~kKeptTextureSlot;
        qualityTimer = engine->GetUpdateTimer().CreateTimerSlot(L"TEXTURE_QUALITY");
        if (qualityTimer)
        {
            qualityTimer->fired.connect(this, &StoryMahjonggGame::onQualityTimer, 0x7FFFFFFF);
            qualityTimer->Start(kQualityPeriod);
        }
        LoadPostProcesses();
        stillFrame = std::make_unique<Engine::StillFrame>(postprocessManager.get());
        LoadParticles();
        LoadMahjonggPropertys();
        LoadProgress();
        levelScreen = std::make_unique<LevelScreen>(mahjonggPropertys, startScreen);
        levelScreen->Load();
        LoadLevelCatalogues();
        levelScreen->SetPartikelManager(partikelManager.get());
        StartMenus();
        connectLevelWindows();
        LoadLevelCategories();
    }

    // The menus take over the start screen's windows: they hide them at once and blend in the
    // main menu. Without menus the start screen blends in by itself.
    void StoryMahjonggGame::StartMenus()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        levelTimer = engine->GetUpdateTimer().CreateTimerSlot(L"INGAME");
        gameMenus = std::make_unique<GameMenus>();
        gameMenus->GetManager()->MenuEvent.connect(this, &StoryMahjonggGame::onMenuEvent, 0x7FFFFFFF);
        gameMenus->GetManager()->ActionStarting.connect(this, &StoryMahjonggGame::onActionStarting, 0x7FFFFFFF);
        if (gameMenus->Start())
        {
            musicManager->SetMenuManager(gameMenus->GetManager());
            if (levelScreen)
                levelScreen->LeaveStartScreenToMenus();
            // The menus' "Quit" throws the exit event.
            std::shared_ptr<Engine::GUIWindow> quit;
            if (engine->GetGUISystem()->GetWindow(quit, L"QUIT"))
                quit->Clicked.disconnect(this);
            return;
        }
        gameMenus.reset();
        for (const std::shared_ptr<Engine::GUIWindow>& window : startScreen)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(L"ANI_ON", 1.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                             false);
            window->BlendToAnimGoal(request);
        }
    }

    void StoryMahjonggGame::LoadProgress()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        unlockManager = std::make_shared<Misc::UnlockManager>(true);
        unlockManager->LoadFromFiles(L"unlocks*.unl", Engine::FileSearchFlags::DEFAULT);
        unlockManager->SetProfilManager(profilManager);
        achivementManager = std::make_shared<Misc::AchivementManager>(true);
        achivementManager->LoadFromFiles(L"achivement*.acv", Engine::FileSearchFlags::DEFAULT);
        // The pop-ups spawn their recipes in the game's particle manager, which outlives them (a
        // handle that owns nothing).
        const std::shared_ptr<Misc::PartikelManager> particles(std::shared_ptr<void>(), partikelManager.get());
        achivementManager->Init(profilManager, engine->GetGUISystemPtr(), particles, unlockManager);
        chapterMap = std::make_shared<Misc::Map<6>>();
        chapterMap->LoadFromFiles(L"map*.map", Engine::FileSearchFlags::DEFAULT);
        chapterMap->Init(unlockManager, engine->GetGUISystemPtr());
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
        startControls = std::make_unique<StartScreenControls>(*gui, document.FindChild(L"TEXT_INPUT"));
        std::shared_ptr<Engine::GUIWindow> quit;
        if (gui->GetWindow(quit, L"QUIT"))
            quit->Clicked.connect(this, &StoryMahjonggGame::onQuitClicked, 0x7FFFFFFF);
    }

    namespace
    {
        enum class MenuEventKind
        {
            Unknown,
            Exit,
            StartFreeGame,
            EvaluationClose,
        };

        MenuEventKind KindOf(const std::wstring& eventName)
        {
            static const std::map<std::wstring, MenuEventKind> kKinds = {
                {L"EXIT", MenuEventKind::Exit},
                {L"START_FREE_GAME", MenuEventKind::StartFreeGame},
                {L"AUSWERTUNG_CLOSE", MenuEventKind::EvaluationClose},
            };
            const auto found = kKinds.find(eventName);
            return found == kKinds.end() ? MenuEventKind::Unknown : found->second;
        }
    }

    int32_t StoryMahjonggGame::onMenuEvent(const std::wstring& eventName)
    {
        switch (KindOf(eventName))
        {
        case MenuEventKind::Exit:
            Engine::MyEngine::GetInstance()->Stop(0);
            break;
        case MenuEventKind::StartFreeGame:
            StartFreeGame();
            break;
        case MenuEventKind::EvaluationClose:
            CloseResultScreen();
            break;
        case MenuEventKind::Unknown:
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1,
                                L"Mahjongg::StoryMahjonggGame::onMenuEvent", L" \"", eventName,
                                L"\" has no meaning yet");
            break;
        }
        return 0;
    }

    int32_t StoryMahjonggGame::onActionStarting(const std::wstring& actionName, bool& allow)
    {
        if (actionName == L"GOTO_PAUSE")
        {
            BaseLevel* const level = levelScreen ? levelScreen->GetLevel() : nullptr;
            if (!level || level->IsFinished())
                allow = false;
        }
        return 0;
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
        mahjonggPropertys = std::make_shared<MahjonggPropertys>();
        // A missing file reads as an empty node, which changes nothing. The second file is an
        // option the game does not ship, so it is looked for before it is read.
        for (const wchar_t* file : {L"propertys.cfg", L"default_propertys.cfg"})
        {
            Engine::XML::Node settings;
            const std::vector<Engine::FileEntry> found =
                Engine::FileSystems::FindFiles(file, Engine::FileSearchFlags::DEFAULT);
            if (!found.empty())
                settings.Load(found.front(), true);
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
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"font*.fnt", Engine::FileSearchFlags::DEFAULT))
        {
            Engine::XML::Node file;
            if (file.Load(entry, false))
                fonts->Load(file);
        }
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
        Engine::XML::Node cursor;
        if (cursor.Load(L"cursor.cur"))
            engine->GetCursor()->Load(cursor);
    }

    void StoryMahjonggGame::LoadTexts()
    {
        Engine::TextManager* const texts = Engine::MyEngine::GetInstance()->GetTextManager();
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(L"texte*.lng", Engine::FileSearchFlags::DEFAULT))
        {
            Engine::XML::Node file;
            if (file.Load(entry, false))
                texts->Load(file);
        }
    }

    StoryMahjonggGame::~StoryMahjonggGame()
    {
        // The menus share the windows of the screens, which go with the renderer.
        musicManager->SetMenuManager(nullptr);
        gameMenus.reset();
        levelChooser.reset();
        runningLevel.reset();
        // The level holds tiles of the tile sets and windows of the GUI system.
        levelScreen.reset();
        // The copy of a background under the level screen is gone with it; the trees store their
        // levels' state into the profiles before the profiles are written.
        backgroundManager.reset();
        stonesManager.reset();
        freeLevels.clear();
        if (qualityTimer)
            Engine::MyEngine::GetInstance()->GetUpdateTimer().Remove(qualityTimer);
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

    int32_t StoryMahjonggGame::onQualityTimer(Engine::TimerSlot& slot, double /*overshoot*/)
    {
        Engine::BaseTexture::Clock = static_cast<uint32_t>(GetTickCount());
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        try
        {
            engine->GetRenderer()->autoSuspendCheckSignal.emit();
        }
        catch (const Engine::error&)
        {
            // No renderer yet: nothing to suspend.
        }
        slot.Start(kQualityPeriod);
        return 0;
    }

    int32_t StoryMahjonggGame::onUpdate(Engine::Timer& timer)
    {
        const float elapsed = timer.GetDeltaF(true);
        Engine::MyEngine::GetInstance()->GetSound()->Update(elapsed);
        musicManager->Update(elapsed);
        if (gameMenus)
            gameMenus->Update(elapsed);
        Engine::MyEngine::GetInstance()->GetGUISystem()->Update(timer);
        if (achivementManager)
            achivementManager->Update(timer);
        // The level waits while its goals are shown.
        if (levelScreen && !(runningLevel && activeMenuName() == kGoalsMenu))
            levelScreen->Update(levelTimer ? levelTimer->GetDelta(false) : elapsed);
        updateRunningLevel();
        if (partikelManager && partikelTime)
            partikelManager->Update(*partikelTime);
        return 0;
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
        Engine::RTClearParams clear;
        clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        clear.clearDepth = true;
        clear.clearStencil = true;
        renderer->Clear(clear);
        renderer->BeginScene();
        Engine::MyEngine::GetInstance()->GetGUISystem()->Draw();
        if (postprocessManager)
        {
            Engine::ProfilerEventScope event(L"POSTPROCESS");
            postprocessManager->Process(Engine::PostProcessParams{{}, 0xFFFFFFFF});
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
        Engine::MyEngine::GetInstance()->DrawStatistics(std::wstring());
        renderer->ResetBlendState();
        renderer->EndScene();
        renderer->Present();
        ++Engine::FrameStatistics::drawnFrames;
        ++Engine::FrameStatistics::presentedFrames;
        if (stillFrame)
            stillFrame->Drawn();
        return 0;
    }
}
