/*
 * Declares the Direct3D 9 side of Engine::IPostProcessRenderer: an effect is chosen by name, its
 * parameters are set by name, and quads are drawn with it. The drawing records sit in a map keyed
 * by wide-string name, and a shared pointer marks the current one. The vertex buffer, the ring
 * position and the flags for the next lock are one shared state and have to change together. The
 * lost and reset handlers fit the renderer's device signals, which the has_slots base allows them
 * to be connected to.
 */
#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/render/IPostProcessRenderer.h"
#include "platform/d3dx/D3DX9Effect.h"

#include <map>
#include <memory>
#include <string>

class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;

namespace Engine
{
    class Effect;
}

namespace D3D9
{
    class D3D9Renderer;

    // Screen-space passes through the sub-effects of "POSTEFFECTS" in "postprocess_dx9.eff":
    // each quad is two triangles appended to a ring of 384 vertices in a dynamic vertex buffer.
    class D3DPostProcessRenderer : public Engine::IPostProcessRenderer,
                                   public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        static constexpr UINT kVertexSize = 24;
        // At 24 bytes a vertex the ring takes 384 * 24 = 9216 bytes. A quad uses 6 vertices, so 64
        // quads fill it exactly and none is split across the end.
        static constexpr UINT kRingVertices = 384;

        // The drawing record of one sub-effect.
        struct PPData
        {
            PPData() = default;
            // A copy would hold the same bare declaration pointer without a reference of its own.
            PPData(const PPData&) = delete;
            PPData& operator=(const PPData&) = delete;
            ~PPData();

            std::shared_ptr<Engine::Effect> effect;
            // A handle into the effect above, so it is valid for as long as that effect lives; the
            // shared pointer beside it keeps the effect alive.
            D3DXHANDLE technique = nullptr;
            IDirect3DVertexDeclaration9* declaration = nullptr;
        };

        explicit D3DPostProcessRenderer(D3D9Renderer* renderer);
        ~D3DPostProcessRenderer() override;

        // True at once when initialised; false when a vertex declaration can not be made, and
        // then a later call tries again.
        bool Init() override;
        // True even before Init has succeeded, so the result of Init is what tells whether the
        // vertex declarations could be made.
        bool IsReady() override { return true; }
        std::wstring SetEffect(const std::wstring& name) override;
        bool Draw(const Engine::QUAD<float>& position, const Engine::QUAD<float>& texCoord,
                  const Engine::QUAD<float>& user) override;
        bool Clear(const Engine::RTClearParams& params) override;
        bool SetVector4(const std::wstring& name, const cml::vector4f& value) override;
        bool SetVector3(const std::wstring& name, const cml::vector3f& value) override;
        bool SetVector2(const std::wstring& name, const cml::vector2f& value) override;
        bool SetMatrix4x4(const std::wstring& name, const Matrix44& value) override;
        bool SetMatrix3x3(const std::wstring& name, const cml::matrix33f& value) override;
        bool SetFloat(const std::wstring& name, const float& value) override;
        bool SetInt(const std::wstring& name, const int32_t& value) override;
        bool SetTexture(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture,
                        const bool& applyNow) override;

        int32_t OnLostDevice();
        int32_t OnResetDevice();

        // For tests.
        UINT GetRingPosition() const { return ringPosition; }
        DWORD GetNextLockFlags() const { return nextLockFlags; }
        IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer; }
        const std::map<std::wstring, std::shared_ptr<PPData>>& GetRecords() const { return records; }

    private:
        void createVertexBuffer();
        void releaseVertexBuffer();
        Engine::Effect* currentEffect() const;

        D3D9Renderer* renderer;
        std::map<std::wstring, std::shared_ptr<PPData>> records;
        UINT ringPosition = 0;
        DWORD nextLockFlags = 0;
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
        std::shared_ptr<PPData> current;
    };
}
