/*
 * Turns image files held in memory into 32-bit texels and back, and reads image sizes without
 * decoding, with FreeImage doing the format work. Bitmaps and streams sit in owning objects, so an
 * early return frees what was made so far. Decoding runs load, rescale, flip, convert and copy;
 * encoding runs copy, flip and save. Both empty the caller's pointer along the way and report a
 * library failure by leaving ok false.
 */
#include "engine/render/ImageCodec.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/render/TextureInfo.h"

#include <FreeImage.h>

#include <cstring>
#include <mutex>

namespace Engine
{
    namespace
    {
        struct Library
        {
            Library() { FreeImage_Initialise(FALSE); }
            ~Library() { FreeImage_DeInitialise(); }
        };

        // A read-only memory stream over a buffer, closed with the object.
        class MemoryStream
        {
        public:
            // The library reads straight from the buffer without copying it, so the buffer must
            // outlive the stream. The cast only satisfies the signature: a stream opened this way
            // is not written to.
            explicit MemoryStream(const FileBuffer& buffer)
                : stream(FreeImage_OpenMemory(const_cast<BYTE*>(buffer.GetData()), buffer.GetSize()))
            {
            }
            // Without a buffer the library opens a growing stream of its own, which EncodeImage
            // saves into.
            MemoryStream() : stream(FreeImage_OpenMemory()) {}
            ~MemoryStream()
            {
                if (stream)
                    FreeImage_CloseMemory(stream);
            }
            MemoryStream(const MemoryStream&) = delete;
            MemoryStream& operator=(const MemoryStream&) = delete;

            FIMEMORY* stream;
        };

        struct BitmapDeleter
        {
            void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
        };
        using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

        // NONE and POINT also give bilinear, as the library has no separate point filter; values
        // not listed fall back to the box filter.
        FREE_IMAGE_FILTER rescaleFilter(int32_t filter)
        {
            switch (filter)
            {
            case TextureFilter::NONE:
            case TextureFilter::POINT:
            case TextureFilter::LINEAR:
                return FILTER_BILINEAR;
            case TextureFilter::TRIANGLE:
                return FILTER_BSPLINE;
            case TextureFilter::CATMULL:
                return FILTER_CATMULLROM;
            default:
                return FILTER_BOX;
            }
        }

        // How a file format is written: type selects the library's writer, format is the value
        // reported back, bpp the depth of the bitmap built for it and flags the writer's options.
        struct Target
        {
            FREE_IMAGE_FORMAT type;
            int32_t format;
            int bpp;
            int flags;
        };

        Target targetOf(int32_t format)
        {
            switch (format)
            {
            case ImageFileFormat::BMP:
                return {FIF_BMP, format, 32, 0};
            // JPEG holds no alpha, so its bitmap has 24 bits and the alpha bytes are dropped.
            case ImageFileFormat::JPG:
                return {FIF_JPEG, format, 24, JPEG_QUALITYSUPERB | JPEG_OPTIMIZE};
            case ImageFileFormat::DDS:
                return {FIF_DDS, format, 32, 0};
            case ImageFileFormat::WEBP:
                return {FIF_WEBP, format, 32, WEBP_LOSSLESS};
            case ImageFileFormat::TGA:
                return {FIF_TARGA, format, 32, 0};
            case ImageFileFormat::TIFF:
                return {FIF_TIFF, format, 32, 0};
            // The format field is PNG rather than the request, so the caller of EncodeImage learns
            // what was really written.
            default:
                return {FIF_PNG, ImageFileFormat::PNG, 32, 0};
            }
        }
    }

    void InitImageLibrary()
    {
        static Library library;
    }

    bool ReadImageInfo(const std::shared_ptr<FileBuffer>& file, Texture2DInfo& info)
    {
        InitImageLibrary();
        if (!file)
            return false;
        MemoryStream memory(*file);
        if (!memory.stream)
            return false;
        const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromMemory(memory.stream, 0);
        if (type == FIF_UNKNOWN)
            return false;
        // With this flag, plug-ins that support it skip the pixels, which keeps the query cheap
        // for large images.
        const Bitmap header(FreeImage_LoadFromMemory(type, memory.stream, FIF_LOAD_NOPIXELS));
        if (!header)
            return false;
        info.loadedWidth = static_cast<int32_t>(FreeImage_GetWidth(header.get()));
        info.loadedHeight = static_cast<int32_t>(FreeImage_GetHeight(header.get()));
        const unsigned bpp = FreeImage_GetBPP(header.get());
        // Layouts outside these cases, such as palette or grey images, leave info.format as the
        // caller passed it, yet still count as success.
        switch (FreeImage_GetColorType(header.get()))
        {
        case FIC_RGB:
            if (bpp == 24)
                info.format = DisplayFormat::XRGB8_U;
            else if (bpp == 16)
                info.format = DisplayFormat::R5G6B5_U;
            break;
        case FIC_RGBALPHA:
            if (bpp == 32)
                info.format = DisplayFormat::ARGB8_U;
            else if (bpp == 16)
                info.format = DisplayFormat::ARGB4_U;
            break;
        default:
            break;
        }
        return true;
    }

    DecodedImage DecodeImage(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter, const bool& flip)
    {
        InitImageLibrary();
        DecodedImage result;
        if (!file)
            return result;
        Bitmap image;
        {
            // The inner block closes the stream before file is reset, because the stream reads
            // from the file's buffer.
            MemoryStream memory(*file);
            if (memory.stream)
            {
                const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromMemory(memory.stream, 0);
                if (type != FIF_UNKNOWN)
                    image.reset(FreeImage_LoadFromMemory(type, memory.stream, 0));
            }
        }
        // The bitmap owns its decoded pixels, so the file can go now; a failed load empties the
        // pointer too.
        file.reset();
        if (!image)
            return result;

        int32_t width = static_cast<int32_t>(FreeImage_GetWidth(image.get()));
        int32_t height = static_cast<int32_t>(FreeImage_GetHeight(image.get()));
        const bool narrower = maximum[0] > 0 && maximum[0] < width;
        const bool lower = maximum[1] > 0 && maximum[1] < height;
        // One limit below the size sets both sides to their targets without keeping the aspect
        // ratio: 1024x512 with limits 512 and 0 becomes 512x512.
        if (narrower || lower)
        {
            // A limit of 0 keeps that dimension.
            const int32_t newWidth = maximum[0] > 0 ? maximum[0] : width;
            const int32_t newHeight = maximum[1] > 0 ? maximum[1] : height;
            Bitmap scaled(FreeImage_Rescale(image.get(), newWidth, newHeight, rescaleFilter(filter)));
            if (!scaled)
                return result;
            image = std::move(scaled);
            width = newWidth;
            height = newHeight;
        }
        if (flip)
            FreeImage_FlipVertical(image.get());

        // Palette, grey, 16-bit and 16-bit-per-channel images all become 32-bit BGRA first, so the
        // row copy below only ever sees four bytes per pixel in the library's own order.
        if (FreeImage_GetImageType(image.get()) != FIT_BITMAP || FreeImage_GetBPP(image.get()) != 32)
        {
            Bitmap converted(FreeImage_ConvertTo32Bits(image.get()));
            if (!converted)
                return result;
            image = std::move(converted);
        }

        auto pixels = std::make_shared<FileBuffer>(static_cast<unsigned>(width) * static_cast<unsigned>(height) * 4u);
        uint8_t* out = pixels->GetData();
        for (int32_t y = 0; y < height; ++y)
        {
            const BYTE* row = FreeImage_GetScanLine(image.get(), height - 1 - y);
            for (int32_t x = 0; x < width; ++x, row += 4, out += 4)
            {
                out[0] = row[FI_RGBA_RED];
                out[1] = row[FI_RGBA_GREEN];
                out[2] = row[FI_RGBA_BLUE];
                out[3] = row[FI_RGBA_ALPHA];
            }
        }
        result.pixels = std::move(pixels);
        result.width = width;
        result.height = height;
        result.format = DisplayFormat::ARGB8_U;
        result.ok = true;
        return result;
    }

    EncodedImage EncodeImage(std::shared_ptr<FileBuffer>& pixels, const int32_t size[2], const int32_t& format, const bool& flip)
    {
        InitImageLibrary();
        EncodedImage result;
        result.format = format;
        // The product is taken in 64 bits so that a large size can not wrap around and pass the
        // check: 65536 x 65536 x 4 would be 0 in 32 bits.
        if (!pixels || size[0] <= 0 || size[1] <= 0 ||
            pixels->GetSize() < static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4u)
        {
            pixels.reset();
            return result;
        }
        const Target target = targetOf(format);
        const int32_t width = size[0];
        const int32_t height = size[1];
        Bitmap image(FreeImage_Allocate(width, height, target.bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
        if (!image)
        {
            pixels.reset();
            return result;
        }
        const int step = target.bpp / 8;
        const uint8_t* in = pixels->GetData();
        for (int32_t y = 0; y < height; ++y)
        {
            // Rows of a 24-bit bitmap are padded to four bytes, so the pointer is fetched again
            // for each row: width 5 uses 15 bytes of a 16-byte row.
            BYTE* row = FreeImage_GetScanLine(image.get(), height - 1 - y);
            for (int32_t x = 0; x < width; ++x, in += 4, row += step)
            {
                row[FI_RGBA_RED] = in[0];
                row[FI_RGBA_GREEN] = in[1];
                row[FI_RGBA_BLUE] = in[2];
                // With step 3 the pixel has no fourth byte; writing one would touch the next pixel
                // or run past the row.
                if (step == 4)
                    row[FI_RGBA_ALPHA] = in[3];
            }
        }
        pixels.reset();
        if (flip)
            FreeImage_FlipVertical(image.get());

        MemoryStream memory;
        // A format the library can not write is a failure, not an empty file.
        if (!memory.stream || !FreeImage_SaveToMemory(target.type, image.get(), memory.stream, target.flags))
            return result;
        BYTE* data = nullptr;
        DWORD length = 0;
        // data points into the stream's own storage, which is valid only until the stream closes
        // on return.
        if (!FreeImage_AcquireMemory(memory.stream, &data, &length) || length == 0)
            return result;
        result.file = std::make_shared<FileBuffer>(data, static_cast<unsigned>(length));
        result.format = target.format;
        result.ok = true;
        return result;
    }
}
