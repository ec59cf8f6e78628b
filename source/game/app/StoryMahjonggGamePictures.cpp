/*
 * Draws a window with a level in it into a texture and uses the result in two ways. takeScreenshot
 * takes the running board, reads the pixels back, encodes them as PNG and writes a file.
 * drawPreview clones a prefab, builds a short-lived level in it and draws that. Both go through
 * drawIntoTexture, while PictureLook changes the shared settings and the display and puts them
 * back afterwards. The finished preview is kept with the tile set's name, so that asking for the
 * same name again does not build another level.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/File.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/system/GUIWindowPicture.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/Texture2D.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelFactory.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/select/Stones.h"
#include "platform/win32/system/Clock.h"

#include <cmath>

// Pictures drawn off screen: the screenshot of the board and the tile set's preview.
namespace Mahjongg
{
    namespace
    {
        // Drawing a board into a picture: blocked tiles are not marked and the display stands
        // upright, as long as the object lives.
        class PictureLook
        {
        public:
            // Either pointer may be null, and its part is then left out here and in the destructor
            // alike. The object owns neither, so both must outlive it.
            PictureLook(MahjonggPropertys* settings, Engine::Display* display) : settings(settings), display(display)
            {
                if (settings)
                {
                    showNotMoveable = settings->showNotMoveable;
                    settings->showNotMoveable = false;
                }
                if (display)
                {
                    orientation = display->GetOrientation();
                    display->SetOrientation(Engine::DisplayOrientation::DO_0DEG);
                }
            }
            // Restoring in the destructor covers every way out of the scope, including the return
            // from drawPreview's catch block and an exception passing through.
            ~PictureLook()
            {
                if (settings)
                    settings->showNotMoveable = showNotMoveable;
                if (display)
                    display->SetOrientation(orientation);
            }
            // A copy would put the saved values back a second time, at the end of its own life,
            // over whatever had been set in between.
            PictureLook(const PictureLook&) = delete;
            PictureLook& operator=(const PictureLook&) = delete;

        private:
            MahjonggPropertys* settings;
            Engine::Display* display;
            bool showNotMoveable = true;
            Engine::DisplayOrientation::Enumeration orientation = Engine::DisplayOrientation::DO_0DEG;
        };

        // The window with its subwindows drawn into a picture of its size, the level's board fitted
        // into its window first; empty when no target could be made. The window stands at the
        // screen's top left, so that its pixels are the picture's.
        std::shared_ptr<Engine::Texture2D> drawIntoTexture(Engine::GUIWindow& window, BaseLevel& level,
                                                           MahjonggPropertys* settings)
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            Engine::IRenderer* const renderer = engine->GetRenderer();
            Engine::GUISystem* const gui = engine->GetGUISystem();
            Engine::RenderTargetManager* targets = nullptr;
            try
            {
                // A throw here leaves targets null, so a renderer without the ability and a
                // missing renderer end at the same check below.
                targets = renderer ? renderer->GetRenderTargetManager() : nullptr;
            }
            catch (const Engine::error&)
            {
                // A renderer that draws nothing off screen: no picture.
            }
            if (!targets || !gui)
                return nullptr;
            // The manager gives only a weak reference. From here on the target must be handed
            // back, which is why the later failures run on to the release at the end instead of
            // returning.
            const std::shared_ptr<Engine::RenderToTexture> target = targets->CreateRenderToTexture().lock();
            if (!target)
                return nullptr;
            const Engine::RECTANGLE<float> extent = window.GetQuad().GetBoundingRect();
            // Fractions are cut off, so a window 800.7 wide gives a picture 800 wide. A side
            // shorter than one pixel becomes 0, and the check below then makes no picture.
            const cml::vector2i size(static_cast<int32_t>(std::trunc(extent.GetWidth())),
                                     static_cast<int32_t>(std::trunc(extent.GetHeight())));
            std::shared_ptr<Engine::Texture2D> picture;
            if (size[0] > 0 && size[1] > 0 &&
                target->Create(true, Engine::DisplayFormat::ARGB8_U, size, Engine::DisplayFormat::UNKNOWN))
            {
                // Lives to the end of this block, so the fitting and the drawing both see the
                // changed settings and the upright display. The boards are fitted after this line
                // for that reason.
                PictureLook look(settings, engine->GetDisplay());
                for (const std::shared_ptr<CameraGUISlot>& camera : level.GetCameras())
                    if (camera)
                        camera->FitBoard();
                // What the sprite batch still holds goes out before the target is begun, so that
                // it does not end up in the picture.
                if (Engine::ISprite* const sprite = renderer->GetSprite())
                    sprite->Flush();
                renderer->BeginScene();
                if (target->Begin())
                {
                    Engine::RTClearParams clear;
                    // Clears to transparent black, so that places where the window draws nothing
                    // keep an alpha of 0.
                    clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
                    // Colour only: the target has no depth buffer, and clearing one fails.
                    clear.clearDepth = false;
                    renderer->Clear(clear);
                    Engine::DrawWindowAlone(*gui, window);
                    target->End();
                    // Locked into a shared pointer before the target is released below. If Begin
                    // fails, picture stays null and the scene is still ended.
                    picture = target->GetRenderTargetTexture(0).lock();
                }
                renderer->EndScene();
            }
            // Reached whether or not the target could be created and drawn, so each target taken
            // from the manager goes back to it.
            targets->ReleaseRenderToTexture(target);
            return picture;
        }
    }

    // The numbers are not padded: 7 March 2024 at 9:05:02 gives
    // Screenshot_Ingame_2024.3.7_9.5.2.png. Two pictures taken within one second get the same
    // name, and sorting by name does not follow the time.
    std::wstring StoryMahjonggGame::ScreenshotName(const int year, const int month, const int day, const int hour,
                                                   const int minute, const int second)
    {
        return L"Screenshot_Ingame_" + std::to_wstring(year) + L"." + std::to_wstring(month) + L"." +
               std::to_wstring(day) + L"_" + std::to_wstring(hour) + L"." + std::to_wstring(minute) + L"." +
               std::to_wstring(second) + L".png";
    }

    // Each step depends on the one before, and a failure up to the encoding ends the method
    // silently; only a file that could not be written is logged.
    void StoryMahjonggGame::takeScreenshot()
    {
        BaseLevel* const level = runningBoard();
        const std::shared_ptr<Engine::GUIWindow> board = FindWindow(L"DRAW_LEVEL_HG");
        if (!level || !board)
            return;
        const std::shared_ptr<Engine::Texture2D> picture =
            drawIntoTexture(*board, *level, mahjonggPropertys.get());
        if (!picture)
            return;
        const Engine::RECTANGLE<int> rect = picture->GetImageRect();
        std::shared_ptr<Engine::FileBuffer> pixels;
        // The size is checked before the pixels are read, and pixels is checked apart from the
        // call's result, since the encoder needs the buffer itself.
        if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0 || !picture->GetTexels(pixels, rect) || !pixels)
            return;
        const int32_t size[2] = {rect.GetWidth(), rect.GetHeight()};
        const Engine::EncodedImage image = Engine::EncodeImage(pixels, size, Engine::ImageFileFormat::PNG, false);
        if (!image.ok || !image.file)
            return;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const std::wstring name = ScreenshotName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        Engine::File file;
        file.SetBuffer(image.file);
        try
        {
            // Only a successful write returns here. A false result and a thrown error both run on
            // to the one warning below.
            if (file.WriteTo(name, 0, nullptr))
                return;
        }
        catch (const Engine::error&)
        {
            // Told below; the game goes on.
        }
        MahjonggLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"screenshot ", name, L" not written");
    }

    // Returns null when no picture was made. failure is filled only when building the level threw
    // an error, so a missing prefab, window or render target leaves it empty and the caller logs
    // nothing.
    std::shared_ptr<Engine::Texture2D> StoryMahjonggGame::drawPreview(const std::wstring& prefabName,
                                                                      LevelTypeParams& params, std::wstring& failure)
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        std::shared_ptr<Engine::GUIWindow> prefab;
        if (!gui || !gui->GetPrefab(prefab, prefabName) || !prefab)
            return nullptr;
        // The level is built into a clone, so the prefab stays as it was loaded. Clone and level
        // are dropped on return, and only the texture leaves the method.
        const std::shared_ptr<Engine::GUIWindow> frame = Engine::GUIWindow::CloneShared(prefab, true);
        Engine::GUIWindow::BlendToAnimGoalParams atOnce(L"ANI_NORMAL", 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                        false);
        // The picture is drawn within this same call, with no step in between for a blend to run,
        // so the clone has to stand in its goal at once.
        frame->BlendToAnimGoal(atOnce);
        std::shared_ptr<Engine::GUIWindow> board;
        if (!frame->GetSubWindow(board, L"PREVIEW_LEVEL"))
            return nullptr;
        // Declared after frame and board, so that it is destroyed before them, and outside the
        // block below, so that it outlives the PictureLook used while building. That one gets no
        // display, as nothing is drawn yet; drawIntoTexture sets up its own.
        std::unique_ptr<BaseLevel> level;
        {
            // The level is built as the picture sees it: no blocked tile marked.
            PictureLook look(mahjonggPropertys.get(), nullptr);
            try
            {
                level = CreateLevel(&params, board, frame, mahjonggPropertys);
                if (level)
                    level->FinishStart(true);
            }
            catch (const Engine::error& error)
            {
                failure = error.message;
                return nullptr;
            }
        }
        if (!level)
            return nullptr;
        return drawIntoTexture(*frame, *level, mahjonggPropertys.get());
    }

    // out is null whenever no preview could be made. The name does not reach drawPreview: it is
    // the key of the kept picture and the name of the animation.
    void StoryMahjonggGame::showStonesPreview(std::shared_ptr<Engine::Animation2D>& out, const std::wstring& name)
    {
        out.reset();
        if (!stonesPreview || stonesPreviewName != name)
        {
            LevelTypeParams params;
            params.levelFile = kStonesPreviewLayout;
            std::wstring failure;
            const std::shared_ptr<Engine::Texture2D> made = drawPreview(L"PREVIEW_STONES_HG", params, failure);
            if (!failure.empty())
                MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"preview of ", params.levelFile,
                                    L": ", failure);
            if (!made)
                return;
            // Picture and name change together and only after a success. If A is kept and drawing
            // B fails, A stays kept under its own name, and the next request for B tries again.
            stonesPreview = made;
            stonesPreviewName = name;
        }
        if (Engine::AnimationManager* const animations = Engine::MyEngine::GetInstance()->GetAnimationManager())
            out = animations->CreateAnimationFromTexture(name, stonesPreview);
    }

    void StoryMahjonggGame::showCurrentStonesPreview()
    {
        const std::shared_ptr<Engine::GUIWindow> shown = FindWindow(L"V_VORSCHAU");
        if (!shown)
            return;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // Rendering is held from the drawing of the preview until the window has its new picture.
        // The return for a missing window stands before the lock, so lock and unlock stay paired.
        engine->LockRender(true);
        std::shared_ptr<Engine::Animation2D> picture;
        showStonesPreview(picture, stonesManager ? stonesManager->GetValueName() : std::wstring());
        showPicture(*shown, picture);
        engine->UnlockRender(true);
    }

    // A null picture is passed on like any other; showCurrentStonesPreview does so when no preview
    // could be made.
    void StoryMahjonggGame::showPicture(Engine::GUIWindow& window, const std::shared_ptr<Engine::Animation2D>& picture)
    {
        // The window's picture goal keeps it through the window's blends; the current look shows it now.
        const auto goal = window.GetTextureGoals().find(kPictureGoal);
        // The goal is optional: without it only the current look gets the picture.
        if (goal != window.GetTextureGoals().end() && goal->second)
            goal->second->SetAnimation(picture);
        window.GetCurrentState().GetTextures(Engine::GUITextureState::BACKGROUND).SetAnimation(picture);
        window.Invalidate(true, true, true, true, false);
    }
}
