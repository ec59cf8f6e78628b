#pragma once

#include <zlib.h>

#include <string>

namespace TestSupport
{
    // A zlib stream of mebibytes MiB of zeros: some kilobytes per MiB, a decompression bomb.
    // The zeros are deflated one MiB at a time, never held whole.
    inline std::string DeflatedZeros(int mebibytes)
    {
        z_stream deflater{};
        deflateInit2(&deflater, 9, Z_DEFLATED, 15, 9, Z_RLE);
        const std::string zeros(1 << 20, '\0');
        std::string stream(static_cast<size_t>(mebibytes) * 4096 + 4096, '\0');
        for (int chunk = 0; chunk < mebibytes; ++chunk)
        {
            deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            deflater.avail_in = static_cast<uInt>(zeros.size());
            deflater.next_out = reinterpret_cast<Bytef*>(stream.data()) + deflater.total_out;
            deflater.avail_out = static_cast<uInt>(stream.size() - deflater.total_out);
            deflate(&deflater, chunk + 1 == mebibytes ? Z_FINISH : Z_NO_FLUSH);
        }
        stream.resize(deflater.total_out);
        deflateEnd(&deflater);
        return stream;
    }
}
