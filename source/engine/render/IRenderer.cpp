/*
 * Holds the renderer logic that does not depend on a back end: access to the shared drawers and
 * managers, the choice of render states, and the passing on of engine suspend and resume. Each
 * kind of state has a current and a default object, and with neither set the back end's built-in
 * defaults are applied. Setting an empty state leads to the reset path, which makes the default
 * object current. After a mode change the same order of preference is used to apply the states
 * again.
 */
#include "engine/render/IRenderer.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/render/IPostProcessRenderer.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/target/RenderTarget.h"
#include "engine/render/texture/TextureManager.h"

namespace Engine
{
    namespace
    {
        // Turns an empty pointer into an exception, so the getters never return null. Ownership
        // stays with the member, so the raw pointer is good just as long as the renderer keeps
        // that object.
        template <typename T>
        T* required(const std::shared_ptr<T>& object, const wchar_t* missing)
        {
            if (!object)
                throw error(missing);
            return object.get();
        }
    }

    IRenderer::IRenderer(MyEngine* engine, const std::wstring& name, DisplayBaseParams* params)
        : NamedObject(name), params(params), postProcessRenderer(std::make_shared<IPostProcessRenderer>(L"EMPTY")),
          engine(engine)
    {
        // Without an engine there are no signals to follow, so suspend and resume then have to be
        // called directly.
        if (!engine)
            return;
        engine->suspendSignal.connect(this, &IRenderer::onEngineSuspend, 0x7FFFFFFF);
        engine->resumeSignal.connect(this, &IRenderer::onEngineResume, 0x7FFFFFFF);
    }

    IRenderer::~IRenderer()
    {
        // The back end's part of the object is already destroyed here, so slots must not call its
        // virtual methods; the members of this base class are still alive.
        destroyedSignal.emit();
    }

    bool IRenderer::GetDesktopResolution(cml::vector2i&, cml::vector2i&)
    {
        return false;
    }

    ISprite* IRenderer::GetSprite() const
    {
        return required(sprite, L"No Sprite assigned");
    }

    IPostProcessRenderer* IRenderer::GetPostProcessRenderer() const
    {
        return required(postProcessRenderer, L"No PostProcessRenderer assigned");
    }

    TextureManager* IRenderer::GetTextureManager() const
    {
        return required(textureManager, L"No Texturemanager assigned");
    }

    RenderTargetManager* IRenderer::GetRenderTargetManager() const
    {
        return required(renderTargetManager, L"No RenderTargetManager assigned");
    }

    bool IRenderer::SetMode(const DisplayModeFullscreen& mode, IWindow* window)
    {
        if (!initialised)
            return false;
        // On failure the states are left as they are. They are applied after the call because the
        // device reset inside it discards them.
        if (!setModeImpl(mode, window))
            return false;
        applyBlendState();
        applyRasterizerState();
        applyDepthStencilState();
        return true;
    }

    // Unlike ResetBlendState, this leaves currentBlendState untouched, so a mode change does not
    // alter what GetBlendState returns.
    void IRenderer::applyBlendState()
    {
        if (currentBlendState)
            currentBlendState->Apply();
        else if (defaultBlendState)
            defaultBlendState->Apply();
        else
            ApplyDefaultBlendState();
    }

    void IRenderer::applyRasterizerState()
    {
        if (currentRasterizerState)
            currentRasterizerState->Apply();
        else if (defaultRasterizerState)
            defaultRasterizerState->Apply();
        else
            ApplyDefaultRasterizerState();
    }

    void IRenderer::applyDepthStencilState()
    {
        if (currentDepthStencilState)
            currentDepthStencilState->Apply(currentDepthStencilState->lastStencilRef);
        else if (defaultDepthStencilState)
            defaultDepthStencilState->Apply(stencilRef);
        else
            ApplyDefaultDepthStencilState();
    }

    void IRenderer::SetDepthStencilState(const int32_t& reference, std::shared_ptr<DepthStencilState> state)
    {
        if (!state)
        {
            // The given reference is dropped here: a call with 5 and an empty state applies the
            // default object with stencilRef, which starts at -1, not with 5.
            ResetDepthStencilState();
            return;
        }
        currentDepthStencilState = std::move(state);
        currentDepthStencilState->Apply(reference);
    }

    void IRenderer::SetBlendState(std::shared_ptr<BlendState> state)
    {
        if (!state)
        {
            ResetBlendState();
            return;
        }
        currentBlendState = std::move(state);
        currentBlendState->Apply();
    }

    void IRenderer::SetRasterizerState(std::shared_ptr<RasterizerState> state)
    {
        if (!state)
        {
            ResetRasterizerState();
            return;
        }
        currentRasterizerState = std::move(state);
        currentRasterizerState->Apply();
    }

    void IRenderer::SetDefaultBlendState(std::shared_ptr<BlendState> state)
    {
        // The old default is kept for the comparison that follows. If both it and the current
        // state are empty they compare equal, so a first default takes effect at once. If another
        // state is current, the new default is just stored until the next reset.
        const std::shared_ptr<BlendState> oldDefault = std::exchange(defaultBlendState, std::move(state));
        if (currentBlendState == oldDefault)
            ResetBlendState();
    }

    void IRenderer::SetDefaultRasterizerState(std::shared_ptr<RasterizerState> state)
    {
        const std::shared_ptr<RasterizerState> oldDefault = std::exchange(defaultRasterizerState, std::move(state));
        // Resetting clears the current state and picks up the default stored just above, so the
        // swap has to come first.
        if (currentRasterizerState == oldDefault)
            ResetRasterizerState();
    }

    void IRenderer::ResetDepthStencilState()
    {
        currentDepthStencilState.reset();
        if (!defaultDepthStencilState)
        {
            ApplyDefaultDepthStencilState();
            return;
        }
        // The default object itself becomes current, which is how SetDefaultBlendState and
        // SetDefaultRasterizerState can later recognise, for their kinds, that the default was in
        // use.
        currentDepthStencilState = defaultDepthStencilState;
        currentDepthStencilState->Apply(stencilRef);
    }

    void IRenderer::ResetBlendState()
    {
        currentBlendState.reset();
        if (!defaultBlendState)
        {
            ApplyDefaultBlendState();
            return;
        }
        currentBlendState = defaultBlendState;
        currentBlendState->Apply();
    }

    void IRenderer::ResetRasterizerState()
    {
        currentRasterizerState.reset();
        if (!defaultRasterizerState)
        {
            ApplyDefaultRasterizerState();
            return;
        }
        currentRasterizerState = defaultRasterizerState;
        currentRasterizerState->Apply();
    }

    int32_t IRenderer::onEngineSuspend()
    {
        // The back end's own hook runs before the listeners are told, and onEngineResume keeps the
        // same order.
        onSuspend();
        suspendSignal.emit();
        return 0;
    }

    int32_t IRenderer::onEngineResume()
    {
        onResume();
        resumeSignal.emit();
        return 0;
    }
}
