#include "engine/render/IRenderer.h"

#include "engine/engine/Error.h"

namespace Engine
{
    IRenderer::IRenderer(MyEngine* engine, const std::wstring& name, DisplayBaseParams* params)
        : NamedObject(name), params(params), engine(engine)
    {
    }

    IRenderer::~IRenderer()
    {
        destroyedSignal.emit();
    }

    TextureManager* IRenderer::GetTextureManager() const
    {
        if (!textureManager)
            throw error(L"No Texturemanager assigned");
        return textureManager.get();
    }
}
