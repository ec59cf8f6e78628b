/*
 * Loads the texture and animation files a catalogue names into the engine's managers, and clones
 * animations from there by name. Loading treats an engine error as a reason to log and go on, so a
 * catalogue can still be read where a manager is absent. Cloning depends on the loading having
 * been done before, and falls back to a second manager the caller may supply.
 */
#include "game/mahjongg/select/CatalogueFiles.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/render/texture/TextureManager.h"
#include "game/mahjongg/MahjonggLog.h"

namespace Mahjongg
{
    void LoadCatalogueMedia(const Engine::XML::Node& node)
    {
        Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
        ForEachFileDocument(node, L"TEXTURE_FILE", [engine](const Engine::XML::Node& document) {
            try
            {
                // Without a renderer there is no texture manager to take them.
                Engine::TextureManager* textures = engine->GetTextureManager();
                // The try surrounds one document, so a file that fails leaves the following ones
                // to load. An error from fetching the animation manager ends up in the same catch.
                textures->Load(document, engine->GetAnimationManager(), Engine::TextureManager::GetBaseLoadParams());
            }
            catch (const Engine::error& failure)
            {
                // Without a renderer, as in a tool or a test, there is nothing to load them into.
                MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Catalogue textures of ",
                                    document.GetFileName(), L" not loaded: ", failure.message);
            }
        });
        ForEachFileDocument(node, L"ANIMATION_FILE", [engine](const Engine::XML::Node& document) {
            try
            {
                engine->GetAnimationManager()->Load(document);
            }
            catch (const Engine::error& failure)
            {
                MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Catalogue animations of ",
                                    document.GetFileName(), L" not loaded: ", failure.message);
            }
        });
    }

    std::shared_ptr<Engine::Animation2D> CloneCatalogueAnimation(const std::wstring& name,
                                                                 Engine::AnimationManager* fallback)
    {
        // An entry without a picture is normal, so an empty name is answered before a manager is
        // asked.
        if (name.empty())
            return nullptr;
        std::shared_ptr<Engine::Animation2D> made;
        try
        {
            made = Engine::MyEngine::GetInstance()->GetAnimationManager()->CloneAnimation2D(name);
        }
        catch (const Engine::error&)
        {
            // No animation manager of the engine: only the fallback can have it.
        }
        // Reached both when the engine's manager threw and when it had no such animation; fallback
        // may be null.
        if (!made && fallback)
            made = fallback->CloneAnimation2D(name);
        return made;
    }
}
