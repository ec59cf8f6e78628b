#pragma once

#include "engine/engine/core/Signals.h"
#include "main/PluginRecord.h"

#include <memory>

namespace Engine
{
    class MyEngine;
}

// The static plug-in registrar. The back ends are linked into the program and reach the engine
// only through it: it answers the engine's three plug-in signals by creating the back ends'
// install records (each record installs its back end when it is made and uninstalls it when it
// goes) and by dropping them again, in a fixed order, when the engine releases its plug-ins.
class STATIC_INIT : public SigSlot::has_slots<SigSlot::multi_threaded_local>
{
public:
    // Takes the engine (making it on first use) and connects to its plug-in signals.
    STATIC_INIT();
    ~STATIC_INIT() override;

    STATIC_INIT(const STATIC_INIT&) = delete;
    STATIC_INIT& operator=(const STATIC_INIT&) = delete;

    // The file-system types: the folder (NATIVE), then GOB archives.
    int32_t onRegisterFileSystems();
    // The window, input, sound, renderer and font back ends, in that order.
    int32_t onRegisterPlugins();
    // Drops the records, so the back ends go in the order font, renderer, sound, input, GOB type,
    // window, NATIVE type: the window outlives the renderer and the inputs that draw into and
    // listen to it, and archives go before the folders they may lie in.
    int32_t onReleasePlugins();

private:
    Engine::MyEngine* engine;
    std::shared_ptr<WinFS::StaticInitClass> winFS;
    std::shared_ptr<GOBFS::StaticInitClass> gobFS;
    std::shared_ptr<Input::StaticInitClass> input;
    std::shared_ptr<WinDesktop::StaticInitClass> winDesktop;
    std::shared_ptr<D3D9::StaticInitClass> d3d9;
    std::shared_ptr<OpenAL::StaticInitClass> openAL;
    std::shared_ptr<Font::StaticInitClass> font;
};
