/*
 * Stands in for the rendering back end so that render-target logic can be tested without a device.
 * Creating a target yields just a surface number. The manager keeps named targets in a map and its
 * bindings in a state object, and applying changes marks the bound slots as applied and counts the
 * call. Saving and restoring work on copies of that state, so a snapshot does not follow later
 * bindings. Tests read the surface numbers and the apply count to see what would have reached a
 * device.
 */
#pragma once

#include "engine/render/target/RenderTarget.h"
#include "engine/render/SharedThisPtrComponent.h"

#include <map>
#include <memory>
#include <string>

// A render-target back end without a device: targets count their surfaces, the manager counts
// what reaches the device.
namespace Fakes
{
    class RenderTarget : public Engine::RenderTarget
    {
    public:
        using Engine::RenderTarget::RenderTarget;

        // Size and format are not compared: two created targets count as compatible, and CopyFrom
        // reports that same answer without moving any data.
        bool IsCompatible(const Engine::RenderTarget& other) const override { return created && other.IsCreated(); }
        bool CopyFrom(const Engine::RenderTarget& other) override { return IsCompatible(other); }

        bool Create(const Engine::Texture2DInfo&, bool canSuspend) override { return makeColour(canSuspend); }
        bool Create(const bool&, const Engine::DisplayFormat::Enumeration&, const cml::vector2i&,
                    const bool& canSuspend) override
        {
            return makeColour(canSuspend);
        }
        bool Create(const Engine::DisplayFormat::Enumeration& format, const cml::vector2i&,
                    const bool& canSuspend) override
        {
            return makeDepthStencil(format, canSuspend);
        }
        // Takes the format from requestedFormat, so a description that asks for UNKNOWN ends in
        // the releasing branch of makeDepthStencil.
        bool CreateDepthStencil(const Engine::Texture2DInfo& info, bool canSuspend) override
        {
            return makeDepthStencil(info.requestedFormat, canSuspend);
        }

        void releaseImpl() override { surface = 0; }
        bool Suspend() override { return false; }
        bool Resume() override { return surface != 0; }

        void SetTexture(std::weak_ptr<Engine::Texture2D> shown) { texture = std::move(shown); }

        // 0 while there is no surface; each creation makes a new one.
        int surface = 0;
        // Makes the next creations fail. The old surface is gone by then, so a failed creation
        // leaves the target empty instead of keeping its previous content.
        bool failCreate = false;

    private:
        bool makeColour(bool canSuspend)
        {
            // A bound target refuses to be recreated as colour and keeps its present surface,
            // because make() is not reached.
            if (IsBound())
                return false;
            return make(false, canSuspend);
        }

        bool makeDepthStencil(Engine::DisplayFormat::Enumeration format, bool canSuspend)
        {
            // While bound, a real format is refused, but UNKNOWN passes on: it asks for the
            // surface to be dropped, and the target is unloaded first.
            if (IsBound() && format != Engine::DisplayFormat::UNKNOWN)
                return false;
            if (IsBound())
                Unload();
            // Dropping the surface also returns false, so the result alone does not tell a release
            // from a refusal; created and surface do.
            if (format == Engine::DisplayFormat::UNKNOWN)
            {
                releaseImpl();
                created = false;
                return false;
            }
            return make(true, canSuspend);
        }

        bool make(bool asDepthStencil, bool canSuspend)
        {
            // The old surface goes before failCreate is looked at, and the two flags take their
            // new values even when the creation then fails.
            releaseImpl();
            created = false;
            suspendable = canSuspend;
            depthStencil = asDepthStencil;
            if (failCreate)
                return false;
            // One counter serves all targets, so a number is not reused: a target that goes from
            // surface 3 to surface 5 was recreated, with another creation in between.
            static int surfaces = 0;
            surface = ++surfaces;
            created = true;
            return true;
        }
    };

    class RenderTargetManager : public Engine::RenderTargetManager
    {
    public:
        explicit RenderTargetManager(Engine::IRenderer* renderer) : Engine::RenderTargetManager(renderer)
        {
            state = std::make_shared<Engine::RenderTargetManagerState>(4);
        }

        // As a back end makes it: shared, and able to name itself.
        static std::shared_ptr<RenderTargetManager> MakeShared(Engine::IRenderer* renderer)
        {
            auto made = std::make_shared<RenderTargetManager>(renderer);
            // The component needs the finished shared pointer, so it cannot be added in the
            // constructor.
            made->AddComponent(new Engine::SharedThisPtrComponent<Engine::RenderTargetManager>(made, made.get()));
            return made;
        }

        std::weak_ptr<Engine::RenderTarget> GetRenderTarget(const std::wstring& name) override
        {
            const auto found = registry.find(name);
            return found == registry.end() ? nullptr : found->second;
        }
        std::weak_ptr<Engine::RenderTarget> GetBoundRenderTarget(const int32_t& slot) override
        {
            // Only targets in the registry are searched; one that was created but not added under
            // a name is not found here.
            for (const auto& [name, target] : registry)
                if (target->GetBoundSlot() == slot)
                    return target;
            return {};
        }
        bool RemoveRenderTarget(std::shared_ptr<Engine::RenderTarget> target) override
        {
            return target && registry.erase(target->GetName()) > 0;
        }
        bool AddRenderTarget(std::shared_ptr<Engine::RenderTarget> target) override
        {
            // emplace does not overwrite: a second target with a name already taken is rejected
            // and the first stays registered.
            return target && registry.emplace(target->GetName(), target).second;
        }
        std::shared_ptr<Engine::RenderTargetManagerState> SaveState() override
        {
            return state ? state->Copy() : std::make_shared<Engine::RenderTargetManagerState>(4);
        }
        bool RestoreState(std::shared_ptr<Engine::RenderTargetManagerState> saved) override
        {
            if (!saved)
                return false;
            // Unbinding has to come before the state is replaced, as it works on the bindings that
            // are still current. The copy taken next lets the same snapshot be restored again.
            UnBindAll(true);
            state = saved->Copy();
            ApplyChanges();
            return true;
        }
        void ApplyChanges() override
        {
            ++applies;
            state->appliedMask = state->boundMask;
        }

        // A created colour target (or depth-stencil target) from the manager's list.
        std::shared_ptr<RenderTarget> MakeTarget(bool asDepthStencil = false)
        {
            // The downcast holds because newRenderTargetImpl makes targets of the fake's own type.
            auto target = std::static_pointer_cast<RenderTarget>(CreateRenderTarget().lock());
            if (asDepthStencil)
                target->Create(Engine::DisplayFormat::D24S8_U, cml::vector2i(8, 8), false);
            else
                target->Create(false, Engine::DisplayFormat::ARGB8_U, cml::vector2i(8, 8), false);
            return target;
        }

        size_t TargetCount() const { return renderTargets.size(); }

        // Counts calls of ApplyChanges, including the one made by RestoreState.
        int applies = 0;

    protected:
        Engine::RenderTarget* newRenderTargetImpl() override { return new RenderTarget(renderer, this); }

    private:
        std::map<std::wstring, std::shared_ptr<Engine::RenderTarget>> registry;
    };
}
