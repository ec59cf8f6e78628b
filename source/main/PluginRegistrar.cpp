#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"

STATIC_INIT::STATIC_INIT() : engine(Engine::MyEngine::GetInstance())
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
        winFS = std::make_shared<WinFS::StaticInitClass>(Plugins::InstallFolderFiles, engine);
    if (!gobFS)
        gobFS = std::make_shared<GOBFS::StaticInitClass>(Plugins::InstallArchiveFiles, engine);
    return false;
}

int32_t STATIC_INIT::onRegisterPlugins()
{
    // The inputs listen to the window, so it comes first.
    if (!winDesktop)
        winDesktop = std::make_shared<WinDesktop::StaticInitClass>(Plugins::InstallDesktopWindow, engine);
    if (!input)
        input = std::make_shared<Input::StaticInitClass>(Plugins::InstallWindowsInputs, engine);
    if (!openAL)
        openAL = std::make_shared<OpenAL::StaticInitClass>(Plugins::InstallOpenALSound, engine);
    if (!d3d9)
        d3d9 = std::make_shared<D3D9::StaticInitClass>(Plugins::InstallD3D9Renderer, engine);
    // The font factory's atlas textures come from the renderer, so it comes last.
    if (!font)
        font = std::make_shared<Font::StaticInitClass>(Plugins::InstallFreetypeFonts, engine);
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
