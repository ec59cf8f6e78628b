#include "engine/engine/app/MyEngine.h"

#include "engine/render/display/Display.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/Texture2D.h"

#include "platform/win32/system/Clock.h"

#include <memory>
#include <string>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kPauseBit = 0x40000000;
        // 1.1 in single precision, as the speed keys have always stepped.
        constexpr double kSpeedStep = static_cast<double>(1.1f);

        // A modifier counts as held by the key state's down flag: its down time is still 0 when it
        // went down in the same millisecond as the key it modifies.
        bool held(const KeyState& state, VirtualKeyCode::Enumeration key)
        {
            return state.AreKeysDown({key}, false);
        }

        std::wstring screenshotExtension(int32_t format)
        {
            switch (format)
            {
            case ImageFileFormat::BMP:
                return L".BMP";
            case ImageFileFormat::JPG:
                return L".JPG";
            case ImageFileFormat::DDS:
                return L".DDS";
            default:
                return L".PNG";
            }
        }
    }

    std::wstring MyEngine::ScreenshotName()
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return L"Screenshot_" + std::to_wstring(now.wYear) + L"." + std::to_wstring(now.wMonth) + L"." +
               std::to_wstring(now.wDay) + L"_" + std::to_wstring(now.wHour) + L"." + std::to_wstring(now.wMinute) +
               L"." + std::to_wstring(now.wSecond);
    }

    void MyEngine::requestScreenshot(int32_t format)
    {
        screenshotName = ScreenshotName();
        screenshotFormat = format;
        screenshotRequested = true;
    }

    void MyEngine::connectKeyHandlers()
    {
        IKeyInput* keys = nullptr;
        try
        {
            keys = GetKeyInput();
        }
        catch (const error&)
        {
            // No key input: no keys to listen to.
            return;
        }
        KeyInputSignals& game = keys->signals[0];
        KeyInputSignals& consoleSet = keys->signals[1];
        consoleSet.KeyTyped.connect(this, &MyEngine::onKeyTyped, 0x7FFFFFFF);
        consoleSet.KeyHold.connect(this, &MyEngine::onKeyHold, 0x7FFFFFFF);
        consoleSet.KeyDown.connect(this, &MyEngine::onKeyDown, 0x7FFFFFFF);
        consoleSet.KeyUp.connect(this, &MyEngine::onKeyUp, 0x7FFFFFFF);
        game.KeyDown.connect(this, &MyEngine::onKeyDown, 0x7FFFFFFF);
        game.KeyUp.connect(this, &MyEngine::onKeyUp, 0x7FFFFFFF);
    }

    int32_t MyEngine::onKeyDown(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& /*processed*/)
    {
        // A press's character follows its key-down: the toggle key's own is not typed into the line
        // it opened, and a toggle key that types nothing leaves the next key's character alone.
        dropToggleCharacter = false;
        if (key == VirtualKeyCode::VKC_OEM_5)
        {
            toggleConsole();
            dropToggleCharacter = consoleOpen;
        }
        else if (key == VirtualKeyCode::VKC_F7)
        {
            // Shift first: with both modifiers the screenshot is a JPG.
            if (held(state, VirtualKeyCode::VKC_SHIFT))
                requestScreenshot(ImageFileFormat::JPG);
            else if (held(state, VirtualKeyCode::VKC_CONTROL))
                requestScreenshot(ImageFileFormat::PNG);
        }
        if (!debugMode)
            return 0;
        if (key == VirtualKeyCode::VKC_F1 && state.AreKeysDown({VirtualKeyCode::VKC_F1}, true))
            statisticsMode = (statisticsMode + 1) % 3;
        if (held(state, VirtualKeyCode::VKC_SHIFT))
        {
            if (key == VirtualKeyCode::VKC_F2)
            {
                updateTimer.speed = 1.0;
                updateTimer.inverse_speed = 1.0;
            }
            else if (key == VirtualKeyCode::VKC_F3 || key == VirtualKeyCode::VKC_F4)
            {
                if (key == VirtualKeyCode::VKC_F3)
                    updateTimer.speed *= kSpeedStep;
                else
                    updateTimer.speed /= kSpeedStep;
                updateTimer.inverse_speed = updateTimer.speed == 0.0 ? 1.0 : 1.0 / updateTimer.speed;
            }
        }
        else if (key == VirtualKeyCode::VKC_F2)
            updateTimer.paused ^= kPauseBit;
        else if (key == VirtualKeyCode::VKC_F3)
            debugStep = true;
        else if (key == VirtualKeyCode::VKC_F4)
            debugRun = true;
        return 0;
    }

    int32_t MyEngine::onKeyUp(KeyState& /*state*/, VirtualKeyCode::Enumeration key, ProcessedList& /*processed*/)
    {
        if (debugMode && key == VirtualKeyCode::VKC_F4)
            debugRun = false;
        return 0;
    }

    bool MyEngine::TakeScreenshot()
    {
        if (!screenshotRequested)
            return false;
        // Cleared whatever comes of it: a frame that can not be read or encoded is dropped.
        screenshotRequested = false;
        if (!display || !display->HasRenderer())
            return false;
        // The frame as drawn into the target that stands for the window's back buffer.
        const std::shared_ptr<RenderTarget> frame = display->GetRenderer()->GetOriginalRenderTarget();
        const std::shared_ptr<Texture2D> texture = frame ? frame->GetTexture().lock() : nullptr;
        if (!texture)
            return false;
        const RECTANGLE<int> rect = texture->GetImageRect();
        std::shared_ptr<FileBuffer> pixels;
        if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0 || !texture->GetTexels(pixels, rect) || !pixels)
            return false;
        const int32_t size[2] = {rect.GetWidth(), rect.GetHeight()};
        const EncodedImage image = EncodeImage(pixels, size, screenshotFormat, false);
        if (!image.ok || !image.file)
            return false;
        File file;
        file.SetBuffer(image.file);
        const std::wstring name = screenshotName + screenshotExtension(screenshotFormat);
        // A screenshot is a nicety: one that can not be written is told, and the game goes on.
        std::wstring why;
        try
        {
            if (file.WriteTo(name, -1, nullptr))
                return true;
        }
        catch (const error& failure)
        {
            why = L": " + failure.message;
        }
        log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::MyEngine::TakeScreenshot ", name, L" not written", why);
        return false;
    }
}
