#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "plugins/d3d9/StaticInit.h"
#include "plugins/filesystems/StaticInit.h"
#include "plugins/freetype/StaticInit.h"
#include "plugins/openal/StaticInit.h"
#include "plugins/windesktop/StaticInit.h"

STATIC_INIT::STATIC_INIT()
    : engine(Engine::MyEngine::GetInstance())
{
    engine->registerFileSystemsSignal.connect(this, &STATIC_INIT::onRegisterFileSystems, 0x7FFFFFFF);
    engine->registerPluginsSignal.connect(this, &STATIC_INIT::onRegisterPlugins, 0x7FFFFFFF);
    engine->releasePluginsSignal.connect(this, &STATIC_INIT::onReleasePlugins, 0x7FFFFFFF);
}

STATIC_INIT::~STATIC_INIT()
{
    onReleasePlugins();
}

int32_t STATIC_INIT::onRegisterFileSystems()
{
    // A record made again would find its type taken, and the old one would then take the type
    // away with it: each is made once until released.
    if (!winFS)
        winFS = std::make_shared<WinFS::StaticInitClass>();
    if (!gobFS)
        gobFS = std::make_shared<GOBFS::StaticInitClass>();
    return false;
}

int32_t STATIC_INIT::onRegisterPlugins()
{
    // The inputs listen to the window, so it comes first.
    if (!winDesktop)
        winDesktop = std::make_shared<WinDesktop::StaticInitClass>(engine);
    if (!input)
        input = std::make_shared<Input::StaticInitClass>(engine);
    if (!openAL)
        openAL = std::make_shared<OpenAL::StaticInitClass>(engine);
    if (!d3d9)
        d3d9 = std::make_shared<D3D9::StaticInitClass>(engine);
    // The font factory's atlas textures come from the renderer, so it comes last.
    if (!font)
        font = std::make_shared<Font::StaticInitClass>(engine);
    return false;
}

int32_t STATIC_INIT::onReleasePlugins()
{
    font.reset();
    d3d9.reset();
    openAL.reset();
    input.reset();
    gobFS.reset();
    winDesktop.reset();
    winFS.reset();
    return false;
}
