/*
 * Keeps shader parameters by name and passes them on to the back end's hooks in batches. The
 * setters only write into one map per value type and mark entries dirty; ApplyParameters walks the
 * maps, hands over what is dirty and commits. Load fills the macros and builds nested sub-effects
 * through the manager, and Preprocess uses those macros, with the manager's defaults before them,
 * to expand shader source. An effect without a manager still caches and preprocesses, but gets no
 * sub-effects from its node.
 */
#include "engine/render/effect/Effect.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/effect/ShaderPreprocessor.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        // Component-wise, so that a NaN always counts as a change.
        template <typename T>
        bool SameValue(const T& a, const T& b)
        {
            // The branch has to be decided at compile time: a float or int32_t has no size() or
            // index operator, so the loop below would not compile for it.
            if constexpr (std::is_arithmetic_v<T>)
                return a == b;
            else
            {
                for (size_t i = 0; i < a.size(); ++i)
                    if (!(a[i] == b[i]))
                        return false;
                return true;
            }
        }

        // Compares with the last stored value, not with the last one handed over. If 1 was
        // applied, then 2 and 1 are set, the entry is dirty and 1 is handed over again. An equal
        // value leaves the flag as it is, so a change still waiting stays waiting. As -0.0 == 0.0,
        // setting one over the other stores nothing.
        template <typename T>
        void StoreCompared(std::map<std::wstring, Effect::Cached<T>>& cache, const std::wstring& name, const T& value)
        {
            auto found = cache.find(name);
            if (found == cache.end())
                cache.emplace(name, Effect::Cached<T>{value, true});
            else if (!SameValue(found->second.value, value))
                found->second = Effect::Cached<T>{value, true};
        }

        // Saves comparing 9 or 16 floats per call; the price is a hook call at the next
        // ApplyParameters even for an unchanged matrix.
        template <typename T>
        void StoreAlways(std::map<std::wstring, Effect::Cached<T>>& cache, const std::wstring& name, const T& value)
        {
            cache[name] = Effect::Cached<T>{value, true};
        }

        template <typename T, typename Hand>
        void HandDirty(std::map<std::wstring, Effect::Cached<T>>& cache, Hand hand)
        {
            for (auto& [name, entry] : cache)
                if (entry.dirty)
                {
                    hand(name, entry.value);
                    // Reset only after the hook has returned, so an entry whose hook throws stays
                    // dirty for the next pass.
                    entry.dirty = false;
                }
        }
    }

    Effect::Effect(const std::wstring& name, EffectManager* manager) : NamedObject(name), manager(manager)
    {
    }

    Effect::~Effect()
    {
        // Releases the sub-effects only; the parameter maps go with the members.
        BaseManagerSharedPtr<Effect>::Clear();
    }

    void Effect::Load(const XML::Node& node)
    {
        Object::Load(node);
        EffectManager::ReadMacros(node, macros);
        // The manager makes the sub-effect objects, so without one the EFFECT children are left
        // unread.
        if (!manager)
            return;
        for (const XML::Node* child : node.GetChildren(L"EFFECT", false))
        {
            std::wstring name;
            // The first sub-effect of a name wins: a later child with the same NAME is skipped,
            // also when the node is loaded again. A child without NAME passes this check.
            if (child->GetAttributeValue(name, L"NAME") && !GetSubEffect(name).expired())
                continue;
            std::shared_ptr<Effect> sub(manager->newEffectImpl());
            // A sub-effect that fails to create is not registered and is released at the end of
            // this pass; the other children still load.
            if (sub && sub->CreateFromNode(*child))
                Add(sub);
        }
    }

    std::weak_ptr<Effect> Effect::GetSubEffect(const std::wstring& name)
    {
        return Get(name);
    }

    // The macros are kept, and the back end's hooks are not called.
    void Effect::Clear()
    {
        BaseManagerSharedPtr<Effect>::Clear();
        vector4s.clear();
        vector3s.clear();
        vector2s.clear();
        floats.clear();
        ints.clear();
        matrices4x4.clear();
        matrices3x3.clear();
        textures.clear();
    }

    void Effect::SetVector4(const std::wstring& name, const Float4& value, const bool applyNow)
    {
        StoreCompared(vector4s, name, value);
        // Hands over everything that is dirty, not just this value. When setting several
        // parameters, pass true only with the last one, or each call commits separately.
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetVector3(const std::wstring& name, const Float3& value, const bool applyNow)
    {
        StoreCompared(vector3s, name, value);
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetVector2(const std::wstring& name, const Float2& value, const bool applyNow)
    {
        StoreCompared(vector2s, name, value);
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetMatrix4x4(const std::wstring& name, const Matrix4x4& value, const bool applyNow)
    {
        StoreAlways(matrices4x4, name, value);
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetMatrix3x3(const std::wstring& name, const Matrix3x3& value, const bool applyNow)
    {
        StoreAlways(matrices3x3, name, value);
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetFloat(const std::wstring& name, float value, const bool applyNow)
    {
        StoreCompared(floats, name, value);
        if (applyNow)
            ApplyParameters();
    }

    void Effect::SetInt(const std::wstring& name, int32_t value, const bool applyNow)
    {
        StoreCompared(ints, name, value);
        if (applyNow)
            ApplyParameters();
    }

    // The cache holds a weak pointer, so it does not keep the texture alive.
    void Effect::SetTexture(const std::wstring& name, const std::shared_ptr<BaseTexture>& texture, const bool applyNow)
    {
        auto found = textures.find(name);
        if (found == textures.end())
            textures.emplace(name, Cached<std::weak_ptr<BaseTexture>>{texture, true});
        else if (found->second.value.lock() != texture)
            found->second = Cached<std::weak_ptr<BaseTexture>>{texture, true};
        if (applyNow)
            ApplyParameters();
    }

    void Effect::ApplyParameters()
    {
        HandDirty(vector4s, [this](const std::wstring& n, const Float4& v) { setVector4Impl(n, v); });
        HandDirty(vector3s, [this](const std::wstring& n, const Float3& v) { setVector3Impl(n, v); });
        HandDirty(vector2s, [this](const std::wstring& n, const Float2& v) { setVector2Impl(n, v); });
        HandDirty(floats, [this](const std::wstring& n, float v) { setFloatImpl(n, v); });
        HandDirty(ints, [this](const std::wstring& n, int32_t v) { setIntImpl(n, v); });
        HandDirty(matrices4x4, [this](const std::wstring& n, const Matrix4x4& v) { setMatrix4x4Impl(n, v); });
        HandDirty(matrices3x3, [this](const std::wstring& n, const Matrix3x3& v) { setMatrix3x3Impl(n, v); });
        // A texture destroyed since it was set locks to an empty pointer, which the hook takes as
        // an unbind.
        HandDirty(textures,
                  [this](const std::wstring& n, const std::weak_ptr<BaseTexture>& t) { setTextureImpl(n, t.lock()); });
        CommitChanges();
    }

    void Effect::MarkTexturesDirty()
    {
        // Sets flags only; the textures are bound at the next ApplyParameters.
        for (auto& entry : textures)
            entry.second.dirty = true;
    }

    Effect::Macros Effect::GetMacros() const
    {
        Macros all;
        if (manager)
            all = manager->GetDefaultMacros();
        // Names are not merged: two defaults and three own macros give five entries, the own ones
        // from index 2, even if a name occurs in both.
        all.insert(all.end(), macros.begin(), macros.end());
        return all;
    }

    std::wstring Effect::Preprocess(const std::wstring& source) const
    {
        // The text is decoded only after the file was found; either step failing returns false to
        // the preprocessor. Without a manager the file is opened directly.
        const auto openInclude = [this](const std::wstring& name, std::wstring& text) {
            if (manager)
            {
                std::shared_ptr<FileBuffer> buffer;
                return manager->ReadIncludeFile(name, buffer) && File::DecodeText(buffer, text, 0);
            }
            File file;
            return EffectManager::LoadEffectFile(file, name) && file.ReadText(text);
        };
        const auto note = [this](const std::wstring& line) {
            EffectManager::Log().Write(LogLevel::WARN, LogThreshold::L0, L"Engine::Effect::Preprocess ", GetName(),
                                       L": ", line);
        };
        return ShaderPreprocessor::Run(source, GetMacros(), openInclude, note);
    }
}
