#pragma once

namespace Engine
{
    class IRenderer;
    class TextureManager;

    // The renderer of the engine's display, or null while there is none (a headless tool or test,
    // or before the display made one). Code that goes on without a renderer asks here: reaching
    // it through GetRenderer throws an error, whose making writes a console line, on every load.
    IRenderer* InstalledRenderer();
    // That renderer's texture manager, or null (also while the renderer has none).
    TextureManager* InstalledTextureManager();
}
