// Image files as textures read them: the first byte picks the device's largest texture side (64
// to 2048, so that the images a run may make stay small), the next two a size to scale down to
// (0 keeps a side), the rest is the file. Its header is read, then it is decoded into texels and
// copied out in both byte orders.
#include "FuzzSupport.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/texture/TextureInfo.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    if (size < 3)
        return 0;
    const int32_t largest = 64 << (data[0] % 6);
    Engine::SetLargestImageSize(largest, largest);
    const int32_t maximum[2] = {data[1] % 4 == 0 ? 0 : data[1], data[2] % 4 == 0 ? 0 : data[2]};
    const auto file = [&] { return std::make_shared<Engine::FileBuffer>(data + 3, static_cast<unsigned>(size - 3)); };

    Engine::Texture2DInfo info;
    const bool known = Engine::ReadImageInfo(file(), info);
    if (known)
        FuzzSupport::Check(info.loadedWidth > 0 && info.loadedWidth <= largest && info.loadedHeight > 0 &&
                               info.loadedHeight <= largest,
                           "a header that reads gives a size the device takes");

    std::shared_ptr<Engine::FileBuffer> bytes = file();
    const Engine::DecodedImage image = Engine::DecodeImage(bytes, maximum, data[1] % 64, false);
    FuzzSupport::Check(!bytes, "the caller's file is let go");
    if (!image.ok)
        return 0;
    // Scaling takes the asked size whole once either side is to shrink.
    FuzzSupport::Check(image.width > 0 && image.width <= std::max(largest, maximum[0]) && image.height > 0 &&
                           image.height <= std::max(largest, maximum[1]),
                       "a decoded image fits the device or the asked size");
    FuzzSupport::Check(image.pixels && image.pixels->GetSize() == static_cast<uint64_t>(image.width) * image.height * 4,
                       "the texels are width x height x 4 bytes");

    bytes = file();
    const Engine::DecodedImage texels = Engine::DecodeImageTexels(bytes, maximum, 0, true);
    if (!texels.ok)
        return 0;
    std::vector<uint8_t> out(static_cast<size_t>(texels.width) * 4 * 2);
    texels.CopyTexels(out.data(), static_cast<size_t>(texels.width) * 4, texels.width, 2, Engine::TexelOrder::BGRA);
    return 0;
}
