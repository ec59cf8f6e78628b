/*
 * Checks how the Direct3D 9 device layer binds, clears, copies and resets its render targets and
 * depth-stencil surfaces. Each test first calls CreateWindowed from the shared fixture, then marks
 * targets with flat colours through Clear or StretchRect and reads single pixels back to see what
 * was reached. The helpers at the top make one-level targets, fetch their surface and turn a texel
 * into the same 0xAARRGGBB form that Clear takes. Surfaces and textures are counted COM objects,
 * so what a test obtains it releases by hand at its end.
 */
#include "platform/d3d9/Direct3DDevice9.h"

#include "platform/d3d9/Direct3DTexture9.h"
#include "support/D3D9Device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Targets = TestSupport::DeviceFixture;

    // Reads the reference count without changing it: AddRef raises it by one, and Release takes
    // that one back and returns what is left. The caller must hold a reference of its own, or the
    // Release here would be the last one.
    ULONG References(IDirect3DSurface9* surface)
    {
        surface->AddRef();
        return surface->Release();
    }

    // The caller owns the returned texture and must release it. A failed creation is recorded but
    // does not stop the test, because EXPECT is used in a function that returns a value.
    IDirect3DTexture9* MakeTarget(IDirect3DDevice9* device, UINT width, UINT height, bool depthStencil = false)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, depthStencil ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET,
                                        depthStencil ? D3DFMT_D24S8 : D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
                  D3D_OK);
        return texture;
    }

    // GetSurfaceLevel hands out a reference of its own, so the surface needs a Release besides the
    // one for its texture.
    IDirect3DSurface9* Level0(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        return surface;
    }

    // 0xAARRGGBB of a texel of a colour target, read as the device samples it.
    uint32_t TargetTexelARGB(IDirect3DTexture9* texture, int x, int y)
    {
        const Platform::TexelImage image = Platform::ReadTexture(texture, 0);
        // Four floats per texel, row after row: texel (15, 7) of a 16 wide image starts at (15 + 7
        // * 16) * 4 = 508.
        const float* p = &image.rgba[static_cast<size_t>((x + y * image.width) * 4)];
        // Rounds instead of truncating, since a channel such as 51 / 255 may come back a hair
        // below 51 after the multiplication and would otherwise turn into 50.
        auto byte = [](float value) { return static_cast<uint32_t>(std::lround(value * 255.0f)); };
        // The floats lie in the order red, green, blue, alpha, while the result has alpha on top:
        // 0.2, 0.4, 0.6, 1.0 gives 0xFF336699.
        return byte(p[3]) << 24 | byte(p[0]) << 16 | byte(p[1]) << 8 | byte(p[2]);
    }

    bool SameViewport(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b)
    {
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height && a.MinZ == b.MinZ &&
               a.MaxZ == b.MaxZ;
    }
}

// The surfaces are fetched before the reset and used after it through the same pointers, so the
// test fails if a reset replaces the objects instead of giving them new contents and a new size.
TEST_F(Targets, TheOwnSurfacesLastAcrossResetsAndKeepTheirReferenceCounts)
{
    CreateWindowed(64, 48);
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depthStencil), D3D_OK);
    // The baseline count, taken while the test holds one reference to the back buffer.
    const ULONG held = References(backBuffer);

    IDirect3DSurface9* again = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &again), D3D_OK);
    EXPECT_EQ(again, backBuffer);
    // Asking again gives the same object and one more reference, which the next line gives back so
    // that the count is at the baseline for the check after the reset.
    EXPECT_EQ(References(backBuffer), held + 1);
    again->Release();
    // There is one back buffer, at index 0.
    EXPECT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &again), D3DERR_INVALIDCALL);
    EXPECT_EQ(backBuffer->LockRect(nullptr, nullptr, 0), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS parameters = Windowed(32, 16);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    D3DSURFACE_DESC description{};
    ASSERT_EQ(backBuffer->GetDesc(&description), D3D_OK);
    EXPECT_EQ(description.Width, 32u) << "the surface stands for the buffer as it is now";
    EXPECT_EQ(description.Usage, D3DUSAGE_RENDERTARGET);
    ASSERT_EQ(depthStencil->GetDesc(&description), D3D_OK);
    EXPECT_EQ(description.Format, D3DFMT_D24S8);
    // The reset neither took a reference nor dropped one.
    EXPECT_EQ(References(backBuffer), held);
    EXPECT_EQ(Platform::LiveDefaultPoolResources(device), 0) << "the own buffers are no default-pool resources";

    // They can still be bound and copied after the reset.
    IDirect3DTexture9* target = MakeTarget(device, 32, 16);
    IDirect3DSurface9* level = Level0(target);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // The back buffer goes back into slot 0 before the copy, so the texture's level is only the
    // source and is no longer bound when it is released.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->StretchRect(level, nullptr, backBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    // The last pixel of the 32 by 16 buffer: the copy filled the new size to its far corner.
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(31, 15), 0xFF00FF00u);

    level->Release();
    target->Release();
    backBuffer->Release();
    depthStencil->Release();
}

// Three colours tell the steps apart: blue for the back buffer, red for the whole texture, green
// for the part inside the viewport.
TEST_F(Targets, ClearsAndViewportsFollowTheBoundTargetsWhilePresentShowsTheBackBuffer)
{
    CreateWindowed(64, 48);
    // This blue must still be there after Present, when a texture has been bound and cleared in
    // between.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    IDirect3DTexture9* target = MakeTarget(device, 16, 8);
    IDirect3DSurface9* level = Level0(target);

    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_TRUE(SameViewport(viewport, D3DVIEWPORT9{0, 0, 16, 8, 0.0f, 1.0f}))
        << "a new target takes the full viewport";
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    // The lower right quarter of the 16 by 8 target: columns 8 to 15 and rows 4 to 7.
    const D3DVIEWPORT9 right{8, 4, 8, 4, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&right), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // One column too wide: 8 + 9 = 17 on a target 16 wide. The refused call must leave the earlier
    // viewport in force.
    const D3DVIEWPORT9 outside{8, 4, 9, 4, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK) << "the depth-stencil stays bound";
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // With no depth-stencil bound there is nothing for a depth clear to reach, so it is refused
    // instead of being ignored.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);

    EXPECT_EQ(TargetTexelARGB(target, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(TargetTexelARGB(target, 15, 7), 0xFF00FF00u) << "the clear reached the viewport";
    // Texel (7, 7) lies directly left of the viewport's first column, in a row the viewport does
    // cover, so it catches a clear that is one column too wide.
    EXPECT_EQ(TargetTexelARGB(target, 7, 7), 0xFFFF0000u) << "and nothing outside it";

    // The texture is still bound as render target here; Present must show the back buffer all the
    // same.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(10, 10), 0xFF0000FFu) << "the back buffer was not drawn into";

    IDirect3DSurface9* bound = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, level);
    // GetRenderTarget adds a reference for the caller, which has to be given back even though the
    // test already holds the same surface.
    bound->Release();
    EXPECT_EQ(device->GetRenderTarget(1, &bound), D3DERR_NOTFOUND);
    // The pointer still held the level from the call before, so null here shows that the failing
    // call cleared it.
    EXPECT_EQ(bound, nullptr);

    // A reset binds the device's own targets again.
    D3DPRESENT_PARAMETERS parameters = Windowed(64, 48);
    // The texture is bound and the viewport is the small quarter when the reset comes; both must
    // give way to the back buffer and its full size.
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, backBuffer);
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_TRUE(SameViewport(viewport, D3DVIEWPORT9{0, 0, 64, 48, 0.0f, 1.0f}));
    bound->Release();
    backBuffer->Release();
    level->Release();
    target->Release();
}

// Each refusal is checked by its return value, with one surface of each kind: a colour target, a
// depth-stencil, a plain managed texture and the back buffer.
TEST_F(Targets, BindingAndCopyingRefuseWhatDirect3DRefuses)
{
    CreateWindowed(64, 48, false);
    IDirect3DSurface9* depth = nullptr;
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND) << "no automatic depth-stencil";

    IDirect3DTexture9* colourTexture = MakeTarget(device, 16, 16);
    IDirect3DTexture9* depthTexture = MakeTarget(device, 16, 16, true);
    IDirect3DTexture9* plainTexture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plainTexture, nullptr), D3D_OK);
    IDirect3DSurface9* colour = Level0(colourTexture);
    IDirect3DSurface9* depthLevel = Level0(depthTexture);
    IDirect3DSurface9* plain = Level0(plainTexture);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // The rectangle covers the whole 16 by 16 source, and the copy below is refused even so:
    // passing a rectangle is not the same as passing null.
    const RECT whole{0, 0, 16, 16};

    // Slot 0 cannot be emptied, whereas slot 1 below accepts null.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, colour), D3DERR_INVALIDCALL);
    // The plain texture was created without render target usage, so it can be neither bound here
    // nor used as a copy's source further down.
    EXPECT_EQ(device->SetRenderTarget(1, plain), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(1, depthLevel), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetDepthStencilSurface(colour), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetDepthStencilSurface(depthLevel), D3D_OK);
    // Null is a valid argument here: it unbinds the depth-stencil, and with it the texture that is
    // released at the end.
    EXPECT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(device->StretchRect(colour, &whole, backBuffer, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The same scaling copy is accepted below without a filter, so it is the linear filter that is
    // refused and not the change of size.
    EXPECT_EQ(device->StretchRect(colour, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(colour, nullptr, depthLevel, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(plain, nullptr, colour, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(colour, nullptr, colour, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);

    // The back buffer scaled into a smaller texture.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    // None of the refused calls took slot 0, so the clear above reached the back buffer. The copy
    // shrinks 64 by 48 to 16 by 16, and with one flat colour any texel shows whether it arrived.
    ASSERT_EQ(device->StretchRect(backBuffer, nullptr, colour, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(TargetTexelARGB(colourTexture, 8, 8), 0xFF336699u);

    for (IDirect3DSurface9* surface : {colour, depthLevel, plain, backBuffer})
        surface->Release();
    for (IDirect3DTexture9* texture : {colourTexture, depthTexture, plainTexture})
        texture->Release();
}

// A frame drawn again in part: clears and copies into targets of the back buffer's size reach
// only the clip, whether the back buffer lives in the window or in a texture; a target of another
// size is not clipped, and without the clip everything is reached again.
TEST_F(Targets, TheFrameClipHoldsClearsAndCopiesIntoFrameSizedTargetsOnly)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* frameTexture = MakeTarget(device, 64, 48);
    IDirect3DTexture9* copyTexture = MakeTarget(device, 64, 48);
    IDirect3DTexture9* smallTexture = MakeTarget(device, 16, 8);
    IDirect3DSurface9* frame = Level0(frameTexture);
    IDirect3DSurface9* copy = Level0(copyTexture);
    IDirect3DSurface9* small = Level0(smallTexture);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Everything starts out blue while no clip is set, so red found later marks exactly what a
    // clipped call reached.
    for (IDirect3DSurface9* target : {frame, copy, small})
    {
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    }
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);

    // Covers columns 10 to 29 and rows 20 to 24. It lies off the middle of the 48 rows, so a clip
    // turned upside down would show.
    const RECT clip{10, 20, 30, 25};
    device->SetFrameClip(&clip);
    EXPECT_TRUE(device->HasFrameClip());
    // The copy target is left out on purpose: red found in it can only have come through the
    // StretchRect below.
    for (IDirect3DSurface9* target : {frame, small, backBuffer})
    {
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    }
    ASSERT_EQ(device->StretchRect(frame, nullptr, copy, nullptr, D3DTEXF_NONE), D3D_OK);
    // Inside and at the clip's edges (right and bottom exclusive).
    for (IDirect3DTexture9* texture : {frameTexture, copyTexture})
    {
        EXPECT_EQ(TargetTexelARGB(texture, 10, 20), 0xFFFF0000u);
        EXPECT_EQ(TargetTexelARGB(texture, 29, 24), 0xFFFF0000u);
        EXPECT_EQ(TargetTexelARGB(texture, 9, 20), 0xFF0000FFu);
        EXPECT_EQ(TargetTexelARGB(texture, 30, 24), 0xFF0000FFu);
        EXPECT_EQ(TargetTexelARGB(texture, 10, 19), 0xFF0000FFu);
        EXPECT_EQ(TargetTexelARGB(texture, 29, 25), 0xFF0000FFu);
    }
    EXPECT_EQ(TargetTexelARGB(smallTexture, 0, 0), 0xFFFF0000u) << "another size is not clipped";
    // The small target ends at row 7, above the clip's first row 20; a clip applied to it would
    // have left it all blue.
    EXPECT_EQ(TargetTexelARGB(smallTexture, 15, 7), 0xFFFF0000u);
    const Platform::Image window = Platform::ReadBackBuffer(device);
    // Without turning the clip for the window, rows 20 to 24 of 48 would land on rows 23 to 27:
    // row 20 would stay blue and row 25 would be red, the opposite of what is checked here and at
    // (10, 25).
    EXPECT_EQ(window.PixelARGB(10, 20), 0xFFFF0000u) << "the back buffer's rows run the other way in the window";
    EXPECT_EQ(window.PixelARGB(29, 24), 0xFFFF0000u);
    EXPECT_EQ(window.PixelARGB(9, 20), 0xFF0000FFu);
    EXPECT_EQ(window.PixelARGB(10, 25), 0xFF0000FFu);
    EXPECT_EQ(window.PixelARGB(10, 19), 0xFF0000FFu);

    device->SetFrameClip(nullptr);
    EXPECT_FALSE(device->HasFrameClip());
    ASSERT_EQ(device->SetRenderTarget(0, frame), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(TargetTexelARGB(frameTexture, 0, 0), 0xFF00FF00u);
    // Both far corners lie outside the old clip, so they turn green only if the clip is really
    // gone.
    EXPECT_EQ(TargetTexelARGB(frameTexture, 63, 47), 0xFF00FF00u);

    // A bound target holds the device, so the device would never go.
    EXPECT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    for (IDirect3DSurface9* surface : {frame, copy, small, backBuffer})
        surface->Release();
    for (IDirect3DTexture9* texture : {frameTexture, copyTexture, smallTexture})
        texture->Release();
}

// Copies between targets of one size and one storage move the texels' bytes, the alpha an
// X8R8G8B8 target does not show among them, through the back buffer too; they give what a
// scaled copy, drawn by the driver, gives of the same texels.
TEST_F(Targets, CopiesOfOneSizeAndStorageKeepEveryByteAndMatchADrawnCopy)
{
    CreateWindowed(64, 48);
    IDirect3DTexture9* sourceTexture = MakeTarget(device, 64, 48);
    IDirect3DTexture9* opaqueTexture = nullptr;
    // Made directly because MakeTarget creates its colour targets as A8R8G8B8, and this one must
    // have a format that does not show its alpha.
    ASSERT_EQ(device->CreateTexture(64, 48, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &opaqueTexture,
                                    nullptr),
              D3D_OK);
    IDirect3DTexture9* viaOpaqueTexture = MakeTarget(device, 64, 48);
    IDirect3DTexture9* viaBackBufferTexture = MakeTarget(device, 64, 48);
    IDirect3DTexture9* halfTexture = MakeTarget(device, 32, 24);
    IDirect3DSurface9* source = Level0(sourceTexture);
    IDirect3DSurface9* opaque = Level0(opaqueTexture);
    IDirect3DSurface9* viaOpaque = Level0(viaOpaqueTexture);
    IDirect3DSurface9* viaBackBuffer = Level0(viaBackBufferTexture);
    IDirect3DSurface9* half = Level0(halfTexture);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

    // Four quarters of the source, each of another alpha.
    struct Quarter
    {
        RECT area;
        D3DCOLOR colour;
    };
    // The quarters tile the whole target without overlap. The first has alpha 0 but a colour that
    // is not black, so a copy that blends or multiplies by alpha would lose it.
    const Quarter quarters[] = {{{0, 0, 32, 24}, 0x00123456},
                                {{32, 0, 64, 24}, 0x80FEDCBA},
                                {{0, 24, 32, 48}, 0xFF0000FF},
                                {{32, 24, 64, 48}, 0x40A0B0C0}};
    ASSERT_EQ(device->SetRenderTarget(0, source), D3D_OK);
    for (const Quarter& quarter : quarters)
    {
        // The frame clip serves as a brush here: it limits each clear to one quarter, which works
        // because the source has the back buffer's size of 64 by 48.
        device->SetFrameClip(&quarter.area);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, quarter.colour, 1.0f, 0), D3D_OK);
    }
    // The clip must go before the copies, or those into frame-sized targets would reach only the
    // last quarter.
    device->SetFrameClip(nullptr);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);

    ASSERT_EQ(device->StretchRect(source, nullptr, opaque, nullptr, D3DTEXF_NONE), D3D_OK);
    // Copying back into a format with alpha brings out the byte that the opaque target stores but
    // does not show.
    ASSERT_EQ(device->StretchRect(opaque, nullptr, viaOpaque, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->StretchRect(source, nullptr, backBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->StretchRect(backBuffer, nullptr, viaBackBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    // Half the size in each direction, so this copy has to be scaled and cannot be a plain move of
    // bytes.
    ASSERT_EQ(device->StretchRect(source, nullptr, half, nullptr, D3DTEXF_NONE), D3D_OK);

    const Platform::TexelImage sourceImage = Platform::ReadTexture(sourceTexture, 0);
    // Compared exactly and without a tolerance, since moved bytes must come back as the same
    // floats.
    for (IDirect3DTexture9* copy : {viaOpaqueTexture, viaBackBufferTexture})
        EXPECT_EQ(Platform::ReadTexture(copy, 0).rgba, sourceImage.rgba) << "every texel, every channel";
    for (const Quarter& quarter : quarters)
    {
        const int x = static_cast<int>(quarter.area.left);
        const int y = static_cast<int>(quarter.area.top);
        EXPECT_EQ(TargetTexelARGB(viaOpaqueTexture, x, y), quarter.colour) << x << "," << y;
        // For the first quarter, 0x00123456 is read from the opaque target as 0xFF123456.
        EXPECT_EQ(TargetTexelARGB(opaqueTexture, x, y), quarter.colour | 0xFF000000u) << "shown opaque";
        // Both points are the middle of the same quarter, away from the edges where scaling could
        // mix neighbours: for the quarter at (32, 24) that is (24, 18) in the half-sized copy and
        // (48, 36) in the full one.
        EXPECT_EQ(TargetTexelARGB(halfTexture, x / 2 + 8, y / 2 + 6),
                  TargetTexelARGB(viaBackBufferTexture, x + 16, y + 12))
            << "the drawn copy of the same texels";
    }

    for (IDirect3DSurface9* surface : {source, opaque, viaOpaque, viaBackBuffer, half, backBuffer})
        surface->Release();
    for (IDirect3DTexture9* texture :
         {sourceTexture, opaqueTexture, viaOpaqueTexture, viaBackBufferTexture, halfTexture})
        texture->Release();
}
