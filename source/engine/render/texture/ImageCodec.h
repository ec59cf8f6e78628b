#pragma once

#include "engine/engine/enums/RenderingEnums.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class FileBuffer;
    class Texture2DInfo;
    struct DecodedBitmap;

    // The byte order of 32-bit texels written out of a decoded image.
    enum class TexelOrder
    {
        // Red, green, blue, alpha.
        RGBA,
        // Blue, green, red, alpha: Direct3D's A8R8G8B8 in memory.
        BGRA,
    };

    // An image decoded to 32-bit texels, the top row first: either in pixels (red, green, blue,
    // alpha bytes) or still in the image library's bitmap, from which CopyTexels writes them
    // straight into the caller's memory.
    struct DecodedImage
    {
        std::shared_ptr<FileBuffer> pixels;
        std::shared_ptr<const DecodedBitmap> bitmap;
        int32_t width = 0;
        int32_t height = 0;
        // ARGB8_U for every decoded image, 0 when nothing was decoded.
        int32_t format = 0;
        bool ok = false;
        // Why the file was refused before its pixels were decoded (a format the game does not
        // read, a size beyond the device or the pixel limit), for the caller's log line; empty
        // otherwise.
        std::wstring refusal;

        // Writes the top-left columns x rows texels (clipped to the image) in the given order
        // to out, whose rows lie pitch bytes apart. False when nothing was decoded.
        bool CopyTexels(uint8_t* out, size_t pitch, int32_t columns, int32_t rows, TexelOrder order) const;
        // The texels where they lie, for a caller that takes rows as they are: first points at
        // the top row (the image library's rows are turned round in place where they lie the
        // bottom row first), rows lie pitch bytes apart, each texel is bytesPerTexel bytes of
        // blue, green, red (and alpha with 4). False when the texels are not in the library's
        // bitmap (or nothing was decoded).
        bool TexelRowsInPlace(const uint8_t*& first, size_t& pitch, int32_t& bytesPerTexel);
        // Frees the texels (ok stays): their memory is then free for the next large allocation.
        void ReleaseTexels()
        {
            pixels.reset();
            bitmap.reset();
        }
    };

    // An image file made in memory.
    struct EncodedImage
    {
        std::shared_ptr<FileBuffer> file;
        // ImageFileFormat: the format actually written.
        int32_t format = ImageFileFormat::AUTOMATIC;
        bool ok = false;
    };

    // Initialises the image library on first use; it is de-initialised at process exit.
    void InitImageLibrary();

    // Images are read only in the formats of the game's content and of pictures, PNG and JPEG;
    // BMP, TGA and the rest are written, never read. The size is read from the header first, and
    // an image is decoded only when each side fits the largest texture of the device and it has
    // at most kMaxImagePixels pixels, so that a small hostile file can not make a huge bitmap.
    constexpr uint64_t kMaxImagePixels = uint64_t{64} << 20;
    // The largest texture of the device, set by the renderer back end when it makes its device;
    // 16384 x 16384 until then. Sides below 1 keep the present value.
    void SetLargestImageSize(int32_t width, int32_t height);
    void GetLargestImageSize(int32_t size[2]);

    // Reads only the header of an image file (its type found from the content): its size into
    // info.loadedWidth/loadedHeight and, for the usual RGB layouts, its format. False for a file
    // decoding would refuse; then refusal, when given, says why.
    bool ReadImageInfo(const std::shared_ptr<FileBuffer>& file, Texture2DInfo& info, std::wstring* refusal = nullptr);

    // Decodes an image file held in memory to 32-bit texels, scaled down to exactly
    // maximum[0] x maximum[1] when either limit (above 0) is below the image's size. The file
    // pointer is emptied, so the bytes are freed before the texels are made.
    DecodedImage DecodeImage(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter,
                             const bool& flip);

    // The same decoding, with the texels left in the library's bitmap (pixels stays empty): for
    // a caller that copies them once into its own storage with CopyTexels.
    DecodedImage DecodeImageTexels(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter,
                                   const bool& flip);

    // Writes width x height texels (red, green, blue, alpha, top row first) as an image file of
    // format (ImageFileFormat); AUTOMATIC and unknown formats write PNG. The pixel pointer is
    // emptied. A format that can not be written gives no file and not ok.
    EncodedImage EncodeImage(std::shared_ptr<FileBuffer>& pixels, const int32_t size[2], const int32_t& format,
                             const bool& flip);
}
