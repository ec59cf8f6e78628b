/*
 * Keeps the record of which render target sits in which slot and passes changes on to the device.
 * A binding lives in three places that have to change together: the target pointers in the current
 * state, its boundMask and the target's own boundSlot. Bind, unBind and UnBindAll edit them, then
 * either call the back end's ApplyChanges or leave changesPending set. The manager owns what it
 * creates through its lists and hands out weak pointers. A target reaches its own shared pointer
 * through a component, which Unload needs to unbind itself.
 */
#include "engine/render/target/RenderTarget.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/target/RenderToTexture.h"
#include "engine/render/SharedThisPtrComponent.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        template <typename T>
        bool releaseFrom(std::vector<std::shared_ptr<T>>& list, const std::weak_ptr<T>& object)
        {
            // This reference outlasts the erase, so if the list held the last other one, the
            // destructor runs after the list is consistent again. That matters for
            // RenderToTexture, whose destructor calls back into the manager.
            const std::shared_ptr<T> held = object.lock();
            if (!held)
                return false;
            return std::erase(list, held) > 0;
        }

        // An absent key reads as false, so loading a target again does not inherit the flag from
        // the earlier description.
        bool readBool(const XML::Node& node, const wchar_t* key)
        {
            bool value = false;
            node.GetAttributeValue(value, key);
            return value;
        }
    }

    // ---- RenderTarget ----

    RenderTarget::RenderTarget(IRenderer* renderer, RenderTargetManager* manager, const std::wstring& name)
        : NamedObject(name), renderer(renderer), manager(manager)
    {
    }

    void RenderTarget::Load(const XML::Node& node)
    {
        Object::Load(node);
        loadParams(node);
    }

    bool RenderTarget::loadParams(const XML::Node& node)
    {
        const Texture2DInfo info(node);
        const bool suspendAble = readBool(node, L"SUSPEND_ABLE");
        if (readBool(node, L"DEPTH_STENCIL"))
            return CreateDepthStencil(info, suspendAble);
        return Create(info, suspendAble);
    }

    Texture2DInfo RenderTarget::GetInfo() const
    {
        // The target does not own its texture; once that is gone, callers get the default
        // description rather than an error.
        if (const std::shared_ptr<Texture2D> held = texture.lock())
            return held->GetInfo2D();
        return Texture2DInfo();
    }

    void RenderTarget::Unload()
    {
        // unBind applies at once, so the device is told to let go of the surface before
        // releaseImpl frees it. It finds the target by comparing shared pointers, hence GetShared.
        if (IsBound() && manager)
            if (const std::shared_ptr<RenderTarget> self = GetShared())
                manager->unBind(self);
        created = false;
        releaseImpl();
    }

    std::shared_ptr<RenderTarget> RenderTarget::GetShared() const
    {
        if (!HasComponent<SharedThisPtrComponent<RenderTarget>>())
            return nullptr;
        return GetComponent<SharedThisPtrComponent<RenderTarget>>()->GetShared();
    }

    // ---- RenderTargetManagerState ----

    RenderTargetManagerState::RenderTargetManagerState(int32_t slotCount)
        : slotCount(slotCount), colourTargets(static_cast<size_t>(std::max(slotCount, 0)))
    {
    }

    std::shared_ptr<RenderTargetManagerState> RenderTargetManagerState::Copy() const
    {
        // Copies exactly this class. A back end that extends the state has to override Copy, or
        // its added fields are sliced off.
        return std::make_shared<RenderTargetManagerState>(*this);
    }

    // ---- RenderTargetManager ----

    RenderTargetManager::RenderTargetManager(IRenderer* renderer) : renderer(renderer)
    {
    }

    RenderTargetManager::~RenderTargetManager()
    {
        // The render-to-texture objects release their targets from renderTargets only while the
        // manager lives; here they find it gone, so the order of the lists does not matter.
        renderToTextures.clear();
        renderTargets.clear();
        // A target that is still bound is held by the state as well, so it outlives the list above
        // and loses that reference here.
        state.reset();
    }

    std::weak_ptr<RenderTarget> RenderTargetManager::CreateRenderTarget()
    {
        std::shared_ptr<RenderTarget> target(newRenderTargetImpl());
        if (!target)
            return {};
        // Gives the target access to the ownership created above; without the component GetShared
        // returns null and Unload cannot unbind.
        target->AddComponent(new SharedThisPtrComponent<RenderTarget>(target, target.get()));
        renderTargets.push_back(target);
        return target;
    }

    bool RenderTargetManager::ReleaseRenderTarget(std::weak_ptr<RenderTarget> target)
    {
        return releaseFrom(renderTargets, target);
    }

    std::weak_ptr<RenderToTexture> RenderTargetManager::CreateRenderToTexture()
    {
        if (!HasComponent<SharedThisPtrComponent<RenderTargetManager>>())
            return {};
        const std::shared_ptr<RenderTargetManager> self =
            GetComponent<SharedThisPtrComponent<RenderTargetManager>>()->GetShared();
        if (!self)
            return {};
        // The constructor calls back into CreateRenderTarget for its own targets. That grows
        // renderTargets, not the list being extended here.
        renderToTextures.push_back(std::make_shared<RenderToTexture>(self));
        return renderToTextures.back();
    }

    bool RenderTargetManager::ReleaseRenderToTexture(std::weak_ptr<RenderToTexture> object)
    {
        return releaseFrom(renderToTextures, object);
    }

    bool RenderTargetManager::Bind(std::shared_ptr<RenderTarget> target, const unsigned slot, const bool applyNow)
    {
        return Bind(std::vector<Binding>{{std::move(target), slot}}, applyNow);
    }

    bool RenderTargetManager::Bind(const std::vector<Binding>& bindings, const bool applyNow)
    {
        const ProfilerEventScope event(L"RenderTargetManager::Bind");
        if (!state)
            return false;
        // Entries are handled in order, each seeing the result of the one before, so a swap works.
        // With A in slot 0 and B in slot 1, {A,1} moves A and evicts B (mask 11 to 10 in binary),
        // then {B,0} puts B into the empty slot 0 (mask 11).
        for (const auto& [target, slot] : bindings)
        {
            if (!target || !target->IsCreated())
                continue;
            if (target->IsDepthStencil())
            {
                if (state->depthStencilTarget == target)
                    continue;
                if (state->depthStencilTarget)
                    SetBoundSlot(*state->depthStencilTarget, RenderTarget::NotBound);
                state->depthStencilTarget = target;
                state->boundMask |= RenderTargetManagerState::DepthStencilBit;
                SetBoundSlot(*target, RenderTarget::DepthStencilSlot);
                continue;
            }
            // slotCount is stored as given, so a negative count is raised to 0 before the cast;
            // cast directly, -1 would become a huge limit and let the index run past the array.
            if (slot >= static_cast<unsigned>(std::max(state->slotCount, 0)))
                continue;
            std::shared_ptr<RenderTarget>& held = state->colourTargets[slot];
            if (held == target)
                continue;
            // A target records a single slot, so it has to leave its old one before taking the new
            // one. Moving it from slot 2 to an empty slot 0 clears bit 2 and later sets bit 0:
            // mask 4 becomes 1.
            for (size_t other = 0; other < state->colourTargets.size(); ++other)
            {
                if (state->colourTargets[other] != target)
                    continue;
                state->colourTargets[other].reset();
                state->boundMask &= ~(1u << other);
            }
            // The evicted target is told before the assignment below, which may drop the last
            // reference to it.
            if (held)
                SetBoundSlot(*held, RenderTarget::NotBound);
            held = target;
            state->boundMask |= 1u << slot;
            SetBoundSlot(*target, static_cast<int32_t>(slot));
        }
        if (applyNow)
            ApplyChanges();
        else
            changesPending = true;
        // True means there was a state to edit, not that a target was bound: skipped entries do
        // not change the result.
        return true;
    }

    bool RenderTargetManager::unBind(std::shared_ptr<RenderTarget> target)
    {
        const ProfilerEventScope event(L"RenderTargetManager::unBind");
        if (!state || !target)
            return false;
        bool removed = false;
        for (size_t slot = 0; slot < state->colourTargets.size(); ++slot)
        {
            if (state->colourTargets[slot] != target)
                continue;
            state->colourTargets[slot].reset();
            state->boundMask &= ~(1u << slot);
            removed = true;
        }
        // The depth-stencil slot is checked only when no colour slot held the target.
        if (!removed && state->depthStencilTarget == target)
        {
            state->depthStencilTarget.reset();
            state->boundMask &= ~RenderTargetManagerState::DepthStencilBit;
            removed = true;
        }
        if (!removed)
            return false;
        // The state has already dropped its reference; the by-value parameter keeps the target
        // alive for this write.
        SetBoundSlot(*target, RenderTarget::NotBound);
        ApplyChanges();
        return true;
    }

    bool RenderTarget::Exchange(RenderTarget&)
    {
        return false;
    }

    void RenderTargetManager::UnBindAll(const bool applyNow)
    {
        const ProfilerEventScope event(L"RenderTargetManager::UnBindAll");
        // With nothing bound the device is not called and changesPending keeps its value, even
        // when applyNow is set.
        if (!state || state->boundMask == 0)
            return;
        for (std::shared_ptr<RenderTarget>& target : state->colourTargets)
        {
            if (target)
                SetBoundSlot(*target, RenderTarget::NotBound);
            target.reset();
        }
        if (state->depthStencilTarget)
            SetBoundSlot(*state->depthStencilTarget, RenderTarget::NotBound);
        state->depthStencilTarget.reset();
        state->boundMask = 0;
        if (applyNow)
            ApplyChanges();
        else
            changesPending = true;
    }

    std::shared_ptr<RenderTargetManagerState> RenderTargetManager::GetState()
    {
        // The result is a copy, so later Bind calls do not alter it. RenderToTexture::Begin relies
        // on this to get the earlier bindings back in End.
        return SaveState();
    }

    bool RenderTargetManager::ResetState(std::shared_ptr<RenderTargetManagerState> saved)
    {
        const ProfilerEventScope event(L"RenderTargetManager::ResetState");
        if (!RestoreState(std::move(saved)))
            return false;
        if (!state)
            return true;
        // A saved state holds pointers and masks, but the slot number lives in the target itself,
        // and unbinding everything during the restore has reset it. Without this step IsBound
        // would be false for targets that are bound.
        for (size_t slot = 0; slot < state->colourTargets.size(); ++slot)
            if (state->colourTargets[slot])
                SetBoundSlot(*state->colourTargets[slot], static_cast<int32_t>(slot));
        if (state->depthStencilTarget)
            SetBoundSlot(*state->depthStencilTarget, RenderTarget::DepthStencilSlot);
        return true;
    }
}
