/*
 * Drives a Direct3D 9 device that draws through OpenGL and checks its results from three sides:
 * return codes, render states read back through the device or OpenGL, and pixels read from the
 * back buffer. The fixture supplies the window, the Direct3D object and the device, which a test
 * creates with its own size before anything else. Drawing tests then set states, clear, draw flat
 * triangles and read a pixel back. States, depth and stencil carry over from one step to the next
 * within a test, so the order of the steps matters. Other tests simulate lost devices, failing
 * resets, a destroyed window and calls from a second thread.
 */
#include "platform/d3d9/Direct3DDevice9.h"

#include "DrawHelper.h"
#include "support/D3D9Device.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <thread>

namespace
{
    using Device = TestSupport::DeviceFixture;

    constexpr uint32_t kOpaqueBlack = 0xFF000000;

    // The odd starting value shows up in a comparison if the call reports success without writing
    // a result.
    DWORD stateOf(IDirect3DDevice9* device, D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    // Reads the OpenGL context current on this thread, so a device must have been created first.
    // An unknown name leaves the 0.
    GLint glInteger(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
}

TEST_F(Device, WindowedZeroSizeTakesTheWindowsSizeAndUnknownFormatTheDesktops)
{
    // A size of 0 x 0 is filled in from the 64 x 48 client area, and the caller's own structure is
    // updated along with the copy the device keeps.
    D3DPRESENT_PARAMETERS parameters = Windowed(0, 0);
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(Create(parameters), D3D_OK);

    EXPECT_EQ(parameters.BackBufferWidth, 64u);
    EXPECT_EQ(parameters.BackBufferHeight, 48u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->GetPresentParameters().BackBufferWidth, 64u);
    const Platform::Image image = Platform::ReadBackBuffer(device);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // A new back buffer starts out as opaque black before any clear: its alpha is 255, not 0.
    EXPECT_EQ(image.PixelARGB(0, 0), kOpaqueBlack);
}

TEST_F(Device, CreationRefusesWhatItCannotMake)
{
    struct Case
    {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS&);
        bool withWindow;
    };
    // Each case spoils one thing in parameters that otherwise work, so a refusal can be put down
    // to that one change. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Case cases[] = {
        {"full screen without a size", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = 0, p.BackBufferWidth = 0; }, true},
        {"a depth format other than D24S8", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_R32F; },
         true},
        {"a back-buffer format that is no display format",
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_A8; }, true},
        {"no window", [](D3DPRESENT_PARAMETERS&) {}, false},
    };
    for (const Case& check : cases)
    {
        D3DPRESENT_PARAMETERS parameters = Windowed(32, 32);
        check.change(parameters);
        EXPECT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, check.withWindow ? Handle() : nullptr, 0,
                                         &parameters, &device),
                  D3DERR_INVALIDCALL)
            << check.what;
        // A refused creation must leave the pointer null, or the next case would start with a
        // stale device.
        EXPECT_EQ(device, nullptr) << check.what;
    }

    // The forced result replaces the outcome for parameters that are valid. Once it is set back to
    // D3D_OK, the same parameters create a device.
    Platform::SetCreateDeviceResult(D3DERR_NOTAVAILABLE);
    D3DPRESENT_PARAMETERS parameters = Windowed(32, 32);
    EXPECT_EQ(Create(parameters), D3DERR_NOTAVAILABLE);
    Platform::SetCreateDeviceResult(D3D_OK);
    EXPECT_EQ(Create(parameters), D3D_OK);
}

TEST_F(Device, ClearFillsTheBackBufferWhichPresentKeepsForReadingBack)
{
    CreateWindowed(16, 8);
    // An alpha of 0x80 shows that the clear stores the alpha as given, and four differing channel
    // values would reveal a swapped order.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80336699, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    const Platform::Image image = Platform::ReadBackBuffer(device);
    // Four bytes per pixel without padding between rows: 16 * 8 * 4 = 512.
    ASSERT_EQ(image.rgba.size(), 16u * 8u * 4u);
    EXPECT_EQ(image.PixelARGB(0, 0), 0x80336699u);
    EXPECT_EQ(image.PixelARGB(15, 7), 0x80336699u);

    // The write masks do not hold a clear back.
    ASSERT_EQ(device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(3, 3), 0xFF00FF00u);
    // The clear has to open all channels for itself and then restore the mask, so OpenGL must
    // again show red on and green off.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[1]);
}

TEST_F(Device, ClearChecksItsArguments)
{
    CreateWindowed(8, 8, false);
    // Without any flag there is nothing to clear, which counts as success. Asking for depth or
    // stencil on a device created without them is an error.
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    const D3DRECT rect{0, 0, 1, 1};
    // Clears limited to rectangles are refused, even for a rectangle that lies inside the back
    // buffer.
    EXPECT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
}

TEST_F(Device, StartsInDirect3DsDefaultStates)
{
    CreateWindowed(8, 8);
    const struct
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_STENCILENABLE, 0},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_SCISSORTESTENABLE, 0},
        {D3DRS_MULTISAMPLEANTIALIAS, 1},
        {D3DRS_TWOSIDEDSTENCILMODE, 0},
        {D3DRS_SEPARATEALPHABLENDENABLE, 0},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    for (const auto& expected : defaults)
        EXPECT_EQ(stateOf(device, expected.state), expected.value) << "state " << expected.state;

    // The defaults must also have been sent to OpenGL at creation, whose own defaults differ:
    // there depth test and culling start disabled.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // Direct3D culls counter-clockwise faces, yet OpenGL culls the back and takes
    // counter-clockwise as the front. Both hold because the winding is reversed on the way to
    // OpenGL, so a triangle clockwise in Direct3D counts as a front face.
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CCW);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    DWORD value = 0;
    // A state number the device does not take and a null result pointer give an error instead of
    // being ignored.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(9), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(300), &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Device, WithoutADepthBufferTheDepthTestStartsOff)
{
    // The default of D3DRS_ZENABLE depends on the present parameters: true with an automatic depth
    // buffer, false without one.
    CreateWindowed(8, 8, false);
    EXPECT_EQ(stateOf(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Direct3D's front faces are clockwise on the screen; by default the counter-clockwise ones are
// culled. The top-left triangle also shows that the first row read back is the top one.
TEST_F(Device, CullsCounterClockwiseTrianglesAndKeepsTheTopRowFirst)
{
    // In a 32 x 32 image (2, 2) lies near the top-left corner, (2, 29) near the bottom-left and
    // (29, 2) near the top-right. A picture turned over in either direction would colour one of
    // the other two.
    CreateWindowed(32, 32);
    TestSupport::FlatTriangles triangles;
    ASSERT_TRUE(triangles.Linked());
    const std::array<float, 4> red{1, 0, 0, 1};

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 1.0f, 0);
    triangles.Draw(TestSupport::kTopLeftCounterClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), kOpaqueBlack);

    triangles.Draw(TestSupport::kTopLeftClockwise, red);
    const Platform::Image image = Platform::ReadBackBuffer(device);
    EXPECT_EQ(image.PixelARGB(2, 2), 0xFFFF0000u);
    EXPECT_EQ(image.PixelARGB(2, 29), kOpaqueBlack);
    EXPECT_EQ(image.PixelARGB(29, 2), kOpaqueBlack);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // The colour alone is cleared. The depth written by the earlier triangle stays, so the last
    // draw of this test must still pass LESS_EQUAL against it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kOpaqueBlack, 1.0f, 0);
    triangles.Draw(TestSupport::kTopLeftClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), kOpaqueBlack);
    triangles.Draw(TestSupport::kTopLeftCounterClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), 0xFFFF0000u);
}

TEST_F(Device, DepthTestComparesWithTheClearedDepth)
{
    CreateWindowed(8, 8);
    TestSupport::FlatTriangles triangles;
    const std::array<float, 4> white{1, 1, 1, 1};

    // The quad at 0.5 lies behind the cleared 0.25, and 0.5 <= 0.25 is false, so the black stays.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 0.25f, 0);
    triangles.DrawFullScreen(0.5f, white);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(4, 4), kOpaqueBlack);

    // Clearing the depth by itself leaves the colour black, so the white read below can come from
    // this draw alone.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    triangles.DrawFullScreen(0.5f, white); // LESS_EQUAL passes at equal depth
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(4, 4), 0xFFFFFFFFu);

    // With GREATER the first case turns round: 0.5 > 0.25 passes.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 0.25f, 0);
    triangles.DrawFullScreen(0.5f, white);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(4, 4), 0xFFFFFFFFu);
}

TEST_F(Device, BlendStatesMixWithTheBackBuffer)
{
    CreateWindowed(8, 8);
    TestSupport::FlatTriangles triangles;
    // Half-transparent red over opaque blue: red is 1 * 0.5 + 0 * 0.5 and blue 0 * 0.5 + 1 * 0.5.
    // Both come to 127.5 of 255, so a tolerance of 1 allows either rounding.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Separate alpha blending is off: alpha blends with the colour factors.
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    triangles.DrawFullScreen(0.5f, {1, 0, 0, 0.5f});
    uint32_t pixel = Platform::ReadBackBuffer(device).PixelARGB(4, 4);
    EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(pixel >> 24), 191, 1); // 0.5 * 0.5 + 1 * 0.5

    // The destination alpha factor of ONE set earlier starts to count now. With a source factor of
    // ZERO the back buffer's alpha is kept unchanged.
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    // The depth still holds 0.5 from the first draw, and the second one at the same depth passes
    // because the default comparison includes equality.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    triangles.DrawFullScreen(0.5f, {1, 0, 0, 0.5f});
    pixel = Platform::ReadBackBuffer(device).PixelARGB(4, 4);
    EXPECT_EQ(pixel >> 24, 0xFFu); // 0 * 0.5 + 1 * 1
}

TEST_F(Device, ColourWriteMaskKeepsTheChannelsItLeavesOut)
{
    CreateWindowed(8, 8);
    TestSupport::FlatTriangles triangles;
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    // The clear ignores the mask and fills all four channels. The white drawn afterwards changes
    // red and alpha alone, so green and blue keep their 0.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    triangles.DrawFullScreen(0.5f, {1, 1, 1, 1});
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(4, 4), 0xFFFF0000u);
}

TEST_F(Device, StencilTestsFrontAndBackFacesApartInTwoSidedMode)
{
    CreateWindowed(32, 32);
    TestSupport::FlatTriangles triangles;
    const std::array<float, 4> red{1, 0, 0, 1};
    // Culling would remove one winding before the stencil test, so it is turned off to let both
    // kinds of face reach it.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 1);

    // The stencil holds 0 and the reference is 1, so EQUAL fails and nothing is drawn.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kOpaqueBlack, 1.0f, 0);
    triangles.Draw(TestSupport::kTopLeftCounterClockwise, red); // one-sided: EQUAL for both faces
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), kOpaqueBlack);
    // With the stencil cleared to 1 the same triangle passes, although it is a counter-clockwise
    // one and the function was set through the common state.
    device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 1);
    triangles.Draw(TestSupport::kTopLeftCounterClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), 0xFFFF0000u);

    // From here counter-clockwise faces follow the CCW states, while clockwise ones keep EQUAL.
    // The stencil still holds 1, so a difference between the two triangles comes from their
    // winding.
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kOpaqueBlack, 1.0f, 0);
    triangles.Draw(TestSupport::kTopLeftCounterClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), kOpaqueBlack);
    triangles.Draw(TestSupport::kTopLeftClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), 0xFFFF0000u);

    // A reference past the stencil's eight bits compares as 255.
    device->SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFF);
    // The clockwise triangle is used because NEVER still applies to the other winding.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, kOpaqueBlack, 1.0f, 0xFF);
    triangles.Draw(TestSupport::kTopLeftClockwise, red);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(2, 2), 0xFFFF0000u);
}

TEST_F(Device, RasterizerStatesReachOpenGL)
{
    CreateWindowed(8, 8);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // OpenGL may return a front and a back mode for this name, so there must be room for two
    // values.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);

    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));

    // Direct3D passes this float as its bit pattern in a DWORD. A numeric conversion would cut
    // -0.0001 down to 0 and lose the bias.
    device->SetRenderState(D3DRS_DEPTHBIAS, std::bit_cast<DWORD>(-0.0001f));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    // A DWORD of 0 is also the bit pattern of 0.0f, so the offset is switched off again.
    device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));

    // A value OpenGL has no form for is kept but changes nothing.
    device->SetRenderState(D3DRS_ZFUNC, 42);
    // Reading the state back gives 42, but OpenGL goes on with the last comparison it was given.
    EXPECT_EQ(stateOf(device, D3DRS_ZFUNC), 42u);
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
}

TEST_F(Device, ScenesDoNotNest)
{
    CreateWindowed(8, 8);
    // An EndScene without a scene is refused, and so is a second BeginScene. The refused one
    // leaves the first scene open, so a single EndScene closes it.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(Device, ResetTakesTheNewSizeAndTheDefaultStates)
{
    CreateWindowed(8, 8);
    // A state and a colour unlike the defaults are set first, so that the checks below can tell a
    // real reset from one that changes nothing.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);

    D3DPRESENT_PARAMETERS parameters = Windowed(20, 10);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    const Platform::Image image = Platform::ReadBackBuffer(device);
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 10);
    // The last pixel of the 20 x 10 image: the white is gone, and the new buffer is opaque black
    // up to its edge.
    EXPECT_EQ(image.PixelARGB(19, 9), kOpaqueBlack);
    EXPECT_EQ(stateOf(device, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // Reset checks the format as creation does.
    parameters.BackBufferFormat = D3DFMT_A8;
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Device, ALostDeviceCanBeResetOnlyOnceItReportsNotReset)
{
    CreateWindowed(8, 8);
    std::vector<HRESULT> resets;
    // The observer is handed the result of each Reset, failed ones included, which the list at the
    // end compares in order.
    Platform::SetResetObserver(device, [&](HRESULT result) { resets.push_back(result); });
    D3DPRESENT_PARAMETERS parameters = Windowed(8, 8);

    Platform::SimulateDeviceState(device, D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // While the device is lost a Reset fails with the same code. It has to report
    // D3DERR_DEVICENOTRESET before a Reset can succeed.
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);

    Platform::SimulateDeviceState(device, D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present does not tell the two states apart: it reports the device as lost until a Reset has
    // succeeded.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    EXPECT_EQ(resets, (std::vector<HRESULT>{D3DERR_DEVICELOST, D3D_OK}));
}

TEST_F(Device, ResetsFailAsOftenAsATestSays)
{
    CreateWindowed(8, 8);
    D3DPRESENT_PARAMETERS parameters = Windowed(8, 8);
    // The last argument counts the failures: two resets fail, the third goes through.
    Platform::FailResets(device, D3DERR_DRIVERINTERNALERROR, 2);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);

    // A count of -1 does not run out, as the five attempts show.
    Platform::FailResets(device, D3DERR_NOTAVAILABLE, -1);
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(device->Reset(&parameters), D3DERR_NOTAVAILABLE);
}

TEST_F(Device, PresentCopiesWholeSurfacesOnly)
{
    CreateWindowed(8, 8);
    // A window to present into other than by default is refused, even when it is the device's own.
    EXPECT_EQ(device->Present(nullptr, nullptr, Handle(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(Device, DrawsOnAfterItsWindowIsDestroyedAndTakesTheWindowWithItsRelease)
{
    CreateWindowed(8, 8);
    // The SDL window and its ID are fetched now, because the handle is no longer valid after
    // DestroyWindow.
    SDL_Window* const sdl = Platform::GetSdlWindow(Handle());
    const Uint32 sdlId = SDL_GetWindowID(sdl);
    ASSERT_TRUE(DestroyWindow(Handle()));
    EXPECT_FALSE(IsWindow(Handle()));
    // Nothing current: the device has to bind its context again to the window it kept.
    SDL_GL_MakeCurrent(sdl, nullptr);

    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Platform::ReadBackBuffer(device).PixelARGB(7, 7), 0xFF102030u);
    // The handle is gone, but the SDL window lives on under its ID, since the device still draws
    // into it.
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), sdl);

    device->Release();
    // The release ended the device, so the fixture's pointer must not keep its address. The check
    // below looks the window up by ID, as the SDL pointer may no longer be used either.
    device = nullptr;
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
}

TEST_F(Device, OnlyTheCreatingThreadDraws)
{
    CreateWindowed(8, 8);
    // Both start as D3D_OK, so the errors expected below must come from the calls in the thread.
    HRESULT clear = D3D_OK;
    HRESULT state = D3D_OK;
    std::thread other([&] {
        clear = device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        state = device->SetRenderState(D3DRS_ZENABLE, 0);
    });
    // The join has to come before the results are read, or the two threads would race for them.
    other.join();
    EXPECT_EQ(clear, D3DERR_INVALIDCALL);
    EXPECT_EQ(state, D3DERR_INVALIDCALL);
    // The refused call must not have changed the stored state either, and the creating thread can
    // go on drawing.
    EXPECT_EQ(stateOf(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
}
