#pragma once

#include "engine/engine/core/Object.h"
#include "engine/render/effect/Effect.h"

#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class File;
    class FileBuffer;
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
        // Opens name from the first file system of the mount list that has it, searching the list
        // once and only up to there; false, logging nothing, when none has it. The file keeps the
        // name as asked.
        static bool OpenFirstFound(File& file, const std::wstring& name);
        // Opens the named effect file into file: under the name, else root folder + "\" + name.
        static bool LoadEffectFile(File& file, const std::wstring& name);
        // The bytes of the named effect file (LoadEffectFile's lookup). While Load runs each name is
        // read once: the effects of one definition file share their include files.
        bool ReadIncludeFile(const std::wstring& name, std::shared_ptr<FileBuffer>& out);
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

    private:
        // Filled only while Load runs (loadDepth > 0), so that a later load sees changed files.
        std::map<std::wstring, std::shared_ptr<FileBuffer>> loadedIncludes;
        int loadDepth = 0;
    };
}
