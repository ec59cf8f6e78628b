#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class BaseTexture;
    class EffectManager;

    // A device-independent shader effect: name, macros, sub-effects (the effect is their
    // registry) and a cache of named parameter values that reach the back end's hooks only when
    // they changed. The renderer back end derives from it and creates the native effect.
    class Effect : public NamedObject, public BaseManagerSharedPtr<Effect>
    {
    public:
        using Macros = std::vector<std::pair<std::wstring, std::wstring>>;
        using Float2 = std::array<float, 2>;
        using Float3 = std::array<float, 3>;
        using Float4 = std::array<float, 4>;
        using Matrix3x3 = std::array<float, 9>;
        using Matrix4x4 = std::array<float, 16>;

        template <typename T>
        struct Cached
        {
            T value;
            bool dirty = true;
        };

        Effect(const std::wstring& name, EffectManager* manager);
        Effect(const Effect&) = delete;
        Effect& operator=(const Effect&) = delete;
        ~Effect() override;

        using NamedObject::Load;
        // NAME, the MACRO children and the EFFECT children as sub-effects.
        void Load(const XML::Node& node) override;
        // Empties the effect and creates the native effect from source (passed through
        // Preprocess) or from an already compiled effect.
        virtual bool CreateFromString(const std::wstring& text, const bool precompiled) = 0;
        // Empties the effect, loads the node and creates the native effect from the file it names;
        // a node naming no file yields true without a native effect.
        virtual bool CreateFromNode(const XML::Node& node) = 0;
        virtual void* GetHandle() = 0;
        virtual std::weak_ptr<Effect> GetSubEffect(const std::wstring& name);

        virtual void setVector4Impl(const std::wstring& name, const Float4& value) = 0;
        virtual void setVector3Impl(const std::wstring& name, const Float3& value) = 0;
        virtual void setVector2Impl(const std::wstring& name, const Float2& value) = 0;
        virtual void setMatrix4x4Impl(const std::wstring& name, const Matrix4x4& value) = 0;
        virtual void setMatrix3x3Impl(const std::wstring& name, const Matrix3x3& value) = 0;
        virtual void setFloatImpl(const std::wstring& name, float value) = 0;
        virtual void setIntImpl(const std::wstring& name, int32_t value) = 0;
        // An empty pointer unbinds the texture.
        virtual void setTextureImpl(const std::wstring& name, std::shared_ptr<BaseTexture> texture) = 0;
        virtual void CommitChanges() {}

        // Removes every sub-effect and empties the parameter caches.
        void Clear() override;

        // A vector or scalar equal to the stored one changes nothing; matrices are always stored.
        void SetVector4(const std::wstring& name, const Float4& value, const bool applyNow = false);
        void SetVector3(const std::wstring& name, const Float3& value, const bool applyNow = false);
        void SetVector2(const std::wstring& name, const Float2& value, const bool applyNow = false);
        void SetMatrix4x4(const std::wstring& name, const Matrix4x4& value, const bool applyNow = false);
        void SetMatrix3x3(const std::wstring& name, const Matrix3x3& value, const bool applyNow = false);
        void SetFloat(const std::wstring& name, float value, const bool applyNow = false);
        void SetInt(const std::wstring& name, int32_t value, const bool applyNow = false);
        void SetTexture(const std::wstring& name, const std::shared_ptr<BaseTexture>& texture,
                        const bool applyNow = false);
        // The cached 4-vector of that name; false when none was set.
        bool GetVector4(const std::wstring& name, Float4& value) const
        {
            const auto found = vector4s.find(name);
            if (found != vector4s.end())
                value = found->second.value;
            return found != vector4s.end();
        }
        // Hands every dirty value to the back end, then commits, dirty or not.
        void ApplyParameters();
        // After a lost device every texture has to be bound again.
        void MarkTexturesDirty();

        std::vector<std::shared_ptr<Effect>> GetSubEffects() const { return GetAll(); }
        // The manager's default macros, then the effect's own.
        Macros GetMacros() const;
        const Macros& GetOwnMacros() const { return macros; }
        // Resolves includes (through the effect manager's file lookup), conditionals and macros.
        std::wstring Preprocess(const std::wstring& source) const;

        EffectManager* GetManager() const { return manager; }
        bool IsCreated() const { return created; }

    protected:
        bool created = false;
        Macros macros;
        EffectManager* manager;

        std::map<std::wstring, Cached<Float4>> vector4s;
        std::map<std::wstring, Cached<Float3>> vector3s;
        std::map<std::wstring, Cached<Float2>> vector2s;
        std::map<std::wstring, Cached<float>> floats;
        std::map<std::wstring, Cached<int32_t>> ints;
        std::map<std::wstring, Cached<Matrix4x4>> matrices4x4;
        std::map<std::wstring, Cached<Matrix3x3>> matrices3x3;
        std::map<std::wstring, Cached<std::weak_ptr<BaseTexture>>> textures;
    };
}
