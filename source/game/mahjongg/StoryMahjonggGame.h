#pragma once

#include "engine/engine/core/Signals.h"

#include <cstdint>
#include <memory>

namespace Engine
{
    class PostprocessManager;
    class StillFrame;
    class BlendState;
    class Timer;
    class TimerSlot;
}

namespace Misc
{
    class MusicManager;
}

namespace Mahjongg
{
    // The mahjong story game: it owns the game-side managers and screens. The program entry makes
    // it once the engine has started and destroys it after the user configuration is saved; its
    // destructor is where the players' profiles are saved.
    class StoryMahjonggGame : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        StoryMahjonggGame();
        ~StoryMahjonggGame() override;

        StoryMahjonggGame(const StoryMahjonggGame&) = delete;
        StoryMahjonggGame& operator=(const StoryMahjonggGame&) = delete;

        // The fonts, font styles and font files of every "font*.fnt", so that the default font is
        // there for everything that draws text.
        static void LoadFonts();
        // The input controls of every "input*.put" and the cursor's settings of "cursor.cur".
        static void LoadInput();
        // Every "texte*.lng" in name order into the text manager: the language that the
        // settings or the command line asked for becomes active as its file adds it.
        static void LoadTexts();
        // The post-process manager with the definitions of "postprocess.pp".
        void LoadPostProcesses();

        // Draws one frame, in the engine's render step.
        int32_t onRender(Engine::Timer& timer);
        // Advances the sound and the music by the step's time, in the engine's update step.
        int32_t onUpdate(Engine::Timer& timer);

        Misc::MusicManager* GetMusicManager() const { return musicManager.get(); }
        // Null while the renderer has no post-process renderer.
        Engine::PostprocessManager* GetPostprocessManager() const { return postprocessManager.get(); }
        // Whether the next render step has to draw its frame.
        Engine::StillFrame* GetStillFrame() const { return stillFrame.get(); }

        // Every half second: moves the textures' clock to the tick count and lets the textures
        // check whether they have been idle long enough to suspend.
        int32_t onQualityTimer(Engine::TimerSlot& slot, double overshoot);

        static constexpr double kQualityPeriod = 0.5;
        // Textures in this auto-suspend slot are never suspended automatically in the game.
        static constexpr uint32_t kKeptTextureSlot = 0x40000000u;

    private:
        std::unique_ptr<Misc::MusicManager> musicManager;
        std::shared_ptr<Engine::TimerSlot> qualityTimer;
        std::unique_ptr<Engine::PostprocessManager> postprocessManager;
        std::unique_ptr<Engine::StillFrame> stillFrame;
        bool postProcessedFrameLogged = false;
        // Made by the renderer with the first frame; the renderer keeps it.
        std::weak_ptr<Engine::BlendState> overlayBlend;
    };
}
