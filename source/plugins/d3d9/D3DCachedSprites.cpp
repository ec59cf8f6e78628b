/*
 * Replays recorded sprite batches without building their vertices again. Draw picks a path by
 * mode: it walks the list's own draw calls, forwards to nested lists, or hands the stored clear
 * parameters to the renderer. The draw-call path swaps the recorded render states in, runs the
 * effect over each vertex buffer and puts the previous states back. The two device slots share the
 * vertexBuffer pointers with that path: null means there is nothing to draw from, so the loss
 * handler clears them, the reset handler fills the null ones, and drawing skips any still null.
 */
#include "plugins/d3d9/D3DCachedSprites.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "plugins/d3d9/ComRelease.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <cstring>

namespace D3D9
{
    namespace
    {
        // All 32 bits set, which as a signed value is -1.
        constexpr int32_t kStencilRef = static_cast<int32_t>(0xFFFFFFFFu);
    }

    D3DCachedSprites::DrawCall::~DrawCall()
    {
        ReleaseBuffer();
    }

    // Overwrites vertexBuffer without releasing it, so call it only while that pointer is null.
    // The copy reads vertexCount * kVertexSize bytes from vertices, which must hold at least that
    // much. A count of zero is refused before the device is asked.
    bool D3DCachedSprites::DrawCall::CreateBuffer(IDirect3DDevice9* device)
    {
        const UINT bytes = vertexCount * D3DSprite::kVertexSize;
        if (!device || bytes == 0 ||
            device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vertexBuffer,
                                       nullptr) != D3D_OK)
        {
            vertexBuffer = nullptr;
            return false;
        }
        void* data = nullptr;
        if (vertexBuffer->Lock(0, bytes, &data, D3DLOCK_DISCARD) == D3D_OK)
        {
            std::memcpy(data, vertices.data(), bytes);
            vertexBuffer->Unlock();
        }
        return true;
    }

    void D3DCachedSprites::DrawCall::ReleaseBuffer()
    {
        releaseCom(vertexBuffer);
    }

    D3DCachedSprites::D3DCachedSprites(D3DSprite* owner, const Engine::SpriteParam& param)
        : spriteParam(param), owner(owner)
    {
        clearParams.clearColor = false;
    }

    D3DCachedSprites::~D3DCachedSprites()
    {
        // Disconnecting comes first so that no device signal reaches the list while its draw calls
        // are being torn down.
        disconnect_all();
        releaseCom(declaration);
        drawCalls.clear();
        subLists.clear();
    }

    int32_t D3DCachedSprites::onLostDevice()
    {
        for (const std::shared_ptr<DrawCall>& call : drawCalls)
            call->ReleaseBuffer();
        return 0;
    }

    // A call that still has its buffer is left alone. A failed rebuild is not reported here; it
    // leaves the pointer null for that call.
    int32_t D3DCachedSprites::onResetDevice()
    {
        IDirect3DDevice9* device = owner->GetD3DRenderer()->GetDevice();
        for (const std::shared_ptr<DrawCall>& call : drawCalls)
            if (!call->vertexBuffer)
                call->CreateBuffer(device);
        return 0;
    }

    bool D3DCachedSprites::Draw()
    {
        if (!ready)
            return false;
        switch (mode)
        {
        case DRAW_CALLS:
            return drawCallsNow();
        case SUB_LISTS:
        {
            const Engine::ProfilerEventScope event(L"D3DCachedSprites::Draw() DrawSubs");
            bool drawn = false;
            // Draw stands left of the || so that every nested list runs; with the operands
            // swapped, the first success would short-circuit the rest.
            for (const std::shared_ptr<Engine::CachedSprites>& list : subLists)
                drawn = list->Draw() || drawn;
            return drawn;
        }
        case CLEAR:
        {
            const Engine::ProfilerEventScope event(L"D3DCachedSprites::Draw() Clear");
            return owner->GetD3DRenderer()->Clear(clearParams);
        }
        default:
            return false;
        }
    }

    bool D3DCachedSprites::drawCallsNow()
    {
        // The lock keeps the effect alive for the whole draw. The checks below leave before any
        // render state has been touched, so an early return has nothing to restore.
        const std::shared_ptr<Engine::Effect> drawing = effect.lock();
        D3D9Renderer* renderer = owner->GetD3DRenderer();
        IDirect3DDevice9* device = renderer->GetDevice();
        auto* deviceEffect = drawing ? static_cast<ID3DXEffect*>(drawing->GetHandle()) : nullptr;
        if (drawCalls.empty() || !deviceEffect || !device)
            return false;
        const Engine::ProfilerEventScope event(L"D3DCachedSprites::Draw() Draw");

        const std::shared_ptr<Engine::BlendState> savedBlend = renderer->GetBlendState();
        const std::shared_ptr<Engine::RasterizerState> savedRasterizer = renderer->GetRasterizerState();
        const std::shared_ptr<Engine::DepthStencilState> savedDepthStencil = renderer->GetDepthStencilState();
        renderer->SetBlendState(blendState);
        renderer->SetRasterizerState(rasterizerState);
        renderer->SetDepthStencilState(kStencilRef, depthStencilState);

        if (useFFD)
            if (const std::shared_ptr<Engine::SharedTexture> shared = Engine::FFD::GetSharedMatrixTexture())
                if (const std::shared_ptr<Engine::Texture2D> matrix = shared->GetTexture().lock())
                {
                    drawing->SetVector2(L"g_TexturMatrixSize", {static_cast<float>(matrix->GetTextureWidth()),
                                                                static_cast<float>(matrix->GetTextureHeight())});
                    drawing->SetTexture(L"g_TexturMatrix", matrix);
                }

        // A reloaded effect has a new device effect, in which the recorded handle means nothing.
        if (deviceEffect != techniqueOwner)
        {
            // Also reached on the first draw, since techniqueOwner starts null.
            technique = deviceEffect->GetTechniqueByName("Render2D_DX9");
            techniqueOwner = deviceEffect;
        }
        deviceEffect->SetTechnique(technique);
        UINT passes = 0;
        deviceEffect->Begin(&passes, 0);
        owner->SetEffectParameters(*drawing, spriteParam);
        device->SetVertexDeclaration(declaration);
        for (const std::shared_ptr<DrawCall>& call : drawCalls)
        {
            // Its buffer could not be made again after a reset.
            if (!call->vertexBuffer)
                continue;
            device->SetStreamSource(0, call->vertexBuffer, 0, D3DSprite::kVertexSize);
            // Textures differ per call, so they are set here, before BeginPass: D3DX does not send
            // parameters changed inside a pass until CommitChanges.
            for (const auto& [name, texture] : call->textures)
                drawing->SetTexture(name, texture);
            drawing->ApplyParameters();
            for (UINT pass = 0; pass < passes; ++pass)
            {
                deviceEffect->BeginPass(pass);
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, call->vertexCount / 3);
                deviceEffect->EndPass();
                ++Engine::FrameStatistics::drawCalls;
            }
            // Counts triangles once per call, whatever the number of passes: 6 vertices add 2
            // here, while two passes add 2 to drawCalls.
            Engine::FrameStatistics::sprites += call->vertexCount / 3;
        }
        deviceEffect->End();

        renderer->SetBlendState(savedBlend);
        renderer->SetRasterizerState(savedRasterizer);
        renderer->SetDepthStencilState(kStencilRef, savedDepthStencil);
        return true;
    }
}
