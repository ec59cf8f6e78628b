/*
 * Checks the image codec mostly by round trip: patterns are encoded in memory by the test support
 * code, decoded by the engine and compared with the expected RGBA bytes, and what the engine
 * encodes is read back again. Small helpers wrap a byte string as a file buffer, decode it and
 * copy the texels into a vector, so that tests can be tables of inputs and results. Refused input
 * is covered as well: other formats, oversized images and bare headers must fail without pixels.
 * The largest image size outlives a single test, so it is changed through a guard that restores
 * it.
 */
#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/TextureInfo.h"
#include "support/ImageFixtures.h"
#include "support/PNGHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::DecodeImage;
using Engine::DecodedImage;
using Engine::FileBuffer;

namespace
{
    // The length is narrowed to unsigned, which the small files made by these tests stay well
    // within.
    std::shared_ptr<FileBuffer> Buffer(const std::string& bytes)
    {
        return std::make_shared<FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()));
    }

    // Decodes without filter or flip. A maximum of 0 sets no limit on that axis. The file goes in
    // as an lvalue that the callee resets, so every test decoding through here also checks that
    // release, for refused input too.
    DecodedImage Decode(const std::string& bytes, int32_t maxWidth = 0, int32_t maxHeight = 0)
    {
        auto file = Buffer(bytes);
        const int32_t maximum[2] = {maxWidth, maxHeight};
        DecodedImage image = DecodeImage(file, maximum, Engine::TextureFilter::NONE, false);
        EXPECT_EQ(file, nullptr) << "the caller's file is always let go";
        return image;
    }

    // Needs an image that has pixels, so callers assert ok before they come here.
    std::vector<uint8_t> Bytes(const DecodedImage& image)
    {
        return std::vector<uint8_t>(image.pixels->GetData(), image.pixels->GetData() + image.pixels->GetSize());
    }

    // Takes the pattern by value, so the caller's copy keeps its alpha for other cases. Alpha is
    // the fourth byte of each texel: indices 3, 7, 11 and so on.
    std::vector<uint8_t> Opaque(std::vector<uint8_t> rgba)
    {
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        return rgba;
    }
}

TEST(ImageDecoding, LosslessFormatsDecodeToTheirExactTexelsTopRowFirst)
{
    const std::vector<uint8_t> pattern = TestSupport::Pattern(300, 200);
    // All three sources must end in the same four bytes per texel: the 24-bit file has no alpha to
    // give and is compared with an opaque pattern, while 16-bit channels must come back as the
    // 8-bit values of the pattern.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"PNG with alpha", TestSupport::EncodeRGBA(300, 200, pattern, FIF_PNG), pattern},
        {"24-bit PNG gets alpha 255", TestSupport::EncodeRGBA(300, 200, pattern, FIF_PNG, 24), Opaque(pattern)},
        {"16 bits per channel", TestSupport::EncodeRGBA16(300, 200, pattern), pattern},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DecodedImage image = Decode(c.bytes);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, 300);
        EXPECT_EQ(image.height, 200);
        EXPECT_EQ(image.format, Engine::DisplayFormat::ARGB8_U);
        // 300 x 200 x 4 = 240,000, so the rows are packed without padding. The byte comparison
        // below relies on that.
        ASSERT_EQ(image.pixels->GetSize(), 240000u);
        EXPECT_EQ(Bytes(image), c.expected);
    }
}

// Here the decoder's own bitmap is kept and pixels stays null. CopyTexels then expands 24 to 32
// bits, orders the channels and writes the rows in one pass, so the table combines source depth,
// order and flip.
TEST(ImageDecoding, TexelsLeftInTheDecoderCopyIntoTheCallersRowsInEitherOrder)
{
    constexpr int width = 12;
    constexpr int height = 9;
    const std::vector<uint8_t> pattern = TestSupport::Pattern(width, height);
    struct Case
    {
        const char* what;
        std::string bytes;
        // Stays in RGBA with the top row first for every case; order and flip are applied to it
        // when the wanted texel is worked out below.
        std::vector<uint8_t> expected;
        Engine::TexelOrder order;
        bool flip;
    } cases[] = {
        {"32-bit as RGBA", TestSupport::EncodeRGBA(width, height, pattern, FIF_PNG), pattern, Engine::TexelOrder::RGBA,
         false},
        {"32-bit as BGRA", TestSupport::EncodeRGBA(width, height, pattern, FIF_PNG), pattern, Engine::TexelOrder::BGRA,
         false},
        {"24-bit as RGBA", TestSupport::EncodeRGBA(width, height, pattern, FIF_PNG, 24), Opaque(pattern),
         Engine::TexelOrder::RGBA, false},
        {"24-bit as BGRA, flipped", TestSupport::EncodeRGBA(width, height, pattern, FIF_PNG, 24), Opaque(pattern),
         Engine::TexelOrder::BGRA, true},
        {"32-bit as BGRA, flipped", TestSupport::EncodeRGBA(width, height, pattern, FIF_PNG), pattern,
         Engine::TexelOrder::BGRA, true},
    };
    // A part of the image into wider rows: the texels past the copied columns stay untouched.
    constexpr int columns = 7;
    constexpr int rows = 5;
    // A row of the target holds 10 texels, 40 bytes, but only 7 are copied. The last 12 bytes of
    // each row show whether a copy ran too far.
    constexpr size_t pitch = 10 * 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto file = Buffer(c.bytes);
        const int32_t keep[2] = {0, 0};
        const DecodedImage image = Engine::DecodeImageTexels(file, keep, Engine::TextureFilter::NONE, c.flip);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.pixels, nullptr);
        // The filler marks bytes that were not written; the same value is expected back for x from
        // 7 to 9.
        std::vector<uint8_t> out(pitch * rows, 0xAB);
        ASSERT_TRUE(image.CopyTexels(out.data(), pitch, columns, rows, c.order));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const uint8_t* got = &out[y * pitch + static_cast<size_t>(x) * 4];
                std::vector<uint8_t> want(4, 0xAB);
                if (x < columns)
                {
                    // A flipped copy counts rows from the bottom of the whole image, not of the
                    // five rows asked for: with a height of 9, target row 0 is image row 8 and
                    // target row 4 is image row 4.
                    const uint8_t* p =
                        &c.expected[static_cast<size_t>((x + (c.flip ? height - 1 - y : y) * width) * 4)];
                    // BGRA exchanges the first and third byte; green and alpha stay in place.
                    want = c.order == Engine::TexelOrder::RGBA ? std::vector<uint8_t>{p[0], p[1], p[2], p[3]}
                                                               : std::vector<uint8_t>{p[2], p[1], p[0], p[3]};
                }
                EXPECT_EQ(std::vector<uint8_t>(got, got + 4), want) << x << "," << y;
            }
    }
    // A default image holds no decoded bitmap, so the copy has to report failure instead of
    // reading one.
    const DecodedImage nothing;
    std::vector<uint8_t> out(16);
    EXPECT_FALSE(nothing.CopyTexels(out.data(), 16, 1, 1, Engine::TexelOrder::RGBA));
}

TEST(ImageDecoding, PaletteAndGreyImagesKeepTheirColours)
{
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
    const DecodedImage indexed = Decode(TestSupport::EncodePalette(5, 3, palette, FIF_PNG));
    ASSERT_TRUE(indexed.ok);
    const std::vector<uint8_t> texels = Bytes(indexed);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // The indexed image cycles through the palette along both axes: texel (4, 2) takes
            // entry 6 % 4 = 2, which is blue. Entries are 0xRRGGBB, so 0x102030 must come out as
            // the bytes 16, 32, 48.
            const uint32_t rgb = palette[static_cast<size_t>((x + y) % 4)];
            const uint8_t* p = &texels[static_cast<size_t>((x + y * 5) * 4)];
            EXPECT_EQ(p[0], static_cast<uint8_t>(rgb >> 16)) << x << "," << y;
            EXPECT_EQ(p[1], static_cast<uint8_t>(rgb >> 8)) << x << "," << y;
            EXPECT_EQ(p[2], static_cast<uint8_t>(rgb)) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }

    const DecodedImage grey = Decode(TestSupport::EncodeGrey(7, 4));
    ASSERT_TRUE(grey.ok);
    const std::vector<uint8_t> greyTexels = Bytes(grey);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const uint8_t* p = &greyTexels[static_cast<size_t>((x + y * 7) * 4)];
            // The largest value is 6 * 16 + 3 = 99, so nothing wraps in the cast and each texel
            // has its own grey.
            const auto value = static_cast<uint8_t>(x * 16 + y);
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{value, value, value, 255}))
                << x << "," << y;
        }
}

// Each axis is limited on its own and the proportions are not kept: a maximum of 300 x 50 squeezes
// 300 x 200 to 300 x 50. Larger limits such as 600 x 400 do not enlarge the image.
TEST(ImageDecoding, ScalesDownOnlyWhereALimitIsSmaller)
{
    const std::string png = TestSupport::EncodeRGBA(300, 200, TestSupport::Pattern(300, 200), FIF_PNG);
    struct Case
    {
        int32_t maxWidth, maxHeight, width, height;
    } cases[] = {{0, 0, 300, 200}, {300, 50, 300, 50}, {600, 400, 300, 200}, {150, 100, 150, 100}};
    for (const Case& c : cases)
    {
        const DecodedImage image = Decode(png, c.maxWidth, c.maxHeight);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels->GetSize(), static_cast<uint32_t>(c.width * c.height * 4));
    }
}

// Both entry points, the full decode and the header reader, must reject the same bytes, and the
// failed result keeps null pixels and format 0.
TEST(ImageDecoding, UnknownBytesAreNotAnImage)
{
    const DecodedImage image = Decode("this is no image at all");
    EXPECT_FALSE(image.ok);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.format, 0);

    Engine::Texture2DInfo info;
    EXPECT_FALSE(Engine::ReadImageInfo(Buffer("this is no image at all"), info));
}

// JPEG can take part here although it is lossy, because size and format come from the header and
// no texels are compared.
TEST(ImageHeader, GivesSizeAndFormatWithoutDecoding)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Engine::DisplayFormat::Enumeration format;
    } cases[] = {
        {"24-bit JPEG", TestSupport::EncodeRGBA(64, 48, TestSupport::Pattern(64, 48), FIF_JPEG, 24),
         Engine::DisplayFormat::XRGB8_U},
        {"PNG with alpha", TestSupport::EncodeRGBA(64, 48, TestSupport::Pattern(64, 48), FIF_PNG),
         Engine::DisplayFormat::ARGB8_U},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Engine::Texture2DInfo info;
        ASSERT_TRUE(Engine::ReadImageInfo(Buffer(c.bytes), info));
        EXPECT_EQ(info.loadedWidth, 64);
        EXPECT_EQ(info.loadedHeight, 48);
        EXPECT_EQ(info.format, c.format);
        // INT_MAX still standing in width shows that reading the header leaves the size fields
        // other than the loaded ones alone.
        EXPECT_EQ(info.width, INT_MAX) << "only the loaded size is filled in";
    }
}

TEST(ImageEncoding, WritesTheAskedFormatOrFailsWithoutAFile)
{
    const std::vector<uint8_t> pattern = TestSupport::Pattern(16, 8);
    struct Case
    {
        int32_t asked;
        bool ok;
        // The format the result has to report. It differs from the one asked for with AUTOMATIC,
        // which becomes PNG, and is still set when encoding fails, as the DDS row shows.
        int32_t written;
        // Looked at only for PNG and JPEG, the formats that are decoded again below.
        bool keepsAlpha;
    } cases[] = {
        {Engine::ImageFileFormat::AUTOMATIC, true, Engine::ImageFileFormat::PNG, true},
        {Engine::ImageFileFormat::BMP, true, Engine::ImageFileFormat::BMP, true},
        {Engine::ImageFileFormat::TGA, true, Engine::ImageFileFormat::TGA, true},
        {Engine::ImageFileFormat::JPG, true, Engine::ImageFileFormat::JPG, false},
        {Engine::ImageFileFormat::DDS, false, Engine::ImageFileFormat::DDS, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Engine::ImageFileFormat::ToString(Engine::ImageFileFormat::Enumeration(c.asked)));
        auto pixels = std::make_shared<FileBuffer>(pattern.data(), static_cast<unsigned>(pattern.size()));
        const int32_t size[2] = {16, 8};
        const Engine::EncodedImage encoded = Engine::EncodeImage(pixels, size, c.asked, false);
        // Stands before the branch on ok because the encoder must let go of the pixels on failure
        // as well as on success.
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(encoded.ok, c.ok);
        EXPECT_EQ(encoded.format, c.written);
        if (!c.ok)
        {
            EXPECT_EQ(encoded.file, nullptr);
            continue;
        }
        ASSERT_NE(encoded.file, nullptr);
        const std::string bytes(reinterpret_cast<const char*>(encoded.file->GetData()), encoded.file->GetSize());
        if (c.written != Engine::ImageFileFormat::PNG && c.written != Engine::ImageFileFormat::JPG)
        {
            // Written for other programs; the game reads only PNG and JPEG.
            FIMEMORY* memory =
                FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), bytes.size());
            // FreeImage's memory stream reads from the string's own bytes, so the string must stay
            // alive and unchanged until the stream is closed.
            FIBITMAP* image = FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(FreeImage_GetWidth(image), 16u);
            EXPECT_EQ(FreeImage_GetHeight(image), 8u);
            FreeImage_Unload(image);
            FreeImage_CloseMemory(memory);
            // FreeImage has just loaded these bytes, so this failure comes from the engine's
            // choice of formats and not from a damaged file.
            EXPECT_FALSE(Decode(bytes).ok);
            continue;
        }
        const DecodedImage back = Decode(bytes);
        ASSERT_TRUE(back.ok);
        const std::vector<uint8_t> texels = Bytes(back);
        // PNG must return the pattern byte for byte. JPEG changes colours slightly, so only its
        // alpha is checked.
        if (c.keepsAlpha)
            EXPECT_EQ(texels, pattern);
        else
            for (size_t i = 3; i < texels.size(); i += 4)
                ASSERT_EQ(texels[i], 255) << "the JPEG has no alpha";
    }
    // A null pixel buffer is reported through ok.
    std::shared_ptr<FileBuffer> none;
    const int32_t size[2] = {16, 8};
    EXPECT_FALSE(Engine::EncodeImage(none, size, Engine::ImageFileFormat::PNG, false).ok);
}

namespace
{
    // A TGA whose ID field runs past the end of the file: its loader then asks for a block of
    // nearly 2^64 bytes.
    const std::string kTGAWithALongID("\x40\0\x0a\0\0\0\0\0\0\0\0\0\x08\0\x04\0\x20\x08\x83\0\x32\x64\x96", 23);

    // Sets the device's largest texture while it lives.
    class LargestImage
    {
    public:
        LargestImage(int32_t width, int32_t height)
        {
            // The old size has to be read before the new one is set, or the destructor would
            // restore the test's own limit.
            Engine::GetLargestImageSize(saved);
            Engine::SetLargestImageSize(width, height);
        }
        // Runs as well when a failed ASSERT returns early from the test, so the small limit does
        // not leak into later tests.
        ~LargestImage() { Engine::SetLargestImageSize(saved[0], saved[1]); }
        // A copy would restore the size a second time when it dies, possibly over a limit set in
        // between.
        LargestImage(const LargestImage&) = delete;
        LargestImage& operator=(const LargestImage&) = delete;

    private:
        int32_t saved[2];
    };
}

TEST(ImageDecoding, OtherFormatsAndOversizedImagesAreRefusedBeforeDecoding)
{
    // The cases step over this limit by one on a single axis, 65 x 4 and 8 x 33, and the image at
    // the end of the test meets it exactly with 64 x 32.
    const LargestImage device(64, 32);
    const std::vector<uint8_t> pattern = TestSupport::Pattern(4, 4);
    const struct
    {
        const char* what;
        std::string bytes;
        // A part of the expected message; it is searched for, so rows may leave out text that
        // other rows already cover.
        const wchar_t* refusal;
    } cases[] = {
        {"BMP", TestSupport::EncodeRGBA(4, 4, pattern, FIF_BMP), L"a BMP image; the game reads PNG and JPEG"},
        {"TGA", TestSupport::EncodeRGBA(4, 4, pattern, FIF_TARGA), L"a TARGA image"},
        {"TGA whose ID runs past its end", kTGAWithALongID, L"a TARGA image"},
        {"TIFF", TestSupport::EncodeRGBA(4, 4, pattern, FIF_TIFF), L"a TIFF image"},
        {"PBM", "P1\n2 2\n0 1\n1 0\n", L"a PBM image"},
        {"PNG wider than the device's largest texture",
         TestSupport::EncodeRGBA(65, 4, TestSupport::Pattern(65, 4), FIF_PNG),
         L"an image of 65 x 4 is larger than the largest texture, 64 x 32"},
        {"JPEG higher than the device's largest texture",
         TestSupport::EncodeRGBA(8, 33, TestSupport::Pattern(8, 33), FIF_JPEG, 24),
         L"an image of 8 x 33 is larger than the largest texture, 64 x 32"},
        {"PNG header of 8769 x 9479", TestSupport::PNGHeader(8769, 9479), L"larger than the largest texture"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DecodedImage image = Decode(c.bytes);
        EXPECT_FALSE(image.ok);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_NE(image.refusal.find(c.refusal), std::wstring::npos) << image.refusal;
        Engine::Texture2DInfo info;
        EXPECT_FALSE(Engine::ReadImageInfo(Buffer(c.bytes), info));
    }
    // What fits is decoded as ever.
    const DecodedImage fits = Decode(TestSupport::EncodeRGBA(64, 32, TestSupport::Pattern(64, 32), FIF_PNG));
    EXPECT_TRUE(fits.ok);
    EXPECT_TRUE(fits.refusal.empty());
}

TEST(ImageDecoding, MoreThan64MiPixelsAreRefusedFromTheHeader)
{
    // Sides a device takes, 33 bytes of file, 83 million pixels (332 MB of texels) decoded.
    const LargestImage device(16384, 16384);
    // 8769 x 9479 is 83,121,351 pixels. Both sides are below 16384, so the check of the sides lets
    // it pass and the pixel count is what refuses it.
    const DecodedImage image = Decode(TestSupport::PNGHeader(8769, 9479));
    EXPECT_FALSE(image.ok);
    EXPECT_NE(image.refusal.find(L"an image of 8769 x 9479 has more than 67108864 pixels"), std::wstring::npos)
        << image.refusal;
    // The limit itself passes the check and goes on to the pixels, which this file does not have.
    const DecodedImage atLimit = Decode(TestSupport::PNGHeader(8192, 8192));
    // 8192 x 8192 is exactly 67,108,864, so the limit is inclusive. Decoding still fails, and the
    // empty refusal is what tells this failure from one by the size check.
    EXPECT_FALSE(atLimit.ok);
    EXPECT_TRUE(atLimit.refusal.empty()) << atLimit.refusal;
}
