/*
 * Checks the renderer base class through a fake back end that logs each hook as a short text. The
 * tests call the public setters and compare the log, which proves both which hook ran and in what
 * order. They cover current and default states, reapplying states after a mode change, the lists
 * that own created objects, and the order of signals on suspend, resume and destruction. The last
 * test looks at the base post-process renderer, which accepts calls but draws nothing.
 */
#include "engine/render/IRenderer.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/render/IPostProcessRenderer.h"

#include "support/ErrorMessage.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Calls = std::vector<std::wstring>;

using TestSupport::ErrorMessageOf;

namespace
{
    // The parameters are declared before the renderer, which keeps a pointer to them, and the log
    // reference comes last because it refers into the renderer.
    class IRendererTest : public ::testing::Test
    {
    protected:
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params};
        Calls& calls = renderer.log.calls;
    };
}

TEST_F(IRendererTest, AccessorsThrowForMissingObjectsButTheEmptyPostProcessRendererIsThere)
{
    EXPECT_EQ(ErrorMessageOf([&] { renderer.GetSprite(); }), L"No Sprite assigned");
    EXPECT_EQ(ErrorMessageOf([&] { renderer.GetTextureManager(); }), L"No Texturemanager assigned");
    EXPECT_EQ(ErrorMessageOf([&] { renderer.GetRenderTargetManager(); }), L"No RenderTargetManager assigned");

    // Unlike the three objects above, this one exists without being installed, so callers need no
    // null check but have to ask IsReady.
    Engine::IPostProcessRenderer* post = renderer.GetPostProcessRenderer();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->GetName(), L"EMPTY");
    EXPECT_FALSE(post->IsReady());

    renderer.InstallTextureManager();
    EXPECT_EQ(renderer.GetTextureManager()->GetRenderer(), &renderer);
    EXPECT_EQ(renderer.GetName(), L"FAKERENDERER");
    EXPECT_EQ(renderer.GetDisplayParams(), &params);
}

TEST_F(IRendererTest, AnEmptyStateResetsToTheBackEndsDefaults)
{
    renderer.SetBlendState(nullptr);
    renderer.SetRasterizerState(nullptr);
    renderer.SetDepthStencilState(5, nullptr);
    // The stencil reference 5 does not show up: with an empty state the default depth hook runs
    // instead of the one that logs a reference.
    EXPECT_EQ(calls, (Calls{L"default blend", L"default raster", L"default depth"}));
    EXPECT_EQ(renderer.GetBlendState(), nullptr);
    EXPECT_EQ(renderer.GetRasterizerState(), nullptr);
    EXPECT_EQ(renderer.GetDepthStencilState(), nullptr);
}

TEST_F(IRendererTest, AStateBecomesCurrentAndIsApplied)
{
    // The create methods return weak pointers; the renderer's list owns the state, and lock()
    // gives the test a share of it.
    const auto blend = renderer.CreateBlendState().lock();
    const auto depth = renderer.CreateDepthStencilState().lock();
    renderer.SetBlendState(blend);
    renderer.SetDepthStencilState(3, depth);
    EXPECT_EQ(calls, (Calls{L"blend", L"depth 3"}));
    EXPECT_EQ(renderer.GetBlendState(), blend);
    EXPECT_EQ(renderer.GetDepthStencilState(), depth);
    // The reference is remembered in the state object itself, which is what lets a later mode
    // change apply it again.
    EXPECT_EQ(depth->lastStencilRef, 3);
}

TEST_F(IRendererTest, ANewDefaultTakesEffectOnlyWhereTheOldDefaultWasCurrent)
{
    const auto first = renderer.CreateBlendState().lock();
    const auto second = renderer.CreateBlendState().lock();
    const auto other = renderer.CreateBlendState().lock();

    // Nothing current and no default: both empty, so the new default is applied at once.
    renderer.SetDefaultBlendState(first);
    EXPECT_EQ(renderer.GetBlendState(), first);

    // The old default is current: the new one replaces it.
    renderer.SetDefaultBlendState(second);
    EXPECT_EQ(renderer.GetBlendState(), second);

    // Another state is current: the default is only stored.
    renderer.SetBlendState(other);
    // Clearing the log here makes the check below speak only about SetDefaultBlendState: storing a
    // default must not touch the device while another state is current.
    calls.clear();
    renderer.SetDefaultBlendState(first);
    EXPECT_EQ(renderer.GetBlendState(), other);
    EXPECT_TRUE(calls.empty());

    // An empty state now falls back to the stored default.
    renderer.SetBlendState(nullptr);
    EXPECT_EQ(renderer.GetBlendState(), first);
    EXPECT_EQ(calls, Calls{L"blend"});

    const auto raster = renderer.CreateRasterizerState().lock();
    renderer.SetDefaultRasterizerState(raster);
    EXPECT_EQ(renderer.GetRasterizerState(), raster);
}

TEST_F(IRendererTest, SetModeBeforeInitialisationChangesNothing)
{
    const Engine::DisplayModeFullscreen mode;
    // The empty log shows that the call is turned away before the back end's own setMode hook
    // runs.
    EXPECT_FALSE(renderer.SetMode(mode, nullptr));
    EXPECT_TRUE(calls.empty());
}

TEST_F(IRendererTest, SetModeReappliesTheStatesTheDeviceLost)
{
    renderer.SetInitialised(true);
    int resets = 0;
    // A local struct cannot use the variables of the function around it, so the counter is handed
    // over as a pointer.
    struct Counter : SigSlot::has_slots<>
    {
        int* count;
        int32_t onReset()
        {
            ++*count;
            return 0;
        }
    } counter;
    counter.count = &resets;
    renderer.deviceResetSignal.connect(&counter, &Counter::onReset);

    const Engine::DisplayModeFullscreen mode;
    EXPECT_TRUE(renderer.SetMode(mode, nullptr));
    // The device's mode has to be set first, since states applied before it would be lost with the
    // reset. With nothing current, the three defaults are applied.
    EXPECT_EQ(calls, (Calls{L"setMode", L"default blend", L"default raster", L"default depth"}));
    EXPECT_EQ(resets, 1);

    // A current depth-stencil state comes back with the reference of its last use, not with -1.
    const auto depth = renderer.CreateDepthStencilState().lock();
    const auto blend = renderer.CreateBlendState().lock();
    renderer.SetDepthStencilState(7, depth);
    // No blend state was current, so the new default also becomes current; that is why the next
    // log shows "blend" and not "default blend".
    renderer.SetDefaultBlendState(blend);
    calls.clear();
    EXPECT_TRUE(renderer.SetMode(mode, nullptr));
    EXPECT_EQ(calls, (Calls{L"setMode", L"blend", L"default raster", L"depth 7"}));

    renderer.setModeSucceeds = false;
    calls.clear();
    EXPECT_FALSE(renderer.SetMode(mode, nullptr));
    // After a failed mode change no state is applied again.
    EXPECT_EQ(calls, Calls{L"setMode"});
}

TEST_F(IRendererTest, ReleaseRemovesTheObjectFromItsList)
{
    const std::weak_ptr<Engine::BlendState> kept = renderer.CreateBlendState();
    const std::weak_ptr<Engine::BlendState> released = renderer.CreateBlendState();
    EXPECT_EQ(renderer.BlendStateCount(), 2u);
    renderer.ReleaseBlendState(released);
    EXPECT_EQ(renderer.BlendStateCount(), 1u);
    // The list held the last strong reference, so releasing ends the object's life at once; the
    // other state is untouched.
    EXPECT_TRUE(released.expired());
    EXPECT_FALSE(kept.expired());

    const auto manager = renderer.CreateTextureManager();
    EXPECT_EQ(renderer.TextureManagerCount(), 1u);
    renderer.ReleaseTextureManager(manager);
    EXPECT_EQ(renderer.TextureManagerCount(), 0u);
}

TEST(IRenderer, TheEnginesSuspendAndResumeRunTheHookBeforeTheRenderersSignal)
{
    Engine::DisplayBaseParams params;
    Fakes::Renderer renderer(&params, Engine::MyEngine::GetInstance());
    Calls& calls = renderer.log.calls;
    struct Listener : SigSlot::has_slots<>
    {
        Calls* calls;
        int32_t onSuspend()
        {
            calls->push_back(L"suspended");
            return 0;
        }
        int32_t onResume()
        {
            calls->push_back(L"resumed");
            return 0;
        }
    } listener;
    listener.calls = &calls;
    renderer.suspendSignal.connect(&listener, &Listener::onSuspend);
    renderer.resumeSignal.connect(&listener, &Listener::onResume);
    // A later slot of the engine's signal still runs: the renderer does not stop the emission.
    Engine::MyEngine::GetInstance()->suspendSignal.connect(&listener, &Listener::onSuspend, 0xFFFFFFFF);

    // Expected on suspend: the hook, the renderer's own signal, then the engine's late slot, which
    // gives "suspended" twice. The listener is not connected to the engine's resume signal, so
    // "resumed" appears once.
    Engine::MyEngine::GetInstance()->suspendSignal.emit();
    Engine::MyEngine::GetInstance()->resumeSignal.emit();
    EXPECT_EQ(calls, (Calls{L"onSuspend", L"suspended", L"suspended", L"onResume", L"resumed"}));
}

TEST(IRenderer, TheDestroyedSignalComesFirst)
{
    Engine::DisplayBaseParams params;
    struct Listener : SigSlot::has_slots<>
    {
        bool postProcessAlive = false;
        std::weak_ptr<Engine::BlendState> state;
        int32_t onDestroyed()
        {
            // What is recorded is whether the blend state still exists while the signal runs:
            // listeners may still use the renderer's objects at that moment.
            postProcessAlive = !state.expired();
            return 0;
        }
    } listener;
    {
        // The inner block ends the renderer's life before the listener's, so the slot can run and
        // its result can be read afterwards.
        Fakes::Renderer renderer(&params);
        listener.state = renderer.CreateBlendState();
        renderer.destroyedSignal.connect(&listener, &Listener::onDestroyed);
    }
    EXPECT_TRUE(listener.postProcessAlive);
    EXPECT_TRUE(listener.state.expired());
}

TEST(IPostProcessRenderer, TheBaseClassDrawsNothing)
{
    Engine::IPostProcessRenderer post(L"EMPTY");
    EXPECT_TRUE(post.Init());
    EXPECT_FALSE(post.IsReady());
    // SetEffect returns the name it replaces, so the first call gives an empty text and the second
    // gives BLUR.
    EXPECT_EQ(post.SetEffect(L"BLUR"), L"");
    EXPECT_EQ(post.SetEffect(L"GLOW"), L"BLUR");
    EXPECT_EQ(post.GetEffectName(), L"GLOW");
    EXPECT_FALSE(post.SetFloat(L"g_Strength", 1.0f));
    EXPECT_FALSE(post.SetTexture(L"g_Texture", nullptr, true));
    EXPECT_FALSE(post.Clear(Engine::RTClearParams()));
    EXPECT_TRUE(post.Draw({}, {}, {}));

    post.SetScreenSize({1920, 1080});
    post.SetLastScreenSize({960, 540});
    EXPECT_EQ(post.GetScreenSize(), cml::vector2i(1920, 1080));
    EXPECT_EQ(post.GetLastScreenSize(), cml::vector2i(960, 540));
}
