#pragma once

#include "engine/engine/core/Object.h"

#include <string>

namespace Engine
{
    class IRenderer;

    // A texture the device can draw into, colour or depth-stencil. The render-target layer adds
    // its creation, binding and suspension.
    class RenderTarget : public NamedObject
    {
    public:
        explicit RenderTarget(IRenderer* renderer, const std::wstring& name = L"RT")
            : NamedObject(name), renderer(renderer)
        {
        }
        RenderTarget(const RenderTarget&) = delete;
        RenderTarget& operator=(const RenderTarget&) = delete;
        ~RenderTarget() override = default;

        IRenderer* GetRenderer() const { return renderer; }

    protected:
        IRenderer* renderer;
    };

    // Creates render targets and hands what is bound to the four colour slots and the
    // depth-stencil slot to the device. The render-target layer adds the binding state.
    class RenderTargetManager : public Object
    {
    public:
        explicit RenderTargetManager(IRenderer* renderer) : renderer(renderer) {}
        RenderTargetManager(const RenderTargetManager&) = delete;
        RenderTargetManager& operator=(const RenderTargetManager&) = delete;
        ~RenderTargetManager() override = default;

        IRenderer* GetRenderer() const { return renderer; }

    protected:
        IRenderer* renderer;
    };
}
