/*
 * Fills a store of named animations from an XML tree and gives them out shared or cloned. Load
 * handles the textures before the animations, because frames look their textures up by name while
 * they are being built. The texture manager is only held weakly: it is made through the renderer
 * on first need or handed in from outside, and the renderer's destroyed signal drops it together
 * with the registered animations. AnimationManagerList searches several such stores for a name and
 * clones from the first that has it.
 */
#include "engine/anim/sprite/AnimationManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/InstalledRenderer.h"
#include "engine/render/texture/TextureLoadParams.h"
#include "engine/render/texture/TextureManager.h"

namespace Engine
{
    namespace
    {
        constexpr uint32_t kRendererPriority = 2147483647u;
    }

    const UnitLog& AnimationManager::Log()
    {
        // Never deleted, so destructors of other statics can still write to it.
        static const UnitLog* const log = new UnitLog(L"ANIMATION", L"Logs\\Animationmanager.log");
        return *log;
    }

    AnimationManager::AnimationManager() = default;

    AnimationManager::~AnimationManager()
    {
        // Release needs the handle while it is still set, so the reset comes second.
        TextureManagerRelease::Release(textureManager);
        textureManager.reset();
    }

    void AnimationManager::followRenderer(IRenderer* renderer)
    {
        if (!renderer)
            return;
        // One connection per renderer, however often the manager is handed one.
        renderer->destroyedSignal.disconnect(this);
        renderer->destroyedSignal.connect(this, &AnimationManager::onRendererDestroyed, kRendererPriority);
    }

    std::weak_ptr<TextureManager> AnimationManager::GetTextureManager(const bool& create)
    {
        // Expired covers both a manager that was never made and one that is gone. A live one is
        // returned whatever create says.
        if (create && textureManager.expired())
        {
            IRenderer* renderer = MyEngine::GetInstance()->GetRenderer();
            textureManager = renderer->CreateTextureManager();
            // Without this connection the manager would keep its animations after the renderer
            // that made their textures is gone.
            followRenderer(renderer);
        }
        return textureManager;
    }

    void AnimationManager::SetTextureManager(std::weak_ptr<TextureManager> manager)
    {
        const std::shared_ptr<TextureManager> handed = manager.lock();
        // Handing in the current manager again returns here, before the signal is connected anew.
        if (!handed || handed == textureManager.lock())
            return;
        textureManager = handed;
        followRenderer(handed->GetRenderer());
    }

    int32_t AnimationManager::onRendererDestroyed()
    {
        // Clearing removes the manager's own references; a caller that still holds an animation
        // keeps the object, but it can no longer be found by name.
        Clear();
        textureManager.reset();
        return 0;
    }

    void AnimationManager::loadTextures(const XML::Node& definitions, const TextureLoadParams& params)
    {
        // Without a renderer to make a texture manager, loading goes on without textures, as it
        // does for a file that can not be read.
        const auto noRenderer = [] {
            Log().Write(LogLevel::ERR, LogThreshold::L0, L"Engine::AnimationManager::Load",
                        L" no renderer for the textures!");
        };
        // A live texture manager is enough to go on, even with no renderer installed. The check
        // comes first so that GetTextureManager is not asked to make one without a renderer; the
        // catch below covers an Engine::error that still comes up.
        if (textureManager.expired() && !InstalledRenderer())
        {
            noRenderer();
            return;
        }
        const bool create = true;
        std::shared_ptr<TextureManager> manager;
        try
        {
            manager = GetTextureManager(create).lock();
        }
        catch (const Engine::error&)
        {
            noRenderer();
            return;
        }
        if (manager)
            manager->Load(definitions, this, params);
    }

    void AnimationManager::Load(const XML::Node& root)
    {
        // Definitions written inline load with the base parameters, those from separate files with
        // a default TextureLoadParams.
        if (const XML::Node* textures = root.FindChild(L"TEXTURES"))
            loadTextures(*textures, TextureManager::GetBaseLoadParams());
        if (const XML::Node* files = root.FindChild(L"TEXTURE_FILES"))
            for (const XML::Property& path : files->GetProperties())
            {
                XML::Node definitions;
                definitions.Load(path.GetValue());
                loadTextures(definitions, TextureLoadParams());
            }
        for (const XML::Node* fileNode : root.GetChildren(L"TEXTURE_FILE", false))
        {
            const File file(*fileNode);
            XML::Node definitions;
            // A file that does not load is passed over and the remaining ones are still read.
            if (definitions.Load(file))
                loadTextures(definitions, TextureLoadParams());
        }
        for (const XML::Node* element : root.GetChildren(L"ANIMATION_2D", false))
        {
            auto animation = std::make_shared<Animation2D>(std::wstring(), this);
            // Load has to run before Add, since Add is given nothing but the animation to take the
            // name from.
            animation->Load(*element);
            Add(animation);
        }
    }

    bool AnimationManager::AddDefaultAnimationFromTexture(const std::wstring& name, std::shared_ptr<Texture2D> texture)
    {
        const bool added = Add(std::make_shared<Animation2D>(name, std::move(texture), this));
        // Written even when the name was taken; only the return value tells the two cases apart.
        Log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::AnimationManager::AddDefaultAnimationFromTexture", L" ",
                    name);
        return added;
    }

    std::shared_ptr<Animation2D> AnimationManager::GetAnimation2D(const std::wstring& name)
    {
        std::shared_ptr<Animation2D> found = Get(name);
        if (!found)
            Log().Write(LogLevel::ERR, LogThreshold::L2, L"Engine::AnimationManager::GetAnimation2D", L" ", name,
                        L" not found!");
        return found;
    }

    std::shared_ptr<Animation2D> AnimationManager::CloneAnimation2D(const std::wstring& name)
    {
        // Uses Get and not GetAnimation2D, which would log an error for a missing name.
        const std::shared_ptr<Animation2D> found = Get(name);
        if (!found)
            return nullptr;
        Log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::AnimationManager::CloneAnimation2D", L" ",
                    found->GetName());
        // The clone is not added to the store, so a later Clear does not touch it.
        return std::shared_ptr<Animation2D>(found->Clone());
    }

    std::shared_ptr<Animation2D> AnimationManager::CreateAnimationFromTexture(const std::wstring& name,
                                                                              std::shared_ptr<Texture2D> texture)
    {
        Log().Write(LogLevel::DBG, LogThreshold::L3, L"Engine::AnimationManager::CreateAnimationFromTexture", L" ",
                    name);
        // Not passed to Add, so a name already in use does not matter and Get will not find this
        // animation.
        return std::make_shared<Animation2D>(name, std::move(texture), this);
    }

    AnimationManagerList::AnimationManagerList(const bool& addDefault)
    {
        if (addDefault)
            Add(MyEngine::GetInstance()->GetAnimationManager(), 0);
    }

    std::shared_ptr<Animation2D> AnimationManagerList::CloneAnimation2DFromList(std::shared_ptr<Animation2D>& out,
                                                                                const std::wstring& name) const
    {
        // Reset first, so a miss also empties whatever the caller had in out. On a hit, out and
        // the return value share the same clone.
        out.reset();
        for (const Entry& entry : managers)
            if (entry->manager && entry->manager->Get(name))
            {
                out = entry->manager->CloneAnimation2D(name);
                break;
            }
        return out;
    }
}
