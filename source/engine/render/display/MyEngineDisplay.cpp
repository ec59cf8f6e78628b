#include "engine/engine/app/MyEngine.h"

#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"

// The engine's getters that reach through the display.
namespace Engine
{
    IRenderer* MyEngine::GetRenderer() const
    {
        return GetDisplay()->GetRenderer();
    }

    TextureManager* MyEngine::GetTextureManager() const
    {
        return GetDisplay()->GetRenderer()->GetTextureManager();
    }
}
