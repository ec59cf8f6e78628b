/*
 * Checks the rules by which a render target manager binds targets to its slots, using fakes that
 * count how often changes are applied. Bench builds a manager with one colour and one
 * depth-stencil target; the table test makes a new one for each row, the other tests use the one
 * inherited through the fixture. A binding is recorded twice, in the manager's current state (mask
 * and target pointers) and as the slot number inside the target, so the tests look at both sides.
 * The later tests cover saved states, ownership and lookup of targets.
 */
#include "engine/render/target/RenderTarget.h"

#include "engine/render/target/RenderToTexture.h"

#include "engine/render/RenderTargetFakes.h"
#include "support/ErrorMessage.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Engine::RenderTarget;
using Engine::RenderTargetManagerState;

namespace
{
    // A manager with a created colour target and a created depth-stencil target, with nothing
    // pending and nothing applied yet.
    struct Bench
    {
        // Runs after the members below are initialised. Clearing both values means that the
        // pending flag and apply count seen later come from the test's own calls, not from
        // building the targets.
        Bench()
        {
            manager->SetChangesPending(false);
            manager->applies = 0;
        }

        // The order of these members matters: the renderer takes the address of params, the
        // manager that of the renderer, and the targets are made by the manager.
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params};
        std::shared_ptr<Fakes::RenderTargetManager> manager = Fakes::RenderTargetManager::MakeShared(&renderer);
        std::shared_ptr<Fakes::RenderTarget> a = manager->MakeTarget();
        std::shared_ptr<Fakes::RenderTarget> depth = manager->MakeTarget(true);
    };

    class Binding : public ::testing::Test, protected Bench
    {
    };

    struct BindCase
    {
        const char* what;
        // Gets the manager, the colour target and the depth-stencil target, in that order; its
        // return value is compared with result.
        std::function<bool(Fakes::RenderTargetManager&, Fakes::RenderTarget&, Fakes::RenderTarget&)> act;
        bool result;
        // One bit for each bound colour slot, so slot 2 gives 0b100, plus DepthStencilBit for the
        // depth-stencil target.
        uint32_t boundMask;
        bool pending;
        int applies;
        int32_t slotOfA;
    };
}

TEST_F(Binding, FollowsTheRulesOfSlotsPendingChangesAndRefusals)
{
    // The last argument of Bind decides whether the change is applied at once or stays pending. In
    // the first row both calls pass true, so applies is 2 and nothing is pending; the target's
    // move clears bit 0 and leaves only 0b100.
    const BindCase cases[] = {
        {"slot 0 then slot 2 moves the target",
         [](auto& m, auto& a, auto&) { return m.Bind(a.GetShared(), 0, true) && m.Bind(a.GetShared(), 2, true); }, true,
         0b100, false, 2, 2},
        {"the same slot again changes nothing but still applies",
         [](auto& m, auto& a, auto&) { return m.Bind(a.GetShared(), 1, true) && m.Bind(a.GetShared(), 1, true); }, true,
         0b10, false, 2, 1},
        {"a depth-stencil target takes its slot whatever the number",
         [](auto& m, auto&, auto& d) {
             return m.Bind(d.GetShared(), 3, false) && d.GetBoundSlot() == RenderTarget::DepthStencilSlot;
         },
         true, RenderTargetManagerState::DepthStencilBit, true, 0, RenderTarget::NotBound},
        {"a colour target with slot 4 is ignored",
         [](auto& m, auto& a, auto&) { return m.Bind(a.GetShared(), 4, false); }, true, 0, true, 0,
         RenderTarget::NotBound},
        {"a target without surface is skipped",
         [](auto& m, auto& a, auto&) {
             // Without its surface the target gets no slot, yet Bind still returns true and
             // applies once.
             a.Unload();
             return m.Bind(a.GetShared(), 0, true);
         },
         true, 0, false, 1, RenderTarget::NotBound},
        {"UnBindAll with nothing bound sets nothing pending",
         [](auto& m, auto&, auto&) {
             m.UnBindAll(false);
             return true;
         },
         true, 0, false, 0, RenderTarget::NotBound},
        {"UnBindAll without applying leaves the change pending",
         [](auto& m, auto& a, auto& d) {
             // Both entries ask for slot 0 without clashing, because the depth-stencil target goes
             // to its own slot. The single apply comes from this call; UnBindAll(false) adds none.
             m.Bind({{a.GetShared(), 0}, {d.GetShared(), 0}}, true);
             m.UnBindAll(false);
             return d.GetBoundSlot() == RenderTarget::NotBound;
         },
         true, 0, true, 1, RenderTarget::NotBound},
        {"unBind of an unbound target applies nothing", [](auto& m, auto& a, auto&) { return m.unBind(a.GetShared()); },
         false, 0, false, 0, RenderTarget::NotBound},
        {"unBind applies at once",
         [](auto& m, auto& a, auto&) { return m.Bind(a.GetShared(), 3, false) && m.unBind(a.GetShared()); }, true, 0,
         true, 1, RenderTarget::NotBound},
        {"a colour Create while bound refuses and keeps the old surface",
         [](auto& m, auto& a, auto&) {
             // The result is true if any part of the refusal fails, so the expected value of this
             // row is false.
             m.Bind(a.GetShared(), 0, true);
             const int before = a.surface;
             return a.Create(false, Engine::DisplayFormat::ARGB8_U, cml::vector2i(4, 4), false) ||
                    a.surface != before || !a.IsCreated();
         },
         false, 0b1, false, 1, 0},
        {"a depth-stencil Create with UNKNOWN while bound unbinds first",
         [](auto& m, auto&, auto& d) {
             // The two applies are this Bind and the unbinding done inside Create, which happens
             // even though Create then fails.
             m.Bind(d.GetShared(), 0, true);
             return d.Create(Engine::DisplayFormat::UNKNOWN, cml::vector2i(4, 4), false) || d.IsBound();
         },
         false, 0, false, 2, RenderTarget::NotBound},
        {"ResetState with an empty pointer leaves the bindings",
         [](auto& m, auto& a, auto&) { return m.Bind(a.GetShared(), 1, true) && m.ResetState(nullptr); }, false, 0b10,
         false, 1, 1},
    };
    for (const BindCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new Bench for each row keeps bindings and counters from leaking into the next one.
        Bench fresh;
        EXPECT_EQ(c.act(*fresh.manager, *fresh.a, *fresh.depth), c.result);
        EXPECT_EQ(fresh.manager->GetCurrentState()->boundMask, c.boundMask);
        EXPECT_EQ(fresh.manager->IsChangesPending(), c.pending);
        EXPECT_EQ(fresh.manager->applies, c.applies);
        EXPECT_EQ(fresh.a->GetBoundSlot(), c.slotOfA);
    }
}

TEST_F(Binding, DisplacedTargetsLoseTheirSlotAndResetStateGivesItBack)
{
    const auto b = manager->MakeTarget();
    ASSERT_TRUE(manager->Bind(a, 0, true));
    // Taken while a holds slot 0, so the next Bind, which gives that slot to b, leaves something
    // to restore.
    const auto saved = manager->GetState();
    ASSERT_TRUE(manager->Bind(b, 0, true));
    EXPECT_EQ(a->GetBoundSlot(), RenderTarget::NotBound);
    EXPECT_EQ(manager->GetCurrentState()->colourTargets[0], b);

    ASSERT_TRUE(manager->ResetState(saved));
    EXPECT_EQ(a->GetBoundSlot(), 0);
    EXPECT_EQ(b->GetBoundSlot(), RenderTarget::NotBound);
    // Compares pointers, not contents: if both were one object, a later Bind would also change the
    // state the caller saved.
    EXPECT_NE(manager->GetCurrentState(), saved) << "the manager works on a copy of what it was given";
}

TEST_F(Binding, CreatedTargetsCarryTheirSelfPointerAndReleaseOnlyTheirOwn)
{
    const size_t before = manager->TargetCount();
    const auto made = manager->CreateRenderTarget().lock();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetShared(), made);
    EXPECT_FALSE(made->IsCreated());
    EXPECT_FALSE(manager->GetRenderTarget(made->GetName()).lock()) << "created and registered are separate lists";

    // A clone of the component must not point back to the target it was cloned from.
    using SelfPointer = Engine::SharedThisPtrComponent<RenderTarget>;
    std::unique_ptr<SelfPointer> clone(made->GetComponent<SelfPointer>()->Clone(nullptr));
    EXPECT_FALSE(clone->GetShared());
    EXPECT_FALSE(SelfPointer(made, nullptr).GetShared()) << "a pointer to another object is not kept";
    // The target already carries such a component, so adding a second must raise an error; its
    // wording is not checked.
    EXPECT_NE(TestSupport::ErrorMessageOf([&] { made->AddComponent(new SelfPointer(made, made.get())); }),
              L"(no error)");

    std::weak_ptr<RenderTarget> weak = made;
    // made still holds the target, so weak does not expire here. The second release fails because
    // the manager no longer lists the target, not because the pointer is empty.
    EXPECT_TRUE(manager->ReleaseRenderTarget(weak));
    EXPECT_FALSE(manager->ReleaseRenderTarget(weak));
    EXPECT_EQ(manager->TargetCount(), before);
}

TEST_F(Binding, RenderToTextureNeedsTheManagersSelfPointer)
{
    // Built directly instead of through MakeShared, so it has no self pointer to hand on and
    // returns an empty weak pointer.
    Fakes::RenderTargetManager plain(&renderer);
    EXPECT_TRUE(plain.CreateRenderToTexture().expired());
    EXPECT_FALSE(manager->CreateRenderToTexture().expired());
}

TEST_F(Binding, GetBoundRenderTargetFindsOnlyRegisteredTargets)
{
    ASSERT_TRUE(manager->Bind({{a, 2}, {depth, 0}}, true));
    // The target is bound to slot 2, but the lookup goes through the registered targets and finds
    // it only after AddRenderTarget.
    EXPECT_TRUE(manager->GetBoundRenderTarget(2).expired());
    ASSERT_TRUE(manager->AddRenderTarget(a));
    EXPECT_FALSE(manager->AddRenderTarget(depth)) << "both carry the default name";
    depth->SetName(L"DEPTH");
    ASSERT_TRUE(manager->AddRenderTarget(depth));
    EXPECT_EQ(manager->GetBoundRenderTarget(2).lock(), a);
    EXPECT_EQ(manager->GetBoundRenderTarget(RenderTarget::DepthStencilSlot).lock(), depth);
}
