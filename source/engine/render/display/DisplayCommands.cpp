/*
 * Turns six console commands into display mode requests and describes the current mode as text.
 * The size and fullscreen commands edit a copy of params.currentMode and pass it to SetMode, which
 * picks the mode that is really applied. Describing reads params.currentMode and changes nothing.
 * Both methods find their branch by comparing the command name, so a new command needs a table
 * entry and a branch in each of them.
 */
#include "engine/render/display/Display.h"

#include "engine/engine/debug/TypedConsoleCommand.h"

#include <string>

namespace Engine
{
    namespace
    {
        // The number beside a name matches the arguments its help text lists as required; the
        // optional third one is looked for in ExecuteCommand.
        const ConsoleCommandText kDisplayCommands[] = {
            {L"D_SetDisplayMode", 2,
             L"D_SetDisplayMode x y [fullscreen(0|1)]; Rendererauflösung und Windowsize auf x/y setzen"},
            {L"D_SetRenderResolution", 2,
             L"D_SetRenderResolution x y [fullscreen(0|1)]; Rendererauflösung auf x/y setzen"},
            {L"D_SetWindowSize", 2, L"D_SetWindowSize x y; Windowsize auf x/y setzen"},
            {L"D_SetFullscreen", 1, L"D_SetFullscreen 0|1; Vollbild setzen"},
            {L"D_UseRenderWindowSizeSync", 1,
             L"D_UseRenderWindowSizeSync 0|1; Rendererauflösung an Windowsize koppeln"},
            {L"D_OnlyKnownResolutions", 1,
             L"D_OnlyKnownResolutions 0|1; auch im Fenstermodus nur bestimmte Rendererauflösung zulassen"},
        };

        std::wstring size(int32_t width, int32_t height)
        {
            return std::to_wstring(width) + L" x " + std::to_wstring(height);
        }

        std::wstring flag(bool on)
        {
            return on ? L"1" : L"0";
        }
    }

    void Display::registerConsoleCommands()
    {
        AddCommands(kDisplayCommands);
    }

    void Display::ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        const DisplayModeFullscreen& current = params.currentMode;
        // A copy, so that fields the command does not name keep their value: with render 1920 x
        // 1080 and window 1600 x 900, D_SetRenderResolution 1280 720 requests render 1280 x 720
        // and still window 1600 x 900.
        DisplayModeFullscreen mode = current;
        const int32_t x = line.GetIntArgument(0);
        const int32_t y = line.GetIntArgument(1);
        // Without a third argument the copy keeps the current fullscreen state.
        const auto fullscreenFromThird = [&line, &mode] {
            if (line.GetArgumentCount() > 2)
                mode.fullscreen = line.GetBoolArgument(2);
        };

        if (name == L"D_SetDisplayMode")
        {
            // Saved by value before SetMode, because current refers to params.currentMode and
            // shows the new mode afterwards.
            const RendererWindowDependency::Enumeration dependency = current.dependency;
            mode.width = mode.windowWidth = mode.physicalWidth = x;
            mode.height = mode.windowHeight = mode.physicalHeight = y;
            fullscreenFromThird();
            mode.dependency = RendererWindowDependency::SYNC;
            SetMode(mode, false, onlyKnownFor(mode));
            // SYNC was meant for this one request; the coupling chosen before comes back here.
            params.currentMode.dependency = dependency;
        }
        else if (name == L"D_SetRenderResolution")
        {
            mode.width = x;
            mode.height = y;
            fullscreenFromThird();
            SetMode(mode, false, onlyKnownFor(mode));
        }
        else if (name == L"D_SetWindowSize")
        {
            mode.windowWidth = mode.physicalWidth = x;
            mode.windowHeight = mode.physicalHeight = y;
            SetMode(mode, false, onlyKnownFor(mode));
        }
        else if (name == L"D_SetFullscreen")
        {
            mode.fullscreen = line.GetBoolArgument(0);
            SetMode(mode, false, onlyKnownFor(mode));
        }
        else if (name == L"D_OnlyKnownResolutions")
        {
            // Stored before the mode is requested again, otherwise the request would still run
            // under the old setting.
            params.onlyKnownResolutions = line.GetBoolArgument(0);
            SetMode(current, false, onlyKnownFor(current));
        }
        else if (name == L"D_UseRenderWindowSizeSync")
        {
            const bool sync = line.GetBoolArgument(0);
            // Switching the coupling off leaves the sizes as they are; switching it on requests
            // the mode again, now with SYNC.
            params.currentMode.dependency = sync ? RendererWindowDependency::SYNC : RendererWindowDependency::NONE;
            if (sync)
                SetMode(params.currentMode, false, onlyKnownFor(params.currentMode));
        }
        else
        {
            return;
        }
        // SetMode returns nothing, so the text does not tell which mode was chosen.
        // DescribeCommand shows that.
        line.SetResult(L"Set!");
    }

    // The sync flag reads 1 for any dependency except NONE, so a one-way coupling is shown as 1
    // too.
    void Display::DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        const DisplayModeFullscreen& mode = params.currentMode;
        if (name == L"D_SetDisplayMode")
            line.SetResult(L"RenderResolution = " + size(mode.width, mode.height) + L" WindowSize = " +
                           size(mode.windowWidth, mode.windowHeight));
        else if (name == L"D_SetRenderResolution")
            line.SetResult(L"RenderResolution = " + size(mode.width, mode.height));
        else if (name == L"D_SetWindowSize")
            line.SetResult(L" WindowSize = " + size(mode.windowWidth, mode.windowHeight) + L" WindowSizePhyical = " +
                           size(mode.physicalWidth, mode.physicalHeight));
        else if (name == L"D_SetFullscreen")
            line.SetResult(L"Fullscreen = " + flag(mode.fullscreen));
        else if (name == L"D_OnlyKnownResolutions")
            line.SetResult(L"OnlyKnownResolutions = " + flag(params.onlyKnownResolutions));
        else if (name == L"D_UseRenderWindowSizeSync")
            line.SetResult(L"RenderWindowSizeSync = " + flag(mode.dependency != RendererWindowDependency::NONE));
    }
}
