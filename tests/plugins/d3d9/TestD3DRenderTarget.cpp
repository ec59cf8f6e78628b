/*
 * Checks render targets by changing state through the manager and then asking the Direct3D device
 * what is really bound. The fixture's query helpers return surfaces without keeping a reference,
 * so they serve for comparison and do not disturb the counts under test. The usual path is to
 * create a target, bind it, clear it to a known colour, unbind it, and read a texel or a presented
 * pixel. The tests cover restoring earlier bindings and viewports, copying, display mode changes,
 * render-to-texture, and creation from descriptions.
 */
#include "plugins/d3d9/D3DRenderTarget.h"

#include "engine/render/target/RenderToTexture.h"
#include "engine/render/texture/Texture2D.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "support/XMLElement.h"

#include "RendererFixture.h"

#include <cmath>
#include <memory>

using Engine::DisplayFormat;

namespace
{
    class TargetFixture : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            InitDisplay();
            manager = renderer->GetRenderTargetManager();
        }

        // Makes an ARGB8_U target; a width or height of 0 takes the display's. The manager hands
        // out a weak pointer, and the returned shared one keeps the target alive for the test.
        std::shared_ptr<D3D9::D3DRenderTarget> Colour(int32_t width, int32_t height)
        {
            auto target = std::static_pointer_cast<D3D9::D3DRenderTarget>(manager->CreateRenderTarget().lock());
            EXPECT_TRUE(target->Create(true, DisplayFormat::ARGB8_U, cml::vector2i(width, height), false));
            return target;
        }

        IDirect3DSurface9* Bound(DWORD slot) const
        {
            IDirect3DSurface9* surface = nullptr;
            Device()->GetRenderTarget(slot, &surface);
            // GetRenderTarget adds a reference, given back at once so that the count stays as it
            // was. An empty slot leaves the pointer null.
            if (surface)
                surface->Release();
            return surface;
        }

        IDirect3DSurface9* BoundDepthStencil() const
        {
            IDirect3DSurface9* surface = nullptr;
            Device()->GetDepthStencilSurface(&surface);
            // The device's own reference keeps the surface alive after this release for as long as
            // it stays bound.
            if (surface)
                surface->Release();
            return surface;
        }

        D3DVIEWPORT9 Viewport() const
        {
            D3DVIEWPORT9 viewport{};
            Device()->GetViewport(&viewport);
            return viewport;
        }

        IDirect3DSurface9* BackBuffer() const
        {
            IDirect3DSurface9* surface = nullptr;
            Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
            // The swap chain still holds the surface, so the pointer is good until the device
            // resets. Tests ask again after a mode change.
            surface->Release();
            return surface;
        }

        // COM has no call that just reads the count, but Release returns what remains: from 2,
        // AddRef makes 3 and Release returns 2.
        static ULONG References(IDirect3DSurface9* surface)
        {
            surface->AddRef();
            return surface->Release();
        }

        static IDirect3DTexture9* DeviceTexture(const std::weak_ptr<Engine::Texture2D>& texture)
        {
            return std::static_pointer_cast<D3D9::D3DTexture2D>(texture.lock())->GetD3DTexture();
        }

        // 0xAARRGGBB of a texel as the device samples it.
        static uint32_t TexelARGB(const std::weak_ptr<Engine::Texture2D>& texture, int x, int y)
        {
            const Platform::TexelImage image = Platform::ReadTexture(DeviceTexture(texture), 0);
            // Four floats per texel, row after row: texel (15, 15) of a 16-wide image starts at
            // (15 + 15 * 16) * 4 = 1020.
            const float* p = &image.rgba[static_cast<size_t>((x + y * image.width) * 4)];
            auto byte = [](float value) { return static_cast<uint32_t>(std::lround(value * 255.0f)); };
            // The image is stored red first while the result has alpha on top, hence the order 3,
            // 0, 1, 2. Opaque orange comes out as 0xFFFF8000.
            return byte(p[3]) << 24 | byte(p[0]) << 16 | byte(p[1]) << 8 | byte(p[2]);
        }

        // Clears whatever is bound at the time, so a test binds its target first.
        void ClearTo(uint32_t argb) const
        {
            Engine::RTClearParams clear;
            clear.clearColor = true;
            clear.color = Engine::ColorRGBA(argb);
            renderer->Clear(clear);
        }

        uint32_t PresentedPixel(int x, int y) const
        {
            // Presenting comes first because a frame drawn into the original render target's
            // texture reaches the back buffer only then. Each call therefore ends a frame.
            renderer->Present();
            return Platform::ReadBackBuffer(Device()).PixelARGB(x, y);
        }

        Engine::RenderTargetManager* manager = nullptr;
    };

    // Direct3D's plain struct has no comparison of its own. GoogleTest's templates would not find
    // this one in the unnamed namespace, so the tests compare inside ASSERT_TRUE.
    bool operator==(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b)
    {
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height && a.MinZ == b.MinZ &&
               a.MaxZ == b.MaxZ;
    }
}

TEST_F(TargetFixture, UnbindingPutsBackTheDeviceTargetsAndViewportWithTheirReferenceCountsIntact)
{
    IDirect3DSurface9* const backBuffer = BackBuffer();
    IDirect3DSurface9* const depth = BoundDepthStencil();
    ASSERT_NE(depth, nullptr);
    // An offset, a partial size and a narrowed depth range, so that a viewport merely reset to its
    // defaults cannot pass for a restored one.
    const D3DVIEWPORT9 custom{10, 20, 100, 50, 0.25f, 0.75f};
    ASSERT_EQ(Device()->SetViewport(&custom), D3D_OK);
    // Counted before anything is bound; over twenty rounds even a single reference lost or kept
    // per round would add up to a clear difference.
    const ULONG backBufferReferences = References(backBuffer);
    const ULONG depthReferences = References(depth);
    const auto target = Colour(64, 32);

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(manager->Bind(target, 0, true));
        ASSERT_EQ(Bound(0), target->GetSurface());
        ASSERT_TRUE(Viewport() == (D3DVIEWPORT9{0, 0, 64, 32, 0.0f, 1.0f}));
        ASSERT_TRUE(manager->unBind(target));
        ASSERT_EQ(Bound(0), backBuffer);
        ASSERT_EQ(BoundDepthStencil(), depth);
        // Direct3D 9 resets the viewport to the full target whenever slot 0 is set, so the custom
        // one has to be put back after the surface.
        ASSERT_TRUE(Viewport() == custom);

        // A saved state holds references of its own, and gives them back when it goes.
        const auto saved = manager->GetState();
        // The state was saved with nothing bound, so restoring it has to undo this bind.
        ASSERT_TRUE(manager->Bind(target, 0, true));
        ASSERT_TRUE(manager->ResetState(saved));
        ASSERT_EQ(Bound(0), backBuffer) << "restoring a state saved with nothing bound brings the back buffer back";
    }
    // Each saved state went out of scope at the end of its round, so its references must be gone
    // by now.
    EXPECT_EQ(References(backBuffer), backBufferReferences);
    EXPECT_EQ(References(depth), depthReferences);
}

TEST_F(TargetFixture, TheHighestFilledSlotSetsTheViewportAndAWrappedTextureLeavesItsSlotEmpty)
{
    const auto first = Colour(64, 32);
    const auto second = Colour(32, 16);
    // The second target is the smaller one, so the 32 by 16 viewport can only come from slot 1.
    ASSERT_TRUE(manager->Bind({{first, 0}, {second, 1}}, true));
    EXPECT_EQ(Bound(1), second->GetSurface());
    EXPECT_TRUE(Viewport() == (D3DVIEWPORT9{0, 0, 32, 16, 0.0f, 1.0f}));

    // A target wrapping a texture has no surface: slot 1 empties, slot 0 keeps what it has.
    auto wrapped = std::static_pointer_cast<D3D9::D3DRenderTarget>(manager->CreateRenderTarget().lock());
    ASSERT_TRUE(wrapped->CreateFromTexture(first->GetTexture().lock(), false));
    EXPECT_EQ(wrapped->GetSurface(), nullptr);
    // A null texture is refused with false.
    EXPECT_FALSE(wrapped->CreateFromTexture(nullptr, false));
    ASSERT_TRUE(manager->Bind(wrapped, 1, true));
    EXPECT_EQ(Bound(1), nullptr);
    ASSERT_TRUE(manager->Bind(wrapped, 0, true));
    EXPECT_EQ(Bound(0), first->GetSurface()) << "the device refuses an empty slot 0";
    // Clears both slots, after which the back buffer must replace the surface that had stayed in
    // slot 0.
    manager->UnBindAll(true);
    EXPECT_EQ(Bound(0), BackBuffer());
}

TEST_F(TargetFixture, CreationTakesTheDisplaysSizeAndCopiesOnlyBetweenCompatibleTargets)
{
    // Zero in both directions stands for the display's size, and the viewport follows the resolved
    // size, not the zeros.
    const auto full = Colour(0, 0);
    const auto info = full->GetInfo();
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(full->GetViewport().Width, static_cast<DWORD>(kWidth));

    const auto source = Colour(16, 16);
    const auto same = Colour(16, 16);
    const auto other = Colour(16, 8);
    auto depth = std::static_pointer_cast<D3D9::D3DRenderTarget>(manager->CreateRenderTarget().lock());
    // This overload, without the leading flag, makes a depth-stencil target.
    ASSERT_TRUE(depth->Create(DisplayFormat::DEFAULT, cml::vector2i(16, 16), false));
    EXPECT_TRUE(depth->IsDepthStencil());

    ASSERT_TRUE(manager->Bind(source, 0, true));
    ClearTo(0xFF00FF00);
    ASSERT_TRUE(manager->Bind(other, 0, true));
    // Blue here against green in the source, so a copy that should have been refused would be
    // visible.
    ClearTo(0xFF0000FF);
    manager->UnBindAll(true);

    // The two refusals differ from the source in one respect each: this one has another size, 16
    // by 8, and the next matches in size but is a depth-stencil target.
    EXPECT_FALSE(other->CopyFrom(*source));
    EXPECT_FALSE(depth->CopyFrom(*source));
    EXPECT_EQ(TexelARGB(other->GetTexture(), 4, 4), 0xFF0000FFu) << "an incompatible copy changes nothing";
    ASSERT_TRUE(same->CopyFrom(*source));
    // The far corner shows that the copy reached the whole surface.
    EXPECT_EQ(TexelARGB(same->GetTexture(), 15, 15), 0xFF00FF00u);

    ASSERT_TRUE(manager->Bind(source, 0, true));
    EXPECT_FALSE(source->Create(true, DisplayFormat::ARGB8_U, cml::vector2i(8, 8), false)) << "bound: refused";
    // The refused Create leaves the target as it was, still 16 wide and not 8.
    EXPECT_EQ(source->GetInfo().width, 16);
}

TEST_F(TargetFixture, AResetWhileBoundLeavesNoDefaultPoolResourceAliveAndTheTargetBoundAgain)
{
    const auto target = Colour(64, 32);
    ASSERT_TRUE(manager->Bind(target, 0, true));
    ASSERT_TRUE(renderer->GetOriginalRenderTarget()) << "the back buffer passes through a texture too";

    LossRecorder recorder;
    recorder.device = Device();
    renderer->LostDeviceSignal.connect(&recorder, &LossRecorder::onLost, 0xFFFFFFFF);
    // The new size forces a device reset while the target is bound, which is when the recorder
    // takes its count.
    display->SetMode(Windowed(200, 150), false, false);
    EXPECT_EQ(recorder.liveAtLoss, 0) << "nothing of the default pool is held when the device resets";

    ASSERT_NE(target->GetSurface(), nullptr) << "the target took its surface again";
    EXPECT_EQ(Bound(0), target->GetSurface()) << "and is what the device draws into";
    // The target has also kept its slot number, so the manager and the device still agree.
    EXPECT_EQ(target->GetBoundSlot(), 0);
    manager->UnBindAll(true);
    EXPECT_EQ(Bound(0), BackBuffer());
    // The viewport is that of the new 200 by 150 back buffer; one remembered from before the reset
    // would have the old size.
    EXPECT_TRUE(Viewport() == (D3DVIEWPORT9{0, 0, 200, 150, 0.0f, 1.0f}));
}

TEST_F(TargetFixture, ARenderToTextureReceivesTheDrawingAndEndRestoresWhatWasBound)
{
    const auto r2t = manager->CreateRenderToTexture().lock();
    ASSERT_TRUE(r2t->Create(true, DisplayFormat::ARGB8_U, cml::vector2i(256, 128), DisplayFormat::D24S8_U));
    // Set before Begin, which has to remember it: the target's own viewport replaces it, and End
    // must bring it back.
    const D3DVIEWPORT9 custom{0, 0, 80, 60, 0.0f, 1.0f};
    ASSERT_EQ(Device()->SetViewport(&custom), D3D_OK);
    ClearTo(0xFF0000FF);

    ASSERT_TRUE(r2t->Begin());
    EXPECT_TRUE(Viewport() == (D3DVIEWPORT9{0, 0, 256, 128, 0.0f, 1.0f}));
    ClearTo(0xFFFF8000);
    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(Bound(0), BackBuffer());
    EXPECT_NE(BoundDepthStencil(), nullptr);
    EXPECT_TRUE(Viewport() == custom);
    // The last texel of 256 by 128, so the clear covered the full target and not just the 80 by 60
    // viewport in force before.
    EXPECT_EQ(TexelARGB(r2t->GetRenderTargetTexture(0), 255, 127), 0xFFFF8000u);

    // Its texture back into the back buffer: the frame shows what was drawn into it.
    IDirect3DSurface9* level = nullptr;
    // GetSurfaceLevel adds a reference, which is why level is released after the copy.
    ASSERT_EQ(DeviceTexture(r2t->GetRenderTargetTexture(0))->GetSurfaceLevel(0, &level), D3D_OK);
    // Null rectangles stretch the whole texture over the whole back buffer. The texture is a
    // single colour, so the scaling cannot change the result.
    ASSERT_EQ(Device()->StretchRect(level, nullptr, BackBuffer(), nullptr, D3DTEXF_NONE), D3D_OK);
    level->Release();
    EXPECT_EQ(PresentedPixel(kWidth - 1, kHeight - 1), 0xFFFF8000u);
}

TEST_F(TargetFixture, OnceAskedForTheOriginalRenderTargetEveryFramePassesThroughItsTexture)
{
    // Drawn before the texture exists, so finding this blue in the presented frame shows that the
    // contents were carried over.
    ClearTo(0xFF0000FF);
    const auto original = renderer->GetOriginalRenderTarget();
    ASSERT_TRUE(original);
    EXPECT_EQ(renderer->GetOriginalRenderTarget(), original) << "made once";
    ASSERT_TRUE(renderer->GetOriginalDepthStencil());
    EXPECT_EQ(Bound(0), std::static_pointer_cast<D3D9::D3DRenderTarget>(original)->GetSurface());
    EXPECT_EQ(PresentedPixel(5, 5), 0xFF0000FFu) << "the frame so far went along";

    ClearTo(0xFF00FF00);
    // Read before presenting, so the green must have gone into the texture itself; the next line
    // then checks that Present passes it on.
    EXPECT_EQ(TexelARGB(original->GetTexture(), 5, 5), 0xFF00FF00u);
    EXPECT_EQ(PresentedPixel(5, 5), 0xFF00FF00u);

    // A render-to-texture that uses the original back buffer draws into it through slot 0.
    const auto r2t = manager->CreateRenderToTexture().lock();
    ASSERT_TRUE(r2t->LoadTargets(TestSupport::Element(L"R2T", {{L"USE_ORG_RENDER_TARGET", L"1"}})));
    ASSERT_TRUE(r2t->Begin());
    EXPECT_EQ(original->GetBoundSlot(), 0);
    ClearTo(0xFFFF0000);
    ASSERT_TRUE(r2t->End());
    EXPECT_EQ(PresentedPixel(kWidth - 1, 0), 0xFFFF0000u);

    // A mode change drops it: the frame goes straight to the back buffer again.
    display->SetMode(Windowed(kWidth, kHeight), false, false);
    EXPECT_EQ(Bound(0), BackBuffer());
    ClearTo(0xFF123456);
    EXPECT_EQ(PresentedPixel(1, 1), 0xFF123456u);
}

TEST_F(TargetFixture, DescriptionsMakeColourAndDepthStencilTargetsThatSuspendAndResume)
{
    auto colour = std::static_pointer_cast<D3D9::D3DRenderTarget>(manager->CreateRenderTarget().lock());
    // No format is given, so the display's is used.
    colour->Load(TestSupport::Element(
        L"RT", {{L"NAME", L"GLOW"}, {L"WIDTH", L"32"}, {L"HEIGHT", L"8"}, {L"SUSPEND_ABLE", L"1"}}));
    ASSERT_TRUE(colour->IsCreated());
    EXPECT_EQ(colour->GetName(), L"GLOW");
    EXPECT_FALSE(colour->IsDepthStencil());
    EXPECT_TRUE(colour->IsSuspendable());
    EXPECT_EQ(DeviceTexture(colour->GetTexture())->GetUsage(), D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(colour->GetInfo().format, DisplayFormat::ARGB8_U) << "the display's format stands in for none";
    EXPECT_EQ(colour->GetViewport().Width, 32u);

    auto depth = std::static_pointer_cast<D3D9::D3DRenderTarget>(manager->CreateRenderTarget().lock());
    // SIZE fills in the width only, giving 32 by the display's height.
    depth->Load(TestSupport::Element(L"RT", {{L"DEPTH_STENCIL", L"1"}, {L"SIZE", L"32"}, {L"FORMAT", L"D24S8_U"}}));
    ASSERT_TRUE(depth->IsCreated());
    EXPECT_TRUE(depth->IsDepthStencil());
    EXPECT_EQ(DeviceTexture(depth->GetTexture())->GetUsage(), D3DUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(depth->GetInfo().width, 32);
    EXPECT_EQ(depth->GetInfo().height, kHeight) << "a height the description leaves open is the display's";
    // Unlike the refusal of a bound target, this failure does not keep the old surface.
    EXPECT_FALSE(depth->Create(DisplayFormat::UNKNOWN, cml::vector2i(8, 8), false)) << "no format, no surface";
    EXPECT_EQ(depth->GetSurface(), nullptr);

    // Suspending gives up the surface and suspends the texture, while the target object stays
    // usable for Resume.
    ASSERT_TRUE(colour->Suspend());
    EXPECT_EQ(colour->GetSurface(), nullptr);
    EXPECT_TRUE(colour->GetTexture().lock()->IsSuspended());
    ASSERT_TRUE(colour->Resume());
    EXPECT_NE(colour->GetSurface(), nullptr);
    ASSERT_TRUE(manager->Bind(colour, 0, true));
    // The surface is asked for again after Resume, since a pointer taken before Suspend need not
    // be the same one.
    EXPECT_EQ(Bound(0), colour->GetSurface());
}
