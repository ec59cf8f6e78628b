#pragma once

#include <memory>

namespace Engine
{
    class MyEngine;
}

namespace WinDesktop
{
    class WinDesktopWindow;

    // Installs the desktop window into the engine's display for as long as it lives.
    class StaticInitClass
    {
    public:
        explicit StaticInitClass(Engine::MyEngine* engine);
        ~StaticInitClass();

        StaticInitClass(const StaticInitClass&) = delete;
        StaticInitClass& operator=(const StaticInitClass&) = delete;

        const std::shared_ptr<WinDesktopWindow>& GetWindow() const { return window; }

    private:
        Engine::MyEngine* engine;
        std::shared_ptr<WinDesktopWindow> window;
    };
}

namespace Input
{
    class WinKeyInput;
    class WinMouseInput;

    // Adds the Windows key and mouse inputs to the engine's input manager for as long as it lives.
    class StaticInitClass
    {
    public:
        explicit StaticInitClass(Engine::MyEngine* engine);
        ~StaticInitClass();

        StaticInitClass(const StaticInitClass&) = delete;
        StaticInitClass& operator=(const StaticInitClass&) = delete;

        const std::shared_ptr<WinKeyInput>& GetKeyInput() const { return keyInput; }
        const std::shared_ptr<WinMouseInput>& GetMouseInput() const { return mouseInput; }

    private:
        Engine::MyEngine* engine;
        std::shared_ptr<WinKeyInput> keyInput;
        std::shared_ptr<WinMouseInput> mouseInput;
    };
}
