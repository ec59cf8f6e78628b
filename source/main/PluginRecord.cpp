/*
 * Creates the program's back ends and hands them to the engine's file systems, display, input,
 * sound and font managers. An install function returns a closure that takes its back end out
 * again, and a Record runs that closure when it is destroyed. The closure holds a shared
 * reference, so the back end exists at least as long as the closure does. The managers must
 * already exist when an install function runs.
 */
#include "main/PluginRecord.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/input/InputManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/text/FontManager.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "plugins/freetype/FontPlugin.h"
#include "plugins/openal/OALSound.h"
#include "plugins/windesktop/WinDesktopWindow.h"
#include "plugins/windesktop/WinKeyInput.h"
#include "plugins/windesktop/WinMouseInput.h"

#include <memory>

namespace Plugins
{
    namespace
    {
        // Only a prototype registered here is unregistered again: the type may have been taken by
        // someone else first.
        Uninstall registerType(const std::shared_ptr<Engine::IFileSystem>& prototype)
        {
            // A refused prototype yields an empty function, which Record tests for before calling.
            if (!Engine::FileSystems::RegisterType(prototype))
                return {};
            // The very prototype that was registered is captured, so the same object is named on
            // the way out.
            return [prototype] { Engine::FileSystems::UnregisterType(prototype); };
        }
    }

    // The unused parameter is there to fit the Install signature.
    Uninstall InstallFolderFiles(Engine::MyEngine*)
    {
        return registerType(std::make_shared<WinFS::WinFileSystem>());
    }

    Uninstall InstallArchiveFiles(Engine::MyEngine*)
    {
        return registerType(std::make_shared<GOBFS::GOB2FileSystem>());
    }

    Uninstall InstallDesktopWindow(Engine::MyEngine* engine)
    {
        // The window receives a pointer to the display's own parameters, not a copy made here.
        auto window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &engine->GetDisplay()->GetParams());
        engine->GetDisplay()->InstallWindow(window);
        // The engine is captured instead of the display, so the display is asked for afresh at
        // uninstall, when it may be gone.
        return [engine, window] {
            try
            {
                // This runs inside Record's destructor, where an escaping exception would
                // terminate the program; Engine::error is therefore caught here.
                engine->GetDisplay()->UninstallWindow(window);
            }
            catch (const Engine::error&)
            {
                // The engine has released its display already: there is nothing to leave.
            }
        };
    }

    Uninstall InstallWindowsInputs(Engine::MyEngine* engine)
    {
        Engine::InputManager* const manager = engine->GetInputManager();
        auto keyInput = std::make_shared<Input::WinKeyInput>(engine, manager->GetParams());
        manager->AddKeyInput(keyInput);
        auto mouseInput = std::make_shared<Input::WinMouseInput>(engine, manager->GetParams());
        manager->AddMouseInput(mouseInput);
        return [engine, keyInput, mouseInput] {
            try
            {
                // Looked up again because the outer pointer is not captured and may be out of date
                // by now.
                Engine::InputManager* const manager = engine->GetInputManager();
                manager->RemoveMouseInput(mouseInput);
                manager->RemoveKeyInput(keyInput);
            }
            catch (const Engine::error&)
            {
                // The engine has released its input manager already: there is nothing to leave.
            }
        };
    }

    Uninstall InstallOpenALSound(Engine::MyEngine* engine)
    {
        Engine::SoundManager* const manager = engine->GetSoundManager();
        auto sound = std::make_shared<OpenAL::OALSound>(engine, manager->GetParams());
        manager->InstallSound(sound);
        // The manager pointer itself is captured, so this closure must run while the sound manager
        // still exists.
        return [manager, sound] { manager->UninstallSound(sound); };
    }

    Uninstall InstallD3D9Renderer(Engine::MyEngine* engine)
    {
        Engine::Display* const display = engine->GetDisplay();
        auto renderer = std::make_shared<D3D9::D3D9Renderer>(engine, &display->GetParams());
        display->InstallRenderer(renderer);
        // The display is not looked up again here, unlike for the window: the record has to go
        // before the display does.
        return [display, renderer] { display->UninstallRenderer(renderer); };
    }

    Uninstall InstallFreetypeFonts(Engine::MyEngine* engine)
    {
        Engine::FontManager* const manager = engine->GetFontManager();
        auto factory = std::make_shared<Font::FreetypeFontFactory>();
        manager->AddFontFactory(factory);
        // The same order holds for fonts: release the record before the font manager.
        return [manager, factory] { manager->RemoveFontFactory(factory); };
    }
}
