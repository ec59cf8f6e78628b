/*
 * Turns the engine's depth-stencil, blend and rasterizer descriptions into runs of SetRenderState
 * calls on the renderer's device. Apply asks the renderer for the device each time, so a state
 * object can exist before the device does and holds no reference to it. Without a device Apply
 * still reports success.
 */
#include "plugins/d3d9/D3D9RenderStates.h"

#include "platform/d3d9/Direct3DDevice9.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <bit>
#include <initializer_list>
#include <utility>

namespace D3D9
{
    namespace
    {
        using RenderState = std::pair<D3DRENDERSTATETYPE, DWORD>;

        // Null when either the renderer or its device is missing, so callers have one check to
        // make.
        IDirect3DDevice9* deviceOf(const D3D9Renderer* renderer)
        {
            return renderer ? renderer->GetDevice() : nullptr;
        }

        // Needs a device. The states go out in list order, and a state the device refuses does not
        // stop the ones after it.
        void setAll(IDirect3DDevice9* device, std::initializer_list<RenderState> states)
        {
            for (const auto& [state, value] : states)
                device->SetRenderState(state, value);
        }

        DWORD flag(bool on)
        {
            return on ? 1 : 0;
        }

        // 2 to the power of 24, the number of steps in a 24-bit depth buffer. A bias of 16 steps
        // becomes 16 / 16777216, about 0.00000095 in depth units.
        constexpr float kDepthSteps = 16777216.0f;

        // Negative numbers keep their bit pattern: -1 becomes 0xFFFFFFFF, which is how the default
        // stencil reference reaches the device.
        DWORD value(int32_t number)
        {
            return static_cast<DWORD>(number);
        }
    }

    bool D3D9DepthStencilState::Apply(const int32_t& stencilRef)
    {
        if (IDirect3DDevice9* const device = deviceOf(renderer))
        {
            // Two-sided mode is on even when both faces are alike; without it Direct3D 9 ignores
            // the CCW states and uses the first set for both faces.
            setAll(device, {
                               {D3DRS_ZENABLE, flag(depthEnable)},
                               {D3DRS_ZWRITEENABLE, flag(depthWrite)},
                               {D3DRS_ZFUNC, value(depthFunc)},
                               {D3DRS_STENCILENABLE, flag(stencilEnable)},
                               {D3DRS_STENCILMASK, stencilReadMask},
                               {D3DRS_STENCILWRITEMASK, stencilWriteMask},
                               {D3DRS_STENCILREF, value(stencilRef)},
                               {D3DRS_STENCILFAIL, value(frontFace.failOp)},
                               {D3DRS_STENCILZFAIL, value(frontFace.depthFailOp)},
                               {D3DRS_STENCILPASS, value(frontFace.passOp)},
                               {D3DRS_STENCILFUNC, value(frontFace.func)},
                               {D3DRS_TWOSIDEDSTENCILMODE, 1},
                               {D3DRS_CCW_STENCILFAIL, value(backFace.failOp)},
                               {D3DRS_CCW_STENCILZFAIL, value(backFace.depthFailOp)},
                               {D3DRS_CCW_STENCILPASS, value(backFace.passOp)},
                               {D3DRS_CCW_STENCILFUNC, value(backFace.func)},
                           });
        }
        // Recorded without a device too, so it tells what was asked for last, not what a device
        // holds.
        lastStencilRef = stencilRef;
        return true;
    }

    bool D3D9BlendState::Apply()
    {
        IDirect3DDevice9* const device = deviceOf(renderer);
        if (!device)
            return true;
        const Engine::RenderTargetBlendState& target = renderTargets[0];
        // Separate alpha blending has to be on for the three ALPHA states to count; otherwise
        // Direct3D 9 blends alpha with the colour factors.
        setAll(device, {
                           {D3DRS_ALPHABLENDENABLE, flag(target.blendEnable)},
                           {D3DRS_SRCBLEND, value(target.srcBlend)},
                           {D3DRS_DESTBLEND, value(target.destBlend)},
                           {D3DRS_BLENDOP, value(target.blendOp)},
                           {D3DRS_SRCBLENDALPHA, value(target.srcBlendAlpha)},
                           {D3DRS_DESTBLENDALPHA, value(target.destBlendAlpha)},
                           {D3DRS_BLENDOPALPHA, value(target.blendOpAlpha)},
                           {D3DRS_COLORWRITEENABLE, value(target.renderTargetWriteMask)},
                           {D3DRS_SEPARATEALPHABLENDENABLE, 1},
                       });
        return true;
    }

    bool D3D9RasterizerState::Apply()
    {
        IDirect3DDevice9* const device = deviceOf(renderer);
        if (!device)
            return true;
        // Both render states take floats in their bits. The description's bias counts Direct3D
        // 11's steps of the 24-bit depth buffer, Direct3D 9's is in depth units.
        setAll(device, {
                           {D3DRS_FILLMODE, value(fillMode)},
                           {D3DRS_DEPTHBIAS, std::bit_cast<DWORD>(static_cast<float>(depthBias) / kDepthSteps)},
                           {D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<DWORD>(slopeScaledDepthBias)},
                           {D3DRS_SCISSORTESTENABLE, flag(scissorEnable)},
                           {D3DRS_MULTISAMPLEANTIALIAS, flag(multisample)},
                       });
        return true;
    }

    uint32_t D3D9RasterizerState::GetD3DCullMode() const
    {
        // Works on the engine's numbers alone and touches no device, so it can be asked at any
        // time.
        const auto mode = static_cast<uint32_t>(cullMode);
        if (frontCounterClockwise)
            return mode;
        if (cullMode == Engine::CullMode::FRONT)
            return static_cast<uint32_t>(Engine::CullMode::BACK);
        if (cullMode == Engine::CullMode::BACK)
            return static_cast<uint32_t>(Engine::CullMode::FRONT);
        // A mode that names neither face has no side to exchange and goes through unchanged.
        return mode;
    }
}
