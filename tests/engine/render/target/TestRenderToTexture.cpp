/*
 * Checks the life of a RenderToTexture: Create or LoadTargets gives its targets surfaces, Begin
 * saves the manager's state and binds those targets, and End restores the state and emits the end
 * signal. ReleaseTargets leaves a begun object without that restore or signal. The fixture
 * connects each object it makes to one counter and reads the bindings from the manager's current
 * state. Some tests bind outer targets first, to see what Begin displaces and what End brings
 * back.
 */
#include "engine/render/target/RenderToTexture.h"

#include "engine/render/target/RenderTarget.h"

#include "engine/render/RenderTargetFakes.h"
#include "support/FakeRenderer.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <memory>

using Engine::DisplayFormat;
using Engine::RenderTarget;
using TestSupport::Element;

namespace
{
    // A renderer whose original back buffer is a target of the manager, with a texture.
    class OriginalRenderer : public Fakes::Renderer
    {
    public:
        using Fakes::Renderer::Renderer;
        std::shared_ptr<RenderTarget> GetOriginalRenderTarget() override { return original; }
        // Empty until a test sets it, so the other tests run without an original render target.
        std::shared_ptr<RenderTarget> original;
    };

    // The has_slots base disconnects the counter from its signals when it is destroyed, so no
    // signal can reach a counter that is gone.
    class EndCounter : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t OnEnd(Engine::RenderToTexture&)
        {
            ++ends;
            return 0;
        }
        int ends = 0;
    };

    class RenderToTextureTest : public ::testing::Test
    {
    protected:
        // The manager hands out a weak pointer; locking it here gives the test shared ownership
        // for as long as it uses the object.
        std::shared_ptr<Engine::RenderToTexture> Make()
        {
            auto made = manager->CreateRenderToTexture().lock();
            made->endSignal.connect(&counter, &EndCounter::OnEnd);
            return made;
        }

        // Asks the manager again on each call, so a check after Begin or End sees the state that
        // is current then.
        const Engine::RenderTargetManagerState& State() const { return *manager->GetCurrentState(); }

        Engine::DisplayBaseParams params;
        OriginalRenderer renderer{&params};
        std::shared_ptr<Fakes::RenderTargetManager> manager = Fakes::RenderTargetManager::MakeShared(&renderer);
        EndCounter counter;
        const cml::vector2i size{256, 128};
    };
}

TEST_F(RenderToTextureTest, CreateWithoutDepthStencilFormatBindsOnlySlotZero)
{
    const auto r2t = Make();
    // UNKNOWN as the last format means no depth-stencil surface. The target object itself still
    // exists, so it can be asked for below, but it is not created.
    ASSERT_TRUE(r2t->Create(true, DisplayFormat::ARGB8_U, size, DisplayFormat::UNKNOWN));
    EXPECT_TRUE(r2t->GetRenderTarget(0)->IsCreated());
    EXPECT_FALSE(r2t->GetRenderTarget(1)->IsCreated());
    EXPECT_FALSE(r2t->GetDepthStencil()->IsCreated());

    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(State().boundMask, 0b1u);
    EXPECT_FALSE(r2t->Begin()) << "already begun";
    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(State().boundMask, 0u);
    EXPECT_FALSE(r2t->End()) << "not begun any more";
    // End was called twice, but the refused call emits no signal.
    EXPECT_EQ(counter.ends, 1);
}

TEST_F(RenderToTextureTest, CreateWithDepthStencilBindsBoth)
{
    const auto r2t = Make();
    ASSERT_TRUE(r2t->Create(true, DisplayFormat::ARGB8_U, size, DisplayFormat::D24S8_U));
    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(State().boundMask, 0b1u | Engine::RenderTargetManagerState::DepthStencilBit);
    EXPECT_FALSE(r2t->CreateRenderTarget(1, false, DisplayFormat::ARGB8_U, size, false)) << "refused while begun";
    EXPECT_FALSE(r2t->Create(true, DisplayFormat::ARGB8_U, size, DisplayFormat::UNKNOWN)) << "refused while begun";
    ASSERT_TRUE(r2t->End());
    // Colour slots run from 0 to 3, so 4 is refused even when nothing is begun and 3 is the
    // highest that works.
    EXPECT_FALSE(r2t->CreateRenderTarget(4, false, DisplayFormat::ARGB8_U, size, false));
    EXPECT_TRUE(r2t->CreateRenderTarget(3, false, DisplayFormat::ARGB8_U, size, false));
}

TEST_F(RenderToTextureTest, LoadIgnoresSlotFourAndStopsAtATargetWithoutSurface)
{
    Engine::XML::Node description = Element(L"R2T", {{L"NAME", L"GLOW"}});
    // Slot 4 is out of range, but in a description it is passed over and loading goes on, unlike
    // the direct CreateRenderTarget call, which reports failure.
    description.AddChild(Element(L"RENDER_TARGET", {{L"SLOT", L"4"}, {L"NAME", L"IGNORED"}}));
    description.AddChild(Element(L"RENDER_TARGET", {{L"SLOT", L"2"}, {L"NAME", L"SECOND"}}));
    description.AddChild(Element(L"DEPTH_STENCIL", {{L"DEPTH_STENCIL", L"1"}, {L"FORMAT", L"D24S8_U"}}));

    const auto r2t = Make();
    ASSERT_TRUE(r2t->LoadTargets(description));
    EXPECT_TRUE(r2t->IsCreated());
    EXPECT_TRUE(r2t->UsesDepthStencil());
    EXPECT_EQ(r2t->GetRenderTarget(2)->GetName(), L"SECOND");
    for (unsigned slot : {0u, 1u, 3u})
        EXPECT_FALSE(r2t->GetRenderTarget(slot)->IsCreated()) << slot;
    ASSERT_TRUE(r2t->Begin());
    // Only slot 2 and the depth-stencil target have surfaces, so Begin binds 0b100 and the
    // depth-stencil bit and leaves the empty slots alone.
    EXPECT_EQ(State().boundMask, 0b100u | Engine::RenderTargetManagerState::DepthStencilBit);
    ASSERT_TRUE(r2t->End());

    std::static_pointer_cast<Fakes::RenderTarget>(r2t->GetRenderTarget(1))->failCreate = true;
    // The new entry comes last, so slot 2 is loaded again before slot 1 fails. The failure makes
    // the whole object count as not created, although slot 2 keeps its surface.
    description.AddChild(Element(L"RENDER_TARGET", {{L"SLOT", L"1"}}));
    EXPECT_FALSE(r2t->LoadTargets(description));
    EXPECT_FALSE(r2t->IsCreated());
    EXPECT_TRUE(r2t->GetRenderTarget(2)->IsCreated()) << "targets loaded before the failure keep their surfaces";
}

TEST_F(RenderToTextureTest, OriginalRenderTargetAloneIsCreatedAndBoundToSlotZero)
{
    renderer.original = manager->MakeTarget();
    auto originalTexture = std::make_shared<Fakes::MemoryTexture2D>(&renderer);
    std::static_pointer_cast<Fakes::RenderTarget>(renderer.original)->SetTexture(originalTexture);

    const auto r2t = Make();
    // The description names no targets of its own; the attribute alone is enough for the object to
    // count as created.
    ASSERT_TRUE(r2t->LoadTargets(Element(L"R2T", {{L"USE_ORG_RENDER_TARGET", L"1"}})));
    EXPECT_TRUE(r2t->IsCreated());
    // With only the original target in use, each of the four slots answers with the same texture.
    for (unsigned slot = 0; slot < 4; ++slot)
        EXPECT_EQ(r2t->GetRenderTargetTexture(slot).lock(), originalTexture) << slot;

    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(State().colourTargets[0], renderer.original) << "drawing lands in slot 0";
    EXPECT_EQ(State().boundMask, 0b1u);
    EXPECT_EQ(renderer.original->GetBoundSlot(), 0);
    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(renderer.original->GetBoundSlot(), RenderTarget::NotBound);
}

TEST_F(RenderToTextureTest, EndRestoresTheDisplacedTargetsAndASecondBeginKeepsTheFirstSavedState)
{
    const auto outer = manager->MakeTarget();
    const auto outerDepth = manager->MakeTarget(true);
    // These stand for targets in use before Begin. They take the slots that the object needs, so
    // Begin has to displace both.
    ASSERT_TRUE(manager->Bind({{outer, 0}, {outerDepth, 0}}, true));

    const auto r2t = Make();
    ASSERT_TRUE(r2t->Create(true, DisplayFormat::ARGB8_U, size, DisplayFormat::D24S8_U));
    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(outer->GetBoundSlot(), RenderTarget::NotBound);
    EXPECT_EQ(outerDepth->GetBoundSlot(), RenderTarget::NotBound);
    const auto saved = r2t->GetSavedState();
    EXPECT_FALSE(r2t->Begin());
    // A second save would record the object's own targets as the state to return to, and End would
    // then not bring back the outer ones.
    EXPECT_EQ(r2t->GetSavedState(), saved);

    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(State().colourTargets[0], outer);
    EXPECT_EQ(State().depthStencilTarget, outerDepth);
    EXPECT_EQ(outer->GetBoundSlot(), 0);
    EXPECT_EQ(outerDepth->GetBoundSlot(), RenderTarget::DepthStencilSlot);
    EXPECT_EQ(r2t->GetRenderTarget(0)->GetBoundSlot(), RenderTarget::NotBound);
}

TEST_F(RenderToTextureTest, ReleaseTargetsWhileBegunEndsWithoutEndSignalOrRestore)
{
    const auto outer = manager->MakeTarget();
    // Slot 1 is not one the object needs, so this target stays bound throughout. Its bit 0b10 is
    // all that remains once the object's own targets are unbound.
    ASSERT_TRUE(manager->Bind(outer, 1, true));
    const auto r2t = Make();
    ASSERT_TRUE(r2t->Create(true, DisplayFormat::ARGB8_U, size, DisplayFormat::D24S8_U));
    ASSERT_TRUE(r2t->Begin());

    r2t->ReleaseTargets();
    EXPECT_FALSE(r2t->IsBegun());
    EXPECT_FALSE(r2t->IsCreated());
    EXPECT_FALSE(r2t->GetSavedState());
    EXPECT_EQ(counter.ends, 0);
    EXPECT_EQ(State().boundMask, 0b10u) << "its own targets are unbound, the saved state is not restored";
    EXPECT_FALSE(r2t->GetRenderTarget(0)->IsCreated());
    // The surfaces are gone, so there is nothing to begin with until the targets are created
    // again.
    EXPECT_FALSE(r2t->Begin());
}

TEST_F(RenderToTextureTest, ItsTargetsLeaveTheManagerWithIt)
{
    const size_t before = manager->TargetCount();
    const std::weak_ptr<Engine::RenderToTexture> r2t = manager->CreateRenderToTexture();
    // Four colour targets and one depth-stencil target are made with the object, whether or not
    // they ever get surfaces.
    EXPECT_EQ(manager->TargetCount(), before + 5);
    EXPECT_TRUE(manager->ReleaseRenderToTexture(r2t));
    // The test holds only a weak pointer, so its expiry shows that the manager gave up the last
    // shared ownership.
    EXPECT_TRUE(r2t.expired());
    EXPECT_EQ(manager->TargetCount(), before);
}
