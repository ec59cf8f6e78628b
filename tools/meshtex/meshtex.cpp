// Paints the atlas of the example skeletal mesh: a 256 x 128 texture whose part 128..192 x 0..128
// is the figure (bottom, middle and top segments in red, green and blue with a light rim), and
// whose rest is a magenta checkerboard that a correctly mapped mesh never shows.
//
//   meshtex <output.png>

#include <FreeImage.h>

#include <cstdio>

namespace
{
    constexpr int kWidth = 256;
    constexpr int kHeight = 128;
    constexpr int kPartLeft = 128;
    constexpr int kPartRight = 192;

    struct Colour
    {
        unsigned char r, g, b;
    };

    // y counts from the top of the image.
    Colour TexelAt(int x, int y)
    {
        if (x < kPartLeft || x >= kPartRight)
            return ((x / 8 + y / 8) % 2) ? Colour{255, 0, 255} : Colour{64, 0, 64};
        if (x < kPartLeft + 2 || x >= kPartRight - 2 || y < 2 || y >= kHeight - 2)
            return Colour{240, 240, 240};
        // The figure's texture coordinate v runs from its top (0) to its bottom (1); the three
        // segments end at the middle bone (y 70 of 10..100) and the top bone (y 40).
        const float v = static_cast<float>(y) / kHeight;
        if (v < 1.0f / 3.0f)
            return Colour{30, 60, 220};
        if (v < 2.0f / 3.0f)
            return Colour{40, 200, 60};
        return Colour{220, 40, 30};
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: meshtex <output.png>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    FIBITMAP* image = FreeImage_Allocate(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y)
    {
        // FreeImage stores the bottom row first.
        BYTE* row = FreeImage_GetScanLine(image, kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x)
        {
            const Colour c = TexelAt(x, y);
            row[x * 4 + FI_RGBA_RED] = c.r;
            row[x * 4 + FI_RGBA_GREEN] = c.g;
            row[x * 4 + FI_RGBA_BLUE] = c.b;
            row[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, image, argv[1], PNG_DEFAULT);
    FreeImage_Unload(image);
    FreeImage_DeInitialise();
    if (!saved)
    {
        std::fprintf(stderr, "meshtex: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
