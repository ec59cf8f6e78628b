#pragma once

#include "engine/engine/Object.h"
#include "engine/engine/Signals.h"

#include <memory>
#include <string>

namespace Engine
{
    class DisplayBaseParams;
    class MyEngine;
    class TextureManager;

    // The renderer plug-in. The display installs one, initialises it when the window exists and
    // ticks it every render step.
    class IRenderer : public NamedObject
    {
    public:
        IRenderer(MyEngine* engine, const std::wstring& name, DisplayBaseParams* params);
        ~IRenderer() override;

        // Called by the display every render step.
        virtual void Update(const float& elapsedSeconds) = 0;
        // Creates the device for the display's current mode and window; sets the initialised flag.
        virtual bool initImpl() = 0;

        // Throws Engine::error "No Texturemanager assigned" when there is none.
        TextureManager* GetTextureManager() const;

        bool IsInitialised() const { return initialised; }

        // Emitted first thing in the destructor.
        SigSlot::signal0<SigSlot::multi_threaded_local> destroyedSignal;
        // Emitted by the display once initImpl succeeded.
        SigSlot::signal0<SigSlot::multi_threaded_local> initialisedSignal;

    protected:
        DisplayBaseParams* params;
        bool initialised = false;
        std::shared_ptr<TextureManager> textureManager;
        MyEngine* engine;
    };
}
