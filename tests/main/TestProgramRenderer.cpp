#include "main/PluginRegistrar.h"

#include "engine/engine/Display.h"
#include "engine/engine/MyEngine.h"
#include "engine/render/IRenderer.h"
#include "game/mahjongg/StoryMahjonggGame.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <gtest/gtest.h>

TEST(ProgramRenderer, TheRegistrarInstallsTheDirect3D9RendererAndTheGameClearsEveryFrame)
{
    Platform::ResetWindowSystem();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    ASSERT_TRUE(display->HasRenderer());
    auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(display->GetRenderer());
    ASSERT_NE(renderer, nullptr);

    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(320, 240);
    mode.SetWindowSize(320, 240);
    ASSERT_TRUE(display->Init());
    ASSERT_NE(renderer->GetDevice(), nullptr);

    Engine::RTClearParams red;
    red.color = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    renderer->Clear(red);
    renderer->Present();
    ASSERT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).PixelARGB(10, 10), 0xFFFF0000u);

    {
        const Mahjongg::StoryMahjonggGame game;
        engine->renderSignal.emit(engine->GetRenderTimer());
    }
    EXPECT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).PixelARGB(10, 10), 0xFF000000u);

    engine->releasePluginsSignal.emit();
    EXPECT_FALSE(display->HasRenderer());
    Platform::ResetWindowSystem();
}
