#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/texture/TextureInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class IRenderer;
    class RenderTargetManager;
    class RenderToTexture;
    class Texture2D;

    // A texture the device can draw into, colour or depth-stencil. The back end makes the
    // surface; this layer keeps what the binding rules and the render-to-texture rely on.
    //
    // What every Create of a back end must keep to: a colour Create on a bound target refuses;
    // a depth-stencil Create on a bound target refuses too unless the format is UNKNOWN, which
    // unbinds first. Otherwise the old surface goes, the flags are recorded, a texture comes
    // from the renderer's texture manager and created tells whether the surface exists. Sizes
    // below 1 and the formats UNKNOWN / DEFAULT stand for the display's.
    class RenderTarget : public NamedObject
    {
    public:
        // The bound slot while not bound, and while bound as the depth-stencil target.
        static constexpr int32_t NotBound = -1;
        static constexpr int32_t DepthStencilSlot = 0x40000000;

        RenderTarget(IRenderer* renderer, RenderTargetManager* manager, const std::wstring& name = L"RT");
        RenderTarget(const RenderTarget&) = delete;
        RenderTarget& operator=(const RenderTarget&) = delete;
        // A bound target is held by the binding state, so by the time it dies nothing binds it.
        ~RenderTarget() override = default;

        // NAME, then the description (loadParams); IsCreated tells whether a surface came of it.
        void Load(const XML::Node& node) override;

        // Whether the other's content can be copied into this one.
        virtual bool IsCompatible(const RenderTarget& other) const = 0;
        // Copies the other's surface into this one's when they are compatible.
        virtual bool CopyFrom(const RenderTarget& other) = 0;
        // Two compatible targets, neither bound, trade their surfaces: each then shows what the
        // other held, without a copy. False (and nothing changed) where the back end cannot.
        virtual bool Exchange(RenderTarget& other);
        // A texture description plus DEPTH_STENCIL and SUSPEND_ABLE; runs the matching Create.
        virtual bool loadParams(const XML::Node& node);

        // Colour targets: from a description, or from explicit values.
        virtual bool Create(const Texture2DInfo& info, bool suspendable) = 0;
        virtual bool Create(const bool& shaderReadable, const DisplayFormat::Enumeration& format,
                            const cml::vector2i& size, const bool& suspendable) = 0;
        // Depth-stencil targets: from explicit values (UNKNOWN makes no surface), or from a
        // description.
        virtual bool Create(const DisplayFormat::Enumeration& format, const cml::vector2i& size,
                            const bool& suspendable) = 0;
        virtual bool CreateDepthStencil(const Texture2DInfo& info, bool suspendable) = 0;

        virtual bool IsDepthStencil() const { return depthStencil; }
        virtual std::weak_ptr<Texture2D> GetTexture() const { return texture; }
        virtual std::weak_ptr<Texture2D> GetTexture() { return texture; }

        // Frees the surface.
        virtual void releaseImpl() = 0;
        // Frees the surface and suspends the texture; false without a texture.
        virtual bool Suspend() = 0;
        // Resumes the texture and takes its surface again; true when the surface exists.
        virtual bool Resume() = 0;

        // The texture's description, or a default one without a texture.
        Texture2DInfo GetInfo() const;
        // Unbinds when bound, then frees the surface.
        void Unload();

        bool IsCreated() const { return created; }
        bool IsSuspendable() const { return suspendable; }
        int32_t GetBoundSlot() const { return boundSlot; }
        bool IsBound() const { return boundSlot != NotBound; }
        IRenderer* GetRenderer() const { return renderer; }
        RenderTargetManager* GetManager() const { return manager; }
        // The shared pointer the manager gave the target; empty for a target it did not make.
        std::shared_ptr<RenderTarget> GetShared() const;

    protected:
        friend class RenderTargetManager;

        IRenderer* renderer;
        int32_t boundSlot = NotBound;
        bool created = false;
        bool suspendable = false;
        bool depthStencil = false;
        std::weak_ptr<Texture2D> texture;
        RenderTargetManager* manager;
    };

    // What is bound to the colour slots and the depth-stencil slot. A back end may extend it
    // with what it needs to put the device's own targets back.
    class RenderTargetManagerState
    {
    public:
        explicit RenderTargetManagerState(int32_t slotCount);
        RenderTargetManagerState(const RenderTargetManagerState&) = default;
        RenderTargetManagerState& operator=(const RenderTargetManagerState&) = default;
        virtual ~RenderTargetManagerState() = default;

        // A copy of the state's own class; the targets are shared, not duplicated.
        virtual std::shared_ptr<RenderTargetManagerState> Copy() const;

        int32_t slotCount;
        std::vector<std::shared_ptr<RenderTarget>> colourTargets;
        std::shared_ptr<RenderTarget> depthStencilTarget;
        // Bit n: colour slot n holds a target; DepthStencilBit: a depth-stencil target is bound.
        uint32_t boundMask = 0;
        // The bound mask when the state last reached the device; 0: the device still shows its
        // own targets.
        uint32_t appliedMask = 0;

        static constexpr uint32_t DepthStencilBit = 0x40000000;
    };

    // Creates render targets and render-to-texture objects, keeps the binding state and hands
    // binding changes to the device, at once or later in one go. The back end adds the device
    // side and a registry of targets by name; registered and created targets are separate lists.
    class RenderTargetManager : public Object
    {
    public:
        using Binding = std::pair<std::shared_ptr<RenderTarget>, unsigned>;

        explicit RenderTargetManager(IRenderer* renderer);
        RenderTargetManager(const RenderTargetManager&) = delete;
        RenderTargetManager& operator=(const RenderTargetManager&) = delete;
        ~RenderTargetManager() override;

        virtual std::weak_ptr<RenderTarget> GetRenderTarget(const std::wstring& name) = 0;
        // The first registered target, in name order, whose bound slot is slot.
        virtual std::weak_ptr<RenderTarget> GetBoundRenderTarget(const int32_t& slot) = 0;
        virtual bool RemoveRenderTarget(std::shared_ptr<RenderTarget> target) = 0;
        // A copy of the current state (an empty new one without).
        virtual std::shared_ptr<RenderTargetManagerState> SaveState() = 0;
        // Unbinds everything, makes a copy of state current and applies it at once.
        virtual bool RestoreState(std::shared_ptr<RenderTargetManagerState> state) = 0;
        virtual bool AddRenderTarget(std::shared_ptr<RenderTarget> target) = 0;
        // Makes the device's bindings equal the current state; with nothing bound, the device's
        // own targets and viewport come back. The applied mask becomes the bound mask.
        virtual void ApplyChanges() = 0;

        // A new target without a surface, owned by the manager's list.
        std::weak_ptr<RenderTarget> CreateRenderTarget();
        bool ReleaseRenderTarget(std::weak_ptr<RenderTarget> target);
        // Needs the manager's own SharedThisPtrComponent; empty without it.
        std::weak_ptr<RenderToTexture> CreateRenderToTexture();
        bool ReleaseRenderToTexture(std::weak_ptr<RenderToTexture> object);

        // Missing or not created targets are skipped; a colour target with a slot beyond the
        // slot count is ignored; a depth-stencil target takes the depth-stencil slot whatever
        // its slot. Without applyNow the change waits for ApplyChanges (changes pending).
        bool Bind(std::shared_ptr<RenderTarget> target, const unsigned slot, const bool applyNow);
        bool Bind(const std::vector<Binding>& bindings, const bool applyNow);
        // Applies at once; false when the target was not bound.
        bool unBind(std::shared_ptr<RenderTarget> target);
        // Does nothing at all while nothing is bound.
        void UnBindAll(const bool applyNow);
        std::shared_ptr<RenderTargetManagerState> GetState();
        // RestoreState, then the targets of the restored state learn their slots again.
        bool ResetState(std::shared_ptr<RenderTargetManagerState> state);

        // Set when a binding change waits for ApplyChanges; whoever applies later clears it.
        bool IsChangesPending() const { return changesPending; }
        void SetChangesPending(const bool pending) { changesPending = pending; }
        const std::shared_ptr<RenderTargetManagerState>& GetCurrentState() const { return state; }
        IRenderer* GetRenderer() const { return renderer; }

    protected:
        // A new back-end target for this manager; the caller takes ownership.
        virtual RenderTarget* newRenderTargetImpl() = 0;
        static void SetBoundSlot(RenderTarget& target, int32_t slot) { target.boundSlot = slot; }

        std::vector<std::shared_ptr<RenderToTexture>> renderToTextures;
        std::vector<std::shared_ptr<RenderTarget>> renderTargets;
        IRenderer* renderer;
        std::shared_ptr<RenderTargetManagerState> state;
        bool changesPending = true;
    };
}
