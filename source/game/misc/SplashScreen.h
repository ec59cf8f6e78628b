#pragma once

#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class AnimationManager;
    class GUISystem;
    class IRenderer;
    class MyEngine;
    class StillFrame;
    class TextureManager;
    class TimerSlot;

    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // What the player sees while the game loads, before the main loop runs: branding pictures,
    // then progress bars advanced between the loading steps. It owns a GUI system, an animation
    // manager and a texture manager of its own, which go with it, and it draws and pumps the
    // window's messages itself.
    class SplashScreen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The part of the overall progress a bar shows, in the unit of the values given to Step.
        struct ProgressBar
        {
            std::wstring BarWindow;
            float From = 0.0f;
            float To = 1.0f;
        };

        // Reads GUI_FILE, GUI, SPLASH_WINDOW, PROGRESSBAR and PROGRESS_BAR of the splash file.
        // Without noThrowOnQuit a close request while a frame is drawn throws the exit code.
        SplashScreen(const Engine::XML::Node& splashFile, const bool& noThrowOnQuit);
        ~SplashScreen() override;

        SplashScreen(const SplashScreen&) = delete;
        SplashScreen& operator=(const SplashScreen&) = delete;

        // Shows every picture of the folder for the given time, one after the other, in the
        // splash window; returns at once without the window.
        void ShowBranding(const std::wstring& folder, const float& seconds);
        // Moves every bar to the progress and, with render, draws one frame.
        void Step(const float& progress, const bool& render);
        // Pumps the window's messages and draws one frame of the splash GUI.
        void RenderFrame();

        int32_t onStopTimer(Engine::TimerSlot& slot, double overshoot);
        int32_t onRenderTimer(Engine::TimerSlot& slot, double overshoot);

        // What a bar shows of the progress: clamped to 0 ... 1; for a bar whose ends are equal,
        // the progress itself.
        static float BarFraction(const ProgressBar& bar, const float& progress);

        const std::vector<ProgressBar>& GetProgressBars() const { return ProgressBars; }
        std::weak_ptr<Engine::GUISystem> GetGUI() const { return SplashGUI; }
        const std::wstring& GetSplashWindow() const { return SplashWindow; }
        Engine::StillFrame* GetStillFrame() const { return Frames.get(); }

    private:
        // Clears the frame (inside the renderer's clip, when one is set) and draws the windows;
        // again for another part of the same frame.
        void drawFrame(Engine::GUISystem& gui, bool again = false);

        std::weak_ptr<Engine::TextureManager> SplashTextures;
        std::weak_ptr<Engine::AnimationManager> SplashAnimations;
        std::weak_ptr<Engine::GUISystem> SplashGUI;
        std::vector<ProgressBar> ProgressBars;
        std::wstring SplashWindow;
        Engine::MyEngine* EngineInstance;
        Engine::IRenderer* SplashRenderer;
        // Between two loading steps mostly the bars change: a frame is drawn and presented again
        // only where the splash's windows changed, when the renderer can.
        std::unique_ptr<Engine::StillFrame> Frames;
        bool Running = false;
        bool NoThrowOnQuit;
        // The exit code of the quit message the splash saw.
        int QuitCode = 0;
    };
}
