#pragma once

#include "engine/engine/core/Object.h"
#include "engine/render/Effect.h"

#include <memory>
#include <string>

namespace Engine
{
    class File;
    class IRenderer;
    class UnitLog;

    // Reads effect definition files, creates their effects through the renderer back end and
    // keeps them by name (the back end holds the registry).
    class EffectManager : public Object
    {
    public:
        explicit EffectManager(IRenderer* renderer);
        EffectManager(const EffectManager&) = delete;
        EffectManager& operator=(const EffectManager&) = delete;
        ~EffectManager() override;

        using Object::Load;
        // DEFAULT_MACROS (the first) and every EFFECT child; an effect whose name is taken is
        // not loaded again.
        void Load(const XML::Node& node) override;
        // The definition file under its name, else inside the effect root folder.
        virtual void Load(const std::wstring& fileName);
        virtual std::weak_ptr<Effect> GetEffect(const std::wstring& name) = 0;
        virtual bool AddEffect(std::shared_ptr<Effect> effect) = 0;
        // A new, empty back-end effect of this manager; the caller owns it.
        virtual Effect* newEffectImpl() = 0;

        IRenderer* GetRenderer() const { return renderer; }
        const Effect::Macros& GetDefaultMacros() const { return defaultMacros; }
        Effect::Macros& GetDefaultMacros() { return defaultMacros; }

        // The process-wide folder effect files are looked for in after their own name.
        static std::wstring& GetEffectRootFolder();
        // Opens the named effect file into file: under the name, else root folder + "\" + name.
        static bool LoadEffectFile(File& file, const std::wstring& name);
        // The file description with the effect root folder as default folder; true when open.
        static bool LoadEffectFileFromNode(File& file, const XML::Node& node);
        static void AddDefaultMacro(Effect::Macros& list, const std::wstring& name, const std::wstring& definition);
        // MACRO children with both NAME and DEFINITION, appended in order.
        static void ReadMacros(const XML::Node& node, Effect::Macros& list);

        // Category "EFFECT".
        static const UnitLog& Log();

    protected:
        IRenderer* renderer;
        Effect::Macros defaultMacros;
    };
}
