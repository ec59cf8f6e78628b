#include "game/mahjongg/StoryMahjonggGame.h"

#include "engine/engine/app/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/render/BaseTexture.h"
#include "engine/render/IRenderer.h"
#include "engine/render/TextureSettings.h"
#include "platform/win32/Clock.h"

namespace Mahjongg
{
    // The managers, screens and the texture quality slot join as the subsystems they rest on
    // (textures, renderer, post-processing, profiles) come into the engine.
    StoryMahjonggGame::StoryMahjonggGame()
    {
        Engine::TextureSettings::ACTIVE_AUTO_SUSPEND_SLOTS &= ~kKeptTextureSlot;
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        engine->renderSignal.connect(this, &StoryMahjonggGame::onRender, 0x7FFFFFFF);
        qualityTimer = engine->GetUpdateTimer().CreateTimerSlot(L"TEXTURE_QUALITY");
        if (qualityTimer)
        {
            qualityTimer->fired.connect(this, &StoryMahjonggGame::onQualityTimer, 0x7FFFFFFF);
            qualityTimer->Start(kQualityPeriod);
        }
    }

    StoryMahjonggGame::~StoryMahjonggGame()
    {
        if (qualityTimer)
            Engine::MyEngine::GetInstance()->GetUpdateTimer().Remove(qualityTimer);
    }

    int32_t StoryMahjonggGame::onQualityTimer(Engine::TimerSlot& slot, double /*overshoot*/)
    {
        Engine::BaseTexture::Clock = static_cast<uint32_t>(GetTickCount());
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        try
        {
            engine->GetRenderer()->autoSuspendCheckSignal.emit();
        }
        catch (const Engine::error&)
        {
            // No renderer yet: nothing to suspend.
        }
        slot.Start(kQualityPeriod);
        return 0;
    }

    int32_t StoryMahjonggGame::onRender(Engine::Timer& /*timer*/)
    {
        // Until the screens draw into it, a frame is the cleared back buffer.
        Engine::IRenderer* const renderer = Engine::MyEngine::GetInstance()->GetRenderer();
        Engine::RTClearParams clear;
        clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        clear.clearDepth = true;
        clear.clearStencil = true;
        renderer->Clear(clear);
        renderer->BeginScene();
        renderer->EndScene();
        renderer->Present();
        return 0;
    }
}
