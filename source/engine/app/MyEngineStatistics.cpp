/*
 * Produces the statistics overlay and the memory report. DrawStatistics lays out what
 * StatisticsText returns, and at level 2 that text includes MemoryText, which formats the figures
 * GetMemoryUse collects. The main loop's Start logs the same memory report in its one-line form.
 * The counters come from FrameStatistics and the rates from the step timers, so the text shows
 * their state at the moment of the call. The memory text alone is kept between calls and renewed
 * at intervals. Drawing borrows the renderer's sprite drawer and puts its setting back afterwards.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/render/display/Display.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/IRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"
#include "platform/heap/HeapSetup.h"
#include "platform/win32/system/Process.h"

#include <sstream>
#include <string>

namespace Engine
{
    namespace
    {
        // Opaque cyan: readable over the dark and the bright screens alike.
        const ColorRGBA kOverlayColour(0.0f, 1.0f, 1.0f, 1.0f);
        // The corner square the deformation matrix page is shown in.
        constexpr float kMatrixPageSide = 128.0f;
        // About twice a second at the default rate.
        constexpr uint32_t kMemoryTextFrames = 60;

        // Puts the drawer's setting back however the overlay is left.
        class SpriteParamRestore
        {
        public:
            SpriteParamRestore(ISprite& sprite, const SpriteParam& plain) : sprite(sprite)
            {
                // The call stores the setting it replaces in its first argument, which the
                // destructor hands back.
                sprite.SetSpriteParam(previous, plain);
            }
            ~SpriteParamRestore()
            {
                // Needed as a place for the overlay's own setting, which is then dropped.
                SpriteParam replaced;
                sprite.SetSpriteParam(replaced, previous);
            }
            // A copy would put the setting back a second time, at the end of its own life.
            SpriteParamRestore(const SpriteParamRestore&) = delete;
            SpriteParamRestore& operator=(const SpriteParamRestore&) = delete;

        private:
            // Held by reference, so the drawer must outlive this object.
            ISprite& sprite;
            SpriteParam previous;
        };

        // The name of a back end that may be missing: empty then.
        template <typename Get>
        std::wstring nameOf(Get get)
        {
            // The getter is called inside the try because it may throw itself when there is no
            // back end. Other exception types pass through.
            try
            {
                return get()->GetName();
            }
            catch (const error&)
            {
                return std::wstring();
            }
        }
    }

    // The level decides how much is shown: 0 gives the render API and the rates, 1 adds the other
    // back ends, the cursor position and the caller's extra text, 2 adds counters, memory and
    // resolution. A pause or a changed speed shows at any level: at level 0 while paused, the text
    // still has the pause line and its step keys. Although const, the method renews the stored
    // memory text and its age.
    std::wstring MyEngine::StatisticsText(const std::wstring& extra) const
    {
        const int32_t level = statisticsMode;
        const bool paused = updateTimer.paused != 0;
        const bool sped = updateTimer.speed != 1.0;
        std::wostringstream text;
        text << L"StatisticMode (F1): " << level << L"\n";
        text << L"RenderAPI: " << (display && display->HasRenderer() ? display->GetRenderer()->GetName() : L"")
             << L"\n";
        // With workers the steps run apart and can reach different rates, so each gets its line;
        // otherwise the render rate stands for the loop.
        if (workersRunning)
            text << L"FPS Update: " << updateTimer.GetFps() << L"\n"
                 << L"FPS Input: " << inputTimer.GetFps() << L"\n"
                 << L"FPS Render: " << renderTimer.GetFps() << L"\n";
        else
            text << L"FPS: " << renderTimer.GetFps() << L"\n";
        if (level == 2)
            text << L"  Frames drawn: " << FrameStatistics::drawnFrames << L", presented: "
                 << FrameStatistics::presentedFrames << L"  \n"
                 << L"  Draw Calls: " << FrameStatistics::drawCalls << L"  \n"
                 << L"  Sprites: " << FrameStatistics::sprites << L"  \n"
                 << L"  Quads: " << FrameStatistics::quads << L"  \n";
        if (level >= 1)
        {
            text << L"WindowAPI: " << (display && display->HasWindow() ? display->GetWindow()->GetName() : L"")
                 << L"\n";
            text << L"SoundAPI: " << nameOf([this] { return GetSound(); }) << L"\n";
            text << L"KeyInputAPI: " << nameOf([this] { return GetKeyInput(); }) << L"\n";
            text << L"MouseInputAPI: " << nameOf([this] { return GetMouseInput(); }) << L"\n";
            text << L"JoyInputAPI: " << nameOf([this] { return GetJoyInput(); }) << L"\n";
        }
        if (level >= 1 || paused)
            text << L"Pause Menu (F2): " << (paused ? L"ON" : L"OFF") << L"\n";
        if (paused)
            text << L"   Step 1/30s (F3), Step (F4)\n";
        if (level >= 1 || sped)
            text << L"Timefactor:" << updateTimer.speed << L"\n";
        if (sped)
            text << L"   +10% (SHIFT-F3),-10% (SHIFT-F4), 100% (SHIFT-F2)\n";
        if (level == 2)
        {
            // Stays empty when there is no GUI system; the window counters below are printed all
            // the same.
            std::wstring caching;
            if (guiSystem)
                guiSystem->GetCachingStatus(caching);
            text << L"GUISystem: " << caching << L"\n"
                 << L"  Drawn Windows: " << FrameStatistics::drawnWindows << L"  \n"
                 << L"  Updated Windows: " << FrameStatistics::updatedWindows << L"  \n";
            // The age counts uses of the text, not time. A fresh text is used at ages 0 to 59,
            // which makes 60 calls, and the 61st finds age 60 and measures again.
            if (memoryText.empty() || memoryTextAge >= kMemoryTextFrames)
            {
                memoryText = MemoryText();
                memoryTextAge = 0;
            }
            ++memoryTextAge;
            text << memoryText;
        }
        if (level >= 1 && cursor)
            text << L"Cursorpos: " << cursor->GetPosition().x() << L" " << cursor->GetPosition().y() << L"\n";
        if (level == 2 && display)
        {
            const DisplayModeFullscreen& mode = display->GetCurrentMode();
            text << L"  Resolution: " << mode.width << L"x" << mode.height << L"  \n"
                 << L"  WindowSize: " << mode.windowWidth << L"x" << mode.windowHeight << L"  \n";
        }
        // Added as it is, without a line break, and dropped at level 0.
        if (level >= 1)
            text << extra;
        return text.str();
    }

    MyEngine::MemoryUse MyEngine::GetMemoryUse() const
    {
        MemoryUse use;
        const Platform::ProcessMemory process = Platform::CurrentProcessMemory();
        use.resident = process.resident;
        use.anonymous = process.anonymous;
        // Must be set before the next line, which adds it to the C heap's figure. With 30 MiB in
        // the C heap and 10 MiB in small blocks, heapInUse is 40 MiB, so the two fields must not
        // be summed again.
        use.smallBlocks = Platform::ProgramHeapStatistics().bytesInUse;
        use.heapInUse = Platform::CHeapBytesInUse() + use.smallBlocks;
        if (display && display->HasRenderer())
        {
            use.textureCopies = display->GetRenderer()->GetTextureCopyBytes();
            use.renderTargets = display->GetRenderer()->GetRenderTargetBytes();
        }
        if (fontManager)
            use.atlasPages = fontManager->GetAtlasBytes();
        // A sound manager may exist without a back end, and asking it for one then throws. Caught
        // here, that costs the buffer figure alone and not the whole report.
        try
        {
            if (soundManager)
                use.soundBuffers = soundManager->GetSound()->GetBufferBytes();
        }
        catch (const error&)
        {
            // No sound back end: no buffers.
        }
        return use;
    }

    std::wstring MyEngine::MemoryText(bool oneLine) const
    {
        const MemoryUse use = GetMemoryUse();
        // Fixed notation with one decimal: 1572864 bytes give 1.5.
        const auto mib = [](uint64_t bytes) {
            std::wostringstream text;
            text.setf(std::ios::fixed);
            text.precision(1);
            text << static_cast<double>(bytes) / (1024.0 * 1024.0);
            return text.str();
        };
        std::wostringstream text;
        // The one-line form holds no line break, which suits a log entry. The overlay's form
        // breaks after the anonymous figure and ends with a break, so that the next statistics
        // line starts on its own.
        text << L"Memory: resident " << mib(use.resident) << L" MiB, anonymous " << mib(use.anonymous)
             << (oneLine ? L" MiB;" : L" MiB\n ") << L" heap in use " << mib(use.heapInUse) << L" (small blocks "
             << mib(use.smallBlocks) << L"), texture copies " << mib(use.textureCopies) << L", render targets "
             << mib(use.renderTargets) << L", atlas pages " << mib(use.atlasPages) << L", sound buffers "
             << mib(use.soundBuffers) << (oneLine ? L" MiB" : L" MiB  \n");
        return text.str();
    }

    void MyEngine::DrawStatistics(const std::wstring& extra)
    {
        // The frame a screenshot is taken of shows the game alone.
        if (!debugMode || screenshotRequested)
            return;
        const ProfilerEventScope event(L"DrawStatistics");
        if (!display || !display->HasRenderer())
            return;
        ISprite* const sprite = display->GetRenderer()->GetSprite();
        if (!sprite)
            return;
        const std::wstring text = StatisticsText(extra);
        // Lives until the method returns, so the earlier setting comes back even if the layout or
        // a draw call throws.
        const SpriteParamRestore restore(*sprite,
                                         SpriteParam(0, SpriteParam::EffectiveShader(SpriteShader::NORMAL_TEX_1to8),
                                                     ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)));

        const DisplayModeFullscreen& mode = display->GetCurrentMode();
        // The comparison is strict: with a width of 1024, a cursor at 300 sends the text to the
        // right, one at 512 leaves it on the left. Without a cursor it is on the left too.
        const auto width = static_cast<float>(mode.width);
        // Away from the cursor: on the right half while it is on the left one.
        const bool cursorLeft = cursor && cursor->GetPosition().x() < width * 0.5f;
        FormattedText layout(text, RECTANGLE<float>(0.0f, 0.0f, width, static_cast<float>(mode.height)),
                             cursorLeft ? TextFlags::RIGHT : TextFlags::LEFT);

        // Drawn before the text, so the text lies over the page where they overlap. The page is
        // held weakly: if there is no matrix texture or it has gone, this part is skipped.
        if (statisticsMode == 2)
            if (const std::shared_ptr<SharedTexture> matrices = FFD::GetSharedMatrixTexture())
                if (const std::shared_ptr<Texture2D> page = matrices->GetTexture().lock())
                    sprite->Draw(page, Transform2D(RECTANGLE<float>(0.0f, 0.0f, kMatrixPageSide, kMatrixPageSide)),
                                 SpriteDrawParams());

        layout.textColour = kOverlayColour;
        layout.SetFont(FontManager::GetDefaultFont().lock());
        layout.Draw(*sprite);
        // Flushed here, while the overlay's setting is still in force; restore replaces it right
        // after, on return.
        sprite->Flush();
    }
}
