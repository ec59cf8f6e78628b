#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/render/texture/BaseTexture.h"
#include "engine/render/texture/TextureLoadParams.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    class ITextureAnimations;
    class BaseTexture;
    class FileSystems;
    class IRenderer;
    class Texture2D;
    class UnitLog;

    // The renderer's factory and registry of textures. Reads texture definitions, creates
    // textures through the back end, keeps them by name and finds image files by pattern. The
    // back end derives from it and from the registry of its textures.
    class TextureManager : public Object, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using TextureSignal = SigSlot::signal1<std::weak_ptr<BaseTexture>, SigSlot::multi_threaded_local>;

        explicit TextureManager(IRenderer* renderer);
        TextureManager(const TextureManager&) = delete;
        TextureManager& operator=(const TextureManager&) = delete;
        ~TextureManager() override;

        using Object::Load;
        // Texture definitions: TEXTURE_BASE_LOAD_PARAMS, TEXTURE_LOAD_PARAMS,
        // AUTO_SEARCH_TEXTURES and any number of TEXTUR2D with their TEX_PART children.
        virtual void Load(const XML::Node& node, ITextureAnimations* animations, const TextureLoadParams& params);
        // Loads every image file that matches the "|"-separated patterns, each under its path.
        virtual void CreateAdd2DTexture(const std::wstring& paths, const bool& createAnimation,
                                        ITextureAnimations* animations, const TextureLoadParams& params,
                                        FileSystems* fileSystems);
        virtual std::weak_ptr<BaseTexture> GetBaseTexture(const std::wstring& name) = 0;
        virtual std::weak_ptr<Texture2D> GetTexture2D(const std::wstring& name) = 0;
        virtual std::vector<std::weak_ptr<Texture2D>> GetAllTextures2D() = 0;
        virtual bool AddTexture(std::shared_ptr<BaseTexture> texture) = 0;
        // A new back-end texture of this manager's renderer, not created yet.
        virtual std::shared_ptr<Texture2D> newTexture2DImpl() = 0;

        // A new texture kept until it is registered or released; the caller creates it.
        std::shared_ptr<Texture2D> CreateTexture2D();
        void ReleaseTexture(std::weak_ptr<Texture2D> texture);
        // Registers under the texture's name; false when the name is taken.
        bool AddBaseTexture(std::shared_ptr<BaseTexture> texture);

        IRenderer* GetRenderer() const { return renderer; }
        size_t GetCreatedCount() const { return createdTextures.size(); }

        // The process-wide base load parameters.
        static TextureLoadParams& GetBaseLoadParams();
        // The TEXTURE_PARAMS section of "Init.ini".
        static void LoadParams(const XML::Node& node);
        // The texture options of the command line.
        static void ApplyParams(const std::map<std::wstring, std::wstring>& options);

        static const UnitLog& Log();

        TextureSignal textureAddedSignal;
        TextureSignal textureRemovedSignal;

    protected:
        std::set<std::shared_ptr<Texture2D>> createdTextures;
        IRenderer* renderer;

    private:
        std::shared_ptr<Texture2D> newLoadTexture();
        void addDefaultAnimation(ITextureAnimations* animations, const std::wstring& name,
                                 const std::shared_ptr<Texture2D>& texture);
    };

    // A texture manager that keeps its textures in the named registry, for back ends that need
    // nothing else of it.
    class RegistryTextureManager : public TextureManager, public BaseManagerSharedPtr<BaseTexture>
    {
    public:
        explicit RegistryTextureManager(IRenderer* renderer) : TextureManager(renderer) {}

        std::weak_ptr<BaseTexture> GetBaseTexture(const std::wstring& name) override;
        std::weak_ptr<Texture2D> GetTexture2D(const std::wstring& name) override;
        // In registry (name) order.
        std::vector<std::weak_ptr<Texture2D>> GetAllTextures2D() override;
        bool AddTexture(std::shared_ptr<BaseTexture> texture) override;
    };
}
