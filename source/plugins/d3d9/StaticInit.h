#pragma once

#include <memory>

namespace Engine
{
    class Display;
    class MyEngine;
}

namespace D3D9
{
    class D3D9Renderer;

    // Installs the Direct3D 9 renderer in the engine's display for as long as it lives, made with
    // the engine and the display's parameters.
    class StaticInitClass
    {
    public:
        explicit StaticInitClass(Engine::MyEngine* engine);
        ~StaticInitClass();

        StaticInitClass(const StaticInitClass&) = delete;
        StaticInitClass& operator=(const StaticInitClass&) = delete;

        const std::shared_ptr<D3D9Renderer>& GetRenderer() const { return renderer; }

    private:
        Engine::Display* display;
        std::shared_ptr<D3D9Renderer> renderer;
    };
}
