/*
 * Checks the translation between the engine's display formats and modes and those of Direct3D 9,
 * in both directions. The formats are compared against a table and values outside it must raise an
 * error, whose text ErrorMessageOf returns. The mode tests build on this, since a mode converts
 * its format by the same rules and raises the same errors. No device is needed.
 */
#include "plugins/d3d9/DisplayModeD3D.h"

#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <memory>

using D3D9::DisplayModeD3D;
using D3D9::ToD3DFormat;
using D3D9::ToDisplayFormat;
using Engine::DisplayFormat;
using TestSupport::ErrorMessageOf;

// Gives the way back its own column because the mapping is not one to one. ARGB8_U and BGRA8_U
// both go out as D3DFMT_A8R8G8B8, which comes back as ARGB8_U, so a BGRA8_U does not survive the
// round trip.
TEST(FormatTable, EveryDisplayFormatGoesOutAndComesBack)
{
    const struct
    {
        DisplayFormat::Enumeration format;
        D3DFORMAT d3dFormat;
        DisplayFormat::Enumeration back;
    } cases[] = {
        {DisplayFormat::ARGB32_D, D3DFMT_A32B32G32R32F, DisplayFormat::ARGB32_D},
        {DisplayFormat::ARGB8_U, D3DFMT_A8R8G8B8, DisplayFormat::ARGB8_U},
        {DisplayFormat::BGRA8_U, D3DFMT_A8R8G8B8, DisplayFormat::ARGB8_U},
        {DisplayFormat::XRGB8_U, D3DFMT_X8R8G8B8, DisplayFormat::XRGB8_U},
        {DisplayFormat::R5G6B5_U, D3DFMT_R5G6B5, DisplayFormat::R5G6B5_U},
        {DisplayFormat::X1RGB5_U, D3DFMT_X1R5G5B5, DisplayFormat::X1RGB5_U},
        {DisplayFormat::R16_F, D3DFMT_R16F, DisplayFormat::R16_F},
        {DisplayFormat::R32_D, D3DFMT_R32F, DisplayFormat::R32_D},
        {DisplayFormat::RG16_F, D3DFMT_G16R16F, DisplayFormat::RG16_F},
        {DisplayFormat::D24S8_U, D3DFMT_D24S8, DisplayFormat::D24S8_U},
        {DisplayFormat::ARGB4_U, D3DFMT_A4R4G4B4, DisplayFormat::ARGB4_U},
        {DisplayFormat::A8RG3B2_U, D3DFMT_A8R3G3B2, DisplayFormat::A8RG3B2_U},
        {DisplayFormat::AL8_U, D3DFMT_A8L8, DisplayFormat::AL8_U},
        {DisplayFormat::A8_U, D3DFMT_A8, DisplayFormat::A8_U},
        {DisplayFormat::UNKNOWN, D3DFMT_UNKNOWN, DisplayFormat::UNKNOWN},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(static_cast<int>(entry.format));
        EXPECT_EQ(ToD3DFormat(entry.format), entry.d3dFormat);
        EXPECT_EQ(ToDisplayFormat(entry.d3dFormat), entry.back);
    }
}

// UNKNOWN is an entry of the table and converts to itself, while a value without an entry raises
// an error and is not turned into UNKNOWN. IsKnownD3DFormat answers the same question without
// raising, for callers that meet formats they did not choose.
TEST(FormatTable, ValuesOutsideTheTableRaise)
{
    EXPECT_EQ(ErrorMessageOf([] { ToD3DFormat(DisplayFormat::DEFAULT); }), L"Incompatible DisplayFormat::Enumeration!");
    EXPECT_EQ(ErrorMessageOf([] { ToD3DFormat(static_cast<DisplayFormat::Enumeration>(-1)); }),
              L"Incompatible DisplayFormat::Enumeration!");
    EXPECT_EQ(ErrorMessageOf([] { ToDisplayFormat(D3DFMT_A1R5G5B5); }), L"Incompatible D3DFORMAT!");
    EXPECT_FALSE(D3D9::IsKnownD3DFormat(D3DFMT_A1R5G5B5));
    EXPECT_TRUE(D3D9::IsKnownD3DFormat(D3DFMT_UNKNOWN));

    // The list keeps its order and length, so positions in the result match those in the argument.
    EXPECT_EQ(D3D9::ToD3DFormats({DisplayFormat::XRGB8_U, DisplayFormat::BGRA8_U, DisplayFormat::R5G6B5_U}),
              (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}));
    // One value outside the table makes the whole list fail; no shortened list comes back.
    EXPECT_EQ(ErrorMessageOf([] {
                  D3D9::ToD3DFormats({DisplayFormat::XRGB8_U, DisplayFormat::DEFAULT});
              }),
              L"Incompatible DisplayFormat::Enumeration!");
}

TEST(DisplayModeD3D, KeepsItsNativeRecordThroughClonesAndConversion)
{
    const D3DDISPLAYMODE native{1280, 720, 75, D3DFMT_X8R8G8B8};
    const DisplayModeD3D mode(native);
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 720);
    EXPECT_EQ(mode.format, DisplayFormat::XRGB8_U);
    EXPECT_DOUBLE_EQ(mode.refreshRate, 75.0);

    // Both clone calls return a bare pointer that the caller owns, hence the unique_ptr around
    // each.
    const std::unique_ptr<Engine::DisplayMode> clone(mode.Clone());
    const std::unique_ptr<DisplayModeD3D> cloneD3D(mode.CloneD3D());
    // Both copies are passed as the base class, so the conversion has to find the native values
    // behind a plain DisplayMode reference.
    for (const Engine::DisplayMode* copy : {static_cast<const Engine::DisplayMode*>(clone.get()),
                                            static_cast<const Engine::DisplayMode*>(cloneD3D.get())})
    {
        const D3DDISPLAYMODE back = D3D9::ToD3DDisplayMode(*copy);
        EXPECT_EQ(back.Width, 1280u);
        EXPECT_EQ(back.RefreshRate, 75u);
        EXPECT_EQ(back.Format, D3DFMT_X8R8G8B8);
    }

    // The constructor converts the format, so a mode with a format outside the table cannot be
    // built at all.
    EXPECT_EQ(ErrorMessageOf([] {
                  DisplayModeD3D(D3DDISPLAYMODE{640, 480, 60, D3DFMT_A1R5G5B5});
              }),
              L"Incompatible D3DFORMAT!");
}

TEST(DisplayModeD3D, APlainModeConvertsFieldByField)
{
    const Engine::DisplayMode mode(800, 600, DisplayFormat::BGRA8_U, 59.94);
    const D3DDISPLAYMODE native = D3D9::ToD3DDisplayMode(mode);
    EXPECT_EQ(native.Width, 800u);
    EXPECT_EQ(native.Height, 600u);
    // The refresh rate is cut to a whole number, not rounded: 59.94 becomes 59.
    EXPECT_EQ(native.RefreshRate, 59u);
    EXPECT_EQ(native.Format, D3DFMT_A8R8G8B8);
}
