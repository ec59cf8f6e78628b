#pragma once

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/ManagerList.h"
#include "engine/render/texture/ITextureAnimations.h"

#include <memory>
#include <string>

namespace Engine
{
    class IRenderer;
    class Texture2D;
    class TextureManager;
    struct TextureLoadParams;
    class UnitLog;

    // Keeps sprite animations by name, reads animation files with the textures they name into a
    // texture manager of its own, and hands animations out shared or as clones.
    class AnimationManager : public BaseManagerSharedPtr<Animation2D>, public ITextureAnimations
    {
    public:
        AnimationManager();
        AnimationManager(const AnimationManager&) = delete;
        AnimationManager& operator=(const AnimationManager&) = delete;
        // Gives the texture manager back to its renderer first.
        ~AnimationManager() override;

        // An animation file: TEXTURES, TEXTURE_FILES, TEXTURE_FILE, then every ANIMATION_2D. An
        // animation whose name is taken is dropped.
        void Load(const XML::Node& root);

        // A one-frame animation of the whole texture, registered; false when the name is taken.
        bool AddDefaultAnimationFromTexture(const std::wstring& name, std::shared_ptr<Texture2D> texture) override;
        // The registered animation itself, shared by every caller; logs when there is none.
        std::shared_ptr<Animation2D> GetAnimation2D(const std::wstring& name);
        // A copy of the registered animation that belongs to the caller alone; empty, and
        // silent, when there is none.
        std::shared_ptr<Animation2D> CloneAnimation2D(const std::wstring& name);
        // A one-frame animation of the whole texture, not registered.
        std::shared_ptr<Animation2D> CreateAnimationFromTexture(const std::wstring& name,
                                                                std::shared_ptr<Texture2D> texture);

        // With create, a texture manager is made through the engine's renderer when there is
        // none (Engine::error without a renderer).
        std::weak_ptr<TextureManager> GetTextureManager(const bool& create);
        // A live manager other than the current one replaces it; anything else changes nothing.
        void SetTextureManager(std::weak_ptr<TextureManager> manager);
        // The renderer goes: its textures go with it, and so do the animations that show them.
        int32_t onRendererDestroyed();

        static const UnitLog& Log();

    private:
        void followRenderer(IRenderer* renderer);
        void loadTextures(const XML::Node& definitions, const TextureLoadParams& params);

        std::weak_ptr<TextureManager> textureManager;
    };

    // The animation managers a user clones from, asked in priority order.
    class AnimationManagerList : public ManagerList<AnimationManager>
    {
    public:
        // With addDefault the engine's default animation manager comes in with priority 0.
        explicit AnimationManagerList(const bool& addDefault);

        // A clone from the first manager that has the name; empty when none has it.
        std::shared_ptr<Animation2D> CloneAnimation2DFromList(std::shared_ptr<Animation2D>& out,
                                                              const std::wstring& name) const;
    };
}
