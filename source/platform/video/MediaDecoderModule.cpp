/*
 * Finds the decoding module beside the running executable and makes decoders through its one entry
 * function. loadModule returns either that entry or the reason there is none; CreateMediaDecoder
 * keeps the result in a static, so the search runs once, and then makes a fresh decoder on each
 * call or passes the reason on.
 */
#include "platform/video/MediaDecoderModule.h"

#include <dlfcn.h>

#include <filesystem>

namespace
{
    struct LoadedModule
    {
        Platform::CreateMediaDecoderFunction create = nullptr;
        std::string error;
    };

    // Never unloaded: a decoder may outlive any owner that would close it, and the run ends soon
    // after the intro anyway.
    LoadedModule loadModule()
    {
        LoadedModule loaded;
        std::error_code failed;
        // The link names the executable itself, so the module is found whatever the current folder
        // is.
        const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
        if (failed)
        {
            loaded.error = "the program's folder is unknown: " + failed.message();
            return loaded;
        }
        const std::filesystem::path path = executable.parent_path() / Platform::MediaDecoderModuleName();
        // RTLD_NOW resolves the functions here, so one that is missing shows as a load error and
        // not in the middle of a video.
        void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            // dlerror forgets its message once read, so it is asked a single time.
            const char* const reason = dlerror();
            loaded.error = std::string("the video decoders do not load: ") + (reason ? reason : path.string());
            return loaded;
        }
        loaded.create =
            reinterpret_cast<Platform::CreateMediaDecoderFunction>(dlsym(handle, Platform::kMediaDecoderEntry));
        if (!loaded.create)
            loaded.error = "the video decoders module " + path.string() + " has no entry";
        return loaded;
    }
}

namespace Platform
{
    const char* MediaDecoderModuleName()
    {
        return MAHJONGG_MEDIA_DECODER_MODULE;
    }

    std::unique_ptr<MediaDecoder> CreateMediaDecoder(std::string& error)
    {
        static const LoadedModule module = loadModule();
        if (!module.create)
        {
            error = module.error;
            return nullptr;
        }
        std::unique_ptr<MediaDecoder> decoder(module.create(kMediaDecoderVersion));
        if (!decoder)
            error = "the video decoders module is of another build";
        return decoder;
    }
}
