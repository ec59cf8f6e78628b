#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <memory>

namespace Engine
{
    class RenderTarget;
    class RenderTargetManager;
    class RenderTargetManagerState;
    class Texture2D;

    // Redirects drawing into textures: between Begin and End everything drawn lands in up to four
    // colour targets and an optional depth-stencil target, or in the renderer's original back
    // buffer and depth-stencil buffer standing in for them. Begin saves the manager's binding
    // state, End restores exactly that state, so pairs nest. Made and owned by the render-target
    // manager; the targets live in the manager's list, this object only points at them.
    class RenderToTexture : public NamedObject
    {
    public:
        using Signal = SigSlot::signal1<RenderToTexture&, SigSlot::multi_threaded_local>;
        static constexpr unsigned SlotCount = 4;

        // Four empty colour targets and a depth-stencil target from a live manager.
        explicit RenderToTexture(std::shared_ptr<RenderTargetManager> manager);
        RenderToTexture(const RenderToTexture&) = delete;
        RenderToTexture& operator=(const RenderToTexture&) = delete;
        ~RenderToTexture() override;

        // NAME, then LoadTargets.
        void Load(const XML::Node& node) override;
        // RENDER_TARGET children (SLOT 0 to 3), a DEPTH_STENCIL child and the flags
        // USES_DEPTH_STENCIL, USE_ORG_DEPTH_STENCIL and USE_ORG_RENDER_TARGET. False at the first
        // target that yields no surface, and while begun.
        bool LoadTargets(const XML::Node& node);

        // A colour surface for slot 0 and, unless depthStencilFormat is UNKNOWN, a depth-stencil
        // surface of the same size. Sizes below 1 stand for the display's.
        bool Create(const bool shaderReadable, const DisplayFormat::Enumeration colourFormat, const cml::vector2i& size,
                    const DisplayFormat::Enumeration depthStencilFormat);
        bool CreateRenderTarget(const unsigned slot, const bool shaderReadable, const DisplayFormat::Enumeration format,
                                const cml::vector2i& size, const bool suspendable);
        bool CreateDepthStencil(const DisplayFormat::Enumeration format, const cml::vector2i& size,
                                const bool suspendable);
        // Unbinds and frees every surface; a begun object ends without endSignal and without
        // restoring what Begin saved.
        void ReleaseTargets();

        // With USE_ORG_RENDER_TARGET, the renderer's original back buffer for every slot.
        std::shared_ptr<RenderTarget> GetRenderTarget(const unsigned slot) const;
        std::shared_ptr<RenderTarget> GetDepthStencil() const;
        std::weak_ptr<Texture2D> GetRenderTargetTexture(const unsigned slot) const;
        std::weak_ptr<Texture2D> GetDepthStencilTexture() const;

        bool Begin();
        bool End();

        bool IsCreated() const { return created; }
        bool IsBegun() const { return begun; }
        bool UsesDepthStencil() const { return usesDepthStencil; }
        bool UsesOriginalRenderTarget() const { return useOriginalRenderTarget; }
        bool UsesOriginalDepthStencil() const { return useOriginalDepthStencil; }
        const std::shared_ptr<RenderTargetManagerState>& GetSavedState() const { return savedState; }

        Signal beginSignal;
        Signal endingSignal;
        Signal endSignal;

    private:
        bool endBindings(RenderTargetManager& owner);

        std::weak_ptr<RenderTarget> depthStencilTarget;
        std::array<std::weak_ptr<RenderTarget>, SlotCount> colourTargets;
        bool created = false;
        bool usesDepthStencil = false;
        std::weak_ptr<RenderTargetManager> manager;
        std::shared_ptr<RenderTargetManagerState> savedState;
        bool useOriginalRenderTarget = false;
        bool useOriginalDepthStencil = false;
        bool begun = false;
    };
}
