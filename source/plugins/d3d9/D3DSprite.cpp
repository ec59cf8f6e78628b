/*
 * Draws textured sprites and triangles by queueing them and sending them to the device in batches.
 * The draw methods cull against the current render target and turn their input into queued
 * triangles; Flush, called at once when batching is off, has batchQueue cut the queue into runs
 * that fit the effect's texture slots and the vertex ring, and drawBatch writes and draws each
 * run. CreateCachedSprites cuts the same queue into buffers of their own, for lists that can be
 * drawn again. Device signals release and remake the buffer and declaration, and a change of
 * render target refreshes the size that culling and the shader use.
 */
#include "plugins/d3d9/D3DSprite.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/texture/SharedTexture.h"
#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "platform/d3dx/D3DX9Effect.h"
#include "plugins/d3d9/D3D9GraphicsDebugProfiler.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/d3d9/D3DCachedSprites.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace D3D9
{
    namespace
    {
        constexpr uint32_t kD3DSpriteSignalPriority = 0x7FFFFFFF;
        // Has to match the number of names in kSlotNames, which batches index by slot.
        constexpr int kMaxTextures = 8;

        // The elements lie end to end: 2 floats at 0, 4 at 8, 2 at 24, 4 at 32, 4 at 48 and 1 at
        // 64, 68 bytes in all. BatchVertex goes into the buffer as it lies in memory, so its
        // layout and kVertexSize have to agree with these offsets.
        const D3DVERTEXELEMENT9 kD3DSpriteElements[] = {
            {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 8, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
            {0, 48, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
            {0, 64, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
            D3DDECL_END(),
        };

        const std::wstring kSlotNames[kMaxTextures] = {L"g_Textur0", L"g_Textur1", L"g_Textur2", L"g_Textur3",
                                                       L"g_Textur4", L"g_Textur5", L"g_Textur6", L"g_Textur7"};

        // A size of 0 gives 0 and not a division by zero, so texture coordinates built from it
        // collapse to 0. A size of 256 gives 0.00390625.
        float Inverse(int32_t size)
        {
            return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
        }
    }

    // A run of consecutive queued triangles drawn with one call per pass.
    struct D3DSprite::Batch
    {
        // Entries below used are valid, and handles[i] is the device handle of textures[i]. The
        // shared pointers keep the textures alive while the batch is open.
        std::shared_ptr<Engine::Texture2D> textures[kMaxTextures];
        void* handles[kMaxTextures] = {};
        int used = 0;
        UINT triangles = 0;

        // A batch starts with its first triangle already in it, so it is not empty when it is
        // drawn. Old handles may stay in the array, because nothing reads beyond used.
        void Open(QueuedTriangle& triangle)
        {
            for (int i = 0; i < used; ++i)
                textures[i].reset();
            used = 0;
            triangles = 0;
            Join(triangle);
        }

        // Parts of one device texture (the images of one page) need no slot of their own.
        bool NeedsSlot(const QueuedTriangle& triangle) const
        {
            void* handle = triangle.texture->GetHandle();
            for (int i = 0; i < used; ++i)
                if (textures[i] == triangle.texture || handles[i] == handle)
                    return false;
            return true;
        }

        // Parts of one device texture share its slot.
        void Join(QueuedTriangle& triangle)
        {
            // With pages P and Q in slots 0 and 1, another image of P gets slot 0 and a texture of
            // page R opens slot 2. The caller has to make sure that a slot is free; batchQueue
            // does so by asking NeedsSlot once the limit is reached.
            void* handle = triangle.texture->GetHandle();
            int slot = 0;
            while (slot < used && handles[slot] != handle)
                ++slot;
            if (slot == used)
            {
                textures[used] = triangle.texture;
                handles[used] = handle;
                ++used;
            }
            triangle.slot = static_cast<uint8_t>(slot);
            ++triangles;
        }
    };

    D3DSprite::D3DSprite(D3D9Renderer* renderer) : ISprite(L"D3D9SPRITE", renderer), d3dRenderer(renderer)
    {
        renderer->LostDeviceSignal.connect(this, &D3DSprite::ReleaseDeviceObjects, kD3DSpriteSignalPriority);
        renderer->ResetDeviceSignal.connect(this, &D3DSprite::CreateDeviceObjects, kD3DSpriteSignalPriority);
        // The render target manager emits this signal after it has changed the targets, so the
        // size used for culling follows what is bound.
        renderer->deviceResetSignal.connect(this, &D3DSprite::ReadRenderTargetDesc, kD3DSpriteSignalPriority);
    }

    D3DSprite::~D3DSprite()
    {
        // Comes first, so that no device signal can make the objects again while they are being
        // torn down.
        disconnect_all();
        ReleaseDeviceObjects();
        recording.reset();
        queue.clear();
        currentEffect.reset();
    }

    void D3DSprite::marker(const wchar_t* text) const
    {
        Engine::GraphicsDebugProfiler::Holder& holder = Engine::GraphicsDebugProfiler::GetInstance();
        if (holder.IsActive())
            holder.profiler->SetMarker(text);
    }

    int32_t D3DSprite::ReleaseDeviceObjects()
    {
        if (vertexBuffer)
            vertexBuffer->Release();
        // Null makes CreateDeviceObjects build the buffer anew. It lies in the default pool and
        // has to be gone before the device can be reset.
        vertexBuffer = nullptr;
        if (declaration)
            declaration->Release();
        declaration = nullptr;
        return 0;
    }

    int32_t D3DSprite::CreateDeviceObjects()
    {
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        if (!device)
            return 0;
        // Without a declaration no buffer is made either, and Flush draws nothing. As the pointer
        // stays null, a later call tries again.
        if (!declaration && device->CreateVertexDeclaration(kD3DSpriteElements, &declaration) != D3D_OK)
        {
            declaration = nullptr;
            return 0;
        }
        // The ring starts at its first vertex. A fresh buffer holds nothing the device is still
        // reading, so the promise of NOOVERWRITE is true from the first lock.
        writePosition = 0;
        lockMode = D3DLOCK_NOOVERWRITE;
        if (!vertexBuffer &&
            device->CreateVertexBuffer(kRingVertices * kVertexSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                       D3DPOOL_DEFAULT, &vertexBuffer, nullptr) != D3D_OK)
            vertexBuffer = nullptr;
        ReadRenderTargetDesc();
        return 0;
    }

    // Whatever target 0 is now: the back buffer, or the texture the frame is being drawn into.
    // Without a device the back buffer that will be made.
    int32_t D3DSprite::ReadRenderTargetDesc()
    {
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        IDirect3DSurface9* target = nullptr;
        if (device && device->GetRenderTarget(0, &target) == D3D_OK && target)
        {
            target->GetDesc(&targetDesc);
            // GetRenderTarget added a reference. If it were kept, the back buffer could not be let
            // go of and the next device reset would fail.
            target->Release();
            return 0;
        }
        const D3DPRESENT_PARAMETERS& present = d3dRenderer->GetPresentParameters();
        targetDesc = D3DSURFACE_DESC{};
        targetDesc.Format = present.BackBufferFormat;
        targetDesc.Width = present.BackBufferWidth;
        targetDesc.Height = present.BackBufferHeight;
        return 0;
    }

    bool D3DSprite::initImpl()
    {
        if (ISprite::initialised)
            return true;
        // Releasing first means that the buffer is a new one, which the reset ring position relies
        // on.
        ReleaseDeviceObjects();
        CreateDeviceObjects();
        Engine::EffectManager* manager = d3dRenderer->GetEffectManager();
        manager->Load(std::wstring(L"sprite_dx9.eff"));
        // If the effect is not there the sub-effects stay empty and initialisation still succeeds.
        // Flush then finds no current effect and draws nothing.
        if (const std::shared_ptr<Engine::Effect> sprites = manager->GetEffect(L"SPRITES").lock())
        {
            // SelectSubEffect uses the shader kind as the index, so these positions have to follow
            // the values of Engine::SpriteShader.
            subEffects[0] = sprites->GetSubEffect(L"DEFAULT");
            subEffects[1] = sprites->GetSubEffect(L"NORMAL");
            // Deformation needs a texture the vertex shader can read. Where neither format is
            // supported, the entry for deformed sprites shares the normal sub-effect, which
            // bindMatrixTexture recognises.
            const bool vertexTextures = d3dRenderer->IsVertexTextureFormatSupported(Engine::DisplayFormat::RG16_F) ||
                                        d3dRenderer->IsVertexTextureFormatSupported(Engine::DisplayFormat::ARGB32_D);
            subEffects[2] = vertexTextures ? sprites->GetSubEffect(L"FFD") : subEffects[1];
        }
        ISprite::initialised = true;
        Engine::SpriteParam previous;
        SetSpriteParam(previous, defaultParam);
        if (!currentEffect)
            applySpriteParamImpl();
        ReadRenderTargetDesc();
        return true;
    }

    std::weak_ptr<Engine::Effect> D3DSprite::SelectSubEffect(const int& shader)
    {
        // The check comes before the array is indexed; a kind out of range gives an empty pointer,
        // which applySpriteParamImpl answers with the default kind.
        if (shader < 0 || shader > Engine::SpriteShader::FFD_TEX_1to8)
            return {};
        // The deformation reads its control points from the shared matrix texture; until that
        // exists deformed sprites draw undeformed.
        if (shader == Engine::SpriteShader::FFD_TEX_1to8 && !Engine::FFD::HasSharedMatrixTexture())
            return subEffects[Engine::SpriteShader::NORMAL_TEX_1to8];
        return subEffects[shader];
    }

    void D3DSprite::applySpriteParamImpl()
    {
        std::shared_ptr<Engine::Effect> selected = SelectSubEffect(effectiveParam.shader).lock();
        if (!selected)
        {
            // The kind in effectiveParam is changed along with the effect, because the slot limit
            // and the matrix texture binding are decided by the kind.
            selected = SelectSubEffect(defaultParam.shader).lock();
            effectiveParam.shader = defaultParam.shader;
        }
        currentEffect = selected;
        if (currentEffect)
        {
            // The count stands until Flush reads the technique's own. Triangles still queued are
            // dropped undrawn, so they have to be flushed before the parameters change if they are
            // to appear.
            textureCount = 4;
            queue.clear();
        }
    }

    bool D3DSprite::culled(const cml::vector2f* corners, int count, bool anyCornerInside) const
    {
        const float w = static_cast<float>(targetDesc.Width);
        const float h = static_cast<float>(targetDesc.Height);
        // A corner on the edge counts as inside. On a target 800 wide a triangle with a corner at
        // x = 800, within the height, is kept here, though the test of the bounding box below
        // would cull it if the rest lay further right.
        if (anyCornerInside)
            for (int i = 0; i < count; ++i)
                if (corners[i][0] >= std::min(0.0f, w) && corners[i][0] <= std::max(0.0f, w) &&
                    corners[i][1] >= std::min(0.0f, h) && corners[i][1] <= std::max(0.0f, h))
                    return false;
        // The bounding box can only err towards keeping: a turned sprite near a corner of the
        // target may pass although none of it shows.
        cml::vector2f low = corners[0];
        cml::vector2f high = corners[0];
        for (int i = 1; i < count; ++i)
            for (int axis = 0; axis < 2; ++axis)
            {
                low[axis] = std::min(low[axis], corners[i][axis]);
                high[axis] = std::max(high[axis], corners[i][axis]);
            }
        // Strict comparisons, so a box that merely touches the target from outside is culled: with
        // x from 800 to 900 on a width of 800, 800 < 800 fails.
        return !(low[0] < w && high[0] > 0.0f && low[1] < h && high[1] > 0.0f);
    }

    void D3DSprite::enqueue(QueuedTriangle&& triangle)
    {
        queue.push_back(std::move(triangle));
        // The limit applies while there is no buffer or no effect. When drawing is possible the
        // queue may grow past it, since the next Flush empties it.
        if (queue.size() > kMaxQueuedTriangles && (!vertexBuffer || !currentEffect))
        {
            // Warns once and not for each triangle; Flush clears the flag when it can draw again.
            if (!dropping)
                Engine::SpriteLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"D3D9::D3DSprite::enqueue",
                                          L" nothing can draw: the oldest queued triangles are dropped");
            dropping = true;
            while (queue.size() > kMaxQueuedTriangles)
                queue.pop_front();
        }
    }

    bool D3DSprite::drawTriangleImpl(const Engine::SpriteVertex& a, const Engine::SpriteVertex& b,
                                     const Engine::SpriteVertex& c, std::shared_ptr<Engine::Texture2D> texture)
    {
        // The checker texture stands in for a missing one. If that is missing too, nothing is
        // queued and the result is false.
        if (!texture)
            texture = checkerTexture;
        if (!texture)
            return false;
        if (effectiveParam.IsCullSprites())
        {
            // A triangle with a corner inside is kept; one without is kept only when it still
            // covers part of the target, as a large turned piece can.
            const cml::vector2f corners[3] = {a.position, b.position, c.position};
            if (culled(corners, 3, true))
            {
                marker(L"OUTSIDE_RENDERTARGET");
                return false;
            }
        }
        // The texture coordinates are taken as they are, unlike in drawImpl, which turns texels
        // into fractions.
        QueuedTriangle triangle;
        triangle.corners[0].vertex = a;
        triangle.corners[1].vertex = b;
        triangle.corners[2].vertex = c;
        // The second user vector is the first corner's over the whole triangle.
        triangle.corners[1].vertex.userParams = a.userParams;
        triangle.corners[2].vertex.userParams = a.userParams;
        triangle.texture = std::move(texture);
        enqueue(std::move(triangle));
        if (!effectiveParam.IsBatching())
            Flush();
        return true;
    }

    bool D3DSprite::drawImpl(const Engine::SpriteDraw& draw)
    {
        std::shared_ptr<Engine::Texture2D> texture = draw.texture ? draw.texture : checkerTexture;
        if (!texture)
            return false;
        const Engine::MyMath::Matrix33 m = draw.GetMatrix();
        const float w = draw.source.right - draw.source.left;
        const float h = draw.source.bottom - draw.source.top;
        // Top-left, top-right, bottom-right, bottom-left.
        const cml::vector2f corners[4] = {
            Engine::TransformPoint(m, cml::vector2f(0.0f, 0.0f)), Engine::TransformPoint(m, cml::vector2f(w, 0.0f)),
            Engine::TransformPoint(m, cml::vector2f(w, h)), Engine::TransformPoint(m, cml::vector2f(0.0f, h))};
        // Tests the bounding box alone, so a sprite that touches the edge from outside is culled,
        // where drawTriangleImpl would keep a triangle with a corner there.
        if (effectiveParam.IsCullSprites() && culled(corners, 4, false))
        {
            marker(L"OUTSIDE_RENDERTARGET");
            return false;
        }
        // Texel units of the texture that holds the texels: a part without storage of its own
        // is drawn from its parent's device texture, in whose extent its rectangle lies.
        const Engine::Texture2D* owner = texture.get();
        while (!owner->IsCut() && owner->GetParent())
            owner = owner->GetParent().get();
        const float invW = Inverse(owner->GetTextureWidth());
        const float invH = Inverse(owner->GetTextureHeight());
        // A source from 64 to 128 in a texture 256 wide gives 0.25 and 0.5.
        const float uL = draw.source.left * invW;
        const float uR = draw.source.right * invW;
        const float vT = draw.source.top * invH;
        const float vB = draw.source.bottom * invH;
        const cml::vector2f coords[4] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
        Engine::SpriteVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = Engine::SpriteVertex(corners[i], draw.color, coords[i], draw.ffdParams, draw.userParams);

        // (top-left, top-right, bottom-left) and (top-right, bottom-right, bottom-left).
        static constexpr int kOrder[2][3] = {{0, 1, 3}, {1, 2, 3}};
        // Both triangles share the edge from top right to bottom left and run the same way round,
        // so a cull mode treats the two halves of a sprite alike, mirrored or not.
        for (const auto& order : kOrder)
        {
            QueuedTriangle triangle;
            for (int k = 0; k < 3; ++k)
                triangle.corners[k].vertex = v[order[k]];
            // Copied and not moved, because the second triangle needs the texture as well.
            triangle.texture = texture;
            enqueue(std::move(triangle));
        }
        if (!effectiveParam.IsBatching())
            Flush();
        return true;
    }

    bool D3DSprite::ClearQueue()
    {
        queue.clear();
        return true;
    }

    bool D3DSprite::CreateCachedSprites(std::shared_ptr<Engine::CachedSprites>& out)
    {
        auto* effect = currentEffect ? static_cast<ID3DXEffect*>(currentEffect->GetHandle()) : nullptr;
        const D3DXHANDLE technique = effect ? effect->GetTechniqueByName("Render2D_DX9") : nullptr;
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        // The queue must not be empty because batchQueue opens its first batch with queue[0]. On
        // failure out is left as it was.
        if (!effect || queue.empty() || !technique || !declaration || !device)
            return false;
        auto list = std::make_shared<D3DCachedSprites>(this, effectiveParam);
        list->effect = currentEffect;
        list->technique = technique;
        list->techniqueOwner = effect;
        list->declaration = declaration;
        // The list keeps the pointer beyond this call, and ReleaseDeviceObjects may drop the
        // sprite's own reference in the meantime.
        declaration->AddRef();
        list->blendState = renderer->GetBlendState();
        list->rasterizerState = renderer->GetRasterizerState();
        list->depthStencilState = renderer->GetDepthStencilState();
        list->useFFD = effectiveParam.shader == Engine::SpriteShader::FFD_TEX_1to8;

        // Used when the technique has no TEX_COUNT annotation. A local count leaves the
        // textureCount that Flush uses untouched.
        int32_t count = 4;
        if (const D3DXHANDLE annotation = effect->GetAnnotationByName(technique, "TEX_COUNT"))
            effect->GetInt(annotation, &count);
        const int32_t cap = effectiveParam.shader == Engine::SpriteShader::NORMAL_TEX_1 ? 1 : kMaxTextures;
        // At least 1, so a triangle can be placed, and at most the number of slot names: an
        // annotation of 16 gives 8, and one of 0 gives 1.
        count = std::clamp(count, 1, cap);

        // Each batch gets a buffer of its own, so the ring limit is off and a batch ends just
        // where the texture slots or the queue run out. The queue is read and not emptied, which
        // lets Flush draw the same triangles afterwards.
        batchQueue(count, false, [&](size_t first, const Batch& batch) {
            auto call = std::make_shared<D3DCachedSprites::DrawCall>();
            call->vertexCount = batch.triangles * 3;
            call->vertices.resize(call->vertexCount);
            writeVertices(call->vertices.data(), first, batch.triangles);
            for (int slot = batch.used - 1; slot >= 0; --slot)
                call->textures.emplace_back(kSlotNames[slot], batch.textures[slot]);
            // A batch the device has no buffer for is left out; the others still draw.
            if (call->CreateBuffer(device))
                list->drawCalls.push_back(std::move(call));
        });
        d3dRenderer->LostDeviceSignal.connect(list.get(), &D3DCachedSprites::onLostDevice, kD3DSpriteSignalPriority);
        d3dRenderer->ResetDeviceSignal.connect(list.get(), &D3DCachedSprites::onResetDevice, kD3DSpriteSignalPriority);
        list->ready = true;
        out = std::move(list);
        return true;
    }

    bool D3DSprite::BeginCaching(std::shared_ptr<Engine::CachedSprites>& out)
    {
        // One recording at a time. The caller gets the same object that Flush and RecordClear add
        // to, and it becomes ready in EndCaching.
        if (recording)
            return false;
        recording = std::make_shared<D3DCachedSprites>(this, effectiveParam);
        out = recording;
        return true;
    }

    bool D3DSprite::EndCaching(std::shared_ptr<Engine::CachedSprites> cache)
    {
        // Just the list handed out by BeginCaching can close the recording; with another one the
        // recording goes on.
        if (!recording || cache != recording)
            return false;
        const std::shared_ptr<D3DCachedSprites> closing = std::move(recording);
        recording.reset();
        std::shared_ptr<Engine::CachedSprites> rest;
        // Triangles that were not flushed yet become the last part of the recording. They also
        // stay in the queue, so the next Flush still draws them.
        if (CreateCachedSprites(rest))
            closing->subLists.push_back(std::move(rest));
        // Nothing was recorded: the recording has ended all the same, and its list is not made
        // ready.
        if (closing->subLists.empty())
            return false;
        closing->mode = D3DCachedSprites::SUB_LISTS;
        closing->ready = true;
        return true;
    }

    void D3DSprite::RecordClear(const Engine::RTClearParams& params)
    {
        if (!recording)
            return;
        // Added between the lists of the flushes, so that playback can keep the order. Triangles
        // still queued at this moment are recorded after the clear, by a later Flush or by
        // EndCaching.
        auto clear = std::make_shared<D3DCachedSprites>(this, effectiveParam);
        clear->mode = D3DCachedSprites::CLEAR;
        clear->clearParams = params;
        clear->ready = true;
        recording->subLists.push_back(std::move(clear));
    }

    void D3DSprite::SetEffectParameters(Engine::Effect& effect, const Engine::SpriteParam& param) const
    {
        const float w = static_cast<float>(targetDesc.Width);
        const float h = static_cast<float>(targetDesc.Height);
        // The size comes with its reciprocals: 800 by 600 gives 800, 600, 0.00125 and about
        // 0.00167. A size of 0 gives a reciprocal of 0.
        effect.SetVector4(L"g_ScreenSize", {w, h, w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f});
        effect.SetInt(L"g_DrawColorOnly", param.IsDrawColorOnly() ? 1 : 0);
        effect.SetInt(L"g_Alpha", param.IsAlphaChannel() ? 1 : 0);
        effect.SetInt(L"g_UseExtraColor", param.IsUseExtraColor() ? 1 : 0);
        const Engine::ColorRGBA& extra = param.extraColor;
        effect.SetVector4(L"g_ExtraColor", {extra.r, extra.g, extra.b, extra.a});
    }

    // Splits the queue into runs and calls draw with the index of a run's first triangle and its
    // batch. With a count of 2 and the textures A, A, B, C the first three triangles form one
    // batch with A in slot 0 and B in slot 1; C would need a third slot, so draw(0) gets 3
    // triangles and draw(3) gets the last. The queue must not be empty.
    template <typename DrawBatch>
    void D3DSprite::batchQueue(int32_t count, bool ringLimit, DrawBatch&& draw)
    {
        Batch batch;
        size_t first = 0;
        batch.Open(queue[0]);
        // Runs one step past the end, because the last batch is still open when the triangles are
        // used up.
        for (size_t i = 1; i <= queue.size(); ++i)
        {
            const bool last = i == queue.size();
            // A full set of slots does not end the batch by itself: a triangle whose texture
            // already has a slot can still join.
            const bool full = !last && batch.used >= count && batch.NeedsSlot(queue[i]);
            // writePosition moves in drawBatch and not while triangles join, so the sum is where
            // the open batch would end. In a ring of 12 vertices with writePosition 6, two
            // triangles reach 12 and are drawn before a third could run over the end.
            if (last || full || (ringLimit && writePosition + batch.triangles * 3 >= kRingVertices))
            {
                draw(first, batch);
                if (!last)
                {
                    first = i;
                    batch.Open(queue[i]);
                }
                continue;
            }
            batch.Join(queue[i]);
        }
    }

    // Needs room for three vertices per triangle at out, and the slots must have been given by
    // Batch::Join. It writes in order and reads nothing back, as suits a locked buffer made
    // write-only.
    void D3DSprite::writeVertices(BatchVertex* out, size_t first, UINT triangles) const
    {
        for (size_t t = first; t < first + triangles; ++t)
        {
            const QueuedTriangle& triangle = queue[t];
            const float slot = static_cast<float>(triangle.slot);
            for (const BatchVertex& corner : triangle.corners)
            {
                out->vertex = corner.vertex;
                out->slot = slot;
                ++out;
            }
        }
    }

    // Deformed sprites follow the matrix texture as it stands at drawing time: it may have been
    // made, switched off or dropped since the shader kind was chosen.
    void D3DSprite::bindMatrixTexture()
    {
        if (effectiveParam.shader != Engine::SpriteShader::FFD_TEX_1to8)
            return;
        // Switches between the deforming and the normal sub-effect without going through
        // applySpriteParamImpl, which would clear the queue that is about to be drawn.
        if (std::shared_ptr<Engine::Effect> wanted = SelectSubEffect(effectiveParam.shader).lock())
            currentEffect = std::move(wanted);
        const std::shared_ptr<Engine::Effect> deforming = subEffects[Engine::SpriteShader::FFD_TEX_1to8].lock();
        // Goes on just for a real deforming sub-effect. If initImpl put the normal one in its
        // place, there is no use for the matrix texture.
        if (!currentEffect || currentEffect != deforming ||
            deforming == subEffects[Engine::SpriteShader::NORMAL_TEX_1to8].lock())
            return;
        const std::shared_ptr<Engine::SharedTexture>& matrix = Engine::FFD::GetSharedMatrixTexture();
        const std::shared_ptr<Engine::Texture2D> page = matrix ? matrix->GetTexture().lock() : nullptr;
        if (!page)
            return;
        currentEffect->SetTexture(L"g_TexturMatrix", page);
        currentEffect->SetVector2(L"g_TexturMatrixSize", {static_cast<float>(page->GetTextureWidth()),
                                                          static_cast<float>(page->GetTextureHeight())});
    }

    bool D3DSprite::Flush()
    {
        bindMatrixTexture();
        auto* effect = currentEffect ? static_cast<ID3DXEffect*>(currentEffect->GetHandle()) : nullptr;
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        // Nothing is dropped here: the triangles wait in the queue for a Flush that can draw,
        // within the limit enqueue keeps. The result is true all the same.
        if (!vertexBuffer || queue.empty() || !effect || !declaration || !device)
        {
            marker(L"Sprite::Flush() Nothing to Draw!");
            return true;
        }
        dropping = false;
        if (recording)
        {
            // The triangles are recorded and then drawn below as well. This comes before the sort,
            // so the recorded list keeps the order in which they were queued.
            std::shared_ptr<Engine::CachedSprites> list;
            if (CreateCachedSprites(list))
                recording->subLists.push_back(std::move(list));
        }
        const ProfilerEventScope event(L"Drawing " + std::to_wstring(queue.size()) + L" Sprites");
        device->SetStreamSource(0, vertexBuffer, 0, kVertexSize);
        SetEffectParameters(*currentEffect, effectiveParam);
        device->SetVertexDeclaration(declaration);

        // Brings triangles of one texture together so that fewer batches run out of slots.
        // std::sort does not keep the order of equal elements, so this suits sprites whose drawing
        // order does not matter, not overlapping blended ones.
        if (effectiveParam.IsSortTexture())
            std::sort(queue.begin(), queue.end(), [](const QueuedTriangle& a, const QueuedTriangle& b) {
                return a.texture.get() > b.texture.get();
            });

        const D3DXHANDLE technique = effect->GetTechniqueByName("Render2D_DX9");
        effect->SetTechnique(technique);
        // Without the annotation textureCount keeps its earlier value.
        if (const D3DXHANDLE annotation = effect->GetAnnotationByName(technique, "TEX_COUNT"))
            effect->GetInt(annotation, &textureCount);
        const int32_t cap = effectiveParam.shader == Engine::SpriteShader::NORMAL_TEX_1 ? 1 : kMaxTextures;
        textureCount = std::clamp(textureCount, 1, cap);

        UINT passes = 0;
        // With flags of 0 the effect saves the device state it changes and End restores it, so all
        // batches have to be drawn between the two.
        effect->Begin(&passes, 0);
        batchQueue(textureCount, true, [&](size_t first, const Batch& batch) { drawBatch(first, batch, passes); });
        effect->End();
        // Counts triangles, so a sprite from drawImpl adds 2.
        Engine::FrameStatistics::sprites += static_cast<uint32_t>(queue.size());
        queue.clear();
        return true;
    }

    // Writes one batch at writePosition, draws it once per pass and moves the ring on. batchQueue
    // has made sure that the batch ends within the buffer.
    void D3DSprite::drawBatch(size_t first, const Batch& batch, UINT passes)
    {
        const UINT vertices = batch.triangles * 3;
        lastBatchSlots = batch.used;
        void* data = nullptr;
        // NOOVERWRITE promises not to touch vertices the device may still be reading, which holds
        // because writePosition lies behind all that was written since the last discard.
        if (vertexBuffer->Lock(writePosition * kVertexSize, vertices * kVertexSize, &data, lockMode) == D3D_OK)
        {
            writeVertices(static_cast<BatchVertex*>(data), first, batch.triangles);
            vertexBuffer->Unlock();
        }
        // Set before BeginPass, which hands the parameters to the device; changes made inside a
        // pass would need CommitChanges.
        for (int slot = 0; slot < batch.used; ++slot)
            currentEffect->SetTexture(kSlotNames[slot], batch.textures[slot]);
        currentEffect->ApplyParameters();
        auto* effect = static_cast<ID3DXEffect*>(currentEffect->GetHandle());
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        for (UINT pass = 0; pass < passes; ++pass)
        {
            effect->BeginPass(pass);
            // The stream starts at the beginning of the buffer, so writePosition picks out the
            // batch as the first vertex to draw.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, writePosition, batch.triangles);
            effect->EndPass();
            ++Engine::FrameStatistics::drawCalls;
        }
        // Prepares the next lock. In a ring of 12 vertices, 3 written at 6 give position 9 and
        // NOOVERWRITE; 6 written at 6 reach the end, so the position returns to 0 and DISCARD asks
        // for fresh memory while the device may still read the old vertices.
        lockMode = writePosition + vertices < kRingVertices ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        writePosition = (writePosition + vertices) % kRingVertices;
    }
}
