/*
 * Draws the loading screen from a GUI, texture and animation manager made just for it, since the
 * main loop isn't running yet. ShowBranding blocks in a timer loop of its own, where one slot
 * draws frames and another ends the picture; Step is called between loading steps, moves the bars
 * and can draw a frame. Both ways end in RenderFrame, which first pumps the window's messages, so
 * a close request is noticed only when a frame is drawn. The managers are held weakly and given
 * back in the destructor.
 */
#include "game/misc/SplashScreen.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/postprocess/StillFrame.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/render/display/IWindow.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"

#include <sstream>

namespace Misc
{
    namespace
    {
        constexpr uint32_t kSplashScreenSlotPriority = 0x7FFFFFFF;
        constexpr double kFramePeriod = 1.0 / 60.0;

        void SendToGoal(Engine::GUIWindow& window, const wchar_t* goal)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
            window.BlendToAnimGoal(request);
        }

        // PERCENT holds the two ends separated by a blank; a single number is both.
        SplashScreen::ProgressBar ReadBar(const Engine::XML::Node& node)
        {
            SplashScreen::ProgressBar bar;
            node.GetAttributeValue(bar.BarWindow, L"PROGRESSBAR");
            // A PROGRESS_BAR element without a readable PERCENT covers 0 to 100, not the 0 to 1
            // that the struct starts with.
            bar.From = 0.0f;
            bar.To = 100.0f;
            std::wstring percent;
            if (node.GetAttributeValue(percent, L"PERCENT"))
            {
                std::wistringstream numbers(percent);
                float from = 0.0f;
                if (numbers >> from)
                {
                    // A failed read can overwrite the number with 0, so the start is put back
                    // afterwards. "20 60" gives a bar from 20 to 60, and "35" gives 35 for both
                    // ends.
                    float to = from;
                    if (!(numbers >> to))
                        to = from;
                    bar.From = from;
                    bar.To = to;
                }
            }
            return bar;
        }
    }

    SplashScreen::SplashScreen(const Engine::XML::Node& splashFile, const bool& noThrowOnQuit)
        : EngineInstance(Engine::MyEngine::GetInstance()), SplashRenderer(EngineInstance->GetRenderer()),
          NoThrowOnQuit(noThrowOnQuit)
    {
        SplashGUI = EngineInstance->CreateGUISystem();
        SplashTextures = SplashRenderer->CreateTextureManager();
        SplashAnimations = EngineInstance->CreateAnimationManager();
        const std::shared_ptr<Engine::GUISystem> gui = SplashGUI.lock();
        const std::shared_ptr<Engine::AnimationManager> animations = SplashAnimations.lock();
        const std::shared_ptr<Engine::TextureManager> textures = SplashTextures.lock();
        if (animations)
            animations->SetTextureManager(textures);
        // Without a GUI system, Frames stays null and no bars are read; RenderFrame checks the GUI
        // before it touches Frames.
        if (!gui)
            return;
        gui->SetTextureManager(textures);
        gui->SetAnimationManager(animations);
        gui->SetRenderer(SplashRenderer);
        Frames = std::make_unique<Engine::StillFrame>(nullptr, gui.get());
        try
        {
            gui->SetSprite(SplashRenderer->GetSprite());
        }
        catch (const Engine::error&)
        {
            // A renderer without a sprite drawer: the frames are cleared and presented only.
        }

        // The listed files are loaded before the GUI element inside the splash file; a file that
        // fails to load is skipped.
        for (const Engine::XML::Node* reference : splashFile.GetChildren(L"GUI_FILE", false))
        {
            Engine::XML::Node document;
            if (document.Load(Engine::File(*reference)))
                gui->Load(document);
        }
        if (const Engine::XML::Node* own = splashFile.FindChild(L"GUI"))
            gui->Load(*own);
        splashFile.GetAttributeValue(SplashWindow, L"SPLASH_WINDOW");
        std::wstring single;
        // The plain attribute makes a bar over 0 to 1, so Step values in percent would fill it at
        // 1 already.
        if (splashFile.GetAttributeValue(single, L"PROGRESSBAR"))
            ProgressBars.push_back(ProgressBar{single, 0.0f, 1.0f});
        for (const Engine::XML::Node* bar : splashFile.GetChildren(L"PROGRESS_BAR", false))
            ProgressBars.push_back(ReadBar(*bar));
    }

    SplashScreen::~SplashScreen()
    {
        // The GUI system goes first, as it was given the two managers released after it.
        EngineInstance->ReleaseGUISystem(SplashGUI);
        EngineInstance->ReleaseAnimationManager(SplashAnimations);
        SplashRenderer->ReleaseTextureManager(SplashTextures);
    }

    void SplashScreen::ShowBranding(const std::wstring& folder, const float& seconds)
    {
        // Avoids a doubled backslash when the folder name already ends in one.
        const bool closed = !folder.empty() && folder.back() == L'\\';
        const std::vector<Engine::FileEntry> pictures =
            Engine::FileSystems::FindFiles(folder + (closed ? L"*.*" : L"\\*.*"), 0);
        const std::shared_ptr<Engine::GUISystem> gui = SplashGUI.lock();
        const std::shared_ptr<Engine::TextureManager> textures = SplashTextures.lock();
        const std::shared_ptr<Engine::AnimationManager> animations = SplashAnimations.lock();
        if (pictures.empty() || !gui || !textures || !animations)
            return;
        // One texture serves all pictures: each file is loaded into it in turn, and it is released
        // once after the last.
        const std::shared_ptr<Engine::Texture2D> texture = textures->CreateTexture2D();
        std::shared_ptr<Engine::GUIWindow> window;
        gui->GetWindow(window, SplashWindow);
        if (texture && window)
        {
            for (const Engine::FileEntry& entry : pictures)
            {
                Engine::File file;
                // A file that can't be opened or decoded as a picture is passed over without
                // taking any display time.
                if (!file.Open(entry) || !texture->CreateFromFile(file, Engine::TextureManager::GetBaseLoadParams()).ok)
                    continue;
                const std::shared_ptr<Engine::Animation2D> picture =
                    animations->CreateAnimationFromTexture(entry.path, texture);
                SendToGoal(*window, L"SHOW");
                Engine::GUITextures& shown = window->GetCurrentState().GetTextures(Engine::GUITextureState::NORMAL);
                shown.SetAnimation(picture);

                Engine::Timer timer(L"SPLASH", true);
                const std::shared_ptr<Engine::TimerSlot> render = timer.CreateTimerSlot(L"RENDER");
                const std::shared_ptr<Engine::TimerSlot> stop = timer.CreateTimerSlot(L"STOP");
                stop->fired.connect(this, &SplashScreen::onStopTimer, kSplashScreenSlotPriority);
                render->fired.connect(this, &SplashScreen::onRenderTimer, kSplashScreenSlotPriority);
                // Set before the slots start, because onStopTimer clears it to end the loop below.
                Running = true;
                stop->Start(seconds);
                render->Start(kFramePeriod);
                // Updating the timer fires the slots, so the drawing happens inside this loop. A
                // close request can leave it early through the exception from RenderFrame, unless
                // NoThrowOnQuit is set.
                while (Running)
                    timer.Update(true);
                // The window lets go of the picture before the shared texture is filled with the
                // next file or released.
                window->GetCurrentState()
                    .GetTextures(Engine::GUITextureState::NORMAL)
                    .SetAnimation(std::shared_ptr<Engine::Animation2D>());
                SendToGoal(*window, L"HIDE");
            }
        }
        textures->ReleaseTexture(texture);
    }

    float SplashScreen::BarFraction(const ProgressBar& bar, const float& progress)
    {
        // Equal ends would divide by zero, so the progress is used directly. A bar from 20 to 60
        // shows 0.25 at 30. Reversed ends work too: from 100 to 0, a progress of 25 gives 0.75.
        const float fraction = bar.To == bar.From ? progress : (progress - bar.From) / (bar.To - bar.From);
        if (fraction >= 1.0f)
            return 1.0f;
        // Only NaN differs from itself; it passes both range tests and would otherwise reach the
        // progress bar.
        if (fraction <= 0.0f || fraction != fraction)
            return 0.0f;
        return fraction;
    }

    void SplashScreen::Step(const float& progress, const bool& render)
    {
        // A bar whose window isn't found, or isn't a progress bar, is skipped. Without render the
        // new values wait for the next frame, and no window messages are pumped.
        if (const std::shared_ptr<Engine::GUISystem> gui = SplashGUI.lock())
            for (const ProgressBar& bar : ProgressBars)
                if (const std::shared_ptr<Engine::GUIProgressbar> window =
                        gui->GetWindow<Engine::GUIProgressbar>(bar.BarWindow))
                    window->SetPercent(BarFraction(bar, progress), false);
        if (render)
            RenderFrame();
    }

    void SplashScreen::RenderFrame()
    {
        const std::shared_ptr<Engine::GUISystem> gui = SplashGUI.lock();
        if (!gui)
            return;
        Engine::Display* const display = EngineInstance->GetDisplay();
        if (display->HasWindow())
        {
            Engine::IWindow* const window = display->GetWindow();
            int code = 0;
            // A false result is the request to quit; its code is kept for the exception below and
            // also handed to the engine.
            if (!window->ProcessMessages(code))
            {
                QuitCode = code;
                EngineInstance->Stop(code);
            }
        }
        // Tests the engine's state rather than the message result, so a stop made elsewhere ends
        // the loading as well, with QuitCode still 0 if no quit message came. With NoThrowOnQuit
        // the frame is drawn regardless.
        if (EngineInstance->GetState() == -1 && !NoThrowOnQuit)
        {
            Engine::Log(Engine::LogLevel::INFO, Engine::LogThreshold::L0).Begin(nullptr)
                << L"Misc::SplashScreen::RenderFrame the window was closed while the game loaded: the start ends";
            // A handler must catch exactly unsigned long, because catching does no arithmetic
            // conversion, not even from int.
            throw static_cast<unsigned long>(QuitCode);
        }
        // Every call shows a frame, changed or not: the loading steps are seen one by one.
        Frames->NeedsDrawing();
        // True when only the changed areas need drawing; the same flag later picks between
        // PresentParts and Present.
        bool part = Frames->BeginPart(*SplashRenderer, *gui);
        SplashRenderer->BeginScene();
        // The first area gets a normal Draw and the later ones DrawAgain, since they belong to the
        // same GUI frame.
        if (part)
            Frames->DrawParts(*SplashRenderer, [this, gui](const bool first) { drawFrame(*gui, !first); });
        else
            drawFrame(*gui);
        // If the partial frame can't be completed, the whole GUI is marked for redrawing and drawn
        // again within the same scene, and clearing the flag makes the full frame be presented.
        if (part && !Frames->EndPart(*SplashRenderer, *gui))
        {
            part = false;
            gui->SetRedraw(true);
            drawFrame(*gui);
        }
        SplashRenderer->EndScene();
        if (part)
            SplashRenderer->PresentParts(Frames->GetParts());
        else
            SplashRenderer->Present();
        Frames->Drawn();
    }

    void SplashScreen::drawFrame(Engine::GUISystem& gui, const bool again)
    {
        Engine::RTClearParams clear;
        // An opaque mid grey, about 0.502 in each colour channel, shows wherever no window covers
        // the frame.
        clear.color = Engine::ColorRGBA(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
        clear.clearDepth = true;
        clear.clearStencil = true;
        SplashRenderer->Clear(clear);
        if (again)
            gui.DrawAgain();
        else
            gui.Draw();
    }

    // The loop in ShowBranding ends once the current timer update returns, so a frame may still be
    // drawn after this.
    int32_t SplashScreen::onStopTimer(Engine::TimerSlot&, double)
    {
        Running = false;
        return false;
    }

    int32_t SplashScreen::onRenderTimer(Engine::TimerSlot& slot, double)
    {
        // A slot that has run out must be started again here, or the picture would get no further
        // frames and no message pumping until the stop slot fires.
        if (!slot.running)
            slot.Start(kFramePeriod);
        RenderFrame();
        return false;
    }
}
