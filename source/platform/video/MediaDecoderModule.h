#pragma once

#include "platform/video/MediaDecoder.h"

#include <memory>
#include <string>

namespace Platform
{
    // The file name of the decoding module, which lies beside the executable.
    const char* MediaDecoderModuleName();

    // A new decoder from the module, which is loaded on the first call and kept for the rest of the
    // run; null with the reason in error when the module is missing, does not load or is of
    // another build (each later call gives the same answer without looking again).
    std::unique_ptr<MediaDecoder> CreateMediaDecoder(std::string& error);
}
