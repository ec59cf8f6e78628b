// Draws the particle images as PNG files:
//   particleart <folder>
// Every image is white with the shape in its alpha channel, so a particle's colour tints it as
// it is drawn. One table below holds the images: name, cell size, number of cells in a row, and
// the shape each cell is drawn with.
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // The opacity at a point of a cell, in coordinates from -1 to 1 about the cell's middle;
    // cell is the cell's index in its sheet.
    using Shape = std::function<double(double x, double y, int cell)>;

    double Clamp01(double v)
    {
        return std::clamp(v, 0.0, 1.0);
    }

    // A soft round glow, brightest in the middle and gone at the rim.
    double Glow(double x, double y, int /*cell*/)
    {
        const double r = std::sqrt(x * x + y * y);
        const double fall = Clamp01(1.0 - r);
        return fall * fall * (0.6 + 0.4 * fall);
    }

    // Four thin rays along the axes about a small bright core, turned by angle.
    double Sparkle(double x, double y, double angle, double scale)
    {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double u = (c * x + s * y) / scale;
        const double v = (-s * x + c * y) / scale;
        const auto ray = [](double along, double across) {
            const double length = Clamp01(1.0 - std::fabs(along));
            return length * length * std::exp(-across * across * 180.0);
        };
        const double r = std::sqrt(u * u + v * v);
        const double core = std::exp(-r * r * 30.0);
        return Clamp01(std::max({ray(u, v), ray(v, u), core}));
    }

    double Spark(double x, double y, int /*cell*/)
    {
        return Sparkle(x, y, 0.0, 1.0);
    }

    // A ring of soft edges at 0.7 of the radius.
    double Ring(double x, double y, int /*cell*/)
    {
        const double r = std::sqrt(x * x + y * y);
        const double d = (r - 0.7) / 0.12;
        return Clamp01(std::exp(-d * d * 2.0));
    }

    // A sparkle that grows and turns over four cells.
    double Twinkle(double x, double y, int cell)
    {
        constexpr double kScales[] = {0.45, 0.75, 1.0, 0.7};
        return Sparkle(x, y, cell * kPi / 8.0, kScales[cell % 4]);
    }

    struct Image
    {
        const char* name;
        int cellSize;
        int cells;
        Shape shape;
    };

    const Image kImages[] = {
        {"glow.png", 64, 1, Glow},
        {"spark.png", 64, 1, Spark},
        {"ring.png", 64, 1, Ring},
        {"twinkle.png", 32, 4, Twinkle},
    };

    bool Draw(const std::string& folder, const Image& image)
    {
        const int width = image.cellSize * image.cells;
        const int height = image.cellSize;
        FIBITMAP* bitmap =
            FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
        if (!bitmap)
            return false;
        for (int y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            for (int x = 0; x < width; ++x)
            {
                const int cell = x / image.cellSize;
                // Pixel centres, so that the shapes are symmetric about the cell's middle.
                const double u = (2.0 * (x % image.cellSize) + 1.0) / image.cellSize - 1.0;
                const double v = (2.0 * y + 1.0) / image.cellSize - 1.0;
                BYTE* pixel = row + 4 * x;
                pixel[FI_RGBA_RED] = 255;
                pixel[FI_RGBA_GREEN] = 255;
                pixel[FI_RGBA_BLUE] = 255;
                pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(std::lround(255.0 * Clamp01(image.shape(u, v, cell))));
            }
        }
        const std::string path = folder + "/" + image.name;
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        if (!saved)
            std::fprintf(stderr, "particleart: could not write %s\n", path.c_str());
        return saved;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: particleart <folder>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    bool ok = true;
    for (const Image& image : kImages)
        ok = Draw(argv[1], image) && ok;
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
