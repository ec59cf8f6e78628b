#include "engine/render/display/InstalledRenderer.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"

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

    IRenderer* InstalledRenderer()
    {
        try
        {
            const Display* const display = MyEngine::GetInstance()->GetDisplay();
            return display->HasRenderer() ? display->GetRenderer() : nullptr;
        }
        catch (const error&)
        {
            return nullptr;
        }
    }

    TextureManager* InstalledTextureManager()
    {
        IRenderer* const renderer = InstalledRenderer();
        if (!renderer)
            return nullptr;
        // A renderer that has not made its manager yet says so with an error.
        try
        {
            return renderer->GetTextureManager();
        }
        catch (const error&)
        {
            return nullptr;
        }
    }
}
