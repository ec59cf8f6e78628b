// The intro video: any bytes written as "intro.wmv" and played by the media player without a
// window, which runs through the streams as fast as they decode, to their end, the first error or
// the time limit.
#include "FuzzSupport.h"

#include "platform/video/MediaDecoderModule.h"
#include "platform/video/MediaPlayer.h"
#include "platform/win32/system/Process.h"

namespace
{
    // Far more pictures than a megabyte of input holds.
    constexpr int kMostFrames = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    // Without its decoders every input would be refused unread.
    std::string missing;
    FuzzSupport::Check(Platform::CreateMediaDecoder(missing) != nullptr, "the video decoders load");
    const std::filesystem::path file = FuzzSupport::ScratchFolder::Get().Write(
        "intro.wmv", std::string_view(reinterpret_cast<const char*>(data), size));

    Platform::MediaPlayer player;
    if (!player.RenderFile(Platform::Utf8ToUtf16Units(file.string())) || !player.Run())
        return 0;
    int frames = 0;
    long code = 0;
    while (!player.GetEvent(code, 0) && frames < kMostFrames)
        ++frames;
    FuzzSupport::Check(code == EC_COMPLETE, "playback ends");
    player.Stop();
    return 0;
}
