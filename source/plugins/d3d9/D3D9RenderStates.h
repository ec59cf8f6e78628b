#pragma once

#include "engine/render/state/RenderStates.h"

#include <cstdint>

namespace D3D9
{
    class D3D9Renderer;

    // The engine's state descriptions on Direct3D 9. The engine's numbers for comparisons,
    // stencil operations, blend factors and operations, write masks and fill modes are Direct3D
    // 9's, so every value goes to the device as it is. Apply writes every state each time,
    // without comparing with what the device holds; without a device it does nothing.

    class D3D9DepthStencilState : public Engine::DepthStencilState
    {
    public:
        explicit D3D9DepthStencilState(D3D9Renderer* renderer) : renderer(renderer) {}

        // Two-sided stencil: the front face's operations for clockwise triangles, the back
        // face's for counter-clockwise ones. Records the reference as the last applied.
        bool Apply(const int32_t& stencilRef) override;

    private:
        D3D9Renderer* renderer;
    };

    class D3D9BlendState : public Engine::BlendState
    {
    public:
        explicit D3D9BlendState(D3D9Renderer* renderer) : renderer(renderer) {}

        // Direct3D 9 has one blend state for all targets: entry 0 is applied, with separate alpha
        // blending on; alpha-to-coverage and independent blending are not.
        bool Apply() override;

    private:
        D3D9Renderer* renderer;
    };

    class D3D9RasterizerState : public Engine::RasterizerState
    {
    public:
        explicit D3D9RasterizerState(D3D9Renderer* renderer) : renderer(renderer) {}

        // Fill mode, both depth biases, scissor test and multisampling. The cull mode stays as
        // the device has it: effect passes set their own, and Direct3D 9 starts with
        // counter-clockwise triangles culled.
        bool Apply() override;

        // What the description's cull fields would give the device under Direct3D 9's
        // clockwise-front convention: FRONT and BACK exchange unless front faces are
        // counter-clockwise.
        uint32_t GetD3DCullMode() const;

    private:
        D3D9Renderer* renderer;
    };
}
