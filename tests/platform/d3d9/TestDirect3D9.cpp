/*
 * Checks creation and reference counting of the Direct3D 9 object, the display modes it lists and
 * the formats it says the vertex stage can read. Tests make their own object with Direct3DCreate9
 * and must release it, because the fixture ends by expecting a live-object count of zero. A forced
 * creation failure and an overriding mode list are settings outside the object, so they are set
 * before the object they are meant for is made, and the fixture puts them back.
 */
#include "platform/d3d9/Direct3D9.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Asks for the count first and then fetches each index below it, so a count that promises more
    // modes than can be read fails here.
    std::vector<D3DDISPLAYMODE> modesOf(IDirect3D9& direct3D, D3DFORMAT format)
    {
        std::vector<D3DDISPLAYMODE> modes(direct3D.GetAdapterModeCount(D3DADAPTER_DEFAULT, format));
        for (UINT index = 0; index < modes.size(); ++index)
            EXPECT_EQ(direct3D.EnumAdapterModes(D3DADAPTER_DEFAULT, format, index, &modes[index]), D3D_OK);
        return modes;
    }

    // TearDown runs even when an ASSERT leaves the test body early, so the settings cannot leak
    // into the next test.
    class Direct3D9 : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            Platform::SetDirect3DCreateFails(false);
            Platform::SetAdapterModesOverride(std::nullopt);
            EXPECT_EQ(Platform::LiveDirect3DObjects(), 0);
        }
    };
}

TEST_F(Direct3D9, CreationNeedsTheSdkVersionAndCanBeMadeToFail)
{
    // D3D_SDK_VERSION is 32, so 31 stands for a caller built against another SDK and gets null
    // instead of an object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);

    Platform::SetDirect3DCreateFails(true);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    Platform::SetDirect3DCreateFails(false);

    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    EXPECT_EQ(Platform::LiveDirect3DObjects(), 1);
    // AddRef and Release return the new count: creation gives 1, so the calls go 2, 1, 0 and the
    // last one ends the object.
    EXPECT_EQ(direct3D->AddRef(), 2u);
    EXPECT_EQ(direct3D->Release(), 1u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

// The offscreen driver reports one 0 x 0 mode and a 1024 x 768 desktop: the list holds the desktop
// and the usual smaller resolutions, in the desktop's 32-bit format with and without alpha,
// smallest first.
TEST_F(Direct3D9, AdapterModesAreTheDesktopAndTheUsualSmallerOnes)
{
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);

    const std::vector<D3DDISPLAYMODE> modes = modesOf(*direct3D, D3DFMT_X8R8G8B8);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().Width, 640u);
    EXPECT_EQ(modes.front().Height, 480u);
    EXPECT_EQ(modes.back().Width, 1024u);
    EXPECT_EQ(modes.back().Height, 768u);
    for (size_t index = 0; index < modes.size(); ++index)
    {
        EXPECT_EQ(modes[index].Format, D3DFMT_X8R8G8B8);
        EXPECT_GT(modes[index].Width, 0u);
        EXPECT_LE(modes[index].Width, 1024u);
        EXPECT_LE(modes[index].Height, 768u);
        if (index > 0)
        {
            // Widths may repeat, as two modes can differ in height alone, so the order is checked
            // with greater-or-equal.
            EXPECT_GE(modes[index].Width, modes[index - 1].Width);
        }
    }
    const std::vector<D3DDISPLAYMODE> withAlpha = modesOf(*direct3D, D3DFMT_A8R8G8B8);
    ASSERT_EQ(withAlpha.size(), modes.size());
    EXPECT_EQ(withAlpha.back().Width, 1024u);
    EXPECT_EQ(withAlpha.back().Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(direct3D->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);

    D3DDISPLAYMODE mode{};
    // Valid indices run from 0 to size - 1, so the size itself is the first one refused.
    EXPECT_EQ(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, static_cast<UINT>(modes.size()), &mode),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 0, nullptr), D3DERR_INVALIDCALL);
    direct3D->Release();
}

TEST_F(Direct3D9, AnOverriddenModeListIsTakenByObjectsMadeAfterwards)
{
    // Two of the three share A1R5G5B5. They come back in the order given, 640 then 320, so an
    // override is not sorted by size as the desktop's list is.
    Platform::SetAdapterModesOverride(std::vector<D3DDISPLAYMODE>{
        {800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_A1R5G5B5}, {320, 200, 70, D3DFMT_A1R5G5B5}});
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);

    const std::vector<D3DDISPLAYMODE> modes = modesOf(*direct3D, D3DFMT_A1R5G5B5);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[1].Width, 320u);
    EXPECT_EQ(modes[1].RefreshRate, 70u);
    EXPECT_EQ(direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8), 1u);
    direct3D->Release();
}

TEST_F(Direct3D9, TheDeviceTransformsVerticesAndReadsEveryTextureFormatInTheVertexStage)
{
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);

    D3DCAPS9 caps{};
    ASSERT_EQ(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);

    const auto check = [&](D3DFORMAT adapterFormat, D3DFORMAT format) {
        return direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                           D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, format);
    };
    EXPECT_EQ(check(D3DFMT_X8R8G8B8, D3DFMT_R32F), D3D_OK);
    EXPECT_EQ(check(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3DERR_NOTAVAILABLE);
    // Half floats are textures, but not for vertex shaders.
    EXPECT_EQ(check(D3DFMT_X8R8G8B8, D3DFMT_G16R16F), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                          D3DFMT_G16R16F),
              D3D_OK);
    EXPECT_EQ(check(D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN), D3DERR_NOTAVAILABLE);
    // An unknown format to test is merely not available, while an unknown adapter format makes the
    // call itself invalid.
    EXPECT_EQ(check(D3DFMT_UNKNOWN, D3DFMT_R32F), D3DERR_INVALIDCALL);
    direct3D->Release();
}
