#pragma once

#include "engine/engine/enums/RenderingEnums.h"

#include <cstdint>
#include <memory>

namespace Engine
{
    class FileBuffer;
    class Texture2DInfo;

    // An image decoded to 32-bit texels: red, green, blue, alpha bytes, the top row first.
    struct DecodedImage
    {
        std::shared_ptr<FileBuffer> pixels;
        int32_t width = 0;
        int32_t height = 0;
        // ARGB8_U for every decoded image, 0 when nothing was decoded.
        int32_t format = 0;
        bool ok = false;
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

    // Reads only the header of an image file (its type found from the content): its size into
    // info.loadedWidth/loadedHeight and, for the usual RGB layouts, its format.
    bool ReadImageInfo(const std::shared_ptr<FileBuffer>& file, Texture2DInfo& info);

    // Decodes an image file held in memory to 32-bit texels, scaled down to exactly
    // maximum[0] x maximum[1] when either limit (above 0) is below the image's size. The file
    // pointer is emptied, so the bytes are freed before the texels are made.
    DecodedImage DecodeImage(std::shared_ptr<FileBuffer>& file, const int32_t maximum[2], const int32_t& filter, const bool& flip);

    // Writes width x height texels (red, green, blue, alpha, top row first) as an image file of
    // format (ImageFileFormat); AUTOMATIC and unknown formats write PNG. The pixel pointer is
    // emptied. A format that can not be written gives no file and not ok.
    EncodedImage EncodeImage(std::shared_ptr<FileBuffer>& pixels, const int32_t size[2], const int32_t& format, const bool& flip);
}
