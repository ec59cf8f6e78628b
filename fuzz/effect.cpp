// Effect files as the engine reads them before the back end compiles them. The input is written
// as "input.fx" into a mounted folder. A document (its first byte "<" or a byte-order mark) is an
// effect definition file: its effects, default macros and sub-effects are read by an effect
// manager whose effects preprocess and parse the source their definition names (the input itself,
// or nothing). Anything else is an effect source: preprocessed with the game's default macros (it
// may include itself) and parsed as the layer's technique and pass wrapper.
#include "FuzzSupport.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/d3dx/EffectSource.h"

namespace
{
    // What the back end's compiler checks of a source that has passed the preprocessor.
    void parse(const std::wstring& preprocessed)
    {
        Platform::EffectSource source;
        std::string errors;
        const bool ok = Platform::ParseEffectSource(Engine::ToNarrow(preprocessed, 0), source, errors);
        FuzzSupport::Check(ok == errors.empty(), "a source parses exactly when it has no faults");
        if (!ok)
            return;
        FuzzSupport::Check(!source.techniques.empty(), "a parsed effect has a technique");
        for (const Platform::EffectTechnique& technique : source.techniques)
            for (const Platform::EffectPass& pass : technique.passes)
                FuzzSupport::Check(source.glsl.count(pass.vertex) && source.glsl.count(pass.fragment),
                                   "every pass names GLSL blocks that exist");
    }

    class ParsingEffect : public Engine::Effect
    {
    public:
        explicit ParsingEffect(Engine::EffectManager* manager) : Effect(L"New Effect", manager) {}

        bool CreateFromString(const std::wstring& text, const bool) override
        {
            Clear();
            parse(Preprocess(text));
            return true;
        }

        bool CreateFromNode(const Engine::XML::Node& node) override
        {
            Clear();
            Load(node);
            Engine::File file;
            std::wstring name;
            if (const Engine::XML::Node* description = node.GetChild(L"FILE", 0, false))
                Engine::EffectManager::LoadEffectFileFromNode(file, *description);
            else if (node.GetAttributeValue(name, L"FILE_NAME"))
                Engine::EffectManager::LoadEffectFile(file, name);
            std::wstring text;
            if (file.IsAttached() && file.ReadText(text))
                parse(Preprocess(text));
            return true;
        }

        void* GetHandle() override { return nullptr; }
        void setVector4Impl(const std::wstring&, const Float4&) override {}
        void setVector3Impl(const std::wstring&, const Float3&) override {}
        void setVector2Impl(const std::wstring&, const Float2&) override {}
        void setMatrix4x4Impl(const std::wstring&, const Matrix4x4&) override {}
        void setMatrix3x3Impl(const std::wstring&, const Matrix3x3&) override {}
        void setFloatImpl(const std::wstring&, float) override {}
        void setIntImpl(const std::wstring&, int32_t) override {}
        void setTextureImpl(const std::wstring&, std::shared_ptr<Engine::BaseTexture>) override {}
        void CommitChanges() override {}
    };

    class ParsingManager : public Engine::EffectManager, public Engine::BaseManagerSharedPtrMember<Engine::Effect>
    {
    public:
        ParsingManager() : EffectManager(nullptr) { AddDefaultMacro(defaultMacros, L"D3D9", L"1"); }
        std::weak_ptr<Engine::Effect> GetEffect(const std::wstring& name) override { return Get(name); }
        bool AddEffect(std::shared_ptr<Engine::Effect> effect) override { return Add(std::move(effect)); }
        Engine::Effect* newEffectImpl() override { return new ParsingEffect(this); }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::ScratchFolder::Get().Write("input.fx", FuzzSupport::Bytes(data, size));
    ParsingManager manager;
    const bool document = size > 0 && (data[0] == '<' || data[0] == 0xEF || data[0] == 0xFF || data[0] == 0xFE);
    if (document)
    {
        manager.Load(std::wstring(L"input.fx"));
        return 0;
    }
    ParsingEffect effect(&manager);
    Engine::File file;
    std::wstring text;
    if (Engine::EffectManager::LoadEffectFile(file, L"input.fx") && file.ReadText(text))
        effect.CreateFromString(text, false);
    return 0;
}
