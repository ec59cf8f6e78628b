#include "platform/d3d9/Direct3DDevice9.h"

#include "platform/d3d9/Direct3DTexture9.h"
#include "DrawHelper.h"
#include "support/D3D9Device.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

// The back buffer lives in the window while the window shows, has its size and no one needs
// its textures; wherever it lives, what is drawn reads back the same.
namespace
{
    using BackBufferPlace = TestSupport::DeviceFixture;

    constexpr uint32_t kBlack = 0xFF000000;
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kGreen = 0xFF00FF00;
    constexpr uint32_t kBlue = 0xFF0000FF;

    // The fixture's window is 64 x 48.
    constexpr UINT kWidth = 64;
    constexpr UINT kHeight = 48;

    void Present(IDirect3DDevice9* device)
    {
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    // Black; the lower-right quarter red through a viewport; a green clockwise triangle in the
    // top-left corner (its counter-clockwise twin culled); blue in front of a depth of 0.5 over
    // the right half of the top rows, hidden behind it on the left.
    void DrawScene(IDirect3DDevice9* device, TestSupport::FlatTriangles& triangles)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlack, 0.5f, 0),
                  D3D_OK);
        D3DVIEWPORT9 quarter{kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&quarter), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        D3DVIEWPORT9 whole{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&whole), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
        triangles.Draw(TestSupport::kTopLeftCounterClockwise, {0, 0, 1, 1});
        triangles.Draw(TestSupport::kTopLeftClockwise, {0, 1, 0, 1});
        // Right half of the top quarter at depth 0.25 (in front), left half at 0.75 (behind).
        triangles.Draw({0, 1, 0.25f, 1, 1, 0.25f, 0, 0.5f, 0.25f, 1, 1, 0.25f, 1, 0.5f, 0.25f, 0, 0.5f, 0.25f},
                       {0, 0, 1, 1});
        triangles.Draw({-1, 1, 0.75f, 0, 1, 0.75f, -1, 0.5f, 0.75f, 0, 1, 0.75f, 0, 0.5f, 0.75f, -1, 0.5f, 0.75f},
                       {0, 0, 1, 1});
    }

    void ExpectScene(const Platform::Image& image, const char* where)
    {
        ASSERT_EQ(image.width, static_cast<int>(kWidth)) << where;
        ASSERT_EQ(image.height, static_cast<int>(kHeight)) << where;
        EXPECT_EQ(image.PixelARGB(1, 1), kGreen) << where << ": top-left triangle, in front of the far half";
        EXPECT_EQ(image.PixelARGB(40, 2), kBlue) << where << ": near half of the top rows";
        EXPECT_EQ(image.PixelARGB(28, 10), kBlack) << where << ": far half hidden by the depth";
        EXPECT_EQ(image.PixelARGB(60, 44), kRed) << where << ": viewport clear, lower right";
        EXPECT_EQ(image.PixelARGB(60, 20), kBlack) << where;
        EXPECT_EQ(image.PixelARGB(2, 44), kBlack) << where;
    }

    uint32_t WindowTexelARGB(IDirect3DTexture9* texture, int x, int y)
    {
        const Platform::TexelImage image = Platform::ReadTexture(texture, 0);
        const float* p = &image.rgba[static_cast<size_t>((x + y * image.width) * 4)];
        auto byte = [](float value) { return static_cast<uint32_t>(std::lround(value * 255.0f)); };
        return byte(p[3]) << 24 | byte(p[0]) << 16 | byte(p[1]) << 8 | byte(p[2]);
    }
}

TEST_F(BackBufferPlace, FramesReadBackTheSameFromTheWindowAndFromTheTextures)
{
    CreateWindowed(kWidth, kHeight);
    EXPECT_FALSE(device->OwnBuffersInWindow()) << "a hidden window";
    ShowWindow(Handle(), SW_SHOW);
    Present(device);
    TestSupport::FlatTriangles triangles;
    ASSERT_TRUE(triangles.Linked());
    for (const bool offscreen : {false, true})
    {
        Platform::KeepBackBufferOffscreen(device, offscreen);
        ASSERT_EQ(device->OwnBuffersInWindow(), !offscreen);
        DrawScene(device, triangles);
        Present(device);
        ExpectScene(Platform::ReadBackBuffer(device), offscreen ? "textures" : "window, presented");
        EXPECT_FALSE(device->OwnBuffersInWindow()) << "a read-back keeps the back buffer in the textures";

        Platform::KeepBackBufferOffscreen(device, false);
        D3DPRESENT_PARAMETERS parameters = Windowed(kWidth, kHeight);
        ASSERT_EQ(device->Reset(&parameters), D3D_OK);
        Present(device);
        EXPECT_TRUE(device->OwnBuffersInWindow()) << "a reset back buffer moves into the window at a present";
    }

    // Read before presenting: the frame is still in the window's back buffer.
    DrawScene(device, triangles);
    ExpectScene(Platform::ReadBackBuffer(device), "window, not presented");
}

TEST_F(BackBufferPlace, TheFrameMovesIntoTheWindowAgainAfterItsTexturesWereLastNeeded)
{
    ShowWindow(Handle(), SW_SHOW);
    CreateWindowed(kWidth, kHeight);
    Present(device);
    TestSupport::FlatTriangles triangles;
    DrawScene(device, triangles);
    Present(device);
    ExpectScene(Platform::ReadBackBuffer(device), "first read-back");
    for (int i = 0; i < IDirect3DDevice9::kOffscreenPresents; ++i)
    {
        EXPECT_FALSE(device->OwnBuffersInWindow()) << "present " << i;
        Present(device);
    }
    ASSERT_TRUE(device->OwnBuffersInWindow());

    // What the textures held went along: a triangle drawn over it joins the same frame.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    triangles.Draw({-1, -1, 0.5f, -1, -0.9f, 0.5f, -0.9f, -1, 0.5f}, {1, 1, 1, 1});
    const Platform::Image image = Platform::ReadBackBuffer(device);
    ExpectScene(image, "moved back");
    EXPECT_EQ(image.PixelARGB(0, 47), 0xFFFFFFFFu) << "bottom-left triangle";

    // A window of another size takes the frame scaled from the textures.
    for (int i = 0; i <= IDirect3DDevice9::kOffscreenPresents; ++i)
        Present(device);
    ASSERT_TRUE(device->OwnBuffersInWindow());
    SDL_SetWindowSize(device->GetSdlWindow(), 80, 60);
    Present(device);
    EXPECT_FALSE(device->OwnBuffersInWindow());
}

TEST_F(BackBufferPlace, CopiesFromAndToTheBackBufferKeepTheTopRowFirst)
{
    ShowWindow(Handle(), SW_SHOW);
    CreateWindowed(kWidth, kHeight);
    Present(device);
    TestSupport::FlatTriangles triangles;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

    ASSERT_TRUE(device->OwnBuffersInWindow());
    DrawScene(device, triangles);
    ASSERT_EQ(device->StretchRect(backBuffer, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_FALSE(device->OwnBuffersInWindow());
    EXPECT_EQ(WindowTexelARGB(texture, 1, 1), kGreen);
    EXPECT_EQ(WindowTexelARGB(texture, 60, 44), kRed);
    EXPECT_EQ(WindowTexelARGB(texture, 60, 20), kBlack);

    // Back the other way round, into a cleared back buffer, and on to the window.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->StretchRect(level, nullptr, backBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    Present(device);
    ExpectScene(Platform::ReadBackBuffer(device), "copied back");

    // Textures read the same while frames go to the window, whose rows the clip origin turns.
    for (int i = 0; i <= IDirect3DDevice9::kOffscreenPresents; ++i)
        Present(device);
    ASSERT_TRUE(device->OwnBuffersInWindow());
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    EXPECT_EQ(WindowTexelARGB(texture, 1, 1), kGreen);
    EXPECT_EQ(WindowTexelARGB(texture, 60, 44), kRed);

    // A copy over the back buffer needs none of its pixels: it goes into the window.
    ASSERT_EQ(device->StretchRect(level, nullptr, backBuffer, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_TRUE(device->OwnBuffersInWindow());
    Present(device);
    ExpectScene(Platform::ReadBackBuffer(device), "copied into the window");

    backBuffer->Release();
    level->Release();
    texture->Release();
}

TEST_F(BackBufferPlace, OnlyBindingTheOwnBuffersBesideTexturesTakesThemOutOfTheWindow)
{
    ShowWindow(Handle(), SW_SHOW);
    CreateWindowed(kWidth, kHeight);
    TestSupport::FlatTriangles triangles;
    IDirect3DTexture9* colourTexture = nullptr;
    IDirect3DTexture9* depthTexture = nullptr;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &colourTexture, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                                    &depthTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9* colour = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* ownDepth = nullptr;
    ASSERT_EQ(colourTexture->GetSurfaceLevel(0, &colour), D3D_OK);
    ASSERT_EQ(depthTexture->GetSurfaceLevel(0, &depth), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&ownDepth), D3D_OK);

    const struct
    {
        IDirect3DSurface9* slot0;
        IDirect3DSurface9* slot1;
        IDirect3DSurface9* depthStencil;
        bool staysInWindow;
    } cases[] = {
        {colour, nullptr, depth, true},        // render to texture
        {colour, nullptr, nullptr, true},      // without depth
        {colour, nullptr, ownDepth, false},    // a texture with the device's depth-stencil
        {backBuffer, colour, ownDepth, false}, // the back buffer beside a texture
        {backBuffer, nullptr, depth, false},   // the back buffer with another depth-stencil
        {backBuffer, nullptr, ownDepth, true}, // the device's own set
    };
    for (const auto& binding : cases)
    {
        const size_t row = static_cast<size_t>(&binding - cases);
        for (int i = 0; i <= IDirect3DDevice9::kOffscreenPresents; ++i)
            Present(device);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(ownDepth), D3D_OK);
        DrawScene(device, triangles);
        ASSERT_TRUE(device->OwnBuffersInWindow()) << row;

        ASSERT_EQ(device->SetRenderTarget(0, binding.slot0), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(1, binding.slot1), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(binding.depthStencil), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, binding.depthStencil ? D3DCLEAR_ZBUFFER : 0, 0, 0.5f, 0), D3D_OK);
        EXPECT_EQ(device->OwnBuffersInWindow(), binding.staysInWindow) << row;

        // The frame in the back buffer went along wherever it went.
        ASSERT_EQ(device->SetRenderTarget(1, nullptr), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(ownDepth), D3D_OK);
        ExpectScene(Platform::ReadBackBuffer(device), "after the binding");
    }

    for (IDirect3DSurface9* surface : {colour, depth, backBuffer, ownDepth})
        surface->Release();
    colourTexture->Release();
    depthTexture->Release();
}

// A frame drawn again in part reaches the window through copies held to a rectangle: wherever
// the back buffer lives and whatever the storage of the source, the rectangle alone changes, its
// rows where the back buffer has them.
TEST_F(BackBufferPlace, ACopyHeldToTheFrameClipChangesTheClipAloneWhereverItGoes)
{
    ShowWindow(Handle(), SW_SHOW);
    CreateWindowed(kWidth, kHeight);
    Present(device);
    ASSERT_TRUE(device->OwnBuffersInWindow());
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    IDirect3DSurface9* ownDepth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&ownDepth), D3D_OK);
    const RECT clip{10, 20, 30, 25};
    // Inside, at the clip's corners, and a pixel out past each edge (right and bottom exclusive).
    const auto expectClip = [](const auto& pixel, const char* where) {
        EXPECT_EQ(pixel(10, 20), kRed) << where;
        EXPECT_EQ(pixel(29, 24), kRed) << where;
        EXPECT_EQ(pixel(9, 22), kBlue) << where;
        EXPECT_EQ(pixel(30, 22), kBlue) << where;
        EXPECT_EQ(pixel(20, 19), kBlue) << where;
        EXPECT_EQ(pixel(20, 25), kBlue) << where;
        EXPECT_EQ(pixel(20, 26), kBlue) << where << ": the rows are not turned round";
    };

    const struct
    {
        D3DFORMAT source;
        bool intoBackBuffer;
        bool backBufferInWindow;
        const char* where;
    } cases[] = {
        {D3DFMT_A8R8G8B8, true, true, "into the back buffer in the window"},
        {D3DFMT_R5G6B5, true, true, "from another storage into the back buffer in the window"},
        {D3DFMT_A8R8G8B8, true, false, "into the back buffer in the textures"},
        {D3DFMT_R5G6B5, true, false, "from another storage into the back buffer in the textures"},
        {D3DFMT_R5G6B5, false, false, "from another storage into a texture"},
    };
    for (const auto& copy : cases)
    {
        IDirect3DTexture9* sourceTexture = nullptr;
        IDirect3DTexture9* targetTexture = nullptr;
        ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, copy.source, D3DPOOL_DEFAULT,
                                        &sourceTexture, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &targetTexture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* source = nullptr;
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(sourceTexture->GetSurfaceLevel(0, &source), D3D_OK);
        ASSERT_EQ(targetTexture->GetSurfaceLevel(0, &target), D3D_OK);
        IDirect3DSurface9* const destination = copy.intoBackBuffer ? backBuffer : target;

        Platform::KeepBackBufferOffscreen(device, !copy.backBufferInWindow);
        for (int i = 0; i <= IDirect3DDevice9::kOffscreenPresents; ++i)
            Present(device);
        // A texture bound with the device's depth-stencil would take the back buffer out of the window.
        ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, source), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(ownDepth), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
        device->SetFrameClip(&clip);
        ASSERT_EQ(device->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_NONE), D3D_OK);
        device->SetFrameClip(nullptr);
        ASSERT_EQ(device->OwnBuffersInWindow(), copy.backBufferInWindow) << copy.where;
        if (copy.intoBackBuffer)
        {
            const Platform::Image image = Platform::ReadBackBuffer(device);
            expectClip([&image](int x, int y) { return image.PixelARGB(x, y); }, copy.where);
        }
        else
            expectClip([targetTexture](int x, int y) { return WindowTexelARGB(targetTexture, x, y); }, copy.where);

        source->Release();
        target->Release();
        sourceTexture->Release();
        targetTexture->Release();
    }
    Platform::KeepBackBufferOffscreen(device, false);
    backBuffer->Release();
    ownDepth->Release();
}

// A part presented from the textures goes to the window's buffer in that part alone, the right way
// up. Only where the window system copies part of a back buffer (GLX, under X); headless runs skip it.
TEST_F(BackBufferPlace, APartPresentedFromTheTexturesReachesThatPartOfTheWindowAlone)
{
    ShowWindow(Handle(), SW_SHOW);
    CreateWindowed(kWidth, kHeight);
    if (!device->CanPresentPart())
        GTEST_SKIP() << "no part presents in this window system";
    Platform::KeepBackBufferOffscreen(device, true);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    const RECT part{10, 20, 30, 25};
    ASSERT_EQ(device->Present(&part, &part, nullptr, nullptr), D3D_OK);

    // The window's buffer, bottom row first; outside the part it holds whatever it held.
    ASSERT_TRUE(device->MakeCurrent());
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const auto shown = [&rgba](int x, int y) {
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
        return 0xFF000000u | uint32_t(rgba[at]) << 16 | uint32_t(rgba[at + 1]) << 8 | uint32_t(rgba[at + 2]);
    };
    EXPECT_EQ(shown(10, 20), kRed);
    EXPECT_EQ(shown(29, 24), kRed);
    for (const auto& [x, y] : {std::pair{9, 22}, {30, 22}, {20, 19}, {20, 25}, {20, 26}})
        EXPECT_NE(shown(x, y), kRed) << x << "," << y;
    Platform::KeepBackBufferOffscreen(device, false);
}
