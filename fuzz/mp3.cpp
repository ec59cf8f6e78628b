// MP3 streams as a wave bank keeps them and a stream wave plays them: the frame check, then the
// decoder filling OpenAL buffers on the null device until the stream ends.
#include "FuzzSupport.h"

#include "engine/engine/io/FilePtr.h"
#include "plugins/openal/OALWave.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>

namespace
{
    // The null device, opened once: a stream wave needs a current context.
    bool openDevice()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        ALCdevice* const device = alcOpenDevice(nullptr);
        ALCcontext* const context = device ? alcCreateContext(device, nullptr) : nullptr;
        return context && alcMakeContextCurrent(context);
    }

    // More refills than any input of a megabyte needs, at a second of sound each.
    constexpr int kMostRefills = 4096;

    bool deviceOpen()
    {
        static const bool opened = openDevice();
        return opened;
    }
}

// Opening the device takes a while on a busy machine: libFuzzer does it before the first input
// and its time-out. The replay program opens it with the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Prepare();
    deviceOpen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::Check(deviceOpen(), "the null device opens");
    const std::shared_ptr<Engine::FileBuffer> padded =
        OpenAL::OALStreamWave::PadForDecoder(Engine::FileBuffer(data, static_cast<unsigned>(size)));
    OpenAL::OALStreamWave::HasFrame(*padded);

    OpenAL::BufferNSeconds() = 1.0f;
    OpenAL::OALStreamWave wave(nullptr, L"fuzz");
    if (!wave.Init({}, padded))
        return 0;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    int refills = 0;
    while (refills < kMostRefills && wave.StreamBuffer(buffer))
        ++refills;
    FuzzSupport::Check(refills < kMostRefills, "a stream of a megabyte ends");
    alDeleteBuffers(1, &buffer);
    return 0;
}
