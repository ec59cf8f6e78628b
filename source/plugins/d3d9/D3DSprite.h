#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/render/sprite/ISprite.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <deque>
#include <memory>

class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;

namespace Engine
{
    class Effect;
    struct RTClearParams;
}

namespace D3D9
{
    class D3D9Renderer;
    class D3DCachedSprites;

    // The Direct3D 9 sprite drawer. Triangles wait in a queue; Flush writes them into one ring
    // of dynamic vertices (no-overwrite locks, a discard only when the ring wraps) and draws them
    // with the sub-effects of "SPRITES" in "sprite_dx9.eff", up to eight textures per draw call:
    // every vertex carries the slot of the texture it samples. What it draws can be recorded into
    // lists that draw it again (D3DCachedSprites).
    class D3DSprite : public Engine::ISprite, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        static constexpr UINT kRingVertices = 0x18000;
        static constexpr UINT kVertexSize = 68;
        // While nothing can draw, the queue keeps at most what one ring holds.
        static constexpr size_t kMaxQueuedTriangles = kRingVertices / 3;

        // The vertex buffer's layout: the caller's vertex and the texture slot.
        struct BatchVertex
        {
            Engine::SpriteVertex vertex;
            float slot = 0.0f;
        };
        static_assert(sizeof(BatchVertex) == kVertexSize);

        struct QueuedTriangle
        {
            BatchVertex corners[3];
            std::shared_ptr<Engine::Texture2D> texture;
            uint8_t slot = 0;
        };

        explicit D3DSprite(D3D9Renderer* renderer);
        ~D3DSprite() override;

        // Always true; keeps the queue while there is no effect or vertex buffer.
        bool Flush() override;
        bool ClearQueue() override;
        // A list of draw calls made from the queue, which stays queued; false and out untouched
        // when there is nothing to record (no effect, declaration or device, an empty queue).
        bool CreateCachedSprites(std::shared_ptr<Engine::CachedSprites>& out) override;
        // From here on every flush that draws, and every clear of the renderer, is recorded into
        // out as well; false while a recording is open.
        bool BeginCaching(std::shared_ptr<Engine::CachedSprites>& out) override;
        // Records what is still queued and closes the recording, which cache must be; false when
        // the recording got nothing (it then never draws) or cache is not the open recording.
        bool EndCaching(std::shared_ptr<Engine::CachedSprites> cache) override;
        // The renderer's clear, entered into the open recording; nothing without one.
        void RecordClear(const Engine::RTClearParams& params);

        // Two triangles; false when culled. An empty texture draws the checkerboard.
        bool drawImpl(const Engine::SpriteDraw& draw) override;
        bool drawTriangleImpl(const Engine::SpriteVertex& a, const Engine::SpriteVertex& b,
                              const Engine::SpriteVertex& c, std::shared_ptr<Engine::Texture2D> texture) override;
        // Chooses the sub-effect of the effective shader kind.
        void applySpriteParamImpl() override;
        // Device objects and the sprite effect; true also without the effect. Once only.
        bool initImpl() override;

        int32_t ReleaseDeviceObjects();
        int32_t CreateDeviceObjects();
        // The size and format of what the drawer draws into.
        int32_t ReadRenderTargetDesc();
        std::weak_ptr<Engine::Effect> SelectSubEffect(const int& shader);
        // The target size and the flags of param on effect, pending until it applies them.
        void SetEffectParameters(Engine::Effect& effect, const Engine::SpriteParam& param) const;

        D3D9Renderer* GetD3DRenderer() const { return d3dRenderer; }
        IDirect3DVertexDeclaration9* GetDeclaration() const { return declaration; }
        std::shared_ptr<D3DCachedSprites> GetRecording() const { return recording; }

        // For tests and benchmarks.
        const std::deque<QueuedTriangle>& GetQueue() const { return queue; }
        UINT GetWritePosition() const { return writePosition; }
        DWORD GetLockMode() const { return lockMode; }
        int32_t GetTextureCount() const { return textureCount; }
        IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer; }
        std::shared_ptr<Engine::Effect> GetCurrentEffect() const { return currentEffect; }
        const D3DSURFACE_DESC& GetRenderTargetDesc() const { return targetDesc; }
        // Texture slots the last drawn batch used.
        int GetLastBatchSlots() const { return lastBatchSlots; }
        void SetWritePosition(UINT position, DWORD mode)
        {
            writePosition = position % kRingVertices;
            lockMode = mode;
        }

    private:
        // For the FFD shader kind: the matrix texture and its size, or the fallback sub-effect.
        void bindMatrixTexture();
        struct Batch;

        void enqueue(QueuedTriangle&& triangle);
        bool culled(const cml::vector2f* corners, int count, bool anyCornerInside) const;
        // Splits the queue into batches of up to count textures and hands each to draw(first,
        // batch); with ringLimit a batch also ends where the ring does.
        template <typename DrawBatch>
        void batchQueue(int32_t count, bool ringLimit, DrawBatch&& draw);
        void writeVertices(BatchVertex* out, size_t first, UINT triangles) const;
        void drawBatch(size_t first, const Batch& batch, UINT passes);
        void marker(const wchar_t* text) const;

        IDirect3DVertexDeclaration9* declaration = nullptr;
        std::shared_ptr<Engine::Effect> currentEffect;
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
        std::deque<QueuedTriangle> queue;
        UINT writePosition = 0;
        DWORD lockMode = D3DLOCK_NOOVERWRITE;
        int32_t textureCount = 4;
        D3D9Renderer* d3dRenderer;
        std::weak_ptr<Engine::Effect> subEffects[3];
        D3DSURFACE_DESC targetDesc{};
        // Set while triangles are being dropped, so that one line tells of it.
        bool dropping = false;
        int lastBatchSlots = 0;
        std::shared_ptr<D3DCachedSprites> recording;
    };
}
