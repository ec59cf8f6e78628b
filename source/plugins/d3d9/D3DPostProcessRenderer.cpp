/*
 * Draws textured quads for post-processing with the sub-effects of POSTEFFECTS, writing the
 * vertices into a dynamic buffer used as a ring. Init loads the effects and makes a record for
 * each sub-effect; SetEffect chooses the current record, the parameter setters write to its
 * effect, and Draw uses it for the next quad. Init has to succeed before Draw can do anything. On
 * device loss only the vertex buffer is given up and later rebuilt, while the records stay.
 */
#include "plugins/d3d9/D3DPostProcessRenderer.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <cstring>

namespace D3D9
{
    namespace
    {
        constexpr uint32_t kD3DPostProcessRendererSignalPriority = 0x7FFFFFFF;

        // Three float pairs at offsets 0, 8 and 16 make 24 bytes a vertex. Draw writes position,
        // texCoord and user in this same order, and kVertexSize has to agree with it.
        const D3DVERTEXELEMENT9 kElements[] = {
            {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
            D3DDECL_END(),
        };

        // Packs a size with its reciprocals, so that shaders can step by one pixel without
        // dividing: 1920 x 1080 gives {1920, 1080, 0.00052, 0.00093}, rounded. Neither side may be
        // 0.
        Engine::Effect::Float4 SizeVector(const cml::vector2i& size)
        {
            const float w = static_cast<float>(size[0]);
            const float h = static_cast<float>(size[1]);
            return {w, h, 1.0f / w, 1.0f / h};
        }

        const Engine::QUAD<float>::point& Corner(const Engine::QUAD<float>& quad, int index)
        {
            switch (index)
            {
            case 0:
                return quad.P0;
            case 1:
                return quad.P1;
            case 2:
                return quad.P2;
            // Covers index 3 and anything out of range, so there is always a point to refer to.
            default:
                return quad.P3;
            }
        }
    }

    // Runs when the last holder lets go: a record is shared between the map and current, and the
    // declaration must outlive both.
    D3DPostProcessRenderer::PPData::~PPData()
    {
        if (declaration)
            declaration->Release();
    }

    D3DPostProcessRenderer::D3DPostProcessRenderer(D3D9Renderer* renderer)
        : IPostProcessRenderer(L"D3D9POSTPROCESS"), renderer(renderer)
    {
        // The renderer must not be null here. The signals are connected before Init, so both
        // handlers have to cope with a renderer that has no buffer yet.
        renderer->LostDeviceSignal.connect(this, &D3DPostProcessRenderer::OnLostDevice,
                                           kD3DPostProcessRendererSignalPriority);
        renderer->ResetDeviceSignal.connect(this, &D3DPostProcessRenderer::OnResetDevice,
                                            kD3DPostProcessRendererSignalPriority);
    }

    D3DPostProcessRenderer::~D3DPostProcessRenderer()
    {
        releaseVertexBuffer();
        current.reset();
        records.clear();
    }

    // May be called again: after a success it returns at once, after a failure it runs anew and
    // replaces the records by name.
    bool D3DPostProcessRenderer::Init()
    {
        if (IPostProcessRenderer::initialised)
            return true;
        IDirect3DDevice9* device = renderer->GetDevice();
        Engine::EffectManager* manager = renderer->GetEffectManager();
        manager->Load(std::wstring(L"postprocess_dx9.eff"));
        // Sizes nobody has set yet are the back buffer's, never 0 (whose reciprocals are infinite).
        const D3DPRESENT_PARAMETERS& present = renderer->GetPresentParameters();
        const cml::vector2i backBuffer(static_cast<int>(present.BackBufferWidth),
                                       static_cast<int>(present.BackBufferHeight));
        // One side being 0 is enough to replace the whole size, so width and height come from the
        // same source.
        if (screenSize[0] == 0 || screenSize[1] == 0)
            screenSize = backBuffer;
        if (lastScreenSize[0] == 0 || lastScreenSize[1] == 0)
            lastScreenSize = backBuffer;

        // If the effect is missing there are no records and current stays empty. Init still
        // succeeds, and Draw then returns false.
        if (const std::shared_ptr<Engine::Effect> effects = manager->GetEffect(L"POSTEFFECTS").lock())
            for (const std::shared_ptr<Engine::Effect>& sub : effects->GetSubEffects())
            {
                auto record = std::make_shared<PPData>();
                record->effect = sub;
                records[sub->GetName()] = record;
                // A sub-effect that did not build has no handle. It keeps its record, so SetEffect
                // can find it, but with no technique Draw refuses it.
                if (auto* handle = static_cast<ID3DXEffect*>(sub->GetHandle()))
                {
                    record->technique = handle->GetTechniqueByName("Render2D_DX9");
                    // The declaration is only made for a record that can be drawn. A missing
                    // technique is accepted, while a failed declaration ends Init.
                    if (record->technique &&
                        (!device || device->CreateVertexDeclaration(kElements, &record->declaration) != D3D_OK))
                        return false;
                }
                // The first sub-effect is the default until SetEffect picks another, whether or
                // not it can be drawn.
                if (!current)
                {
                    current = record;
                    effectName = sub->GetName();
                }
            }
        createVertexBuffer();
        // Only now: a failed declaration leaves the renderer to try again.
        IPostProcessRenderer::initialised = true;
        return true;
    }

    // Starts the ring over with an empty buffer. Dynamic buffers have to be in the default pool,
    // which does not survive a device reset, hence the handlers below. If creation fails the
    // pointer is null and Draw returns false.
    void D3DPostProcessRenderer::createVertexBuffer()
    {
        releaseVertexBuffer();
        if (IDirect3DDevice9* device = renderer->GetDevice())
            if (device->CreateVertexBuffer(kRingVertices * kVertexSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                           D3DPOOL_DEFAULT, &vertexBuffer, nullptr) != D3D_OK)
                vertexBuffer = nullptr;
        ringPosition = 0;
        // Nothing has been drawn from the new buffer yet, so the first lock has nothing to wait
        // for or to discard.
        nextLockFlags = D3DLOCK_NOOVERWRITE;
    }

    void D3DPostProcessRenderer::releaseVertexBuffer()
    {
        if (vertexBuffer)
            vertexBuffer->Release();
        // Set to null so that a second call, such as the destructor's after a device loss, does
        // not release it twice.
        vertexBuffer = nullptr;
    }

    int32_t D3DPostProcessRenderer::OnLostDevice()
    {
        // The device holds the buffer while it is the stream source of the last draw: let go of
        // that too, so nothing of the default pool outlives the loss.
        IDirect3DDevice9* device = renderer->GetDevice();
        if (vertexBuffer && device)
            device->SetStreamSource(0, nullptr, 0, 0);
        releaseVertexBuffer();
        return 0;
    }

    int32_t D3DPostProcessRenderer::OnResetDevice()
    {
        // Before Init there was no buffer to bring back, and Init makes its own.
        if (IPostProcessRenderer::initialised)
            createVertexBuffer();
        return 0;
    }

    // Returns the name that was in force, so that a caller can put it back afterwards. An unknown
    // name changes nothing, and the return value does not tell that case apart.
    std::wstring D3DPostProcessRenderer::SetEffect(const std::wstring& name)
    {
        const std::wstring before = effectName;
        const auto found = records.find(name);
        if (found != records.end())
        {
            effectName = name;
            current = found->second;
        }
        return before;
    }

    bool D3DPostProcessRenderer::Draw(const Engine::QUAD<float>& position, const Engine::QUAD<float>& texCoord,
                                      const Engine::QUAD<float>& user)
    {
        // Checked before the device is touched, so a refused draw changes no state.
        if (!current || !current->effect || !current->technique || !current->declaration || !vertexBuffer)
            return false;
        IDirect3DDevice9* device = renderer->GetDevice();
        auto* effect = static_cast<ID3DXEffect*>(current->effect->GetHandle());
        if (!device || !effect)
            return false;
        device->SetStreamSource(0, vertexBuffer, 0, kVertexSize);
        device->SetVertexDeclaration(current->declaration);
        current->effect->SetVector4(L"g_ScreenSize", SizeVector(screenSize));
        current->effect->SetVector4(L"g_LastScreenSize", SizeVector(lastScreenSize));
        effect->SetTechnique(current->technique);
        UINT passes = 0;
        // With flags 0 D3DX saves the device state here and restores it in End.
        effect->Begin(&passes, 0);

        void* data = nullptr;
        // The whole buffer is locked, so data points to its start and the ring offset is added by
        // hand: at 24 bytes a vertex, position 6 is 36 floats in. D3DLOCK_NOOVERWRITE promises
        // that vertices of earlier draws are left alone, so the GPU need not be waited for.
        if (vertexBuffer->Lock(0, kRingVertices * kVertexSize, &data, nextLockFlags) == D3D_OK)
        {
            float* out = static_cast<float*>(data) + static_cast<size_t>(ringPosition) * (kVertexSize / sizeof(float));
            // Two triangles, P0 P1 P3 and P1 P2 P3, share the edge from P1 to P3. There is no
            // index buffer, so these two corners are written twice: 6 vertices of 6 floats each.
            for (const int corner : {0, 1, 3, 1, 2, 3})
                for (const Engine::QUAD<float>* quad : {&position, &texCoord, &user})
                {
                    *out++ = Corner(*quad, corner)[0];
                    *out++ = Corner(*quad, corner)[1];
                }
            vertexBuffer->Unlock();
        }
        // Has to come before BeginPass, which sends the parameter values to the device; after it a
        // CommitChanges would be needed.
        current->effect->ApplyParameters();
        for (UINT pass = 0; pass < passes; ++pass)
        {
            effect->BeginPass(pass);
            // Two triangles, that is the 6 vertices just written. Each pass draws the same ones,
            // so the ring moves on only after the loop.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, ringPosition, 2);
            effect->EndPass();
            ++Engine::FrameStatistics::drawCalls;
        }
        effect->End();

        const UINT next = ringPosition + 6;
        // At the end of the ring the next lock discards: the driver hands out fresh memory while
        // the GPU may still read the old. With 600 vertices, a draw at 594 gives next = 600, so
        // D3DLOCK_DISCARD and position 0. kRingVertices has to be a multiple of 6, or the last
        // quad would run past the end.
        nextLockFlags = next < kRingVertices ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        ringPosition = next % kRingVertices;
        ++Engine::FrameStatistics::quads;
        return true;
    }

    bool D3DPostProcessRenderer::Clear(const Engine::RTClearParams& params)
    {
        return renderer->Clear(params);
    }

    // A borrowed pointer, null while no record is current. The setters below return whether there
    // was an effect to write to, not whether it knows the parameter name.
    Engine::Effect* D3DPostProcessRenderer::currentEffect() const
    {
        return current ? current->effect.get() : nullptr;
    }

    bool D3DPostProcessRenderer::SetVector4(const std::wstring& name, const cml::vector4f& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetVector4(name, {value[0], value[1], value[2], value[3]});
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetVector3(const std::wstring& name, const cml::vector3f& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetVector3(name, {value[0], value[1], value[2]});
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetVector2(const std::wstring& name, const cml::vector2f& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetVector2(name, {value[0], value[1]});
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetMatrix4x4(const std::wstring& name, const Matrix44& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
        {
            Engine::Effect::Matrix4x4 matrix;
            // Copies the 16 floats in their stored order, without transposing, so both types must
            // keep them contiguous.
            std::memcpy(matrix.data(), value.data(), sizeof matrix);
            effect->SetMatrix4x4(name, matrix);
        }
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetMatrix3x3(const std::wstring& name, const cml::matrix33f& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
        {
            Engine::Effect::Matrix3x3 matrix;
            std::memcpy(matrix.data(), value.data(), sizeof matrix);
            effect->SetMatrix3x3(name, matrix);
        }
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetFloat(const std::wstring& name, const float& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetFloat(name, value);
        return effect != nullptr;
    }

    bool D3DPostProcessRenderer::SetInt(const std::wstring& name, const int32_t& value)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetInt(name, value);
        return effect != nullptr;
    }

    // Values go to the effect that is current at the time of the call. After SetEffect switches to
    // another one, they have to be set again for it.
    bool D3DPostProcessRenderer::SetTexture(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture,
                                            const bool& applyNow)
    {
        Engine::Effect* effect = currentEffect();
        if (effect)
            effect->SetTexture(name, texture, applyNow);
        return effect != nullptr;
    }
}
