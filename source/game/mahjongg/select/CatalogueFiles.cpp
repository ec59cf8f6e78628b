#include "game/mahjongg/select/CatalogueFiles.h"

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
            Engine::TextureManager* textures = engine->GetTextureManager();
            if (!textures)
                return;
            try
            {
                textures->Load(document, engine->GetAnimationManager(), Engine::TextureManager::GetBaseLoadParams());
            }
            catch (const Engine::error& failure)
            {
                MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Catalogue textures: ",
                                    failure.message);
            }
        });
        ForEachFileDocument(node, L"ANIMATION_FILE", [engine](const Engine::XML::Node& document) {
            if (Engine::AnimationManager* animations = engine->GetAnimationManager())
                animations->Load(document);
        });
    }
}
