/*
 * Ties the renderer's installation to an object's lifetime: the constructor installs it, the
 * destructor uninstalls it.
 */
#include "plugins/d3d9/StaticInit.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "plugins/d3d9/D3D9Renderer.h"

namespace D3D9
{
    // display is declared before renderer, so it is already set when the renderer's initializer
    // reads it.
    StaticInitClass::StaticInitClass(Engine::MyEngine* engine)
        : display(engine->GetDisplay()),
          renderer(std::make_shared<D3D9Renderer>(engine, &display->GetParams()))
    {
        display->InstallRenderer(renderer);
    }

    StaticInitClass::~StaticInitClass()
    {
        display->UninstallRenderer(renderer);
    }
}
