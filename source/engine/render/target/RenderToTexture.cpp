/*
 * Lets a group of colour targets and a depth-stencil target stand in for the current bindings
 * during a stretch of drawing. The constructor takes targets without surfaces from the manager,
 * which owns them; this object keeps weak pointers and gives them back when it dies. LoadTargets,
 * Create or the per-target calls make the surfaces and set created, without which Begin refuses.
 * Begin saves the manager's state and binds the group, and End restores that state. The begun flag
 * keeps surfaces from being made in between, and ReleaseTargets clears it with the other flags.
 */
#include "engine/render/target/RenderToTexture.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/render/ProfilerEventScope.h"
#include "engine/render/IRenderer.h"
#include "engine/render/target/RenderTarget.h"

#include <vector>

namespace Engine
{
    namespace
    {
        std::weak_ptr<Texture2D> textureOf(const std::shared_ptr<RenderTarget>& target)
        {
            return target ? target->GetTexture() : std::weak_ptr<Texture2D>();
        }
    }

    // The manager owns this object through its list, so it is held weakly here to avoid an
    // ownership cycle. With a null owner the target pointers stay empty and Begin fails.
    RenderToTexture::RenderToTexture(std::shared_ptr<RenderTargetManager> owner) : NamedObject(L"R2T"), manager(owner)
    {
        if (!owner)
            return;
        for (std::weak_ptr<RenderTarget>& target : colourTargets)
            target = owner->CreateRenderTarget();
        depthStencilTarget = owner->CreateRenderTarget();
    }

    RenderToTexture::~RenderToTexture()
    {
        const std::shared_ptr<RenderTargetManager> owner = manager.lock();
        if (!owner)
            return;
        // This drops the references in the manager's list; a target that is still bound lives on
        // in the binding state.
        for (const std::weak_ptr<RenderTarget>& target : colourTargets)
            owner->ReleaseRenderTarget(target);
        owner->ReleaseRenderTarget(depthStencilTarget);
    }

    void RenderToTexture::Load(const XML::Node& node)
    {
        Object::Load(node);
        LoadTargets(node);
    }

    bool RenderToTexture::LoadTargets(const XML::Node& node)
    {
        if (begun)
            return false;
        // Starts from nothing, so slots and flags that the node does not mention are not carried
        // over from an earlier load.
        ReleaseTargets();
        bool loaded = false;
        for (const XML::Node* element : node.GetChildren(L"RENDER_TARGET", false))
        {
            // A missing SLOT means slot 0. Two elements without it load the same target, and the
            // later one decides what it holds.
            unsigned slot = 0;
            element->GetAttributeValue(slot, L"SLOT");
            if (slot >= SlotCount)
                continue;
            const std::shared_ptr<RenderTarget> target = colourTargets[slot].lock();
            if (!target)
                continue;
            target->Load(*element);
            // Load returns nothing, so IsCreated is the way to learn of a failure. Leaving here
            // keeps created false, and Begin refuses even if earlier elements got their surfaces.
            if (!target->IsCreated())
                return false;
            loaded = true;
        }
        if (const XML::Node* element = node.FindChild(L"DEPTH_STENCIL"))
        {
            if (const std::shared_ptr<RenderTarget> target = depthStencilTarget.lock())
            {
                target->Load(*element);
                if (!target->IsCreated())
                    return false;
                loaded = true;
                usesDepthStencil = true;
            }
        }
        // Read after the depth-stencil child has set the flag, so an explicit false can keep a
        // loaded depth-stencil target out of Begin.
        node.GetAttributeValue(usesDepthStencil, L"USES_DEPTH_STENCIL");
        node.GetAttributeValue(useOriginalDepthStencil, L"USE_ORG_DEPTH_STENCIL");
        node.GetAttributeValue(useOriginalRenderTarget, L"USE_ORG_RENDER_TARGET");
        // The original render target needs no surface of this object's own, so its flag is enough.
        // A node with neither children nor flags still returns true, but leaves created false: the
        // return value reports errors, created reports usability.
        created = loaded || useOriginalRenderTarget;
        return true;
    }

    bool RenderToTexture::Create(const bool shaderReadable, const DisplayFormat::Enumeration colourFormat,
                                 const cml::vector2i& size, const DisplayFormat::Enumeration depthStencilFormat)
    {
        if (begun)
            return false;
        ReleaseTargets();
        // This shortcut fills colour slot 0 only; the other slots stay without surfaces after the
        // release above.
        if (const std::shared_ptr<RenderTarget> target = colourTargets[0].lock())
            if (!target->Create(shaderReadable, colourFormat, size, false))
                return false;
        const std::shared_ptr<RenderTarget> depth = depthStencilTarget.lock();
        // UNKNOWN asks for colour only. usesDepthStencil stays false, so Begin adds no
        // depth-stencil binding.
        if (!depth || depthStencilFormat == DisplayFormat::UNKNOWN)
        {
            created = true;
            return true;
        }
        // The three-argument Create makes a depth-stencil surface, the four-argument one above a
        // colour surface. On failure created stays false although slot 0 has its surface.
        if (!depth->Create(depthStencilFormat, size, false))
            return false;
        usesDepthStencil = true;
        created = true;
        return true;
    }

    bool RenderToTexture::CreateRenderTarget(const unsigned slot, const bool shaderReadable,
                                             const DisplayFormat::Enumeration format, const cml::vector2i& size,
                                             const bool suspendable)
    {
        // Unlike Create this does not release first, so a group can be built slot by slot.
        if (begun || slot >= SlotCount)
            return false;
        const std::shared_ptr<RenderTarget> target = colourTargets[slot].lock();
        if (!target)
        {
            created = true;
            return true;
        }
        const bool made = target->Create(shaderReadable, format, size, suspendable);
        // A failure leaves created alone, so slots made earlier still let Begin run.
        if (made)
            created = true;
        return made;
    }

    bool RenderToTexture::CreateDepthStencil(const DisplayFormat::Enumeration format, const cml::vector2i& size,
                                             const bool suspendable)
    {
        // A new surface is refused between Begin and End. UNKNOWN makes none and is let through,
        // since the target's Create then unbinds before it drops the old surface.
        if (begun && format != DisplayFormat::UNKNOWN)
            return false;
        const std::shared_ptr<RenderTarget> target = depthStencilTarget.lock();
        if (!target)
        {
            created = true;
            return true;
        }
        const bool made = target->Create(format, size, suspendable);
        if (made)
        {
            usesDepthStencil = true;
            created = true;
        }
        return made;
    }

    void RenderToTexture::ReleaseTargets()
    {
        // Unload frees the surfaces and unbinds what is bound, but the target objects stay with
        // the manager and can be given new surfaces later.
        for (const std::weak_ptr<RenderTarget>& weak : colourTargets)
            if (const std::shared_ptr<RenderTarget> target = weak.lock())
                target->Unload();
        if (const std::shared_ptr<RenderTarget> target = depthStencilTarget.lock())
            target->Unload();
        created = false;
        usesDepthStencil = false;
        useOriginalRenderTarget = false;
        useOriginalDepthStencil = false;
        // Called between Begin and End, this abandons the pass: the saved bindings are dropped
        // rather than restored, no signal is sent, and a following End returns false.
        begun = false;
        savedState.reset();
    }

    std::shared_ptr<RenderTarget> RenderToTexture::GetRenderTarget(const unsigned slot) const
    {
        // The slot is ignored here: each index yields the same original target, which is why Begin
        // asks for slot 0 alone in this mode.
        if (useOriginalRenderTarget)
        {
            // The manager's renderer is the engine's: the back end that made the manager.
            const std::shared_ptr<RenderTargetManager> owner = manager.lock();
            return owner && owner->GetRenderer() ? owner->GetRenderer()->GetOriginalRenderTarget() : nullptr;
        }
        return slot < SlotCount ? colourTargets[slot].lock() : nullptr;
    }

    std::shared_ptr<RenderTarget> RenderToTexture::GetDepthStencil() const
    {
        // This flag is independent of the colour one, so own colour targets can be combined with
        // the original depth-stencil target.
        if (useOriginalDepthStencil)
        {
            const std::shared_ptr<RenderTargetManager> owner = manager.lock();
            return owner && owner->GetRenderer() ? owner->GetRenderer()->GetOriginalDepthStencil() : nullptr;
        }
        return depthStencilTarget.lock();
    }

    std::weak_ptr<Texture2D> RenderToTexture::GetRenderTargetTexture(const unsigned slot) const
    {
        return textureOf(GetRenderTarget(slot));
    }

    std::weak_ptr<Texture2D> RenderToTexture::GetDepthStencilTexture() const
    {
        return textureOf(GetDepthStencil());
    }

    bool RenderToTexture::Begin()
    {
        const ProfilerEventScope event(L"RenderToTexture::Begin");
        if (!created || begun)
            return false;
        std::vector<RenderTargetManager::Binding> bindings;
        // The original back buffer stands for every slot but is one target, which can hold one
        // slot only: it goes to slot 0, where drawing lands.
        const unsigned slots = useOriginalRenderTarget ? 1 : SlotCount;
        for (unsigned slot = 0; slot < slots; ++slot)
        {
            std::shared_ptr<RenderTarget> target = GetRenderTarget(slot);
            if (target && target->IsCreated())
                bindings.emplace_back(std::move(target), slot);
        }
        // The slot number 0 has no meaning for a depth-stencil target, and Bind skips the entry if
        // the pointer is null or has no surface.
        if (usesDepthStencil)
            bindings.emplace_back(GetDepthStencil(), 0);
        const std::shared_ptr<RenderTargetManager> owner = manager.lock();
        if (!owner)
            return false;
        // Has to come before Bind, or the copy would hold this object's targets instead of the
        // ones to return to. Bind changes only the slots it is given: with one colour target and
        // no depth-stencil, what was bound to slot 1 or as depth-stencil stays bound during the
        // pass.
        savedState = owner->GetState();
        if (!owner->Bind(bindings, true))
            return false;
        begun = true;
        beginSignal.emit(*this);
        return true;
    }

    bool RenderToTexture::End()
    {
        const ProfilerEventScope event(L"RenderToTexture::End");
        bool result = false;
        if (created && begun)
        {
            // Sent while this object's targets are still bound; endSignal follows once the earlier
            // bindings are back.
            endingSignal.emit(*this);
            if (const std::shared_ptr<RenderTargetManager> owner = manager.lock())
                result = savedState ? owner->ResetState(savedState) : endBindings(*owner);
        }
        // Dropped even when the restore failed. begun then stays true, so another End takes the
        // endBindings path.
        savedState.reset();
        if (!result)
            return false;
        begun = false;
        endSignal.emit(*this);
        return true;
    }

    bool RenderToTexture::endBindings(RenderTargetManager& owner)
    {
        if (useOriginalRenderTarget)
            return false;
        bool removed = false;
        // The call stands left of the || so that it runs for each slot; the other way round, the
        // first success would short-circuit the rest and leave those targets bound.
        for (unsigned slot = 0; slot < SlotCount; ++slot)
            if (const std::shared_ptr<RenderTarget> target = GetRenderTarget(slot))
                removed = owner.unBind(target) || removed;
        // The original depth-stencil target does not belong to this object and is left as it is.
        if (removed && usesDepthStencil && !useOriginalDepthStencil)
            removed = owner.unBind(depthStencilTarget.lock());
        return removed;
    }
}
