#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/d3dx/D3DX9Effect.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class IFileSystem;
    class UnitLog;
}

namespace D3D9
{
    class D3D9Renderer;

    // Effects of the Direct3D 9 back end: compiled with the D3DX effect compiler, kept compiled
    // in "FXCache\" (named by a hash of the source text, the text of every included file and all
    // macros) and created from there on later starts.
    class D3DEffect : public Engine::Effect
    {
    public:
        D3DEffect(D3D9Renderer* renderer, const std::wstring& name, Engine::EffectManager* manager);
        ~D3DEffect() override;

        bool CreateFromString(const std::wstring& text, const bool precompiled) override;
        bool CreateFromNode(const Engine::XML::Node& node) override;
        void* GetHandle() override { return deviceEffect; }

        void setVector4Impl(const std::wstring& name, const Float4& value) override;
        void setVector3Impl(const std::wstring& name, const Float3& value) override;
        void setVector2Impl(const std::wstring& name, const Float2& value) override;
        void setMatrix4x4Impl(const std::wstring& name, const Matrix4x4& value) override;
        void setMatrix3x3Impl(const std::wstring& name, const Matrix3x3& value) override;
        void setFloatImpl(const std::wstring& name, float value) override;
        void setIntImpl(const std::wstring& name, int32_t value) override;
        void setTextureImpl(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture) override;
        void CommitChanges() override;

        // Unbinds every texture parameter and marks it to be bound again.
        int32_t OnLostDevice();
        int32_t OnResetDevice();

        // Also lets go of the device effect and the macros.
        void Clear() override;

        // The cache file name for a key text.
        std::wstring CacheFileName(const std::wstring& keyText) const;

        static const Engine::UnitLog& Log();

    private:
        // Rebuilds the macro array; returns the macro text of the cache key.
        std::wstring buildMacros();
        // source: the text as the compiler gets it; key: the cache key's source part, the text as
        // Preprocess made it.
        bool createFromSource(const std::wstring& source, const std::wstring& key, const std::wstring& sourceName,
                              const wchar_t* where);
        // preprocessed: what Preprocess made of text with the effect's macros.
        bool compileEffect(const std::wstring& text, const std::wstring& preprocessed, const std::wstring& sourceName,
                           ID3DXBuffer** output);
        bool createEffect(const void* data, size_t size);
        // Writes the compiled effect to the cache; a write that fails is logged and skipped.
        void writeCache(const std::wstring& cacheName, const void* compiled, size_t size,
                        std::shared_ptr<Engine::IFileSystem> target, const wchar_t* where) const;
        void fail(const wchar_t* where, const std::wstring& message) const;
        bool cacheAllowed(bool load) const;

        D3D9Renderer* renderer;
        ID3DXEffect* deviceEffect = nullptr;
        std::vector<D3DXMACRO> macroArray;
        std::vector<std::string> macroStrings;
    };

    // The back end's effect manager: every effect sees the macro D3D9 = 1.
    class D3DEffectManager : public Engine::EffectManager, public Engine::BaseManagerSharedPtrMember<Engine::Effect>
    {
    public:
        explicit D3DEffectManager(D3D9Renderer* renderer);

        std::weak_ptr<Engine::Effect> GetEffect(const std::wstring& name) override { return Get(name); }
        bool AddEffect(std::shared_ptr<Engine::Effect> effect) override { return Add(std::move(effect)); }
        Engine::Effect* newEffectImpl() override;

    private:
        D3D9Renderer* d3dRenderer;
    };

    // Hands the compiler the effect files it includes, through the effect manager's lookup; the
    // names it gave out are remembered, so that the cache key can cover their text.
    class D3DEffectInclude : public ID3DXInclude
    {
    public:
        // With a manager the files come through its reads, shared while it loads a definition file.
        explicit D3DEffectInclude(Engine::EffectManager* manager = nullptr) : manager(manager) {}
        HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                     UINT* bytes) override;
        HRESULT Close(const void* data) override;

    private:
        // A copy of the bytes for the compiler; Close frees it.
        static HRESULT Hand(const Engine::FileBuffer& buffer, const void** data, UINT* bytes);

        Engine::EffectManager* manager;
    };
}
