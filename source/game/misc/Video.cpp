/*
 * Plays a video file over the game window when the display starts, blocking until it ends, Escape
 * is pressed or the window is told to quit. The constructor hooks the display's start signal,
 * whose slot runs Play and reports back only whether the start is to be cancelled. While the
 * player runs, Play pumps the window's messages itself.
 */
#include "game/misc/Video.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/Log.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "platform/video/MediaPlayer.h"
#include "platform/win32/system/Process.h"
#include "platform/win32/system/FileApi.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/VirtualKeys.h"

#include <filesystem>

namespace
{
    // How often, at the least, the window's messages and the Escape key are looked at.
    constexpr DWORD kVideoPollMilliseconds = 100;

    void videoLog(int level, int threshold, const std::wstring& text)
    {
        if (Engine::Log::ReportingLevel(level) < threshold)
            return;
        Engine::Log(level, threshold).Begin(nullptr) << L"Misc::Video::Play " << text;
    }
}

namespace Misc
{
    Video::Video(const std::wstring& fileName) : engineInstance(Engine::MyEngine::GetInstance()), fileName(fileName)
    {
        engineInstance->GetDisplay()->startSignal.connect(this, &Video::onDisplayStart, 0x7FFFFFFF);
    }

    // Only a quit request cancels the start; a missing file, a playback error or Escape lets the
    // game go on.
    int32_t Video::onDisplayStart(bool& cancel)
    {
        cancel = Play().Cancelled;
        return false;
    }

    Video::PlayResult Video::Play()
    {
        PlayResult result;
        Engine::Display* const display = engineInstance->GetDisplay();
        Engine::IWindow* const window = display->HasWindow() ? display->GetWindow() : nullptr;
        if (!window || window->GetName() != L"WinDesktopWindow")
        {
            result.Succeeded = false;
            return result;
        }
        const auto handle = static_cast<HWND>(window->GetHandle());

        Platform::MediaPlayer player;
        std::error_code missing;
        // The error_code overload doesn't throw: a path that can't be examined counts as not
        // found.
        if (!std::filesystem::exists(Platform::ResolvePath(fileName), missing))
        {
            videoLog(Engine::LogLevel::INFO, Engine::LogThreshold::L1, fileName + L" not found: no intro");
            result.Succeeded = false;
            return result;
        }
        const cml::vector2i client = window->GetClientSize();
        // The chain stops at the first step that fails, so the logged error belongs to that step.
        if (!player.RenderFile(fileName) || !player.SetOwner(handle) ||
            !player.SetWindowPosition(0, 0, client[0], client[1]))
        {
            videoLog(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                     fileName + L" not played: " + Platform::Utf8ToUtf16Units(player.GetError()));
            result.Succeeded = false;
            return result;
        }

        // ShowCursor keeps a counter, so this call needs the matching one at the end. From here on
        // the paths leave the loop with break, not return, and so reach it.
        ShowCursor(0);
        ShowWindow(handle, SW_SHOW);
        UpdateWindow(handle);
        if (player.Run())
        {
            bool playing = true;
            while (playing)
            {
                long code = 0;
                // Waits up to 100 ms for an event, which keeps the loop from spinning and bounds
                // the delay before messages and Escape are checked.
                if (player.GetEvent(code, kVideoPollMilliseconds) && code == EC_COMPLETE)
                    playing = false;
                int exitCode = 0;
                if (!window->ProcessMessages(exitCode))
                {
                    result.Cancelled = true;
                    break;
                }
                // The high bit means the key is down at this moment. Skipping marks the result
                // neither cancelled nor failed.
                if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) && playing)
                    break;
            }
        }
        player.Stop();
        // Covers both a Run that failed to start and an error during playback.
        if (!player.GetError().empty())
        {
            videoLog(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                     fileName + L" stopped: " + Platform::Utf8ToUtf16Units(player.GetError()));
            result.Succeeded = false;
        }
        ShowCursor(1);
        return result;
    }
}
