/*
 * Lets the device draw into textures and gives it back its own targets afterwards. A
 * D3DRenderTarget makes a texture through the renderer's texture manager and holds the surface of
 * its top level; the manager's ApplyChanges hands the surfaces of the bound targets to the device.
 * Before the first binding the state captures what the device showed, and once nothing is bound
 * ApplyTo puts that back. boundMask stands for what is wanted and appliedMask for what the device
 * was last given. Around a device reset the order of the handlers matters: the targets retake
 * their surfaces before the manager binds them again.
 */
#include "plugins/d3d9/D3DRenderTarget.h"

#include "engine/render/display/DisplayParams.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "plugins/d3d9/ComRelease.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/d3d9/D3DTexture2D.h"

#include <algorithm>
#include <climits>

namespace D3D9
{
    namespace
    {
        // After the textures, which make their device textures again on the same signal first.
        constexpr uint32_t kDevicePriority = 0x7FFFFFFF;
        // Has to equal the length of capturedSurfaces in the header, which the loops below index
        // by slot.
        constexpr size_t kSlotCount = 4;
        // After every target, which take their surfaces again at kDevicePriority.
        constexpr uint32_t kRebindPriority = 0x80000000;

        // The top level of a target's texture, with a reference; null without one.
        IDirect3DSurface9* targetTopLevelOf(const Engine::RenderTarget& target)
        {
            // An expired texture, one of another back end and one without a device texture all end
            // in null, so callers need a single check.
            const auto texture = std::dynamic_pointer_cast<D3DTexture2D>(target.GetTexture().lock());
            IDirect3DTexture9* deviceTexture = texture ? texture->GetD3DTexture() : nullptr;
            IDirect3DSurface9* level = nullptr;
            if (!deviceTexture || FAILED(deviceTexture->GetSurfaceLevel(0, &level)))
                return nullptr;
            return level;
        }
    }

    // ---- D3DRenderTargetManagerState ----

    D3DRenderTargetManagerState::D3DRenderTargetManagerState() : RenderTargetManagerState(kSlotCount)
    {
    }

    D3DRenderTargetManagerState::D3DRenderTargetManagerState(const D3DRenderTargetManagerState& other)
        : RenderTargetManagerState(other), capturedSurfaces(other.capturedSurfaces),
          capturedDepthStencil(other.capturedDepthStencil), capturedViewport(other.capturedViewport)
    {
        // The initialiser list copied bare pointers. Without a further reference for each, the
        // original and the copy would both release the one reference.
        for (IDirect3DSurface9* surface : capturedSurfaces)
            if (surface)
                surface->AddRef();
        if (capturedDepthStencil)
            capturedDepthStencil->AddRef();
    }

    D3DRenderTargetManagerState::~D3DRenderTargetManagerState()
    {
        releaseCaptured();
    }

    std::shared_ptr<Engine::RenderTargetManagerState> D3DRenderTargetManagerState::Copy() const
    {
        return std::make_shared<D3DRenderTargetManagerState>(*this);
    }

    void D3DRenderTargetManagerState::releaseCaptured()
    {
        // Taken by reference, so releaseCom gets the members themselves and not copies of the
        // pointers.
        for (IDirect3DSurface9*& captured : capturedSurfaces)
            releaseCom(captured);
        releaseCom(capturedDepthStencil);
    }

    void D3DRenderTargetManagerState::Capture(IDirect3DDevice9& device)
    {
        // The calls below overwrite the pointers, so what they still hold has to go first or its
        // references would leak. Each surface the device returns comes with a reference, which
        // then belongs to this state.
        releaseCaptured();
        for (size_t slot = 0; slot < kSlotCount; ++slot)
            device.GetRenderTarget(static_cast<DWORD>(slot), &capturedSurfaces[slot]);
        device.GetDepthStencilSurface(&capturedDepthStencil);
        device.GetViewport(&capturedViewport);
    }

    void D3DRenderTargetManagerState::PutBack(IDirect3DDevice9& device)
    {
        // A slot that was empty at the capture is set to null, which takes out a target bound
        // there since.
        for (size_t slot = 0; slot < kSlotCount; ++slot)
            device.SetRenderTarget(static_cast<DWORD>(slot), capturedSurfaces[slot]);
        device.SetDepthStencilSurface(capturedDepthStencil);
        // The device keeps references of its own to what it has just been given, so the captured
        // ones can go.
        releaseCaptured();
        // Comes after the targets because setting a render target resets the viewport to the whole
        // of it: a captured viewport of 640 by 480 on a target of 800 by 600 would be lost.
        device.SetViewport(&capturedViewport);
    }

    void D3DRenderTargetManagerState::ShowCaptured(IDirect3DDevice9& device) const
    {
        for (size_t slot = 0; slot < kSlotCount; ++slot)
            device.SetRenderTarget(static_cast<DWORD>(slot), capturedSurfaces[slot]);
        device.SetDepthStencilSurface(capturedDepthStencil);
        device.SetViewport(&capturedViewport);
    }

    void D3DRenderTargetManagerState::ApplyTo(IDirect3DDevice9& device)
    {
        // PutBack needs an earlier Capture, or it would hand over empty slots. ApplyChanges sees
        // to that by capturing whenever appliedMask is 0.
        if (boundMask == 0)
        {
            PutBack(device);
            return;
        }
        // Slot by slot, so the viewport of the highest filled slot is the one in force. A target
        // without a surface of its own empties its slot; the device refuses that for slot 0.
        for (size_t slot = 0; slot < kSlotCount; ++slot)
        {
            // The cast gives null for an empty slot as well as for a target of another type, and
            // both empty the device's slot.
            const auto* target = dynamic_cast<const D3DRenderTarget*>(colourTargets[slot].get());
            if (!target)
            {
                device.SetRenderTarget(static_cast<DWORD>(slot), nullptr);
                continue;
            }
            device.SetRenderTarget(static_cast<DWORD>(slot), target->GetSurface());
            device.SetViewport(&target->GetViewport());
        }
        const auto* depth = dynamic_cast<const D3DRenderTarget*>(depthStencilTarget.get());
        // The depth-stencil target leaves the viewport alone. Without one the device gets no
        // depth-stencil surface at all, not the captured one.
        device.SetDepthStencilSurface(depth ? depth->GetSurface() : nullptr);
    }

    // ---- D3DRenderTarget ----

    D3DRenderTarget::D3DRenderTarget(D3D9Renderer* renderer, Engine::RenderTargetManager* manager)
        : RenderTarget(renderer, manager), d3dRenderer(renderer)
    {
    }

    D3DRenderTarget::~D3DRenderTarget()
    {
        releaseCom(surface);
        releaseTexture();
    }

    void D3DRenderTarget::releaseTexture()
    {
        // The member is a weak pointer, so the texture manager has to be told when the target is
        // done with the texture. The member is cleared before that, and a second call finds
        // nothing to hand back.
        const std::shared_ptr<Engine::Texture2D> held = texture.lock();
        texture.reset();
        if (!held)
            return;
        try
        {
            d3dRenderer->GetTextureManager()->ReleaseTexture(held);
        }
        catch (const Engine::error&)
        {
            // The renderer is going and took its texture manager with it: nothing to hand back to.
        }
    }

    bool D3DRenderTarget::IsCompatible(const Engine::RenderTarget& other) const
    {
        // CopyFrom and Exchange both ask here, so refusing depth-stencil targets limits them to
        // colour targets too.
        if (!created || !other.IsCreated() || depthStencil || other.IsDepthStencil())
            return false;
        const auto mine = texture.lock();
        const auto theirs = other.GetTexture().lock();
        if (!mine || !theirs)
            return false;
        // All three have to agree: 512 by 256 does not match 256 by 512, though the number of
        // texels is the same.
        return mine->GetInfo2D().format == theirs->GetInfo2D().format &&
               mine->GetImageWidth() == theirs->GetImageWidth() && mine->GetImageHeight() == theirs->GetImageHeight();
    }

    bool D3DRenderTarget::CopyFrom(const Engine::RenderTarget& other)
    {
        if (!IsCompatible(other))
            return false;
        IDirect3DDevice9* device = d3dRenderer->GetDevice();
        IDirect3DSurface9* from = targetTopLevelOf(other);
        IDirect3DSurface9* to = targetTopLevelOf(*this);
        // Null rectangles stand for the whole of both surfaces, and as these are equal in size no
        // filter is needed. The chain stops at the first missing piece; both references are
        // released below whether or not the copy succeeded.
        const bool copied =
            device && from && to && SUCCEEDED(device->StretchRect(from, nullptr, to, nullptr, D3DTEXF_NONE));
        releaseCom(from);
        releaseCom(to);
        return copied;
    }

    bool D3DRenderTarget::Exchange(Engine::RenderTarget& other)
    {
        auto* theirs = dynamic_cast<D3DRenderTarget*>(&other);
        // A bound target is refused because the device has already been given its surface and
        // would go on drawing into it after the trade. The suspendable flags have to agree because
        // they stay behind while the textures move.
        if (!theirs || theirs == this || !IsCompatible(other) || IsBound() || other.IsBound() ||
            suspendable != other.IsSuspendable())
            return false;
        std::swap(texture, theirs->texture);
        std::swap(surface, theirs->surface);
        std::swap(viewport, theirs->viewport);
        return true;
    }

    bool D3DRenderTarget::Create(const Engine::Texture2DInfo& info, bool canSuspend)
    {
        // The device may be drawing into the present surface, which createFrom would let go of.
        if (IsBound())
            return false;
        Engine::Texture2DInfo description = info;
        // Added to the caller's flags, so a texture asked for as shader-readable stays that way.
        description.bindFlags |= Engine::BindFlags::RENDER_TARGET;
        return createFrom(description, false, canSuspend);
    }

    bool D3DRenderTarget::Create(const bool& shaderReadable, const Engine::DisplayFormat::Enumeration& format,
                                 const cml::vector2i& size, const bool& canSuspend)
    {
        if (IsBound())
            return false;
        Engine::Texture2DInfo description;
        description.width = size[0];
        description.height = size[1];
        description.requestedFormat = format;
        description.bindFlags = Engine::BindFlags::RENDER_TARGET |
                                (shaderReadable ? static_cast<uint32_t>(Engine::BindFlags::SHADER_RESOURCE) : 0u);
        return createFrom(description, false, canSuspend);
    }

    bool D3DRenderTarget::Create(const Engine::DisplayFormat::Enumeration& format, const cml::vector2i& size,
                                 const bool& canSuspend)
    {
        // A bound target is refused unless the format is UNKNOWN. That request goes on to
        // createFrom, which unloads the target, drops its texture and returns false, so it is a
        // way to empty a bound depth-stencil target.
        if (IsBound() && format != Engine::DisplayFormat::UNKNOWN)
            return false;
        Engine::Texture2DInfo description;
        description.width = size[0];
        description.height = size[1];
        description.requestedFormat = format;
        description.bindFlags = Engine::BindFlags::DEPTH_STENCIL;
        return createFrom(description, true, canSuspend);
    }

    bool D3DRenderTarget::CreateDepthStencil(const Engine::Texture2DInfo& info, bool canSuspend)
    {
        if (IsBound() && info.requestedFormat != Engine::DisplayFormat::UNKNOWN)
            return false;
        Engine::Texture2DInfo description = info;
        description.bindFlags |= Engine::BindFlags::DEPTH_STENCIL;
        return createFrom(description, true, canSuspend);
    }

    // On failure created stays false. A texture that was made before the failure stays in the
    // member until releaseTexture hands it back, at the next creation or in the destructor.
    bool D3DRenderTarget::createFrom(Engine::Texture2DInfo description, bool asDepthStencil, bool canSuspend)
    {
        // Reached with a bound target through the depth-stencil forms with UNKNOWN; the colour
        // forms have returned before this.
        if (IsBound())
            Unload();
        created = false;
        releaseImpl();
        releaseTexture();
        suspendable = canSuspend;
        depthStencil = asDepthStencil;

        // The display's current mode stands in for what the caller leaves open: a size below 1,
        // or one a description does not set at all (which would ask for a texture of INT_MAX).
        const Engine::DisplayBaseParams* display = d3dRenderer->GetDisplayParams();
        // With a current mode of 1280 by 720, a request for 0 by 256 becomes 1280 by 256. Without
        // display parameters the sizes stay as they came.
        const auto leftOpen = [](int32_t extent) { return extent < 1 || extent == INT_MAX; };
        if (display && leftOpen(description.width))
            description.width = display->currentMode.width;
        if (display && leftOpen(description.height))
            description.height = display->currentMode.height;
        Engine::DisplayFormat::Enumeration& format = description.requestedFormat;
        // A colour target takes the display's format for both UNKNOWN and DEFAULT. For a
        // depth-stencil target UNKNOWN means that no surface is wanted, so there DEFAULT alone is
        // replaced.
        if (!asDepthStencil && display &&
            (format == Engine::DisplayFormat::UNKNOWN || format == Engine::DisplayFormat::DEFAULT))
            format = display->currentMode.format;
        if (asDepthStencil && display && format == Engine::DisplayFormat::DEFAULT)
            format = display->depthStencilFormat;
        description.usage = Engine::TextureUsage::GPU_READ_WRITE;
        description.cpuAccess = Engine::CpuAccess::CPU_READ;
        // Negative sizes become 0 here, since -1 cast to DWORD would be 4294967295. Once the
        // texture exists its own size replaces this one, so the viewport follows what was made and
        // not what was asked for.
        viewport = D3DVIEWPORT9{0,
                                0,
                                static_cast<DWORD>(std::max(description.width, 0)),
                                static_cast<DWORD>(std::max(description.height, 0)),
                                0.0f,
                                1.0f};
        // A depth-stencil target of no format has no surface.
        if (asDepthStencil && format == Engine::DisplayFormat::UNKNOWN)
            return false;

        const std::shared_ptr<Engine::Texture2D> made = d3dRenderer->GetTextureManager()->CreateTexture2D();
        if (!made)
            return false;
        // Stored before the creation is tried, because takeSurface finds the texture through the
        // member.
        texture = made;
        // The target holds a surface of this texture, so the texture must not be suspended on its
        // own. Suspend gives the permission after it has let go of the surface.
        made->SetAutoSuspend(false);
        made->SetCanSuspend(false);
        if (!made->CreateFromUserEingabe(description).ok || !takeSurface())
            return false;
        viewport.Width = static_cast<DWORD>(made->GetImageWidth());
        viewport.Height = static_cast<DWORD>(made->GetImageHeight());
        // Connected last, so a creation that failed leaves no handlers behind.
        connectDevice();
        created = true;
        return true;
    }

    // Takes no surface and connects no device handlers, so a device reset does not concern this
    // target. When it is bound ApplyTo still sets the viewport, to the size of the wrapped
    // texture.
    bool D3DRenderTarget::CreateFromTexture(std::shared_ptr<Engine::Texture2D> shown, bool asDepthStencil)
    {
        if (IsBound() || !shown)
            return false;
        releaseImpl();
        releaseTexture();
        texture = shown;
        depthStencil = asDepthStencil;
        created = true;
        suspendable = false;
        viewport = D3DVIEWPORT9{
            0, 0, static_cast<DWORD>(shown->GetImageWidth()), static_cast<DWORD>(shown->GetImageHeight()), 0.0f, 1.0f};
        return true;
    }

    // Can be repeated, since the old surface is released before the new one is asked for. On
    // failure the target is left without a surface.
    bool D3DRenderTarget::takeSurface()
    {
        releaseCom(surface);
        surface = targetTopLevelOf(*this);
        return surface != nullptr;
    }

    void D3DRenderTarget::connectDevice()
    {
        // Creating a target again must not connect the handlers a second time.
        disconnectDevice();
        d3dRenderer->LostDeviceSignal.connect(this, &D3DRenderTarget::OnDeviceLost, kDevicePriority);
        d3dRenderer->ResetDeviceSignal.connect(this, &D3DRenderTarget::OnDeviceReset, kDevicePriority);
    }

    void D3DRenderTarget::disconnectDevice()
    {
        d3dRenderer->LostDeviceSignal.disconnect(this);
        d3dRenderer->ResetDeviceSignal.disconnect(this);
    }

    void D3DRenderTarget::releaseImpl()
    {
        releaseCom(surface);
        disconnectDevice();
    }

    bool D3DRenderTarget::Suspend()
    {
        const std::shared_ptr<Engine::Texture2D> held = texture.lock();
        if (!held)
            return false;
        // A surface keeps its texture alive, so the device texture could not be freed while this
        // reference is held.
        releaseCom(surface);
        held->SetCanSuspend(true);
        held->Suspend();
        return true;
    }

    bool D3DRenderTarget::Resume()
    {
        const std::shared_ptr<Engine::Texture2D> held = texture.lock();
        if (!held)
            return false;
        // The steps of Suspend the other way round: the surface comes last because it is taken
        // from the device texture that Resume brings back.
        held->SetCanSuspend(false);
        held->Resume();
        return takeSurface();
    }

    int32_t D3DRenderTarget::OnDeviceLost()
    {
        // Render target textures live in the default pool, and a device can not be reset while
        // references to such resources are held.
        releaseCom(surface);
        return 0;
    }

    int32_t D3DRenderTarget::OnDeviceReset()
    {
        // The texture has made its device texture again by now, which kDevicePriority ensures; the
        // earlier surface belonged to the old one.
        if (texture.lock())
            takeSurface();
        return 0;
    }

    // ---- D3DRenderTargetManager ----

    D3DRenderTargetManager::D3DRenderTargetManager(D3D9Renderer* renderer)
        : RenderTargetManager(renderer), d3dRenderer(renderer)
    {
        // The state has to be of this type: current() gives null for another one, and ApplyChanges
        // would then do nothing.
        state = std::make_shared<D3DRenderTargetManagerState>();
        if (!renderer)
            return;
        renderer->LostDeviceSignal.connect(this, &D3DRenderTargetManager::OnDeviceLost, kDevicePriority);
        // Later than the targets' own handlers. Binding before they have new surfaces would hand
        // null to the device.
        renderer->ResetDeviceSignal.connect(this, &D3DRenderTargetManager::OnDeviceReset, kRebindPriority);
    }

    int32_t D3DRenderTargetManager::OnDeviceLost()
    {
        D3DRenderTargetManagerState* now = current();
        // With nothing applied the device shows its own targets already, and the state may hold no
        // captured surfaces to show.
        if (now && now->appliedMask != 0 && device())
            now->ShowCaptured(*device());
        return 0;
    }

    int32_t D3DRenderTargetManager::OnDeviceReset()
    {
        D3DRenderTargetManagerState* now = current();
        if (!now || now->appliedMask == 0 || !device())
            return 0;
        // Has to come before ApplyTo. OnDeviceLost has put the device's own targets in place, so
        // the viewport read here is theirs; afterwards it would be that of a bound target.
        now->RecaptureViewport(*device());
        now->ApplyTo(*device());
        return 0;
    }

    D3DRenderTargetManager::~D3DRenderTargetManager()
    {
        // Done here and not left to the base, whose destructor could no longer reach the overrides
        // of this class.
        UnBindAll(true);
    }

    IDirect3DDevice9* D3DRenderTargetManager::device() const
    {
        return d3dRenderer ? d3dRenderer->GetDevice() : nullptr;
    }

    D3DRenderTargetManagerState* D3DRenderTargetManager::current() const
    {
        return dynamic_cast<D3DRenderTargetManagerState*>(state.get());
    }

    std::weak_ptr<Engine::RenderTarget> D3DRenderTargetManager::GetRenderTarget(const std::wstring& name)
    {
        return Get(name);
    }

    std::weak_ptr<Engine::RenderTarget> D3DRenderTargetManager::GetBoundRenderTarget(const int32_t& slot)
    {
        // Looks through the targets added to this manager, so a bound target that was not added is
        // not found.
        for (const std::shared_ptr<Engine::RenderTarget>& target : GetAll())
            if (target->GetBoundSlot() == slot)
                return target;
        return {};
    }

    bool D3DRenderTargetManager::RemoveRenderTarget(std::shared_ptr<Engine::RenderTarget> target)
    {
        return Remove(std::move(target));
    }

    bool D3DRenderTargetManager::AddRenderTarget(std::shared_ptr<Engine::RenderTarget> target)
    {
        return Add(std::move(target));
    }

    Engine::RenderTarget* D3DRenderTargetManager::newRenderTargetImpl()
    {
        return new D3DRenderTarget(d3dRenderer, this);
    }

    std::shared_ptr<Engine::RenderTargetManagerState> D3DRenderTargetManager::SaveState()
    {
        D3DRenderTargetManagerState* now = current();
        if (!now)
            return std::make_shared<D3DRenderTargetManagerState>();
        // With nothing applied the device's present targets are captured, so that the copy can put
        // them back if it is restored with nothing bound. With targets applied the earlier capture
        // still holds and is copied as it stands.
        if (now->appliedMask == 0 && device())
            now->Capture(*device());
        return now->Copy();
    }

    bool D3DRenderTargetManager::RestoreState(std::shared_ptr<Engine::RenderTargetManagerState> saved)
    {
        const auto* wanted = dynamic_cast<const D3DRenderTargetManagerState*>(saved.get());
        if (!wanted)
            return false;
        UnBindAll(true);
        // A copy goes into use, so PutBack releases the copy's references and the saved state can
        // be restored again.
        state = wanted->Copy();
        D3DRenderTargetManagerState* now = current();
        if (device())
            now->ApplyTo(*device());
        // The device shows this state now: the next capture must not take its targets for the
        // device's own.
        now->appliedMask = now->boundMask;
        d3dRenderer->deviceResetSignal.emit();
        return true;
    }

    void D3DRenderTargetManager::ApplyChanges()
    {
        D3DRenderTargetManagerState* now = current();
        IDirect3DDevice9* const target = device();
        if (!now || !target)
            return;
        // Binding a first target finds appliedMask 0 and captures the device's own targets.
        // Binding a second finds it nonzero and keeps that capture, which would otherwise be
        // replaced by the first target. Once all are unbound ApplyTo puts the capture back and
        // appliedMask returns to 0, so the next binding captures afresh.
        if (now->appliedMask == 0)
            now->Capture(*target);
        now->ApplyTo(*target);
        // Emitted after the targets are set, because listeners such as
        // D3DSprite::ReadRenderTargetDesc ask the device for the size of target 0.
        d3dRenderer->deviceResetSignal.emit();
        now->appliedMask = now->boundMask;
    }
}
