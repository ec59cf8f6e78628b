/*
 * Builds small pictures in memory and returns them as the bytes of an image file, so a test of a
 * loader needs no picture on disk. Each encoder allocates a bitmap, fills it and hands it to
 * ImageBytes::Save, which encodes and frees it. Pattern returns pixels in the layout that
 * EncodeRGBA and EncodeRGBA16 read, so a test can compare a decoded picture with the array it
 * started from.
 */
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

// Small images made in the test, encoded with the image library into file bytes.
namespace TestSupport
{
    struct ImageBytes
    {
        // Takes over the bitmap and unloads it whether or not the encoding worked, so the caller
        // must not use it afterwards. When the library cannot save in the wanted format the result
        // is an empty string.
        static std::string Save(FIBITMAP* bitmap, FREE_IMAGE_FORMAT type, int flags = 0)
        {
            FIMEMORY* memory = FreeImage_OpenMemory();
            std::string bytes;
            if (FreeImage_SaveToMemory(type, bitmap, memory, flags))
            {
                BYTE* data = nullptr;
                DWORD size = 0;
                // The pointer leads into the memory stream's own buffer, so the bytes are copied
                // before the stream is closed.
                FreeImage_AcquireMemory(memory, &data, &size);
                bytes.assign(reinterpret_cast<const char*>(data), size);
            }
            FreeImage_CloseMemory(memory);
            FreeImage_Unload(bitmap);
            return bytes;
        }
    };

    // rgba: red, green, blue, alpha bytes, the top row first. bpp 24 drops alpha.
    inline std::string EncodeRGBA(int width, int height, const std::vector<uint8_t>& rgba, FREE_IMAGE_FORMAT type,
                                  int bpp = 32, int flags = 0)
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* bitmap =
            FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
        // Bytes per pixel: 4 for 32 bits, 3 for 24. The input has four bytes per pixel either way.
        const int step = bpp / 8;
        for (int y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            for (int x = 0; x < width; ++x, row += step)
            {
                // For a width of 4, pixel (1, 2) starts at byte (1 + 2 * 4) * 4 = 36.
                const uint8_t* p = &rgba[static_cast<size_t>((x + y * width) * 4)];
                // The library's index constants hide the byte order of a pixel, which differs
                // between platforms.
                row[FI_RGBA_RED] = p[0];
                row[FI_RGBA_GREEN] = p[1];
                row[FI_RGBA_BLUE] = p[2];
                if (step == 4)
                    row[FI_RGBA_ALPHA] = p[3];
            }
        }
        return ImageBytes::Save(bitmap, type, flags);
    }

    // A w x h image whose texel (x, y) is (x * 7 + y, y * 5 + x, x ^ y, 255 - x - y) modulo 256.
    inline std::vector<uint8_t> Pattern(int width, int height)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The casts below wrap large values: texel (40, 3) has red 283 - 256 = 27, green
                // 55, blue 43 and alpha 212.
                uint8_t* p = &rgba[static_cast<size_t>((x + y * width) * 4)];
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>(y * 5 + x);
                p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = static_cast<uint8_t>(255 - x - y);
            }
        return rgba;
    }

    // An 8-bit image whose pixel (x, y) is palette index (x + y) % 4 of the given RGB palette.
    inline std::string EncodePalette(int width, int height, const std::vector<uint32_t>& paletteRGB,
                                     FREE_IMAGE_FORMAT type)
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* bitmap = FreeImage_Allocate(width, height, 8);
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (size_t i = 0; i < 256; ++i)
        {
            // A colour is read as 0xRRGGBB, so 0x123456 gives red 0x12, green 0x34 and blue 0x56.
            // Entries beyond the given palette become black.
            const uint32_t rgb = i < paletteRGB.size() ? paletteRGB[i] : 0;
            palette[i].rgbRed = static_cast<BYTE>(rgb >> 16);
            palette[i].rgbGreen = static_cast<BYTE>(rgb >> 8);
            palette[i].rgbBlue = static_cast<BYTE>(rgb);
            palette[i].rgbReserved = 0;
        }
        for (int y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            // The index wraps at the size of the given palette, which must therefore not be empty.
            // With four colours pixel (3, 2) gets index 5 % 4 = 1.
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<BYTE>((x + y) % paletteRGB.size());
        }
        return ImageBytes::Save(bitmap, type);
    }

    // An 8-bit grey image whose pixel (x, y) is (x * 16 + y) % 256.
    inline std::string EncodeGrey(int width, int height)
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* bitmap = FreeImage_Allocate(width, height, 8);
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        // Entry i is the grey of brightness i, so a pixel's index is also its grey value.
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        for (int y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            // The cast wraps the value: pixel (16, 3) is 259 - 256 = 3.
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<BYTE>(x * 16 + y);
        }
        return ImageBytes::Save(bitmap, FIF_PNG);
    }

    // A 16-bit-per-channel RGBA image holding the 8-bit pattern in the high bytes.
    inline std::string EncodeRGBA16(int width, int height, const std::vector<uint8_t>& rgba)
    {
        FreeImage_Initialise(FALSE);
        // Pixels of 16 bits per channel need the typed allocation; the plain one makes standard
        // bitmaps.
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBA16, width, height);
        for (int y = 0; y < height; ++y)
        {
            auto* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(bitmap, height - 1 - y));
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* p = &rgba[static_cast<size_t>((x + y * width) * 4)];
                // Multiplying by 257 repeats the byte in both halves: 0x12 becomes 0x1212 and 255
                // becomes 65535. The full range is used, and the high byte is still the original
                // value.
                row[x].red = static_cast<WORD>(p[0] * 257);
                row[x].green = static_cast<WORD>(p[1] * 257);
                row[x].blue = static_cast<WORD>(p[2] * 257);
                row[x].alpha = static_cast<WORD>(p[3] * 257);
            }
        }
        return ImageBytes::Save(bitmap, FIF_PNG);
    }
}
