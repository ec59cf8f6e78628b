/*
 * Decodes PNG and JPEG files held in memory to texels through FreeImage, and encodes texels into
 * image files. Decoding probes the type and header first, refuses what is too large, and only then
 * loads, scales and converts the pixels. The result stays in the library's bitmap, to be copied
 * out or read in place, or DecodeImage moves it into a plain RGBA buffer. The size limits are
 * shared by all decoding and may change at run time. FreeImage keeps the bottom row first while
 * callers expect the top row first, so the row order is turned wherever texels cross over.
 */
#include "engine/render/texture/ImageCodec.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/TextureInfo.h"

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace Engine
{
    // Outside the unnamed namespace: DecodedBitmap, declared in the header, holds one.
    struct BitmapDeleter
    {
        // unique_ptr calls this only for a non-null pointer, so a load or conversion that failed
        // needs no special case.
        void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
    };
    using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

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
            // The library reads the buffer where it lies and does not copy it, so the buffer must
            // outlive this object. The const_cast only satisfies the library's signature; a stream
            // over given memory is not written to.
            explicit MemoryStream(const FileBuffer& buffer)
                : stream(FreeImage_OpenMemory(const_cast<BYTE*>(buffer.GetData()), buffer.GetSize()))
            {
            }
            // Without a buffer the library makes a stream that grows as it is written; EncodeImage
            // saves into one.
            MemoryStream() : stream(FreeImage_OpenMemory()) {}
            ~MemoryStream()
            {
                if (stream)
                    FreeImage_CloseMemory(stream);
            }
            // A copy would close the same stream a second time.
            MemoryStream(const MemoryStream&) = delete;
            MemoryStream& operator=(const MemoryStream&) = delete;

            FIMEMORY* stream;
        };

        // Used only when an image is scaled; values without a case of their own fall back to the
        // box filter.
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

        // How EncodeImage writes one format: the library's type, the ImageFileFormat to report
        // back, the depth of the bitmap to fill and the flags for saving.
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
            case ImageFileFormat::JPG:
                // JPEG stores no alpha, so its bitmap has 24 bits and the alpha of the texels is
                // dropped.
                return {FIF_JPEG, format, 24, JPEG_QUALITYSUPERB | JPEG_OPTIMIZE};
            case ImageFileFormat::DDS:
                return {FIF_DDS, format, 32, 0};
            case ImageFileFormat::WEBP:
                return {FIF_WEBP, format, 32, WEBP_LOSSLESS};
            case ImageFileFormat::TGA:
                return {FIF_TARGA, format, 32, 0};
            case ImageFileFormat::TIFF:
                return {FIF_TIFF, format, 32, 0};
            default:
                // Reports PNG instead of the format asked for, so that the caller learns what
                // AUTOMATIC or an unknown value became.
                return {FIF_PNG, ImageFileFormat::PNG, 32, 0};
            }
        }
    }

    namespace
    {
        // One row of the library's pixels (step 3: blue, green, red; 4: blue, green, red, alpha)
        // as 32-bit texels; 24-bit pixels become opaque, as the library's own conversion makes them.
        template <int step, bool bgra>
        void copyRow(const BYTE* in, uint8_t* out, int32_t columns)
        {
            // True where the library's bytes already lie blue, green, red, alpha; a 32-bit row
            // wanted in that order can then be copied whole.
            constexpr bool stored = FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3;
            if constexpr (step == 4 && bgra && stored)
            {
                std::memcpy(out, in, static_cast<size_t>(columns) * 4);
            }
            else
            {
                // Only red and blue change places between the two orders: BGRA has red at 2 and
                // blue at 0, RGBA red at 0 and blue at 2. Green at 1 and alpha at 3 are common to
                // both. A 24-bit pixel with red 30, green 20, blue 10 becomes 30, 20, 10, 255 in
                // RGBA.
                constexpr int red = bgra ? 2 : 0;
                constexpr int blue = 2 - red;
                for (int32_t x = 0; x < columns; ++x, in += step, out += 4)
                {
                    out[red] = in[FI_RGBA_RED];
                    out[1] = in[FI_RGBA_GREEN];
                    out[blue] = in[FI_RGBA_BLUE];
                    out[3] = step == 4 ? in[FI_RGBA_ALPHA] : 0xFF;
                }
            }
        }
    }

    namespace
    {
        constexpr int32_t kDefaultLargestSide = 16384;
        // Atomic, so the limits can be set on one thread while another decodes; each side is
        // loaded and stored on its own.
        std::atomic<int32_t> g_largestWidth{kDefaultLargestSide};
        std::atomic<int32_t> g_largestHeight{kDefaultLargestSide};

        // The game's content is PNG, and pictures are JPEG. Every other format the library knows
        // stays closed: their loaders make huge allocations from a few bytes of header (an EXR or
        // a TGA whose fields point past the end of the file), before any size could be checked.
        bool accepted(FREE_IMAGE_FORMAT type)
        {
            return type == FIF_PNG || type == FIF_JPEG;
        }

        // An image file's type and header, read before anything is decoded.
        struct Probe
        {
            FREE_IMAGE_FORMAT type = FIF_UNKNOWN;
            Bitmap header;
            uint32_t width = 0;
            uint32_t height = 0;
            // Empty when the image may be decoded.
            std::wstring refusal;

            // The header is tested too, because a default Probe has an empty refusal without
            // having read anything.
            bool Accepted() const { return header && refusal.empty(); }
        };

        // Why an image of that size is not decoded; empty when it may be.
        std::wstring sizeRefusal(uint64_t width, uint64_t height)
        {
            // Takes 64-bit sides so that the product can not wrap: 65536 x 65536 would be 0 in 32
            // bits.
            int32_t largest[2];
            GetLargestImageSize(largest);
            const std::wstring size = std::to_wstring(width) + L" x " + std::to_wstring(height);
            if (width == 0 || height == 0)
                return L"an image of " + size + L" has no pixels";
            if (width > static_cast<uint64_t>(largest[0]) || height > static_cast<uint64_t>(largest[1]))
                return L"an image of " + size + L" is larger than the largest texture, " + std::to_wstring(largest[0]) +
                       L" x " + std::to_wstring(largest[1]);
            // Applies even when both sides fit: 8192 x 8192 is exactly the limit of 67108864
            // pixels and passes, 16384 x 8192 is refused.
            if (width * height > kMaxImagePixels)
                return L"an image of " + size + L" has more than " + std::to_wstring(kMaxImagePixels) + L" pixels";
            return {};
        }

        // Leaves the stream at its start again, for the decoding.
        Probe probe(FIMEMORY* stream)
        {
            Probe result;
            // The type comes from the leading bytes of the content, not from a file name. Both
            // this and the header load below are followed by a seek, since each load starts at the
            // stream's present position.
            const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromMemory(stream, 0);
            FreeImage_SeekMemory(stream, 0, SEEK_SET);
            if (type == FIF_UNKNOWN)
            {
                result.refusal = L"no image format the game reads";
                return result;
            }
            if (!accepted(type))
            {
                const char* name = FreeImage_GetFormatFromFIF(type);
                // The library can return null for the name, and a std::string must not be built
                // from null.
                const std::string format = name ? name : "";
                result.refusal =
                    L"a " + std::wstring(format.begin(), format.end()) + L" image; the game reads PNG and JPEG";
                return result;
            }
            result.type = type;
            // Builds a bitmap with the dimensions and layout but no pixel memory, so the size can
            // be judged before the large allocation.
            result.header.reset(FreeImage_LoadFromMemory(type, stream, FIF_LOAD_NOPIXELS));
            FreeImage_SeekMemory(stream, 0, SEEK_SET);
            if (!result.header)
            {
                result.refusal = L"its header does not read";
                return result;
            }
            result.width = FreeImage_GetWidth(result.header.get());
            result.height = FreeImage_GetHeight(result.header.get());
            result.refusal = sizeRefusal(result.width, result.height);
            return result;
        }
    }

    void InitImageLibrary()
    {
        // A function-local static is constructed once even when several threads arrive together,
        // so every entry point can call this first at little cost.
        static Library library;
    }

    void SetLargestImageSize(int32_t width, int32_t height)
    {
        // Each side is judged alone: 8192 and 0 change the width and keep the height.
        if (width > 0)
            g_largestWidth = width;
        if (height > 0)
            g_largestHeight = height;
    }

    void GetLargestImageSize(int32_t size[2])
    {
        size[0] = g_largestWidth;
        size[1] = g_largestHeight;
    }

    bool ReadImageInfo(const std::shared_ptr<FileBuffer>& file, Texture2DInfo& info, std::wstring* refusal)
    {
        InitImageLibrary();
        // Lets each early return below store its reason and give false in one step; the caller may
        // have passed no place for the reason.
        const auto refuse = [refusal](const std::wstring& why) {
            if (refusal)
                *refusal = why;
            return false;
        };
        if (!file)
            return refuse(L"no file");
        MemoryStream memory(*file);
        if (!memory.stream)
            return refuse(L"it can not be read");
        const Probe image = probe(memory.stream);
        // info has not been touched up to here, so a refused file leaves it as it was.
        if (!image.Accepted())
            return refuse(image.refusal);
        const Bitmap& header = image.header;
        info.loadedWidth = static_cast<int32_t>(image.width);
        info.loadedHeight = static_cast<int32_t>(image.height);
        const unsigned bpp = FreeImage_GetBPP(header.get());
        // Palette, grey and other layouts without a branch leave info.format as the caller had it;
        // the size is set and the result is true all the same.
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

    // A decoded image in the library's own layout: 24 or 32 bits per pixel, blue, green, red
    // (alpha) bytes, the bottom row first unless flipped.
    struct DecodedBitmap
    {
        Bitmap image;
        bool flipped = false;
    };

    bool DecodedImage::CopyTexels(uint8_t* out, size_t pitch, int32_t columns, int32_t rows, TexelOrder order) const
    {
        if (!ok || !out)
            return false;
        // Clipping changes how much is copied, not the steps between rows: the source still
        // advances by its full width and the target by pitch.
        columns = std::min(columns, width);
        rows = std::min(rows, height);
        if (pixels)
        {
            // DecodeImage packs these rows without padding, hence the step of width * 4 bytes.
            // They are RGBA, so only BGRA needs the swap of red and blue below.
            const uint8_t* in = pixels->GetData();
            for (int32_t y = 0; y < rows; ++y, out += pitch, in += static_cast<size_t>(width) * 4)
            {
                if (order == TexelOrder::RGBA)
                {
                    std::memcpy(out, in, static_cast<size_t>(columns) * 4);
                    continue;
                }
                for (int32_t x = 0; x < columns; ++x)
                {
                    out[x * 4 + 0] = in[x * 4 + 2];
                    out[x * 4 + 1] = in[x * 4 + 1];
                    out[x * 4 + 2] = in[x * 4 + 0];
                    out[x * 4 + 3] = in[x * 4 + 3];
                }
            }
            return true;
        }
        if (!bitmap)
            return false;
        FIBITMAP* image = bitmap->image.get();
        const bool wide = FreeImage_GetBPP(image) == 32;
        // Chosen once per image, so the loop over the pixels carries no test of depth or order.
        // Anything not 32-bit is taken as 24-bit, which holds because DecodeImageTexels leaves no
        // other depth.
        const auto convert = wide ? (order == TexelOrder::RGBA ? &copyRow<4, false> : &copyRow<4, true>)
                                  : (order == TexelOrder::RGBA ? &copyRow<3, false> : &copyRow<3, true>);
        for (int32_t y = 0; y < rows; ++y, out += pitch)
            convert(FreeImage_GetScanLine(image, bitmap->flipped ? y : height - 1 - y), out, columns);
        return true;
    }

    bool DecodedImage::TexelRowsInPlace(const uint8_t*& first, size_t& pitch, int32_t& bytesPerTexel)
    {
        constexpr bool stored = FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3;
        // The caller is promised blue, green, red bytes, so a library built with another order can
        // not serve rows in place; CopyTexels still can.
        if (!ok || !bitmap || !stored)
            return false;
        FIBITMAP* image = bitmap->image.get();
        const unsigned bpp = FreeImage_GetBPP(image);
        if (bpp != 24 && bpp != 32)
            return false;
        // The library's first row in memory is the image's bottom row, unless it was asked to
        // flip: turned round, the rows lie top row first. The image is this one's alone.
        if (!bitmap->flipped)
        {
            if (!FreeImage_FlipVertical(image))
                return false;
            // The flag must follow the pixels: without it, a second call would turn the rows back
            // and CopyTexels would read them upside down. Casting const away is allowed, as
            // DecodeImageTexels creates the object non-const.
            const_cast<DecodedBitmap&>(*bitmap).flipped = true;
        }
        // Points into the bitmap itself, so it is valid only until the texels are released. The
        // pitch includes the row padding and can be more than width * bytesPerTexel.
        first = FreeImage_GetBits(image);
        pitch = FreeImage_GetPitch(image);
        bytesPerTexel = static_cast<int32_t>(bpp / 8);
        return first != nullptr;
    }

    // Every return before the end leaves ok false. A refusal is filled in when the type, header or
    // size was turned down; a failed load, scaling or conversion leaves it empty.
    DecodedImage DecodeImageTexels(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter,
                                   const bool& flip)
    {
        InitImageLibrary();
        DecodedImage result;
        if (!file)
            return result;
        Bitmap image;
        {
            // The inner block closes the stream before file is let go below, because the stream
            // reads straight from that buffer.
            MemoryStream memory(*file);
            if (memory.stream)
            {
                Probe header = probe(memory.stream);
                result.refusal = std::move(header.refusal);
                // An empty refusal means that probe recognised the type and left the stream at its
                // start, which this load relies on.
                if (result.refusal.empty())
                    image.reset(FreeImage_LoadFromMemory(header.type, memory.stream, 0));
            }
        }
        // Happens whether or not the load succeeded. The bytes are freed here only if the caller's
        // pointer was the last one to them.
        file.reset();
        if (!image)
            return result;
        // The pixels are what counts, should they differ from what the header said.
        result.refusal = sizeRefusal(FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get()));
        if (!result.refusal.empty())
            return result;

        int32_t width = static_cast<int32_t>(FreeImage_GetWidth(image.get()));
        int32_t height = static_cast<int32_t>(FreeImage_GetHeight(image.get()));
        const bool narrower = maximum[0] > 0 && maximum[0] < width;
        const bool lower = maximum[1] > 0 && maximum[1] < height;
        // One limit below the image's size is enough, and then both apply without keeping the
        // proportions: 1000 x 500 with limits 256 and 0 becomes 256 x 500, with 256 and 1024 it
        // becomes 256 x 1024.
        if (narrower || lower)
        {
            // A limit of 0 keeps that dimension.
            const int32_t newWidth = maximum[0] > 0 ? maximum[0] : width;
            const int32_t newHeight = maximum[1] > 0 ? maximum[1] : height;
            Bitmap scaled(FreeImage_Rescale(image.get(), newWidth, newHeight, rescaleFilter(filter)));
            if (!scaled)
                return result;
            // Frees the unscaled bitmap; until here both were in memory.
            image = std::move(scaled);
            width = newWidth;
            height = newHeight;
        }

        // Palette, grey, 16-bit and 16-bit-per-channel images all become 32-bit BGRA first, so the
        // row copy only ever sees the library's own 24-bit BGR or 32-bit BGRA pixels; 24-bit
        // pixels get their opaque alpha while they are copied, as the conversion would give it.
        const unsigned bpp = FreeImage_GetBPP(image.get());
        // The depth alone does not settle it: the library also has 32-bit types that hold one
        // number per pixel, so the image type is tested as well.
        if (FreeImage_GetImageType(image.get()) != FIT_BITMAP || (bpp != 32 && bpp != 24))
        {
            Bitmap converted(FreeImage_ConvertTo32Bits(image.get()));
            if (!converted)
                return result;
            image = std::move(converted);
        }

        auto bitmap = std::make_shared<DecodedBitmap>();
        bitmap->image = std::move(image);
        // The rows stay as the library has them; the readers of the bitmap apply the flip through
        // this flag.
        bitmap->flipped = flip;
        result.bitmap = std::move(bitmap);
        result.width = width;
        result.height = height;
        result.format = DisplayFormat::ARGB8_U;
        result.ok = true;
        return result;
    }

    DecodedImage DecodeImage(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter,
                             const bool& flip)
    {
        DecodedImage result = DecodeImageTexels(file, maximum, filter, flip);
        if (!result.ok)
            return result;
        // Worked out in 64 bits because FileBuffer takes an unsigned size and scaling comes after
        // the pixel limit was checked: 32768 x 32768 texels need 4294967296 bytes, one more than
        // UINT32_MAX.
        const uint64_t bytes = static_cast<uint64_t>(result.width) * static_cast<uint64_t>(result.height) * 4u;
        if (bytes > UINT32_MAX)
            return DecodedImage();
        auto pixels = std::make_shared<FileBuffer>(static_cast<unsigned>(bytes));
        if (!pixels->GetData() || !result.CopyTexels(pixels->GetData(), static_cast<size_t>(result.width) * 4,
                                                     result.width, result.height, TexelOrder::RGBA))
            return DecodedImage();
        result.pixels = std::move(pixels);
        // Keeps the texels from being held twice. From here on CopyTexels reads pixels, and
        // TexelRowsInPlace returns false.
        result.bitmap.reset();
        return result;
    }

    // The pixel pointer is emptied on every path, failures included. Until the file is made,
    // result.format holds the format asked for and ok stays false.
    EncodedImage EncodeImage(std::shared_ptr<FileBuffer>& pixels, const int32_t size[2], const int32_t& format,
                             const bool& flip)
    {
        InitImageLibrary();
        EncodedImage result;
        result.format = format;
        // The sides are tested before the product, so that a negative one is not turned into a
        // huge unsigned number.
        if (!pixels || size[0] <= 0 || size[1] <= 0 ||
            pixels->GetSize() < static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4u)
        {
            pixels.reset();
            return result;
        }
        const Target target = targetOf(format);
        const int32_t width = size[0];
        const int32_t height = size[1];
        Bitmap image(
            FreeImage_Allocate(width, height, target.bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
        if (!image)
        {
            pixels.reset();
            return result;
        }
        const int step = target.bpp / 8;
        const uint8_t* in = pixels->GetData();
        // The input runs on from row to row without padding, so in is never reset; each output row
        // is looked up from the bottom, as the bitmap stores the bottom row first.
        for (int32_t y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(image.get(), height - 1 - y);
            for (int32_t x = 0; x < width; ++x, in += 4, row += step)
            {
                row[FI_RGBA_RED] = in[0];
                row[FI_RGBA_GREEN] = in[1];
                row[FI_RGBA_BLUE] = in[2];
                if (step == 4)
                    row[FI_RGBA_ALPHA] = in[3];
            }
        }
        // The bitmap now holds everything, so the caller's texels can go before the encoder needs
        // memory of its own.
        pixels.reset();
        if (flip)
            FreeImage_FlipVertical(image.get());

        MemoryStream memory;
        // A format the library can not write is a failure, not an empty file.
        if (!memory.stream || !FreeImage_SaveToMemory(target.type, image.get(), memory.stream, target.flags))
            return result;
        BYTE* data = nullptr;
        DWORD length = 0;
        // data points into memory that the stream owns: it must not be freed here and is valid
        // only until the stream closes at the return.
        if (!FreeImage_AcquireMemory(memory.stream, &data, &length) || length == 0)
            return result;
        result.file = std::make_shared<FileBuffer>(data, static_cast<unsigned>(length));
        // The format actually written, which is PNG when AUTOMATIC was asked for.
        result.format = target.format;
        result.ok = true;
        return result;
    }
}
