#pragma once

#include "engine/render/display/DisplayParams.h"
#include "engine/engine/core/Signals.h"
#include "engine/render/sprite/ISprite.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3dx/D3DX9Effect.h"
#include "plugins/d3d9/D3DSprite.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class IDirect3DDevice9;
class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;

namespace Engine
{
    class BlendState;
    class DepthStencilState;
    class Effect;
    class RasterizerState;
    class Texture2D;
}

namespace D3D9
{
    // What the sprite drawer drew, kept to be drawn again: a list of draw calls (one per texture
    // batch, each with a vertex buffer of its own), a list of such lists (a whole recording), or a
    // clear of the bound targets. Lists are made by D3DSprite and never change once ready.
    //
    // The draw calls' buffers live in the default pool, which does not survive a device reset: a
    // list lets go of them when the device is lost and rebuilds them from its own copy of the
    // vertices when it is back, so a holder may keep its lists across a mode change.
    class D3DCachedSprites : public Engine::CachedSprites, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        enum Mode : int32_t
        {
            DRAW_CALLS = 0,
            SUB_LISTS = 1,
            CLEAR = 2,
        };

        struct DrawCall
        {
            DrawCall() = default;
            DrawCall(const DrawCall&) = delete;
            DrawCall& operator=(const DrawCall&) = delete;
            ~DrawCall();

            // A buffer of exactly the kept vertices, filled; false (and no buffer) when the device
            // refuses it.
            bool CreateBuffer(IDirect3DDevice9* device);
            void ReleaseBuffer();

            IDirect3DVertexBuffer9* vertexBuffer = nullptr;
            UINT vertexCount = 0;
            // ("g_Textur" + slot, texture), from the highest slot down.
            std::vector<std::pair<std::wstring, std::shared_ptr<Engine::Texture2D>>> textures;
            // The buffer's content, kept for a rebuild after a reset.
            std::vector<D3DSprite::BatchVertex> vertices;
        };

        D3DCachedSprites(D3DSprite* owner, const Engine::SpriteParam& param);
        ~D3DCachedSprites() override;

        // Nothing while not ready. True when something was drawn or cleared.
        bool Draw() override;

        bool IsReady() const { return ready; }
        int32_t GetMode() const { return mode; }
        const std::vector<std::shared_ptr<DrawCall>>& GetDrawCalls() const { return drawCalls; }
        const std::vector<std::shared_ptr<Engine::CachedSprites>>& GetSubLists() const { return subLists; }
        const Engine::RTClearParams& GetClearParams() const { return clearParams; }
        const Engine::SpriteParam& GetSpriteParam() const { return spriteParam; }

    private:
        friend class D3DSprite;

        // Slots on the renderer's device signals; they never stop the emission.
        int32_t onLostDevice();
        int32_t onResetDevice();
        bool drawCallsNow();

        bool ready = false;
        std::shared_ptr<Engine::RasterizerState> rasterizerState;
        std::shared_ptr<Engine::BlendState> blendState;
        std::shared_ptr<Engine::DepthStencilState> depthStencilState;
        bool useFFD = false;
        std::vector<std::shared_ptr<DrawCall>> drawCalls;
        std::weak_ptr<Engine::Effect> effect;
        D3DXHANDLE technique = nullptr;
        // The device effect the technique handle belongs to.
        ID3DXEffect* techniqueOwner = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        int32_t mode = DRAW_CALLS;
        Engine::SpriteParam spriteParam;
        std::vector<std::shared_ptr<Engine::CachedSprites>> subLists;
        Engine::RTClearParams clearParams;
        D3DSprite* owner;
    };
}
