#pragma once

#include <functional>

namespace Engine
{
    class MyEngine;
}

namespace Plugins
{
    // Takes a back end out of the engine again; empty when there is nothing to take out.
    using Uninstall = std::function<void()>;
    // Creates a back end and hands it to its manager in the engine: a row of the table below.
    using Install = Uninstall (*)(Engine::MyEngine* engine);

    // A back end in the engine for as long as the record lives: made, it installs it; destroyed,
    // it takes it out again and drops its own reference to it.
    class Record
    {
    public:
        Record(Install install, Engine::MyEngine* engine) : uninstall(install(engine)) {}
        ~Record()
        {
            if (uninstall)
                uninstall();
        }

        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;

    private:
        Uninstall uninstall;
    };

    // The back ends linked into the program, one row each. The file-system types need no engine.
    // A type that someone else registered first is left to them.
    Uninstall InstallFolderFiles(Engine::MyEngine* engine);
    Uninstall InstallArchiveFiles(Engine::MyEngine* engine);
    // The desktop window in the display.
    Uninstall InstallDesktopWindow(Engine::MyEngine* engine);
    // The key input, then the mouse input, in the input manager; they leave in the other order.
    Uninstall InstallWindowsInputs(Engine::MyEngine* engine);
    // The OpenAL sound in the sound manager.
    Uninstall InstallOpenALSound(Engine::MyEngine* engine);
    // The Direct3D 9 renderer in the display.
    Uninstall InstallD3D9Renderer(Engine::MyEngine* engine);
    // The FreeType font factory in the font manager; as the first factory added it becomes the
    // default one.
    Uninstall InstallFreetypeFonts(Engine::MyEngine* engine);
}

// The names the registrar's records go by, one per back-end module.
namespace WinFS
{
    using StaticInitClass = Plugins::Record;
}

namespace GOBFS
{
    using StaticInitClass = Plugins::Record;
}

namespace WinDesktop
{
    using StaticInitClass = Plugins::Record;
}

namespace Input
{
    using StaticInitClass = Plugins::Record;
}

namespace OpenAL
{
    using StaticInitClass = Plugins::Record;
}

namespace D3D9
{
    using StaticInitClass = Plugins::Record;
}

namespace Font
{
    using StaticInitClass = Plugins::Record;
}
