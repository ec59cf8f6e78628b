// WAV files as a wave bank reads them: parsed out of memory into the store, then matched with an
// OpenAL format (looked up through a stand-in, so no device is needed).
#include "FuzzSupport.h"

#include "engine/engine/io/FilePtr.h"
#include "plugins/openal/CWaves.h"

#include <cstring>
#include <memory>

namespace
{
    // A value per OpenAL format name, as alGetEnumValue gives them; 0 for none.
    int formatValue(const char* name)
    {
        return name ? static_cast<int>(std::strlen(name)) : 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    static CWaves store;
    const auto file = std::make_shared<Engine::FileBuffer>(data, static_cast<unsigned>(size));
    int index = -1;
    if (store.LoadFromFile(index, file) != CWaves::OK)
    {
        FuzzSupport::Check(store.GetWave(0) == nullptr, "a refused file takes no slot");
        return 0;
    }
    const CWaves::LoadedWave* const wave = store.GetWave(index);
    FuzzSupport::Check(wave && wave->data && wave->dataSize <= size, "a loaded wave holds at most the file's bytes");
    FuzzSupport::Check(!wave->file, "the store lets the file go");
    int format = 0;
    const int result = store.ChooseALFormat(index, &formatValue, &format);
    FuzzSupport::Check((result == CWaves::OK) == (format != 0), "a format is found exactly when it has a value");
    store.DeleteWave(index);
    return 0;
}
